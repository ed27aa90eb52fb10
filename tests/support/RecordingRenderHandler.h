// A render handler for tests that keeps a copy of every bitmap it is
// asked to make (its kind, size and pixels, rows packed, no padding) and
// records every drawing call with its arguments. Alpha bitmaps lock to their
// own pixels (counting locks and unlocks), or, over a video driver, are the
// engine's own bitmaps; flushes are counted.
#pragma once

#include "base/geometry.h"
#include "render/bitmap_info.h"
#include "render/render_handler.h"

#include <cstdint>
#include <string>
#include <vector>

namespace duz
{
namespace video
{
class IVideoDriver;
}
} // namespace duz

namespace testsupport
{

class RecordedBitmap : public swf::bitmap_info
{
public:
    RecordedBitmap(const std::string& kind, int width, int height, std::vector<std::uint8_t> pixels)
        : swf::bitmap_info(width, height), kind(kind), pixels(std::move(pixels))
    {
    }
    std::string kind; // "empty", "alpha", "rgb", "rgba", "texture", "native" or "target"
    std::vector<std::uint8_t> pixels;

    unsigned char* lock() override
    {
        ++locks;
        return pixels.empty() ? nullptr : pixels.data();
    }
    void unlock() override { ++unlocks; }
    int locks = 0;
    int unlocks = 0;
};

// One drawing call: its name and the arguments it had (the others default).
struct RenderCall
{
    std::string op; // "set_matrix", "draw_mesh_strip", "fill_style_color", ...
    int index = 0;
    swf::rgba color;
    swf::matrix matrix;
    swf::cxform cxform;
    swf::bitmap_info* bitmap = nullptr;
    int wrap = -1;
    float width = 0;
    std::vector<std::int16_t> coords; // (x, y) pairs
    swf::rect rect; // draw_bitmap's coordinates rectangle
    swf::rect uv;   // and its texture rectangle
    int mode = -1;  // set_blend_mode
};

class RecordingRenderHandler : public swf::render_handler
{
public:
    void set_matrix(const swf::matrix& m) override;
    void set_cxform(const swf::cxform& cx) override;
    void draw_mesh_strip(const void* coords, int vertex_count) override;
    void draw_triangle_list(const void* coords, int vertex_count) override;
    void draw_line_strip(const void* coords, int vertex_count) override;
    void fill_style_disable(int index) override;
    void fill_style_color(int index, const swf::rgba& color) override;
    void fill_style_bitmap(int index, swf::bitmap_info* bi, const swf::matrix& coords_to_bitmap,
                           bitmap_wrap_mode wrap) override;
    void line_style_disable() override;
    void line_style_color(swf::rgba color) override;
    void line_style_width(float width) override;
    void draw_bitmap(const swf::matrix& m, swf::bitmap_info* bi, const swf::rect& coords, const swf::rect& uv,
                     swf::rgba color) override;
    void set_blend_mode(int mode) override;
    void set_antialiased(bool) override {}
    //! Always true: recording tests see every character.
    bool is_visible(const swf::rect&) override { return true; }
    void open() override {}
    void* create_video_handler() override { return nullptr; }
    void set_target(swf::bitmap_info*) override {}
    void clear_frame_buffer() override {}
    void read_frame_buffer(int, int, int, int, unsigned char*) override {}
    void set_wire_frame(bool) override {}
    void set_buffer_capacity(buffer_mode, int) override {}
    void begin_submit_mask() override;
    void end_submit_mask() override;
    void disable_mask() override;
    void begin_display_callback() override;
    void end_display_callback() override;
    //! Recorded with the background in color, the viewport in rect
    //! (x_min = x, x_max = width, y_min = y, y_max = height) and the movie
    //! rectangle in uv (x0, x1, y0, y1).
    void begin_display(swf::rgba background_color, int viewport_x0, int viewport_y0, int viewport_width,
                       int viewport_height, float x0, float x1, float y0, float y1) override;
    void end_display() override;
    //! Recorded with index 1 for a context, 0 for null.
    void set_context(swf::player_context* context) override;
    //! Recorded with the kind in index.
    void set_cursor(int kind) override;

    //! Appends a call of the given name (for test characters that note
    //! where they are drawn among the handler's own calls).
    void note(const std::string& op);

    //! The names of the calls so far, in order.
    std::vector<std::string> ops() const;

    std::vector<RenderCall> calls;

    RecordingRenderHandler() = default;
    //! Alpha, RGB, RGBA and texture bitmaps become the engine's bitmaps over
    //! the driver (the handler keeps no copy of them).
    explicit RecordingRenderHandler(duz::video::IVideoDriver* driver) : m_driver(driver) {}

    void flush() override;
    int flushes = 0;

    swf::bitmap_info* create_bitmap_info_empty() override;
    swf::bitmap_info* create_bitmap_info_alpha(int width, int height, unsigned char* data) override;
    swf::bitmap_info* create_bitmap_info_texture(duz::video::ITexture* texture) override;
    swf::bitmap_info* create_bitmap_info_rgb(swf::image_rgb* image) override;
    swf::bitmap_info* create_bitmap_info_rgba(swf::image_rgba* image) override;
    swf::bitmap_info* create_bitmap_info_native(int width, int height, const swf::membuf* data) override;
    swf::bitmap_info* create_bitmap_info_target(int width, int height) override;

    int created = 0;

private:
    duz::video::IVideoDriver* m_driver = nullptr;
};

} // namespace testsupport
