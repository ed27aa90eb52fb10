// The script manager's hold on the scripts: a new game starting exactly
// the AutoStart scripts (or the one asked for, or none before a saved game
// is applied), the load that reads the scripts and starts the game, the
// frame running the mission and then the scripts, failures found in their
// order (dead, failed, busted) with the failure screen pushed and the
// scripts of the player's context rewound at the next frame, freezing and
// waking within a context, the fast-forward of every running script, the
// missions on offer, the controls held by fades and cut-scenes, the
// blocking tutorial, the failure screen's questions, and unload and
// tear-down deleting each thing once.
#include "../World/WorldObjectFixture.h"

#include "Core/Application.h"
#include "Core/BufferStream.h"
#include "Core/EventManager.h"
#include "Gameplay/Mission.h"
#include "Gameplay/Rocket.h"
#include "Gameplay/Script.h"
#include "Gameplay/ScriptCommand.h"
#include "Gameplay/ScriptManager.h"
#include "Gameplay/WantedLevelManager.h"
#include "Interface/CControlManager.h"
#include "Interface/CameraManager.h"
#include "States/GSDialogStates.h"
#include "States/GSFailure.h"
#include "States/MenuManager.h"
#include "States/StateMachine.h"
#include "World/PlayerTest.h"

#include "support/MissionTableBuilder.h"
#include "support/ScriptBuilder.h"

#include "scene/CEmptySceneNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace worldobjects;

namespace smscripts
{

using testsupport::ScriptBuilder;

// Each test gets a fresh ScriptManager and builds the rest on demand: player(), controls() and
// mission() make their object when first asked, so a test that never calls them runs without it.
// The fixture owns the player and the control manager, while the manager's statics merely point at
// them. That is why the order in TearDown() matters.
class ScriptManagerScriptsTest : public WorldObjectTest
{
protected:
    // Both singletons are torn down before getInstance(), so a test starts with new ones even if
    // something earlier in the process left its own behind.
    void SetUp() override
    {
        WorldObjectTest::SetUp();
        ScriptManager::tearDown();
        WantedLevelManager::tearDown();
        Application::GetInstance()->setEventManager(new EventManager());
        Scripts = ScriptManager::getInstance();
    }
    // Statics outlive a test, so everything a test may have set is put back by hand, and whatever
    // is pointed at goes after whatever points at it.
    void TearDown() override
    {
        // The states go first, while the control manager still exists: dropping a failure screen
        // unlocks the controls, as AFailurePushesTheFailureScreenAndTheNextFrameRewinds checks.
        StateMachine::resetInstance();
        delete Controls;
        CControlManager::setInstance(nullptr);
        // Both may point at the fixture's player (SetMe with "Player" makes s_me the same object),
        // so they are cleared before the player is freed below.
        ScriptManager::s_playerTest = nullptr;
        ScriptManager::s_me = nullptr;
        ScriptManager::s_failure = 0;
        ScriptManager::s_fadeIntensity = ScriptManager::NO_FADE;
        ScriptManager::s_fadeTime = ScriptManager::NO_FADE;
        ScriptManager::tearDown();
        CameraManager::clean();
        WantedLevelManager::tearDown();
        // Freed after the manager that used it, but before the base tear-down, because its node
        // was made in the base fixture's scene manager.
        Player.reset();
        GSFailure::s_bCutsceneDie = GSFailure::s_bCutsceneBusted = GSFailure::s_bCutsceneMissionFailed = false;
        CControlManager::s_cameraTutorial = CControlManager::s_sniperTutorial = false;
        WorldObjectTest::TearDown();
    }

