// The common GL driver on Mesa's GL ES 1.1: what Mesa offers, and what the
// driver's state reaches on screen (rotated 2D output, view port, scissor
// box, screenshots read back top row first).
#include "support/GLDriverTestSupport.h"

#include "support/GLTestSupport.h"
#include "video/CEGLContext.h"
#include "video/IImage.h"

#include <iostream>
#include <sstream>

using namespace gldrivertest;

namespace
{

struct RGB
{
    u8 r, g, b;
    bool operator==(const RGB& o) const { return r == o.r && g == o.g && b == o.b; }
};

std::ostream& operator<<(std::ostream& os, const RGB& p)
{
    return os << "(" << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ")";
}

const RGB kRed{255, 0, 0};
const RGB kGreen{0, 255, 0};
const RGB kBlue{0, 0, 255};
const RGB kWhite{255, 255, 255};
const RGB kBlack{0, 0, 0};

class GLDriverPixels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetGLFunctions();
        CDuzFactory::reset();
        addProcessBufferHeapDevice();
        test::holdGLDriver();
    }

    void TearDown() override
    {
        if (screenshot)
            screenshot->drop();
        if (driver)
            driver->drop();
        context.destroy();
        removeProcessBufferHeapDevice();
        CDuzFactory::reset();
        resetGLFunctions();
    }

    // An off-screen context of w x h with 8 bits a channel, and the driver on it.
    void start(s32 w, s32 h)
    {
        SEGLContextParameters p;
        p.Width = static_cast<u32>(w);
        p.Height = static_cast<u32>(h);
        p.Bits = 32;
        ASSERT_TRUE(context.createOffscreen(p));
        SVedidozeCreationParameters params;
        params.WindowSize = core::dimension2d<s32>(w, h);
        driver = new TestGLDriver(params);
        ASSERT_TRUE(driver->genericDriverInit(params.WindowSize, false));
    }

    // The screen through the driver's screenshot, top row first.
    void shoot()
    {
        if (screenshot)
            screenshot->drop();
        screenshot = driver->createScreenShot();
        ASSERT_NE(screenshot, nullptr);
    }
    RGB at(s32 x, s32 y) const
    {
        const u8* p = static_cast<const u8*>(screenshot->lock()) + y * screenshot->getPitch() + x * 3;
        RGB c{p[0], p[1], p[2]};
        screenshot->unlock();
        return c;
    }

    // Draws a rectangle of the current frame (2D coordinates, or clip
    // coordinates with identity matrices) in plain colour, as a draw would
    // once the driver has applied its states.
    void fill(f32 x0, f32 y0, f32 x1, f32 y1, const RGB& c)
    {
        driver->applyMatricesChanges(false);
        const GLfloat v[] = {x0, y0, 0, x1, y0, 0, x0, y1, 0, x1, y1, 0};
        gl().glColor4ub(c.r, c.g, c.b, 255);
        gl().glVertexPointer(3, GL_FLOAT, 0, v);
        gl().glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }

    CEGLContext context;
    TestGLDriver* driver = nullptr;
    IImage* screenshot = nullptr;
};

TEST_F(GLDriverPixels, WhatMesaOffers)
{
    start(16, 16);
    const CCommonGLExtensionHandler& h = *driver;
    std::ostringstream report;
    report << "GL_VERSION \"" << reinterpret_cast<const char*>(gl().glGetString(GL_VERSION)) << "\" -> version "
           << h.getVersion() << "\n"
           << "framebuffer objects " << driver->queryFeature(EVDF_FRAMEBUFFER_OBJECT) << " (OES "
           << h.queryOpenGLFeature(CCommonGLExtensionHandler::EOGLF_OES_framebuffer_object) << ")\n"
           << "point sprites OES " << h.queryOpenGLFeature(CCommonGLExtensionHandler::EOGLF_OES_point_sprite)
           << ", ARB " << h.queryOpenGLFeature(CCommonGLExtensionHandler::EOGLF_ARB_point_sprite) << "\n"
           << "matrix palette " << h.queryOpenGLFeature(CCommonGLExtensionHandler::EOGLF_OES_matrix_palette)
           << " (" << h.getMaxPaletteMatrices() << " matrices, " << h.getMaxVertexUnits() << " vertex units)\n"
           << "non-power-of-two textures " << driver->queryFeature(EVDF_TEXTURE_NPOT) << "\n"
           << "anisotropic filtering " << h.hasAnisotropicFilterExtension() << " (max " << h.getMaxAnisotropy()
           << ")\n"
           << "texture units " << h.getMaxTextureUnits() << ", lights " << h.getMaxLights() << "\n";
    std::cout << report.str();
    RecordProperty("mesa_features", report.str());

    // What the driver relies on from every GL ES 1.1.
    EXPECT_GE(h.getVersion(), 101);
    EXPECT_TRUE(driver->queryFeature(EVDF_FRAMEBUFFER_OBJECT));
    EXPECT_GE(h.getMaxTextureUnits(), 2u);
    EXPECT_LE(h.getMaxTextureUnits(), 4u);
    EXPECT_GE(h.getMaxLights(), 8u);
    // The names stored with a blank never match, whatever Mesa offers.
    EXPECT_FALSE(h.queryOpenGLFeature(335));
    EXPECT_FALSE(h.queryOpenGLFeature(337));
}

