/*
 * Puts a strip of clickable tabs along the top or bottom edge of a control and shows the page of
 * the active tab. Tabs keeps one reference to each registered page, ActiveTab is an index into it
 * (-1 for none), and an entry may be null while pages are still being registered by number. A
 * mouse release goes from OnEvent through selectTab to setActiveTab, which switches visibility and
 * tells the parent. needScrollControl, selectTab and draw each lay the strip out by adding
 * captionWidth and TabExtraWidth from left to right, so a change to tab widths has to reach all
 * three.
 */
#include "gui/CGUITabControl.h"

#include "core/DuzAlloc.h"
#include "gui/EGUIEventTypes.h"
#include "gui/GUIElementHold.h"
#include "gui/IGUIButton.h"
#include "gui/IGUIEnvironment.h"
#include "gui/IGUIFont.h"
#include "gui/IGUISkin.h"
#include "io/IAttributes.h"
#include "os/os.h"
#include "video/IVideoDriver.h"

#include <initializer_list>

namespace duz
{
namespace gui
{

// The text colour is read from the skin once, here; without a skin it stays opaque black. The
// background starts with zero alpha and switched off.
CGUITab::CGUITab(s32 number, IGUIEnvironment* environment, IGUIElement* parent, const core::rect<s32>& rectangle,
                 s32 id)
    : IGUITab(environment, parent, id, rectangle), Number(number), DrawBackground(false),
      BackColor(video::SColor(0, 0, 0, 0)), TextColor(video::SColor(255, 0, 0, 0))
{
    if (Environment && Environment->getSkin())
        TextColor = Environment->getSkin()->getColor(EGDC_BUTTON_TEXT);
}

void CGUITab::draw()
{
    if (!IsVisible)
        return;
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    if (skin && DrawBackground)
        skin->draw2DRectangle(this, BackColor, AbsoluteRect, &AbsoluteClippingRect);
    IGUIElement::draw();
}

void CGUITab::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    IGUITab::serializeAttributes(out, options);
    out->addInt("TabNumber", Number, false);
    out->addBool("DrawBackground", DrawBackground, false);
    out->addColor("BackColor", BackColor, false);
    out->addColor("TextColor", TextColor, false);
}

// The number has to be set before addTab runs, since addTab places the page by it. The type check
// on the parent is what permits the static_cast.
void CGUITab::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    IGUITab::deserializeAttributes(in, options);
    // A number below -1 would index before the control's pages.
    const s32 number = in->getAttributeAsInt("TabNumber");
    setNumber(number < -1 ? -1 : number);
    setDrawBackground(in->getAttributeAsBool("DrawBackground"));
    setBackgroundColor(in->getAttributeAsColor("BackColor"));
    setTextColor(in->getAttributeAsColor("TextColor"));

    if (Parent && Parent->getType() == EGUIET_TAB_CONTROL)
    {
        CGUITabControl* control = static_cast<CGUITabControl*>(Parent);
        control->addTab(this);
        // A page read in as visible takes over as the active one, so among several visible pages
        // the last one read wins. setActiveTab hides the others.
        if (isVisible())
            control->setActiveTab(this);
    }
}

