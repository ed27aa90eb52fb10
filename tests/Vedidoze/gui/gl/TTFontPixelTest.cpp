// The TrueType font on the OpenGL ES driver (Mesa under Xvfb): a string drawn
// in white over black reads back as FreeType's own grey bitmap of each glyph
// at its place, with transparency off and on and behind a border pass; text
// drawn into a texture leaves the frame on the screen as it was.
#include "core/CProcessBufferHeap.h"
#include "core/DuzAlloc.h"
#include "device/CDuzDeviceSDL.h"
#include "device/CDuzFactory.h"
#include "gui/CGUITTFont.h"
#include "gui/IGUIEnvironment.h"
#include "os/os.h"
#include "support/ApplicationCalls.h"
#include "support/GLTestSupport.h"
#include "support/TestFontFiles.h"
#include "video/ITexture.h"
#include "video/IVideoDriver.h"
#include "video/SGLFunctions.h"

#include <pdk_state.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

using namespace duz;

const s32 kTTPixelWidth = 480;
const s32 kTTPixelHeight = 320;
const char* const kTTPixelFont = testsupport::kSansFontFile;

struct TTPixel
{
    int r, g, b;
};

TTPixel ttPixelAt(s32 x, s32 y)
{
    GLubyte p[4] = {0, 0, 0, 0};
    video::gl().glReadPixels(x, kTTPixelHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return TTPixel{p[0], p[1], p[2]};
}

// A glyph as FreeType renders it unhinted, with its place.
struct TTPixelGlyph
{
    s32 left = 0, top = 0;
    u32 width = 0, rows = 0;
    std::vector<u8> grey;
    s32 advance() const { return left + static_cast<s32>(width); }
    u8 at(s32 x, s32 y) const
    {
        if (x < 0 || y < 0 || x >= static_cast<s32>(width) || y >= static_cast<s32>(rows))
            return 0;
        return grey[static_cast<u32>(y) * width + static_cast<u32>(x)];
    }
};

class TTFontPixelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        testsupport::holdGLDriver();
        resetTTPixelState();
        Device = createDevice(video::EDT_OPENGL_ES, core::dimension2d<s32>(kTTPixelWidth, kTTPixelHeight), 16, false,
                              false, false, nullptr);
        ASSERT_NE(nullptr, Device);
        Driver = Device->getVideoDriver();
        Env = Device->getGUIEnvironment();
        os::Timer::stopTimer();
        ASSERT_EQ(0, FT_Init_FreeType(&Library));
        ASSERT_EQ(0, FT_New_Face(Library, kTTPixelFont, 0, &Face));
    }

    void TearDown() override
    {
        if (Face)
            FT_Done_Face(Face);
        if (Library)
            FT_Done_FreeType(Library);
        if (Device)
            Device->drop();
        Device = nullptr;
        resetTTPixelState();
        unsetenv("SDL_VIDEODRIVER");
    }

    static void resetTTPixelState()
    {
        CDuzFactory::reset();
        os::Timer::reset();
        os::Printer::reset();
        resetProcessBufferHeap();
        video::resetGLFunctions();
        pdk::reset();
        pdk::setEcho(false);
        testsupport::resetApplicationCalls();
    }

    TTPixelGlyph reference(wchar_t c, u32 size, FT_Pos embolden = 0)
    {
        TTPixelGlyph g;
        FT_Set_Pixel_Sizes(Face, 0, size);
        EXPECT_EQ(0, FT_Load_Glyph(Face, FT_Get_Char_Index(Face, static_cast<FT_ULong>(c)),
                                   FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING));
        EXPECT_EQ(0, FT_Render_Glyph(Face->glyph, FT_RENDER_MODE_NORMAL));
        if (embolden)
        {
            FT_GlyphSlot_Own_Bitmap(Face->glyph);
            FT_Bitmap_Embolden(Library, &Face->glyph->bitmap, embolden, embolden);
        }
        const FT_Bitmap& b = Face->glyph->bitmap;
        g.left = Face->glyph->bitmap_left;
        g.top = Face->glyph->bitmap_top;
        g.width = b.width;
        g.rows = b.rows;
        for (u32 r = 0; r < b.rows; ++r)
            for (u32 x = 0; x < b.width; ++x)
                g.grey.push_back(b.buffer[static_cast<s64>(r) * b.pitch + x]);
        return g;
    }

    void beginTTFrame(video::SColor clear)
    {
        Driver->setClearColor(clear);
        Driver->beginScene();
        Driver->clearBuffers(3);
        Driver->beginScene2D();
    }
    void endTTFrame()
    {
        Driver->endScene2D();
        Driver->endScene();
    }

    VedidozeDevice* Device = nullptr;
    video::IVideoDriver* Driver = nullptr;
    gui::IGUIEnvironment* Env = nullptr;
    FT_Library Library = nullptr;
    FT_Face Face = nullptr;
};

