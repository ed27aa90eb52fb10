/*
 * Creates an OpenGL ES 1 context through EGL, either on SDL's X11 window or on an off-screen
 * pbuffer. Both routes discard earlier state, initialise a display, rank the matching configs, try
 * them in turn until a surface is made, and end in finish, which makes the context current and
 * loads the GL extension functions. The display, surface and context handles are members shared by
 * all steps, so a failure at any stage can log its reason and call destroy to release whatever
 * exists so far.
 */
#include "video/CEGLContext.h"

#include "os/os.h"

#include <SDL/SDL.h>
// After the engine's headers: the window-manager header brings in X11's macros.
#include <SDL/SDL_syswm.h>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>
#endif

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace duz
{
namespace video
{

namespace
{

// Upper limit on the configs fetched from EGL; matches beyond it are not considered.
const EGLint kMaxConfigs = 64;

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer build keeps the GL driver and its compiler loaded to the
// end: the EGL library unloads them at exit, before the leak checker runs,
// and the driver's own leaks would then have frames nobody can name, nor
// suppress by name.
int keepDriverModule(struct dl_phdr_info* info, size_t, void*)
{
    const char* name = info->dlpi_name;
    // RTLD_NOLOAD loads nothing new: it finds the module already in memory, and RTLD_NODELETE then
    // pins it there. The returned handle is not needed.
    if (name && (std::strstr(name, "_dri.so") || std::strstr(name, "libLLVM")))
        dlopen(name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    // Zero tells dl_iterate_phdr to go on to the next module.
    return 0;
}

void keepDriverForLeakReports()
{
    dl_iterate_phdr(&keepDriverModule, nullptr);
}
#else
void keepDriverForLeakReports()
{
}
#endif

// Every failure is one error line of the engine's log.
void logLine(const char* format, ...)
{
    // The message is formatted straight after the 13-character prefix, which leaves 499 bytes
    // including the terminator; longer text is cut off.
    char text[512] = "EGL context: ";
    const std::size_t prefix = std::strlen(text);
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(text + prefix, sizeof text - prefix, format, args);
    va_end(args);
    os::Printer::log(text, ELL_ERROR);
}

// The colour sizes asked for by a depth and an alpha wish.
void colourSizes(const SEGLContextParameters& p, EGLint& r, EGLint& g, EGLint& b, EGLint& a)
{
    // The 16-bit split adds up either way: 5+6+5+0 without alpha, 5+5+5+1 with it. Any other depth
    // value is treated as 8 bits per colour.
    if (p.Bits == 16)
    {
        r = 5;
        g = p.WithAlphaChannel ? 5 : 6;
        b = 5;
        a = p.WithAlphaChannel ? 1 : 0;
    }
    else
    {
        r = g = b = 8;
        a = p.WithAlphaChannel ? 8 : 0;
    }
}

EGLint configAttrib(EGLDisplay display, EGLConfig config, EGLint attribute)
{
    // A failed query reads as 0, so callers need no error path of their own.
    EGLint value = 0;
    if (!gl().eglGetConfigAttrib(display, config, attribute, &value))
        return 0;
    return value;
}

} // namespace

CEGLContext::CEGLContext() = default;

CEGLContext::~CEGLContext()
{
    destroy();
}

// Logs a failed EGL step and tears everything down. The error code is fetched first because the
// EGL calls made by destroy would overwrite it.
void CEGLContext::fail(const char* step)
{
    const EGLint error = gl().eglGetError();
    logLine("%s failed (EGL error 0x%04X).", step, static_cast<unsigned>(error));
    destroy();
}

// Opens an SDL window and hands over to attachToWindow for the EGL part. SDL's video is started
// only if nobody has done so yet.
bool CEGLContext::createWindow(const SEGLContextParameters& params)
{
    destroy();
    if (!SDL_WasInit(SDL_INIT_VIDEO))
    {
        // The GLES context lives on an X11 window: when X is unreachable,
        // SDL's own fallbacks (a text terminal) cannot carry one, so fail
        // here with SDL's message instead of drawing into the terminal.
        setenv("SDL_VIDEODRIVER", "x11", 0);
        // The setenv above does not overwrite, so a video driver already chosen in the environment
        // stays in force.
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) < 0)
        {
            logLine("SDL video could not start: %s", SDL_GetError());
            return false;
        }
        // Remembered so that destroy shuts SDL's video down only when this object started it.
        m_startedVideo = true;
    }
    const Uint32 flags = params.Fullscreen ? SDL_FULLSCREEN : 0;
    m_screen = SDL_SetVideoMode(static_cast<int>(params.Width), static_cast<int>(params.Height), params.Bits, flags);
    if (!m_screen)
    {
        logLine("could not open a %ux%u window of %u bits: %s", static_cast<unsigned>(params.Width),
                static_cast<unsigned>(params.Height), static_cast<unsigned>(params.Bits), SDL_GetError());
        // There is no EGL state yet; this undoes the SDL start made above, if there was one.
        destroy();
        return false;
    }
    return attachToWindow(params);
}

// Builds the EGL side on a window that already exists, whether createWindow just opened it or the
// application did.
bool CEGLContext::attachToWindow(const SEGLContextParameters& params)
{
    // Keep the window (and whether this object started SDL's video) but no
    // older EGL objects.
    SDL_Surface* screen = m_screen;
    const bool startedVideo = m_startedVideo;
    // Cleared for the duration of destroy, which would otherwise quit SDL's video and close the
    // window about to be used. The flag is restored right after.
    m_startedVideo = false;
    destroy();
    m_startedVideo = startedVideo;
    // Without a surface of its own, the object takes SDL's current one, which may also be null;
    // the size then comes from the parameters.
    m_screen = screen ? screen : SDL_GetVideoSurface();
    m_offscreen = false;

    SDL_SysWMinfo info;
    // SDL_GetWMInfo requires the version field to be filled in before the call.
    SDL_VERSION(&info.version);
    if (SDL_GetWMInfo(&info) <= 0 || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
    {
        // The default text stays in the message when SDL has no video driver running.
        char driver[32] = "none";
        SDL_VideoDriverName(driver, sizeof driver);
        logLine("SDL has no X11 window to draw into (video driver \"%s\"; is a window open and DISPLAY set?).",
                driver);
        destroy();
        return false;
    }

    const EGLDisplay display = gl().eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(info.info.x11.display));
    if (display == EGL_NO_DISPLAY)
    {
        fail("eglGetDisplay on SDL's X11 display");
        return false;
    }
    // initialiseDisplay has already logged and cleaned up when it returns false.
    if (!initialiseDisplay(display, "eglInitialize on SDL's X11 display"))
        return false;
    if (!gl().eglBindAPI(EGL_OPENGL_ES_API))
    {
        fail("eglBindAPI(EGL_OPENGL_ES_API)");
        return false;
    }

    EGLConfig configs[kMaxConfigs];
    EGLint count = 0;
    if (!chooseConfigs(params, EGL_WINDOW_BIT, configs, kMaxConfigs, count))
        return false;

    // A window surface needs a config of the window's own visual; try those first.
    XWindowAttributes attributes;
    if (XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) && attributes.visual)
    {
        const EGLint visual = static_cast<EGLint>(XVisualIDFromVisual(attributes.visual));
        // The partition is stable, so the ranking from chooseConfigs survives within both groups.
        // With window visual 0x21 and configs of visuals 0x20, 0x21, 0x21, the last two move to
        // the front in their old order.
        std::stable_partition(configs, configs + count, [&](EGLConfig c) {
            return configAttrib(m_display, c, EGL_NATIVE_VISUAL_ID) == visual;
        });
    }

    const EGLNativeWindowType window = static_cast<EGLNativeWindowType>(info.info.x11.window);
    EGLConfig chosen = nullptr;
    // The loop stops at the first surface that works, so chosen is the config that surface was
    // made with. The context must be created from a compatible config, hence it is passed on to
    // finish.
    for (EGLint i = 0; i < count && m_surface == EGL_NO_SURFACE; ++i)
    {
        m_surface = gl().eglCreateWindowSurface(m_display, configs[i], window, nullptr);
        chosen = configs[i];
    }
    if (m_surface == EGL_NO_SURFACE)
    {
        fail("eglCreateWindowSurface on SDL's window");
        return false;
    }
    // The real window size is preferred, since SDL may report something other than what was
    // requested.
    m_width = m_screen ? static_cast<u32>(m_screen->w) : params.Width;
    m_height = m_screen ? static_cast<u32>(m_screen->h) : params.Height;
    return finish(chosen);
}