CGUITabControl::CGUITabControl(IGUIEnvironment* environment, IGUIElement* parent, const core::rect<s32>& rectangle,
                               bool fillBackground, bool border, s32 id)
    : IGUITabControl(environment, parent, id, rectangle), ActiveTab(-1), Border(border),
      FillBackground(fillBackground), ScrollButtonsShown(false), TabHeight(32),
      TabVerticalAlignment(EGUIA_UPPERLEFT), ScrollLeftButton(nullptr), ScrollRightButton(nullptr),
      ScrollButtonsWidth(0), FirstVisibleTab(0), TabExtraWidth(20)
{
    IGUISkin* skin = Environment->getSkin();
    IGUISpriteBank* bank = nullptr;
    video::SColor symbol(255, 255, 255, 255);
    if (skin)
    {
        bank = skin->getSpriteBank();
        symbol = skin->getColor(EGDC_WINDOW_SYMBOL);
        const s32 buttonHeight = skin->getSize(EGDS_BUTTON_HEIGHT);
        // The strip is two pixels higher than a skin button, so 30 gives 32. The limit is compared
        // before the addition, so a huge skin value cannot overflow; a negative one gives 2.
        TabHeight = buttonHeight < 0 ? 2 : (buttonHeight > MaxTabHeight - 2 ? MaxTabHeight : buttonHeight + 2);
    }

    IGUIButton** buttons[2] = {&ScrollLeftButton, &ScrollRightButton};
    const EGUI_DEFAULT_ICON icons[2] = {EGDI_CURSOR_LEFT, EGDI_CURSOR_RIGHT};
    for (u32 i = 0; i < 2; ++i)
    {
        // The rectangle is only a placeholder: setTabVerticalAlignment at the end of the
        // constructor works out the real place from TabHeight, which must be set by then. When no
        // button is made the member stays null, hence the null checks wherever the buttons are
        // used.
        IGUIButton* button = Environment->addButton(core::rect<s32>(0, 0, 10, 10), this, -1, nullptr, nullptr);
        if (!button)
            continue;
        button->setSpriteBank(bank);
        if (skin)
        {
            const s32 icon = static_cast<s32>(skin->getIcon(icons[i]));
            button->setSprite(EGBS_BUTTON_UP, icon, symbol);
            button->setSprite(EGBS_BUTTON_DOWN, icon, symbol);
        }
        button->setVisible(false);
        button->setSubElement(true);
        button->setAlignment(EGUIA_LOWERRIGHT, EGUIA_LOWERRIGHT, EGUIA_UPPERLEFT, EGUIA_UPPERLEFT);
        button->setOverrideFont(Environment->getBuiltInFont());
        // The control's own reference, given back in the destructor. It keeps the pointer valid
        // even if the button is removed from the child list.
        button->grab();
        *buttons[i] = button;
    }

    setTabVerticalAlignment(EGUIA_UPPERLEFT);
}

CGUITabControl::~CGUITabControl()
{
    for (u32 i = 0; i < Tabs.size(); ++i)
        if (Tabs[i])
            Tabs[i]->drop();
    if (ScrollLeftButton)
        ScrollLeftButton->drop();
    if (ScrollRightButton)
        ScrollRightButton->drop();
}

IGUITab* CGUITabControl::addTab(const wchar_t* caption, s32 id)
{
    if (!Environment || !Environment->getSkin())
        return nullptr;
    // Only the size is taken from AbsoluteRect; the page rectangle is relative to the control. It
    // leaves one pixel at the outer edges and the strip free: for a 200 by 100 control with
    // TabHeight 32 the page is (1, 32, 199, 99) under a top strip and (1, 1, 199, 68) above a
    // bottom one.
    const s32 w = AbsoluteRect.getWidth();
    const s32 h = AbsoluteRect.getHeight();
    const core::rect<s32> r = TabVerticalAlignment == EGUIA_UPPERLEFT ? core::rect<s32>(1, TabHeight, w - 1, h - 1)
                                                                      : core::rect<s32>(1, 1, w - 1, h - TabHeight);
    // The number is the size before the push, so it equals the index the page is about to get.
    CGUITab* tab = DUZ_NEW CGUITab(static_cast<s32>(Tabs.size()), Environment, this, r, id);
    tab->setText(caption);
    tab->setAlignment(EGUIA_UPPERLEFT, EGUIA_LOWERRIGHT, EGUIA_UPPERLEFT, EGUIA_LOWERRIGHT);
    tab->setVisible(false);
    // The creation reference is the control's.
    Tabs.push_back(tab);
    // The first page of an empty control is shown directly and not through setActiveTab, so the
    // parent gets no TabChanged event for it.
    if (ActiveTab == -1)
    {
        ActiveTab = 0;
        tab->setVisible(true);
    }
    recalculateScrollBar();
    return tab;
}

