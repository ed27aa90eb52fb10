// The table: columns, rows and cells as tables of cases, ordering, text
// shortening, attributes; its scroll bars, hit tests, column resizing, input
// as the device posts it, and its drawing on the recorder.
#include "ListWidgetFixtures.h"

#include "gui/CGUITable.h"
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

class TableTest : public ListWidgetTest
{
protected:
    // 200 × 100 at (10, 10): rows of 14 (10 + 2 × 2) under a header of 14.
    CGUITable* table(s32 columns = 0, s32 rows = 0)
    {
        IGUITable* t = Env->addTable(rect<s32>(10, 10, 210, 110), nullptr, 7, true);
        Acting.name(t, "t");
        for (s32 c = 0; c < columns; ++c)
            t->addColumn(L"Name");
        for (s32 r = 0; r < rows; ++r)
            t->addRow(static_cast<u32>(t->getRowCount()));
        return static_cast<CGUITable*>(t);
    }

    // The first column's texts, top to bottom, with each row's data tag.
    static std::string columnText(CGUITable* t)
    {
        std::string got;
        for (s32 r = 0; r < t->getRowCount(); ++r)
        {
            for (const wchar_t* p = t->getCellText(static_cast<u32>(r), 0); *p; ++p)
                got += static_cast<char>(*p);
            if (void* tag = t->getCellData(static_cast<u32>(r), 0))
                got += std::to_string(*static_cast<int*>(tag));
            got += " ";
        }
        return got;
    }

    size_t events(const std::string& line) const
    {
        return static_cast<size_t>(std::count(Log.begin(), Log.end(), line));
    }

    // The top of row r's y range while nothing is scrolled.
    static s32 rowY(s32 r) { return 26 + 14 * r + 5; }
};

TEST_F(TableTest, ColumnsRowsAndSelectionEdits)
{
    CGUITable* t = table();
    EXPECT_EQ(14, t->getRowHeight());
    EXPECT_EQ(-1, t->getActiveColumn());
    t->addColumn(L"Name", -1);
    EXPECT_EQ(0, t->getActiveColumn());
    // 4 characters of 6, twice the padding of 5, and 15.
    EXPECT_EQ(49u, t->getColumnWidth(0));
    t->setColumnWidth(0, 5);
    EXPECT_EQ(34u, t->getColumnWidth(0));
    t->setColumnWidth(0, 80);
    EXPECT_EQ(80u, t->getColumnWidth(0));

    t->addColumn(L"A");
    t->addColumn(L"B");
    t->addRow(0);
    t->addRow(1);
    t->addRow(2);
    t->addRow(5);
    EXPECT_EQ(3, t->getRowCount());
    t->setCellText(0, 1, L"x");
    EXPECT_EQ(PaneSkin->getColor(EGDC_BUTTON_TEXT), t->getCellColor(0, 1));
    t->setCellText(0, 2, L"y", video::SColor::fromA8R8G8B8(0xFF123456));
    EXPECT_EQ(video::SColor::fromA8R8G8B8(0xFF123456), t->getCellColor(0, 2));
    EXPECT_EQ(nullptr, t->getCellText(3, 0));
    EXPECT_EQ(nullptr, t->getCellText(0, 3));

    // A row inserted above the selection leaves it on its row.
    post(testsupport::guiClick(40, rowY(1)));
    EXPECT_EQ(1, t->getSelected());
    t->addRow(0);
    EXPECT_EQ(2, t->getSelected());
    t->addRow(4);
    EXPECT_EQ(2, t->getSelected());
    EXPECT_EQ(5, t->getRowCount());

    // Removal keeps the selection on its row: one above moves it up, one
    // below leaves it, and the selected row itself leaves nothing selected.
    const struct
    {
        u32 removed;
        s32 selected;
    } removals[] = {{0, 1}, {3, 2}, {2, -1}};
    for (const auto& r : removals)
    {
        post(testsupport::guiClick(40, rowY(2)));
        ASSERT_EQ(2, t->getSelected());
        t->setCellText(2, 0, L"mine");
        t->removeRow(r.removed);
        EXPECT_EQ(r.selected, t->getSelected()) << r.removed;
        if (r.selected >= 0)
        {
            EXPECT_STREQ(L"mine", t->getCellText(static_cast<u32>(r.selected), 0)) << r.removed;
            t->setCellText(static_cast<u32>(r.selected), 0, L"");
        }
        t->addRow(4);
    }
    t->clearRows();
    EXPECT_EQ(-1, t->getSelected());

    t->setActiveColumn(2);
    t->setSelectableColumn(true);
    post(testsupport::guiClick(10 + 1 + 80 + 49 + 5, rowY(0)));
    EXPECT_EQ(2, t->getSelectedColumn());
    t->removeColumn(0);
    EXPECT_EQ(0, t->getActiveColumn());
    EXPECT_EQ(1, t->getSelectedColumn());
    t->removeColumn(1);
    EXPECT_EQ(-1, t->getSelectedColumn());
    t->removeColumn(0);
    EXPECT_EQ(-1, t->getActiveColumn());
    EXPECT_EQ(0, t->getColumnCount());

    t->addColumn(L"C");
    t->addRow(0);
    t->setActiveColumn(0);
    post(testsupport::guiClick(40, rowY(0)));
    t->clear();
    EXPECT_EQ(-1, t->getSelected());
    EXPECT_EQ(-1, t->getSelectedColumn());
    EXPECT_EQ(-1, t->getActiveColumn());
}

