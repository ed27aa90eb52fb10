// The SDL device without a display: SDL's dummy video driver, the null video
// driver, events injected into SDL's queue.
#include "core/CProcessBufferHeap.h"
#include "core/DuzAlloc.h"
#include "device/CDuzDeviceSDL.h"
#include "device/CDuzFactory.h"
#include "gui/ICursorControl.h"
#include "gui/IGUIEnvironment.h"
#include "os/IOSOperator.h"
#include "os/ITimer.h"
#include "os/os.h"
#include "scene/ISceneManager.h"
#include "support/ApplicationCalls.h"
#include "support/CapturingLogger.h"
#include "video/CImage.h"
#include "video/CTextureManager.h"
#include "video/IVideoDriver.h"
#include "video/IVideoModeList.h"

#include <pdk_state.h>

#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using namespace duz;
using testsupport::applicationCallTexts;
using Strings = std::vector<std::string>;

const Strings kCreationPlatformCalls = {"PDL_SetOrientation(3)", "PDL_ScreenTimeoutEnable(0)",
                                        "PDL_NotifyMusicPlaying(1)", "PDL_BannerMessagesEnable(1)"};

// The test drives the clock and every sleep.
u32 g_now = 1000;
std::vector<u32> g_delays;

u32 fakeNow()
{
    return g_now;
}

void fakeDelay(u32 ms)
{
    g_delays.push_back(ms);
    g_now += ms;
}

// What the fake mode lister answers, and how often it was asked.
SDL_Rect g_modeRects[3];
SDL_Rect* g_modes[4];
SDL_Rect** g_modeAnswer = nullptr;
int g_listModesCalls = 0;
u32 g_listModesFlags = 0;

SDL_Rect** fakeListModes(SDL_PixelFormat*, u32 flags)
{
    ++g_listModesCalls;
    g_listModesFlags = flags;
    return g_modeAnswer;
}

// A device whose key table the test can read.
class KeyMapDevice : public CDuzDeviceSDL
{
public:
    using CDuzDeviceSDL::CDuzDeviceSDL;
    const core::array<SKeyMap>& keyMap() const { return KeyMap; }
};

class SDLDevice : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // No display and no sound card in tests: SDL's dummy drivers, so the
        // only events are the ones a test pushes.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        resetAll();
        g_now = 1000;
        g_delays.clear();
        g_listModesCalls = 0;
        os::Timer::setRealTimeSource(&fakeNow);
        CDuzDeviceSDL::setDelayFunction(&fakeDelay);
        CDuzDeviceSDL::setListModesFunction(&fakeListModes);
    }

    void TearDown() override
    {
        if (Device)
            Device->drop();
        Device = nullptr;
        resetAll();
        unsetenv("SDL_VIDEODRIVER");
    }

    static void resetAll()
    {
        CDuzFactory::reset();
        os::Timer::reset();
        resetProcessBufferHeap();
        CDuzDeviceSDL::setDelayFunction(nullptr);
        CDuzDeviceSDL::setListModesFunction(nullptr);
        pdk::reset();
        pdk::setEcho(false);
        testsupport::resetApplicationCalls();
    }

    static SVedidozeCreationParameters params(s32 driverType, void* windowId = nullptr,
                                              core::dimension2d<s32> size = core::dimension2d<s32>(320, 480))
    {
        SVedidozeCreationParameters p;
        p.DriverType = static_cast<video::E_DRIVER_TYPE>(driverType);
        p.WindowSize = size;
        p.WindowId = windowId;
        return p;
    }

    // A device with the null driver and no window; the platform and
    // application records start empty.
    void makeNullDevice(core::dimension2d<s32> size = core::dimension2d<s32>(320, 480))
    {
        Device = createDeviceEx(params(video::EDT_NULL, nullptr, size));
        ASSERT_NE(Device, nullptr);
        pdk::reset();
        testsupport::resetApplicationCalls();
    }

    static void push(const SDL_Event& e)
    {
        SDL_Event copy = e;
        ASSERT_EQ(SDL_PushEvent(&copy), 0);
    }

    static SDL_Event mouseEvent(Uint8 type, Uint8 which, Uint16 x, Uint16 y)
    {
        SDL_Event e;
        std::memset(&e, 0, sizeof(e));
        e.type = type;
        if (type == SDL_MOUSEMOTION)
        {
            e.motion.which = which;
            e.motion.state = SDL_BUTTON(SDL_BUTTON_LEFT);
            e.motion.x = x;
            e.motion.y = y;
        }
        else
        {
            e.button.which = which;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.x = x;
            e.button.y = y;
        }
        return e;
    }

    static SDL_Event activeEvent(Uint8 gain, Uint8 state)
    {
        SDL_Event e;
        std::memset(&e, 0, sizeof(e));
        e.type = SDL_ACTIVEEVENT;
        e.active.gain = gain;
        e.active.state = state;
        return e;
    }

    static SDL_Event simpleEvent(Uint8 type)
    {
        SDL_Event e;
        std::memset(&e, 0, sizeof(e));
        e.type = type;
        return e;
    }

    static int queuedEvents()
    {
        SDL_Event events[16];
        return SDL_PeepEvents(events, 16, SDL_PEEKEVENT, SDL_ALLEVENTS);
    }

    testsupport::CapturingLogger Log;
    VedidozeDevice* Device = nullptr;
};

