// The script manager's presentation and world operations: the cinematic
// banks and the skip button made at set-up, the bars sliding in and out
// through the cut-scene states (an animation the bank lacks ending at once),
// the intro's texture held only while it shows, the skip, the wanted level
// kept and put back around a cut-scene, the player's last car parked at the
// nearest free parked-car spawn point, the fade overlay's clamp, the vehicle
// caption, the achievement pop-up's 5000 ms, the weapon tutorial's
// conditions, moving objects, and the unload.
#include "../World/WorldObjectFixture.h"

#include "Core/ASprite.h"
#include "Core/AnimObject.h"
#include "Core/FileSystemWin32.h"
#include "Core/TouchScreenWin32.h"
#include "Gameplay/AchievementManager.h"
#include "Gameplay/Mission.h"
#include "Gameplay/ScriptManager.h"
#include "Gameplay/WantedLevelManager.h"
#include "Interface/AnimatedButton.h"
#include "Interface/CHudManager.h"
#include "Interface/Message.h"
#include "Interface/VirtualButton.h"
#include "World/Checkpoint.h"
#include "World/OctTreeAABB.h"
#include "World/PlayerTest.h"
#include "World/SafeDelete.h"
#include "World/Shop.h"
#include "World/Vehicle.h"
#include "World/ZA3DAdavi.h"

#include "support/FakeVideoDriver.h"
#include "support/HudBankBuilder.h"
#include "support/MissionTableBuilder.h"
#include "support/TestDevice.h"

#include "scene/CEmptySceneNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace worldobjects;

namespace
{

using testsupport::HudBankBuilder;

// Compares rotations rather than numbers: a quaternion and its negation describe the same turn, so
// a dot product near 1 or near -1 counts as equal. Both arguments must have unit length for this
// to hold. The dot product is the cosine of half the angle between them, so 0.9999 allows a
// difference of about 1.6 degrees.
bool sameTurn(const duz::core::quaternion& a, const duz::core::quaternion& b)
{
    const float dot = a.X * b.X + a.Y * b.Y + a.Z * b.Z + a.W * b.W;
    return dot > 0.9999f || dot < -0.9999f;
}

// The cinematic banks of the tests: bars in 0 and out 1 (two frames of two
// units each, so over after eight updates), the tall bars 7 and 8 alike,
// the dialogue frame 3, the skip button frame 1 at the bottom right; two
// portraits; an intro of two frames.
const int kBarsUpdates = 8;

// Builds the bank as bytes, with twelve frames and nine animations, since the highest numbers used
// are 11 and 8. A frame gives its screen place and size first and then its corner in the texture,
// so frame 1 shows the 70 by 30 patch painted at (0, 40). Whoever moves a painted patch must move
// the frame's texture corner with it.
std::string cinematicHudBank()
{
    HudBankBuilder b(512, 12, 9);
    b.paint(0, 0, 512, 40, 0x000000).paint(0, 40, 70, 30, 0x20A040).paint(0, 70, 400, 60, 0x4060C0);
    b.frame(1, 400, 280, 70, 30, 0, 40);
    b.frame(5, 40, 250, 400, 60, 0, 70);
    // Each bar frame has two pieces, one against the top and one against the bottom of a 320-high
    // screen: 300 + 20 and 280 + 40 both give 320. Frame 10 followed by 11 makes the bars grow
    // from 20 to 40 pixels, and the reverse order makes them shrink. The two pieces also count as
    // two paints in the draw test.
    b.frame(10, {{0, 0, 480, 20, 0, 0}, {0, 300, 480, 20, 0, 0}});
    b.frame(11, {{0, 0, 480, 40, 0, 0}, {0, 280, 480, 40, 0, 0}});
    b.anim(0, {10, 11}, 2).anim(1, {11, 10}, 2).anim(7, {10, 11}, 2).anim(8, {11, 10}, 2).anim(3, {5});
    return b.bank();
}

// Fixture that puts a real script manager on top of a recording driver, a HUD and small banks made
// in memory. Tests drive it by setState() and frames() and then read either the manager's state or
// the driver's records. Player and mission are made on request by player() and missionIn(), so a
// test that calls neither runs without them.
class CinematicsTest : public WorldObjectTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, because the rest replaces parts of what it made, such as
        // the application's device, and writes files through its put().
        WorldObjectTest::SetUp();
        // The recording driver in place of the null one: the overlays'
        // paints are read back.
        testsupport::DeviceHooks hooks;
        // The hook keeps the driver's pointer in the Driver field before handing the driver to the
        // device, which is how the tests reach the records. The loadable names are the textures
        // belonging to the four banks put further down; a new bank here needs its texture name in
        // this list too.
        hooks.makeDriver = [this](duz::io::IFileSystem*, const duz::core::dimension2d<duz::s32>&) {
            Driver = new testsupport::FakeVideoDriver();
            Driver->makeTexturesFromImages(true);
            for (const char* name : {"./intro.png", "./cinematics_hud.png", "./cinematics_char.png", "./huds.png"})
                Driver->addLoadableName(name);
            return static_cast<duz::video::IVideoDriver*>(Driver);
        };
        duz::SVedidozeCreationParameters params = testsupport::nullParams();
        // The window has the size that the bar frames and the expected fade rectangle are written
        // for, so changing it means changing those numbers as well.
        params.WindowSize = duz::core::dimension2d<duz::s32>(480, 320);
        Application* app = Application::GetInstance();
        app->setDevice(new testsupport::TestDevice(params, hooks));
        // Device and scene manager are read again after the swap, so that the nodes made by
        // player() and car() belong to the new device's scene.
        Device = app->getDevice();
        Smgr = Device->getSceneManager();
        app->setFileSystem(new FileSystemWin32());
        Touch = new TouchScreenWin32();
        app->setTouchScreen(Touch);
        // The managers are shared between tests, so what an earlier test left is dropped before
        // getInstance() is called below.
        ScriptManager::tearDown();
        WantedLevelManager::tearDown();
        AchievementManager::clear();

