// The tool bar element.
#pragma once

#include "gui/IGUIToolBar.h"

namespace duz
{
namespace gui
{

// Lays image buttons out from left to right in a bar that stays as wide as its parent; each button
// starts 3 pixels after the right edge of the one before.
class CGUIToolBar : public IGUIToolBar
{
public:
    CGUIToolBar(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::rect<s32>& rectangle);

    IGUIButton* addButton(s32 id = -1, const wchar_t* text = nullptr, const wchar_t* tooltiptext = nullptr,
                          video::ITexture* img = nullptr, video::ITexture* pressedimg = nullptr,
                          bool isPushButton = false, bool useAlphaChannel = false) override;

    bool OnEvent(const SEvent& event) override;
    void updateAbsolutePosition() override;
    void draw() override;

    s32 getNextButtonX() const { return NextButtonX; }

private:
    // Right edge of the last button added, or 5 before the first.
    s32 NextButtonX;
};

} // namespace gui
} // namespace duz
