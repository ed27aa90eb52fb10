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

namespace devicetest
{

using namespace duz;

class TestCursorControl : public gui::ICursorControl
{
public:
    void setVisible(bool visible) override { Visible = visible; }
    bool isVisible() const override { return Visible; }
    void setPosition(const core::position2d<f32>&) override {}
    void setPosition(f32, f32) override {}
    void setPosition(const core::position2d<s32>&) override {}
    void setPosition(s32, s32) override {}
    core::position2d<s32> getPosition() override { return core::position2d<s32>(0, 0); }
    core::position2d<f32> getRelativePosition() override { return core::position2d<f32>(0, 0); }
    void setReferenceRect(core::rect<s32>*) override {}

    bool Visible = true;
};

// Hooks through which a test sees the device's parts being made.
struct DeviceHooks
{
    // Makes the video driver; the default makes the null driver over the
    // device's file system.
    std::function<video::IVideoDriver*(io::IFileSystem*, const core::dimension2d<s32>&)> makeDriver;
    std::function<gui::ICursorControl*()> makeCursor;
    std::function<IOSOperator*()> makeOperator;
    bool createGUIAndScene = true;
};

class TestDevice : public CDuzDeviceStub
{
public:
    explicit TestDevice(const SVedidozeCreationParameters& params, const DeviceHooks& hooks = DeviceHooks())
        : CDuzDeviceStub(params)
    {
        Operator = hooks.makeOperator ? hooks.makeOperator() : DUZ_NEW COSOperator("test");
        CursorControl = hooks.makeCursor ? hooks.makeCursor() : DUZ_NEW TestCursorControl();
        VideoDriver = hooks.makeDriver ? hooks.makeDriver(FileSystem, params.WindowSize)
                                       : video::createNullDriver(FileSystem, params.WindowSize);
        if (VideoDriver && hooks.createGUIAndScene)
            createGUIAndScene();
    }

    bool run() override { return !Closed; }
    void yield() override {}
    void sleep(u32, bool) override {}
    void setWindowCaption(const wchar_t*) override {}
    bool isWindowActive() const override { return true; }
    bool isWindowFocused() const override { return true; }
    bool isWindowMinimized() const override { return false; }
    void closeDevice() override { Closed = true; }
    void setResizeAble(bool) override {}

    using CDuzDeviceStub::checkVersion;

    bool Closed = false;
};

inline SVedidozeCreationParameters nullParams(IEventReceiver* receiver = nullptr)
{
    SVedidozeCreationParameters p;
    p.DriverType = video::EDT_NULL;
    p.WindowSize = core::dimension2d<s32>(320, 480);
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
        CDuzFactory::reset();
        os::Printer::reset();
        os::Timer::reset();
        resetProcessBufferHeap();
    }
};

} // namespace devicetest
