// Script execution: a frame runs the commands that complete up to the
// first blocking one; sub-scripts wake their parents (in the same pass
// only when the parent comes later in the table); a top-level end saves;
// script numbers the file lacks and scripts of the own parent chain are
// refused; StopScript withdraws a shown go-to target; the fast-forward; the
// contexts; and the rewind undoing what an unfinished script did, in its
// order, except for the car the player drives and for a script that ended.
#include "../World/WorldObjectFixture.h"

#include "Core/BufferStream.h"
#include "Gameplay/Mission.h"
#include "Gameplay/Script.h"
#include "Gameplay/ScriptCommand.h"
#include "Gameplay/ScriptManager.h"
#include "Gameplay/WantedLevelManager.h"
#include "Interface/CameraManager.h"
#include "World/NPC.h"
#include "World/PlayerTest.h"
#include "World/Shop.h"
#include "World/Vehicle.h"

#include "support/MissionTableBuilder.h"
#include "support/ScriptBuilder.h"

#include "scene/CEmptySceneNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace worldobjects;

namespace
{

using testsupport::ScriptBuilder;

// An object that notes what its disable found: the rewind disables before
// it takes the minimap mark away.
class DisableRecordingObject : public LevelObject
{
public:
    void disable() override
    {
        markedWhenDisabled = (getFlags() & FLAG_ON_MINIMAP) != 0;
        ++disables;
        LevelObject::disable();
    }
    bool markedWhenDisabled = false;
    int disables = 0;
};

class ScriptRunTest : public WorldObjectTest
{
protected:
    void SetUp() override
    {
        WorldObjectTest::SetUp();
        ScriptManager::tearDown();
        WantedLevelManager::tearDown();
        Scripts = ScriptManager::getInstance();
    }
    void TearDown() override
    {
        ScriptManager::s_playerTest = nullptr;
        ScriptManager::s_me = nullptr;
        ScriptManager::s_fadeIntensity = ScriptManager::NO_FADE;
        ScriptManager::s_fadeTime = ScriptManager::NO_FADE;
        Script::s_driveBadPoints = 0;
        ScriptManager::tearDown();
        CameraManager::clean();
        WantedLevelManager::tearDown();
        Player.reset();
        WorldObjectTest::TearDown();
    }

    void load(const ScriptBuilder& b)
    {
        ASSERT_TRUE(b.ok()) << b.error();
        Bytes = b.file();
        BufferStream file(0, static_cast<int>(Bytes.size()), &Bytes[0]);
        ASSERT_TRUE(Scripts->loadScripts(file));
    }
    Script& script(int n)
    {
        Script* s = Scripts->findScript(n);
        EXPECT_NE(nullptr, s);
        return *s;
    }
    PlayerTest* player()
    {
        if (!Player)
        {
            Player.reset(new PlayerTest());
            duz::scene::ISceneNode* node = new duz::scene::CEmptySceneNode(Smgr->getRootSceneNode(), Smgr, -1);
            Player->setSceneNode(node);
            node->drop();
            ScriptManager::s_playerTest = Player.get();
        }
        return Player.get();
    }
    //! A world object with a name, enabled.
    template <class Object = LevelObject> Object* object(Object* o)
    {
        keep(o);
        o->enable();
        return o;
    }
    //! The missions' table of one mission without a title bank, and the
    //! mission run into its running state.
    void runMission()
    {
        testsupport::MissionTableBuilder b;
        testsupport::MissionTableBuilder::MissionRecord r;
        b.mission(r);
        put("Missions.gmap", b.missions());
        ASSERT_TRUE(Scripts->loadMissions("./Missions.gmap"));
        Mission* mission = Scripts->getMission();
        ASSERT_TRUE(mission->start(0, -1));
        for (int ms : {500, 3000, 1000})
            mission->update(ms);
        ASSERT_EQ(Mission::STATE_RUNNING, mission->getState());
    }