// Makes a context without a window, drawing into a pbuffer of the requested size. SDL is not
// involved.
bool CEGLContext::createOffscreen(const SEGLContextParameters& params)
{
    destroy();
    m_offscreen = true;

    EGLDisplay display = gl().eglGetDisplay(EGL_DEFAULT_DISPLAY);
    EGLint major = 0;
    EGLint minor = 0;
    bool initialised = display != EGL_NO_DISPLAY && gl().eglInitialize(display, &major, &minor);
    if (!initialised)
    {
        // Without an X server the display-less platform still offers pbuffers.
        const char* client = gl().eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        // Querying EGL_NO_DISPLAY returns the client extensions, which can be read before any
        // display is initialised.
        if (hasGLExtension(client, "EGL_MESA_platform_surfaceless"))
        {
            display = gl().eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            initialised = display != EGL_NO_DISPLAY && gl().eglInitialize(display, &major, &minor);
        }
    }
    if (initialised)
        keepDriverForLeakReports();
    if (!initialised)
    {
        fail("eglInitialize of an off-screen display");
        return false;
    }
    // Stored only once initialisation has succeeded, so the failure path above never terminates a
    // display that was not initialised.
    m_display = display;
    if (!gl().eglBindAPI(EGL_OPENGL_ES_API))
    {
        fail("eglBindAPI(EGL_OPENGL_ES_API)");
        return false;
    }

    EGLConfig configs[kMaxConfigs];
    EGLint count = 0;
    if (!chooseConfigs(params, EGL_PBUFFER_BIT, configs, kMaxConfigs, count))
        return false;

    const EGLint size[] = {EGL_WIDTH, static_cast<EGLint>(params.Width), EGL_HEIGHT,
                           static_cast<EGLint>(params.Height), EGL_NONE};
    EGLConfig chosen = nullptr;
    for (EGLint i = 0; i < count && m_surface == EGL_NO_SURFACE; ++i)
    {
        m_surface = gl().eglCreatePbufferSurface(m_display, configs[i], size);
        chosen = configs[i];
    }
    if (m_surface == EGL_NO_SURFACE)
    {
        fail("eglCreatePbufferSurface");
        return false;
    }
    m_width = params.Width;
    m_height = params.Height;
    return finish(chosen);
}

