// A pickup on Mesa: once the camera comes within 5000 its glow billboard
// stands at the glow dummy above it and turns its face (a panel 90 wide
// and 3 deep) to the camera from every heading; once taken, the glow is
// gone from the frame.
#include "Core/Application.h"
#include "Core/CCustomDuzFactory.h"
#include "Interface/Camera.h"
#include "Interface/CameraManager.h"
#include "World/CCustomSceneManager.h"
#include "World/GameObjectManager.h"
#include "World/Item.h"
#include "World/PlayerTest.h"
#include "World/SceneNodeManager.h"
#include "World/ZA3DAdavi.h"

#include "support/GLApplication.h"
#include "support/GLTestSupport.h"
#include "support/ObjectRecordWriter.h"
#include "support/PickupSceneBuilder.h"
#include "support/ScratchFolderTest.h"

#include "device/VedidozeDevice.h"
#include "scene/ICameraSceneNode.h"
#include "scene/ISceneCollisionManager.h"
#include "video/SGLFunctions.h"

#include <gtest/gtest.h>

#include <vector>

using namespace duz;
using namespace duz::scene;
using namespace duz::video;

namespace
{

const int kPickupPixelWidth = 160;
const int kPickupPixelHeight = 120;

class PickupPixelTest : public testsupport::ScratchFolderTest
{
protected:
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        CameraManager::clean();
        testsupport::GLApplicationOptions options;
        options.guiAndScene = true;
        options.factory = &customFactory;
        options.fileSystem = false;
        ASSERT_NO_FATAL_FAILURE(testsupport::openGLApplication(Context, kPickupPixelWidth, kPickupPixelHeight, options));
        Driver = Application::GetInstance()->getDevice()->getVideoDriver();
        City = dynamic_cast<CCustomSceneManager*>(Application::GetInstance()->getDevice()->getSceneManager());
        ASSERT_NE(City, nullptr);
        SceneNodeManager::getInstance()->tearDown();
        LevelObject::setup();
        // The cash pickup where the scripts place it, placeholders before.
        ASSERT_TRUE(testsupport::writePickupScenes(Folder));
        std::vector<testsupport::ObjectRecordWriter::Sized> records(17, {testsupport::ObjectRecordWriter::placeholder()});
        records[16] = {testsupport::ObjectRecordWriter::item(testsupport::pickupRecord("cash_pickup", 0, 100, 30000))};
        put("metatypes.gmap", testsupport::ObjectRecordWriter::table(records));
        GameObjectManager::Setup();
    }
    void TearDown() override
    {
        Item::removeAllPlacedItems();
        GameObjectManager::Clear();
        SceneNodeManager::getInstance()->tearDown();
        LevelObject::setup();
        CameraManager::clean();
        testsupport::closeGLApplication(Context);
        ScratchFolderTest::TearDown();
    }

    //! The camera manager's camera and its current kind at from, looking at
    //! target.
    static ICameraSceneNode* look(const core::vector3df& from, const core::vector3df& target)
    {
        CameraManager* cameras = CameraManager::getInstance();
        cameras->getCurrent()->setPosition(from);
        cameras->getCurrent()->setLookAt(target);
        ICameraSceneNode* camera = cameras->getCamera();
        camera->setPosition(from);
        camera->setTarget(target);
        camera->setUpVector(core::vector3df(0, 0, 1));
        camera->updateAbsolutePosition();
        return camera;
    }

    //! One frame: the pickup's and its glow's nodes listed as the visibility
    //! pass lists what is in view, then drawn.
    std::vector<u8> drawFrame(const std::vector<ISceneNode*>& shown)
    {
        City->update(0, false);
        core::array<ISceneNode*>& list = City->getRenderableNodeList();
        list.set_used(0);
        for (ISceneNode* n : shown)
        {
            if (!n)
                continue;
            core::array<ISceneNode*> nodes;
            n->getSceneNodesFromType(ESNT_ANY, nodes);
            list.push_back(n);
            for (u32 i = 0; i < nodes.size(); ++i)
                list.push_back(nodes[i]);
        }
        Driver->setClearColor(SColor(255, 0, 0, 0));
        Driver->beginScene();
        Driver->clearBuffers(3);
        City->drawAll(nullptr);
        Driver->endScene();
        return testsupport::readOffscreenPixels(kPickupPixelWidth, kPickupPixelHeight);
    }
    static bool glowing(const std::vector<u8>& pixels, core::position2d<s32> at)
    {
        if (at.X < 0 || at.Y < 0 || at.X >= kPickupPixelWidth || at.Y >= kPickupPixelHeight)
            return false;
        const u8* p = &pixels[static_cast<std::size_t>(((kPickupPixelHeight - 1 - at.Y) * kPickupPixelWidth + at.X) * 4)];
        // The collectibles' yellow.
        return p[0] > 150 && p[1] > 150 && p[2] < 120;
    }

    CEGLContext Context;
    IVideoDriver* Driver = nullptr;
    CCustomSceneManager* City = nullptr;
};

} // namespace

TEST_F(PickupPixelTest, theGlowFacesTheCameraAtThePickupAndGoesOnceTaken)
{
    const core::vector3df at(200, 300, 0);
    Item* item = Item::place(Item::KIND_CASH, at);
    ASSERT_NE(nullptr, item);
    const core::vector3df glowCentre = at + core::vector3df(0, 0, testsupport::kGlowDummyHeight);
    ISceneCollisionManager* screen = City->getSceneCollisionManager();

    look(glowCentre + core::vector3df(0, -6000, 0), glowCentre);
    item->Update(16);
    EXPECT_EQ(nullptr, item->getGlowNode()) << "6000 away: not shown";

    const struct
    {
        const char* heading;
        core::vector3df from;
    } views[] = {
        {"looking along +y", {0, -600, 0}},
        {"looking along -x", {600, 0, 0}},
        {"looking along +x+y", {-420, -420, 0}},
    };
    for (const auto& v : views)
    {
        ICameraSceneNode* camera = look(glowCentre + v.from, glowCentre);
        item->Update(16);
        ASSERT_NE(nullptr, item->getGlowNode()) << v.heading;
        ZA3DAdavi::SetMaterialFlag(item->getGlowNode(), EMF_LIGHTING, false);
        ZA3DAdavi::SetMaterialFlag(item->getSceneNode(), EMF_LIGHTING, false);
        const std::vector<u8> pixels = drawFrame({item->getSceneNode(), item->getGlowNode()});
        // The panel's centre, and a point 35 units to the camera's side of
        // it: within the panel only while it faces the camera.
        core::vector3df side = (glowCentre - camera->getAbsolutePosition()).crossProduct(core::vector3df(0, 0, 1));
        side.normalize();
        EXPECT_TRUE(glowing(pixels, screen->getScreenCoordinatesFrom3DPosition(glowCentre, camera))) << v.heading;
        EXPECT_TRUE(glowing(pixels, screen->getScreenCoordinatesFrom3DPosition(glowCentre + side * 35.0f, camera)))
            << v.heading << ": the panel turned to the camera";
    }

    // Taken (by a player with cash to gain): the glow leaves the frame.
    ICameraSceneNode* camera = look(glowCentre + core::vector3df(0, -600, 0), glowCentre);
    ISceneNode* glow = item->getGlowNode();
    ISceneNode* model = item->getSceneNode();
    item->lock();
    item->Update(16);
    EXPECT_EQ(nullptr, item->getGlowNode());
    const std::vector<u8> pixels = drawFrame({model, glow});
    EXPECT_FALSE(glowing(pixels, screen->getScreenCoordinatesFrom3DPosition(glowCentre, camera)));
}
