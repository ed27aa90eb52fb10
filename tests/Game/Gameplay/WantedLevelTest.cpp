// The wanted level: the steps of crimes and attacks on the police, the
// escape cycle's timing, the lock, the tutorial, and the writers that must
// tell the police of a change.
#include "Core/Logs.h"
#include "Gameplay/WantedLevelManager.h"

#include "Core/Application.h"
#include "Core/BufferStream.h"
#include "Core/EventManager.h"
#include "Core/Events.h"
#include "Gameplay/AITransitions.h"
#include "Gameplay/AchievementManager.h"
#include "Gameplay/ScriptManager.h"
#include "States/GSDialogStates.h"
#include "States/MenuManager.h"
#include "States/StateMachine.h"
#include "World/NPC.h"
#include "support/MissionTableBuilder.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vantorel::ai;

namespace
{

// Raises player, officer and vehicle events, advances WantedLevelManager with update(ms), and
// checks its level, its two counters and the news it sends out. The recorder keeps the IDs of that
// news in order, so a test can compare whole sequences and see repeats. Crimes push the level up
// through events; time alone brings it down, through a search followed by an escape. Several tests
// share the helper that counts frames until the level moves. Static state has to be cleared around
// every test, since the manager's tutorial flag outlives its instance.
class WantedRecorder : public ::IEventReceiver
{
public:
    bool onEvent(const IEvent* event, const EventManager*) override
    {
        ids.push_back(event->getEventID());
        return false;
    }
    std::vector<int> ids;
};

// The level with both of its counters. They are compared together because a rise in level rewrites
// the counters as well.
struct Triple
{
    int level, crimes, copAttacks;
};

class WantedLevelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Application::ResetInstance();
        Events = new EventManager();
        Application::GetInstance()->setEventManager(Events);
        ScriptManager::tearDown();
        WantedLevelManager::tearDown();
        // A static of the class, which tearDown does not reset, so it is cleared by hand.
        WantedLevelManager::s_bTutoWantedLevel = false;
        // The recorder is attached before the manager is made, so that none of its news is missed.
        Events->attach(EVENT_WANTED_LEVEL_CHANGED, &Heard);
        Events->attach(EVENT_WANTED_ESCAPED, &Heard);
        Wanted = WantedLevelManager::getInstance();
    }
    void TearDown() override
    {
        StateMachine::resetInstance();
        AchievementManager::clear();
        WantedLevelManager::tearDown();
        ScriptManager::tearDown();
        WantedLevelManager::s_bTutoWantedLevel = false;
        Application::ResetInstance();
    }
    void player(int code) { Events->raise(EvPlayer(code)); }
    Triple now() const { return {Wanted->level, Wanted->crimes, Wanted->copAttacks}; }
    //! Frames of ms until the level changes; the number of the frame that
    //! changed it (0: none within the limit).
    int framesToChange(double ms, int limit = 100000)
    {
        const int from = Wanted->level;
        for (int i = 1; i <= limit; ++i)
        {
            Wanted->update(ms);
            if (Wanted->level != from)
                return i;
        }
        return 0;
    }

    EventManager* Events = nullptr;
    WantedLevelManager* Wanted = nullptr;
    WantedRecorder Heard;
};

// after only labels a failure with the number of the event in the series.
void expectTriple(const Triple& want, const Triple& got, int after)
{
    EXPECT_EQ(want.level, got.level) << "after event " << after;
    EXPECT_EQ(want.crimes, got.crimes) << "after event " << after;
    EXPECT_EQ(want.copAttacks, got.copAttacks) << "after event " << after;
}

TEST_F(WantedLevelTest, CrimesAloneClimbAStarAtATime)
{
    // The third crime gives the first star and clears the count. The sixth gives the second and
    // sets the counters to 3 and 1, the same triple one killed officer gives from nothing; the
    // eleventh sets 8 and 3. The attacks on the police thus rise without any officer being
    // attacked.
    const Triple firstEleven[11] = {{0, 1, 0}, {0, 2, 0}, {1, 0, 0}, {1, 1, 0}, {1, 2, 0}, {2, 3, 1},
                                    {2, 4, 1}, {2, 5, 1}, {2, 6, 1}, {2, 7, 1}, {3, 8, 3}};
    std::vector<int> risesAt;
    for (int i = 1; i <= 30; ++i)
    {
        const int before = Wanted->level;
        player(PlayerKilledAmbient);
        if (i <= 11)
            expectTriple(firstEleven[i - 1], now(), i);
        if (Wanted->level != before)
            risesAt.push_back(i);
    }
    // Thirty events are more than enough: the last rise comes at the 23rd, and the remaining seven
    // change nothing.
    EXPECT_EQ((std::vector<int>{3, 6, 11, 17, 23}), risesAt);
    EXPECT_EQ(5, Wanted->level) << "the top";
    // One piece of news for each rise, and none for the crimes between or past the top.
    EXPECT_EQ((std::vector<int>(5, EVENT_WANTED_LEVEL_CHANGED)), Heard.ids);
}

