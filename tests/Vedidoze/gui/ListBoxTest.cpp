// The list box: Changed against Repeated, keys, type-ahead, item edits that
// keep the selected item, the wheel and scrolling into view, override colours
// and attributes, drawing on the recorder, and a list box without a skin.
#include "ListWidgetFixtures.h"

#include "gui/CGUIListBox.h"
#include "gui/IGUIScrollBar.h"
#include "io/CAttributes.h"
#include "support/CapturingLogger.h"

#include <algorithm>

namespace guitest
{
namespace
{

using core::rect;
using Lines = std::vector<std::string>;

// Every list made here has the same place and row height, so the expected scroll positions and
// drawn rectangles in the tests follow from 14-pixel rows in a 70-pixel view that starts at y 10.
class ListBoxTest : public ListWidgetTest
{
protected:
    // 100 wide and 70 high at (10, 10): with the 10-pixel font five rows of
    // 14 fit.
    CGUIListBox* list(u32 items, bool moveOverSelect = false)
    {
        CGUIListBox* l = DUZ_NEW CGUIListBox(Env, Env->getRootGUIElement(), 2, rect<s32>(10, 10, 110, 80), true,
                                             false, moveOverSelect);
        // The parent holds the list from here on, so the returned pointer is valid only until the
        // list is removed or the environment cleared.
        l->drop();
        Acting.name(l, "lb");
        for (u32 i = 0; i < items; ++i)
        {
            // Items are single letters from 'a' on, so a text in the log tells its row: 'e' is row
            // 4.
            const wchar_t text[2] = {static_cast<wchar_t>(L'a' + i), 0};
            l->addItem(text);
        }
        return l;
    }

    // A y inside row r while the list is not scrolled.
    static s32 rowY(s32 r) { return 10 + 1 + 14 * r + 5; }

