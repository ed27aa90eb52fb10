// The engine's test frame, `testframe`: a scene, 2D drawing and
// GUI over the OpenGL ES device, taking the touches while it runs.
#pragma once

#include "core/duzTypes.h"

namespace duz
{
namespace gui
{
class IGUIEnvironment;
}
namespace scene
{
class ISceneManager;
}
} // namespace duz

//! Opens the device and shows the test frame until its window is closed
//! (or, with ROOKMERE_SCREENSHOT set, until the screenshot is written);
//! returns the exit status.
int RunTestFrame();

//! The test frame's city (ROOKMERE_CITY): the city parts of the folder
//! compiled and drawn under the sky box, with tracers on the F key.
int RunCityFrame(const char* folder);
//! Where the touches go: the GUI first, then the scene (a drag turns its
//! camera). Null for either leaves it out.
void SetTestFrameScene(duz::scene::ISceneManager* scene, duz::gui::IGUIEnvironment* gui);

// The touches of the device while the test frame runs.
void TestFrameButtonPress(duz::u8 touchId, duz::u16 x, duz::u16 y);
void TestFrameButtonMoved(duz::u8 touchId, duz::u16 x, duz::u16 y);
void TestFrameButtonRelease(duz::u8 touchId, duz::u16 x, duz::u16 y);
