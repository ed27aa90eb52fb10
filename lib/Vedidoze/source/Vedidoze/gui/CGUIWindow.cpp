/*
 * Builds a window with three title bar buttons, lets the mouse drag it and draws its frame and
 * caption. The constructor creates the buttons as sub-elements and holds a reference on each until
 * the destructor. OnEvent works on shared drag state: a left press stores the pointer in DragStart
 * and sets Dragging, moves shift the window, and a release or the loss of focus ends the drag. A
 * click on the close button asks the parent first and removes the window unless the parent answers
 * true.
 */
#include "gui/CGUIWindow.h"

#include "gui/EGUIEventTypes.h"
#include "gui/GUIElementHold.h"
#include "gui/IGUIButton.h"
#include "gui/IGUIEnvironment.h"
#include "gui/IGUIFont.h"
#include "gui/IGUISkin.h"
#include "gui/IGUISpriteBank.h"

namespace duz
{
namespace gui
{

CGUIWindow::CGUIWindow(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::rect<s32>& rectangle)
    : IGUIWindow(environment, parent, id, rectangle), DragStart(0, 0), Dragging(false), CloseButton(nullptr),
      MinButton(nullptr), RestoreButton(nullptr)
{
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    s32 bw = 15;
    IGUISpriteBank* sprites = nullptr;
    video::SColor symbol = video::SColor::fromA8R8G8B8(0xFFFFFFFF);
    if (skin)
    {
        bw = skin->getSize(EGDS_WINDOW_BUTTON_WIDTH);
        sprites = skin->getSpriteBank();
        symbol = skin->getColor(EGDC_WINDOW_SYMBOL);
    }

    const s32 w = RelativeRect.getWidth();
    const auto makeButton = [&](s32 left, s32 right, EGUI_DEFAULT_TEXT tipText, const wchar_t* fallbackTip,
                                EGUI_DEFAULT_ICON icon, bool visible) -> IGUIButton* {
        if (!Environment)
            return nullptr;
        IGUIButton* b = Environment->addButton(core::rect<s32>(left, 3, right, 3 + bw), this, -1, L"",
                                               skin ? skin->getDefaultText(tipText) : fallbackTip);
        if (!visible)
            b->setVisible(false);
        b->setSubElement(true);
        b->setTabStop(false);
        // The left and right edges both follow the window's right edge, so a window that changes
        // width keeps its buttons in the corner at their size.
        b->setAlignment(EGUIA_LOWERRIGHT, EGUIA_LOWERRIGHT, EGUIA_UPPERLEFT, EGUIA_UPPERLEFT);
        // A bank that is not null came from the skin, so the skin can be used here without a test
        // of its own.
        if (sprites)
        {
            b->setSpriteBank(sprites);
            b->setSprite(EGBS_BUTTON_UP, static_cast<s32>(skin->getIcon(icon)), symbol, false);
            b->setSprite(EGBS_BUTTON_DOWN, static_cast<s32>(skin->getIcon(icon)), symbol, false);
        }
        // This reference belongs to the member that stores the pointer, and the destructor gives
        // it back.
        b->grab();
        return b;
    };

    // The buttons run leftwards from the corner with 2 pixels between them. For a window 200 wide
    // and buttons of 15, close spans 181 to 196, restore 164 to 179 and minimize 147 to 162.
    CloseButton = makeButton(w - 4 - bw, w - 4, EGDT_WINDOW_CLOSE, L"Close", EGDI_WINDOW_CLOSE, true);
    RestoreButton =
        makeButton(w - 6 - 2 * bw, w - 6 - bw, EGDT_WINDOW_RESTORE, L"Restore", EGDI_WINDOW_RESTORE, false);
    MinButton =
        makeButton(w - 8 - 3 * bw, w - 8 - 2 * bw, EGDT_WINDOW_MINIMIZE, L"Minimize", EGDI_WINDOW_MINIMIZE, false);

    setTabStop(true);
    setTabGroup(true);
    setTabOrder(-1);
}

CGUIWindow::~CGUIWindow()
{
    if (MinButton)
        MinButton->drop();
    if (RestoreButton)
        RestoreButton->drop();
    if (CloseButton)
        CloseButton->drop();
}

bool CGUIWindow::OnEvent(const SEvent& event)
{
    if (!IsEnabled)
        return IGUIElement::OnEvent(event);

    // The parent's answer to a close request, or the user's receiver behind
    // it, may remove this window or clear the whole GUI.
    GUIElementHold hold(this);
    switch (event.EventType)
    {
    case EET_GUI_EVENT:
        switch (event.GUIEvent.EventType)
        {
        case FocusLeaving:
            // The release may go to another element once the focus is gone, so the drag must end
            // here or later moves would still pull the window.
            Dragging = false;
            break;
        case FocusArriving:
        {
            if (!Parent)
                return false;
            const IGUIElement* e = event.GUIEvent.Caller;
            // The caller can be nested at any depth, so the walk climbs until it meets this
            // window, or null when the caller lies outside it.
            while (e && e != this)
                e = e->getParent();
            if (e == this)
                Parent->bringToFront(this);
            break;
        }
        case ButtonClicked:
            if (event.GUIEvent.Caller != CloseButton || !CloseButton)
                break;
            if (Parent)
            {
                SEvent e;
                e.EventType = EET_GUI_EVENT;
                e.GUIEvent.Caller = this;
                e.GUIEvent.Element = nullptr;
                e.GUIEvent.EventType = CloseRequested;
                // Only a false answer removes the window. The hold above keeps the object alive
                // until this method returns, even if the parent has already removed it.
                if (!Parent->OnEvent(e))
                    remove();
            }
            else
                remove();
            return true;
        default:
            break;
        }
        break;

    case EET_MOUSE_INPUT_EVENT:
        switch (event.MouseInput.Event)
        {
        case EMIE_LMOUSE_PRESSED_DOWN:
            DragStart.X = event.MouseInput.X;
            DragStart.Y = event.MouseInput.Y;
            Dragging = true;
            if (Parent)
                Parent->bringToFront(this);
            return true;
        case EMIE_LMOUSE_LEFT_UP:
            Dragging = false;
            return true;
        case EMIE_MOUSE_MOVED:
        {
            if (!Dragging)
                break;
            const s32 x = event.MouseInput.X;
            const s32 y = event.MouseInput.Y;
            if (Parent)
            {
                // The window stops at its parent's edge and follows again
                // once the pointer comes back inside.
                const core::rect<s32>& p = Parent->getAbsolutePosition();
                // Outside, DragStart stays as it was, so the first move back inside makes up the
                // whole distance from the last point inside. The comparisons are strict: the edge
                // itself counts as outside.
                if (!(p.UpperLeftCorner.X < x && x < p.LowerRightCorner.X && p.UpperLeftCorner.Y < y &&
                      y < p.LowerRightCorner.Y))
                    return true;
            }
            // Each move applies only the step since the last one. After a press at x 100, a move
            // to 110 shifts by 10 and one to 115 by 5; without the update of DragStart the second
            // would shift by 15.
            move(core::position2d<s32>(x - DragStart.X, y - DragStart.Y));
            DragStart.X = x;
            DragStart.Y = y;
            return true;
        }
        default:
            break;
        }
        break;

    default:
        break;
    }
    return IGUIElement::OnEvent(event);
}

void CGUIWindow::updateAbsolutePosition()
{
    IGUIElement::updateAbsolutePosition();
}

void CGUIWindow::draw()
{
    if (!IsVisible)
        return;

    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    if (skin)
    {
        core::rect<s32> title = skin->draw3DWindowBackground(this, true, skin->getColor(EGDC_ACTIVE_BORDER),
                                                             AbsoluteRect, &AbsoluteClippingRect);
        if (Text.size())
        {
            title.UpperLeftCorner.X += skin->getSize(EGDS_TEXT_DISTANCE_X);
            title.UpperLeftCorner.Y += skin->getSize(EGDS_TEXT_DISTANCE_Y);
            // Keeps the caption clear of the close button at the right: a button width of 15 takes
            // 20 pixels off.
            title.LowerRightCorner.X -= skin->getSize(EGDS_WINDOW_BUTTON_WIDTH) + 5;
            if (IGUIFont* font = skin->getFont(EGDF_WINDOW))
                font->draw(Text.c_str(), title, skin->getColor(EGDC_ACTIVE_CAPTION), false, true,
                           &AbsoluteClippingRect);
        }
    }

    // The children come after the frame so that they lie on top of it, and they are drawn even
    // when there is no skin.
    IGUIElement::draw();
}

} // namespace gui
} // namespace duz
