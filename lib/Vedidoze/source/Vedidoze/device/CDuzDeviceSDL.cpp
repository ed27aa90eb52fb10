#include "device/CDuzDeviceSDL.h"

#include "core/DuzAlloc.h"
#include "core/string.h"
#include "device/IEventReceiver.h"
#include "os/COSOperator.h"
#include "os/ITimer.h"
#include "os/os.h"
#include "video/CEGLContext.h"
#include "video/CNullDriver.h"
#include "video/COpenGLESDriver.h"
#include "video/IImage.h"

#include <pdl.h>

#include <SDL/SDL.h>
// Last: the window-manager header brings in X11's macros.
#include <SDL/SDL_syswm.h>
// X11 names two of its event types like two of the application's functions.
#undef ButtonPress
#undef ButtonRelease

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace duz
{

namespace
{

// The flags SDL is started with: audio, video, joystick, no parachute.
const Uint32 kSDLInitFlags = SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_NOPARACHUTE;

// The portrait screen is 320 pixels wide; its x axis, reversed, is the
// landscape y axis.
const u16 kPortraitWidth = 320;

// Depth-buffer bits of the GL ES surface, as the platform's 16-bit surface has.
const u8 kDepthBits = 16;

void sdlDelay(u32 ms)
{
    SDL_Delay(ms);
}

SDL_Rect** sdlListModes(SDL_PixelFormat* format, u32 flags)
{
    return SDL_ListModes(format, flags);
}

CDuzDeviceSDL::DelayFunction g_delay = &sdlDelay;
CDuzDeviceSDL::ListModesFunction g_listModes = &sdlListModes;

// The touch point the game reads. A portrait screen (taller than wide) is
// held in landscape, so its point turns: x becomes y, y becomes 320 - x (in
// 16 bits, as the touch screen counts). A landscape screen is already the
// game's view: the point stays where it was clicked.
inline void sdlTouchPoint(bool portrait, u16 screenX, u16 screenY, u16& x, u16& y)
{
    if (portrait)
    {
        x = screenY;
        y = static_cast<u16>(kPortraitWidth - screenX);
    }
    else
    {
        x = screenX;
        y = screenY;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// session

CSDLDeviceSession::~CSDLDeviceSession()
{
    if (GLContext)
    {
        GLContext->destroy();
        delete GLContext;
        GLContext = nullptr;
    }
    // SDL keeps its own screen surface; freeing it is harmless.
    if (Screen && OwnsScreen)
        SDL_FreeSurface(Screen);
    Screen = nullptr;
    SDL_Quit();
    // Only once SDL has let go of the server.
    if (XServerHold)
    {
        XCloseDisplay(XServerHold);
        XServerHold = nullptr;
    }
}

// ---------------------------------------------------------------------------
// device

CDuzDeviceSDL::CDuzDeviceSDL(const SVedidozeCreationParameters& param)
    : CDuzDeviceStub(param), SDL_Flags(0), MouseX(0), MouseY(0), Width(static_cast<u32>(param.WindowSize.Width)),
      Height(static_cast<u32>(param.WindowSize.Height)), Close(false), Resizable(false), WindowHasFocus(true),
      WindowMinimized(false)
{
    Screen = static_cast<SDL_Surface*>(CreationParams.WindowId);
    OwnsScreen = Screen == nullptr;

    // The GL ES context is made on an X11 window: unless told otherwise, SDL
    // is asked for X11 rather than falling back to a back end (a text
    // terminal) that cannot carry one.
    if (CreationParams.DriverType == video::EDT_OPENGL_ES)
        setenv("SDL_VIDEODRIVER", "x11", 0);

    holdXServer();

    if (SDL_Init(kSDLInitFlags) < 0)
    {
        os::Printer::log("Unable to initialize SDL!", SDL_GetError(), ELL_INFORMATION);
        Close = true;
    }
    std::atexit(SDL_Quit);

    SDL_SysWMinfo info;
    info.version.major = 1;
    info.version.minor = 2;
    info.version.patch = 13;
    SDL_GetWMInfo(&info);

    core::stringc sdlversion = "SDL Version ";
    sdlversion += static_cast<u32>(info.version.major);
    sdlversion += ".";
    sdlversion += static_cast<u32>(info.version.minor);
    sdlversion += ".";
    sdlversion += static_cast<u32>(info.version.patch);

    Operator = DUZ_NEW COSOperator(sdlversion.c_str());
    os::Printer::log(sdlversion.c_str(), ELL_INFORMATION);

    createKeyMap();
    // Key events carry the character typed.
    SDL_EnableUNICODE(1);

    // The game is held in landscape, keeps the screen lit, plays its own
    // music and lets the platform's banners through.
    PDL_SetOrientation(PDL_ORIENTATION_270);
    PDL_ScreenTimeoutEnable(0);
    PDL_NotifyMusicPlaying(1);
    PDL_BannerMessagesEnable(1);

    if (CreationParams.Fullscreen)
        SDL_Flags |= SDL_FULLSCREEN;

    // SDL 1.2 only knows desktop GL: for the GL ES driver the window is opened
    // as a plain window and the context is made on it with EGL.
    if (CreationParams.DriverType == video::EDT_OPENGL_ES)
        createWindow();
    else
    {
        SDL_Flags |= SDL_DOUBLEBUF;
        if (CreationParams.DriverType != video::EDT_NULL)
            createWindow();
    }

    CursorControl = DUZ_NEW CCursorControl(this);

    createDriver();

    if (VideoDriver)
        createGUIAndScene();
}

CDuzDeviceSDL::~CDuzDeviceSDL()
{
    // The screen, the GL context and SDL itself go with the session, after
    // the device base has dropped the driver.
    KeyMap.clear();
}

bool CDuzDeviceSDL::holdXServer()
{
    // SDL goes to X11 when told to, or by its own choice when a display is
    // set; a device that asks for another back end needs no X server.
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    const char* display = std::getenv("DISPLAY");
    if (driver && *driver && std::strcmp(driver, "x11") != 0)
        return true;
    if (!display || !*display)
    {
        if (driver && std::strcmp(driver, "x11") == 0)
            os::Printer::log("No X display to open a window on: DISPLAY is not set.", ELL_ERROR);
        return false;
    }

    // A server that has just been started may not accept connections yet:
    // try again after growing pauses, saying so each time, until the wait
    // allowed is spent.
    u32 waited = 0;
    u32 pause = 10;
    for (;;)
    {
        XServerHold = XOpenDisplay(nullptr);
        if (XServerHold)
            return true;
        if (waited >= XServerWaitMs)
            break;
        pause = core::min_(pause, XServerWaitMs - waited);
        char text[160];
        std::snprintf(text, sizeof text, "X display %s does not answer yet; trying again in %u ms.", display,
                      static_cast<unsigned>(pause));
        os::Printer::log(text, ELL_WARNING);
        g_delay(pause);
        waited += pause;
        pause = core::min_(pause * 2, 500u);
    }
    char text[160];
    std::snprintf(text, sizeof text, "Could not connect to X display %s within %u ms.", display,
                  static_cast<unsigned>(XServerWaitMs));
    os::Printer::log(text, ELL_ERROR);
    return false;
}

bool CDuzDeviceSDL::createWindow()
{
    if (Close)
        return false;

    const bool gles = CreationParams.DriverType == video::EDT_OPENGL_ES;

    if (Screen && !OwnsScreen)
        return gles ? createGLContext() : true;

    Screen = SDL_SetVideoMode(static_cast<int>(Width), static_cast<int>(Height), 0, SDL_Flags);
    if (!Screen)
    {
        os::Printer::log("Could not initialize display!", ELL_INFORMATION);
        return false;
    }
    return gles ? createGLContext() : true;
}

bool CDuzDeviceSDL::createGLContext()
{
    // A 16-bit colour depth asks for a 5/6/5 double-buffered surface; any other
    // depth for 8 bits a channel, with 8 alpha bits when asked for.
    video::SEGLContextParameters p;
    p.Width = Width;
    p.Height = Height;
    p.Bits = CreationParams.Bits == 16 ? 16 : 32;
    p.WithAlphaChannel = CreationParams.Bits != 16 && CreationParams.WithAlphaChannel;
    p.ZBufferBits = kDepthBits;
    p.Stencilbuffer = CreationParams.Stencilbuffer;
    p.Fullscreen = CreationParams.Fullscreen;

    if (!GLContext)
        GLContext = DUZ_NEW video::CEGLContext();
    if (!GLContext->attachToWindow(p))
    {
        os::Printer::log("Could not create an OpenGL ES context on the window.", ELL_ERROR);
        return false;
    }
    return true;
}

void CDuzDeviceSDL::createDriver()
{
    // Types 16 and 24 name drivers this device cannot offer.
    switch (static_cast<s32>(CreationParams.DriverType))
    {
    case video::EDT_NULL:
        VideoDriver = video::createNullDriver(FileSystem, CreationParams.WindowSize);
        break;
    case video::EDT_OPENGL_ES:
        VideoDriver = video::createOpenGLDriver(CreationParams, FileSystem);
        break;
    case 16:
    case 24:
        os::Printer::log("This driver is not available in SDL.", ELL_ERROR);
        break;
    default:
        os::Printer::log("Unable to create video driver of unknown type.", ELL_ERROR);
        break;
    }
}

bool CDuzDeviceSDL::run()
{
    os::Timer::tick();

    const bool portrait = Height > Width;
    if (HasHeldRelease && !Close)
    {
        HasHeldRelease = false;
        u16 touchX = 0;
        u16 touchY = 0;
        sdlTouchPoint(portrait, HeldReleaseX, HeldReleaseY, touchX, touchY);
        ButtonRelease(HeldReleaseWhich, touchX, touchY);
    }
    // Touches pressed in this pump, by SDL's touch id: a press and release
    // in one frame would otherwise be gone before the game looks.
    bool pressedNow[256] = {};
    SDL_Event event;
    while (!Close && SDL_PollEvent(&event))
    {
        if (event.type == SDL_MOUSEBUTTONDOWN)
            pressedNow[event.button.which] = true;
        else if (event.type == SDL_MOUSEBUTTONUP && pressedNow[event.button.which])
        {
            // The rest of the queue waits behind it, so the order holds.
            HasHeldRelease = true;
            HeldReleaseWhich = event.button.which;
            HeldReleaseX = event.button.x;
            HeldReleaseY = event.button.y;
            break;
        }
        dispatchEvent(event, portrait);
    }

    return !Close;
}

void CDuzDeviceSDL::dispatchEvent(const SDL_Event& event, bool portrait)
{
    u16 touchX = 0;
    u16 touchY = 0;
    switch (event.type)
    {
    case SDL_ACTIVEEVENT:
        // Only a change of input focus or of the application's active
        // state pauses or resumes; the pointer leaving or entering the
        // window is no interruption.
        if (event.active.state & (SDL_APPINPUTFOCUS | SDL_APPACTIVE))
        {
            os::Printer::log("INTERRUPT", ELL_INFORMATION);
            PDL_NotifyMusicPlaying(1);
            if (event.active.gain)
                ResumeGame();
            else
                PauseGame();
        }
        break;

    case SDL_MOUSEMOTION:
        // The mouse stands in for a finger only while its button is down: a
        // pointer drifting over the window touches nothing. (Passed on, a
        // drift far from the last touch restarted it as a finger that
        // was never put down, and touch look turned the view by itself
        // until the next click.)
        if (event.motion.state & SDL_BUTTON(SDL_BUTTON_LEFT))
        {
            sdlTouchPoint(portrait, event.motion.x, event.motion.y, touchX, touchY);
            ButtonMoved(event.motion.which, touchX, touchY);
        }
        break;

    case SDL_MOUSEBUTTONDOWN:
        sdlTouchPoint(portrait, event.button.x, event.button.y, touchX, touchY);
        ButtonPress(event.button.which, touchX, touchY);
        break;

    case SDL_MOUSEBUTTONUP:
        sdlTouchPoint(portrait, event.button.x, event.button.y, touchX, touchY);
        ButtonRelease(event.button.which, touchX, touchY);
        break;

    case SDL_KEYDOWN:
    case SDL_KEYUP:
    {
        // A phone had no keys; on the desktop they reach the receivers
        // as engine key events.
        SEvent key;
        key.EventType = EET_KEY_INPUT_EVENT;
        key.KeyInput.Char = static_cast<wchar_t>(event.key.keysym.unicode);
        key.KeyInput.Key = keyCode(event.key.keysym.sym);
        key.KeyInput.PressedDown = event.type == SDL_KEYDOWN;
        key.KeyInput.Shift = (event.key.keysym.mod & KMOD_SHIFT) != 0;
        key.KeyInput.Control = (event.key.keysym.mod & KMOD_CTRL) != 0;
        postEventFromUser(key);
        break;
    }

    case SDL_QUIT:
        Close = true;
        break;

    default:
        break;
    }
}

void CDuzDeviceSDL::yield()
{
    g_delay(0);
}

void CDuzDeviceSDL::sleep(u32 timeMs, bool pauseTimer)
{
    const bool wasStopped = Timer ? Timer->isStopped() : true;
    if (pauseTimer && !wasStopped)
        Timer->stop();

    g_delay(timeMs);

    if (pauseTimer && !wasStopped)
        Timer->start();
}

video::IVideoModeList* CDuzDeviceSDL::getVideoModeList()
{
    if (!VideoModeList.getVideoModeCount())
    {
        const SDL_VideoInfo* vi = SDL_GetVideoInfo();
        SDL_PixelFormat* format = vi ? vi->vfmt : nullptr;
        SDL_Rect** modes = g_listModes(format, SDL_Flags);
        if (modes != nullptr)
        {
            if (modes == reinterpret_cast<SDL_Rect**>(-1))
                os::Printer::log("All modes available.\n", ELL_INFORMATION);
            else
            {
                const s32 depth = format ? format->BitsPerPixel : 0;
                for (u32 i = 0; modes[i]; ++i)
                    VideoModeList.addMode(core::dimension2d<s32>(modes[i]->w, modes[i]->h), depth);
            }
        }
    }
    return &VideoModeList;
}

void CDuzDeviceSDL::setWindowCaption(const wchar_t* text)
{
    core::stringc textc;
    if (text)
    {
        for (const wchar_t* p = text; *p; ++p)
            textc += static_cast<c8>(static_cast<u8>(*p));
    }
    SDL_WM_SetCaption(textc.c_str(), textc.c_str());
}

bool CDuzDeviceSDL::isWindowActive() const
{
    return WindowHasFocus && !WindowMinimized;
}

bool CDuzDeviceSDL::isWindowFocused() const
{
    return WindowHasFocus;
}

bool CDuzDeviceSDL::isWindowMinimized() const
{
    return WindowMinimized;
}

video::ECOLOR_FORMAT CDuzDeviceSDL::getColorFormat() const
{
    if (!Screen)
        return CDuzDeviceStub::getColorFormat();

    const SDL_PixelFormat* f = Screen->format;
    const bool alpha = f->Amask != 0;
    if (f->BitsPerPixel == 16)
        return alpha ? video::ECF_A1R5G5B5 : video::ECF_R5G6B5;
    return alpha ? video::ECF_A8R8G8B8 : video::ECF_R8G8B8;
}

void CDuzDeviceSDL::closeDevice()
{
    Close = true;
}

void CDuzDeviceSDL::setResizeAble(bool)
{
}

bool CDuzDeviceSDL::present(video::IImage* image, void*, core::rect<s32>* src)
{
    if (!image || !Screen)
        return false;

    const core::dimension2d<s32>& size = image->getDimension();
    SDL_Surface* sdlSurface = SDL_CreateRGBSurfaceFrom(
        image->lock(), size.Width, size.Height, static_cast<int>(image->getBitsPerPixel()),
        static_cast<int>(image->getPitch()), image->getRedMask(), image->getGreenMask(), image->getBlueMask(), 0);
    if (!sdlSurface)
    {
        image->unlock();
        return false;
    }

    if (src)
    {
        SDL_Rect srcClip;
        srcClip.x = static_cast<Sint16>(src->UpperLeftCorner.X);
        srcClip.y = static_cast<Sint16>(src->UpperLeftCorner.Y);
        srcClip.w = static_cast<Uint16>(src->getWidth());
        srcClip.h = static_cast<Uint16>(src->getHeight());
        SDL_BlitSurface(sdlSurface, &srcClip, Screen, nullptr);
    }
    else
        SDL_BlitSurface(sdlSurface, nullptr, Screen, nullptr);

    SDL_UpdateRect(Screen, 0, 0, static_cast<Sint32>(size.Width), static_cast<Sint32>(size.Height));
    SDL_FreeSurface(sdlSurface);
    image->unlock();
    return true;
}

void CDuzDeviceSDL::setDelayFunction(DelayFunction fn)
{
    g_delay = fn ? fn : &sdlDelay;
}

void CDuzDeviceSDL::setListModesFunction(ListModesFunction fn)
{
    g_listModes = fn ? fn : &sdlListModes;
}

void CDuzDeviceSDL::createKeyMap()
{
    // SDL 1.2 key symbols to the engine's key codes, sorted by symbol for
    // lookup.
    KeyMap.reallocate(105);

    KeyMap.push_back(SKeyMap(SDLK_BACKSPACE, 8));
    KeyMap.push_back(SKeyMap(SDLK_TAB, 9));
    KeyMap.push_back(SKeyMap(SDLK_CLEAR, 12));
    KeyMap.push_back(SKeyMap(SDLK_RETURN, 13));
    KeyMap.push_back(SKeyMap(SDLK_PAUSE, 19));
    KeyMap.push_back(SKeyMap(SDLK_CAPSLOCK, 20));
    KeyMap.push_back(SKeyMap(SDLK_ESCAPE, 27));
    KeyMap.push_back(SKeyMap(SDLK_SPACE, 32));
    KeyMap.push_back(SKeyMap(SDLK_PAGEUP, 33));
    KeyMap.push_back(SKeyMap(SDLK_PAGEDOWN, 34));
    KeyMap.push_back(SKeyMap(SDLK_END, 35));
    KeyMap.push_back(SKeyMap(SDLK_HOME, 36));
    KeyMap.push_back(SKeyMap(SDLK_LEFT, 37));
    KeyMap.push_back(SKeyMap(SDLK_UP, 38));
    KeyMap.push_back(SKeyMap(SDLK_RIGHT, 39));
    KeyMap.push_back(SKeyMap(SDLK_DOWN, 40));
    // The print key maps to both the print and the snapshot codes.
    KeyMap.push_back(SKeyMap(SDLK_PRINT, 42));
    KeyMap.push_back(SKeyMap(SDLK_PRINT, 44));
    KeyMap.push_back(SKeyMap(SDLK_INSERT, 45));
    KeyMap.push_back(SKeyMap(SDLK_DELETE, 46));
    KeyMap.push_back(SKeyMap(SDLK_HELP, 47));

    for (s32 i = 0; i < 10; ++i)
        KeyMap.push_back(SKeyMap(SDLK_0 + i, 48 + i));
    for (s32 i = 0; i < 26; ++i)
        KeyMap.push_back(SKeyMap(SDLK_a + i, 65 + i));

    KeyMap.push_back(SKeyMap(SDLK_LSUPER, 91));
    KeyMap.push_back(SKeyMap(SDLK_RSUPER, 92));
    KeyMap.push_back(SKeyMap(SDLK_POWER, 95));

    for (s32 i = 0; i < 10; ++i)
        KeyMap.push_back(SKeyMap(SDLK_KP0 + i, 96 + i));
    KeyMap.push_back(SKeyMap(SDLK_KP_MULTIPLY, 106));
    KeyMap.push_back(SKeyMap(SDLK_KP_PLUS, 107));
    KeyMap.push_back(SKeyMap(SDLK_KP_MINUS, 109));
    KeyMap.push_back(SKeyMap(SDLK_KP_PERIOD, 110));
    KeyMap.push_back(SKeyMap(SDLK_KP_DIVIDE, 111));

    for (s32 i = 0; i < 15; ++i)
        KeyMap.push_back(SKeyMap(SDLK_F1 + i, 112 + i));

    KeyMap.push_back(SKeyMap(SDLK_NUMLOCK, 144));
    KeyMap.push_back(SKeyMap(SDLK_SCROLLOCK, 145));
    KeyMap.push_back(SKeyMap(SDLK_LSHIFT, 160));
    KeyMap.push_back(SKeyMap(SDLK_RSHIFT, 161));
    KeyMap.push_back(SKeyMap(SDLK_LCTRL, 162));
    KeyMap.push_back(SKeyMap(SDLK_RCTRL, 163));
    KeyMap.push_back(SKeyMap(SDLK_LALT, 164));
    KeyMap.push_back(SKeyMap(SDLK_RALT, 165));

    KeyMap.push_back(SKeyMap(SDLK_PLUS, 187));
    KeyMap.push_back(SKeyMap(SDLK_COMMA, 188));
    KeyMap.push_back(SKeyMap(SDLK_MINUS, 189));
    KeyMap.push_back(SKeyMap(SDLK_PERIOD, 190));

    KeyMap.sort();
}

s32 CDuzDeviceSDL::keyCode(s32 sdlKey)
{
    const s32 at = KeyMap.binary_search(SKeyMap(sdlKey, 0));
    return at >= 0 ? KeyMap[static_cast<u32>(at)].Win32Key : 0;
}

// ---------------------------------------------------------------------------
// cursor control

CDuzDeviceSDL::CCursorControl::CCursorControl(CDuzDeviceSDL* dev) : Device(dev), IsVisible(true)
{
}

void CDuzDeviceSDL::CCursorControl::setVisible(bool visible)
{
    IsVisible = visible;
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

bool CDuzDeviceSDL::CCursorControl::isVisible() const
{
    return IsVisible;
}

void CDuzDeviceSDL::CCursorControl::setPosition(const core::position2d<f32>& pos)
{
    setPosition(pos.X, pos.Y);
}

void CDuzDeviceSDL::CCursorControl::setPosition(f32 x, f32 y)
{
    setPosition(static_cast<s32>(x * static_cast<f32>(Device->Width)),
                static_cast<s32>(y * static_cast<f32>(Device->Height)));
}

void CDuzDeviceSDL::CCursorControl::setPosition(const core::position2d<s32>& pos)
{
    setPosition(pos.X, pos.Y);
}

void CDuzDeviceSDL::CCursorControl::setPosition(s32 x, s32 y)
{
    SDL_WarpMouse(static_cast<Uint16>(x), static_cast<Uint16>(y));
}

core::position2d<s32> CDuzDeviceSDL::CCursorControl::getPosition()
{
    updateCursorPos();
    return CursorPos;
}

core::position2d<f32> CDuzDeviceSDL::CCursorControl::getRelativePosition()
{
    updateCursorPos();
    return core::position2d<f32>(static_cast<f32>(CursorPos.X) / static_cast<f32>(Device->Width),
                                 static_cast<f32>(CursorPos.Y) / static_cast<f32>(Device->Height));
}

void CDuzDeviceSDL::CCursorControl::setReferenceRect(core::rect<s32>*)
{
}

void CDuzDeviceSDL::CCursorControl::updateCursorPos()
{
    CursorPos.X = Device->MouseX;
    CursorPos.Y = Device->MouseY;

    if (CursorPos.X < 0)
        CursorPos.X = 0;
    if (CursorPos.X > static_cast<s32>(Device->Width))
        CursorPos.X = static_cast<s32>(Device->Width);
    if (CursorPos.Y < 0)
        CursorPos.Y = 0;
    if (CursorPos.Y > static_cast<s32>(Device->Height))
        CursorPos.Y = static_cast<s32>(Device->Height);
}

// ---------------------------------------------------------------------------
// creation

VedidozeDevice* createDeviceEx(const SVedidozeCreationParameters& params)
{
    CDuzDeviceSDL* dev = DUZ_NEW CDuzDeviceSDL(params);
    if (dev && !dev->getVideoDriver() && params.DriverType != video::EDT_NULL)
    {
        dev->drop();
        dev = nullptr;
    }
    return dev;
}

void* proc_loader(void*, const c8* name)
{
    return reinterpret_cast<void*>(video::CEGLContext::getProcAddress(name));
}

} // namespace duz