    // Reads the built file straight from memory. loadScripts() by itself already leaves the
    // AutoStart scripts running, and several tests rely on this without calling resetGame(). A
    // failed ASSERT leaves this helper but not the calling test, which goes on.
    void load(const ScriptBuilder& b)
    {
        ASSERT_TRUE(b.ok()) << b.error();
        Bytes = b.file();
        // The stream is laid over the member's bytes, so Bytes must be filled first and left
        // unchanged while the stream is read.
        BufferStream file(0, static_cast<int>(Bytes.size()), &Bytes[0]);
        ASSERT_TRUE(Scripts->loadScripts(file));
    }
    // n must be a number the loaded file has, as the reference is taken whatever the EXPECT finds.
    // Don't hold the reference across an unload or a new load, which replace the scripts.
    Script& script(int n)
    {
        Script* s = Scripts->findScript(n);
        EXPECT_NE(nullptr, s);
        return *s;
    }
    // Made once per test, and s_playerTest is set only at that moment. After an unload() has
    // cleared the static, a further call returns the same player without setting it again, so the
    // test has to do that itself.
    PlayerTest* player()
    {
        if (!Player)
        {
            Player.reset(new PlayerTest());
            duz::scene::ISceneNode* node = new duz::scene::CEmptySceneNode(Smgr->getRootSceneNode(), Smgr, -1);
            Player->setSceneNode(node);
            // Gives up the reference that came with new. The local pointer must not be used after
            // this.
            node->drop();
            ScriptManager::s_playerTest = Player.get();
        }
        return Player.get();
    }
    // Also installed as the global instance, which is where fades, cut-scenes and the failure
    // screen find the controls. Call it before running a script whose lock is to be checked.
    CControlManager* controls()
    {
        if (!Controls)
        {
            Controls = new CControlManager();
            CControlManager::setInstance(Controls);
        }
        return Controls;
    }
    //! The Mission over a table of one mission without a title card, run
    //! into the given state (4 running) unless it is 0.
    Mission* mission(int state)
    {
        testsupport::MissionTableBuilder b;
        b.mission(testsupport::MissionTableBuilder::MissionRecord());
        // Written under the plain name and read back with "./" in front, as the script files in
        // the load tests are.
        put("Missions.gmap", b.missions());
        EXPECT_TRUE(Scripts->loadMissions("./Missions.gmap"));
        Mission* m = Scripts->getMission();
        if (state == Mission::STATE_IDLE)
            return m;
        EXPECT_TRUE(m->start(0, -1));
        // One update for each phase of the title sequence. The state is checked before each step,
        // so time stops being given once the wanted state is reached and the mission is not driven
        // past it.
        for (int ms : {500, 3000, 1000})
            if (m->getState() != state)
                m->update(ms);
        EXPECT_EQ(state, m->getState());
        return m;
    }
    // Enabled from the start, so that a later isEnabled() of false shows that the manager withdrew
    // a script's change. The caller gets the pointer back in its own type.
    template <class Object = LevelObject> Object* object(Object* o)
    {
        keep(o);
        o->enable();
        return o;
    }