        // The bank files have to be in place before Scripts->setup() loads them. The HUD has to
        // exist by then as well, because the vehicle caption is an animation of the HUD's own
        // bank.
        put("intro.bsprite", HudBankBuilder(32, 2, 1).anim(0, {0, 1}, 2).bank());
        put("cinematics_hud.bsprite", cinematicHudBank());
        put("cinematics_char.bsprite", HudBankBuilder(32, 2, 2).anim(1, {1}).bank());
        HudBankBuilder hud;
        hud.landscape();
        put("huds.bsprite", hud.bank());
        Hud.reset(new CHudManager());
        CHudManager::setInstance(Hud.get());
        Scripts = ScriptManager::getInstance();
        Scripts->setup();
    }
    void TearDown() override
    {
        // The manager's static pointer is cleared while the player still exists, and the fade
        // values are put back because they are statics that would carry over into the next test.
        ScriptManager::s_playerTest = nullptr;
        ScriptManager::s_fadeIntensity = ScriptManager::NO_FADE;
        ScriptManager::s_fadeTime = ScriptManager::NO_FADE;
        ScriptManager::tearDown();
        WantedLevelManager::tearDown();
        AchievementManager::clear();
        // The shared HUD pointer is cleared before the HUD it points to is destroyed, since
        // setInstance() was given a plain pointer and the fixture owns the object.
        CHudManager::setInstance(nullptr);
        Hud.reset();
        Player.reset();
        SafeDelete(ZA3DAdavi::sceneOcttree);
        WorldObjectTest::TearDown();
    }

    // Makes the player at the first call and returns the same one afterwards. The manager's static
    // is set at that first call alone, so after an unload, which clears the static, another call
    // here does not register the player again.
    PlayerTest* player()
    {
        if (!Player)
        {
            Player.reset(new PlayerTest());
            duz::scene::ISceneNode* node = new duz::scene::CEmptySceneNode(Smgr->getRootSceneNode(), Smgr, -1);
            Player->setSceneNode(node);
            // Gives up the reference that came with creating the node; the scene tree and the
            // player hold the node from here on. The same pattern is used for every node in these
            // tests.
            node->drop();
            ScriptManager::s_playerTest = Player.get();
        }
        return Player.get();
    }
    //! A car with a node at the point.
    Vehicle* car(const vector3df& at, const char* name = nullptr)
    {
        // The base fixture takes the car over through keep(), so tests do not delete it. The car
        // is not added to the object manager here, and without a name argument it stays unnamed,
        // which decides whether the parking code may move it.
        auto* v = keep(new Vehicle(3));
        duz::scene::ISceneNode* node = new duz::scene::CEmptySceneNode(Smgr->getRootSceneNode(), Smgr, -1);
        v->setSceneNode(node);
        node->drop();
        v->SetPosition(at);
        if (name)
            v->SetName(name);
        return v;
    }
    //! The manager's Mission over a table of one mission without a title
    //! card, started and updated into the given state (1 fading out, 4
    //! running).
    Mission* missionIn(int state)
    {
        // Writes a table with one mission, loads it, starts it and feeds up to three updates of
        // 500, 3000 and 1000 ms, stopping as soon as the wanted state is reached. The state must
        // therefore lie on that path. The checks are EXPECT ones because the fatal ASSERT macros
        // cannot be used in a function that returns a value.
        testsupport::MissionTableBuilder b;
        b.mission(testsupport::MissionTableBuilder::MissionRecord());
        put("Missions.gmap", b.missions());
        EXPECT_TRUE(Scripts->loadMissions("./Missions.gmap"));
        Mission* m = Scripts->getMission();
        EXPECT_TRUE(m->start(0, -1));
        for (int ms : {500, 3000, 1000})
            if (m->getState() != state)
                m->update(ms);
        EXPECT_EQ(state, m->getState());
        return m;
    }
    // Runs the manager's update a number of times, 100 ms each unless told otherwise. The timer
    // values in the tests follow from this step: 29 frames take 2900 ms off a 3000 ms timer.
    void frames(int count, int ms = 100)
    {
        for (int i = 0; i < count; ++i)
            Scripts->update(ms);
    }
    //! The paints of the frames of an animation's bank since the records
    //! were cleared, by the bank's texture.
    int paintsOf(const ASprite* bank) const
    {
        // Adds up plain and stretched images whose texture has the bank's name, so it counts
        // pieces, not animations. A null bank or a bank without a texture name gives 0, because
        // the name is tested before it is compared.
        const char* name = bank ? bank->GetTextureName() : nullptr;
        int n = 0;
        for (const auto& image : Driver->placedImages())
            n += name && image.texture == name ? 1 : 0;
        for (const auto& image : Driver->stretchedImages())
            n += name && image.texture == name ? 1 : 0;
        return n;
    }

    // Borrowed: the device was given the driver in SetUp, so the fixture must not delete it.
    testsupport::FakeVideoDriver* Driver = nullptr;
    TouchScreenWin32* Touch = nullptr;
    // Owned here, while CHudManager's shared instance is a plain pointer to it; TearDown clears
    // that pointer first.
    std::unique_ptr<CHudManager> Hud;
    std::unique_ptr<PlayerTest> Player;
    // The shared manager, borrowed from getInstance(). It must not be used once
    // ScriptManager::tearDown() has run.
    ScriptManager* Scripts = nullptr;
};

