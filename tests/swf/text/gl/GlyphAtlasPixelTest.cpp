// The glyph atlas as an engine alpha texture on Mesa: "Hg" in the test sans at
// 16 pixels goes into a 512 x 512 atlas of the render handler's engine
// bitmaps, the flush's unlock hands the pixels to the texture, and each
// glyph's region drawn 1:1 through the driver's 2D drawing reads back as
// FreeType's coverage: the same ink, centred in the same place.
#include "../TextTestSupport.h"
#include "GLTextTest.h"

#include "support/GLTestSupport.h"
#include "support/GlyphQuadPainter.h"
#include "text/glyph_provider.h"
#include "text/glyph_texture_cache.h"
#include "video/CEGLContext.h"
#include "video/IVideoDriver.h"

namespace
{

const int kAtlasPixelWidth = 480;
const int kAtlasPixelHeight = 320;

class GlyphAtlasPixels : public texttest::GLTextTest<testsupport::RecordingRenderHandler>
{
protected:
    void SetUp() override
    {
        texttest::FontTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(openGL(kAtlasPixelWidth, kAtlasPixelHeight));
    }
};

TEST_F(GlyphAtlasPixels, RegionsDrawnOneToOneShowFreeTypesCoverage)
{
    texttest::FreeTypeReference sans(testsupport::kSansFontFile);
    ASSERT_TRUE(sans.ok());
    m_context->m_glyph_provider = new swf::glyph_provider(512, 512, true);
    swf::glyph_texture_cache* atlas = m_context->m_glyph_provider->get_texture_cache();
    ASSERT_NE(nullptr, atlas->get_bitmap());
    swf::face_entity* face = m_context->m_glyph_provider->get_face_entity("Test Sans", false, false);
    ASSERT_NE(nullptr, face);

    const char* text = "Hg";
    swf::rect regions[2];
    for (int i = 0; i < 2; ++i)
        atlas->get_glyph_region(static_cast<std::uint16_t>(text[i]), face, 16, {}, regions[i]);
    ASSERT_NE(nullptr, atlas->get_locked_pixels());
    swf::texture_cache::unlock_all(m_context.get_ptr());
    ASSERT_EQ(nullptr, atlas->get_locked_pixels());
    ASSERT_NE(nullptr, atlas->get_bitmap()->get_texture());
    EXPECT_EQ(atlas->get_bitmap()->get_texture()->getColorFormat(), duz::video::ECF_A8);

    m_driver->setClearColor(duz::video::SColor(255, 0, 0, 0));
    m_driver->beginScene();
    m_driver->clearBuffers(1);
    m_driver->beginScene2D();
    testsupport::GlyphQuadPainter painter(m_driver);
    const int places[2][2] = {{100, 120}, {200, 140}};
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(painter.draw(atlas->get_bitmap(), regions[i], places[i][0], places[i][1]));
    m_driver->endScene2D();
    m_driver->endScene();
    const std::vector<duz::u8> pixels = testsupport::readOffscreenPixels(kAtlasPixelWidth, kAtlasPixelHeight);
    auto green = [&](int x, int y) {
        return pixels[static_cast<size_t>(((kAtlasPixelHeight - 1 - y) * kAtlasPixelWidth + x) * 4 + 1)];
    };

    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(text[i]);
        const texttest::FreeTypeGlyph g = sans.render(static_cast<std::uint32_t>(text[i]), 16);
        double wantInk = 0, wantX = 0, wantY = 0, gotInk = 0, gotX = 0, gotY = 0;
        // The driver samples 2D images a little off the texel centres, so a
        // one-pixel stroke may come out grey: ink and its centre are
        // compared over the glyph's box, not single pixels.
        for (int y = 0; y < g.rows; ++y)
            for (int x = 0; x < g.width; ++x)
            {
                const double want = g.at(x, y);
                wantInk += want;
                wantX += want * x;
                wantY += want * y;
                const double got = green(places[i][0] + x, places[i][1] + y);
                gotInk += got;
                gotX += got * x;
                gotY += got * y;
            }
        ASSERT_GT(wantInk, 0);
        EXPECT_NEAR(gotInk, wantInk, wantInk * 0.1);
        EXPECT_NEAR(gotX / gotInk, wantX / wantInk, 0.5);
        EXPECT_NEAR(gotY / gotInk, wantY / wantInk, 0.5);
        // Outside the glyph's bitmap the region is empty.
        const int w = static_cast<int>(regions[i].x_max - regions[i].x_min);
        EXPECT_EQ(green(places[i][0] + w - 1, places[i][1]), 0);
        EXPECT_EQ(green(places[i][0] - 2, places[i][1] + 4), 0);
    }
}

} // namespace