    ScriptManager* Scripts = nullptr;
    std::string Bytes;
    std::unique_ptr<PlayerTest> Player;
};

// ---- frames ----

TEST_F(ScriptRunTest, CompletingCommandsRunOnAndABlockingOneEndsTheFrame)
{
    ScriptBuilder b;
    b.script().command("AutoStart").command("Inert", {"x"}).command("Wait", {100}).command("Inert", {"y"});
    load(b);
    Script& s = script(0);
    Scripts->executeScripts(16);
    EXPECT_EQ(2, s.getProgramCounter()) << "stands on the Wait";
    EXPECT_EQ(100, s.getCommandTimer());
    EXPECT_EQ(scriptop::Wait, s.peekCommand(0)->opcode);
    Scripts->executeScripts(60);
    EXPECT_EQ(2, s.getProgramCounter());
    EXPECT_EQ(0, Scripts->getSaveRequests());
    Scripts->executeScripts(60);
    EXPECT_EQ(Script::Stopped, s.getState()) << "the wait ran out and the rest completed";
    EXPECT_EQ(1, Scripts->getSaveRequests()) << "a top-level end saves";
    EXPECT_EQ(0, s.getProgramCounter()) << "rewound to its start";
}

TEST_F(ScriptRunTest, EndedScriptPeeksNothingAndRunsNoMore)
{
    Script s(1);
    auto* inert = new Structs::ScriptCommand();
    inert->opcode = scriptop::AutoStart;
    s.addCommand(inert);
    s.setState(Script::Running, -1);
    s.nextCommand(-1);
    EXPECT_TRUE(s.isEnded());
    EXPECT_EQ(nullptr, s.peekCommand(0));
    EXPECT_EQ(inert, s.peekCommand(-1));
    EXPECT_FALSE(s.nextCommand(-1)) << "nothing left";
    s.execute(16);
    EXPECT_EQ(Script::Stopped, s.getState());
    EXPECT_EQ(1, Scripts->getSaveRequests());
}

// The sub-script ends in the pass after the parent started it; the parent
// continues in that pass when it comes later in the table, else next pass.
TEST_F(ScriptRunTest, SubScriptEndWakesItsParentInThePassOnlyWhenTheParentComesLater)
{
    struct Case
    {
        const char* what;
        int parent, sub;
        bool sameFrame;
    };
    for (const Case& c : {Case{"parent later", 1, 0, true}, Case{"parent earlier", 0, 1, false}})
    {
        SCOPED_TRACE(c.what);
        ScriptBuilder b;
        for (int n = 0; n < 2; ++n)
        {
            b.script();
            if (n == c.parent)
                b.command("AutoStart").command("RunSubScript", {c.sub}).command("Wait", {1000});
            else
                b.command("Inert", {"sub"});
        }
        load(b);
        Script& parent = script(c.parent);
        Script& sub = script(c.sub);
        Scripts->clearSaveRequests();
        Scripts->executeScripts(16);
        if (c.sub < c.parent)
        {
            // The sub-script came before its parent: it runs next pass.
            EXPECT_EQ(Script::Running, sub.getState());
            EXPECT_EQ(&parent, sub.getParent());
            EXPECT_EQ(Script::WaitingForSubScript, parent.getState());
            Scripts->executeScripts(16);
        }
        EXPECT_EQ(Script::Stopped, sub.getState());
        EXPECT_EQ(Script::Running, parent.getState());
        EXPECT_EQ(2, parent.getProgramCounter()) << "after RunSubScript";
        EXPECT_EQ(c.sameFrame ? 1000 : -1, parent.getCommandTimer()) << "the Wait started in this pass";
        EXPECT_EQ(0, Scripts->getSaveRequests()) << "a sub-script's end does not save";
    }
}

// A script whose last command is RunSubScript ends when its sub-script
// wakes it: it does not start over.
TEST_F(ScriptRunTest, ScriptEndingOnRunSubScriptEndsWhenTheSubScriptReturns)
{
    ScriptBuilder b;
    b.script().command("AutoStart").command("RunSubScript", {1});
    b.script().command("Wait", {50});
    load(b);
    Script& parent = script(0);
    Script& sub = script(1);
    Scripts->executeScripts(16);
    EXPECT_EQ(Script::WaitingForSubScript, parent.getState());
    EXPECT_TRUE(parent.isEnded()) << "not finalized while it waits";
    EXPECT_EQ(0, Scripts->getSaveRequests());
    for (int frame = 0; frame < 5; ++frame)
        Scripts->executeScripts(16);
    EXPECT_EQ(Script::Stopped, sub.getState());
    EXPECT_EQ(Script::Stopped, parent.getState()) << "ended, not replayed";
    EXPECT_EQ(1, Scripts->getSaveRequests());
    EXPECT_EQ(0, parent.getProgramCounter());
}

// Numbers the file lacks and scripts of the own parent chain: the command
// completes with a warning and the script goes on.
TEST_F(ScriptRunTest, MissingScriptsAndOwnParentChainAreRefused)
{
    ScriptBuilder b;
    b.script()
        .command("AutoStart")
        .command("RunSubScript", {7})
        .command("StopScript", {-1})
        .command("ResumeScript", {2})
        .command("RunSubScript", {0})
        .command("RunSubScript", {1})
        .command("Wait", {500});
    b.script().command("RunSubScript", {0}).command("RunSubScript", {1}).command("Wait", {20});
    load(b);
    Script& top = script(0);
    Script& sub = script(1);
    testing::internal::CaptureStdout();
    Scripts->executeScripts(16);
    EXPECT_EQ(Script::WaitingForSubScript, top.getState());
    EXPECT_EQ(6, top.getProgramCounter());
    EXPECT_EQ(Script::Running, sub.getState());
    Scripts->executeScripts(16);
    EXPECT_EQ(2, sub.getProgramCounter()) << "its parent and itself refused";
    // Its wait runs out, its end wakes the earlier parent for the pass after.
    for (int frame = 0; frame < 2; ++frame)
        Scripts->executeScripts(16);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("script 7")) << out;
    EXPECT_EQ(Script::Stopped, sub.getState());
    EXPECT_EQ(Script::Running, top.getState());
    EXPECT_EQ(500, top.getCommandTimer());
}

