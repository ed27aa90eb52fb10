/*
 * Loads static text definitions from a stream and draws glyph records. The loader reads the id,
 * fills a definition with records that alternate between a style and a list of glyphs, then
 * registers it under that id. Drawing walks the records with a single pen position, looks up fonts
 * on first use and sends each glyph down one of several paths: placeholder box, inline image,
 * bitmap or vector shape. The record drawing also takes an override colour and glow and blur
 * sizes, which static text leaves unset. Glyph geometry is in units of 1024 to the text height, or
 * 20480 for fonts with zones.
 */
#include "text/text.h"

#include "base/ev_file.h"
#include "display/character.h"
#include "display/player.h"
#include "movie/log.h"
#include "movie/movie_definition.h"
#include "movie/shape.h"
#include "movie/stream.h"
#include "movie/styles.h"
#include "render/render_handler.h"
#include "text/bitmap_font.h"
#include "text/bitmap_glyph_texture_cache.h"
#include "text/glyph_provider.h"
#include "text/glyph_texture_cache.h"

#include <climits>
#include <cmath>

namespace swf
{

namespace
{

// The box a missing glyph shows, in glyph units.
const std::int16_t s_empty_char_box[5 * 2] = {32, 32, 480, 32, 480, -656, 32, -656, 32, 32};

// The widest bit field the stream reads.
const int k_max_field_bits = 32;

// Where the record being read ends; without one, nothing bounds it.
int text_record_end(stream* in)
{
    // INT_MAX outside a tag makes the position check and the room calculation in read pass without
    // a special case.
    return in->get_tag_depth() > 0 ? in->get_tag_end_position() : INT_MAX;
}

// An atlas glyph: the part of its region the image covers (texture
// coordinates), placed about the glyph origin and sized in glyph units.
void draw_atlas_glyph(const matrix& g_mat, const glyph& gl, const font* f, character* inst, const rgba& color,
                      std::uint8_t glow, std::uint8_t blur_x, std::uint8_t blur_y)
{
    // The bounds are fractions of the glyph's region: x_max and y_max say how much of it the image
    // covers, x_min and y_min where the origin lies. With a region 16 pixels wide at pixel size
    // 32, u is 32 and s_x 512, so bounds of 0.25 to 0.75 place the quad from -128 to 256.
    const rect& r = gl.m_bounds;
    rect k(-r.x_min, r.x_max - r.x_min, -r.y_min, r.y_max - r.y_min);
    const float u = 1024.0f / static_cast<float>(gl.m_pixel_size > 0 ? gl.m_pixel_size : 1);
    bitmap_info* image = gl.m_image.get_ptr();

    // Each link may be null; without a player or provider the atlas pointers stay null and the
    // last branch draws the image directly.
    player* p = inst ? inst->get_player() : nullptr;
    player_context* ctx = p ? p->get_context() : nullptr;
    glyph_texture_cache* atlas =
        ctx && ctx->m_glyph_provider ? ctx->m_glyph_provider->get_texture_cache() : nullptr;
    bitmap_glyph_texture_cache* bitmap_atlas =
        ctx && ctx->m_bitmap_glyph_provider ? ctx->m_bitmap_glyph_provider->get_texture_cache() : nullptr;

    rect t;
    float s_x = 0;
    float s_y = 0;
    // The glyph's image tells which atlas holds it. If both atlases had the same bitmap, the glyph
    // atlas would be used.
    if (bitmap_atlas && bitmap_atlas->get_bitmap() == image && !(atlas && atlas->get_bitmap() == image))
    {
        // Bitmap fonts carry their own colours and take no text filter.
        rect region;
        // Asked for at each draw rather than kept with the glyph, because a region may have been
        // reused for another glyph since.
        bitmap_atlas->get_glyph_region(gl.m_code, gl.m_face_entity, gl.m_pixel_size, region);
        const float w = region.x_max - region.x_min;
        const float h = region.y_max - region.y_min;
        if (!(w > 0) || !(h > 0))
            return;
        // Trims the uncovered part: with x_max 0.75 and a region 16 wide, the last 4 pixels are
        // left out.
        t = rect(region.x_min, region.x_max - (1 - r.x_max) * w, region.y_min, region.y_max - (1 - r.y_max) * h);
        const float iw = static_cast<float>(image->get_width());
        const float ih = static_cast<float>(image->get_height());
        // From atlas pixels to texture coordinates between 0 and 1; a bitmap without a size must
        // not be divided by.
        if (iw > 0 && ih > 0)
        {
            t.x_min /= iw;
            t.x_max /= iw;
            t.y_min /= ih;
            t.y_max /= ih;
        }
        s_x = u * w;
        s_y = u * h;
    }
    else if (atlas && atlas->get_bitmap() == image)
    {
        rect region;
        // The unfiltered region is fetched even when a filter is set, since its width and height
        // are the measure for the bounds and the margins below.
        atlas->get_glyph_region(gl.m_code, gl.m_face_entity, gl.m_pixel_size, glyph_texture_cache::filter_info(),
                                region);
        const float w = region.x_max - region.x_min;
        const float h = region.y_max - region.y_min;
        // No region (the atlas can never hold the glyph): nothing to show.
        if (!(w > 0) || !(h > 0))
            return;
        // A blur on either axis takes precedence over the glow; the two are never combined in one
        // region.
        const float fx = blur_x || blur_y ? blur_x : glow;
        const float fy = blur_x || blur_y ? blur_y : glow;
        if (blur_x || blur_y || glow)
        {
            const glyph_texture_cache::filter_info fi =
                blur_x || blur_y ? glyph_texture_cache::filter_info(0, blur_x, blur_y)
                                 : glyph_texture_cache::filter_info(glow, 0, 0);
            rect filtered;
            atlas->get_glyph_region(gl.m_code, gl.m_face_entity, gl.m_pixel_size, fi, filtered);
            // The filtered region has a margin of fx and fy on each side, so it is wider by 2 * fx
            // and higher by 2 * fy than the plain one.
            t = rect(filtered.x_min, filtered.x_min + w + 2 * fx - (1 - r.x_max) * w, filtered.y_min,
                     filtered.y_min + h + 2 * fy - (1 - r.y_max) * h);
            // The quad grows by as many pixels as the texture, which keeps their scales equal. The
            // division by w is undone by s_x: fx 2 and w 16 add 0.25, and 0.25 * 512 is 128 units,
            // or 4 pixels at 32 units each.
            k.x_max += 2 * fx / w;
            k.y_max += 2 * fy / h;
        }
        else
        {
            t = rect(region.x_min, region.x_max - (1 - r.x_max) * w, region.y_min, region.y_max - (1 - r.y_max) * h);
        }
        const float iw = static_cast<float>(image->get_width());
        const float ih = static_cast<float>(image->get_height());
        if (iw > 0 && ih > 0)
        {
            t.x_min /= iw;
            t.x_max /= iw;
            t.y_min /= ih;
            t.y_max /= ih;
        }
        s_x = u * w;
        s_y = u * h;
    }
    else
    {
        // The glyph's own bitmap (no atlas, or the player gone).
        t = rect(0, r.x_max, 0, r.y_max);
        s_x = static_cast<float>(image->get_width()) * u;
        s_y = static_cast<float>(image->get_height()) * u;
    }
    // Undoes the division by 20 that display_glyph_records applies to the scale of such fonts, as
    // bitmap sizes are worked out from 1024 units.
    if (f && f->has_zones())
    {
        s_x *= 20;
        s_y *= 20;
    }
    k.x_min *= s_x;
    k.x_max *= s_x;
    k.y_min *= s_y;
    k.y_max *= s_y;
    render::draw_bitmap(g_mat, image, k, t, color);
}

} // namespace

text_character_def::text_character_def(player* p, movie_definition_sub* root_def)
    : character_def(p), m_root_def(root_def), m_use_flashtype(false), m_grid_fit(0), m_thickness(0), m_sharpness(0)
{
}

text_character_def::~text_character_def() {}

void text_character_def::read(stream* in, int tag_type, movie_definition_sub*)
{
    m_rect.read(in);
    m_matrix.read(in);
    const int glyph_bits = in->read_u8();
    const int advance_bits = in->read_u8();
    // Checked before any record is read, since both widths are passed to the bit reader for each
    // glyph.
    if (glyph_bits > k_max_field_bits || advance_bits > k_max_field_bits)
    {
        log_error("define_text_loader: glyph bits %d, advance bits %d: no glyphs read\n", glyph_bits, advance_bits);
        return;
    }
    const int end = text_record_end(in);

    // Lives across the loop: a style record without a font or colour flag keeps the previous font,
    // height or colour. Offsets do not carry over and are reset when their flag is clear.
    text_glyph_record style;
    bool last_was_style = false;
    for (;;)
    {
        // Records never run on into the ones after their own.
        if (in->get_position() >= end || in->get_input()->get_eof())
            break;
        const int first = in->read_u8();
        if (first == 0)
            break;
        // The byte's meaning depends on its place: after a glyph list it holds style flags, after
        // a style it is a glyph count.
        if (!last_was_style)
        {
            last_was_style = true;
            const bool has_font = (first & 0x08) != 0;
            const bool has_color = (first & 0x04) != 0;
            const bool has_y = (first & 0x02) != 0;
            const bool has_x = (first & 0x01) != 0;
            if (has_font)
                style.m_font_id = in->read_u16();
            if (has_color)
            {
                // Tag 11 is DefineText, whose colours have no alpha byte; the other text tag
                // stores RGBA.
                if (tag_type == 11)
                    style.m_color.read_rgb(in);
                else
                    style.m_color.read_rgba(in);
            }
            if (has_x)
            {
                style.m_x_offset = static_cast<float>(in->read_s16());
                style.m_has_x_offset = true;
            }
            else
            {
                style.m_x_offset = 0;
                style.m_has_x_offset = false;
            }
            if (has_y)
            {
                style.m_y_offset = static_cast<float>(in->read_s16());
                style.m_has_y_offset = true;
            }
            else
            {
                style.m_y_offset = 0;
                style.m_has_y_offset = false;
            }
            // The height belongs to the font flag but comes last in the stream, after colour and
            // offsets, so it cannot be read together with the font id.
            if (has_font)
                style.m_text_height = static_cast<float>(in->read_u16());
            continue;
        }

        last_was_style = false;
        // Entries the record does not hold are not taken from the records
        // after it: the list ends with the entries present.
        int count = first;
        // With 5 and 9 bits an entry takes 14. Ten entries need 140 bits; if 16 bytes remain, that
        // is 128 bits, so the list is cut to 9. An entry of zero bits is never cut, which also
        // avoids dividing by zero.
        const long long entry_bits = glyph_bits + advance_bits;
        const long long room_bits = (static_cast<long long>(end) - in->get_position()) * 8;
        const bool cut = entry_bits > 0 && entry_bits * count > room_bits;
        if (cut)
        {
            count = static_cast<int>(room_bits / entry_bits);
            log_error("define_text_loader: %d glyphs claimed, %d present\n", first, count);
        }
        m_text_glyph_records.resize(m_text_glyph_records.size() + 1);
        // Taken after the resize, which may move the records.
        text_glyph_record& record = m_text_glyph_records[m_text_glyph_records.size() - 1];
        record.copy_style(style);
        // Fonts are resolved when the text is first drawn, not here.
        record.m_font = nullptr;
        record.m_glyphs.resize(count);
        for (int i = 0; i < count; ++i)
        {
            glyph& g = record.m_glyphs[i];
            g.m_glyph_index = in->read_uint(glyph_bits);
            g.m_glyph_advance = static_cast<float>(in->read_sint(advance_bits));
        }
        if (cut)
            break;
        // The entries end on a byte: the next style byte begins there.
        in->align();
    }
}

void text_character_def::csm_textsetting(stream* in, int)
{
    // The fields of 2, 3 and 3 bits fill one byte, so the 32-bit values after them start on a byte
    // boundary. The second group of 3 bits and the final byte are read only to move past them.
    m_use_flashtype = in->read_uint(2) != 0;
    m_grid_fit = in->read_uint(3);
    in->read_uint(3);
    m_thickness = static_cast<std::uint32_t>(in->read_u32());
    m_sharpness = static_cast<std::uint32_t>(in->read_u32());
    in->read_u8();
}

void text_character_def::display(character* instance)
{
    if (!instance || !instance->is_visible())
        return;
    display_glyph_records(m_matrix, instance, m_text_glyph_records, m_root_def, nullptr, 0, 0, 0);
}

void display_glyph_records(const matrix& mat, character* inst, array<text_glyph_record>& records,
                           movie_definition_sub* root_def, const rgba* override_color, std::uint8_t glow_size,
                           std::uint8_t blur_x, std::uint8_t blur_y)
{
    if (!inst)
        return;
    matrix base = inst->get_world_matrix();
    base.concatenate(mat);
    const cxform cx = inst->get_world_cxform();
    const float pixel_scale = inst->get_pixel_scale();
    array<fill_style> fills;
    fills.resize(1);
    const array<line_style> lines;

    // With both the alpha factor and the alpha offset zero nothing can show, so all drawing is
    // skipped.
    if (cx.m_[3][0] == 0.0f && cx.m_[3][1] == 0.0f)
        return;

    // The pen is kept between records: one without an offset continues on that axis where the
    // record before it stopped.
    float pen_x = 0;
    float pen_y = 0;
    for (int r = 0; r < records.size(); ++r)
    {
        text_glyph_record& rec = records[r];
        if (!rec.m_font && rec.m_font_by_id)
        {
            font* f = root_def ? root_def->get_font(rec.m_font_id) : nullptr;
            if (!f)
            {
                log_error("error: text style with undefined font; font_id = %d\n", rec.m_font_id);
                continue;
            }
            // Stored in the record, so later draws skip the lookup.
            rec.m_font = f;
        }
        font* f = rec.m_font.get_ptr();
        // Maps glyph units to text units: a height of 240 gives 0.234375, and 1024 units become
        // 240 again.
        float scale = rec.m_text_height / 1024.0f;
        if (f && f->has_zones())
            scale /= 20.0f;
        if (rec.m_has_x_offset)
            pen_x = rec.m_x_offset;
        if (rec.m_has_y_offset)
            pen_y = rec.m_y_offset;

        // The shape path gets the untransformed colour because it is handed the colour transform
        // as well; lines and bitmaps use the colour transformed here.
        fills[0].set_color(rec.m_color);
        rgba color = cx.transform(rec.m_color);
        if (override_color)
        {
            // The override replaces the hue but multiplies the alpha, so a faded text keeps its
            // fade: 128 with an override alpha of 128 gives 64.
            const int alpha = static_cast<int>(color.a) * override_color->a / 255;
            color = rgba(override_color->r, override_color->g, override_color->b, static_cast<unsigned char>(alpha));
        }

        for (int i = 0; i < rec.m_glyphs.size(); ++i)
        {
            const glyph& gl = rec.m_glyphs[i];
            matrix g_mat = base;
            // The translation comes before the scale because the pen counts in text units, not
            // glyph units.
            g_mat.concatenate_translation(pen_x, pen_y);
            g_mat.concatenate_scale(scale);

            // An index of -1 without an image marks a missing glyph. Its box is drawn and the pen
            // still advances, so the following text keeps its place.
            if (gl.m_glyph_index == -1 && !gl.m_image)
            {
                render::set_matrix(g_mat);
                render::line_style_color(color);
                render::draw_line_strip(s_empty_char_box, 5);
                pen_x += gl.m_glyph_advance;
                continue;
            }
            // A text height of 0 has no glyph units to measure the line in.
            if (rec.m_underline && scale != 0.0f)
            {
                render::set_matrix(g_mat);
                render::line_style_color(color);
                // Dividing by the scale turns the advance into glyph units: 120 at 0.234375 is
                // 512. The result is clamped, as a small scale could push it past 16 bits.
                const std::int16_t line[4] = {0, 60, to_vertex_coordinate(std::trunc(gl.m_glyph_advance / scale)), 60};
                render::draw_line_strip(line, 2);
            }
            if (gl.m_image && gl.m_kind == glyph::KIND_IMAGE)
            {
                // An inline image stands on the baseline, reaching up by its height, and shows its
                // whole bitmap.
                render::draw_bitmap(g_mat, gl.m_image.get_ptr(), rect(0, gl.m_bounds.x_max, -gl.m_bounds.y_max, 0),
                                    rect(0, 1, 0, 1), color);
            }
            else if (gl.m_image)
            {
                // A glyph without extent draws nothing, but the pen moves on below.
                if (gl.m_bounds.x_max > 0 && gl.m_bounds.y_max > 0)
                    draw_atlas_glyph(g_mat, gl, f, inst, color, glow_size, blur_x, blur_y);
            }
            else if (f)
            {
                // A shape held by the glyph itself comes first; the font is asked by index only
                // without one.
                shape_character_def* shape = gl.m_shape_glyph.get_ptr();
                if (!shape && gl.m_glyph_index >= 0)
                    shape = f->get_glyph_by_index(gl.m_glyph_index);
                if (shape)
                    shape->display(g_mat, cx, pixel_scale, fills, lines);
            }
            pen_x += gl.m_glyph_advance;
        }
    }
}

// Casting a float outside the 16-bit range is undefined, hence the clamping: 40000 gives 32767 and
// -3.7 gives -3. NaN, the one value unequal to itself, gives 0.
std::int16_t to_vertex_coordinate(float v)
{
    if (v != v)
        return 0;
    if (v <= -32768.0f)
        return -32768;
    if (v >= 32767.0f)
        return 32767;
    return static_cast<std::int16_t>(v);
}

void define_text_loader(stream* in, int tag_type, movie_definition_sub* m)
{
    const int id = in->read_u16();
    // Held while offered: a dictionary that refuses it leaves it to be freed here.
    smart_ptr<text_character_def> def = new text_character_def(m->get_player(), m);
    // The id must be read before this, as read expects the stream at the bounds rectangle. If it
    // stops early, the definition is still registered with the records it has.
    def->read(in, tag_type, m);
    m->add_character(id, def.get_ptr());
}

} // namespace swf
