// The engine's test frame, `rookmere --test-frame`: a scene, 2D drawing and
// GUI over the OpenGL ES device, taking the touches while it runs.
#pragma once

#include "core/duzTypes.h"

//! Opens the device and shows the test frame until its window is closed
//! (or, with ROOKMERE_SCREENSHOT set, until the screenshot is written);
//! returns the exit status.
int RunTestFrame();

// The touches of the device while the test frame runs.
void TestFrameButtonPress(duz::u8 touchId, duz::u16 x, duz::u16 y);
void TestFrameButtonMoved(duz::u8 touchId, duz::u16 x, duz::u16 y);
void TestFrameButtonRelease(duz::u8 touchId, duz::u16 x, duz::u16 y);
