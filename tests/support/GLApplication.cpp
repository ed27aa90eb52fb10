#include "support/GLApplication.h"

#include "Core/Application.h"
#include "Core/FileSystemWin32.h"
#include "core/CProcessBufferHeap.h"
#include "core/DuzAlloc.h"
#include "device/CDuzFactory.h"
#include "device/SVedidozeCreationParameters.h"
#include "support/GLTestSupport.h"
#include "support/TestDevice.h"
#include "video/COpenGLESDriver.h"
#include "video/SGLFunctions.h"

#include <gtest/gtest.h>

namespace testsupport
{

using namespace duz;
using namespace duz::video;

void openGLApplication(CEGLContext& context, int size)
{
    resetGLFunctions();
    CDuzFactory::reset();
    resetProcessBufferHeap();
    ASSERT_TRUE(holdGLDriver());
    SEGLContextParameters p;
    p.Width = size;
    p.Height = size;
    p.Bits = 32;
    ASSERT_TRUE(context.createOffscreen(p));

    Application::ResetInstance();
    DeviceHooks hooks;
    hooks.createGUIAndScene = false;
    hooks.makeDriver = [size](io::IFileSystem* fs, const core::dimension2d<s32>&) {
        SVedidozeCreationParameters params;
        params.DriverType = EDT_OPENGL_ES;
        params.WindowSize = core::dimension2d<s32>(size, size);
        params.Bits = 32;
        return createOpenGLDriver(params, fs);
    };
    SVedidozeCreationParameters params = nullParams();
    params.WindowSize = core::dimension2d<s32>(size, size);
    Application* app = Application::GetInstance();
    app->setDevice(DUZ_NEW TestDevice(params, hooks));
    app->setFileSystem(new FileSystemWin32());
    ASSERT_NE(app->getDevice()->getVideoDriver(), nullptr);
}

void closeGLApplication(CEGLContext& context)
{
    Application::ResetInstance();
    context.destroy();
    CDuzFactory::reset();
    resetGLFunctions();
    resetProcessBufferHeap();
}

u32 readPixelRGB(int x, int y, int height)
{
    u8 q[4] = {};
    gl().glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl().glReadPixels(x, height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, q);
    return static_cast<u32>(q[0]) << 16 | static_cast<u32>(q[1]) << 8 | q[2];
}

} // namespace testsupport
