/*
 * Collects glyph outlines, advances and a character map, then writes them as a font file in
 * memory. build() makes each table as its own big-endian block, glyph outlines first, because
 * their offsets, boxes and largest counts go into the other tables. The directory with checksums
 * and offsets is written last of all the parts but stands before the blocks in the file. build()
 * leaves the builder unchanged, so glyphs can be added and the font built again.
 */
#include "support/TrueTypeBuilder.h"

#include "support/ByteWriter.h"

#include <algorithm>
#include <string>

namespace testsupport
{

namespace
{

struct TrueTypeTable
{
    std::string tag;
    std::vector<std::uint8_t> bytes;
};

// Search fields of the table directory and the character map: the largest
// power of two not above n, and its exponent.
void trueTypeSearchFields(unsigned n, unsigned unit, ByteWriter& w)
{
    // For 7 tables with unit 16, power ends at 4 and exponent at 2, so the fields are 64, 2 and
    // 48.
    unsigned power = 1;
    unsigned exponent = 0;
    while (power * 2 <= n)
    {
        power *= 2;
        ++exponent;
    }
    w.u16(static_cast<std::uint16_t>(power * unit));
    w.u16(static_cast<std::uint16_t>(exponent));
    w.u16(static_cast<std::uint16_t>(n * unit - power * unit));
}

} // namespace

int TrueTypeBuilder::addGlyph(const std::vector<Contour>& contours, int advance)
{
    // Both lists grow together, so one index serves both; the first glyph added gets 1, after the
    // missing-glyph entry.
    m_glyphs.push_back(contours);
    m_advances.push_back(advance);
    return static_cast<int>(m_glyphs.size()) - 1;
}

TrueTypeBuilder& TrueTypeBuilder::map(std::uint32_t character, int glyph)
{
    m_map[character] = glyph;
    return *this;
}

int TrueTypeBuilder::addBox(std::uint32_t character, int x0, int y0, int x1, int y1, int advance)
{
    // Up the left side, across the top and down the right side: clockwise with y pointing up,
    // hence filled.
    const int g = addGlyph({{{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}}}, advance);
    map(character, g);
    return g;
}

std::vector<std::uint8_t> TrueTypeBuilder::build() const
{
    const ByteWriter::Order be = ByteWriter::BigEndian;
    const unsigned glyphCount = static_cast<unsigned>(m_glyphs.size());

    // Glyph outlines, with each glyph's box.
    ByteWriter glyf(be);
    std::vector<std::uint32_t> offsets;
    // Left side bearings equal each glyph's xMin, as in any real font (the
    // outline is placed by them).
    std::vector<int> bearings;
    int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    unsigned maxPoints = 0, maxContours = 0;
    for (const std::vector<Contour>& contours : m_glyphs)
    {
        offsets.push_back(static_cast<std::uint32_t>(glyf.size()));
        bearings.push_back(0);
        // An empty glyph writes no bytes, so its offset equals the next one, which is how a font
        // marks a glyph without an outline. Its bearing stays 0.
        if (contours.empty())
            continue;
        int gx0 = contours[0][0].x, gy0 = contours[0][0].y, gx1 = gx0, gy1 = gy0;
        unsigned points = 0;
        for (const Contour& c : contours)
            for (const Point& p : c)
            {
                gx0 = std::min(gx0, p.x);
                gy0 = std::min(gy0, p.y);
                gx1 = std::max(gx1, p.x);
                gy1 = std::max(gy1, p.y);
                ++points;
            }
        bearings.back() = gx0;
        xMin = std::min(xMin, gx0);
        yMin = std::min(yMin, gy0);
        xMax = std::max(xMax, gx1);
        yMax = std::max(yMax, gy1);
        maxPoints = std::max(maxPoints, points);
        maxContours = std::max(maxContours, static_cast<unsigned>(contours.size()));
        glyf.s16(static_cast<std::int16_t>(contours.size()));
        glyf.s16(static_cast<std::int16_t>(gx0)).s16(static_cast<std::int16_t>(gy0));
        glyf.s16(static_cast<std::int16_t>(gx1)).s16(static_cast<std::int16_t>(gy1));
        unsigned end = 0;
        for (const Contour& c : contours)
        {
            end += static_cast<unsigned>(c.size());
            // A contour is given by the index of its last point: two contours of four points give
            // 3 and 7.
            glyf.u16(static_cast<std::uint16_t>(end - 1));
        }
        glyf.u16(0); // no instructions
        for (unsigned i = 0; i < points; ++i)
            glyf.u8(0x01); // on the curve, both coordinates as 16-bit deltas
        // Coordinates are differences from the point before, and last carries over from one
        // contour to the next. All x values come before all y values, so last returns to 0 in
        // between.
        int last = 0;
        for (const Contour& c : contours)
            for (const Point& p : c)
            {
                glyf.s16(static_cast<std::int16_t>(p.x - last));
                last = p.x;
            }
        last = 0;
        for (const Contour& c : contours)
            for (const Point& p : c)
            {
                glyf.s16(static_cast<std::int16_t>(p.y - last));
                last = p.y;
            }
        // Keeps the next offset a multiple of four; the padding counts towards this glyph's length
        // in loca.
        glyf.alignTo(4);
    }
    // One offset more than there are glyphs, so that the last glyph's length can be found by
    // subtraction.
    offsets.push_back(static_cast<std::uint32_t>(glyf.size()));

    ByteWriter loca(be);
    for (std::uint32_t o : offsets)
        loca.u32(o);

    ByteWriter hmtx(be);
    int advanceMax = 0;
    for (unsigned i = 0; i < glyphCount; ++i)
    {
        hmtx.u16(static_cast<std::uint16_t>(m_advances[i])).s16(static_cast<std::int16_t>(bearings[i]));
        advanceMax = std::max(advanceMax, m_advances[i]);
    }

    ByteWriter head(be);
    head.u32(0x00010000).u32(0x00010000).u32(0).u32(0x5F0F3CF5).u16(0x000B);
    head.u16(static_cast<std::uint16_t>(m_unitsPerEm)).u64(0).u64(0);
    head.s16(static_cast<std::int16_t>(xMin)).s16(static_cast<std::int16_t>(yMin));
    head.s16(static_cast<std::int16_t>(xMax)).s16(static_cast<std::int16_t>(yMax));
    head.u16(0).u16(8).s16(2).s16(1).s16(0); // style, smallest size, direction, long offsets, format

    ByteWriter hhea(be);
    // Ascent and descent split the em 4 to 1: 800 and -200 for 1000 units.
    hhea.u32(0x00010000).s16(static_cast<std::int16_t>(m_unitsPerEm * 4 / 5));
    hhea.s16(static_cast<std::int16_t>(-m_unitsPerEm / 5)).s16(0);
    hhea.u16(static_cast<std::uint16_t>(advanceMax)).s16(0).s16(0).s16(static_cast<std::int16_t>(xMax));
    hhea.s16(1).s16(0).s16(0).s16(0).s16(0).s16(0).s16(0).s16(0);
    // hmtx holds a full pair of advance and bearing per glyph, so this count equals the glyph
    // count.
    hhea.u16(static_cast<std::uint16_t>(glyphCount));

    ByteWriter maxp(be);
    maxp.u32(0x00010000).u16(static_cast<std::uint16_t>(glyphCount));
    maxp.u16(static_cast<std::uint16_t>(maxPoints)).u16(static_cast<std::uint16_t>(maxContours));
    maxp.u16(0).u16(0).u16(2).u16(0).u16(0).u16(0).u16(0).u16(0).u16(0).u16(0).u16(0);

    // One segment per character, then the closing 0xFFFF segment.
    std::vector<std::pair<std::uint32_t, int>> segments(m_map.begin(), m_map.end());
    // m_map iterates in ascending order, which the format requires of its segments.
    const unsigned segCount = static_cast<unsigned>(segments.size()) + 1;
    ByteWriter sub(be);
    // 16 bytes of fixed fields and 8 per segment: two characters make three segments and a length
    // of 40.
    sub.u16(4).u16(static_cast<std::uint16_t>(16 + segCount * 8)).u16(0);
    sub.u16(static_cast<std::uint16_t>(segCount * 2));
    trueTypeSearchFields(segCount, 2, sub);
    for (const auto& s : segments)
        sub.u16(static_cast<std::uint16_t>(s.first));
    sub.u16(0xFFFF).u16(0);
    for (const auto& s : segments)
        sub.u16(static_cast<std::uint16_t>(s.first));
    sub.u16(0xFFFF);
    // A reader adds the delta to the character modulo 65536: 'A' (65) mapped to glyph 1 stores
    // 65472, and 65 + 65472 wraps to 1.
    for (const auto& s : segments)
        sub.u16(static_cast<std::uint16_t>(static_cast<std::uint32_t>(s.second) - s.first));
    // In the closing segment 0xFFFF + 1 wraps to 0, the missing glyph.
    sub.u16(1);
    for (unsigned i = 0; i < segCount; ++i)
        sub.u16(0);
    ByteWriter cmap(be);
    cmap.u16(0).u16(1).u16(3).u16(1).u32(12).bytes(sub.data());

    // Directory entries must be sorted by tag; keep that order when adding a table.
    std::vector<TrueTypeTable> tables = {{"cmap", cmap.data()}, {"glyf", glyf.data()}, {"head", head.data()},
                                         {"hhea", hhea.data()}, {"hmtx", hmtx.data()}, {"loca", loca.data()},
                                         {"maxp", maxp.data()}};
    ByteWriter out(be);
    const unsigned n = static_cast<unsigned>(tables.size());
    out.u32(0x00010000).u16(static_cast<std::uint16_t>(n));
    trueTypeSearchFields(n, 16, out);
    // Table data starts after the 12-byte header and 16 bytes per entry: at 124 for 7 tables.
    std::uint32_t offset = 12 + 16 * n;
    for (const TrueTypeTable& t : tables)
    {
        std::uint32_t sum = 0;
        // Sums the table as big-endian 32-bit words; bytes missing from the last word count as
        // zero.
        for (std::size_t i = 0; i < t.bytes.size(); ++i)
            sum += static_cast<std::uint32_t>(t.bytes[i]) << (24 - 8 * (i % 4));
        out.text(t.tag).u32(sum).u32(offset).u32(static_cast<std::uint32_t>(t.bytes.size()));
        // The entry states the unpadded length while the offset moves by the padded one: a table
        // of 10 bytes moves the next by 12.
        offset += static_cast<std::uint32_t>((t.bytes.size() + 3) & ~std::size_t(3));
    }
    // Must keep the directory's order and padding, or the offsets point to the wrong bytes.
    for (const TrueTypeTable& t : tables)
        out.bytes(t.bytes).alignTo(4);
    return out.data();
}

} // namespace testsupport
