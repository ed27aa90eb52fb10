/*
 * Keeps a list of text items with optional icons and colours, draws them as rows of equal height
 * and lets mouse, keys and typed letters move a single selection. Changes to the items lead to
 * recalculateItemHeight, which follows the skin's font and sets the range and visibility of the
 * scroll bar. User input reaches OnEvent, which changes Selected, scrolls it into view and reports
 * to the parent through sendListEvent. Selected is -1 or an item index, and the code that adds,
 * removes or picks items has to keep it so. The list owns references to its font, sprite bank and
 * scroll bar.
 */
#include "gui/CGUIListBox.h"

#include "core/DuzAlloc.h"
#include "gui/CGUIScrollBar.h"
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

// The skin colour each list-box colour use falls back to.
const EGUI_DEFAULT_COLOR ListBoxDefaultColors[EGUI_LBC_COUNT] = {EGDC_BUTTON_TEXT, EGDC_HIGH_LIGHT_TEXT, EGDC_ICON,
                                                                 EGDC_ICON_HIGH_LIGHT};

// Only A-Z fold: type-ahead compares as the keyboard types.
wchar_t foldListBoxLetter(wchar_t c)
{
    return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

// The size check comes first so that text[i] stays in range. An empty prefix matches every text.
bool listBoxPrefixMatches(const core::stringw& text, const core::stringw& prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (u32 i = 0; i < prefix.size(); ++i)
        if (foldListBoxLetter(text[i]) != foldListBoxLetter(prefix[i]))
            return false;
    return true;
}

} // namespace

CGUIListBox::CGUIListBox(IGUIEnvironment* environment, IGUIElement* parent, s32 id,
                         const core::rect<s32>& rectangle, bool clip, bool drawBack, bool moveOverSelect)
    : IGUIListBox(environment, parent, id, rectangle), Selected(-1), ItemHeight(0), ContentHeight(0), IconWidth(0),
      Font(nullptr), SpriteBank(nullptr), ScrollBar(nullptr), MouseHeld(false), DrawBack(drawBack),
      MoveOverSelect(moveOverSelect), LastSelectTime(0), AutoScroll(true), LastSearchKeyTime(0)
{
    const s32 strip = scrollBarStrip();
    const s32 w = rectangle.getWidth();
    const s32 h = rectangle.getHeight();
    CGUIScrollBar* bar = DUZ_NEW CGUIScrollBar(false, Environment, this, 0, core::rect<s32>(w - strip, 0, w, h), !clip);
    bar->setSubElement(true);
    bar->setTabStop(false);
    bar->setAlignment(EGUIA_LOWERRIGHT, EGUIA_LOWERRIGHT, EGUIA_UPPERLEFT, EGUIA_LOWERRIGHT);
    bar->setVisible(false);
    bar->setPos(0);
    // The creation reference is the list box's own.
    ScrollBar = bar;

    setNoClip(!clip);
    setTabStop(true);
    setTabOrder(-1);
    // Runs last because it ends in recalculateItemHeight, which takes the font, works out the
    // first ItemHeight and sets up the scroll bar, so ScrollBar has to be assigned by then.
    updateAbsolutePosition();
}

CGUIListBox::~CGUIListBox()
{
    if (ScrollBar)
        ScrollBar->drop();
    if (Font)
        Font->drop();
    if (SpriteBank)
        SpriteBank->drop();
}

s32 CGUIListBox::scrollBarStrip() const
{
    // Without a skin the list lays out without the bar's strip.
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    return skin ? skin->getSize(EGDS_SCROLLBAR_SIZE) : 0;
}

// The pointer leads into the item's own string, so callers must not keep it across changes to the
// list. An index beyond the end gives null.
const wchar_t* CGUIListBox::getListItem(u32 index) const
{
    return index < Items.size() ? Items[index].Text.c_str() : nullptr;
}

s32 CGUIListBox::getIcon(u32 index) const
{
    return index < Items.size() ? Items[index].Icon : -1;
}

u32 CGUIListBox::addItem(const wchar_t* text)
{
    return addItem(text, -1);
}

