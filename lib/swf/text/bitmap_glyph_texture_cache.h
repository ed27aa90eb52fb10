// The atlas of the bitmap fonts: one RGBA bitmap in which each glyph of a
// font, code and pixel size (modulo 256) has a region. The pixels stay
// locked from the first glyph written until the render handler's flush
// unlocks them (texture_cache::unlock_all). A full atlas is emptied and
// filled again; single regions are never reused.
#pragma once

#include "render/texture_cache.h"

#include <cstdint>

namespace swf
{

struct rect;

class bitmap_glyph_texture_cache : public texture_cache
{
public:
    bitmap_glyph_texture_cache(int width, int height);

    // The glyph's region in atlas pixels, added when absent; when nothing
    // fits, the render handler is flushed, the atlas emptied and the glyph
    // added once more. Out is left as it was when the glyph has no region
    // (no glyph for the code, or larger than the atlas).
    void get_glyph_region(std::uint16_t code, void* font_entity, int pixel_size, rect& out);
    // Copies the glyph into a free region. False when the font has no
    // glyph for the code or no free region fits it.
    bool add_glyph_region(std::uint16_t code, void* font_entity, int pixel_size);

    // The font's serial; the code in bits 0-15 and the pixel size modulo 256
    // in bits 16-23; 0; 0.
    static key make_key(std::uint16_t code, const void* font_entity, int pixel_size);
};

} // namespace swf
