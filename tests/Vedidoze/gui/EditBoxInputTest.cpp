// The edit box's input, posted through the environment as the device posts
// it: cursor keys and selections, editing, typing against the limit, copy,
// cut and paste on a clipboard that keeps its text and on the platform's,
// return, what is passed on, and selecting with the mouse.
#include "EditBoxFixtures.h"

#include "os/COSOperator.h"

#include <cwchar>
#include <string>

namespace guitest
{
namespace
{

using core::rect;
using Lines = std::vector<std::string>;

// Adds nothing to its base and gives these tests a suite name of their own. GoogleTest builds the
// fixture anew for each test, so focus, clipboard and log do not carry over from one test to the
// next; inside a table test they do, and its loop has to reset them.
class EditBoxInputTest : public EditBoxEnvironmentTest
{
};

// Each row puts a fresh box into a known state, posts its keys and compares text and marks. The
// selection's start is the fixed end and its end moves with the cursor, so a selection made
// leftwards reads backwards: Shift+Left from 2 gives 2..1. "0..0" is how a cleared selection
// shows.
TEST_F(EditBoxInputTest, KeySequences)
{
    const struct
    {
        const char* what;
        const wchar_t* text;
        bool multiLine;
        // 0 sets no limit. With a limit of 3, "ab" still takes "c" but refuses the "d" typed after
        // it.
        u32 maxChars;
        // Handed to setCursor in this order; an equal start and end select nothing.
        s32 cursor, selectionStart, selectionEnd;
        // Null empties the clipboard for the row instead of leaving it as it was.
        const char* clipboard;
        // The codes are 8 Backspace, 13 Return, 35 End, 36 Home, 37 to 40 Left, Up, Right and
        // Down, 46 Delete, and with Control the letters' own codes. For Up from index 15 in
        // "abcd\n0123456789xy": the second line starts at 5, so the column is 10; the line above
        // has five characters with its break, so the cursor stops at 4, in front of the break.
        std::vector<EditKey> keys;
        // In the form narrow() gives, where a line feed reads as "/", so that both fit into plain
        // string literals.
        const char* wantText;
        const char* wantMarks;
    } cases[] = {
        {"Shift+Right from 2", L"abcdef", false, 0, 2, 0, 0, nullptr, {key(39, true)}, "abcdef",
         "cursor 3 selection 2..3"},
        {"Shift+Right twice from 2", L"abcdef", false, 0, 2, 0, 0, nullptr, {key(39, true), key(39, true)}, "abcdef",
         "cursor 4 selection 2..4"},
        {"Shift+Left from 2", L"abcdef", false, 0, 2, 0, 0, nullptr, {key(37, true)}, "abcdef",
         "cursor 1 selection 2..1"},
        {"Shift+Right at the end", L"ab", false, 0, 2, 0, 0, nullptr, {key(39, true)}, "ab", "cursor 2 selection 0..0"},
        {"Ctrl+A keeps the cursor", L"abcdef", false, 0, 3, 0, 0, nullptr, {ctrl(65)}, "abcdef",
         "cursor 3 selection 0..6"},
        {"Ctrl+A then Shift+Left", L"abcdef", false, 0, 3, 0, 0, nullptr, {ctrl(65), key(37, true)}, "abcdef",
         "cursor 2 selection 0..2"},
        {"Left and Right clear the selection", L"abc", false, 0, 2, 0, 2, nullptr, {key(37)}, "abc",
         "cursor 1 selection 0..0"},
        {"Shift+Home", L"abcdef", false, 0, 3, 0, 0, nullptr, {key(36, true)}, "abcdef", "cursor 0 selection 3..0"},
        {"Ctrl+Shift+Home", L"abcdef", false, 0, 3, 0, 0, nullptr, {ctrl(36, true)}, "abcdef",
         "cursor 0 selection 0..3"},
        {"Ctrl+Shift+End", L"abcdef", false, 0, 3, 0, 0, nullptr, {ctrl(35, true)}, "abcdef",
         "cursor 6 selection 3..6"},
        {"End stops before a line's break", L"ab\ncd\nef", true, 0, 4, 0, 0, nullptr, {key(35)}, "ab/cd/ef",
         "cursor 5 selection 0..0"},
        {"Home goes to the line's start", L"ab\ncd\nef", true, 0, 4, 0, 0, nullptr, {key(36)}, "ab/cd/ef",
         "cursor 3 selection 0..0"},
        {"End on the last line", L"ab\ncd\nef", true, 0, 7, 0, 0, nullptr, {key(35)}, "ab/cd/ef",
         "cursor 8 selection 0..0"},
        {"Shift+End on a broken line", L"ab\ncd\nef", true, 0, 3, 0, 0, nullptr, {key(35, true)}, "ab/cd/ef",
         "cursor 5 selection 3..5"},
        {"Up from column 10 onto a line of 5", L"abcd\n0123456789xy", true, 0, 15, 0, 0, nullptr, {key(38)},
         "abcd/0123456789xy", "cursor 4 selection 0..0"},
        {"Up from column 5 onto a line of 5", L"abcd\n0123456789xy", true, 0, 10, 0, 0, nullptr, {key(38)},
         "abcd/0123456789xy", "cursor 5 selection 0..0"},
        {"Down keeps the column", L"abcd\n0123456789xy", true, 0, 2, 0, 0, nullptr, {key(40)}, "abcd/0123456789xy",
         "cursor 7 selection 0..0"},
        {"Shift+Up selects from the cursor", L"abcd\n0123456789xy", true, 0, 15, 0, 0, nullptr, {key(38, true)},
         "abcd/0123456789xy", "cursor 4 selection 15..4"},
        {"Up on the first line stays", L"ab\ncd", true, 0, 1, 0, 0, nullptr, {key(38)}, "ab/cd",
         "cursor 1 selection 0..0"},
        {"Down onto an empty last line", L"ab\n", true, 0, 2, 0, 0, nullptr, {key(40)}, "ab/",
         "cursor 3 selection 0..0"},
        {"Backspace at 0", L"abc", false, 0, 0, 0, 0, nullptr, {key(8)}, "abc", "cursor 0 selection 0..0"},
        {"Backspace at the end", L"abc", false, 0, 3, 0, 0, nullptr, {key(8)}, "ab", "cursor 2 selection 0..0"},
        {"Backspace over a selection", L"abc", false, 0, 2, 1, 2, nullptr, {key(8)}, "ac", "cursor 1 selection 0..0"},
        {"Backspace in an empty text", L"", false, 0, 0, 0, 0, nullptr, {key(8)}, "", "cursor 0 selection 0..0"},
        {"Delete at 0", L"abc", false, 0, 0, 0, 0, nullptr, {key(46)}, "bc", "cursor 0 selection 0..0"},
        {"Delete at the end", L"abc", false, 0, 3, 0, 0, nullptr, {key(46)}, "abc", "cursor 3 selection 0..0"},
        {"Delete over a backward selection", L"abc", false, 0, 1, 2, 1, nullptr, {key(46)}, "ac",
         "cursor 1 selection 0..0"},
        {"typing inserts at the cursor", L"ab", false, 0, 1, 0, 0, nullptr, {typed(L'x')}, "axb",
         "cursor 2 selection 0..0"},
        {"typing replaces the selection", L"abc", false, 0, 3, 0, 2, nullptr, {typed(L'y')}, "yc",
         "cursor 1 selection 0..0"},
        {"typing up to the limit", L"ab", false, 3, 2, 0, 0, nullptr, {typed(L'c'), typed(L'd')}, "abc",
         "cursor 3 selection 0..0"},
        {"typing over a full selection at the limit is refused", L"abc", false, 3, 3, 0, 3, nullptr, {typed(L'x')},
         "abc", "cursor 3 selection 0..3"},
        {"pasting over a full selection at the limit", L"abc", false, 3, 3, 0, 3, "d", {ctrl(86)}, "d",
         "cursor 1 selection 0..0"},
        {"pasting past the limit keeps the text", L"ab", false, 3, 2, 0, 0, "cd", {ctrl(86)}, "ab",
         "cursor 2 selection 0..0"},
        {"pasting at the cursor", L"ab", false, 0, 1, 0, 0, "XY", {ctrl(86)}, "aXYb", "cursor 3 selection 0..0"},
        {"pasting an empty clipboard clears the selection", L"abc", false, 0, 1, 1, 2, nullptr, {ctrl(86)}, "abc",
         "cursor 1 selection 0..0"},
        {"cut", L"abcdef", false, 0, 4, 1, 4, nullptr, {ctrl(88)}, "aef", "cursor 1 selection 0..0"},
        {"copy", L"abcdef", false, 0, 4, 4, 1, nullptr, {ctrl(67)}, "abcdef", "cursor 4 selection 4..1"},
        {"return in a multi-line box breaks the line", L"ab", true, 0, 1, 0, 0, nullptr, {key(13)}, "a/b",
         "cursor 2 selection 0..0"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CGUIEditBox* e = editBox(nullptr);
        // The mode is set ahead of the text because setText breaks the lines by the mode in force,
        // while setMultiLine alone does not break them again. The other way round, the rows with
        // Home, End, Up and Down would have no lines to work on.
        e->setMultiLine(c.multiLine);
        e->setText(c.text);
        // No row has a text longer than its limit, so setMax cuts nothing here and the limit is
        // met by the keys alone.
        e->setMax(c.maxChars);
        // The clipboard outlives the row. Without the reset the row that pastes an empty clipboard
        // would get the "XY" held for the row before it.
        if (c.clipboard)
            Clipboard->hold(c.clipboard);
        else
            Clipboard->clear();
        Env->setFocus(e);
        // Comes last of the preparations: setText puts the cursor back to 0, and a change of focus
        // can clear the selection.
        e->setCursor(c.cursor, c.selectionStart, c.selectionEnd);
        // The box has to use each key going down even when the key changes nothing, as with
        // Backspace at 0 or a character refused at the limit; otherwise the key would go on to the
        // parent.
        EXPECT_TRUE(press(c.keys));
        EXPECT_EQ(c.wantText, narrow(e->getText()));
        EXPECT_EQ(c.wantMarks, marks(e));
        // Focus and box are both given up at the end of the row, so the next box takes the focus
        // from nobody and is alone in the tree.
        Env->setFocus(nullptr);
        e->remove();
    }
}

// Follows one text through copy, cut and paste, each step starting from what the step before left
// in the box and on the clipboard.
TEST_F(EditBoxInputTest, CopyAndCutOnTheKeepingClipboard)
{
    CGUIEditBox* e = editBox(L"abcdef");
    Env->setFocus(e);
    e->setCursor(4, 1, 4);
    press({ctrl(67)});
    EXPECT_EQ("bcd", Clipboard->held());
    // A backward selection, start 6 and end 4: the cut still delivers the characters in text
    // order, "ef" and not "fe".
    e->setCursor(6, 6, 4);
    press({ctrl(88)});
    EXPECT_EQ("ef", Clipboard->held());
    EXPECT_STREQ(L"abcd", e->getText());
    // The cut left the cursor at 4, where the selection began, so pasting there restores the text
    // without moving the cursor first.
    press({ctrl(86)});
    EXPECT_STREQ(L"abcdef", e->getText());
    // Nothing selected: nothing copied.
    const int copies = Clipboard->copies();
    // The paste cleared the selection, so both keys find nothing to take. Counting the copies also
    // catches a write of an empty or equal text, which a look at the held text could miss.
    press({ctrl(67), ctrl(88)});
    EXPECT_EQ(copies, Clipboard->copies());
}

// The clipboard holds UTF-8: characters beyond one byte go out whole and
// come back as themselves; bytes that form no character are dropped.
TEST_F(EditBoxInputTest, ClipboardTextIsUTF8BothWays)
{
    const struct
    {
        const char* what;
        const wchar_t* text;
        // The expected bytes are written out, so the encoding is checked against fixed values and
        // not against the box's own way back.
        const char* held;
    } copies[] = {
        {"Latin-1", L"\u00e9t\u00e9", "\xC3\xA9t\xC3\xA9"},
        {"three bytes", L"a\u4e2d", "a\xE4\xB8\xAD"},
        {"four bytes", L"\U0001F600", "\xF0\x9F\x98\x80"},
    };
    for (const auto& c : copies)
    {
        SCOPED_TRACE(c.what);
        CGUIEditBox* e = editBox(c.text);
        Env->setFocus(e);
        // The length is measured because wchar_t differs between platforms: the four-byte
        // character is one unit where wchar_t has 32 bits and a surrogate pair of two where it has
        // 16. The cursor and the selection count these units.
        e->setCursor(0, 0, static_cast<s32>(std::wcslen(c.text)));
        press({ctrl(67)});
        EXPECT_EQ(c.held, Clipboard->held());
        // Pasted back at the end, the text doubles.
        e->setCursor(static_cast<s32>(std::wcslen(c.text)), 0, 0);
        press({ctrl(86)});
        EXPECT_EQ(std::wstring(c.text) + c.text, std::wstring(e->getText()));
        EXPECT_EQ(2 * static_cast<s32>(std::wcslen(c.text)), e->getCursorIndex());
        Env->setFocus(nullptr);
        e->remove();
    }

    CGUIEditBox* e = editBox(L"");
    Env->setFocus(e);
    // The byte after "a" can only continue a character and the one after "b" starts a two-byte
    // character that never ends, so both go. The literal is in two pieces because "b" is a
    // hexadecimal digit and would otherwise be read as part of the escape.
    Clipboard->hold("a\xA9" "b\xC3");
    press({ctrl(86)});
    EXPECT_STREQ(L"ab", e->getText());
}

// The platform's clipboard keeps nothing: a cut must not lose the text, and
// a paste only clears the selection.
TEST_F(EditBoxInputTest, ThePlatformClipboardLosesNoText)
{
    COSOperator* op = DUZ_NEW COSOperator("test");
    // A second environment with a focus of its own, sharing the fixture's driver and skin. The
    // keys are therefore posted to env directly; press() would send them to the fixture's
    // environment.
    CGUIEnvironment* env = DUZ_NEW CGUIEnvironment(nullptr, Driver, op);
    env->setSkin(Skin);
    CGUIEditBox* e = static_cast<CGUIEditBox*>(env->addEditBox(L"abcdef", rect<s32>(10, 20, 110, 80)));
    env->setFocus(e);
    e->setCursor(4, 1, 4);
    EXPECT_TRUE(testsupport::postGUIEvents(env, testsupport::guiKeyStroke(88, 0, false, true)));
    EXPECT_STREQ(L"abcdef", e->getText());
    // The refused cut leaves the selection standing as well, so the user can go on with it.
    EXPECT_EQ("cursor 4 selection 1..4", marks(e));
    EXPECT_TRUE(testsupport::postGUIEvents(env, testsupport::guiKeyStroke(86, 0, false, true)));
    EXPECT_STREQ(L"abcdef", e->getText());
    // The paste counts as used and keeps the cursor at 4, though it had nothing to insert.
    EXPECT_EQ("cursor 4 selection 0..0", marks(e));
    env->drop();
    op->drop();
}

TEST_F(EditBoxInputTest, ReturnInOneLineTellsTheParentOnce)
{
    CGUIEditBox* e = editBox(L"ab");
    Env->setFocus(e);
    // Throws away what was logged while the box was made and focused, so the next comparison sees
    // the key alone.
    takeLog();
    EXPECT_TRUE(press({key(13)}));
    // press() posts the key down and up, so a single entry also shows that the release sends no
    // second notice.
    EXPECT_EQ((Lines{"EditBoxReturn box"}), takeLog());
    EXPECT_STREQ(L"ab", e->getText());

    // Without a parent the key is still absorbed.
    e->grab();
    // The reference taken just before keeps the box alive once its parent lets go of it; the drop
    // at the end gives that reference back.
    e->remove();
    SEvent down = testsupport::guiKeyStroke(13, 0).front();
    // Handed straight to the box, which is no longer in the tree the environment posts to.
    EXPECT_TRUE(e->OnEvent(down));
    e->drop();
}

TEST_F(EditBoxInputTest, ReleasesAndUnhandledKeysArePassedOn)
{
    ProbeElement* p = probe("p", rect<s32>(0, 0, 200, 200));
    CGUIEditBox* e = editBox(L"abc", rect<s32>(10, 20, 110, 80), false, p);
    Env->setFocus(e);
    takeLog();
    // Up and Down are among the keys passed on because this box has a single line; in a multi-line
    // box they are used even where the cursor cannot move.
    press({key(27), key(16), key(112), key(135), ctrl(66), key(38), key(40)});
    EXPECT_EQ((Lines{"p key 27 down", "p key 27 up", "p key 16 down", "p key 16 up", "p key 112 down",
                     "p key 112 up", "p key 135 down", "p key 135 up", "p key 66 down", "p key 66 up",
                     "p key 38 down", "p key 38 up", "p key 40 down", "p key 40 up"}),
              takeLog());
    EXPECT_STREQ(L"abc", e->getText());

    // A disabled box types nothing and passes everything on.
    e->setEnabled(false);
    press({typed(L'x')});
    // The parent sees code 88 because typed() puts "x" on its letter key: 23 places after "a",
    // plus 65.
    EXPECT_EQ((Lines{"p key 88 down", "p key 88 up"}), takeLog());
    EXPECT_STREQ(L"abc", e->getText());
}

TEST_F(EditBoxInputTest, BlinkRestartsOnEditingAndMovingKeysOnly)
{
    CGUIEditBox* e = editBox(L"ab\ncd");
    e->setMultiLine(true);
    // Set again on purpose: switching to multi-line left the box without lines, and this second
    // setText breaks them.
    e->setText(L"ab\ncd");
    Env->setFocus(e);
    const struct
    {
        EditKey k;
        bool restarts;
    } cases[] = {{key(8), true},   {typed(L'q'), true}, {key(37), true},  {key(39), true}, {key(36), true},
                 {key(35), true},  {key(46), true},     {key(38), false}, {key(40), false}, {ctrl(65), false},
                 {ctrl(36), false}};
    // The clock moves on by 100 before each key, so a restart shows as the new time and a missing
    // one as the older start read beforehand.
    u32 now = 1000;
    for (const auto& c : cases)
    {
        const u32 before = e->getCursorBlinkStart();
        now += 100;
        os::Timer::setTime(now);
        press({c.k});
        // Backspace comes first, with the cursor at 0 and nothing to delete, and still restarts
        // the blink: the key decides, not a change of the text.
        EXPECT_EQ(c.restarts ? now : before, e->getCursorBlinkStart()) << "key " << c.k.Key;
    }
}

TEST_F(EditBoxInputTest, SelectingByMouseDrag)
{
    ProbeElement* p = probe("p", rect<s32>(0, 0, 200, 200));
    CGUIEditBox* e = editBox(L"abcdef", rect<s32>(10, 20, 110, 80), false, p);
    takeLog();
    // Cells of 6 from x = 10; a point maps to the cell 3 pixels right of it.
    post(testsupport::guiMousePress(16, 50));
    EXPECT_TRUE(Env->hasFocus(e));
    EXPECT_EQ("cursor 1 selection 1..1", marks(e));
    EXPECT_TRUE(e->isMouseSelecting());
    EXPECT_TRUE(post(testsupport::guiMouseMove(28, 60)));
    // x = 28 lies 18 pixels into the text, 21 with the 3 added, which falls into the cell from 18
    // to 24, index 3. The start stays at 1, where the button went down.
    EXPECT_EQ("cursor 3 selection 1..3", marks(e));
    post(testsupport::guiMouseRelease(40, 60));
    // The release moves the end once more before the selecting stops: x = 40 gives 30 + 3 = 33, in
    // the cell from 30 to 36, index 5.
    EXPECT_EQ("cursor 5 selection 1..5", marks(e));
    EXPECT_FALSE(e->isMouseSelecting());

    // No selection under way: a move goes to the parent.
    takeLog();
    post(testsupport::guiMouseMove(20, 60));
    EXPECT_EQ((Lines{"p move"}), takeLog());
    EXPECT_EQ("cursor 5 selection 1..5", marks(e));

    // Losing the focus clears the selection.
    Env->setFocus(nullptr);
    // Only the selection goes; the cursor keeps its place for when the focus returns.
    EXPECT_EQ("cursor 5 selection 0..0", marks(e));

    // A press right of the text while focused puts the cursor at its end.
    Env->setFocus(e);
    post(testsupport::guiClick(100, 30));
    // The font answers -1 right of the text, which the box turns into the text's length, 6. Start
    // and end are equal, so the click selects nothing.
    EXPECT_EQ("cursor 6 selection 6..6", marks(e));
}

} // namespace
} // namespace guitest