TEST_F(CinematicsTest, setupLoadsTheBanksMakesTheAnimationsAndHidesTheSkipButton)
{
    ASSERT_TRUE(Scripts->getCinematicsHudSprite()->isLoaded());
    ASSERT_TRUE(Scripts->getIntroSprite()->isLoaded());
    ASSERT_TRUE(Scripts->getPortraitSprite()->isLoaded());
    EXPECT_EQ(Scripts->getCinematicsHudSprite(), Scripts->getBarsAnim()->GetSprite());
    EXPECT_EQ(Scripts->getCinematicsHudSprite(), Scripts->getDialogueBoxAnim()->GetSprite());
    EXPECT_EQ(Scripts->getPortraitSprite(), Scripts->getPortraitAnim()->GetSprite());
    EXPECT_EQ(Scripts->getIntroSprite(), Scripts->getIntroAnim()->GetSprite());
    EXPECT_EQ(Hud->getSprite(), Scripts->getVehicleNameAnim()->GetSprite()) << "the caption is the HUD's";
    for (AnimObject* a : {Scripts->getIntroAnim(), Scripts->getBarsAnim(), Scripts->getDialogueBoxAnim(),
                          Scripts->getVehicleNameAnim(), Scripts->getPortraitAnim()})
    {
        EXPECT_EQ(-1, a->GetAnim());
    }
    // The skip button is frame 1, type 18, hidden; its region is where the
    // frame shows: the bank keeps the painter's 120-pixel screen offset.
    VirtualButton* skip = Scripts->getSkipButton();
    ASSERT_NE(nullptr, skip);
    EXPECT_EQ(EvVButton::ButtonType::BT_SKIP, skip->getButtonType());
    EXPECT_EQ(1, skip->getFrame());
    EXPECT_FALSE(Scripts->isSkipButtonVisible());
    EXPECT_EQ(duz::core::rect<float>(520, 280, 590, 310), skip->getTouchRegion());
    // The intro's texture was let go at once, the others kept.
    EXPECT_EQ(nullptr, Scripts->getIntroSprite()->GetTexture());
    EXPECT_NE(nullptr, Scripts->getCinematicsHudSprite()->GetTexture());
    // Exactly one texture removed at set-up means the other banks were not loaded and then dropped
    // as well.
    ASSERT_EQ(1u, Driver->removedTextures().size());
    EXPECT_NE(std::string::npos, Driver->removedTextures()[0].find("intro.png"));
}

// The seventh update must still find the bars moving and the eighth must change the state, so the
// test pins both sides of the boundary, once for sliding in and once for sliding out.
TEST_F(CinematicsTest, theBarsSlideInThenTheCutSceneRunsAndTheBarsSlideOut)
{
    Scripts->setState(ScriptManager::CinematicIn);
    EXPECT_TRUE(Scripts->isInCinematic());
    EXPECT_TRUE(Scripts->isSkipButtonVisible());
    frames(kBarsUpdates - 1);
    EXPECT_EQ(ScriptManager::CinematicIn, Scripts->getCinematicState()) << "bars still sliding in";
    EXPECT_EQ(0, Scripts->getBarsAnim()->GetAnim());
    EXPECT_EQ(0, Scripts->getBarsAnim()->GetLoop()) << "the bars play once";
    frames(1);
    EXPECT_EQ(ScriptManager::Cinematic, Scripts->getCinematicState());
    // A tall line asks for the taller bars: they take over in the cut-scene.
    Scripts->setBarAnimations(7, 8);
    frames(1);
    EXPECT_EQ(7, Scripts->getBarsAnim()->GetAnim());
    // Twenty updates are far more than the eight the bars need, so the test would notice if the
    // end of the bars' animation also ended the cut-scene.
    frames(20);
    EXPECT_EQ(ScriptManager::Cinematic, Scripts->getCinematicState()) << "the cut-scene waits for its end";

    Scripts->setState(ScriptManager::CinematicOut);
    EXPECT_FALSE(Scripts->isSkipButtonVisible());
    frames(kBarsUpdates - 1);
    EXPECT_EQ(ScriptManager::CinematicOut, Scripts->getCinematicState());
    // The closing animation is the second number given to setBarAnimations(), remembered from the
    // middle of the cut-scene.
    EXPECT_EQ(8, Scripts->getBarsAnim()->GetAnim());
    frames(1);
    EXPECT_EQ(ScriptManager::Gameplay, Scripts->getCinematicState());
    EXPECT_FALSE(Scripts->isInCinematic());
}

TEST_F(CinematicsTest, barsTheBankLacksEndAtOnceInsteadOfHoldingTheCutSceneForEver)
{
    // The bank has animations 0 to 8, so neither 40 nor 41 exists. Both are set before the
    // cut-scene begins, and each sliding state must then pass in one update instead of eight.
    Scripts->setBarAnimations(40, 41);
    Scripts->setState(ScriptManager::CinematicIn);
    frames(1);
    EXPECT_EQ(ScriptManager::Cinematic, Scripts->getCinematicState());
    Scripts->setState(ScriptManager::CinematicOut);
    frames(1);
    EXPECT_EQ(ScriptManager::Gameplay, Scripts->getCinematicState());
}

TEST_F(CinematicsTest, theIntroStatesPassInOneUpdateAndTheIntroTextureIsHeldOnlyWhileItShows)
{
    // Bars are set playing first, so that the -1 checked below shows that entering the intro
    // cleared them and not that they were idle anyway.
    Scripts->getBarsAnim()->SetAnim(1, 0);
    Scripts->setState(ScriptManager::IntroIn);
    EXPECT_EQ(-1, Scripts->getBarsAnim()->GetAnim()) << "no bars for an intro";
    EXPECT_TRUE(Scripts->isSkipButtonVisible());
    frames(1);
    EXPECT_EQ(ScriptManager::Intro, Scripts->getCinematicState());

    Scripts->playIntroAnimation(0);
    Driver->clearRecords();
    // The draw brings the texture back after set-up had released it, so the check for a non-null
    // texture has to come after this call.
    Scripts->draw();
    ASSERT_NE(nullptr, Scripts->getIntroSprite()->GetTexture()) << "fetched again to be drawn";
    EXPECT_EQ(1, paintsOf(Scripts->getIntroSprite()));
    frames(2);
    EXPECT_GT(Scripts->getIntroAnim()->GetTime(), 0.0f) << "the intro plays";

    // Leaving the intro releases the texture, stops the animation and hides the button inside
    // setState() itself; the update that follows is needed just for the change to gameplay.
    Scripts->setState(ScriptManager::IntroOut);
    EXPECT_EQ(nullptr, Scripts->getIntroSprite()->GetTexture());
    EXPECT_EQ(-1, Scripts->getIntroAnim()->GetAnim());
    EXPECT_FALSE(Scripts->isSkipButtonVisible());
    frames(1);
    EXPECT_EQ(ScriptManager::Gameplay, Scripts->getCinematicState());
}