TEST_F(TableTest, OrderingIsStableBothWays)
{
    CGUITable* t = table(1, 4);
    int tags[4] = {1, 2, 3, 4};
    const wchar_t* texts[4] = {L"b", L"a", L"b", L"c"};
    for (u32 r = 0; r < 4; ++r)
    {
        t->setCellText(r, 0, texts[r]);
        t->setCellData(r, 0, &tags[r]);
    }
    post(testsupport::guiClick(40, rowY(0)));
    EXPECT_EQ(0, t->getSelected());

    t->orderRows(-1, EGOM_ASCENDING);
    EXPECT_EQ("a2 b1 b3 c4 ", columnText(t));
    // The selected row followed its content.
    EXPECT_EQ(1, t->getSelected());
    t->orderRows(0, EGOM_DESCENDING);
    EXPECT_EQ("c4 b1 b3 a2 ", columnText(t));
    t->orderRows(0, EGOM_NONE);
    t->orderRows(3, EGOM_ASCENDING);
    EXPECT_EQ("c4 b1 b3 a2 ", columnText(t));

    t->setCellText(0, 0, L"abc");
    t->setCellText(1, 0, L"ab");
    t->setCellText(2, 0, L"");
    t->setCellText(3, 0, L"b");
    t->orderRows(0, EGOM_ASCENDING);
    EXPECT_EQ("3 ab1 abc4 b2 ", columnText(t));
}

TEST_F(TableTest, HeaderClicksOrderAsTheColumnSays)
{
    CGUITable* t = table(2, 3);
    const wchar_t* texts[3] = {L"b", L"c", L"a"};
    for (u32 r = 0; r < 3; ++r)
        t->setCellText(r, 0, texts[r]);
    t->setColumnOrdering(0, EGCO_FLIP_ASCENDING_DESCENDING);
    const struct
    {
        EGUI_ORDERING_MODE mode;
        const char* order;
    } clicks[] = {{EGOM_ASCENDING, "a b c "}, {EGOM_DESCENDING, "c b a "}, {EGOM_ASCENDING, "a b c "}};
    for (const auto& c : clicks)
    {
        post(testsupport::guiClick(30, 15));
        EXPECT_EQ(c.mode, t->getActiveColumnOrdering());
        EXPECT_EQ(c.order, columnText(t));
    }
    // Column 0 was active from the start: no column change yet.
    EXPECT_EQ(0u, events("TableColumnChanged t"));

    // A custom column tells the parent twice and leaves the rows alone.
    t->setColumnOrdering(1, EGCO_CUSTOM);
    post(testsupport::guiClick(10 + 1 + 49 + 20, 15));
    EXPECT_EQ(1, t->getActiveColumn());
    EXPECT_EQ(2u, events("TableColumnChanged t"));
    EXPECT_EQ("a b c ", columnText(t));

    // The table's own handler does not take the focus for a header click.
    Env->setFocus(nullptr);
    EXPECT_TRUE(t->OnEvent(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, 30, 15)));
    EXPECT_EQ(nullptr, Env->getFocus());
    EXPECT_EQ(0, t->getActiveColumn());
}