// Pages may arrive in any order of their numbers. The control takes its own reference only after
// the duplicate check, so registering a page twice changes nothing and does not leave an extra
// reference.
void CGUITabControl::addTab(CGUITab* tab)
{
    if (!tab)
        return;
    for (u32 i = 0; i < Tabs.size(); ++i)
        if (Tabs[i] == tab)
            return;

    tab->grab();
    // A number from a file beyond the limit, like one below -1, places the
    // page at the end.
    if (tab->getNumber() < -1)
        tab->setNumber(-1);
    // The number decides how far Tabs grows below, so the limit also bounds the memory one page
    // can claim: 999 is still accepted, 1000 is sent to the end.
    if (tab->getNumber() >= MaxPagesFromFile)
    {
        os::Printer::log("Tab control: page number too large; the page goes to the end", ELL_ERROR);
        tab->setNumber(-1);
    }
    if (tab->getNumber() == -1)
        tab->setNumber(static_cast<s32>(Tabs.size()));

    // Null entries fill the gap up to the page's number. A page numbered 2 arriving first gives
    // null, null, page; pages 0 and 1 later fill the gaps. Code that walks Tabs must therefore
    // test each entry.
    while (tab->getNumber() >= static_cast<s32>(Tabs.size()))
        Tabs.push_back(nullptr);

    const u32 number = static_cast<u32>(tab->getNumber());
    // With pages A at 0 and B at 1, a new page numbered 0 sends A to index 2 and A is renumbered
    // to 2, so number and index still agree.
    if (Tabs[number])
    {
        Tabs.push_back(Tabs[number]);
        Tabs[number]->setNumber(static_cast<s32>(Tabs.size()) - 1);
    }
    Tabs[number] = tab;

    // The first page registered becomes active whatever its number. The second test also covers a
    // page that has just taken the active place from another: the index is unchanged, so no event
    // is sent, but visibility has to be set again.
    if (ActiveTab == -1)
        ActiveTab = tab->getNumber();
    if (tab->getNumber() == ActiveTab)
        setActiveTab(ActiveTab);
}

IGUITab* CGUITabControl::getTab(s32 index) const
{
    // The cast turns a negative index into a very large one, so a single comparison rejects both
    // ends. The result is also null for a gap in the numbering.
    return static_cast<u32>(index) < Tabs.size() ? Tabs[static_cast<u32>(index)] : nullptr;
}

void CGUITabControl::showActivePage()
{
    for (u32 i = 0; i < Tabs.size(); ++i)
        if (Tabs[i])
            Tabs[i]->setVisible(static_cast<s32>(i) == ActiveTab);
}

// Returns true for any index inside Tabs, even when that page was active already; the parent is
// told only when the index changes. Visibility is updated before the event, so a handler already
// sees the new page.
bool CGUITabControl::setActiveTab(s32 index)
{
    if (static_cast<u32>(index) >= Tabs.size())
        return false;
    const s32 previous = ActiveTab;
    ActiveTab = index;
    showActivePage();
    if (index != previous && Parent)
    {
        // The parent's handler may run arbitrary code, including the removal of this control, so
        // the hold spans the call.
        GUIElementHold hold(this);
        SEvent e;
        e.EventType = EET_GUI_EVENT;
        e.GUIEvent.Caller = this;
        e.GUIEvent.Element = nullptr;
        e.GUIEvent.EventType = TabChanged;
        Parent->OnEvent(e);
    }
    return true;
}

bool CGUITabControl::setActiveTab(IGUIElement* tab)
{
    // The null test matters: without it a null argument would match a gap in the numbering and
    // activate an empty place.
    for (u32 i = 0; i < Tabs.size(); ++i)
        if (Tabs[i] && Tabs[i] == tab)
            return setActiveTab(static_cast<s32>(i));
    return false;
}

void CGUITabControl::setTabHeight(s32 height)
{
    // A height from a file beyond any screen would overflow the layout.
    TabHeight = height < 0 ? 0 : (height > MaxTabHeight ? MaxTabHeight : height);
    // Only the room reserved for the scroll buttons changes here. Their size and position are
    // worked out in setTabVerticalAlignment.
    ScrollButtonsWidth = TabHeight * 2;
    recalculateScrollBar();
}

