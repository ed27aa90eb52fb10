/*
 * Keeps a list of menu items, stacks them as rows and turns mouse moves and releases into a
 * highlight and a choice. Layout comes first: recalculateSize() gives the items the Offset and
 * Size from which getHRect() builds the rows that highlight() tests and draw() paints.
 * HighlightedItem links the steps, since highlight() sets it, sendClick() chooses by it and draw()
 * marks it. Sub-menus are menus of the same class, and an open one is asked before the menu it
 * hangs from. A top menu closes through the focus: the release gives the focus up, and the
 * FocusLeaving event that follows takes the menu out of the tree.
 */
#include "gui/CGUIContextMenu.h"

#include "core/DuzAlloc.h"
#include "gui/EGUIEventTypes.h"
#include "gui/GUIElementHold.h"
#include "gui/IGUIEnvironment.h"
#include "gui/IGUIFont.h"
#include "gui/IGUISkin.h"
#include "gui/IGUISpriteBank.h"
#include "io/IAttributes.h"
#include "os/os.h"

namespace duz
{
namespace gui
{

namespace
{

// An indexed attribute's name: the stem followed by the index's digits.
core::stringc menuItemAttribute(const c8* stem, u32 index)
{
    // The stem "Text" with index 3 gives "Text3". Saving and loading both build their names here,
    // so the two cannot drift apart.
    core::stringc name(stem);
    name += index;
    return name;
}

} // namespace

CGUIContextMenu::CGUIContextMenu(IGUIEnvironment* environment, IGUIElement* parent, s32 id,
                                 const core::rect<s32>& rectangle, bool takeFocus, bool acceptFocus)
    : IGUIContextMenu(environment, parent, id, rectangle), HighlightedItem(-1), Position(rectangle.UpperLeftCorner),
      HighlightTime(0), EventParent(nullptr), AcceptsFocus(acceptFocus), MeasureFont(nullptr)
{
    // A virtual call in a constructor stays in this class, and the qualified name says so. A
    // derived class with its own layout has to run it from its own constructor.
    CGUIContextMenu::recalculateSize();
    if (takeFocus && Environment)
        Environment->setFocus(this);
    // Sub-menus start at width - 5, almost wholly outside the menu they hang from, so clipping to
    // the parent's rectangle would hide them.
    setNoClip(true);
}

CGUIContextMenu::~CGUIContextMenu()
{
    // Gives up the references the items hold. EventParent is left alone, because none was taken
    // for it.
    for (u32 i = 0; i < Items.size(); ++i)
        if (Items[i].SubMenu)
            Items[i].SubMenu->drop();
    if (MeasureFont)
        MeasureFont->drop();
}

// Null text makes a separator. The new item has a zero Size and Offset until recalculateSize()
// runs, so the caller must run it before the menu is drawn or hit-tested. Returns the index of the
// new item.
u32 CGUIContextMenu::appendItem(const wchar_t* text, s32 commandId, bool enabled, bool hasSubMenu, bool checked)
{
    SItem item;
    item.Text = text;
    item.IsSeparator = text == nullptr;
    item.Enabled = enabled;
    item.Checked = checked;
    item.CommandID = commandId;
    // Both focus flags are false: the focus stays with the top menu, which passes moves and
    // releases down through highlight() and sendClick().
    if (hasSubMenu)
    {
        // The item keeps the creation's reference; the child list holds
        // another.
        item.SubMenu =
            DUZ_NEW CGUIContextMenu(Environment, this, commandId, core::rect<s32>(0, 0, 100, 100), false, false);
        item.SubMenu->setVisible(false);
    }
    // The array stores a copy of the plain pointer. SItem has no destructor that drops, so the
    // reference simply passes to the stored item when the local one goes away.
    Items.push_back(item);
    return Items.size() - 1;
}

u32 CGUIContextMenu::addItem(const wchar_t* text, s32 commandId, bool enabled, bool hasSubMenu, bool checked)
{
    const u32 index = appendItem(text, commandId, enabled, hasSubMenu, checked);
    // Each call measures the whole menu again. A loop that adds many items uses appendItem() and
    // lays out once.
    recalculateSize();
    return index;
}

void CGUIContextMenu::addSeparator()
{
    addItem(nullptr, -1, true, false, false);
}

const wchar_t* CGUIContextMenu::getItemText(u32 index) const
{
    return index < Items.size() ? Items[index].Text.c_str() : nullptr;
}

void CGUIContextMenu::setItemText(u32 index, const wchar_t* text)
{
    if (index >= Items.size())
        return;
    Items[index].Text = text;
    recalculateSize();
}

bool CGUIContextMenu::isItemEnabled(u32 index) const
{
    return index < Items.size() && Items[index].Enabled;
}

void CGUIContextMenu::setItemEnabled(u32 index, bool enabled)
{
    // The state has no part in the measured size, so no new layout is needed here, nor in
    // setItemChecked().
    if (index < Items.size())
        Items[index].Enabled = enabled;
}

void CGUIContextMenu::setItemChecked(u32 index, bool checked)
{
    if (index < Items.size())
        Items[index].Checked = checked;
}

bool CGUIContextMenu::isItemChecked(u32 index) const
{
    return index < Items.size() && Items[index].Checked;
}

s32 CGUIContextMenu::getItemCommandId(u32 index) const
{
    // A bad index gives -1, which is also the id of an item that was given none, so a caller
    // cannot tell the two apart by this value.
    return index < Items.size() ? Items[index].CommandID : -1;
}

void CGUIContextMenu::setItemCommandId(u32 index, s32 id)
{
    if (index < Items.size())
        Items[index].CommandID = id;
}

IGUIContextMenu* CGUIContextMenu::getSubMenu(u32 index) const
{
    return index < Items.size() ? Items[index].SubMenu : nullptr;
}

// Callers take the item out of Items first, so no item still points at the sub-menu while it is
// being closed.
void CGUIContextMenu::detachSubMenu(CGUIContextMenu* subMenu)
{
    if (!subMenu)
        return;
    // No item is left to close a sub-menu of this menu's own: it goes with
    // its item. One that lives elsewhere is only closed.
    if (subMenu->getParent() == this)
        subMenu->remove();
    else
        subMenu->setVisible(false);
    // The item's reference goes last and so keeps the sub-menu alive through the calls above, even
    // after the child list has let go of it.
    subMenu->drop();
}

void CGUIContextMenu::removeItem(u32 index)
{
    if (index >= Items.size())
        return;
    // Saved before the erase destroys the item. The erase itself leaves the reference count as it
    // was.
    CGUIContextMenu* subMenu = Items[index].SubMenu;
    Items.erase(index);
    // The highlight follows its item, so a release never chooses the item
    // that moved into its place.
    const s32 removed = static_cast<s32>(index);
    // With item 3 highlighted, removing item 1 moves the highlight to 2, removing item 3 clears
    // it, and removing item 5 leaves it at 3.
    if (HighlightedItem == removed)
        HighlightedItem = -1;
    else if (HighlightedItem > removed)
        --HighlightedItem;
    detachSubMenu(subMenu);
    recalculateSize();
}

void CGUIContextMenu::removeAllItems()
{
    // The copy carries the sub-menu pointers with their references while Items is already empty,
    // so code that runs as the sub-menus close sees a menu without items and not half-released
    // ones.
    const core::array<SItem> items = Items;
    Items.clear();
    HighlightedItem = -1;
    for (u32 i = 0; i < items.size(); ++i)
        detachSubMenu(items[i].SubMenu);
    recalculateSize();
}

void CGUIContextMenu::setSubMenu(u32 index, CGUIContextMenu* menu)
{
    if (index >= Items.size())
        return;
    // The new menu is grabbed before the old one is dropped. Setting the same menu again could
    // otherwise free it in between.
    if (menu)
        menu->grab();
    if (Items[index].SubMenu)
        Items[index].SubMenu->drop();
    Items[index].SubMenu = menu;
    if (menu)
    {
        menu->setVisible(false);
        // Must come before the focus is moved: a menu that still accepts the focus answers
        // FocusLeaving in OnEvent() by removing itself from the tree.
        menu->AcceptsFocus = false;
        if (Environment && Environment->hasFocus(menu))
            Environment->setFocus(this);
    }
    recalculateSize();
}

// Stacks the items from the top and takes the width of the widest one, at least 100. Two texts 12
// high with a separator between them get the offsets 3, 15 and 25, and the menu becomes 37 + 5 =
// 42 high. Without a skin or a menu font the last layout stays in force.
void CGUIContextMenu::recalculateSize()
{
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    IGUIFont* font = skin ? skin->getFont(EGDF_MENU) : nullptr;
    if (!font)
        return;

    s32 width = 100;
    s32 height = 3;
    for (u32 i = 0; i < Items.size(); ++i)
    {
        SItem& item = Items[i];
        if (item.IsSeparator)
            item.Size = core::dimension2d<s32>(100, 10);
        else
        {
            item.Size = font->getDimension(item.Text.c_str());
            // Room beside the text: getRect() leaves 20 on the left for the check mark, and the
            // rest is for the sub-menu arrow on the right. A text 80 wide asks for a menu 120
            // wide.
            item.Size.Width += 40;
            if (item.Size.Width > width)
                width = item.Size.Width;
        }
        item.Offset = height;
        height += item.Size.Height;
    }
    height += 5;
    // An empty menu comes to 3 + 5 = 8 and is raised to 10.
    if (height < 10)
        height = 10;

    const core::position2d<s32> corner = RelativeRect.UpperLeftCorner;
    setRelativePosition(core::rect<s32>(corner.X, corner.Y, corner.X + width, corner.Y + height));

    // A second pass, because the sub-menus hang at the right edge and the final width is known
    // only after the last item was measured. In a menu 120 wide, the sub-menu of an item at offset
    // 15 goes to (115, 15), overlapping by 5, and keeps its own size.
    for (u32 i = 0; i < Items.size(); ++i)
    {
        CGUIContextMenu* subMenu = Items[i].SubMenu;
        if (!subMenu)
            continue;
        const s32 w = subMenu->getAbsolutePosition().getWidth();
        const s32 h = subMenu->getAbsolutePosition().getHeight();
        subMenu->setRelativePosition(
            core::rect<s32>(width - 5, Items[i].Offset, width - 5 + w, Items[i].Offset + h));
    }
}

// Works from the innermost open menu outwards. An open sub-menu overlaps this menu's right edge,
// so it has the first claim on the point.
bool CGUIContextMenu::highlight(const core::position2d<s32>& p, bool canOpenSubMenu)
{
    s32 openItem = -1;
    for (u32 i = 0; i < Items.size(); ++i)
    {
        CGUIContextMenu* subMenu = Items[i].SubMenu;
        if (!subMenu || !subMenu->isVisible())
            continue;
        if (subMenu->highlight(p, canOpenSubMenu))
        {
            // The hit lies deeper down, so this menu marks the item that leads there and the whole
            // path stays highlighted.
            HighlightedItem = static_cast<s32>(i);
            HighlightTime = os::Timer::getTime();
            return true;
        }
        // No hit in the open sub-menu. Its item is remembered in case the point is on no row of
        // this menu either, and the search stops at this first open one.
        openItem = static_cast<s32>(i);
        break;
    }

    for (u32 i = 0; i < Items.size(); ++i)
    {
        // The full row counts, icon margins included. Separators and disabled items match too;
        // sendClick() is what keeps them from being chosen.
        if (!getHRect(Items[i], AbsoluteRect).isPointInside(p))
            continue;
        HighlightedItem = static_cast<s32>(i);
        HighlightTime = os::Timer::getTime();
        for (u32 j = 0; j < Items.size(); ++j)
        {
            CGUIContextMenu* subMenu = Items[j].SubMenu;
            if (!subMenu)
                continue;
            // With canOpenSubMenu the sub-menu of the hit item opens and the others close. Without
            // it the others still close, while the hit item's own stays as it is.
            if (canOpenSubMenu)
                subMenu->setVisible(j == i);
            else if (j != i)
                subMenu->setVisible(false);
        }
        return true;
    }

    // While a sub-menu is open its item stays marked though the pointer has left the rows; with
    // none open this is -1 and clears the highlight.
    HighlightedItem = openItem;
    return false;
}

s32 CGUIContextMenu::sendClick(const core::position2d<s32>& p)
{
    for (u32 i = 0; i < Items.size(); ++i)
    {
        CGUIContextMenu* subMenu = Items[i].SubMenu;
        if (!subMenu || !subMenu->isVisible())
            continue;
        const s32 answer = subMenu->sendClick(p);
        if (answer != 0)
            return answer;
        break;
    }

    if (!isPointInside(p))
        return 0;
    // The choice is the highlighted item, not a row looked up from p, so it depends on the last
    // highlight() call. The point only has to lie inside the menu.
    if (HighlightedItem < 0 || HighlightedItem >= static_cast<s32>(Items.size()))
        return 0;
    const SItem& item = Items[static_cast<u32>(HighlightedItem)];
    // Answer 2 tells OnEvent() to keep the menu open, so a release on a separator, a disabled item
    // or the entry of a sub-menu does not close it.
    if (!item.Enabled || item.IsSeparator || item.SubMenu)
        return 2;

    SEvent event;
    event.EventType = EET_GUI_EVENT;
    event.GUIEvent.Caller = this;
    event.GUIEvent.Element = nullptr;
    event.GUIEvent.EventType = MenuItemChosen;
    // From a sub-menu the event goes to the menu above, which is not its Caller and so passes it
    // to the base class. The receiver can ask Caller for getSelectedItem(), as the highlight is
    // still set.
    if (Parent)
        Parent->OnEvent(event);
    else if (EventParent)
        EventParent->OnEvent(event);
    // The item is not read again after the event, since the receiver may have changed Items and
    // left the reference dangling.
    return 1;
}

core::rect<s32> CGUIContextMenu::getHRect(const SItem& item, const core::rect<s32>& absolute) const
{
    core::rect<s32> r = absolute;
    r.UpperLeftCorner.Y += item.Offset;
    // The bottom counts from the top just moved: a menu at y 200 with an item at offset 15 and 12
    // high gives a row from 215 to 227.
    r.LowerRightCorner.Y = r.UpperLeftCorner.Y + item.Size.Height;
    return r;
}

core::rect<s32> CGUIContextMenu::getRect(const SItem& item, const core::rect<s32>& absolute) const
{
    core::rect<s32> r = getHRect(item, absolute);
    r.UpperLeftCorner.X += 20;
    return r;
}

bool CGUIContextMenu::isAncestorOf(const IGUIElement* element) const
{
    // The walk begins at the parent, so a menu does not count as its own ancestor, and a null
    // element gives false.
    for (const IGUIElement* e = element ? element->getParent() : nullptr; e; e = e->getParent())
        if (e == this)
            return true;
    return false;
}

bool CGUIContextMenu::OnEvent(const SEvent& event)
{
    if (!IsEnabled)
        return IGUIElement::OnEvent(event);

    switch (event.EventType)
    {
    case EET_GUI_EVENT:
        if (event.GUIEvent.Caller == this && event.GUIEvent.EventType == FocusLeaving)
        {
            // Focus that moves to an element below the menu leaves it open. A null Element has no
            // ancestors, so a menu that accepts the focus closes when nothing takes the focus
            // over.
            if (isAncestorOf(event.GUIEvent.Element) || !AcceptsFocus)
                return IGUIElement::OnEvent(event);
            // Closing: the choice a release may still send goes to where the
            // menu was.
            setEventParent(Parent);
            // Comes after setEventParent(), which needs Parent while the menu is still in the
            // tree.
            remove();
            return false;
        }
        // Answering true is how a sub-menu refuses the focus.
        if (event.GUIEvent.Caller == this && event.GUIEvent.EventType == FocusArriving && !AcceptsFocus)
            return true;
        return IGUIElement::OnEvent(event);

    case EET_MOUSE_INPUT_EVENT:
    {
        const core::position2d<s32> p(event.MouseInput.X, event.MouseInput.Y);
        switch (event.MouseInput.Event)
        {
        case EMIE_LMOUSE_LEFT_UP:
        {
            // The menu may remove itself below; it lives until the end.
            GUIElementHold hold(this);
            // The choice is sent before the focus goes, because losing the focus removes the menu.
            // The receiver may have moved the focus already, hence the hasFocus() test afterwards.
            const s32 answer = sendClick(p);
            if ((answer == 0 || answer == 1) && Environment && Environment->hasFocus(this))
                Environment->removeFocus(this);
            return true;
        }
        case EMIE_MOUSE_MOVED:
            if (Environment && Environment->hasFocus(this))
                highlight(p, true);
            return true;
        // The press is consumed without effect; the release makes the choice.
        case EMIE_LMOUSE_PRESSED_DOWN:
            return true;
        default:
            return IGUIElement::OnEvent(event);
        }
    }

    default:
        return IGUIElement::OnEvent(event);
    }
}

void CGUIContextMenu::setVisible(bool visible)
{
    HighlightedItem = -1;
    HighlightTime = os::Timer::getTime();
    // Each sub-menu is hidden through this same method, so the closing reaches every level below.
    closeAllSubMenus();
    IGUIElement::setVisible(visible);
}

bool CGUIContextMenu::hasOpenSubMenu() const
{
    for (u32 i = 0; i < Items.size(); ++i)
        if (Items[i].SubMenu && Items[i].SubMenu->isVisible())
            return true;
    return false;
}

void CGUIContextMenu::closeAllSubMenus()
{
    for (u32 i = 0; i < Items.size(); ++i)
        if (Items[i].SubMenu)
            Items[i].SubMenu->setVisible(false);
}

void CGUIContextMenu::setEventParent(IGUIElement* parent)
{
    EventParent = parent;
    for (u32 i = 0; i < Items.size(); ++i)
        if (Items[i].SubMenu)
            Items[i].SubMenu->setEventParent(parent);
}

void CGUIContextMenu::updateMeasureFont(IGUIFont* font)
{
    // Comparing addresses is enough because the menu holds a reference to the font it measured
    // with: that font cannot be freed and its address given to another one.
    if (font == MeasureFont)
        return;
    if (font)
        font->grab();
    if (MeasureFont)
        MeasureFont->drop();
    MeasureFont = font;
    recalculateSize();
}

void CGUIContextMenu::draw()
{
    if (!IsVisible)
        return;
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    if (!skin)
        return;
    IGUIFont* font = skin->getFont(EGDF_MENU);
    // Done before anything is painted, since a new font can change the rows and the menu's
    // rectangle. With a null font the old layout remains.
    updateMeasureFont(font);

    IGUISpriteBank* bank = skin->getSpriteBank();
    const core::rect<s32>& a = AbsoluteRect;
    skin->draw3DMenuPane(this, a, nullptr);

    const u32 now = os::Timer::getTime();
    for (u32 i = 0; i < Items.size(); ++i)
    {
        const SItem& item = Items[i];
        if (item.IsSeparator)
        {
            // A dark line at y + 3 and a light one at y + 4 form a groove near the middle of the
            // separator's 10 pixels.
            const s32 y = a.UpperLeftCorner.Y + item.Offset;
            skin->draw2DRectangle(this, skin->getColor(EGDC_3D_SHADOW),
                                  core::rect<s32>(a.UpperLeftCorner.X + 5, y + 3, a.LowerRightCorner.X - 5, y + 4),
                                  nullptr);
            skin->draw2DRectangle(this, skin->getColor(EGDC_3D_HIGH_LIGHT),
                                  core::rect<s32>(a.UpperLeftCorner.X + 5, y + 4, a.LowerRightCorner.X - 5, y + 5),
                                  nullptr);
            continue;
        }

        const core::rect<s32> r = getRect(item, a);
        const bool highlighted = static_cast<s32>(i) == HighlightedItem;
        // Grey stays for disabled items, which get no bar even when highlighted.
        video::SColor colour = skin->getColor(EGDC_GRAY_TEXT);
        if (highlighted && item.Enabled)
        {
            skin->draw2DRectangle(this, skin->getColor(EGDC_HIGH_LIGHT),
                                  core::rect<s32>(a.UpperLeftCorner.X + 5, r.UpperLeftCorner.Y,
                                                  a.LowerRightCorner.X - 5, r.LowerRightCorner.Y),
                                  nullptr);
            colour = skin->getColor(EGDC_HIGH_LIGHT_TEXT);
        }
        else if (item.Enabled)
            colour = skin->getColor(EGDC_BUTTON_TEXT);

        if (font)
            font->draw(item.Text.c_str(), r, colour, false, true, nullptr);

        // The highlighted item's icons run their animation; the others show
        // its first frame.
        const u32 start = highlighted ? HighlightTime : 0;
        const u32 current = highlighted ? now : 0;
        // The icons are centred on the row, 7.5 pixels left of an edge and rounded: with the right
        // edge at 220 the arrow sits at x = (440 - 15) / 2 = 212. The check mark counts from the
        // text's left edge and so falls into the 20 pixel margin.
        const s32 middle = (r.UpperLeftCorner.Y + r.LowerRightCorner.Y) / 2;
        if (item.SubMenu && bank)
            bank->draw2DSprite(skin->getIcon(EGDI_CURSOR_RIGHT),
                               core::position2d<s32>((2 * r.LowerRightCorner.X - 15) / 2, middle), nullptr, colour,
                               start, current, highlighted, true);
        if (item.Checked && bank)
            bank->draw2DSprite(skin->getIcon(EGDI_CHECK_BOX_CHECKED),
                               core::position2d<s32>((2 * r.UpperLeftCorner.X - 15) / 2, middle), nullptr, colour,
                               start, current, highlighted, true);
    }

    // Children come last, so an open sub-menu is painted over the rows it overlaps.
    IGUIElement::draw();
}

void CGUIContextMenu::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    IGUIElement::serializeAttributes(out, options);
    out->addPosition2d("Position", Position, false);
    if (Parent && (Parent->getType() == EGUIET_CONTEXT_MENU || Parent->getType() == EGUIET_MENU))
    {
        const IGUIContextMenu* owner = static_cast<const IGUIContextMenu*>(Parent);
        // Finds the item this menu hangs from. If no item has it, the index ends up equal to the
        // item count, which setSubMenu() ignores as out of range.
        u32 index = 0;
        while (index < owner->getItemCount() && owner->getSubMenu(index) != this)
            ++index;
        out->addInt("ParentItem", static_cast<s32>(index), false);
    }
    out->addInt("ItemCount", static_cast<s32>(Items.size()), false);
    for (u32 i = 0; i < Items.size(); ++i)
    {
        const SItem& item = Items[i];
        out->addBool(menuItemAttribute("IsSeparator", i).c_str(), item.IsSeparator, false);
        // A separator stores nothing but its flag, and loading skips the other fields in the same
        // way.
        if (item.IsSeparator)
            continue;
        out->addString(menuItemAttribute("Text", i).c_str(), item.Text.c_str(), false);
        out->addInt(menuItemAttribute("CommandID", i).c_str(), item.CommandID, false);
        out->addBool(menuItemAttribute("Enabled", i).c_str(), item.Enabled, false);
        out->addBool(menuItemAttribute("Checked", i).c_str(), item.Checked, false);
    }
}

void CGUIContextMenu::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    IGUIElement::deserializeAttributes(in, options);
    Position = in->getAttributeAsPosition2d("Position");
    // Items are loaded without sub-menus. A sub-menu is an element of its own in the file and
    // hooks itself to its parent's item here, so the parent's items must have been loaded before
    // it.
    if (Parent && (Parent->getType() == EGUIET_CONTEXT_MENU || Parent->getType() == EGUIET_MENU))
        static_cast<CGUIContextMenu*>(Parent)->setSubMenu(static_cast<u32>(in->getAttributeAsInt("ParentItem")),
                                                          this);
    removeAllItems();

    // Zero or a negative count leaves the menu empty, as the loop below does not run.
    s32 count = in->getAttributeAsInt("ItemCount");
    // A file may claim any count: more items than a menu can show would
    // only exhaust memory.
    if (count > MaxItemsFromFile)
    {
        os::Printer::log("GUI file: menu item count capped", core::stringc(count).c_str(), ELL_ERROR);
        count = MaxItemsFromFile;
    }
    // Laid out once at the end, not after each item.
    for (s32 i = 0; i < count; ++i)
    {
        const u32 index = static_cast<u32>(i);
        if (in->getAttributeAsBool(menuItemAttribute("IsSeparator", index).c_str()))
            appendItem(nullptr, -1, true, false, false);
        else
            appendItem(in->getAttributeAsStringW(menuItemAttribute("Text", index).c_str()).c_str(),
                       in->getAttributeAsInt(menuItemAttribute("CommandID", index).c_str()),
                       in->getAttributeAsBool(menuItemAttribute("Enabled", index).c_str()), false,
                       in->getAttributeAsBool(menuItemAttribute("Checked", index).c_str()));
    }
    recalculateSize();
}

} // namespace gui
} // namespace duz
