// The police car's controller: its waits, the chase the wanted level starts
// (flanking or cutting off by a random draw), the pursuit once it sees the
// player, the stop behind him and the search where it lost him, shots heard
// within 3000 units, the player's car changes, the end of the level, and a
// halted car letting out an officer and giving up its controller.
#include "Gameplay/CopVehicleController.h"

#include "Core/Application.h"
#include "Core/EventManager.h"
#include "Core/Events.h"
#include "Gameplay/AIManager.h"
#include "Gameplay/ScriptManager.h"
#include "Gameplay/WantedLevelManager.h"
#include "World/NPC.h"
#include "World/PlayerTest.h"
#include "World/Vehicle.h"

#include "scene/CEmptySceneNode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace vantorel::ai;
using duz::core::vector3df;

namespace
{

// Records which vehicles were given up, in order and with repeats, so a test can check both the
// car and the number of events.
class DeactivationLog : public ::IEventReceiver
{
public:
    bool onEvent(const IEvent* event, const EventManager*) override
    {
        // The cast does not check the event's type, so this receiver may be attached only to
        // EVENT_VEHICLE_DEACTIVATED.
        vehicles.push_back(static_cast<const EvVehicleDeactivated*>(event)->vehicle);
        return false;
    }
    // Addresses for comparison only. A car local to a loop is gone after its round, so nothing may
    // be read through an old entry.
    std::vector<Vehicle*> vehicles;
};

// Sets up one police car, one player and fresh managers, and drives the controller from outside:
// told() and player() raise events, and the tests read the outcome from the car's state bits,
// target and speed. The controller is either built directly on Car or made by AIManager. Since the
// managers are singletons, SetUp and TearDown both tear them down.
class CopVehicleControllerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The application and its event manager come first, because the managers and controllers
        // created later work with events. The old managers are torn down before getInstance is
        // called, so that Wanted points to a new one.
        Application::ResetInstance();
        Events = new EventManager();
        Application::GetInstance()->setEventManager(Events);
        AIManager::tearDown();
        WantedLevelManager::tearDown();
        ScriptManager::tearDown();
        // A static flag that outlives the manager, so TearDown has to put it back to false for
        // other tests.
        WantedLevelManager::s_bTutoWantedLevel = true;
        Wanted = WantedLevelManager::getInstance();
        Player.reset(new PlayerTest());
        placeable(Player.get());
        placeable(&Car);
        Car.setKindOfVehicle(AIManager::VEHICLE_POLICE);
        // The speed the traffic gave it before the police took it over.
        Car.setCruiseSpeed(kLaneSpeed);
        Events->attach(EVENT_VEHICLE_DEACTIVATED, &Deactivated);
    }
    void TearDown() override
    {
        AIManager::tearDown();
        WantedLevelManager::tearDown();
        ScriptManager::tearDown();
        WantedLevelManager::s_bTutoWantedLevel = false;
        // The player goes while the application still exists; the fixture's own cars are destroyed
        // later, after TearDown.
        Player.reset();
        Application::ResetInstance();
    }
    static void placeable(LevelObject* o)
    {
        duz::scene::ISceneNode* node = new duz::scene::CEmptySceneNode(-1);
        o->setSceneNode(node);
        // Gives up the reference that new created. The node then lives on the reference its object
        // holds, and nobody here has to delete it.
        node->drop();
    }
    // Being in a car takes both the vehicle pointer and the flag. Setting one alone would leave
    // the player in a state that contradicts itself.
    void drive(Vehicle& car)
    {
        Player->setVehicle(&car);
        Player->setCharacterFlags(Player->getCharacterFlags() | Character::IN_VEHICLE);
    }
    // The flag goes first, so the player is never marked as driving while his vehicle is null.
    void walk()
    {
        Player->setCharacterFlags(Player->getCharacterFlags() & ~Character::IN_VEHICLE);
        Player->setVehicle(nullptr);
    }
    // Speaks for Car unless another vehicle is named; the tests with a car of their own must pass
    // it.
    void told(TransitionCondition c, Vehicle* v = nullptr) { Events->raise(EvNPCVehicle(c, v ? v : &Car)); }
    void player(int code) { Events->raise(EvPlayer(code)); }
    // True only when all the given bits are set, and so also true for 0. Checks that something is
    // off use hasAny, since !has() would pass with just one bit missing.
    bool has(std::uint32_t bits) const { return (Car.getState() & bits) == bits; }
    bool hasAny(std::uint32_t bits) const { return (Car.getState() & bits) != 0; }

    // The controller takes this speed over when it is built and returns to it after a chase, so it
    // must be set on the car before the controller exists.
    static constexpr float kLaneSpeed = 12.0f;

    EventManager* Events = nullptr;
    WantedLevelManager* Wanted = nullptr;
    DeactivationLog Deactivated;
    Vehicle Car;
    Vehicle PlayersCar;
    std::unique_ptr<PlayerTest> Player;
};

