// The layout of a text field: runs of text (and inline images) into glyph
// records, each record starting at an absolute pen position, lines broken
// at the last space (or character) that fits the box less its 80-twip
// gutter, and each ended line aligned.
#include "text/edit_text.h"
#include "text/html_reader.h"

#include "base/ev_string.h"
#include "movie/character_def.h"
#include "movie/definition_loaders.h"
#include "movie/log.h"
#include "render/render_handler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace swf
{

namespace
{

// The missing-glyph message is shown this many times a program run.
int s_log_count = 0;

// Lowers the trailing records of the current line to a larger baseline;
// answers the baseline the next record takes.
float lower_line(array<text_glyph_record>& records, float baseline)
{
    if (records.size() == 0)
        return baseline;
    const float last_y = records[records.size() - 1].m_y_offset;
    if (!(baseline > last_y))
        return last_y;
    for (int i = records.size() - 1; i >= 0 && records[i].m_y_offset == last_y; --i)
        records[i].m_y_offset = baseline;
    return baseline;
}

// Where a line breaks between two characters (text without spaces, as
// Japanese is written), a closing mark never starts the next line and an
// opening mark never ends the one before: the break moves back a character.
bool never_starts_a_line(std::uint16_t c)
{
    static const std::uint16_t marks[] = {
        ')', ']', '}', ',', '.', '!', '?', ':', ';', '%',
        0x3001, 0x3002, 0xFF0C, 0xFF0E, 0x30FB, 0xFF1A, 0xFF1B, 0xFF1F, 0xFF01, 0x30FC, 0x2026, 0x2025,
        0x3041, 0x3043, 0x3045, 0x3047, 0x3049, 0x3063, 0x3083, 0x3085, 0x3087, 0x308E,
        0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30C3, 0x30E3, 0x30E5, 0x30E7, 0x30EE, 0x30F5, 0x30F6,
        0xFF09, 0xFF3D, 0xFF5D, 0x300D, 0x300F, 0x3011, 0x3015, 0x3009, 0x300B, 0x201D, 0x2019};
    return std::find(std::begin(marks), std::end(marks), c) != std::end(marks);
}

bool never_ends_a_line(std::uint16_t c)
{
    static const std::uint16_t marks[] = {'(', '[', '{', 0xFF08, 0xFF3B, 0xFF5B, 0x300C, 0x300E,
                                          0x3010, 0x3014, 0x3008, 0x300A, 0x201C, 0x2018};
    return std::find(std::begin(marks), std::end(marks), c) != std::end(marks);
}

} // namespace

void reset_missing_glyph_log_count()
{
    s_log_count = 0;
}

ev_string edit_text_character::plain_run() const
{
    if (!m_def->m_password)
        return m_text;
    ev_string masked;
    const int count = ev_string::utf8_char_count(m_text.c_str(), m_text.length());
    masked.resize(count);
    for (int i = 0; i < count; ++i)
        masked[i] = '*';
    return masked;
}

void edit_text_character::format_text(bool html)
{
    ++m_layout_count;
    m_text_glyph_records.clear();
    m_text_bounds = rect(0, 0, 0, 0);
    m_line_advance = 0;
    m_line_offset = 0;
    m_line_start_record = 0;
    m_last_space_record = 0;
    m_last_space_glyph = -1;
    if (!m_font)
        return;

    // The layout counts characters; the cursor is kept in bytes.
    const int cursor_bytes = std::min(std::max(m_cursor, 0), m_text.length());
    m_cursor_chars = ev_string::utf8_char_count(m_text.c_str(), cursor_bytes);

    if (html)
    {
        html_reader reader;
        reader.parse(this);
    }
    else
    {
        text_attributes attributes;
        attributes.m_font = m_font;
        attributes.m_size = static_cast<int>(m_text_height);
        attributes.m_color = m_color;
        attributes.m_underline = false;
        append_text(plain_run(), attributes, false);
    }

    // The line advance counts from the line's first pen position; the
    // alignment wants where the line ends, as for the lines ended earlier.
    align_line(m_alignment, m_line_start_record, std::max(0.0f, m_left_margin + m_indent) + m_line_advance);

    if (!m_multiline && m_text_glyph_records.size() >= 2)
    {
        float largest = 0;
        for (int i = 0; i < m_text_glyph_records.size(); ++i)
        {
            const text_glyph_record& r = m_text_glyph_records[i];
            if (r.m_has_y_offset && r.m_y_offset > largest)
                largest = r.m_y_offset;
        }
        const text_glyph_record& first = m_text_glyph_records[0];
        const float shift = first.m_y_offset + (-0.5f * first.m_text_height) + (-0.5f * largest);
        for (int i = 0; i < m_text_glyph_records.size(); ++i)
        {
            text_glyph_record& r = m_text_glyph_records[i];
            if (r.m_has_y_offset)
                r.m_y_offset += shift;
        }
    }
}

void edit_text_character::append_text(const ev_string& text, const text_attributes& a, bool html)
{
    font* f = a.m_font.get_ptr();
    if (!f)
        return;
    const float size = static_cast<float>(a.m_size);
    float scale = size / 1024.0f;
    if (f->has_zones())
        scale /= 20.0f;
    const float units_per_em = f->get_units_per_em();
    float line_height = units_per_em != 0 ? size * f->get_height() / units_per_em : 0.0f;
    if (line_height == 0)
        line_height = size;
    const float leading_step = m_leading + scale * f->get_leading();
    const float limit = (m_def->m_rect.x_max - m_def->m_rect.x_min) - m_right_margin - 80.0f;
    const int pixel_size = static_cast<int>(std::trunc(size / 20.0f));
    const float first_x = std::max(0.0f, m_left_margin + m_indent);

    array<text_glyph_record>& records = m_text_glyph_records;
    const float baseline = size + m_line_offset + (f->get_leading() - f->get_descent()) * scale;
    text_glyph_record rec;
    if (records.size() > 0)
        rec.copy_style(records[records.size() - 1]);
    const float start_y = lower_line(records, baseline);

    // A new line's record: the run's style at the pen.
    const auto start_record = [&](float x, float y) {
        rec.m_glyphs.clear();
        rec.m_font = a.m_font;
        rec.m_text_height = size;
        rec.m_color = a.m_color;
        rec.m_underline = a.m_underline;
        rec.m_has_x_offset = true;
        rec.m_has_y_offset = true;
        rec.m_x_offset = x;
        rec.m_y_offset = y;
    };
    const float start_x = first_x + m_line_advance;
    start_record(start_x, start_y);
    rec.m_font_by_id = true;
    float pen_x = start_x;
    float pen_y = start_y;
    m_xcursor = pen_x;
    m_ycursor = pen_y;
    int counter = 0;
    std::uint32_t previous = 0xFFFFFFFFu;

    const char* cursor = text.c_str();
    for (;;)
    {
        const std::uint32_t c = decode_next_unicode_character(&cursor);
        if (c == 0)
            break;
        const float kerning = f->get_kerning_adjustment(static_cast<int>(previous), static_cast<int>(c)) * scale;
        pen_x += kerning;
        // The records carry no pen of their own between glyphs: the pair's
        // adjustment goes into the first glyph's advance, so the glyphs are
        // drawn where the pen measured them.
        if (kerning != 0 && rec.m_glyphs.size() > 0)
            rec.m_glyphs[rec.m_glyphs.size() - 1].m_glyph_advance += kerning;

        if (c == 10 || c == 13)
        {
            records.push_back(rec);
            align_line(m_alignment, m_line_start_record, pen_x);
            pen_x = first_x;
            pen_y += line_height + leading_step;
            start_record(pen_x, pen_y);
            m_line_start_record = m_last_space_record = records.size();
            m_last_space_glyph = -1;
            continue;
        }
        if (c == 8)
        {
            if (rec.m_glyphs.size() > 0)
            {
                glyph& last = rec.m_glyphs[rec.m_glyphs.size() - 1];
                pen_x -= last.m_glyph_advance;
                last.m_glyph_advance = 0;
            }
            continue;
        }

        // Codes beyond the 16 bits of glyph codes have no glyph.
        std::uint16_t code = c <= 0xFFFF ? static_cast<std::uint16_t>(c) : static_cast<std::uint16_t>(0xFFFD);
        float multiplier = 1.0f;
        if (c == 17 || c == 32)
        {
            // 17 is a break opportunity of no width.
            if (c == 17)
                multiplier = 0.0f;
            code = 32;
            m_last_space_glyph = rec.m_glyphs.size();
            m_last_space_record = records.size();
        }
        else if (html && c == '&' && std::strncmp(cursor, "nbsp;", 5) == 0)
        {
            cursor += 5;
            code = 32;
        }

        glyph g;
        if (!f->get_glyph(&g, code, pixel_size) && s_log_count <= 9)
        {
            ++s_log_count;
            log_error("edit_text_character::display() -- missing glyph for char %d -- make sure character shapes "
                      "for font %s are being exported into your SWF file!\n",
                      code, f->get_name().c_str());
        }
        g.m_code = code;
        g.m_pixel_size = pixel_size;
        g.m_glyph_advance = g.m_glyph_advance * multiplier * scale;
        const float advance = g.m_glyph_advance;
        rec.m_glyphs.push_back(g);

        if (pen_x + advance < limit)
        {
            pen_x += advance;
        }
        else
        {
            // The line is full: the record holding the glyph that did not
            // fit ends it, and what follows the last break opportunity moves
            // to the next line.
            records.push_back(rec);
            const int p = records.size() - 1;
            float w = pen_x + advance;
            pen_x = m_left_margin;
            pen_y += line_height + leading_step;
            start_record(pen_x, pen_y);
            array<glyph>& ended = records[p].m_glyphs;
            if (m_last_space_glyph != -1)
            {
                if (m_last_space_record < records.size() &&
                    m_last_space_glyph < records[m_last_space_record].m_glyphs.size())
                    w -= records[m_last_space_record].m_glyphs[m_last_space_glyph].m_glyph_advance;
                const bool space_here = m_last_space_record == p;
                const int cut = space_here ? std::min(m_last_space_glyph, ended.size()) : 0;
                for (int i = space_here ? cut + 1 : 0; i < ended.size(); ++i)
                {
                    rec.m_glyphs.push_back(ended[i]);
                    w -= ended[i].m_glyph_advance;
                    pen_x += ended[i].m_glyph_advance;
                }
                ended.resize(cut);
            }
            else if (ended.size() > 0)
            {
                // The glyph that did not fit moves down, with the one before
                // it where the marks want them together (never the line's
                // only glyph, nor more than two more).
                int moved = 1;
                while (moved < 3 && moved < ended.size() &&
                       (never_starts_a_line(ended[ended.size() - moved].m_code) ||
                        never_ends_a_line(ended[ended.size() - moved - 1].m_code)))
                    ++moved;
                for (int i = ended.size() - moved; i < ended.size(); ++i)
                {
                    rec.m_glyphs.push_back(ended[i]);
                    w -= ended[i].m_glyph_advance;
                    pen_x += ended[i].m_glyph_advance;
                }
                ended.resize(ended.size() - moved);
            }
            align_line(m_alignment, m_line_start_record, w);
            m_line_start_record = m_last_space_record = records.size();
            m_last_space_glyph = -1;
        }

        if (counter < m_cursor_chars)
        {
            m_xcursor = pen_x;
            m_ycursor = pen_y;
        }
        m_text_bounds.expand_to_point(pen_x, pen_y + scale * f->get_descent());
        ++counter;
        previous = c;
    }

    m_xcursor += scale * f->get_leading();
    m_ycursor -= size + (f->get_leading() - f->get_descent()) * scale;
    records.push_back(rec);
    m_line_advance += pen_x - start_x;
    m_line_offset += pen_y - start_y;
}

void edit_text_character::append_image(const ev_string& source, int width, int height)
{
    smart_ptr<bitmap_info> image;
    character_def* def = find_exported_resource(source);
    if (def && def->is(31))
    {
        image = static_cast<bitmap_character_def*>(def)->get_bitmap_info();
    }
    else if (texture_loader_callback loader = get_texture_loader_callback())
    {
        duz::video::ITexture* texture = loader(source.c_str(), width, height);
        if (!texture)
            return;
        image = render::create_bitmap_info_texture(texture);
    }
    if (!image)
        return;
    if (width < 1)
        width = image->get_width();
    if (height < 1)
        height = image->get_height();
    const float w = static_cast<float>(width) * 20.0f;
    const float h = static_cast<float>(height) * 20.0f;

    glyph g;
    g.m_kind = glyph::KIND_IMAGE;
    g.m_glyph_index = -1;
    g.m_image = image;
    g.m_glyph_advance = w;
    g.m_bounds = rect(0, w, 0, h);
    g.m_pixel_size = 1024;
    g.m_code = 0xFFFF;
    g.m_face_entity = nullptr;

    array<text_glyph_record>& records = m_text_glyph_records;
    text_glyph_record rec;
    if (records.size() > 0)
        rec.copy_style(records[records.size() - 1]);
    rec.m_y_offset = lower_line(records, h + m_line_offset);
    rec.m_font = nullptr;
    rec.m_color = rgba(255, 255, 255, 255);
    rec.m_text_height = 1024.0f;
    rec.m_underline = false;
    rec.m_has_x_offset = true;
    rec.m_has_y_offset = true;
    rec.m_font_by_id = false;
    rec.m_x_offset = std::max(0.0f, m_left_margin + m_indent) + m_line_advance;
    m_line_advance += w;
    rec.m_glyphs.push_back(g);
    records.push_back(rec);
}

void edit_text_character::align_line(int alignment, int first_record, float line_width)
{
    if (alignment == edit_text_character_def::ALIGN_LEFT)
        return;
    float extra = (m_def->m_rect.x_max - m_def->m_rect.x_min) - m_right_margin - line_width - 80.0f;
    if (alignment == edit_text_character_def::ALIGN_CENTER)
        extra /= 2;
    else if (alignment != edit_text_character_def::ALIGN_RIGHT)
        extra = 0;
    for (int i = std::max(first_record, 0); i < m_text_glyph_records.size(); ++i)
    {
        if (m_text_glyph_records[i].m_has_x_offset)
            m_text_glyph_records[i].m_x_offset += extra;
    }
    m_xcursor += extra;
}

} // namespace swf