TEST_F(SDLDevice, NullDeviceHasNoWindowAndMakesThePlatformCallsInOrder)
{
    Device = createDeviceEx(params(video::EDT_NULL));
    ASSERT_NE(Device, nullptr);

    EXPECT_EQ(pdk::state().calls, kCreationPlatformCalls);
    EXPECT_EQ(pdk::state().orientation, 3);
    EXPECT_EQ(pdk::state().screenTimeoutEnabled, 0);
    EXPECT_EQ(pdk::state().bannerMessagesEnabled, 1);

    ASSERT_NE(Device->getVideoDriver(), nullptr);
    EXPECT_EQ(Device->getVideoDriver()->getDriverType(), video::EDT_NULL);
    EXPECT_EQ(SDL_GetVideoSurface(), nullptr);
    EXPECT_NE(Device->getGUIEnvironment(), nullptr);
    EXPECT_NE(Device->getSceneManager(), nullptr);
    EXPECT_NE(Device->getCursorControl(), nullptr);
    EXPECT_EQ(Device->getColorFormat(), video::ECF_R5G6B5);
    EXPECT_TRUE(Device->isWindowActive());
    EXPECT_TRUE(Device->isWindowFocused());
    EXPECT_FALSE(Device->isWindowMinimized());

    // The version text names the window-manager record's SDL version.
    EXPECT_TRUE(Log.contains("SDL Version 1.2.13", ELL_INFORMATION));
    ASSERT_NE(Device->getOSOperator(), nullptr);
    EXPECT_STREQ(Device->getOSOperator()->getOperationSystemVersion(), L"SDL Version 1.2.13");
    EXPECT_TRUE(Device->run());
}

TEST_F(SDLDevice, DriverTypesTheDeviceCannotMakeGiveNoDevice)
{
    struct Case
    {
        s32 type;
        const char* message;
    };
    const Case cases[] = {
        {16, "This driver is not available in SDL."},
        {24, "This driver is not available in SDL."},
        {1, "Unable to create video driver of unknown type."},
        {8, "Unable to create video driver of unknown type."},
        {10, "Unable to create video driver of unknown type."},
        {-1, "Unable to create video driver of unknown type."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        Log.clear();
        VedidozeDevice* device = createDeviceEx(params(c.type));
        EXPECT_EQ(device, nullptr);
        EXPECT_TRUE(Log.contains(c.message, ELL_ERROR));
    }
}

TEST_F(SDLDevice, WithoutAnX11WindowTheGLESDriverGivesNoDevice)
{
    // SDL's dummy video opens a window EGL cannot draw into.
    Device = createDeviceEx(params(video::EDT_OPENGL_ES));
    EXPECT_EQ(Device, nullptr);
    EXPECT_TRUE(Log.contains("Could not create an OpenGL ES context on the window.", ELL_ERROR));
    EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u);
}

TEST_F(SDLDevice, AFailedSDLStartIsLoggedAndTheDeviceClosesAtOnce)
{
    setenv("SDL_VIDEODRIVER", "no-such-video-driver", 1);
    Device = createDeviceEx(params(video::EDT_NULL));
    ASSERT_NE(Device, nullptr);

    bool found = false;
    for (const auto& line : Log.lines())
        found = found || line.text.find("Unable to initialize SDL!") != std::string::npos;
    EXPECT_TRUE(found);
    // The platform is still told, and the device has its null driver.
    EXPECT_EQ(pdk::state().calls, kCreationPlatformCalls);
    EXPECT_NE(Device->getVideoDriver(), nullptr);
    EXPECT_FALSE(Device->run());
}