// Null text is stored as an empty string. The returned index is good only until an insertion or
// removal before it shifts the items.
u32 CGUIListBox::addItem(const wchar_t* text, s32 icon)
{
    ListItem item;
    item.Text = text ? text : L"";
    item.Icon = icon;
    Items.push_back(item);
    recalculateItemHeight();
    recalculateItemWidth(icon);
    return Items.size() - 1;
}

u32 CGUIListBox::insertItem(u32 index, const wchar_t* text, s32 icon)
{
    // Beyond the end the item is appended, and the selection stays on its
    // item.
    if (index > Items.size())
        index = Items.size();
    ListItem item;
    item.Text = text ? text : L"";
    item.Icon = icon;
    Items.insert(item, index);
    // An item put at or before the selected one pushes it down by one: with Selected 2, inserting
    // at 2 makes it 3, while inserting at 3 leaves it at 2.
    if (Selected != -1 && static_cast<s32>(index) <= Selected)
        ++Selected;
    recalculateItemHeight();
    recalculateItemWidth(icon);
    return index;
}

void CGUIListBox::setItem(u32 index, const wchar_t* text, s32 icon)
{
    if (index >= Items.size())
        return;
    Items[index].Text = text ? text : L"";
    Items[index].Icon = icon;
    recalculateItemHeight();
    recalculateItemWidth(icon);
}

void CGUIListBox::removeItem(u32 index)
{
    if (index >= Items.size())
        return;
    // Removing the selected item clears the selection. Removing one before it moves the index down
    // so that the same item stays selected: with Selected 4, removing 1 gives 3. No event is sent
    // in either case.
    if (static_cast<s32>(index) == Selected)
        Selected = -1;
    else if (Selected != -1 && static_cast<s32>(index) < Selected)
    {
        --Selected;
        LastSelectTime = os::Timer::getTime();
    }
    Items.erase(index);
    recalculateItemHeight();
}

// Only the contents change places; Selected keeps its index and so refers to the other item if it
// was one of the two.
void CGUIListBox::swapItems(u32 index1, u32 index2)
{
    if (index1 >= Items.size() || index2 >= Items.size())
        return;
    const ListItem dummy = Items[index1];
    Items[index1] = Items[index2];
    Items[index2] = dummy;
}

void CGUIListBox::clear()
{
    Items.clear();
    Selected = -1;
    // IconWidth only grows while items are added or set, so emptying the list is where it starts
    // again from 0.
    IconWidth = 0;
    if (ScrollBar)
        ScrollBar->setPos(0);
    recalculateItemHeight();
}

// The cast turns a negative index into a huge one, so a single comparison sends both negative and
// too large values to -1. The parent is not told; callers that need an event send it themselves.
void CGUIListBox::setSelected(s32 index)
{
    Selected = static_cast<u32>(index) < Items.size() ? index : -1;
    LastSelectTime = os::Timer::getTime();
    recalculateScrollPos();
}

void CGUIListBox::setSpriteBank(IGUISpriteBank* bank)
{
    // The new bank is grabbed before the old one is dropped, so passing the bank already in use
    // cannot destroy it in between. Null just removes the bank.
    if (bank)
        bank->grab();
    if (SpriteBank)
        SpriteBank->drop();
    SpriteBank = bank;
}

void CGUIListBox::setItemOverrideColor(u32 index, video::SColor color)
{
    if (index >= Items.size())
        return;
    for (ItemColorOverride& o : Items[index].OverrideColors)
    {
        o.Use = true;
        o.Color = color;
    }
}

void CGUIListBox::setItemOverrideColor(u32 index, EGUI_LISTBOX_COLOR colorType, video::SColor color)
{
    if (index >= Items.size() || colorType < 0 || colorType >= EGUI_LBC_COUNT)
        return;
    Items[index].OverrideColors[colorType].Use = true;
    Items[index].OverrideColors[colorType].Color = color;
}

