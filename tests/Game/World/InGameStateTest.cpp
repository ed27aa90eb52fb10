// The in-game state over the generated test city (copied into a scratch
// folder, which is the working folder): the fourteen load steps and their
// percentages, the frame on the test clock (fixed-rate physics, drawable
// from the second update, despawns, reach to cars and pickups), unload and
// tear-down leaving nothing behind, and cities missing what they should
// hold.
#include "Core/Application.h"
#include "Core/CCustomDuzFactory.h"
#include "Core/EventManager.h"
#include "Core/Events.h"
#include "Core/FileManager.h"
#include "Core/Platform.h"
#include "Core/SoundManager.h"
#include "Core/WorldDescriptor.h"
#include "Gameplay/AIManager.h"
#include "Gameplay/Mission.h"
#include "Gameplay/Script.h"
#include "Gameplay/ScriptManager.h"
#include "Gameplay/SideMissions.h"
#include "Gameplay/WantedLevelManager.h"
#include "Interface/CControlManager.h"
#include "Interface/COnFootControlHandler.h"
#include "Interface/CHudManager.h"
#include "Interface/CameraManager.h"
#include "Interface/ContextHuds.h"
#include "Interface/MiniMap.h"
#include "Interface/VirtualButton.h"
#include "Interface/Lock.h"
#include "States/GSLoading.h"
#include "World/CCustomSceneManager.h"
#include "World/Checkpoint.h"
#include "World/NPC.h"
#include "World/CLowResCitySceneManager.h"
#include "World/GameObjectList.h"
#include "World/GameObjectManager.h"
#include "World/Item.h"
#include "World/OctTreeAABB.h"
#include "World/PhysicAttributes.h"
#include "World/PlayerTest.h"
#include "World/SpawnPoint.h"
#include "World/Vehicle.h"
#include "World/ZA3DAdavi.h"
#include "Gameplay/WeaponManager.h"
#include "Gameplay/Weapon.h"

#include "citygen/CityGenerator.h"
#include "support/CitySceneBuilder.h"
#include "support/DataTableWriter.h"
#include "support/ObjectRecordWriter.h"
#include "support/ScratchFolderTest.h"
#include "support/ScriptBuilder.h"
#include "support/TestDevice.h"
#include "support/WavWriter.h"

#include "collada/CColladaDatabase.h"
#include "collada/CResFileManager.h"
#include "os/os.h"
#include "scene/IBillboardSceneNode.h"
#include "scene/ICameraSceneNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace duz;

namespace
{

u32 s_ingameClock = 0;
// While set, every reading of the clock moves it on by a millisecond (a
// loop that waits on the clock ends without a real wait).
bool s_ingameClockTicks = false;
u32 ingameClock() { return s_ingameClockTicks ? s_ingameClock++ : s_ingameClock; }

class InGameStateTest : public testsupport::ScratchFolderTest
{
protected:
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        resetAll();
        CDuzFactory::s_instance = &customFactory;
        collada::CColladaDatabase::OptimizeSceneNodes = false;
        s_ingameClock = 1000;
        s_ingameClockTicks = false;
        os::Timer::setRealTimeSource(ingameClock);
        Application::GetInstance()->setDevice(new testsupport::TestDevice(testsupport::nullParams()));
        Application::GetInstance()->setEventManager(new EventManager());
        SoundManager::getInstance()->init();
    }
    void TearDown() override
    {
        ZA3DAdavi::tearDown();
        FileManager::Destroy();
        _DUZ_REAL_RES_PATH_ = nullptr;
        _DUZ_REAL_RES_SIZE_ = 0;
        resetAll();
        ScratchFolderTest::TearDown();
    }
    static void resetAll()
    {
        ZA3DAdavi::tearDown();
        AIManager::tearDown();
        ScriptManager::tearDown();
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

    //! Runs the load to its end; answers the steps run in order and the
    //! percentage after each.
    void loadAll(std::vector<s32>* steps = nullptr, std::vector<s32>* percents = nullptr)
    {
        s32 step = 0, percent = 0;
        while (step < 14)
        {
            if (steps)
                steps->push_back(step);
            step = ZA3DAdavi::load(step, percent);
            if (percents)
                percents->push_back(percent);
        }
    }

    //! An object of metatype m as the spawn points make them (no name,
    //! spawned), at the end of list 0.
    static LevelObject* spawned(int m)
    {
        LevelObject* o = GameObjectManager::s_gom->CreateGameObjectFromMetatype(m);
        if (!o)
            return nullptr;
        o->SetName(nullptr);
        GameObjectManager::s_gom->Add(o, 0);
        o->setFlags(o->getFlags() | LevelObject::FLAG_SPAWNED);
        return o;
    }

    //! The object's place, as its scene node reports it from now on.
    static void place(LevelObject* o, const core::vector3df& at)
    {
        o->SetPosition(at);
        if (scene::ISceneNode* node = o->getSceneNode())
            node->updateAbsolutePosition();
    }

    CCustomSceneManager* city() const
    {
        return dynamic_cast<CCustomSceneManager*>(Application::GetInstance()->getDevice()->getSceneManager());
    }
};

#define SKIP_WITHOUT_TEST_CITY()                                                                                      \
    if (!copyTestCity())                                                                                               \
    GTEST_SKIP() << "ROOKMERE_TEST_CITY is set by CTest after citygen made the city"

} // namespace

TEST(InGameLoadPercent, stepThreeSharesWhatTheOtherStepsLeaveTo100WhateverThePartCount)
{
    // The other steps' entries add up to 29: step 3's runs bring the bar
    // from there to 100 % together, never past it, for one part as for
    // many (a fixed 4 a run reached 221 % with 24 parts and 37 % with one).
    for (const s32 parts : {1, 2, 4, 9, 24, 71, 100})
    {
        const s32 runs = 2 * parts;
        s32 sum = 0, least = 100, most = 0;
        for (s32 run = 0; run < runs; ++run)
        {
            const s32 add = ZA3DAdavi::cityPartPercent(run, runs);
            sum += add;
            least = std::min(least, add);
            most = std::max(most, add);
        }
        EXPECT_EQ(71, sum) << parts << " parts";
        EXPECT_GE(least, 0) << parts << " parts";
        EXPECT_LE(most - least, 1) << parts << " parts: the runs share it evenly";
    }
    // No parts: the share at once; a run out of range adds nothing.
    EXPECT_EQ(71, ZA3DAdavi::cityPartPercent(0, 0));
    EXPECT_EQ(0, ZA3DAdavi::cityPartPercent(8, 8));
    EXPECT_EQ(0, ZA3DAdavi::cityPartPercent(-1, 8));
}

