// The edit box's layout (line breaking, line of an index, hit test,
// scrolling), its drawing on the recording driver with the blinking cursor
// on the driven timer, the password mask, the attributes and the factory.
#include "EditBoxFixtures.h"

#include "gui/IGUIElementFactory.h"
#include "io/CAttributes.h"

namespace guitest
{
namespace
{

using core::rect;
using Lines = std::vector<std::string>;

// Adds nothing to its base; besides the layout it also carries the tests of the length limit, the
// attributes and the factory, which need no colours.
class EditBoxLayoutTest : public EditBoxEnvironmentTest
{
};

TEST_F(EditBoxLayoutTest, NewBoxDefaults)
{
    CGUIEditBox* e = editBox(L"abc");
    EXPECT_TRUE(e->isTabStop());
    EXPECT_GE(e->getTabOrder(), 0);
    EXPECT_EQ(EGUIA_UPPERLEFT, e->getHTextAlign());
    EXPECT_EQ(EGUIA_CENTER, e->getVTextAlign());
    EXPECT_TRUE(e->isAutoScrollEnabled());
    EXPECT_FALSE(e->isMultiLineEnabled());
    EXPECT_FALSE(e->isWordWrapEnabled());
    EXPECT_EQ(0u, e->getMax());
    EXPECT_EQ(video::SColor::fromA8R8G8B8(0x65FFFFFF), e->getOverrideColor());
    EXPECT_EQ(EGUIET_EDIT_BOX, e->getType());
    EXPECT_STREQ("editBox", e->getTypeName());

    // A border keeps the text off the skin's text distances plus one.
    CGUIEditBox* bordered = editBox(L"", rect<s32>(10, 20, 110, 80), true);
    // Taken from the skin instead of written as numbers, so the expected frame follows a change of
    // the skin's distances. Both sides of an axis are moved in by the same amount.
    const s32 dx = Skin->getSize(EGDS_TEXT_DISTANCE_X) + 1;
    const s32 dy = Skin->getSize(EGDS_TEXT_DISTANCE_Y) + 1;
    EXPECT_EQ(rect<s32>(10 + dx, 20 + dy, 110 - dx, 80 - dy), bordered->getTextFrame());
}

TEST_F(EditBoxLayoutTest, LineBreaking)
{
    // Cells are 6 wide; a box 36 wide leaves 30 for a line.
    const struct
    {
        const char* what;
        const wchar_t* text;
        s32 width;
        bool multiLine;
        bool wordWrap;
        // Each line as "text@start". A break inside the text shows as a trailing space, since the
        // laid-out line keeps a cell for it, and the starts count in the text as it is after
        // breaking.
        Lines want;
        // Breaking can shorten the stored text: "a\r\nb" has four characters before and three
        // after, "|" standing for the carriage return that stays, which is why "b" starts at 2 and
        // not at 3.
        const char* textAfter;
    } cases[] = {
        {"carriage return and line feed lose the line feed", L"a\r\nb", 100, true, false, {"a @0", "b@2"}, "a|b"},
        {"word wrap alone lays the carriage return out as a space", L"a\r\nb", 100, false, true, {"a b@0"}, "a|b"},
        {"a lone line feed", L"ab\ncd", 100, true, false, {"ab @0", "cd@3"}, "ab/cd"},
        {"a trailing break gives an empty last line", L"ab\n", 100, true, false, {"ab @0", "@3"}, "ab/"},
        {"the separator before a wrapped word is in no line", L"abc def", 36, false, true, {"abc@0", "def@4"},
         "abc def"},
        {"a first word wider than the box starts the first line", L"abcdefghij kl", 36, false, true,
         {"abcdefghij@0", "kl@11"}, "abcdefghij kl"},
        {"a long word after a break starts its line", L"a\nabcdefghij", 36, true, true, {"a @0", "abcdefghij@2"},
         "a/abcdefghij"},
        {"the empty text is one empty line", L"", 100, true, false, {"@0"}, ""},
        {"a line that fits", L"ab cd", 100, false, true, {"ab cd@0"}, "ab cd"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CGUIEditBox* e = editBox(nullptr, rect<s32>(10, 20, 10 + c.width, 80));
        // Both modes are in place before setText, which does the breaking. For "abc def" in 36
        // pixels, the two words with their separator need 7 × 6 = 42 of the 30 available, so "def"
        // moves down and starts at 4, leaving index 3 in neither line.
        e->setMultiLine(c.multiLine);
        e->setWordWrap(c.wordWrap);
        e->setText(c.text);
        EXPECT_EQ(c.want, lines(e));
        EXPECT_EQ(c.textAfter, narrow(e->getText()));
        e->remove();
    }
}

// Pins down an order callers depend on: after setMultiLine something else has to lay the text out
// again before there are lines to ask for.
TEST_F(EditBoxLayoutTest, MultiLineAloneDoesNotRebreak)
{
    CGUIEditBox* e = editBox(L"ab\ncd");
    e->setMultiLine(true);
    EXPECT_TRUE(lines(e).empty());
    // Without lines there is no line to name, not even for index 0.
    EXPECT_EQ(-1, e->getLineFromPos(0));
    // Word wrap was off already, so it is the call that breaks the text anew and not a change of
    // the value.
    e->setWordWrap(false);
    EXPECT_EQ((Lines{"ab @0", "cd@3"}), lines(e));
}

TEST_F(EditBoxLayoutTest, LineOfAnIndex)
{
    CGUIEditBox* e = editBox(nullptr);
    e->setMultiLine(true);
    e->setText(L"ab\ncd\nef");
    const struct
    {
        s32 pos;
        s32 line;
    } cases[] = {{-1, -1}, {0, 0}, {2, 0}, {3, 1}, {5, 1}, {6, 2}, {8, 2}, {100, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(c.line, e->getLineFromPos(c.pos)) << "index " << c.pos;

    CGUIEditBox* single = editBox(L"ab\ncd");
    EXPECT_EQ(0, single->getLineFromPos(4));
}

TEST_F(EditBoxLayoutTest, HitTest)
{
    // Lines of 10 pixels from the top of the box at (10, 20).
    CGUIEditBox* e = editBox(nullptr);
    e->setMultiLine(true);
    // A new box centres its text vertically, which would move the lines away from the y values in
    // the table.
    e->setTextAlignment(EGUIA_UPPERLEFT, EGUIA_UPPERLEFT);
    e->setText(L"ab\ncd\nef");
    const struct
    {
        const char* what;
        // For (16, 31): y is past 30, so it is the second line, which starts at 3; x is 6 pixels
        // in, 9 with the 3 added, so the second cell, and 3 + 1 = 4.
        s32 x, y;
        s32 index;
    } cases[] = {
        {"first character", 10, 25, 0},
        {"inside the second cell", 16, 25, 1},
        {"right of a line's end: the start of the next line", 100, 25, 3},
        {"the border of two lines belongs to the upper", 16, 30, 1},
        {"just below the border", 16, 31, 4},
        {"left of the box", 0, 35, 3},
        {"above the first line", 16, 0, 1},
        {"below the last line, right of its end", 100, 300, 8},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.index, e->getCursorPos(c.x, c.y)) << c.what;

    // One line: the whole text, as tall as the box.
    CGUIEditBox* single = editBox(L"abcd", rect<s32>(10, 100, 110, 130));
    EXPECT_EQ(2, single->getCursorPos(22, 101));
    // Far to the right the font finds no character, and the box answers with the end of the text.
    EXPECT_EQ(4, single->getCursorPos(200, 129));
}

TEST_F(EditBoxLayoutTest, ScrollingFollowsTheCursor)
{
    // 16 cells (96 pixels) in a frame 60 wide.
    CGUIEditBox* e = editBox(L"abcdefghijklmnop", rect<s32>(10, 20, 70, 50));
    Env->setFocus(e);
    press({key(35)});
    // Cursor at 10 + 96, its right after "_ " at 118: shifted past 70.
    EXPECT_EQ(48, e->getScrollX());
    press({key(37)});
    // One cell to the left, the cursor needs room up to 10 + 90 + 12 = 112, which is 42 past the
    // frame's right edge. The offset follows back by exactly the cell the cursor moved.
    EXPECT_EQ(42, e->getScrollX());
    takeLog();
    e->draw();
    // The whole text is drawn moved by the offset: the left edge is 10 - 42 = -32 and the right
    // one 96 further, 64.
    EXPECT_EQ("text 'abcdefghijklmnop' (-32,20)-(64,50) " + testsupport::guiColorText(Skin->getColor(EGDC_BUTTON_TEXT)) +
                  " v",
              takeLog().front());
    press({key(36)});
    EXPECT_EQ(0, e->getScrollX());

    // Five lines of 10 in a frame 30 high.
    CGUIEditBox* m = editBox(nullptr, rect<s32>(10, 100, 110, 130));
    m->setMultiLine(true);
    m->setTextAlignment(EGUIA_UPPERLEFT, EGUIA_UPPERLEFT);
    m->setText(L"a\nb\nc\nd\ne");
    Env->setFocus(m);
    press({ctrl(35)});
    // The five lines are 50 high and the frame shows 30, so the last line is fully in view at an
    // offset of 20.
    EXPECT_EQ(20, m->getScrollY());
    press({ctrl(36)});
    EXPECT_EQ(0, m->getScrollY());

    // setText clears the horizontal offset and keeps the vertical one.
    press({ctrl(35)});
    m->setText(L"x\ny\nz\nw\nv");
    EXPECT_EQ(20, m->getScrollY());
    EXPECT_EQ(0, m->getScrollX());
    EXPECT_EQ(0, m->getCursorIndex());
}

// The width is that of the widest line with its break's cell, "cdef " at 5 × 6 = 30, and the
// height is three lines of 10. A single-line box reports its own height instead, 80 - 20 = 60.
TEST_F(EditBoxLayoutTest, TextDimension)
{
    CGUIEditBox* e = editBox(nullptr);
    e->setMultiLine(true);
    e->setText(L"ab\ncdef\ng");
    EXPECT_EQ(core::dimension2d<s32>(30, 30), e->getTextDimension());
    CGUIEditBox* single = editBox(L"abc");
    EXPECT_EQ(core::dimension2d<s32>(18, 60), single->getTextDimension());
}

class EditBoxDrawTest : public EditBoxEnvironmentTest
{
protected:
    // Gives a skin colour in the log's notation, so the expected lines name a colour's role and
    // not its value.
    std::string colour(EGUI_DEFAULT_COLOR c) const { return testsupport::guiColorText(Skin->getColor(c)); }
};

TEST_F(EditBoxDrawTest, SelectionHighlightPerLineAndBlinkingCursor)
{
    CGUIEditBox* e = editBox(nullptr);
    e->setMultiLine(true);
    e->setTextAlignment(EGUIA_UPPERLEFT, EGUIA_UPPERLEFT);
    e->setText(L"ab\ncd\nef");
    Env->setFocus(e);
    // The selection covers part of the first line, the whole second and part of the third, so each
    // way of cutting the bar to a line comes up once.
    e->setCursor(7, 1, 7);
    takeLog();
    e->draw();
    const std::string ink = colour(EGDC_BUTTON_TEXT);
    const std::string bar = colour(EGDC_HIGH_LIGHT);
    const std::string lit = colour(EGDC_HIGH_LIGHT_TEXT);
    const std::string clip = " clip (10,20)-(110,80)";
    // Each line is drawn in full, then the bar over its selected part, then that part again in the
    // highlight's text colour; another order would hide the text under the bar. In the first line
    // the selection starts one cell in, at 10 + 6 = 16, and runs to the end of the break's cell at
    // 28.
    EXPECT_EQ((Lines{"text 'ab ' (10,20)-(28,30) " + ink + " v", "fill " + bar + " (16,20)-(28,30)" + clip,
                     "text 'b ' (16,20)-(28,30) " + lit + " v", "text 'cd ' (10,30)-(28,40) " + ink + " v",
                     "fill " + bar + " (10,30)-(28,40)" + clip, "text 'cd ' (10,30)-(28,40) " + lit + " v",
                     "text 'ef' (10,40)-(22,50) " + ink + " v", "fill " + bar + " (10,40)-(16,50)" + clip,
                     "text 'e' (10,40)-(16,50) " + lit + " v", "text '_' (16,40)-(22,50) " + ink + " v"}),
              takeLog());

    // 350 ms shown, 350 hidden, on the engine timer.
    const struct
    {
        u32 now;
        bool shown;
    } blink[] = {{349, true}, {350, false}, {699, false}, {700, true}, {1049, true}};
    for (const auto& b : blink)
    {
        os::Timer::setTime(b.now);
        e->draw();
        const Lines got = takeLog();
        // The cursor is drawn last, so the final entry decides; rfind from position 0 tests for a
        // prefix, and the check for an empty log guards back().
        EXPECT_EQ(b.shown, !got.empty() && got.back().rfind("text '_'", 0) == 0) << "at " << b.now;
    }

    // Without the focus: neither highlight nor cursor.
    os::Timer::setTime(0);
    Env->setFocus(nullptr);
    // Losing the focus cleared the selection, so it is set again. With the time at 0, in the shown
    // phase, a missing bar and cursor can then be due to the missing focus alone.
    e->setCursor(7, 1, 7);
    takeLog();
    e->draw();
    EXPECT_EQ(3u, takeLog().size());
}

TEST_F(EditBoxDrawTest, BorderColoursAndDisabledText)
{
    CGUIEditBox* e = editBox(L"ab", rect<s32>(10, 20, 110, 50), true);
    Driver->Calls.clear();
    takeLog();
    e->draw();
    ASSERT_FALSE(Driver->Calls.empty());
    // The sunken pane is filled with the skin's "Window" colour.
    bool windowFill = false;
    for (const std::string& call : Driver->Calls)
        windowFill = windowFill || call.find(colour(EGDC_WINDOW)) != std::string::npos;
    EXPECT_TRUE(windowFill);
    // Single line: as tall as the element, centred in the frame; being
    // taller than the bordered frame, it scrolls up by what it overhangs
    // the frame's bottom.
    const s32 dx = Skin->getSize(EGDS_TEXT_DISTANCE_X) + 1;
    const s32 dy = Skin->getSize(EGDS_TEXT_DISTANCE_Y) + 1;
    // The text is as tall as the box and centred, so it spans 20 to 50, while the frame ends at 50
    // - dy. The overhang of dy is scrolled away, which puts the top at 20 - dy.
    const s32 top = 20 - dy;
    EXPECT_EQ("text 'ab' " + testsupport::guiRectText(rect<s32>(10 + dx, top, 10 + dx + 12, top + 30)) + " " +
                  colour(EGDC_BUTTON_TEXT) + " v",
              takeLog().front());

    e->setEnabled(false);
    e->draw();
    EXPECT_NE(std::string::npos, takeLog().front().find(colour(EGDC_GRAY_TEXT)));
    // The gray comes from the box being disabled and not from an override colour, which stays off.
    EXPECT_FALSE(e->isOverrideColorEnabled());

    e->setEnabled(true);
    // Setting the colour also puts it to use; no separate call enables it before the draw.
    e->setOverrideColor(video::SColor::fromA8R8G8B8(0xFF123456));
    e->draw();
    EXPECT_NE(std::string::npos, takeLog().front().find("0xFF123456"));

    // An empty text draws nothing but the cursor.
    CGUIEditBox* empty = editBox(L"", rect<s32>(10, 60, 110, 90));
    Env->setFocus(empty);
    takeLog();
    empty->draw();
    // The cursor's rectangle runs from the cursor to the right end of its line, and with no text
    // both lie at 10, so it has no width.
    EXPECT_EQ((Lines{"text '_' (10,60)-(10,90) " + colour(EGDC_BUTTON_TEXT) + " v"}), takeLog());

    // Without a skin nothing at all.
    Env->setSkin(nullptr);
    Driver->Calls.clear();
    e->draw();
    EXPECT_TRUE(takeLog().empty());
    EXPECT_TRUE(Driver->Calls.empty());
}

TEST_F(EditBoxDrawTest, PasswordMaskAsLongAsTheTextWithTheCursorOnIt)
{
    CGUIEditBox* e = editBox(nullptr);
    e->setMultiLine(true);
    e->setWordWrap(true);
    e->setPasswordBox(true, L'-');
    // Both modes were on before the mask was set, so this shows the mask switching them off and
    // not just their defaults.
    EXPECT_FALSE(e->isMultiLineEnabled());
    EXPECT_FALSE(e->isWordWrapEnabled());
    EXPECT_EQ(L'-', e->getPasswordChar());
    e->setText(L"secret");
    Env->setFocus(e);
    press({key(35)});
    takeLog();
    e->draw();
    // The mask's cells are 4 wide: the cursor stands after 6 × 4.
    const std::string ink = colour(EGDC_BUTTON_TEXT);
    // The mask's rectangle keeps the width of the real text, 6 × 6 = 36 from 10 to 46, while the
    // cursor goes by the mask's cells and stands at 10 + 24 = 34.
    EXPECT_EQ((Lines{"text '------' (10,20)-(46,80) " + ink + " v", "text '_' (34,20)-(46,80) " + ink + " v"}),
              takeLog());
    EXPECT_STREQ(L"secret", e->getText());

    // Typing goes into the real text; the mask follows.
    press({typed(L'x')});
    e->draw();
    EXPECT_EQ("text '-------' (10,20)-(52,80) " + ink + " v", takeLog().front());
    EXPECT_STREQ(L"secretx", e->getText());

    // Copy and cut refuse a password.
    press({ctrl(65), ctrl(67), ctrl(88)});
    // Ctrl+A had selected the whole text, so the clipboard stays empty because of the mask and not
    // for want of a selection.
    EXPECT_FALSE(Clipboard->holding());
    EXPECT_STREQ(L"secretx", e->getText());

    // Turning the mask off keeps its character.
    e->setPasswordBox(false, L'#');
    EXPECT_FALSE(e->isPasswordBox());
    EXPECT_EQ(L'-', e->getPasswordChar());
}

// Password on, off and multi-line without a re-break left line starts
// without lines: drawing and the line keys must stay inside the text.
TEST_F(EditBoxDrawTest, LinesDroppedByThePasswordModeAreNeverIndexed)
{
    CGUIEditBox* e = editBox(nullptr);
    e->setMultiLine(true);
    e->setText(L"ab\ncd");
    e->setPasswordBox(true);
    EXPECT_TRUE(e->getBrokenLineStarts().empty());
    e->setPasswordBox(false);
    // Back in multi-line mode, but with nothing that breaks the text again, so the draws and keys
    // below meet a box that has no lines.
    e->setMultiLine(true);
    Env->setFocus(e);
    e->draw();
    EXPECT_TRUE(press({key(35), key(36), key(38), key(40), key(35), key(8)}));
    e->draw();
    post(testsupport::guiClick(100, 70));
    e->draw();
    const s32 length = static_cast<s32>(std::wcslen(e->getText()));
    EXPECT_GE(e->getCursorIndex(), 0);
    EXPECT_LE(e->getCursorIndex(), length);
    // The last two keys are End and Backspace, so exactly the final "d" is gone, wherever the line
    // keys before them had put the cursor.
    EXPECT_EQ("ab/c", narrow(e->getText()));
}

// Without an override font and a skin font the layout has nothing to
// measure with: input still edits the text, and nothing is drawn but the
// children.
TEST_F(EditBoxLayoutTest, WithoutAFont)
{
    Skin->setFont(nullptr);
    CGUIEditBox* e = editBox(L"ab\ncd");
    e->setMultiLine(true);
    e->setWordWrap(true);
    EXPECT_TRUE(lines(e).empty());
    Env->setFocus(e);
    EXPECT_TRUE(press({key(35), key(38), key(40), typed(L'x'), key(37, true), key(8)}));
    post(testsupport::guiClick(30, 30));
    // The keys cancel out: "x" is typed, Shift+Left selects it and Backspace removes it, which
    // leaves the text as it was.
    EXPECT_EQ("ab/cd", narrow(e->getText()));
    EXPECT_GE(e->getCursorIndex(), 0);
    EXPECT_LE(e->getCursorIndex(), 5);
    takeLog();
    e->draw();
    EXPECT_TRUE(takeLog().empty());
    // The value is not checked; the call only has to return with no font to measure by.
    e->getTextDimension();
}

TEST_F(EditBoxLayoutTest, SetMaxCutsAndKeepsTheMarksInside)
{
    CGUIEditBox* e = editBox(nullptr);
    e->setMultiLine(true);
    e->setText(L"abc\ndefgh");
    Env->setFocus(e);
    // Puts the cursor at the end, 9, and selects two characters backwards, so that all the marks
    // lie beyond the coming limit.
    press({ctrl(35), key(37, true), key(37, true)});
    EXPECT_EQ("cursor 7 selection 9..7", marks(e));
    e->setMax(5);
    EXPECT_EQ(5u, e->getMax());
    EXPECT_EQ("abc/d", narrow(e->getText()));
    // Marks past the new length are pulled back to it, so 9 and 7 both become 5 and the selection
    // is empty.
    EXPECT_EQ("cursor 5 selection 5..5", marks(e));
    EXPECT_EQ((Lines{"abc @0", "d@4"}), lines(e));
    takeLog();
    e->draw();
    for (const std::string& line : takeLog())
        EXPECT_EQ(std::string::npos, line.find("defgh")) << line;

    // 0 lifts the limit; a limit above the length cuts nothing.
    e->setMax(0);
    e->setMax(50);
    // The characters cut earlier are gone for good; raising or lifting the limit does not bring
    // them back.
    EXPECT_EQ("abc/d", narrow(e->getText()));
}

TEST_F(EditBoxLayoutTest, AttributesRoundTrip)
{
    CGUIEditBox* e = editBox(L"abc");
    // The values set here differ from a new box's defaults, so the copy can only have them by
    // reading them.
    e->setOverrideColor(video::SColor::fromA8R8G8B8(0xFF445566));
    e->setMax(20);
    e->setWordWrap(true);
    e->setMultiLine(true);
    e->setAutoScroll(false);
    e->setTextAlignment(EGUIA_CENTER, EGUIA_LOWERRIGHT);

    io::CAttributes* out = DUZ_NEW io::CAttributes();
    e->serializeAttributes(out);
    // Own attributes come first.
    EXPECT_STREQ("OverrideColorEnabled", out->getAttributeName(0));
    EXPECT_STREQ("VTextAlign", out->getAttributeName(9));
    // The box's own ten attributes take places 0 to 9, and the inherited ones follow from 10 on.
    EXPECT_STREQ("Id", out->getAttributeName(10));
    EXPECT_STREQ(L"*", out->getAttributeAsStringW("PasswordChar").c_str());
    EXPECT_STREQ("center", out->getAttributeAsEnumeration("HTextAlign"));

    CGUIEditBox* copy = editBox(L"");
    copy->deserializeAttributes(out);
    EXPECT_TRUE(copy->isOverrideColorEnabled());
    EXPECT_EQ(video::SColor::fromA8R8G8B8(0xFF445566), copy->getOverrideColor());
    EXPECT_EQ(20u, copy->getMax());
    EXPECT_TRUE(copy->isWordWrapEnabled());
    EXPECT_TRUE(copy->isMultiLineEnabled());
    EXPECT_FALSE(copy->isAutoScrollEnabled());
    EXPECT_FALSE(copy->isPasswordBox());
    EXPECT_EQ(EGUIA_CENTER, copy->getHTextAlign());
    EXPECT_EQ(EGUIA_LOWERRIGHT, copy->getVTextAlign());
    EXPECT_STREQ(L"abc", copy->getText());

    // A password is not written in clear; its mask is.
    e->setPasswordBox(true, L'#');
    io::CAttributes* secret = DUZ_NEW io::CAttributes();
    e->serializeAttributes(secret);
    // Only the written caption is blank; the box itself keeps its text.
    EXPECT_STREQ(L"", secret->getAttributeAsStringW("Caption").c_str());
    EXPECT_STREQ(L"abc", e->getText());
    copy->deserializeAttributes(secret);
    EXPECT_TRUE(copy->isPasswordBox());
    EXPECT_EQ(L'#', copy->getPasswordChar());

    // Missing values: the container's defaults, "*" and "upperLeft".
    io::CAttributes* empty = DUZ_NEW io::CAttributes();
    copy->deserializeAttributes(empty);
    EXPECT_FALSE(copy->isOverrideColorEnabled());
    EXPECT_EQ(video::SColor::fromA8R8G8B8(0), copy->getOverrideColor());
    EXPECT_EQ(EGUIA_UPPERLEFT, copy->getVTextAlign());
    EXPECT_FALSE(copy->isPasswordBox());
    // The missing mask character reads as "*", but the missing flag turns the mask off, and
    // turning it off leaves the character alone, so "#" from the previous read stays.
    EXPECT_EQ(L'#', copy->getPasswordChar());
    empty->drop();
    secret->drop();
    out->drop();
}

TEST_F(EditBoxLayoutTest, FactoryMakesEditAndSpinBoxes)
{
    IGUIElementFactory* factory = Env->getDefaultGUIElementFactory();
    IGUIElement* parent = probe("p", rect<s32>(0, 0, 200, 200));
    IGUIElement* edit = factory->addGUIElement("editBox", parent);
    // Stops the test here on null, as the lines below use the pointer.
    ASSERT_NE(nullptr, edit);
    EXPECT_EQ(EGUIET_EDIT_BOX, edit->getType());
    EXPECT_EQ(parent, edit->getParent());
    EXPECT_EQ(rect<s32>(0, 0, 100, 100), edit->getRelativePosition());
    EXPECT_TRUE(static_cast<CGUIEditBox*>(edit)->isDrawingBorder());
    EXPECT_STREQ(L"", edit->getText());

    // Made through the environment and without a parent, which places it under the root; the edit
    // box above came from the factory directly.
    IGUIElement* spin = Env->addGUIElement("spinBox");
    ASSERT_NE(nullptr, spin);
    EXPECT_EQ(EGUIET_SPIN_BOX, spin->getType());
    EXPECT_EQ(Env->getRootGUIElement(), spin->getParent());
    EXPECT_STREQ(L"0.0", spin->getText());
    EXPECT_EQ(-1, spin->getID());
}

} // namespace
} // namespace guitest
