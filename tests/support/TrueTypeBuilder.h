// Writes small TrueType font files: glyphs made of straight-edged contours
// (on-curve points only), mapped from characters through a format-4
// character map, with the tables a font file needs (head, hhea, maxp, hmtx,
// loca, glyf, cmap). Fuzz seeds and font tests use it where a whole system
// font would be too big or too fixed.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace testsupport
{

class TrueTypeBuilder
{
public:
    struct Point
    {
        int x;
        int y;
    };
    typedef std::vector<Point> Contour;

    //! unitsPerEm of the font's design grid.
    explicit TrueTypeBuilder(int unitsPerEm = 1000) : m_unitsPerEm(unitsPerEm) {}

    //! Adds a glyph (glyph 0, the missing-glyph box, exists from the start)
    //! and answers its index; contours are closed polygons, clockwise for
    //! filled areas.
    int addGlyph(const std::vector<Contour>& contours, int advance);
    //! Maps a character (below 0xFFFF) to a glyph.
    TrueTypeBuilder& map(std::uint32_t character, int glyph);
    //! A filled rectangle glyph from (x0, y0) to (x1, y1) mapped from the
    //! character; answers its index.
    int addBox(std::uint32_t character, int x0, int y0, int x1, int y1, int advance);

    std::vector<std::uint8_t> build() const;

private:
    int m_unitsPerEm;
    std::vector<std::vector<Contour>> m_glyphs{{}};
    std::vector<int> m_advances{500};
    std::map<std::uint32_t, int> m_map;
};

} // namespace testsupport
