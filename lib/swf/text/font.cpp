#include "text/font.h"

#include "base/ev_file.h"
#include "display/player.h"
#include "movie/log.h"
#include "movie/movie_definition.h"
#include "movie/shape.h"
#include "movie/stream.h"
#include "text/bitmap_font.h"
#include "text/glyph.h"
#include "text/glyph_provider.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <climits>

namespace swf
{

namespace
{

// Where the record being read ends; without one, nothing bounds it.
int record_end(stream* in)
{
    return in->get_tag_depth() > 0 ? in->get_tag_end_position() : INT_MAX;
}

// Whether the next table entry still lies inside the record: tables that
// claim more entries than their record holds stop at its end, rather than
// taking the following records' bytes for codes, advances or zones.
bool table_entry_left(stream* in, int end)
{
    return in->get_position() < end && !in->get_input()->get_eof();
}

} // namespace

font::font(player* p)
    : character_def(p), m_name("Times New Roman"), m_owning_movie(nullptr), m_is_small_text(false),
      m_is_shift_jis(false), m_is_ansi(true), m_is_italic(false), m_is_bold(false), m_wide_codes(false),
      m_is_define_font3(false), m_ascent(0), m_descent(0), m_leading(0), m_table_hint(0)
{
}

font::~font()
{
    m_glyphs.clear();
    m_zone_table.clear();
    m_kerning_pairs.clear();
    m_advance_table.clear();
    m_code_table.clear();
}

void font::set_font_name(const ev_string& name)
{
    m_name = name;
    m_is_italic = false;
    m_is_bold = false;
}

void font::read_glyph_shapes(stream* in, int table_base, const array<std::uint32_t>& offsets, int shape_tag_type)
{
    const int end = record_end(in);
    // The outlines of a well-made font lie one after the other, so together
    // they take no more bytes than lie between the table and the furthest
    // byte any of them reached. Overlapping offsets (every glyph naming one
    // long outline) would read the same bytes again for each glyph; reading
    // stops once the outlines have taken more than that, which holds the
    // work to twice the bytes present whatever the record claims.
    long long spent = 0;
    long long furthest = table_base;
    int outside = 0;
    player* p = m_owning_movie ? m_owning_movie->get_player() : nullptr;
    for (int i = 0; i < offsets.size(); ++i)
    {
        const long long at = static_cast<long long>(table_base) + offsets[i];
        if (at >= end)
        {
            ++outside;
            continue;
        }
        if (spent > furthest - table_base)
        {
            log_error("font: glyph outlines overlap; glyphs from %d on have none\n", i);
            break;
        }
        in->set_position(static_cast<int>(at));
        if (in->get_position() != at)
        {
            // Past the data, however long the record says it is.
            ++outside;
            continue;
        }
        shape_character_def* shape = new shape_character_def(p);
        shape->read(in, shape_tag_type, false, m_owning_movie);
        m_glyphs[i] = shape;
        const long long read_to = in->get_position();
        spent += read_to > at ? read_to - at : 1;
        if (read_to > furthest)
            furthest = read_to;
    }
    if (outside > 0)
        log_error("font: %d glyph outline offsets lie outside the record; those glyphs have none\n", outside);
}

void font::read(stream* in, int tag_type, movie_definition_sub* owning_movie)
{
    m_owning_movie = owning_movie;
    if (!in)
        return;
    const bool load_shapes = owning_movie && owning_movie->get_create_font_shapes() == DO_LOAD_FONT_SHAPES;
    if (tag_type == 10)
    {
        const int table_base = in->get_position();
        array<std::uint32_t> offsets;
        const int first = in->read_u16();
        // The first offset gives the table's length; a table longer than
        // its record is cut to what the record holds (as for the later
        // font records): 32,767 offsets read past the end of each of many
        // short records cost seconds and name no outline.
        const long long room = (static_cast<long long>(record_end(in)) - table_base) / 2;
        const int count = room < (first >> 1) ? static_cast<int>(room > 0 ? room : 0) : first >> 1;
        if (count > 0)
        {
            offsets.resize(count);
            offsets[0] = static_cast<std::uint32_t>(first);
            for (int i = 1; i < count; ++i)
                offsets[i] = static_cast<std::uint32_t>(in->read_u16());
        }
        m_glyphs.resize(count);
        if (load_shapes)
            read_glyph_shapes(in, table_base, offsets, 2);
        // The code table comes with a later DefineFontInfo.
        return;
    }
    if (tag_type != 48 && tag_type != 75)
        return;

    m_is_define_font3 = tag_type == 75;
    const bool has_layout = in->read_uint(1) != 0;
    m_is_shift_jis = in->read_uint(1) != 0;
    m_is_small_text = in->read_uint(1) != 0;
    m_is_ansi = in->read_uint(1) != 0;
    const bool wide_offsets = in->read_uint(1) != 0;
    m_wide_codes = in->read_uint(1) != 0;
    m_is_italic = in->read_uint(1) != 0;
    m_is_bold = in->read_uint(1) != 0;
    in->read_u8(); // language code
    in->read_string_with_length(&m_name);

    // A table claiming more offsets than its record holds is cut to what
    // fits: its other glyphs have no outline to point at, and reading (and
    // sizing the glyph tables for) 65,535 of them in each of many short
    // records would cost seconds.
    const int claimed = in->read_u16();
    const int table_base = in->get_position();
    const long long room = (static_cast<long long>(record_end(in)) - table_base) / (wide_offsets ? 4 : 2);
    const int count = room < claimed ? static_cast<int>(room > 0 ? room : 0) : claimed;
    array<std::uint32_t> offsets;
    offsets.resize(count);
    for (int i = 0; i < count; ++i)
        offsets[i] = wide_offsets ? static_cast<std::uint32_t>(in->read_u32()) : static_cast<std::uint32_t>(in->read_u16());
    const std::uint32_t code_table_offset =
        wide_offsets ? static_cast<std::uint32_t>(in->read_u32()) : static_cast<std::uint32_t>(in->read_u16());
    m_glyphs.resize(count);

    const long long code_table_at = static_cast<long long>(table_base) + code_table_offset;
    if (!load_shapes)
    {
        if (code_table_at >= record_end(in))
            return;
        in->set_position(static_cast<int>(code_table_at));
    }
    else
    {
        read_glyph_shapes(in, table_base, offsets, 22);
        if (in->get_position() != code_table_at)
            return;
    }

    read_code_table(in);
    if (!has_layout)
        return;

    const int end = record_end(in);
    m_ascent = static_cast<float>(in->read_s16());
    m_descent = static_cast<float>(in->read_s16());
    m_leading = static_cast<float>(in->read_s16());
    m_advance_table.resize(count);
    for (int i = 0; i < count; ++i)
        m_advance_table[i] = table_entry_left(in, end) ? static_cast<float>(in->read_s16()) : 0.0f;
    for (int i = 0; i < count && table_entry_left(in, end); ++i)
    {
        rect bounds;
        bounds.read(in);
    }
    const int kerning_count = in->read_u16();
    for (int i = 0; i < kerning_count && table_entry_left(in, end); ++i)
    {
        kerning_pair pair;
        pair.m_char0 = static_cast<std::uint16_t>(m_wide_codes ? in->read_u16() : in->read_u8());
        pair.m_char1 = static_cast<std::uint16_t>(m_wide_codes ? in->read_u16() : in->read_u8());
        const float adjustment = static_cast<float>(in->read_s16());
        m_kerning_pairs.set(pair, adjustment);
    }
}

void font::read_code_table(stream* in)
{
    const int end = record_end(in);
    for (int i = 0; i < m_glyphs.size() && table_entry_left(in, end); ++i)
    {
        const std::uint16_t code = static_cast<std::uint16_t>(m_wide_codes ? in->read_u16() : in->read_u8());
        m_code_table.set(code, i);
    }
}

void font::read_font_info(stream* in, int tag_type)
{
    in->read_string_with_length(&m_name);
    const int flags = in->read_u8();
    m_is_small_text = (flags & 0x20) != 0;
    m_is_shift_jis = (flags & 0x10) != 0;
    m_is_ansi = (flags & 0x08) != 0;
    m_is_italic = (flags & 0x04) != 0;
    m_is_bold = (flags & 0x02) != 0;
    m_wide_codes = (flags & 0x01) != 0;
    if (tag_type == 62)
        in->read_u8(); // language code
    read_code_table(in);
}

void font::read_font_alignzones(stream* in, int)
{
    const int end = record_end(in);
    m_table_hint = in->read_uint(2);
    in->read_uint(6);
    const int count = m_glyphs.size();
    m_zone_table.resize(count);
    for (int i = 0; i < count && table_entry_left(in, end); ++i)
    {
        zone_record& record = m_zone_table[i];
        const int zones = in->read_u8();
        record.m_zone_data.resize(zones);
        for (int z = 0; z < zones; ++z)
        {
            record.m_zone_data[z].m_alignment_coordinate = in->read_float16();
            record.m_zone_data[z].m_range = in->read_float16();
        }
        in->read_uint(6);
        record.m_zone_mask_y = in->read_uint(1) != 0;
        record.m_zone_mask_x = in->read_uint(1) != 0;
    }
}

int font::get_glyph_index(std::uint16_t code) const
{
    int index = -1;
    return m_code_table.get(code, &index) ? index : -1;
}

bool font::get_glyph(glyph* g, std::uint16_t code, int pixel_size)
{
    g->m_glyph_index = -1;
    g->m_glyph_advance = 512.0f;
    // FreeType has no size 0, and provider advances divide by the size.
    if (pixel_size < 1)
        pixel_size = 1;

    player* p = get_player();
    player_context* ctx = p ? p->get_context() : nullptr;
    bool from_provider = false;
    if (ctx && ctx->m_bitmap_glyph_provider)
    {
        g->m_kind = glyph::KIND_GLYPH;
        bitmap_font_entity* fe = ctx->m_bitmap_glyph_provider->get_font_entity(m_name, m_is_bold, m_is_italic);
        g->m_face_entity = fe;
        if (fe)
            g->m_image = fe->get_char_image(code, pixel_size, &g->m_bounds, &g->m_glyph_advance);
        from_provider = g->m_image != nullptr;
    }
    if (!from_provider && ctx && ctx->m_glyph_provider)
    {
        glyph_provider* provider = ctx->m_glyph_provider;
        g->m_kind = glyph::KIND_GLYPH;
        g->m_image = provider->get_char_image(code, m_name, m_is_bold, m_is_italic, pixel_size, &g->m_bounds,
                                              &g->m_glyph_advance);
        g->m_face_entity = provider->get_face_entity(m_name, m_is_bold, m_is_italic);
        from_provider = g->m_image != nullptr;
    }
    if (!from_provider)
    {
        const int index = get_glyph_index(code);
        if (index < 0)
            return false;
        g->m_glyph_index = index;
        g->m_shape_glyph = index < m_glyphs.size() ? m_glyphs[index].get_ptr() : nullptr;
        if (index < m_advance_table.size())
        {
            g->m_glyph_advance = m_advance_table[index];
            return true;
        }
    }
    if (has_zones())
        g->m_glyph_advance *= 20.0f;
    return true;
}

shape_character_def* font::get_glyph_by_index(int index) const
{
    if (index < 0 || index >= m_glyphs.size())
        return nullptr;
    return m_glyphs[index].get_ptr();
}

float font::get_kerning_adjustment(int last_code, int code) const
{
    kerning_pair pair;
    pair.m_char0 = static_cast<std::uint16_t>(last_code);
    pair.m_char1 = static_cast<std::uint16_t>(code);
    float adjustment = 0;
    return m_kerning_pairs.get(pair, &adjustment) ? adjustment : 0.0f;
}

float font::get_units_per_em()
{
    player* p = get_player();
    player_context* ctx = p ? p->get_context() : nullptr;
    if (ctx && ctx->m_bitmap_glyph_provider &&
        ctx->m_bitmap_glyph_provider->get_font_entity(m_name, m_is_bold, m_is_italic))
        return 1024.0f;
    if (ctx && ctx->m_glyph_provider)
        if (face_entity* fe = ctx->m_glyph_provider->get_face_entity(m_name, m_is_bold, m_is_italic))
            return static_cast<float>(fe->m_face->units_per_EM);
    return 1.0f;
}

float font::get_height()
{
    player* p = get_player();
    player_context* ctx = p ? p->get_context() : nullptr;
    if (ctx && ctx->m_bitmap_glyph_provider)
        if (bitmap_font_entity* fe = ctx->m_bitmap_glyph_provider->get_font_entity(m_name, m_is_bold, m_is_italic))
            return fe->get_height() * 20.0f;
    if (ctx && ctx->m_glyph_provider)
        if (face_entity* fe = ctx->m_glyph_provider->get_face_entity(m_name, m_is_bold, m_is_italic))
            return static_cast<float>(fe->m_face->ascender - fe->m_face->descender);
    return 0.0f;
}

void font::copy_from(const font* other)
{
    if (!other || other == this)
        return;
    m_name = other->m_name;
    m_is_small_text = other->m_is_small_text;
    m_is_shift_jis = other->m_is_shift_jis;
    m_is_ansi = other->m_is_ansi;
    m_is_italic = other->m_is_italic;
    m_is_bold = other->m_is_bold;
    m_wide_codes = other->m_wide_codes;
    m_ascent = other->m_ascent;
    m_descent = other->m_descent;
    m_leading = other->m_leading;
    m_table_hint = other->m_table_hint;
}

} // namespace swf

namespace swf
{

void define_font_loader(stream* in, int tag_type, movie_definition_sub* m)
{
    const int id = in->read_u16();
    // Held while offered: a sprite refuses it, and then it is freed here.
    smart_ptr<font> f = new font(m->get_player());
    f->read(in, tag_type, m);
    m->add_font(id, f.get_ptr());
}

void define_font_info_loader(stream* in, int tag_type, movie_definition_sub* m)
{
    const int id = in->read_u16();
    if (font* f = m->get_font(id))
        f->read_font_info(in, tag_type);
    else
        log_error("define_font_info_loader: can't find font w/ id %d\n", id);
}

void define_font_alignzones(stream* in, int tag_type, movie_definition_sub* m)
{
    const int id = in->read_u16();
    if (font* f = m->get_font(id))
        f->read_font_alignzones(in, tag_type);
    else
        log_error("define_font_alignzones: can't find font w/ id %d\n", id);
}

} // namespace swf
