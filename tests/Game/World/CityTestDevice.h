// A device for the city's tests: the game's engine factory in place, the
// common GL driver (journalling renderers) over the recording GL, held by
// the application as the game's device, in a scratch folder that is the
// working directory (so "./pistol_flash.bcol" and the textures are found
// there).
#pragma once

#include "Core/Application.h"
#include "Core/CCustomDuzFactory.h"
#include "World/CCustomSceneManager.h"
#include "World/ZA3DAdavi.h"

#include "support/GLDriverTestSupport.h"
#include "support/ScratchFolderTest.h"
#include "support/TestDevice.h"

#include "collada/CResFileManager.h"
#include "device/VedidozeDevice.h"
#include "scene/ICameraSceneNode.h"

#include <cstdlib>

namespace citytest
{

// Every process-wide table a device touches, back to its start.
inline void resetProcessState()
{
    duz::CDuzFactory::reset();
    duz::os::Printer::reset();
    duz::os::Timer::reset();
    duz::resetProcessBufferHeap();
}

class CityDeviceTest : public testsupport::ScratchFolderTest
{
protected:
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        resetProcessState();
        duz::CDuzFactory::s_instance = &customFactory;
        Rec.setIntegers(GL_MAX_TEXTURE_UNITS, {4});
        Rec.setIntegers(GL_MAX_LIGHTS, {8});
        Application::ResetInstance();
        ZA3DAdavi::resetMaterialRendererType();
    }

    // Makes the device; what the test must put into the folder first is
    // its own business.
    void startDevice()
    {
        testsupport::DeviceHooks hooks;
        hooks.makeDriver = [](duz::io::IFileSystem*, const duz::core::dimension2d<duz::s32>& size) {
            duz::SVedidozeCreationParameters params;
            params.WindowSize = size;
            auto* d = new gldrivertest::TestGLDriver(params);
            d->genericDriverInit(size, false);
            return static_cast<duz::video::IVideoDriver*>(d);
        };
        Application::GetInstance()->setDevice(new testsupport::TestDevice(testsupport::nullParams(), hooks));
        Device = Application::GetInstance()->getDevice();
        Driver = static_cast<gldrivertest::TestGLDriver*>(Device->getVideoDriver());
        City = dynamic_cast<CCustomSceneManager*>(Device->getSceneManager());
        ASSERT_NE(City, nullptr);
        Rec.clear();
    }

    void TearDown() override
    {
        Application::ResetInstance();
        if (Application::s_materialRenderer)
            Application::s_materialRenderer->drop();
        Application::s_materialRenderer = nullptr;
        ZA3DAdavi::resetMaterialRendererType();
        resetProcessState();
        ScratchFolderTest::TearDown();
    }

    duz::scene::ICameraSceneNode* addCamera(const duz::core::vector3df& at, const duz::core::vector3df& target)
    {
        duz::scene::ICameraSceneNode* camera = City->addCameraSceneNode(nullptr, at, target);
        City->setActiveCamera(camera);
        camera->setFarValue(20000.0f);
        City->getRootSceneNode()->OnAnimate(0);
        return camera;
    }

    testsupport::RecordingGL Rec;
    duz::VedidozeDevice* Device = nullptr;
    gldrivertest::TestGLDriver* Driver = nullptr;
    CCustomSceneManager* City = nullptr;
};

} // namespace citytest
