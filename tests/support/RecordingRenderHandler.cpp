/*
 * Turns each request made of a render handler into data a test can read back. The factory half
 * counts the bitmap in created, then returns either a RecordedBitmap holding copied pixels or, for
 * some kinds when a driver was given, an engine bitmap over that driver. The drawing half appends
 * one RenderCall per call to the shared calls list, so drawing, mask, display and flush events
 * keep their relative order. Calls without arguments go through note, and ops reduces the list to
 * its names.
 */
#include "support/RecordingRenderHandler.h"

#include "base/image.h"
#include "base/membuf.h"
#include "render/bitmap_info_ogl.h"
#include "video/ITexture.h"

#include <algorithm>

namespace testsupport
{

namespace
{
// Copies width * channels bytes from each scanline, leaving behind any padding at the end of a
// row. An RGB image 3 pixels wide and 2 high gives 2 runs of 9 bytes, 18 in all, whatever its
// pitch.
std::vector<std::uint8_t> packedRows(const swf::image_base* image, int channels)
{
    std::vector<std::uint8_t> out;
    for (int y = 0; y < image->height; ++y)
    {
        const std::uint8_t* row = swf::scanline(image, y);
        out.insert(out.end(), row, row + image->width * channels);
    }
    return out;
}
} // namespace

// Pays no heed to the driver: the result is a 1 by 1 record without pixels, so its lock answers
// null.
swf::bitmap_info* RecordingRenderHandler::create_bitmap_info_empty()
{
    ++created;
    return new RecordedBitmap("empty", 1, 1, {});
}

swf::bitmap_info* RecordingRenderHandler::create_bitmap_info_alpha(int width, int height, unsigned char* data)
{
    ++created;
    // The count above is raised first, so engine bitmaps are included in created even though no
    // copy of their pixels is kept here.
    if (m_driver)
        return new swf::bitmap_info_ogl(m_driver, width, height, data);
    // One byte per pixel, zeroed, so null data still gives a lockable buffer of the full size: 4
    // by 2 makes 8 zeros. A zero or negative dimension gives no pixels at all, and lock then
    // answers null.
    std::vector<std::uint8_t> pixels(static_cast<size_t>(width > 0 && height > 0 ? width * height : 0), 0);
    if (data && !pixels.empty())
        std::copy(data, data + pixels.size(), pixels.begin());
    return new RecordedBitmap("alpha", width, height, pixels);
}

swf::bitmap_info* RecordingRenderHandler::create_bitmap_info_texture(duz::video::ITexture* texture)
{
    ++created;
    if (m_driver)
        return new swf::bitmap_info_ogl(m_driver, texture);
    // A null texture is accepted and recorded as 0 by 0. The texture's pixels are not read; only
    // its size and the pointer are taken.
    RecordedBitmap* bitmap = new RecordedBitmap("texture", texture ? texture->getSize().Width : 0,
                                                texture ? texture->getSize().Height : 0, {});
    bitmap->set_texture(texture);
    return bitmap;
}

void RecordingRenderHandler::flush()
{
    // Counted and also noted, so a test can check either how many flushes came or where they fell
    // among the drawing calls.
    ++flushes;
    note("flush");
}

swf::bitmap_info* RecordingRenderHandler::create_bitmap_info_rgb(swf::image_rgb* image)
{
    ++created;
    if (m_driver)
        return new swf::bitmap_info_ogl(m_driver, image);
    return new RecordedBitmap("rgb", image->width, image->height, packedRows(image, 3));
}

swf::bitmap_info* RecordingRenderHandler::create_bitmap_info_rgba(swf::image_rgba* image)
{
    ++created;
    if (m_driver)
        return new swf::bitmap_info_ogl(m_driver, image);
    return new RecordedBitmap("rgba", image->width, image->height, packedRows(image, 4));
}

// Takes ownership of data, which must not be null, and makes a record even when a driver is set.
swf::bitmap_info* RecordingRenderHandler::create_bitmap_info_native(int width, int height, const swf::membuf* data)
{
    ++created;
    // The copy has to come before the delete below, since it reads from the buffer being freed.
    std::vector<std::uint8_t> bytes(data->data(), data->data() + data->size());
    // The bitmap owns the buffer; this one keeps a copy instead.
    delete data;
    return new RecordedBitmap("native", width, height, bytes);
}

swf::bitmap_info* RecordingRenderHandler::create_bitmap_info_target(int width, int height)
{
    ++created;
    return new RecordedBitmap("target", width, height, {});
}

} // namespace testsupport

