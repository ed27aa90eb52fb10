// The SDL device with the OpenGL ES driver on a real (virtual) X display: the
// window, the GL ES context made on it with EGL, one frame drawn, presented
// and read back.
#include "core/CProcessBufferHeap.h"
#include "core/DuzAlloc.h"
#include "device/CDuzDeviceSDL.h"
#include "device/CDuzFactory.h"
#include "os/os.h"
#include "support/ApplicationCalls.h"
#include "support/GLTestSupport.h"
#include "video/CEGLContext.h"
#include "video/CTextureManager.h"
#include "video/IImage.h"
#include "video/ITexture.h"
#include "video/IVideoDriver.h"
#include "video/SGLFunctions.h"

#include <pdk_state.h>

#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

// Last: X11's macros.
#include <SDL/SDL_syswm.h>
#include <X11/Xutil.h>

namespace
{

using namespace duz;

const s32 kWidth = 480;
const s32 kHeight = 320;

// The test frame: a clear colour, a filled rectangle and a textured image
// whose four quadrants have their own colours.
const video::SColor kClear(255, 0, 0, 255);
const video::SColor kRectangle(255, 255, 0, 0);
const core::rect<s32> kRectangleArea(20, 30, 120, 90);
const video::SColor kQuadrants[4] = {video::SColor(255, 0, 255, 0), video::SColor(255, 255, 255, 0),
                                     video::SColor(255, 255, 0, 255), video::SColor(255, 255, 255, 255)};
const core::position2d<s32> kImagePos(300, 180);
const s32 kImageSize = 64;

struct RGB
{
    int r, g, b;
};

// Equal within what a 5/6/5 surface keeps.
::testing::AssertionResult near(const RGB& got, const video::SColor& want)
{
    const int dr = got.r - static_cast<int>(want.getRed());
    const int dg = got.g - static_cast<int>(want.getGreen());
    const int db = got.b - static_cast<int>(want.getBlue());
    if (std::abs(dr) <= 8 && std::abs(dg) <= 4 && std::abs(db) <= 8)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.r << ", " << got.g << ", " << got.b << "), want ("
                                         << want.getRed() << ", " << want.getGreen() << ", " << want.getBlue()
                                         << ")";
}

// A pixel of the GL's colour buffer, with y counted from the top.
RGB glPixel(s32 x, s32 y)
{
    GLubyte p[4] = {0, 0, 0, 0};
    video::gl().glReadPixels(x, kHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return RGB{p[0], p[1], p[2]};
}

// What the X server shows in SDL's window.
class WindowPixels
{
public:
    WindowPixels()
    {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWMInfo(&info) <= 0 || info.subsystem != SDL_SYSWM_X11)
            return;
        info.info.x11.lock_func();
        XSync(info.info.x11.display, False);
        Image = XGetImage(info.info.x11.display, info.info.x11.window, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
        info.info.x11.unlock_func();
    }
    ~WindowPixels()
    {
        if (Image)
            XDestroyImage(Image);
    }
    bool valid() const { return Image != nullptr; }
    RGB at(s32 x, s32 y) const
    {
        const unsigned long v = XGetPixel(Image, x, y);
        return RGB{channel(v, Image->red_mask), channel(v, Image->green_mask), channel(v, Image->blue_mask)};
    }

private:
    static int channel(unsigned long v, unsigned long mask)
    {
        if (!mask)
            return 0;
        int shift = 0;
        while (!((mask >> shift) & 1))
            ++shift;
        const unsigned long max = mask >> shift;
        return static_cast<int>(((v & mask) >> shift) * 255 / max);
    }

    XImage* Image = nullptr;
};

// Notes, when the driver releases its textures, whether the GL context was
// still current and SDL still running.
bool g_contextAtRelease = false;
bool g_sdlAtRelease = false;
int g_releases = 0;

class WatchingTextureManager : public video::CTextureManager
{
public:
    using video::CTextureManager::CTextureManager;
    ~WatchingTextureManager() override
    {
        g_contextAtRelease = video::gl().eglGetCurrentContext() != EGL_NO_CONTEXT;
        g_sdlAtRelease = SDL_WasInit(SDL_INIT_VIDEO) != 0;
        ++g_releases;
    }
};

class WatchingFactory : public CDuzFactory
{
public:
    video::CTextureManager* createTextureManager(video::CNullDriver* driver) override
    {
        return DUZ_NEW WatchingTextureManager(driver);
    }
};

class SDLDeviceGL : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The real X11 driver: with no usable display the test fails rather
        // than drawing into some other SDL back end.
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // Test programs share the virtual display; other windows open at its
        // origin. Away from them, this window is neither covered (its pixels
        // stay readable) nor in the way of the pointer.
        setenv("SDL_VIDEO_WINDOW_POS", "520,420", 1);
        testsupport::holdGLDriver();
        resetAll();
    }