void CGUITabControl::setTabExtraWidth(s32 extraWidth)
{
    TabExtraWidth = extraWidth < 0 ? 0 : extraWidth;
    recalculateScrollBar();
}

// Also serves as the layout step for the scroll buttons, so it has to run after TabHeight is
// known. The button side b is the skin's window button width, cut to the strip height, or 16
// without a skin.
void CGUITabControl::setTabVerticalAlignment(EGUI_ALIGNMENT alignment)
{
    TabVerticalAlignment = alignment;
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    s32 b = 16;
    if (skin)
    {
        b = skin->getSize(EGDS_WINDOW_BUTTON_WIDTH);
        if (b > TabHeight)
            b = TabHeight;
    }
    // Room for two buttons, the pixel between them and a margin. With b = 16 it is 40; in a
    // control 200 wide x is 159, so the left button covers 159 to 175 and the right one 176 to
    // 192.
    ScrollButtonsWidth = static_cast<s32>(static_cast<f32>(b) * 2.5f);

    const s32 w = AbsoluteRect.getWidth();
    const s32 h = AbsoluteRect.getHeight();
    const s32 x = w - 1 - ScrollButtonsWidth;
    const bool top = TabVerticalAlignment == EGUIA_UPPERLEFT;
    const s32 y = top ? TabHeight / 2 - b / 2 : h - TabHeight / 2 - b / 2;
    for (IGUIButton* button : {ScrollLeftButton, ScrollRightButton})
        if (button)
        {
            // Both buttons follow the right edge when the control is resized; vertically they
            // follow the edge that carries the strip.
            if (top)
                button->setAlignment(EGUIA_LOWERRIGHT, EGUIA_LOWERRIGHT, EGUIA_UPPERLEFT, EGUIA_UPPERLEFT);
            else
                button->setAlignment(EGUIA_LOWERRIGHT, EGUIA_LOWERRIGHT, EGUIA_LOWERRIGHT, EGUIA_LOWERRIGHT);
        }
    if (ScrollLeftButton)
        ScrollLeftButton->setRelativePosition(core::rect<s32>(x, y, x + b, y + b));
    if (ScrollRightButton)
        ScrollRightButton->setRelativePosition(core::rect<s32>(x + b + 1, y, x + 2 * b + 1, y + b));
    recalculateScrollBar();
}

// The index must be below Tabs.size(). A null entry has width 0 but still takes TabExtraWidth in
// the strip, because the callers add that themselves.
s32 CGUITabControl::captionWidth(u32 index) const
{
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    IGUIFont* font = skin ? skin->getFont(EGDF_DEFAULT) : nullptr;
    if (!font || !Tabs[index])
        return 0;
    return font->getDimension(Tabs[index]->getText()).Width;
}

bool CGUITabControl::needScrollControl(s32 startIndex, bool withScrollButtons)
{
    // A start just past the last tab is moved back onto it; one further out still fails the range
    // test below and gives false.
    if (static_cast<s32>(Tabs.size()) <= startIndex)
        startIndex -= 1;
    if (startIndex < 0)
        startIndex = 0;
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    if (!skin || !skin->getFont(EGDF_DEFAULT) || Tabs.size() == 0 || startIndex >= static_cast<s32>(Tabs.size()))
        return false;
    // With the control's left edge at 0, a width of 200 and tabs of 80 pixels, the right ends fall
    // at 82, 162 and 242, so the third tab overflows. With 40 pixels kept for the scroll buttons
    // the limit is 160 and the second one already does.
    s32 pos = AbsoluteRect.UpperLeftCorner.X + 2;
    const s32 limit = AbsoluteRect.LowerRightCorner.X - (withScrollButtons ? ScrollButtonsWidth : 0);
    for (u32 i = static_cast<u32>(startIndex); i < Tabs.size(); ++i)
    {
        pos += captionWidth(i) + TabExtraWidth;
        if (pos > limit)
            return true;
    }
    return false;
}