TEST_F(SDLDevice, AnXServerThatDoesNotAnswerIsWaitedForWithALineATryThenGivenUp)
{
    // A display no server serves: every try fails at once, and the delay hook
    // tells how long the device waited between them.
    const char* saved = std::getenv("DISPLAY");
    const std::string savedDisplay = saved ? saved : "";
    setenv("DISPLAY", ":4093", 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    Device = createDeviceEx(params(video::EDT_NULL));
    if (saved)
        setenv("DISPLAY", savedDisplay.c_str(), 1);
    else
        unsetenv("DISPLAY");

    u32 waited = 0;
    for (u32 ms : g_delays)
        waited += ms;
    EXPECT_EQ(waited, CDuzDeviceSDL::XServerWaitMs);
    ASSERT_FALSE(g_delays.empty());
    EXPECT_EQ(g_delays.front(), 10u);
    EXPECT_EQ(Log.count("X display :4093 does not answer yet; trying again in "), g_delays.size());
    EXPECT_TRUE(Log.contains("Could not connect to X display :4093 within 5000 ms.", ELL_ERROR));
    // SDL, asked for X11 regardless, says why it could not start.
    EXPECT_TRUE(Log.contains("Unable to initialize SDL!"));
}

TEST_F(SDLDevice, AskingForX11WithoutADisplaySaysSo)
{
    const char* saved = std::getenv("DISPLAY");
    const std::string savedDisplay = saved ? saved : "";
    unsetenv("DISPLAY");
    setenv("SDL_VIDEODRIVER", "x11", 1);
    Device = createDeviceEx(params(video::EDT_NULL));
    if (saved)
        setenv("DISPLAY", savedDisplay.c_str(), 1);

    EXPECT_TRUE(Log.contains("No X display to open a window on: DISPLAY is not set.", ELL_ERROR));
    EXPECT_TRUE(g_delays.empty());
}

TEST_F(SDLDevice, TouchesReachTheApplicationInLandscapeWithTheirTouchId)
{
    makeNullDevice();
    struct Case
    {
        Uint8 type;
        Uint8 which;
        Uint16 x, y;
        const char* call;
    };
    const Case cases[] = {
        {SDL_MOUSEBUTTONDOWN, 0, 0, 0, "ButtonPress(0, 0, 320)"},
        {SDL_MOUSEBUTTONDOWN, 1, 319, 479, "ButtonPress(1, 479, 1)"},
        {SDL_MOUSEMOTION, 2, 100, 200, "ButtonMoved(2, 200, 220)"},
        {SDL_MOUSEBUTTONUP, 3, 160, 240, "ButtonRelease(3, 240, 160)"},
        // 320 - x is taken in 16 bits: a point right of the portrait screen
        // wraps rather than going negative.
        {SDL_MOUSEMOTION, 0, 321, 5, "ButtonMoved(0, 5, 65535)"},
    };
    Strings expected;
    for (const Case& c : cases)
    {
        push(mouseEvent(c.type, c.which, c.x, c.y));
        expected.push_back(c.call);
    }

    EXPECT_TRUE(Device->run());
    EXPECT_EQ(applicationCallTexts(), expected);
    EXPECT_EQ(queuedEvents(), 0);
    // Touches reach the application only; the platform hears nothing.
    EXPECT_TRUE(pdk::state().calls.empty());
}

TEST_F(SDLDevice, APointerMovedWithoutItsButtonTouchesNothing)
{
    // A press and a drag, then the pointer drifting across the window with
    // the button up (as after closing a dialog): no finger moves. Passed on as a move, a
    // drift of more than 160 pixels from the tap began a touch that no
    // button had made, and touch look turned the view until the next click.
    makeNullDevice(core::dimension2d<s32>(480, 320));
    push(mouseEvent(SDL_MOUSEBUTTONDOWN, 0, 64, 126));
    SDL_Event drag = mouseEvent(SDL_MOUSEMOTION, 0, 70, 126);
    push(drag);
    SDL_Event hover = mouseEvent(SDL_MOUSEMOTION, 0, 400, 150);
    hover.motion.state = 0;
    push(hover);
    EXPECT_TRUE(Device->run());
    EXPECT_EQ(applicationCallTexts(), (Strings{"ButtonPress(0, 64, 126)", "ButtonMoved(0, 70, 126)"}));
}

TEST_F(SDLDevice, TouchesOnALandscapeScreenLandWhereTheyPoint)
{
    makeNullDevice(core::dimension2d<s32>(480, 320));
    struct Case
    {
        Uint8 type;
        Uint16 x, y;
        const char* call;
    };
    const Case cases[] = {
        {SDL_MOUSEBUTTONDOWN, 400, 50, "ButtonPress(0, 400, 50)"},
        {SDL_MOUSEMOTION, 479, 319, "ButtonMoved(0, 479, 319)"},
        {SDL_MOUSEBUTTONUP, 0, 0, "ButtonRelease(0, 0, 0)"},
    };
    Strings expected;
    for (const Case& c : cases)
    {
        push(mouseEvent(c.type, 0, c.x, c.y));
        expected.push_back(c.call);
    }
    // The release of a touch pressed in the same pump comes with the next.
    EXPECT_TRUE(Device->run());
    EXPECT_TRUE(Device->run());
    EXPECT_EQ(applicationCallTexts(), expected);
}

// The game reads its touches once a frame: a press and its release in one
// pump are a tap, so the press is handed over alone and the release (with
// whatever was queued behind it, in order) at the start of the next pump.
TEST_F(SDLDevice, APressAndReleaseInOnePumpReachTheGameInTwoFrames)
{
    makeNullDevice(core::dimension2d<s32>(480, 320));
    push(mouseEvent(SDL_MOUSEBUTTONDOWN, 0, 10, 20));
    push(mouseEvent(SDL_MOUSEBUTTONUP, 0, 11, 21));
    push(mouseEvent(SDL_MOUSEMOTION, 0, 12, 22));
    EXPECT_TRUE(Device->run());
    EXPECT_EQ(applicationCallTexts(), Strings{"ButtonPress(0, 10, 20)"});
    EXPECT_EQ(queuedEvents(), 1) << "what follows the release waits behind it";
    EXPECT_TRUE(Device->run());
    EXPECT_EQ(applicationCallTexts(),
              (Strings{"ButtonPress(0, 10, 20)", "ButtonRelease(0, 11, 21)", "ButtonMoved(0, 12, 22)"}));

    // A release of a touch pressed in an earlier pump is not held.
    testsupport::resetApplicationCalls();
    push(mouseEvent(SDL_MOUSEBUTTONDOWN, 1, 30, 40));
    EXPECT_TRUE(Device->run());
    push(mouseEvent(SDL_MOUSEBUTTONUP, 1, 30, 40));
    push(mouseEvent(SDL_MOUSEBUTTONDOWN, 1, 50, 60));
    EXPECT_TRUE(Device->run());
    EXPECT_EQ(applicationCallTexts(),
              (Strings{"ButtonPress(1, 30, 40)", "ButtonRelease(1, 30, 40)", "ButtonPress(1, 50, 60)"}));
    EXPECT_EQ(queuedEvents(), 0);
}

TEST_F(SDLDevice, FocusChangesNotifyTheMusicThenPauseOrResume)
{
    makeNullDevice();
    struct Case
    {
        Uint8 gain;
        Uint8 state;
        const char* call; // null: the event is consumed without effect
    };
    const Case cases[] = {
        {0, SDL_APPINPUTFOCUS, "PauseGame()"},
        {1, SDL_APPINPUTFOCUS, "ResumeGame()"},
        {0, SDL_APPACTIVE, "PauseGame()"},
        {1, SDL_APPACTIVE, "ResumeGame()"},
        {0, SDL_APPACTIVE | SDL_APPINPUTFOCUS | SDL_APPMOUSEFOCUS, "PauseGame()"},
        // The pointer leaving or entering the window is no interruption.
        {0, SDL_APPMOUSEFOCUS, nullptr},
        {1, SDL_APPMOUSEFOCUS, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string("gain ") + std::to_string(c.gain) + " state " + std::to_string(c.state));
        pdk::reset();
        testsupport::resetApplicationCalls();

        push(activeEvent(c.gain, c.state));
        EXPECT_TRUE(Device->run());
        EXPECT_EQ(queuedEvents(), 0);

        if (!c.call)
        {
            EXPECT_TRUE(applicationCallTexts().empty());
            EXPECT_TRUE(pdk::state().calls.empty());
            continue;
        }
        EXPECT_EQ(pdk::state().calls, Strings{"PDL_NotifyMusicPlaying(1)"});
        ASSERT_EQ(applicationCallTexts(), Strings{c.call});
        // The music notice comes first.
        EXPECT_EQ(testsupport::applicationCalls()[0].platformCallsBefore, 1u);
        // The device's own focus fields do not follow the events.
        EXPECT_TRUE(Device->isWindowActive());
        EXPECT_TRUE(Device->isWindowFocused());
        EXPECT_FALSE(Device->isWindowMinimized());
    }
}

TEST_F(SDLDevice, QuitIsStickyAndLeavesLaterEventsQueued)
{
    makeNullDevice();
    push(mouseEvent(SDL_MOUSEBUTTONDOWN, 0, 10, 10));
    push(simpleEvent(SDL_QUIT));
    push(mouseEvent(SDL_MOUSEBUTTONUP, 0, 10, 10));

    EXPECT_FALSE(Device->run());
    EXPECT_EQ(applicationCallTexts(), Strings{"ButtonPress(0, 10, 310)"});
    EXPECT_EQ(queuedEvents(), 1);

    // From now on run polls nothing.
    EXPECT_FALSE(Device->run());
    EXPECT_FALSE(Device->run());
    EXPECT_EQ(queuedEvents(), 1);
    EXPECT_EQ(applicationCallTexts().size(), 1u);
}

TEST_F(SDLDevice, CloseDeviceStopsTheLoopWithoutReadingEvents)
{
    makeNullDevice();
    push(mouseEvent(SDL_MOUSEMOTION, 0, 1, 1));
    Device->closeDevice();
    EXPECT_FALSE(Device->run());
    EXPECT_EQ(queuedEvents(), 1);
    EXPECT_TRUE(applicationCallTexts().empty());
}

namespace
{
// Notes every engine event the device posts and absorbs none, so the GUI
// and the scene still see them.
class KeyJournal : public IEventReceiver
{
public:
    bool OnEvent(const SEvent& e) override
    {
        if (e.EventType != EET_KEY_INPUT_EVENT)
        {
            Seen.push_back("type " + std::to_string(static_cast<int>(e.EventType)));
            return false;
        }
        const SEvent::SKeyInput& k = e.KeyInput;
        Seen.push_back(std::to_string(static_cast<int>(k.Char)) + " " + std::to_string(k.Key) + " " +
                       (k.PressedDown ? "down" : "up") + (k.Shift ? " shift" : "") + (k.Control ? " control" : ""));
        return false;
    }
    Strings Seen;
};
} // namespace

TEST_F(SDLDevice, KeysReachTheReceiverAsEngineKeyEvents)
{
    makeNullDevice();
    KeyJournal journal;
    Device->setEventReceiver(&journal);
    struct Case
    {
        Uint8 type;
        SDLKey sym;
        Uint16 unicode;
        SDLMod mod;
        const char* seen;
    };
    const Case cases[] = {
        {SDL_KEYDOWN, SDLK_b, 'b', KMOD_NONE, "98 66 down"},
        {SDL_KEYUP, SDLK_b, 0, KMOD_NONE, "0 66 up"},
        {SDL_KEYDOWN, SDLK_b, 'B', KMOD_LSHIFT, "66 66 down shift"},
        {SDL_KEYDOWN, SDLK_c, 3, KMOD_RCTRL, "3 67 down control"},
        {SDL_KEYDOWN, SDLK_ESCAPE, 27, KMOD_NONE, "27 27 down"},
        {SDL_KEYDOWN, SDLK_UP, 0, KMOD_NONE, "0 38 down"},
        {SDL_KEYUP, SDLK_F15, 0, KMOD_NONE, "0 126 up"},
        // A key the table does not know has no key code.
        {SDL_KEYDOWN, SDLK_WORLD_5, 0xE9, KMOD_NONE, "233 0 down"},
    };
    Strings expected;
    for (const Case& c : cases)
    {
        SDL_Event key = simpleEvent(c.type);
        key.key.state = c.type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        key.key.keysym.sym = c.sym;
        key.key.keysym.unicode = c.unicode;
        key.key.keysym.mod = c.mod;
        push(key);
        expected.push_back(c.seen);
    }
    EXPECT_TRUE(Device->run());
    EXPECT_EQ(journal.Seen, expected);
    EXPECT_EQ(queuedEvents(), 0);
    // Keys are no touches and no interruption.
    EXPECT_TRUE(applicationCallTexts().empty());
    EXPECT_TRUE(pdk::state().calls.empty());
    Device->setEventReceiver(nullptr);
}

TEST_F(SDLDevice, OtherEventsAreConsumedWithoutEffect)
{
    makeNullDevice();
    KeyJournal journal;
    Device->setEventReceiver(&journal);
    SDL_Event axis = simpleEvent(SDL_JOYAXISMOTION);
    axis.jaxis.axis = 1;
    axis.jaxis.value = 12000;
    push(axis);
    push(simpleEvent(SDL_JOYBUTTONDOWN));
    SDL_Event resize = simpleEvent(SDL_VIDEORESIZE);
    resize.resize.w = 640;
    resize.resize.h = 480;
    push(resize);
    push(simpleEvent(SDL_VIDEOEXPOSE));
    SDL_Event user = simpleEvent(SDL_USEREVENT);
    user.user.code = 0xE000;
    push(user);

    EXPECT_TRUE(Device->run());
    EXPECT_EQ(queuedEvents(), 0);
    EXPECT_TRUE(applicationCallTexts().empty());
    EXPECT_TRUE(pdk::state().calls.empty());
    EXPECT_TRUE(journal.Seen.empty());
    EXPECT_TRUE(Device->run());
    Device->setEventReceiver(nullptr);
}

TEST_F(SDLDevice, RunTakesTheFramesTime)
{
    makeNullDevice();
    const u32 before = os::Timer::getTime();
    const u32 ticks = os::Timer::getTickCount();
    g_now += 40;
    EXPECT_TRUE(Device->run());
    EXPECT_EQ(os::Timer::getTime(), before + 40);
    EXPECT_EQ(os::Timer::getTickCount(), ticks + 1);
}

TEST_F(SDLDevice, SleepCanHoldTheVirtualClock)
{
    makeNullDevice();
    Device->run();
    const u32 start = os::Timer::getTime();

    // Paused: the sleep does not count as game time.
    Device->sleep(5, true);
    EXPECT_EQ(g_delays, std::vector<u32>{5});
    Device->run();
    EXPECT_EQ(os::Timer::getTime(), start);
    EXPECT_FALSE(Device->getTimer()->isStopped());

    // Not paused: it does.
    Device->sleep(7, false);
    Device->run();
    EXPECT_EQ(os::Timer::getTime(), start + 7);

    // A timer stopped by someone else stays stopped.
    Device->getTimer()->stop();
    Device->sleep(3, true);
    EXPECT_TRUE(Device->getTimer()->isStopped());
    Device->getTimer()->start();

    Device->yield();
    EXPECT_EQ(g_delays, (std::vector<u32>{5, 7, 3, 0}));
}

TEST_F(SDLDevice, VideoModesAreAskedForUntilSomeAreFound)
{
    makeNullDevice();
    const SDL_VideoInfo* vi = SDL_GetVideoInfo();
    ASSERT_NE(vi, nullptr);
    const s32 depth = vi->vfmt->BitsPerPixel;

    // No answer: the list stays empty and SDL is asked again next time.
    g_modeAnswer = nullptr;
    EXPECT_EQ(Device->getVideoModeList()->getVideoModeCount(), 0);
    // Any mode: logged, still empty.
    g_modeAnswer = reinterpret_cast<SDL_Rect**>(-1);
    Log.clear();
    EXPECT_EQ(Device->getVideoModeList()->getVideoModeCount(), 0);
    EXPECT_TRUE(Log.contains("All modes available.\n", ELL_INFORMATION));
    EXPECT_EQ(g_listModesCalls, 2);
    // The device's video-mode flags: double-buffered without a GL context.
    EXPECT_EQ(g_listModesFlags, static_cast<u32>(SDL_DOUBLEBUF));

    g_modeRects[0] = SDL_Rect{0, 0, 800, 600};
    g_modeRects[1] = SDL_Rect{0, 0, 320, 480};
    g_modeRects[2] = SDL_Rect{0, 0, 320, 480};
    g_modes[0] = &g_modeRects[0];
    g_modes[1] = &g_modeRects[1];
    g_modes[2] = &g_modeRects[2];
    g_modes[3] = nullptr;
    g_modeAnswer = g_modes;
    video::IVideoModeList* list = Device->getVideoModeList();
    ASSERT_EQ(list->getVideoModeCount(), 2);
    EXPECT_EQ(list->getVideoModeResolution(0), core::dimension2d<s32>(320, 480));
    EXPECT_EQ(list->getVideoModeResolution(1), core::dimension2d<s32>(800, 600));
    EXPECT_EQ(list->getVideoModeDepth(0), depth);

    EXPECT_EQ(Device->getVideoModeList(), list);
    EXPECT_EQ(g_listModesCalls, 3);
}

TEST_F(SDLDevice, ColourFormatFollowsTheScreenSurface)
{
    struct Case
    {
        int bits;
        Uint32 r, g, b, a;
        video::ECOLOR_FORMAT expected;
    };
    const Case cases[] = {
        {16, 0x7C00, 0x03E0, 0x001F, 0x8000, video::ECF_A1R5G5B5},
        {16, 0xF800, 0x07E0, 0x001F, 0, video::ECF_R5G6B5},
        {32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000, video::ECF_A8R8G8B8},
        {32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0, video::ECF_R8G8B8},
        {24, 0xFF0000, 0x00FF00, 0x0000FF, 0, video::ECF_R8G8B8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bits);
        SDL_Surface* surface = SDL_CreateRGBSurface(SDL_SWSURFACE, 8, 8, c.bits, c.r, c.g, c.b, c.a);
        ASSERT_NE(surface, nullptr);
        VedidozeDevice* device = createDeviceEx(params(video::EDT_NULL, surface));
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->getColorFormat(), c.expected);
        device->drop();
        // The device did not open this surface, so it is still ours to free.
        EXPECT_EQ(surface->w, 8);
        SDL_FreeSurface(surface);
    }
}