// Each glyph's ink, read back over its own box, matches FreeType's bitmap:
// the same total (the alpha of the texels, or half of it through a colour
// of alpha 0x80 with transparency on), centred where the bitmap's own ink
// is centred.
TEST_F(TTFontPixelTest, DrawnStringIsFreeTypesGreyBitmapAtEachGlyphsPlace)
{
    gui::IGUITTFont* font = Env->getTTFont(kTTPixelFont, 16);
    ASSERT_NE(nullptr, font);
    const wchar_t* text = L"Rg&";
    const core::position2d<s32> pen(40, 100);
    for (bool transparency : {false, true})
    {
        SCOPED_TRACE(transparency);
        font->setTransparency(transparency);
        beginTTFrame(video::SColor(255, 0, 0, 0));
        font->draw(text, core::rect<s32>(pen.X, pen.Y, 400, 200), video::SColor(0x80, 255, 255, 255));
        // The frame ends (the last draws are sent) before it is read.
        endTTFrame();
        const float scale = transparency ? 128.0f / 255.0f : 1.0f;
        s32 x = pen.X;
        for (const wchar_t* c = text; *c; ++c)
        {
            SCOPED_TRACE(static_cast<char>(*c));
            const TTPixelGlyph g = reference(*c, 16);
            const s32 ox = x + g.left;
            const s32 oy = pen.Y + 16 - g.top;
            double wantInk = 0, wantX = 0, wantY = 0, gotInk = 0, gotX = 0, gotY = 0;
            bool grey = true;
            for (s32 y = 0; y < static_cast<s32>(g.rows); ++y)
                for (s32 gx = 0; gx < static_cast<s32>(g.width); ++gx)
                {
                    const double want = g.at(gx, y) * scale;
                    wantInk += want;
                    wantX += want * gx;
                    wantY += want * y;
                    const TTPixel p = ttPixelAt(ox + gx, oy + y);
                    grey = grey && std::abs(p.r - p.g) <= 12 && std::abs(p.b - p.g) <= 12;
                    gotInk += p.g;
                    gotX += p.g * gx;
                    gotY += p.g * y;
                }
            EXPECT_TRUE(grey) << "white text over black stays grey";
            EXPECT_NEAR(gotInk, wantInk, wantInk * 0.15);
            EXPECT_NEAR(gotX / gotInk, wantX / wantInk, 0.5);
            EXPECT_NEAR(gotY / gotInk, wantY / wantInk, 0.5);
            // Above the glyph's box: nothing.
            EXPECT_LE(ttPixelAt(ox + static_cast<s32>(g.width) / 2, oy - 2).g, 12);
            x += g.advance();
        }
    }
}