// StopScript on a script whose go-to target is shown: the target leaves the
// minimap and is disabled; the stopped script keeps its place.
TEST_F(ScriptRunTest, StopScriptWithdrawsAShownGoToTarget)
{
    ScriptBuilder b;
    b.script().command("Inert", {"a"}).command("GoTo", {"marker"}).command("Wait", {1});
    b.script().command("StopScript", {0}).command("ResumeScript", {0});
    load(b);
    LevelObject* marker = object(new LevelObject());
    marker->setFlags(marker->getFlags() | LevelObject::FLAG_ON_MINIMAP);
    Script& target = script(0);
    target.setState(Script::Running, -1);
    target.nextCommand(-1);
    target.setSource(marker);
    target.setScriptObjectAction(marker, Script::Enabled | Script::OnMinimap | Script::Highlighted);
    Script& stopper = script(1);
    stopper.executeCommand(stopper.peekCommand(0), 16, -1);
    EXPECT_EQ(Script::Stopped, target.getState());
    EXPECT_EQ(1, target.getProgramCounter());
    EXPECT_FALSE(marker->isEnabled());
    EXPECT_FALSE(marker->getFlags() & LevelObject::FLAG_ON_MINIMAP);
    EXPECT_EQ(Script::Highlighted, target.getScriptObjectAction(marker));
    EXPECT_EQ(nullptr, target.getSource());
    stopper.executeCommand(stopper.peekCommand(1), 16, -1);
    EXPECT_EQ(Script::Running, target.getState());
    EXPECT_EQ(1, target.getProgramCounter());
}

// ---- fast-forward ----