TEST_F(GLDriverPixels, ScreenshotOfAnOddRowCountComesTopRowFirst)
{
    // 33 x 17: rows of 99 bytes (not a multiple of 4) and a middle row.
    start(33, 17);
    driver->setClearColor(SColor(255, 0, 255, 0));
    driver->clearBuffers(1);
    driver->setScissor(core::rect<s32>(0, 0, 33, 8)); // the top eight rows
    driver->setClearColor(SColor(255, 255, 0, 0));
    driver->clearBuffers(1);
    driver->setScissor(core::rect<s32>(0, 9, 33, 17)); // the bottom eight rows
    driver->setClearColor(SColor(255, 0, 0, 255));
    driver->clearBuffers(1);
    driver->resetScissor();

    shoot();
    EXPECT_EQ(screenshot->getDimension(), core::dimension2d<s32>(33, 17));
    for (s32 y = 0; y < 17; ++y)
    {
        const RGB expected = y < 8 ? kRed : (y == 8 ? kGreen : kBlue);
        EXPECT_EQ(at(0, y), expected) << y;
        EXPECT_EQ(at(32, y), expected) << y;
    }
    EXPECT_EQ(gl().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLDriverPixels, TwoDOutputIsRotatedOntoTheTarget)
{
    // A portrait target drawn as a landscape frame: orientation 3 puts the
    // 2D point (x, y) at (w - y, x).
    start(32, 48);
    driver->setClearColor(SColor(255, 0, 0, 0));
    driver->clearBuffers(1);
    driver->setOrthoOrientation(EOO_270);
    driver->beginScene2D();
    driver->setRenderStates2DMode();
    fill(10, 5, 14, 9, kWhite); // 2D pixels 10-13 across, 5-8 down
    driver->endScene2D();

    shoot();
    // On the target: columns 32 - 9 .. 32 - 5 - 1, rows 10 .. 13.
    EXPECT_EQ(at(24, 11), kWhite);
    EXPECT_EQ(at(26, 12), kWhite);
    EXPECT_EQ(at(24, 8), kBlack);
    EXPECT_EQ(at(28, 11), kBlack);
    EXPECT_EQ(at(11, 6), kBlack); // where the unrotated frame would have put it
}

TEST_F(GLDriverPixels, TwoDOutputStaysOnItsPixelsOnALandscapeTarget)
{
    start(48, 32);
    driver->setClearColor(SColor(255, 0, 0, 0));
    driver->clearBuffers(1);
    driver->setOrthoOrientation(EOO_270);
    driver->beginScene2D();
    driver->setRenderStates2DMode();
    fill(10, 5, 14, 9, kWhite); // 2D pixels 10-13 across, 5-8 down
    driver->endScene2D();

    shoot();
    EXPECT_EQ(at(10, 5), kWhite);
    EXPECT_EQ(at(13, 8), kWhite);
    EXPECT_EQ(at(9, 5), kBlack);
    EXPECT_EQ(at(14, 8), kBlack);
    EXPECT_EQ(at(10, 4), kBlack);
    EXPECT_EQ(at(13, 9), kBlack);
}

TEST_F(GLDriverPixels, ViewPortRowsCountFromTheTop)
{
    start(40, 30);
    driver->setClearColor(SColor(255, 0, 0, 0));
    driver->clearBuffers(1);
    driver->setTransform(ETS_PROJECTION, core::matrix4());
    driver->setRenderStates3DMode();
    SMaterial unlit;
    unlit.setFlag(EMF_LIGHTING, false);
    unlit.setFlag(EMF_ZBUFFER, false);
    unlit.setFlag(EMF_BACK_FACE_CULLING, false);
    driver->setMaterial(unlit);
    driver->setRenderStates3DMode();

    driver->setViewPort(core::rect<s32>(5, 4, 15, 10));
    fill(-1, -1, 1, 1, kGreen); // the whole view port
    shoot();
    EXPECT_EQ(at(5, 4), kGreen);
    EXPECT_EQ(at(14, 9), kGreen);
    EXPECT_EQ(at(4, 4), kBlack);
    EXPECT_EQ(at(5, 3), kBlack);
    EXPECT_EQ(at(15, 9), kBlack);
    EXPECT_EQ(at(14, 10), kBlack);
    EXPECT_EQ(at(10, 25), kBlack); // where rows counted from the bottom would be

    // A view port wholly outside the screen changes nothing on the GL.
    driver->setViewPort(core::rect<s32>(100, 100, 120, 120));
    fill(-1, -1, 1, 1, kBlue);
    shoot();
    EXPECT_EQ(at(5, 4), kBlue);
    EXPECT_EQ(at(4, 4), kBlack);
}

} // namespace
