/*
 * Builds and removes the driver that each test of the fixture runs on. SetUp resets the shared
 * factory and timer and makes the fake context current before the driver is created, since
 * initialisation needs a context. A test that changes params calls resetDriver again, because the
 * values are read when the new driver is initialised.
 */
#include "ESDriverTestSupport.h"

#include "core/DuzAlloc.h"
#include "device/CDuzFactory.h"
#include "os/os.h"

namespace esdrivertest
{

using namespace duz;

void makeFakeContextCurrent()
{
    video::gl().eglMakeCurrent(test::RecordingGL::fakeDisplay(), test::RecordingGL::fakeSurface(),
                               test::RecordingGL::fakeSurface(), test::RecordingGL::fakeContext());
}

void RecordingDriverTest::SetUp()
{
    CDuzFactory::reset();
    os::Timer::reset();
    makeFakeContextCurrent();
    params.DriverType = video::EDT_OPENGL_ES;
    params.WindowSize = core::dimension2d<s32>(480, 320);
    resetDriver();
}

void RecordingDriverTest::TearDown()
{
    dropDriver();
    CDuzFactory::reset();
}

void RecordingDriverTest::dropDriver()
{
    if (driver)
        driver->drop();
    // Lets TearDown or a later reset call this again without a second drop.
    driver = nullptr;
}

void RecordingDriverTest::resetDriver()
{
    dropDriver();
    driver = DUZ_NEW TestESDriver(params, nullptr);
    ASSERT_TRUE(driver->initDriver(params.WindowSize, params.Vsync, params.Stencilbuffer));
    // Discards the calls of the initialisation, so a test sees just its own.
    rec.clear();
}

std::vector<std::string> RecordingDriverTest::texEnvTraffic() const
{
    std::vector<std::string> out;
    for (const test::GLCall& c : rec.calls())
        if (c.name == "glTexEnvi" || c.name == "glTexEnvf" || c.name == "glActiveTexture")
            out.push_back(c.text());
    return out;
}

} // namespace esdrivertest