TEST_F(ScriptRunTest, FastForwardCompletesBlockingCommandsUpToTheOpcode)
{
    ScriptBuilder b;
    b.script().command("Wait", {5000}).command("FadeOut", {1000}).command("RunSubScript", {1}).command("EndChapter");
    b.script().command("Wait", {9000}).command("PlaySound", {3}).command("EndChapter").command("Wait", {1});
    load(b);
    Script& s = script(0);
    s.setState(Script::Running, -1);
    EXPECT_TRUE(s.nextCommand(scriptop::EndChapter)) << "past RunSubScript, waiting for the sub-script";
    EXPECT_EQ(0, Scripts->getSkipCounter()) << "the skip is over";
    EXPECT_EQ(Script::WaitingForSubScript, s.getState());
    EXPECT_EQ(3, s.getProgramCounter());
    EXPECT_EQ(255, ScriptManager::s_fadeIntensity) << "the fade completed black";
    Script& sub = script(1);
    EXPECT_EQ(Script::Running, sub.getState());
    EXPECT_EQ(2, sub.getProgramCounter()) << "fast-forwarded too";
    EXPECT_EQ(scriptop::EndChapter, sub.peekCommand(0)->opcode);
    EXPECT_TRUE(sub.nextCommand(scriptop::EndChapter)) << "already there";
    EXPECT_EQ(2, sub.getProgramCounter());

    // To an opcode the script lacks: to its end, where it is finalized.
    sub.setState(Script::Running, -1);
    EXPECT_FALSE(sub.nextCommand(scriptop::BlinkHud));
    EXPECT_EQ(Script::Stopped, sub.getState());
    EXPECT_EQ(Script::Running, s.getState()) << "its end woke the parent";
}

// A chain of sub-scripts longer than the fast-forward's nesting: the deep
// ones start without being fast-forwarded, and the stack holds.
TEST_F(ScriptRunTest, FastForwardThroughALongSubScriptChainIsBounded)
{
    const int chain = 5000;
    ScriptBuilder b;
    for (int n = 0; n < chain; ++n)
    {
        b.script().command("Wait", {1000});
        if (n + 1 < chain)
            b.command("RunSubScript", {n + 1});
        b.command("EndChapter");
    }
    load(b);
    Script& top = script(0);
    top.setState(Script::Running, -1);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(top.nextCommand(scriptop::EndChapter));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("too deep")) << out.substr(0, 200);
    EXPECT_EQ(0, Scripts->getSkipCounter());
    const int depth = Script::MAX_FAST_FORWARD_DEPTH;
    EXPECT_EQ(Script::WaitingForSubScript, script(depth - 1).getState());
    EXPECT_EQ(Script::Running, script(depth).getState()) << "started, not fast-forwarded";
    EXPECT_EQ(0, script(depth).getProgramCounter());
    EXPECT_EQ(Script::Stopped, script(depth + 1).getState());
}

TEST_F(ScriptRunTest, FastForwardStopsAtAGoToWhileNoMissionRuns)
{
    ScriptBuilder b;
    b.script().command("Wait", {5000}).command("GoTo", {"missing"}).command("GoToInVehicle", {"m", "v"}).command(
        "EndChapter");
    load(b);
    Script& s = script(0);
    s.setState(Script::Running, -1);
    EXPECT_FALSE(s.nextCommand(scriptop::EndChapter));
    EXPECT_EQ(1, s.getProgramCounter()) << "no mission: the player takes over at the go-to";
    runMission();
    EXPECT_TRUE(s.nextCommand(scriptop::EndChapter));
    EXPECT_EQ(3, s.getProgramCounter());
}

// ---- contexts ----

TEST_F(ScriptRunTest, RunningInAnotherContextFreezes)
{
    Script s(0);
    s.setState(Script::Running, -1);
    EXPECT_EQ(Script::Running, s.getState());
    EXPECT_EQ(0, s.getContext()) << "the city without a player";
    s.setState(Script::Running, 1);
    EXPECT_EQ(Script::Frozen, s.getState());
    EXPECT_EQ(1, s.getContext());
    s.setState(Script::Running, 0);
    EXPECT_EQ(Script::Running, s.getState());
    s.setState(Script::Stopped, 1);
    EXPECT_EQ(0, s.getContext()) << "only a start takes a context";
}

// ---- rewind ----

