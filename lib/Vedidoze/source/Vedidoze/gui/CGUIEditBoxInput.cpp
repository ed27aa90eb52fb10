// The edit box's input: selecting with the mouse, the keys that move the
// cursor and edit the text, typing, and copy, cut and paste through the OS
// operator's clipboard.
#include "gui/CGUIEditBox.h"

#include "core/Encoding.h"
#include "gui/EGUIEventTypes.h"
#include "gui/GUIElementHold.h"
#include "gui/IGUIEnvironment.h"
#include "os/IOSOperator.h"

#include <cstring>

namespace duz
{
namespace gui
{

namespace
{

// Key codes the edit box acts on.
enum EEditBoxKey
{
    // The values are compared with KeyInput.Key in processKey. Letter codes matter on the Control
    // path; without Control those keys reach the default case and type their Char.
    EditKeyBackspace = 8,
    EditKeyTab = 9,
    EditKeyReturn = 13,
    EditKeyShift = 16,
    EditKeyEscape = 27,
    EditKeyEnd = 35,
    EditKeyHome = 36,
    EditKeyLeft = 37,
    EditKeyUp = 38,
    EditKeyRight = 39,
    EditKeyDown = 40,
    EditKeyDelete = 46,
    EditKeyA = 65,
    EditKeyC = 67,
    EditKeyV = 86,
    EditKeyX = 88,
    // The two ends of a range: processKey turns down the codes from 112 to 135 when Control is not
    // held.
    EditKeyF1 = 112,
    EditKeyF24 = 135
};

// text without the characters from begin (inclusive) to end (exclusive).
core::stringw editTextWithout(const core::stringw& text, s32 begin, s32 end)
{
    // Needs 0 <= begin <= end <= the text's length. With "abcdef", 2 and 4 it joins "ab" and the 2
    // characters from index 4, giving "abef".
    core::stringw s = text.subString(0, begin);
    s += text.subString(static_cast<u32>(end), static_cast<s32>(text.size()) - end);
    return s;
}

// text with insert put in place of the characters from begin to end.
core::stringw editTextReplacing(const core::stringw& text, s32 begin, s32 end, const core::stringw& insert)
{
    // With begin equal to end nothing is dropped, so this is also the plain insertion used for
    // typing and pasting without a selection.
    core::stringw s = text.subString(0, begin);
    s += insert;
    s += text.subString(static_cast<u32>(end), static_cast<s32>(text.size()) - end);
    return s;
}

// The clipboard holds UTF-8: every character is written out whole, not
// narrowed to a byte.
core::stringc clipboardText(const core::stringw& text, s32 begin, s32 end)
{
    core::stringc out;
    // The second bound keeps the index inside the text even when end lies past it.
    for (s32 i = begin; i < end && i < static_cast<s32>(text.size()); ++i)
        out += core::encodeUTF8Char(static_cast<u32>(text[static_cast<u32>(i)]));
    return out;
}

// Clipboard text read as UTF-8; bytes that form no character are dropped.
core::stringw textFromClipboard(const c8* held)
{
    core::stringw out;
    const c8* cursor = held;
    // The loop ends because iterateUTF8String moves cursor forward. A result of 0 adds nothing,
    // and a null pointer gives an empty string.
    while (cursor && *cursor)
        if (const u32 c = core::iterateUTF8String(cursor))
            out += static_cast<wchar_t>(c);
    return out;
}

} // namespace

// Events the box does not consume go on to the base class, and a disabled box passes on all of
// them. Key and mouse events that the handlers accept stop here with true.
bool CGUIEditBox::OnEvent(const SEvent& event)
{
    if (IsEnabled)
    {
        // A return may make the parent remove this box while it still works.
        GUIElementHold hold(this);
        switch (event.EventType)
        {
        case EET_GUI_EVENT:
            if (event.GUIEvent.EventType == FocusLeaving && event.GUIEvent.Caller == this)
            {
                // Mouse moves test this flag and not the focus, so leaving it set would let later
                // moves go on selecting. The event itself is not consumed.
                MouseSelecting = false;
                clearSelection();
            }
            break;
        case EET_KEY_INPUT_EVENT:
            if (processKey(event))
                return true;
            break;
        case EET_MOUSE_INPUT_EVENT:
            if (processMouse(event))
                return true;
            break;
        default:
            break;
        }
    }
    return IGUIElement::OnEvent(event);
}

// A press sets the selection's start, moves drag its end and the release fixes it. The cursor
// follows the end throughout. False means the event was not used and the base class gets it.
bool CGUIEditBox::processMouse(const SEvent& event)
{
    const s32 x = event.MouseInput.X;
    const s32 y = event.MouseInput.Y;
    const bool focused = Environment && Environment->hasFocus(this);
    switch (event.MouseInput.Event)
    {
    case EMIE_LMOUSE_PRESSED_DOWN:
        // Without focus a press starts afresh: both ends go to the clicked index, even if a
        // selection was in progress, and the clipping test below is not applied.
        if (!focused)
        {
            restartBlink();
            MouseSelecting = true;
            CursorIndex = getCursorPos(x, y);
            SelectionStart = SelectionEnd = CursorIndex;
            break;
        }
        // With focus, a press outside the visible part of the box leaves cursor and selection as
        // they are.
        if (!AbsoluteClippingRect.isPointInside(core::position2d<s32>(x, y)))
            return false;
        CursorIndex = getCursorPos(x, y);
        // A press during a selection keeps its start.
        if (!MouseSelecting)
            SelectionStart = CursorIndex;
        MouseSelecting = true;
        SelectionEnd = CursorIndex;
        break;
    case EMIE_LMOUSE_LEFT_UP:
        if (!focused)
            return false;
        CursorIndex = getCursorPos(x, y);
        // Press and release at the same index leave both ends equal, which counts as no selection.
        if (MouseSelecting)
            SelectionEnd = CursorIndex;
        MouseSelecting = false;
        break;
    case EMIE_MOUSE_MOVED:
        if (!MouseSelecting)
            return false;
        CursorIndex = getCursorPos(x, y);
        SelectionEnd = CursorIndex;
        break;
    default:
        return false;
    }
    // Clamping comes first because scrolling works from the cursor's index.
    clampIndices();
    calculateScrollPos();
    return true;
}

// Handles Control combinations first, then plain keys. Both paths end by clamping the indices and
// scrolling to the cursor; a false return leaves the key to the base class.
bool CGUIEditBox::processKey(const SEvent& event)
{
    if (!event.KeyInput.PressedDown)
        return false;

    // These values describe the text before the key acts. Once Text has changed, length, s0 and s1
    // are stale, so later checks must read Text.size() again.
    const s32 length = static_cast<s32>(Text.size());
    const bool shift = event.KeyInput.Shift;
    const bool selection = SelectionStart != SelectionEnd;
    // A selection dragged backwards has its start after its end. Start 7 and end 3 give s0 = 3 and
    // s1 = 7, covering the 4 characters from index 3 to 6.
    const s32 s0 = SelectionStart < SelectionEnd ? SelectionStart : SelectionEnd;
    const s32 s1 = SelectionStart < SelectionEnd ? SelectionEnd : SelectionStart;

    if (event.KeyInput.Control)
    {
        bool changed = false;
        switch (event.KeyInput.Key)
        {
        case EditKeyA:
            SelectionStart = 0;
            SelectionEnd = length;
            break;
        case EditKeyC:
            // A password box never puts its text on the clipboard, but the key still counts as
            // handled.
            if (!PasswordBox && OSOperator && selection)
            {
                OSOperator->copyToClipboard(clipboardText(Text, s0, s1).c_str());
            }
            break;
        case EditKeyX:
            if (!PasswordBox && OSOperator && selection)
            {
                const core::stringc copied = clipboardText(Text, s0, s1);
                OSOperator->copyToClipboard(copied.c_str());
                // A clipboard that keeps nothing would lose the text: it is
                // removed only when the clipboard holds it.
                const c8* held = OSOperator->getTextFromClipboard();
                if (held && std::strcmp(held, copied.c_str()) == 0)
                {
                    Text = editTextWithout(Text, s0, s1);
                    CursorIndex = s0;
                    clearSelection();
                    changed = true;
                }
            }
            break;
        case EditKeyV:
            if (OSOperator)
            {
                const c8* pasted = OSOperator->getTextFromClipboard();
                if (pasted)
                {
                    const core::stringw widened = textFromClipboard(pasted);
                    // Without a selection the range is empty and the paste becomes an insertion at
                    // the cursor.
                    const s32 begin = selection ? s0 : CursorIndex;
                    const s32 end = selection ? s1 : CursorIndex;
                    const core::stringw s = editTextReplacing(Text, begin, end, widened);
                    // The limit applies to the resulting length, and a paste that exceeds it is
                    // refused whole, not cut short. With MaxChars 10, 8 characters and 1 of them
                    // selected, pasting 3 gives 10 and is taken; pasting 4 gives 11 and leaves
                    // Text alone.
                    if (MaxChars == 0 || s.size() <= MaxChars)
                    {
                        Text = s;
                        CursorIndex = begin + static_cast<s32>(widened.size());
                    }
                }
                clearSelection();
                changed = true;
            }
            break;
        case EditKeyHome:
            if (shift)
            {
                // The old cursor becomes the selection's end, so this must run before CursorIndex
                // is set to 0. Control with Home or End spans the whole text, not the current
                // line.
                SelectionStart = 0;
                SelectionEnd = CursorIndex;
            }
            else
                clearSelection();
            CursorIndex = 0;
            break;
        case EditKeyEnd:
            if (shift)
            {
                SelectionStart = CursorIndex;
                SelectionEnd = length;
            }
            else
                clearSelection();
            CursorIndex = length;
            break;
        default:
            // Other Control combinations are left to the base class and so never type a character.
            return false;
        }
        // The layout must match the new text before the cursor is scrolled into view.
        if (changed)
            breakText();
        clampIndices();
        calculateScrollPos();
        return true;
    }

    const s32 key = event.KeyInput.Key;
    switch (key)
    {
    case EditKeyBackspace:
        // In an empty text the key does nothing, yet is still consumed.
        if (length)
        {
            if (selection)
            {
                Text = editTextWithout(Text, s0, s1);
                CursorIndex = s0;
            }
            else
            {
                // With "abc" and the cursor at 2, index 1 goes, leaving "ac" and the cursor at 1.
                // At index 0 nothing is removed and the cursor drops to -1, which the check below
                // brings back to 0.
                if (CursorIndex > 0)
                    Text = editTextWithout(Text, CursorIndex - 1, CursorIndex);
                --CursorIndex;
            }
            if (CursorIndex < 0)
                CursorIndex = 0;
            restartBlink();
            clearSelection();
            breakText();
        }
        break;
    case EditKeyDelete:
        if (length)
        {
            // Without a selection the cursor stays put and the text closes up behind it: "abc" at
            // 1 becomes "ac" at 1. At the end of the text nothing is removed.
            if (selection)
            {
                Text = editTextWithout(Text, s0, s1);
                CursorIndex = s0;
            }
            else if (CursorIndex < length)
                Text = editTextWithout(Text, CursorIndex, CursorIndex + 1);
            if (CursorIndex > static_cast<s32>(Text.size()))
                CursorIndex = static_cast<s32>(Text.size());
            restartBlink();
            clearSelection();
            breakText();
        }
        break;
    case EditKeyReturn:
        // After sendReturn the code below still uses this box, which relies on the hold taken in
        // OnEvent.
        if (MultiLine)
            inputChar(L'\n');
        else
            sendReturn();
        break;
    case EditKeyHome:
    case EditKeyEnd:
    {
        s32 target;
        if (!usesBrokenLines())
            target = key == EditKeyHome ? 0 : length;
        else
        {
            // layoutLineOf never gives -1, so the line can index both arrays directly.
            const s32 line = layoutLineOf(CursorIndex);
            target = BrokenLineStarts[static_cast<u32>(line)];
            if (key == EditKeyEnd)
            {
                // With "ab\ncd" laid out as "ab\n" and "cd", End from index 1 first gives 0 + 3 =
                // 3. The character at 2 is the break, so the cursor lands at 2, still on its line.
                target += static_cast<s32>(BrokenLines[static_cast<u32>(line)].size());
                if (target > length)
                    target = length;
                // The end of a line ended by a break is before the break.
                if (target > 0 && (Text[static_cast<u32>(target - 1)] == L'\r' ||
                                   Text[static_cast<u32>(target - 1)] == L'\n'))
                    --target;
            }
        }
        if (shift)
        {
            // The start is set when a selection begins and then stays, while later Shift moves
            // shift the end. From index 4, Shift+Home selects 4 to 0, and Shift+End then swings
            // the end to the other side.
            if (!selection)
                SelectionStart = CursorIndex;
            SelectionEnd = target;
        }
        else
            clearSelection();
        CursorIndex = target;
        restartBlink();
        break;
    }
    case EditKeyLeft:
        if (shift)
        {
            if (CursorIndex > 0)
            {
                if (!selection)
                    SelectionStart = CursorIndex;
                SelectionEnd = CursorIndex - 1;
                --CursorIndex;
            }
        }
        else
        {
            // The cursor steps from its own index, not from the edge of the selection just
            // cleared.
            clearSelection();
            if (CursorIndex > 0)
                --CursorIndex;
        }
        restartBlink();
        break;
    case EditKeyRight:
        if (shift)
        {
            // The index may equal length, which places the cursor after the last character.
            if (CursorIndex < length)
            {
                if (!selection)
                    SelectionStart = CursorIndex;
                SelectionEnd = CursorIndex + 1;
                ++CursorIndex;
            }
        }
        else
        {
            clearSelection();
            if (CursorIndex < length)
                ++CursorIndex;
        }
        restartBlink();
        break;
    case EditKeyUp:
    case EditKeyDown:
    {
        // With nothing above or below to move to, the key goes to the base class and the selection
        // stays.
        if (!MultiLine && !(WordWrap && BrokenLines.size() > 1))
            return false;
        // Taken before the cursor moves, because without a selection the anchor is the old cursor
        // index.
        const s32 anchor = !selection ? CursorIndex : (key == EditKeyUp ? s1 : s0);
        // Unlike layoutLineOf this can give -1 when nothing is laid out, hence the test of line
        // below.
        const s32 line = getLineFromPos(CursorIndex);
        const s32 target = key == EditKeyUp ? line - 1 : line + 1;
        // No move without a laid-out line on either side.
        if (line >= 0 && target >= 0 && target < static_cast<s32>(BrokenLines.size()))
        {
            // The column counts from the line's start. With "abcdef\n" at 0 and "xy\n" at 7, Down
            // from index 5 has column 5, more than the 3 characters there, so the cursor goes to 7
            // + 2 = 9, just before the break.
            const s32 column = CursorIndex - BrokenLineStarts[static_cast<u32>(line)];
            const s32 targetLength = static_cast<s32>(BrokenLines[static_cast<u32>(target)].size());
            const s32 targetStart = BrokenLineStarts[static_cast<u32>(target)];
            // Past the end of a shorter line the cursor stops before its last
            // character (its break), never before the line.
            if (column > targetLength)
                CursorIndex = targetStart + (targetLength > 0 ? targetLength - 1 : 0);
            else
                CursorIndex = targetStart + column;
        }
        if (shift)
        {
            SelectionStart = anchor;
            SelectionEnd = CursorIndex;
        }
        else
            clearSelection();
        break;
    }
    case EditKeyTab:
    case EditKeyShift:
    case EditKeyEscape:
        return false;
    default:
        if (key >= EditKeyF1 && key <= EditKeyF24)
            return false;
        // Keys without a character arrive with Char 0, which inputChar does not insert.
        inputChar(event.KeyInput.Char);
        break;
    }
    clampIndices();
    calculateScrollPos();
    return true;
}

// Replaces the selection or inserts at the cursor, then lays the text out again. Clamping and
// scrolling are left to the caller, as processKey does. It tests IsEnabled itself because it is
// public and can be reached without OnEvent.
void CGUIEditBox::inputChar(wchar_t c)
{
    if (!IsEnabled)
        return;
    // A MaxChars of 0 means no limit.
    if (c != 0 && (MaxChars == 0 || Text.size() < MaxChars))
    {
        const bool selection = SelectionStart != SelectionEnd;
        const s32 s0 = SelectionStart < SelectionEnd ? SelectionStart : SelectionEnd;
        const s32 s1 = SelectionStart < SelectionEnd ? SelectionEnd : SelectionStart;
        // The closing 0 makes the single character a string that can be passed as the insert.
        const wchar_t typed[2] = {c, 0};
        if (selection)
        {
            // Typing X over indices 1 to 3 of "hello" gives "hXlo" with the cursor at 2, right
            // after the new character.
            Text = editTextReplacing(Text, s0, s1, typed);
            CursorIndex = s0 + 1;
        }
        else
        {
            Text = editTextReplacing(Text, CursorIndex, CursorIndex, typed);
            ++CursorIndex;
        }
        restartBlink();
        clearSelection();
    }
    breakText();
}

// Without a parent the return is dropped. The parent's answer is ignored, so processKey reports
// the key as handled either way.
void CGUIEditBox::sendReturn()
{
    if (!Parent)
        return;
    SEvent e;
    e.EventType = EET_GUI_EVENT;
    e.GUIEvent.Caller = this;
    e.GUIEvent.Element = nullptr;
    e.GUIEvent.EventType = EditBoxReturn;
    Parent->OnEvent(e);
}

} // namespace gui
} // namespace duz
