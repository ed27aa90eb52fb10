#include "gui/CGUIToolBar.h"

#include "core/DuzAlloc.h"
#include "gui/CGUIButton.h"
#include "gui/IGUIEnvironment.h"
#include "gui/IGUISkin.h"
#include "video/ITexture.h"

namespace duz
{
namespace gui
{

CGUIToolBar::CGUIToolBar(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::rect<s32>& rectangle)
    : IGUIToolBar(environment, parent, id, rectangle), NextButtonX(5)
{
    s32 width = 100;
    s32 y = 0;
    if (Parent)
    {
        width = Parent->getAbsolutePosition().getWidth();
        // Below the full-width bars already there, as the list walk meets
        // them.
        for (IGUIElement* child : Parent->getChildren())
        {
            const core::rect<s32>& r = child->getAbsolutePosition();
            if (r.UpperLeftCorner.X == 0 && r.UpperLeftCorner.Y <= y && r.LowerRightCorner.X == width)
                y = r.LowerRightCorner.Y;
        }
    }
    // Without a skin there is no height to take: the bar is empty.
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    const s32 height = skin ? skin->getSize(EGDS_MENU_HEIGHT) : 0;
    setRelativePosition(core::rect<s32>(0, y, width, y + height));
}

IGUIButton* CGUIToolBar::addButton(s32 id, const wchar_t* text, const wchar_t* tooltiptext, video::ITexture* img,
                                   video::ITexture* pressedimg, bool isPushButton, bool useAlphaChannel)
{
    NextButtonX += 3;
    const s32 x = NextButtonX;
    // A button without an image is laid out as one with an empty image, so
    // the next one still goes to its right.
    core::dimension2d<s32> size(0, 0);
    if (img)
        size = img->getOriginalSize();
    const core::rect<s32> r(x, 2, x + size.Width + 8, size.Height + 8);
    NextButtonX = r.LowerRightCorner.X;

    CGUIButton* button = DUZ_NEW CGUIButton(Environment, this, id, r, false);
    button->drop();
    if (text)
        button->setText(text);
    if (tooltiptext)
        button->setToolTipText(tooltiptext);
    if (img)
        button->setImage(img);
    if (pressedimg)
        button->setPressedImage(pressedimg);
    if (isPushButton)
        button->setIsPushButton(true);
    if (useAlphaChannel)
        button->setUseAlphaChannel(true);
    return button;
}

void CGUIToolBar::updateAbsolutePosition()
{
    if (Parent)
    {
        DesiredRect.UpperLeftCorner.X = 0;
        DesiredRect.LowerRightCorner.X = Parent->getAbsolutePosition().getWidth();
    }
    IGUIElement::updateAbsolutePosition();
}

bool CGUIToolBar::OnEvent(const SEvent& event)
{
    // A press on the bar's own area goes no further.
    if (IsEnabled && event.EventType == EET_MOUSE_INPUT_EVENT &&
        event.MouseInput.Event == EMIE_LMOUSE_PRESSED_DOWN &&
        AbsoluteClippingRect.isPointInside(core::position2d<s32>(event.MouseInput.X, event.MouseInput.Y)))
        return true;
    return IGUIElement::OnEvent(event);
}

void CGUIToolBar::draw()
{
    if (!IsVisible)
        return;
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    if (!skin)
        return;
    skin->draw3DToolBar(this, AbsoluteRect, &AbsoluteClippingRect);
    IGUIElement::draw();
}

} // namespace gui
} // namespace duz
