// The handler's turn on a portrait target, on Mesa.
#include "base/geometry.h"
#include "render/render_handler_vedidoze.h"
#include "support/GLTestSupport.h"
#include "video/CEGLContext.h"
#include "video/IVideoDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{

using namespace swf;

// On a portrait target the handler turns the movie as the driver turns its
// own 2D output: a mark at the movie's top-left corner lands on the same
// pixels as the driver's 2D rectangle at (0, 0), for every orientation.
class PortraitTurn : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testsupport::holdGLDriver());
        ASSERT_NO_FATAL_FAILURE(testsupport::openOffscreenGLDriver(m_gl, 320, 480, m_driver));
    }
    void TearDown() override { testsupport::closeOffscreenGLDriver(m_gl, m_driver); }

    // The red (or green) pixels' bounds (x0, y0, x1, y1) from the top left.
    std::vector<int> redBounds(bool green = false)
    {
        const std::vector<duz::u8> pixels = testsupport::readOffscreenPixels(320, 480);
        std::vector<int> b = {320, 480, -1, -1};
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 320; ++x)
            {
                const std::size_t i = static_cast<std::size_t>(((479 - y) * 320 + x) * 4);
                const int want = green ? 1 : 0, other = green ? 0 : 1;
                if (pixels[i + want] > 200 && pixels[i + other] < 50 && pixels[i + 2] < 50)
                {
                    b[0] = std::min(b[0], x);
                    b[1] = std::min(b[1], y);
                    b[2] = std::max(b[2], x);
                    b[3] = std::max(b[3], y);
                }
            }
        return b;
    }

    duz::video::CEGLContext m_gl;
    duz::video::IVideoDriver* m_driver = nullptr;
};

TEST_F(PortraitTurn, TheMovieTurnsAsTheDriversTwoDOutput)
{
    // Outside the driver's 2D pass, and inside it, where the driver's own
    // drawing after the movie's frame must land as before.
    for (bool inPass : {false, true})
        for (int orientation = 1; orientation <= 3; ++orientation)
        {
            SCOPED_TRACE(orientation);
            SCOPED_TRACE(inPass ? "inside the 2D pass" : "outside the 2D pass");
            m_driver->setOrthoOrientation(static_cast<duz::video::E_ORTHO_ORIENTATION>(orientation));
            m_driver->setClearColor(duz::video::SColor(255, 0, 0, 0));
            m_driver->beginScene();
            m_driver->clearBuffers(3);
            m_driver->beginScene2D();
            m_driver->draw2DRectangle(duz::video::SColor(255, 255, 0, 0), duz::core::rect<duz::s32>(0, 0, 40, 20));
            m_driver->draw2DRectangle(duz::video::SColor(255, 0, 255, 0),
                                      duz::core::rect<duz::s32>(100, 100, 110, 130));
            m_driver->endScene2D();
            m_driver->endScene();
            const std::vector<int> driverMark = redBounds();
            const std::vector<int> driverGreen = redBounds(true);

            render_handler_vedidoze h(m_driver);
            m_driver->beginScene();
            m_driver->clearBuffers(3);
            if (inPass)
                m_driver->beginScene2D();
            // A quarter turn shows a landscape movie on the portrait target;
            // a half turn keeps the target's own shape.
            const bool quarter = orientation != 2;
            h.begin_display(rgba(), 0, 0, 320, 480, 0.0f, quarter ? 9600.0f : 6400.0f, 0.0f,
                            quarter ? 6400.0f : 9600.0f);
            EXPECT_EQ(orientation, h.get_orientation());
            h.fill_style_color(0, rgba(255, 0, 0, 255));
            const std::int16_t mark[8] = {0, 0, 800, 0, 0, 400, 800, 400};
            h.draw_mesh_strip(mark, 4);
            h.end_display();
            if (inPass)
            {
                // The driver's own drawing goes on after the frame, turned as
                // ever.
                m_driver->draw2DRectangle(duz::video::SColor(255, 0, 255, 0),
                                          duz::core::rect<duz::s32>(100, 100, 110, 130));
                m_driver->endScene2D();
            }
            m_driver->endScene();
            EXPECT_EQ(driverMark, redBounds());
            if (inPass)
            {
                EXPECT_EQ(driverGreen, redBounds(true));
            }
            EXPECT_GE(driverMark[2], 0);
        }
}

} // namespace
