// Makes an OpenGL ES 1.1 context with EGL, either on an SDL 1.2 window or
// off-screen.
//
// SDL 1.2 on the desktop only knows desktop GL, so the window is opened as a
// plain window (no SDL_OPENGL) and EGL draws into it through its X11 handles
// (SDL_GetWMInfo). Off-screen contexts serve tests and tools: a pbuffer on the
// default EGL display, or, without an X server, on the display-less platform.
//
// Every EGL call goes through the current table (video/SGLFunctions.h). Once
// the context is current, the table's OES extension entries are loaded for it.
// Failures return false, leave nothing half made, and log the step and the EGL
// error as an error line of the engine's log (duz::os::Printer).
#pragma once

#include "core/duzTypes.h"
#include "video/SGLFunctions.h"

struct SDL_Surface;

namespace duz
{
namespace video
{

//! What a context is asked for; named after the device's creation parameters.
struct SEGLContextParameters
{
    //! Size of the window or of the off-screen surface, in pixels.
    u32 Width = 480;
    u32 Height = 320;
    //! Colour depth: 16 asks for 5/6/5 bits, anything else for 8 bits a channel.
    u8 Bits = 16;
    //! Adds an alpha channel (1 bit at 16-bit depth, 8 bits otherwise).
    bool WithAlphaChannel = false;
    //! Depth-buffer bits (0: none).
    u8 ZBufferBits = 16;
    //! Asks for an 8-bit stencil buffer.
    bool Stencilbuffer = false;
    //! Opens the window full-screen (window contexts only).
    bool Fullscreen = false;
};

//! The sizes of the config a context was made with.
struct SEGLConfigSizes
{
    s32 Red = 0;
    s32 Green = 0;
    s32 Blue = 0;
    s32 Alpha = 0;
    s32 Depth = 0;
    s32 Stencil = 0;
};

class CEGLContext
{
public:
    CEGLContext();
    //! Destroys the context (see destroy).
    ~CEGLContext();
    CEGLContext(const CEGLContext&) = delete;
    CEGLContext& operator=(const CEGLContext&) = delete;

    //! Opens the SDL window (starting SDL's video when nobody has) with
    //! SDL_SetVideoMode(Width, Height, Bits, Fullscreen ? SDL_FULLSCREEN : 0)
    //! and makes the context on it (attachToWindow).
    bool createWindow(const SEGLContextParameters& params);

    //! Makes the context on the window SDL has already opened: EGL on SDL's
    //! X11 display, a config with the requested sizes, a window surface on
    //! SDL's X11 window, a GLES 1 context, made current.
    bool attachToWindow(const SEGLContextParameters& params);

    //! Makes an off-screen context with a Width × Height pbuffer, made current.
    bool createOffscreen(const SEGLContextParameters& params);

    //! Shows the back buffer (eglSwapBuffers); false (and a log line) when EGL refuses.
    bool swapBuffers();

    //! Releases the context, its surface and the EGL display; when this
    //! context started SDL's video, stops it (closing the window). Safe to
    //! call more than once.
    void destroy();

    //! True while a context exists.
    bool isValid() const { return m_context != EGL_NO_CONTEXT; }
    bool isOffscreen() const { return m_offscreen; }

    //! SDL's screen surface of a window context (null off-screen).
    SDL_Surface* getScreen() const { return m_screen; }
    u32 getWidth() const { return m_width; }
    u32 getHeight() const { return m_height; }
    const SEGLConfigSizes& getConfigSizes() const { return m_sizes; }

    EGLDisplay getEGLDisplay() const { return m_display; }
    EGLSurface getEGLSurface() const { return m_surface; }
    EGLContext getEGLContext() const { return m_context; }

    //! An entry point by name, through eglGetProcAddress. EGL may answer for
    //! names the GL does not offer; check the extension string first
    //! (loadGLExtensionFunctions does).
    static __eglMustCastToProperFunctionPointerType getProcAddress(const char* name);

private:
    bool initialiseDisplay(EGLDisplay display, const char* what);
    bool chooseConfigs(const SEGLContextParameters& params, EGLint surfaceType, EGLConfig* configs, EGLint capacity,
                       EGLint& count);
    bool finish(EGLConfig config);
    void fail(const char* step);

    EGLDisplay m_display = EGL_NO_DISPLAY;
    EGLSurface m_surface = EGL_NO_SURFACE;
    EGLContext m_context = EGL_NO_CONTEXT;
    SDL_Surface* m_screen = nullptr;
    bool m_startedVideo = false;
    bool m_offscreen = false;
    u32 m_width = 0;
    u32 m_height = 0;
    SEGLConfigSizes m_sizes;
};

} // namespace video
} // namespace duz