    // Not owned. After a ScriptManager::tearDown() inside a test it must be fetched again with
    // getInstance().
    ScriptManager* Scripts = nullptr;
    // Owned, and null until controls() is called. Deleting null in TearDown() does nothing, so
    // tests without controls need no special case.
    CControlManager* Controls = nullptr;
    // A member rather than a local, so the bytes outlive the stream that load() lays over them.
    std::string Bytes;
    std::unique_ptr<PlayerTest> Player;
};

// ---- new game and load ----

TEST_F(ScriptManagerScriptsTest, ANewGameStartsExactlyTheAutoStartScripts)
{
    // AutoStart counts only as the first command: script 1 has it second and is not expected among
    // the running ones, while scripts 0 and 2 open with it.
    ScriptBuilder b;
    b.script().command("AutoStart").command("Wait", {1000});
    b.script().command("Inert", {"x"}).command("AutoStart").command("Wait", {1000});
    b.script().command("AutoStart").command("Inert", {"crate"}).command("Wait", {1000});
    b.script().command("Wait", {1000});
    load(b);
    LevelObject* crate = object(new LevelObject());
    // Script 3 stood half-way with a world change; script 2 had been
    // stopped mid-way.
    script(3).setState(Script::Running, -1);
    // Records that script 3 enabled the crate, without running a command. Undoing that record is
    // what should leave the crate disabled at the end.
    script(3).setScriptObjectAction(crate, Script::Enabled);
    script(2).setState(Script::Stopped, -1);
    // Moves the counter of the stopped script to 1, so the check for 0 below also covers a script
    // that was not running when the reset came.
    script(2).nextCommand(-1);

    struct Case
    {
        const char* what;
        bool forLoad;
        int index;
        std::vector<int> running;
    };
    // The rows build on each other, each reset meeting what the last one started. The second row
    // thus has to stop scripts 0 and 2, and the third replaces the AutoStart choice with script 3
    // alone. The last asks for 9 in a file of four, and that starts nothing, not even the
    // AutoStart scripts.
    const Case cases[] = {
        {"a new game", false, -1, {0, 2}},
        {"before a saved game", true, -1, {}},
        {"one script asked for", false, 3, {3}},
        {"one asked for before a saved game", true, 1, {1}},
        {"a number the file lacks", false, 9, {}},
    };
    for (const Case& c : cases)
    {
        Scripts->resetGame(c.forLoad, c.index);
        std::vector<int> running;
        for (int n = 0; n < Scripts->getScriptCount(); ++n)
        {
            if (script(n).getState() == Script::Running)
                running.push_back(n);
            else
                EXPECT_EQ(Script::Stopped, script(n).getState()) << c.what << ", script " << n;
            // Holds for the running scripts too: a reset marks them as running, but their first
            // command waits for a frame.
            EXPECT_EQ(0, script(n).getProgramCounter()) << c.what << ", script " << n;
        }
        EXPECT_EQ(c.running, running) << c.what;
    }
    EXPECT_FALSE(crate->isEnabled()) << "the unfinished script's change undone";
}

TEST_F(ScriptManagerScriptsTest, ANewGameClearsTheOneTimeFlags)
{
    GSFailure::s_bCutsceneDie = GSFailure::s_bCutsceneBusted = GSFailure::s_bCutsceneMissionFailed = true;
    CControlManager::s_cameraTutorial = CControlManager::s_sniperTutorial = true;
    // The reset before a saved game starts no script, yet it must still clear the flags, or they
    // would carry over from the game played before.
    Scripts->resetGame(true, -1);
    EXPECT_FALSE(GSFailure::s_bCutsceneDie);
    EXPECT_FALSE(GSFailure::s_bCutsceneBusted);
    EXPECT_FALSE(GSFailure::s_bCutsceneMissionFailed);
    EXPECT_FALSE(CControlManager::s_cameraTutorial);
    EXPECT_FALSE(CControlManager::s_sniperTutorial);
}

// The load reads the scripts and starts the game: a new one, or a
// continued one whose saved game is asked for (and, until it can be
// applied, started anew); a missing file still starts the game.
TEST_F(ScriptManagerScriptsTest, LoadingTheScriptsStartsTheGame)
{
    ScriptBuilder b;
    b.script().command("AutoStart").command("Wait", {1000});
    b.script().command("Wait", {1000});
    put("allscripts.gmap", b.file());
    PlayerTest* p = player();
    for (bool continued : {false, true})
    {
        // Raised again in each round, so that the 0 read after the load can only come from the
        // reset.
        p->setCash(500);
        ASSERT_TRUE(Scripts->loadScript("./allscripts.gmap", continued));
        ASSERT_EQ(2, Scripts->getScriptCount());
        EXPECT_EQ(Script::Running, script(0).getState()) << continued;
        EXPECT_EQ(Script::Stopped, script(1).getState()) << continued;
        EXPECT_EQ(0, p->getCash()) << "the game started afresh";
        // The same manager serves both rounds, so this is a running count: 0 after the new game, 1
        // once the continued one has asked.
        EXPECT_EQ(continued ? 1 : 0, Scripts->getLoadRequests());
    }
    p->setCash(500);
    // The failed load still drops the two scripts of the round before and resets the player, so
    // false does not mean that nothing changed.
    EXPECT_FALSE(Scripts->loadScript("./none.gmap", false));
    EXPECT_EQ(0, Scripts->getScriptCount());
    EXPECT_EQ(0, p->getCash());
}

// ---- the frame ----

TEST_F(ScriptManagerScriptsTest, TheFrameRunsTheMissionThenTheScripts)
{
    ScriptBuilder b;
    b.script().command("AutoStart").command("Wait", {100}).command("EndChapter");
    b.script().command("Wait", {100});
    load(b);
    // The AutoStart at 0 is passed in this frame and the script blocks on the Wait at 1.
    Scripts->update(16);
    EXPECT_EQ(1, script(0).getProgramCounter()) << "runs to the wait";
    EXPECT_EQ(0, script(1).getProgramCounter()) << "not running";
    // 200 ms outlasts the wait of 100. The second frame makes sure EndChapter has had its turn,
    // whether or not it runs in the frame that ends the wait.
    Scripts->update(200);
    Scripts->update(16);
    EXPECT_EQ(Script::Stopped, script(0).getState()) << "ended";
    EXPECT_EQ(1, Scripts->getSaveRequests()) << "a top-level end saves";
    Scripts->pause();
    script(1).setState(Script::Running, -1);
    Scripts->update(16);
    EXPECT_EQ(0, script(1).getProgramCounter()) << "paused: nothing runs";
}

// What counts as a failure, in its order: a death (not while dying), a
// failed mission, an arrest.
TEST_F(ScriptManagerScriptsTest, FailuresAreFoundInTheirOrder)
{
    PlayerTest* p = player();
    struct Case
    {
        const char* what;
        int flags;
        bool failed;
        bool arrested;
        int failure;
    };
    // Several causes are set at once to show which one wins. With DEAD, a failed mission and an
    // arrest together the answer is FAILURE_DEAD; take DEAD away and it is FAILURE_MISSION; with
    // the arrest alone it is FAILURE_BUSTED.
    const Case cases[] = {
        {"nothing", 0, false, false, 0},
        {"dead", Character::DEAD, false, false, ScriptManager::FAILURE_DEAD},
        {"dying is not yet dead", Character::DEAD | Character::DYING, false, false, 0},
        {"dead over failed and busted", Character::DEAD, true, true, ScriptManager::FAILURE_DEAD},
        {"failed over busted", 0, true, true, ScriptManager::FAILURE_MISSION},
        {"busted", 0, false, true, ScriptManager::FAILURE_BUSTED},
    };
    Mission* m = mission(Mission::STATE_IDLE);
    for (const Case& c : cases)
    {
        // A row that failed leaves its screen on the stack, s_failure set and the scripts paused.
        // All three are undone here so that the next row's frame looks for a failure afresh.
        StateMachine::resetInstance();
        ScriptManager::s_failure = 0;
        Scripts->resume();
        p->setCharacterFlags(c.flags);
        p->setArrested(c.arrested);
        if (c.failed)
        {
            ASSERT_TRUE(m->start(0, -1));
            // The same three steps as in mission(), so that the mission is failed while running
            // and not during its title sequence.
            for (int ms : {500, 3000, 1000})
                if (m->getState() != Mission::STATE_RUNNING)
                    m->update(ms);
            m->fail();
            ASSERT_EQ(Mission::STATE_FAILED, m->getState()) << c.what;
        }
        else
            m->idle();
        Scripts->update(16);
        EXPECT_EQ(c.failure, ScriptManager::s_failure) << c.what;
        // A dynamic_cast of null gives null, so rows without a failure also pass when no state is
        // on the stack.
        EXPECT_EQ(c.failure != 0, dynamic_cast<GSFailure*>(StateMachine::getInstance()->getTopState()) != nullptr)
            << c.what;
    }
}

// The failure's frame: the cut-scene ends, the menus close, the mission
// idles, the line and the camera shake go, the failure screen comes and
// the scripts wait; the next frame rewinds them and they run again.
TEST_F(ScriptManagerScriptsTest, AFailurePushesTheFailureScreenAndTheNextFrameRewinds)
{
    ScriptBuilder b;
    // A FadeOut of 0 ms is over within the frame, so one update takes the script past commands 0
    // and 1 to the Wait at 2 and leaves the screen at 255.
    b.script().command("AutoStart").command("FadeOut", {0}).command("Wait", {1000});
    load(b);
    PlayerTest* p = player();
    Scripts->resetGame(false, -1);
    Mission* m = mission(Mission::STATE_RUNNING);
    Scripts->update(16);
    ASSERT_EQ(2, script(0).getProgramCounter());
    ASSERT_EQ(255, ScriptManager::s_fadeIntensity);
    // From here to the shake timer, each thing the failure must clear is first given a value that
    // differs from its cleared one, or the checks below would prove nothing.
    Scripts->forceCinematicState(ScriptManager::Cinematic);
    Scripts->setPortraitAnimation(1);
    Explosion::s_cameraShakeTimer = 400;

    p->setCharacterFlags(Character::DEAD);
    // Twice the length of the Wait. Had the script been given this frame, the wait would have run
    // out, so a counter still at 2 shows that it was held.
    Scripts->update(2000);
    EXPECT_EQ(ScriptManager::FAILURE_DEAD, ScriptManager::s_failure);
    EXPECT_NE(nullptr, dynamic_cast<GSFailure*>(StateMachine::getInstance()->getTopState()));
    EXPECT_EQ(ScriptManager::Gameplay, Scripts->getCinematicState());
    EXPECT_EQ(Mission::STATE_IDLE, m->getState());
    EXPECT_EQ(0.0f, Explosion::s_cameraShakeTimer);
    EXPECT_EQ(-1, Scripts->getPortraitAnimation());
    EXPECT_EQ(2, script(0).getProgramCounter()) << "no script ran in the failure's frame";
    EXPECT_TRUE(Scripts->isPaused()) << "the failure screen holds the scripts";

    // The failure screen is done (giving back the controls a cut-short
    // fade held); the player is back.
    controls()->lock();
    // Dropping the screen releases the controls and also lets the scripts go on: the next update
    // runs them with no resume() called here.
    StateMachine::resetInstance();
    EXPECT_FALSE(controls()->isLocked());
    // Must come before the next update, since a player still flagged DEAD without DYING counts as
    // a failure.
    p->setCharacterFlags(0);
    // Both things happen in this one frame: the counter goes back to 0, then AutoStart and the
    // fade run again and the script stops at the Wait, at 2.
    Scripts->update(16);
    EXPECT_EQ(0, ScriptManager::s_failure);
    EXPECT_EQ(Script::Running, script(0).getState());
    EXPECT_EQ(2, script(0).getProgramCounter()) << "rewound, then run again to its wait";
    EXPECT_EQ(255, ScriptManager::s_fadeIntensity) << "the fade began again";
    EXPECT_EQ(nullptr, dynamic_cast<GSFailure*>(StateMachine::getInstance()->getTopState()));
}

TEST_F(ScriptManagerScriptsTest, ARewindAfterAFailureRestartsTheScriptsOfThePlayersContext)
{
    ScriptBuilder b;
    b.script().command("Wait", {1000}).command("Wait", {1000}); // 0 frozen
    b.script().command("Wait", {1000}).command("Wait", {1000}); // 1 waits for 2
    b.script().command("Wait", {1000}).command("Wait", {1000}); // 2 sub-script of 1
    b.script().command("Wait", {1000}).command("Wait", {1000}); // 3 running, top level
    b.script().command("Wait", {1000}).command("Wait", {1000}); // 4 stopped
    b.script().command("Wait", {1000}).command("Wait", {1000}); // 5 the jail's
    load(b);
    for (int n = 0; n < 6; ++n)
    {
        // Script 5 is started for context 1, the jail, the others with -1 for the player's own
        // context.
        script(n).setState(Script::Running, n == 5 ? 1 : -1);
        // Every script stands at 1 before the rewind, so a 0 afterwards means rewound and a 1
        // means left alone.
        script(n).nextCommand(-1);
    }
    script(0).setState(Script::Frozen, -1);
    script(1).setState(Script::WaitingForSubScript, -1);
    // The parent link is what marks script 2 as a sub-script, so no RunSubScript has to be
    // executed.
    script(2).setParent(&script(1));
    script(4).setState(Script::Stopped, -1);
    Mission* m = mission(Mission::STATE_RUNNING);
    ScriptManager::s_fadeIntensity = 255;
    ScriptManager::s_fadeTime = 300;

    Scripts->rewindRunningScripts();
    struct Expected
    {
        Script::State state;
        int programCounter;
    };
    // Frozen and waiting scripts of the context restart like the running one. The sub-script is
    // rewound but stopped, because its parent goes back to its own beginning. Script 4 was already
    // stopped and script 5 belongs to the other context, so both keep their counter of 1.
    const Expected expected[] = {
        {Script::Running, 0}, {Script::Running, 0}, {Script::Stopped, 0},
        {Script::Running, 0}, {Script::Stopped, 1}, {Script::Frozen, 1},
    };
    for (int n = 0; n < 6; ++n)
    {
        EXPECT_EQ(expected[n].state, script(n).getState()) << "script " << n;
        EXPECT_EQ(expected[n].programCounter, script(n).getProgramCounter()) << "script " << n;
    }
    EXPECT_EQ(ScriptManager::NO_FADE, ScriptManager::s_fadeIntensity);
    EXPECT_EQ(ScriptManager::NO_FADE, ScriptManager::s_fadeTime);
    EXPECT_EQ(Mission::STATE_IDLE, m->getState());
}

// ---- freezing and waking ----

TEST_F(ScriptManagerScriptsTest, FreezingKeepsToItsContextAndWithdrawsAShownDestination)
{
    ScriptBuilder b;
    b.script().command("StartMission", {0}).command("Wait", {1000});     // 0 the one that froze them
    b.script().command("GoTo", {"marker"}).command("Wait", {1000});      // 1 at a shown go-to
    b.script().command("Wait", {1000});                                  // 2 plain
    b.script().command("Wait", {1000});                                  // 3 the jail's
    b.script().command("Wait", {1000});                                  // 4 stopped
    load(b);
    // Script 4 is left out and stays stopped, to show that neither freezing nor waking touches a
    // script that was not running.
    for (int n = 0; n < 4; ++n)
        script(n).setState(Script::Running, n == 3 ? 1 : -1);
    LevelObject* marker = object(new LevelObject());
    Scripts->displayOnMinimap(marker, true, true);
    // With the minimap mark above and the actions below, this puts script 1 in the state of a
    // go-to that has shown its target, without executing the command.
    script(1).setSource(marker);
    script(1).setScriptObjectAction(marker, Script::Enabled | Script::OnMinimap | Script::Highlighted);

    // setState() asked for Running, but a script of another context comes out Frozen. No player is
    // made in this test, and the city counts as the current context all the same.
    ASSERT_EQ(Script::Frozen, script(3).getState()) << "the jail's, with the player in the city";
    Scripts->freezeRunningScripts(nullptr, PlayerTest::CONTEXT_JAIL);
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(Script::Running, script(n).getState()) << "the city's run on, " << n;

    // Here -1 means the player's context, and script 0 is spared as the one that caused the
    // freeze.
    Scripts->freezeRunningScripts(&script(0), -1);
    EXPECT_EQ(Script::Running, script(0).getState()) << "the exception";
    EXPECT_EQ(Script::Frozen, script(1).getState());
    EXPECT_EQ(Script::Frozen, script(2).getState());
    EXPECT_EQ(Script::Stopped, script(4).getState());
    EXPECT_FALSE(marker->isEnabled());
    EXPECT_FALSE(marker->getFlags() & LevelObject::FLAG_ON_MINIMAP);
    // Freezing takes back the Enabled and OnMinimap bits of the three recorded and leaves
    // Highlighted in the record.
    EXPECT_EQ(Script::Highlighted, script(1).getScriptObjectAction(marker));
    // With the source gone and the counter still on the GoTo, the command looks its target up
    // again once the script wakes.
    EXPECT_EQ(nullptr, script(1).getSource());
    EXPECT_EQ(0, script(1).getProgramCounter());

    Scripts->unlockFrozenScripts();
    EXPECT_EQ(Script::Running, script(1).getState());
    EXPECT_EQ(Script::Running, script(2).getState());
    EXPECT_EQ(Script::Frozen, script(3).getState()) << "not the player's context";
    EXPECT_EQ(Script::Stopped, script(4).getState());
}

// The player's move to the jail freezes the city's scripts; the way back
// wakes them, and the jail's wait.
TEST_F(ScriptManagerScriptsTest, ThePlayersContextSwitchFreezesAndWakesItsScripts)
{
    ScriptBuilder b;
    b.script().command("Wait", {1000});
    b.script().command("Wait", {1000});
    b.script().command("SwitchToNormalContext").command("Wait", {1000});
    load(b);
    PlayerTest* p = player();
    p->switchContext(PlayerTest::CONTEXT_CITY, false);
    script(0).setState(Script::Running, -1);
    p->switchContext(PlayerTest::CONTEXT_JAIL, false);
    EXPECT_EQ(Script::Frozen, script(0).getState());
    // Started while the player is in jail, so the -1 ties this script to the jail's context, as
    // the next check confirms.
    script(1).setState(Script::Running, -1);
    EXPECT_EQ(PlayerTest::CONTEXT_JAIL, script(1).getContext());
    p->switchContext(PlayerTest::CONTEXT_CITY, false);
    EXPECT_EQ(Script::Running, script(0).getState());
    EXPECT_EQ(Script::Frozen, script(1).getState());
    p->switchContext(PlayerTest::CONTEXT_JAIL, false);
    EXPECT_EQ(Script::Frozen, script(0).getState());
    EXPECT_EQ(Script::Running, script(1).getState());

    // The script that moves the player goes along with him; the others of
    // the context left behind wait.
    script(2).setState(Script::Running, -1);
    // Called directly rather than through update(), so that only script 2 moves. It belongs to the
    // jail at this point and has to be taken over into the city's context, or the switch it causes
    // would freeze it along with script 1.
    script(2).execute(16);
    EXPECT_EQ(PlayerTest::CONTEXT_CITY, p->getContext());
    EXPECT_EQ(Script::Running, script(2).getState());
    EXPECT_EQ(1, script(2).getProgramCounter()) << "runs on to its wait";
    EXPECT_EQ(Script::Frozen, script(1).getState());
    EXPECT_EQ(Script::Running, script(0).getState());
}

// ---- fast-forward and the missions on offer ----

TEST_F(ScriptManagerScriptsTest, EveryRunningScriptReachesTheCommand)
{
    ScriptBuilder b;
    b.script().command("Wait", {1000}).command("RunSubScript", {2}).command("EndChapter");
    b.script().command("Wait", {1000}).command("Wait", {1000}).command("EndChapter");
    b.script().command("Wait", {1000}).command("EndChapter").command("Wait", {1000});
    b.script().command("Wait", {1000}).command("EndChapter");
    load(b);
    script(0).setState(Script::Running, -1);
    script(1).setState(Script::Running, -1);
    // The scripts are taken up to EndChapter and left standing on it, not run through it. Script 0
    // passes its Wait and RunSubScript and stands at 2; script 2, started on the way, passes one
    // Wait and stands at 1.
    Scripts->reachRunningCommand(scriptop::EndChapter);
    EXPECT_EQ(2, script(0).getProgramCounter());
    EXPECT_EQ(Script::WaitingForSubScript, script(0).getState());
    EXPECT_EQ(1, script(2).getProgramCounter()) << "the sub-script went along once";
    EXPECT_EQ(2, script(1).getProgramCounter());
    EXPECT_EQ(0, script(3).getProgramCounter()) << "not running";
    // The skipping must be over when the call returns, or blocking commands in later frames would
    // be passed over too.
    EXPECT_EQ(0, Scripts->getSkipCounter());
}

TEST_F(ScriptManagerScriptsTest, TheMissionsOnOfferWaitAtAGoTo)
{
    ScriptBuilder b;
    b.script().command("GoTo", {"a"}).command("StartMission", {0});          // 0 the mission held
    b.script().command("GoTo", {"b"}).command("StartMission", {3});          // 1 on offer
    b.script().command("GoToInVehicle", {"c", "v"}).command("StartMission", {4}); // 2 in a vehicle
    b.script().command("GoTo", {"d"}).command("Wait", {1});                  // 3 no mission
    b.script().command("GoTo", {"e"}).command("StartMission", {5});          // 4 stopped
    b.script().command("Wait", {1}).command("GoTo", {"f"}).command("StartMission", {6}); // 5 not at it
    load(b);
    for (int n = 0; n < 6; ++n)
        if (n != 4)
            script(n).setState(Script::Running, -1);
    // Mission 0 is the one running, which rules out script 0 because its StartMission names the
    // same index.
    mission(Mission::STATE_RUNNING);
    std::vector<Script*> list;
    // Script 1 alone qualifies: it runs, it stands on a GoTo and the next command starts a mission
    // other than the held one. The others each miss one of these.
    EXPECT_EQ(1, Scripts->getAvailableMissionScripts(list));
    ASSERT_EQ(1u, list.size());
    EXPECT_EQ(&script(1), list[0]);
    // The return value is the size of the list and not the number added, and the list is not
    // emptied first. A caller that wants a fresh answer has to clear it.
    EXPECT_EQ(2, Scripts->getAvailableMissionScripts(list)) << "appended";

    EXPECT_EQ(nullptr, Scripts->getFirstAvailableCheckpoint()) << "the first go-to's destination not looked up";
    LevelObject* place = object(new LevelObject());
    // Unlike the list above, the checkpoint does come from script 0, although its mission is the
    // one held.
    script(0).setSource(place);
    EXPECT_EQ(place, Scripts->getFirstAvailableCheckpoint());
    // Script 1 is now the first one running. It has no source, so the answer is null even though
    // script 2 holds a place.
    script(0).setState(Script::Stopped, -1);
    script(1).setSource(nullptr);
    script(2).setSource(place);
    EXPECT_EQ(nullptr, Scripts->getFirstAvailableCheckpoint()) << "the first running one answers";
}

// ---- controls ----

TEST_F(ScriptManagerScriptsTest, FadesAndCutScenesHoldTheControls)
{
    // Made before any fade runs, since the commands lock whatever control manager is installed at
    // the time.
    CControlManager* c = controls();
    ScriptBuilder b;
    b.script().command("FadeIn", {200});
    b.script().command("FadeOut", {200});
    load(b);
    for (int n = 0; n < 2; ++n)
    {
        Script& s = script(n);
        s.setState(Script::Running, -1);
        s.execute(100);
        EXPECT_TRUE(c->isLocked()) << n;
        // Stands for other code giving the controls back in mid-fade. The next call must take them
        // again, so the lock can't be something done just once at the start.
        c->unlock();
        s.execute(100);
        EXPECT_TRUE(c->isLocked()) << "locked again each frame, " << n;
        s.execute(100);
        s.execute(100);
        EXPECT_EQ(Script::Stopped, s.getState()) << n;
        EXPECT_FALSE(c->isLocked()) << "the end gives them back, " << n;
        // The intensity is a static shared by all fades, so it is cleared to keep the first fade's
        // end value out of the second.
        ScriptManager::s_fadeIntensity = ScriptManager::NO_FADE;
    }
    // The end of a fade inside a cut-scene leaves them to the cut-scene.
    Scripts->forceCinematicState(ScriptManager::Cinematic);
    // Locked by hand, as forcing the state is not relied on to do so; the setState() calls further
    // down are the ones expected to lock.
    c->lock();
    script(0).setState(Script::Running, -1);
    script(0).execute(0);
    // 300 ms outlasts the fade of 200; the calls with 0 before and after give the command a frame
    // to begin and one to finish.
    script(0).execute(300);
    script(0).execute(0);
    EXPECT_EQ(Script::Stopped, script(0).getState());
    EXPECT_TRUE(c->isLocked());

    Scripts->forceCinematicState(ScriptManager::Gameplay);
    c->unlock();
    // From here the lock must follow setState() alone. The way in takes the controls, for a
    // cut-scene and an intro alike, and only the return to Gameplay gives them back.
    Scripts->setState(ScriptManager::CinematicIn);
    EXPECT_TRUE(c->isLocked());
    Scripts->setState(ScriptManager::Gameplay);
    EXPECT_FALSE(c->isLocked());
    Scripts->setState(ScriptManager::IntroIn);
    EXPECT_TRUE(c->isLocked());
    Scripts->setState(ScriptManager::IntroOut);
    EXPECT_TRUE(c->isLocked()) << "the way out keeps them";
    Scripts->setState(ScriptManager::Gameplay);
    EXPECT_FALSE(c->isLocked());
}

TEST_F(ScriptManagerScriptsTest, TheBlockingTutorialHoldsTheGameWhenTutorialsAreOn)
{
    ScriptBuilder b;
    b.script().command("ShowBlockingTutorial", {12001, 12000}).command("Wait", {1000});
    load(b);
    // With tutorials off the command must not block: the script goes on to its Wait in the same
    // call and no state is pushed.
    Scripts->setTutorialsEnabled(false);
    script(0).setState(Script::Running, -1);
    script(0).execute(16);
    EXPECT_EQ(nullptr, StateMachine::getInstance()->getTopState());
    EXPECT_EQ(1, script(0).getProgramCounter());

    Scripts->setTutorialsEnabled(true);
    // Back to command 0, so that the same script meets the tutorial again, this time with the
    // switch on.
    script(0).rewind();
    script(0).execute(16);
    EXPECT_NE(nullptr, dynamic_cast<GSBlockingTutorial*>(StateMachine::getInstance()->getTopState()));
    EXPECT_TRUE(Scripts->isPaused());
}

// ---- the failure screen's questions ----

TEST_F(ScriptManagerScriptsTest, TheFailureScreenAsksTheManagerAboutItsScripts)
{
    ScriptBuilder b;
    b.script().command("AutoStart").command("Wait", {1000});
    b.script().command("Wait", {1000});
    load(b);
    // The failure screen reaches the manager through these two pointers, which getInstance() sets
    // and tearDown() clears. They are asserted because the lines below call through them.
    ASSERT_NE(nullptr, GSFailure::s_isScriptRunning);
    ASSERT_NE(nullptr, GSFailure::s_startScript);
    EXPECT_TRUE(GSFailure::s_isScriptRunning(0));
    EXPECT_FALSE(GSFailure::s_isScriptRunning(1));
    EXPECT_FALSE(GSFailure::s_isScriptRunning(7));
    EXPECT_TRUE(GSFailure::s_startScript(1));
    EXPECT_EQ(Script::Running, script(1).getState());
    EXPECT_FALSE(GSFailure::s_startScript(7)) << "a number the file lacks";
    EXPECT_FALSE(GSFailure::s_startScript(-1));
    // Scripts points at a deleted manager from here until it is fetched again below, so the checks
    // in between use statics only.
    ScriptManager::tearDown();
    EXPECT_EQ(nullptr, GSFailure::s_isScriptRunning) << "no manager to ask";
    EXPECT_EQ(nullptr, GSFailure::s_startScript);
    Scripts = ScriptManager::getInstance();
    EXPECT_NE(nullptr, GSFailure::s_isScriptRunning);
}

// ---- unload and tear-down ----

// Unload deletes the scripts, the mission and the race and leaves the
// player to the world; a tear-down after it deletes nothing twice (the
// sanitizer's watch), and a new load reads a fresh table.
TEST_F(ScriptManagerScriptsTest, UnloadAndTearDownDeleteEachThingOnce)
{
    ScriptBuilder b;
    b.script().command("AutoStart").command("SetMe", {"Player"}).command("Wait", {1000});
    b.script().command("Wait", {1000});
    put("allscripts.gmap", b.file());
    PlayerTest* p = player();
    // Loads a mission table as well, so that unload() has a mission to delete and getMission() can
    // be seen to turn null.
    mission(Mission::STATE_IDLE);
    ASSERT_TRUE(Scripts->loadScript("./allscripts.gmap", false));
    // SetMe takes effect when it is executed and not at the load, so a frame is needed before s_me
    // is the player.
    Scripts->update(16);
    ASSERT_EQ(p, ScriptManager::s_me);

    Scripts->unload();
    EXPECT_EQ(0, Scripts->getScriptCount());
    EXPECT_EQ(nullptr, Scripts->findScript(0));
    EXPECT_EQ(nullptr, Scripts->getMission());
    EXPECT_EQ(nullptr, Scripts->getRace());
    EXPECT_EQ(nullptr, ScriptManager::s_playerTest);
    EXPECT_EQ(nullptr, ScriptManager::s_me);
    // Reads the player after the unload on purpose: had it been deleted along with the scripts, a
    // sanitizer run would stop here.
    EXPECT_EQ(300, p->getMaxHealth()) << "the player stays the world's";
    // A frame with no scripts, no mission and no player must pass quietly.
    Scripts->update(16);

    // Set by hand because unload() cleared it and player() would return the existing player
    // without setting it again.
    ScriptManager::s_playerTest = p;
    ScriptBuilder again;
    again.script().command("AutoStart").command("Wait", {1000});
    put("allscripts.gmap", again.file());
    ASSERT_TRUE(Scripts->loadScript("./allscripts.gmap", false));
    EXPECT_EQ(1, Scripts->getScriptCount());
    EXPECT_EQ(Script::Running, script(0).getState());
    Scripts->unload();
    // Comes straight after an unload, so it must find nothing left to delete. The manager fetched
    // next keeps Scripts valid for the fixture's own tear-down.
    ScriptManager::tearDown();
    Scripts = ScriptManager::getInstance();
}

} // namespace smscripts