TEST_F(InGameStateTest, theLoadRunsItsStepsOnceEachAndStepThreeTwicePerPartByThePercentTable)
{
    SKIP_WITHOUT_TEST_CITY();
    std::vector<s32> steps, percents;
    s32 step = 0, percent = 0;
    std::vector<core::vector3df> lightPlaces;
    while (step < 14)
    {
        if (step == 4)
        {
            // The lights as the parts placed them, before they leave the city.
            core::array<scene::ISceneNode*> lights;
            ZA3DAdavi::city->getSceneNodesFromType(scene::ESNT_LIGHT, lights);
            for (u32 i = 0; i < lights.size(); ++i)
            {
                lights[i]->updateAbsolutePosition();
                lightPlaces.push_back(lights[i]->getAbsolutePosition());
            }
        }
        steps.push_back(step);
        const s32 before = percent;
        step = ZA3DAdavi::load(step, percent);
        if (steps.back() == 3)
            EXPECT_LE(percent - before, 2) << "a city part's run moves the bar a little";
        else
            EXPECT_EQ(ZA3DAdavi::LoadingPercents[steps.back()], percent - before) << "step " << steps.back();
        percents.push_back(percent);
    }
    const int parts = 24;
    std::vector<s32> expected = {0, 1, 2};
    for (int i = 0; i < 2 * parts; ++i)
        expected.push_back(3);
    for (s32 s = 4; s <= 13; ++s)
        expected.push_back(s);
    EXPECT_EQ(expected, steps);
    EXPECT_EQ(100, percent) << "the bar full at the end, not before";
    EXPECT_EQ(4 + 71, percents[2 + 2 * parts]) << "after the city parts";
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));

    EXPECT_EQ(0, ZA3DAdavi::s_perfConfig);
    EXPECT_NE(nullptr, ZA3DAdavi::sceneOcttree);
    EXPECT_NE(nullptr, ZA3DAdavi::VisibleNodes);
    EXPECT_NE(nullptr, ZA3DAdavi::s_skyBox);
    EXPECT_NE(nullptr, ZA3DAdavi::GetBulletManager());
    EXPECT_NE(nullptr, ZA3DAdavi::GetTrailMgr());
    EXPECT_EQ(GameObjectManager::s_gom, ZA3DAdavi::gom);
    EXPECT_NE(nullptr, PhysicAttributes::s_world);
    EXPECT_NE(nullptr, PhysicAttributes::s_heightmap);
    ASSERT_NE(nullptr, ZA3DAdavi::playerTest);
    EXPECT_EQ(ZA3DAdavi::playerTest, PlayerTest::GetPlayer());
    EXPECT_TRUE(GSLoading::isGameLoaded());
    EXPECT_TRUE(Application::GetInstance()->GetDrawAll());
    EXPECT_EQ(CameraManager::MODE_FOLLOW, CameraManager::getInstance()->getMode());
    EXPECT_FLOAT_EQ(13000.0f, CameraManager::getInstance()->getCamera()->getFarValue());

    // The lights stand under the root where they stood in the city.
    scene::ISceneNode* root = city()->getRootSceneNode();
    ASSERT_EQ(lightPlaces.size(), ZA3DAdavi::lightsNodes.size());
    EXPECT_FALSE(lightPlaces.empty());
    for (u32 i = 0; i < ZA3DAdavi::lightsNodes.size(); ++i)
    {
        EXPECT_EQ(root, ZA3DAdavi::lightsNodes[i]->getParent());
        ZA3DAdavi::lightsNodes[i]->updateAbsolutePosition();
        EXPECT_TRUE(ZA3DAdavi::lightsNodes[i]->getAbsolutePosition().equals(lightPlaces[i], 0.01f)) << i;
    }
    // The low-resolution city keeps only its batch.
    CLowResCitySceneManager* lowRes = city()->getLowResCitySceneManager();
    ASSERT_EQ(1u, lowRes->getRootSceneNode()->getChildren().size());
    EXPECT_NE(nullptr, lowRes->getBatchNode());
    // The glow stands 1000 out toward the sun, a child of the camera, so
    // that it keeps its direction from the viewer.
    ASSERT_NE(nullptr, ZA3DAdavi::sunNode);
    ASSERT_NE(nullptr, ZA3DAdavi::sunGlow);
    EXPECT_EQ(CameraManager::getInstance()->getCamera(), ZA3DAdavi::sunGlow->getParent());
    core::vector3df toSun = ZA3DAdavi::sunNode->getAbsolutePosition();
    toSun.normalize();
    EXPECT_TRUE(ZA3DAdavi::sunGlow->getPosition().equals(toSun * 1000.0f, 0.01f));
}

TEST_F(InGameStateTest, theFrameStepsThePhysicsAtSixtyHertzAndBecomesDrawableAtItsSecondUpdate)
{
    SKIP_WITHOUT_TEST_CITY();
    loadAll();
    const struct
    {
        s32 dt;
        f32 seconds;
    } table[] = {{-40, 0.0f}, {0, 0.0f}, {16, 0.016f}, {249, 0.249f}, {250, 0.25f}, {500, 0.25f}};
    for (const auto& row : table)
        EXPECT_FLOAT_EQ(row.seconds, ZA3DAdavi::physicsSeconds(row.dt)) << row.dt;

    ZA3DAdavi state;
    EventManager* events = Application::GetInstance()->getEventManager();
    Application* app = Application::GetInstance();
    app->setPhysicsTime(0.0166f);
    s_ingameClock = ZA3DAdavi::lastTime + 500;
    state.update(nullptr);
    EXPECT_EQ(15, app->getPhysicsSteps());
    EXPECT_GE(app->getPhysicsTime(), 0.0f);
    EXPECT_LT(app->getPhysicsTime(), ZA3DAdavi::kPhysicsStep);
    EXPECT_EQ(s_ingameClock, ZA3DAdavi::lastTime);
    EXPECT_FALSE(state.isDrawable());
    events->refresh();
    EXPECT_TRUE(events->getReceivers(4).empty());

    // A clock that went backwards simulates nothing.
    app->setPhysicsTime(0.01f);
    s_ingameClock -= 100;
    state.update(nullptr);
    EXPECT_EQ(0, app->getPhysicsSteps());
    EXPECT_FLOAT_EQ(0.01f, app->getPhysicsTime());
    EXPECT_TRUE(state.isDrawable());
    for (int i = 0; i < 3; ++i)
    {
        s_ingameClock += 16;
        state.update(nullptr);
    }
    events->refresh();
    EXPECT_EQ(1u, events->getReceivers(4).size());
    EXPECT_EQ(2, state.getFrameCounter());

    // Time spent under a pushed state or asleep is not simulated.
    for (bool asleep : {false, true})
    {
        app->setPhysicsTime(0.0f);
        s_ingameClock += 5000;
        if (asleep)
            state.wakeup(nullptr);
        else
            state.resume(nullptr);
        s_ingameClock += 20;
        state.update(nullptr);
        EXPECT_EQ(1, app->getPhysicsSteps()) << (asleep ? "woken" : "resumed");
    }
}