TEST_F(SDLDevice, PresentBlitsAnImageToTheScreenSurface)
{
    SDL_Surface* screen = SDL_CreateRGBSurface(SDL_SWSURFACE, 4, 2, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0);
    ASSERT_NE(screen, nullptr);
    SDL_FillRect(screen, nullptr, 0);
    CDuzDeviceSDL* device = DUZ_NEW CDuzDeviceSDL(params(video::EDT_NULL, screen));
    Device = device;

    video::CImage* image = DUZ_NEW video::CImage(video::ECF_A8R8G8B8, core::dimension2d<s32>(4, 2));
    const video::SColor colours[8] = {
        video::SColor(255, 255, 0, 0),   video::SColor(255, 0, 255, 0),  video::SColor(255, 0, 0, 255),
        video::SColor(255, 255, 255, 0), video::SColor(255, 0, 255, 255), video::SColor(255, 255, 0, 255),
        video::SColor(255, 10, 20, 30),  video::SColor(255, 40, 50, 60)};
    for (u32 i = 0; i < 8; ++i)
        image->setPixel(i % 4, i / 4, colours[i]);

    auto screenPixel = [&](int x, int y) {
        const Uint32* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(screen->pixels) + y * screen->pitch);
        return row[x] & 0x00FFFFFF;
    };
    auto rgb = [](const video::SColor& c) {
        return (static_cast<Uint32>(c.getRed()) << 16) | (static_cast<Uint32>(c.getGreen()) << 8) | c.getBlue();
    };

    EXPECT_TRUE(device->present(image));
    for (u32 i = 0; i < 8; ++i)
        EXPECT_EQ(screenPixel(i % 4, i / 4), rgb(colours[i])) << "pixel " << i;

    // From a source rectangle: its corner lands at the screen's origin.
    SDL_FillRect(screen, nullptr, 0);
    core::rect<s32> source(2, 1, 4, 2);
    EXPECT_TRUE(device->present(image, nullptr, &source));
    EXPECT_EQ(screenPixel(0, 0), rgb(colours[6]));
    EXPECT_EQ(screenPixel(1, 0), rgb(colours[7]));
    EXPECT_EQ(screenPixel(2, 0), 0u);
    EXPECT_EQ(screenPixel(0, 1), 0u);

    image->drop();
    Device->drop();
    Device = nullptr;
    SDL_FreeSurface(screen);
}

