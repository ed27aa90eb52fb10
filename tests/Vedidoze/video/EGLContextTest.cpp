// The context maker's EGL conversation, on the recording table: the calls it
// makes, what it asks for, and that every failure logs and leaves nothing made.
#include "support/CapturingLogger.h"
#include "support/RecordingGL.h"
#include "video/CEGLContext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace duz;
using namespace duz::video;
using testsupport::CapturingLogger;
using testsupport::RecordingGL;

namespace
{

// Runs a CEGLContext against a recording GL/EGL table, so no real display is needed. Tests set up
// failures or configs on rec, call the context, then compare the recorded calls and the captured
// log.
class EGLContextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetGLFunctions();
        rec.install();
        params.Width = 64;
        params.Height = 48;
    }
    void TearDown() override
    {
        // The context goes first, while the recorder is still installed, so that its release calls
        // reach the fake table and not whatever follows it.
        context.destroy();
        rec.uninstall();
        resetGLFunctions();
    }

    // The EGL calls, without the config-attribute queries.
    std::vector<std::string> eglCalls() const
    {
        // What remains is the fixed sequence of steps, which a test can compare exactly however
        // many configs are inspected or extension entries looked up.
        std::vector<std::string> out;
        for (const auto& c : rec.calls())
            if (c.name.compare(0, 3, "egl") == 0 && c.name != "eglGetConfigAttrib" && c.name != "eglGetProcAddress")
                out.push_back(c.text());
        return out;
    }

    std::string chooseConfigAttribs() const
    {
        // Reads the first recorded eglChooseConfig, so a test that creates several contexts must
        // clear the recorder before each one. Without such a call the result is empty.
        const std::vector<std::string> chosen = rec.texts("eglChooseConfig");
        if (chosen.empty())
            return "";
        const std::string& t = chosen.front();
        // The + 1 keeps the closing brace, so the result compares directly with a list written as
        // {...}.
        return t.substr(t.find('{'), t.find('}') - t.find('{') + 1);
    }

    RecordingGL rec{false};
    CapturingLogger log;
    SEGLContextParameters params;
    CEGLContext context;
};

const EGLDisplay kDisplay = RecordingGL::fakeDisplay();
const EGLSurface kSurface = RecordingGL::fakeSurface();
const EGLContext kContext = RecordingGL::fakeContext();

