/*
 * Dispatches the player's drawing calls to one installed handler held in a static pointer. Each
 * forwarding function tests that pointer on every call, so code can draw, create bitmaps or ask
 * about visibility before a handler is set or after it is set to null. Nothing is remembered in
 * the meantime: a matrix or fill style set without a handler is lost and has to be set again once
 * one is installed. The mask rectangle is the exception, as it lives here and not in the handler.
 */
#include "render/render_handler.h"

#include "base/geometry.h"
#include "base/membuf.h"

namespace swf
{

namespace
{
// Borrowed, not owned: nothing here deletes it, so whoever destroys the handler must first set
// another one or null.
render_handler* s_render_handler = nullptr;
rect s_mask_bound;
} // namespace

// Only swaps the pointer. The previous handler is neither flushed nor deleted, and open() is not
// called on the new one; these are the installer's job.
void set_render_handler(render_handler* handler)
{
    s_render_handler = handler;
}

render_handler* get_render_handler()
{
    return s_render_handler;
}

namespace render
{

bitmap_info* create_bitmap_info_empty()
{
    if (!s_render_handler)
        return new bogus_bi();
    return s_render_handler->create_bitmap_info_empty();
}

bitmap_info* create_bitmap_info_alpha(int width, int height, unsigned char* data)
{
    // The pixels are neither read nor freed on this path, so data stays with the caller.
    if (!s_render_handler)
        return new bogus_bi();
    return s_render_handler->create_bitmap_info_alpha(width, height, data);
}

bitmap_info* create_bitmap_info_texture(duz::video::ITexture* texture)
{
    if (!s_render_handler)
        return new bogus_bi();
    return s_render_handler->create_bitmap_info_texture(texture);
}

bitmap_info* create_bitmap_info_rgb(image_rgb* image)
{
    if (!s_render_handler)
        return new bogus_bi();
    return s_render_handler->create_bitmap_info_rgb(image);
}

bitmap_info* create_bitmap_info_rgba(image_rgba* image)
{
    if (!s_render_handler)
        return new bogus_bi();
    return s_render_handler->create_bitmap_info_rgba(image);
}

bitmap_info* create_bitmap_info_native(int width, int height, const membuf* data)
{
    if (!s_render_handler)
    {
        // A handler's bitmap would take data over, so the caller has already given it up. Null
        // needs no test, since deleting a null pointer does nothing.
        delete data;
        return new bogus_bi();
    }
    return s_render_handler->create_bitmap_info_native(width, height, data);
}

void* create_video_handler()
{
    return s_render_handler ? s_render_handler->create_video_handler() : nullptr;
}

void set_matrix(const matrix& m)
{
    if (s_render_handler)
        s_render_handler->set_matrix(m);
}

void set_cxform(const cxform& cx)
{
    if (s_render_handler)
        s_render_handler->set_cxform(cx);
}

void draw_mesh_strip(const std::int16_t* coords, int vertex_count)
{
    if (s_render_handler)
        s_render_handler->draw_mesh_strip(coords, vertex_count);
}

void draw_triangle_list(const std::int16_t* coords, int vertex_count)
{
    if (s_render_handler)
        s_render_handler->draw_triangle_list(coords, vertex_count);
}

void draw_line_strip(const std::int16_t* coords, int vertex_count)
{
    if (s_render_handler)
        s_render_handler->draw_line_strip(coords, vertex_count);
}

void fill_style_disable(int index)
{
    if (s_render_handler)
        s_render_handler->fill_style_disable(index);
}

void fill_style_color(int index, const rgba& color)
{
    if (s_render_handler)
        s_render_handler->fill_style_color(index, color);
}

void fill_style_bitmap(int index, bitmap_info* bi, const matrix& coords_to_bitmap,
                       render_handler::bitmap_wrap_mode wrap)
{
    if (s_render_handler)
        s_render_handler->fill_style_bitmap(index, bi, coords_to_bitmap, wrap);
}

void line_style_disable()
{
    if (s_render_handler)
        s_render_handler->line_style_disable();
}

void line_style_color(rgba color)
{
    if (s_render_handler)
        s_render_handler->line_style_color(color);
}

void line_style_width(float width)
{
    if (s_render_handler)
        s_render_handler->line_style_width(width);
}

void draw_bitmap(const matrix& m, bitmap_info* bi, const rect& coords, const rect& uv, rgba color)
{
    if (s_render_handler)
        s_render_handler->draw_bitmap(m, bi, coords, uv, color);
}

void begin_submit_mask()
{
    if (s_render_handler)
        s_render_handler->begin_submit_mask();
}

void end_submit_mask()
{
    if (s_render_handler)
        s_render_handler->end_submit_mask();
}

void disable_mask()
{
    if (s_render_handler)
        s_render_handler->disable_mask();
}

void begin_display(rgba background_color, int viewport_x0, int viewport_y0, int viewport_width, int viewport_height,
                   float x0, float x1, float y0, float y1)
{
    if (s_render_handler)
        s_render_handler->begin_display(background_color, viewport_x0, viewport_y0, viewport_width, viewport_height,
                                        x0, x1, y0, y1);
}

void end_display()
{
    if (s_render_handler)
        s_render_handler->end_display();
}

void set_context(player_context* context)
{
    if (s_render_handler)
        s_render_handler->set_context(context);
}

void set_cursor(int kind)
{
    if (s_render_handler)
        s_render_handler->set_cursor(kind);
}

bool is_visible(const rect& bound)
{
    // Callers that skip hidden shapes then do all their work, as if everything were on screen.
    return s_render_handler ? s_render_handler->is_visible(bound) : true;
}

void set_mask_bound(const rect& bound)
{
    s_mask_bound = bound;
}

const rect* get_mask_bound()
{
    // The address of the static rectangle: never null, and a kept pointer shows each later
    // set_mask_bound.
    return &s_mask_bound;
}

} // namespace render

} // namespace swf
