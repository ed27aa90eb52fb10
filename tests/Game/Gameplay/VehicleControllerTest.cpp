// The traffic and scripted vehicles' controller: the points of a path
// handed out one by one (looping or not, restarting on a new path), the
// vehicle's AI driving mode each state enters, the table step on the
// vehicle's events, an attacking car's target following the player in and
// out of his car, and the manager making it by the vehicle's AI type.
#include "Gameplay/VehicleController.h"

#include "Core/Application.h"
#include "Core/EventManager.h"
#include "Core/Events.h"
#include "Gameplay/AIManager.h"
#include "Gameplay/WantedLevelManager.h"
#include "World/NPC.h"
#include "World/ObjectRecords.h"
#include "World/Path.h"
#include "World/Vehicle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace vantorel::ai;
using duz::core::vector3df;

namespace
{

// Puts a VehicleController on a Car and reads the result back from the vehicle: its destination,
// waypoint and driving flags. Control comes in three ways: the constructor enters the starting
// state, switchState enters one directly, and an event raised on the EventManager steps the
// transition table. Events are handled within raise, so the tests check right after it. The later
// tests let AIManager create and drop the controllers instead, picking the table by the vehicle's
// kind. Each test needs a new EventManager in the Application before any controller is made.
class VehicleControllerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The Application and its event manager are replaced first, then the singletons an earlier
        // test may have left are dropped, so that they are made anew against this event manager.
        Application::ResetInstance();
        Events = new EventManager();
        Application::GetInstance()->setEventManager(Events);
        AIManager::tearDown();
        WantedLevelManager::tearDown();
    }
    void TearDown() override
    {
        // The managers go before the Application they were working with.
        AIManager::tearDown();
        WantedLevelManager::tearDown();
        Application::ResetInstance();
    }
    //! A path of n points (i * 100, 10, 0).
    static void makePath(Path& path, int n, int y = 10)
    {
        Structs::Path record;
        for (int i = 0; i < n; ++i)
        {
            record.values.push_back(i * 100);
            record.values.push_back(y);
            record.values.push_back(0);
        }
        path.Load(record, nullptr);
    }
    // True when at least one bit of flag is set.
    static bool has(const Vehicle& v, std::uint32_t flag) { return (v.getState() & flag) != 0; }

    EventManager* Events = nullptr;
    // A fixture member, so it outlives the controllers the test bodies keep as locals and which
    // hold its address.
    Vehicle Car;
};

TEST_F(VehicleControllerTest, PathPointsHandedOutThenRandomOrLooping)
{
    // Without a navigation mesh the random point near the car is its own
    // position.
    const vector3df here = Car.GetPosition();
    for (bool looping : {false, true})
    {
        SCOPED_TRACE(looping ? "looping" : "not looping");
        Path path;
        makePath(path, 3);
        Car.setPathToFollow(&path);
        Car.loopPathToFollow(looping);
        // Constructing in StateFollowPath already hands out point 0, so the arrivals below begin
        // at index 1.
        VehicleController c(&Car, civ_vehicle, StateFollowPath);
        EXPECT_EQ(vector3df(0, 10, 0), Car.getDestination()) << "the first point on entry";
        EXPECT_TRUE(has(Car, Vehicle::VF_AI_DRIVE_TO));
        EXPECT_FALSE(Car.getStopAtDestination());
        std::vector<vector3df> want;
        std::vector<int> wantIndex;
        if (looping)
        {
            // After index 2, the last of three points, a looping path wraps to 0 and goes on.
            want = {vector3df(100, 10, 0), vector3df(200, 10, 0), vector3df(0, 10, 0), vector3df(100, 10, 0)};
            wantIndex = {1, 2, 0, 1};
        }
        else
        {
            // Without looping the index stops at 3, one past the last point, and stays there
            // however often the car arrives; the destinations are then random points.
            want = {vector3df(100, 10, 0), vector3df(200, 10, 0), here, here};
            wantIndex = {1, 2, 3, 3};
        }
        for (std::size_t i = 0; i < want.size(); ++i)
        {
            SCOPED_TRACE(i);
            // Arriving steps the table: FollowPath, Arrived -> FollowPath.
            Events->raise(EvNPCVehicle(CondArrived, &Car));
            EXPECT_EQ(StateFollowPath, c.getState());
            EXPECT_EQ(want[i], Car.getDestination());
            EXPECT_EQ(wantIndex[i], Car.getCurrentWaypoint()) << "the index handed out is told the car";
        }
        // The path is local to this pass of the loop while Car lives on, so Car must let go of it
        // first.
        Car.setPathToFollow(nullptr);
    }
}