TEST_F(CinematicsTest, aSkipRaisesTheCounterOnceAndTheCutScenesEndLowersIt)
{
    Scripts->skipCutscene();
    EXPECT_FALSE(Scripts->isSkipping()) << "no cut-scene, nothing to skip";
    EXPECT_EQ(0, Scripts->getSkipCounter());

    // The bars are run to their end so that the skip falls in the cut-scene proper, not in the
    // sliding state.
    Scripts->setState(ScriptManager::CinematicIn);
    frames(kBarsUpdates);
    Scripts->skipCutscene();
    EXPECT_TRUE(Scripts->isSkipping());
    EXPECT_TRUE(Scripts->areBlockingCommandsSkipped());
    EXPECT_FALSE(Scripts->isSkipButtonVisible());
    Scripts->skipCutscene();
    EXPECT_EQ(1, Scripts->getSkipCounter()) << "one skip at a time";

    // The counter goes back to 0 as soon as the closing state is set, before any update. The extra
    // resume after it finds 0 and has to leave it there, or the next skip would start from -1.
    Scripts->setState(ScriptManager::CinematicOut);
    EXPECT_FALSE(Scripts->isSkipping());
    EXPECT_EQ(0, Scripts->getSkipCounter());
    Scripts->resumeBlockingCommands();
    EXPECT_EQ(0, Scripts->getSkipCounter()) << "never below 0";
}

TEST_F(CinematicsTest, aCutSceneKeepsTheWantedLevelLockedAtZeroAndPutsItBack)
{
    PlayerTest* p = player();
    p->initDriving(true);
    WantedLevelManager* wanted = WantedLevelManager::getInstance();
    // Shown before: its blocking tutorial would hold the scripts.
    WantedLevelManager::s_bTutoWantedLevel = true;
    // Traced through: level 3 is moved to storedLevel, level becomes 0 and the lock is set. The
    // later request for 2 is ignored, and it does not overwrite the stored 3 either, since 3 is
    // what comes back at the end.
    wanted->setWantedLevel(3);
    Hud->show();

    Scripts->setState(ScriptManager::CinematicIn);
    EXPECT_EQ(0, wanted->level);
    EXPECT_EQ(3, wanted->storedLevel);
    EXPECT_TRUE(wanted->locked);
    wanted->setWantedLevel(2);
    EXPECT_EQ(0, wanted->level) << "a crime in a cut-scene does not count";
    EXPECT_FALSE(Hud->isVisible());

    frames(kBarsUpdates);
    // Level and lock are restored when the closing state is set, while the HUD is checked after
    // the bars have finished and the state is gameplay again.
    Scripts->setState(ScriptManager::CinematicOut);
    EXPECT_FALSE(wanted->locked);
    EXPECT_EQ(3, wanted->level);
    EXPECT_FALSE(p->isEnterRequested());
    frames(kBarsUpdates);
    EXPECT_EQ(ScriptManager::Gameplay, Scripts->getCinematicState());
    EXPECT_TRUE(Hud->isVisible());
}

// Parked-car spawn points at x = 1000, 3000 and 5000 (the player stands at
// 0), a pedestrian point at 500; the last used car is moved to the nearest
// free one when it may be moved.
class ParkingTest : public CinematicsTest
{
protected:
    // Adds spawn points and an octree to the cinematic fixture. The points are listed out of
    // order, so taking the first one would give 5000 and fail, and the pedestrian point at 500
    // would win if the kind were not looked at. Seen from the player at 0 or from a car at -700,
    // the order by distance is the same: 1000, 3000, 5000.
    void SetUp() override
    {
        CinematicsTest::SetUp();
        setupManager({"parked_slot", "walker_slot", "car"});
        std::vector<ObjectRecordWriter::Sized> points;
        const int xs[] = {5000, 1000, 3000};
        for (int x : xs)
            points.push_back({point("parked_slot", x, SpawnPoint::KIND_PARKED_CAR, 90)});
        points.push_back({point("walker_slot", 500, SpawnPoint::KIND_CIVILIAN, 0)});
        const std::string file = ObjectRecordWriter::table(points);
        // The table is binary, so its length is passed along with the pointer. A failed ASSERT
        // leaves SetUp at this point, before the octree is built.
        ASSERT_TRUE(GameObjectManager::s_gom->LoadSpawnPoints(reinterpret_cast<const unsigned char*>(file.data()),
                                                              static_cast<int>(file.size())));
        // Parking needs this tree: without it a car stays where it is. CinematicsTest's TearDown
        // deletes it.
        ZA3DAdavi::sceneOcttree = OctTreeAABB::build(nullptr);
        player()->SetPosition(vector3df(0, 0, 0));
    }
    static std::string point(const char* name, int x, int kind, int degrees)
    {
        testsupport::SpawnPointDesc d;
        d.head.type = 9;
        d.head.name = name;
        d.head.position[0] = x;
        // The third rotation value is the heading, in degrees around the vertical axis Z; 90 for
        // the parked-car points, so a car that kept its own heading would be noticed.
        d.head.rotation[2] = degrees;
        d.spawnKind = kind;
        d.metatypes = {2};
        return ObjectRecordWriter::spawnPoint(d);
    }
    //! Where the car stands after a cut-scene begins with it last used.
    float parkedX(Vehicle* v)
    {
        player()->setLastUsedVehicle(v);
        Scripts->setState(ScriptManager::CinematicIn);
        return v->GetPosition().X;
    }
};