TEST_F(InGameStateTest, despawnsKeepChasingPoliceNearThePlayerAndTheWalkGoesOnWithTheSuccessor)
{
    SKIP_WITHOUT_TEST_CITY();
    loadAll();
    ZA3DAdavi state;
    GameObjectManager* gom = GameObjectManager::s_gom;
    // Far from every spawn centre: only the police rule keeps anything.
    SpawnPoint::s_outterCenterCar = SpawnPoint::s_outterCenterCiv = core::vector3df(90000, 90000, 0);

    auto* police = dynamic_cast<Vehicle*>(spawned(38));
    ASSERT_NE(nullptr, police);
    ASSERT_EQ(3, police->getKindOfVehicle());
    ASSERT_FALSE(police->isDead());
    police->setState(police->getState() | Vehicle::VF_AI_CHASE);
    // The player moves away from the car (a car without a pooled scene
    // reports the origin).
    const core::vector3df car = police->GetPosition();
    place(ZA3DAdavi::playerTest, car + core::vector3df(14000, 0, 0));
    EXPECT_EQ(police, state.checkForDespawn(police));
    place(ZA3DAdavi::playerTest, car + core::vector3df(0, 15000, 0));
    const int before = gom->getObjectList(0)->Size();
    EXPECT_NE(police, state.checkForDespawn(police));
    EXPECT_EQ(before - 1, gom->getObjectList(0)->Size());

    // An expired rocket goes at once, wherever it is; so does what follows
    // it in the same walk when it too is to go.
    LevelObject* rocket = spawned(126);
    ASSERT_NE(nullptr, rocket);
    ASSERT_EQ(12, rocket->getKind());
    LevelObject* second = spawned(126);
    ASSERT_NE(nullptr, second);
    // Near the centre: only the rocket rule sends them away.
    SpawnPoint::s_outterCenterCiv = core::vector3df(0, 0, 0);
    place(rocket, core::vector3df(0, 0, 0));
    place(second, core::vector3df(0, 0, 0));
    rocket->setFlags(rocket->getFlags() | LevelObject::FLAG_EXPIRED);
    second->setFlags(second->getFlags() | LevelObject::FLAG_EXPIRED);
    // At the end of list 0, the second right after the first.
    ASSERT_EQ(second, rocket->getNext());
    ASSERT_EQ(nullptr, second->getNext());
    // (The frame's spawn points may add pedestrians and cars meanwhile.)
    state.frame(16, 0);
    for (LevelObject* o = gom->GetFirst(0); o; o = o->getNext())
        EXPECT_NE(12, o->getKind());
}

TEST_F(InGameStateTest, reachIsABoxOfTruncatedDifferencesAndForceDespawnSparesThePlayersCars)
{
    const struct
    {
        core::vector3df d;
        f32 range;
        bool in;
    } table[] = {{{299.9f, 0, 0}, 300, true},   {{300.0f, 0, 0}, 300, false}, {{0, -299.9f, 0}, 300, true},
                 {{0, 0, 99.99f}, 100, true},    {{0, 100.0f, 0}, 100, false}, {{250, 250, 250}, 300, true},
                 {{-100.5f, 0, 0}, 100, false}};
    for (const auto& row : table)
        EXPECT_EQ(row.in, ZA3DAdavi::withinBox(row.d, core::vector3df(0, 0, 0), row.range))
            << row.d.X << ", " << row.d.Y << ", " << row.d.Z;

    SKIP_WITHOUT_TEST_CITY();
    loadAll();
    GameObjectManager* gom = GameObjectManager::s_gom;
    std::vector<Vehicle*> cars;
    for (int i = 0; i < 4; ++i)
    {
        auto* car = dynamic_cast<Vehicle*>(spawned(153));
        ASSERT_NE(nullptr, car);
        cars.push_back(car);
    }
    ZA3DAdavi::playerTest->setNearVehicle(cars[1]);
    ZA3DAdavi::forceDespawn(3);
    std::vector<LevelObject*> left;
    for (LevelObject* o = gom->GetFirst(0); o; o = o->getNext())
        if (o->getKind() == 3 && (o->getFlags() & LevelObject::FLAG_SPAWNED))
            left.push_back(o);
    EXPECT_EQ(std::vector<LevelObject*>{cars[1]}, left);
}

TEST_F(InGameStateTest, aCarInItsEntryRangeIsOfferedToThePlayerAndForgottenOutOfIt)
{
    SKIP_WITHOUT_TEST_CITY();
    loadAll();
    ZA3DAdavi state;
    auto* car = dynamic_cast<Vehicle*>(spawned(153));
    ASSERT_NE(nullptr, car);
    ASSERT_GT(car->getEntryRange(), 0);
    PlayerTest* player = ZA3DAdavi::playerTest;
    core::array<Vehicle*> vehicles;
    vehicles.push_back(car);
    // Beside the car, inside its range on every axis.
    place(player, car->GetPosition() + core::vector3df(static_cast<f32>(car->getEntryRange()) - 0.1f, 0, 0));
    const bool offered = state.checkVehicleProximity(vehicles);
    EXPECT_EQ(offered, player->getNearVehicle() == car);
    EXPECT_TRUE(offered) << "a door of the car is clear for the player";
    place(player, car->GetPosition() + core::vector3df(static_cast<f32>(car->getEntryRange()), 0, 0));
    EXPECT_FALSE(state.checkVehicleProximity(vehicles));
    EXPECT_EQ(nullptr, player->getNearVehicle());
}

