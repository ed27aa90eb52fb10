// The render handler over the OpenGL ES driver on Mesa: fills, bitmaps,
// colour transforms and blend modes read back from the frame where their
// twips say; the batch's capacity changes nothing on screen; native
// bitmaps decode through the engine; bitmaps drawn 1:1 show every texel on
// its own pixel; one style's shapes share one draw call, and shapes of a
// few styles side by side one call per style, the picture that of drawing
// them in order.
#include "base/geometry.h"
#include "base/image.h"
#include "base/membuf.h"
#include "base/smart_ptr.h"
#include "render/render_handler_vedidoze.h"
#include "support/GLTestSupport.h"
#include "support/ImageFileBuilders.h"
#include "video/CEGLContext.h"
#include "video/IVideoDriver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace
{

using namespace swf;

const int kWidth = 480;
const int kHeight = 320;

struct Pixel
{
    int r, g, b;
};

class SwfRenderPixels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testsupport::holdGLDriver());
        ASSERT_NO_FATAL_FAILURE(openDriver(false));
    }
    void openDriver(bool countDraws)
    {
        duz::video::resetGLFunctions();
        if (countDraws)
        {
            ASSERT_TRUE(testsupport::openOffscreenGLContext(m_gl, kWidth, kHeight));
            testsupport::countGLDraws();
            m_driver = testsupport::createOffscreenGLESDriver(kWidth, kHeight);
            ASSERT_NE(nullptr, m_driver);
        }
        else
        {
            testsupport::openOffscreenGLDriver(m_gl, kWidth, kHeight, m_driver);
        }
        m_handler.reset(new render_handler_vedidoze(m_driver));
        set_render_handler(m_handler.get());
    }
    void TearDown() override
    {
        set_render_handler(nullptr);
        m_handler.reset();
        testsupport::closeOffscreenGLDriver(m_gl, m_driver);
    }

    // A frame over a clear colour, the movie's 9600 x 6400 twips on the
    // whole 480 x 320 target: 20 twips a pixel, (0, 0) top left.
    void beginFrame(duz::video::SColor clear = duz::video::SColor(255, 0, 0, 0), bool scene2D = false)
    {
        m_driver->setClearColor(clear);
        m_driver->beginScene();
        m_driver->clearBuffers(3);
        if (scene2D)
            m_driver->beginScene2D();
        m_scene2D = scene2D;
        m_handler->begin_display(rgba(), 0, 0, kWidth, kHeight, 0.0f, 9600.0f, 0.0f, 6400.0f);
    }
    void endFrame()
    {
        m_handler->end_display();
        if (m_scene2D)
            m_driver->endScene2D();
        m_driver->endScene();
        m_pixels = testsupport::readOffscreenPixels(kWidth, kHeight);
    }
    Pixel at(int x, int y) const
    {
        const std::size_t i = static_cast<std::size_t>(((kHeight - 1 - y) * kWidth + x) * 4);
        return Pixel{m_pixels[i], m_pixels[i + 1], m_pixels[i + 2]};
    }
    // Pixels x0..x1 - 1 by y0..y1 - 1 as one strip in twips.
    void quad(int x0, int y0, int x1, int y1)
    {
        const std::int16_t c[8] = {static_cast<std::int16_t>(x0 * 20), static_cast<std::int16_t>(y0 * 20),
                                   static_cast<std::int16_t>(x1 * 20), static_cast<std::int16_t>(y0 * 20),
                                   static_cast<std::int16_t>(x0 * 20), static_cast<std::int16_t>(y1 * 20),
                                   static_cast<std::int16_t>(x1 * 20), static_cast<std::int16_t>(y1 * 20)};
        m_handler->draw_mesh_strip(c, 4);
    }

    duz::video::CEGLContext m_gl;
    duz::video::IVideoDriver* m_driver = nullptr;
    std::unique_ptr<render_handler_vedidoze> m_handler;
    std::vector<duz::u8> m_pixels;
    bool m_scene2D = false;
};

