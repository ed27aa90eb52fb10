// Bitmap fonts: the bytes are a ".fnt" file, read from memory both ways a
// provider reads one (whole, and kept open a glyph at a time), every glyph
// of its code range (the first 300) decoded, measured and copied into a
// small bitmap atlas, which fills up and starts again on the way.
#include "FuzzTargets.h"

#include "base/ev_file.h"
#include "fx/default_bitmap_glyph_provider.h"
#include "movie/log.h"
#include "render/render_handler.h"
#include "text/bitmap_font.h"
#include "text/bitmap_glyph_texture_cache.h"

#include "support/RecordingRenderHandler.h"

#include <cstring>
#include <memory>

namespace rookfuzz
{

namespace
{

void quietSwfFntLog(bool, const char* text)
{
    while (text && *text)
        ++text;
}

} // namespace

int fuzzSwfFnt(const std::uint8_t* data, std::size_t size)
{
    static const bool prepared = [] {
        swf::register_log_callback(quietSwfFntLog);
        return true;
    }();
    (void)prepared;
    if (size > 0x7FFFFFF0u)
        return 0;
    // Its RGBA bitmaps lock to pixels of their own.
    static testsupport::RecordingRenderHandler s_renderer;
    swf::set_render_handler(&s_renderer);
    std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[size ? size : 1]);
    if (size)
        std::memcpy(block.get(), data, size);
    for (bool inMemory : {true, false})
    {
        swf::default_bitmap_glyph_provider provider(128, 128, inMemory);
        swf::smart_ptr<swf::default_bitmap_font_entity> font = new swf::default_bitmap_font_entity(
            &provider, "fuzz.fnt", new swf::ev_file(swf::ev_file::memory_buffer, static_cast<int>(size), block.get()));
        const int first = font->get_first_code();
        const std::uint32_t count = font->get_glyph_count() < 300 ? font->get_glyph_count() : 300;
        swf::bitmap_glyph_texture_cache* atlas = provider.get_texture_cache();
        for (std::uint32_t i = 0; i < count; ++i)
        {
            const std::uint16_t code = static_cast<std::uint16_t>(first + static_cast<int>(i));
            swf::rect bounds;
            float advance = 0;
            font->get_char_image(code, 16, &bounds, &advance);
            swf::rect region;
            atlas->get_glyph_region(code, font.get_ptr(), 16, region);
            swf::bitmap_glyph_data glyph;
            if (font->get_char_image(&glyph, code, 0, nullptr))
            {
                // Every decoded pixel read.
                std::uint32_t sum = 0;
                for (int p = 0; p < glyph.m_width * glyph.m_height; ++p)
                    sum += glyph.m_pixels[p];
                (void)sum;
            }
        }
        s_renderer.calls.clear();
    }
    swf::set_render_handler(nullptr);
    return 0;
}

} // namespace rookfuzz