TEST_F(InGameStateTest, theHudShowsOnEntryOffersTheCarUnlessTheShopIsOfferedAndForgetsTheCityAtUnload)
{
    SKIP_WITHOUT_TEST_CITY();
    CHudManager hud;
    CHudManager::setInstance(&hud);
    loadAll();
    PlayerTest* player = ZA3DAdavi::playerTest;
    ASSERT_NE(nullptr, player);
    EXPECT_EQ(player, hud.miniMap->centreObject);
    {
        ZA3DAdavi state;
        state.ctor(nullptr);
        EXPECT_EQ(hud.getSprite() != nullptr, hud.isVisible()) << "an empty HUD stays hidden";

        auto* car = dynamic_cast<Vehicle*>(spawned(153));
        ASSERT_NE(nullptr, car);
        core::array<Vehicle*> vehicles;
        vehicles.push_back(car);
        const core::vector3df beside(static_cast<f32>(car->getEntryRange()) - 0.1f, 0, 0);
        const core::vector3df away(static_cast<f32>(car->getEntryRange()) + 10.0f, 0, 0);
        const unsigned carBit = CHudManager::E_ENTER_CAR;
        unsigned& mask = hud.getWalkingHud()->elementMask;

        place(player, car->GetPosition() + beside);
        EXPECT_TRUE(state.checkVehicleProximity(vehicles));
        EXPECT_EQ(carBit, mask & carBit);
        place(player, car->GetPosition() + away);
        EXPECT_FALSE(state.checkVehicleProximity(vehicles));
        EXPECT_EQ(0u, mask & carBit);

        // The shop's button showing keeps the car back.
        hud.enterShopButton->show();
        ASSERT_TRUE(hud.isNearShop());
        place(player, car->GetPosition() + beside);
        EXPECT_FALSE(state.checkVehicleProximity(vehicles));
        EXPECT_EQ(nullptr, player->getNearVehicle());
        EXPECT_EQ(0u, mask & carBit);
        hud.enterShopButton->hide();

        // Walking to a car just out of its range (the way round it) keeps
        // it offered; twice its range away it is let go, its button kept
        // while the walk lasts.
        player->initMoveTo(car);
        place(player, car->GetPosition() + away);
        EXPECT_TRUE(state.checkVehicleProximity(vehicles));
        EXPECT_EQ(car, player->getNearVehicle());
        EXPECT_EQ(carBit, mask & carBit);
        place(player, car->GetPosition() + away * 2.0f);
        EXPECT_FALSE(state.checkVehicleProximity(vehicles));
        EXPECT_EQ(nullptr, player->getNearVehicle());
        EXPECT_EQ(carBit, mask & carBit);
        player->initMoveTo(nullptr);
    }
    hud.driving();
    hud.setTouchOwner(CameraManager::getInstance());
    ZA3DAdavi::unload();
    EXPECT_EQ(nullptr, hud.miniMap->centreObject) << "the player is gone";
    EXPECT_TRUE(hud.miniMap->getTrackedObjects().empty());
    EXPECT_EQ(static_cast<IHud*>(hud.getWalkingHud()), hud.getCurrentHud());
    EXPECT_EQ(nullptr, hud.getTouchOwner());
}

TEST_F(InGameStateTest, theLoadGivesTheControlsBackOnFootAndTheUnloadLocksThemAndForgetsTheCars)
{
    SKIP_WITHOUT_TEST_CITY();
    EventManager* events = Application::GetInstance()->getEventManager();
    auto* controls = new CControlManager();
    CControlManager::setInstance(controls);
    // Left locked in the scope by the city before.
    controls->enterSniping(false);
    controls->lock();
    loadAll();
    EXPECT_FALSE(controls->isLocked());
    EXPECT_EQ(controls->getOnFoot(), static_cast<void*>(controls->getActive()));
    events->refresh();
    EXPECT_EQ(std::vector<::IEventReceiver*>{controls->getOnFoot()}, events->getReceivers(EVENT_VIRTUAL_BUTTON));

    // The keyboard's test car: a car under the lock-on marker (a developer
    // key, off in an optimised build unless asked for).
    auto* car = dynamic_cast<Vehicle*>(spawned(153));
    ASSERT_NE(nullptr, car);
    Lock::getInstance()->setTarget(car);
    const bool developerKeys = CControlManager::s_developerKeys;
    CControlManager::s_developerKeys = true;
    events->raise(EvKeyboard('3', '3', true, false, false));
    CControlManager::s_developerKeys = developerKeys;
    ASSERT_EQ(car, controls->getOnFoot()->getTestCar());
    ZA3DAdavi::unload();
    EXPECT_TRUE(controls->isLocked());
    EXPECT_EQ(nullptr, controls->getOnFoot()->getTestCar()) << "the city's cars are gone";
    delete controls;
}

TEST_F(InGameStateTest, aPickupIsTakenWithinAHundredOfThePlayerOnFoot)
{
    SKIP_WITHOUT_TEST_CITY();
    loadAll();
    ZA3DAdavi state;
    GameObjectManager* gom = GameObjectManager::s_gom;
    auto* near = dynamic_cast<Item*>(gom->CreateGameObjectFromMetatype(16));
    auto* far = dynamic_cast<Item*>(gom->CreateGameObjectFromMetatype(16));
    ASSERT_NE(nullptr, near);
    ASSERT_NE(nullptr, far);
    const core::vector3df at = ZA3DAdavi::playerTest->GetPosition();
    place(near, at + core::vector3df(99.9f, 0, 0));
    place(far, at + core::vector3df(100.0f, 0, 0));
    const s32 cash = ZA3DAdavi::playerTest->getCash();
    core::array<LevelObject*> pickables;
    pickables.push_back(near);
    pickables.push_back(far);
    state.checkPickableProximity(pickables);
    EXPECT_GT(ZA3DAdavi::playerTest->getCash(), cash) << "the near one is taken";
    const s32 once = ZA3DAdavi::playerTest->getCash();
    pickables.erase(0);
    state.checkPickableProximity(pickables);
    EXPECT_EQ(once, ZA3DAdavi::playerTest->getCash()) << "the far one stays";
    delete near;
    delete far;
}

