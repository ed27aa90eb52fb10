// The program's entry: it finds the resource folder (the executable's own),
// asks the engine for the device and hands the rest of the run to the game
// (start-up, the introductory movie, the main loop, the tear-down). The five
// functions the device calls from its event pump live here, outside the
// game library, because every test program brings its own.
//
// `rookmere --play FILE [--shots DIR]` plays a play-through script
// (PlayThrough.h). `--verbose`, anywhere, prints the whole log (Console.h).
// The engine's test frame is the developer's program tools/testframe.
#include "Console.h"
#include "PlayThrough.h"

#include "Core/Application.h"
#include "Core/Platform.h"
#include "Core/Point2D.h"
#include "Core/TouchScreenWin32.h"
#include "States/MenuFontHooks.h"

#include "core/DuzAlloc.h"
#include "device/CDuzDeviceSDL.h"
#include "os/CLogger.h"
#include "os/os.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace duz;

namespace
{

// Re-entry guards: a focus event raised from inside the pause or resume
// work is ignored.
bool isHandlePause = false;
bool isHandleResume = false;

// The window is held in landscape on the desktop (a phone's screen is
// 320 × 480 turned a quarter).
const s32 kWindowWidth = 480;
const s32 kWindowHeight = 320;

TouchScreenWin32* touchScreen()
{
    return Application::GetInstance()->getTouchScreen();
}

int runGame()
{
    std::string folder = ExecutableFolder("/proc/self/exe");
    if (folder.empty())
    {
        std::fputs("rookmere: cannot read /proc/self/exe; the current folder holds the resources\n", stderr);
        folder = "./";
    }
    SetResourcePath(folder.c_str());

    VedidozeDevice* device = createDevice(video::EDT_OPENGL_ES, core::dimension2d<s32>(kWindowWidth, kWindowHeight),
                                          16, false, false, false, nullptr);
    if (!device)
    {
        std::fprintf(stderr, "rookmere: could not open the window with an OpenGL ES context (resources in %s)\n",
                     _DUZ_REAL_RES_PATH_);
        return 1;
    }
    PrintStartLine(device, _DUZ_REAL_RES_PATH_);
    device->setWindowCaption(L"rookmere");
    return RunGame(device);
}

// rookmere --play FILE [--shots DIR]
int playThrough(int argc, char** argv)
{
    const bool shots = argc == 5 && std::strcmp(argv[3], "--shots") == 0;
    if (argc != 3 && !shots)
    {
        std::fputs("usage: rookmere --play FILE [--shots DIR]\n", stderr);
        return 2;
    }
    return RunPlayThrough(argv[2], shots ? argv[4] : nullptr);
}

} // namespace

void PauseGame()
{
    if (isHandlePause)
        return;
    if (ConsoleVerbose())
        std::fputs("APP PAUSE\n", stderr);
    isHandlePause = true;
    Application::GetInstance()->Pause();
    isHandlePause = false;
}

void ResumeGame()
{
    if (isHandleResume)
        return;
    if (ConsoleVerbose())
        std::fputs("APP RESUME\n", stderr);
    isHandleResume = true;
    Application::GetInstance()->Resume();
    isHandleResume = false;
}

void ButtonPress(u8 touchId, u16 x, u16 y)
{
    if (TouchScreenWin32* touches = touchScreen())
        touches->touchBegan(Point2D<short>(static_cast<short>(x), static_cast<short>(y)), touchId);
}

void ButtonMoved(u8 touchId, u16 x, u16 y)
{
    if (TouchScreenWin32* touches = touchScreen())
        touches->touchMoved(Point2D<short>(static_cast<short>(x), static_cast<short>(y)), touchId);
}

void ButtonRelease(u8 touchId, u16 x, u16 y)
{
    if (TouchScreenWin32* touches = touchScreen())
        touches->touchEnded(Point2D<short>(static_cast<short>(x), static_cast<short>(y)), touchId);
}

int main(int argc, char** argv)
{
    // Engine messages (a failed context, for one) are printed; the device
    // adopts this logger.
    CLogger* logger = DUZ_NEW CLogger(nullptr);
    os::Printer::Logger = logger;
    SetConsoleVerbose(ConsoleVerboseAsked(argc, argv), logger);

    // Every movie of the program finds its fonts through the game's chooser.
    InstallMenuFontLookup();

    int status = 0;
    if (argc > 1 && std::strcmp(argv[1], "--play") == 0)
        status = playThrough(argc, argv);
    else
        status = runGame();

    if (os::Printer::Logger == logger)
        os::Printer::Logger = nullptr;
    logger->drop();
    return status;
}
