// The button element.
#pragma once

#include "gui/IGUIButton.h"

namespace duz
{
namespace gui
{

// Keeps a button's look and press state: a picture and a pressed picture, each with its own
// rectangle, plus one sprite slot for each state. The inline setters store a flag and do nothing
// else, while the setters defined elsewhere take the pointers.
class CGUIButton : public IGUIButton
{
public:
    CGUIButton(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::rect<s32>& rectangle,
               bool noclip = false);
    ~CGUIButton() override;

    bool OnEvent(const SEvent& event) override;
    void draw() override;

    void setOverrideFont(IGUIFont* font = nullptr) override;
    void setImage(video::ITexture* image = nullptr) override;
    void setImage(video::ITexture* image, const core::rect<s32>& pos) override;
    void setPressedImage(video::ITexture* image = nullptr) override;
    void setPressedImage(video::ITexture* image, const core::rect<s32>& pos) override;
    void setSpriteBank(IGUISpriteBank* bank = nullptr) override;
    void setSprite(EGUI_BUTTON_STATE state, s32 index, video::SColor color = video::SColor(255, 255, 255, 255),
                   bool loop = false) override;
    // Changes the mode flag alone. Pressed keeps its value, so a button that is down when the mode
    // changes stays down until something else alters it.
    void setIsPushButton(bool isPushButton = true) override { IsPushButton = isPushButton; }
    void setPressed(bool pressed = true) override;
    bool isPressed() const override { return Pressed; }
    void setUseAlphaChannel(bool useAlphaChannel = true) override { UseAlphaChannel = useAlphaChannel; }
    bool isAlphaChannelUsed() const override { return UseAlphaChannel; }
    bool isPushButton() const override { return IsPushButton; }
    void setDrawBorder(bool border = true) override { DrawBorder = border; }
    bool isDrawingBorder() const override { return DrawBorder; }

    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options = nullptr) override;

    // The state sprite's index, -1 for none or an unknown state.
    s32 getSpriteIndex(EGUI_BUTTON_STATE state) const
    {
        // The range test comes before the array access, so a state equal to EGBS_COUNT gives -1
        // instead of reading past the last slot.
        return state >= 0 && state < EGBS_COUNT ? ButtonSprites[state].Index : -1;
    }
    // Hands out the stored pointer without taking a reference for the caller.
    video::ITexture* getImage() const { return Image; }
    video::ITexture* getPressedImage() const { return PressedImage; }
    const core::rect<s32>& getImageRect() const { return ImageRect; }
    const core::rect<s32>& getPressedImageRect() const { return PressedImageRect; }
    u32 getClickTime() const { return ClickTime; }

private:
    struct SButtonSprite
    {
        // Starts at -1, so a slot that was never set reads as having no sprite.
        s32 Index = -1;
        video::SColor Color = video::SColor(255, 255, 255, 255);
        bool Loop = false;
    };

    // Tells the parent of a click; the parent may remove this button.
    void sendClick();

    // This and the other plain flags and pointers have no initialisers here, so a constructor must
    // set each of them.
    bool Pressed;
    bool IsPushButton;
    bool UseAlphaChannel;
    bool DrawBorder;
    u32 ClickTime;
    IGUISpriteBank* SpriteBank;
    IGUIFont* OverrideFont;
    // Indexed directly by state, so its length must match the bound tested in getSpriteIndex.
    SButtonSprite ButtonSprites[EGBS_COUNT];
    video::ITexture* Image;
    video::ITexture* PressedImage;
    core::rect<s32> ImageRect;
    core::rect<s32> PressedImageRect;
};

} // namespace gui
} // namespace duz