TEST_F(CopVehicleControllerTest, BuiltWaitingItWaitsTwoSecondsLaterFive)
{
    CopVehicleController c(&Car, cop_vehicle, StateWait);
    EXPECT_EQ(2000, Car.getWaitTime()) << "the base's entry action only";
    EXPECT_EQ(kLaneSpeed, c.getLaneSpeed());
    told(CondWaitOver);
    EXPECT_EQ(StateFollowPath, c.getState());
    // Freezing first gives the next event a state from which losing the target leads to waiting.
    // The wait is then entered by a transition and lasts 5000, not the 2000 set at construction.
    c.switchState(StateFreeze);
    EXPECT_TRUE(has(Vehicle::VF_AI_FREEZE));
    told(CondTargetLost);
    EXPECT_EQ(StateWait, c.getState());
    EXPECT_EQ(5000, Car.getWaitTime());
}

TEST_F(CopVehicleControllerTest, WantedItChasesSeesPursuesStopsBehindAndSearches)
{
    CopVehicleController c(&Car, cop_vehicle, StateFollowPath);
    // He stands still for the whole test, so this one point is also the destination expected each
    // time he is lost.
    Player->SetPosition(vector3df(800, 300, 0));
    Wanted->setWantedLevel(1);
    EXPECT_EQ(Player.get(), Car.getTarget());
    EXPECT_TRUE(has(Vehicle::VF_AI_DETECTION));
    EXPECT_FALSE(hasAny(Vehicle::VF_AI_CHASE)) << "no pursuit before it sees him";
    EXPECT_EQ(StateFollowPath, c.getState());

    // One event and what it should lead to: the state, the bits that must all be set and the bits
    // that must all be clear. A 0 in off checks nothing.
    struct Step
    {
        TransitionCondition condition;
        StateID state;
        std::uint32_t on, off;
    } steps[] = {
        {CondTargetSighted, StateAttack, Vehicle::VF_AI_CHASE, Vehicle::VF_AI_FREEZE},
        {CondTargetStoppedNear, StateFreeze, Vehicle::VF_AI_FREEZE, 0},
        {CondTargetMovedOff, StateAttack, Vehicle::VF_AI_CHASE, Vehicle::VF_AI_FREEZE | Vehicle::VF_AI_WAIT},
        {CondTargetLost, StateApproach, Vehicle::VF_AI_DRIVE_TO, 0},
        {CondTargetSighted, StateAttack, Vehicle::VF_AI_CHASE, 0},
        {CondTargetLost, StateApproach, Vehicle::VF_AI_DRIVE_TO, 0},
        {CondArrived, StateWait, Vehicle::VF_AI_WAIT, 0},
        {CondWaitOver, StateFollowPath, Vehicle::VF_AI_DRIVE_TO, Vehicle::VF_AI_CHASE | Vehicle::VF_AI_DETECTION},
    };
    // Each row starts from the state the row before it left, so the order is the story of one
    // chase: sighted, stopped behind him, off again, lost, found, lost for good, waiting, back on
    // the path.
    for (const Step& s : steps)
    {
        SCOPED_TRACE(testing::Message() << "condition " << s.condition);
        told(s.condition);
        EXPECT_EQ(s.state, c.getState());
        EXPECT_TRUE(has(s.on)) << std::hex << Car.getState();
        EXPECT_FALSE(hasAny(s.off)) << std::hex << Car.getState();
        if (s.state == StateAttack)
        {
            EXPECT_EQ(Car.getTopSpeed(), Car.getCruiseSpeed()) << "pursuit at top speed";
        }
        if (s.state == StateApproach)
        {
            // The car drives to where he was lost and has to stop there. Without the stop the
            // arrival would not turn into the wait that ends the search.
            EXPECT_EQ(vector3df(800, 300, 0), Car.getDestination());
            EXPECT_TRUE(Car.getStopAtDestination());
        }
    }
    EXPECT_EQ(5000, Car.getWaitTime());
    EXPECT_EQ(kLaneSpeed, Car.getCruiseSpeed()) << "back to its lane speed";
    EXPECT_FALSE(hasAny(Vehicle::VF_SIREN));
}