TEST_F(TableTest, TextsAreShortenedToTheirColumn)
{
    CGUITable* t = table(1, 1);
    // Width 49: 39 for the text, 21 once the dots are in.
    const struct
    {
        const wchar_t* text;
        const wchar_t* shown;
    } cases[] = {
        {L"abcdef", L"abcdef"}, {L"abcdefg", L"abcde..."}, {L"ab\ncd", L"..."}, {L"abcd\nx", L"abc..."}, {L"", L""},
    };
    for (const auto& c : cases)
    {
        t->setCellText(0, 0, c.text);
        EXPECT_STREQ(c.shown, t->getBrokenCellText(0, 0));
        EXPECT_STREQ(c.text, t->getCellText(0, 0));
    }
    // Wider again, the whole text shows.
    t->setCellText(0, 0, L"abcdefg");
    t->setColumnWidth(0, 100);
    EXPECT_STREQ(L"abcdefg", t->getBrokenCellText(0, 0));
}

TEST_F(TableTest, ScrollBarsShowAsTheContentNeeds)
{
    const struct
    {
        s32 columns, rows;
        bool horizontal, vertical;
        s32 horizontalMax, verticalMax;
    } cases[] = {
        {1, 6, false, false, 0, 0},  {5, 0, true, false, 46, 0}, {1, 7, false, true, 0, 14},
        {5, 7, true, true, 46, 28}, {4, 7, true, true, 11, 14},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows));
        Env->clear();
        CGUITable* t = table(c.columns, c.rows);
        IGUIScrollBar* h = t->getHorizontalScrollBar();
        IGUIScrollBar* v = t->getVerticalScrollBar();
        EXPECT_EQ(c.horizontal, h->isVisible());
        EXPECT_EQ(c.vertical, v->isVisible());
        if (c.horizontal)
        {
            EXPECT_EQ(c.horizontalMax, h->getMax());
            EXPECT_EQ(rect<s32>(1, 86, c.vertical ? 185 : 199, 99), h->getRelativePosition());
        }
        if (c.vertical)
        {
            EXPECT_EQ(c.verticalMax, v->getMax());
            EXPECT_EQ(rect<s32>(186, 1, 199, c.horizontal ? 85 : 99), v->getRelativePosition());
        }
    }
}

TEST_F(TableTest, ABarKeepsItsPositionWhileShownAndStartsAtZero)
{
    CGUITable* t = table(1, 9);
    IGUIScrollBar* v = t->getVerticalScrollBar();
    ASSERT_TRUE(v->isVisible());
    v->setPos(20);
    t->addRow(0);
    EXPECT_EQ(20, v->getPos());
    // Hidden, it keeps its position (clamped by the maximum shrinking on
    // the way); shown again, it starts at 0.
    while (t->getRowCount() > 3)
        t->removeRow(0);
    EXPECT_FALSE(v->isVisible());
    EXPECT_EQ(14, v->getPos());

    // A hidden bar scrolls nothing: the click and the hit test take the row
    // under the pointer.
    post(testsupport::guiClick(40, rowY(0)));
    EXPECT_EQ(0, t->getSelected());
    s32 row = -5, column = -5;
    t->getRowColumn(40, static_cast<u32>(rowY(1)), row, column);
    EXPECT_EQ(1, row);
    EXPECT_EQ(0, column);

    for (int i = 0; i < 7; ++i)
        t->addRow(0);
    EXPECT_TRUE(v->isVisible());
    EXPECT_EQ(0, v->getPos());

    // The wheel: 10 pixels per whole unit, the other way.
    const struct
    {
        f32 wheel;
        s32 pos;
    } turns[] = {{-1.0f, 10}, {0.5f, 10}, {-2.0f, 30}, {1.0f, 20}};
    for (const auto& w : turns)
    {
        EXPECT_TRUE(wheel(40, 60, w.wheel));
        EXPECT_EQ(w.pos, v->getPos()) << w.wheel;
    }
}