// Each bit undone as its own action says, for a script stopped before its
// end; the map, timer, place and commands' objects go in every case.
TEST_F(ScriptRunTest, RewindUndoesEachRecordedAction)
{
    player();
    ScriptBuilder b;
    b.script().command("Wait", {1000}).command("Wait", {1000});
    load(b);
    Script& s = script(0);
    s.setState(Script::Running, -1);
    s.execute(16);
    ASSERT_EQ(1000, s.getCommandTimer());

    LevelObject* enabled = object(new LevelObject());
    LevelObject* marked = object(new LevelObject());
    auto* both = object(new DisableRecordingObject());
    both->setFlags(both->getFlags() | LevelObject::FLAG_ON_MINIMAP);
    marked->setFlags(marked->getFlags() | LevelObject::FLAG_ON_MINIMAP);
    auto* locked = object(new Shop(13));
    locked->lock();
    auto* unlocked = object(new Shop(13));
    unlocked->unlock();
    auto* lockedAndOpened = object(new Shop(13));
    lockedAndOpened->lock();
    auto* car = object(new Vehicle(3));
    car->tagForKill(true);
    WantedLevelManager* wanted = WantedLevelManager::getInstance();
    wanted->level = 2;
    wanted->storeWantedLevel();
    wanted->lock(0);
    Scripts->setTaggedKillCount(3);
    Script::s_driveBadPoints = 400;

    s.setScriptObjectAction(enabled, Script::Enabled);
    s.setScriptObjectAction(marked, Script::OnMinimap);
    s.setScriptObjectAction(both, Script::Enabled | Script::OnMinimap);
    s.setScriptObjectAction(locked, Script::ShopLocked);
    s.setScriptObjectAction(unlocked, Script::ShopUnlocked);
    s.setScriptObjectAction(lockedAndOpened, Script::ShopLocked | Script::ShopUnlocked);
    s.setScriptObjectAction(car, Script::TaggedForKill);
    s.setScriptObjectAction(nullptr, Script::WantedLevelLocked);
    s.setSource(enabled);

    s.rewind();
    EXPECT_FALSE(enabled->isEnabled());
    EXPECT_FALSE(marked->getFlags() & LevelObject::FLAG_ON_MINIMAP);
    EXPECT_EQ(1, both->disables);
    EXPECT_TRUE(both->markedWhenDisabled) << "disabled first, then off the minimap";
    EXPECT_FALSE(both->getFlags() & LevelObject::FLAG_ON_MINIMAP);
    EXPECT_TRUE(locked->unlocked()) << "a locked shop opens";
    EXPECT_FALSE(unlocked->unlocked()) << "an opened shop locks";
    EXPECT_TRUE(lockedAndOpened->unlocked()) << "locked and opened: only the lock is undone";
    EXPECT_FALSE(car->getState() & Vehicle::VF_TAGGED_FOR_KILL);
    EXPECT_FALSE(wanted->locked);
    EXPECT_EQ(2, wanted->level) << "the stored level back";
    EXPECT_EQ(0, Scripts->getTaggedKillCount());
    EXPECT_EQ(0, Script::s_driveBadPoints);
    EXPECT_TRUE(s.getObjectActions().empty());
    EXPECT_EQ(-1, s.getCommandTimer());
    EXPECT_EQ(0, s.getProgramCounter());
    EXPECT_EQ(nullptr, s.getSource());
    EXPECT_EQ(Script::Running, s.getState()) << "the state is the caller's";
}