namespace
{

std::int32_t bigEndian32(const unsigned char* p)
{
    return static_cast<std::int32_t>((std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) |
                                     (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]));
}

void putBigEndian32(std::string& s, std::size_t at, std::int32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + i] = static_cast<char>((static_cast<std::uint32_t>(v) >> (24 - 8 * i)) & 0xFF);
}

// A metatype's record: its type, its name.
struct MetatypeRecord
{
    int metatype = -1;
    std::string bytes, name;
};

MetatypeRecord firstMetatypeOfType(int type)
{
    GameObjectManager* gom = GameObjectManager::s_gom;
    for (int m = 0; m < gom->getMetatypeCount(); ++m)
    {
        int length = 0;
        const unsigned char* r = gom->getMetatypeRecord(m, &length);
        if (!r || length < 8 || bigEndian32(r) != type)
            continue;
        const std::int32_t nameLength = bigEndian32(r + 4);
        if (nameLength <= 0 || 8 + nameLength + 8 > length)
            continue;
        return {m, std::string(reinterpret_cast<const char*>(r), static_cast<std::size_t>(length)),
                std::string(reinterpret_cast<const char*>(r) + 8, static_cast<std::size_t>(nameLength))};
    }
    return {};
}

// The record under another name, enabled and shown in list 0.
std::string renamed(const MetatypeRecord& record, const std::string& name, std::int32_t flags)
{
    std::string out = record.bytes.substr(0, 4);
    out.append(4, '\0');
    putBigEndian32(out, 4, static_cast<std::int32_t>(name.size()));
    out += name;
    out += record.bytes.substr(8 + record.name.size());
    putBigEndian32(out, 8 + name.size(), flags);
    putBigEndian32(out, 12 + name.size(), 0);
    return out;
}

} // namespace

// A metatype's kind is its first record's type, and a city may hold a later
// record of the metatype of another type: a character named like a car, a
// car named like a character, plain objects named like a weapon and a
// pickup. The load's last step, the frame's renderables, pickups and
// despawns and a character's attack each go by the object's own class; the
// sanitizer stops a cast to the kind's class at once.
TEST_F(InGameStateTest, recordsOfOneMetatypeThatDifferInTypeAreTakenForWhatTheyBuilt)
{
    SKIP_WITHOUT_TEST_CITY();
    s32 step = 0, percent = 0;
    while (step < 10)
        step = ZA3DAdavi::load(step, percent);
    GameObjectManager* gom = GameObjectManager::s_gom;
    ASSERT_NE(nullptr, gom);
    const MetatypeRecord car = firstMetatypeOfType(Structs::TYPE_VEHICLE);
    const MetatypeRecord npc = firstMetatypeOfType(Structs::TYPE_NPC);
    const MetatypeRecord weapon = firstMetatypeOfType(Structs::TYPE_WEAPON);
    const MetatypeRecord item = firstMetatypeOfType(Structs::TYPE_ITEM);
    ASSERT_GE(car.metatype, 0);
    ASSERT_GE(npc.metatype, 0);
    ASSERT_GE(weapon.metatype, 0);
    ASSERT_GE(item.metatype, 0);
    // The metatypes' own records first (each sets its metatype's kind); the
    // character kept aside to attack with.
    NPC* attacker = nullptr;
    for (const MetatypeRecord* r : {&car, &npc, &weapon, &item})
    {
        LevelObject* own = gom->CreateGameObjectFromMetatype(r->metatype);
        ASSERT_NE(nullptr, own) << r->name;
        gom->Add(own, 2);
        if (r == &npc)
            attacker = dynamic_cast<NPC*>(own);
    }
    ASSERT_NE(nullptr, attacker);
    // Then the records of another type.
    const int shownInList0 = LevelObject::FLAG_ENABLED | LevelObject::FLAG_SHOWN;
    testsupport::ObjectHeadDesc plainWeapon, plainItem;
    plainWeapon.name = weapon.name + "_plain";
    plainItem.name = item.name + "_plain";
    plainItem.flags = shownInList0 | LevelObject::FLAG_PICKABLE;
    const std::string file = testsupport::ObjectRecordWriter::table({
        {renamed(npc, car.name + "_walker", shownInList0)},
        {renamed(car, npc.name + "_car", shownInList0)},
        {testsupport::ObjectRecordWriter::head(plainWeapon)},
        {testsupport::ObjectRecordWriter::head(plainItem)},
    });
    ASSERT_TRUE(gom->Load(reinterpret_cast<const unsigned char*>(file.data()), static_cast<int>(file.size())));
    LevelObject* walker = gom->GetGameObjectByName((car.name + "_walker").c_str(), false);
    LevelObject* carLikeACharacter = gom->GetGameObjectByName((npc.name + "_car").c_str(), false);
    LevelObject* notAWeapon = gom->GetGameObjectByName(plainWeapon.name.c_str(), false);
    LevelObject* notAPickup = gom->GetGameObjectByName(plainItem.name.c_str(), false);
    ASSERT_NE(nullptr, walker);
    ASSERT_NE(nullptr, carLikeACharacter);
    ASSERT_NE(nullptr, notAWeapon);
    ASSERT_NE(nullptr, notAPickup);
    struct Case
    {
        LevelObject* object;
        const MetatypeRecord& metatype;
        int kind;
    };
    for (const Case& c : {Case{walker, car, Structs::TYPE_VEHICLE}, Case{carLikeACharacter, npc, Structs::TYPE_NPC},
                          Case{notAWeapon, weapon, Structs::TYPE_WEAPON}, Case{notAPickup, item, Structs::TYPE_ITEM}})
    {
        EXPECT_EQ(c.metatype.metatype, c.object->GetMetatype()) << c.object->getName();
        EXPECT_EQ(c.kind, c.object->getKind()) << c.object->getName();
    }
    ASSERT_NE(nullptr, walker->asNPC());
    ASSERT_EQ(nullptr, walker->asVehicle());
    ASSERT_NE(nullptr, carLikeACharacter->asVehicle());
    ASSERT_EQ(nullptr, carLikeACharacter->asCharacter());
    EXPECT_EQ(nullptr, notAWeapon->asWeapon());
    EXPECT_EQ(nullptr, notAPickup->asItem());

    // The last steps: a weapon's kind takes no plain object into the
    // arsenal; the character and the car are made ready as what they are.
    while (step < 14)
        step = ZA3DAdavi::load(step, percent);
    EXPECT_EQ(notAWeapon, gom->GetGameObjectByName(plainWeapon.name.c_str(), false)) << "still in the city";
    EXPECT_NE(nullptr, carLikeACharacter->asVehicle()->getChassis()) << "the car has its bodies";

    // Frames with all four in view and the plain pickup at the player's
    // feet: it is no pickup, and nothing is taken.
    ZA3DAdavi state;
    PlayerTest* player = ZA3DAdavi::playerTest;
    ASSERT_NE(nullptr, player);
    for (LevelObject* o : {walker, carLikeACharacter, notAWeapon, notAPickup})
        if (!o->getSceneNode())
        {
            scene::ISceneNode* node = city()->addEmptySceneNode();
            o->setSceneNode(node);
        }
    place(notAPickup, player->GetPosition());
    const s32 cash = player->getCash();
    for (int i = 0; i < 3; ++i)
    {
        s_ingameClock += 16;
        state.update(nullptr);
    }
    core::array<LevelObject*> pickables;
    pickables.push_back(notAPickup);
    state.checkPickableProximity(pickables);
    EXPECT_EQ(cash, player->getCash());

    // A character attacking the character named like a car fights it as a
    // character: no walk to a car's door.
    attacker->SetTarget(walker);
    attacker->attackTarget();
    EXPECT_EQ(nullptr, attacker->getVehicle());
    EXPECT_EQ(0u, attacker->getNPCFlags() & NPC::TO_VEHICLE);
    attacker->setNPCFlags(attacker->getNPCFlags() | NPC::PULL_OUT_DRIVER);
    attacker->Update(16);

    // Despawns: neither is kept by the other class's rule.
    for (LevelObject* o : {walker, carLikeACharacter})
    {
        o->setFlags(o->getFlags() | LevelObject::FLAG_SPAWNED);
        state.checkForDespawn(o);
    }
}