TEST_F(VehicleControllerTest, ANewPathRestartsAtItsFirstPointAndAPathlessCarDrivesAtRandom)
{
    Path first, second;
    makePath(first, 3);
    makePath(second, 2, 50);
    Car.setPathToFollow(&first);
    VehicleController c(&Car, civ_vehicle, StateFollowPath);
    // The constructor handed out point 0 and this call hands out point 1. The controller's own
    // index then names the next point, 2, whereas the car is told the index just handed out.
    c.getNextPoint();
    EXPECT_EQ(2, c.getWaypointIndex());

    // Nobody tells the controller of the change: it notices the different path at its next request
    // and starts again from index 0.
    Car.setPathToFollow(&second);
    EXPECT_EQ(vector3df(0, 50, 0), c.getNextPoint());
    EXPECT_EQ(vector3df(100, 50, 0), c.getNextPoint());
    // The second path has two points, so the third request falls back to a random point near the
    // car.
    EXPECT_EQ(Car.GetPosition(), c.getNextPoint());
    // The two getters differ at the end of a path: getNextPoint finds a substitute,
    // getNextWaypoint returns the zero vector.
    EXPECT_EQ(vector3df(0, 0, 0), c.getNextWaypoint()) << "past the end: zero";

    Car.setPathToFollow(nullptr);
    EXPECT_EQ(Car.GetPosition(), c.getNextPoint());
    EXPECT_EQ(vector3df(0, 0, 0), c.getNextWaypoint()) << "no path: zero";
    EXPECT_EQ(0, c.getWaypointIndex());
}

TEST_F(VehicleControllerTest, StatesEnterTheCarsDrivingModes)
{
    // A controller that starts idle leaves the car's flags alone, so every flag seen below comes
    // from a switchState.
    VehicleController c(&Car, civ_vehicle, StateIdle);
    EXPECT_FALSE(has(Car, Vehicle::VF_AI_DRIVEN)) << "idle does nothing";

    c.switchState(StateWait);
    EXPECT_TRUE(has(Car, Vehicle::VF_AI_WAIT));
    EXPECT_EQ(2000, Car.getWaitTime());
    c.switchState(StateFreeze);
    EXPECT_TRUE(has(Car, Vehicle::VF_AI_FREEZE));
    c.switchState(StateAttack);
    EXPECT_FALSE(has(Car, Vehicle::VF_AI_FREEZE)) << "attacking leaves the freeze";
    EXPECT_EQ(StateAttack, c.getState());
    c.switchState(StateFlee);
    EXPECT_TRUE(has(Car, Vehicle::VF_AI_FLEE));
    // The place to flee to is the car's own position too, for want of a navigation mesh.
    EXPECT_EQ(Car.GetPosition(), Car.getDestination());
    c.switchState(StateApproach);
    EXPECT_EQ(StateApproach, c.getState()) << "other states are only stored";
    // Storing StateApproach touches no flag, so the mode of the previous state is still on.
    EXPECT_TRUE(has(Car, Vehicle::VF_AI_FLEE));
}

TEST_F(VehicleControllerTest, TheTableStepsOnlyOnItsOwnCarsEvents)
{
    Vehicle other;
    VehicleController c(&Car, civ_vehicle, StateFollowPath);
    // The rows share one controller and run in order, each starting in the state the row before
    // left: FollowPath, Flee on a gun aimed at the car, FollowPath again once the target is gone,
    // then Freeze. Reordering them changes what is expected.
    struct Case
    {
        Vehicle* about;
        TransitionCondition condition;
        StateID after;
    } cases[] = {
        {&other, CondAimedAtWithGun, StateFollowPath},
        {&Car, CondTargetGone, StateFollowPath}, // no row
        {&Car, CondAimedAtWithGun, StateFlee},
        {&Car, CondAimedAtWithGun, StateFlee}, // no row from flee
        {&Car, CondTargetGone, StateFollowPath},
        {&Car, CondPlayerTakingVehicle, StateFreeze},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(testing::Message() << "condition " << k.condition);
        Events->raise(EvNPCVehicle(k.condition, k.about));
        EXPECT_EQ(k.after, c.getState());
    }
    EXPECT_TRUE(has(Car, Vehicle::VF_AI_FREEZE));
}