    void TearDown() override
    {
        if (Device)
            Device->drop();
        Device = nullptr;
        resetAll();
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("SDL_VIDEO_WINDOW_POS");
    }

    static void resetAll()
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

    VedidozeDevice* Device = nullptr;
};

video::ITexture* makeQuadrantTexture(video::IVideoDriver* driver)
{
    video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, core::dimension2d<s32>(kImageSize, kImageSize));
    if (!image)
        return nullptr;
    const u32 half = kImageSize / 2;
    for (u32 y = 0; y < static_cast<u32>(kImageSize); ++y)
        for (u32 x = 0; x < static_cast<u32>(kImageSize); ++x)
            image->setPixel(x, y, kQuadrants[(y >= half ? 2 : 0) + (x >= half ? 1 : 0)]);
    video::ITexture* texture = driver->addTexture("quadrants", image);
    image->drop();
    return texture;
}

void drawFrame(video::IVideoDriver* driver, video::ITexture* texture)
{
    // The window is already landscape: the 2D frame needs no quarter turn
    // onto a portrait screen.
    driver->setOrthoOrientation(video::EOO_0);
    driver->setClearColor(kClear);
    driver->beginScene();
    driver->clearBuffers(3);
    driver->beginScene2D();
    driver->draw2DRectangle(kRectangle, kRectangleArea);
    driver->draw2DImage(texture, kImagePos);
    driver->endScene2D();
    driver->endScene();
}

// Where to look at the frame: a point and the colour it must have.
struct Probe
{
    s32 x, y;
    video::SColor colour;
};

std::vector<Probe> frameProbes()
{
    const s32 q = kImageSize / 4;
    return {
        {2, 2, kClear},
        {kWidth - 3, kHeight - 3, kClear},
        {70, 60, kRectangle},
        {21, 31, kRectangle},
        {118, 88, kRectangle},
        {122, 60, kClear},
        {kImagePos.X + q, kImagePos.Y + q, kQuadrants[0]},
        {kImagePos.X + 3 * q, kImagePos.Y + q, kQuadrants[1]},
        {kImagePos.X + q, kImagePos.Y + 3 * q, kQuadrants[2]},
        {kImagePos.X + 3 * q, kImagePos.Y + 3 * q, kQuadrants[3]},
        {kImagePos.X - 2, kImagePos.Y + q, kClear},
        {kImagePos.X + kImageSize + 1, kImagePos.Y + 3 * q, kClear},
    };
}

TEST_F(SDLDeviceGL, OpensAWindowWithAGLESContextAndDrawsAFrame)
{
    Device = createDevice(video::EDT_OPENGL_ES, core::dimension2d<s32>(kWidth, kHeight), 16, false, false, false,
                          nullptr);
    ASSERT_NE(Device, nullptr);

    const std::vector<std::string> platform = {"PDL_SetOrientation(3)", "PDL_ScreenTimeoutEnable(0)",
                                               "PDL_NotifyMusicPlaying(1)", "PDL_BannerMessagesEnable(1)"};
    EXPECT_EQ(pdk::state().calls, platform);

    video::IVideoDriver* driver = Device->getVideoDriver();
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->getDriverType(), video::EDT_OPENGL_ES1);

    // SDL's window is a plain one; the GL ES context lives on it through EGL.
    SDL_Surface* screen = SDL_GetVideoSurface();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->w, kWidth);
    EXPECT_EQ(screen->h, kHeight);
    EXPECT_EQ(screen->flags & SDL_OPENGL, 0u);
    video::CEGLContext* context = static_cast<CDuzDeviceSDL*>(Device)->getGLContext();
    ASSERT_NE(context, nullptr);
    EXPECT_TRUE(context->isValid());
    EXPECT_FALSE(context->isOffscreen());
    EXPECT_EQ(video::gl().eglGetCurrentContext(), context->getEGLContext());
    // At least the 5/6/5 asked for; a window surface takes the depth of the
    // X screen's visual, which may be deeper.
    EXPECT_GE(context->getConfigSizes().Red, 5);
    EXPECT_GE(context->getConfigSizes().Green, 6);
    EXPECT_GE(context->getConfigSizes().Blue, 5);
    EXPECT_GT(context->getConfigSizes().Depth, 0);

    video::ITexture* texture = makeQuadrantTexture(driver);
    ASSERT_NE(texture, nullptr);

    // Let SDL settle the new window (its first expose) before drawing.
    EXPECT_TRUE(Device->run());

    drawFrame(driver, texture);
    for (const Probe& p : frameProbes())
        EXPECT_TRUE(near(glPixel(p.x, p.y), p.colour)) << "GL pixel (" << p.x << ", " << p.y << ")";

    // Presented: the X server shows the same frame in SDL's window.
    EXPECT_TRUE(driver->swapBuffers());
    video::gl().glFinish();
    WindowPixels window;
    ASSERT_TRUE(window.valid());
    for (const Probe& p : frameProbes())
        EXPECT_TRUE(near(window.at(p.x, p.y), p.colour)) << "window pixel (" << p.x << ", " << p.y << ")";
}