TEST_F(InGameStateTest, unloadLeavesTheCityStaticsNullAndASecondLoadRunsAsTheFirst)
{
    SKIP_WITHOUT_TEST_CITY();
    // The application's one weapon manager: the load arms the player from
    // the city's weapon types, unload and tear-down clean it.
    std::unique_ptr<WeaponManager> arsenal(new WeaponManager());
    WeaponManager::setInstance(arsenal.get());
    loadAll();
    EXPECT_EQ(ZA3DAdavi::playerTest, arsenal->getPlayer());
    EXPECT_NE(nullptr, arsenal->getWeaponInList(Weapon::FISTS, 0));
    EXPECT_NE(nullptr, arsenal->getWeaponInList(Weapon::PISTOL, 0));
    {
        ZA3DAdavi state;
        for (int i = 0; i < 600; ++i)
        {
            s_ingameClock += 16 + (i % 5);
            state.update(nullptr);
        }
        EXPECT_TRUE(state.isDrawable());
    }
    ZA3DAdavi::unload();
    EXPECT_EQ(nullptr, ZA3DAdavi::sceneOcttree);
    EXPECT_EQ(nullptr, ZA3DAdavi::playerTest);
    EXPECT_EQ(nullptr, PlayerTest::GetPlayer());
    EXPECT_EQ(nullptr, ZA3DAdavi::sunNode);
    EXPECT_EQ(nullptr, ZA3DAdavi::sunGlow);
    EXPECT_EQ(nullptr, ZA3DAdavi::GetTrailMgr());
    EXPECT_EQ(nullptr, ZA3DAdavi::GetBulletManager());
    EXPECT_EQ(nullptr, ZA3DAdavi::s_skyBox);
    EXPECT_EQ(nullptr, ZA3DAdavi::city);
    EXPECT_EQ(nullptr, ZA3DAdavi::LastVisibleNodes);
    EXPECT_EQ(nullptr, ZA3DAdavi::VisibleNodes);
    EXPECT_EQ(nullptr, ZA3DAdavi::LastVisibleSceneNodes);
    EXPECT_EQ(nullptr, ZA3DAdavi::VisibleSceneNodes);
    EXPECT_EQ(nullptr, ZA3DAdavi::VisibleSpawnPoint);
    EXPECT_EQ(nullptr, GameObjectManager::s_gom);
    EXPECT_EQ(nullptr, ZA3DAdavi::gom);
    EXPECT_EQ(nullptr, PhysicAttributes::s_world);
    EXPECT_EQ(nullptr, PhysicAttributes::s_heightmap);
    EXPECT_TRUE(ZA3DAdavi::lightsNodes.empty());
    EXPECT_FALSE(GSLoading::isGameLoaded());
    EXPECT_TRUE(SpawnPoint::s_spawnPoints.empty());
    EXPECT_EQ(nullptr, arsenal->getWeaponInList(Weapon::FISTS, 0)) << "cleaned";

    std::vector<s32> percents;
    loadAll(nullptr, &percents);
    EXPECT_EQ(100, percents.back());
    ASSERT_NE(nullptr, ZA3DAdavi::playerTest);
    EXPECT_NE(nullptr, ZA3DAdavi::sceneOcttree);
    {
        ZA3DAdavi state;
        for (int i = 0; i < 60; ++i)
        {
            s_ingameClock += 16;
            state.update(nullptr);
        }
    }
    EXPECT_NE(nullptr, arsenal->getWeaponInList(Weapon::PISTOL, 0)) << "armed again";
    ZA3DAdavi::tearDown();
    EXPECT_EQ(nullptr, ZA3DAdavi::playerTest);
    EXPECT_EQ(nullptr, ZA3DAdavi::sceneOcttree);
    EXPECT_EQ(nullptr, GameObjectManager::s_gom);
    EXPECT_EQ(nullptr, arsenal->getWeaponInList(Weapon::PISTOL, 0));
}

