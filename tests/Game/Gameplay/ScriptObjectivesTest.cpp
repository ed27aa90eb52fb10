// The commands that wait for the player: the go-to by destination kind,
// the player on foot or driving, near or far, and the destination's
// wanted-level bounds (its messages, marker and arrival); the objective
// swapped for "get back in the car" and back; only checkpoints carrying a
// radius, bounds and a stop flag; missing and wrong-kind names; every wait
// completing while skipping; and the reckless-driving score's penalties.
#include "ScriptWorldFixture.h"

#include "Gameplay/ScriptCommand.h"
#include "World/Shop.h"

#include <functional>
#include <string>
#include <vector>

using namespace scriptworld;

namespace
{

const int kNoMessage = -1;

class ScriptObjectivesTest : public ScriptWorldTest
{
};

// One frame of a go-to to a checkpoint of radius 300 at the origin: the
// player 100 (near) or 1000 (far) away, on foot or driving, at a wanted
// level, against the destination's bounds.
TEST_F(ScriptObjectivesTest, GoToByDestinationKindPlaceAndWantedLevel)
{
    struct Case
    {
        int metatype;
        bool driving;
        bool near;
        int minimum, maximum, level;
        bool arrives;
        int message;
    };
    const Case cases[] = {
        // A destination for vehicles.
        {23, false, true, -1, -1, 0, false, 12323},
        {23, false, false, -1, -1, 0, false, kNoMessage},
        {23, true, true, -1, -1, 0, true, kNoMessage},
        {23, true, false, -1, -1, 0, false, kNoMessage},
        // A destination on foot.
        {34, false, true, -1, -1, 0, true, kNoMessage},
        {34, false, false, -1, -1, 0, false, kNoMessage},
        {34, true, true, -1, -1, 0, false, 12324},
        {34, true, false, -1, -1, 0, false, kNoMessage},
        // Any other: on foot or driving alike.
        {50, false, true, -1, -1, 0, true, kNoMessage},
        {50, true, true, -1, -1, 0, true, kNoMessage},
        {50, true, false, -1, -1, 0, false, kNoMessage},
        // The wanted-level bounds, asked on arrival only.
        {23, true, true, 2, -1, 0, false, 12322},
        {23, true, true, 2, -1, 2, true, kNoMessage},
        {34, false, true, -1, 1, 3, false, 12321},
        {34, false, true, -1, 1, 1, true, kNoMessage},
        {50, false, true, 1, 3, 4, false, 12321},
        {50, false, false, 2, -1, 0, false, kNoMessage},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE("case " + std::to_string(n));
        const std::string name = "dest" + std::to_string(n++);
        Checkpoint* dest = checkpoint(name.c_str(), c.metatype, 300, c.minimum, c.maximum);
        const vector3df at(c.near ? 100.0f : 1000.0f, 0, 0);
        if (c.driving)
        {
            Vehicle* v = car(("car" + name).c_str(), at);
            drive(v);
        }
        else
        {
            walk(at);
        }
        WantedLevelManager::getInstance()->level = c.level;
        Scripts->message(-1);
        Script& s = one("GoTo", {name});
        s.execute(16);
        EXPECT_EQ(c.arrives, s.getState() == Script::Stopped);
        EXPECT_EQ(c.message, mission()->getCurrentMessage());
        EXPECT_EQ(!c.arrives, onMinimap(dest)) << "the marker shows until the arrival";
        EXPECT_EQ(!c.arrives, dest->isEnabled()) << "enabled on the first run, disabled on arrival";
        if (!c.arrives)
        {
            EXPECT_EQ(Script::Enabled | Script::OnMinimap, s.getScriptObjectAction(dest));
            s.execute(16);
            EXPECT_EQ(Script::Running, s.getState()) << "the go-to blocks frame after frame";
            EXPECT_EQ(c.message, mission()->getCurrentMessage());
        }
    }
}

// Walking far from a vehicles' destination, the go-to in a named car puts
// "get back in the car" in place of the objective and highlights the car;
// seated in it, the objective comes back and the car's marks go.
TEST_F(ScriptObjectivesTest, GoToInVehicleSwapsTheObjectiveUntilThePlayerIsInTheCar)
{
    runMission(0);
    Scripts->missionObjective(555, false);
    Checkpoint* dest = checkpoint("goal", 23, 300);
    Vehicle* van = car("van", vector3df(2000, 0, 0));
    walk(vector3df(1000, 0, 0));
    Script& s = one("GoToInVehicle", {"goal", "van"});
    s.execute(16);
    EXPECT_EQ(12377, mission()->getLastObjectiveText());
    EXPECT_EQ(555, Scripts->getSavedObjective());
    EXPECT_TRUE(highlighted(van));
    EXPECT_TRUE(onMinimap(van));
    EXPECT_FALSE(dest->isEnabled()) << "the destination waits for the car";
    EXPECT_FALSE(onMinimap(dest));
    s.execute(16);
    EXPECT_EQ(12377, mission()->getLastObjectiveText()) << "swapped once";
    EXPECT_EQ(555, Scripts->getSavedObjective());

    // Driving another car is not enough.
    Vehicle* other = car("other", vector3df(1000, 0, 0));
    drive(other);
    s.execute(16);
    EXPECT_EQ(Script::Running, s.getState());
    EXPECT_TRUE(highlighted(van));

    drive(van);
    s.execute(16);
    EXPECT_EQ(555, mission()->getLastObjectiveText()) << "put back";
    EXPECT_FALSE(highlighted(van));
    EXPECT_FALSE(onMinimap(van));
    EXPECT_TRUE(dest->isEnabled());
    EXPECT_TRUE(onMinimap(dest));
    van->SetPosition(vector3df(50, 0, 0));
    s.execute(16);
    EXPECT_EQ(Script::Stopped, s.getState());
    EXPECT_EQ(-1, Scripts->getSavedObjective());
}

// Only a checkpoint gives a radius, wanted-level bounds and a stop flag: a
// marker is reached within the fixed radius at any wanted level.
TEST_F(ScriptObjectivesTest, DestinationsOtherThanCheckpointsTakeTheFixedRadiusAndNoBounds)
{
    auto* marker = named(new LevelObject(0), "post", vector3df(0, 0, 0), 50);
    WantedLevelManager::getInstance()->level = 5;
    walk(vector3df(Script::GOTO_DEFAULT_RADIUS + 50.0f, 0, 0));
    Script& s = one("GoTo", {"post"});
    s.execute(16);
    EXPECT_EQ(Script::Running, s.getState());
    EXPECT_TRUE(marker->isEnabled());
    walk(vector3df(Script::GOTO_DEFAULT_RADIUS - 50.0f, 0, 0));
    s.execute(16);
    EXPECT_EQ(Script::Stopped, s.getState());
    EXPECT_FALSE(marker->isEnabled());

    // A checkpoint's radius is its own.
    checkpoint("wide", 50, 2000, -1, -1, true);
    walk(vector3df(1500, 0, 0));
    Script& t = one("GoTo", {"wide"});
    t.execute(16);
    EXPECT_EQ(Script::Stopped, t.getState());
}

// A name the world lacks, or a go-to in a car whose name is no car, leaves
// the world untouched and completes.
TEST_F(ScriptObjectivesTest, MissingOrWrongKindNamesCompleteWithoutEffect)
{
    Checkpoint* dest = checkpoint("goal", 23, 300);
    checkpoint("notacar", 50, 300);
    walk(vector3df(5000, 0, 0));
    ScriptBuilder b;
    b.script()
        .command("GoTo", {"nobody"})
        .command("GoToInVehicle", {"goal", "notacar"})
        .command("GoToInVehicle", {"goal", "nocar"})
        .command("WaitUntilInVehicle", {"goal"})
        .command("WaitUntilDead", {"nobody"})
        .command("WaitUntilFarFrom", {"nobody", 100})
        .command("WaitPhotographedOrTimeout", {"nobody", 5000});
    load(b);
    Script& s = *Scripts->findScript(0);
    s.setState(Script::Running, -1);
    s.execute(16);
    EXPECT_EQ(Script::Stopped, s.getState());
    EXPECT_FALSE(dest->isEnabled());
    EXPECT_FALSE(onMinimap(dest));
    EXPECT_EQ(-1, s.getCommandTimer());
}

// While skipping every wait completes in the frame, and the go-to in a
// running mission puts the player at its destination.
TEST_F(ScriptObjectivesTest, WaitsCompleteWhileSkipping)
{
    runMission(0);
    Vehicle* van = car("van", vector3df(3000, 0, 0));
    auto* target = named(new LevelObject(0), "target", vector3df(0, 0, 0), 50);
    target->enable();
    Checkpoint* dest = checkpoint("goal", 50, 300, -1, -1, false, vector3df(800, 0, 0));
    Player->enable();
    walk(vector3df(0, 0, 0));
    WantedLevelManager::getInstance()->level = 0;
    Scripts->setTaggedKillCount(2);
    ScriptBuilder b;
    b.script()
        .command("WaitUntilDead", {"van"})
        .command("WaitUntilPhotographed", {"target"})
        .command("WaitPhotographedOrTimeout", {"target", 5000})
        .command("WaitUntilLockedOn", {"van"})
        .command("WaitForWantedLevel", {3})
        .command("WaitForTaggedKills")
        .command("WaitUntilFarFrom", {"target", 100000})
        .command("GoTo", {"goal"})
        .command("WaitUntilInVehicle", {"van"})
        .command("DriveBadly");
    load(b);
    Script& s = *Scripts->findScript(0);
    s.setState(Script::Running, -1);
    Scripts->skipBlockingCommands();
    s.execute(16);
    Scripts->forceSkipCounter(0);
    EXPECT_EQ(Script::Stopped, s.getState());
    EXPECT_FALSE(onMinimap(van));
    EXPECT_FALSE(highlighted(van));
    EXPECT_FALSE(dest->isEnabled()) << "the skipped go-to leaves nothing behind";
    EXPECT_EQ(van, Player->getVehicle()) << "seated in the car it waited for";
}

// The go-to waits without a mission while skipping: that is where the
// player takes over.
TEST_F(ScriptObjectivesTest, SkippedGoToWaitsWithoutAMission)
{
    checkpoint("goal", 50, 300, -1, -1, false, vector3df(800, 0, 0));
    walk(vector3df(0, 0, 0));
    Script& s = one("GoTo", {"goal"});
    Scripts->skipBlockingCommands();
    s.execute(16);
    Scripts->forceSkipCounter(0);
    EXPECT_EQ(Script::Running, s.getState());
}

// Waiting to get far from a target: a dead one lets go at once; a live one
// holds while the player is near.
TEST_F(ScriptObjectivesTest, WaitUntilFarFromLetsGoOfADeadTarget)
{
    Vehicle* wreck = car("wreck", vector3df(100, 0, 0));
    wreck->enable();
    walk(vector3df(0, 0, 0));
    Script& s = one("WaitUntilFarFrom", {"wreck", 1000});
    s.execute(16);
    EXPECT_EQ(Script::Running, s.getState()) << "alive and near";
    EXPECT_TRUE(onMinimap(wreck));
    wreck->setHealth(0);
    s.execute(16);
    EXPECT_EQ(Script::Stopped, s.getState());
    EXPECT_FALSE(onMinimap(wreck));
}

// A shop destination is unlocked and reached when the player walks in
// (its trigger), wherever he stands.
TEST_F(ScriptObjectivesTest, AShopIsReachedWhenItOpens)
{
    testsupport::CheckpointDesc d;
    d.marker.head.type = 13;
    d.marker.head.name = "gunshop";
    d.radius = 300;
    auto* shop = new Shop(13);
    shop->Load(readObjectRecord<Structs::CheckpointShop>(ObjectRecordWriter::checkpoint(d)));
    LevelObject::s_type[50] = 13;
    named(shop, "gunshop", vector3df(0, 0, 0), 50);
    walk(vector3df(5000, 0, 0));
    Script& s = one("GoTo", {"gunshop"});
    s.execute(16);
    EXPECT_EQ(Script::Running, s.getState());
    EXPECT_TRUE(shop->unlocked());
    EXPECT_EQ(Script::Enabled | Script::ShopUnlocked, s.getScriptObjectAction(shop));
    shop->show();
    shop->trigger(true);
    s.execute(16);
    EXPECT_EQ(Script::Stopped, s.getState());
    EXPECT_TRUE(shop->unlocked()) << "a shop stays open";
}

// StopScript withdraws the target a go-to shows; ResumeScript shows it
// again.
TEST_F(ScriptObjectivesTest, AStoppedGoToWithdrawsItsTargetAndShowsItWhenResumed)
{
    Checkpoint* goal = checkpoint("goal", 50, 300, -1, -1, false, vector3df(5000, 0, 0));
    walk(vector3df(0, 0, 0));
    ScriptBuilder b;
    b.script().command("GoTo", {"goal"});
    b.script().command("StopScript", {0});
    b.script().command("ResumeScript", {0});
    load(b);
    Script& waiting = *Scripts->findScript(0);
    waiting.setState(Script::Running, -1);
    waiting.execute(16);
    ASSERT_TRUE(onMinimap(goal));
    Scripts->findScript(1)->setState(Script::Running, -1);
    Scripts->findScript(1)->execute(16);
    EXPECT_EQ(Script::Stopped, waiting.getState());
    EXPECT_FALSE(onMinimap(goal));
    EXPECT_FALSE(goal->isEnabled());
    Scripts->findScript(2)->setState(Script::Running, -1);
    Scripts->findScript(2)->execute(16);
    EXPECT_EQ(Script::Running, waiting.getState());
    waiting.execute(16);
    EXPECT_TRUE(onMinimap(goal));
    EXPECT_TRUE(goal->isEnabled());
}

// Waits on the world: a car dead once its explosion is over, the tagged
// targets counted down, the wanted level reached.
TEST_F(ScriptObjectivesTest, WaitsHoldUntilTheirConditionHolds)
{
    Vehicle* target = car("target");
    Script& dead = one("WaitUntilDead", {"target"});
    dead.execute(16);
    EXPECT_TRUE(highlighted(target));
    EXPECT_TRUE(onMinimap(target));
    target->setHealth(0);
    dead.execute(16);
    EXPECT_EQ(Script::Running, dead.getState()) << "still exploding";
    target->setBurnt(true);
    dead.execute(16);
    EXPECT_EQ(Script::Stopped, dead.getState());
    EXPECT_FALSE(highlighted(target));
    EXPECT_FALSE(onMinimap(target));

    Scripts->setTaggedKillCount(2);
    Script& kills = one("WaitForTaggedKills");
    kills.execute(16);
    Scripts->taggedKilled();
    kills.execute(16);
    EXPECT_EQ(Script::Running, kills.getState());
    Scripts->taggedKilled();
    kills.execute(16);
    EXPECT_EQ(Script::Stopped, kills.getState());

    Script& wanted = one("WaitForWantedLevel", {2});
    WantedLevelManager::getInstance()->level = 3;
    wanted.execute(16);
    EXPECT_EQ(Script::Running, wanted.getState()) << "exactly the level";
    WantedLevelManager::getInstance()->level = 2;
    wanted.execute(16);
    EXPECT_EQ(Script::Stopped, wanted.getState());

    // A photograph, or the time out.
    Script& photo = one("WaitPhotographedOrTimeout", {"target", 100});
    photo.execute(16);
    EXPECT_EQ(100 - 16, photo.getCommandTimer());
    target->photographed();
    photo.execute(16);
    EXPECT_EQ(Script::Stopped, photo.getState());
    target->clearPhotographed();
    Script& late = one("WaitPhotographedOrTimeout", {"target", 100});
    EXPECT_EQ(7, ScriptWorldTest::framesUntilStopped(late, 16, 20));
}

// ---- the reckless-driving score ----

// Each penalty from a score of 1000 after one frame in the scored car.
TEST_F(ScriptObjectivesTest, DriveBadlyPenalties)
{
    struct Case
    {
        const char* what;
        int ms;
        std::function<void(Vehicle&)> act;
        float points;
    };
    const Case cases[] = {
        {"health lost × 5", 0, [](Vehicle& v) { v.setHealth(v.getHealth() - 10); }, 950},
        {"a pedestrian run over", 0, [](Vehicle& v) { v.forceRanOver(); }, 980},
        {"above 75 km/h for a second", 1000, [](Vehicle& v) { v.forceSpeedUnits(80.0f / 3.6f); }, 975},
        {"74 km/h is no penalty", 1000, [](Vehicle& v) { v.forceSpeedUnits(74.0f / 3.6f); }, 1000},
        {"a second airborne", 1000,
         [](Vehicle& v) {
             for (int w = 0; w < 4; ++w)
                 v.forceWheelOnGround(w, false);
         },
         950},
        {"one wheel on the ground is no jump", 1000,
         [](Vehicle& v) {
             for (int w = 1; w < 4; ++w)
                 v.forceWheelOnGround(w, false);
         },
         1000},
        {"a second drifting", 1000, [](Vehicle& v) { v.setSkid(0.5f); }, 950},
        {"a second wanted", 1000,
         [](Vehicle&) {
             WantedLevelManager::getInstance()->level = 1;
             Script::s_driveBadLastWantedLevel = 1;
         },
         990},
        {"two levels gained", 0, [](Vehicle&) { WantedLevelManager::getInstance()->level = 2; }, 800},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Script::s_driveBadPoints = 0;
        Script::s_driveBadPointsDrifting = 0;
        Script::s_driveBadPointsWantedLevel = 0;
        WantedLevelManager::getInstance()->level = 0;
        Vehicle* v = car(("scored" + std::to_string(n++)).c_str());
        v->setHealth(100);
        drive(v);
        Script& s = one("DriveBadly");
        s.execute(0);
        ASSERT_FLOAT_EQ(1000, Script::s_driveBadPoints);
        c.act(*v);
        s.execute(c.ms);
        EXPECT_FLOAT_EQ(c.points, Script::s_driveBadPoints);
        EXPECT_EQ(Script::Running, s.getState());
    }
}

// Begun on foot the score waits for a car; it ends at 0 points only with a
// wheel on the ground.
TEST_F(ScriptObjectivesTest, DriveBadlyWaitsForACarAndNeverEndsAirborne)
{
    runMission(0);
    Scripts->missionObjective(600, false);
    walk(vector3df(0, 0, 0));
    Script& s = one("DriveBadly");
    s.execute(1000);
    EXPECT_EQ(Script::Running, s.getState());
    EXPECT_EQ(nullptr, s.getSource()) << "no car scored yet";
    EXPECT_FLOAT_EQ(1000, Script::s_driveBadPoints);

    Vehicle* v = car("wild");
    v->setHealth(500);
    drive(v);
    s.execute(0);
    EXPECT_EQ(v, s.getSource());
    EXPECT_EQ(600, Scripts->getSavedObjective());

    // Out of it: the car is marked and the objective swapped.
    walk(vector3df(0, 0, 0));
    s.execute(16);
    EXPECT_EQ(12377, mission()->getLastObjectiveText());
    EXPECT_TRUE(onMinimap(v));
    drive(v);
    s.execute(0);
    EXPECT_EQ(600, mission()->getLastObjectiveText());
    EXPECT_FALSE(onMinimap(v));

    for (int w = 0; w < 4; ++w)
        v->forceWheelOnGround(w, false);
    v->setHealth(250);
    s.execute(0);
    EXPECT_FLOAT_EQ(0, Script::s_driveBadPoints) << "1250 of penalty, held at 0";
    EXPECT_EQ(Script::Running, s.getState()) << "no end in the air";
    v->forceWheelOnGround(2, true);
    s.execute(16);
    EXPECT_EQ(Script::Stopped, s.getState());
    EXPECT_EQ(-1, Scripts->getSavedObjective());
}

} // namespace
