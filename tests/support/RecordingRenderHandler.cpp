#include "support/RecordingRenderHandler.h"

#include "base/image.h"
#include "base/membuf.h"

namespace testsupport
{

namespace
{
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

swf::bitmap_info* RecordingRenderHandler::create_bitmap_info_empty()
{
    ++created;
    return new RecordedBitmap("empty", 1, 1, {});
}

swf::bitmap_info* RecordingRenderHandler::create_bitmap_info_rgb(swf::image_rgb* image)
{
    ++created;
    return new RecordedBitmap("rgb", image->width, image->height, packedRows(image, 3));
}

swf::bitmap_info* RecordingRenderHandler::create_bitmap_info_rgba(swf::image_rgba* image)
{
    ++created;
    return new RecordedBitmap("rgba", image->width, image->height, packedRows(image, 4));
}

swf::bitmap_info* RecordingRenderHandler::create_bitmap_info_native(int width, int height, const swf::membuf* data)
{
    ++created;
    std::vector<std::uint8_t> bytes(data->data(), data->data() + data->size());
    // The bitmap owns the buffer; this one keeps a copy instead.
    delete data;
    return new RecordedBitmap("native", width, height, bytes);
}

} // namespace testsupport