TEST_F(TableTest, HitTestsAtTheHeadersLastPixelRow)
{
    CGUITable* t = table(2, 3);
    s32 row = -5, column = -5;
    t->getRowColumn(40, 23, row, column);
    EXPECT_EQ(-5, row);
    t->getRowColumn(40, 24, row, column);
    EXPECT_EQ(-1, row);
    EXPECT_EQ(0, column);
    t->getRowColumn(10 + 1 + 49, 40, row, column);
    EXPECT_EQ(1, column);
    row = column = -5;
    t->getRowColumn(10 + 1 + 98, 40, row, column);
    EXPECT_EQ(-5, column);
    // selectNew takes row 0 for the same pixel row.
    EXPECT_TRUE(t->OnEvent(mouseEvent(EMIE_LMOUSE_LEFT_UP, 40, 24)));
    EXPECT_EQ(0, t->getSelected());
}

TEST_F(TableTest, ColumnEdgesResizeWithTheMinimumHeld)
{
    CGUITable* t = table(2, 1);
    // Column 0's right edge is at x 60.
    const struct
    {
        s32 x;
        s32 resizing;
    } grips[] = {{56, -1}, {57, 0}, {60, 0}, {62, 0}, {63, -1}, {109, 1}};
    for (const auto& g : grips)
    {
        EXPECT_TRUE(t->OnEvent(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, g.x, 15)));
        EXPECT_EQ(g.resizing, t->getResizingColumn()) << g.x;
        t->OnEvent(mouseEvent(EMIE_LMOUSE_LEFT_UP, g.x, 15));
    }

    post(testsupport::guiMousePress(60, 15));
    ASSERT_EQ(0, t->getResizingColumn());
    post(testsupport::guiMouseMove(30, 15));
    EXPECT_EQ(34u, t->getColumnWidth(0));
    post(testsupport::guiMouseMove(40, 15));
    EXPECT_EQ(44u, t->getColumnWidth(0));
    post(testsupport::guiMouseRelease(40, 15));
    EXPECT_EQ(-1, t->getResizingColumn());
    t->setResizableColumns(false);
    t->OnEvent(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, 10 + 1 + 44, 15));
    EXPECT_EQ(-1, t->getResizingColumn());
}

TEST_F(TableTest, SelectionEventsAsTheDevicePostsThem)
{
    CGUITable* t = table(2, 4);
    // The move before the release drags the selection there, the release
    // repeats it.
    post(testsupport::guiClick(40, rowY(2)));
    EXPECT_EQ(2, t->getSelected());
    EXPECT_EQ(1u, events("TableSelectionChanged t"));
    EXPECT_EQ(1u, events("TableSelectionRepeated t"));

    takeLog();
    t->setSelectableColumn(true);
    EXPECT_TRUE(t->OnEvent(mouseEvent(EMIE_LMOUSE_LEFT_UP, 80, rowY(1))));
    EXPECT_EQ(1, t->getSelectedColumn());
    EXPECT_EQ(2u, events("TableSelectionChanged t"));

    // Moving over the rows with MoveOverSelect sends one event per move.
    takeLog();
    CGUITable* hover = DUZ_NEW CGUITable(Env, Env->getRootGUIElement(), -1, rect<s32>(250, 10, 450, 110), true,
                                         false, true);
    hover->drop();
    Acting.name(hover, "h");
    hover->addColumn(L"X");
    for (int i = 0; i < 3; ++i)
        hover->addRow(0);
    // Input goes to the focus first: none here.
    Env->setFocus(nullptr);
    for (s32 y : {40, 45, 60})
        post(testsupport::guiMouseMove(300, y));
    EXPECT_EQ(2u, events("TableSelectionChanged h"));
    EXPECT_EQ(1u, events("TableSelectionRepeated h"));
    EXPECT_EQ(2, hover->getSelected());
}