void CGUIListBox::clearItemOverrideColor(u32 index)
{
    if (index >= Items.size())
        return;
    // Only the flags are cleared. The colours stay stored, and getItemOverrideColor still returns
    // them.
    for (ItemColorOverride& o : Items[index].OverrideColors)
        o.Use = false;
}

void CGUIListBox::clearItemOverrideColor(u32 index, EGUI_LISTBOX_COLOR colorType)
{
    if (index >= Items.size() || colorType < 0 || colorType >= EGUI_LBC_COUNT)
        return;
    Items[index].OverrideColors[colorType].Use = false;
}

bool CGUIListBox::hasItemOverrideColor(u32 index, EGUI_LISTBOX_COLOR colorType) const
{
    if (index >= Items.size() || colorType < 0 || colorType >= EGUI_LBC_COUNT)
        return false;
    return Items[index].OverrideColors[colorType].Use;
}

video::SColor CGUIListBox::getItemOverrideColor(u32 index, EGUI_LISTBOX_COLOR colorType) const
{
    if (index >= Items.size() || colorType < 0 || colorType >= EGUI_LBC_COUNT)
        return video::SColor(0, 0, 0, 0);
    return Items[index].OverrideColors[colorType].Color;
}

video::SColor CGUIListBox::getItemDefaultColor(EGUI_LISTBOX_COLOR colorType) const
{
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    if (!skin || colorType < 0 || colorType >= EGUI_LBC_COUNT)
        return video::SColor(0, 0, 0, 0);
    return skin->getColor(ListBoxDefaultColors[colorType]);
}

// The item's own colour wins when its flag is set; otherwise the skin's colour for that use
// applies. draw gets its text and icon colours here.
video::SColor CGUIListBox::itemColor(u32 index, EGUI_LISTBOX_COLOR colorType) const
{
    return hasItemOverrideColor(index, colorType) ? getItemOverrideColor(index, colorType)
                                                  : getItemDefaultColor(colorType);
}

// Gives the name stems to which the callers append the item index: item 3 has its text colour
// under \"UseColText3\" and \"ColText3\". Saving and loading both take the names from here, so
// they stay alike. The labels are left untouched when false is returned.
bool CGUIListBox::getSerializationLabels(EGUI_LISTBOX_COLOR colorType, core::stringc& useLabel,
                                         core::stringc& colorLabel)
{
    static const c8* const useLabels[EGUI_LBC_COUNT] = {"UseColText", "UseColTextHl", "UseColIcon", "UseColIconHl"};
    static const c8* const colorLabels[EGUI_LBC_COUNT] = {"ColText", "ColTextHl", "ColIcon", "ColIconHl"};
    if (colorType < 0 || colorType >= EGUI_LBC_COUNT)
        return false;
    useLabel = useLabels[colorType];
    colorLabel = colorLabels[colorType];
    return true;
}

// Brings everything that depends on the font, the number of items or the list's height up to date.
// draw calls it as well, so a font changed in the skin is picked up without a notice.
void CGUIListBox::recalculateItemHeight()
{
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    IGUIFont* font = skin ? skin->getFont(EGDF_DEFAULT) : nullptr;
    if (font != Font)
    {
        if (Font)
            Font->drop();
        ItemHeight = 0;
        Font = font;
        if (Font)
        {
            // A row is the height of a letter plus 4 pixels. It is measured only when the font
            // pointer changes; without a font it is 0, which is why the divisions by ItemHeight
            // are guarded.
            ItemHeight = Font->getDimension(L"A").Height + 4;
            Font->grab();
        }
    }

    // Held in 64 bits, so a huge list saturates instead of wrapping.
    const s64 content = static_cast<s64>(ItemHeight) * static_cast<s64>(Items.size());
    ContentHeight = content > 0x7fffffff ? 0x7fffffff : static_cast<s32>(content);
    if (ScrollBar)
    {
        // The largest position is the part of the content that does not fit: 10 rows of 20 pixels
        // in a list 120 high give 200 - 120 = 80. The bar shows only when the content is higher
        // than the list.
        ScrollBar->setMax(ContentHeight - AbsoluteRect.getHeight());
        ScrollBar->setVisible(AbsoluteRect.getHeight() < ContentHeight);
    }
}