TEST_F(ParkingTest, theLastUnnamedCarGoesToTheNearestFreeParkedCarPoint)
{
    // The car starts at height 40 so that the check for Y = 0 shows the whole position is taken
    // over, not just X.
    Vehicle* v = car(vector3df(-700, 40, 0));
    EXPECT_FLOAT_EQ(1000, parkedX(v));
    EXPECT_FLOAT_EQ(0, v->GetPosition().Y);
    for (SpawnPoint* point : SpawnPoint::s_spawnPoints)
    {
        if (point->getPosition().X == 1000)
        {
            EXPECT_TRUE(sameTurn(point->getRotation(), v->GetRotation())) << "the point's heading";
        }
    }
}

TEST_F(ParkingTest, aPointWithACloseNeighbourIsPassedOver)
{
    keep(new LevelObject())->SetName("crate");
    LevelObject* crate = Loose.back();
    duz::scene::ISceneNode* node = new duz::scene::CEmptySceneNode(Smgr->getRootSceneNode(), Smgr, -1);
    crate->setSceneNode(node);
    node->drop();
    crate->SetPosition(vector3df(1000, 0, 0));
    // The crate is registered with the object manager and enabled, unlike the loose cars of these
    // tests, and stands exactly on the nearest point. The expected answer is then 3000, the next
    // nearest, not 5000.
    GameObjectManager::s_gom->Add(crate, 0);
    crate->setFlags(crate->getFlags() | LevelObject::FLAG_ENABLED);
    EXPECT_FLOAT_EQ(3000, parkedX(car(vector3df(-700, 0, 0))));
}

TEST_F(ParkingTest, aScriptsCarStaysUnlessReleasedAndSoDoesAHiddenCar)
{
    EXPECT_FLOAT_EQ(-700, parkedX(car(vector3df(-700, 0, 0), "chase_car"))) << "named: a script's";
    Scripts->setState(ScriptManager::Gameplay);
    Vehicle* released = car(vector3df(-700, 0, 0), "chase_car_2");
    // The name alone would hold this car in place like the one before it; the pending-disable flag
    // is the single difference that lets it go.
    released->setFlags(released->getFlags() | LevelObject::FLAG_DISABLE_PENDING);
    EXPECT_FLOAT_EQ(1000, parkedX(released)) << "released by its script";
    Scripts->setState(ScriptManager::Gameplay);
    Vehicle* hidden = car(vector3df(-700, 0, 0));
    // This car is unnamed and would be moved to 1000, so its staying comes from the hidden node
    // alone.
    hidden->getSceneNode()->setVisible(false);
    EXPECT_FLOAT_EQ(-700, parkedX(hidden));
}

// Two conditions are crossed: driver with mission stays, no driver with mission goes, driver
// without mission goes. The empty car left standing at 1000 by the second step does not take the
// point from the third, as it was not added to the object manager.
TEST_F(ParkingTest, aDrivenCarStaysWhileAMissionRunsAndGoesOtherwise)
{
    missionIn(Mission::STATE_RUNNING);
    Vehicle* driven = car(vector3df(-700, 0, 0));
    driven->setDriver(player());
    EXPECT_FLOAT_EQ(-700, parkedX(driven));
    Scripts->setState(ScriptManager::Gameplay);
    Vehicle* empty = car(vector3df(-700, 0, 0));
    EXPECT_FLOAT_EQ(1000, parkedX(empty)) << "no driver: it goes, mission or not";
    Scripts->setState(ScriptManager::Gameplay);
    Scripts->getMission()->idle();
    EXPECT_FLOAT_EQ(1000, parkedX(driven)) << "no mission running";
    // The player is destroyed in TearDown before the base fixture's own tear-down, so the car must
    // not go on pointing to him as its driver.
    driven->setDriver(nullptr);
}

TEST_F(ParkingTest, withNoParkedCarPointTheCarStays)
{
    // Two separate reasons to stay: first the points exist but the octree does not, then the
    // octree is built again over an emptied list of points.
    SafeDelete(ZA3DAdavi::sceneOcttree);
    EXPECT_FLOAT_EQ(-700, parkedX(car(vector3df(-700, 0, 0))));
    Scripts->setState(ScriptManager::Gameplay);
    SpawnPoint::ClearAllSpawnInstances();
    ZA3DAdavi::sceneOcttree = OctTreeAABB::build(nullptr);
    EXPECT_FLOAT_EQ(-700, parkedX(car(vector3df(-700, 0, 0))));
}

TEST_F(CinematicsTest, theFadeOverlayIsClampedAndCoversTheScreen)
{
    struct Case
    {
        int intensity;
        int drawnAlpha; // -1: nothing drawn
        int stored;
    };
    // The value for no fade is kept apart from other out-of-range values: it draws nothing and
    // stays as it is, whereas -5 becomes 0 and still paints a rectangle with alpha 0. At the other
    // end 300 becomes 255. The draw writes the clamped value back into the static, which the last
    // column checks.
    const Case cases[] = {{ScriptManager::NO_FADE, -1, ScriptManager::NO_FADE},
                          {-5, 0, 0},
                          {128, 128, 128},
                          {255, 255, 255},
                          {300, 255, 255}};
    for (const Case& c : cases)
    {
        ScriptManager::s_fadeIntensity = c.intensity;
        Driver->clearRecords();
        Scripts->draw();
        EXPECT_EQ(c.stored, ScriptManager::s_fadeIntensity) << c.intensity;
        if (c.drawnAlpha < 0)
        {
            EXPECT_TRUE(Driver->filledRectangles().empty()) << c.intensity;
            continue;
        }
        // Fatal on purpose: the next line reads element 0, which must not happen when nothing was
        // recorded.
        ASSERT_EQ(1u, Driver->filledRectangles().size()) << c.intensity;
        const auto& r = Driver->filledRectangles()[0];
        EXPECT_EQ(duz::core::rect<duz::s32>(0, 0, 480, 320), r.rect) << c.intensity;
        EXPECT_EQ(duz::video::SColor(static_cast<duz::u32>(c.drawnAlpha), 0, 0, 0), r.color) << c.intensity;
    }
}

