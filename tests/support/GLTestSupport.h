// Support for tests that make real GL contexts (folders named "gl").
#pragma once

#include "video/CEGLContext.h"
#include "video/IVideoDriver.h"

#include <gtest/gtest.h>

#include <vector>

namespace duz
{
namespace scene
{
class CCameraSceneNode;
class CSceneManager;
} // namespace scene
} // namespace duz

namespace testsupport
{

//! Keeps one EGL display initialised for the rest of the process, so Mesa's
//! driver stays loaded while tests make and destroy their contexts. Each
//! unload of the software driver leaks a little of its compiler's memory, and
//! once unloaded its code can no longer be named in leak reports; keeping it
//! loaded also spares reloading it for every context. Call it from the
//! SetUp of every fixture that makes a context; calls after the first do
//! nothing. Returns false when no display can be initialised.
bool holdGLDriver();

//! Makes the scratch heap a device makes and an off-screen width x height
//! context on the held display; false when either fails. For callers outside
//! a test (benchmarks); tests use openOffscreenGLDriver.
bool openOffscreenGLContext(duz::video::CEGLContext& context, int width, int height);

//! The OpenGL ES driver for a width x height surface on the current context,
//! or null.
duz::video::IVideoDriver* createOffscreenGLESDriver(int width, int height);

//! Counts every glDrawElements and glDrawArrays call from now on, through a
//! copy of the current GL function table; call after making the context and
//! before making the driver.
void countGLDraws();

//! The draw calls counted since countGLDraws.
duz::u64 countedGLDraws();

//! Resets the process-wide state, makes an off-screen width x height context
//! and the OpenGL ES driver on it into driver. Failures are fatal test
//! failures: wrap the call in ASSERT_NO_FATAL_FAILURE.
void openOffscreenGLDriver(duz::video::CEGLContext& context, int width, int height,
                           duz::video::IVideoDriver*& driver);

//! Drops driver, destroys the context and resets the process-wide state.
void closeOffscreenGLDriver(duz::video::CEGLContext& context, duz::video::IVideoDriver* driver);

//! The current width x height frame as RGBA bytes, bottom row first.
std::vector<duz::u8> readOffscreenPixels(int width, int height);

//! Base of fixtures that draw a scene on an off-screen Mesa context: the
//! OpenGL ES driver and a scene manager on a width x height surface, with an
//! active camera at the origin looking down +z. Call openScene from SetUp;
//! TearDown releases everything and resets the process-wide state.
class OffscreenSceneTest : public ::testing::Test
{
protected:
    void openScene(int width, int height);
    void TearDown() override;

    //! Draws a frame cleared to black (clearFlags as clearBuffers takes them)
    //! and reads it back into pixels.
    void drawFrame(duz::s32 clearFlags = 1);

    //! Channel c of pixel (x, y) counted from the top left.
    duz::u32 channel(int x, int y, int c) const
    {
        return pixels[((sceneHeight - 1 - y) * sceneWidth + x) * 4 + c];
    }
    //! Whether the red channel of pixel (x, y), from the top left, is set.
    bool lit(int x, int y) const { return channel(x, y, 0) != 0; }

    duz::video::CEGLContext context;
    duz::video::IVideoDriver* driver = nullptr;
    duz::scene::CSceneManager* manager = nullptr;
    duz::scene::CCameraSceneNode* camera = nullptr;
    std::vector<duz::u8> pixels;
    int sceneWidth = 0;
    int sceneHeight = 0;
};

} // namespace testsupport
