// A render handler that draws nothing: every bitmap is an empty one (a
// native image's bytes are freed at once). For benchmarks and fuzz targets
// that play movies without a driver.
#pragma once

#include "base/membuf.h"
#include "render/bitmap_info.h"
#include "render/render_handler.h"

namespace testsupport
{

// Stands in for a real renderer by answering the few calls that must return something and ignoring
// the rest. Bitmap creation yields a new object of size 0 by 0 whatever size or pixels are passed
// in, so callers get a valid pointer but can't rely on its dimensions. Drawing, style, mask and
// display calls have empty bodies, so no state is kept between them and no order of calls is
// needed.
class NoDrawingRenderHandler : public swf::render_handler
{
public:
    swf::bitmap_info* create_bitmap_info_empty() override { return new swf::bitmap_info(0, 0); }
    // The pixel pointer is neither read nor freed, so it stays the caller's to release; the rgb
    // and rgba versions treat their images the same way.
    swf::bitmap_info* create_bitmap_info_alpha(int, int, unsigned char*) override { return new swf::bitmap_info(0, 0); }
    swf::bitmap_info* create_bitmap_info_rgb(swf::image_rgb*) override { return new swf::bitmap_info(0, 0); }
    swf::bitmap_info* create_bitmap_info_rgba(swf::image_rgba*) override { return new swf::bitmap_info(0, 0); }
    swf::bitmap_info* create_bitmap_info_texture(duz::video::ITexture*) override { return new swf::bitmap_info(0, 0); }
    // Unlike the other bitmap calls this one takes ownership of its argument, so the caller must
    // not use or delete the data afterwards. A null pointer is harmless to delete.
    swf::bitmap_info* create_bitmap_info_native(int, int, const swf::membuf* data) override
    {
        delete data;
        return new swf::bitmap_info(0, 0);
    }
    swf::bitmap_info* create_bitmap_info_target(int, int) override { return new swf::bitmap_info(0, 0); }
    // Null means there is no video handler, so code that plays video through this handler has to
    // accept that.
    void* create_video_handler() override { return nullptr; }
    void set_target(swf::bitmap_info*) override {}
    void clear_frame_buffer() override {}
    // The output buffer is left untouched, so a caller sees whatever it held before.
    void read_frame_buffer(int, int, int, int, unsigned char*) override {}
    void set_wire_frame(bool) override {}
    void set_buffer_capacity(buffer_mode, int) override {}
    void fill_style_disable(int) override {}
    void line_style_disable() override {}
    void set_antialiased(bool) override {}
    // Reporting each rectangle as visible keeps callers that skip hidden shapes on their full
    // drawing path.
    bool is_visible(const swf::rect&) override { return true; }
    void open() override {}
    void set_matrix(const swf::matrix&) override {}
    void set_cxform(const swf::cxform&) override {}
    void draw_mesh_strip(const void*, int) override {}
    void draw_triangle_list(const void*, int) override {}
    void draw_line_strip(const void*, int) override {}
    void fill_style_color(int, const swf::rgba&) override {}
    void fill_style_bitmap(int, swf::bitmap_info*, const swf::matrix&, bitmap_wrap_mode) override {}
    void line_style_color(swf::rgba) override {}
    void line_style_width(float) override {}
    void draw_bitmap(const swf::matrix&, swf::bitmap_info*, const swf::rect&, const swf::rect&, swf::rgba) override {}
    void set_blend_mode(int) override {}
    void begin_submit_mask() override {}
    void end_submit_mask() override {}
    void disable_mask() override {}
    void begin_display(swf::rgba, int, int, int, int, float, float, float, float) override {}
    void end_display() override {}
    void set_context(swf::player_context*) override {}
    void set_cursor(int) override {}
};

} // namespace testsupport
