/*
 * Brings up an Application that renders into an off-screen EGL context, and takes it down again.
 * openGLApplication first resets the GL function table and the process-wide objects, then makes
 * the context, and only then the device, whose driver comes from the makeDriver hook.
 * closeGLApplication goes back the other way, and readPixelRGB samples the frame in between.
 */
#include "support/GLApplication.h"

#include "Core/Application.h"
#include "Core/FileSystemWin32.h"
#include "core/CProcessBufferHeap.h"
#include "core/DuzAlloc.h"
#include "device/CDuzFactory.h"
#include "device/SVedidozeCreationParameters.h"
#include "os/os.h"
#include "support/GLTestSupport.h"
#include "support/TestDevice.h"
#include "video/COpenGLESDriver.h"
#include "video/SGLFunctions.h"

#include <gtest/gtest.h>

namespace testsupport
{

using namespace duz;
using namespace duz::video;

namespace
{
void resetProcessState()
{
    CDuzFactory::reset();
    os::Printer::reset();
    os::Timer::reset();
    resetProcessBufferHeap();
}
} // namespace

void openGLApplication(CEGLContext& context, int width, int height, const GLApplicationOptions& options)
{
    ASSERT_TRUE(holdGLDriver());
    resetGLFunctions();
    resetProcessState();
    // Has to come after resetProcessState, which resets the factory, and before the device that
    // makes its objects with it.
    if (options.factory)
        CDuzFactory::s_instance = options.factory;
    SEGLContextParameters p;
    p.Width = width;
    p.Height = height;
    p.Bits = 32;
    ASSERT_TRUE(context.createOffscreen(p));

    Application::ResetInstance();
    DeviceHooks hooks;
    hooks.createGUIAndScene = options.guiAndScene;
    // Uses the captured width and height and ignores the size the hook is handed, so the driver
    // matches the context's surface.
    hooks.makeDriver = [width, height](io::IFileSystem* fs, const core::dimension2d<s32>&) {
        SVedidozeCreationParameters params;
        params.DriverType = EDT_OPENGL_ES;
        params.WindowSize = core::dimension2d<s32>(width, height);
        params.Bits = 32;
        return createOpenGLDriver(params, fs);
    };
    SVedidozeCreationParameters params = nullParams();
    params.WindowSize = core::dimension2d<s32>(width, height);
    Application* app = Application::GetInstance();
    app->setDevice(DUZ_NEW TestDevice(params, hooks));
    if (options.fileSystem)
        app->setFileSystem(new FileSystemWin32());
    ASSERT_NE(app->getDevice()->getVideoDriver(), nullptr);
}

void closeGLApplication(CEGLContext& context)
{
    // The application goes first, while the context its driver draws on still exists.
    Application::ResetInstance();
    context.destroy();
    resetProcessState();
    resetGLFunctions();
}

u32 readPixelRGB(int x, int y, int height)
{
    u8 q[4] = {};
    gl().glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL counts rows from the bottom: with height 480, y = 0 reads row 479. The bytes 12, 34, 56
    // (hex) become 0x123456, and alpha is dropped.
    gl().glReadPixels(x, height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, q);
    return static_cast<u32>(q[0]) << 16 | static_cast<u32>(q[1]) << 8 | q[2];
}

} // namespace testsupport