void CGUITabControl::recalculateScrollBar()
{
    // The buttons stay while the strip is scrolled, even if all tabs would now fit; otherwise
    // there would be no way back to the first tabs.
    ScrollButtonsShown = needScrollControl(0, false) || FirstVisibleTab > 0;
    if (ScrollLeftButton)
        ScrollLeftButton->setVisible(ScrollButtonsShown);
    if (ScrollRightButton)
        ScrollRightButton->setVisible(ScrollButtonsShown);
    // Children added after the buttons, such as new pages, would otherwise come in front of them.
    if (ScrollLeftButton)
        bringToFront(ScrollLeftButton);
    if (ScrollRightButton)
        bringToFront(ScrollRightButton);
}

void CGUITabControl::scrollLeft()
{
    if (FirstVisibleTab > 0)
        --FirstVisibleTab;
    recalculateScrollBar();
}

void CGUITabControl::scrollRight()
{
    // Scrolling stops at the last tab, or earlier once the tabs from FirstVisibleTab on fit beside
    // the buttons. The buttons are counted because they are on screen whenever this is used.
    if (FirstVisibleTab < static_cast<s32>(Tabs.size()) - 1 && needScrollControl(FirstVisibleTab, true))
        ++FirstVisibleTab;
    recalculateScrollBar();
}

void CGUITabControl::updateAbsolutePosition()
{
    // The base call comes first because the scroll test measures the new AbsoluteRect.
    IGUIElement::updateAbsolutePosition();
    recalculateScrollBar();
}

void CGUITabControl::removeChild(IGUIElement* child)
{
    bool removed = false;
    bool removedActive = false;
    for (u32 i = 0; i < Tabs.size();)
    {
        // A null child must not match a gap, which would then be dropped through a null pointer.
        // After an erase the next entry has moved into place i, so i advances only when nothing
        // was removed.
        if (Tabs[i] && Tabs[i] == child)
        {
            // The active page keeps its place among the others: an earlier
            // page's removal moves it, and its index, down by one.
            if (static_cast<s32>(i) == ActiveTab)
                removedActive = true;
            else if (static_cast<s32>(i) < ActiveTab)
                --ActiveTab;
            Tabs[i]->drop();
            Tabs.erase(i);
            removed = true;
        }
        else
            ++i;
    }
    // Later pages have moved down by one; renumbering keeps each page's number equal to its index,
    // as addTab and the saved TabNumber expect.
    if (removed && Tabs.size())
        for (u32 i = 0; i < Tabs.size(); ++i)
            if (Tabs[i])
                Tabs[i]->setNumber(static_cast<s32>(i));

    IGUIElement::removeChild(child);

    // The page that moved into the active place, else the new last one,
    // becomes the active one: no hidden page stays active.
    if (removedActive)
    {
        // With pages 0 to 2 and page 2 active, removing it leaves two entries and the index drops
        // to 1; removing the only page gives -1. The switch goes through showActivePage, so the
        // parent gets no TabChanged event.
        if (ActiveTab >= static_cast<s32>(Tabs.size()))
            ActiveTab = static_cast<s32>(Tabs.size()) - 1;
        showActivePage();
    }
    recalculateScrollBar();
}

bool CGUITabControl::selectTab(core::position2d<s32> p)
{
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    if (!skin || !skin->getFont(EGDF_DEFAULT))
        return false;
    const core::rect<s32>& a = AbsoluteRect;
    const bool top = TabVerticalAlignment == EGUIA_UPPERLEFT;
    const s32 bandTop = top ? a.UpperLeftCorner.Y + 2 : a.LowerRightCorner.Y - TabHeight;
    const s32 bandBottom = top ? bandTop + TabHeight : a.LowerRightCorner.Y;
    if (p.X < a.UpperLeftCorner.X || p.X > a.LowerRightCorner.X || p.Y < bandTop || p.Y > bandBottom)
        return false;
    // Guards the conversion to unsigned below and covers an empty control.
    if (FirstVisibleTab < 0 || FirstVisibleTab >= static_cast<s32>(Tabs.size()))
        return false;

    s32 left = a.UpperLeftCorner.X + 2;
    for (u32 i = static_cast<u32>(FirstVisibleTab); i < Tabs.size(); ++i)
    {
        const s32 right = left + captionWidth(i) + TabExtraWidth;
        if (ScrollButtonsShown && left > a.LowerRightCorner.X)
            return false;
        // Both ends count, so a pixel shared by two neighbours goes to the left one: with tabs at
        // 2 to 82 and 82 to 162, x = 82 selects the first. True is returned even for the tab
        // already active, which makes OnEvent consume the click.
        if (left <= p.X && p.X <= right)
        {
            setActiveTab(static_cast<s32>(i));
            return true;
        }
        left = right;
    }
    return false;
}