::testing::AssertionResult near(Pixel p, int r, int g, int b, int tolerance = 1)
{
    if (std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << p.r << ", " << p.g << ", " << p.b << ") is not (" << r << ", " << g
                                         << ", " << b << ")";
}

TEST_F(SwfRenderPixels, FillsLandWhereTheirTwipsSay)
{
    // A gradient of 256 greys and a 4 x 4 bitmap of distinct texels.
    image_rgba* ramp = create_rgba(256, 1);
    for (int x = 0; x < 256; ++x)
        ramp->set_pixel(x, 0, static_cast<unsigned char>(x), static_cast<unsigned char>(x),
                        static_cast<unsigned char>(x), 255);
    smart_ptr<bitmap_info> gradient(m_handler->create_bitmap_info_rgba(ramp));
    delete ramp;
    image_rgba* tiles = create_rgba(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            tiles->set_pixel(x, y, static_cast<unsigned char>(60 * x), static_cast<unsigned char>(60 * y), 200, 255);
    smart_ptr<bitmap_info> tiled(m_handler->create_bitmap_info_rgba(tiles));
    delete tiles;

    beginFrame();
    m_handler->fill_style_color(0, rgba(255, 0, 0, 255));
    quad(10, 10, 50, 30);
    // Gradient x: twips 2000 + 20 i hold entry i.
    matrix toRamp;
    toRamp.m_[0][0] = 1.0f / 20.0f;
    toRamp.m_[0][2] = -100.0f;
    toRamp.m_[1][1] = 0.0f;
    m_handler->fill_style_bitmap(0, gradient.get_ptr(), toRamp, render_handler::WRAP_CLAMP);
    quad(100, 100, 356, 120);
    // Two pixels a texel, repeated.
    matrix toTiles;
    toTiles.m_[0][0] = 1.0f / 40.0f;
    toTiles.m_[1][1] = 1.0f / 40.0f;
    toTiles.m_[0][2] = -300.0f / 2.0f;
    toTiles.m_[1][2] = -200.0f / 2.0f;
    m_handler->fill_style_bitmap(0, tiled.get_ptr(), toTiles, render_handler::WRAP_REPEAT);
    quad(300, 200, 316, 216);
    endFrame();

    EXPECT_TRUE(near(at(10, 10), 255, 0, 0));
    EXPECT_TRUE(near(at(49, 29), 255, 0, 0));
    EXPECT_TRUE(near(at(9, 10), 0, 0, 0));
    EXPECT_TRUE(near(at(10, 9), 0, 0, 0));
    EXPECT_TRUE(near(at(50, 29), 0, 0, 0));
    EXPECT_TRUE(near(at(49, 30), 0, 0, 0));
    for (int i : {0, 1, 77, 128, 254, 255})
        EXPECT_TRUE(near(at(100 + i, 110), i, i, i)) << i;
    EXPECT_TRUE(near(at(99, 110), 0, 0, 0));
    EXPECT_TRUE(near(at(356, 110), 0, 0, 0));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_TRUE(near(at(300 + x, 200 + y), 60 * ((x / 2) % 4), 60 * ((y / 2) % 4), 200)) << x << " " << y;
}

TEST_F(SwfRenderPixels, ColourTransformsTintFillsAndBitmaps)
{
    image_rgba* white = create_rgba(2, 2);
    for (int i = 0; i < 4; ++i)
        white->set_pixel(i % 2, i / 2, 255, 255, 255, 255);
    smart_ptr<bitmap_info> bi(m_handler->create_bitmap_info_rgba(white));
    delete white;

    beginFrame();
    cxform cx;
    cx.m_[0][0] = 0.5f;   // red halved
    cx.m_[2][1] = 100.0f; // blue plus 100
    m_handler->set_cxform(cx);
    m_handler->fill_style_color(0, rgba(200, 100, 50, 255));
    quad(0, 0, 40, 40);
    // Bitmaps take the multipliers alone (clamped to 0..1).
    cxform tint;
    tint.m_[1][0] = 0.25f;
    tint.m_[2][0] = 3.0f;
    m_handler->set_cxform(tint);
    matrix toBitmap;
    toBitmap.m_[0][0] = 0.01f;
    toBitmap.m_[1][1] = 0.01f;
    m_handler->fill_style_bitmap(0, bi.get_ptr(), toBitmap, render_handler::WRAP_REPEAT);
    quad(100, 0, 140, 40);
    endFrame();
    EXPECT_TRUE(near(at(20, 20), 100, 100, 150));
    EXPECT_TRUE(near(at(120, 20), 255, 63, 255));
}

TEST_F(SwfRenderPixels, BlendModesOverAKnownBackground)
{
    const int d[3] = {100, 150, 200};
    const int s[3] = {128, 64, 255};
    beginFrame();
    m_handler->fill_style_color(0, rgba(100, 150, 200, 255));
    quad(0, 0, 480, 320);
    const int modes[3] = {3, 4, 13};
    for (int i = 0; i < 3; ++i)
    {
        m_handler->set_blend_mode(modes[i]);
        m_handler->fill_style_color(0, rgba(128, 64, 255, 255));
        quad(40 + 100 * i, 40, 80 + 100 * i, 80);
    }
    m_handler->set_blend_mode(0);
    m_handler->fill_style_color(0, rgba(0, 255, 0, 128));
    quad(400, 200, 440, 240);
    endFrame();

    int expected[3][3];
    for (int c = 0; c < 3; ++c)
    {
        // multiply: source times destination; screen: s + d (1 - s);
        // overlay as its blend function gives: s d + d.
        expected[0][c] = s[c] * d[c] / 255;
        expected[1][c] = s[c] + d[c] * (255 - s[c]) / 255;
        expected[2][c] = std::min(255, s[c] * d[c] / 255 + d[c]);
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(near(at(60 + 100 * i, 60), expected[i][0], expected[i][1], expected[i][2], 2)) << modes[i];
    // Normal blending by alpha after them: blending is back as before.
    EXPECT_TRUE(near(at(420, 220), 50, 202, 100, 2));
    EXPECT_TRUE(near(at(20, 20), 100, 150, 200));
}

TEST_F(SwfRenderPixels, ASmallBatchDrawsWhatALargeOneDraws)
{
    std::vector<duz::u8> pictures[2];
    for (int pass = 0; pass < 2; ++pass)
    {
        if (pass == 1)
        {
            m_handler->get_batch().freeBuffers();
            m_handler->get_batch().ensureBufferCapacity(8);
        }
        beginFrame();
        for (int i = 0; i < 60; ++i)
        {
            m_handler->fill_style_color(0,
                                        rgba(static_cast<unsigned char>(i * 4), static_cast<unsigned char>(255 - i * 4),
                                             static_cast<unsigned char>(i % 2 ? 255 : 0), 255));
            quad((i * 37) % 440, (i * 23) % 280, (i * 37) % 440 + 30, (i * 23) % 280 + 30);
            const std::int16_t tri[6] = {static_cast<std::int16_t>(i * 150),       6000,
                                         static_cast<std::int16_t>(i * 150 + 300), 6000,
                                         static_cast<std::int16_t>(i * 150),       6300};
            m_handler->draw_triangle_list(tri, 3);
        }
        endFrame();
        pictures[pass] = m_pixels;
    }
    EXPECT_EQ(8, m_handler->get_batch().m_capacity);
    EXPECT_TRUE(pictures[0] == pictures[1]);
}

TEST_F(SwfRenderPixels, NativeBitmapsDecodeEachToItsOwnTexture)
{
    auto png = [](int r, int g, int b)
    {
        imgfix::PngDesc d;
        d.width = 2;
        d.height = 2;
        d.colorType = 2;
        for (int y = 0; y < 2; ++y)
            d.rows.push_back({static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b),
                              static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                              static_cast<std::uint8_t>(b)});
        return imgfix::buildPNG(d);
    };
    const std::vector<std::uint8_t> redBytes = png(255, 0, 0), greenBytes = png(0, 255, 0);
    // Two alive at once, each with its own pixels.
    smart_ptr<bitmap_info> red(
        render::create_bitmap_info_native(2, 2, new membuf(redBytes.data(), static_cast<int>(redBytes.size()))));
    smart_ptr<bitmap_info> green(
        render::create_bitmap_info_native(2, 2, new membuf(greenBytes.data(), static_cast<int>(greenBytes.size()))));
    // Undecodable bytes give no texture and draw untextured, not crash.
    const unsigned char junk[5] = {1, 2, 3, 4, 5};
    smart_ptr<bitmap_info> broken(render::create_bitmap_info_native(2, 2, new membuf(junk, 5)));

    beginFrame();
    const rect uv(0, 1, 0, 1);
    m_handler->draw_bitmap(matrix(), red.get_ptr(), rect(200, 800, 200, 800), uv, rgba(255, 255, 255, 255));
    m_handler->draw_bitmap(matrix(), green.get_ptr(), rect(2000, 2600, 200, 800), uv, rgba(255, 255, 255, 255));
    m_handler->draw_bitmap(matrix(), broken.get_ptr(), rect(4000, 4600, 200, 800), uv, rgba(0, 0, 255, 255));
    endFrame();
    ASSERT_NE(nullptr, red->get_texture());
    ASSERT_NE(nullptr, green->get_texture());
    EXPECT_NE(red->get_texture(), green->get_texture());
    EXPECT_EQ(nullptr, broken->get_texture());
    EXPECT_TRUE(near(at(20, 20), 255, 0, 0));
    EXPECT_TRUE(near(at(110, 20), 0, 255, 0));
    EXPECT_TRUE(near(at(210, 20), 0, 0, 255));
    EXPECT_EQ(nullptr, broken->lock());
}

TEST_F(SwfRenderPixels, BitmapsDrawnOneToOneShowEveryTexelOnItsPixel)
{
    // 32 x 8 texels, each column its own colour.
    image_rgba* columns = create_rgba(32, 8);
    auto texel = [](int x, int y) {
        return Pixel{(x * 8 + y * 3) & 255, (255 - x * 7) & 255, (x * 37 + y * 50) & 255};
    };
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 32; ++x)
        {
            const Pixel p = texel(x, y);
            columns->set_pixel(x, y, static_cast<unsigned char>(p.r), static_cast<unsigned char>(p.g),
                               static_cast<unsigned char>(p.b), 255);
        }
    smart_ptr<bitmap_info> bi(m_handler->create_bitmap_info_rgba(columns));
    delete columns;

    for (bool scene2D : {false, true})
    {
        beginFrame(duz::video::SColor(255, 0, 0, 0), scene2D);
        int places[12][2];
        for (int i = 0; i < 12; ++i)
        {
            places[i][0] = (i * 41) % (kWidth - 32);
            places[i][1] = (i * 27) % (kHeight - 8);
            matrix m;
            m.m_[0][2] = static_cast<float>(places[i][0] * 20);
            m.m_[1][2] = static_cast<float>(places[i][1] * 20);
            m_handler->draw_bitmap(m, bi.get_ptr(), rect(0, 640, 0, 160), rect(0, 1, 0, 1), rgba(255, 255, 255, 255));
        }
        endFrame();
        for (int i = 11; i >= 0; --i)
        {
            // The later bitmaps cover the earlier: check only the last, and
            // the others where no later one lies.
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 32; ++x)
                {
                    const int px = places[i][0] + x, py = places[i][1] + y;
                    bool covered = false;
                    for (int j = i + 1; j < 12; ++j)
                        covered = covered || (px >= places[j][0] && px < places[j][0] + 32 && py >= places[j][1] &&
                                              py < places[j][1] + 8);
                    if (covered)
                        continue;
                    const Pixel want = texel(x, y);
                    ASSERT_TRUE(near(at(px, py), want.r, want.g, want.b, 0))
                        << "bitmap " << i << " texel " << x << ", " << y << (scene2D ? " in a 2D scene" : "");
                }
        }
    }
}

