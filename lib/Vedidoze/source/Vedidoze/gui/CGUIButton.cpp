/*
 * Implements a clickable button that draws a border pane, a picture, a sprite and a text according
 * to its pressed state. Mouse and key events arrive in OnEvent, which changes the state through
 * setPressed and reports a finished click to the parent through sendClick. A plain button is down
 * only during a press, while a push button keeps its state between clicks. setPressed also records
 * when the state changed, and draw hands that time to the sprite bank. The font, textures and
 * sprite bank are counted references, held until replaced or until the button is destroyed.
 */
#include "gui/CGUIButton.h"

#include "gui/EGUIEventTypes.h"
#include "gui/GUIElementHold.h"
#include "gui/IGUIEnvironment.h"
#include "gui/IGUIFont.h"
#include "gui/IGUISkin.h"
#include "gui/IGUISpriteBank.h"
#include "io/IAttributes.h"
#include "os/os.h"
#include "video/ITexture.h"
#include "video/IVideoDriver.h"

namespace duz
{
namespace gui
{

namespace
{

// The whole of a texture as a source rectangle.
core::rect<s32> wholeTextureRect(const video::ITexture* texture)
{
    const core::dimension2d<s32>& size = texture->getOriginalSize();
    return core::rect<s32>(0, 0, size.Width, size.Height);
}

// Stores texture in slot, taking the new reference before giving up the old.
void storeButtonTexture(video::ITexture*& slot, video::ITexture* texture)
{
    // In the other order, storing the texture already in the slot could destroy it before it is
    // grabbed again.
    if (texture)
        texture->grab();
    if (slot)
        slot->drop();
    slot = texture;
}

} // namespace

CGUIButton::CGUIButton(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::rect<s32>& rectangle,
                       bool noclip)
    : IGUIButton(environment, parent, id, rectangle), Pressed(false), IsPushButton(false), UseAlphaChannel(false),
      DrawBorder(true), ClickTime(0), SpriteBank(nullptr), OverrideFont(nullptr), Image(nullptr),
      PressedImage(nullptr), ImageRect(0, 0, 0, 0), PressedImageRect(0, 0, 0, 0)
{
    setNoClip(noclip);
    setTabStop(true);
    setTabOrder(-1);
}

CGUIButton::~CGUIButton()
{
    if (OverrideFont)
        OverrideFont->drop();
    if (Image)
        Image->drop();
    if (PressedImage)
        PressedImage->drop();
    if (SpriteBank)
        SpriteBank->drop();
}

void CGUIButton::setOverrideFont(IGUIFont* font)
{
    if (font)
        font->grab();
    if (OverrideFont)
        OverrideFont->drop();
    // Null removes the override, and draw goes back to the skin's button font.
    OverrideFont = font;
}

void CGUIButton::setImage(video::ITexture* image)
{
    storeButtonTexture(Image, image);
    // With a null image the old rectangle stays, which does no harm because draw tests the picture
    // before using it.
    if (image)
        ImageRect = wholeTextureRect(image);
    // Only a missing pressed picture is filled in. Once there is one, a further setImage changes
    // the normal picture alone.
    if (!PressedImage)
        setPressedImage(Image);
}

void CGUIButton::setImage(video::ITexture* image, const core::rect<s32>& pos)
{
    storeButtonTexture(Image, image);
    ImageRect = pos;
    if (!PressedImage)
        setPressedImage(Image, pos);
}

void CGUIButton::setPressedImage(video::ITexture* image)
{
    storeButtonTexture(PressedImage, image);
    if (image)
        PressedImageRect = wholeTextureRect(image);
}

void CGUIButton::setPressedImage(video::ITexture* image, const core::rect<s32>& pos)
{
    storeButtonTexture(PressedImage, image);
    PressedImageRect = pos;
}

void CGUIButton::setSpriteBank(IGUISpriteBank* bank)
{
    if (bank)
        bank->grab();
    if (SpriteBank)
        SpriteBank->drop();
    SpriteBank = bank;
}

void CGUIButton::setSprite(EGUI_BUTTON_STATE state, s32 index, video::SColor color, bool loop)
{
    if (state < 0 || state >= EGBS_COUNT)
        return;
    // An index of -1 tells draw that the state has no sprite. Without a bank the state is marked
    // that way, so setSpriteBank has to come before setSprite.
    if (SpriteBank)
    {
        ButtonSprites[state].Index = index;
        ButtonSprites[state].Color = color;
        ButtonSprites[state].Loop = loop;
    }
    else
        ButtonSprites[state].Index = -1;
}

void CGUIButton::setPressed(bool pressed)
{
    // Setting the same state again must not move ClickTime, or the sprite's timing would start
    // over.
    if (Pressed == pressed)
        return;
    ClickTime = os::Timer::getTime();
    Pressed = pressed;
}

void CGUIButton::sendClick()
{
    if (!Parent)
        return;
    SEvent e;
    e.EventType = EET_GUI_EVENT;
    e.GUIEvent.Caller = this;
    e.GUIEvent.Element = nullptr;
    e.GUIEvent.EventType = ButtonClicked;
    // The parent may remove the button during this call; the hold taken in OnEvent keeps it alive
    // until the handling is done.
    Parent->OnEvent(e);
}

bool CGUIButton::OnEvent(const SEvent& event)
{
    if (!IsEnabled)
        return IGUIElement::OnEvent(event);

    // A click may make the parent remove this button (a window's close
    // button, a message box's answers): it must outlive its own handling.
    GUIElementHold hold(this);
    switch (event.EventType)
    {
    case EET_GUI_EVENT:
        // Losing the focus in the middle of a press lets a plain button up without a click.
        if (event.GUIEvent.EventType == FocusLeaving && event.GUIEvent.Caller == this && !IsPushButton)
            setPressed(false);
        return IGUIElement::OnEvent(event);

    case EET_KEY_INPUT_EVENT:
    {
        const s32 key = event.KeyInput.Key;
        const bool confirmKey = key == 32 || key == 13;
        if (event.KeyInput.PressedDown && confirmKey)
        {
            // A push button toggles on key down and stays there; a plain one goes down and waits
            // for the key to be released.
            setPressed(IsPushButton ? !Pressed : true);
            return true;
        }
        // Cancels a press begun by key or mouse: with Pressed false again, the release that
        // follows sends no click.
        if (Pressed && !IsPushButton && event.KeyInput.PressedDown && key == 27)
        {
            setPressed(false);
            return true;
        }
        if (!event.KeyInput.PressedDown && Pressed && confirmKey)
        {
            // The state changes before the click is sent, so the parent already finds a plain
            // button up when it is told.
            if (!IsPushButton)
                setPressed(false);
            sendClick();
            return true;
        }
        return IGUIElement::OnEvent(event);
    }

    case EET_MOUSE_INPUT_EVENT:
    {
        const core::position2d<s32> p(event.MouseInput.X, event.MouseInput.Y);
        if (event.MouseInput.Event == EMIE_LMOUSE_PRESSED_DOWN)
        {
            // A press outside the focused button gives up the focus and is reported as not
            // absorbed, so others may still handle it.
            if (Environment && Environment->hasFocus(this) && !isPointInside(p))
            {
                Environment->removeFocus(this);
                return false;
            }
            // A push button does not change yet; it toggles when the mouse button is released.
            if (!IsPushButton)
                setPressed(true);
            if (Environment)
                Environment->setFocus(this);
            return true;
        }
        if (event.MouseInput.Event == EMIE_LMOUSE_LEFT_UP)
        {
            // Saved because setPressed below clears the state that decides whether this release
            // completes a click.
            const bool wasPressed = Pressed;
            // Letting go outside the button abandons the click, though the event still counts as
            // absorbed.
            if (!isPointInside(p))
            {
                if (!IsPushButton)
                    setPressed(false);
                return true;
            }
            if (IsPushButton)
            {
                // Both directions report a click: one release takes the button from up to down,
                // the next from down to up.
                setPressed(!Pressed);
                sendClick();
            }
            else
            {
                setPressed(false);
                // A release whose press did not begin on this button sends nothing.
                if (wasPressed)
                    sendClick();
            }
            return true;
        }
        return IGUIElement::OnEvent(event);
    }

    default:
        return IGUIElement::OnEvent(event);
    }
}

void CGUIButton::draw()
{
    if (!IsVisible)
        return;

    // Without an environment both stay null, and the steps below that need them are skipped.
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    video::IVideoDriver* driver = Environment ? Environment->getVideoDriver() : nullptr;
    IGUIFont* font = OverrideFont ? OverrideFont : (skin ? skin->getFont(EGDF_BUTTON) : nullptr);

    // Integer midpoint of the button: edges at 10 and 111 give 121 / 2 = 60.
    const core::position2d<s32> centre((AbsoluteRect.UpperLeftCorner.X + AbsoluteRect.LowerRightCorner.X) / 2,
                                       (AbsoluteRect.UpperLeftCorner.Y + AbsoluteRect.LowerRightCorner.Y) / 2);
    const EGUI_BUTTON_STATE state = Pressed ? EGBS_BUTTON_DOWN : EGBS_BUTTON_UP;

    if (DrawBorder && skin)
    {
        if (Pressed)
            skin->draw3DButtonPanePressed(this, AbsoluteRect, &AbsoluteClippingRect);
        else
            skin->draw3DButtonPaneStandard(this, AbsoluteRect, &AbsoluteClippingRect);
    }

    video::ITexture* image = Pressed ? PressedImage : Image;
    const core::rect<s32>& source = Pressed ? PressedImageRect : ImageRect;
    if (image && driver)
    {
        // The picture keeps its own size and is centred: with the centre at 60 and a source 32
        // wide, it starts at 60 - 16 = 44.
        core::position2d<s32> pos(centre.X - source.getWidth() / 2, centre.Y - source.getHeight() / 2);
        // The same picture for both states still shows the press.
        if (Pressed && PressedImage == Image && PressedImageRect == ImageRect)
        {
            pos.X += 1;
            pos.Y += 1;
        }
        driver->draw2DImage(image, pos, source, &AbsoluteClippingRect, video::SColor(255, 255, 255, 255),
                            UseAlphaChannel);
    }

    if (SpriteBank && ButtonSprites[state].Index != -1)
        SpriteBank->draw2DSprite(static_cast<u32>(ButtonSprites[state].Index), centre, &AbsoluteClippingRect,
                                 ButtonSprites[state].Color, ClickTime, os::Timer::getTime(),
                                 ButtonSprites[state].Loop, true);

    if (Text.size() && font && skin)
    {
        // Works on a copy, because a press lowers the top edge of the text area by 2 and
        // AbsoluteRect must stay as it was laid out.
        core::rect<s32> textRect = AbsoluteRect;
        if (Pressed)
            textRect.UpperLeftCorner.Y += 2;
        font->draw(Text.c_str(), textRect, skin->getColor(IsEnabled ? EGDC_BUTTON_TEXT : EGDC_GRAY_TEXT), true, true,
                   &AbsoluteClippingRect);
    }

    IGUIElement::draw();
}

void CGUIButton::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    IGUIElement::serializeAttributes(out, options);
    out->addBool("PushButton", IsPushButton);
    // Only a push button has a lasting state worth storing; a plain one is read back as not
    // pressed.
    if (IsPushButton)
        out->addBool("Pressed", Pressed);
    out->addTexture("Image", Image);
    out->addRect("ImageRect", ImageRect);
    out->addTexture("PressedImage", PressedImage);
    out->addRect("PressedImageRect", PressedImageRect);
    out->addBool("Border", DrawBorder);
    out->addBool("UseAlphaChannel", UseAlphaChannel);
}

void CGUIButton::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    IGUIElement::deserializeAttributes(in, options);
    IsPushButton = in->getAttributeAsBool("PushButton");
    // Set directly, not through setPressed, so loading leaves ClickTime alone.
    Pressed = IsPushButton ? in->getAttributeAsBool("Pressed") : false;

    const core::rect<s32> imageRect = in->getAttributeAsRect("ImageRect");
    if (imageRect.isValid())
        setImage(in->getAttributeAsTexture("Image"), imageRect);
    else
        setImage(in->getAttributeAsTexture("Image"));

    // Must follow the normal picture, since setImage fills an empty pressed slot. The stored
    // pressed picture, or null, then replaces what was filled in.
    const core::rect<s32> pressedRect = in->getAttributeAsRect("PressedImageRect");
    if (pressedRect.isValid())
        setPressedImage(in->getAttributeAsTexture("PressedImage"), pressedRect);
    else
        setPressedImage(in->getAttributeAsTexture("PressedImage"));

    setDrawBorder(in->getAttributeAsBool("Border"));
    UseAlphaChannel = in->getAttributeAsBool("UseAlphaChannel");
    updateAbsolutePosition();
}

} // namespace gui
} // namespace duz
