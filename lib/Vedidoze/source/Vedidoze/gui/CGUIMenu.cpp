/*
 * Lays out, draws and steers a row of menu columns on top of the context menu it derives from.
 * recalculateSize stores an Offset and a Size in each item, getHRect turns these into a screen
 * rectangle, and draw paints into that. Mouse input goes to the inherited highlight and sendClick,
 * while HighlightedItem tells draw which enabled column to show sunken. Focus ties it together:
 * pointer moves highlight only while the bar holds it, and losing it to an element outside the bar
 * closes the menus.
 */
#include "gui/CGUIMenu.h"

#include "gui/EGUIEventTypes.h"
#include "gui/GUIElementHold.h"
#include "gui/IGUIEnvironment.h"
#include "gui/IGUIFont.h"
#include "gui/IGUISkin.h"

namespace duz
{
namespace gui
{

CGUIMenu::CGUIMenu(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::rect<s32>& rectangle)
    : CGUIContextMenu(environment, parent, id, rectangle, false, true)
{
    Type = EGUIET_MENU;
    setNoClip(false);
    // Needed here even if the base constructor measures too: a virtual call made during base
    // construction cannot reach this override.
    recalculateSize();
}

void CGUIMenu::recalculateSize()
{
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    if (!skin)
        return;
    IGUIFont* font = skin->getFont(EGDF_MENU);
    if (!font)
    {
        // With no font the items keep their former sizes and offsets; only the bar itself gets a
        // height, taken from the skin.
        if (Parent)
            setRelativePosition(core::rect<s32>(0, 0, Parent->getAbsolutePosition().LowerRightCorner.X,
                                                skin->getSize(EGDS_MENU_HEIGHT)));
        return;
    }

    // One text line plus 5 pixels, shared by the bar and its columns: a font 14 high gives 19.
    const s32 height = font->getDimension(L"A").Height + 5;
    s32 x = 0;
    for (u32 i = 0; i < Items.size(); ++i)
    {
        SItem& item = Items[i];
        if (item.IsSeparator)
            item.Size = core::dimension2d<s32>(0, height);
        else
        {
            // The extra 20 pixels pad the text. Texts 30 and 40 wide become columns of 50 and 60,
            // at offsets 0 and 50, and x ends at 110. A separator has no width, so it moves
            // nothing.
            item.Size = font->getDimension(item.Text.c_str());
            item.Size.Width += 20;
        }
        item.Offset = x;
        x += item.Size.Width;
    }

    // The summed column width counts only without a parent; otherwise the bar spans the parent.
    const s32 width = Parent ? Parent->getAbsolutePosition().getWidth() : x;
    setRelativePosition(core::rect<s32>(0, 0, width, height));

    for (u32 i = 0; i < Items.size(); ++i)
    {
        CGUIContextMenu* dropDown = Items[i].SubMenu;
        if (!dropDown)
            continue;
        // Only the position changes, the menu keeps its size. At offset 50 under a bar 19 high, a
        // menu of 80 by 100 gets the rectangle 50, 19, 130, 119.
        const s32 w = dropDown->getAbsolutePosition().getWidth();
        const s32 h = dropDown->getAbsolutePosition().getHeight();
        dropDown->setRelativePosition(
            core::rect<s32>(Items[i].Offset, height, Items[i].Offset + w, height + h));
    }
}

void CGUIMenu::updateAbsolutePosition()
{
    // Must precede the base call, which works from DesiredRect, so that the bar follows a parent
    // that changes width.
    if (Parent)
        DesiredRect.LowerRightCorner.X = Parent->getAbsolutePosition().getWidth();
    IGUIElement::updateAbsolutePosition();
}

core::rect<s32> CGUIMenu::getHRect(const SItem& item, const core::rect<s32>& absolute) const
{
    core::rect<s32> r = absolute;
    // Top and bottom stay those of the bar. With the bar's left edge at 10, an offset of 50 and a
    // width of 60 give 60 to 120.
    r.UpperLeftCorner.X += item.Offset;
    r.LowerRightCorner.X = r.UpperLeftCorner.X + item.Size.Width;
    return r;
}

core::rect<s32> CGUIMenu::getRect(const SItem& item, const core::rect<s32>& absolute) const
{
    return getHRect(item, absolute);
}

bool CGUIMenu::OnEvent(const SEvent& event)
{
    if (!IsEnabled)
        return IGUIElement::OnEvent(event);

    switch (event.EventType)
    {
    case EET_GUI_EVENT:
        if (event.GUIEvent.Caller == this && event.GUIEvent.EventType == FocusLeaving)
        {
            // Focus moving to a descendant of the bar must leave the menus open.
            if (!isAncestorOf(event.GUIEvent.Element))
            {
                // The bar stays; losing the focus only closes its menus.
                closeAllSubMenus();
                HighlightedItem = -1;
            }
            return IGUIElement::OnEvent(event);
        }
        if (event.GUIEvent.Caller == this && event.GUIEvent.EventType == FocusArriving)
        {
            if (!Parent)
                return false;
            Parent->bringToFront(this);
        }
        return IGUIElement::OnEvent(event);

    case EET_MOUSE_INPUT_EVENT:
    {
        const core::position2d<s32> p(event.MouseInput.X, event.MouseInput.Y);
        if (event.MouseInput.Event == EMIE_LMOUSE_PRESSED_DOWN)
        {
            // A choice may make the receiver remove the bar.
            GUIElementHold hold(this);
            if (Environment && !Environment->hasFocus(this))
                Environment->setFocus(this);
            if (Parent)
                Parent->bringToFront(this);
            // Read before highlight runs, since that call may open a menu and the old state would
            // be lost.
            bool open = hasOpenSubMenu();
            if (!AbsoluteClippingRect.isPointInside(p))
            {
                const s32 answer = sendClick(p);
                if ((answer == 0 || answer == 1) && Environment && Environment->hasFocus(this))
                    Environment->removeFocus(this);
                // Keeps the closing step below for presses on the bar itself.
                open = false;
            }
            highlight(p, true);
            // A press on the bar with a menu already open closes it again, so repeated presses
            // toggle.
            if (open)
                closeAllSubMenus();
            return true;
        }
        if (event.MouseInput.Event == EMIE_MOUSE_MOVED)
        {
            if (Environment && Environment->hasFocus(this))
                highlight(p, hasOpenSubMenu());
            return true;
        }
        return IGUIElement::OnEvent(event);
    }

    default:
        return IGUIElement::OnEvent(event);
    }
}

void CGUIMenu::draw()
{
    if (!IsVisible)
        return;
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    if (!skin)
        return;
    IGUIFont* font = skin->getFont(EGDF_MENU);
    updateMeasureFont(font);

    const core::rect<s32>& a = AbsoluteRect;
    skin->draw3DToolBar(this, a, &AbsoluteClippingRect);

    for (u32 i = 0; i < Items.size(); ++i)
    {
        const SItem& item = Items[i];
        if (item.IsSeparator)
            continue;
        const core::rect<s32> r = getRect(item, a);
        // Grey stays for disabled items, even when highlighted, and they get no sunken pane.
        video::SColor colour = skin->getColor(EGDC_GRAY_TEXT);
        if (static_cast<s32>(i) == HighlightedItem && item.Enabled)
        {
            skin->draw3DSunkenPane(this, skin->getColor(EGDC_3D_DARK_SHADOW), true, true, r, &AbsoluteClippingRect);
            colour = skin->getColor(EGDC_HIGH_LIGHT_TEXT);
        }
        else if (item.Enabled)
            colour = skin->getColor(EGDC_BUTTON_TEXT);
        if (font)
            font->draw(item.Text.c_str(), r, colour, true, true, &AbsoluteClippingRect);
    }

    // Children come last so that they appear over the bar.
    IGUIElement::draw();
}

} // namespace gui
} // namespace duz
