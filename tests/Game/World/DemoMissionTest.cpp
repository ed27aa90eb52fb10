// The demo mission over the generated test city (copied into a scratch
// folder, the working folder), played start to end by the test moving the
// player itself: the marker near the start begins "First wheels" and its
// title card, the parked car is highlighted until he sits in it, the
// checkpoint across town waits for that car under the clock, and the end
// pays the reward, counts the mission and asks for the game to be saved.
#include "Core/Application.h"
#include "Core/CCustomDuzFactory.h"
#include "Core/EventManager.h"
#include "Core/FileManager.h"
#include "Core/SaveGame.h"
#include "Core/Platform.h"
#include "Core/SoundManager.h"
#include "Core/TouchScreenWin32.h"
#include "Gameplay/AIManager.h"
#include "Gameplay/AchievementManager.h"
#include "Gameplay/Mission.h"
#include "Gameplay/Revive.h"
#include "Gameplay/Script.h"
#include "Gameplay/ScriptManager.h"
#include "Gameplay/WeaponManager.h"
#include "States/GSFailure.h"
#include "States/StateMachine.h"
#include "World/Checkpoint.h"
#include "World/GameObjectManager.h"
#include "World/PhysicAttributes.h"
#include "World/PlayerTest.h"
#include "World/Vehicle.h"
#include "World/ZA3DAdavi.h"

#include "citygen/CityMissions.h"
#include "citygen/CityScripts.h"
#include "citygen/CityTables.h"
#include "support/ScratchFolderTest.h"
#include "support/TestDevice.h"

#include "collada/CColladaDatabase.h"
#include "collada/CResFileManager.h"
#include "os/os.h"
#include "scene/ISceneNode.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

using namespace duz;

namespace
{

u32 s_demoMissionClock = 0;
u32 demoMissionClock() { return s_demoMissionClock; }

class DemoMissionTest : public testsupport::ScratchFolderTest
{
protected:
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        resetDemoWorld();
        CDuzFactory::s_instance = &customFactory;
        collada::CColladaDatabase::OptimizeSceneNodes = false;
        s_demoMissionClock = 1000;
        os::Timer::setRealTimeSource(demoMissionClock);
        Application::GetInstance()->setDevice(new testsupport::TestDevice(testsupport::nullParams()));
        Application::GetInstance()->setEventManager(new EventManager());
        Application::GetInstance()->setTouchScreen(new TouchScreenWin32());
        SoundManager::getInstance()->init();
    }
    void TearDown() override
    {
        ZA3DAdavi::tearDown();
        FileManager::Destroy();
        _DUZ_REAL_RES_PATH_ = nullptr;
        _DUZ_REAL_RES_SIZE_ = 0;
        resetDemoWorld();
        ScratchFolderTest::TearDown();
    }
    static void resetDemoWorld()
    {
        ZA3DAdavi::tearDown();
        AIManager::tearDown();
        StateMachine::resetInstance();
        ScriptManager::tearDown();
        AchievementManager::reset();
        Application::ResetInstance();
        ZA3DAdavi::resetPerformanceProfile();
        ZA3DAdavi::resetMaterialRendererType();
        ZA3DAdavi::resetOrientation();
        PhysicAttributes::reset();
        CDuzFactory::reset();
        os::Printer::reset();
        os::Timer::reset();
        resetProcessBufferHeap();
    }

    //! The generated city's files in the scratch folder; false (the test
    //! skips) outside CTest.
    bool copyTestCity()
    {
        const char* city = std::getenv("ROOKMERE_TEST_CITY");
        if (!city || !*city)
            return false;
        for (const auto& entry : std::filesystem::directory_iterator(city))
            std::filesystem::copy(entry.path(), Folder + "/" + entry.path().filename().string());
        return true;
    }

