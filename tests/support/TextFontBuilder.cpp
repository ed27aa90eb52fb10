/*
 * Builds the test font by filling three parallel lists: entry i of codes, shapes and advances
 * describes one glyph, so the lists must grow together. Letters, digits and the extra characters
 * share one outline and advance; the space is appended after them with its own.
 */
#include "support/TextFontBuilder.h"

#include <vector>

namespace testsupport
{

SwfWriter::Font2 fixedWidthFont()
{
    SwfWriter::Font2 f;
    f.id = kFixedWidthFontId;
    f.name = kFixedWidthFontName;
    // Needed for Ω, whose code 0x3A9 does not fit in one byte.
    f.wideCodes = true;
    f.hasLayout = true;
    f.ascent = 1024;
    f.descent = 0;
    f.leading = 0;
    std::vector<std::uint16_t> codes;
    for (char c = 'a'; c <= 'z'; ++c)
        codes.push_back(static_cast<std::uint16_t>(c));
    for (char c = 'A'; c <= 'Z'; ++c)
        codes.push_back(static_cast<std::uint16_t>(c));
    for (char c = '0'; c <= '9'; ++c)
        codes.push_back(static_cast<std::uint16_t>(c));
    codes.push_back('*');
    codes.push_back(0xE9);  // é
    codes.push_back(0x3A9); // Ω
    for (std::uint16_t code : codes)
    {
        f.codes.push_back(code);
        f.shapes.push_back(SwfWriter::squareGlyph(32, -480, 448));
        f.advances.push_back(512);
    }
    // The space takes index 65, after 26 + 26 + 10 + 3 glyphs.
    f.codes.push_back(' ');
    f.shapes.push_back(SwfWriter::squareGlyph(0, 0, 1));
    f.advances.push_back(256);
    // The pair is named by character codes, not by glyph indices.
    f.kerning.push_back({'A', 'V', -128});
    return f;
}

} // namespace testsupport