// Initialises the display and records it in m_display only on success, so that fail leaves an
// uninitialised display alone.
bool CEGLContext::initialiseDisplay(EGLDisplay display, const char* what)
{
    EGLint major = 0;
    EGLint minor = 0;
    if (!gl().eglInitialize(display, &major, &minor))
    {
        fail(what);
        return false;
    }
    keepDriverForLeakReports();
    m_display = display;
    return true;
}

// Fills configs with the candidates for the given surface type, closest colour match first, and
// sets count to how many there are. On failure the context is already torn down.
bool CEGLContext::chooseConfigs(const SEGLContextParameters& params, EGLint surfaceType, EGLConfig* configs,
                                EGLint capacity, EGLint& count)
{
    EGLint r, g, b, a;
    colourSizes(params, r, g, b, a);
    const EGLint depth = params.ZBufferBits;
    const EGLint stencil = params.Stencilbuffer ? 8 : 0;
    // EGL treats the colour, depth and stencil sizes as minimums, so configs larger than asked for
    // can also come back.
    const EGLint attribs[] = {EGL_SURFACE_TYPE,
                              surfaceType,
                              EGL_RENDERABLE_TYPE,
                              EGL_OPENGL_ES_BIT,
                              EGL_RED_SIZE,
                              r,
                              EGL_GREEN_SIZE,
                              g,
                              EGL_BLUE_SIZE,
                              b,
                              EGL_ALPHA_SIZE,
                              a,
                              EGL_DEPTH_SIZE,
                              depth,
                              EGL_STENCIL_SIZE,
                              stencil,
                              EGL_NONE};
    count = 0;
    if (!gl().eglChooseConfig(m_display, attribs, configs, capacity, &count))
    {
        fail("eglChooseConfig");
        return false;
    }
    // Finding no match is not an EGL error, so the message lists the requested sizes instead of an
    // error code.
    if (count <= 0)
    {
        logLine("no EGL config offers OpenGL ES 1 with %d/%d/%d/%d colour, %d depth and %d stencil bits.", r, g, b,
                a, depth, stencil);
        destroy();
        return false;
    }
    count = std::min(count, capacity);

    // EGL lists deeper colour first; a config of exactly the asked sizes wins.
    auto distance = [&](EGLConfig c) {
        // Asked for 5/6/5/0, a config of 8/8/8/8 scores 3+2+3+8 = 16 and an exact one scores 0, so
        // the exact one sorts first.
        return std::abs(configAttrib(m_display, c, EGL_RED_SIZE) - r) +
               std::abs(configAttrib(m_display, c, EGL_GREEN_SIZE) - g) +
               std::abs(configAttrib(m_display, c, EGL_BLUE_SIZE) - b) +
               std::abs(configAttrib(m_display, c, EGL_ALPHA_SIZE) - a);
    };
    std::vector<std::pair<EGLint, EGLConfig>> ranked;
    ranked.reserve(static_cast<std::size_t>(count));
    for (EGLint i = 0; i < count; ++i)
        ranked.emplace_back(distance(configs[i]), configs[i]);
    // Only the distance is compared and the sort is stable, so configs that tie keep the order EGL
    // gave them.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    for (EGLint i = 0; i < count; ++i)
        configs[i] = ranked[static_cast<std::size_t>(i)].second;
    return true;
}

