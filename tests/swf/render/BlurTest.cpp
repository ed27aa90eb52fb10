// The raster side of the filters: the Gaussian weights, the horizontal and
// vertical passes over one- and four-byte pixels, which buffer apply leaves
// the result in, the radius limits, copy, and the square-root table.
#include "render/filter_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{

using swf::filter;
using swf::filter_engine;

typedef std::vector<std::uint8_t> BlurPixels;

filter blurOf(float x, float y)
{
    filter f;
    f.m_kind = filter::BLUR;
    f.m_blur_x = x;
    f.m_blur_y = y;
    f.m_blur_passes = 1;
    return f;
}

filter_engine::raster rasterOver(BlurPixels& buffer, int width, int height, int bpp = 1)
{
    return filter_engine::raster{buffer.data(), 0, 0, width, height, width * bpp, bpp};
}

// A horizontal then a vertical pass written out from the weights.
BlurPixels referenceBlur(const BlurPixels& src, int width, int height, int rx, int ry)
{
    auto pass = [&](const BlurPixels& in, int r, bool horizontal) {
        if (r < 1)
            return in;
        std::vector<float> w(static_cast<size_t>(2 * r + 1));
        swf::gaussian_kernel(w.data(), r);
        BlurPixels out(in.size(), 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                float sum = 0;
                for (int k = -r; k <= r; ++k)
                {
                    const int xx = horizontal ? x + k : x, yy = horizontal ? y : y + k;
                    if (xx >= 0 && xx < width && yy >= 0 && yy < height)
                        sum += w[static_cast<size_t>(k + r)] * in[static_cast<size_t>(yy * width + xx)];
                }
                out[static_cast<size_t>(y * width + x)] = static_cast<std::uint8_t>(sum > 255 ? 255 : sum);
            }
        return out;
    };
    return pass(pass(src, rx, true), ry, false);
}

TEST(BlurWeights, RadiusOneAndTwoAreTheNormalisedGaussians)
{
    float one[3];
    swf::gaussian_kernel(one, 1);
    const float wantOne[] = {0.1065f, 0.787f, 0.1065f};
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(one[i], wantOne[i], 5e-4) << i;

    float two[5];
    swf::gaussian_kernel(two, 2);
    const float wantTwo[] = {0.0545f, 0.2442f, 0.4026f, 0.2442f, 0.0545f};
    float sum = 0;
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_NEAR(two[i], wantTwo[i], 5e-5) << i;
        sum += two[i];
    }
    EXPECT_NEAR(sum, 1.0f, 1e-6);
}

// Amounts are truncated to a radius of at most 128 (the weights hold 257),
// and below 1 no pass runs: a weightless sigma of 0 would make no weights.
TEST(BlurWeights, RadiiAreClampedAndSmallAmountsRunNoPass)
{
    std::vector<float> weights(400, -1.0f);
    swf::gaussian_kernel(weights.data(), 1000);
    EXPECT_GT(weights[256], 0.0f);
    EXPECT_EQ(weights[257], -1.0f) << "nothing past 2 x 128 + 1 weights";

    BlurPixels src(300, 0), dst(300, 7);
    src[150] = 255;
    filter huge = blurOf(5000.0f, 0);
    filter_engine::params p;
    p.m_filter = &huge;
    p.m_source = rasterOver(src, 300, 1);
    p.m_destination = rasterOver(dst, 300, 1);
    filter_engine::apply_blur_h(p);
    EXPECT_NE(dst[150], 7) << "a 128-pixel pass ran";

    for (float amount : {0.0f, 0.4f, 0.5f, 0.99f, -3.0f})
    {
        BlurPixels s(16, 200), d(16, 7);
        filter f = blurOf(amount, amount);
        filter_engine::params q;
        q.m_filter = &f;
        q.m_source = rasterOver(s, 16, 1);
        q.m_destination = rasterOver(d, 16, 1);
        filter_engine::apply_blur_h(q);
        filter_engine::apply_blur_v(q);
        EXPECT_EQ(d, BlurPixels(16, 7)) << amount;
        filter_engine::apply(q);
        EXPECT_EQ(q.m_destination.data, s.data()) << "the result is the untouched source, " << amount;
    }
}

