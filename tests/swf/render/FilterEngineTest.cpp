// The filter engine without a screen: the destination rectangles of
// prepare, the shadow's shift and alpha, blending and clearing (none of them
// writing past the destination), the read-back's conversion through the
// square-root table, and the one instance.
#include "render/filter_engine.h"
#include "render/render_handler.h"
#include "support/NoDrawingRenderHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

using namespace swf;

filter_engine::raster rasterOf(std::vector<unsigned char>& bytes, int width, int height, int pitch)
{
    return filter_engine::raster{bytes.data(), 0, 0, width, height, pitch, 4};
}

TEST(FilterEngine, PrepareGivesTheDestinationRectangle)
{
    struct Case
    {
        const char* what;
        int kind;
        float blurX, blurY, distance, angle;
        int x, y, width, height;
    };
    const float quarter = static_cast<float>(M_PI / 2);
    const Case cases[] = {
        // 10 x 8 source throughout.
        {"shadow right", filter::DROP_SHADOW, 0, 0, 4, 0, 4, 0, 14, 8},
        {"shadow down, blurred", filter::DROP_SHADOW, 3, 5, 4, quarter, -1, 2, 13, 17},
        {"shadow left", filter::DROP_SHADOW, 0, 0, 4, static_cast<float>(M_PI), -3, 0, 13, 8},
        {"glow", filter::GLOW, 2, 2, 0, 0, -1, -1, 14, 12},
        {"blur", filter::BLUR, 4.5f, 1, 0, 0, -2, 0, 15, 9},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        filter f;
        f.m_kind = c.kind;
        f.m_blur_x = c.blurX;
        f.m_blur_y = c.blurY;
        f.m_distance = c.distance;
        f.m_angle = c.angle;
        filter_engine::params p;
        p.m_filter = &f;
        p.m_source.width = 10;
        p.m_source.height = 8;
        filter_engine::prepare(p);
        EXPECT_EQ(c.x, p.m_destination.x);
        EXPECT_EQ(c.y, p.m_destination.y);
        EXPECT_EQ(c.width, p.m_destination.width);
        EXPECT_EQ(c.height, p.m_destination.height);
    }
}

TEST(FilterEngine, ShadowShiftsWithItsAlphaAndStaysInsideTheDestination)
{
    // A 3 x 3 source with one opaque pixel at (2, 2) and one half one at
    // (0, 0); the shadow moves them by (1, 1) into a 3 x 3 destination with
    // room beyond it (pitch 4 pixels), which must stay untouched.
    std::vector<unsigned char> src(3 * 3 * 4, 0), dst(4 * 4 * 4, 7);
    src[(2 * 3 + 2) * 4 + 3] = 255;
    src[3] = 128;
    filter f;
    f.m_kind = filter::DROP_SHADOW;
    f.m_distance = static_cast<float>(std::sqrt(2.0) + 0.01);
    f.m_angle = static_cast<float>(M_PI / 4);
    f.m_color[0] = 10;
    f.m_color[1] = 20;
    f.m_color[2] = 30;
    f.m_color[3] = 200;
    filter_engine::params p;
    p.m_filter = &f;
    p.m_source = rasterOf(src, 3, 3, 12);
    p.m_destination = rasterOf(dst, 3, 3, 16);
    filter_engine::apply_shadow(p);
    const unsigned char* shifted = &dst[(1 * 4 + 1) * 4];
    EXPECT_EQ((std::vector<unsigned char>{10, 20, 30, 200 * 128 / 255}),
              std::vector<unsigned char>(shifted, shifted + 4));
    // The opaque pixel would land at (3, 3): outside, nothing written there
    // or in the column past the destination.
    for (int y = 0; y < 4; ++y)
    {
        EXPECT_EQ(7, dst[(y * 4 + 3) * 4 + 3]) << y;
    }
    EXPECT_EQ(7, dst[(3 * 4 + 0) * 4]);

    // Composite source: the source is blended over the shadow.
    std::vector<unsigned char> dst2(3 * 3 * 4, 0);
    f.m_composite_source = 1;
    p.m_destination = rasterOf(dst2, 3, 3, 12);
    filter_engine::apply_shadow(p);
    EXPECT_EQ(255, dst2[(2 * 3 + 2) * 4 + 3]);
}

