// The colour select dialog: a hue ring and seven value controls (an edit
// box beside a scroll bar each), with OK, Cancel and close buttons.
#pragma once

#include "core/array.h"
#include "gui/GUIDialogParts.h"
#include "gui/IGUIColorSelectDialog.h"

namespace duz
{
namespace video
{
class ITexture;
}

namespace gui
{

class IGUIEditBox;
class IGUIImage;
class IGUIScrollBar;

class CGUIColorSelectDialog : public IGUIColorSelectDialog
{
public:
    // parent is required: the dialog is centred in it.
    CGUIColorSelectDialog(const wchar_t* title, IGUIEnvironment* environment, IGUIElement* parent, s32 id);
    ~CGUIColorSelectDialog() override;

    video::SColor getColor() const override;

    bool OnEvent(const SEvent& event) override;
    void draw() override;

    // Makes the hue ring texture "#colorring" for the driver; the colour
    // does not change it.
    void buildColorRing(const core::dimension2d<s32>& size, s32 supersample, video::SColor colour);

    struct SBatteryItem
    {
        IGUIEditBox* Edit = nullptr;
        IGUIScrollBar* ScrollBar = nullptr;
    };

    const core::array<SBatteryItem>& getBattery() const { return Battery; }
    IGUIButton* getCloseButton() const { return Buttons.Close; }
    IGUIButton* getOkButton() const { return Buttons.Ok; }
    IGUIButton* getCancelButton() const { return Buttons.Cancel; }
    IGUIImage* getColorRingImage() const { return ColorRingImage; }
    video::ITexture* getColorRingTexture() const { return ColorRingTexture; }

private:
    void sendDialogEvent(s32 type);
    // The value of row i of the controls.
    s32 batteryValue(u32 i) const;

    core::position2d<s32> DragStart;
    bool Dragging;
    SGUIDialogButtons Buttons;
    core::array<SBatteryItem> Battery;
    IGUIImage* ColorRingImage;
    video::ITexture* ColorRingTexture;
};

} // namespace gui
} // namespace duz
