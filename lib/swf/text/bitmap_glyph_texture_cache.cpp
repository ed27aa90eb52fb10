/*
 * Places decoded bitmap glyphs in the atlas and finds them again by key. A request looks in m_used
 * first; on a miss add_glyph_region decodes the glyph through its font, claims a region and copies
 * the pixels. If that fails for a glyph that would fit an empty atlas, the atlas is emptied and
 * the copy tried once more. The first write locks the bitmap, and later writes reuse
 * m_locked_pixels.
 */
#include "text/bitmap_glyph_texture_cache.h"

#include "base/geometry.h"
#include "render/render_handler.h"
#include "text/bitmap_font.h"

#include <cstring>

namespace swf
{

bitmap_glyph_texture_cache::bitmap_glyph_texture_cache(int width, int height) : texture_cache(width, height, 4, false)
{
}

texture_cache::key bitmap_glyph_texture_cache::make_key(std::uint16_t code, const void* font_entity, int pixel_size)
{
    const std::uint32_t serial = font_entity ? static_cast<const bitmap_font_entity*>(font_entity)->get_serial() : 0;
    // Code 65 at size 12 gives 0x000C0041; size 268 gives the same word.
    return key(serial, static_cast<std::uint32_t>(code) | ((static_cast<std::uint32_t>(pixel_size) & 0xFF) << 16), 0,
               0);
}

void bitmap_glyph_texture_cache::get_glyph_region(std::uint16_t code, void* font_entity, int pixel_size, rect& out)
{
    const key k = make_key(code, font_entity, pixel_size);
    region* r = nullptr;
    if (m_used.get(k, &r) && r)
    {
        get_region_bounds(r, out);
        return;
    }
    if (!add_glyph_region(code, font_entity, pixel_size))
    {
        // A glyph larger than the atlas would empty it on every request and
        // still not fit: it is refused here, the atlas left alone.
        bitmap_glyph_metrics metrics;
        bitmap_font_entity* fe = static_cast<bitmap_font_entity*>(font_entity);
        // Null data asks for metrics alone, so no pixels are decoded. A font without this glyph
        // leaves the atlas as it is.
        if (!fe || !fe->get_char_image(nullptr, code, pixel_size, &metrics))
            return;
        int w = metrics.m_width + 1;
        int h = metrics.m_height + 1;
        get_region_size_requirement(w, h);
        if (w > m_width || h > m_height)
            return;
        // Queued drawing may still show the glyphs about to be cleared.
        if (render_handler* handler = get_render_handler())
            handler->flush();
        reset();
        // The result is not tested here: the lookup below finds the region if it was added.
        add_glyph_region(code, font_entity, pixel_size);
    }
    if (m_used.get(k, &r) && r)
        get_region_bounds(r, out);
}

bool bitmap_glyph_texture_cache::add_glyph_region(std::uint16_t code, void* font_entity, int pixel_size)
{
    bitmap_font_entity* fe = static_cast<bitmap_font_entity*>(font_entity);
    if (!fe)
        return false;
    if (!m_locked_pixels)
    {
        m_locked_pixels = m_bitmap ? m_bitmap->lock() : nullptr;
        if (!m_locked_pixels)
            return false;
        // Clears the bitmap while no region is in use; with regions present it would wipe glyphs
        // still wanted.
        if (m_used.size() == 0)
            std::memset(m_locked_pixels, 0, static_cast<size_t>(m_width) * m_height * 4);
    }
    bitmap_glyph_data data;
    bitmap_glyph_metrics metrics;
    if (!fe->get_char_image(&data, code, pixel_size, &metrics) || !data.m_pixels)
        return false;
    int rw = data.m_width + 1;
    int rh = data.m_height + 1;
    get_region_size_requirement(rw, rh);
    if (rw > m_width || rh > m_height)
        return false;
    // Null means full, which get_glyph_region answers by emptying the atlas.
    region* r = find_available_region(rw, rh);
    if (!r)
        return false;
    // No step after this can fail, so a registered region does get its pixels.
    r->m_timestamp = m_timestamp++;
    m_used.set(make_key(code, font_entity, pixel_size), r);

    rect bounds;
    get_region_bounds(r, bounds);
    const long stride = 4L * m_width;
    // The bounds are in pixels: x = 32, y = 64 in an atlas 512 wide starts at byte 4 x (32 + 64 x
    // 512) = 131200.
    unsigned char* dst =
        m_locked_pixels + 4 * (static_cast<long>(bounds.x_min) + static_cast<long>(bounds.y_min) * m_width);
    // Clears the border column and row too, so nothing old shows at the glyph's edge.
    for (int y = 0; y < rh; ++y)
        std::memset(dst + y * stride, 0, static_cast<size_t>(rw) * 4);
    // The atlas is an RGBA image: each ARGB word goes in as the bytes r, g,
    // b, a, so a red pixel of the file is red on screen.
    for (int row = 0; row < data.m_height; ++row)
    {
        // The pitch counts bytes, hence the detour through a byte pointer.
        const std::uint32_t* from = reinterpret_cast<const std::uint32_t*>(
            reinterpret_cast<const unsigned char*>(data.m_pixels) + static_cast<long>(row) * data.m_pitch);
        unsigned char* to = dst + row * stride;
        for (int c = 0; c < data.m_width; ++c, to += 4)
        {
            const std::uint32_t argb = from[c];
            // The word 0x80FF0000 becomes the bytes FF 00 00 80.
            to[0] = static_cast<unsigned char>(argb >> 16);
            to[1] = static_cast<unsigned char>(argb >> 8);
            to[2] = static_cast<unsigned char>(argb);
            to[3] = static_cast<unsigned char>(argb >> 24);
        }
    }
    return true;
}

} // namespace swf
