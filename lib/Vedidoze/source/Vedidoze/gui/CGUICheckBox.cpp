/*
 * Implements a two-state box that is toggled by mouse or keyboard in two steps: a press arms it
 * and the matching release flips it. Pressed carries the armed state between the two events, and
 * losing focus clears it, so a release without its press changes nothing. Each toggle is reported
 * to the parent as a CheckBoxToggled event. Drawing reads the same fields and takes its sizes,
 * colours and font from the skin.
 */
#include "gui/CGUICheckBox.h"

#include "gui/EGUIEventTypes.h"
#include "gui/GUIElementHold.h"
#include "gui/IGUIEnvironment.h"
#include "gui/IGUIFont.h"
#include "gui/IGUISkin.h"
#include "io/IAttributes.h"
#include "os/os.h"

namespace duz
{
namespace gui
{

CGUICheckBox::CGUICheckBox(bool checked, IGUIEnvironment* environment, IGUIElement* parent, s32 id,
                           const core::rect<s32>& rectangle)
    : IGUICheckBox(environment, parent, id, rectangle), Pressed(false), Checked(checked), PressTime(0)
{
    setTabStop(true);
    setTabOrder(-1);
}

void CGUICheckBox::toggle()
{
    // Flipped before the event goes out, so a parent that asks isChecked() in its handler gets the
    // new state.
    Checked = !Checked;
    SEvent e;
    e.EventType = EET_GUI_EVENT;
    e.GUIEvent.Caller = this;
    e.GUIEvent.Element = nullptr;
    e.GUIEvent.EventType = CheckBoxToggled;
    // Parent is used without a test here, so callers must check it first, as both places in
    // OnEvent do.
    Parent->OnEvent(e);
}

bool CGUICheckBox::OnEvent(const SEvent& event)
{
    // A disabled box never arms or toggles; the base class alone handles its events.
    if (!IsEnabled)
        return IGUIElement::OnEvent(event);

    // The parent may remove the box when it hears of a toggle.
    GUIElementHold hold(this);
    switch (event.EventType)
    {
    case EET_MOUSE_INPUT_EVENT:
        if (event.MouseInput.Event == EMIE_LMOUSE_PRESSED_DOWN)
        {
            Pressed = true;
            PressTime = os::Timer::getTime();
            if (Environment)
                Environment->setFocus(this);
            return true;
        }
        if (event.MouseInput.Event == EMIE_LMOUSE_LEFT_UP)
        {
            // Copied before focus is given up, because the FocusLeaving case below clears Pressed
            // and the click would then be lost.
            const bool wasPressed = Pressed;
            if (Environment)
                Environment->removeFocus(this);
            Pressed = false;
            const core::position2d<s32> p(event.MouseInput.X, event.MouseInput.Y);
            // The test uses the clipped rectangle, so a release over a part hidden by clipping
            // does not toggle. Dragging off the box before letting go cancels the click.
            if (wasPressed && Parent && AbsoluteClippingRect.isPointInside(p))
                toggle();
            return true;
        }
        break;

    case EET_KEY_INPUT_EVENT:
    {
        const s32 key = event.KeyInput.Key;
        const bool confirmKey = key == 0x20 || key == 0x0D;
        // Going down only arms the box. A key that repeats while held sets Pressed again without
        // toggling; the flip waits for the release.
        if (event.KeyInput.PressedDown && confirmKey)
        {
            Pressed = true;
            return true;
        }
        // With nothing armed, the remaining keys go to the base class, including the release of a
        // confirm key that was pressed elsewhere.
        if (!Pressed)
            break;
        if (!event.KeyInput.PressedDown && confirmKey)
        {
            Pressed = false;
            if (Parent)
                toggle();
            return true;
        }
        // Disarms without toggling, so the later release of the confirm key finds Pressed false.
        if (event.KeyInput.PressedDown && key == 0x1B)
        {
            Pressed = false;
            return true;
        }
        break;
    }

    case EET_GUI_EVENT:
        if (event.GUIEvent.EventType == FocusLeaving && event.GUIEvent.Caller == this)
            Pressed = false;
        break;

    default:
        break;
    }
    return IGUIElement::OnEvent(event);
}

void CGUICheckBox::draw()
{
    if (!IsVisible)
        return;

    // The square and its colours come from the skin: without one only the
    // children draw.
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    if (skin)
    {
        const s32 side = skin->getSize(EGDS_CHECK_BOX_WIDTH);
        core::rect<s32> square;
        square.UpperLeftCorner.X = AbsoluteRect.UpperLeftCorner.X;
        // Centres the square vertically: a box 30 high with a side of 14 leaves 8 pixels above it.
        square.UpperLeftCorner.Y = AbsoluteRect.UpperLeftCorner.Y + (AbsoluteRect.getHeight() - side) / 2;
        square.LowerRightCorner.X = square.UpperLeftCorner.X + side;
        square.LowerRightCorner.Y = square.UpperLeftCorner.Y + side;

        // A pressed box and a disabled one share the same face colour.
        skin->draw3DSunkenPane(this, skin->getColor(Pressed || !IsEnabled ? EGDC_3D_FACE : EGDC_ACTIVE_CAPTION), false,
                               true, square, &AbsoluteClippingRect);

        if (Checked)
            skin->drawIcon(this, EGDI_CHECK_BOX_CHECKED,
                           core::position2d<s32>((square.UpperLeftCorner.X + square.LowerRightCorner.X) / 2,
                                                 (square.UpperLeftCorner.Y + square.LowerRightCorner.Y) / 2),
                           PressTime, os::Timer::getTime(), false, &AbsoluteClippingRect);

        if (Text.size())
        {
            core::rect<s32> textRect = AbsoluteRect;
            // Leaves a gap of 5 after the square: with the left edge at 10 and a side of 13, the
            // text starts at 28.
            textRect.UpperLeftCorner.X += side + 5;
            if (IGUIFont* font = skin->getFont(EGDF_DEFAULT))
                font->draw(Text.c_str(), textRect, skin->getColor(EGDC_BUTTON_TEXT), false, true,
                           &AbsoluteClippingRect);
        }
    }

    IGUIElement::draw();
}

void CGUICheckBox::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    IGUICheckBox::serializeAttributes(out, options);
    out->addBool("Checked", Checked, false);
}

void CGUICheckBox::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    // Written straight to the field, so loading a state sends no CheckBoxToggled event.
    Checked = in->getAttributeAsBool("Checked");
    IGUICheckBox::deserializeAttributes(in, options);
}

} // namespace gui
} // namespace duz
