/*
 * Draws a text label with optional background, border, alignment and word wrap. Wrapped text is
 * kept as a list of lines that breakText rebuilds whenever the text, the position, the override
 * font or the wrap flag changes; draw and the measuring methods read that list. The skin can also
 * change its default font without telling the element, so draw compares the active font with the
 * one last used for breaking. Without a skin nothing is drawn and no lines are broken.
 */
#include "gui/CGUIStaticText.h"

#include "gui/IGUIEnvironment.h"
#include "gui/IGUIFont.h"
#include "gui/IGUISkin.h"
#include "io/IAttributes.h"
#include "video/IVideoDriver.h"

namespace duz
{
namespace gui
{

CGUIStaticText::CGUIStaticText(const wchar_t* text, bool border, IGUIEnvironment* environment, IGUIElement* parent,
                               s32 id, const core::rect<s32>& rectangle, bool background)
    : IGUIStaticText(environment, parent, id, rectangle), Border(border), HTextAlign(EGUIA_UPPERLEFT),
      VTextAlign(EGUIA_UPPERLEFT), OverrideColorEnabled(false), WordWrap(false), Background(background),
      OverrideColor(video::SColor::fromA8R8G8B8(0x65FFFFFF)), BackgroundColor(video::SColor::fromA8R8G8B8(0x65D2D2D2)),
      OverrideFont(nullptr), BreakFont(nullptr)
{
    // No lines are broken here because word wrap starts off; setWordWrap builds them when it is
    // turned on.
    Text = text;
    // The skin's colour is read once, at construction; a later change of skin does not reach
    // BackgroundColor.
    if (Environment && Environment->getSkin())
        BackgroundColor = Environment->getSkin()->getColor(EGDC_3D_FACE);
}

CGUIStaticText::~CGUIStaticText()
{
    if (OverrideFont)
        OverrideFont->drop();
}

// The font is looked up on each call and returned without a grab, so a caller that wants to keep
// it must take its own reference.
IGUIFont* CGUIStaticText::activeFont() const
{
    if (OverrideFont)
        return OverrideFont;
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    return skin ? skin->getFont(EGDF_DEFAULT) : nullptr;
}

void CGUIStaticText::draw()
{
    if (!IsVisible)
        return;
    // This returns before the base class's draw at the end, so that is skipped too.
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    if (!skin)
        return;
    video::IVideoDriver* driver = Environment->getVideoDriver();
    core::rect<s32> frame = AbsoluteRect;

    if (Background && driver)
        driver->draw2DRectangle(BackgroundColor, frame, &AbsoluteClippingRect);
    if (Border)
    {
        skin->draw3DSunkenPane(this, video::SColor::fromA8R8G8B8(0x00000000), true, false, frame,
                               &AbsoluteClippingRect);
        // Only the left edge moves in, so the text does not touch the border; the right edge used
        // for right alignment stays.
        frame.UpperLeftCorner.X += skin->getSize(EGDS_TEXT_DISTANCE_X);
    }

    IGUIFont* font = activeFont();
    if (Text.size() && font)
    {
        const auto textColor = [this, skin]() {
            if (OverrideColorEnabled)
                return OverrideColor;
            return skin->getColor(IsEnabled ? EGDC_BUTTON_TEXT : EGDC_GRAY_TEXT);
        };
        if (!WordWrap)
        {
            // The font can only start at a corner or centre, so bottom and right alignment move
            // the upper left corner instead. With the bottom at 100 and a line height of 12, the
            // text starts at 88.
            if (VTextAlign == EGUIA_LOWERRIGHT)
                frame.UpperLeftCorner.Y =
                    frame.LowerRightCorner.Y - font->getDimension(L"A").Height - font->getKerningHeight();
            if (HTextAlign == EGUIA_LOWERRIGHT)
                frame.UpperLeftCorner.X = frame.LowerRightCorner.X - font->getDimension(Text.c_str()).Width;
            font->draw(Text.c_str(), frame, textColor(), HTextAlign == EGUIA_CENTER, VTextAlign == EGUIA_CENTER,
                       &AbsoluteClippingRect);
        }
        else
        {
            // Catches a default font replaced in the skin since the last break; the old lines were
            // measured with other widths.
            if (font != BreakFont)
                breakText();
            const s32 lineHeight = font->getDimension(L"A").Height + font->getKerningHeight();
            const s32 lines = static_cast<s32>(BrokenLines.size());
            // Tracking lies between lines only: 3 lines of height 12 with tracking 2 make 36 + 4 =
            // 40.
            const s32 blockHeight = lines * lineHeight + (lines - 1) * font->getTracking();
            core::rect<s32> r = frame;
            // In a frame from 0 to 100, a block 40 high starts at 50 - 20 = 30.
            if (VTextAlign == EGUIA_CENTER)
                r.UpperLeftCorner.Y = (frame.UpperLeftCorner.Y + frame.LowerRightCorner.Y) / 2 - blockHeight / 2;
            else if (VTextAlign == EGUIA_LOWERRIGHT)
                r.UpperLeftCorner.Y = frame.LowerRightCorner.Y - blockHeight;
            for (u32 i = 0; i < BrokenLines.size(); ++i)
            {
                // Each line has its own width, so the left edge is worked out again for each one.
                if (HTextAlign == EGUIA_LOWERRIGHT)
                    r.UpperLeftCorner.X = frame.LowerRightCorner.X - font->getDimension(BrokenLines[i].c_str()).Width;
                // Vertical centring is off here because r already carries the position of the
                // whole block; centring again would shift each line.
                font->draw(BrokenLines[i].c_str(), r, textColor(), HTextAlign == EGUIA_CENTER, false,
                           &AbsoluteClippingRect);
                // Both corners move by the same step, so r keeps its height from line to line.
                r.LowerRightCorner.Y += lineHeight + font->getTracking();
                r.UpperLeftCorner.Y += lineHeight + font->getTracking();
            }
        }
    }
    IGUIElement::draw();
}

void CGUIStaticText::setText(const wchar_t* text)
{
    IGUIElement::setText(text);
    breakText();
}

// The break depends on the element's width, so it runs after the base class has updated the
// position.
void CGUIStaticText::updateAbsolutePosition()
{
    IGUIElement::updateAbsolutePosition();
    breakText();
}

void CGUIStaticText::setOverrideFont(IGUIFont* font)
{
    // Besides saving a break, this keeps the drop below from releasing the very font that is about
    // to be stored.
    if (font == OverrideFont)
        return;
    if (OverrideFont)
        OverrideFont->drop();
    OverrideFont = font;
    if (OverrideFont)
        OverrideFont->grab();
    breakText();
}

// Choosing a colour also switches it on, as setBackgroundColor does for the background;
// enableOverrideColor changes the flag alone.
void CGUIStaticText::setOverrideColor(video::SColor color)
{
    OverrideColor = color;
    OverrideColorEnabled = true;
}

void CGUIStaticText::setBackgroundColor(video::SColor color)
{
    BackgroundColor = color;
    Background = true;
}

// Alignment does not affect where lines break, so draw simply applies it the next time.
void CGUIStaticText::setTextAlignment(EGUI_ALIGNMENT horizontal, EGUI_ALIGNMENT vertical)
{
    HTextAlign = horizontal;
    VTextAlign = vertical;
}

// Turning wrap off leaves the old lines in the list; draw and the measuring methods ignore them
// while the flag is false.
void CGUIStaticText::setWordWrap(bool enable)
{
    WordWrap = enable;
    breakText();
}

// Scans the text once. word gathers letters, whitespace holds the separator before that word, and
// line is the line being built, with length as its width. With characters 10 wide and a limit of
// 60, "aa bb cc" reaches 50 after "bb"; " cc" would make 80, so the result is "aa bb" and "cc".
void CGUIStaticText::breakText()
{
    if (!WordWrap || !Environment || !Environment->getSkin())
        return;
    BrokenLines.clear();
    IGUIFont* font = activeFont();
    if (!font)
        return;
    BreakFont = font;

    core::stringw line;
    core::stringw word;
    core::stringw whitespace;
    s32 size = static_cast<s32>(Text.size());
    s32 length = 0;
    // Six pixels of the width stay free, and a line must be strictly narrower than the limit.
    const s32 limit = RelativeRect.getWidth() - 6;

    for (s32 i = 0; i < size; ++i)
    {
        wchar_t c = Text[static_cast<u32>(i)];
        bool lineBreak = false;
        if (c == L'\r')
        {
            // A carriage return and line feed are one break; the line feed
            // leaves the text.
            if (i + 1 < size && Text[static_cast<u32>(i + 1)] == L'\n')
            {
                Text.erase(static_cast<u32>(i + 1));
                // Shrinks along with the text, so the index stays in range and the test for the
                // last character stays right.
                --size;
            }
            lineBreak = true;
            c = L' ';
        }
        else if (c == L'\n')
        {
            lineBreak = true;
            c = L' ';
        }

        const bool last = i == size - 1;
        // The last character passes through even when it is a letter, since no separator follows
        // to flush its word.
        if (!lineBreak && c != L' ' && c != L'-' && c != 0 && !last)
        {
            word += c;
            continue;
        }

        if (word.size() || last)
        {
            const s32 whitespaceWidth = font->getDimension(whitespace.c_str()).Width;
            s32 wordWidth = font->getDimension(word.c_str()).Width;
            if (last)
            {
                // The last character is not part of word yet, so its width is added separately; it
                // joins the line through whitespace after the loop.
                const wchar_t alone[2] = {c, 0};
                wordWidth += font->getDimension(alone).Width;
            }
            length += whitespaceWidth + wordWidth;
            if (length < limit)
            {
                line += whitespace;
                line += word;
            }
            else if (line.size() == 0)
            {
                // A word that alone reaches the limit starts its line rather
                // than leaving an empty one above it.
                line += whitespace;
                line += word;
                length = whitespaceWidth + wordWidth;
            }
            else
            {
                // A hyphen stays at the end of the line it ended.
                if (whitespace == L"-")
                    line += whitespace;
                BrokenLines.push_back(line);
                line = word;
                length = wordWidth;
            }
            word = L"";
            whitespace = L"";
        }

        // The separator waits for the next word: it goes in front if the word fits and, unless it
        // is a hyphen, is dropped if the word wraps.
        whitespace += c;

        if (lineBreak)
        {
            line += whitespace;
            line += word;
            BrokenLines.push_back(line);
            line = L"";
            word = L"";
            whitespace = L"";
            length = 0;
        }
    }
    // The rest is stored even when empty, so an empty text gives one line and "a\n" gives two.
    line += whitespace;
    line += word;
    BrokenLines.push_back(line);
}

// A line counts as the height of "A" plus kerning, whatever it holds: 3 wrapped lines of 12 give
// 36.
s32 CGUIStaticText::getTextHeight() const
{
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    if (!skin)
        return 0;
    IGUIFont* font = activeFont();
    if (!font)
        return 0;
    const s32 height = font->getDimension(L"A").Height + font->getKerningHeight();
    return WordWrap ? height * static_cast<s32>(BrokenLines.size()) : height;
}

s32 CGUIStaticText::getTextWidth() const
{
    IGUIFont* font = activeFont();
    if (!font)
        return 0;
    if (!WordWrap)
        return font->getDimension(Text.c_str()).Width;
    s32 widest = 0;
    for (u32 i = 0; i < BrokenLines.size(); ++i)
    {
        const s32 w = font->getDimension(BrokenLines[i].c_str()).Width;
        if (w > widest)
            widest = w;
    }
    return widest;
}

// The names must match those read in deserializeAttributes. The background colour and the override
// font are not written.
void CGUIStaticText::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    IGUIElement::serializeAttributes(out, options);
    out->addBool("Border", Border, false);
    out->addBool("OverrideColorEnabled", OverrideColorEnabled, false);
    out->addBool("WordWrap", WordWrap, false);
    out->addBool("Background", Background, false);
    out->addColor("OverrideColor", OverrideColor, false);
    out->addEnum("HTextAlign", HTextAlign, GUIAlignmentNames, false);
    out->addEnum("VTextAlign", VTextAlign, GUIAlignmentNames, false);
}

void CGUIStaticText::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    IGUIElement::deserializeAttributes(in, options);
    Border = in->getAttributeAsBool("Border");
    // Stored directly, because setOverrideColor would switch the colour on; the saved flag decides
    // that on the next line.
    OverrideColor = in->getAttributeAsColor("OverrideColor");
    enableOverrideColor(in->getAttributeAsBool("OverrideColorEnabled"));
    // Goes through the setter so that the lines are broken again, after the base class has read
    // its attributes.
    setWordWrap(in->getAttributeAsBool("WordWrap"));
    Background = in->getAttributeAsBool("Background");
    // A missing or unknown literal draws like "upperLeft".
    const auto alignment = [in](const c8* name) {
        const s32 value = in->getAttributeAsEnumeration(name, GUIAlignmentNames);
        return value >= EGUIA_UPPERLEFT && value <= EGUIA_SCALE ? static_cast<EGUI_ALIGNMENT>(value)
                                                                  : EGUIA_UPPERLEFT;
    };
    setTextAlignment(alignment("HTextAlign"), alignment("VTextAlign"));
}

} // namespace gui
} // namespace duz
