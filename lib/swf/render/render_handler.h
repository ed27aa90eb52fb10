// The one process-wide render handler and the render:: functions that
// forward to it. Without a handler nothing is drawn and no bitmap is made.
#pragma once

namespace swf
{

class bitmap_info;
class image_rgb;
class image_rgba;
class membuf;

class render_handler
{
public:
    virtual ~render_handler() {}

    // A bitmap without pixels, standing in for images that are not decoded.
    virtual bitmap_info* create_bitmap_info_empty() = 0;
    // Copies of images the caller keeps and deletes.
    virtual bitmap_info* create_bitmap_info_rgb(image_rgb* image) = 0;
    virtual bitmap_info* create_bitmap_info_rgba(image_rgba* image) = 0;
    // Pixels in the renderer's own layout; the bitmap keeps and frees `data`.
    virtual bitmap_info* create_bitmap_info_native(int width, int height, const membuf* data) = 0;
};

void set_render_handler(render_handler* handler);
render_handler* get_render_handler();

namespace render
{
// Null without a handler.
bitmap_info* create_bitmap_info_empty();
bitmap_info* create_bitmap_info_rgb(image_rgb* image);
bitmap_info* create_bitmap_info_rgba(image_rgba* image);
// Without a handler the data is freed here, as nobody else will.
bitmap_info* create_bitmap_info_native(int width, int height, const membuf* data);
} // namespace render

} // namespace swf
