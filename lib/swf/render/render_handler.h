// The one process-wide render handler and the render:: functions that
// forward to it. Without a handler nothing is drawn, every rectangle counts
// as visible and the bitmap creators hand out empty placeholders.
#pragma once

#include "render/bitmap_info.h"

#include <cstdint>

namespace duz
{
namespace video
{
class ITexture;
}
} // namespace duz

namespace swf
{

struct cxform;
struct matrix;
struct rect;
struct rgba;
class image_rgb;
class image_rgba;
class membuf;
class player_context;

// The blend modes of a placement record, as set_blend_mode takes them.
namespace blend_mode
{
enum id
{
    NORMAL0 = 0,
    NORMAL = 1,
    LAYER = 2,
    MULTIPLY = 3,
    SCREEN = 4,
    LIGHTEN = 5,
    DARKEN = 6,
    DIFFERENCE = 7,
    ADD = 8,
    SUBTRACT = 9,
    INVERT = 10,
    ALPHA = 11,
    ERASE = 12,
    OVERLAY = 13,
    HARDLIGHT = 14
};
} // namespace blend_mode

class render_handler
{
public:
    enum bitmap_wrap_mode
    {
        WRAP_REPEAT = 0,
        WRAP_CLAMP = 1
    };

    // 0: the batch is emptied after each flush; 1: it keeps what it drew and
    // appends after it.
    enum buffer_mode
    {
        BUFFER_EMPTY_ON_FLUSH = 0,
        BUFFER_KEEP = 1
    };

    // The pointer shape: 0 the ordinary pointer, 1 over an active button.
    enum cursor_type
    {
        SYSTEM_CURSOR = 0,
        ACTIVE_CURSOR = 1
    };

    virtual ~render_handler() {}

    // A bitmap without pixels, standing in for images that are not decoded.
    virtual bitmap_info* create_bitmap_info_empty() = 0;
    // An 8-bit alpha bitmap; width x height bytes of data (rows back to back)
    // are copied, or with null data the pixels come later through lock.
    virtual bitmap_info* create_bitmap_info_alpha(int width, int height, unsigned char* data) = 0;
    // Copies of images the caller keeps and deletes.
    virtual bitmap_info* create_bitmap_info_rgb(image_rgb* image) = 0;
    virtual bitmap_info* create_bitmap_info_rgba(image_rgba* image) = 0;
    // A bitmap showing an engine texture; the bitmap holds a reference.
    virtual bitmap_info* create_bitmap_info_texture(duz::video::ITexture* texture) = 0;
    // Pixels in the renderer's own layout; the bitmap keeps and frees `data`.
    virtual bitmap_info* create_bitmap_info_native(int width, int height, const membuf* data) = 0;
    // A bitmap that can be drawn into (set_target).
    virtual bitmap_info* create_bitmap_info_target(int width, int height) = 0;
    // Embedded video: nothing here plays it, so handlers answer null.
    virtual void* create_video_handler() = 0;

    // Draws into the bitmap's pixels from now on; null returns to the screen.
    virtual void set_target(bitmap_info* target) = 0;
    // Colour and depth of the current target.
    virtual void clear_frame_buffer() = 0;
    // That area of the current target as RGBA bytes.
    virtual void read_frame_buffer(int x, int y, int width, int height, unsigned char* out) = 0;
    // Outlines of the triangles instead of filled shapes.
    virtual void set_wire_frame(bool on) = 0;
    // The batch's mode and its least size in vertices.
    virtual void set_buffer_capacity(buffer_mode mode, int vertices) = 0;

    // The transform from the coordinates of the next shapes to movie twips,
    // and the colour transform applied to the next styles.
    virtual void set_matrix(const matrix& m) = 0;
    virtual void set_cxform(const cxform& cx) = 0;
    // Vertex_count (x, y) pairs of signed 16-bit twips: one triangle strip,
    // separate triangles, or a polyline in the line style.
    virtual void draw_mesh_strip(const void* coords, int vertex_count) = 0;
    virtual void draw_triangle_list(const void* coords, int vertex_count) = 0;
    virtual void draw_line_strip(const void* coords, int vertex_count) = 0;
    // Fill style `index` (0 or 1) becomes a colour, or a bitmap placed by a
    // matrix from shape coordinates to bitmap pixels.
    virtual void fill_style_disable(int index) = 0;
    virtual void fill_style_color(int index, const rgba& color) = 0;
    virtual void fill_style_bitmap(int index, bitmap_info* bi, const matrix& coords_to_bitmap,
                                   bitmap_wrap_mode wrap) = 0;
    virtual void line_style_disable() = 0;
    virtual void line_style_color(rgba color) = 0;
    // In twips.
    virtual void line_style_width(float width) = 0;