TEST_F(CinematicsTest, theDrawPassPaintsWhatPlays)
{
    Driver->clearRecords();
    Scripts->draw();
    EXPECT_EQ(0, paintsOf(Scripts->getCinematicsHudSprite())) << "nothing plays";

    // Eight updates bring the bars to rest at full height in the running cut-scene. The portrait
    // is set after that, and the dialogue frame is then found playing as animation 3 though the
    // test did not start it itself.
    Scripts->setState(ScriptManager::CinematicIn);
    frames(kBarsUpdates);
    Scripts->setPortraitAnimation(1);
    Driver->clearRecords();
    Scripts->draw();
    EXPECT_EQ(3, Scripts->getDialogueBoxAnim()->GetAnim());
    EXPECT_NE(0, Scripts->getDialogueBoxAnim()->GetLoop()) << "the frame loops";
    // Bars (two pieces), the dialogue frame and the skip button.
    EXPECT_EQ(4, paintsOf(Scripts->getCinematicsHudSprite()));
    EXPECT_EQ(1, paintsOf(Scripts->getPortraitSprite()));

    Scripts->pause();
    Driver->clearRecords();
    Scripts->draw();
    EXPECT_EQ(0, paintsOf(Scripts->getCinematicsHudSprite())) << "nothing while paused";
    // An update while paused has no expectation of its own; it has to return without trouble
    // before the manager is resumed.
    Scripts->update(100);
    Scripts->resume();
}

TEST_F(CinematicsTest, theVehicleCaptionShowsForThreeSecondsAndGoesInACutScene)
{
    Vehicle* unnamed = car(vector3df(0, 0, 0));
    // Cars made by car() have no name text until setNameTextId() is called, so this one covers the
    // missing-name case.
    Scripts->playerDrives(unnamed);
    EXPECT_EQ(-1, Scripts->getVehicleNameAnim()->GetAnim()) << "a car without a name has no caption";

    Vehicle* v = car(vector3df(0, 0, 0));
    v->setNameTextId(12340);
    Scripts->playerDrives(v);
    EXPECT_EQ(ScriptManager::VEHICLE_NAME_ANIM, Scripts->getVehicleNameAnim()->GetAnim());
    EXPECT_EQ(3000, Scripts->getVehicleNameTimer());
    // 29 updates leave 3000 - 2900 = 100 ms, when the caption must still be painted; the thirtieth
    // takes the timer to 0 and the animation away.
    frames(29);
    EXPECT_EQ(100, Scripts->getVehicleNameTimer());
    Driver->clearRecords();
    Scripts->draw();
    EXPECT_EQ(1, paintsOf(Hud->getSprite()));
    frames(1);
    EXPECT_EQ(-1, Scripts->getVehicleNameAnim()->GetAnim());
    EXPECT_EQ(0, Scripts->getVehicleNameTimer());

    // Getting out takes it away; so does a cut-scene or a fade.
    Scripts->playerDrives(v);
    Scripts->playerDrives(nullptr);
    EXPECT_EQ(-1, Scripts->getVehicleNameAnim()->GetAnim());
    Scripts->playerDrives(v);
    // The fade is noticed in the update, not when the static is written, so one frame is run
    // before the check.
    ScriptManager::s_fadeIntensity = 10;
    frames(1);
    EXPECT_EQ(-1, Scripts->getVehicleNameAnim()->GetAnim());
    ScriptManager::s_fadeIntensity = ScriptManager::NO_FADE;
    // The cut-scene begins before the player gets in, so this checks that a caption is refused,
    // not that a running one is removed.
    Scripts->setState(ScriptManager::CinematicIn);
    Scripts->playerDrives(v);
    EXPECT_EQ(-1, Scripts->getVehicleNameAnim()->GetAnim()) << "no caption in a cut-scene";
}

TEST_F(CinematicsTest, anAchievementPopUpShowsForFiveSecondsAndClosesForAMenu)
{
    AchievementManager::Achievement first, second;
    // The achievements are locals handed over by address, so the list must be cleared before they
    // go out of scope; the end of the test does that.
    AchievementManager::addCompletedAchievement(&first);
    AchievementManager::addCompletedAchievement(&second);
    // The update that opens the pop-up also counts it down: 5000 - 100 = 4900. Another 48 updates
    // leave 100 and one more gives 0, fifty in all. The second pop-up waits for the following
    // update instead of opening in the one that ends the first.
    frames(1);
    EXPECT_EQ(4900, Scripts->getAchievementTimer());
    EXPECT_TRUE(AchievementManager::hasNewCompletedAchievements()) << "one at a time";
    frames(48);
    EXPECT_EQ(100, Scripts->getAchievementTimer());
    frames(1);
    EXPECT_EQ(0, Scripts->getAchievementTimer()) << "5000 ms";
    frames(1);
    EXPECT_EQ(4900, Scripts->getAchievementTimer()) << "the next one";
    EXPECT_FALSE(AchievementManager::hasNewCompletedAchievements());

    Scripts->pause();
    EXPECT_EQ(0, Scripts->getAchievementTimer());
    Scripts->resume();

    // None starts in a cut-scene, and one showing closes.
    AchievementManager::addCompletedAchievement(&first);
    Scripts->setState(ScriptManager::CinematicIn);
    frames(1);
    EXPECT_EQ(0, Scripts->getAchievementTimer());
    EXPECT_TRUE(AchievementManager::hasNewCompletedAchievements());
    AchievementManager::clear();
}