// Widens the icon column to the first frame of this icon's sprite when that is wider than what was
// seen so far. Without a bank nothing is measured, so the bank has to be set before the items for
// their icons to count. Each index is checked because the icon number comes from the caller.
void CGUIListBox::recalculateItemWidth(s32 icon)
{
    if (icon < 0 || !SpriteBank)
        return;
    core::array<SGUISprite>& sprites = SpriteBank->getSprites();
    if (static_cast<u32>(icon) >= sprites.size() || sprites[static_cast<u32>(icon)].Frames.size() == 0)
        return;
    const u32 rectNumber = sprites[static_cast<u32>(icon)].Frames[0].rectNumber;
    core::array<core::rect<s32>>& positions = SpriteBank->getPositions();
    if (rectNumber >= positions.size())
        return;
    const s32 width = positions[rectNumber].getWidth();
    if (width > IconWidth)
        IconWidth = width;
}

// Scrolls just far enough to show the selected row whole. With a height of 100, rows of 20 and
// position 0, item 7 starts at 140, which is more than 80 below the position, so the new position
// is 0 + 140 + 20 - 100 = 60 and the row ends at the lower edge. A row above the position becomes
// the top one. With no selection the end of the content is the target.
void CGUIListBox::recalculateScrollPos()
{
    if (!AutoScroll || !ScrollBar)
        return;
    const s32 pos = ScrollBar->getPos();
    const s32 height = AbsoluteRect.getHeight();
    const s32 target = Selected == -1 ? ContentHeight : Selected * ItemHeight;
    const s32 d = target - pos;
    if (d < 0)
        ScrollBar->setPos(pos + d);
    else if (d > height - ItemHeight)
        ScrollBar->setPos(pos + d + ItemHeight - height);
}

// Parent must not be null; the callers check it. The parent may react by removing this list, so
// code that goes on afterwards relies on the hold taken in OnEvent.
void CGUIListBox::sendListEvent(s32 type)
{
    SEvent e;
    e.EventType = EET_GUI_EVENT;
    e.GUIEvent.Caller = this;
    e.GUIEvent.Element = nullptr;
    e.GUIEvent.EventType = static_cast<EGUI_EVENT_TYPE>(type);
    Parent->OnEvent(e);
}

void CGUIListBox::selectNew(s32 ypos, bool onlyHover, bool release)
{
    const u32 now = os::Timer::getTime();
    // Moves with the button held already overwrite Selected and LastSelectTime, so a release that
    // ends a press is compared with the values saved at the press.
    const s32 old = release ? PressSelected : Selected;
    const u32 lastTime = release ? PressSelectTime : LastSelectTime;
    // Turns the mouse position into a row: with the list's top at 100, scroll position 30, rows of
    // 20 and ypos 155 it is (155 - 100 - 1 + 30) / 20 = 4. The steps below then bring the result
    // into the list, so a click under the last item selects the last item.
    if (ItemHeight != 0)
        Selected = (ypos - AbsoluteRect.UpperLeftCorner.Y - 1 + (ScrollBar ? ScrollBar->getPos() : 0)) / ItemHeight;

    if (Items.size() == 0)
        Selected = -1;
    else if (Selected < 0)
        Selected = 0;
    else if (static_cast<u32>(Selected) >= Items.size())
        Selected = static_cast<s32>(Items.size()) - 1;

    recalculateScrollPos();

    // The same item chosen again within 500 ms is reported as repeated, as for a double click:
    // after a selection at 1000, a release on it at 1300 is repeated and one at 1500 is a plain
    // change. Hovering moves the selection without any event.
    if (Parent && !onlyHover)
        sendListEvent(Selected == old && now < lastTime + 500 ? ListSelectionRepeated : ListSelectionChanged);
    LastSelectTime = now;
}