bool CGUITabControl::OnEvent(const SEvent& event)
{
    if (IsEnabled)
    {
        // The scroll buttons are children, so their clicks arrive here as GUI events; clicks of
        // other buttons fall through to the base class.
        if (event.EventType == EET_GUI_EVENT && event.GUIEvent.EventType == ButtonClicked)
        {
            if (event.GUIEvent.Caller == ScrollLeftButton)
            {
                scrollLeft();
                return true;
            }
            if (event.GUIEvent.Caller == ScrollRightButton)
            {
                scrollRight();
                return true;
            }
        }
        else if (event.EventType == EET_MOUSE_INPUT_EVENT)
        {
            // The press is consumed wherever it lands in the control, and the tab changes only on
            // release. A release that hits no tab goes on to the base class.
            if (event.MouseInput.Event == EMIE_LMOUSE_PRESSED_DOWN)
                return true;
            if (event.MouseInput.Event == EMIE_LMOUSE_LEFT_UP)
            {
                GUIElementHold hold(this);
                if (selectTab(core::position2d<s32>(event.MouseInput.X, event.MouseInput.Y)))
                    return true;
            }
        }
    }
    return IGUIElement::OnEvent(event);
}

// Inactive tabs are drawn during the walk and the active one afterwards, since its wider rectangle
// has to overlap its neighbours. Children come last, so the page and the scroll buttons lie over
// the body.
void CGUITabControl::draw()
{
    if (!IsVisible)
        return;
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    if (!skin)
        return;
    video::IVideoDriver* driver = Environment->getVideoDriver();
    const core::rect<s32>& a = AbsoluteRect;
    if (Tabs.size() == 0 && driver)
        driver->draw2DRectangle(skin->getColor(EGDC_3D_HIGH_LIGHT), a, &AbsoluteClippingRect);

    IGUIFont* font = skin->getFont(EGDF_DEFAULT);
    if (!font)
        return;

    const bool top = TabVerticalAlignment == EGUIA_UPPERLEFT;
    const s32 bandTop = top ? a.UpperLeftCorner.Y + 2 : a.LowerRightCorner.Y - 1 - TabHeight;
    const s32 bandBottom = top ? bandTop + TabHeight : a.LowerRightCorner.Y - 2;

    s32 activeLeft = 0;
    s32 activeRight = 0;
    CGUITab* activePage = nullptr;
    bool activeSeen = false;
    s32 left = a.UpperLeftCorner.X + 2;
    for (u32 i = FirstVisibleTab > 0 ? static_cast<u32>(FirstVisibleTab) : 0; i < Tabs.size(); ++i)
    {
        const s32 right = left + captionWidth(i) + TabExtraWidth;
        if (ScrollButtonsShown && left > a.LowerRightCorner.X)
            break;
        const core::rect<s32> r(left, bandTop, right, bandBottom);
        if (static_cast<s32>(i) == ActiveTab)
        {
            activeLeft = left;
            activeRight = right;
            // The entry may be null for a gap; its tab shape is then drawn without a caption.
            activePage = Tabs[i];
            activeSeen = true;
        }
        else
        {
            skin->draw3DTabButton(this, false, r, &AbsoluteClippingRect, TabVerticalAlignment);
            if (Tabs[i])
                font->draw(Tabs[i]->getText(), r, Tabs[i]->getTextColor(), true, true, &AbsoluteClippingRect);
        }
        left = right;
    }

    if (activeSeen && activeLeft != 0 && activeRight != 0)
    {
        // Two pixels wider on both sides and two further out from the page: a tab at 82 to 162 is
        // drawn from 80 to 164.
        const core::rect<s32> r = top ? core::rect<s32>(activeLeft - 2, bandTop - 2, activeRight + 2, bandBottom)
                                      : core::rect<s32>(activeLeft - 2, bandTop, activeRight + 2, bandBottom + 2);
        skin->draw3DTabButton(this, true, r, &AbsoluteClippingRect, TabVerticalAlignment);
        if (activePage)
            font->draw(activePage->getText(), r, activePage->getTextColor(), true, true, &AbsoluteClippingRect);
        if (driver)
        {
            // The line between strip and page is drawn in two pieces that leave out the active
            // tab, so the tab looks joined to its page.
            if (top)
            {
                const video::SColor c = skin->getColor(EGDC_3D_HIGH_LIGHT);
                driver->draw2DRectangle(
                    c, core::rect<s32>(a.UpperLeftCorner.X, bandBottom - 1, activeLeft - 1, bandBottom),
                    &AbsoluteClippingRect);
                driver->draw2DRectangle(
                    c, core::rect<s32>(activeRight, bandBottom - 1, a.LowerRightCorner.X, bandBottom),
                    &AbsoluteClippingRect);
            }
            else
            {
                const video::SColor c = skin->getColor(EGDC_3D_DARK_SHADOW);
                driver->draw2DRectangle(c, core::rect<s32>(a.UpperLeftCorner.X, bandTop - 1, activeLeft - 1, bandTop),
                                        &AbsoluteClippingRect);
                driver->draw2DRectangle(c, core::rect<s32>(activeRight, bandTop - 1, a.LowerRightCorner.X, bandTop),
                                        &AbsoluteClippingRect);
            }
        }
    }
    else if (driver)
    {
        // No active tab was met in the walk, for instance because it is scrolled off to the left,
        // so the line has no gap.
        if (top)
            driver->draw2DRectangle(skin->getColor(EGDC_3D_HIGH_LIGHT),
                                    core::rect<s32>(a.UpperLeftCorner.X, bandBottom - 1, a.LowerRightCorner.X,
                                                    bandBottom),
                                    &AbsoluteClippingRect);
        else
            driver->draw2DRectangle(skin->getColor(EGDC_3D_DARK_SHADOW),
                                    core::rect<s32>(a.UpperLeftCorner.X, bandTop - 1, 1000, bandTop),
                                    &AbsoluteClippingRect);
    }

    skin->draw3DTabBody(this, Border, FillBackground, a, &AbsoluteClippingRect, TabHeight, TabVerticalAlignment);
    IGUIElement::draw();
}