TEST_F(CinematicsTest, theWeaponTutorialComesOnceWhenNothingElseIsOnScreen)
{
    struct Case
    {
        const char* what;
        bool tutorialsOn, cinematic, caption, alreadyShown, weaponHidden, message;
        bool pushed;
    };
    // Each row after the first changes one condition of the clear case, so a failure names the
    // condition that was not respected. The mission row has no column and is recognised by its
    // text.
    const Case cases[] = {
        {"all clear", true, false, false, false, false, false, true},
        {"tutorials off", false, false, false, false, false, false, false},
        {"cut-scene", true, true, false, false, false, false, false},
        {"car caption", true, false, true, false, false, false, false},
        {"shown before", true, false, false, true, false, false, false},
        {"weapon button hidden", true, false, false, false, true, false, false},
        {"message on screen", true, false, false, false, false, true, false},
        {"a mission begins", true, false, false, false, false, false, false},
    };
    PlayerTest* p = player();
    Vehicle* named = car(vector3df(0, 0, 0));
    named->setNameTextId(12340);
    for (const Case& c : cases)
    {
        // The loop shares one manager, HUD and player, so each case first undoes what the earlier
        // ones changed: state, caption, HUD, blinking and the player's mark.
        Scripts->setState(ScriptManager::Gameplay);
        Scripts->playerDrives(nullptr);
        Hud->show();
        Hud->weaponButton->blink(false, true);
        p->setWeaponTutorialShown(c.alreadyShown);
        Scripts->setTutorialsEnabled(c.tutorialsOn);
        if (c.cinematic)
            Scripts->setState(ScriptManager::CinematicIn);
        if (c.caption)
            Scripts->playerDrives(named);
        if (c.weaponHidden)
            Hud->weaponButton->hide();
        if (c.message)
            Hud->message->setMessage(12000, 2000, 9);
        // Nothing in the loop ends the mission again, so this row has to stay last; rows placed
        // after it would run with a mission begun.
        if (std::string(c.what) == "a mission begins")
            missionIn(Mission::STATE_FADE_OUT);
        Scripts->update(10);
        // A case that starts with the tutorial marked as shown keeps the mark, so the mark alone
        // proves nothing there. The blinking button in the next check tells whether the tutorial
        // was really given.
        EXPECT_EQ(c.pushed || c.alreadyShown, p->isWeaponTutorialShown()) << c.what;
        EXPECT_EQ(c.pushed, Hud->weaponButton->isBlinking()) << c.what;
        // A message still on screen would hold back the tutorial in the next case.
        Hud->message->clearMessage(true);
    }
}

TEST_F(CinematicsTest, anObjectTakesItsTargetsPlaceAndThePlayerIsSeatedInATargetCar)
{
    LevelObject* target = car(vector3df(300, -200, 0));
    target->SetRotation(vector3df(0, 0, 45));
    // The object moved is a car too, yet it takes the place and heading of the target car: being
    // seated is reserved for the player. The target itself was not given the enabled flag, so the
    // flag matters for the moved object and not for the target.
    LevelObject* crate = car(vector3df(0, 0, 0));
    crate->setFlags(crate->getFlags() | LevelObject::FLAG_ENABLED);
    Scripts->moveObject(crate, target);
    EXPECT_EQ(vector3df(300, -200, 0), crate->GetPosition());
    EXPECT_TRUE(sameTurn(target->GetRotation(), crate->GetRotation()));

    LevelObject* disabled = car(vector3df(7, 7, 0));
    Scripts->moveObject(disabled, target);
    EXPECT_EQ(vector3df(7, 7, 0), disabled->GetPosition()) << "a disabled object stays";

    PlayerTest* p = player();
    p->setFlags(p->getFlags() | LevelObject::FLAG_ENABLED);
    // A plain level object as target makes the player stand at its position; with the car further
    // down the same call seats him instead.
    LevelObject* spot = keep(new LevelObject());
    duz::scene::ISceneNode* node = new duz::scene::CEmptySceneNode(Smgr->getRootSceneNode(), Smgr, -1);
    spot->setSceneNode(node);
    node->drop();
    spot->SetPosition(vector3df(-50, 80, 0));
    Scripts->moveObject(p, spot);
    EXPECT_FLOAT_EQ(-50, p->GetPosition().X);
    EXPECT_FLOAT_EQ(80, p->GetPosition().Y);

    // The cast is valid because the target was made by car(), which creates a Vehicle.
    auto* ride = static_cast<Vehicle*>(target);
    Scripts->moveObject(p, ride);
    // The qualified call asks Character's own version of getVehicle(), whatever PlayerTest
    // declares under that name.
    EXPECT_EQ(ride, p->Character::getVehicle());
    EXPECT_EQ(ride, p->getWalkToVehicle());
    EXPECT_EQ(playertest::PlayerCarState::CAR_SEATED, p->getCarState());
    // Unties player and car, which are not destroyed at the same moment in the tear-down.
    p->setVehicle(nullptr);
    p->initMoveTo(nullptr);
}