TEST_F(VehicleControllerTest, AFrozenScriptedCarWithoutADriverStaysWithItsController)
{
    // The kind must be set before addAI, which chooses the controller and its table by it.
    Car.setKindOfVehicle(AIManager::VEHICLE_SCRIPTED);
    AIManager* ai = AIManager::getInstance();
    ai->addAI(&Car, StateFreeze);
    auto* c = static_cast<VehicleController*>(ai->getController(&Car));
    ASSERT_NE(nullptr, c);
    Events->raise(EvNPCVehicle(CondHalted, &Car));
    // Getting out is stored as the state, but with no driver to let out the controller is kept.
    EXPECT_EQ(c, ai->getController(&Car));
    EXPECT_EQ(StateGetOut, c->getState());
}

TEST_F(VehicleControllerTest, AHaltedScriptedCarLetsItsDriverOutAndGivesUpItsController)
{
    // Deleted during its own dispatch: ASan watches that nothing of it is
    // touched afterwards.
    for (bool enabled : {false, true})
    {
        SCOPED_TRACE(enabled ? "enabled driver" : "disabled driver");
        Vehicle car;
        NPC driver;
        driver.setAIKind(NPC::AI_PASSIVE);
        // Both kinds of driver must end up enabled, so the disabled one has to be switched on as
        // he leaves the car.
        if (enabled)
            driver.enable();
        car.setKindOfVehicle(AIManager::VEHICLE_SCRIPTED);
        car.setDriver(&driver);
        AIManager* ai = AIManager::getInstance();
        ai->addAI(&car, StateFreeze);
        ASSERT_NE(nullptr, ai->getController(&car));
        Events->raise(EvNPCVehicle(CondHalted, &car));
        EXPECT_EQ(nullptr, ai->getController(&car));
        EXPECT_TRUE(driver.isEnabled());
        // A second event after the controller has gone: a receiver still attached would be called
        // on freed memory here.
        Events->raise(EvNPCVehicle(CondSpare16, &car));
        // driver is declared after car and so destroyed before it; the car must not keep his
        // address.
        car.setDriver(nullptr);
    }
}

TEST_F(VehicleControllerTest, TheManagerMakesTrafficAndScriptedControllers)
{
    // Only traffic turns a requested StateIdle into StateFollowPath; a scripted vehicle stays idle
    // until told otherwise, and any other request is taken as it is. Kind 4 gets no controller.
    struct Case
    {
        int kind;
        StateID requested;
        bool made;
        StateID start;
        const Transition* table;
    } cases[] = {
        {AIManager::VEHICLE_TRAFFIC, StateIdle, true, StateFollowPath, &civ_vehicle},
        {AIManager::VEHICLE_TRAFFIC, StateFlee, true, StateFlee, &civ_vehicle},
        {AIManager::VEHICLE_SCRIPTED, StateIdle, true, StateIdle, &scripted_vehicle},
        {AIManager::VEHICLE_SCRIPTED, StateAttack, true, StateAttack, &scripted_vehicle},
        {4, StateIdle, false, StateIdle, nullptr},
    };
    AIManager* ai = AIManager::getInstance();
    for (const Case& k : cases)
    {
        SCOPED_TRACE(testing::Message() << "kind " << k.kind << " requested " << k.requested);
        Vehicle car;
        car.setKindOfVehicle(k.kind);
        ai->addAI(&car, k.requested);
        auto* c = static_cast<VehicleController*>(ai->getController(&car));
        ASSERT_EQ(k.made, c != nullptr);
        if (c)
        {
            EXPECT_EQ(k.start, c->getState());
            // Compared by address: the controller refers to the shared table and keeps no copy.
            EXPECT_EQ(k.table, c->getTransition());
            EXPECT_EQ(&car, c->getVehicle());
            // Only a start in StateFollowPath sets the car driving; these cars have no path, so it
            // is towards a random point.
            EXPECT_EQ(k.start == StateFollowPath, has(car, Vehicle::VF_AI_DRIVE_TO));
        }
        // Removed before the local car dies, also for the kind that got no controller; the count
        // of 0 at the end shows that none is left.
        ai->removeAI(&car);
    }
    EXPECT_EQ(0, ai->getVehicleControllerCount());
}

} // namespace