TEST_F(InGameStateTest, aCityMissingItsGroundItsSunAndAPartDescriptorLoadsLoggedAndEmpty)
{
    // One part of one building without the sun's node; no ground, no
    // navigation, no object types; a second part whose descriptor is not
    // there.
    testsupport::CityPartLayout part;
    part.sun = false;
    part.buildings.push_back({{0, 0, 0}, {400, 400, 800}, false});
    ASSERT_TRUE(testsupport::writeCityPart(Folder, part));
    ASSERT_TRUE(testsupport::writeSkyTextures(Folder));
    testsupport::DataTableWriter d;
    d.i32(0).str("").str("./" + testsupport::cityPartFile(part.name)).str("./" +
                                                                           testsupport::cityPartLowResFile(part.name));
    d.i32(0).str("");
    put(part.name + ".world", d.str());
    put("cityparts.array", testsupport::DataTableWriter::stringArray({"./" + part.name + ".world", "./gone.world"}));

    testing::internal::CaptureStdout();
    std::vector<s32> steps;
    s32 percent = 0;
    s32 step = 0;
    while (step < 14)
    {
        steps.push_back(step);
        step = ZA3DAdavi::load(step, percent);
        ASSERT_LT(steps.size(), 40u);
    }
    std::fflush(stdout);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(100, percent) << "two parts fill the bar as 24 do";
    EXPECT_NE(std::string::npos, said.find("./gone.world names no scene")) << "the empty part is logged";
    EXPECT_NE(std::string::npos, said.find("no ground"));
    EXPECT_NE(std::string::npos, said.find("no navigation"));
    EXPECT_NE(std::string::npos, said.find("no sun_dummy-node"));
    EXPECT_EQ(nullptr, PhysicAttributes::s_heightmap);
    ASSERT_NE(nullptr, ZA3DAdavi::city);

    // Without a sun the glow stays at the camera (the sky box likewise
    // takes a missing sun as the origin).
    EXPECT_EQ(nullptr, ZA3DAdavi::sunNode);
    ASSERT_NE(nullptr, ZA3DAdavi::sunGlow);
    EXPECT_NE(nullptr, ZA3DAdavi::s_skyBox);
    EXPECT_TRUE(ZA3DAdavi::sunGlow->getPosition().equals(core::vector3df(0, 0, 0)));

    // The city runs without ground and goes again.
    {
        ZA3DAdavi state;
        for (int i = 0; i < 30; ++i)
        {
            s_ingameClock += 16;
            state.update(nullptr);
        }
    }
    ZA3DAdavi::unload();
    EXPECT_EQ(nullptr, ZA3DAdavi::playerTest);
    EXPECT_EQ(nullptr, ZA3DAdavi::city);
}

// The jump statistics know a ramp by its id: a city loaded again numbers
// its ramps from 0 as the first load did, not on from where it ended.
TEST_F(InGameStateTest, aCityLoadedAgainNumbersItsRampsFromZero)
{
    testsupport::CityPartLayout part;
    part.buildings.push_back({{0, 0, 0}, {400, 400, 800}, false});
    part.models.push_back({testsupport::kRampScene, {1000, 0, 0}, 0});
    ASSERT_TRUE(testsupport::writeCityPart(Folder, part));
    ASSERT_TRUE(testsupport::writeSkyTextures(Folder));
    testsupport::DataTableWriter d;
    d.i32(0).str("").str("./" + testsupport::cityPartFile(part.name)).str("./" +
                                                                           testsupport::cityPartLowResFile(part.name));
    put(part.name + ".world", d.str());
    put("cityparts.array", testsupport::DataTableWriter::stringArray({"./" + part.name + ".world"}));

    ZA3DAdavi::resetJumpIds();
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        testing::internal::CaptureStdout();
        loadAll();
        std::fflush(stdout);
        testing::internal::GetCapturedStdout();
        ASSERT_NE(nullptr, ZA3DAdavi::city);
        EXPECT_EQ(1, ZA3DAdavi::getNextJumpId()) << "the one ramp took id 0";
        ZA3DAdavi::unload();
        EXPECT_EQ(0, ZA3DAdavi::getNextJumpId());
    }
}

TEST_F(InGameStateTest, theWaitForTheQuitSoundEndsAtItsBound)
{
    // A resource index whose entry 191 is a sound; it plays in a loop, so
    // it never ends by itself.
    std::vector<std::pair<std::string, std::string>> entries;
    for (int id = 0; id < 191; ++id)
        entries.push_back({"x" + std::to_string(id) + ".bin", "x" + std::to_string(id) + "_bin"});
    entries.push_back({"quit.wav", "quit_wav"});
    put("Res.array", testsupport::DataTableWriter::resourceIndex(entries));
    put("quit.wav", testsupport::WavWriter::pcm16(2, 22050, testsupport::WavWriter::testSignal(22050, 2, 11)));
    std::string resources = Folder + "/";
    _DUZ_REAL_RES_PATH_ = &resources[0];
    _DUZ_REAL_RES_SIZE_ = static_cast<int>(resources.size());
    SoundManager::clear();
    FileManager::Init();
    SoundManager* sound = SoundManager::getInstance();
    sound->init();
    EXPECT_TRUE(ZA3DAdavi::waitForSound(191, ZA3DAdavi::kQuitSoundWaitMs)) << "nothing plays yet";
    ASSERT_EQ(0, sound->play(191, true, 0, true));
    ASSERT_TRUE(sound->isSoundPlaying(191));

    s_ingameClockTicks = true;
    const u32 start = s_ingameClock;
    EXPECT_FALSE(ZA3DAdavi::waitForSound(191, ZA3DAdavi::kQuitSoundWaitMs));
    s_ingameClockTicks = false;
    EXPECT_GE(s_ingameClock - start, ZA3DAdavi::kQuitSoundWaitMs);
    EXPECT_LT(s_ingameClock - start, ZA3DAdavi::kQuitSoundWaitMs + 50);
    EXPECT_TRUE(sound->isSoundPlaying(191));
    // Unload stops every sound first: its wait ends at once.
    ZA3DAdavi::unload();
    EXPECT_FALSE(sound->isSoundPlaying(191));
}

