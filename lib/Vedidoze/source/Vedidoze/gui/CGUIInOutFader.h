// The in-out fader: the colour is worked out anew at every drawing from the
// GUI timer.
#pragma once

#include "gui/IGUIInOutFader.h"

namespace duz
{
namespace gui
{

class CGUIInOutFader : public IGUIInOutFader
{
public:
    CGUIInOutFader(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::rect<s32>& rectangle);

    void draw() override;
    video::SColor getColor() const override;
    void setColor(video::SColor color) override;
    void setColor(video::SColor first, video::SColor second) override;
    void fadeIn(u32 time) override;
    void fadeOut(u32 time) override;
    bool isReady() const override;

    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options = nullptr) override;

    // The colour drawn at now, by the remaining fraction of the fade.
    video::SColor colorAt(u32 now) const;

private:
    enum EFadeAction
    {
        EFA_NOTHING = 0,
        EFA_FADE_IN,
        EFA_FADE_OUT
    };

    void startFade(EFadeAction action, u32 time);

    u32 StartTime;
    u32 EndTime;
    s32 Action;
    video::SColor FirstColor;
    video::SColor SecondColor;
    // Shown at the end of a fade.
    video::SColor FullColor;
    // Shown at the start of a fade.
    video::SColor TransColor;
};

} // namespace gui
} // namespace duz