// The surface and the context must be made with the same config, here config 0, before both are
// made current.
TEST_F(EGLContextTest, OffscreenContextIsMadeStepByStepAndTornDownInReverse)
{
    ASSERT_TRUE(context.createOffscreen(params));
    EXPECT_TRUE(context.isValid());
    EXPECT_TRUE(context.isOffscreen());
    EXPECT_EQ(context.getWidth(), 64u);
    EXPECT_EQ(context.getHeight(), 48u);
    EXPECT_EQ(context.getEGLDisplay(), kDisplay);
    EXPECT_EQ(context.getEGLSurface(), kSurface);
    EXPECT_EQ(context.getEGLContext(), kContext);

    // The pbuffer takes its size from params, and the client version asks for OpenGL ES 1.
    // EGL_NONE ends both lists, as EGL requires.
    const EGLint size[] = {EGL_WIDTH, 64, EGL_HEIGHT, 48, EGL_NONE};
    const EGLint version[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
    const std::vector<std::string> made = eglCalls();
    ASSERT_EQ(made.size(), 7u);
    EXPECT_EQ(made[0], RecordingGL::format("eglGetDisplay", EGL_DEFAULT_DISPLAY));
    // Only the name and the display, which prints as 209, are compared; the arguments that follow
    // are output locations whose addresses are not fixed.
    EXPECT_EQ(made[1].substr(0, 18), "eglInitialize(209,");
    EXPECT_EQ(made[2], RecordingGL::format("eglBindAPI", EGL_OPENGL_ES_API));
    EXPECT_EQ(made[3].substr(0, 20), "eglChooseConfig(209,");
    EXPECT_EQ(made[4], RecordingGL::format("eglCreatePbufferSurface", kDisplay, RecordingGL::fakeConfig(0), size));
    EXPECT_EQ(made[5], RecordingGL::format("eglCreateContext", kDisplay, RecordingGL::fakeConfig(0), EGL_NO_CONTEXT,
                                           version));
    EXPECT_EQ(made[6], RecordingGL::format("eglMakeCurrent", kDisplay, kSurface, kSurface, kContext));

    // The context's extension entries were loaded into the current table.
    EXPECT_NE(rec.table().glBindFramebufferOES, nullptr);
    EXPECT_NE(rec.table().glPointSizePointerOES, nullptr);

    // Forgets the creation calls, so that the next comparison sees the teardown alone.
    rec.clear();
    context.destroy();
    EXPECT_FALSE(context.isValid());
    // Nothing may stay current when it is destroyed, since EGL postpones destroying a current
    // context or surface. The display is terminated last because the other calls need it.
    EXPECT_EQ(eglCalls(), (std::vector<std::string>{
                              RecordingGL::format("eglMakeCurrent", kDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE,
                                                  EGL_NO_CONTEXT),
                              RecordingGL::format("eglDestroyContext", kDisplay, kContext),
                              RecordingGL::format("eglDestroySurface", kDisplay, kSurface),
                              RecordingGL::format("eglTerminate", kDisplay),
                          }));
    rec.clear();
    // Destroying twice must be harmless: TearDown calls destroy again after this test as well.
    context.destroy();
    EXPECT_TRUE(rec.calls().empty()) << "a second destroy does nothing";
    EXPECT_TRUE(log.lines().empty());
}

// After the first two pairs, each expected list holds the red, green, blue, alpha, depth and
// stencil sizes. 16 bits ask for 5/6/5/0, or 5/5/5/1 with alpha; 24 and 32 bits ask for 8 per
// channel, with alpha 8 only when wanted. A stencil buffer asks for 8 bits.
TEST_F(EGLContextTest, ConfigRequestFollowsDepthAlphaDepthBufferAndStencil)
{
    const struct
    {
        u8 bits;
        bool alpha;
        u8 depth;
        bool stencil;
        const char* attribs;
    } cases[] = {
        {16, false, 16, false, "{0x3033, 1, 0x3040, 1, 0x3024, 5, 0x3023, 6, 0x3022, 5, 0x3021, 0, 0x3025, 16, 0x3026, 0, 0x3038}"},
        {16, true, 16, false, "{0x3033, 1, 0x3040, 1, 0x3024, 5, 0x3023, 5, 0x3022, 5, 0x3021, 1, 0x3025, 16, 0x3026, 0, 0x3038}"},
        {32, true, 24, true, "{0x3033, 1, 0x3040, 1, 0x3024, 8, 0x3023, 8, 0x3022, 8, 0x3021, 8, 0x3025, 24, 0x3026, 8, 0x3038}"},
        {24, false, 0, false, "{0x3033, 1, 0x3040, 1, 0x3024, 8, 0x3023, 8, 0x3022, 8, 0x3021, 0, 0x3025, 0, 0x3026, 0, 0x3038}"},
    };
    for (const auto& c : cases)
    {
        // Drops the previous case's eglChooseConfig, which chooseConfigAttribs would otherwise
        // return. The previous context is not destroyed here, so createOffscreen must also work on
        // an object that already holds one.
        rec.clear();
        params.Bits = c.bits;
        params.WithAlphaChannel = c.alpha;
        params.ZBufferBits = c.depth;
        params.Stencilbuffer = c.stencil;
        ASSERT_TRUE(context.createOffscreen(params));
        EXPECT_EQ(chooseConfigAttribs(), c.attribs) << int(c.bits);
    }
}

// EGL treats the requested colour sizes as minimums, so deeper configs also match and are listed
// earlier. Taking the first match would give config 0 in both halves of this test.
TEST_F(EGLContextTest, ConfigOfExactlyTheAskedSizesIsPreferred)
{
    // EGL lists the deepest colour first; the 5/6/5 config comes third.
    rec.setEGLConfigCount(3);
    const EGLint sizes[3][4] = {{8, 8, 8, 8}, {8, 8, 8, 0}, {5, 6, 5, 0}};
    for (int i = 0; i < 3; ++i)
    {
        rec.setEGLConfigAttrib(i, EGL_RED_SIZE, sizes[i][0]);
        rec.setEGLConfigAttrib(i, EGL_GREEN_SIZE, sizes[i][1]);
        rec.setEGLConfigAttrib(i, EGL_BLUE_SIZE, sizes[i][2]);
        rec.setEGLConfigAttrib(i, EGL_ALPHA_SIZE, sizes[i][3]);
    }
    ASSERT_TRUE(context.createOffscreen(params));
    const std::vector<std::string> surfaces = rec.texts("eglCreatePbufferSurface");
    ASSERT_EQ(surfaces.size(), 1u);
    // Compares just the front of the call, because the attribute list is nullptr here but a real
    // list in the recorded call.
    const auto madeWith = [](int index) {
        return RecordingGL::format("eglCreatePbufferSurface", kDisplay, RecordingGL::fakeConfig(index), nullptr)
            .substr(0, 33);
    };
    EXPECT_EQ(surfaces[0].substr(0, 33), madeWith(2));
    // The reported sizes are those of the chosen config: six green bits identify 5/6/5.
    EXPECT_EQ(context.getConfigSizes().Green, 6);

    // Asked for 8 bits a channel without alpha, the 8/8/8/0 config wins.
    params.Bits = 32;
    // Clears the recorded calls but not the configs set above; index 0 below must be the surface
    // of the second creation.
    rec.clear();
    ASSERT_TRUE(context.createOffscreen(params));
    EXPECT_EQ(rec.texts("eglCreatePbufferSurface")[0].substr(0, 33), madeWith(1));
    EXPECT_EQ(context.getConfigSizes().Alpha, 0);
}

// The counts grow with the progress made. A failed eglInitialize leaves no display to terminate, a
// failed eglCreateContext already has a surface to destroy, and a failed eglMakeCurrent has all
// three to release.
TEST_F(EGLContextTest, EveryFailedStepIsLoggedAndUndoesWhatWasMade)
{
    const struct
    {
        const char* failing;
        const char* logged;
        size_t terminates;
        size_t surfacesDestroyed;
        size_t contextsDestroyed;
    } cases[] = {
        {"eglInitialize", "eglInitialize of an off-screen display failed (EGL error 0x3003)", 0, 0, 0},
        {"eglBindAPI", "eglBindAPI(EGL_OPENGL_ES_API) failed (EGL error 0x3003)", 1, 0, 0},
        {"eglChooseConfig", "eglChooseConfig failed (EGL error 0x3003)", 1, 0, 0},
        {"eglCreatePbufferSurface", "eglCreatePbufferSurface failed (EGL error 0x3003)", 1, 0, 0},
        {"eglCreateContext", "eglCreateContext for OpenGL ES 1 failed (EGL error 0x3003)", 1, 1, 0},
        {"eglMakeCurrent", "eglMakeCurrent failed (EGL error 0x3003)", 1, 1, 1},
    };
    for (const auto& c : cases)
    {
        // A new recorder for each case receives the calls in place of rec, so its counts start at
        // zero. No error code is given to failEGL, hence the same 0x3003 in all the messages.
        RecordingGL failing;
        failing.failEGL(c.failing);
        log.clear();
        EXPECT_FALSE(context.createOffscreen(params)) << c.failing;
        EXPECT_FALSE(context.isValid());
        EXPECT_TRUE(log.contains(std::string("EGL context: ") + c.logged, ELL_ERROR)) << c.failing;
        EXPECT_EQ(failing.count("eglTerminate"), c.terminates) << c.failing;
        EXPECT_EQ(failing.count("eglDestroySurface"), c.surfacesDestroyed) << c.failing;
        EXPECT_EQ(failing.count("eglDestroyContext"), c.contextsDestroyed) << c.failing;
        // After the failed creation has cleaned up, destroy must find nothing to release, or
        // handles would be freed twice.
        failing.clear();
        context.destroy();
        EXPECT_TRUE(failing.calls().empty()) << "nothing left to release after " << c.failing;
    }
}

TEST_F(EGLContextTest, NoConfigIsAFailureThatNamesTheRequest)
{
    // eglChooseConfig itself succeeds with zero matches, so this needs its own check. The message
    // therefore carries the requested sizes and no EGL error code. The display was already
    // initialised and must still be terminated.
    rec.setEGLConfigCount(0);
    EXPECT_FALSE(context.createOffscreen(params));
    EXPECT_TRUE(log.contains(
        "EGL context: no EGL config offers OpenGL ES 1 with 5/6/5/0 colour, 16 depth and 0 stencil bits.", ELL_ERROR));
    EXPECT_EQ(rec.count("eglTerminate"), 1u);
    EXPECT_EQ(rec.count("eglCreatePbufferSurface"), 0u);
}

TEST_F(EGLContextTest, WithoutADefaultDisplayTheDisplayLessPlatformServes)
{
    // This failure stays in force for the whole test; rec.clear() below forgets recorded calls
    // only.
    rec.failEGL("eglGetDisplay");
    ASSERT_TRUE(context.createOffscreen(params));
    const std::vector<std::string> platform = rec.texts("eglGetPlatformDisplay");
    ASSERT_EQ(platform.size(), 1u);
    EXPECT_EQ(platform[0], RecordingGL::format("eglGetPlatformDisplay", EGL_PLATFORM_SURFACELESS_MESA,
                                               EGL_DEFAULT_DISPLAY, nullptr));
    EXPECT_TRUE(context.isValid());

    // An EGL without that platform leaves the failure standing.
    rec.setEGLClientExtensions("EGL_EXT_client_extensions");
    rec.clear();
    EXPECT_FALSE(context.createOffscreen(params));
    EXPECT_EQ(rec.count("eglGetPlatformDisplay"), 0u);
    EXPECT_TRUE(log.contains("eglInitialize of an off-screen display failed", ELL_ERROR));
}

TEST_F(EGLContextTest, SwapBuffersPresentsTheSurfaceAndReportsRefusal)
{
    // Before any context exists, the call must fail and log without reaching EGL.
    EXPECT_FALSE(context.swapBuffers());
    EXPECT_TRUE(log.contains("EGL context: swapBuffers without a context.", ELL_ERROR));
    EXPECT_EQ(rec.count("eglSwapBuffers"), 0u);

    ASSERT_TRUE(context.createOffscreen(params));
    rec.clear();
    EXPECT_TRUE(context.swapBuffers());
    EXPECT_EQ(rec.texts(), std::vector<std::string>{RecordingGL::format("eglSwapBuffers", kDisplay, kSurface)});

    // The chosen error code must show up in the log, as 0x300D.
    rec.failEGL("eglSwapBuffers", EGL_BAD_SURFACE);
    EXPECT_FALSE(context.swapBuffers());
    EXPECT_TRUE(log.contains("EGL context: eglSwapBuffers failed (EGL error 0x300D).", ELL_ERROR));
    EXPECT_TRUE(context.isValid()) << "a refused swap keeps the context";
}

TEST_F(EGLContextTest, ProcAddressGoesThroughTheTable)
{
    rec.clear();
    EXPECT_NE(CEGLContext::getProcAddress("glGenFramebuffersOES"), nullptr);
    // A null name is answered without asking EGL, which is why just one lookup is recorded.
    EXPECT_EQ(CEGLContext::getProcAddress(nullptr), nullptr);
    EXPECT_EQ(rec.texts(), std::vector<std::string>{"eglGetProcAddress(\"glGenFramebuffersOES\")"});
}

} // namespace
