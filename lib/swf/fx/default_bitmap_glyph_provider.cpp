/*
 * Builds a fresh font entity on each call and keeps no record of it.
 */
#include "fx/default_bitmap_glyph_provider.h"

namespace swf
{

bitmap_font_entity* default_bitmap_glyph_provider::get_font_entity_impl(const ev_string& path)
{
    return new default_bitmap_font_entity(this, path);
}

} // namespace swf
