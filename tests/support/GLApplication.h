// An application drawing on a real GL context, for the game's pixel tests
// (folders named "gl").
#pragma once

#include "video/CEGLContext.h"

namespace testsupport
{

//! Resets the process-wide state and makes an off-screen size x size context
//! and an Application whose device draws on it through the OpenGL ES driver,
//! with the game's file system set and no GUI or scene. Failures are fatal
//! test failures: wrap the call in ASSERT_NO_FATAL_FAILURE.
void openGLApplication(duz::video::CEGLContext& context, int size);

//! Releases the application, destroys the context and resets the
//! process-wide state.
void closeGLApplication(duz::video::CEGLContext& context);

//! Pixel (x, y), counted from the top row of a frame height rows tall, as
//! 0xRRGGBB.
duz::u32 readPixelRGB(int x, int y, int height);

} // namespace testsupport
