// Masks in the depth buffer on Mesa: a mask's shape never shows, what it
// masks shows only inside it, and everything shows again once it is off;
// nested masks show their intersection, and the outer mask holds again
// when the inner ends; a sprite's blend mode while it is a mask changes
// nothing; long mask lists are drawn whole; thousands of masks a frame keep
// working; triangles whose edges share a line keep all of their overlap.
#include "base/geometry.h"
#include "render/render_handler_vedidoze.h"
#include "support/GLTestSupport.h"
#include "video/CEGLContext.h"
#include "video/IVideoDriver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace
{

using namespace swf;

const int kMaskWidth = 480;
const int kMaskHeight = 320;

struct MaskPixel
{
    int r, g, b;
    bool is(int rr, int gg, int bb) const
    {
        return std::abs(r - rr) <= 1 && std::abs(g - gg) <= 1 && std::abs(b - bb) <= 1;
    }
};

class MaskPixels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testsupport::holdGLDriver());
        ASSERT_NO_FATAL_FAILURE(testsupport::openOffscreenGLDriver(m_gl, kMaskWidth, kMaskHeight, m_driver));
        m_handler.reset(new render_handler_vedidoze(m_driver));
    }
    void TearDown() override
    {
        m_handler.reset();
        testsupport::closeOffscreenGLDriver(m_gl, m_driver);
    }
    void beginFrame()
    {
        m_driver->setClearColor(duz::video::SColor(255, 0, 0, 0));
        m_driver->beginScene();
        m_driver->clearBuffers(3);
        m_handler->begin_display(rgba(), 0, 0, kMaskWidth, kMaskHeight, 0.0f, 9600.0f, 0.0f, 6400.0f);
    }
    void endFrame()
    {
        m_handler->end_display();
        m_driver->endScene();
        m_pixels = testsupport::readOffscreenPixels(kMaskWidth, kMaskHeight);
    }
    MaskPixel at(int x, int y) const
    {
        const std::size_t i = static_cast<std::size_t>(((kMaskHeight - 1 - y) * kMaskWidth + x) * 4);
        return MaskPixel{m_pixels[i], m_pixels[i + 1], m_pixels[i + 2]};
    }
    // Pixels x0..x1 - 1 by y0..y1 - 1 in a colour, as one strip.
    void box(int x0, int y0, int x1, int y1, rgba colour)
    {
        m_handler->fill_style_color(0, colour);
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
};

const rgba kRed(255, 0, 0, 255), kGreen(0, 255, 0, 255), kBlue(0, 0, 255, 255), kYellow(255, 255, 0, 255),
    kCyan(0, 255, 255, 255), kWhite(255, 255, 255, 255);

TEST_F(MaskPixels, AMaskShowsItsContentOnlyInsideItAndItselfNever)
{
    beginFrame();
    m_handler->begin_submit_mask();
    box(10, 10, 60, 60, kRed);
    m_handler->end_submit_mask();
    box(30, 30, 90, 90, kGreen);
    m_handler->disable_mask();
    box(70, 0, 110, 20, kBlue);
    endFrame();
    EXPECT_TRUE(at(20, 20).is(0, 0, 0)) << "the mask itself";
    EXPECT_TRUE(at(45, 45).is(0, 255, 0));
    EXPECT_TRUE(at(59, 59).is(0, 255, 0));
    EXPECT_TRUE(at(60, 45).is(0, 0, 0)) << "content outside the mask";
    EXPECT_TRUE(at(75, 75).is(0, 0, 0));
    EXPECT_TRUE(at(80, 10).is(0, 0, 255)) << "everything shows once the mask is off";
    EXPECT_EQ(0, m_handler->get_mask_level());
}

TEST_F(MaskPixels, NestedMasksShowTheirIntersectionAndTheOuterHoldsAgain)
{
    beginFrame();
    m_handler->begin_submit_mask();
    box(0, 0, 100, 100, kRed);
    m_handler->end_submit_mask();
    m_handler->begin_submit_mask();
    box(50, 50, 150, 150, kRed);
    m_handler->end_submit_mask();
    box(0, 0, 200, 200, kYellow);
    m_handler->disable_mask();
    box(0, 0, 200, 40, kCyan);
    m_handler->disable_mask();
    box(150, 150, 170, 170, kWhite);
    endFrame();
    EXPECT_TRUE(at(75, 75).is(255, 255, 0)) << "inside both";
    EXPECT_TRUE(at(25, 75).is(0, 0, 0)) << "inside the outer alone";
    EXPECT_TRUE(at(125, 125).is(0, 0, 0)) << "inside the inner alone";
    EXPECT_TRUE(at(25, 20).is(0, 255, 255)) << "the outer again";
    EXPECT_TRUE(at(75, 20).is(0, 255, 255));
    EXPECT_TRUE(at(150, 20).is(0, 0, 0));
    EXPECT_TRUE(at(160, 160).is(255, 255, 255));
}

TEST_F(MaskPixels, ASpritesBlendModeDuringItsMaskChangesNothing)
{
    beginFrame();
    m_handler->begin_submit_mask();
    m_handler->set_blend_mode(3);
    box(10, 10, 60, 60, kRed);
    m_handler->end_submit_mask();
    box(0, 0, 100, 100, kGreen);
    m_handler->disable_mask();
    endFrame();
    EXPECT_TRUE(at(30, 30).is(0, 255, 0));
    EXPECT_TRUE(at(80, 80).is(0, 0, 0));
}

