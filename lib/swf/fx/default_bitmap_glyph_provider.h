// The menu layer's bitmap glyph provider: every font file it is asked for
// is read as a ".fnt" file.
#pragma once

#include "text/bitmap_font.h"

namespace swf
{

class default_bitmap_glyph_provider : public bitmap_glyph_provider
{
public:
    default_bitmap_glyph_provider(int texture_width, int texture_height, bool load_into_memory)
        : bitmap_glyph_provider(texture_width, texture_height, load_into_memory)
    {
    }

    // A new default_bitmap_font_entity for this provider and path.
    bitmap_font_entity* get_font_entity_impl(const ev_string& path) override;
};

} // namespace swf