    // Takes the whole log and keeps only the list's selection events; the other lines are gone
    // afterwards, so a test that needs both must read the log itself.
    Lines listEvents()
    {
        Lines got;
        for (const std::string& line : takeLog())
            if (line.compare(0, 13, "ListSelection") == 0)
                got.push_back(line);
        return got;
    }
};

// A click repeats only if it hits the selected row less than 500 ms after the previous click. At
// 1300 the gap is 300 ms, so it repeats; at 1400 the row differs; at 1900 the gap is exactly 500
// ms, which already counts as a change; at 2000 it is 100 ms again.
TEST_F(ListBoxTest, ClicksSendChangedOrRepeatedWithinFiveHundredMilliseconds)
{
    // Raw press and release, and clicks as the device posts them: a move to
    // the point before the release, which (with the button held) already
    // selects the row silently.
    for (bool device : {false, true})
    {
        SCOPED_TRACE(device ? "device" : "raw");
        // Destroys the list of the previous pass, so the second pass starts with nothing selected
        // although the clock goes back to 1000.
        Env->clear();
        CGUIListBox* l = list(5);
        EXPECT_EQ(14, l->getItemHeight());
        const struct
        {
            u32 time;
            s32 row;
            const char* event;
        } clicks[] = {
            {1000, 2, "ListSelectionChanged lb"},
            {1300, 2, "ListSelectionRepeated lb"},
            {1400, 3, "ListSelectionChanged lb"},
            {1900, 3, "ListSelectionChanged lb"},
            {2000, 3, "ListSelectionRepeated lb"},
        };
        for (const auto& c : clicks)
        {
            SCOPED_TRACE(c.time);
            os::Timer::setTime(c.time);
            // In this branch the row is already selected when the button comes up, yet the first
            // click on a new row must still be reported as Changed, so comparing with the
            // selection at release would not be enough.
            if (device)
                post(testsupport::guiClick(50, rowY(c.row)));
            else
            {
                post(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, 50, rowY(c.row)));
                post(mouseEvent(EMIE_LMOUSE_LEFT_UP, 50, rowY(c.row)));
            }
            EXPECT_EQ(c.row, l->getSelected());
            EXPECT_EQ(Lines{c.event}, listEvents());
        }
    }
}

TEST_F(ListBoxTest, MoveOverSelectFollowsTheMouseSilently)
{
    CGUIListBox* l = list(5, true);
    os::Timer::setTime(3000);
    post(testsupport::guiMouseMove(50, rowY(1)));
    EXPECT_EQ(1, l->getSelected());
    EXPECT_TRUE(listEvents().empty());
    os::Timer::setTime(3200);
    post(testsupport::guiClick(50, rowY(1)));
    // The click comes 200 ms after the move selected row 1, inside the 500 ms, so it repeats
    // instead of changing.
    EXPECT_EQ(Lines{"ListSelectionRepeated lb"}, listEvents());
    // Its keys move the selection without events.
    Env->setFocus(l);
    post(keyEvent(40, true));
    EXPECT_EQ(2, l->getSelected());
    EXPECT_TRUE(listEvents().empty());
}

// By the table, 40 and 38 step one row, 34 and 33 step five, the number of rows that fit, and 35
// and 36 go to the last and first row. From 10, key 34 stops at 11 rather than reaching 15. A key
// that leaves the selection where it was sends no event.
TEST_F(ListBoxTest, KeysClampAtBothEnds)
{
    CGUIListBox* empty = list(0);
    Env->setFocus(empty);
    // An empty list still absorbs the key but has no row to select, so the selection stays at -1.
    EXPECT_TRUE(post(keyEvent(38, true)));
    EXPECT_EQ(-1, empty->getSelected());
    EXPECT_TRUE(listEvents().empty());

    CGUIListBox* l = list(12);
    Env->setFocus(l);
    const struct
    {
        s32 key;
        s32 selected;
        bool event;
    } keys[] = {{40, 0, true},  {38, 0, false}, {34, 5, true},  {34, 10, true}, {34, 11, true},
                {40, 11, false}, {33, 6, true},  {35, 11, true}, {36, 0, true}};
    for (const auto& k : keys)
    {
        SCOPED_TRACE(k.key);
        EXPECT_TRUE(post(keyEvent(k.key, true)));
        EXPECT_EQ(k.selected, l->getSelected());
        EXPECT_EQ(k.event ? Lines{"ListSelectionChanged lb"} : Lines{}, listEvents());
    }
    // Space and return released repeat the selection.
    EXPECT_TRUE(post(keyEvent(13, false)));
    EXPECT_EQ(Lines{"ListSelectionRepeated lb"}, listEvents());
    // Releasing a key that the list has no use for is not absorbed.
    EXPECT_FALSE(post(keyEvent(65, false)));
}

// The same letter typed again steps through its matches and wraps: bar, baz, box, bar. Different
// letters in quick succession build a prefix, so "ba" keeps baz without an event and "bar" then
// moves to bar. Gaps of 100 ms continue the prefix and gaps of 800 ms start a new one. Case is
// ignored, and "boq", which matches nothing, leaves box selected.
TEST_F(ListBoxTest, TypeAheadSteppingAndPrefixes)
{
    CGUIListBox* l = list(0);
    l->addItem(L"bar");
    l->addItem(L"baz");
    l->addItem(L"box");
    l->setSelected(0);
    Env->setFocus(l);
    const struct
    {
        u32 time;
        wchar_t c;
        const wchar_t* selected;
        bool event;
    } typed[] = {
        {10000, L'b', L"baz", true}, {10100, L'b', L"box", true},  {10200, L'b', L"bar", true},
        {11000, L'b', L"baz", true}, {11100, L'a', L"baz", false}, {11200, L'r', L"bar", true},
        {12000, L'B', L"baz", true}, {12100, L'O', L"box", true},  {12200, L'q', L"box", false},
    };
    for (const auto& t : typed)
    {
        SCOPED_TRACE(t.time);
        os::Timer::setTime(t.time);
        // The key code is the same for each entry, so the search can only be going by the
        // character. The key is absorbed even when nothing matches.
        EXPECT_TRUE(post(charKey(0x41, t.c, true)));
        EXPECT_STREQ(t.selected, l->getListItem(static_cast<u32>(l->getSelected())));
        EXPECT_EQ(t.event ? Lines{"ListSelectionChanged lb"} : Lines{}, listEvents());
    }
    // A key without a character is passed on.
    EXPECT_FALSE(post(charKey(0x10, 0, true)));
}

// The selection is an index, so it has to shift with edits in front of it. With c selected at 2,
// removing row 0 moves it to 1 and inserting at 0 moves it back to 2; appending leaves it alone.
TEST_F(ListBoxTest, ItemEditsKeepTheSelectedItem)
{
    CGUIListBox* l = list(4);
    l->setSelected(2);
    l->removeItem(0);
    EXPECT_STREQ(L"c", l->getListItem(static_cast<u32>(l->getSelected())));
    EXPECT_EQ(0u, l->insertItem(0, L"z", -1));
    EXPECT_STREQ(L"c", l->getListItem(static_cast<u32>(l->getSelected())));
    EXPECT_EQ(2, l->getSelected());
    // Beyond the count the item is appended.
    EXPECT_EQ(4u, l->insertItem(99, L"end", -1));
    EXPECT_EQ(5u, l->getItemCount());
    EXPECT_STREQ(L"end", l->getListItem(4));
    EXPECT_EQ(2, l->getSelected());
    l->insertItem(5, L"after", -1);
    EXPECT_EQ(2, l->getSelected());
    l->swapItems(0, 5);
    EXPECT_STREQ(L"after", l->getListItem(0));
    EXPECT_STREQ(L"z", l->getListItem(5));
    // Removing the selected item itself clears the selection instead of passing it to a neighbour.
    l->removeItem(2);
    EXPECT_EQ(-1, l->getSelected());
    l->removeItem(0);
    // With nothing selected, removing an earlier row must not count -1 down further.
    EXPECT_EQ(-1, l->getSelected());
    // An index past the end is ignored by removeItem and answered with null or -1 by the getters
    // below.
    l->removeItem(99);
    EXPECT_EQ(4u, l->getItemCount());
    EXPECT_EQ(nullptr, l->getListItem(4));
    EXPECT_EQ(-1, l->getIcon(4));
    l->clear();
    EXPECT_EQ(0u, l->getItemCount());
    EXPECT_EQ(-1, l->getSelected());
}

TEST_F(ListBoxTest, WheelAndScrollingIntoView)
{
    CGUIListBox* l = list(10);
    IGUIScrollBar* bar = l->getScrollBar();
    EXPECT_TRUE(bar->isVisible());
    // Ten rows of 14 are 140 pixels, less the 70 in view. The bar takes the rightmost 14 of the
    // list's 100 pixels.
    EXPECT_EQ(70, bar->getMax());
    EXPECT_EQ(rect<s32>(86, 0, 100, 70), bar->getRelativePosition());

    const struct
    {
        f32 wheel;
        s32 pos;
    } turns[] = {{-1.0f, 10}, {0.5f, 10}, {-2.9f, 30}, {1.0f, 20}};
    for (const auto& t : turns)
    {
        EXPECT_TRUE(wheel(50, 40, t.wheel));
        EXPECT_EQ(t.pos, bar->getPos()) << t.wheel;
    }

    bar->setPos(0);
    l->setSelected(7);
    // Scrolling goes just far enough to show the row. Row 7 ends at 8 * 14 = 112, and 112 - 70 =
    // 42; row 1, then above the view, is brought to the top at 14.
    EXPECT_EQ(42, bar->getPos());
    l->setSelected(1);
    EXPECT_EQ(14, bar->getPos());
    l->setSelected(-1);
    // Clearing the selection scrolls to the end, not to the start.
    EXPECT_EQ(70, bar->getPos());
    l->setAutoScrollEnabled(false);
    l->setSelected(0);
    // With automatic scrolling off, selecting row 0 leaves it out of view.
    EXPECT_EQ(70, bar->getPos());

    // A click on a scrolled list counts the scrolled rows.
    os::Timer::setTime(5000);
    post(testsupport::guiClick(50, rowY(0)));
    // The point lies 5 pixels into the first visible row; with 70 scrolled that is 75, and 75 / 14
    // gives row 5.
    EXPECT_EQ(5, l->getSelected());
    EXPECT_TRUE(listEvents().size() == 1);
    // Handed straight to the list, a scroll event whose caller is its own bar is reported as
    // handled.
    EXPECT_TRUE(l->OnEvent([&] {
        SEvent e;
        e.EventType = EET_GUI_EVENT;
        e.GUIEvent.Caller = bar;
        e.GUIEvent.Element = nullptr;
        e.GUIEvent.EventType = ScrollPositionChanged;
        return e;
    }()));
}

// The three items cover the cases: item 0 has no override, item 1 a single one, and item 2 all of
// them but the icon's. A colour type out of range is ignored.
TEST_F(ListBoxTest, OverrideColoursAndAttributesRoundTrip)
{
    CGUIListBox* l = list(3);
    const video::SColor red = video::SColor::fromA8R8G8B8(0xFFFF0000);
    const video::SColor blue = video::SColor::fromA8R8G8B8(0xFF0000FF);
    EXPECT_EQ(video::SColor::fromA8R8G8B8(0), l->getItemOverrideColor(0, EGUI_LBC_TEXT));
    // A missing override and a missing item both read as colour 0, so only hasItemOverrideColor
    // can tell whether an override is set.
    EXPECT_EQ(video::SColor::fromA8R8G8B8(0), l->getItemOverrideColor(9, EGUI_LBC_TEXT));
    l->setItemOverrideColor(1, EGUI_LBC_TEXT_HIGHLIGHT, red);
    l->setItemOverrideColor(2, blue);
    l->clearItemOverrideColor(2, EGUI_LBC_ICON);
    l->setItemOverrideColor(0, static_cast<EGUI_LISTBOX_COLOR>(7), red);
    EXPECT_FALSE(l->hasItemOverrideColor(0, static_cast<EGUI_LISTBOX_COLOR>(7)));
    core::stringc use, colour;
    EXPECT_FALSE(CGUIListBox::getSerializationLabels(static_cast<EGUI_LISTBOX_COLOR>(4), use, colour));
    EXPECT_TRUE(CGUIListBox::getSerializationLabels(EGUI_LBC_ICON_HIGHLIGHT, use, colour));
    EXPECT_STREQ("UseColIconHl", use.c_str());
    EXPECT_STREQ("ColIconHl", colour.c_str());

    PaneSkin->setColor(EGDC_HIGH_LIGHT_TEXT, blue);
    EXPECT_EQ(blue, l->getItemDefaultColor(EGUI_LBC_TEXT_HIGHLIGHT));

    io::CAttributes* out = DUZ_NEW io::CAttributes();
    l->serializeAttributes(out);
    EXPECT_EQ(3, out->getAttributeAsInt("ItemCount"));
    // Attribute names end in the item's index, counted from 0, so text1 is the second item. A
    // colour is written only for an override that is set, which is why ColText1 does not exist.
    EXPECT_STREQ(L"b", out->getAttributeAsStringW("text1").c_str());
    EXPECT_TRUE(out->getAttributeAsBool("UseColTextHl1"));
    EXPECT_FALSE(out->existsAttribute("ColText1"));

    IGUIElement* made = Env->addGUIElement("listBox");
    ASSERT_NE(nullptr, made);
    CGUIListBox* copy = static_cast<CGUIListBox*>(made);
    EXPECT_FALSE(copy->isDrawingBackground());
    // The list made by type name gets its sprite bank from the skin, where the fixture put it.
    EXPECT_EQ(Bank, copy->getSpriteBank());
    copy->deserializeAttributes(out);
    ASSERT_EQ(3u, copy->getItemCount());
    EXPECT_STREQ(L"c", copy->getListItem(2));
    for (u32 i = 0; i < 3; ++i)
        for (s32 t = 0; t < EGUI_LBC_COUNT; ++t)
        {
            const auto type = static_cast<EGUI_LISTBOX_COLOR>(t);
            EXPECT_EQ(l->hasItemOverrideColor(i, type), copy->hasItemOverrideColor(i, type)) << i << " " << t;
            // The colour is compared only where an override exists; the flags are compared for
            // each item and type, so an override gained or lost in the round trip also fails.
            if (l->hasItemOverrideColor(i, type))
            {
                EXPECT_EQ(l->getItemOverrideColor(i, type), copy->getItemOverrideColor(i, type));
            }
        }
    out->drop();
}

// The count alone decides how many items are made, even with no item texts present. Two billion is
// cut to 100000 and an error is logged.
TEST_F(ListBoxTest, ItemCountFromAFileIsCapped)
{
    testsupport::CapturingLogger logger;
    io::CAttributes* in = DUZ_NEW io::CAttributes();
    in->addInt("ItemCount", 2000000000);
    CGUIListBox* l = list(0);
    l->deserializeAttributes(in);
    EXPECT_EQ(100000u, l->getItemCount());
    EXPECT_TRUE(logger.contains("too many items", ELL_ERROR));
    in->drop();
}

TEST_F(ListBoxTest, DrawsRowsHighlightIconsAndOverrides)
{
    // One sprite with one frame over an 8 by 8 rectangle, which gives the list its icon width of
    // 8.
    Bank->getPositions().push_back(rect<s32>(0, 0, 8, 8));
    SGUISprite sprite;
    SGUIFrameRef frame;
    sprite.Frames.push_back(frame);
    Bank->getSprites().push_back(sprite);
    CGUIListBox* l = list(0);
    l->setSpriteBank(Bank);
    l->addItem(L"a", 0);
    l->addItem(L"b");
    l->addItem(L"c", 0);
    EXPECT_EQ(8, l->getIconWidth());
    l->setItemOverrideColor(2, video::SColor::fromA8R8G8B8(0xFF112233));
    os::Timer::setTime(500);
    // The time of selection starts the highlighted icon's animation, so its sprite is drawn from
    // 500 at 600, while the icon of an unselected row is drawn from 0 at 0.
    l->setSelected(0);
    os::Timer::setTime(600);
    // Empties the log of the setup's lines, so that only the drawing is compared.
    takeLog();
    Env->drawAll();

    const auto colour = [this](EGUI_DEFAULT_COLOR c) { return testsupport::guiColorText(PaneSkin->getColor(c)); };
    const std::string clip = " clip (11,11)-(110,79)";
    // The order matters too: frame, highlight, then icon and text row by row. Rows start at 10, 24
    // and 38, and icons are centred 7 pixels down, at 17 and 45. Texts begin at 25 even for b,
    // which has no icon, so the column stays aligned. The override of c replaces both its icon and
    // text colour.
    const Lines want = {
        "sunken " + colour(EGDC_3D_HIGH_LIGHT) + " flat (10,10)-(110,80)" + clip,
        "fill " + colour(EGDC_HIGH_LIGHT) + " (11,10)-(110,24)" + clip,
        "sprite 0 (18,17) " + colour(EGDC_ICON_HIGH_LIGHT) + " from 500 at 600 centred",
        "text 'a' (25,10)-(110,24) " + colour(EGDC_HIGH_LIGHT_TEXT) + " v",
        "text 'b' (25,24)-(110,38) " + colour(EGDC_BUTTON_TEXT) + " v",
        "sprite 0 (18,45) 0xFF112233 from 0 at 0 centred",
        "text 'c' (25,38)-(110,52) 0xFF112233 v",
    };
    EXPECT_EQ(want, takeLog());
}

TEST_F(ListBoxTest, AScrolledListDrawsTheRowsInViewBesideTheBar)
{
    CGUIListBox* l = list(10);
    l->setSelected(9);
    takeLog();
    Env->drawAll();
    const Lines texts = takeLines("text");
    // Scrolled by 70, row 4 lies at 10 + 56 - 70 = -4 and ends at 10, exactly on the list's top
    // edge, and is still drawn; hence six texts for five full rows. Their right edge is 96,
    // leaving 14 pixels for the bar.
    ASSERT_EQ(6u, texts.size());
    EXPECT_EQ(0u, texts[0].find("text 'e' (17,-4)-(96,10)"));
    EXPECT_EQ(0u, texts[5].find("text 'j' (17,66)-(96,80)"));
}

TEST_F(ListBoxTest, WithoutASkinLaysOutWithoutStripOrRowsAndDrawsNothing)
{
    // The skin must go before the list is made, so that the first layout already runs without one.
    Env->setSkin(nullptr);
    CGUIListBox* l = list(3);
    // The bar keeps the element's least width of 1 at the right edge.
    EXPECT_EQ(100, l->getScrollBar()->getRelativePosition().UpperLeftCorner.X);
    // The row height comes from the skin's font, so it is 0 here, and code that turns a y into a
    // row has to cope with that.
    EXPECT_EQ(0, l->getItemHeight());
    EXPECT_EQ(video::SColor::fromA8R8G8B8(0), l->getItemDefaultColor(EGUI_LBC_TEXT));
    takeLog();
    Env->drawAll();
    EXPECT_TRUE(takeLog().empty());
    // No rows: a click selects the first item.
    post(testsupport::guiClick(50, 60));
    EXPECT_EQ(0, l->getSelected());
}

} // namespace
} // namespace guitest
