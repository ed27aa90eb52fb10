// A device over the null driver for tests: no window, no GL. It makes what a
// concrete device makes (operating-system operator, cursor control, video
// driver) and then the GUI environment and the scene manager through the
// engine factory, as every device does.
#pragma once

#include "core/CProcessBufferHeap.h"
#include "device/CDuzDeviceStub.h"
#include "device/CDuzFactory.h"
#include "gui/ICursorControl.h"
#include "os/COSOperator.h"
#include "os/os.h"
#include "video/CNullDriver.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace testsupport
{

class TestCursorControl : public duz::gui::ICursorControl
{
public:
    void setVisible(bool visible) override { Visible = visible; }
    bool isVisible() const override { return Visible; }
    void setPosition(const duz::core::position2d<duz::f32>&) override {}
    void setPosition(duz::f32, duz::f32) override {}
    void setPosition(const duz::core::position2d<duz::s32>&) override {}
    void setPosition(duz::s32, duz::s32) override {}
    duz::core::position2d<duz::s32> getPosition() override { return duz::core::position2d<duz::s32>(0, 0); }
    duz::core::position2d<duz::f32> getRelativePosition() override { return duz::core::position2d<duz::f32>(0, 0); }
    void setReferenceRect(duz::core::rect<duz::s32>*) override {}

    bool Visible = true;
};

// Hooks through which a test sees the device's parts being made.
struct DeviceHooks
{
    // Makes the video driver; the default makes the null driver over the
    // device's file system.
    std::function<duz::video::IVideoDriver*(duz::io::IFileSystem*, const duz::core::dimension2d<duz::s32>&)> makeDriver;
    std::function<duz::gui::ICursorControl*()> makeCursor;
    std::function<duz::IOSOperator*()> makeOperator;
    bool createGUIAndScene = true;
};

class TestDevice : public duz::CDuzDeviceStub
{
public:
    explicit TestDevice(const duz::SVedidozeCreationParameters& params, const DeviceHooks& hooks = DeviceHooks())
        : duz::CDuzDeviceStub(params)
    {
        Operator = hooks.makeOperator ? hooks.makeOperator() : DUZ_NEW duz::COSOperator("test");
        CursorControl = hooks.makeCursor ? hooks.makeCursor() : DUZ_NEW TestCursorControl();
        VideoDriver = hooks.makeDriver ? hooks.makeDriver(FileSystem, params.WindowSize)
                                       : duz::video::createNullDriver(FileSystem, params.WindowSize);
        if (VideoDriver && hooks.createGUIAndScene)
            createGUIAndScene();
    }

    bool run() override { return !Closed; }
    void yield() override {}
    //! Waits for nothing: the pause asked for is noted.
    void sleep(duz::u32 ms, bool) override { Sleeps.push_back(ms); }
    void setWindowCaption(const wchar_t*) override {}
    bool isWindowActive() const override { return true; }
    bool isWindowFocused() const override { return true; }
    bool isWindowMinimized() const override { return false; }
    void closeDevice() override { Closed = true; }
    void setResizeAble(bool) override {}

    using duz::CDuzDeviceStub::checkVersion;

    bool Closed = false;
    std::vector<duz::u32> Sleeps;
};

inline duz::SVedidozeCreationParameters nullParams(duz::IEventReceiver* receiver = nullptr)
{
    duz::SVedidozeCreationParameters p;
    p.DriverType = duz::video::EDT_NULL;
    p.WindowSize = duz::core::dimension2d<duz::s32>(320, 480);
    p.EventReceiver = receiver;
    return p;
}

// Puts every process-wide table a device touches back to its start.
class DeviceFixture : public ::testing::Test
{
protected:
    void SetUp() override { resetAll(); }
    void TearDown() override { resetAll(); }

    static void resetAll()
    {
        duz::CDuzFactory::reset();
        duz::os::Printer::reset();
        duz::os::Timer::reset();
        duz::resetProcessBufferHeap();
    }
};

} // namespace testsupport