namespace testsupport
{

namespace
{
// Copies the vertices out as x, y pairs of 16-bit values, so the record does not depend on the
// caller's array after the call. A count of 4 copies 8 values; zero or a negative count copies
// none.
std::vector<std::int16_t> recordedCoords(const void* coords, int vertexCount)
{
    const std::int16_t* c = static_cast<const std::int16_t*>(coords);
    return std::vector<std::int16_t>(c, c + 2 * (vertexCount > 0 ? vertexCount : 0));
}
} // namespace

void RecordingRenderHandler::set_matrix(const swf::matrix& m)
{
    RenderCall c;
    c.op = "set_matrix";
    c.matrix = m;
    calls.push_back(c);
}

void RecordingRenderHandler::set_cxform(const swf::cxform& cx)
{
    RenderCall c;
    c.op = "set_cxform";
    c.cxform = cx;
    calls.push_back(c);
}

void RecordingRenderHandler::draw_mesh_strip(const void* coords, int vertex_count)
{
    RenderCall c;
    c.op = "draw_mesh_strip";
    c.coords = recordedCoords(coords, vertex_count);
    calls.push_back(c);
}

void RecordingRenderHandler::draw_triangle_list(const void* coords, int vertex_count)
{
    RenderCall c;
    c.op = "draw_triangle_list";
    c.coords = recordedCoords(coords, vertex_count);
    calls.push_back(c);
}

void RecordingRenderHandler::draw_line_strip(const void* coords, int vertex_count)
{
    RenderCall c;
    c.op = "draw_line_strip";
    c.coords = recordedCoords(coords, vertex_count);
    calls.push_back(c);
}

void RecordingRenderHandler::fill_style_color(int index, const swf::rgba& color)
{
    RenderCall c;
    c.op = "fill_style_color";
    c.index = index;
    c.color = color;
    calls.push_back(c);
}

void RecordingRenderHandler::fill_style_bitmap(int index, swf::bitmap_info* bi, const swf::matrix& coords_to_bitmap,
                                               bitmap_wrap_mode wrap)
{
    RenderCall c;
    c.op = "fill_style_bitmap";
    c.index = index;
    // Only the pointer is kept, so the bitmap must still be alive if a test looks inside it later.
    // The matrix, by contrast, is copied.
    c.bitmap = bi;
    c.matrix = coords_to_bitmap;
    c.wrap = wrap;
    calls.push_back(c);
}

void RecordingRenderHandler::line_style_color(swf::rgba color)
{
    RenderCall c;
    c.op = "line_style_color";
    c.color = color;
    calls.push_back(c);
}

void RecordingRenderHandler::line_style_width(float width)
{
    RenderCall c;
    c.op = "line_style_width";
    c.width = width;
    calls.push_back(c);
}

void RecordingRenderHandler::draw_bitmap(const swf::matrix& m, swf::bitmap_info* bi, const swf::rect& coords,
                                         const swf::rect& uv, swf::rgba color)
{
    RenderCall c;
    c.op = "draw_bitmap";
    // This matrix shares its field with set_matrix and fill_style_bitmap; op tells which meaning
    // applies.
    c.matrix = m;
    c.bitmap = bi;
    c.rect = coords;
    c.uv = uv;
    c.color = color;
    calls.push_back(c);
}

void RecordingRenderHandler::fill_style_disable(int index)
{
    RenderCall c;
    c.op = "fill_style_disable";
    c.index = index;
    calls.push_back(c);
}

void RecordingRenderHandler::line_style_disable()
{
    note("line_style_disable");
}

void RecordingRenderHandler::set_blend_mode(int mode)
{
    RenderCall c;
    c.op = "set_blend_mode";
    c.mode = mode;
    calls.push_back(c);
}

void RecordingRenderHandler::begin_submit_mask()
{
    note("begin_submit_mask");
}

void RecordingRenderHandler::end_submit_mask()
{
    note("end_submit_mask");
}

void RecordingRenderHandler::disable_mask()
{
    note("disable_mask");
}

void RecordingRenderHandler::begin_display_callback()
{
    note("begin_display_callback");
}

void RecordingRenderHandler::end_display_callback()
{
    note("end_display_callback");
}

void RecordingRenderHandler::begin_display(swf::rgba background_color, int viewport_x0, int viewport_y0,
                                           int viewport_width, int viewport_height, float x0, float x1, float y0,
                                           float y1)
{
    RenderCall c;
    c.op = "begin_display";
    // The viewport's size goes where a rectangle would normally hold its far edges. A 480 by 320
    // viewport at (10, 20) is stored as x_min 10, x_max 480, y_min 20, y_max 320, so tests should
    // not subtract to find the width.
    c.color = background_color;
    c.rect = swf::rect(static_cast<float>(viewport_x0), static_cast<float>(viewport_width),
                       static_cast<float>(viewport_y0), static_cast<float>(viewport_height));
    c.uv = swf::rect(x0, x1, y0, y1);
    calls.push_back(c);
}

void RecordingRenderHandler::end_display()
{
    note("end_display");
}

void RecordingRenderHandler::set_context(swf::player_context* context)
{
    RenderCall c;
    c.op = "set_context";
    // Keeps just whether there was a context, so the record never refers to the context object.
    c.index = context ? 1 : 0;
    calls.push_back(c);
}

void RecordingRenderHandler::set_cursor(int kind)
{
    RenderCall c;
    c.op = "set_cursor";
    c.index = kind;
    calls.push_back(c);
}

void RecordingRenderHandler::note(const std::string& op)
{
    // Fields other than op keep their defaults, such as -1 for wrap and mode.
    RenderCall c;
    c.op = op;
    calls.push_back(c);
}

std::vector<std::string> RecordingRenderHandler::ops() const
{
    std::vector<std::string> out;
    for (const RenderCall& c : calls)
        out.push_back(c.op);
    return out;
}

} // namespace testsupport