void CGUITabControl::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    IGUITabControl::serializeAttributes(out, options);
    out->addInt("ActiveTab", ActiveTab, false);
    out->addBool("Border", Border, false);
    out->addBool("FillBackground", FillBackground, false);
    out->addInt("TabHeight", TabHeight, false);
    out->addEnum("TabVerticalAlignment", TabVerticalAlignment, GUIAlignmentNames, false);
}

void CGUITabControl::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    Border = in->getAttributeAsBool("Border");
    FillBackground = in->getAttributeAsBool("FillBackground");
    // Forgets the old index before the base class reads its part. If the saved index matches no
    // page yet, setActiveTab fails and -1 remains, so the next page to be added becomes active.
    ActiveTab = -1;
    setTabHeight(in->getAttributeAsInt("TabHeight"));
    IGUITabControl::deserializeAttributes(in, options);
    setActiveTab(in->getAttributeAsInt("ActiveTab"));
    const s32 alignment = in->getAttributeAsEnumeration("TabVerticalAlignment", GUIAlignmentNames);
    // Comes after setTabHeight because the scroll buttons are placed from TabHeight. A value
    // outside the enumeration, such as an unknown name in the file, falls back to a top strip.
    setTabVerticalAlignment(alignment >= EGUIA_UPPERLEFT && alignment <= EGUIA_SCALE
                                ? static_cast<EGUI_ALIGNMENT>(alignment)
                                : EGUIA_UPPERLEFT);
}

} // namespace gui
} // namespace duz