// A cut-scene the script began is taken out (a cinematic before an intro);
// the camera goes back behind the player's enabled car, else to the player.
TEST_F(ScriptRunTest, RewindEndsTheCutSceneItBegan)
{
    PlayerTest* p = player();
    struct Case
    {
        int bits;
        bool inCar;
        int state;
        int mode;
    };
    for (const Case& c : {Case{Script::CinematicStarted, false, ScriptManager::CinematicOut, 0},
                          Case{Script::IntroStarted, true, ScriptManager::IntroOut, 2},
                          Case{Script::CinematicStarted | Script::IntroStarted, false, ScriptManager::CinematicOut, 0}})
    {
        SCOPED_TRACE(c.bits);
        Vehicle* car = c.inCar ? object(new Vehicle(3)) : nullptr;
        p->setVehicle(car);
        Scripts->forceCinematicState(c.state == ScriptManager::CinematicOut ? ScriptManager::Cinematic
                                                                            : ScriptManager::Intro);
        CameraManager::getInstance()->setTouchScreenInputs(false);
        Script s(2);
        auto* wait = new Structs::ScriptCommand();
        wait->opcode = scriptop::Wait;
        s.addCommand(wait);
        s.setScriptObjectAction(nullptr, c.bits);
        s.rewind();
        EXPECT_EQ(c.state, Scripts->getCinematicState());
        CameraManager* camera = CameraManager::getInstance();
        EXPECT_EQ(nullptr, camera->getSceneCamera());
        EXPECT_EQ(c.mode, camera->getMode());
        EXPECT_EQ(c.inCar ? static_cast<LevelObject*>(car) : p, camera->getTarget());
        EXPECT_TRUE(camera->getTouchScreenInputs());
        p->setVehicle(nullptr);
        Scripts->forceCinematicState(ScriptManager::Gameplay);
    }
}

// The car the player drives keeps running under him with its release mark;
// a car he does not drive, or a dead one, is disabled.
TEST_F(ScriptRunTest, RewindOnlyMarksTheCarThePlayerDrives)
{
    PlayerTest* p = player();
    auto* driven = object(new Vehicle(3));
    auto* parked = object(new Vehicle(3));
    p->setVehicle(driven);
    p->setCharacterFlags(p->getCharacterFlags() | Character::IN_VEHICLE);
    ASSERT_TRUE(p->isDriving());
    Script s(1);
    auto* wait = new Structs::ScriptCommand();
    wait->opcode = scriptop::Wait;
    s.addCommand(wait);
    s.setScriptObjectAction(driven, Script::Enabled);
    s.setScriptObjectAction(parked, Script::Enabled);
    s.rewind();
    EXPECT_TRUE(driven->isEnabled());
    EXPECT_TRUE(driven->getFlags() & LevelObject::FLAG_DISABLE_PENDING);
    EXPECT_FALSE(parked->isEnabled());

    // Dead, it goes even under the player.
    driven->setHealth(0);
    s.setScriptObjectAction(driven, Script::Enabled);
    s.rewind();
    EXPECT_FALSE(driven->isEnabled());
    p->setVehicle(nullptr);
}

// A script that ended keeps what it did; its record goes all the same.
TEST_F(ScriptRunTest, RewindOfAnEndedScriptUndoesNothing)
{
    ScriptBuilder b;
    b.script().command("AutoStart");
    load(b);
    Script& s = script(0);
    LevelObject* placed = object(new LevelObject());
    s.setScriptObjectAction(placed, Script::Enabled);
    s.nextCommand(-1);
    ASSERT_TRUE(s.isEnded());
    s.rewind();
    EXPECT_TRUE(placed->isEnabled());
    EXPECT_TRUE(s.getObjectActions().empty());
    EXPECT_EQ(0, s.getProgramCounter());
}

TEST_F(ScriptRunTest, ActionsAreSetAndDroppedPerObject)
{
    Script s(0);
    LevelObject o;
    s.setScriptObjectAction(&o, Script::Enabled | Script::Highlighted);
    s.setScriptObjectAction(&o, Script::OnMinimap);
    EXPECT_EQ(0x7, s.getScriptObjectAction(&o));
    s.unsetScriptObjectAction(&o, Script::Enabled | Script::OnMinimap);
    EXPECT_EQ(Script::Highlighted, s.getScriptObjectAction(&o));
    s.unsetScriptObjectAction(&o, Script::Highlighted);
    EXPECT_TRUE(s.getObjectActions().empty()) << "an entry without bits goes";
    s.unsetScriptObjectAction(nullptr, Script::CinematicStarted);
    EXPECT_TRUE(s.getObjectActions().empty());
    s.setScriptObjectAction(nullptr, Script::ItemsPlaced);
    s.clearScriptObjectAction();
    EXPECT_TRUE(s.getObjectActions().empty());
}

} // namespace
