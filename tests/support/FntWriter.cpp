/*
 * Turns glyph descriptions into the bytes of a font file. Each glyph becomes a record of two
 * column numbers and a body, the record lengths give the offset table, and header, table and
 * records are written in that order. An overriding glyph count or offset table changes only the
 * numbers written, not the records.
 */
#include "support/FntWriter.h"

#include "support/ByteWriter.h"

namespace testsupport
{

namespace
{

// Alpha comes first: 0xFFFF0000 is written as FF FF 00 00.
void pushPixel(std::vector<std::uint8_t>& out, std::uint32_t argb)
{
    out.push_back(static_cast<std::uint8_t>(argb >> 24));
    out.push_back(static_cast<std::uint8_t>(argb >> 16));
    out.push_back(static_cast<std::uint8_t>(argb >> 8));
    out.push_back(static_cast<std::uint8_t>(argb));
}

} // namespace

std::vector<std::uint8_t> FntWriter::packet(bool repeat, const std::vector<std::uint32_t>& pixels, int count)
{
    std::vector<std::uint8_t> out;
    // The low seven bits hold count - 1, so a repeat of 3 gives 0x82. The count is not checked
    // against the pixels, so the two can disagree.
    out.push_back(static_cast<std::uint8_t>((repeat ? 0x80 : 0) | ((count - 1) & 0x7F)));
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pushPixel(out, pixels[i]);
    return out;
}

std::vector<std::uint8_t> FntWriter::encode(const std::vector<std::uint32_t>& pixels)
{
    std::vector<std::uint8_t> out;
    std::size_t at = 0;
    while (at < pixels.size())
    {
        std::size_t same = 1;
        // The cap keeps same - 1 within seven bits: 130 equal pixels become packets of 128 and 2.
        while (at + same < pixels.size() && same < 128 && pixels[at + same] == pixels[at])
            ++same;
        if (same >= 2)
        {
            out.push_back(static_cast<std::uint8_t>(0x80 | (same - 1)));
            pushPixel(out, pixels[at]);
            at += same;
            continue;
        }
        // Literal pixels up to the next pair of equal ones.
        std::size_t n = 1;
        // For A A B C C the literal holds only B, as the C pair starts a repeat packet. The last
        // pixel has no successor and is simply taken.
        while (at + n < pixels.size() && n < 128 &&
               !(at + n + 1 < pixels.size() && pixels[at + n] == pixels[at + n + 1]))
            ++n;
        out.push_back(static_cast<std::uint8_t>(n - 1));
        for (std::size_t i = 0; i < n; ++i)
            pushPixel(out, pixels[at + i]);
        at += n;
    }
    return out;
}

std::vector<std::uint8_t> FntWriter::bytes() const
{
    const std::uint32_t count = glyphCount < 0 ? static_cast<std::uint32_t>(glyphs.size())
                                               : static_cast<std::uint32_t>(glyphCount);
    std::vector<std::vector<std::uint8_t>> records;
    for (const Glyph& g : glyphs)
    {
        std::vector<std::uint8_t> r;
        // An empty record has no columns either; a given body, even an empty one, still gets them.
        if (g.pixels.empty() && !g.body)
        {
            records.push_back(r);
            continue;
        }
        r.push_back(static_cast<std::uint8_t>(g.left >> 8));
        r.push_back(static_cast<std::uint8_t>(g.left));
        r.push_back(static_cast<std::uint8_t>(g.right >> 8));
        r.push_back(static_cast<std::uint8_t>(g.right));
        const std::vector<std::uint8_t> body = g.body ? *g.body : encode(g.pixels);
        r.insert(r.end(), body.begin(), body.end());
        records.push_back(r);
    }
    std::vector<std::uint32_t> table;
    // There is one more offset than glyphs, the last marking the end: with two glyphs the first
    // record starts at 40 + 12 = 52.
    std::uint32_t at = 40 + 4 * static_cast<std::uint32_t>(glyphs.size() + 1);
    for (const std::vector<std::uint8_t>& r : records)
    {
        table.push_back(at);
        at += static_cast<std::uint32_t>(r.size());
    }
    table.push_back(at);
    if (offsets)
        table = *offsets;

    ByteWriter w(ByteWriter::BigEndian);
    w.text("RookmereFNT1"); // 12 bytes the reader skips
    // Seven four-byte fields after the 12 bytes of text make the 40 that the offsets count on.
    w.u32(count).s32(width).s32(height).s32(baseline).u32(size).s32(spacing).s32(firstCode);
    for (std::uint32_t o : table)
        w.u32(o);
    for (const std::vector<std::uint8_t>& r : records)
        w.bytes(r);
    return w.data();
}

} // namespace testsupport
