// The edit box element: its layout, drawing and attributes live in
// CGUIEditBox.cpp, its mouse, key and clipboard handling in
// CGUIEditBoxInput.cpp.
#pragma once

#include "core/array.h"
#include "gui/IGUIEditBox.h"

namespace duz
{
class IOSOperator;

namespace gui
{

class CGUIEditBox : public IGUIEditBox
{
public:
    CGUIEditBox(const wchar_t* text, bool border, IGUIEnvironment* environment, IGUIElement* parent, s32 id,
                const core::rect<s32>& rectangle);
    ~CGUIEditBox() override;

    void setOverrideFont(IGUIFont* font = nullptr) override;
    void setOverrideColor(video::SColor color) override;
    void enableOverrideColor(bool enable) override { OverrideColorEnabled = enable; }
    void setDrawBorder(bool border) override { Border = border; }
    void setTextAlignment(EGUI_ALIGNMENT horizontal, EGUI_ALIGNMENT vertical) override;
    void setWordWrap(bool enable) override;
    bool isWordWrapEnabled() const override { return WordWrap; }
    void setMultiLine(bool enable) override { MultiLine = enable; }
    bool isMultiLineEnabled() const override { return MultiLine; }
    void setAutoScroll(bool enable) override { AutoScroll = enable; }
    bool isAutoScrollEnabled() const override { return AutoScroll; }
    void setPasswordBox(bool passwordBox, wchar_t passwordChar = L'*') override;
    bool isPasswordBox() const override { return PasswordBox; }
    core::dimension2d<s32> getTextDimension() override;
    void setMax(u32 max) override;
    u32 getMax() const override { return MaxChars; }

    bool OnEvent(const SEvent& event) override;
    void updateAbsolutePosition() override;
    void draw() override;
    void setText(const wchar_t* text) override;

    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options = nullptr) override;

    // Layout. Recomputes the broken lines and their starts with the font in
    // use.
    void breakText();
    // Sets the line rectangle to that of the line in absolute pixels.
    void setTextRect(s32 line);
    // The line holding the character index; -1 when the broken lines are
    // empty (multi-line or word wrap before any layout with a font).
    s32 getLineFromPos(s32 pos) const;
    // The character index nearest to an absolute pixel point.
    s32 getCursorPos(s32 x, s32 y);
    // Moves the scroll offsets just far enough to show the cursor.
    void calculateScrollPos();

    // Input (CGUIEditBoxInput.cpp).
    bool processMouse(const SEvent& event);
    bool processKey(const SEvent& event);
    void inputChar(wchar_t c);

    // State, for tests and composite widgets.
    const core::array<core::stringw>& getBrokenLines() const { return BrokenLines; }
    const core::array<s32>& getBrokenLineStarts() const { return BrokenLineStarts; }
    const core::rect<s32>& getLineRect() const { return LineRect; }
    const core::rect<s32>& getTextFrame() const { return TextFrame; }
    s32 getCursorIndex() const { return CursorIndex; }
    s32 getSelectionStart() const { return SelectionStart; }
    s32 getSelectionEnd() const { return SelectionEnd; }
    s32 getScrollX() const { return ScrollX; }
    s32 getScrollY() const { return ScrollY; }
    u32 getCursorBlinkStart() const { return CursorBlinkStart; }
    bool isMouseSelecting() const { return MouseSelecting; }
    wchar_t getPasswordChar() const { return PasswordChar; }
    bool isDrawingBorder() const { return Border; }
    bool isOverrideColorEnabled() const { return OverrideColorEnabled; }
    video::SColor getOverrideColor() const { return OverrideColor; }
    EGUI_ALIGNMENT getHTextAlign() const { return HTextAlign; }
    EGUI_ALIGNMENT getVTextAlign() const { return VTextAlign; }
    // Places the cursor (and the selection) as input would; each index is
    // kept within the text.
    void setCursor(s32 cursor, s32 selectionStart, s32 selectionEnd);

private:
    // The override font, else the skin's default font; null without either.
    IGUIFont* activeFont() const;
    // Whether the broken lines hold the layout: word wrap or multi-line
    // with at least one line laid out. Otherwise the whole text is one line.
    bool usesBrokenLines() const { return (WordWrap || MultiLine) && BrokenLines.size() > 0; }
    // The line count, text and start of the layout in use.
    s32 layoutLineCount() const;
    const core::stringw& layoutLineText(s32 line) const;
    s32 layoutLineStart(s32 line) const;
    // The line of an index within the layout in use, never -1.
    s32 layoutLineOf(s32 pos) const;
    // Shrinks the frame by the skin's text distances plus one.
    void insetTextFrame();
    // The width of the first count characters of text.
    s32 prefixWidth(IGUIFont* font, const core::stringw& text, s32 count) const;
    // Keeps cursor and selection within 0 … the text's length.
    void clampIndices();
    void clearSelection() { SelectionStart = SelectionEnd = 0; }
    void restartBlink();
    // Tells the parent of a return in a single-line box.
    void sendReturn();

    bool MouseSelecting;
    bool Border;
    bool OverrideColorEnabled;
    s32 SelectionStart;
    s32 SelectionEnd;
    video::SColor OverrideColor;
    IGUIFont* OverrideFont;
    // Only compared: not referenced.
    IGUIFont* BreakFont;
    IOSOperator* OSOperator;
    u32 CursorBlinkStart;
    s32 CursorIndex;
    s32 ScrollX;
    s32 ScrollY;
    u32 MaxChars;
    bool WordWrap;
    bool MultiLine;
    bool AutoScroll;
    bool PasswordBox;
    wchar_t PasswordChar;
    EGUI_ALIGNMENT HTextAlign;
    EGUI_ALIGNMENT VTextAlign;
    core::array<core::stringw> BrokenLines;
    core::array<s32> BrokenLineStarts;
    core::rect<s32> LineRect;
    core::rect<s32> TextFrame;
};

} // namespace gui
} // namespace duz
