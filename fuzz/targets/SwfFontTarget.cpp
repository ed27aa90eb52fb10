// SWF font records (DefineFont, DefineFont2, DefineFont3, DefineFontInfo
// and DefineFontInfo2, DefineFontAlignZones, DefineFontName): the input is a
// movie's records after a plain header the harness writes, of which the
// harness keeps only the font records (and End). Its first byte
// chooses whether outlines are loaded. Every font read is then asked for
// every code's glyph, every glyph's outline and advance, its
// kerning and its zones. No player is given: glyphs come from the records.
// Outlines are walked edge by edge, not tessellated.
#include "FuzzInput.h"
#include "FuzzTargets.h"

#include "base/ev_file.h"
#include "movie/log.h"
#include "movie/movie_def_impl.h"
#include "movie/shape.h"
#include "movie/tag_loader.h"
#include "text/font.h"
#include "text/glyph.h"

#include <cstring>
#include <vector>

namespace rookfuzz
{

namespace
{

void quietSwfFontLog(bool, const char* text)
{
    while (text && *text)
        ++text;
}

unsigned swfFontFloatBits(float f)
{
    unsigned bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// Every path and edge of the outline, its bound and a hit test. Outlines
// are not tessellated here: that is the shape drawing's, which the movie
// target covers.
unsigned touchGlyphShape(swf::shape_character_def* shape)
{
    if (!shape)
        return 0;
    unsigned sum = 0;
    const swf::array<swf::path>& paths = shape->get_paths();
    for (int p = 0; p < paths.size(); ++p)
    {
        sum += static_cast<unsigned>(paths[p].m_fill0 + paths[p].m_fill1 + paths[p].m_line) +
               swfFontFloatBits(paths[p].m_ax + paths[p].m_ay);
        for (int e = 0; e < paths[p].m_edges.size(); ++e)
        {
            const swf::edge& edge = paths[p].m_edges[e];
            sum += swfFontFloatBits(edge.m_cx + edge.m_cy + edge.m_ax + edge.m_ay);
        }
    }
    swf::rect r;
    shape->compute_bound(&r);
    return sum + shape->point_test_local((r.x_min + r.x_max) / 2, (r.y_min + r.y_max) / 2);
}

bool isSwfFontRecord(int type)
{
    switch (type)
    {
    case 0:
    case 10:
    case 13:
    case 48:
    case 62:
    case 73:
    case 75:
    case 88:
        return true;
    default:
        return false;
    }
}

} // namespace

std::vector<std::uint8_t> swfRecordsOf(const std::uint8_t* data, std::size_t size, bool (*keep)(int type),
                                       std::vector<SwfRecordAt>* kept)
{
    std::vector<std::uint8_t> bytes;
    std::size_t at = 0;
    while (at + 2 <= size)
    {
        const unsigned header = data[at] | (data[at + 1] << 8);
        std::size_t headerBytes = 2;
        std::int64_t length = header & 0x3F;
        if (length == 0x3F)
        {
            if (at + 6 > size)
                break;
            length = static_cast<std::int32_t>(data[at + 2] | (data[at + 3] << 8) | (data[at + 4] << 16) |
                                               (static_cast<std::uint32_t>(data[at + 5]) << 24));
            headerBytes = 6;
        }
        if (length < 0)
            break;
        const std::size_t end = static_cast<std::uint64_t>(length) > size - at - headerBytes
                                    ? size
                                    : at + headerBytes + static_cast<std::size_t>(length);
        const int type = static_cast<int>(header >> 6);
        if (keep(type))
        {
            bytes.insert(bytes.end(), data + at, data + end);
            if (kept)
                kept->push_back({type, data + at + headerBytes, end - at - headerBytes});
        }
        at = end;
    }
    return bytes;
}

int fuzzSwfFont(const std::uint8_t* data, std::size_t size)
{
    static const bool prepared = [] {
        swf::register_log_callback(quietSwfFontLog);
        swf::ensure_loaders_registered();
        return true;
    }();
    (void)prepared;
    if (size < 1 || size > 0x7FFF0000)
        return 0;
    const bool loadShapes = (data[0] & 1) == 0;
    const std::vector<std::uint8_t> records = swfRecordsOf(data + 1, size - 1, isSwfFontRecord);

    // "FWS", version 8, the length, a 5-bit rectangle of zeros (one byte),
    // frame rate and count; then the records as given.
    const std::uint8_t header[] = {'F', 'W', 'S', 8, 0, 0, 0, 0, 0x00, 0x00, 0x18, 0x01, 0x00};
    const std::size_t total = sizeof header + records.size();
    std::vector<std::uint8_t> movieBytes(total);
    std::memcpy(movieBytes.data(), header, sizeof header);
    if (!records.empty())
        std::memcpy(movieBytes.data() + sizeof header, records.data(), records.size());
    for (int i = 0; i < 4; ++i)
        movieBytes[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(total >> (8 * i));

    swf::movie_def_impl* movie = new swf::movie_def_impl(
        nullptr, swf::DO_LOAD_BITMAPS, loadShapes ? swf::DO_LOAD_FONT_SHAPES : swf::DO_NOT_LOAD_FONT_SHAPES);
    movie->add_ref();
    movie->read(new swf::ev_file(swf::ev_file::memory_buffer, static_cast<int>(total), movieBytes.data()));

    unsigned sum = 0;
    swf::array<swf::font*> fonts;
    movie->get_owned_fonts(&fonts);
    for (int f = 0; f < fonts.size(); ++f)
    {
        swf::font* font = fonts[f];
        sum += static_cast<unsigned>(font->get_name().length()) + font->is_bold() + font->has_zones();
        for (int i = 0; i < font->get_glyph_count(); ++i)
            sum += touchGlyphShape(font->get_glyph_by_index(i));
        std::uint16_t last = 0;
        const auto& codes = font->get_code_table();
        for (auto it = codes.begin(); it != codes.end(); ++it)
        {
            swf::glyph g;
            if (font->get_glyph(&g, it->key, 16))
                sum += swfFontFloatBits(g.m_glyph_advance) + static_cast<unsigned>(g.m_glyph_index) +
                       (g.m_shape_glyph != nullptr);
            sum += swfFontFloatBits(font->get_kerning_adjustment(last, it->key));
            last = it->key;
        }
        swf::glyph missing;
        sum += font->get_glyph(&missing, 0xFFFF, 0);
        for (int i = 0; i < font->get_advance_table().size(); ++i)
            sum += swfFontFloatBits(font->get_advance_table()[i]);
        const swf::array<swf::font::zone_record>& zones = font->get_zone_table();
        for (int i = 0; i < zones.size(); ++i)
        {
            sum += zones[i].m_zone_mask_x + zones[i].m_zone_mask_y;
            for (int z = 0; z < zones[i].m_zone_data.size(); ++z)
                sum += swfFontFloatBits(zones[i].m_zone_data[z].m_alignment_coordinate) +
                       swfFontFloatBits(zones[i].m_zone_data[z].m_range);
        }
        sum += swfFontFloatBits(font->get_units_per_em() + font->get_height() + font->get_ascent());
    }
    (void)sum;
    movie->drop_ref();
    return 0;
}

} // namespace rookfuzz
