// The mission conditions over the menu movie's text slots and the HUD's spy
// gauge: the radius rule of staying within and its grace clock, the
// countdowns and their shared slot, the drive-well score, photographs,
// protected cars and people, the car bomb, the tail that must not attack,
// and objects that leave the world while a condition watches them.
#include "Game/States/MenuFixture.h"

#include "Core/EventManager.h"
#include "Core/Events.h"
#include "Gameplay/MissionConditions.h"
#include "Gameplay/Rocket.h"
#include "Gameplay/ScriptManager.h"
#include "Gameplay/WantedLevelManager.h"
#include "Interface/CHudManager.h"
#include "Interface/Gauge.h"
#include "World/LevelObject.h"
#include "World/NPC.h"
#include "World/PlayerTest.h"
#include "World/Vehicle.h"

#include "support/HudBankBuilder.h"
#include "support/ObjectRecordWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace missionconditiontest
{

using namespace menutest;
using duz::core::vector3df;

//! A world object placed, killed and photographed by the test.
class Target : public LevelObject
{
public:
    explicit Target(const vector3df& at = vector3df()) : At(at) {}
    vector3df GetPosition() const override { return At; }
    bool isDead() override { return Dead; }
    bool isPhotographed() const override { return Photographed; }
    vector3df At;
    bool Dead = false;
    bool Photographed = false;
};

class TestNPC : public NPC
{
public:
    vector3df GetPosition() const override { return At; }
    vector3df At;
};

//! A car whose place and speed (km/h) the test sets.
class TestCar : public Vehicle
{
public:
    TestCar() : Vehicle(3)
    {
        for (int i = 0; i < 4; ++i)
            setWheelOnGround(i, true);
        setHealth(1000);
    }
    vector3df GetPosition() const override { return At; }
    float GetSpeed() const override { return Kmh; }
    vector3df At;
    float Kmh = 0;
};

class TestPlayer : public PlayerTest
{
public:
    vector3df GetPosition() const override { return At; }
    vector3df At;
};

class DestroyedCounter : public ::IEventReceiver
{
public:
    bool onEvent(const IEvent*, const EventManager*) override
    {
        ++Count;
        return false;
    }
    int Count = 0;
};

class MissionConditionsTest : public MenuFixture
{
protected:
    enum
    {
        WarningText = 12331,
        HighlightIcon0 = 40,
        HighlightIcon1 = 41
    };

    void SetUp() override
    {
        MenuFixture::SetUp();
        Application* app = Application::GetInstance();
        Events = new EventManager();
        app->setEventManager(Events);
        Events->attach(EVENT_VEHICLE_DESTROYED, &Destroyed);
        testsupport::HudBankBuilder bank;
        bank.landscape();
        put("huds.bsprite", bank.bank());
        Driver->addLoadableName("./huds.png");
        Hud.reset(new CHudManager());
        CHudManager::setInstance(Hud.get());
        ASSERT_GT(Hud->spyGauge->getWidth(), 0);
        // Highlight numbers show through their minimap icons.
        const std::string table = testsupport::ObjectRecordWriter::highlights({}, {HighlightIcon0, HighlightIcon1});
        ASSERT_TRUE(LevelObject::loadHighlights(reinterpret_cast<const unsigned char*>(table.data()),
                                                static_cast<int>(table.size())));
        ScriptManager::tearDown();
        WantedLevelManager::tearDown();
        Player.reset(new TestPlayer());
        ScriptManager::s_playerTest = Player.get();
    }
    void TearDown() override
    {
        ScriptManager::s_playerTest = nullptr;
        Player.reset();
        WantedLevelManager::tearDown();
        ScriptManager::tearDown();
        Explosion::reset();
        LevelObject::freeHighlights();
        CHudManager::setInstance(nullptr);
        Hud.reset();
        MenuFixture::TearDown();
    }

    static std::string slot(int e)
    {
        const char* text = MenuManager::getInstance()->getText(e);
        return text ? text : "<none>";
    }
    static std::string timer() { return slot(MenuManager::TEXT_TIMER); }
    static std::string warning() { return slot(MenuManager::TEXT_WARNING); }

    SpyGauge* gauge() const { return Hud->spyGauge; }
    //! Where the gauge's cursor stands for a fraction.
    int cursorFor(float p) const { return static_cast<int>(gauge()->getWidth() - gauge()->getWidth() * p); }

    //! The player driving the car (or only sitting in it).
    void seat(TestCar& car, bool driving)
    {
        Player->setVehicle(&car);
        const int flags = Player->getCharacterFlags() & ~Character::IN_VEHICLE;
        Player->setCharacterFlags(driving ? flags | Character::IN_VEHICLE : flags);
    }

    EventManager* Events = nullptr;
    DestroyedCounter Destroyed;
    std::unique_ptr<CHudManager> Hud;
    std::unique_ptr<TestPlayer> Player;
};

// ---- staying within ----

// Only whole hundreds of the radius count, and the distance is compared in
// hundreds squared with the fraction dropped: 1004 units lie inside a
// radius of 1000, 1005 outside; a radius of 199 is one of 100.
TEST_F(MissionConditionsTest, StayWithinComparesWholeHundreds)
{
    struct Case
    {
        int radius;
        vector3df player;
        bool inside;
        int squared;
    };
    const Case cases[] = {
        {1000, vector3df(1004, 0, 0), true, 100},   {1000, vector3df(1005, 0, 0), false, 100},
        {1000, vector3df(0, 0, 1005), false, 100},  {1000, vector3df(600, 800, 40), true, 100},
        {199, vector3df(141, 0, 0), true, 1},       {199, vector3df(142, 0, 0), false, 1},
        {199, vector3df(100, 99, 10), true, 1},     {199, vector3df(100, 100, 0), false, 1},
        {99, vector3df(0, 0, 0), true, 0},          {99, vector3df(100, 0, 0), false, 0},
    };
    for (const Case& c : cases)
    {
        Target target;
        Player->At = c.player;
        MissionConditionStayWithin within(&target, c.radius, WarningText);
        EXPECT_EQ(c.squared, within.getSquaredRadius()) << c.radius;
        EXPECT_TRUE(within.evaluate(100));
        EXPECT_EQ(c.inside ? 10000 : 9900, within.getTimeLeft())
            << "radius " << c.radius << " at " << c.player.X << "," << c.player.Y << "," << c.player.Z;
        EXPECT_EQ(c.inside ? "<none>" : "0:09.9", timer());
        EXPECT_EQ(c.inside ? "<none>" : menutest::english(WarningText), warning());
    }
}

// Nearly ten seconds away and back gives the whole ten again, the warning
// and the clock go; ten seconds away fails, the clock resting at 0.
TEST_F(MissionConditionsTest, StayWithinGivesTenSecondsOfGrace)
{
    Target target(vector3df(5000, 5000, 0));
    MissionConditionStayWithin within(&target, 1000, WarningText);
    Player->At = vector3df(5000, 5000, 0);
    EXPECT_TRUE(within.evaluate(16));
    EXPECT_EQ("<none>", timer());

    Player->At = vector3df(5000, 8000, 0);
    for (int i = 0; i < 99; ++i)
        ASSERT_TRUE(within.evaluate(100)) << i;
    EXPECT_EQ(100, within.getTimeLeft());
    EXPECT_EQ("0:00.1", timer());
    EXPECT_EQ(menutest::english(WarningText), warning());

    Player->At = vector3df(5500, 5000, 0);
    EXPECT_TRUE(within.evaluate(100));
    EXPECT_EQ(10000, within.getTimeLeft());
    EXPECT_EQ("<none>", timer());
    EXPECT_EQ("<none>", warning());

    Player->At = vector3df(5000, 8000, 0);
    for (int i = 0; i < 99; ++i)
        ASSERT_TRUE(within.evaluate(100)) << i;
    EXPECT_FALSE(within.evaluate(150)) << "ten seconds out";
    EXPECT_EQ(0, within.getTimeLeft());
    EXPECT_EQ("0:00.0", timer());
}

// The player's car counts only while the player drives it; the warning
// already up (another condition's) stays as it is.
TEST_F(MissionConditionsTest, StayWithinMeasuresTheCarOnlyWhileDriving)
{
    Target target;
    TestCar car;
    car.At = vector3df(200, 0, 0);
    Player->At = vector3df(5000, 0, 0);
    MissionConditionStayWithin within(&target, 1000, WarningText);

    seat(car, false);
    EXPECT_TRUE(within.evaluate(100));
    EXPECT_EQ(9900, within.getTimeLeft()) << "sitting in it: the player's own place";
    seat(car, true);
    EXPECT_TRUE(within.evaluate(100));
    EXPECT_EQ(10000, within.getTimeLeft()) << "driving: the car's";

    MenuManager::getInstance()->setText(MenuManager::TEXT_WARNING, "Someone else's");
    car.At = vector3df(5000, 0, 0);
    EXPECT_TRUE(within.evaluate(100));
    EXPECT_EQ("Someone else's", warning());
    Player->setVehicle(nullptr);
}

// Up: the minimap mark and highlight 1; down: the mark and both slots.
TEST_F(MissionConditionsTest, StayWithinPutsItsMarksUpAndTakesThemDown)
{
    Target target;
    Player->At = vector3df(5000, 0, 0);
    auto within = std::make_unique<MissionConditionStayWithin>(&target, 1000, WarningText);
    EXPECT_TRUE(target.getFlags() & LevelObject::FLAG_ON_MINIMAP);
    EXPECT_EQ(HighlightIcon1, target.getIcon());
    within->evaluate(100);
    ASSERT_NE("<none>", timer());
    ASSERT_NE("<none>", warning());
    within.reset();
    EXPECT_FALSE(target.getFlags() & LevelObject::FLAG_ON_MINIMAP);
    EXPECT_EQ("<none>", timer());
    EXPECT_EQ("<none>", warning());
}

// ---- the clocks ----

// A clock shows the time its frame began with, fails on the frame after it
// reached 0, and stands still (its slot empty) while a cut-scene runs.
TEST_F(MissionConditionsTest, BeQuickCountsDownAndStopsForCutScenes)
{
    MissionConditionBeQuick quick(5000);
    std::vector<std::string> shown;
    ScriptManager* scripts = ScriptManager::getInstance();
    for (int frame = 0; frame < 3; ++frame)
    {
        ASSERT_TRUE(quick.evaluate(1000));
        shown.push_back(timer());
    }
    scripts->forceCinematicState(3);
    ASSERT_TRUE(quick.evaluate(1000));
    shown.push_back(timer());
    ASSERT_TRUE(quick.evaluate(1000));
    EXPECT_EQ(2000, quick.getTimeLeft()) << "the clock stood still";
    scripts->forceCinematicState(0);
    for (int frame = 0; frame < 2; ++frame)
    {
        ASSERT_TRUE(quick.evaluate(1000));
        shown.push_back(timer());
    }
    EXPECT_EQ((std::vector<std::string>{"0:05.0", "0:04.0", "0:03.0", "<none>", "0:02.0", "0:01.0"}), shown);
    EXPECT_EQ(0, quick.getTimeLeft());
    EXPECT_FALSE(quick.evaluate(1000));
    EXPECT_EQ("<none>", timer());
    EXPECT_FALSE(quick.evaluate(1000)) << "failed for good";
}

// Minutes, seconds and tenths, each in integers; the slot clears when the
// clock goes.
TEST_F(MissionConditionsTest, CountdownShowsMinutesSecondsAndTenths)
{
    const std::pair<int, const char*> cases[] = {
        {61234, "1:01.2"}, {599999, "9:59.9"}, {6000000, "100:00.0"}, {99, "0:00.0"}, {1, "0:00.0"}};
    for (const auto& c : cases)
    {
        {
            MissionConditionBeQuick quick(c.first);
            quick.evaluate(16);
            EXPECT_EQ(c.second, timer()) << c.first;
        }
        EXPECT_EQ("<none>", timer());
    }
}

// Two clocks share one slot: the later in evaluation order wins each
// frame, even a stay-within that is not counting.
TEST_F(MissionConditionsTest, SharedTimerSlotGoesToTheLaterCondition)
{
    MissionConditionBeQuick five(5000), seventy(70000);
    five.evaluate(100);
    seventy.evaluate(100);
    EXPECT_EQ("1:10.0", timer());
    seventy.evaluate(100);
    five.evaluate(100);
    EXPECT_EQ("0:04.9", timer());

    Target target;
    MissionConditionStayWithin within(&target, 1000, WarningText);
    five.evaluate(100);
    within.evaluate(100);
    EXPECT_EQ("<none>", timer()) << "inside: the stay-within clears the slot";
}

// ---- driving well ----

// Each penalty alone, from a fresh condition: the score after the frames
// and the console lines of the finished streaks.
TEST_F(MissionConditionsTest, DriveWellScoresEachPenalty)
{
    struct Case
    {
        const char* name;
        std::function<void(TestCar&)> during;
        int frames;
        float score;
        std::string log;
    };
    WantedLevelManager* wanted = WantedLevelManager::getInstance();
    const Case cases[] = {
        {"nothing", [](TestCar&) {}, 10, 1000, ""},
        {"11 health", [](TestCar& car) { car.setHealth(car.getHealth() - 11); }, 1, 945,
         "Health penalty: 55.00)\n"},
        {"repair", [](TestCar& car) { car.setHealth(1200); }, 1, 1000, ""},
        {"speeding", [](TestCar& car) { car.Kmh = 80; }, 4, 975, "Speed penalty: 25.00\n"},
        {"at the limit", [](TestCar& car) { car.Kmh = 75; }, 4, 1000, ""},
        {"airborne", [](TestCar& car) { for (int i = 0; i < 4; ++i) car.setWheelOnGround(i, false); }, 4, 950,
         "Jump penalty: 50.00\n"},
        {"three wheels up", [](TestCar& car) { for (int i = 1; i < 4; ++i) car.setWheelOnGround(i, false); }, 4,
         1000, ""},
        {"drifting", [](TestCar& car) { car.setSkid(0.5f); }, 4, 950, "Drift penalty: 50.00\n"},
        {"two stars at once", [wanted](TestCar&) { wanted->level = 2; }, 4, 790,
         "Wanted level penalty (gain): 200.00\nWanted level penalty (OT): 10.00\n"},
    };
    for (const Case& c : cases)
    {
        TestCar car;
        wanted->level = 0;
        MissionConditionDriveWell drive(&car);
        testing::internal::CaptureStdout();
        c.during(car);
        for (int i = 0; i < c.frames; ++i)
            ASSERT_TRUE(drive.evaluate(250)) << c.name;
        // The streak ends: everything back to calm.
        car.Kmh = 0;
        car.setSkid(0);
        for (int i = 0; i < 4; ++i)
            car.setWheelOnGround(i, true);
        wanted->level = 0;
        ASSERT_TRUE(drive.evaluate(0));
        EXPECT_EQ(c.log, testing::internal::GetCapturedStdout()) << c.name;
        EXPECT_FLOAT_EQ(c.score, drive.getScore()) << c.name;
        EXPECT_EQ(cursorFor((1000 - c.score) / 1000), gauge()->getFillRight()) << c.name;
    }
}

// Running someone over costs 20 once (the mark is cleared); the gauge
// shows with its own background while the condition lives; below 0 fails.
TEST_F(MissionConditionsTest, DriveWellRunOverGaugeAndFailure)
{
    TestCar car;
    {
        MissionConditionDriveWell drive(&car);
        EXPECT_TRUE(gauge()->isVisible());
        EXPECT_EQ(109, gauge()->getFillFrame());
        EXPECT_TRUE(drive.evaluate(16));
        EXPECT_EQ(gauge()->getWidth(), gauge()->getFillRight()) << "no penalty: the cursor at the right end";

        // A pedestrian (kind 5) hit at 18 km/h while the car moves.
        testing::internal::CaptureStdout();
        car.Kmh = 20;
        car.collision(vector3df(5, 0, 0), 5);
        car.Kmh = 0;
        ASSERT_TRUE(car.hasRanOver());
        EXPECT_TRUE(drive.evaluate(16));
        EXPECT_TRUE(drive.evaluate(16));
        EXPECT_EQ("Run-over pedestrian penalty: 20.00)\n", testing::internal::GetCapturedStdout());
        EXPECT_FALSE(car.hasRanOver());
        EXPECT_FLOAT_EQ(980, drive.getScore());

        testing::internal::CaptureStdout();
        car.setHealth(car.getHealth() - 196);
        EXPECT_TRUE(drive.evaluate(16)) << "exactly 0 still holds";
        car.setHealth(car.getHealth() - 1);
        EXPECT_FALSE(drive.evaluate(16));
        testing::internal::GetCapturedStdout();
    }
    EXPECT_FALSE(gauge()->isVisible());
    EXPECT_EQ(141, gauge()->getFillFrame()) << "the photograph background again";
}

// ---- photographs ----

// A photograph taken makes the condition hold for good, the clock gone and
// the player's targets emptied; without one the clock's end fails.
TEST_F(MissionConditionsTest, PhotographPassesForGood)
{
    Target target;
    {
        MissionConditionPhotographQuickly photo(&target, 3000);
        EXPECT_EQ(1, Player->getPhotoTargetCount());
        EXPECT_TRUE(photo.evaluate(1000));
        EXPECT_EQ("0:03.0", timer());
        target.Photographed = true;
        EXPECT_TRUE(photo.evaluate(1000));
        EXPECT_TRUE(photo.isPhotographed());
        EXPECT_EQ(0, photo.getTimeLeft());
        EXPECT_EQ("<none>", timer());
        EXPECT_EQ(0, Player->getPhotoTargetCount());
        target.Photographed = false;
        for (int i = 0; i < 10; ++i)
            EXPECT_TRUE(photo.evaluate(1000));
        EXPECT_EQ("<none>", timer());
    }
    {
        MissionConditionPhotographQuickly photo(&target, 2000);
        EXPECT_TRUE(photo.evaluate(1000));
        EXPECT_TRUE(photo.evaluate(1000));
        EXPECT_EQ("0:01.0", timer());
        EXPECT_FALSE(photo.evaluate(1000));
        EXPECT_FALSE(photo.isPhotographed());
        target.Photographed = true;
        EXPECT_TRUE(photo.evaluate(1000)) << "a photograph after the clock still counts";
    }
    EXPECT_EQ("<none>", timer());
}

// ---- protecting ----

// A burning car (dead, not yet exploded) still counts; the explosion fails
// with the given cause. The spy gauge takes the drive-bad background
// without showing.
TEST_F(MissionConditionsTest, ProtectedCarFailsWhenItExplodes)
{
    TestCar car;
    {
        MissionConditionProtectCar protect(&car, 12404);
        EXPECT_EQ(12404, protect.cause());
        EXPECT_EQ(177, gauge()->getFillFrame());
        EXPECT_FALSE(gauge()->isVisible());
        EXPECT_TRUE(protect.evaluate(16));
        car.setHealth(0);
        EXPECT_TRUE(car.isDead());
        EXPECT_TRUE(protect.evaluate(16)) << "burning";
        car.explode();
        EXPECT_FALSE(protect.evaluate(16));
        EXPECT_EQ(12404, protect.cause());
    }
    EXPECT_EQ(141, gauge()->getFillFrame());
}

TEST_F(MissionConditionsTest, ProtectedPersonFailsWhenDead)
{
    TestNPC npc;
    MissionConditionProtectNPC protect(&npc, 12405);
    EXPECT_TRUE(protect.evaluate(16));
    npc.setCharacterFlags(npc.getCharacterFlags() | Character::DYING);
    EXPECT_FALSE(protect.evaluate(16));
    EXPECT_EQ(12405, protect.cause());
    MissionConditionBeQuick quick(100);
    EXPECT_EQ(-1, quick.cause()) << "the other kinds give no cause";
}

// ---- the car bomb ----

// The car blows up once, in the frame its clock is found run out, and the
// condition fails from then on.
TEST_F(MissionConditionsTest, BombExplodesOnce)
{
    TestCar car;
    MissionConditionSetUsUpTheBomb bomb(2000, &car);
    EXPECT_TRUE(bomb.evaluate(1000));
    EXPECT_EQ("0:02.0", timer());
    EXPECT_TRUE(bomb.evaluate(1000));
    EXPECT_EQ(0, Destroyed.Count);
    EXPECT_FALSE(car.isDestroyed());
    EXPECT_FALSE(bomb.evaluate(1000));
    EXPECT_TRUE(car.isDestroyed());
    EXPECT_EQ(1, Destroyed.Count);
    EXPECT_EQ("<none>", timer());
    EXPECT_FALSE(bomb.evaluate(1000));
    EXPECT_FALSE(bomb.evaluate(1000));
    EXPECT_EQ(1, Destroyed.Count) << "blown up once";
}

// ---- staying between ----

// The cursor shows where in the band the player is; out of the band, the
// target dead, or the target attacked fails. Equal distances give the
// near end rather than 0/0.
TEST_F(MissionConditionsTest, StayBetweenKeepsTheBand)
{
    struct Case
    {
        float max, min, distance;
        bool holds;
        float fraction;
    };
    const Case cases[] = {
        {3000, 1000, 2000, true, 0.5f}, {3000, 1000, 1000, true, 0.0f}, {3000, 1000, 3000, true, 1.0f},
        {3000, 1000, 999, false, 0},    {3000, 1000, 3001, false, 0},   {1500, 1500, 1500, true, 0.0f},
        {1500, 1500, 1501, false, 0},
    };
    for (const Case& c : cases)
    {
        Target target(vector3df(0, 0, 0));
        Player->At = vector3df(0, 0, c.distance);
        gauge()->setPercentage(0.25f);
        MissionConditionStayBetween between(&target, c.max, c.min);
        EXPECT_EQ(c.holds, between.evaluate(16)) << c.max << " " << c.min << " " << c.distance;
        if (c.holds)
        {
            EXPECT_EQ(cursorFor(c.fraction), gauge()->getFillRight()) << c.max << " " << c.min << " " << c.distance;
        }
    }
    Target dead(vector3df(0, 0, 0));
    dead.Dead = true;
    Player->At = vector3df(2000, 0, 0);
    MissionConditionStayBetween deadBetween(&dead, 3000, 1000);
    EXPECT_FALSE(deadBetween.evaluate(16));
    MissionConditionStayBetween nobody(nullptr, 3000, 1000);
    EXPECT_FALSE(nobody.evaluate(16)) << "a missing target fails";
}

// Only an attack on the target itself (EvNPC code 9) fails the tail; the
// gauge, the receiver and the highlight go with the condition.
TEST_F(MissionConditionsTest, StayBetweenFailsOnTheAttackedEvent)
{
    TestNPC target, other;
    Player->At = vector3df(2000, 0, 0);
    gauge()->hide();
    gauge()->useDriveBadBG();
    auto between = std::make_unique<MissionConditionStayBetween>(&target, 3000, 1000);
    EXPECT_TRUE(gauge()->isVisible());
    EXPECT_EQ(141, gauge()->getFillFrame());
    EXPECT_EQ(HighlightIcon0, target.getIcon());

    Events->raise(EvNPC(static_cast<vantorel::ai::TransitionCondition>(NPC_EVENT_ATTACKED), &other));
    Events->raise(EvNPC(static_cast<vantorel::ai::TransitionCondition>(NPC_EVENT_PUNCHED), &target));
    EXPECT_TRUE(between->evaluate(16));
    target.notifyAttacked(nullptr);
    EXPECT_TRUE(between->wasAttacked());
    EXPECT_FALSE(between->evaluate(16));

    between.reset();
    EXPECT_FALSE(gauge()->isVisible());
    Events->refresh();
    EXPECT_TRUE(Events->getReceivers(EVENT_NPC).empty());
}

// ---- objects leaving the world ----

// A watched object that goes fails its condition from the next frame; the
// condition reads nothing of it again, not even in its destructor (the
// object is deleted first here, so a read would be a use after free).
// Another object's removal changes nothing.
TEST_F(MissionConditionsTest, RemovedObjectsFailTheirConditions)
{
    struct Case
    {
        const char* name;
        std::function<LevelObject*()> make;
        std::function<IMissionCondition*(LevelObject*)> condition;
    };
    Player->At = vector3df(2000, 0, 0);
    const Case cases[] = {
        {"stay between", [] { return new Target(); },
         [](LevelObject* o) { return new MissionConditionStayBetween(o, 3000, 1000); }},
        {"drive well", [] { return new TestCar(); },
         [](LevelObject* o) { return new MissionConditionDriveWell(static_cast<TestCar*>(o)); }},
        {"stay within", [] { return new Target(vector3df(2000, 0, 0)); },
         [](LevelObject* o) { return new MissionConditionStayWithin(o, 1000, WarningText); }},
        {"bomb", [] { return new TestCar(); },
         [](LevelObject* o) { return new MissionConditionSetUsUpTheBomb(100, static_cast<TestCar*>(o)); }},
        {"protect person", [] { return new TestNPC(); },
         [](LevelObject* o) { return new MissionConditionProtectNPC(static_cast<TestNPC*>(o), 1); }},
        {"protect car", [] { return new TestCar(); },
         [](LevelObject* o) { return new MissionConditionProtectCar(static_cast<TestCar*>(o), 1); }},
        {"photograph", [] { return new Target(); },
         [](LevelObject* o) { return new MissionConditionPhotographQuickly(o, 5000); }},
    };
    for (const Case& c : cases)
    {
        LevelObject* object = c.make();
        Target bystander;
        std::unique_ptr<IMissionCondition> condition(c.condition(object));
        EXPECT_TRUE(condition->evaluate(16)) << c.name;
        condition->objectRemoved(&bystander);
        condition->objectRemoved(nullptr);
        EXPECT_TRUE(condition->evaluate(16)) << c.name;
        condition->objectRemoved(object);
        // A car going away raises its own destruction event.
        delete object;
        const int destroyed = Destroyed.Count;
        EXPECT_EQ(0, Player->getPhotoTargetCount()) << c.name << ": gone from the player's photo targets";
        EXPECT_FALSE(condition->evaluate(16)) << c.name;
        EXPECT_FALSE(condition->evaluate(200)) << c.name;
        condition.reset();
        EXPECT_EQ(destroyed, Destroyed.Count) << c.name << ": nothing blown up";
    }
}

// A removed target leaves the player's photo targets alone, the others'
// stay; a target photographed before it goes has done its part.
TEST_F(MissionConditionsTest, PhotographTakenSurvivesTheTargetsRemoval)
{
    auto* target = new Target();
    MissionConditionPhotographQuickly photo(target, 1000);
    {
        Target other;
        MissionConditionPhotographQuickly otherPhoto(&other, 1000);
        EXPECT_EQ(2, Player->getPhotoTargetCount());
        otherPhoto.objectRemoved(&other);
        EXPECT_EQ(1, Player->getPhotoTargetCount());
    }
    target->Photographed = true;
    EXPECT_TRUE(photo.evaluate(16));
    photo.objectRemoved(target);
    delete target;
    EXPECT_TRUE(photo.evaluate(2000));
    EXPECT_TRUE(photo.evaluate(2000));
}

} // namespace missionconditiontest