// Gives each value a setting other than its reset one before the unload, so that the checks
// afterwards can tell a real reset from a value that was untouched.
TEST_F(CinematicsTest, unloadStopsTheAnimationsAndResetsTheStaticsButLeavesThePlayerToTheWorld)
{
    PlayerTest* p = player();
    missionIn(Mission::STATE_FADE_OUT);
    Scripts->setState(ScriptManager::CinematicIn);
    Scripts->skipCutscene();
    Scripts->setPortraitAnimation(1);
    Scripts->getDialogueBoxAnim()->SetAnim(3);
    Vehicle* v = car(vector3df(0, 0, 0));
    v->setNameTextId(12340);
    // Back to gameplay for a moment, because a caption is refused in a cut-scene.
    Scripts->setState(ScriptManager::Gameplay);
    Scripts->playerDrives(v);
    ScriptManager::s_me = v;
    ScriptManager::s_fadeIntensity = 255;
    ScriptManager::s_fadeTime = 10;
    ScriptManager::s_failure = ScriptManager::FAILURE_DEAD;
    ScriptManager::s_failureTime = 5;
    ScriptManager::s_raceTimer = 9;
    ScriptManager::s_raceTimeSeconds = 60;
    // A cut-scene is entered again so that the unload really has one to end.
    Scripts->setState(ScriptManager::CinematicIn);

    Scripts->unload();
    for (AnimObject* a : {Scripts->getVehicleNameAnim(), Scripts->getBarsAnim(), Scripts->getPortraitAnim(),
                          Scripts->getDialogueBoxAnim()})
    {
        EXPECT_EQ(-1, a->GetAnim());
    }
    EXPECT_EQ(nullptr, ScriptManager::s_playerTest);
    EXPECT_EQ(nullptr, ScriptManager::s_me);
    EXPECT_EQ(ScriptManager::NO_FADE, ScriptManager::s_fadeIntensity);
    EXPECT_EQ(ScriptManager::NO_FADE, ScriptManager::s_fadeTime);
    EXPECT_EQ(0, ScriptManager::s_failure);
    EXPECT_EQ(0, ScriptManager::s_failureTime);
    EXPECT_EQ(0, ScriptManager::s_raceTimer);
    EXPECT_EQ(0, ScriptManager::s_raceTimeSeconds);
    EXPECT_FALSE(Scripts->isInCinematic()) << "the next game does not start in a cut-scene";
    EXPECT_FALSE(Scripts->areBlockingCommandsSkipped());
    EXPECT_FALSE(Scripts->isSkipButtonVisible());
    // The static pointer is cleared but the object lives on in the fixture, which still owns it;
    // reading the health through the old pointer relies on the unload not deleting the player.
    EXPECT_EQ(300, p->getHealth()) << "the player is still the world's";
    EXPECT_EQ(nullptr, Scripts->getMission()) << "deleted once: the tear-down finds none";
    EXPECT_EQ(nullptr, Scripts->getRace());
    // The banks and animations stay for the next city.
    EXPECT_TRUE(Scripts->getCinematicsHudSprite()->isLoaded());
    EXPECT_NE(nullptr, Scripts->getBarsAnim());
}

TEST_F(CinematicsTest, aNewGameTakesTheStorysMarksAwayAndStartsThePlayerAfresh)
{
    setupManager({"checkpoint", "shop"});
    // Gives two otherwise unused metatypes the types of the objects made below: 200 stands for
    // type 6, as in Checkpoint(6), and 201 for type 13, as in Shop(13). The pairs must agree, and
    // the numbers must fit the eight bits they are cast to.
    LevelObject::s_type[200] = 6;
    LevelObject::s_type[201] = 13;
    // Makes an object complete for the manager: node, metatype and flags are set before it is
    // added. The flags replace the old ones here instead of being joined to them. It returns a
    // LevelObject pointer whatever the class passed in.
    auto placed = [&](LevelObject* o, int metatype) {
        duz::scene::ISceneNode* node = new duz::scene::CEmptySceneNode(Smgr->getRootSceneNode(), Smgr, -1);
        o->setSceneNode(node);
        node->drop();
        o->setMetatype(static_cast<std::uint8_t>(metatype));
        o->setFlags(LevelObject::FLAG_ENABLED | LevelObject::FLAG_SHOWN);
        GameObjectManager::s_gom->Add(o, 0);
        return o;
    };
    LevelObject* goal = placed(keep(new Checkpoint(6)), 200);
    LevelObject* shopA = placed(keep(new Shop(13)), 201);
    // The second shop is there for the case where locking the first takes it out of the list being
    // walked: a walk that then stepped on would miss this one.
    LevelObject* shopB = placed(keep(new Shop(13)), 201);
    Scripts->displayOnMinimap(goal, true, true);
    PlayerTest* p = player();
    // Health, wanted level and the two tutorial marks are moved away from a fresh game's values,
    // so that the reset has something to change.
    p->setHealth(10);
    WantedLevelManager::getInstance()->setWantedLevel(2);
    WantedLevelManager::s_bTutoWantedLevel = true;
    Checkpoint::s_bTutoCallContact = true;

    Scripts->resetGame(false, -1);
    EXPECT_FALSE(goal->getFlags() & LevelObject::FLAG_ON_MINIMAP);
    EXPECT_FALSE(goal->getSceneNode()->isVisible());
    EXPECT_FALSE(shopA->isEnabled()) << "both shops locked, though the first leaves the list";
    EXPECT_FALSE(shopB->isEnabled());
    EXPECT_EQ(p->getMaxHealth(), p->getHealth());
    EXPECT_EQ(0, p->getCash());
    EXPECT_EQ(0, WantedLevelManager::getInstance()->level);
    EXPECT_FALSE(WantedLevelManager::s_bTutoWantedLevel);
    EXPECT_FALSE(Checkpoint::s_bTutoCallContact);
}

TEST_F(CinematicsTest, taggedKillsCountDownToZero)
{
    Scripts->setTaggedKillCount(2);
    // Two tagged kills are set but three are reported: 2 goes to 1, then 0, and the third leaves
    // it at 0 instead of -1.
    for (int expected : {1, 0, 0})
    {
        Scripts->taggedKilled();
        EXPECT_EQ(expected, Scripts->getTaggedKillCount());
    }
}

} // namespace
