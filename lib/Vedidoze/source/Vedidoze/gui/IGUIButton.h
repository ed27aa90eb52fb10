// The clickable element: a normal button held down while the mouse button or
// a key is, or a push button toggling on each click.
#pragma once

#include "gui/IGUIElement.h"
#include "video/SColor.h"

namespace duz
{
namespace video
{
class ITexture;
}

namespace gui
{

class IGUIFont;
class IGUISpriteBank;

// Only the first two are drawn: up and down.
enum EGUI_BUTTON_STATE
{
    EGBS_BUTTON_UP = 0,
    EGBS_BUTTON_DOWN,
    EGBS_BUTTON_MOUSE_OVER,
    EGBS_BUTTON_MOUSE_OFF,
    EGBS_BUTTON_FOCUSED,
    EGBS_BUTTON_NOT_FOCUSED,
    EGBS_COUNT
};

class IGUIButton : public IGUIElement
{
public:
    IGUIButton(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::rect<s32>& rectangle)
        : IGUIElement(EGUIET_BUTTON, environment, parent, id, rectangle)
    {
    }
    ~IGUIButton() override = default;

    // Null means the skin's button font.
    virtual void setOverrideFont(IGUIFont* font = nullptr) = 0;
    // The whole texture; also the pressed image while there is none.
    virtual void setImage(video::ITexture* image = nullptr) = 0;
    virtual void setImage(video::ITexture* image, const core::rect<s32>& pos) = 0;
    virtual void setPressedImage(video::ITexture* image = nullptr) = 0;
    virtual void setPressedImage(video::ITexture* image, const core::rect<s32>& pos) = 0;
    virtual void setSpriteBank(IGUISpriteBank* bank = nullptr) = 0;
    // Without a sprite bank only clears the state's sprite.
    virtual void setSprite(EGUI_BUTTON_STATE state, s32 index, video::SColor color = video::SColor(255, 255, 255, 255),
                           bool loop = false) = 0;
    virtual void setIsPushButton(bool isPushButton = true) = 0;
    virtual void setPressed(bool pressed = true) = 0;
    virtual bool isPressed() const = 0;
    virtual void setUseAlphaChannel(bool useAlphaChannel = true) = 0;
    virtual bool isAlphaChannelUsed() const = 0;
    virtual bool isPushButton() const = 0;
    virtual void setDrawBorder(bool border = true) = 0;
    virtual bool isDrawingBorder() const = 0;
};

} // namespace gui
} // namespace duz
