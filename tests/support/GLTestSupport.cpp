/*
 * Gives tests and benchmarks an off-screen GL ES driver, a way to count its draw calls, and a
 * fixture that renders a scene and reads it back. Everything rests on holdGLDriver, which
 * initialises one display per process before a context is made. openOffscreenGLDriver and
 * closeOffscreenGLDriver bracket a test with resets of the shared engine state, and
 * OffscreenSceneTest adds a scene manager and a camera on top. Draw counting works by swapping the
 * current GL function table for a copy with two entries replaced.
 */
#include "support/GLTestSupport.h"

#include "core/CProcessBufferHeap.h"
#include "device/CDuzFactory.h"
#include "device/SVedidozeCreationParameters.h"
#include "scene/CCameraSceneNode.h"
#include "scene/CSceneManager.h"
#include "video/COpenGLESDriver.h"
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
    // RTLD_NOLOAD keeps dlopen from loading anything new: it only finds the module already in
    // memory and adds RTLD_NODELETE to it. The handle is not needed, as the pin outlasts any
    // dlclose.
    if (name && (std::strstr(name, "_dri.so") || std::strstr(name, "libLLVM")))
        dlopen(name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    // Zero lets dl_iterate_phdr go on to the next module, since both the driver and the compiler
    // library may match.
    return 0;
}

// Tries the default display first. If that is absent or fails to initialise, falls back to Mesa's
// surfaceless platform, which needs no window system, provided the client extensions list it.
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
    // The static runs the lambda once and keeps its result, so a failure is also remembered and
    // later calls return false without trying again. Pinning comes after initialisation, when the
    // driver's modules have been loaded.
    static const bool held = [] {
        const bool initialised = initialiseADisplay();
        if (initialised)
            dl_iterate_phdr(&pinDriverModule, nullptr);
        return initialised;
    }();
    return held;
}

bool openOffscreenGLContext(duz::video::CEGLContext& context, int width, int height)
{
    duz::addProcessBufferHeapDevice();
    if (!holdGLDriver())
        return false;
    duz::video::SEGLContextParameters p;
    p.Width = width;
    p.Height = height;
    p.Bits = 32;
    return context.createOffscreen(p);
}

duz::video::IVideoDriver* createOffscreenGLESDriver(int width, int height)
{
    using namespace duz;
    SVedidozeCreationParameters params;
    params.DriverType = video::EDT_OPENGL_ES;
    params.WindowSize = core::dimension2d<s32>(width, height);
    params.Bits = 32;
    return video::createOpenGLDriver(params, nullptr);
}

namespace
{

duz::video::SGLFunctions g_countingGLTable;
decltype(duz::video::SGLFunctions::glDrawElements) g_countedDrawElements = nullptr;
decltype(duz::video::SGLFunctions::glDrawArrays) g_countedDrawArrays = nullptr;
// Counts calls, not primitives: one call drawing 300 indices adds 1.
duz::u64 g_countedGLDraws = 0;

void KHRONOS_APIENTRY countingDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    ++g_countedGLDraws;
    g_countedDrawElements(mode, count, type, indices);
}

void KHRONOS_APIENTRY countingDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    ++g_countedGLDraws;
    g_countedDrawArrays(mode, first, count);
}

} // namespace

void countGLDraws()
{
    using namespace duz::video;
    // The wrappers forward to the two pointers saved here. The current table must not already be
    // the counting one, or the saved pointers would be the wrappers themselves and each draw would
    // recurse without end.
    g_countingGLTable = currentGLFunctions();
    g_countedDrawElements = g_countingGLTable.glDrawElements;
    g_countedDrawArrays = g_countingGLTable.glDrawArrays;
    g_countingGLTable.glDrawElements = &countingDrawElements;
    g_countingGLTable.glDrawArrays = &countingDrawArrays;
    g_countedGLDraws = 0;
    setGLFunctions(&g_countingGLTable);
}

duz::u64 countedGLDraws()
{
    return g_countedGLDraws;
}

void openOffscreenGLDriver(duz::video::CEGLContext& context, int width, int height,
                           duz::video::IVideoDriver*& driver)
{
    using namespace duz;
    using namespace duz::video;
    resetGLFunctions();
    CDuzFactory::reset();
    // The scratch heap a device makes: the frame storage of batches.
    resetProcessBufferHeap();
    ASSERT_TRUE(openOffscreenGLContext(context, width, height));
    driver = createOffscreenGLESDriver(width, height);
    ASSERT_NE(driver, nullptr);
}

void closeOffscreenGLDriver(duz::video::CEGLContext& context, duz::video::IVideoDriver* driver)
{
    using namespace duz;
    // The driver may be null when opening failed part-way; the rest of the clean-up still has to
    // run. A live driver is dropped before its context is destroyed.
    if (driver)
        driver->drop();
    context.destroy();
    CDuzFactory::reset();
    video::resetGLFunctions();
    resetProcessBufferHeap();
}

std::vector<duz::u8> readOffscreenPixels(int width, int height)
{
    using namespace duz::video;
    // The cast makes the whole product a size_t, at four bytes a pixel: 320 x 480 gives 614400.
    std::vector<duz::u8> p(static_cast<size_t>(width) * height * 4);
    gl().glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl().glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return p;
}

void OffscreenSceneTest::openScene(int width, int height)
{
    using namespace duz;
    sceneWidth = width;
    sceneHeight = height;
    // On failure this returns from openScene with manager still null, which TearDown allows for.
    ASSERT_NO_FATAL_FAILURE(openOffscreenGLDriver(context, width, height, driver));
    manager = new scene::CSceneManager(driver, nullptr, nullptr);
    camera = new scene::CCameraSceneNode(-1, core::vector3df(0, 0, 0), core::vector3df(0, 0, 100));
    manager->addChild(camera);
    manager->setActiveCamera(camera);
    // Gives up the reference held since creation and leaves the camera to the manager. The member
    // is a plain pointer for tests to use, and TearDown does not drop it.
    camera->drop();
}

void OffscreenSceneTest::TearDown()
{
    // The manager was built on the driver, so it is released first.
    if (manager)
        manager->drop();
    closeOffscreenGLDriver(context, driver);
}

void OffscreenSceneTest::drawFrame(duz::s32 clearFlags)
{
    using namespace duz;
    driver->setClearColor(video::SColor(255, 0, 0, 0));
    driver->beginScene();
    driver->clearBuffers(clearFlags);
    manager->update(0, false);
    manager->drawAll();
    driver->endScene();
    // Rows arrive bottom first, and channel() flips y to match. In a frame 4 wide and 2 high, the
    // red of pixel (1, 0) is at ((2 - 1 - 0) * 4 + 1) * 4 = 20.
    pixels = readOffscreenPixels(sceneWidth, sceneHeight);
}

} // namespace testsupport
