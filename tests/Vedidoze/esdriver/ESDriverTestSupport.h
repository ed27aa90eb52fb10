// Fixture for the OpenGL ES driver on a recording GL: a fake current context,
// a driver made by createOpenGLDriver, a capturing logger, and helpers that
// pick the texture-environment traffic out of the recorded calls.
#pragma once

#include "support/CapturingLogger.h"
#include "support/RecordingGL.h"

#include "device/SVedidozeCreationParameters.h"
#include "video/COpenGLESDriver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace esdrivertest
{

//! The driver with a window on its protected state.
class TestESDriver : public duz::video::COpenGLESDriver
{
public:
    using COpenGLESDriver::COpenGLESDriver;

    duz::u32 drawCalls() const { return DrawCalls; }
};

class RecordingDriverTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    //! A fresh driver (the old one dropped) and an empty call list.
    void resetDriver();
    void dropDriver();

    //! glTexEnvi, glTexEnvf and glActiveTexture calls since the last clear.
    std::vector<std::string> texEnvTraffic() const;

    duz::u32 texGenMask() const { return driver->getTexGenMask(); }
    duz::u32 texGenMode(duz::u32 unit) const { return driver->getTexGenMode(unit); }

    test::RecordingGL rec;
    testsupport::CapturingLogger logger;
    duz::SVedidozeCreationParameters params;
    //! Made like createOpenGLDriver makes its driver: constructed, then
    //! initDriver with the parameters' window size and stencil request.
    TestESDriver* driver = nullptr;
};

//! Makes the recording GL's fake context current, as a device would before
//! creating the driver.
void makeFakeContextCurrent();

} // namespace esdrivertest
