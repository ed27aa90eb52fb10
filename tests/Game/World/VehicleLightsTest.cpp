// A vehicle's rear lights by motion, a police car's roof lights with its
// siren, and the tyre marks of the player's car.
#include "VehicleFixture.h"

#include "Gameplay/Trail.h"
#include "Gameplay/TrailMgr.h"
#include "World/SceneNodeManager.h"
#include "World/ZA3DAdavi.h"

#include "scene/ISceneNode.h"
#include "scene/ITimelineController.h"

#include <gtest/gtest.h>

using namespace worldobjects;
using namespace vehicletests;
using testsupport::CarSceneOptions;
using testsupport::VehicleDesc;

namespace
{

// Sets a car's motion and state flags, runs its update and looks at which light nodes are visible
// or which trail a wheel holds. The light tests use a pooled car with its own car file and switch
// the flags by hand; lights are checked after UpdatePhysic. The tyre mark test makes the global
// trail manager itself, and TearDown removes it after the cars, so the manager outlives any car
// still holding one of its trails.
class VehicleLightsTest : public VehicleTest
{
protected:
    void TearDown() override
    {
        VehicleTest::TearDown();
        // Null in the tests that make no trail manager.
        if (ZA3DAdavi::s_trailMgr)
            ZA3DAdavi::s_trailMgr->CleanUp(); // its destructor keeps the trails
        delete ZA3DAdavi::s_trailMgr;
        ZA3DAdavi::s_trailMgr = nullptr;
    }
    // Call it before loading any other car in the test, since it first tears down the scene node
    // manager.
    Vehicle* pooledCar(int kind)
    {
        SceneNodeManager::getInstance()->tearDown();
        LevelObject::setup();
        // EXPECT rather than ASSERT, because ASSERT's bare return does not compile in a function
        // that returns a value.
        EXPECT_TRUE(testsupport::writeCarFiles(Folder, "pooled.bcol", CarSceneOptions()));
        VehicleDesc d = testsupport::carRecord("", "./pooled.bcol", 0x200);
        d.head.poolMinimum = 1;
        d.vehicleKind = kind;
        Vehicle* v = loadCar(d, 7);
        v->OnSpawn();
        return v;
    }
    // Null for a node without animators, so callers check it first.
    static duz::scene::ITimelineController* timeline(duz::scene::ISceneNode* n)
    {
        return n->getAnimators().empty() ? nullptr : (*n->getAnimators().begin())->getTimelineCtrl();
    }
    // True only when both lights of the pair are on; false can still mean that one is lit.
    static bool shown(Vehicle* v, int kind)
    {
        return v->getLightNode(kind, 0)->isVisible() && v->getLightNode(kind, 1)->isVisible();
    }
};

TEST_F(VehicleLightsTest, BrakeLightsForwardReverseLightsBackwardNoneOffTheBrake)
{
    Vehicle* v = pooledCar(1);
    ASSERT_NE(nullptr, v->getLightNode(0, 0));
    ASSERT_NE(nullptr, v->getLightDummy(0));
    v->startDriving();
    const struct
    {
        const char* name;
        float speed; // along the front, units/s
        bool brake;
        bool brakeLights, reverseLights;
    } rows[] = {{"braking forward", 10, true, true, false},
                {"braking backward", -5, true, false, true},
                {"rolling without the brake", 10, false, false, false}};
    // The rows share one car, so each also shows that the lights of the row before go out.
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.name);
        const duz::core::vector3df f = v->GetFront() * r.speed;
        v->getChassis()->SetLinearVelocity(phys::Vec2(f.X, f.Y));
        v->Update(16);
        // Only the brake bit changes; the other state bits, such as those set by startDriving, are
        // kept.
        v->setState(r.brake ? v->getState() | Vehicle::VF_BRAKE : v->getState() & ~Vehicle::VF_BRAKE);
        v->UpdatePhysic(1.0f / 60);
        EXPECT_EQ(r.brakeLights, shown(v, 0));
        EXPECT_EQ(r.reverseLights, shown(v, 1));
    }
    v->repair();
    EXPECT_FALSE(v->getLightNode(0, 0)->isVisible()) << "repair puts the lights out";
}

TEST_F(VehicleLightsTest, PoliceLightsLoopWithTheSirenAndStopWithIt)
{
    Vehicle* v = pooledCar(3);
    duz::scene::ISceneNode* lights = v->getPoliceLightNode();
    ASSERT_NE(nullptr, lights);
    // Only the flag is raised here, with no call to start a siren sound; the next fixed step shows
    // the lights.
    v->setState(v->getState() | Vehicle::VF_SIREN);
    v->UpdatePhysic(1.0f / 60);
    EXPECT_TRUE(lights->isVisible());
    if (duz::scene::ITimelineController* t = timeline(lights))
    {
        EXPECT_TRUE(t->getLoop());
        EXPECT_EQ(1.0f, t->getScale());
    }
    v->stopSiren();
    v->UpdatePhysic(1.0f / 60);
    EXPECT_FALSE(lights->isVisible());
    if (duz::scene::ITimelineController* t = timeline(lights))
    {
        EXPECT_FALSE(t->getLoop());
        EXPECT_EQ(0.0f, t->getScale());
    }
}

TEST_F(VehicleLightsTest, SkiddingBackWheelsLeaveBlackMarksThatEndWithTheSkid)
{
    ZA3DAdavi::s_trailMgr = new TrailMgr();
    ASSERT_EQ(1, ZA3DAdavi::s_trailMgr->Init(1, 20, 0, 600, 25.0f, 0.15f));
    Vehicle* v = car();
    v->startDriving();
    // One frame with a physics step comes before the wheel is asked whether it touches the ground.
    frame(v);
    ASSERT_TRUE(v->isWheelOnGround(Vehicle::WHEEL_BACK_LEFT));
    v->setSkid(0.5f);
    v->UpdateCarTireTrails(1, 192);
    Trail* left = v->getTrail(Vehicle::WHEEL_BACK_LEFT);
    ASSERT_NE(nullptr, left);
    // Alpha 192 is 0xC0 in the top byte, with red, green and blue at 0.
    EXPECT_EQ(0xC0000000u, left->GetColour()) << "black, alpha 192";
    EXPECT_GT(left->getLivePoints(), 0);
    EXPECT_EQ(nullptr, v->getTrail(Vehicle::WHEEL_BACK_RIGHT)) << "the pool had one trail";
    EXPECT_EQ(nullptr, v->getTrail(Vehicle::WHEEL_FRONT_LEFT));
    // Without skid the next fixed step breaks the mark, but the wheel keeps its trail until
    // stopDriving.
    v->setSkid(0);
    v->UpdatePhysic(1.0f / 60);
    EXPECT_TRUE(left->getGap()) << "the mark ends";
    v->stopDriving();
    EXPECT_EQ(nullptr, v->getTrail(Vehicle::WHEEL_BACK_LEFT)) << "given back";
}

} // namespace