// A bar that is not held passes a release back to the table that offered it:
// the table absorbs it instead of offering it again until the stack runs out.
TEST_F(TableTest, APressOnARowReleasedOverEitherBarEnds)
{
    const struct
    {
        const char* bar;
        s32 x, y;
    } releases[] = {{"vertical", 202, 50}, {"horizontal", 100, 102}};
    for (const auto& r : releases)
    {
        SCOPED_TRACE(r.bar);
        Env->clear();
        CGUITable* t = table(5, 7);
        ASSERT_TRUE(t->getVerticalScrollBar()->isVisible());
        ASSERT_TRUE(t->getHorizontalScrollBar()->isVisible());
        post(testsupport::guiMousePress(40, rowY(1)));
        ASSERT_EQ(Env->getFocus(), t);
        post(testsupport::guiMouseMove(r.x, r.y));
        EXPECT_TRUE(post(testsupport::guiMouseRelease(r.x, r.y)));
        EXPECT_EQ(0, t->getVerticalScrollBar()->getPos());
        EXPECT_EQ(0, t->getHorizontalScrollBar()->getPos());
        // The table still takes clicks afterwards.
        post(testsupport::guiClick(40, rowY(3)));
        EXPECT_EQ(3, t->getSelected());
    }
}

TEST_F(TableTest, AttributesRoundTripWithFileLimits)
{
    CGUITable* t = table(2, 2);
    t->setColumnOrdering(1, EGCO_DESCENDING);
    t->setCellText(1, 1, L"\u00e9t\u00e9 \u4e2d");
    t->setActiveColumn(1, true);
    ASSERT_EQ(EGOM_DESCENDING, t->getActiveColumnOrdering());
    io::CAttributes* out = DUZ_NEW io::CAttributes();
    t->serializeAttributes(out);
    EXPECT_STREQ("descending", out->getAttributeAsEnumeration("CurrentOrdering"));
    EXPECT_STREQ("descend", out->getAttributeAsEnumeration("Column1OrderingMode"));

    CGUITable* copy = static_cast<CGUITable*>(Env->addGUIElement("table"));
    ASSERT_NE(nullptr, copy);
    copy->deserializeAttributes(out);
    EXPECT_EQ(2, copy->getColumnCount());
    EXPECT_EQ(2, copy->getRowCount());
    // Ordering descending moved the text to the first row.
    EXPECT_STREQ(L"\u00e9t\u00e9 \u4e2d", t->getCellText(0, 1));
    EXPECT_STREQ(L"\u00e9t\u00e9 \u4e2d", copy->getCellText(0, 1));
    EXPECT_STREQ(L"Name", copy->getColumnName(0));
    EXPECT_EQ(EGCO_DESCENDING, copy->getColumnOrdering(1));
    EXPECT_EQ(EGOM_DESCENDING, copy->getActiveColumnOrdering());
    EXPECT_EQ(-1, copy->getActiveColumn());
    EXPECT_EQ(14, copy->getRowHeight());

    for (EGUI_ORDERING_MODE mode : {EGOM_NONE, EGOM_ASCENDING})
    {
        out->setAttribute("CurrentOrdering", GUIOrderingModeNames[mode]);
        copy->deserializeAttributes(out);
        EXPECT_EQ(mode, copy->getActiveColumnOrdering());
    }

    testsupport::CapturingLogger logger;
    out->setAttribute("ColumnCount", 1000);
    out->setAttribute("RowCount", 1000000);
    copy->deserializeAttributes(out);
    EXPECT_EQ(1000, copy->getColumnCount());
    EXPECT_EQ(100, copy->getRowCount());
    EXPECT_TRUE(logger.contains("too many cells", ELL_ERROR));
    // The limit is a setting: columns alone are held to it too.
    const s32 saved = CGUITable::MaxCellsFromFile;
    CGUITable::MaxCellsFromFile = 500;
    logger.clear();
    copy->deserializeAttributes(out);
    EXPECT_EQ(500, copy->getColumnCount());
    EXPECT_EQ(1, copy->getRowCount());
    EXPECT_TRUE(logger.contains("too many columns", ELL_ERROR));
    CGUITable::MaxCellsFromFile = saved;
    out->drop();
}

