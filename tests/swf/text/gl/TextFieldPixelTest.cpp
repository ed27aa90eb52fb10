// A text field on Mesa: "Hg" in the test sans at 16 pixels, loaded from a
// movie and displayed through the player; the quads it asks for are drawn
// from the glyph atlas by the driver's 2D drawing, and each glyph's ink
// reads back where FreeType puts it: its bitmap at the pen position of
// FreeType's own advances.
#include "../TextFieldSupport.h"
#include "GLTextTest.h"

#include "support/GLTestSupport.h"
#include "support/GlyphQuadPainter.h"
#include "text/glyph_provider.h"
#include "text/glyph_texture_cache.h"
#include "video/CEGLContext.h"
#include "video/IVideoDriver.h"

#include <cmath>

namespace
{

const int kFieldPixelWidth = 480;
const int kFieldPixelHeight = 320;

class TextFieldPixels : public texttest::GLTextTest<testsupport::RecordingRenderHandler>
{
protected:
    void SetUp() override
    {
        texttest::FontTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(openGL(kFieldPixelWidth, kFieldPixelHeight));
        m_context->m_glyph_provider = new swf::glyph_provider(512, 512, true);
        m_player = new swf::player(m_context.get_ptr());
        testsupport::MemoryMovieFiles::clear();
        swf::register_file_opener_callback(testsupport::MemoryMovieFiles::open);
    }
    void TearDown() override
    {
        m_root = nullptr;
        m_player = nullptr;
        swf::register_file_opener_callback(nullptr);
        testsupport::MemoryMovieFiles::clear();
        texttest::GLTextTest<testsupport::RecordingRenderHandler>::TearDown();
    }

    swf::smart_ptr<swf::player> m_player;
    swf::smart_ptr<swf::root> m_root;
};

TEST_F(TextFieldPixels, GlyphsLandWhereFreeTypePutsThem)
{
    texttest::FreeTypeReference sans(testsupport::kSansFontFile);
    ASSERT_TRUE(sans.ok());
    const int fieldX = 40;
    const int fieldY = 100;
    testsupport::SwfWriter::Font2 font;
    font.id = 1;
    font.name = "Test Sans";
    testsupport::SwfWriter::EditText e;
    e.id = 2;
    e.bounds[1] = 6000;
    e.bounds[3] = 1000;
    e.font = std::make_pair(static_cast<std::uint16_t>(1), static_cast<std::uint16_t>(320));
    e.text = "Hg";
    testsupport::SwfWriter w;
    w.defineFont2(font).defineEditText(e);
    testsupport::SwfWriter::Placement p;
    p.characterId = 2;
    p.matrix = testsupport::SwfWriter::Matrix::translation(fieldX * 20, fieldY * 20);
    w.placeObject(p).showFrame().end();
    testsupport::MemoryMovieFiles::add("hg.swf", testsupport::SwfWriter::movie(w.bytes()));
    m_root = m_player->load_file("hg.swf");
    ASSERT_TRUE(m_root);

    m_handler->calls.clear();
    m_root->display();
    std::vector<testsupport::RenderCall> quads;
    for (const testsupport::RenderCall& c : m_handler->calls)
        if (c.op == "draw_bitmap")
            quads.push_back(c);
    ASSERT_EQ(2u, quads.size());
    swf::glyph_texture_cache* atlas = m_context->m_glyph_provider->get_texture_cache();
    swf::texture_cache::unlock_all(m_context.get_ptr());

    // Each quad drawn 1:1 from the atlas at its top-left corner on screen.
    m_driver->setClearColor(duz::video::SColor(255, 0, 0, 0));
    m_driver->beginScene();
    m_driver->clearBuffers(1);
    m_driver->beginScene2D();
    testsupport::GlyphQuadPainter painter(m_driver);
    for (const testsupport::RenderCall& q : quads)
    {
        ASSERT_EQ(atlas->get_bitmap(), q.bitmap);
        const float size = static_cast<float>(atlas->get_bitmap()->get_width());
        const swf::rect region(q.uv.x_min * size, q.uv.x_max * size, q.uv.y_min * size, q.uv.y_max * size);
        swf::point corner;
        q.matrix.transform(&corner, swf::point(q.rect.x_min, q.rect.y_min));
        // The quad's extent, back in pixels, is the region's.
        swf::point far;
        q.matrix.transform(&far, swf::point(q.rect.x_max, q.rect.y_max));
        EXPECT_NEAR(region.x_max - region.x_min, (far.x - corner.x) / 20, 1e-2);
        EXPECT_NEAR(region.y_max - region.y_min, (far.y - corner.y) / 20, 1e-2);
        ASSERT_TRUE(painter.draw(q.bitmap, region, static_cast<int>(std::lround(corner.x / 20)),
                                 static_cast<int>(std::lround(corner.y / 20))));
    }
    m_driver->endScene2D();
    m_driver->endScene();
    const std::vector<duz::u8> pixels = testsupport::readOffscreenPixels(kFieldPixelWidth, kFieldPixelHeight);
    auto green = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= kFieldPixelWidth || y >= kFieldPixelHeight)
            return 0;
        return static_cast<int>(pixels[static_cast<size_t>(((kFieldPixelHeight - 1 - y) * kFieldPixelWidth + x) * 4 + 1)]);
    };

    // FreeType's layout: the pen from the field's left by the advances, the
    // baseline one em below the top.
    double pen = fieldX;
    const int baseline = fieldY + 16;
    for (const char c : std::string("Hg"))
    {
        SCOPED_TRACE(c);
        const texttest::FreeTypeGlyph g = sans.render(static_cast<std::uint32_t>(c), 16);
        const int left = static_cast<int>(std::lround(pen)) + static_cast<int>(g.horiBearingX / 64);
        const int top = baseline - static_cast<int>(g.horiBearingY / 64);
        double wantInk = 0, wantX = 0, wantY = 0, gotInk = 0, gotX = 0, gotY = 0;
        // Over the glyph's box (a margin would take in the neighbour's ink).
        for (int y = 0; y < g.rows; ++y)
            for (int x = 0; x < g.width; ++x)
            {
                const double want = g.at(x, y);
                wantInk += want;
                wantX += want * x;
                wantY += want * y;
                const double got = green(left + x, top + y);
                gotInk += got;
                gotX += got * x;
                gotY += got * y;
            }
        ASSERT_GT(wantInk, 0);
        ASSERT_GT(gotInk, 0);
        EXPECT_NEAR(gotInk, wantInk, wantInk * 0.1);
        // The driver samples a little off the texel centres: within a pixel.
        EXPECT_NEAR(gotX / gotInk, wantX / wantInk, 1.0);
        EXPECT_NEAR(gotY / gotInk, wantY / wantInk, 1.0);
        pen += static_cast<double>(g.horiAdvance) / 64.0;
    }
}

} // namespace