// Collects letters typed less than 500 ms apart into a prefix and selects the next item that
// starts with it. A longer pause begins a new prefix. When nothing matches, the selection stays.
void CGUIListBox::searchFor(wchar_t character)
{
    const u32 now = os::Timer::getTime();
    if (now - LastSearchKeyTime < 500)
    {
        // Repeating one letter quickly steps through the items it starts.
        if (!(SearchText.size() == 1 && SearchText[0] == character))
            SearchText += character;
    }
    else
    {
        SearchText = L"";
        SearchText += character;
    }
    LastSearchKeyTime = now;

    const u32 count = Items.size();
    // While a prefix of two or more letters still fits the selected item, the selection stays, so
    // typing on does not jump to a later item with the same beginning.
    if (Selected != -1 && SearchText.size() >= 2 &&
        listBoxPrefixMatches(Items[static_cast<u32>(Selected)].Text, SearchText))
        return;

    // The search starts after the selection and wraps round, reaching the selected item last: with
    // 5 items and Selected 3 the order is 4, 0, 1, 2, 3. In an empty list the loop does not run,
    // so the remainder by count is not taken.
    const u32 start = Selected == -1 ? 0 : static_cast<u32>(Selected) + 1;
    for (u32 n = 0; n < count; ++n)
    {
        const u32 i = (start + n) % count;
        if (!listBoxPrefixMatches(Items[i].Text, SearchText))
            continue;
        const s32 match = static_cast<s32>(i);
        if (Parent && match != Selected && !MouseHeld && !MoveOverSelect)
        {
            // Selected is set before the event so that the parent already reads the new item.
            // setSelected afterwards checks the index again, in case the parent has shortened the
            // list, and scrolls to the item.
            Selected = match;
            sendListEvent(ListSelectionChanged);
        }
        setSelected(match);
        return;
    }
}

