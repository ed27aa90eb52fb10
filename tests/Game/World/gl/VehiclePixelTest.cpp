// Trails and cars on Mesa: a straight trail seen from above covers the
// strip its points span and fades along it, the newest end brightest; a car
// standing on flat ground seen from its side shows its body over wheels that
// stand on the ground.
#include "Core/Application.h"
#include "Core/CCustomDuzFactory.h"
#include "Gameplay/Trail.h"
#include "Interface/CameraManager.h"
#include "World/CCustomSceneManager.h"
#include "World/ObjectRecords.h"
#include "World/PhysicAttributes.h"
#include "World/Physics/World.h"
#include "World/SceneNodeManager.h"
#include "World/Vehicle.h"

#include "Core/BufferStream.h"
#include "Core/DataStream.h"

#include "support/CarSceneBuilder.h"
#include "support/GLApplication.h"
#include "support/GLTestSupport.h"
#include "support/ScratchFolderTest.h"

#include "device/VedidozeDevice.h"
#include "scene/ICameraSceneNode.h"
#include "scene/IMeshSceneNode.h"
#include "video/SGLFunctions.h"

#include <gtest/gtest.h>

#include <vector>

using namespace duz;
using namespace duz::scene;
using namespace duz::video;

namespace
{

const int kVehiclePixelWidth = 160;
const int kVehiclePixelHeight = 120;

class VehiclePixelTest : public testsupport::ScratchFolderTest
{
protected:
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        CameraManager::clean();
        LevelObject::setup();
        ASSERT_TRUE(testsupport::writeCarFiles(Folder));
        testsupport::GLApplicationOptions options;
        options.guiAndScene = true;
        options.factory = &customFactory;
        ASSERT_NO_FATAL_FAILURE(
            testsupport::openGLApplication(Context, kVehiclePixelWidth, kVehiclePixelHeight, options));
        Driver = Application::GetInstance()->getDevice()->getVideoDriver();
        ASSERT_NE(Driver, nullptr);
        City = dynamic_cast<CCustomSceneManager*>(Application::GetInstance()->getDevice()->getSceneManager());
        ASSERT_NE(City, nullptr);
        Camera = CameraManager::getInstance()->getCamera();
        ASSERT_NE(Camera, nullptr);
    }
    void TearDown() override
    {
        SceneNodeManager::getInstance()->tearDown();
        PhysicAttributes::CleanWorld();
        CameraManager::clean();
        LevelObject::setup();
        testsupport::closeGLApplication(Context);
        ScratchFolderTest::TearDown();
    }

    //! One frame of the listed nodes over a blue clear colour.
    std::vector<u8> drawFrame(const std::vector<ISceneNode*>& roots)
    {
        City->update(0, false);
        core::array<ISceneNode*>& list = City->getRenderableNodeList();
        list.set_used(0);
        for (ISceneNode* root : roots)
            root->getSceneNodesFromType(ESNT_ANY, list);
        Driver->setClearColor(SColor(255, 0, 0, 255));
        Driver->beginScene();
        Driver->clearBuffers(3);
        City->drawAll(nullptr);
        Driver->endScene();
        return testsupport::readOffscreenPixels(kVehiclePixelWidth, kVehiclePixelHeight);
    }
    static SColor pixel(const std::vector<u8>& pixels, int x, int y)
    {
        const u8* p = &pixels[static_cast<std::size_t>(((kVehiclePixelHeight - 1 - y) * kVehiclePixelWidth + x) * 4)];
        return SColor(255, p[0], p[1], p[2]);
    }
    static bool background(SColor c) { return c.getRed() < 20 && c.getGreen() < 20 && c.getBlue() > 235; }
    //! The box of the pixels that are not the background.
    static void drawnBox(const std::vector<u8>& pixels, int& x0, int& y0, int& x1, int& y1)
    {
        x0 = y0 = 1 << 20;
        x1 = y1 = -1;
        for (int y = 0; y < kVehiclePixelHeight; ++y)
            for (int x = 0; x < kVehiclePixelWidth; ++x)
                if (!background(pixel(pixels, x, y)))
                {
                    x0 = std::min(x0, x);
                    y0 = std::min(y0, y);
                    x1 = std::max(x1, x);
                    y1 = std::max(y1, y);
                }
    }

