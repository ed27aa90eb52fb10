// Glyphs rendered into the atlas in the middle of a frame show in that same
// frame: the render handler's batch hands the atlas's written pixels to its
// texture before it draws. "Hg" in the test sans at 16 pixels, drawn 1:1 by
// the handler's draw_bitmap, reads back as FreeType's coverage.
#include "../TextTestSupport.h"
#include "GLTextTest.h"

#include "render/render_handler_vedidoze.h"
#include "support/GLTestSupport.h"
#include "text/glyph_provider.h"
#include "text/glyph_texture_cache.h"
#include "video/CEGLContext.h"
#include "video/IVideoDriver.h"

#include <memory>

namespace
{

// Draws two glyphs through the atlas between one begin_display and end_display, then reads the
// surface back. Each glyph is first requested from the atlas, which leaves pixels pending, and its
// region becomes the texture coordinates of a bitmap draw. Ending the display must leave nothing
// pending. The pixels read back are then compared with a separate FreeType render of the same
// characters.
const int kFrameWidth = 480;
const int kFrameHeight = 320;

class GlyphAtlasInAFrame : public texttest::GLTextTest<swf::render_handler_vedidoze>
{
protected:
    // The base SetUp installs the recording handler and openGL then replaces it, so the reverse
    // order would leave the recording one in place.
    void SetUp() override
    {
        texttest::FontTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(openGL(kFrameWidth, kFrameHeight));
    }
};

TEST_F(GlyphAtlasInAFrame, GlyphsWrittenDuringTheFrameShowInIt)
{
    texttest::FreeTypeReference sans(testsupport::kSansFontFile);
    ASSERT_TRUE(sans.ok());
    // The 512 here must match the divisor that turns regions into texture coordinates below.
    m_context->m_glyph_provider = new swf::glyph_provider(512, 512, true);
    swf::glyph_texture_cache* atlas = m_context->m_glyph_provider->get_texture_cache();
    ASSERT_NE(nullptr, atlas->get_bitmap());
    swf::face_entity* face = m_context->m_glyph_provider->get_face_entity("Test Sans", false, false);
    ASSERT_NE(nullptr, face);

    m_driver->setClearColor(duz::video::SColor(255, 0, 0, 0));
    m_driver->beginScene();
    m_driver->clearBuffers(1);
    m_handler->set_context(m_context.get_ptr());
    // The display spans 20 units per pixel: 480 * 20 = 9600 and 320 * 20 = 6400.
    m_handler->begin_display(swf::rgba(), 0, 0, kFrameWidth, kFrameHeight, 0.0f, 9600.0f, 0.0f, 6400.0f);
    const char* text = "Hg";
    const int places[2][2] = {{100, 120}, {200, 140}};
    swf::rect regions[2];
    for (int i = 0; i < 2; ++i)
    {
        atlas->get_glyph_region(static_cast<std::uint16_t>(text[i]), face, 16, {}, regions[i]);
        // Pending pixels show that the glyph was written inside this frame, so the draw cannot
        // rely on an earlier upload.
        ASSERT_NE(nullptr, atlas->get_locked_pixels()) << "written, not yet handed to the texture";
        const float w = regions[i].x_max - regions[i].x_min;
        const float h = regions[i].y_max - regions[i].y_min;
        swf::matrix at;
        // Pixel 100 becomes 2000 units, a whole pixel, so texels line up with the pixel grid.
        at.m_[0][2] = static_cast<float>(places[i][0] * 20);
        at.m_[1][2] = static_cast<float>(places[i][1] * 20);
        const swf::rect uv(regions[i].x_min / 512.0f, regions[i].x_max / 512.0f, regions[i].y_min / 512.0f,
                           regions[i].y_max / 512.0f);
        // A region 9 texels wide gives a 180 unit quad, which is 9 pixels, so nothing is scaled.
        m_handler->draw_bitmap(at, atlas->get_bitmap(), swf::rect(0, w * 20, 0, h * 20), uv,
                               swf::rgba(255, 255, 255, 255));
    }
    m_handler->end_display();
    m_handler->set_context(nullptr);
    m_driver->endScene();
    EXPECT_EQ(nullptr, atlas->get_locked_pixels());
    const std::vector<duz::u8> pixels = testsupport::readOffscreenPixels(kFrameWidth, kFrameHeight);
    // Rows are read back bottom first, so y 0 is row 319, and the + 1 picks green out of four
    // bytes. White on black makes green equal the coverage.
    auto green = [&](int x, int y)
    { return pixels[static_cast<size_t>(((kFrameHeight - 1 - y) * kFrameWidth + x) * 4 + 1)]; };
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(text[i]);
        const texttest::FreeTypeGlyph g = sans.render(static_cast<std::uint32_t>(text[i]), 16);
        double wantInk = 0, gotInk = 0;
        int exact = 0;
        for (int y = 0; y < g.rows; ++y)
            for (int x = 0; x < g.width; ++x)
            {
                wantInk += g.at(x, y);
                gotInk += green(places[i][0] + x, places[i][1] + y);
                // One level of difference is allowed for rounding in the blend.
                exact += std::abs(static_cast<int>(g.at(x, y)) - green(places[i][0] + x, places[i][1] + y)) <= 1;
            }
        // A blank reference glyph would match an empty frame, so some ink is required first.
        ASSERT_GT(wantInk, 0);
        // Drawn texel for texel: the coverage itself, pixel by pixel.
        EXPECT_NEAR(gotInk, wantInk, wantInk * 0.02);
        EXPECT_EQ(g.rows * g.width, exact);
    }
}

} // namespace
