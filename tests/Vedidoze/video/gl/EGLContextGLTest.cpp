// Real contexts on Mesa: what is drawn through the table reaches the pixels,
// in the window (under the virtual X server) and off-screen.
#include "support/CapturingLogger.h"
#include "support/GLTestSupport.h"
#include "video/CEGLContext.h"
#include "video/SGLFunctions.h"

#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace duz;
using namespace duz::video;

namespace
{

// Four bytes in red, green, blue, alpha order, which is how GL_RGBA with GL_UNSIGNED_BYTE delivers
// a pixel, so glReadPixels can write straight into an array of these.
struct Pixel
{
    u8 r, g, b, a;
    bool operator==(const Pixel& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

std::ostream& operator<<(std::ostream& os, const Pixel& p)
{
    // The casts make the channels print as numbers; a u8 would be streamed as a character.
    // GoogleTest uses this operator when a comparison fails.
    return os << "(" << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ", " << int(p.a) << ")";
}

const Pixel kRed{255, 0, 0, 255};
const Pixel kGreen{0, 255, 0, 255};
const Pixel kBlue{0, 0, 255, 255};

enum class Kind
{
    Window,
    Offscreen
};

class GLContextTest : public ::testing::TestWithParam<Kind>
{
protected:
    void SetUp() override
    {
        // The function table is shared between tests, so it is reset before a context is made and
        // again after it is destroyed.
        resetGLFunctions();
        testsupport::holdGLDriver();
        SEGLContextParameters p;
        if (GetParam() == Kind::Window)
        {
            // Skipping leaves SetUp at once and the test body does not run, but TearDown still
            // does, so destroy must cope with a context that was never created.
            if (!std::getenv("DISPLAY"))
                GTEST_SKIP() << "no X display; run under xvfb-run";
            ASSERT_TRUE(context.createWindow(p)) << loggedLines();
        }
        else
        {
            p.Width = 64;
            p.Height = 48;
            ASSERT_TRUE(context.createOffscreen(p)) << loggedLines();
        }
        // The size is asked of the context because the window case leaves the parameters at their
        // defaults.
        width = static_cast<int>(context.getWidth());
        height = static_cast<int>(context.getHeight());
    }

    void TearDown() override
    {
        context.destroy();
        resetGLFunctions();
    }

    std::vector<Pixel> readAll()
    {
        std::vector<Pixel> pixels(static_cast<size_t>(width * height));
        // Rows must follow each other without padding, since at() finds a pixel at y * width + x.
        // Row 0 is the bottom one, as OpenGL counts upwards.
        gl().glPixelStorei(GL_PACK_ALIGNMENT, 1);
        gl().glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    Pixel at(const std::vector<Pixel>& pixels, int x, int y) const
    {
        return pixels[static_cast<size_t>(y * width + x)];
    }

    // What the context logged, for a failure message that says why.
    std::string loggedLines() const
    {
        std::string text;
        for (const auto& line : log.lines())
            text += line.text + "\n";
        return text;
    }

    // Declared before the context, so it is constructed first and destroyed last and outlives
    // whatever the context logs.
    testsupport::CapturingLogger log;
    CEGLContext context;
    int width = 0;
    int height = 0;
};

TEST_P(GLContextTest, ClearColoursReadBackInTheirOwnChannels)
{
    EXPECT_EQ(gl().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const struct
    {
        GLfloat r, g, b;
        Pixel expected;
    } cases[] = {{1, 0, 0, kRed}, {0, 1, 0, kGreen}, {0, 0, 1, kBlue}};
    // Each colour fills a single channel, so swapped red and blue would fail. Opposite corners
    // show that the clear reached the whole surface.
    for (const auto& c : cases)
    {
        gl().glClearColor(c.r, c.g, c.b, 1.0f);
        gl().glClear(GL_COLOR_BUFFER_BIT);
        const std::vector<Pixel> pixels = readAll();
        EXPECT_EQ(at(pixels, 0, 0), c.expected);
        EXPECT_EQ(at(pixels, width - 1, height - 1), c.expected);
    }
}

TEST_P(GLContextTest, TriangleFromVertexArraysCoversItsPixelsOnly)
{
    gl().glViewport(0, 0, width, height);
    gl().glMatrixMode(GL_PROJECTION);
    gl().glLoadIdentity();
    // Maps -1 to 1 onto the full viewport on both axes, whatever its shape, so the positions below
    // are fractions of the surface.
    gl().glOrthof(-1, 1, -1, 1, -1, 1);
    gl().glMatrixMode(GL_MODELVIEW);
    gl().glLoadIdentity();
    gl().glDisable(GL_DEPTH_TEST);

    gl().glClearColor(0, 0, 1, 1);
    gl().glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // A red triangle from byte colours: the first byte of each is red.
    const GLfloat positions[] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.0f, 0.5f};
    const GLubyte colours[] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    gl().glEnableClientState(GL_VERTEX_ARRAY);
    gl().glEnableClientState(GL_COLOR_ARRAY);
    // These are client-side arrays: GL keeps the pointer and reads the data at glDrawArrays, so
    // both local arrays must live until then. Disabling them afterwards keeps later draws from
    // reading dead memory.
    gl().glVertexPointer(2, GL_FLOAT, 0, positions);
    gl().glColorPointer(4, GL_UNSIGNED_BYTE, 0, colours);
    gl().glDrawArrays(GL_TRIANGLES, 0, 3);
    gl().glDisableClientState(GL_COLOR_ARRAY);
    gl().glDisableClientState(GL_VERTEX_ARRAY);
    EXPECT_EQ(gl().glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    const std::vector<Pixel> pixels = readAll();
    // Inside: the centre and a point near the lower edge of the triangle.
    EXPECT_EQ(at(pixels, width / 2, height / 2), kRed);
    // The base lies at y = -0.5, which is height / 4. With 48 rows that is row 12, and row 14 is
    // sampled to stay clear of the edge.
    EXPECT_EQ(at(pixels, width / 2, height / 4 + 2), kRed);
    // Outside: corners, beside the base and above the apex.
    EXPECT_EQ(at(pixels, 1, 1), kBlue);
    EXPECT_EQ(at(pixels, width - 2, height - 2), kBlue);
    EXPECT_EQ(at(pixels, width / 8, height / 2), kBlue);
    // The apex at y = 0.5 is at three quarters of the height: row 36 of 48, with row 42 sampled.
    EXPECT_EQ(at(pixels, width / 2, height * 7 / 8), kBlue);

    int red = 0;
    for (const Pixel& p : pixels)
        red += p == kRed;
    // Half of a quarter of the surface, give or take the edges.
    const double expected = width * height / 8.0;
    // Base width / 2 and height height / 2 give an area of width * height / 8: 384 pixels for 64
    // by 48, with 38.4 allowed either way.
    EXPECT_NEAR(red, expected, expected * 0.1);

    EXPECT_TRUE(context.swapBuffers());
}

TEST_P(GLContextTest, FramebufferObjectEntriesComeFromTheContext)
{
    // Asserted because these entries are called below and a null one would crash; the two that are
    // merely looked up use EXPECT.
    ASSERT_NE(gl().glGenFramebuffersOES, nullptr);
    ASSERT_NE(gl().glFramebufferTexture2DOES, nullptr);
    ASSERT_NE(gl().glCheckFramebufferStatusOES, nullptr);
    EXPECT_NE(gl().glPointSizePointerOES, nullptr);
    EXPECT_NE(CEGLContext::getProcAddress("glGenerateMipmapOES"), nullptr);

    GLuint texture = 0;
    gl().glGenTextures(1, &texture);
    gl().glBindTexture(GL_TEXTURE_2D, texture);
    // Null data allocates the storage and leaves its contents undefined, so the green read back
    // later can only come from the clear.
    gl().glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    GLuint framebuffer = 0;
    gl().glGenFramebuffersOES(1, &framebuffer);
    gl().glBindFramebufferOES(GL_FRAMEBUFFER_OES, framebuffer);
    gl().glFramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, texture, 0);
    ASSERT_EQ(gl().glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES),
              static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_OES));

    gl().glViewport(0, 0, 16, 16);
    gl().glClearColor(0, 1, 0, 1);
    gl().glClear(GL_COLOR_BUFFER_BIT);
    Pixel p{};
    gl().glReadPixels(8, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &p);
    EXPECT_EQ(p, kGreen);

    // Binding 0 returns drawing to the context's own surface before the framebuffer and its
    // texture are deleted.
    gl().glBindFramebufferOES(GL_FRAMEBUFFER_OES, 0);
    gl().glDeleteFramebuffersOES(1, &framebuffer);
    gl().glDeleteTextures(1, &texture);
    EXPECT_EQ(gl().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(GLContextTest, ReportsTheContextItMade)
{
    EXPECT_TRUE(context.isValid());
    EXPECT_EQ(context.isOffscreen(), GetParam() == Kind::Offscreen);
    const SEGLConfigSizes& s = context.getConfigSizes();
    // Minimums, so a 16-bit 5-6-5 surface passes. The colour tests still hold there, as they use
    // only empty and full channels.
    EXPECT_GE(s.Red, 5);
    EXPECT_GE(s.Green, 6);
    EXPECT_GE(s.Blue, 5);
    EXPECT_GE(s.Depth, 16);
    const char* version = reinterpret_cast<const char*>(gl().glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    EXPECT_NE(std::string(version).find("ES-CM 1.1"), std::string::npos) << version;
    if (GetParam() == Kind::Window)
    {
        ASSERT_NE(context.getScreen(), nullptr);
        // SetUp gives no size for the window, so 480 by 320 is what the default parameters
        // produce.
        EXPECT_EQ(context.getScreen()->w, 480);
        EXPECT_EQ(context.getScreen()->h, 320);
        EXPECT_EQ(width, 480);
        EXPECT_EQ(height, 320);
    }
    else
    {
        EXPECT_EQ(context.getScreen(), nullptr);
        EXPECT_EQ(width, 64);
        EXPECT_EQ(height, 48);
    }

    // TearDown destroys the context again after this, so a second destroy must be harmless.
    context.destroy();
    EXPECT_FALSE(context.isValid());
    EXPECT_FALSE(context.swapBuffers());
}

INSTANTIATE_TEST_SUITE_P(Contexts, GLContextTest, ::testing::Values(Kind::Window, Kind::Offscreen),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                             // The returned text becomes part of the test name, where GoogleTest
                             // accepts only letters, digits and underscores.
                             return info.param == Kind::Window ? std::string("Window") : std::string("Offscreen");
                         });

} // namespace