// A mask of `count` separate triangles, one in each cell of a grid of
// cells 4 x 8 pixels; `under` nested inside a mask covering it all when
// asked, so that its list is drawn again when the inner mask ends.
void gridMask(render_handler_vedidoze& h, int count)
{
    std::vector<std::int16_t> coords;
    for (int i = 0; i < count; ++i)
    {
        const int x = (i % 100) * 4, y = (i / 100) * 8;
        const std::int16_t t[6] = {static_cast<std::int16_t>(x * 20),       static_cast<std::int16_t>(y * 20),
                                   static_cast<std::int16_t>((x + 4) * 20), static_cast<std::int16_t>(y * 20),
                                   static_cast<std::int16_t>(x * 20),       static_cast<std::int16_t>((y + 8) * 20)};
        coords.insert(coords.end(), t, t + 6);
    }
    h.fill_style_color(0, kRed);
    h.draw_triangle_list(coords.data(), static_cast<int>(coords.size() / 2));
}

TEST_F(MaskPixels, LongMaskListsAreDrawnWhole)
{
    for (int triangles : {100, 334})
    {
        SCOPED_TRACE(triangles * 3);
        beginFrame();
        m_handler->begin_submit_mask();
        gridMask(*m_handler, triangles);
        m_handler->end_submit_mask();
        ASSERT_EQ(static_cast<duz::u32>(triangles * 3), m_handler->get_mask_triangles(1)->size())
            << "separate triangles, no straddling triples";
        // A nested mask over everything, ended at once: the outer list is
        // drawn again, in chunks, and must hold every triangle.
        m_handler->begin_submit_mask();
        box(0, 0, 480, 320, kRed);
        m_handler->end_submit_mask();
        m_handler->disable_mask();
        box(0, 0, 480, 320, kGreen);
        m_handler->disable_mask();
        endFrame();
        for (int i = 0; i < triangles; ++i)
        {
            const int x = (i % 100) * 4, y = (i / 100) * 8;
            ASSERT_TRUE(at(x + 1, y + 2).is(0, 255, 0)) << "triangle " << i;
            // The other half of the cell is no triangle's.
            ASSERT_TRUE(at(x + 3, y + 6).is(0, 0, 0)) << "beside triangle " << i;
        }
    }
}

TEST_F(MaskPixels, ThousandsOfMasksInOneFrameKeepWorking)
{
    beginFrame();
    for (int i = 0; i < 3500; ++i)
    {
        const int x = (i % 40) * 12, y = (i / 40 % 26) * 12;
        m_handler->begin_submit_mask();
        box(x, y, x + 6, y + 6, kRed);
        m_handler->end_submit_mask();
        box(x, y, x + 10, y + 10, i >= 3460 ? kGreen : kBlue);
        m_handler->disable_mask();
    }
    endFrame();
    // The last 40 masks' content in their masks only, after the depths
    // started over.
    for (int i = 3460; i < 3500; ++i)
    {
        const int x = (i % 40) * 12, y = (i / 40 % 26) * 12;
        ASSERT_TRUE(at(x + 3, y + 3).is(0, 255, 0)) << i;
        ASSERT_TRUE(at(x + 8, y + 8).is(0, 0, 0)) << i;
    }
    EXPECT_LT(m_handler->get_mask_depth(), 3.0f);
}

// Whether (px, py) lies inside the triangle at least `margin` from its edges.
bool deepInside(const float t[6], float px, float py, float margin)
{
    float sign = 0;
    for (int e = 0; e < 3; ++e)
    {
        const float ax = t[2 * e], ay = t[2 * e + 1], bx = t[(2 * e + 2) % 6], by = t[(2 * e + 3) % 6];
        const float length = std::sqrt((bx - ax) * (bx - ax) + (by - ay) * (by - ay));
        const float d = ((bx - ax) * (py - ay) - (by - ay) * (px - ax)) / length;
        if (sign == 0)
            sign = d > 0 ? 1.0f : -1.0f;
        if (d * sign < margin)
            return false;
    }
    return true;
}

TEST_F(MaskPixels, NestedTrianglesSharingALineKeepAllTheirOverlap)
{
    // Edges of both lie on the line x = 34 (times 4 pixels): the clipper
    // hands the overlap back as two strips.
    const float outer[6] = {104, 92, 136, 132, 136, 4};
    const float inner[6] = {136, 88, 136, 92, 44, 36};
    auto triangle = [](const float t[6])
    {
        std::vector<std::int16_t> c;
        for (int i = 0; i < 6; ++i)
            c.push_back(static_cast<std::int16_t>(t[i] * 20));
        return c;
    };
    beginFrame();
    m_handler->fill_style_color(0, kRed);
    m_handler->begin_submit_mask();
    m_handler->draw_mesh_strip(triangle(outer).data(), 3);
    m_handler->end_submit_mask();
    m_handler->begin_submit_mask();
    m_handler->draw_mesh_strip(triangle(inner).data(), 3);
    m_handler->end_submit_mask();
    box(0, 0, 200, 200, kGreen);
    m_handler->disable_mask();
    m_handler->disable_mask();
    endFrame();
    int inside = 0;
    for (int y = 0; y < 140; ++y)
        for (int x = 0; x < 140; ++x)
        {
            const float px = x + 0.5f, py = y + 0.5f;
            const bool both = deepInside(outer, px, py, 0.75f) && deepInside(inner, px, py, 0.75f);
            const bool neither = !deepInside(outer, px, py, -0.75f) || !deepInside(inner, px, py, -0.75f);
            if (both)
            {
                ++inside;
                ASSERT_TRUE(at(x, y).is(0, 255, 0)) << x << ", " << y;
            }
            else if (neither)
            {
                ASSERT_TRUE(at(x, y).is(0, 0, 0)) << x << ", " << y;
            }
        }
    EXPECT_GT(inside, 20);
}

} // namespace