    // The part uv (texture coordinates 0 to 1) of the bitmap drawn into the
    // rectangle coords (twips) placed by the matrix, tinted by the colour.
    virtual void draw_bitmap(const matrix& m, bitmap_info* bi, const rect& coords, const rect& uv, rgba color) = 0;
    // Edge smoothing; nothing in this system smooths.
    virtual void set_antialiased(bool on) = 0;

    // The blend mode of what is drawn next: the numbers of the file's blend
    // modes (0 and 1 normal, 2 layer, 3 multiply, ... 14 hard light).
    virtual void set_blend_mode(int mode) = 0;

    // What is drawn between begin_submit_mask and end_submit_mask is a mask
    // shape, not shown; from then on drawing shows only inside it (and
    // inside every enclosing mask) until disable_mask removes the innermost.
    virtual void begin_submit_mask() = 0;
    virtual void end_submit_mask() = 0;
    virtual void disable_mask() = 0;

    // One frame: the movie-space rectangle x0..x1 by y0..y1 (twips) is
    // mapped onto the viewport's pixels (x, y, width, height). The
    // background colour is passed along; the handler over the engine leaves
    // clearing to whoever draws the rest of the frame. end_display restores
    // what begin_display changed.
    virtual void begin_display(rgba background_color, int viewport_x0, int viewport_y0, int viewport_width,
                               int viewport_height, float x0, float x1, float y0, float y1) = 0;
    virtual void end_display() = 0;
    // The player context whose glyph atlases the frame draws from; null
    // clears it.
    virtual void set_context(player_context* context) = 0;
    // 0 the system cursor, 1 the active (hand) cursor.
    virtual void set_cursor(int kind) { (void)kind; }

    // Whether a rectangle in movie twips can be seen.
    virtual bool is_visible(const rect& bound) = 0;
    // Called once after the handler is installed.
    virtual void open() = 0;
    // Called when a movie is unloaded.
    virtual void reset() {}
    // The screen orientation in quarter turns.
    virtual void set_orientation(int orientation) { (void)orientation; }
    virtual int get_orientation() { return 0; }

    // Draws what the handler has batched so far. The glyph atlases call it
    // before they overwrite a region that queued drawing may still show.
    virtual void flush() {}

    // Outside code is about to draw in the middle of a frame, and has done
    // so: the handler restores its own state afterwards.
    virtual void begin_display_callback() {}
    virtual void end_display_callback() {}
};

void set_render_handler(render_handler* handler);
render_handler* get_render_handler();

namespace render
{
// What the creators hand out without a handler: a bitmap without pixels,
// 0 x 0, that locks to null.
class bogus_bi : public bitmap_info
{
public:
    bogus_bi() {}
};

// Placeholders without a handler.
bitmap_info* create_bitmap_info_empty();
bitmap_info* create_bitmap_info_alpha(int width, int height, unsigned char* data);
bitmap_info* create_bitmap_info_rgb(image_rgb* image);
bitmap_info* create_bitmap_info_rgba(image_rgba* image);
bitmap_info* create_bitmap_info_texture(duz::video::ITexture* texture);
// Without a handler the data is freed here, as nobody else will.
bitmap_info* create_bitmap_info_native(int width, int height, const membuf* data);
// Null without a handler.
void* create_video_handler();

// Forwarded to the handler; nothing without one.
void set_matrix(const matrix& m);
void set_cxform(const cxform& cx);
void draw_mesh_strip(const std::int16_t* coords, int vertex_count);
void draw_triangle_list(const std::int16_t* coords, int vertex_count);
void draw_line_strip(const std::int16_t* coords, int vertex_count);
void fill_style_disable(int index);
void fill_style_color(int index, const rgba& color);
void fill_style_bitmap(int index, bitmap_info* bi, const matrix& coords_to_bitmap,
                       render_handler::bitmap_wrap_mode wrap);
void line_style_disable();
void line_style_color(rgba color);
void line_style_width(float width);
void draw_bitmap(const matrix& m, bitmap_info* bi, const rect& coords, const rect& uv, rgba color);
void begin_submit_mask();
void end_submit_mask();
void disable_mask();
void begin_display(rgba background_color, int viewport_x0, int viewport_y0, int viewport_width, int viewport_height,
                   float x0, float x1, float y0, float y1);
void end_display();
void set_context(player_context* context);
void set_cursor(int kind);
// True without a handler.
bool is_visible(const rect& bound);

// A rectangle kept for whoever asks; nothing in the player sets it.
void set_mask_bound(const rect& bound);
const rect* get_mask_bound();
} // namespace render

} // namespace swf
