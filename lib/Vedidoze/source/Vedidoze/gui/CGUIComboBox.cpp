/*
 * Implements a combo box from a button, a text field and a list that exists only while the menu is
 * open. Items and Selected are the lasting state; the list is filled from them on opening and its
 * choice is copied back through setSelected, which also updates the field. setSelected sends no
 * event, so the input handlers compare or decide for themselves and then call
 * sendSelectionChangedEvent. openCloseMenu is the single switch for the list, and DropDownList
 * being null means closed. Focus leaving the list for somewhere outside the box closes it too.
 */
#include "gui/CGUIComboBox.h"

#include "core/DuzAlloc.h"
#include "gui/CGUIListBox.h"
#include "gui/EGUIEventTypes.h"
#include "gui/GUIElementHold.h"
#include "gui/IGUIButton.h"
#include "gui/IGUIEnvironment.h"
#include "gui/IGUIFont.h"
#include "gui/IGUISkin.h"
#include "gui/IGUIStaticText.h"
#include "io/IAttributes.h"
#include "os/os.h"

namespace duz
{
namespace gui
{

namespace
{

// An alignment read from a file; what is not one reads as "upperLeft".
EGUI_ALIGNMENT comboAlignmentFrom(s32 value)
{
    // Relies on EGUIA_UPPERLEFT and EGUIA_SCALE being the first and last enumerators; a value
    // added outside them would be turned away here.
    return value >= EGUIA_UPPERLEFT && value <= EGUIA_SCALE ? static_cast<EGUI_ALIGNMENT>(value) : EGUIA_UPPERLEFT;
}

} // namespace

CGUIComboBox::CGUIComboBox(IGUIEnvironment* environment, IGUIElement* parent, s32 id,
                           const core::rect<s32>& rectangle)
    : IGUIComboBox(environment, parent, id, rectangle), DropDownButton(nullptr), SelectionText(nullptr),
      DropDownList(nullptr), Selected(-1), FocusHighlight(false), LastSeenFocus(nullptr),
      HTextAlign(EGUIA_UPPERLEFT), VTextAlign(EGUIA_CENTER)
{
    IGUISkin* skin = Environment->getSkin();
    const s32 w = rectangle.getWidth();
    const s32 h = rectangle.getHeight();
    const s32 buttonWidth = skin ? skin->getSize(EGDS_WINDOW_BUTTON_WIDTH) : 15;

    // Sits 2 pixels inside the right edge: a width of 100 and a button width of 15 give 83 to 98.
    DropDownButton = Environment->addButton(core::rect<s32>(w - 2 - buttonWidth, 2, w - 2, h - 2), this, -1, L"");
    if (skin && skin->getSpriteBank())
    {
        DropDownButton->setSpriteBank(skin->getSpriteBank());
        const s32 icon = static_cast<s32>(skin->getIcon(EGDI_CURSOR_DOWN));
        const video::SColor color = skin->getColor(EGDC_WINDOW_SYMBOL);
        DropDownButton->setSprite(EGBS_BUTTON_UP, icon, color);
        DropDownButton->setSprite(EGBS_BUTTON_DOWN, icon, color);
    }
    DropDownButton->setAlignment(EGUIA_LOWERRIGHT, EGUIA_LOWERRIGHT, EGUIA_UPPERLEFT, EGUIA_LOWERRIGHT);
    DropDownButton->setSubElement(true);
    // Keyboard focus belongs to the combo box itself, which is made a tab stop below.
    DropDownButton->setTabStop(false);

    const s32 b = DropDownButton->getAbsolutePosition().getWidth();
    // Ends where the button begins: in the same example at 100 - 2 - 15 = 83.
    SelectionText =
        Environment->addStaticText(L"", core::rect<s32>(2, 2, w - 2 - b, h - 2), false, false, this, -1, false);
    SelectionText->setSubElement(true);
    SelectionText->setAlignment(EGUIA_UPPERLEFT, EGUIA_LOWERRIGHT, EGUIA_UPPERLEFT, EGUIA_LOWERRIGHT);
    SelectionText->setTextAlignment(EGUIA_UPPERLEFT, EGUIA_CENTER);
    // Lets draw() change the text colour as the focus comes and goes.
    SelectionText->enableOverrideColor(true);

    setTabStop(true);
    setTabOrder(-1);
    setNoClip(true);
}

const wchar_t* CGUIComboBox::getItem(u32 index) const
{
    return index < Items.size() ? Items[index].c_str() : nullptr;
}

const wchar_t* CGUIComboBox::getText() const
{
    // With no selection, -1 becomes the largest unsigned number, which getItem finds out of range.
    // The result is then null, not an empty string.
    return getItem(static_cast<u32>(Selected));
}

void CGUIComboBox::setSelected(s32 index)
{
    // An index out of range is ignored and the old selection stays; -1 is allowed and empties the
    // field. The input handlers lean on this when they step past an end.
    if (index < -1 || index >= static_cast<s32>(Items.size()))
        return;
    Selected = index;
    SelectionText->setText(index == -1 ? L"" : Items[static_cast<u32>(index)].c_str());
}

u32 CGUIComboBox::addItem(const wchar_t* text)
{
    Items.push_back(core::stringw(text ? text : L""));
    // Without a selection the first item is chosen, even if the one just added is further down.
    if (Selected == -1)
        setSelected(0);
    return Items.size() - 1;
}

void CGUIComboBox::removeItem(u32 index)
{
    if (index >= Items.size())
        return;
    // Deselected before the erase, so the field does not go on showing an item that is gone.
    // Removing item 1 while 3 is selected leaves the selection at 2.
    if (static_cast<s32>(index) == Selected)
        setSelected(-1);
    Items.erase(index);
    // The selection stays on its item, which moved up; the field already
    // shows its text.
    if (Selected > static_cast<s32>(index))
        --Selected;
}

void CGUIComboBox::clear()
{
    Items.clear();
    // Works on the empty list because setSelected accepts -1 whatever the size.
    setSelected(-1);
}

void CGUIComboBox::setTextAlignment(EGUI_ALIGNMENT horizontal, EGUI_ALIGNMENT vertical)
{
    HTextAlign = horizontal;
    VTextAlign = vertical;
    SelectionText->setTextAlignment(horizontal, vertical);
}

void CGUIComboBox::sendSelectionChangedEvent()
{
    if (!Parent)
        return;
    SEvent e;
    e.EventType = EET_GUI_EVENT;
    e.GUIEvent.Caller = this;
    e.GUIEvent.Element = nullptr;
    e.GUIEvent.EventType = ComboSelectionChanged;
    Parent->OnEvent(e);
}

bool CGUIComboBox::isDescendantOf(const IGUIElement* element, const IGUIElement* ancestor)
{
    if (!element || !ancestor)
        return false;
    // Starts at the parent, so an element is not its own descendant; callers that want to include
    // it compare the pointers as well.
    for (const IGUIElement* e = element->getParent(); e; e = e->getParent())
        if (e == ancestor)
            return true;
    return false;
}

void CGUIComboBox::openCloseMenu()
{
    if (DropDownList)
    {
        // Focus goes to the box before the list disappears. The FocusLeaving case ignores a move
        // to the box, so closing does not start a second time.
        Environment->setFocus(this);
        // Cleared first: removing the list may bring events back here.
        IGUIListBox* list = DropDownList;
        DropDownList = nullptr;
        list->remove();
        return;
    }

    if (Parent)
        Parent->bringToFront(this);

    // The list shows between one and five rows: 12 items give 5, and an empty box still gives 1.
    s32 rows = static_cast<s32>(Items.size());
    if (rows > 5)
        rows = 5;
    if (rows < 1)
        rows = 1;

    IGUISkin* skin = Environment->getSkin();
    IGUIFont* font = skin ? skin->getFont(EGDF_DEFAULT) : nullptr;
    // Each row is the font's height plus 4: three rows of a font 12 high make 48.
    const s32 height = font ? rows * (font->getDimension(L"A").Height + 4) : rows;

    const s32 w = AbsoluteRect.getWidth();
    const s32 h = AbsoluteRect.getHeight();
    // Placed directly under the box, in the box's own coordinates, and as wide as it.
    CGUIListBox* list = DUZ_NEW CGUIListBox(Environment, this, -1, core::rect<s32>(0, h, w, h + height), false, true,
                                            true);
    list->setSubElement(true);
    DropDownList = list;
    // Gives up the reference from creation; the parent's child list now keeps it alive.
    // DropDownList owns nothing and must be cleared when the list is removed.
    list->drop();

    // Added in the same order as Items, so an index in the list is also an index in the box.
    for (u32 i = 0; i < Items.size(); ++i)
        list->addItem(Items[i].c_str());
    list->setSelected(Selected);

    Environment->setFocus(list);
}

bool CGUIComboBox::OnEvent(const SEvent& event)
{
    if (!IsEnabled)
        return IGUIElement::OnEvent(event);

    // The parent may remove the box while it hears of a choice.
    GUIElementHold hold(this);
    switch (event.EventType)
    {
    case EET_MOUSE_INPUT_EVENT:
    {
        const core::position2d<s32> p(event.MouseInput.X, event.MouseInput.Y);
        switch (event.MouseInput.Event)
        {
        case EMIE_LMOUSE_PRESSED_DOWN:
            // While the menu is open, a press over the list is handed on to it; the release is
            // handled below in the same way.
            if (DropDownList && DropDownList->isPointInside(p))
                DropDownList->OnEvent(event);
            return true;
        case EMIE_LMOUSE_LEFT_UP:
        {
            // The list's handler can close the menu and so clear DropDownList, hence the local
            // copy and the hold on it.
            IGUIListBox* list = DropDownList;
            GUIElementHold holdList(list);
            // A release that the list does not take toggles the menu: it opens a closed one and
            // closes an open one.
            if (!(list && list->getAbsolutePosition().isPointInside(p) && list->OnEvent(event)))
                openCloseMenu();
            return true;
        }
        case EMIE_MOUSE_WHEEL:
        {
            // Kept so that the parent hears only of a real change; a turn at either end leaves the
            // selection as it was.
            const s32 old = Selected;
            setSelected(event.MouseInput.Wheel < 0.0f ? Selected + 1 : Selected - 1);
            // Reached when nothing was selected before: the first item is taken. In an empty box
            // setSelected refuses 0 and the selection stays at -1.
            if (Selected < 0)
                setSelected(0);
            if (Selected >= static_cast<s32>(Items.size()))
                setSelected(static_cast<s32>(Items.size()) - 1);
            if (Selected != old)
                sendSelectionChangedEvent();
            break;
        }
        default:
            break;
        }
        break;
    }

    case EET_KEY_INPUT_EVENT:
    {
        const s32 key = event.KeyInput.Key;
        // Closes the menu without touching the selection; with the menu closed this key goes on to
        // the code below.
        if (DropDownList && event.KeyInput.PressedDown && key == 27)
        {
            openCloseMenu();
            return true;
        }
        if (key == 32 || key == 13)
        {
            // The menu toggles on release, but the press is consumed as well, so it does not reach
            // the base class.
            if (!event.KeyInput.PressedDown)
                openCloseMenu();
            DropDownButton->setPressed(DropDownList == nullptr);
            return true;
        }
        if (!event.KeyInput.PressedDown)
            break;

        const s32 old = Selected;
        bool navigation = true;
        switch (key)
        {
        case 38:
            // From item 0 this selects -1 for a moment; the check after the switch brings it back
            // to 0, which equals old, so no event is sent.
            setSelected(Selected - 1);
            break;
        case 40:
            setSelected(Selected + 1);
            break;
        case 36:
        case 33:
            setSelected(0);
            break;
        case 35:
        case 34:
            setSelected(static_cast<s32>(Items.size()) - 1);
            break;
        default:
            navigation = false;
            break;
        }
        if (Selected < 0)
            setSelected(0);
        if (Selected >= static_cast<s32>(Items.size()))
            setSelected(static_cast<s32>(Items.size()) - 1);
        if (Selected != old)
            sendSelectionChangedEvent();
        // A navigation key is consumed even at the end of the list, where it changes nothing.
        if (navigation)
            return true;
        break;
    }

    case EET_GUI_EVENT:
        switch (event.GUIEvent.EventType)
        {
        case FocusLeaving:
        {
            const IGUIElement* next = event.GUIEvent.Element;
            // Closes the menu only if focus was in the list and goes outside the combo box. The
            // button is an exception because its click toggles the menu itself: closing here first
            // would make that click open it again.
            if (DropDownList &&
                (Environment->hasFocus(DropDownList) || isDescendantOf(event.GUIEvent.Caller, DropDownList)) &&
                next != this && next != DropDownButton && next != DropDownList &&
                !isDescendantOf(next, DropDownList))
                openCloseMenu();
            break;
        }
        case ButtonClicked:
            if (event.GUIEvent.Caller == DropDownButton)
            {
                openCloseMenu();
                return true;
            }
            break;
        case ListSelectionChanged:
        case ListSelectionRepeated:
            if (DropDownList && event.GUIEvent.Caller == DropDownList)
            {
                // Read before openCloseMenu(), which clears DropDownList.
                setSelected(DropDownList->getSelected());
                if (Selected < 0 || Selected >= static_cast<s32>(Items.size()))
                    setSelected(-1);
                // The menu is closed before the parent hears of the choice, so its handler finds
                // the box in its final state. Choosing the same item again also closes the menu
                // and is reported.
                openCloseMenu();
                sendSelectionChangedEvent();
            }
            return true;
        default:
            break;
        }
        break;

    default:
        break;
    }
    return IGUIElement::OnEvent(event);
}

void CGUIComboBox::draw()
{
    if (!IsVisible)
        return;

    IGUISkin* skin = Environment->getSkin();
    IGUIElement* focus = Environment->getFocus();
    // The field's colours are set only when the focused element changes, not on every draw.
    // LastSeenFocus is only compared, never followed, so it may outlast its element.
    if (focus != LastSeenFocus)
    {
        FocusHighlight = focus == this || isDescendantOf(focus, this);
        LastSeenFocus = focus;
        if (skin)
        {
            SelectionText->setBackgroundColor(skin->getColor(EGDC_HIGH_LIGHT));
            SelectionText->setDrawBackground(FocusHighlight);
            SelectionText->setOverrideColor(skin->getColor(FocusHighlight ? EGDC_HIGH_LIGHT_TEXT : EGDC_BUTTON_TEXT));
        }
    }

    if (skin)
        skin->draw3DSunkenPane(this, skin->getColor(EGDC_3D_HIGH_LIGHT), true, true, AbsoluteRect,
                               &AbsoluteClippingRect);

    // Children are drawn last, so the field, the button and an open list lie over the pane.
    IGUIElement::draw();
}

void CGUIComboBox::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    IGUIComboBox::serializeAttributes(out, options);
    out->addEnum("HTextAlign", HTextAlign, GUIAlignmentNames, false);
    out->addEnum("VTextAlign", VTextAlign, GUIAlignmentNames, false);
    out->addInt("Selected", Selected, false);
    out->addInt("ItemCount", static_cast<s32>(Items.size()), false);
    for (u32 i = 0; i < Items.size(); ++i)
    {
        // Builds the names Item0Text, Item1Text and so on; the reader below must build them the
        // same way.
        core::stringc label("Item");
        label += static_cast<s32>(i);
        label += "Text";
        out->addString(label.c_str(), Items[i].c_str(), false);
    }
}

void CGUIComboBox::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    IGUIComboBox::deserializeAttributes(in, options);
    setTextAlignment(comboAlignmentFrom(in->getAttributeAsEnumeration("HTextAlign", GUIAlignmentNames)),
                     comboAlignmentFrom(in->getAttributeAsEnumeration("VTextAlign", GUIAlignmentNames)));
    // Loading replaces the items instead of adding to those already there.
    clear();
    s32 count = in->getAttributeAsInt("ItemCount");
    if (count > MaxItemsFromFile)
    {
        os::Printer::log("Combo box: too many items in the file; only the first 100000 are read", ELL_ERROR);
        count = MaxItemsFromFile;
    }
    // A zero or negative count skips the loop and leaves the box empty.
    for (s32 i = 0; i < count; ++i)
    {
        core::stringc label("Item");
        label += i;
        label += "Text";
        addItem(in->getAttributeAsStringW(label.c_str()).c_str());
    }
    // Comes after the items, since setSelected checks against their number. An index that does not
    // fit is ignored, which leaves the first item chosen by addItem.
    setSelected(in->getAttributeAsInt("Selected"));
}

} // namespace gui
} // namespace duz