    //! The statistics as the application reads them, then the in-game
    //! load to its end: a new game, its missions and scripts read, the
    //! AutoStart ones started.
    void loadCity()
    {
        ASSERT_TRUE(AchievementManager::load("./Achievements.gmap"));
        AchievementManager::init();
        s32 step = 0, percent = 0;
        while (step < 14)
            step = ZA3DAdavi::load(step, percent);
        ScriptManager* manager = ScriptManager::getInstance();
        ASSERT_NE(nullptr, manager->getMission());
        ASSERT_EQ(static_cast<int>(citygen::cityTables().missions.size()), manager->getMission()->getMissionCount());
        ASSERT_EQ(19, manager->getScriptCount());
    }

    //! Frames of ms on the test clock until done answers true, at most
    //! limit ms; the time run.
    int runUntil(ZA3DAdavi& state, const std::function<bool()>& done, int limit, int ms = 50)
    {
        int ran = 0;
        for (; ran < limit && !done(); ran += ms)
        {
            s_demoMissionClock += static_cast<u32>(ms);
            state.frame(ms, 0);
        }
        return ran;
    }

    //! The failure screen's frames on the state machine (the city waits
    //! under it), a tap once its second is over; true once it is gone.
    bool tapThroughFailureScreen()
    {
        StateMachine* machine = StateMachine::getInstance();
        if (!dynamic_cast<GSFailure*>(machine->getTopState()))
            return false;
        for (int ran = 0; ran < 1100; ran += 50)
        {
            s_demoMissionClock += 50;
            machine->update(50);
        }
        if (!dynamic_cast<GSFailure*>(machine->getTopState()))
            return false; // gone without the tap
        duz::SEvent e;
        e.EventType = duz::EET_MOUSE_INPUT_EVENT;
        e.MouseInput.X = 240;
        e.MouseInput.Y = 160;
        e.MouseInput.Wheel = 0.0f;
        e.MouseInput.Event = duz::EMIE_LMOUSE_PRESSED_DOWN;
        Application::GetInstance()->getTouchScreen()->OnEvent(e);
        s_demoMissionClock += 16;
        machine->update(16);
        return !dynamic_cast<GSFailure*>(machine->getTopState());
    }

    static bool highlighted(LevelObject* o)
    {
        scene::ISceneNode* node = o->getHighlightNode();
        return node && node->isVisible();
    }

    static LevelObject* named(const char* name) { return GameObjectManager::s_gom->GetGameObjectByName(name, false); }
};

#define SKIP_WITHOUT_DEMO_CITY()                                                                                      \
    if (!copyTestCity())                                                                                               \
    GTEST_SKIP() << "ROOKMERE_TEST_CITY is set by CTest after citygen made the city"

} // namespace