// apply leaves the result in whichever buffer its destination names after
// the call: the destination for one pass, the source for two. Either way
// it equals the passes written out.
TEST(BlurPasses, ApplyNamesTheBufferHoldingTheResult)
{
    const int w = 12, h = 9;
    BlurPixels glyph(static_cast<size_t>(w * h), 0);
    for (int y = 3; y < 6; ++y)
        for (int x = 4; x < 8; ++x)
            glyph[static_cast<size_t>(y * w + x)] = static_cast<std::uint8_t>(60 + 20 * x + 10 * y);
    struct Case
    {
        float bx, by;
        bool inSource;
    } cases[] = {{2, 0, false}, {0, 2, false}, {2, 1, true}, {3, 3, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.bx << " x " << c.by);
        BlurPixels a = glyph, b(glyph.size(), 0);
        filter f = blurOf(c.bx, c.by);
        filter_engine::params p;
        p.m_filter = &f;
        p.m_source = rasterOver(a, w, h);
        p.m_destination = rasterOver(b, w, h);
        filter_engine::apply(p);
        EXPECT_EQ(p.m_destination.data, c.inSource ? a.data() : b.data());
        const BlurPixels& result = c.inSource ? a : b;
        EXPECT_EQ(result, referenceBlur(glyph, w, h, static_cast<int>(c.bx), static_cast<int>(c.by)));
    }
}

TEST(BlurPasses, EdgesFadeAndFourBytePixelsComeOutPremultiplied)
{
    // A one-pixel-wide row keeps only the centre tap.
    BlurPixels one = {200}, out = {0};
    filter f = blurOf(3, 3);
    filter_engine::params p;
    p.m_filter = &f;
    p.m_source = rasterOver(one, 1, 1);
    p.m_destination = rasterOver(out, 1, 1);
    filter_engine::apply_blur_h(p);
    float w[7];
    swf::gaussian_kernel(w, 3);
    EXPECT_EQ(out[0], static_cast<std::uint8_t>(w[3] * 200));

    // Colour (100, 50, 200) at alpha 128 beside a transparent pixel, radius 1.
    BlurPixels rgba = {100, 50, 200, 128, 0, 0, 0, 0}, blurred(8, 0);
    filter g = blurOf(1, 0);
    filter_engine::params q;
    q.m_filter = &g;
    q.m_source = rasterOver(rgba, 2, 1, 4);
    q.m_destination = rasterOver(blurred, 2, 1, 4);
    filter_engine::apply_blur_h(q);
    float k[3];
    swf::gaussian_kernel(k, 1);
    EXPECT_EQ(blurred[0], static_cast<std::uint8_t>(100 * (k[1] * 128 / 255.0f)));
    EXPECT_EQ(blurred[2], static_cast<std::uint8_t>(200 * (k[1] * 128 / 255.0f)));
    EXPECT_EQ(blurred[3], static_cast<std::uint8_t>(k[1] * 128));
    EXPECT_EQ(blurred[4], static_cast<std::uint8_t>(100 * (k[0] * 128 / 255.0f)));
    EXPECT_EQ(blurred[7], static_cast<std::uint8_t>(k[0] * 128));
}

TEST(FilterRasters, CopyGlowAndDropShadow)
{
    BlurPixels src = {1, 2, 3, 4, 5, 6}; // 3 x 2
    BlurPixels dst(5 * 4, 0);
    filter_engine::raster to{dst.data(), 1, 2, 4, 2, 5, 1};
    filter_engine::copy(filter_engine::raster{src.data(), 0, 0, 3, 2, 3, 1}, to);
    EXPECT_EQ(dst, (BlurPixels{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 0, 0, 4, 5, 6, 0}));

    // A glow trades places and clears what was the source.
    BlurPixels a(6, 9), b(6, 3);
    filter glow;
    glow.m_kind = filter::GLOW;
    filter_engine::params p;
    p.m_filter = &glow;
    p.m_source = rasterOver(a, 3, 2);
    p.m_destination = rasterOver(b, 3, 2);
    filter_engine::apply(p);
    EXPECT_EQ(p.m_source.data, b.data());
    EXPECT_EQ(a, BlurPixels(6, 0));

    // A drop shadow copies the source into the destination.
    BlurPixels c = {7, 8, 9, 10}, d(4, 0);
    filter shadow;
    shadow.m_kind = filter::DROP_SHADOW;
    filter_engine::params q;
    q.m_filter = &shadow;
    q.m_source = rasterOver(c, 2, 2);
    q.m_destination = rasterOver(d, 2, 2);
    filter_engine::apply(q);
    EXPECT_EQ(d, c);
}

TEST(FilterRasters, SquareRootTableIsTheFlooredRootOf255TimesA)
{
    for (int a = 0; a < 256; ++a)
    {
        const int v = swf::sqrt_table[a];
        EXPECT_LE(v * v, 255 * a) << a;
        EXPECT_GT((v + 1) * (v + 1), 255 * a) << a;
    }
    EXPECT_EQ(swf::sqrt_table[1], 15);
    EXPECT_EQ(swf::sqrt_table[255], 255);
}

} // namespace
