// 2D drawing through the OpenGL ES driver on Mesa lands on whole pixels: a
// texture drawn 1:1 gives back its texels exactly (no resampling into
// grey), on the desktop's landscape target and on the phone's portrait one
// with the quarter turn, and a one-pixel line lights one row.
#include "support/GLTestSupport.h"

#include "video/CEGLContext.h"
#include "video/CImage.h"
#include "video/IVideoDriver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace duz;
using namespace duz::video;

namespace
{

const s32 kStripeWidth = 32;
const s32 kStripeHeight = 8;

// Red in the odd columns, green in the odd rows, blue in the right half:
// one-pixel stripes that any resampling would blur, and no symmetry a wrong
// turn could hide behind.
u32 stripeTexel(s32 x, s32 y)
{
    return 0xFF000000u | (x % 2 ? 0xFF0000u : 0u) | (y % 2 ? 0x00FF00u : 0u) | (x >= 16 ? 0x0000FFu : 0u);
}

const u32 kTwoDClear = 0x404040u;

class TwoDPixelTest : public ::testing::Test
{
protected:
    void TearDown() override { testsupport::closeOffscreenGLDriver(context, driver); }

    // The driver on a width x height target, the stripe texture loaded.
    void open(s32 width, s32 height)
    {
        w = width;
        h = height;
        ASSERT_NO_FATAL_FAILURE(testsupport::openOffscreenGLDriver(context, width, height, driver));
        std::vector<u32> texels(static_cast<size_t>(kStripeWidth * kStripeHeight));
        for (s32 y = 0; y < kStripeHeight; ++y)
            for (s32 x = 0; x < kStripeWidth; ++x)
                texels[static_cast<size_t>(y * kStripeWidth + x)] = stripeTexel(x, y);
        CImage* image = DUZ_NEW CImage(ECF_A8R8G8B8, core::dimension2d<s32>(kStripeWidth, kStripeHeight),
                                       texels.data(), false, false);
        stripes = driver->addTexture("stripes", image);
        image->drop();
        ASSERT_NE(stripes, nullptr);
    }

    void beginFrame()
    {
        driver->setClearColor(SColor(0xFF000000u | kTwoDClear));
        driver->beginScene();
        driver->clearBuffers(1);
        driver->beginScene2D();
    }

    void endFrame()
    {
        driver->endScene2D();
        driver->endScene();
        pixels = testsupport::readOffscreenPixels(w, h);
    }

    // The target's pixel (x, y), counted from its top left, as 0xRRGGBB.
    u32 at(s32 x, s32 y) const
    {
        const u8* p = &pixels[static_cast<size_t>(((h - 1 - y) * w + x) * 4)];
        return static_cast<u32>(p[0]) << 16 | static_cast<u32>(p[1]) << 8 | p[2];
    }

    // The target pixel under the 2D frame's pixel (x, y): the portrait target
    // is held turned, the 2D point (x, y) landing on (w - y, x).
    u32 under(s32 x, s32 y) const { return h > w ? at(w - 1 - y, x) : at(x, y); }

    CEGLContext context;
    IVideoDriver* driver = nullptr;
    ITexture* stripes = nullptr;
    std::vector<u8> pixels;
    s32 w = 0;
    s32 h = 0;
};

TEST_F(TwoDPixelTest, TexturesDrawnOneToOneKeepEveryTexelAndLinesOneRow)
{
    // Twelve places across the 480 x 320 frame, edges included.
    const core::position2d<s32> places[] = {{0, 0},     {37, 5},    {90, 40},   {133, 77},  {171, 101}, {215, 139},
                                            {256, 160}, {298, 199}, {333, 222}, {379, 251}, {411, 290}, {448, 312}};
    const struct
    {
        const char* target;
        s32 width, height;
    } targets[] = {{"landscape 480 x 320", 480, 320}, {"portrait 320 x 480, turned", 320, 480}};
    for (const auto& t : targets)
    {
        SCOPED_TRACE(t.target);
        ASSERT_NO_FATAL_FAILURE(open(t.width, t.height));
        for (const core::position2d<s32>& p : places)
        {
            beginFrame();
            driver->draw2DImage(stripes, p);
            endFrame();
            u32 wrong = 0;
            std::string first;
            for (s32 y = -1; y <= kStripeHeight; ++y)
                for (s32 x = -1; x <= kStripeWidth; ++x)
                {
                    const s32 fx = p.X + x;
                    const s32 fy = p.Y + y;
                    if (fx < 0 || fy < 0 || fx >= 480 || fy >= 320)
                        continue;
                    const bool inside = x >= 0 && y >= 0 && x < kStripeWidth && y < kStripeHeight;
                    const u32 want = inside ? stripeTexel(x, y) & 0xFFFFFFu : kTwoDClear;
                    const u32 got = under(fx, fy);
                    if (got != want && wrong++ == 0)
                        first = "texel (" + std::to_string(x) + ", " + std::to_string(y) + ") got " +
                                std::to_string(got) + " want " + std::to_string(want);
                }
            EXPECT_EQ(0u, wrong) << "drawn at (" << p.X << ", " << p.Y << "), first " << first;
        }

        // A line from (10, 20) to (100, 20) lights row 20 between its ends
        // and nothing above or below it. (Whether the pixels at the very
        // ends are lit is the GL's rule for line ends.)
        beginFrame();
        driver->draw2DLine(core::position2d<s32>(10, 20), core::position2d<s32>(100, 20), SColor(0xFFFFFFFFu));
        endFrame();
        u32 unlit = 0, stray = 0;
        for (s32 x = 0; x < 120; ++x)
        {
            const bool between = x > 10 && x < 99;
            const bool end = x == 10 || x == 99 || x == 100;
            if (between)
                unlit += under(x, 20) != 0xFFFFFFu;
            else if (!end)
                stray += under(x, 20) != kTwoDClear;
            stray += under(x, 19) != kTwoDClear;
            stray += under(x, 21) != kTwoDClear;
        }
        EXPECT_EQ(0u, unlit);
        EXPECT_EQ(0u, stray);

        testsupport::closeOffscreenGLDriver(context, driver);
        driver = nullptr;
    }
}

} // namespace