class SwfRenderDrawCalls : public SwfRenderPixels
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testsupport::holdGLDriver());
        ASSERT_NO_FATAL_FAILURE(openDriver(true));
    }
};

TEST_F(SwfRenderDrawCalls, ShapesOfOneStyleShareOneDrawCall)
{
    // 200 triangles (5 vertices each once joined) fit the batch's 1,024.
    beginFrame();
    duz::u64 before = testsupport::countedGLDraws();
    m_handler->fill_style_color(0, rgba(255, 255, 0, 255));
    for (int i = 0; i < 200; ++i)
    {
        const std::int16_t x = static_cast<std::int16_t>(((i * 13) % 470) * 20);
        const std::int16_t y = static_cast<std::int16_t>(((i * 7) % 310) * 20);
        const std::int16_t tri[6] = {x, y, static_cast<std::int16_t>(x + 200),
                                     y, x, static_cast<std::int16_t>(y + 200)};
        m_handler->draw_mesh_strip(tri, 3);
    }
    endFrame();
    EXPECT_EQ(1u, testsupport::countedGLDraws() - before);
    EXPECT_TRUE(near(at(1, 1), 255, 255, 0));

    // 200 quads (6 vertices each) fill it once on the way: two calls.
    beginFrame();
    before = testsupport::countedGLDraws();
    for (int i = 0; i < 200; ++i)
        quad((i * 13) % 470, (i * 7) % 310, (i * 13) % 470 + 4, (i * 7) % 310 + 4);
    endFrame();
    EXPECT_EQ(2u, testsupport::countedGLDraws() - before);
}

