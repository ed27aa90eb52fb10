#include "render/render_handler.h"

#include "base/membuf.h"

namespace swf
{

namespace
{
render_handler* s_render_handler = nullptr;
}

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
    return s_render_handler ? s_render_handler->create_bitmap_info_empty() : nullptr;
}

bitmap_info* create_bitmap_info_rgb(image_rgb* image)
{
    return s_render_handler ? s_render_handler->create_bitmap_info_rgb(image) : nullptr;
}

bitmap_info* create_bitmap_info_rgba(image_rgba* image)
{
    return s_render_handler ? s_render_handler->create_bitmap_info_rgba(image) : nullptr;
}

bitmap_info* create_bitmap_info_native(int width, int height, const membuf* data)
{
    if (!s_render_handler)
    {
        delete data;
        return nullptr;
    }
    return s_render_handler->create_bitmap_info_native(width, height, data);
}

} // namespace render

} // namespace swf
