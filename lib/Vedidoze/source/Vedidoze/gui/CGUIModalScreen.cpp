/*
 * Guards the focus and input of a dialog shown above its parent. Children are given the focus as
 * they are added, OnEvent() refuses to let it leave their subtree, and mouse or other events that
 * reach the screen are passed to Parent but reported as handled. A refused focus change or a left
 * press stamps FlashStartTime, which draw() turns into a short blinking outline. When
 * removeChild() finds no child left, the screen removes itself.
 */
#include "gui/CGUIModalScreen.h"

#include "gui/EGUIEventTypes.h"
#include "gui/GUIElementHold.h"
#include "gui/IGUIEnvironment.h"
#include "gui/IGUISkin.h"
#include "os/os.h"

namespace duz
{
namespace gui
{

namespace
{

// The area is relative to the parent, so it starts at (0, 0): a parent from (50, 40) to (250, 140)
// gives 200 by 100.
core::rect<s32> modalScreenArea(const IGUIElement* parent)
{
    if (!parent)
        return core::rect<s32>(0, 0, 0, 0);
    const core::rect<s32>& r = parent->getAbsolutePosition();
    return core::rect<s32>(0, 0, r.getWidth(), r.getHeight());
}

} // namespace

CGUIModalScreen::CGUIModalScreen(IGUIEnvironment* environment, IGUIElement* parent, s32 id)
    : IGUIElement(EGUIET_MODAL_SCREEN, environment, parent, id, modalScreenArea(parent)), FlashStartTime(0)
{
    setAlignment(EGUIA_UPPERLEFT, EGUIA_LOWERRIGHT, EGUIA_UPPERLEFT, EGUIA_LOWERRIGHT);
    setTabGroup(true);
}

// A null element ends the walk at once and counts as outside.
bool CGUIModalScreen::isMyChild(const IGUIElement* element) const
{
    for (; element; element = element->getParent())
        if (element == this)
            return true;
    return false;
}

bool CGUIModalScreen::OnEvent(const SEvent& event)
{
    const auto forward = [this, &event]() {
        if (Parent)
            Parent->OnEvent(event);
    };

    switch (event.EventType)
    {
    case EET_GUI_EVENT:
        switch (event.GUIEvent.EventType)
        {
        case FocusLeaving:
            if (isMyChild(event.GUIEvent.Element))
                return IGUIElement::OnEvent(event);
            // The focus may not leave a modal dialog; it flashes instead.
            FlashStartTime = os::Timer::getTime();
            return true;
        case FocusArriving:
            if (isMyChild(event.GUIEvent.Caller))
                return false;
            if (Environment)
                Environment->setFocus(this);
            return false;
        case CloseRequested:
            return IGUIElement::OnEvent(event);
        default:
            forward();
            return true;
        }
    case EET_MOUSE_INPUT_EVENT:
        if (event.MouseInput.Event == EMIE_LMOUSE_PRESSED_DOWN)
            FlashStartTime = os::Timer::getTime();
        forward();
        return true;
    default:
        forward();
        return true;
    }
}

void CGUIModalScreen::draw()
{
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    if (!skin)
        return;

    const u32 now = os::Timer::getTime();
    // Blinks for 300 ms in slices of 70 ms, drawn in the odd ones: at time 1050, 1050 / 70 = 15
    // draws, at 1120 it does not. The unsigned difference stays right when the timer wraps.
    if (now - FlashStartTime < 300 && (now / 70) % 2 == 1)
    {
        for (core::list<IGUIElement*>::Iterator it = Children.begin(); it != Children.end(); ++it)
        {
            if (!(*it)->isVisible())
                continue;
            core::rect<s32> r = (*it)->getAbsolutePosition();
            r.UpperLeftCorner.X -= 1;
            r.UpperLeftCorner.Y -= 1;
            r.LowerRightCorner.X += 1;
            r.LowerRightCorner.Y += 1;
            skin->draw2DRectangle(this, skin->getColor(EGDC_3D_HIGH_LIGHT), r, &AbsoluteClippingRect);
        }
    }

    // Comes after the outlines, so the children are painted over them and a one-pixel edge
    // remains.
    IGUIElement::draw();
}

void CGUIModalScreen::addChild(IGUIElement* child)
{
    IGUIElement::addChild(child);
    if (Environment)
        Environment->setFocus(child);
}

void CGUIModalScreen::removeChild(IGUIElement* child)
{
    // Leaving the parent below may take the screen's last reference.
    GUIElementHold hold(this);
    IGUIElement::removeChild(child);
    if (Children.empty())
        remove();
}

void CGUIModalScreen::serializeAttributes(io::IAttributes*, io::SAttributeReadWriteOptions*) const {}

void CGUIModalScreen::deserializeAttributes(io::IAttributes*, io::SAttributeReadWriteOptions*) {}

} // namespace gui
} // namespace duz