TEST_F(SwfRenderDrawCalls, StylesSideBySideDrawOneCallEachAndTheOrderHoldsWhereShapesOverlap)
{
    // 4 x 4 texels; a fill of two pixels a texel shows texel columns 0-3
    // over its first 8 pixels and, repeated, again over the next 8, clamped
    // the last column.
    image_rgba* tiles = create_rgba(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            tiles->set_pixel(x, y, static_cast<unsigned char>(60 * x), static_cast<unsigned char>(60 * y), 200, 255);
    smart_ptr<bitmap_info> tiled(m_handler->create_bitmap_info_rgba(tiles));
    delete tiles;
    const auto tilesAt = [](int x0, int y0) {
        matrix m;
        m.m_[0][0] = 1.0f / 40.0f;
        m.m_[1][1] = 1.0f / 40.0f;
        m.m_[0][2] = -x0 / 2.0f;
        m.m_[1][2] = -y0 / 2.0f;
        return m;
    };
    // A grid of 6 x 5 cells of 40 x 30 pixels cycling through a solid
    // colour, a repeated and a clamped fill of the one bitmap, and half
    // transparent covers across the cells; then the same list, an opaque
    // bar over the grid, and half-transparent fills of each style over the
    // bar, whose order matters.
    const auto frame = [&](bool reorder) {
        m_handler->get_batch().m_reorder = reorder;
        beginFrame(duz::video::SColor(255, 10, 20, 30));
        const duz::u64 before = testsupport::countedGLDraws();
        for (int i = 0; i < 30; ++i)
        {
            const int x = 20 + (i % 6) * 40, y = 20 + (i / 6) * 30;
            switch (i % 4)
            {
            case 0:
                m_handler->fill_style_color(0, rgba(255, static_cast<unsigned char>(i * 8), 0, 255));
                break;
            case 1:
                m_handler->fill_style_bitmap(0, tiled.get_ptr(), tilesAt(x, y), render_handler::WRAP_REPEAT);
                break;
            case 2:
                m_handler->fill_style_bitmap(0, tiled.get_ptr(), tilesAt(x, y), render_handler::WRAP_CLAMP);
                break;
            default:
                m_handler->fill_style_color(0, rgba(0, 0, 255, 128));
                break;
            }
            quad(x, y, x + 40, y + 30);
        }
        m_handler->fill_style_color(0, rgba(255, 255, 255, 255));
        quad(10, 60, 300, 80);
        m_handler->fill_style_color(0, rgba(0, 255, 0, 100));
        quad(30, 50, 60, 90);
        m_handler->fill_style_bitmap(0, tiled.get_ptr(), tilesAt(30, 50), render_handler::WRAP_REPEAT);
        quad(50, 55, 80, 85);
        m_handler->fill_style_color(0, rgba(255, 0, 255, 100));
        quad(70, 65, 100, 75);
        endFrame();
        return testsupport::countedGLDraws() - before;
    };
    const duz::u64 inOrder = frame(false);
    const std::vector<duz::u8> ordered = m_pixels;
    const duz::u64 reordered = frame(true);
    EXPECT_TRUE(ordered == m_pixels);
    EXPECT_LT(reordered, inOrder);
    // The grid's three looks (the colours share one material), the bar
    // with the green over it, the bitmap and the magenta.
    EXPECT_EQ(6u, reordered) << inOrder;

    // Repeated and clamped fills of one bitmap, one after the other, each
    // as its fill says.
    for (int i : {1, 2, 25, 26})
    {
        const int x = 20 + (i % 6) * 40, y = 20 + (i / 6) * 30;
        const bool repeat = i % 4 == 1;
        for (int k = 0; k < 16; ++k)
            ASSERT_TRUE(near(at(x + 8 + k, y + 1), 60 * (repeat ? (k / 2) % 4 : 3), 0, 200))
                << "cell " << i << " pixel " << k;
    }
}

} // namespace
