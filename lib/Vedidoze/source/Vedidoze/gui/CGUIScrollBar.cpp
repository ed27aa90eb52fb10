/*
 * Keeps an integer Position between 0 and Max and converts between it and pixels along the bar.
 * Input handled in OnEvent() changes Position through setPos(), which clamps it and recomputes the
 * thumb, and sendScrollEvent() then tells the parent. Paging towards a pointer held on the track
 * happens in draw(), because it needs time to pass. draw() also sets ThumbRect, which the mouse
 * code uses to tell thumb from track, so hits are tested against the bar as last drawn.
 */
#include "gui/CGUIScrollBar.h"

#include "core/DuzAlloc.h"
#include "gui/CGUIButton.h"
#include "gui/EGUIEventTypes.h"
#include "gui/GUIConversions.h"
#include "gui/GUIElementHold.h"
#include "gui/IGUIEnvironment.h"
#include "gui/IGUISkin.h"
#include "io/IAttributes.h"
#include "os/os.h"

namespace duz
{
namespace gui
{

CGUIScrollBar::CGUIScrollBar(bool horizontal, IGUIEnvironment* environment, IGUIElement* parent, s32 id,
                             const core::rect<s32>& rectangle, bool noclip)
    : IGUIScrollBar(environment, parent, id, rectangle), UpButton(nullptr), DownButton(nullptr),
      ThumbRect(0, 0, 0, 0), PointerHeld(false), Horizontal(horizontal), DraggingThumb(false), TrackClick(false),
      Position(0), ThumbCenter(0), ThumbSize(0), Max(100), SmallStep(10), LargeStep(50), TargetPosition(0),
      LastStepTime(0)
{
    // NoClip is still false here, so the step buttons are always clipped.
    refreshControls();
    setNoClip(noclip);
    setTabStop(true);
    setTabOrder(-1);
    setPos(0);
}

CGUIScrollBar::~CGUIScrollBar()
{
    if (UpButton)
        UpButton->drop();
    if (DownButton)
        DownButton->drop();
}

s32 CGUIScrollBar::barThickness() const
{
    return Horizontal ? RelativeRect.getHeight() : RelativeRect.getWidth();
}

s32 CGUIScrollBar::barLength() const
{
    return Horizontal ? RelativeRect.getWidth() : RelativeRect.getHeight();
}

// A limit below 1 means no range: Max becomes 0 and the step buttons are disabled. The closing
// setPos() brings Position inside the new range, so lowering Max from 100 to 40 at position 70
// gives 40; no event is sent.
void CGUIScrollBar::setMax(s32 max)
{
    Max = max < 1 ? 0 : max;
    if (UpButton)
        UpButton->setEnabled(Max != 0);
    if (DownButton)
        DownButton->setEnabled(Max != 0);
    setPos(Position);
}

// A step below 1 would stop or reverse the movement, so it falls back to the starting value 10.
void CGUIScrollBar::setSmallStep(s32 step)
{
    SmallStep = step < 1 ? 10 : step;
}

void CGUIScrollBar::setLargeStep(s32 step)
{
    LargeStep = step < 1 ? 50 : step;
}

// Clamps to 0..Max and sends no event; telling the parent is left to the input code that calls it.
void CGUIScrollBar::setPos(s32 pos)
{
    Position = pos < 0 ? 0 : (pos < Max ? pos : Max);
    recomputeThumb();
}

// The track is the length less two square step buttons and the square thumb. For 200 by 20 and Max
// 100 that is 140 pixels, 1.4 per position, so position 50 gives 10 + 70 = 80, measured from the
// end of the first button. With Max 0 the step is set to 0 to avoid dividing by it.
void CGUIScrollBar::recomputeThumb()
{
    const s32 t = barThickness();
    const s32 l = barLength();
    ThumbSize = t;
    const f32 step = Max != 0 ? static_cast<f32>(l - 3 * t) / static_cast<f32>(Max) : 0.0f;
    ThumbCenter = saturatingFloatToS32(static_cast<f32>(t) * 0.5f + static_cast<f32>(Position) * step);
}

// Inverse of recomputeThumb(): 1.5 thicknesses skip the first button and half the thumb. On the
// 200 by 20 bar with Max 100, a point 100 pixels in gives (100 - 30) / 140 * 100 = 50. Points
// before the track give negative values, which setPos() clamps.
s32 CGUIScrollBar::getPosFromMousePos(s32 x, s32 y) const
{
    const s32 t = barThickness();
    const s32 l = barLength();
    const s32 d = Horizontal ? x - AbsoluteRect.UpperLeftCorner.X : y - AbsoluteRect.UpperLeftCorner.Y;
    const f32 track = static_cast<f32>(l - 3 * t);
    // A bar with no track gives an infinite or undefined quotient; the
    // saturating conversion turns it into a limit or 0.
    return saturatingFloatToS32((static_cast<f32>(d) - 1.5f * static_cast<f32>(t)) / track * static_cast<f32>(Max));
}

void CGUIScrollBar::refreshControls()
{
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    IGUISpriteBank* bank = skin ? skin->getSpriteBank() : nullptr;
    const video::SColor iconColor = skin ? skin->getColor(EGDC_WINDOW_SYMBOL) : video::SColor(255, 255, 255, 255);
    const s32 w = RelativeRect.getWidth();
    const s32 h = RelativeRect.getHeight();

    struct SStepButtonLayout
    {
        CGUIButton** Button;
        core::rect<s32> Rect;
        EGUI_DEFAULT_ICON Icon;
        EGUI_ALIGNMENT Left, Right, Top, Bottom;
    };
    // Both buttons are squares at the ends, as wide as the bar is thick: on a horizontal bar of
    // 200 by 20 they span 0 to 20 and 180 to 200. The alignments tie them to those ends when the
    // bar is resized.
    const SStepButtonLayout layouts[2] = {
        Horizontal ? SStepButtonLayout{&UpButton, core::rect<s32>(0, 0, h, h), EGDI_CURSOR_LEFT, EGUIA_UPPERLEFT,
                                       EGUIA_UPPERLEFT, EGUIA_UPPERLEFT, EGUIA_LOWERRIGHT}
                   : SStepButtonLayout{&UpButton, core::rect<s32>(0, 0, w, w), EGDI_CURSOR_UP, EGUIA_UPPERLEFT,
                                       EGUIA_LOWERRIGHT, EGUIA_UPPERLEFT, EGUIA_UPPERLEFT},
        Horizontal ? SStepButtonLayout{&DownButton, core::rect<s32>(w - h, 0, w, h), EGDI_CURSOR_RIGHT,
                                       EGUIA_LOWERRIGHT, EGUIA_LOWERRIGHT, EGUIA_UPPERLEFT, EGUIA_LOWERRIGHT}
                   : SStepButtonLayout{&DownButton, core::rect<s32>(0, h - w, w, h), EGDI_CURSOR_DOWN,
                                       EGUIA_UPPERLEFT, EGUIA_LOWERRIGHT, EGUIA_LOWERRIGHT, EGUIA_LOWERRIGHT},
    };

    for (const SStepButtonLayout& layout : layouts)
    {
        CGUIButton*& button = *layout.Button;
        if (!button)
        {
            // The creation reference stays with the bar.
            button = DUZ_NEW CGUIButton(Environment, this, -1, layout.Rect, NoClip);
            button->setSubElement(true);
            button->setTabStop(false);
        }
        if (bank)
        {
            button->setSpriteBank(bank);
            const s32 icon = static_cast<s32>(skin->getIcon(layout.Icon));
            button->setSprite(EGBS_BUTTON_UP, icon, iconColor);
            button->setSprite(EGBS_BUTTON_DOWN, icon, iconColor);
        }
        button->setRelativePosition(layout.Rect);
        button->setAlignment(layout.Left, layout.Right, layout.Top, layout.Bottom);
    }
}

// The buttons and the thumb are worked out from RelativeRect, so they follow the base class
// update.
void CGUIScrollBar::updateAbsolutePosition()
{
    IGUIElement::updateAbsolutePosition();
    refreshControls();
    recomputeThumb();
}

// The parent may remove the bar while handling this; both callers, OnEvent() and draw(), hold the
// bar around the call.
void CGUIScrollBar::sendScrollEvent()
{
    if (!Parent)
        return;
    SEvent e;
    e.EventType = EET_GUI_EVENT;
    e.GUIEvent.Caller = this;
    e.GUIEvent.Element = nullptr;
    e.GUIEvent.EventType = ScrollPositionChanged;
    Parent->OnEvent(e);
}

bool CGUIScrollBar::OnEvent(const SEvent& event)
{
    if (!IsEnabled)
        return IGUIElement::OnEvent(event);

    // The parent may remove the bar while it hears of a change.
    GUIElementHold hold(this);
    switch (event.EventType)
    {
    case EET_KEY_INPUT_EVENT:
    {
        if (!event.KeyInput.PressedDown)
            break;
        const s32 old = Position;
        switch (event.KeyInput.Key)
        {
        case 0x21:
            setPos(Position - LargeStep);
            break;
        case 0x22:
            setPos(Position + LargeStep);
            break;
        case 0x23:
            setPos(Max);
            break;
        case 0x24:
            setPos(0);
            break;
        case 0x25:
        case 0x26:
            setPos(Position - SmallStep);
            break;
        case 0x27:
        case 0x28:
            setPos(Position + SmallStep);
            break;
        default:
            return IGUIElement::OnEvent(event);
        }
        // A key that leaves Position at its limit is still consumed, but the parent hears nothing.
        if (Position != old)
            sendScrollEvent();
        return true;
    }

    case EET_GUI_EVENT:
        if (event.GUIEvent.EventType == ButtonClicked)
        {
            if (event.GUIEvent.Caller == UpButton)
                setPos(Position - SmallStep);
            else if (event.GUIEvent.Caller == DownButton)
                setPos(Position + SmallStep);
            sendScrollEvent();
            return true;
        }
        // Losing the focus ends a drag or paging, since the release may no longer arrive here.
        if (event.GUIEvent.EventType == FocusLeaving && event.GUIEvent.Caller == this)
            PointerHeld = false;
        break;

    case EET_MOUSE_INPUT_EVENT:
    {
        const core::position2d<s32> p(event.MouseInput.X, event.MouseInput.Y);
        const bool inside = AbsoluteClippingRect.isPointInside(p);
        switch (event.MouseInput.Event)
        {
        case EMIE_MOUSE_WHEEL:
            if (!Environment || !Environment->hasFocus(this))
                break;
            // A positive wheel value moves towards 0: a value of 1 at position 50 with step 10
            // gives 40.
            setPos(getPos() - saturatingFloatToS32(event.MouseInput.Wheel) * SmallStep);
            sendScrollEvent();
            return true;

        case EMIE_LMOUSE_PRESSED_DOWN:
            if (!inside)
                break;
            PointerHeld = true;
            // ThumbRect comes from the last draw(). A press on the thumb starts a drag; elsewhere
            // it sets a target, and Position first moves in draw().
            DraggingThumb = ThumbRect.isPointInside(p);
            TrackClick = !DraggingThumb;
            TargetPosition = getPosFromMousePos(p.X, p.Y);
            return true;

        case EMIE_LMOUSE_LEFT_UP:
        case EMIE_MOUSE_MOVED:
        {
            if (!PointerHeld)
                break;
            const bool release = event.MouseInput.Event == EMIE_LMOUSE_LEFT_UP;
            if (release)
                PointerHeld = false;
            const s32 p2 = getPosFromMousePos(p.X, p.Y);
            const s32 old = Position;
            // A drag goes on outside the bar too, since setPos() clamps whatever the pointer
            // gives.
            if (DraggingThumb)
                setPos(p2);
            else if (!inside)
            {
                // Paging pauses while the pointer is off the bar and resumes when it comes back
                // with the button held.
                TrackClick = false;
                if (!release)
                    return true;
                TargetPosition = p2;
            }
            else
            {
                // Once the thumb has paged under the pointer, moving the mouse turns the press
                // into a drag.
                DraggingThumb = ThumbRect.isPointInside(p);
                TrackClick = !DraggingThumb;
                if (DraggingThumb)
                    setPos(p2);
                else
                    TargetPosition = p2;
            }
            if (Position != old)
                sendScrollEvent();
            return true;
        }

        default:
            break;
        }
        break;
    }

    default:
        break;
    }
    return IGUIElement::OnEvent(event);
}

void CGUIScrollBar::draw()
{
    if (!IsVisible)
        return;
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    if (!skin)
        return;

    // Track clicking pages towards the held pointer, at most one step per
    // drawing and one per 200 ms of real time.
    const u32 now = os::Timer::getRealTime();
    if (PointerHeld && !DraggingThumb && TrackClick && now > LastStepTime + 200)
    {
        LastStepTime = now;
        const s32 old = Position;
        // With LargeStep 50 and a target of 70, position 0 goes to 50 and then, more than 200 ms
        // later, to 70. The last step lands on the target instead of passing it.
        if (TargetPosition >= Position + LargeStep)
            setPos(Position + LargeStep);
        else if (TargetPosition <= Position - LargeStep)
            setPos(Position - LargeStep);
        else
            setPos(TargetPosition);
        if (Position != old)
        {
            GUIElementHold hold(this);
            sendScrollEvent();
            // The parent may have hidden or removed the bar.
            if (!IsVisible || !Environment)
                return;
        }
    }

    ThumbRect = AbsoluteRect;
    skin->draw2DRectangle(this, skin->getColor(EGDC_SCROLLBAR), ThumbRect, &AbsoluteClippingRect);

    // Without a range the whole bar counts as the thumb, so a press anywhere
    // drags.
    if (Max != 0)
    {
        const s32 t = barThickness();
        if (Horizontal)
        {
            // ThumbCenter counts from the end of the first button, hence the added t. On the 200
            // by 20 bar with Max 100, position 50 gives 80 + 20 - 10 = 90, so the thumb spans 90
            // to 110, the middle.
            ThumbRect.UpperLeftCorner.X = AbsoluteRect.UpperLeftCorner.X + ThumbCenter + t - ThumbSize / 2;
            ThumbRect.LowerRightCorner.X = ThumbRect.UpperLeftCorner.X + ThumbSize;
        }
        else
        {
            ThumbRect.UpperLeftCorner.Y = AbsoluteRect.UpperLeftCorner.Y + ThumbCenter + t - ThumbSize / 2;
            ThumbRect.LowerRightCorner.Y = ThumbRect.UpperLeftCorner.Y + ThumbSize;
        }
        skin->draw3DButtonPaneStandard(this, ThumbRect, &AbsoluteClippingRect);
    }

    IGUIElement::draw();
}

void CGUIScrollBar::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    IGUIScrollBar::serializeAttributes(out, options);
    out->addBool("Horizontal", Horizontal, false);
    out->addInt("Value", Position, false);
    out->addInt("Max", Max, false);
    out->addInt("SmallStep", SmallStep, false);
    out->addInt("LargeStep", LargeStep, false);
}

void CGUIScrollBar::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    IGUIScrollBar::deserializeAttributes(in, options);
    Horizontal = in->getAttributeAsBool("Horizontal");
    // Max comes before the position, which setPos() clamps to it: a saved 150 of 200 would be cut
    // to 100 while Max is still 100.
    setMax(in->getAttributeAsInt("Max"));
    setPos(in->getAttributeAsInt("Value"));
    setSmallStep(in->getAttributeAsInt("SmallStep"));
    setLargeStep(in->getAttributeAsInt("LargeStep"));
    // The orientation may have changed, so the step buttons need their places and icons again.
    refreshControls();
}

} // namespace gui
} // namespace duz
