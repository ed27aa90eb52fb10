// The mission commands: a start freezes the other running scripts (a shown
// go-to target withdrawn) and waits for the title sequence, completes at
// once while skipping, does nothing while a mission runs, and gives up on an
// index the table lacks; the end wakes the frozen scripts. Conditions with
// missing or wrong-kind objects are not registered. The race's countdown in
// 16-ms frames, and a lost race failing the mission, its wanted-level lock
// undone by the rewind.
#include "ScriptWorldFixture.h"

#include "Gameplay/Race.h"
#include "World/Path.h"

#include <string>
#include <vector>

using namespace scriptworld;

namespace
{

class ScriptMissionsTest : public ScriptWorldTest
{
protected:
    Path* course(const char* name)
    {
        Structs::Path record;
        for (int v : {0, 0, 0, 1000, 0, 0})
            record.values.push_back(v);
        auto* p = new Path();
        p->Load(record, nullptr);
        return named(p, name, vector3df(0, 0, 0), 60);
    }
};

TEST_F(ScriptMissionsTest, StartMissionFreezesTheOthersUntilEndMissionWakesThem)
{
    Checkpoint* goal = checkpoint("goal", 50, 300, -1, -1, false, vector3df(5000, 0, 0));
    walk(vector3df(0, 0, 0));
    ScriptBuilder b;
    b.script().command("GoTo", {"goal"});
    b.script().command("StartMission", {1}).command("EndMission");
    load(b);
    Script& waiting = *Scripts->findScript(0);
    Script& starter = *Scripts->findScript(1);
    waiting.setState(Script::Running, -1);
    Scripts->executeScripts(16);
    ASSERT_TRUE(goal->isEnabled());
    ASSERT_TRUE(onMinimap(goal));

    starter.setState(Script::Running, -1);
    Scripts->executeScripts(16);
    EXPECT_EQ(1, mission()->getCurrentMission());
    EXPECT_EQ(Script::Frozen, waiting.getState());
    EXPECT_FALSE(goal->isEnabled()) << "the shown target withdrawn";
    EXPECT_FALSE(onMinimap(goal));
    EXPECT_EQ(0, waiting.getScriptObjectAction(goal));
    EXPECT_EQ(nullptr, waiting.getSource());

    // Blocks through the fade and the title card, done from the fade back.
    const struct
    {
        int ms;
        int state;
        bool done;
    } phases[] = {{100, Mission::STATE_FADE_OUT, false},
                  {500, Mission::STATE_TITLE, false},
                  {3000, Mission::STATE_FADE_IN, true}};
    for (const auto& p : phases)
    {
        SCOPED_TRACE(p.state);
        mission()->update(p.ms);
        ASSERT_EQ(p.state, mission()->getState());
        starter.execute(16);
        EXPECT_EQ(p.done, starter.getState() == Script::Stopped);
    }
    EXPECT_EQ(Script::Stopped, starter.getState()) << "EndMission ran on";
    EXPECT_EQ(Mission::STATE_COMPLETED, mission()->getState());
    EXPECT_EQ(Script::Running, waiting.getState()) << "woken";
    waiting.execute(16);
    EXPECT_TRUE(goal->isEnabled()) << "the go-to looks its target up again";
    EXPECT_TRUE(onMinimap(goal));
}

TEST_F(ScriptMissionsTest, StartMissionWhileSkippingWhileRunningAndOfAMissingIndex)
{
    // While skipping: started and done in the frame.
    Script& skipped = one("StartMission", {0});
    Scripts->skipBlockingCommands();
    skipped.execute(16);
    Scripts->forceSkipCounter(0);
    EXPECT_EQ(Script::Stopped, skipped.getState());
    EXPECT_EQ(0, mission()->getCurrentMission());

    // While one runs: nothing started, done at once.
    mission()->idle();
    runMission(1);
    Script& second = one("StartMission", {0});
    second.execute(16);
    EXPECT_EQ(Script::Stopped, second.getState());
    EXPECT_EQ(1, mission()->getCurrentMission());

    // An index the table lacks: warned, done, nothing started.
    mission()->idle();
    Script& missing = one("StartMission", {7});
    missing.execute(16);
    EXPECT_EQ(Script::Stopped, missing.getState());
    EXPECT_EQ(Mission::STATE_IDLE, mission()->getState());
}

TEST_F(ScriptMissionsTest, ConditionsNeedTheirObjectsOfTheirKind)
{
    runMission(0);
    Vehicle* van = car("van");
    checkpoint("spot", 50, 300);
    ScriptBuilder b;
    b.script()
        .command("ProtectNPC", {900, "van"})
        .command("ProtectCar", {"spot", 901})
        .command("CarBomb", {5000, "nobody"})
        .command("StayWithin", {"nobody", 500, 902})
        .command("DriveWell")
        .command("ProtectCar", {"van", 903})
        .command("BeQuick", {60000})
        .command("StayBetween", {"spot", 2000, 100});
    load(b);
    walk(vector3df(0, 0, 0));
    Script& s = *Scripts->findScript(0);
    s.setState(Script::Running, -1);
    s.execute(16);
    EXPECT_EQ(Script::Stopped, s.getState());
    EXPECT_EQ(3, mission()->getConditionCount()) << "the car's, the clock's and the band's";
    (void)van;
    Script& clear = one("ClearConditions");
    clear.execute(16);
    EXPECT_EQ(0, mission()->getConditionCount());
}

// 16-ms frames: "3" on the first, "2" from frame 63, "1" from frame 126,
// the start on frame 189.
TEST_F(ScriptMissionsTest, StartRaceCountsDownInSixteenMillisecondFrames)
{
    course("course");
    WantedLevelManager::getInstance()->level = 2;
    Script& s = one("StartRace", {"course"});
    std::vector<int> changes;
    int last = 0, startFrame = 0;
    for (int frame = 1; frame <= 300 && !startFrame; ++frame)
    {
        s.execute(16);
        if (ScriptManager::s_raceTimeSeconds != last)
        {
            last = ScriptManager::s_raceTimeSeconds;
            changes.push_back(frame);
            changes.push_back(last);
        }
        if (s.getState() == Script::Stopped)
            startFrame = frame;
        if (frame == 1)
        {
            EXPECT_EQ(Race::STATE_READY, Scripts->getRace()->getState());
            EXPECT_EQ(0, WantedLevelManager::getInstance()->level) << "kept aside for the race";
            EXPECT_TRUE(WantedLevelManager::getInstance()->locked);
        }
    }
    EXPECT_EQ((std::vector<int>{1, 3, 63, 2, 126, 1}), changes);
    EXPECT_EQ(189, startFrame);
    EXPECT_EQ(Race::STATE_RACING, Scripts->getRace()->getState());
    EXPECT_EQ(2000, ScriptManager::s_raceTimer) << "the start text's time";
}

// A course that is no path, or an opponent that is no car or has no path,
// changes nothing.
TEST_F(ScriptMissionsTest, RaceCommandsNeedAPathAndACar)
{
    checkpoint("spot", 50, 300);
    course("course");
    car("rival");
    ScriptBuilder b;
    b.script()
        .command("StartRace", {"spot"})
        .command("AddRaceOpponent", {"spot", 120, "course"})
        .command("AddRaceOpponent", {"rival", 120, "spot"})
        .command("AddRaceOpponent", {"nobody", 120, "course"});
    load(b);
    Script& s = *Scripts->findScript(0);
    s.setState(Script::Running, -1);
    s.execute(16);
    EXPECT_EQ(Script::Stopped, s.getState());
    EXPECT_EQ(Race::STATE_IDLE, Scripts->getRace()->getState());
    EXPECT_EQ(0, Scripts->getRace()->getOpponentCount());
    EXPECT_FALSE(WantedLevelManager::getInstance()->locked);
}

// Without its checkpoint the race is lost at once: the mission fails, and
// the rewind after the failure undoes the race's wanted-level lock.
TEST_F(ScriptMissionsTest, ALostRaceFailsTheMission)
{
    runMission(0);
    course("course");
    WantedLevelManager::getInstance()->level = 3;
    Vehicle* v = car("mine");
    drive(v);
    ScriptBuilder b;
    b.script().command("StartRace", {"course"}).command("WaitRaceEnd");
    load(b);
    Script& s = *Scripts->findScript(0);
    s.setState(Script::Running, -1);
    s.execute(5000);
    ASSERT_EQ(0, s.getProgramCounter()) << "the countdown at its end";
    EXPECT_TRUE(WantedLevelManager::getInstance()->locked);
    s.execute(16);
    EXPECT_EQ(Mission::STATE_FAILED, mission()->getState());
    EXPECT_EQ(Race::STATE_IDLE, Scripts->getRace()->getState());
    EXPECT_EQ(Script::Running, s.getState()) << "blocks for the failure to take over";
    EXPECT_EQ(1, s.getProgramCounter());

    s.rewind();
    EXPECT_FALSE(WantedLevelManager::getInstance()->locked);
    EXPECT_EQ(3, WantedLevelManager::getInstance()->level) << "the level before the race";
}

} // namespace