TEST_F(DemoMissionTest, theDemoMissionPlaysFromTheMarkerToTheCheckpointAndPaysItsReward)
{
    SKIP_WITHOUT_DEMO_CITY();
    // The application's one weapon manager (the save writes the arsenal),
    // gone before the city is torn down.
    std::unique_ptr<WeaponManager> arsenal(new WeaponManager());
    WeaponManager::setInstance(arsenal.get());
    loadCity();
    if (HasFatalFailure())
        return;
    ZA3DAdavi state;
    ScriptManager* manager = ScriptManager::getInstance();
    Mission* mission = manager->getMission();
    PlayerTest* player = ZA3DAdavi::playerTest;
    ASSERT_NE(nullptr, player);
    ASSERT_EQ(player, ScriptManager::s_playerTest);
    Script* demo = manager->findScript(citygen::DEMO_SCRIPT);
    ASSERT_NE(nullptr, demo);
    ASSERT_EQ(Script::Running, demo->getState());

    const citygen::DemoMissionPlaces& places = citygen::demoMissionPlaces();
    auto* marker = dynamic_cast<Checkpoint*>(named(places.marker));
    auto* car = dynamic_cast<Vehicle*>(named(places.car));
    auto* goal = dynamic_cast<Checkpoint*>(named(places.goal));
    ASSERT_NE(nullptr, marker);
    ASSERT_NE(nullptr, car);
    ASSERT_NE(nullptr, goal);
    EXPECT_EQ(23, goal->GetMetatype());
    // Any wanted level may reach them.
    for (Checkpoint* c : {marker, goal})
    {
        EXPECT_EQ(-1, c->getFirstStoredValue()) << c->getName();
        EXPECT_EQ(-1, c->getSecondStoredValue()) << c->getName();
    }
    EXPECT_GT(goal->GetPosition().getDistanceFrom(marker->GetPosition()), 4500.0f) << "across town";

    // The opening cut-scene, skipped as the player's tap does; the marker
    // then waits, shown, and nothing starts while the player is away.
    runUntil(state, [&] { return manager->isInCinematic(); }, 500);
    manager->skipCutscene();
    runUntil(state, [&] { return !manager->isInCinematic(); }, 5000);
    ASSERT_FALSE(manager->isInCinematic());
    // The opening fades the city in and ends, asking for its save.
    Script* opening = manager->findScript(citygen::OPENING_SCRIPT);
    runUntil(state, [&] { return opening->getState() == Script::Stopped; }, 5000);
    EXPECT_EQ(Script::Stopped, opening->getState());
    EXPECT_EQ(Script::Running, demo->getState());
    EXPECT_TRUE(marker->isEnabled());
    EXPECT_FALSE(goal->isEnabled());
    EXPECT_EQ(Mission::STATE_IDLE, mission->getState());

    // At the marker: the mission starts with its title card and runs.
    manager->moveObject(player, marker);
    runUntil(state, [&] { return mission->getState() != Mission::STATE_IDLE; }, 1000);
    EXPECT_EQ(Mission::STATE_FADE_OUT, mission->getState());
    EXPECT_FALSE(marker->isEnabled()) << "reached";
    bool titleShown = false;
    runUntil(
        state,
        [&] {
            titleShown = titleShown || mission->getState() == Mission::STATE_TITLE;
            return mission->getState() == Mission::STATE_RUNNING;
        },
        10000);
    EXPECT_TRUE(titleShown);
    ASSERT_EQ(Mission::STATE_RUNNING, mission->getState());

    // Get in the car: it is highlighted until he sits in it.
    runUntil(state, [&] { return mission->getLastObjectiveText() == citygen::DEMO_GET_IN_TEXT; }, 1000);
    EXPECT_EQ(+citygen::DEMO_GET_IN_TEXT, mission->getLastObjectiveText());
    EXPECT_TRUE(highlighted(car));
    EXPECT_FALSE(goal->isEnabled()) << "not before the car";
    player->setVehicle(car);
    player->setCharacterFlags(player->getCharacterFlags() | Character::IN_VEHICLE);

    // Drive to the checkpoint: shown across town, the clock running.
    runUntil(state, [&] { return mission->getLastObjectiveText() == citygen::DEMO_DRIVE_TEXT; }, 1000);
    EXPECT_EQ(+citygen::DEMO_DRIVE_TEXT, mission->getLastObjectiveText());
    runUntil(state, [] { return false; }, 500);
    EXPECT_TRUE(goal->isEnabled());
    EXPECT_FALSE(highlighted(car));
    EXPECT_EQ(Mission::STATE_RUNNING, mission->getState()) << "far from the goal";

    // The car (and he in it) at the checkpoint: completed and paid.
    const int cashBefore = player->getCash();
    const int missionsBefore = AchievementManager::getStatFromID(48)->getValue();
    manager->clearSaveRequests();
    std::filesystem::remove(SaveGame::GetDefaultFilename()); // the opening's
    manager->moveObject(car, goal);
    runUntil(state, [&] { return mission->getState() == Mission::STATE_COMPLETED; }, 1000);
    ASSERT_EQ(Mission::STATE_COMPLETED, mission->getState());
    EXPECT_EQ(Script::Stopped, demo->getState());
    EXPECT_FALSE(goal->isEnabled());
    const int reward = mission->mission(0)->cashReward;
    EXPECT_GT(reward, 0);
    runUntil(state, [] { return false; }, 4000);
    EXPECT_EQ(cashBefore + reward, player->getCash());
    EXPECT_EQ(missionsBefore + 1, AchievementManager::getStatFromID(48)->getValue());
    EXPECT_EQ(1, manager->getSaveRequests()) << "the script's end asks for the save";
    EXPECT_TRUE(std::filesystem::exists(SaveGame::GetDefaultFilename())) << "and the game is saved";
    EXPECT_EQ(Mission::STATE_IDLE, mission->getState()) << "the completion shown, the mission over";
}