    CEGLContext Context;
    IVideoDriver* Driver = nullptr;
    CCustomSceneManager* City = nullptr;
    ICameraSceneNode* Camera = nullptr;
};

} // namespace

TEST_F(VehiclePixelTest, aStraightTrailSeenFromAboveCoversItsStripFadingToItsOldEnd)
{
    Trail trail;
    // A short life, so that the ten points differ in alpha.
    ASSERT_EQ(1, trail.Init(10, 0, 12, 25.0f, 0.15f));
    for (int i = 0; i < 10; ++i)
    {
        trail.Update(core::vector3df(-450.0f + 100.0f * i, 0, 0), core::vector3df(0, 0, 1), false);
        trail.Update();
    }
    ASSERT_TRUE(trail.getMeshNode()->isVisible());
    Camera->setPosition(core::vector3df(0, 0, 1000));
    Camera->setTarget(core::vector3df(0, 0, 0));
    Camera->setUpVector(core::vector3df(0, 1, 0));
    Camera->updateAbsolutePosition();
    const std::vector<u8> pixels = drawFrame({trail.getMeshNode()});
    int x0, y0, x1, y1;
    drawnBox(pixels, x0, y0, x1, y1);
    ASSERT_GE(x1, x0) << "the trail shows";
    const int width = x1 - x0 + 1, height = y1 - y0 + 1;
    // 900 long and 25 wide.
    EXPECT_GT(width, 20 * height) << width << " x " << height;
    EXPECT_NEAR(kVehiclePixelHeight / 2, (y0 + y1) / 2, 2) << "centred on the camera's line";
    EXPECT_NEAR(kVehiclePixelWidth / 2, (x0 + x1) / 2, 3);
    // Looking down with +y up, world +x is on the screen's left: the
    // newest point (x 450) is the left end, the brightest.
    const int row = (y0 + y1) / 2;
    const SColor newest = pixel(pixels, x0 + width / 10, row);
    const SColor oldest = pixel(pixels, x1 - width / 10, row);
    const auto shade = [](SColor c)
    { return static_cast<int>(c.getRed() + c.getGreen()) - static_cast<int>(c.getBlue()); };
    EXPECT_GT(shade(newest), shade(oldest) + 30) << "fading along its length";
}

TEST_F(VehiclePixelTest, aCarStandingOnTheGroundShowsItsBodyOverItsWheels)
{
    PhysicAttributes::InitWorld();
    const std::string bytes = testsupport::ObjectRecordWriter::vehicle(testsupport::carRecord("car_01", "./car.bcol"));
    BufferStream buffer(0, static_cast<int>(bytes.size()), const_cast<char*>(bytes.data()));
    DataStream in(buffer, DataStream::BIG);
    Structs::Vehicle record;
    record.Read(in);
    Vehicle car(3);
    car.Load(record);
    ASSERT_NE(nullptr, car.getMesh());
    // The body stays lit as loading left it: its crush morph keeps storage
    // for positions and normals, made while the material was lit, and a
    // buffer switched to unlit asks for positions alone, which that storage
    // does not match, so the body would not be drawn.
    for (int f = 0; f < 10; ++f)
    {
        car.Update(16);
        car.UpdatePhysic(1.0f / 60);
        PhysicAttributes::s_world->Step(1.0f / 60, 10);
        car.stepPhysic();
        car.step();
    }
    car.getMesh()->updateAbsolutePosition(true);
    // From its left side at the height of the middle of the car (0 .. 140).
    Camera->setPosition(core::vector3df(1400, 0, 70));
    Camera->setTarget(core::vector3df(0, 0, 70));
    Camera->setUpVector(core::vector3df(0, 0, 1));
    Camera->updateAbsolutePosition();
    const std::vector<u8> pixels = drawFrame({car.getMesh()});
    int x0, y0, x1, y1;
    drawnBox(pixels, x0, y0, x1, y1);
    ASSERT_GE(x1, x0) << "the car shows";
    const int width = x1 - x0 + 1, height = y1 - y0 + 1;
    // 400 long (the wheels inside), 140 high from the ground up: the wheels
    // stand on the ground (z 0), the body's top at 140, so the drawn box
    // sits centred on the camera's height.
    EXPECT_NEAR(0.35f, static_cast<float>(height) / width, 0.08f) << width << " x " << height;
    EXPECT_NEAR(kVehiclePixelHeight / 2, (y0 + y1) / 2.0f, 2.5f);
    // The body fills the middle; below it, between the wheels, the
    // background shows through under the body (40 above the ground).
    EXPECT_FALSE(background(pixel(pixels, kVehiclePixelWidth / 2, kVehiclePixelHeight / 2)));
    EXPECT_TRUE(background(pixel(pixels, kVehiclePixelWidth / 2, y1 - 1))) << "no wheel in the middle";
    EXPECT_FALSE(background(pixel(pixels, x0 + width / 6, y1 - 1))) << "a wheel at one end";
    EXPECT_FALSE(background(pixel(pixels, x1 - width / 6, y1 - 1))) << "and at the other";
}

