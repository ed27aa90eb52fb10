// The only device of the system: SDL 1.2 window, OpenGL ES context, event
// pump and the phone platform's settings.
//
// Touches and focus changes go straight to the five functions below, which
// the application (the program's entry point, or a test) provides; key
// presses and releases are posted as engine key events.
#pragma once

#include "core/array.h"
#include "device/CDuzDeviceStub.h"
#include "gui/ICursorControl.h"
#include "video/IImagePresenter.h"

struct SDL_Surface;
struct SDL_Rect;
struct SDL_PixelFormat;
union SDL_Event;
struct _XDisplay;

// Provided by the application; the device calls them from `run`. A program
// that defines none of them gets the engine's defaults, which do nothing
// (device/ApplicationCallDefaults.cpp).
//! The application lost focus: pause the game.
void PauseGame();
//! The application regained focus: resume the game.
void ResumeGame();
//! A touch began at (x, y) in landscape coordinates.
void ButtonPress(duz::u8 touchId, duz::u16 x, duz::u16 y);
//! A touch moved to (x, y) in landscape coordinates.
void ButtonMoved(duz::u8 touchId, duz::u16 x, duz::u16 y);
//! A touch ended at (x, y) in landscape coordinates.
void ButtonRelease(duz::u8 touchId, duz::u16 x, duz::u16 y);

namespace duz
{
namespace video
{
class CEGLContext;
}

//! What SDL hands the device for the whole of its life: the screen surface
//! and the GL ES context on it. The device derives it first, so it is torn
//! down after the device base has dropped the video driver: the driver's GL
//! objects are released while their context is still current, and only then
//! is the context destroyed and SDL shut down.
class CSDLDeviceSession
{
protected:
    CSDLDeviceSession() = default;
    ~CSDLDeviceSession();
    CSDLDeviceSession(const CSDLDeviceSession&) = delete;
    CSDLDeviceSession& operator=(const CSDLDeviceSession&) = delete;

    //! The SDL screen surface: the WindowId creation parameter, else the one
    //! createWindow opened.
    SDL_Surface* Screen = nullptr;
    //! True when the device opened the screen itself (WindowId was null).
    bool OwnsScreen = false;
    //! The GL ES context on the window (driver type 9 only).
    video::CEGLContext* GLContext = nullptr;
    //! A connection of the device's own to the X server, open from before SDL
    //! starts until after it stops. SDL tries the display with a connection it
    //! closes at once and then opens its own; an X server whose last client
    //! leaves resets, and refuses connections while it does, so on a freshly
    //! started server SDL's second connection could fail. One held client
    //! keeps the server from resetting under the device.
    _XDisplay* XServerHold = nullptr;
};

class CDuzDeviceSDL : private CSDLDeviceSession, public CDuzDeviceStub, public video::IImagePresenter
{
public:
    explicit CDuzDeviceSDL(const SVedidozeCreationParameters& params);
    ~CDuzDeviceSDL() override;

    //! Ticks the engine clock and empties SDL's event queue; false once the
    //! device is closing.
    bool run() override;
    void yield() override;
    void sleep(u32 timeMs, bool pauseTimer = false) override;
    video::IVideoModeList* getVideoModeList() override;
    void setWindowCaption(const wchar_t* text) override;
    bool isWindowActive() const override;
    bool isWindowFocused() const override;
    bool isWindowMinimized() const override;
    video::ECOLOR_FORMAT getColorFormat() const override;
    void closeDevice() override;
    void setResizeAble(bool resize = false) override;

    //! Blits a software-rendered image to the screen surface.
    bool present(video::IImage* image, void* windowId = nullptr, core::rect<s32>* sourceRect = nullptr) override;

    //! The GL ES context the device made on its window, or null.
    video::CEGLContext* getGLContext() const { return GLContext; }

    struct SKeyMap
    {
        SKeyMap() {}
        SKeyMap(s32 x11, s32 win32) : SDLKey(x11), Win32Key(win32) {}

        s32 SDLKey;
        s32 Win32Key;

        bool operator<(const SKeyMap& o) const { return SDLKey < o.SDLKey; }
    };

    class CCursorControl : public gui::ICursorControl
    {
    public:
        explicit CCursorControl(CDuzDeviceSDL* dev);

        void setVisible(bool visible) override;
        bool isVisible() const override;
        void setPosition(const core::position2d<f32>& pos) override;
        void setPosition(f32 x, f32 y) override;
        void setPosition(const core::position2d<s32>& pos) override;
        void setPosition(s32 x, s32 y) override;
        core::position2d<s32> getPosition() override;
        core::position2d<f32> getRelativePosition() override;
        void setReferenceRect(core::rect<s32>* rect = nullptr) override;

    private:
        void updateCursorPos();

        CDuzDeviceSDL* Device;
        core::position2d<s32> CursorPos;
        bool IsVisible;
    };

    // Test hooks: where the device sleeps and where it asks for the screen
    // modes. Null puts back SDL_Delay and SDL_ListModes.
    typedef void (*DelayFunction)(u32 ms);
    typedef SDL_Rect** (*ListModesFunction)(SDL_PixelFormat* format, u32 flags);
    static void setDelayFunction(DelayFunction fn);
    static void setListModesFunction(ListModesFunction fn);

    //! How long the device waits, in all, for an X server that does not
    //! answer yet (one just started) before it gives up.
    static constexpr u32 XServerWaitMs = 5000;

protected:
    //! Sets the GL wishes and opens the video mode; false when the device is
    //! closing or no display could be opened.
    bool createWindow();
    //! Makes the video driver the creation parameters ask for.
    void createDriver();
    //! Fills the table from SDL key symbols to engine key codes.
    void createKeyMap();
    //! The engine key code of an SDL key symbol; 0 for one not in the table.
    s32 keyCode(s32 sdlKey);

    u32 SDL_Flags;
    s32 MouseX;
    s32 MouseY;
    u32 Width;
    u32 Height;
    bool Close;
    bool Resizable;
    bool WindowHasFocus;
    bool WindowMinimized;
    core::array<SKeyMap> KeyMap;

private:
    //! Hands one SDL event to the application or the engine.
    void dispatchEvent(const SDL_Event& event, bool portrait);

    //! A release of a touch pressed in the same pump (its touch id and its
    //! window point): the game reads touches once a frame, so it is handed
    //! over at the start of the next pump, after a frame has seen the press.
    bool HasHeldRelease = false;
    u8 HeldReleaseWhich = 0;
    u16 HeldReleaseX = 0;
    u16 HeldReleaseY = 0;

    //! Makes the GL ES context on the window SDL has opened.
    bool createGLContext();
    //! When SDL is going to use X11, connects to the X server (waiting, with
    //! a logged line a try, for one still starting) and keeps the connection
    //! in XServerHold; false, with the reason logged, when there is no server.
    bool holdXServer();
};

//! Looks up a GL entry point by name (through EGL, as every lookup in this
//! system); the context argument is not used. Nothing in the engine calls it.
void* proc_loader(void* context, const c8* name);

} // namespace duz