TEST_F(SDLDeviceGL, ScreenshotOfTheFrameMatchesWhatWasDrawn)
{
    Device = createDevice(video::EDT_OPENGL_ES, core::dimension2d<s32>(kWidth, kHeight), 16, false, false, false,
                          nullptr);
    ASSERT_NE(Device, nullptr);
    video::IVideoDriver* driver = Device->getVideoDriver();
    video::ITexture* texture = makeQuadrantTexture(driver);
    ASSERT_NE(texture, nullptr);

    drawFrame(driver, texture);
    video::IImage* shot = driver->createScreenShot();
    ASSERT_NE(shot, nullptr);
    ASSERT_EQ(shot->getDimension(), core::dimension2d<s32>(kWidth, kHeight));
    for (const Probe& p : frameProbes())
    {
        const video::SColor c = shot->getPixel(static_cast<u32>(p.x), static_cast<u32>(p.y));
        EXPECT_TRUE(near(RGB{static_cast<int>(c.getRed()), static_cast<int>(c.getGreen()),
                             static_cast<int>(c.getBlue())},
                         p.colour))
            << "screenshot pixel (" << p.x << ", " << p.y << ")";
    }
    shot->drop();
    driver->swapBuffers();
}

TEST_F(SDLDeviceGL, GLObjectsAreReleasedWhileTheContextIsCurrent)
{
    WatchingFactory factory;
    g_releases = 0;
    Device = createDevice(video::EDT_OPENGL_ES, core::dimension2d<s32>(kWidth, kHeight), 16, false, false, false,
                          nullptr);
    ASSERT_NE(Device, nullptr);
    ASSERT_NE(makeQuadrantTexture(Device->getVideoDriver()), nullptr);

    Device->drop();
    Device = nullptr;
    EXPECT_EQ(g_releases, 1);
    EXPECT_TRUE(g_contextAtRelease);
    EXPECT_TRUE(g_sdlAtRelease);
    // Afterwards no context is left current and SDL is shut down.
    EXPECT_EQ(video::gl().eglGetCurrentContext(), EGL_NO_CONTEXT);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u);
}

TEST_F(SDLDeviceGL, PointerLeavingTheWindowDoesNotPauseTheGame)
{
    Device = createDevice(video::EDT_OPENGL_ES, core::dimension2d<s32>(kWidth, kHeight), 16, false, false, false,
                          nullptr);
    ASSERT_NE(Device, nullptr);
    EXPECT_TRUE(Device->run());
    testsupport::resetApplicationCalls();

    // Move the X pointer into the window and out of it again.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_GT(SDL_GetWMInfo(&info), 0);
    Display* display = info.info.x11.display;
    info.info.x11.lock_func();
    XWarpPointer(display, None, info.info.x11.window, 0, 0, 0, 0, 10, 10);
    XSync(display, False);
    // The screen's corner: the window sits away from it whatever the screen size.
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, 0, 0);
    XSync(display, False);
    info.info.x11.unlock_func();

    // SDL reports the pointer's comings and goings as activity events.
    SDL_PumpEvents();
    SDL_Event queued[32];
    const int count = SDL_PeepEvents(queued, 32, SDL_PEEKEVENT, SDL_ACTIVEEVENTMASK);
    bool mouseFocusChange = false;
    for (int i = 0; i < count; ++i)
        mouseFocusChange = mouseFocusChange || queued[i].active.state == SDL_APPMOUSEFOCUS;
    EXPECT_TRUE(mouseFocusChange);

    EXPECT_TRUE(Device->run());
    for (const std::string& call : testsupport::applicationCallTexts())
    {
        EXPECT_NE(call, "PauseGame()");
        EXPECT_NE(call, "ResumeGame()");
    }
}

} // namespace