TEST(FilterEngine, BlendAndClearStayInsideTheDestination)
{
    // Source 3 x 2 (rows of 12 bytes) over a 2 x 2 destination with pitch 12
    // bytes: the third column and third row are not the destination's.
    std::vector<unsigned char> src(3 * 2 * 4, 0), dst(3 * 3 * 4, 100);
    for (int i = 0; i < 6; ++i)
    {
        src[i * 4 + 0] = 50;
        src[i * 4 + 1] = 200;
        src[i * 4 + 2] = 0;
        src[i * 4 + 3] = 128;
    }
    src[3] = 0; // (0, 0) transparent: left alone
    filter_engine::raster d = rasterOf(dst, 2, 2, 12);
    filter_engine::blend(rasterOf(src, 3, 2, 12), d);
    EXPECT_EQ(100, dst[0]);
    const int kept = 100 * (255 - 128) / 255; // 49
    EXPECT_EQ((std::vector<unsigned char>{static_cast<unsigned char>(50 + kept), 249, static_cast<unsigned char>(kept),
                                          static_cast<unsigned char>(128 + kept)}),
              std::vector<unsigned char>(dst.begin() + 4, dst.begin() + 8));
    // Past the destination's width and below its height: untouched.
    EXPECT_EQ(100, dst[8]);
    EXPECT_EQ(100, dst[2 * 12]);

    // A bright source saturates.
    std::vector<unsigned char> white(4, 250), one(4, 200);
    white[3] = 10;
    filter_engine::raster o = rasterOf(one, 1, 1, 4);
    filter_engine::blend(rasterOf(white, 1, 1, 4), o);
    EXPECT_EQ(255, one[0]);

    filter_engine::raster c = rasterOf(dst, 2, 2, 12);
    filter_engine::clear(c);
    EXPECT_EQ(0, std::count(dst.begin(), dst.begin() + 24, 0) - 24);
    EXPECT_EQ(100, dst[24]);
}

// A handler whose frame buffer is a fixed row of pixels.
class FrameBufferHandler : public testsupport::NoDrawingRenderHandler
{
public:
    void read_frame_buffer(int x, int y, int width, int height, unsigned char* out) override
    {
        asked = {x, y, width, height};
        for (int i = 0; i < width * height * 4; ++i)
            out[i] = pixels[static_cast<std::size_t>(i) % pixels.size()];
    }
    std::vector<unsigned char> pixels;
    std::vector<int> asked;
};

class FilterEngineInstance : public ::testing::Test
{
protected:
    void SetUp() override { set_render_handler(&m_handler); }
    void TearDown() override
    {
        close_filter_engine();
        set_render_handler(nullptr);
    }
    FrameBufferHandler m_handler;
};

TEST_F(FilterEngineInstance, ReadBackSwapsAndUnpremultipliesThroughTheSquareRootTable)
{
    create_filter_engine();
    filter_engine* engine = filter_engine::s_instance;
    ASSERT_NE(nullptr, engine);
    // Bytes b0, b1, b2, a for alphas 0, 1, 128 and 255.
    m_handler.pixels = {10, 20, 30, 0, 1, 2, 3, 1, 100, 50, 20, 128, 40, 50, 60, 255};
    engine->read_frame_buffer(5, 6, 4, 1);
    EXPECT_EQ((std::vector<int>{5, 6, 4, 1}), m_handler.asked);
    const array<unsigned char>& out = engine->get_read_back();
    ASSERT_GE(out.size(), 16);
    const float f1 = 255.0f / sqrt_table[1];     // 17
    const float f128 = 255.0f / sqrt_table[128]; // 255 / 180
    auto scaled = [](int v, float f) { return std::min(255, static_cast<int>(static_cast<float>(v) * f)); };
    const std::vector<int> expected = {30, 20, 10, 0,
                                       scaled(3, f1), scaled(2, f1), scaled(1, f1), scaled(1, f1),
                                       scaled(20, f128), scaled(50, f128), scaled(100, f128), scaled(128, f128),
                                       60, 50, 40, 255};
    std::vector<int> got;
    for (int i = 0; i < 16; ++i)
        got.push_back(out[i]);
    EXPECT_EQ(expected, got);
    EXPECT_EQ(17, got[7]);
    EXPECT_EQ(181, got[11]);

    // A larger read grows the buffer; a smaller one keeps it.
    engine->read_frame_buffer(0, 0, 8, 2);
    EXPECT_GE(engine->get_read_back().size(), 64);
    engine->read_frame_buffer(0, 0, 1, 1);
    EXPECT_GE(engine->get_read_back().size(), 64);
}

TEST_F(FilterEngineInstance, OneInstanceUntilClosed)
{
    EXPECT_EQ(nullptr, filter_engine::s_instance);
    create_filter_engine();
    filter_engine* first = filter_engine::s_instance;
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(256, first->get_width());
    EXPECT_EQ(4, first->get_bytes_per_pixel());
    create_filter_engine();
    EXPECT_EQ(first, filter_engine::s_instance);
    // Nothing cached: nothing drawn from it.
    EXPECT_FALSE(first->display_cached(nullptr));
    first->run(nullptr);
    EXPECT_EQ(0, first->get_characters().size());
    close_filter_engine();
    EXPECT_EQ(nullptr, filter_engine::s_instance);
    close_filter_engine();
}

} // namespace