TEST_F(WantedLevelTest, KilledOfficersAndOtherOffences)
{
    player(PlayerKilledCop);
    // The first officer is worth two stars at once, skipping level 1.
    expectTriple({2, 3, 1}, now(), 1);
    std::vector<int> risesAt;
    for (int i = 2; i <= 12; ++i)
    {
        const int before = Wanted->level;
        player(PlayerKilledCop);
        if (Wanted->level != before)
            risesAt.push_back(i);
    }
    EXPECT_EQ((std::vector<int>{3, 6, 10}), risesAt) << "levels 3, 4 and 5";

    // Each other code from level 0: the level it gives at least.
    const int atLeast[12] = {0, 0, 0, 1, 1, 1, 2, 2, 2, 0, 0, 0};
    for (int code = 0; code < 12; ++code)
    {
        // Without the reset the counters would add up from code to code and the later ones would
        // look worse than they are.
        Wanted->resetWantedLevel();
        player(code);
        EXPECT_EQ(atLeast[code], Wanted->level) << "code " << code;
    }
}

TEST_F(WantedLevelTest, OnlyPoliceUnitsCountAndTheCountStopsAtZero)
{
    NPC officer, walker;
    officer.setAIKind(NPC::AI_POLICE);
    walker.setAIKind(NPC::AI_PASSIVE);
    // The manager prints a line per police event, which is compared as one string below.
    testing::internal::CaptureStdout();
    Events->raise(EvNPC(CondTargetLost, &officer));
    EXPECT_EQ(0, Wanted->activeUnits) << "a loss without its sighting";
    Events->raise(EvNPC(CondTargetSighted, &walker));
    EXPECT_EQ(0, Wanted->activeUnits);
    Events->raise(EvNPC(CondTargetSighted, &officer));
    // A vehicle event counts as a police car even with no vehicle given.
    Events->raise(EvNPCVehicle(CondTargetSighted, nullptr));
    EXPECT_EQ(2, Wanted->activeUnits);
    EXPECT_TRUE(Wanted->restartSearch);
    Events->raise(EvNPCVehicle(CondTargetLost, nullptr));
    // Each line shows the count after the event. The unmatched loss is printed too, although the
    // count stays at 0, and the walker leaves no line.
    EXPECT_EQ("0 cops: -1 foot cop\n1 cops: +1 foot cop\n2 cops: +1 cop car\n1 cops: -1 cop car\n",
              testing::internal::GetCapturedStdout());
    // A player's quiet console hears nothing of them.
    Logs::setVerbose(false);
    testing::internal::CaptureStdout();
    Events->raise(EvNPCVehicle(CondTargetSighted, nullptr));
    Events->raise(EvNPCVehicle(CondTargetLost, nullptr));
    const std::string quiet = testing::internal::GetCapturedStdout();
    // Switched back on before the check, so that other tests find the setting as it was.
    Logs::setVerbose(true);
    EXPECT_EQ("", quiet);

    // A unit in sight holds the escape.
    Wanted->setWantedLevel(2);
    // 400 frames of 100 ms are 40 seconds, more than two stars' worth of escape if no unit were
    // watching.
    EXPECT_EQ(0, framesToChange(100, 400));
    EXPECT_FALSE(Wanted->searching || Wanted->escaping);
}

