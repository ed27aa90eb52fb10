#include "support/GLTestSupport.h"

#include "video/SGLFunctions.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>

namespace testsupport
{

namespace
{

// Pins the driver and its compiler in memory: at exit the EGL library may
// unload them before the leak checker names the frames of their leaks.
int pinDriverModule(struct dl_phdr_info* info, size_t, void*)
{
    const char* name = info->dlpi_name;
    if (name && (std::strstr(name, "_dri.so") || std::strstr(name, "libLLVM")))
        dlopen(name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
}

bool initialiseADisplay()
{
    using duz::video::gl;
    EGLDisplay display = gl().eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display != EGL_NO_DISPLAY && gl().eglInitialize(display, nullptr, nullptr))
        return true;
    const char* client = gl().eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!duz::video::hasGLExtension(client, "EGL_MESA_platform_surfaceless"))
        return false;
    display = gl().eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    return display != EGL_NO_DISPLAY && gl().eglInitialize(display, nullptr, nullptr);
}

} // namespace

bool holdGLDriver()
{
    static const bool held = [] {
        const bool initialised = initialiseADisplay();
        if (initialised)
            dl_iterate_phdr(&pinDriverModule, nullptr);
        return initialised;
    }();
    return held;
}

} // namespace testsupport
