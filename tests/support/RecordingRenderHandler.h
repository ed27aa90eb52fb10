// A render handler for tests that keeps a copy of every bitmap it is
// asked to make: its kind, size and pixels (rows packed, no padding).
#pragma once

#include "render/bitmap_info.h"
#include "render/render_handler.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport
{

class RecordedBitmap : public swf::bitmap_info
{
public:
    RecordedBitmap(const std::string& kind, int width, int height, std::vector<std::uint8_t> pixels)
        : swf::bitmap_info(width, height), kind(kind), pixels(std::move(pixels))
    {
    }
    std::string kind; // "empty", "rgb", "rgba" or "native"
    std::vector<std::uint8_t> pixels;
};

class RecordingRenderHandler : public swf::render_handler
{
public:
    swf::bitmap_info* create_bitmap_info_empty() override;
    swf::bitmap_info* create_bitmap_info_rgb(swf::image_rgb* image) override;
    swf::bitmap_info* create_bitmap_info_rgba(swf::image_rgba* image) override;
    swf::bitmap_info* create_bitmap_info_native(int width, int height, const swf::membuf* data) override;

    int created = 0;
};

} // namespace testsupport