// Last step of both routes; m_display and m_surface must already be set, and config must be the
// one the surface was made with.
bool CEGLContext::finish(EGLConfig config)
{
    const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
    m_context = gl().eglCreateContext(m_display, config, EGL_NO_CONTEXT, contextAttribs);
    if (m_context == EGL_NO_CONTEXT)
    {
        fail("eglCreateContext for OpenGL ES 1");
        return false;
    }
    if (!gl().eglMakeCurrent(m_display, m_surface, m_surface, m_context))
    {
        fail("eglMakeCurrent");
        return false;
    }
    // These are the sizes actually obtained, which can exceed the requested ones.
    m_sizes.Red = configAttrib(m_display, config, EGL_RED_SIZE);
    m_sizes.Green = configAttrib(m_display, config, EGL_GREEN_SIZE);
    m_sizes.Blue = configAttrib(m_display, config, EGL_BLUE_SIZE);
    m_sizes.Alpha = configAttrib(m_display, config, EGL_ALPHA_SIZE);
    m_sizes.Depth = configAttrib(m_display, config, EGL_DEPTH_SIZE);
    m_sizes.Stencil = configAttrib(m_display, config, EGL_STENCIL_SIZE);

    // Has to follow eglMakeCurrent, because GL can be queried only while a context is current.
    loadGLExtensionFunctions(currentGLFunctions());
    return true;
}

// Shows the finished frame. A failure is logged and reported, but the context is kept, unlike
// failures during creation.
bool CEGLContext::swapBuffers()
{
    if (m_display == EGL_NO_DISPLAY || m_surface == EGL_NO_SURFACE)
    {
        logLine("swapBuffers without a context.");
        return false;
    }
    if (!gl().eglSwapBuffers(m_display, m_surface))
    {
        const EGLint error = gl().eglGetError();
        logLine("eglSwapBuffers failed (EGL error 0x%04X).", static_cast<unsigned>(error));
        return false;
    }
    return true;
}

// Releases everything in reverse order of creation and resets the members, so it can be called
// repeatedly or on a half-built context.
void CEGLContext::destroy()
{
    if (m_display != EGL_NO_DISPLAY)
    {
        if (m_context != EGL_NO_CONTEXT)
        {
            // The context is released from the thread first; EGL would otherwise put off its
            // destruction while it is still current.
            gl().eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            gl().eglDestroyContext(m_display, m_context);
        }
        if (m_surface != EGL_NO_SURFACE)
            gl().eglDestroySurface(m_display, m_surface);
        gl().eglTerminate(m_display);
    }
    m_display = EGL_NO_DISPLAY;
    m_surface = EGL_NO_SURFACE;
    m_context = EGL_NO_CONTEXT;
    m_sizes = SEGLConfigSizes();
    m_width = 0;
    m_height = 0;
    // The surface belongs to SDL, so it is only forgotten here, not freed.
    m_screen = nullptr;
    if (m_startedVideo)
    {
        // Comes after eglTerminate because the EGL display uses the X11 connection that SDL closes
        // here.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        m_startedVideo = false;
    }
}

__eglMustCastToProperFunctionPointerType CEGLContext::getProcAddress(const char* name)
{
    return name ? gl().eglGetProcAddress(name) : nullptr;
}

} // namespace video
} // namespace duz
