// The scroll bar: dragged by its thumb, stepped by its buttons, the keys and
// the wheel, and paged towards a pointer held on its track.
#pragma once

#include "gui/IGUIScrollBar.h"

namespace duz
{
namespace gui
{

class CGUIButton;

class CGUIScrollBar : public IGUIScrollBar
{
public:
    CGUIScrollBar(bool horizontal, IGUIEnvironment* environment, IGUIElement* parent, s32 id,
                  const core::rect<s32>& rectangle, bool noclip = false);
    ~CGUIScrollBar() override;

    bool OnEvent(const SEvent& event) override;
    void updateAbsolutePosition() override;
    void draw() override;

    s32 getMax() const override { return Max; }
    void setMax(s32 max) override;
    s32 getSmallStep() const override { return SmallStep; }
    void setSmallStep(s32 step) override;
    s32 getLargeStep() const override { return LargeStep; }
    void setLargeStep(s32 step) override;
    s32 getPos() const override { return Position; }
    void setPos(s32 pos) override;

    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options = nullptr) override;

    // Makes the step buttons when missing, gives them their icons and lays
    // them out for the current orientation and size.
    void refreshControls();
    // The position under the point, not clamped.
    s32 getPosFromMousePos(s32 x, s32 y) const;

    CGUIButton* getUpButton() const { return UpButton; }
    CGUIButton* getDownButton() const { return DownButton; }
    const core::rect<s32>& getThumbRect() const { return ThumbRect; }
    s32 getThumbCenter() const { return ThumbCenter; }
    s32 getThumbSize() const { return ThumbSize; }
    bool isHorizontal() const { return Horizontal; }

private:
    // Thickness and length of the bar.
    s32 barThickness() const;
    s32 barLength() const;
    void recomputeThumb();
    void sendScrollEvent();

    CGUIButton* UpButton;
    CGUIButton* DownButton;
    core::rect<s32> ThumbRect;
    bool PointerHeld;
    bool Horizontal;
    bool DraggingThumb;
    bool TrackClick;
    s32 Position;
    s32 ThumbCenter;
    s32 ThumbSize;
    s32 Max;
    s32 SmallStep;
    s32 LargeStep;
    s32 TargetPosition;
    u32 LastStepTime;
};

} // namespace gui
} // namespace duz