bool CGUIListBox::OnEvent(const SEvent& event)
{
    if (!IsEnabled)
        return IGUIElement::OnEvent(event);

    // The parent may remove the list (a combo box closing it) while it
    // hears of a selection.
    GUIElementHold hold(this);
    switch (event.EventType)
    {
    case EET_KEY_INPUT_EVENT:
    {
        const s32 key = event.KeyInput.Key;
        if (event.KeyInput.PressedDown)
        {
            if (key == 38 || key == 40 || key == 36 || key == 35 || key == 34 || key == 33)
            {
                const s32 old = Selected;
                // A page is the number of whole rows that fit: a height of 110 with rows of 20
                // gives 5. A row height of 0 gives 0 instead of a division by zero.
                const s32 page = ItemHeight != 0 ? AbsoluteRect.getHeight() / ItemHeight : 0;
                switch (key)
                {
                case 38:
                    --Selected;
                    break;
                case 40:
                    ++Selected;
                    break;
                case 36:
                    Selected = 0;
                    break;
                case 35:
                    Selected = static_cast<s32>(Items.size()) - 1;
                    break;
                case 34:
                    Selected += page;
                    break;
                default:
                    Selected -= page;
                    break;
                }
                // The switch may leave the range, for instance -2 when moving up without a
                // selection; here it becomes the first or last item, or -1 in an empty list.
                if (Items.size() == 0)
                    Selected = -1;
                else if (Selected >= static_cast<s32>(Items.size()))
                    Selected = static_cast<s32>(Items.size()) - 1;
                else if (Selected < 0)
                    Selected = 0;
                recalculateScrollPos();
                if (Selected != old && Parent && !MouseHeld && !MoveOverSelect)
                    sendListEvent(ListSelectionChanged);
                return true;
            }
            if (event.KeyInput.Char)
            {
                searchFor(event.KeyInput.Char);
                return true;
            }
            break;
        }
        // Reached on the release of the key only, so holding it down does not confirm the item
        // again and again.
        if (key == 32 || key == 13)
        {
            if (Parent)
                sendListEvent(ListSelectionRepeated);
            return true;
        }
        break;
    }

    case EET_GUI_EVENT:
        // Losing the focus ends a press, so that later moves do not go on selecting as if the
        // button were still held.
        if (event.GUIEvent.EventType == FocusLeaving && event.GUIEvent.Caller == this)
            MouseHeld = false;
        else if (event.GUIEvent.EventType == ScrollPositionChanged && event.GUIEvent.Caller == ScrollBar)
            return true;
        break;

    case EET_MOUSE_INPUT_EVENT:
    {
        const core::position2d<s32> p(event.MouseInput.X, event.MouseInput.Y);
        switch (event.MouseInput.Event)
        {
        case EMIE_LMOUSE_PRESSED_DOWN:
            MouseHeld = true;
            // Saved before any move can change them; selectNew compares the release with these
            // two.
            PressSelected = Selected;
            PressSelectTime = LastSelectTime;
            return true;
        case EMIE_LMOUSE_LEFT_UP:
        {
            // Without a press on the list the release compares with what
            // is selected now.
            const bool pressed = MouseHeld;
            MouseHeld = false;
            // A release outside the list ends the press without choosing or reporting anything.
            if (isPointInside(p))
                selectNew(p.Y, false, pressed);
            return true;
        }
        case EMIE_MOUSE_MOVED:
            if ((MouseHeld || MoveOverSelect) && isPointInside(p))
            {
                selectNew(p.Y, true);
                return true;
            }
            break;
        case EMIE_MOUSE_WHEEL:
            if (ScrollBar)
                ScrollBar->setPos(ScrollBar->getPos() + static_cast<s32>(event.MouseInput.Wheel) * -10);
            return true;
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

void CGUIListBox::updateAbsolutePosition()
{
    // The base class goes first because recalculateItemHeight reads the new AbsoluteRect for the
    // bar's range and visibility.
    IGUIElement::updateAbsolutePosition();
    recalculateItemHeight();
}

void CGUIListBox::draw()
{
    if (!IsVisible)
        return;

    recalculateItemHeight();
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    if (skin)
    {
        const s32 strip = skin->getSize(EGDS_SCROLLBAR_SIZE);
        const bool barShown = ScrollBar && ScrollBar->isVisible();
        const core::rect<s32>& a = AbsoluteRect;

        core::rect<s32> clientClip(a.UpperLeftCorner.X + 1, a.UpperLeftCorner.Y + 1, a.LowerRightCorner.X,
                                   a.LowerRightCorner.Y - 1);
        // When the bar is shown its strip is left out, so neither the pane nor the rows are drawn
        // under it.
        if (barShown)
            clientClip.LowerRightCorner.X = a.LowerRightCorner.X - strip;
        clientClip.clipAgainst(AbsoluteClippingRect);

        skin->draw3DSunkenPane(this, skin->getColor(EGDC_3D_HIGH_LIGHT), true, DrawBack, a, &clientClip);

        const s32 pos = ScrollBar ? ScrollBar->getPos() : 0;
        core::rect<s32> row(a.UpperLeftCorner.X + 1, a.UpperLeftCorner.Y - pos,
                            barShown ? a.LowerRightCorner.X - strip : a.LowerRightCorner.X,
                            a.UpperLeftCorner.Y + ItemHeight - pos);
        const u32 now = os::Timer::getTime();

        for (u32 i = 0; i < Items.size(); ++i)
        {
            // Rows wholly outside the list are skipped but still move the rectangle on. With the
            // top at 100, position 30 and rows of 20, the first row spans 70 to 90 and is skipped;
            // the second spans 90 to 110 and is drawn, cut by clientClip.
            if (row.LowerRightCorner.Y >= a.UpperLeftCorner.Y && row.UpperLeftCorner.Y <= a.LowerRightCorner.Y)
            {
                const bool selected = static_cast<s32>(i) == Selected;
                if (selected)
                    skin->draw2DRectangle(this, skin->getColor(EGDC_HIGH_LIGHT), row, &clientClip);

                if (Font)
                {
                    core::rect<s32> textRect = row;
                    textRect.UpperLeftCorner.X += 3;
                    if (SpriteBank && Items[i].Icon >= 0)
                    {
                        // The sprite is placed by its centre: the middle of the icon column and of
                        // the row. Only the selected item passes real times, so its animation
                        // counts from the moment of selection.
                        const core::position2d<s32> iconPos(
                            textRect.UpperLeftCorner.X + IconWidth / 2,
                            row.UpperLeftCorner.Y + (row.LowerRightCorner.Y - row.UpperLeftCorner.Y) / 2);
                        SpriteBank->draw2DSprite(static_cast<u32>(Items[i].Icon), iconPos, &clientClip,
                                                 itemColor(i, selected ? EGUI_LBC_ICON_HIGHLIGHT : EGUI_LBC_ICON),
                                                 selected ? LastSelectTime : 0, selected ? now : 0, false, true);
                    }
                    // Added for items without an icon too, so that all texts begin in the same
                    // column.
                    textRect.UpperLeftCorner.X += IconWidth + 3;
                    Font->draw(Items[i].Text.c_str(), textRect,
                               itemColor(i, selected ? EGUI_LBC_TEXT_HIGHLIGHT : EGUI_LBC_TEXT), false, true,
                               &clientClip);
                }
            }
            row.UpperLeftCorner.Y += ItemHeight;
            row.LowerRightCorner.Y += ItemHeight;
        }
    }

    IGUIElement::draw();
}

void CGUIListBox::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    IGUIListBox::serializeAttributes(out, options);
    out->addBool("DrawBack", DrawBack, false);
    out->addBool("MoveOverSelect", MoveOverSelect, false);
    out->addBool("AutoScroll", AutoScroll, false);
    out->addInt("ItemCount", static_cast<s32>(Items.size()), false);
    for (u32 i = 0; i < Items.size(); ++i)
    {
        core::stringc label("text");
        label += static_cast<s32>(i);
        out->addString(label.c_str(), Items[i].Text.c_str(), false);
        for (s32 t = 0; t < EGUI_LBC_COUNT; ++t)
        {
            core::stringc useLabel, colorLabel;
            getSerializationLabels(static_cast<EGUI_LISTBOX_COLOR>(t), useLabel, colorLabel);
            useLabel += static_cast<s32>(i);
            out->addBool(useLabel.c_str(), Items[i].OverrideColors[t].Use, false);
            // The colour is written only when its flag is set; loading reads the flag first and
            // asks for the colour under the same condition.
            if (Items[i].OverrideColors[t].Use)
            {
                colorLabel += static_cast<s32>(i);
                out->addColor(colorLabel.c_str(), Items[i].OverrideColors[t].Color, false);
            }
        }
    }
}

void CGUIListBox::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    // Emptying the list first means the items read replace the old ones and the selection is
    // reset.
    clear();
    DrawBack = in->getAttributeAsBool("DrawBack");
    MoveOverSelect = in->getAttributeAsBool("MoveOverSelect");
    AutoScroll = in->getAttributeAsBool("AutoScroll");
    IGUIListBox::deserializeAttributes(in, options);

    s32 count = in->getAttributeAsInt("ItemCount");
    if (count > MaxItemsFromFile)
    {
        os::Printer::log("List box: too many items in the file; only the first 100000 are read", ELL_ERROR);
        count = MaxItemsFromFile;
    }
    // A count of zero or less adds nothing. Icons are not among the saved attributes, so each item
    // is added with -1.
    for (s32 i = 0; i < count; ++i)
    {
        core::stringc label("text");
        label += i;
        const u32 index = addItem(in->getAttributeAsStringW(label.c_str()).c_str(), -1);
        for (s32 t = 0; t < EGUI_LBC_COUNT; ++t)
        {
            core::stringc useLabel, colorLabel;
            getSerializationLabels(static_cast<EGUI_LISTBOX_COLOR>(t), useLabel, colorLabel);
            useLabel += i;
            colorLabel += i;
            ItemColorOverride& o = Items[index].OverrideColors[t];
            o.Use = in->getAttributeAsBool(useLabel.c_str());
            if (o.Use)
                o.Color = in->getAttributeAsColor(colorLabel.c_str());
        }
    }
}

} // namespace gui
} // namespace duz
