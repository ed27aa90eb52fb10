// Starting the OpenGL ES device again and again on the virtual X server, as
// the program does once a run: every start gives a device with its driver,
// and none needs to wait for the server or says anything above information.
#include "core/CProcessBufferHeap.h"
#include "device/CDuzFactory.h"
#include "device/VedidozeDevice.h"
#include "os/ITimer.h"
#include "os/os.h"
#include "support/ApplicationCalls.h"
#include "support/CapturingLogger.h"
#include "support/GLTestSupport.h"
#include "video/IVideoDriver.h"
#include "video/SGLFunctions.h"

#include <pdk_state.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{

using namespace duz;

class DeviceStart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("SDL_VIDEO_WINDOW_POS", "520,420", 1);
        testsupport::holdGLDriver();
        resetDeviceStartState();
    }

    void TearDown() override
    {
        resetDeviceStartState();
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("SDL_VIDEO_WINDOW_POS");
    }

    static void resetDeviceStartState()
    {
        CDuzFactory::reset();
        os::Timer::reset();
        resetProcessBufferHeap();
        video::resetGLFunctions();
        pdk::reset();
        pdk::setEcho(false);
        testsupport::resetApplicationCalls();
    }
};

TEST_F(DeviceStart, FiftyStartsInARowAllGiveTheGLESDevice)
{
    const int starts = 50;
    int good = 0;
    for (int i = 0; i < starts; ++i)
    {
        testsupport::CapturingLogger log;
        VedidozeDevice* device = createDevice(video::EDT_OPENGL_ES, core::dimension2d<s32>(320, 480), 16, false,
                                              false, false, nullptr);
        const bool ok = device && device->getVideoDriver();
        if (device)
            device->drop();
        for (const auto& line : log.lines())
            EXPECT_LT(line.level, ELL_WARNING) << "start " << i << ": " << line.text;
        EXPECT_TRUE(ok) << "start " << i << " failed";
        good += ok ? 1 : 0;
        resetDeviceStartState();
    }
    EXPECT_EQ(good, starts);
}

} // namespace
