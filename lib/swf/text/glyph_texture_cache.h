// The glyph atlas of the FreeType provider: one 8-bit alpha bitmap in which
// each glyph of a face, code, pixel size and text filter has a region. Glyphs
// of texts with a glow are stored dilated, those with a blur or a drop
// shadow blurred. The pixels stay locked from the first glyph written until
// the render handler's flush unlocks them (texture_cache::unlock_all).
#pragma once

#include "base/container.h"
#include "render/texture_cache.h"

#include <cstdint>

namespace swf
{

struct rect;

class glyph_texture_cache : public texture_cache
{
public:
    // A text's filter as the atlas keeps glyphs for it (pixels, truncated).
    struct filter_info
    {
        filter_info() : m_glow_radius(0), m_blur_x(0), m_blur_y(0) {}
        filter_info(std::uint8_t glow, std::uint8_t blur_x, std::uint8_t blur_y)
            : m_glow_radius(glow), m_blur_x(blur_x), m_blur_y(blur_y)
        {
        }
        std::uint8_t m_glow_radius;
        std::uint8_t m_blur_x;
        std::uint8_t m_blur_y;
    };

    glyph_texture_cache(int width, int height);

    // The glyph's region in atlas pixels, added when absent. When nothing
    // free fits, the render handler is flushed and the region filled longest
    // ago is reused, else the atlas is emptied and the glyph placed in it. A
    // glyph that can never be placed (larger than the atlas, or no glyph for
    // the code) leaves the atlas alone and out empty.
    void get_glyph_region(std::uint16_t code, void* face_entity, int pixel_size, const filter_info& fi, rect& out);
    // Rasterises the glyph into a new region: a reused one when reuse is
    // set, else a free one. False when there is none, or no glyph.
    bool add_glyph_region(std::uint16_t code, void* face_entity, int pixel_size, const filter_info& fi, bool reuse);

    // The face's serial; the code; the pixel size; the filter word (glow in
    // bits 0-7, blur y 8-15, blur x 16-23).
    static key make_key(std::uint16_t code, const void* face_entity, int pixel_size, const filter_info& fi);

private:
    enum add_result
    {
        ADDED,
        NO_ROOM,
        // Never placeable: no glyph for the code, no pixels, or larger than
        // the atlas.
        REFUSED
    };
    add_result try_add(std::uint16_t code, void* face_entity, int pixel_size, const filter_info& fi, bool reuse);

    // Filtered glyphs are built here.
    array<std::uint8_t> m_scratch;
};

} // namespace swf