TEST_F(CopVehicleControllerTest, FlanksOrCutsOffByTheParityOfItsDraw)
{
    CopVehicleController c(&Car, cop_vehicle, StateFollowPath);
    Wanted->setWantedLevel(2);
    bool seen[2] = {false, false};
    for (unsigned seed = 1; seed <= 8; ++seed)
    {
        SCOPED_TRACE(seed);
        // The same seed is set twice: once to look at the first number and once so that the
        // controller draws that same number. This works only while its choice is the first call of
        // rand() after the event.
        std::srand(seed);
        const bool even = (std::rand() & 1) == 0;
        seen[even ? 0 : 1] = true;
        std::srand(seed);
        // Raised by hand with the level still 2: each such event draws again, so the car can
        // change from one way of chasing to the other.
        Events->raise(EvWantedLevelChanged());
        // Exactly one of the two bits may be set after each draw, so the one from the round before
        // must be cleared.
        EXPECT_EQ(even, hasAny(Vehicle::VF_AI_AIM_BESIDE)) << "flank";
        EXPECT_EQ(!even, hasAny(Vehicle::VF_AI_AIM_AHEAD)) << "cut off";
    }
    // The numbers depend on the platform's rand(), so the test makes sure that eight seeds gave
    // both parities.
    EXPECT_TRUE(seen[0] && seen[1]) << "both draws met";

    // Chasing the player's body: his car while he drives.
    drive(PlayersCar);
    Events->raise(EvWantedLevelChanged());
    EXPECT_EQ(&PlayersCar, Car.getTarget());
    walk();
}

TEST_F(CopVehicleControllerTest, AShotHeardWithin3000UnitsWantsThePlayerAndStartsThePursuit)
{
    struct Case
    {
        float distance;
        int level;
        // The limit itself still counts as heard: 3000 starts the pursuit, 3001 does not.
        bool pursues;
    } cases[] = {{3000, 1, true}, {3001, 0, false}};
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.distance);
        // The first case leaves the level at 1 and the car in pursuit at top speed. All of it is
        // undone before the next controller is built, because that one reads the car's speed as
        // its lane speed.
        Wanted->resetWantedLevel();
        Car.setState(0);
        Car.setTarget(nullptr);
        Car.setCruiseSpeed(kLaneSpeed);
        Car.SetPosition(vector3df(-500, 40, 0));
        // Measured from the car at -500, so 3000 puts the player at 2500. A check of his plain
        // coordinate instead of the distance would fail here.
        Player->SetPosition(vector3df(-500 + k.distance, 40, 0));
        CopVehicleController c(&Car, cop_vehicle, StateFollowPath);
        player(PlayerShotFired);
        EXPECT_EQ(k.level, Wanted->level);
        EXPECT_EQ(k.pursues, hasAny(Vehicle::VF_AI_CHASE));
        EXPECT_EQ(k.pursues ? Car.getTopSpeed() : kLaneSpeed, Car.getCruiseSpeed());
        // The shot raises the level, and the news of that level gives the car its target. With no
        // level there is no target either.
        EXPECT_EQ(k.pursues ? Player.get() : nullptr, Car.getTarget()) << "told of the level";
    }
}

TEST_F(CopVehicleControllerTest, ThePlayersCarMattersOnlyWhileHeIsWanted)
{
    CopVehicleController c(&Car, cop_vehicle, StateFollowPath);
    // He is in the car before the level rises, so entering it must not by itself make him a
    // target.
    drive(PlayersCar);
    player(PlayerEnteredVehicle);
    EXPECT_EQ(nullptr, Car.getTarget()) << "level 0";

    walk();
    Wanted->setWantedLevel(1);
    EXPECT_EQ(Player.get(), Car.getTarget());
    drive(PlayersCar);
    player(PlayerEnteredVehicle);
    EXPECT_EQ(&PlayersCar, Car.getTarget());
    walk();
    player(PlayerLeftVehicle);
    EXPECT_EQ(Player.get(), Car.getTarget());

    // The level's end, or the player's respawn: siren, chase and target off,
    // back to its path.
    for (bool respawn : {false, true})
    {
        SCOPED_TRACE(respawn ? "respawned" : "escaped");
        Wanted->setWantedLevel(2);
        // The level alone gives only the target; the sighting is needed to reach the attack state
        // that the end of the level has to break off.
        told(CondTargetSighted);
        ASSERT_EQ(StateAttack, c.getState());
        if (respawn)
        {
            player(PlayerRespawned);
        }
        else
        {
            Wanted->resetWantedLevel();
        }
        EXPECT_EQ(StateFollowPath, c.getState());
        EXPECT_EQ(nullptr, Car.getTarget());
        EXPECT_FALSE(hasAny(Vehicle::VF_AI_DETECTION | Vehicle::VF_AI_DETECTED | Vehicle::VF_SIREN));
        // Respawning is not asked to lower the level here, so it is set to 0 by hand for the next
        // round. After an escape this changes nothing.
        Wanted->resetWantedLevel();
    }
}