TEST_F(WantedLevelTest, EscapeTakesAStarEveryFifteenSeconds)
{
    struct Case
    {
        double ms;
        int toOne, toZero;
    };
    // The achievements hear each new level and count each star escaped.
    testsupport::MissionTableBuilder table;
    table.standardStats();
    const std::string bytes = table.achievements();
    // The string is const, so its bytes go into a buffer that can be handed over as writable; it
    // must live as long as the stream reads from it.
    std::vector<unsigned char> copy(bytes.begin(), bytes.end());
    BufferStream file(0, static_cast<int>(copy.size()), copy.data());
    ASSERT_TRUE(AchievementManager::load(file));
    AchievementManager::init();
    const auto stat = [](int n) { return AchievementManager::getStatFromID(n)->getValue(); };
    // One frame starts the cycle; searching takes 10000 ms and escaping 5000 ms, each ending on
    // the frame after its time is reached. At 100 ms that is 1 + 101 + 51 = 153 frames, at 33 ms 1
    // + 305 + 153 = 459. The second star takes a whole cycle again, so its total is double.
    for (const Case& c : {Case{100, 153, 306}, Case{33, 459, 918}})
    {
        SCOPED_TRACE(c.ms);
        Wanted->resetWantedLevel();
        AchievementManager::reset();
        // Cleared after the reset, which may itself send news.
        Heard.ids.clear();
        player(PlayerKilledCop);
        ASSERT_EQ(2, Wanted->level);
        // Statistic 25 follows the current level and 21 counts the stars escaped.
        EXPECT_EQ(2, stat(25));
        const int first = framesToChange(c.ms);
        EXPECT_EQ(1, Wanted->level);
        EXPECT_EQ(c.toOne, first);
        EXPECT_EQ(1, stat(21));
        EXPECT_EQ(1, stat(25));
        const int second = framesToChange(c.ms);
        EXPECT_EQ(0, Wanted->level);
        EXPECT_EQ(c.toZero, first + second);
        EXPECT_EQ(2, stat(21));
        EXPECT_EQ(0, stat(25));
        EXPECT_EQ((std::vector<int>{EVENT_WANTED_LEVEL_CHANGED, EVENT_WANTED_LEVEL_CHANGED, EVENT_WANTED_ESCAPED,
                                    EVENT_WANTED_ESCAPED}),
                  Heard.ids);
        EXPECT_EQ(0, framesToChange(c.ms, 1000)) << "nothing below 0";
    }
}

TEST_F(WantedLevelTest, ThePlayersNewsRestartsOnlyTheSearch)
{
    player(PlayerKilledCop);
    Wanted->update(100); // the cycle starts
    for (int i = 0; i < 50; ++i)
        Wanted->update(100);
    EXPECT_TRUE(Wanted->searching);
    player(PlayerEnteredVehicle);
    EXPECT_EQ(0, Wanted->searchElapsed);
    // One frame shorter than a full cycle of 153, since the cycle had already started. The 50
    // frames searched before the news count for nothing.
    EXPECT_EQ(100 + 1 + 50 + 1, framesToChange(100)) << "the whole search again, then the escape";

    // While escaping an EvPlayer changes nothing.
    for (int i = 0; i < 102; ++i)
        Wanted->update(100);
    ASSERT_TRUE(Wanted->escaping);
    Wanted->update(100);
    player(PlayerShotFired);
    EXPECT_TRUE(Wanted->escaping);
    EXPECT_EQ(100, Wanted->escapeElapsed);
}

TEST_F(WantedLevelTest, LockedTheCountersGoOnAndDropsAreUndone)
{
    // While locked at 0 the attacks on the police are still counted, but neither the level nor the
    // news moves.
    Wanted->lock(0);
    for (int i = 0; i < 3; ++i)
        player(PlayerKilledCop);
    expectTriple({0, 0, 3}, now(), 3);
    EXPECT_TRUE(Heard.ids.empty());
    Wanted->unlock();
    player(PlayerShotFired);
    // One shot after unlocking is enough: the three attacks saved up carry the level straight to
    // 3.
    expectTriple({3, 8, 3}, now(), 4);

    // An escape drop while locked comes back.
    Wanted->lock(3);
    // 400 frames hold two cycles of 153, so a drop falls due. The lock puts the level back within
    // the same update, which is why the helper sees no change.
    const int frame = framesToChange(100, 400);
    EXPECT_EQ(0, frame);
    EXPECT_EQ(3, Wanted->level);
    EXPECT_FALSE(Wanted->escaping) << "a drop was tried and undone";
    Wanted->unlock();
    // The comma runs the frames first and only then reads the level.
    EXPECT_EQ(2, (framesToChange(100), Wanted->level));
}

