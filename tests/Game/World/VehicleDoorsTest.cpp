// A vehicle's doors: their clips and the end of each, the interior and
// skinning that follow them, which dummy is nearer, whether a door has
// room, and the character clips of low and normal cars.
#include "VehicleFixture.h"

#include "World/Box2DUserInfo.h"

#include "collada/CSceneNodeAnimator.h"
#include "collada/CSkinnedMeshSceneNode.h"
#include "collada/IColladaSkinnedMesh.h"
#include "scene/ISceneNode.h"
#include "scene/ITimelineController.h"

#include <gtest/gtest.h>

using namespace worldobjects;
using namespace vehicletests;
using duz::core::vector3df;
using testsupport::VehicleDesc;

namespace
{

class VehicleDoorsTest : public VehicleTest
{
protected:
    static duz::scene::ITimelineController* door(Vehicle* v, bool left)
    {
        return v->getDoorAnimator(left ? 0 : 1)->getTimelineCtrl();
    }
    //! The door's clip reaches its end.
    static void finish(Vehicle* v, bool left)
    {
        duz::scene::ITimelineController* t = door(v, left);
        ASSERT_NE(nullptr, t->EndCallback);
        t->EndCallback(t, t->EndCallbackUserData);
    }
    static bool skinned(Vehicle* v)
    {
        auto* skin = dynamic_cast<duz::collada::CSkinnedMeshSceneNode*>(v->getSkinMesh());
        return skin && skin->getSkinnedMesh()->isSkinningEnabled();
    }
    //! A static box of half size h (physics units) at x, y.
    phys::Body* box(float x, float y, float h, bool sensor = false, std::uint16_t category = 1)
    {
        phys::BodyDef def;
        def.position.Set(x, y);
        phys::Body* body = PhysicAttributes::s_world->CreateBody(&def);
        phys::PolygonDef shape;
        shape.SetAsBox(h, h);
        shape.isSensor = sensor;
        shape.filter.categoryBits = category;
        body->CreateShape(&shape);
        Bodies.push_back(body);
        return body;
    }
    void TearDown() override
    {
        for (phys::Body* b : Bodies)
            PhysicAttributes::s_world->DestroyBody(b);
        Bodies.clear();
        VehicleTest::TearDown();
    }
    std::vector<phys::Body*> Bodies;
};

TEST_F(VehicleDoorsTest, OpeningStaysOpenClosingClosesAtTheClipsEnd)
{
    Vehicle* v = car();
    v->openDoor(true);
    EXPECT_TRUE(v->isDoorOpened(true));
    EXPECT_TRUE(v->getInteriorNode()->isVisible());
    EXPECT_TRUE(skinned(v));
    EXPECT_EQ(door(v, true)->getClipIndex("car_open_door"), door(v, true)->getCurrentClipIndex());
    finish(v, true);
    EXPECT_TRUE(v->isDoorOpened(true)) << "the end of the opening changes nothing";
    v->closeDoor(true);
    EXPECT_TRUE(v->isDoorClosing(true));
    EXPECT_TRUE(v->isDoorOpened(true)) << "closed only when the clip ends";
    finish(v, true);
    EXPECT_TRUE(v->isDoorClosed(true));
    EXPECT_FALSE(v->isDoorClosing(true));
    EXPECT_FALSE(v->getInteriorNode()->isVisible());
    EXPECT_FALSE(skinned(v));

    v->openDoorFromInside(false);
    EXPECT_TRUE(v->isDoorOpened(false));
    EXPECT_EQ(door(v, false)->getClipIndex("car_exit_car"), door(v, false)->getCurrentClipIndex());
    finish(v, false);
    EXPECT_TRUE(v->isDoorClosed(false)) << "getting out closes the door again";
}

TEST_F(VehicleDoorsTest, OneOpenDoorKeepsTheInteriorAndRepairClosesBothSilently)
{
    Vehicle* v = car();
    v->openDoor(true);
    v->openDoor(false);
    v->closeDoor(true);
    finish(v, true);
    EXPECT_TRUE(v->getInteriorNode()->isVisible()) << "the right door is still open";
    v->repair();
    EXPECT_EQ(2, v->getDoorCloseSoundSkips());
    finish(v, true);
    finish(v, false);
    EXPECT_TRUE(v->isDoorClosed(true));
    EXPECT_TRUE(v->isDoorClosed(false));
    EXPECT_EQ(0, v->getDoorCloseSoundSkips()) << "both closings were silent";
    EXPECT_FALSE(v->getInteriorNode()->isVisible());
}

TEST_F(VehicleDoorsTest, AMovingCarClosesItsOpenDoors)
{
    Vehicle* v = car();
    v->openDoor(true);
    v->getChassis()->SetLinearVelocity(phys::Vec2(0, -5.0f)); // 18 km/h
    v->Update(16);
    EXPECT_TRUE(v->isDoorClosing(true));
    EXPECT_FALSE(v->isDoorClosing(false)) << "a closed door is left alone";
}

TEST_F(VehicleDoorsTest, TheNearestDummyAndATieGoesRight)
{
    Vehicle* v = car();
    duz::scene::ISceneNode* left = v->getDoorDummy(0);
    duz::scene::ISceneNode* right = v->getDoorDummy(1);
    v->getMesh()->updateAbsolutePosition();
    left->updateAbsolutePosition();
    right->updateAbsolutePosition();
    const vector3df l = left->getAbsolutePosition(), r = right->getAbsolutePosition();
    EXPECT_EQ(left, v->getNearestDoorDummy(l + vector3df(0, 0, 900)));
    EXPECT_EQ(right, v->getNearestDoorDummy(r));
    EXPECT_EQ(right, v->getNearestDoorDummy((l + r) * 0.5f)) << "a tie";
    EXPECT_TRUE(v->isLeftDoor(left));
    EXPECT_FALSE(v->isLeftDoor(right));
}

TEST_F(VehicleDoorsTest, ADoorIsClearUnlessASolidShapeCrossesItsSquare)
{
    Vehicle* v = car();
    v->getMesh()->updateAbsolutePosition();
    v->getDoorDummy(0)->updateAbsolutePosition();
    EXPECT_TRUE(v->isDoorClear(true, nullptr)) << "the car's own chassis";
    const vector3df p = v->getDoorDummy(0)->getAbsolutePosition() / 100.0f;
    phys::Body* sensor = box(p.X, p.Y, 0.2f, true);
    (void)sensor;
    EXPECT_TRUE(v->isDoorClear(true, nullptr)) << "a sensor";
    phys::Body* off = box(p.X, p.Y, 0.2f, false, 0);
    (void)off;
    EXPECT_TRUE(v->isDoorClear(true, nullptr)) << "a shape without collisions";
    phys::Body* wall = box(p.X, p.Y, 0.2f);
    EXPECT_FALSE(v->isDoorClear(true, nullptr)) << "a wall";
    EXPECT_TRUE(v->isDoorClear(true, wall)) << "the ignored body";
}

TEST_F(VehicleDoorsTest, LowCarsUseTheLowClipsExceptToEject)
{
    VehicleDesc d = testsupport::carRecord("car_01", "./car.bcol");
    Vehicle* normal = loadCar(d);
    d.enterAnimation = "car_enter_car_low";
    Vehicle* low = loadCar(d);
    const struct
    {
        int (Vehicle::*get)() const;
        int normal, low;
    } rows[] = {{&Vehicle::getLeftEnterAnimation, 9, 11},
                {&Vehicle::getRightEnterAnimation, 10, 12},
                {&Vehicle::getLeftCloseDoorFromInsideAnimation, 1, 3},
                {&Vehicle::getRightCloseDoorFromInsideAnimation, 2, 4},
                {&Vehicle::getLeftExitAnimation, 13, 15},
                {&Vehicle::getRightExitAnimation, 14, 16},
                {&Vehicle::getLeftEjectAnimation, 7, 7},
                {&Vehicle::getRightEjectAnimation, 8, 8},
                {&Vehicle::getLeftThrowAnimation, 26, 28},
                {&Vehicle::getRightThrowAnimation, 27, 29},
                {&Vehicle::getLeftThrownAnimation, 30, 32},
                {&Vehicle::getRightThrownAnimation, 31, 33},
                {&Vehicle::getSeatedAnimation, 24, 25}};
    for (const auto& r : rows)
    {
        EXPECT_EQ(r.normal, (normal->*r.get)());
        EXPECT_EQ(r.low, (low->*r.get)());
    }
}

} // namespace