// The border pass lays an emboldened copy in the border colour under the
// glyph, moved back by half of what emboldening added (rounded down: the one
// pixel a border of 4 adds at 16 pixels stays right of and below the glyph).
// Texels land on their pixels, so every pixel is the two bitmaps blended at
// their places: the border's red over black, then the glyph's white.
TEST_F(TTFontPixelTest, BorderPassShowsAroundTheGlyph)
{
    gui::IGUITTFont* font = Env->getTTFont(kTTPixelFont, 16);
    ASSERT_NE(nullptr, font);
    font->setBorder(4, video::SColor(255, 255, 0, 0));
    static_cast<gui::CGUITTFont*>(font)->clearGlyphs();
    beginTTFrame(video::SColor(255, 0, 0, 0));
    font->draw(L"H", core::rect<s32>(40, 100, 400, 200), video::SColor(255, 255, 255, 255));
    endTTFrame();
    const TTPixelGlyph plain = reference(L'H', 16);
    const TTPixelGlyph bold = reference(L'H', 16, 64);
    const s32 px = 40 + plain.left;
    const s32 py = 100 + 16 - plain.top;
    const s32 bx = 40 - static_cast<s32>(bold.width - plain.width) / 2 + bold.left;
    const s32 by = 100 - static_cast<s32>(bold.rows - plain.rows) / 2 + 16 - bold.top;
    u32 white = 0, red = 0, wrong = 0;
    std::string first;
    for (s32 y = -3; y < static_cast<s32>(bold.rows) + 3; ++y)
        for (s32 x = -3; x < static_cast<s32>(bold.width) + 3; ++x)
        {
            const double g = plain.at(bx + x - px, by + y - py) / 255.0;
            const double b = bold.at(x, y) / 255.0;
            const double wantR = 255.0 * (g + b * (1.0 - g));
            const double wantG = 255.0 * g;
            const TTPixel p = ttPixelAt(bx + x, by + y);
            // The 16-bit frame keeps 5 bits of red and blue, 6 of green.
            if (std::abs(p.r - wantR) > 12 || std::abs(p.g - wantG) > 8 || std::abs(p.b - wantG) > 12)
            {
                if (wrong++ == 0)
                    first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") got " + std::to_string(p.r) +
                            "," + std::to_string(p.g) + " want " + std::to_string(static_cast<int>(wantR)) + "," +
                            std::to_string(static_cast<int>(wantG));
            }
            white += p.r > 200 && p.g > 200;
            red += p.r > 200 && p.g < 40;
        }
    EXPECT_EQ(0u, wrong) << "first at " << first;
    EXPECT_GT(white, 10u) << "the glyph lies over its border";
    EXPECT_GE(red, 10u) << "the border shows beside the glyph";
}

// Drawing into a texture neither clears the screen nor the texture: the
// frame drawn before survives, and the text is in the texture afterwards.
TEST_F(TTFontPixelTest, DrawingIntoATextureKeepsTheFrame)
{
    gui::IGUITTFont* font = Env->getTTFont(kTTPixelFont, 16);
    ASSERT_NE(nullptr, font);
    video::ITexture* target = Driver->addRenderTargetTexture(core::dimension2d<s32>(128, 64), "tt-target");
    ASSERT_NE(nullptr, target);
    Driver->setClearColor(video::SColor(255, 0, 0, 0));
    ASSERT_TRUE(Driver->setRenderTarget(target, 3));
    ASSERT_TRUE(Driver->setRenderTarget(nullptr, 0));

    beginTTFrame(video::SColor(255, 0, 0, 255));
    font->drawInTexture(L"HH", target, core::rect<s32>(4, 4, 128, 64), video::SColor(255, 255, 255, 255));
    const TTPixel kept = ttPixelAt(240, 160);
    EXPECT_EQ(0, kept.r);
    EXPECT_GT(kept.b, 240) << "the frame drawn before survives";
    Driver->draw2DImage(target, core::position2d<s32>(200, 100));
    endTTFrame();
    u32 lit = 0;
    for (s32 y = 100; y < 164; ++y)
        for (s32 x = 200; x < 328; ++x)
        {
            const TTPixel p = ttPixelAt(x, y);
            // The 2D projection of the scene stays the screen's while
            // the target is bound, so the text lands smaller than on the
            // screen; that it is there at all shows nothing cleared it.
            if (p.r > 30 && p.g > 30)
                ++lit;
        }
    EXPECT_GT(lit, 4u) << "the text is in the texture";
}

} // namespace