TEST_F(SDLDevice, CursorControlWarpsThePointerAndReportsTheDevicesPosition)
{
    // A window (SDL's dummy one) so that the pointer can be warped; the
    // device has no driver for this type, so it is made directly.
    CDuzDeviceSDL* device = DUZ_NEW CDuzDeviceSDL(params(1));
    Device = device;
    ASSERT_NE(SDL_GetVideoSurface(), nullptr);
    testsupport::resetApplicationCalls();
    gui::ICursorControl* cursor = device->getCursorControl();
    ASSERT_NE(cursor, nullptr);

    EXPECT_TRUE(cursor->isVisible());
    cursor->setVisible(false);
    EXPECT_FALSE(cursor->isVisible());
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    cursor->setVisible(true);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);

    // Fractions of the 320 x 480 window. With no button down the warped
    // pointer is no finger: the application hears no move.
    cursor->setPosition(0.5f, 0.25f);
    cursor->setPosition(core::position2d<s32>(10, 20));
    EXPECT_TRUE(device->run());
    EXPECT_EQ(applicationCallTexts(), Strings{});

    // Nothing in the device follows the pointer: its position stays at the origin.
    EXPECT_EQ(cursor->getPosition(), core::position2d<s32>(0, 0));
    EXPECT_EQ(cursor->getRelativePosition(), core::position2d<f32>(0.f, 0.f));
    cursor->setReferenceRect(nullptr);
}