TEST_F(DemoMissionTest, dyingOnTheWayShowsTheFailureTakesTheLossAndStartsTheDemoOverAtItsMarker)
{
    SKIP_WITHOUT_DEMO_CITY();
    std::unique_ptr<WeaponManager> arsenal(new WeaponManager());
    WeaponManager::setInstance(arsenal.get());
    loadCity();
    if (HasFatalFailure())
        return;
    ZA3DAdavi state;
    ScriptManager* manager = ScriptManager::getInstance();
    Mission* mission = manager->getMission();
    PlayerTest* player = ZA3DAdavi::playerTest;
    ASSERT_NE(nullptr, player);
    Script* demo = manager->findScript(citygen::DEMO_SCRIPT);
    ASSERT_NE(nullptr, demo);
    const citygen::DemoMissionPlaces& places = citygen::demoMissionPlaces();
    auto* marker = dynamic_cast<Checkpoint*>(named(places.marker));
    auto* car = dynamic_cast<Vehicle*>(named(places.car));
    auto* goal = dynamic_cast<Checkpoint*>(named(places.goal));
    ASSERT_NE(nullptr, marker);
    ASSERT_NE(nullptr, car);
    ASSERT_NE(nullptr, goal);

    // The opening skipped, the mission started at the marker, the car taken.
    runUntil(state, [&] { return manager->isInCinematic(); }, 500);
    manager->skipCutscene();
    Script* opening = manager->findScript(citygen::OPENING_SCRIPT);
    runUntil(state, [&] { return opening->getState() == Script::Stopped; }, 10000);
    ASSERT_EQ(Script::Stopped, opening->getState());
    manager->moveObject(player, marker);
    runUntil(state, [&] { return mission->getState() == Mission::STATE_RUNNING; }, 11000);
    ASSERT_EQ(Mission::STATE_RUNNING, mission->getState());
    runUntil(state, [&] { return mission->getLastObjectiveText() == citygen::DEMO_GET_IN_TEXT; }, 1000);
    player->setVehicle(car);
    player->setCharacterFlags(player->getCharacterFlags() | Character::IN_VEHICLE);
    runUntil(state, [&] { return mission->getLastObjectiveText() == citygen::DEMO_DRIVE_TEXT; }, 1000);
    ASSERT_EQ(+citygen::DEMO_DRIVE_TEXT, mission->getLastObjectiveText());
    runUntil(state, [] { return false; }, 200);
    ASSERT_TRUE(goal->isEnabled());

    // Out of the car (seated, the car would take the hit) and killed on the
    // way: the next frames find him dead and show the failure.
    player->setVehicle(nullptr);
    player->setCharacterFlags(player->getCharacterFlags() & ~Character::IN_VEHICLE);
    player->setCash(1000);
    player->applyDamage(player->getHealth() + 1000, nullptr, true);
    runUntil(state, [] { return dynamic_cast<GSFailure*>(StateMachine::getInstance()->getTopState()) != nullptr; }, 5000);
    ASSERT_NE(nullptr, dynamic_cast<GSFailure*>(StateMachine::getInstance()->getTopState())) << "the death is noticed";
    EXPECT_NE(0, ScriptManager::getFailureCause() & ScriptManager::FAILURE_DEAD);
    EXPECT_EQ(Mission::STATE_IDLE, mission->getState()) << "the mission is over";

    // The tap after its second: revived, the death's loss taken.
    ASSERT_TRUE(tapThroughFailureScreen());
    EXPECT_FALSE(player->isDead());
    EXPECT_EQ(1000 - Revive::DEATH_LOSS, player->getCash());

    // The next frame rewinds his scripts: the demo waits at its marker again.
    runUntil(state, [] { return false; }, 500);
    EXPECT_EQ(0, ScriptManager::getFailureCause());
    EXPECT_EQ(Script::Running, demo->getState());
    EXPECT_EQ(Mission::STATE_IDLE, mission->getState());
    EXPECT_TRUE(marker->isEnabled()) << "the marker is shown again";
    EXPECT_FALSE(goal->isEnabled());

    // Back at the marker: the mission starts over.
    manager->moveObject(player, marker);
    runUntil(state, [&] { return mission->getState() != Mission::STATE_IDLE; }, 1000);
    EXPECT_EQ(Mission::STATE_FADE_OUT, mission->getState());
    runUntil(state, [&] { return mission->getState() == Mission::STATE_RUNNING; }, 11000);
    EXPECT_EQ(Mission::STATE_RUNNING, mission->getState());
    runUntil(state, [&] { return mission->getLastObjectiveText() == citygen::DEMO_GET_IN_TEXT; }, 1000);
    EXPECT_EQ(+citygen::DEMO_GET_IN_TEXT, mission->getLastObjectiveText()) << "from its first step";
}