TEST_F(CopVehicleControllerTest, AHaltedCarGoesWithoutAnOfficerWhenNoneCanBeSpawned)
{
    // No object manager: the spawn fails, and the car goes all the same.
    // A city unloaded before: the manager listens again from this city's
    // first controller, or every halt would let out another officer.
    AIManager::getInstance()->clean();
    struct Case
    {
        const char* what;
        // Drivers marked as spawned keep their seat, while a placed one is taken out of the car
        // and disabled.
        bool spawnedDriver;
    } cases[] = {{"a placed driver leaves", false}, {"a spawned driver stays", true}};
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        Vehicle car;
        car.setKindOfVehicle(AIManager::VEHICLE_POLICE);
        NPC driver;
        driver.enable();
        if (k.spawnedDriver)
        {
            driver.setFlags(driver.getFlags() | LevelObject::FLAG_SPAWNED);
        }
        car.setDriver(&driver);
        AIManager* ai = AIManager::getInstance();
        ai->addAI(&car, StateFollowPath);
        Wanted->setWantedLevel(2);
        told(CondTargetSighted, &car);
        // Sighted and then stopped near: this brings the car to the freeze state, from which the
        // halt is reported.
        told(CondTargetStoppedNear, &car);
        // Drops the entry of the round before, so the list below can be compared with exactly one
        // car.
        Deactivated.vehicles.clear();
        // Deleted during its own dispatch: ASan watches that nothing of it
        // is touched afterwards.
        told(CondHalted, &car);
        EXPECT_EQ(nullptr, ai->getController(&car));
        EXPECT_EQ(std::vector<Vehicle*>{&car}, Deactivated.vehicles);
        EXPECT_EQ(0u, car.getState() & CopVehicleController::AI_MODE_BITS) << "AI driving off";
        EXPECT_EQ(nullptr, car.getTarget());
        EXPECT_EQ(k.spawnedDriver ? &driver : nullptr, car.getDriver());
        EXPECT_EQ(k.spawnedDriver, driver.isEnabled());
        // Halting again finds nobody to let out.
        told(CondHalted, &car);
        // The controller is gone, so the second halt reaches nobody and the count stays at 1.
        EXPECT_EQ(1u, Deactivated.vehicles.size());
        // The driver is declared after the car and is therefore destroyed first. Without this the
        // car would be destroyed holding a pointer to him.
        car.setDriver(nullptr);
        Wanted->resetWantedLevel();
    }
}

TEST_F(CopVehicleControllerTest, ACarThePlayerIsTakingOverLetsNobodyOut)
{
    AIManager* ai = AIManager::getInstance();
    ai->addAI(&Car, StateFreeze);
    auto* c = ai->getController(&Car);
    // The car's kind alone made the manager choose the police controller; with another kind the
    // halt would not be handled as tested here.
    ASSERT_NE(nullptr, dynamic_cast<CopVehicleController*>(c));
    struct Case
    {
        const char* what;
        int carState;
        Vehicle* near;
        Vehicle* walkTo;
        bool lets;
    } cases[] = {
        {"walking to it", 1, nullptr, &Car, false},
        {"at its door", 2, &Car, nullptr, false},
        {"near it, walking to another", 1, &PlayersCar, &Car, true},
    };
    // All rows use the one controller made above, so the row in which the car gives it up has to
    // come last.
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        Player->setCarState(k.carState);
        Player->setNearVehicle(k.near);
        Player->initMoveTo(k.walkTo);
        told(CondHalted);
        EXPECT_EQ(k.lets, ai->getController(&Car) == nullptr);
    }
    Player->setCarState(0);
    Player->setNearVehicle(nullptr);
    Player->initMoveTo(nullptr);
}

TEST_F(CopVehicleControllerTest, TheManagerMakesItForPoliceCarsAndTellsItTheLevel)
{
    // The level is set before the controller exists, so no event can bring it the news. The
    // manager has to pass it on when it adds the car.
    Wanted->setWantedLevel(3);
    AIManager* ai = AIManager::getInstance();
    ai->addAI(&Car, StateIdle);
    auto* c = dynamic_cast<CopVehicleController*>(ai->getController(&Car));
    ASSERT_NE(nullptr, c);
    // StateIdle was asked for, yet the police car starts on its path.
    EXPECT_EQ(StateFollowPath, c->getState());
    EXPECT_EQ(&cop_vehicle, c->getTransition());
    EXPECT_EQ(Player.get(), Car.getTarget()) << "told the level at once";
    EXPECT_TRUE(has(Vehicle::VF_AI_DETECTION | Vehicle::VF_AI_DRIVE_TO));
}

} // namespace