// Step 11 reads the story: the missions, the scripts, and the game they
// start (new without the main menu's continue choice); the unload lets
// them go and the next load reads them again.
TEST_F(InGameStateTest, stepElevenReadsTheMissionsAndTheScriptsAndStartsTheGame)
{
    SKIP_WITHOUT_TEST_CITY();
    testsupport::ScriptBuilder story;
    story.script().command("AutoStart").command("Wait", {100000});
    story.script().command("Wait", {100000});
    put("allscripts.gmap", story.file());
    ScriptManager::debugOn = true;
    loadAll();
    ScriptManager* scripts = ScriptManager::getInstance();
    EXPECT_FALSE(ScriptManager::debugOn);
    ASSERT_NE(nullptr, scripts->getMission()) << "the test city's missions";
    EXPECT_GT(scripts->getMission()->getMissionCount(), 0);
    ASSERT_EQ(2, scripts->getScriptCount());
    EXPECT_EQ(Script::Running, scripts->findScript(0)->getState());
    EXPECT_EQ(Script::Stopped, scripts->findScript(1)->getState());
    EXPECT_EQ(ZA3DAdavi::playerTest, ScriptManager::s_playerTest);
    EXPECT_EQ(0, ZA3DAdavi::playerTest->getCash()) << "a new game";
    EXPECT_EQ(0, scripts->getLoadRequests());
    {
        ZA3DAdavi state;
        for (int i = 0; i < 5; ++i)
        {
            s_ingameClock += 16;
            state.update(nullptr);
        }
    }
    EXPECT_EQ(1, scripts->findScript(0)->getProgramCounter()) << "the frame runs the scripts";

    ZA3DAdavi::unload();
    EXPECT_EQ(0, scripts->getScriptCount());
    EXPECT_EQ(nullptr, scripts->getMission());
    loadAll();
    EXPECT_EQ(2, scripts->getScriptCount());
    EXPECT_NE(nullptr, scripts->getMission());
    EXPECT_EQ(Script::Running, scripts->findScript(0)->getState());
}

// The generated city holds what the side jobs need: its hospitals and
// depots wait disabled in list 2 and the jobs collect them at load, and
// the checkpoint types make whole checkpoints. A player seated in a taxi
// is offered its job 2-3 s later; taken, its first stage places a fare
// waving on a pick-up checkpoint with a clock and money; the unload gives
// both back.
TEST_F(InGameStateTest, aTaxiOffersItsJobAndItsFirstStagePlacesAFare)
{
    SKIP_WITHOUT_TEST_CITY();
    loadAll();
    GameObjectManager* objects = GameObjectManager::s_gom;
    for (const citygen::CitySideJobCheckpoint& c : citygen::citySideJobCheckpoints())
    {
        LevelObject* o = objects->GetGameObjectByName(c.name, false);
        ASSERT_NE(nullptr, o) << c.name;
        EXPECT_EQ(objects->getObjectList(2), o->getList()) << c.name;
        EXPECT_EQ(std::string(c.name).find("hospital") != std::string::npos ? 24 : 22, o->GetMetatype()) << c.name;
    }
    auto* ambulance = static_cast<AmbulanceSideMission*>(SideMissionManager::s_ambulanceSideMission);
    auto* delivery = static_cast<DeliverySideMission*>(SideMissionManager::s_deliverySideMission);
    ASSERT_NE(nullptr, ambulance);
    EXPECT_EQ(2u, ambulance->getHospitals().size());
    // The two far depots and each city part's own.
    std::size_t partDepots = 0;
    while (objects->GetGameObjectByName(("checkpoint_depot_" + std::to_string(partDepots + 1)).c_str(), false))
        ++partDepots;
    EXPECT_GE(partDepots, 4u);
    EXPECT_EQ(2 + partDepots, delivery->getDepots().size());
    for (int m : {22, 23, 24, 26, 27})
    {
        std::unique_ptr<LevelObject> made(objects->CreateGameObjectFromMetatype(m));
        auto* checkpoint = dynamic_cast<Checkpoint*>(made.get());
        ASSERT_NE(nullptr, checkpoint) << m;
        EXPECT_EQ(300, checkpoint->getRadius()) << m;
    }
    for (SideMission* job : {SideMissionManager::s_taxiSideMission, SideMissionManager::s_ambulanceSideMission,
                             SideMissionManager::s_deliverySideMission})
        EXPECT_TRUE(job->isPlayable());

    ZA3DAdavi state;
    auto* taxi = dynamic_cast<Vehicle*>(objects->GetGameObjectByName("car_taxi_parked_01", false));
    ASSERT_NE(nullptr, taxi);
    PlayerTest* player = ZA3DAdavi::playerTest;
    // The new game's opening first puts the player on the first street;
    // then he sits in the taxi.
    state.frame(100, 0);
    player->setVehicle(taxi);
    player->setCharacterFlags(player->getCharacterFlags() | Character::IN_VEHICLE);
    int waited = 0;
    for (; waited < 4000 && SideMissionManager::s_step != 2; waited += 100)
        state.frame(100, 0);
    EXPECT_GE(waited, 2000);
    EXPECT_LE(waited, 3100);
    ASSERT_EQ(2, SideMissionManager::s_step);
    EXPECT_EQ(SideMissionManager::s_taxiSideMission, SideMissionManager::s_currentMission);

    SideMissionManager::confirm();
    auto* job = static_cast<TaxiSideMission*>(SideMissionManager::s_taxiSideMission);
    for (int i = 0; i < 5 && job->getPhase() != 2; ++i)
        state.frame(16, 0);
    ASSERT_EQ(2, job->getPhase());
    Checkpoint* pickup = job->getTarget();
    ASSERT_NE(nullptr, pickup);
    EXPECT_EQ(SideMission::CHECKPOINT_PICKUP, pickup->GetMetatype());
    EXPECT_TRUE(pickup->isEnabled());
    EXPECT_GE(job->getTimer(), 30000 - 16);
    EXPECT_GT(job->getMoney(), 0.0f);
    Character* fare = job->getPassenger();
    ASSERT_NE(nullptr, fare) << "a pedestrian of the city's own kinds";
    EXPECT_EQ(5, fare->getKind());
    EXPECT_EQ(0, fare->getFlags() & LevelObject::FLAG_SPAWNED) << "kept from despawning";
    EXPECT_LT(fare->GetPosition().getDistanceFrom(pickup->GetPosition()), 1.0f + pickup->getRadius());
    for (int i = 0; i < 10; ++i)
        state.frame(16, 0);
    EXPECT_EQ(fare, job->getPassenger()) << "the frame's despawns leave him";

    ZA3DAdavi::unload();
    EXPECT_EQ(nullptr, SideMissionManager::s_taxiSideMission);
    EXPECT_EQ(0, SideMissionManager::s_step);
}