TEST_F(DemoMissionTest, aFailureAndARestartPutTheCarBackAtItsPlaceStoppedAndMendedWithoutThePlayer)
{
    SKIP_WITHOUT_DEMO_CITY();
    std::unique_ptr<WeaponManager> arsenal(new WeaponManager());
    WeaponManager::setInstance(arsenal.get());
    loadCity();
    if (HasFatalFailure())
        return;
    ZA3DAdavi state;
    ScriptManager* manager = ScriptManager::getInstance();
    Mission* mission = manager->getMission();
    PlayerTest* player = ZA3DAdavi::playerTest;
    ASSERT_NE(nullptr, player);
    const citygen::DemoMissionPlaces& places = citygen::demoMissionPlaces();
    auto* marker = dynamic_cast<Checkpoint*>(named(places.marker));
    auto* car = dynamic_cast<Vehicle*>(named(places.car));
    LevelObject* place = named(places.carPlace);
    // Where a new game starts, on the first street, facing east.
    LevelObject* away = named("marker_player_start");
    ASSERT_NE(nullptr, marker);
    ASSERT_NE(nullptr, car);
    ASSERT_NE(nullptr, place);
    ASSERT_NE(nullptr, away);
    const auto flat = [](core::vector3df v) {
        v.Z = 0;
        return v;
    };
    // Where an object faces, from its scene node's own rotation (the
    // frame's transformation follows it only when the scene is drawn):
    // the models face -y unturned, as GetFront reads them.
    const auto facing = [](const LevelObject* o) {
        const core::matrix4 m = o->GetRotation().getMatrix();
        return core::vector3df(-m[4], -m[5], -m[6]);
    };
    const core::vector3df home(places.carX, places.carY, 0);
    // Parked facing north, up the avenue toward the goal, as its place.
    EXPECT_LT(flat(car->GetPosition()).getDistanceFrom(home), 1.0f);
    EXPECT_GT(car->GetFront().Y, 0.99f);
    EXPECT_GT(place->GetFront().Y, 0.99f);
    EXPECT_GT(facing(car).Y, 0.99f);
    EXPECT_GT(facing(place).Y, 0.99f);
    EXPECT_EQ(6, car->getKindOfVehicle()) << "parked: no traffic controller drives it off";

    // The opening skipped, the mission started, he seated in the car.
    runUntil(state, [&] { return manager->isInCinematic(); }, 500);
    manager->skipCutscene();
    Script* opening = manager->findScript(citygen::OPENING_SCRIPT);
    runUntil(state, [&] { return opening->getState() == Script::Stopped; }, 10000);
    manager->moveObject(player, marker);
    runUntil(state, [&] { return mission->getState() == Mission::STATE_RUNNING; }, 11000);
    ASSERT_EQ(Mission::STATE_RUNNING, mission->getState());
    runUntil(state, [&] { return mission->getLastObjectiveText() == citygen::DEMO_GET_IN_TEXT; }, 1000);
    EXPECT_LT(flat(car->GetPosition()).getDistanceFrom(home), 1.0f) << "still at its place";
    EXPECT_GT(facing(car).Y, 0.99f) << "still at its place";
    manager->moveObject(player, car);
    runUntil(state, [&] { return mission->getLastObjectiveText() == citygen::DEMO_DRIVE_TEXT; }, 2000);
    ASSERT_EQ(+citygen::DEMO_DRIVE_TEXT, mission->getLastObjectiveText());
    ASSERT_EQ(car, player->getVehicle());

    // The car, he in it, taken across town and battered; the mission fails
    // there and the failure screen's tap is given.
    manager->moveObject(car, away);
    car->setHealth(car->getMaxHealth() / 4);
    runUntil(state, [] { return false; }, 200);
    mission->fail();
    runUntil(state, [] { return dynamic_cast<GSFailure*>(StateMachine::getInstance()->getTopState()) != nullptr; }, 2000);
    ASSERT_TRUE(tapThroughFailureScreen());
    runUntil(state, [] { return false; }, 500);

    // Started over: the car is back at its place, at rest and mended; he
    // was set down across town, not carried along.
    EXPECT_EQ(Mission::STATE_IDLE, mission->getState());
    EXPECT_TRUE(marker->isEnabled());
    EXPECT_TRUE(car->isEnabled());
    EXPECT_LT(flat(car->GetPosition()).getDistanceFrom(home), 1.0f);
    // Facing north on its wheels again, frames after the move (its wheels
    // were read at its middle while it had no scene: nose up).
    EXPECT_GT(facing(car).Y, 0.99f);
    EXPECT_GT(car->GetFront().Y, 0.99f);
    EXPECT_EQ(car->getMaxHealth(), car->getHealth());
    EXPECT_EQ(nullptr, player->getVehicle());
    EXPECT_EQ(0, player->getCharacterFlags() & Character::IN_VEHICLE);
    EXPECT_GT(flat(player->GetPosition()).getDistanceFrom(home), 1500.0f) << "left where the car stood";

    // Taken away again before the restart (on foot this time), the car is
    // put back when the mission starts from its marker.
    manager->moveObject(car, away);
    car->setHealth(1);
    manager->moveObject(player, marker);
    runUntil(state, [&] { return mission->getState() == Mission::STATE_RUNNING; }, 11000);
    ASSERT_EQ(Mission::STATE_RUNNING, mission->getState());
    runUntil(state, [&] { return mission->getLastObjectiveText() == citygen::DEMO_GET_IN_TEXT; }, 1000);
    EXPECT_LT(flat(car->GetPosition()).getDistanceFrom(home), 1.0f);
    EXPECT_EQ(car->getMaxHealth(), car->getHealth());
}

TEST_F(DemoMissionTest, everyTextTheDemoMissionShowsIsInTheTextPacks)
{
    for (int id : {+citygen::DEMO_GET_IN_TEXT, +citygen::DEMO_DRIVE_TEXT})
        for (int language = 0; language < 6; ++language)
            EXPECT_FALSE(citygen::cityText(id, language).empty()) << id << " in language " << language;
    // The mission's own: its name, location, objective, type and end
    // message.
    for (int id = citygen::MISSION_TEXT_FIRST; id < citygen::MISSION_TEXT_FIRST + 5; ++id)
        EXPECT_FALSE(citygen::cityText(id, 0).empty()) << id;
}
