/*
 * Keeps rendered glyphs, plain or with a glow or blur, in regions of one atlas texture. A request
 * looks up its key first, and on a miss the glyph is rendered through FreeType, filtered in a
 * scratch buffer and written into the locked pixels. When space runs out the request goes in steps
 * from a free region to a reused one and at last to a reset of the atlas. A glyph that cannot be
 * rendered or could never fit is refused at once, since making room would not help it.
 */
#include "text/glyph_texture_cache.h"

#include "base/geometry.h"
#include "render/filter_engine.h"
#include "render/render_handler.h"
#include "text/glyph_provider.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>

namespace swf
{

glyph_texture_cache::glyph_texture_cache(int width, int height) : texture_cache(width, height, 1, false) {}

// Uses the face's serial rather than its address. The filter word holds the glow from bit 0, blur
// y from bit 8 and blur x from bit 16: blur x 2 and y 3 without glow give 0x20300. The fields stay
// apart while glow and blur y are below 256.
texture_cache::key glyph_texture_cache::make_key(std::uint16_t code, const void* fe, int pixel_size,
                                                 const filter_info& fi)
{
    const std::uint32_t serial = fe ? static_cast<const face_entity*>(fe)->m_serial : 0;
    const std::uint32_t filter_word = static_cast<std::uint32_t>(fi.m_glow_radius) |
                                      (static_cast<std::uint32_t>(fi.m_blur_y) << 8) |
                                      (static_cast<std::uint32_t>(fi.m_blur_x) << 16);
    return key(serial, code, static_cast<std::uint32_t>(pixel_size), filter_word);
}

void glyph_texture_cache::get_glyph_region(std::uint16_t code, void* fe, int pixel_size, const filter_info& fi,
                                           rect& out)
{
    const key k = make_key(code, fe, pixel_size, fi);
    region* r = nullptr;
    if (!m_used.get(k, &r) || !r)
    {
        // The first try takes only free space, so regions already in use keep their glyphs.
        add_result added = try_add(code, fe, pixel_size, fi, false);
        if (added == NO_ROOM)
        {
            // Queued drawing may still show the region about to be reused.
            if (render_handler* handler = get_render_handler())
                handler->flush();
            added = try_add(code, fe, pixel_size, fi, true);
            if (added == NO_ROOM)
            {
                // Last resort: even reuse found no region of this size, so the atlas starts over
                // and free space is searched again.
                reset();
                added = try_add(code, fe, pixel_size, fi, false);
            }
        }
        // A refused glyph gets an empty rectangle and no entry, so the next request tries it
        // again.
        if (added != ADDED)
        {
            out = rect(0, 0, 0, 0);
            return;
        }
        if (!m_used.get(k, &r) || !r)
            return;
    }
    get_region_bounds(r, out);
}

// False covers both a refused glyph and a lack of room.
bool glyph_texture_cache::add_glyph_region(std::uint16_t code, void* fe, int pixel_size, const filter_info& fi,
                                           bool reuse)
{
    return try_add(code, fe, pixel_size, fi, reuse) == ADDED;
}

// All checks that can refuse come before a region is taken, so a refusal claims no space. NO_ROOM
// means the size would fit the atlas but no region was found, which is what makes the caller's
// next step worthwhile.
glyph_texture_cache::add_result glyph_texture_cache::try_add(std::uint16_t code, void* fe_pointer, int pixel_size,
                                                             const filter_info& fi, bool reuse)
{
    face_entity* fe = static_cast<face_entity*>(fe_pointer);
    if (!fe || !fe->m_face)
        return REFUSED;
    // The lock is taken by the first glyph that needs it and is still held on return, so further
    // glyphs are written without locking again. The texture is cleared only while no region is in
    // use, as it would otherwise wipe live glyphs.
    if (!m_locked_pixels)
    {
        m_locked_pixels = m_bitmap ? m_bitmap->lock() : nullptr;
        if (!m_locked_pixels)
            return REFUSED;
        if (m_used.size() == 0)
            std::memset(m_locked_pixels, 0, static_cast<size_t>(m_width) * m_height * m_bpp);
    }

    FT_Face face = fe->m_face;
    if (pixel_size < 1)
        pixel_size = 1;
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixel_size)) != 0 ||
        FT_Load_Char(face, code, FT_LOAD_RENDER) != 0)
        return REFUSED;
    // This refers to the face's glyph slot, which the next load on the face overwrites; the pixels
    // must be used before then.
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    if (bitmap.pitch < 0)
        return REFUSED;
    const int g = fi.m_glow_radius;
    const int bx = fi.m_blur_x;
    const int by = fi.m_blur_y;
    // The extra column and row stay empty and separate the glyph from its neighbours. A filter
    // adds its radius on both sides: pitch 10 with glow 2 asks for 10 + 1 + 4 = 15. Glow takes
    // precedence when a blur is set as well.
    int rw = bitmap.pitch + 1;
    int rh = static_cast<int>(bitmap.rows) + 1;
    if (g > 0)
    {
        rw += 2 * g;
        rh += 2 * g;
    }
    else if (bx || by)
    {
        rw += 2 * bx;
        rh += 2 * by;
    }
    get_region_size_requirement(rw, rh);
    // No region, freed or reused, can ever hold it: the atlas stays as it is.
    if (rw > m_width || rh > m_height)
        return REFUSED;

    region* r = reuse ? find_used_region(rw, rh) : find_available_region(rw, rh);
    if (!r)
        return NO_ROOM;
    r->m_timestamp = m_timestamp++;
    // From here on get_glyph_region finds the region under this key.
    m_used.set(make_key(code, fe, pixel_size, fi), r);

    rect bounds;
    get_region_bounds(r, bounds);
    const int region_x = static_cast<int>(bounds.x_min);
    const int region_y = static_cast<int>(bounds.y_min);
    const long stride = static_cast<long>(m_bpp) * m_width;
    // Address of the region's first pixel: at one byte per pixel, x 64 and y 32 in an atlas 256
    // wide give offset 64 + 32 * 256 = 8256.
    unsigned char* dst = m_locked_pixels + m_bpp * (region_x + static_cast<long>(region_y) * m_width);
    // A reused region still holds its former glyph, and the copy at the end does not reach the
    // spare column and row.
    for (int y = 0; y < rh; ++y)
        std::memset(dst + y * stride, 0, static_cast<size_t>(rw) * m_bpp);

    const unsigned char* src = bitmap.buffer;
    int src_rows = static_cast<int>(bitmap.rows);
    int src_width = static_cast<int>(bitmap.width);
    int src_pitch = bitmap.pitch;
    if (g > 0)
    {
        // The glow is built from shifted, weighted copies of the glyph, gathered here before they
        // go to the atlas.
        m_scratch.resize(rw * rh);
        std::memset(m_scratch.data(), 0, static_cast<size_t>(rw) * rh);
        // Offsets -g .. g around the glyph, so the glow weighs the same on
        // every side.
        const int span = 2 * g;
        for (int oy = span; oy >= 0; --oy)
            for (int ox = span; ox >= 0; --ox)
            {
                const int dx = ox - g < 0 ? g - ox : ox - g;
                const int dy = oy - g < 0 ? g - oy : oy - g;
                // Falls off linearly with the distance dx + dy. For glow 2 the span is 4: the
                // centre gets 255, distance 1 gets 191.25 and the corners, at distance 4, get 0.
                // The clamps keep the table index within 0 to 255.
                float level = static_cast<float>(span - (dx + dy)) / static_cast<float>(span) * 255.0f;
                if (level < 0)
                    level = 0;
                if (level > 255)
                    level = 255;
                const float weight = sqrt_table[sqrt_table[static_cast<int>(level)]] / 255.0f;
                if (weight <= 0)
                    continue;
                for (int row = 0; row < src_rows; ++row)
                {
                    const unsigned char* coverage = src + static_cast<long>(row) * src_pitch;
                    // The offsets reach 2 * g at most, which the enlarged region size allows for,
                    // so a shifted row stays inside its scratch row.
                    std::uint8_t* out = m_scratch.data() + (oy + row) * rw + ox;
                    for (int c = 0; c < src_width; ++c)
                    {
                        int v = static_cast<int>(coverage[c] * weight);
                        if (v > 255)
                            v = 255;
                        // Keeps the strongest copy at each pixel instead of a sum, so overlapping
                        // copies do not pile up to full coverage.
                        if (v > out[c])
                            out[c] = static_cast<std::uint8_t>(v);
                    }
                }
            }
        src = m_scratch.data();
        // Leaves out the last row and column, which remain the empty border.
        src_rows = rh - 1;
        src_width = rw - 1;
        src_pitch = rw;
    }
    else if (bx || by)
    {
        // Two buffers of n bytes in one allocation: the first takes the placed glyph, the second
        // is the blur's destination.
        const int n = (rw + 2 * bx) * (rh + 2 * by);
        m_scratch.resize(2 * n);
        std::memset(m_scratch.data(), 0, static_cast<size_t>(2) * n);
        filter_engine::raster glyph_raster = {const_cast<unsigned char*>(src), 0, 0, src_width, src_rows, src_pitch, 1};
        // Starts the glyph at bx, by, so the blur has an empty margin to spread into on each side.
        filter_engine::raster placed = {m_scratch.data(), bx, by, rw - bx, rh - by, rw, 1};
        filter_engine::copy(glyph_raster, placed);
        filter blur;
        blur.m_kind = filter::BLUR;
        blur.m_blur_x = static_cast<float>(bx);
        blur.m_blur_y = static_cast<float>(by);
        blur.m_blur_passes = 1;
        filter_engine::params p;
        p.m_filter = &blur;
        p.m_source = {m_scratch.data(), 0, 0, rw - 1, rh - 1, rw, 1};
        p.m_destination = {m_scratch.data() + n, 0, 0, rw - 1, rh - 1, rw, 1};
        filter_engine::apply(p);
        // After the passes the destination names the buffer that holds the
        // result: the second half after one pass, the first after two.
        src = p.m_destination.data;
        src_rows = rh - 1;
        src_width = rw - 1;
        src_pitch = rw;
    }

    for (int row = 0; row < src_rows; ++row)
    {
        const unsigned char* from = src + static_cast<long>(row) * src_pitch;
        unsigned char* to = dst + row * stride;
        // A one-byte atlas stores the coverage as it is. Otherwise each pixel becomes white with
        // the coverage in its fourth byte, which needs at least four bytes per pixel.
        if (m_bpp == 1)
        {
            std::memcpy(to, from, static_cast<size_t>(src_width));
            continue;
        }
        for (int c = 0; c < src_width; ++c, to += m_bpp)
        {
            to[0] = 255;
            to[1] = 255;
            to[2] = 255;
            to[3] = from[c];
        }
    }
    return ADDED;
}

} // namespace swf