TEST_F(SDLDevice, WindowCaptionKeepsTheLowByteOfEachCharacter)
{
    CDuzDeviceSDL* device = DUZ_NEW CDuzDeviceSDL(params(1));
    Device = device;
    device->setWindowCaption(L"Rook\x0141mere");
    char* title = nullptr;
    char* icon = nullptr;
    SDL_WM_GetCaption(&title, &icon);
    ASSERT_NE(title, nullptr);
    ASSERT_NE(icon, nullptr);
    EXPECT_STREQ(title, "RookAmere");
    EXPECT_STREQ(icon, "RookAmere");
}

TEST_F(SDLDevice, KeyTableIsSortedBySDLSymbol)
{
    KeyMapDevice* device = DUZ_NEW KeyMapDevice(params(video::EDT_NULL));
    Device = device;
    const core::array<CDuzDeviceSDL::SKeyMap>& map = device->keyMap();
    ASSERT_EQ(map.size(), 102u);
    for (u32 i = 1; i < map.size(); ++i)
        EXPECT_LE(map[i - 1].SDLKey, map[i].SDLKey) << "entry " << i;

    auto codesOf = [&](s32 sym) {
        std::vector<s32> codes;
        for (u32 i = 0; i < map.size(); ++i)
            if (map[i].SDLKey == sym)
                codes.push_back(map[i].Win32Key);
        std::sort(codes.begin(), codes.end());
        return codes;
    };
    const std::pair<s32, s32> samples[] = {
        {SDLK_BACKSPACE, 8}, {SDLK_CAPSLOCK, 20}, {SDLK_PAGEUP, 33}, {SDLK_DELETE, 46}, {SDLK_0, 48},
        {SDLK_9, 57},        {SDLK_a, 65},        {SDLK_z, 90},      {SDLK_POWER, 95},  {SDLK_KP0, 96},
        {SDLK_KP_MINUS, 109}, {SDLK_KP_DIVIDE, 111}, {SDLK_F1, 112}, {SDLK_F15, 126},   {SDLK_SCROLLOCK, 145},
        {SDLK_RSHIFT, 161},  {SDLK_RALT, 165},    {SDLK_PLUS, 187},  {SDLK_PERIOD, 190}};
    for (const auto& s : samples)
        EXPECT_EQ(codesOf(s.first), std::vector<s32>{s.second}) << "symbol " << s.first;
    EXPECT_EQ(codesOf(SDLK_PRINT), (std::vector<s32>{42, 44}));
}

// A texture manager that notes, when the driver destroys it, whether SDL was
// still running: GL objects must go before SDL does.
bool g_sdlUpAtTextureRelease = false;
int g_textureManagersReleased = 0;

class WatchingTextureManager : public video::CTextureManager
{
public:
    using video::CTextureManager::CTextureManager;
    ~WatchingTextureManager() override
    {
        g_sdlUpAtTextureRelease = SDL_WasInit(SDL_INIT_VIDEO) != 0;
        ++g_textureManagersReleased;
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

TEST_F(SDLDevice, TheDriverIsReleasedBeforeSDLShutsDown)
{
    WatchingFactory factory;
    g_textureManagersReleased = 0;
    VedidozeDevice* device = createDeviceEx(params(video::EDT_NULL));
    ASSERT_NE(device, nullptr);
    EXPECT_NE(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    device->drop();
    EXPECT_EQ(g_textureManagersReleased, 1);
    EXPECT_TRUE(g_sdlUpAtTextureRelease);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u);
}

} // namespace