// A wall hit head-on at 50 km/h crushes the nose: seen from the car's side,
// the morphed body differs from the whole one only at its front end.
TEST_F(VehiclePixelTest, aWallHitHeadOnPushesInOnlyTheFront)
{
    PhysicAttributes::InitWorld();
    const std::string bytes = testsupport::ObjectRecordWriter::vehicle(testsupport::carRecord("car_01", "./car.bcol"));
    BufferStream buffer(0, static_cast<int>(bytes.size()), const_cast<char*>(bytes.data()));
    DataStream in(buffer, DataStream::BIG);
    Structs::Vehicle record;
    record.Read(in);
    Vehicle car(3);
    car.Load(record);
    ASSERT_NE(nullptr, car.getMorphingMesh());
    car.startDriving();
    for (int f = 0; f < 10; ++f)
    {
        car.Update(16);
        car.UpdatePhysic(1.0f / 60);
        PhysicAttributes::s_world->Step(1.0f / 60, 10);
        car.stepPhysic();
        car.step();
    }
    car.getMesh()->updateAbsolutePosition(true);
    // From its left side: the nose (-y) is on the picture's right.
    Camera->setPosition(core::vector3df(1400, 0, 70));
    Camera->setTarget(core::vector3df(0, 0, 70));
    Camera->setUpVector(core::vector3df(0, 0, 1));
    Camera->updateAbsolutePosition();
    const std::vector<u8> whole = drawFrame({car.getMesh()});
    int x0, y0, x1, y1;
    drawnBox(whole, x0, y0, x1, y1);
    ASSERT_GE(x1, x0) << "the car shows";

    // What the contact listener hands a car driving into a wall: the
    // contact's normal velocity along the car's front.
    car.collision(car.GetFront() * (50.0f / 3.6f), -1);
    ASSERT_GT(car.getCrush(3), 0.4f) << "the nose is crushed";
    const std::vector<u8> crushed = drawFrame({car.getMesh()});
    int changed = 0, changedX0 = kVehiclePixelWidth, changedX1 = -1;
    for (int y = 0; y < kVehiclePixelHeight; ++y)
        for (int x = 0; x < kVehiclePixelWidth; ++x)
            if (pixel(whole, x, y).color != pixel(crushed, x, y).color)
            {
                ++changed;
                changedX0 = std::min(changedX0, x);
                changedX1 = std::max(changedX1, x);
            }
    ASSERT_GT(changed, 0) << "the crush shows";
    // The nose moved 30 of the car's 400 in: the change lies in the front
    // end of the drawn car, none of it further back.
    const int width = x1 - x0 + 1;
    EXPECT_GT(changedX0, x1 - width / 4) << "changed from x " << changedX0 << " to " << changedX1 << " of a car from "
                                         << x0 << " to " << x1;
    EXPECT_LE(changedX1, x1);
    int crushedX0, crushedY0, crushedX1, crushedY1;
    drawnBox(crushed, crushedX0, crushedY0, crushedX1, crushedY1);
    EXPECT_LT(crushedX1, x1) << "the front end drawn nearer";
    EXPECT_EQ(x0, crushedX0) << "the back end where it was";
}
