// An application drawing on a real GL context, for the game's pixel tests
// (folders named "gl").
#pragma once

#include "video/CEGLContext.h"

namespace duz
{
class CDuzFactory;
} // namespace duz

namespace testsupport
{

//! How openGLApplication makes its device.
struct GLApplicationOptions
{
    //! The device makes a GUI environment and a scene manager.
    bool guiAndScene = false;
    //! The factory the device makes them with (the engine's when null).
    duz::CDuzFactory* factory = nullptr;
    //! The application gets the game's file system.
    bool fileSystem = true;
};

//! Resets the process-wide state and makes an off-screen width x height
//! context and an Application whose device draws on it through the OpenGL
//! ES driver. Failures are fatal test failures: wrap the call in
//! ASSERT_NO_FATAL_FAILURE.
void openGLApplication(duz::video::CEGLContext& context, int width, int height,
                       const GLApplicationOptions& options = GLApplicationOptions());

//! Releases the application, destroys the context and resets the
//! process-wide state.
void closeGLApplication(duz::video::CEGLContext& context);

//! Pixel (x, y), counted from the top row of a frame height rows tall, as
//! 0xRRGGBB.
duz::u32 readPixelRGB(int x, int y, int height);

} // namespace testsupport
