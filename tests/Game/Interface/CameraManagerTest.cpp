// The camera manager's engine camera: made on first use in the device's
// scene manager, z up, read back where its callers put it, and made afresh
// after clean.
#include "Core/Application.h"
#include "Interface/CameraManager.h"
#include "Interface/FollowCamera.h"

#include "support/TestDevice.h"

#include "device/VedidozeDevice.h"
#include "scene/ICameraSceneNode.h"
#include "scene/ISceneManager.h"

using namespace duz;

namespace
{

class CameraManagerTest : public testsupport::DeviceFixture
{
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        Application::ResetInstance();
        CameraManager::clean();
    }
    void TearDown() override
    {
        CameraManager::clean();
        Application::ResetInstance();
        DeviceFixture::TearDown();
    }
    scene::ISceneManager* startDevice()
    {
        Application::GetInstance()->setDevice(new testsupport::TestDevice(testsupport::nullParams()));
        return Application::GetInstance()->getDevice()->getSceneManager();
    }
};

} // namespace

TEST_F(CameraManagerTest, theCameraIsMadeOnceAtTheOriginLookingAlongZWithZUp)
{
    scene::ISceneManager* smgr = startDevice();
    EXPECT_EQ(nullptr, CameraManager::s_cm);
    CameraManager* cm = CameraManager::getInstance();
    ASSERT_NE(nullptr, cm);
    EXPECT_EQ(cm, CameraManager::getInstance());
    scene::ICameraSceneNode* camera = cm->getCamera();
    ASSERT_NE(nullptr, camera);
    EXPECT_EQ(camera, smgr->getActiveCamera());
    EXPECT_EQ(smgr->getRootSceneNode(), camera->getParent());
    EXPECT_EQ(core::vector3df(0, 0, 0), camera->getPosition());
    EXPECT_EQ(core::vector3df(0, 0, 100), camera->getTarget());
    EXPECT_EQ(core::vector3df(0, 0, 1), camera->getUpVector());
    EXPECT_FLOAT_EQ(50, camera->getNearValue());
    EXPECT_FLOAT_EQ(8000, camera->getFarValue());
    EXPECT_FLOAT_EQ(0.87266463f, camera->getFOV());

    // The viewpoint read back is the current kind's (the follow camera,
    // with no target yet), not the engine camera's.
    EXPECT_EQ(CameraManager::MODE_FOLLOW, cm->getMode());
    EXPECT_EQ(cm->getFollowCamera(), static_cast<void*>(cm->getCurrent()));
    camera->setPosition(core::vector3df(1, 2, 3));
    EXPECT_EQ(core::vector3df(0, 0, 0), cm->getPosition());
    EXPECT_EQ(core::vector3df(0, 0, 0), cm->getLookAt());

    // Whole degrees, truncated: 50 comes back just below.
    const struct
    {
        int set, get;
    } fovs[] = {{50, 49}, {30, 30}, {45, 45}};
    for (const auto& f : fovs)
    {
        cm->setFOV(f.set);
        EXPECT_EQ(f.get, cm->getFOV()) << f.set;
    }

    CameraManager::clean();
    EXPECT_EQ(nullptr, CameraManager::s_cm);
    EXPECT_EQ(camera, smgr->getActiveCamera()) << "the scene manager keeps the camera";
    EXPECT_NE(camera, CameraManager::getInstance()->getCamera()) << "a fresh manager, a fresh camera";
}

TEST_F(CameraManagerTest, withoutADeviceThereIsNoCamera)
{
    CameraManager* cm = CameraManager::getInstance();
    ASSERT_NE(nullptr, cm);
    EXPECT_EQ(nullptr, cm->getCamera());
    EXPECT_EQ(core::vector3df(0, 0, 0), cm->getPosition());
    EXPECT_EQ(0, cm->getFOV());
}
