// testframe: the developer's test frame, a program of its own beside the
// game (the game ships without it): the engine's scene, 2D drawing and GUI
// over the OpenGL ES device (TestFrame.h), or with ROOKMERE_CITY a city
// folder played in the in-game state (CityFrame.cpp), with ROOKMERE_SWF a
// movie drawn over it. It prints the whole log. With ROOKMERE_SCREENSHOT
// it runs on the fixed clock (FixedClock.h), so that what a given frame
// shows is the same on any machine, and ends once the shot is written.
//
// The five functions the device calls from its event pump: the touches go
// to the frame (and to the menu drawn over the city), pause and resume are
// said.
#include "Console.h"
#include "FixedClock.h"
#include "MenuOverlay.h"
#include "TestFrame.h"

#include "States/MenuFontHooks.h"

#include "core/DuzAlloc.h"
#include "os/CLogger.h"
#include "os/os.h"

#include <cstdio>
#include <cstdlib>

using namespace duz;

void PauseGame()
{
    std::fputs("APP PAUSE\n", stderr);
}

void ResumeGame()
{
    std::fputs("APP RESUME\n", stderr);
}

void ButtonPress(u8 touchId, u16 x, u16 y)
{
    TestFrameButtonPress(touchId, x, y);
    MenuOverlay::touch(MenuOverlay::TOUCH_BEGAN, touchId, x, y);
}

void ButtonMoved(u8 touchId, u16 x, u16 y)
{
    TestFrameButtonMoved(touchId, x, y);
    MenuOverlay::touch(MenuOverlay::TOUCH_MOVED, touchId, x, y);
}

void ButtonRelease(u8 touchId, u16 x, u16 y)
{
    TestFrameButtonRelease(touchId, x, y);
    MenuOverlay::touch(MenuOverlay::TOUCH_ENDED, touchId, x, y);
}

int main(int argc, char**)
{
    if (argc > 1)
    {
        std::fputs("usage: testframe (ROOKMERE_CITY, ROOKMERE_SWF and ROOKMERE_SCREENSHOT in the environment)\n",
                   stderr);
        return 2;
    }
    CLogger* logger = DUZ_NEW CLogger(nullptr);
    os::Printer::Logger = logger;
    SetConsoleVerbose(true, logger);
    // Every movie finds its fonts through the game's chooser.
    InstallMenuFontLookup();

    const char* shot = std::getenv("ROOKMERE_SCREENSHOT");
    const bool fixed = shot && *shot;
    if (fixed)
        InstallFixedClock();
    const int status = RunTestFrame();
    if (fixed)
        RemoveFixedClock();

    if (os::Printer::Logger == logger)
        os::Printer::Logger = nullptr;
    logger->drop();
    return status;
}