// Widths and paddings from a file can be anything: column edges past the
// range of s32 are still drawn and hit-tested (the sanitizer tree stops on an
// overflow), and paddings are held to 0..65535.
TEST_F(TableTest, FileWidthsPastTheIntegerRangeDrawAndHitTest)
{
    CGUITable* t = table(3, 2);
    io::CAttributes* in = DUZ_NEW io::CAttributes();
    t->serializeAttributes(in);
    in->setAttribute("Column0width", 2147483647);
    in->setAttribute("Column1width", -1);
    in->setAttribute("Column2width", 2147483647);
    in->setAttribute("CellWidthPadding", 2147483647);
    in->setAttribute("CellHeightPadding", -7);
    in->setAttribute("ResizableColumns", true);
    t->deserializeAttributes(in);
    in->drop();
    t->setSelectableColumn(true);

    Env->drawAll();
    post(testsupport::guiClick(40, 15));
    post(testsupport::guiClick(40, rowY(1)));
    post(testsupport::guiClick(209, 15));
    s32 row = -2;
    s32 column = -2;
    t->getRowColumn(40, static_cast<u32>(rowY(1)), row, column);
    EXPECT_EQ(0, column);
    Driver->Calls.clear();
    takeLog();
    Env->drawAll();
    const Lines drawn = takeLog();
    ASSERT_FALSE(drawn.empty());
    EXPECT_NE(drawn.end(), std::find_if(drawn.begin(), drawn.end(), [](const std::string& line) {
                  return line.rfind("pane (11,11)-(1073741824,", 0) == 0;
              }));

    io::CAttributes* out = DUZ_NEW io::CAttributes();
    t->serializeAttributes(out);
    EXPECT_EQ(65535, out->getAttributeAsInt("CellWidthPadding"));
    EXPECT_EQ(0, out->getAttributeAsInt("CellHeightPadding"));
    out->drop();
}

TEST_F(TableTest, DrawsRowsHighlightHeaderAndTheActiveColumnsIcon)
{
    CGUITable* t = table(1, 2);
    t->setCellText(0, 0, L"r0");
    t->setCellText(1, 0, L"r1");
    post(testsupport::guiClick(40, rowY(1)));
    t->setActiveColumn(0);
    takeLog();
    Driver->Calls.clear();
    Env->drawAll();
    const auto colour = [this](EGUI_DEFAULT_COLOR c) { return testsupport::guiColorText(PaneSkin->getColor(c)); };
    const std::string tableClip = " clip (11,11)-(210,110)";
    const Lines want = {
        "sunken " + colour(EGDC_3D_HIGH_LIGHT) + " flat filled (10,10)-(210,110) clip (10,10)-(210,110)",
        "text 'r0' (16,26)-(55,40) " + colour(EGDC_BUTTON_TEXT) + " v",
        "text 'r1' (16,40)-(55,54) " + colour(EGDC_HIGH_LIGHT_TEXT) + " v",
        "pane (11,11)-(60,25)" + tableClip,
        "text 'Name' (16,11)-(60,25) " + colour(EGDC_BUTTON_TEXT) + " v",
        "icon 6 (50,18) from 0 at 0",
        "pane (60,11)-(210,25)" + tableClip,
    };
    EXPECT_EQ(want, takeLog());
    const std::string rowsClip = " clip (11,26)-(210,110)";
    const Lines lines = {
        "rect " + colour(EGDC_3D_SHADOW) + " (11,39)-(60,40)" + rowsClip,
        "rect " + colour(EGDC_3D_SHADOW) + " (11,53)-(60,54)" + rowsClip,
        "rect " + colour(EGDC_HIGH_LIGHT) + " (11,40)-(60,54)" + rowsClip,
        "rect " + colour(EGDC_3D_SHADOW) + " (11,26)-(12,110)" + tableClip,
    };
    EXPECT_EQ(lines, Driver->Calls);

    // Without a skin font nothing is drawn, the scroll bars neither.
    PaneSkin->setFont(nullptr);
    Driver->Calls.clear();
    Env->drawAll();
    EXPECT_TRUE(takeLog().empty());
    EXPECT_TRUE(Driver->Calls.empty());
}

} // namespace
} // namespace guitest
