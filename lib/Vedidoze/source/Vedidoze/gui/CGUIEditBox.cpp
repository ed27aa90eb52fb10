/*
 * Holds one string with a cursor and a selection, cuts it into lines and paints it. Positions are
 * indexes into Text; breakText() fills BrokenLines with the lines and BrokenLineStarts with the
 * index at which each begins, and the two must stay in step. Changes of text, font, wrapping or
 * size therefore run breakText() before positions are turned into lines. setTextRect() leaves its
 * result in the shared LineRect, so hit-testing, scrolling and drawing call it for a line just
 * before they read the rectangle.
 */
#include "gui/CGUIEditBox.h"

#include "gui/IGUIEnvironment.h"
#include "gui/IGUIFont.h"
#include "gui/IGUISkin.h"
#include "io/IAttributes.h"
#include "os/IOSOperator.h"
#include "os/os.h"

namespace duz
{
namespace gui
{

CGUIEditBox::CGUIEditBox(const wchar_t* text, bool border, IGUIEnvironment* environment, IGUIElement* parent, s32 id,
                         const core::rect<s32>& rectangle)
    : IGUIEditBox(environment, parent, id, rectangle), MouseSelecting(false), Border(border),
      OverrideColorEnabled(false), SelectionStart(0), SelectionEnd(0),
      OverrideColor(video::SColor::fromA8R8G8B8(0x65FFFFFF)), OverrideFont(nullptr), BreakFont(nullptr),
      OSOperator(nullptr), CursorBlinkStart(0), CursorIndex(0), ScrollX(0), ScrollY(0), MaxChars(0), WordWrap(false),
      MultiLine(false), AutoScroll(true), PasswordBox(false), PasswordChar(L'*'), HTextAlign(EGUIA_UPPERLEFT),
      VTextAlign(EGUIA_CENTER), LineRect(0, 0, 1, 1), TextFrame(rectangle)
{
    Text = text;
    if (Environment)
        OSOperator = Environment->getOSOperator();
    if (OSOperator)
        OSOperator->grab();
    setTabStop(true);
    setTabOrder(-1);
    // insetTextFrame() uses the skin without a test, so it is checked here. The frame starts as
    // the plain rectangle until draw() builds it from the absolute one.
    if (Border && Environment && Environment->getSkin())
        insetTextFrame();
    // The lines must exist before the scroll position is worked out, because that looks up the
    // cursor's line.
    breakText();
    calculateScrollPos();
}

CGUIEditBox::~CGUIEditBox()
{
    // Matches the grab in setOverrideFont(). breakText() stores BreakFont without a reference, so
    // there is none to give up for it.
    if (OverrideFont)
        OverrideFont->drop();
    if (OSOperator)
        OSOperator->drop();
}

// The override font wins over the skin's default font. The result is null when there is neither,
// so callers test it before measuring.
IGUIFont* CGUIEditBox::activeFont() const
{
    if (OverrideFont)
        return OverrideFont;
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    return skin ? skin->getFont(EGDF_DEFAULT) : nullptr;
}

// Needs an environment with a skin. It shrinks the current TextFrame in place, so the frame must
// be set afresh before each call: with a text distance of 2, a frame from 0 to 100 becomes 3 to
// 97, and a second call would make it 6 to 94.
void CGUIEditBox::insetTextFrame()
{
    IGUISkin* skin = Environment->getSkin();
    const s32 dx = skin->getSize(EGDS_TEXT_DISTANCE_X) + 1;
    const s32 dy = skin->getSize(EGDS_TEXT_DISTANCE_Y) + 1;
    TextFrame.UpperLeftCorner.X += dx;
    TextFrame.LowerRightCorner.X -= dx;
    TextFrame.UpperLeftCorner.Y += dy;
    TextFrame.LowerRightCorner.Y -= dy;
}

void CGUIEditBox::setOverrideFont(IGUIFont* font)
{
    // Grabbed before the old font is dropped, so that setting the same font again cannot free it.
    // Null goes back to the skin's font.
    if (font)
        font->grab();
    if (OverrideFont)
        OverrideFont->drop();
    OverrideFont = font;
    // Another font has other widths, so the wrap points move.
    breakText();
}

void CGUIEditBox::setOverrideColor(video::SColor color)
{
    OverrideColor = color;
    // Setting a colour also turns it on. Code that wants a colour stored but inactive must switch
    // it off afterwards, as deserializeAttributes() does.
    OverrideColorEnabled = true;
}

void CGUIEditBox::setTextAlignment(EGUI_ALIGNMENT horizontal, EGUI_ALIGNMENT vertical)
{
    HTextAlign = horizontal;
    VTextAlign = vertical;
}

void CGUIEditBox::setWordWrap(bool enable)
{
    WordWrap = enable;
    breakText();
}

void CGUIEditBox::setPasswordBox(bool passwordBox, wchar_t passwordChar)
{
    PasswordBox = passwordBox;
    if (!PasswordBox)
        return;
    // draw() keeps its masked copy of the text in BrokenLines and rebuilds it when the length
    // differs. Emptying the lines below therefore also makes a new mask character show for an
    // unchanged text.
    PasswordChar = passwordChar;
    setMultiLine(false);
    setWordWrap(false);
    // Both arrays go together: line starts without their lines would send a
    // later multi-line layout past the end of the lines.
    BrokenLines.clear();
    BrokenLineStarts.clear();
}

void CGUIEditBox::setMax(u32 max)
{
    MaxChars = max;
    // Zero means no limit.
    if (MaxChars == 0 || Text.size() <= MaxChars)
        return;
    // With a maximum of 5, "abcdefgh" becomes "abcde", and a cursor at 7 is then brought back to
    // 5.
    Text = Text.subString(0, static_cast<s32>(MaxChars));
    // The cursor and the selection must not point past the cut, and the old
    // lines must not be drawn.
    clampIndices();
    breakText();
    calculateScrollPos();
}

void CGUIEditBox::setText(const wchar_t* text)
{
    Text = text;
    // The old positions may lie past the end of the new text, so they are reset before it is laid
    // out.
    CursorIndex = 0;
    ScrollX = 0;
    clearSelection();
    breakText();
}

// The start of the selection may lie after its end; draw() sorts the two. Values outside the text
// are moved to its nearest end.
void CGUIEditBox::setCursor(s32 cursor, s32 selectionStart, s32 selectionEnd)
{
    CursorIndex = cursor;
    SelectionStart = selectionStart;
    SelectionEnd = selectionEnd;
    clampIndices();
}

void CGUIEditBox::clampIndices()
{
    const s32 length = static_cast<s32>(Text.size());
    // The length itself is allowed: it is the position behind the last character.
    const auto clamp = [length](s32 v) { return v < 0 ? 0 : (v > length ? length : v); };
    CursorIndex = clamp(CursorIndex);
    SelectionStart = clamp(SelectionStart);
    SelectionEnd = clamp(SelectionEnd);
}

void CGUIEditBox::restartBlink()
{
    // draw() shows the cursor in the first half of each blink period, so after a restart it is
    // visible at once.
    CursorBlinkStart = os::Timer::getTime();
}

void CGUIEditBox::updateAbsolutePosition()
{
    IGUIElement::updateAbsolutePosition();
    // The wrap limit comes from the element's width, so a resized box needs new lines.
    breakText();
}

// Gives the horizontal distance from the start of the text to the character at count. The prefix
// is measured as one string, not as a sum of single characters.
s32 CGUIEditBox::prefixWidth(IGUIFont* font, const core::stringw& text, s32 count) const
{
    return font->getDimension(text.subString(0, count).c_str()).Width;
}

// This and the next three methods give a box without broken lines the same shape as one with them:
// a single line that is Text itself and starts at 0. Callers can then loop over lines without
// caring which kind they have.
s32 CGUIEditBox::layoutLineCount() const
{
    return usesBrokenLines() ? static_cast<s32>(BrokenLines.size()) : 1;
}

const core::stringw& CGUIEditBox::layoutLineText(s32 line) const
{
    return usesBrokenLines() ? BrokenLines[static_cast<u32>(line)] : Text;
}

s32 CGUIEditBox::layoutLineStart(s32 line) const
{
    return usesBrokenLines() ? BrokenLineStarts[static_cast<u32>(line)] : 0;
}

s32 CGUIEditBox::layoutLineOf(s32 pos) const
{
    if (!usesBrokenLines())
        return 0;
    const s32 line = getLineFromPos(pos);
    // Where getLineFromPos() finds no line this gives 0, so callers need no test for -1 before
    // using the result as an index.
    return line < 0 ? 0 : line;
}

// Collects a word and the blanks before it apart, and joins them to the line when the word ends.
// With characters 10 wide and a limit of 50, "aa bbb c" breaks before "bbb", as 20 + 10 + 30 = 60
// is too wide. The lines are "aa" and "bbb c" with starts 0 and 3; the blank at the break belongs
// to neither line's text.
void CGUIEditBox::breakText()
{
    if (!WordWrap && !MultiLine)
        return;
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    if (!skin)
        return;

    BrokenLines.clear();
    BrokenLineStarts.clear();
    IGUIFont* font = activeFont();
    if (!font)
        return;
    // Remembered so that draw() notices when the skin has changed its font.
    BreakFont = font;

    const s32 limit = RelativeRect.getWidth() - 6;
    core::stringw line;
    core::stringw word;
    core::stringw whitespace;
    s32 lineWidth = 0;
    s32 lineStart = 0;
    s32 size = static_cast<s32>(Text.size());

    for (s32 i = 0; i < size; ++i)
    {
        wchar_t c = Text[static_cast<u32>(i)];
        bool lineBreak = false;
        if (c == L'\r')
        {
            lineBreak = true;
            // The break character stays at the end of its line as a blank, so a column added to
            // the line's start is still an index into Text. "ab\r\ncd" is shortened to "ab\rcd"
            // and gives the lines "ab " and "cd" with starts 0 and 3.
            c = L' ';
            // The terminator follows the last character, so this never reads
            // past the text.
            if (Text[static_cast<u32>(i + 1)] == L'\n')
            {
                Text.erase(static_cast<u32>(i + 1));
                // The loop bound follows the erase, or the loop would run past the shortened text.
                --size;
            }
        }
        else if (c == L'\n')
        {
            lineBreak = true;
            c = L' ';
        }
        // A box that wraps but is not multi-line treats a break character as an ordinary blank.
        if (!MultiLine)
            lineBreak = false;

        // The last character comes through here whatever it is: it closes the word before it and
        // reaches the line by way of whitespace after the loop.
        if (c != L' ' && c != 0 && i != size - 1)
        {
            word.append(c);
            continue;
        }

        if (word.size())
        {
            const s32 whiteWidth = font->getDimension(whitespace.c_str()).Width;
            const s32 wordWidth = font->getDimension(word.c_str()).Width;
            // A word too wide for an empty line starts that line: breaking
            // before it would leave an empty line above it.
            if (WordWrap && lineWidth + wordWidth + whiteWidth > limit && line.size() > 0)
            {
                BrokenLines.push_back(line);
                BrokenLineStarts.push_back(lineStart);
                // i stands just behind the word, so going back by its length gives the index of
                // its first character.
                lineStart = i - static_cast<s32>(word.size());
                line = word;
                lineWidth = wordWidth;
            }
            else
            {
                line += whitespace;
                line += word;
                lineWidth += whiteWidth + wordWidth;
            }
            word = L"";
            whitespace = L"";
        }

        whitespace.append(c);

        if (lineBreak)
        {
            line += whitespace;
            line += word;
            BrokenLines.push_back(line);
            BrokenLineStarts.push_back(lineStart);
            // The next line begins behind the break character.
            lineStart = i + 1;
            line = L"";
            word = L"";
            whitespace = L"";
            lineWidth = 0;
        }
    }

    // The last line is stored even when empty. An empty text thus has one line, and a multi-line
    // text that ends in a break has an empty line for the cursor to stand on.
    line += whitespace;
    line += word;
    BrokenLines.push_back(line);
    BrokenLineStarts.push_back(lineStart);
}

// Computes where a line is painted and leaves it in LineRect. The position is first worked out
// relative to the text frame and then moved to the screen, less the scroll offsets.
void CGUIEditBox::setTextRect(s32 line)
{
    IGUIFont* font = activeFont();
    if (!font)
        return;

    core::dimension2d<s32> d;
    s32 lineCount;
    if (usesBrokenLines())
    {
        lineCount = static_cast<s32>(BrokenLines.size());
        // An index outside the lines is measured as empty text.
        d = font->getDimension(line >= 0 && line < lineCount ? BrokenLines[static_cast<u32>(line)].c_str() : L"");
    }
    else
    {
        d.Width = font->getDimension(Text.c_str()).Width;
        // A single line is as high as the whole element, so the font can centre the text in it.
        d.Height = AbsoluteRect.getHeight();
        lineCount = 1;
    }
    d.Height += font->getKerningHeight();

    const s32 frameWidth = TextFrame.getWidth();
    const s32 frameHeight = TextFrame.getHeight();
    switch (HTextAlign)
    {
    case EGUIA_LOWERRIGHT:
        LineRect.UpperLeftCorner.X = frameWidth - d.Width;
        LineRect.LowerRightCorner.X = frameWidth;
        break;
    case EGUIA_CENTER:
        LineRect.UpperLeftCorner.X = frameWidth / 2 - d.Width / 2;
        LineRect.LowerRightCorner.X = frameWidth / 2 + d.Width / 2;
        break;
    default:
        LineRect.UpperLeftCorner.X = 0;
        LineRect.LowerRightCorner.X = d.Width;
        break;
    }
    switch (VTextAlign)
    {
    case EGUIA_LOWERRIGHT:
        LineRect.UpperLeftCorner.Y = frameHeight + d.Height * (line - lineCount);
        break;
    case EGUIA_CENTER:
        // The block of lines is centred as a whole. In the same frame the three lines fill 20 to
        // 80.
        LineRect.UpperLeftCorner.Y = frameHeight / 2 + line * d.Height - (lineCount * d.Height) / 2;
        break;
    default:
        LineRect.UpperLeftCorner.Y = line * d.Height;
        break;
    }
    // Adding ScrollX or ScrollY to a coordinate of LineRect undoes this part, which is how
    // calculateScrollPos() gets positions that do not depend on the current scrolling.
    LineRect.UpperLeftCorner.X += TextFrame.UpperLeftCorner.X - ScrollX;
    LineRect.LowerRightCorner.X += TextFrame.UpperLeftCorner.X - ScrollX;
    LineRect.UpperLeftCorner.Y += TextFrame.UpperLeftCorner.Y - ScrollY;
    LineRect.LowerRightCorner.Y = LineRect.UpperLeftCorner.Y + d.Height;
}

s32 CGUIEditBox::getLineFromPos(s32 pos) const
{
    if (!WordWrap && !MultiLine)
        return 0;
    // The shorter of the two arrays sets the bound, so neither is read past its end.
    const u32 n = BrokenLineStarts.size() < BrokenLines.size() ? BrokenLineStarts.size() : BrokenLines.size();
    if (n == 0 || pos < BrokenLineStarts[0])
        return -1;
    for (u32 i = 1; i < n; ++i)
        if (BrokenLineStarts[i] > pos)
            return static_cast<s32>(i) - 1;
    return static_cast<s32>(n) - 1;
}

s32 CGUIEditBox::getCursorPos(s32 x, s32 y)
{
    IGUIFont* font = activeFont();
    if (!font)
        return CursorIndex;

    const s32 lineCount = layoutLineCount();
    x += 3;
    s32 hit = -1;
    for (s32 line = 0; line < lineCount; ++line)
    {
        setTextRect(line);
        // A point above the text counts as on the first line, and one below it as on the last, so
        // dragging out of the box still gives a position.
        if (line == 0 && y < LineRect.UpperLeftCorner.Y)
            y = LineRect.UpperLeftCorner.Y;
        if (line == lineCount - 1 && y > LineRect.LowerRightCorner.Y)
            y = LineRect.LowerRightCorner.Y;
        // The border between two lines belongs to the upper one.
        if (y >= LineRect.UpperLeftCorner.Y && y <= LineRect.LowerRightCorner.Y)
        {
            hit = line;
            break;
        }
    }
    if (hit < 0)
    {
        hit = lineCount - 1;
        // LineRect must describe the line that was picked, because the horizontal offset below is
        // taken from it.
        setTextRect(hit);
    }

    const core::stringw& text = layoutLineText(hit);
    const s32 start = layoutLineStart(hit);
    const s32 offset = x < LineRect.UpperLeftCorner.X ? 0 : x - LineRect.UpperLeftCorner.X;
    const s32 index = font->getCharacterFromPos(text.c_str(), offset);
    // The font answers -1 when the point lies behind the last character, which means the end of
    // that line: for "bbb c" starting at 3 this is 3 + 5 = 8.
    s32 pos = index == -1 ? start + static_cast<s32>(text.size()) : start + index;
    const s32 length = static_cast<s32>(Text.size());
    if (pos > length)
        pos = length;
    return pos < 0 ? 0 : pos;
}

// Moves the text just far enough for the cursor's line and column to lie within TextFrame. Needs
// lines that match Text, so breakText() goes first after a change.
void CGUIEditBox::calculateScrollPos()
{
    if (!AutoScroll)
        return;
    IGUIFont* font = activeFont();
    if (!font)
        return;

    const s32 cursorLine = layoutLineOf(CursorIndex);
    setTextRect(cursorLine);

    // Wrapped lines are cut to the box's width, so ScrollX is worked out only without wrapping.
    if (!WordWrap)
    {
        const bool lines = MultiLine && usesBrokenLines();
        const core::stringw& text = lines ? BrokenLines[static_cast<u32>(cursorLine)] : Text;
        const s32 start = lines ? BrokenLineStarts[static_cast<u32>(cursorLine)] : 0;
        const s32 cursorLeft = LineRect.UpperLeftCorner.X + ScrollX + prefixWidth(font, text, CursorIndex - start);
        // Leaves room for the cursor sign and a blank behind it. With a frame ending at 97, a
        // cursor at 100 and a sign 12 wide, ScrollX becomes 112 - 97 = 15.
        const s32 cursorRight = cursorLeft + font->getDimension(L"_ ").Width;
        if (cursorRight > TextFrame.LowerRightCorner.X)
            ScrollX = cursorRight - TextFrame.LowerRightCorner.X;
        else if (cursorLeft < TextFrame.UpperLeftCorner.X)
            ScrollX = cursorLeft - TextFrame.UpperLeftCorner.X;
        else
            ScrollX = 0;
    }

    // The same rule for the height, again with the current scrolling taken out first.
    const s32 top = LineRect.UpperLeftCorner.Y + ScrollY;
    const s32 bottom = LineRect.LowerRightCorner.Y + ScrollY;
    if (bottom > TextFrame.LowerRightCorner.Y)
        ScrollY = bottom - TextFrame.LowerRightCorner.Y;
    else if (top < TextFrame.UpperLeftCorner.Y)
        ScrollY = top - TextFrame.UpperLeftCorner.Y;
    else
        ScrollY = 0;
}

core::dimension2d<s32> CGUIEditBox::getTextDimension()
{
    setTextRect(0);
    // A copy, because each further setTextRect() overwrites LineRect. The box grows until it holds
    // the rectangles of all lines.
    core::rect<s32> box = LineRect;
    const s32 lineCount = layoutLineCount();
    for (s32 line = 1; line < lineCount; ++line)
    {
        setTextRect(line);
        box.addInternalPoint(LineRect.UpperLeftCorner);
        box.addInternalPoint(LineRect.LowerRightCorner);
    }
    return core::dimension2d<s32>(box.getWidth(), box.getHeight());
}

void CGUIEditBox::draw()
{
    if (!IsVisible)
        return;
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    if (!skin)
        return;
    const bool focused = Environment->hasFocus(this);

    // Set from the element's rectangle on each draw, since the inset below shrinks it in place.
    TextFrame = AbsoluteRect;
    if (Border)
    {
        skin->draw3DSunkenPane(this, skin->getColor(EGDC_WINDOW), false, true, TextFrame, &AbsoluteClippingRect);
        insetTextFrame();
    }
    core::rect<s32> clip = TextFrame;
    clip.clipAgainst(AbsoluteClippingRect);

    IGUIFont* font = activeFont();
    if (font)
    {
        // The skin may have changed its font without telling the box. The lines are cut again
        // before they are counted below.
        if (font != BreakFont)
            breakText();

        // The selection may have been made backwards: a start of 7 and an end of 2 give s0 = 2 and
        // s1 = 7.
        const s32 s0 = SelectionStart < SelectionEnd ? SelectionStart : SelectionEnd;
        const s32 s1 = SelectionStart < SelectionEnd ? SelectionEnd : SelectionStart;
        const bool multiLineDrawing = !PasswordBox && usesBrokenLines();
        s32 firstSelected = 0;
        s32 selectedCount = 1;
        s32 lineCount = 1;
        if (multiLineDrawing)
        {
            firstSelected = layoutLineOf(s0);
            selectedCount = layoutLineOf(s1) - firstSelected + 1;
            lineCount = static_cast<s32>(BrokenLines.size());
        }

        const core::stringw* lineText = &Text;
        s32 lineStart = 0;
        if (Text.size())
        {
            const bool savedEnabled = OverrideColorEnabled;
            const video::SColor savedColor = OverrideColor;
            // A disabled box borrows the override colour for the grey, so the text, the selection
            // and their drawing calls need no case of their own. An override set by the caller is
            // kept, and the saved values come back after the loop.
            if (!IsEnabled && !OverrideColorEnabled)
            {
                OverrideColorEnabled = true;
                OverrideColor = skin->getColor(EGDC_GRAY_TEXT);
            }

            for (s32 i = 0; i < lineCount; ++i)
            {
                setTextRect(i);
                if (PasswordBox)
                {
                    if (BrokenLines.size() != 1)
                    {
                        BrokenLines.clear();
                        BrokenLineStarts.clear();
                        BrokenLines.push_back(core::stringw());
                        BrokenLineStarts.push_back(0);
                    }
                    // The mask has the same length as Text, so cursor and selection indexes fit
                    // both. Its length alone decides about a rebuild, as equal lengths give equal
                    // masks.
                    if (BrokenLines[0].size() != Text.size())
                    {
                        BrokenLines[0] = Text;
                        for (u32 c = 0; c < Text.size(); ++c)
                            BrokenLines[0][c] = PasswordChar;
                    }
                    lineText = &BrokenLines[0];
                    lineStart = 0;
                }
                else if (multiLineDrawing)
                {
                    lineText = &BrokenLines[static_cast<u32>(i)];
                    lineStart = BrokenLineStarts[static_cast<u32>(i)];
                }

                font->draw(lineText->c_str(), LineRect,
                           OverrideColorEnabled ? OverrideColor : skin->getColor(EGDC_BUTTON_TEXT), false, true,
                           &clip);

                // The selection is shown only while the box has the focus, and only on the lines
                // it touches.
                if (focused && SelectionStart != SelectionEnd && i >= firstSelected &&
                    i < firstSelected + selectedCount)
                {
                    const s32 length = static_cast<s32>(lineText->size());
                    s32 from = 0;
                    s32 to = length;
                    // The first line begins at s0, the last ends at s1, and lines between are
                    // selected whole. For the lines "aa" from 0 and "bbb c" from 3, a selection
                    // from 1 to 7 covers columns 1 to 2 of the first and 0 to 4 of the second. The
                    // limits matter because a wrapped line's text can be shorter than its span in
                    // Text.
                    if (i == firstSelected)
                        from = s0 - lineStart < 0 ? 0 : (s0 - lineStart > length ? length : s0 - lineStart);
                    if (i == firstSelected + selectedCount - 1)
                        to = s1 - lineStart < from ? from : (s1 - lineStart > length ? length : s1 - lineStart);
                    const s32 begin = i == firstSelected ? prefixWidth(font, *lineText, from) : 0;
                    const s32 end = prefixWidth(font, *lineText, to);
                    // The right edge is set first, because both distances count from the line's
                    // left edge, which the next statement moves.
                    LineRect.LowerRightCorner.X = LineRect.UpperLeftCorner.X + end;
                    LineRect.UpperLeftCorner.X += begin;
                    skin->draw2DRectangle(this, skin->getColor(EGDC_HIGH_LIGHT), LineRect, &clip);
                    // The selected part is painted a second time on top of the bar, which has
                    // covered the first drawing.
                    const core::stringw selected = lineText->subString(static_cast<u32>(from), to - from);
                    if (selected.size())
                        font->draw(selected.c_str(), LineRect,
                                   OverrideColorEnabled ? OverrideColor : skin->getColor(EGDC_HIGH_LIGHT_TEXT), false,
                                   true, &clip);
                }
            }

            OverrideColorEnabled = savedEnabled;
            OverrideColor = savedColor;
        }

        s32 cursorLine = 0;
        if (usesBrokenLines() && !PasswordBox)
        {
            // The loop has left lineText at the last line drawn, so the cursor's own line is
            // fetched. A password box keeps the masked line, and the cursor is measured on the
            // mask.
            cursorLine = layoutLineOf(CursorIndex);
            lineText = &BrokenLines[static_cast<u32>(cursorLine)];
            lineStart = BrokenLineStarts[static_cast<u32>(cursorLine)];
        }
        const s32 cursorOffset = prefixWidth(font, *lineText, CursorIndex - lineStart);

        // Visible for the first 350 of every 700 milliseconds: at 800 the remainder is 100 and the
        // cursor shows, at 1100 it is 400 and the cursor is hidden.
        if (focused && (os::Timer::getTime() - CursorBlinkStart) % 700 < 350)
        {
            // Computed again, as drawing the lines and the selection has changed LineRect.
            setTextRect(cursorLine);
            LineRect.UpperLeftCorner.X += cursorOffset;
            font->draw(L"_", LineRect, OverrideColorEnabled ? OverrideColor : skin->getColor(EGDC_BUTTON_TEXT), false,
                       true, &clip);
        }
    }

    IGUIElement::draw();
}

void CGUIEditBox::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    out->addBool("OverrideColorEnabled", OverrideColorEnabled, false);
    out->addColor("OverrideColor", OverrideColor, false);
    out->addInt("MaxChars", static_cast<s32>(MaxChars), false);
    out->addBool("WordWrap", WordWrap, false);
    out->addBool("MultiLine", MultiLine, false);
    out->addBool("AutoScroll", AutoScroll, false);
    out->addBool("PasswordBox", PasswordBox, false);
    // A string of one character with its terminator, since the attribute is stored as text.
    const wchar_t mask[2] = {PasswordChar, 0};
    out->addString("PasswordChar", mask, false);
    out->addEnum("HTextAlign", HTextAlign, GUIAlignmentNames, false);
    out->addEnum("VTextAlign", VTextAlign, GUIAlignmentNames, false);
    // The base class writes the text, so the blanking for password boxes has to follow it.
    IGUIElement::serializeAttributes(out, options);
    // A GUI file is plain text: a password must not be written in clear.
    if (PasswordBox)
        out->setAttribute("Caption", L"");
}

void CGUIEditBox::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    // Restores the text first, so that the limit, the wrapping and the line layout set below work
    // on it.
    IGUIElement::deserializeAttributes(in, options);
    setOverrideColor(in->getAttributeAsColor("OverrideColor"));
    // Has to follow setOverrideColor(), which switches the override on by itself.
    enableOverrideColor(in->getAttributeAsBool("OverrideColorEnabled"));
    setMax(static_cast<u32>(in->getAttributeAsInt("MaxChars")));
    setWordWrap(in->getAttributeAsBool("WordWrap"));
    setMultiLine(in->getAttributeAsBool("MultiLine"));
    setAutoScroll(in->getAttributeAsBool("AutoScroll"));
    const core::stringw mask = in->getAttributeAsStringW("PasswordChar");
    // Comes after the wrap and multi-line settings because a password box turns both off. An empty
    // mask string falls back to '*'.
    setPasswordBox(in->getAttributeAsBool("PasswordBox"), mask.size() ? mask[0] : L'*');
    // A missing or unknown literal reads as -1, which lays out as "upperLeft".
    const auto alignment = [in](const c8* name) {
        const s32 value = in->getAttributeAsEnumeration(name, GUIAlignmentNames);
        return value >= EGUIA_UPPERLEFT && value <= EGUIA_SCALE ? static_cast<EGUI_ALIGNMENT>(value)
                                                                  : EGUIA_UPPERLEFT;
    };
    const EGUI_ALIGNMENT horizontal = alignment("HTextAlign");
    setTextAlignment(horizontal, alignment("VTextAlign"));
}

} // namespace gui
} // namespace duz