TEST_F(WantedLevelTest, TheTutorialOncePerRunOutsideCutScenesWithTutorialsOn)
{
    struct Case
    {
        bool tutorials;
        int cinematic;
        int requests;
    };
    // The case that pauses the scripts comes last, because the ScriptManager is not made anew
    // between the cases.
    for (const Case& c : {Case{false, 0, 0}, Case{true, 3, 0}, Case{true, 0, 1}})
    {
        StateMachine::resetInstance();
        WantedLevelManager::tearDown();
        WantedLevelManager::s_bTutoWantedLevel = false;
        Wanted = WantedLevelManager::getInstance();
        // The menus keep the IDs of an earlier request, so they are set to -1 before looking for a
        // new one.
        MenuManager::getInstance()->setTutorialIds(-1, -1);
        ScriptManager::getInstance()->setTutorialsEnabled(c.tutorials);
        ScriptManager::getInstance()->forceCinematicState(c.cinematic);
        // The three kills raise the level twice, to 2 and then to 3, yet at most one tutorial may
        // be requested.
        player(PlayerKilledCop);
        player(PlayerKilledCop);
        player(PlayerKilledCop);
        EXPECT_EQ(3, Wanted->level);
        // The blocking tutorial holds the game: its state on the stack, the
        // scripts paused, the HUD's lock asked for.
        StateMachine* machine = StateMachine::getInstance();
        EXPECT_EQ(c.requests, machine->getStateCount());
        EXPECT_EQ(c.requests == 1, dynamic_cast<GSBlockingTutorial*>(machine->getTopState()) != nullptr);
        EXPECT_EQ(c.requests == 1, ScriptManager::getInstance()->isPaused());
        EXPECT_EQ(c.requests == 1, WantedLevelManager::s_bTutoWantedLevel);
        // The panel's texts are the menus' for the blocking tutorial.
        int title = 0, text = 0;
        EXPECT_EQ(c.requests == 1, MenuManager::getInstance()->getTutorialIds(title, text));
        if (c.requests == 1)
        {
            // EXPECT_EQ takes its operands by reference; with the locals it binds to them and not
            // to the class's constants.
            const int wantedTitle = WantedLevelManager::TUTORIAL_TITLE_TEXT;
            const int wantedText = WantedLevelManager::TUTORIAL_BODY_TEXT;
            EXPECT_EQ(wantedTitle, title);
            EXPECT_EQ(wantedText, text);
        }
    }
}

// Writers of the level other than the events: each announces a change, the
// level before the write taken as the previous one.
TEST_F(WantedLevelTest, ResetRestoreAndDirectWritesTellThePolice)
{
    player(PlayerKilledCop);
    player(PlayerKilledCop);
    player(PlayerKilledCop);
    // Stores level 3 with counters 8 and 3, the triple restored below.
    Wanted->storeWantedLevel();
    Heard.ids.clear();
    Wanted->resetWantedLevel();
    // A fall to 0 is announced as an escape and not as a change.
    EXPECT_EQ((std::vector<int>{EVENT_WANTED_ESCAPED}), Heard.ids);
    expectTriple({0, 0, 0}, now(), 0);
    EXPECT_EQ(0, Wanted->previousLevel);

    // A cut-scene's end puts the stored level back: the police hear of it,
    // and the counters are the stored ones.
    Wanted->crimes = 2;
    Heard.ids.clear();
    Wanted->restoreWantedLevel();
    EXPECT_EQ((std::vector<int>{EVENT_WANTED_LEVEL_CHANGED}), Heard.ids);
    expectTriple({3, 8, 3}, now(), 0);
    Heard.ids.clear();
    Wanted->restoreWantedLevel();
    EXPECT_TRUE(Heard.ids.empty()) << "no change, no news";

    // A write over a stale previous level equal to the new one.
    Wanted->previousLevel = 1;
    Wanted->setWantedLevel(1);
    EXPECT_EQ((std::vector<int>{EVENT_WANTED_LEVEL_CHANGED}), Heard.ids);
    // Levels are held to 0 to 5 whatever is written.
    Wanted->setWantedLevel(-4);
    EXPECT_EQ(0, Wanted->level) << "clamped";
    Wanted->setWantedLevel(9);
    EXPECT_EQ(5, Wanted->level);
}

} // namespace
