// Achievements and statistics: the table reader against files that lie, the
// links init builds, the hooks' statistics, the evaluation of rules and
// achievements on each change, the queue, display strings and restoring a
// saved game.
#include "Gameplay/AchievementManager.h"

#include "Core/BufferStream.h"
#include "World/NPC.h"
#include "support/MissionTableBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using testsupport::MissionTableBuilder;
using AM = AchievementManager;

namespace
{

// Turns a MissionTableBuilder into bytes, loads and links them, then lets a test fire hooks and
// read the results back through stat() and drainQueue(). The manager is used through static calls,
// so its tables, flags and queue are shared by every test in the program and must be emptied after
// each one. Most tests rely on the order load, init, hooks, queue, and a second load replaces
// whatever the first one left.
class AchievementManagerTest : public ::testing::Test
{
protected:
    void TearDown() override { AM::clear(); }

    //! Loads the bytes (from an exactly sized copy) and links the tables.
    bool loadBytes(const std::string& bytes)
    {
        m_bytes.assign(bytes.begin(), bytes.end());
        // Empty input goes in as a null pointer with length 0, because data() of an empty vector
        // need not be null. The truncation loop starts with this case, at a cut of 0.
        BufferStream stream(0, static_cast<int>(m_bytes.size()), m_bytes.empty() ? nullptr : m_bytes.data());
        // The capture must end before another one begins, as gtest allows just one capture of
        // stdout at a time. What load prints is kept for logged(); what init prints is not part of
        // it.
        testing::internal::CaptureStdout();
        const bool ok = AM::load(stream);
        m_log = testing::internal::GetCapturedStdout();
        // Linking runs after a refused load too, so each refusal also checks that init copes with
        // empty tables.
        AM::init();
        return ok;
    }
    bool loadTable(const MissionTableBuilder& b) { return loadBytes(b.achievements()); }

    // The value -1 stands for an index outside the table, so a missing statistic cannot pass for
    // one that is still 0.
    static int stat(int n) { return AM::getStatFromID(n) ? AM::getStatFromID(n)->getValue() : -1; }
    // Pops until the null that marks an empty queue. A later count therefore covers only what was
    // queued since the last call. The pointers are compared by address with getAchievementFromID.
    static std::vector<AM::Achievement*> drainQueue()
    {
        std::vector<AM::Achievement*> out;
        while (AM::Achievement* a = AM::popCompletedAchievement())
            out.push_back(a);
        return out;
    }

    bool logged(const char* fragment) const { return m_log.find(fragment) != std::string::npos; }

    //! What the last load printed.
    std::string m_log;
    std::vector<unsigned char> m_bytes;
};

// The smallest table with something in each part: 49 statistics, rule 0 (statistic 20 at least 10)
// and achievement 0 naming that rule. Tests spoil or extend this copy, so its indices 0 and its
// counts of 1 are part of what they expect.
MissionTableBuilder goodTable()
{
    MissionTableBuilder b;
    b.standardStats();
    b.rule(AM::RULE_GREATER_EQUAL, 20, 10);
    b.achievement(0, {0}, 300, 301);
    return b;
}

TEST_F(AchievementManagerTest, ReadsTheThreeTablesAndLinksThemInTableOrder)
{
    MissionTableBuilder b;
    // Three statistics more than the standard 49, which shows that 49 is a minimum and that the
    // count is taken from the file.
    b.standardStats(52);
    b.stats[3] = {0, AM::DISPLAY_DURATION, 777};
    const int r0 = b.rule(AM::RULE_GREATER_EQUAL, 13, 150);
    const int r1 = b.rule(AM::RULE_BITS, 27, 8);
    const int r2 = b.rule(AM::RULE_LESS, 13, 5);
    // The list reads {1, 0, 1}, out of order and with a duplicate. Loading must keep it as
    // written, which is why rules[2] is 1 below, while init adds one link for each entry.
    b.achievement(0, {r1, r0, r1}, 12000, 12001);
    b.achievement(0, {r2}, 12002, 12003);
    b.achievement(0, {}, 12004, 12005);
    ASSERT_TRUE(loadTable(b));

    EXPECT_EQ(3, AM::getRuleCount());
    EXPECT_EQ(3, AM::getAchievementCount());
    EXPECT_EQ(52, AM::getStatCount());
    const AM::AchievementRule* rule = AM::getAchievementRuleFromID(1);
    ASSERT_NE(nullptr, rule);
    EXPECT_EQ(AM::RULE_BITS, rule->type);
    EXPECT_EQ(27, rule->stat);
    EXPECT_EQ(8, rule->value);
    // Listed twice by achievement 0: it stands twice in the rule's list.
    ASSERT_EQ(2u, rule->achievements.size());
    EXPECT_EQ(0, rule->achievements[0]);
    EXPECT_EQ(0, rule->achievements[1]);
    // Rules 0 and 2 watch statistic 13 and rule 1 watches 27, so the list here is {0, 2}, in the
    // order the rules stand in the table.
    const AM::Stat* speed = AM::getStatFromID(13);
    ASSERT_EQ(2u, speed->rules.size());
    EXPECT_EQ(0, speed->rules[0]);
    EXPECT_EQ(2, speed->rules[1]);
    const AM::Achievement* a = AM::getAchievementFromID(0);
    ASSERT_EQ(3, a->ruleCount);
    EXPECT_EQ(1, a->rules[2]);
    EXPECT_EQ(12000, a->descriptionTextId);
    EXPECT_EQ(12001, a->titleTextId);
    EXPECT_EQ(AM::DISPLAY_DURATION, AM::getStatFromID(3)->displayType);
    EXPECT_EQ(777, AM::getStatFromID(3)->labelTextId);
    EXPECT_EQ(0, AM::getStatFromID(3)->getValue());
    // With 52 statistics the last index is 51, so 52 is the first one that must give null.
    EXPECT_EQ(nullptr, AM::getStatFromID(52));
    EXPECT_EQ(nullptr, AM::getAchievementFromID(-1));
    EXPECT_FALSE(logged("refused"));

    // Rules and achievements may be empty tables.
    MissionTableBuilder bare;
    // Loaded over the tables above without a clear between them: the counts of 0 show that the old
    // rules and achievements are gone.
    bare.standardStats();
    ASSERT_TRUE(loadTable(bare));
    EXPECT_EQ(0, AM::getRuleCount());
    EXPECT_EQ(0, AM::getAchievementCount());
    // Car 4 raises the count in statistic 20 to 1 and sets bit 4 of statistic 28, and 1 << 4 is
    // 16. No rule is needed for a hook to write its values.
    AM::recordCarStolen(4);
    EXPECT_EQ(1, stat(20));
    EXPECT_EQ(16, stat(28));
}

TEST_F(AchievementManagerTest, RefusesFilesWhoseCountsLengthsOrIndicesLie)
{
    struct Case
    {
        // Shown by SCOPED_TRACE, since the expectations in the loop are the same for each case and
        // would not tell which one failed.
        const char* name;
        // Changes one thing in a fresh goodTable() before it becomes bytes. The rest of the file
        // stays good, so a refusal can come only from that change.
        std::function<void(MissionTableBuilder&)> spoil;
    };
    const Case cases[] = {
        {"negative rule count", [](MissionTableBuilder& b) { b.negativeRuleCount = true; }},
        {"rule count beyond the bytes", [](MissionTableBuilder& b) { b.ruleCountLie = 100000; }},
        {"achievement count beyond the bytes", [](MissionTableBuilder& b) { b.achievementCountLie = 0x7FFFFFFF; }},
        {"statistic count beyond the bytes", [](MissionTableBuilder& b) { b.statCountLie = 50; }},
        {"48 statistics", [](MissionTableBuilder& b) { b.stats.pop_back(); }},
        {"no statistics", [](MissionTableBuilder& b) { b.stats.clear(); }},
        {"rule on statistic 49 of 49", [](MissionTableBuilder& b) { b.rules[0].stat = 49; }},
        {"rule on statistic -1", [](MissionTableBuilder& b) { b.rules[0].stat = -1; }},
        {"achievement naming rule 1 of 1",
         [](MissionTableBuilder& b) {
             // The first index is good and only the second is one past the end, so the reader has
             // to check the whole list and not just its start.
             b.achievementList[0].rules = {0, 1};
         }},
        {"achievement naming rule -1", [](MissionTableBuilder& b) { b.achievementList[0].rules = {-1}; }},
        {"rule length lies", [](MissionTableBuilder& b) { b.ruleLengthLie = 16; }},
        {"achievement length lies", [](MissionTableBuilder& b) { b.achievementLengthLie = 8; }},
        {"statistic length lies", [](MissionTableBuilder& b) { b.statLengthLie = 0; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MissionTableBuilder b = goodTable();
        c.spoil(b);
        EXPECT_FALSE(loadTable(b));
        EXPECT_TRUE(logged("./Achievements.gmap refused"));
        // A refusal leaves nothing half read: even when the rules were good and the fault lies in
        // the statistics, which come last, all three counts must be 0.
        EXPECT_EQ(0, AM::getRuleCount());
        EXPECT_EQ(0, AM::getAchievementCount());
        EXPECT_EQ(0, AM::getStatCount());
        // Hooks on empty tables change nothing and read nothing.
        AM::recordCarStolen(3);
        AM::recordDeath(false, 3, true);
        AM::setNextAchievementAsCompleted();
        EXPECT_FALSE(AM::hasNewCompletedAchievements());
    }

    // An achievement's rule count beyond the data, and every truncation of a
    // good file.
    const std::string good = goodTable().achievements();
    // A copy is spoiled, because the good bytes are still needed for the truncations.
    std::string lyingN = good;
    // The sum is 32: the rule count (4), one rule (16), the achievement count (4), then the
    // record's length (4) and category (4). It holds only while goodTable() has exactly one rule;
    // a second rule would move the field by 16.
    const std::size_t nAt = 4 + 16 + 4 + 4 + 4; // rules, achievement count, length, category
    // The field held 1. With this byte set it claims at least 64 rules in either byte order, far
    // more than the few bytes left can hold.
    lyingN[nAt] = '\x40';
    EXPECT_FALSE(loadBytes(lyingN));
    // Runs from the empty file to the file short of one byte. No prefix may load, even one that
    // ends exactly between two tables, since the counts that follow are then missing.
    for (std::size_t cut = 0; cut < good.size(); ++cut)
    {
        EXPECT_FALSE(loadBytes(good.substr(0, cut))) << cut;
        EXPECT_TRUE(logged("refused")) << cut;
    }
    // The whole file loads right after all those refusals, so a failed load leaves no state behind
    // that blocks the next one.
    EXPECT_TRUE(loadBytes(good));
    // Trailing bytes are told and ignored.
    MissionTableBuilder trailing = goodTable();
    trailing.trailing = "xyz";
    EXPECT_TRUE(loadTable(trailing));
    EXPECT_TRUE(logged("bytes after the statistics"));

    // The overload that takes a path does not go through loadBytes, so the test captures the
    // output itself. Clearing first keeps an old message from satisfying the check.
    m_log.clear();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(AM::load("./no-such-achievements.gmap"));
    m_log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(logged("cannot read ./no-such-achievements.gmap"));
}

TEST_F(AchievementManagerTest, EachHookChangesItsStatistics)
{
    MissionTableBuilder b;
    b.standardStats();
    ASSERT_TRUE(loadTable(b));
    struct Case
    {
        const char* name;
        std::function<void()> hook;
        // A hook may write several statistics, and some pairs name one that must not move, such as
        // {8, 0} after cash was picked up.
        std::vector<std::pair<int, int>> expect; // (statistic, value after)
    };
    // The rows run in this order on one set of tables with no reset, so each value includes the
    // rows before it. Mission cash of 500 makes statistic 7 540 because 40 was picked up earlier.
    // Weapon 3 sets 8, weapon 1 makes it 8 + 2 = 10, and locking weapon 3 takes 8 away and leaves
    // 2. A row added or moved changes the values expected after it.
    const Case cases[] = {
        {"health pack 3", [] { AM::recordHealthPack(3); }, {{5, 1}, {38, 8}}},
        {"armour 0", [] { AM::recordArmor(0); }, {{6, 1}, {39, 1}}},
        {"cash picked up", [] { AM::recordDroppedCash(40); }, {{7, 40}, {9, 40}, {8, 0}}},
        {"mission cash", [] { AM::recordMissionCash(500); }, {{7, 540}, {8, 500}, {9, 40}}},
        {"cash spent", [] { AM::recordCashSpent(70); }, {{10, 70}}},
        {"vehicle destroyed", [] { AM::recordDestroyedVehicle(nullptr); }, {{11, 1}}},
        {"repair 300", [] { AM::recordRepair(300); }, {{12, 1}, {18, 300}}},
        {"cheaper repair", [] { AM::recordRepair(100); }, {{12, 2}, {18, 300}}},
        {"speed 120", [] { AM::recordVehicleSpeed(120); }, {{13, 120}}},
        {"speed 90", [] { AM::recordVehicleSpeed(90); }, {{13, 120}}},
        {"drift 7", [] { AM::recordDrift(7); }, {{14, 7}, {42, 1}}},
        {"shorter drift", [] { AM::recordDrift(3); }, {{14, 7}, {42, 2}}},
        {"jump 12", [] { AM::recordJump(12); }, {{15, 12}}},
        {"km driven", [] { AM::recordKmDriven(); }, {{16, 1}}},
        {"damage 25", [] { AM::recordDamage(25); }, {{17, 25}}},
        {"ran over", [] { AM::recordRanOverPed(); }, {{19, 1}}},
        {"car 31 stolen", [] { AM::recordCarStolen(31); }, {{20, 1}, {28, static_cast<int>(0x80000000u)}}},
        {"two stars escaped", [] { AM::recordBadgesEscaped(2); }, {{21, 2}}},
        {"arrest", [] { AM::recordNbArrests(); }, {{22, 1}}},
        {"chapter", [] { AM::recordEndChapter(); }, {{23, 1}}},
        {"wanted 4", [] { AM::recordWantedLevel(4); }, {{25, 4}}},
        {"wanted 1", [] { AM::recordWantedLevel(1); }, {{25, 1}}},
        {"weapon 3 unlocked", [] { AM::recordWeapon(3, false); }, {{27, 8}}},
        {"weapon 1 unlocked", [] { AM::recordWeapon(1, false); }, {{27, 10}}},
        {"weapon 3 locked", [] { AM::recordWeapon(3, true); }, {{27, 2}}},
        {"weapon shop 2", [] { AM::recordShopWeapon(2); }, {{36, 4}}},
        {"car rental 1", [] { AM::recordShopCarRental(1); }, {{37, 2}}},
        {"jump zone 5", [] { AM::recordOnJump(5); }, {{40, 32}}},
        {"jump zone 35 sets no bit", [] { AM::recordOnJump(35); }, {{40, 32}}},
        {"jump zone -1 sets no bit", [] { AM::recordOnJump(-1); }, {{40, 32}}},
        {"taxi", [] { AM::recordTaxiSideMission(); }, {{45, 1}}},
        {"ambulance", [] { AM::recordAmbulanceSideMission(); }, {{46, 1}}},
        {"delivery", [] { AM::recordDeliverySideMission(); }, {{47, 1}}},
        {"mission ended", [] { AM::recordMissionEnded(); }, {{48, 1}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.hook();
        for (const auto& e : c.expect)
        {
            EXPECT_EQ(e.second, stat(e.first)) << "statistic " << e.first;
        }
    }
    // The statistics no hook writes stay 0.
    for (int n : {24, 26, 29, 30, 31, 32, 33, 34, 35, 41, 43, 44})
    {
        EXPECT_EQ(0, stat(n)) << n;
    }

    // A new game clears only the chapters and missions, without evaluation.
    AM::resetNumMissionStat();
    EXPECT_EQ(0, stat(23));
    EXPECT_EQ(0, stat(48));
    // Statistic 47 was raised by the delivery row and must outlive the partial reset.
    EXPECT_EQ(1, stat(47));
    // reset clears every value.
    AM::reset();
    for (int n = 0; n < AM::getStatCount(); ++n)
    {
        EXPECT_EQ(0, stat(n)) << n;
    }
}

TEST_F(AchievementManagerTest, DeathsCountByWhoDiedAndTheirAIKind)
{
    MissionTableBuilder b;
    b.standardStats();
    ASSERT_TRUE(loadTable(b));
    // One death and the five counters it should give. Statistic 0 counts each death that is not
    // the player's, 1 to 3 split those by kind, and 4 is the player's own.
    struct Case
    {
        bool player;
        int aiKind;
        bool police;
        int deaths[5]; // statistics 0-4 after this death alone
    };
    // Kinds 0 and 1 count in statistic 1, kind 2 in 2 and kind 3 in 3. For kinds 5 and 6 the
    // police flag decides: kind 5 gives {1, 0, 0, 1, 0} with it and {1, 0, 1, 0, 0} without. Kinds
    // 4, 7 and -1 raise the total alone. The player's death leaves that total at 0.
    const Case cases[] = {
        {true, 0, false, {0, 0, 0, 0, 1}},  {false, 0, false, {1, 1, 0, 0, 0}}, {false, 1, false, {1, 1, 0, 0, 0}},
        {false, 2, false, {1, 0, 1, 0, 0}}, {false, 3, true, {1, 0, 0, 1, 0}},  {false, 4, false, {1, 0, 0, 0, 0}},
        {false, 5, true, {1, 0, 0, 1, 0}},  {false, 5, false, {1, 0, 1, 0, 0}}, {false, 6, true, {1, 0, 0, 1, 0}},
        {false, 6, false, {1, 0, 1, 0, 0}}, {false, 7, false, {1, 0, 0, 0, 0}}, {false, -1, false, {1, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "player " << c.player << " kind " << c.aiKind << " police " << c.police);
        // Unlike the hook table above, each row here stands alone, so the counters go back to 0
        // first.
        AM::reset();
        AM::recordDeath(c.player, c.aiKind, c.police);
        for (int n = 0; n < 5; ++n)
        {
            EXPECT_EQ(c.deaths[n], stat(n)) << n;
        }
    }

    // Through a character: an officer (kind 3) and an unknown null.
    AM::reset();
    NPC officer(5);
    officer.setAIKind(NPC::AI_POLICE);
    AM::recordDeath(&officer);
    // The cast names the overload that takes a character. A null must count as nobody's death:
    // statistic 0 stays at the officer's 1.
    AM::recordDeath(static_cast<const Character*>(nullptr));
    EXPECT_EQ(1, stat(3));
    EXPECT_EQ(1, stat(0));
    EXPECT_EQ(0, stat(4));
}

TEST_F(AchievementManagerTest, UpdateStatEvaluatesRulesAndQueuesEachCompletionOnce)
{
    MissionTableBuilder b;
    b.standardStats();
    const int stolen10 = b.rule(AM::RULE_GREATER_EQUAL, 20, 10);
    // Shares an achievement with the next rule but watches another statistic, so a change of one
    // has to lead to a check of both.
    const int speed150 = b.rule(AM::RULE_GREATER_EQUAL, 13, 150);
    const int km100 = b.rule(AM::RULE_GREATER_EQUAL, 16, 100);
    // The value is a mask, not a weapon number: weapon 3 is bit 3, which is 8.
    const int weapon3 = b.rule(AM::RULE_BITS, 27, 8);
    // Statistic 25 starts at 0, so this comparison already holds after loading. The rule is still
    // not satisfied until a hook touches that statistic, as evaluation runs on changes.
    const int calm = b.rule(AM::RULE_LESS, 25, 2);
    // Also true from the start, which lets the test see whether a hook that sets no bit evaluates
    // all the same.
    const int jumpsNone = b.rule(AM::RULE_EQUAL, 40, 0);
    const int oddType = b.rule(7, 21, 0);
    const int aStolen = b.achievement(0, {stolen10}, 1, 2);
    const int aSpeedKm = b.achievement(0, {speed150, km100}, 3, 4);
    const int aWeapon = b.achievement(0, {weapon3}, 5, 6);
    const int aTwice = b.achievement(0, {calm, calm}, 7, 8);
    const int aJump = b.achievement(0, {jumpsNone}, 9, 10);
    const int aOdd = b.achievement(0, {oddType}, 11, 12);
    ASSERT_TRUE(loadTable(b));
    // Reads the stored flag and evaluates nothing itself, so it shows what the hooks alone have
    // done.
    const auto rule = [](int i) { return (AM::getAchievementRuleFromID(i)->flags & AM::RULE_SATISFIED) != 0; };

    // The tenth stolen car satisfies the rule; the eleventh queues nothing more.
    for (int i = 0; i < 9; ++i)
        AM::recordCarStolen(i);
    EXPECT_FALSE(rule(stolen10));
    EXPECT_FALSE(AM::hasNewCompletedAchievements());
    // Nine cars left the count at 9, and this one makes it 10, the first value that meets the
    // rule.
    AM::recordCarStolen(9);
    AM::recordCarStolen(10);
    EXPECT_TRUE(rule(stolen10));
    EXPECT_TRUE(AM::IsAchievementCompleted(aStolen));
    std::vector<AM::Achievement*> queued = drainQueue();
    ASSERT_EQ(1u, queued.size());
    EXPECT_EQ(AM::getAchievementFromID(aStolen), queued[0]);

    // A satisfied rule stays so when its statistic moves back; a rule listed
    // twice completes its achievement once.
    AM::recordWantedLevel(1);
    EXPECT_TRUE(rule(calm));
    AM::recordWantedLevel(5);
    EXPECT_TRUE(rule(calm));
    queued = drainQueue();
    ASSERT_EQ(1u, queued.size());
    EXPECT_EQ(AM::getAchievementFromID(aTwice), queued[0]);

    // Bits: unlocking weapon 3 satisfies the rule, locking it again keeps it.
    AM::recordWeapon(3, false);
    EXPECT_TRUE(AM::IsAchievementCompleted(aWeapon));
    AM::recordWeapon(3, true);
    // The bit is gone from the statistic while the rule's flag stays. Reading the statistic again
    // would therefore give a different answer from the flag.
    EXPECT_EQ(0, stat(27));
    EXPECT_TRUE(rule(weapon3));
    EXPECT_EQ(1u, drainQueue().size());

    // Jump zone 35 sets no bit but evaluates statistic 40 (still 0).
    AM::recordOnJump(35);
    EXPECT_EQ(0, stat(40));
    EXPECT_TRUE(AM::IsAchievementCompleted(aJump));
    EXPECT_EQ(1u, drainQueue().size());

    // An unknown comparison never holds.
    AM::recordBadgesEscaped(1);
    EXPECT_FALSE(rule(oddType));
    EXPECT_FALSE(AM::IsAchievementCompleted(aOdd));

    // A maximum not above the stored one evaluates nothing: the kilometres
    // are set behind the hooks' back, so only an evaluation could see them.
    AM::recordVehicleSpeed(150);
    EXPECT_TRUE(rule(speed150));
    // A plain write to the field, with no updateStat after it. Statistic 16 meets its rule from
    // here on, but nothing has been told.
    AM::getStatFromID(16)->value = 100;
    AM::recordVehicleSpeed(150);
    AM::recordVehicleSpeed(90);
    EXPECT_FALSE(rule(km100));
    EXPECT_FALSE(AM::IsAchievementCompleted(aSpeedKm));
    // 151 is above the stored 150, so statistic 13 changes and its rule leads to the achievement.
    // Checking that achievement evaluates its other rule too, which now finds the 100 kilometres
    // although statistic 16 was never announced.
    AM::recordVehicleSpeed(151);
    EXPECT_TRUE(rule(km100));
    EXPECT_TRUE(AM::IsAchievementCompleted(aSpeedKm));
    EXPECT_EQ(1u, drainQueue().size());
    // Five of the six: the one whose rule has the unknown type 7 is left out.
    EXPECT_EQ(5, AM::GetNumAchievementCompleted());

    // Statistics and rules outside the tables change nothing.
    AM::updateStat(49);
    // The valid statistics are 0 to 48, so the calls here cover the first index past the end,
    // negative ones and ones far outside, for each function that takes an index.
    AM::updateStat(-1);
    AM::updateRule(100);
    AM::incrementStat(49, 1);
    AM::setMaxStat(-3, 10);
    AM::updateMaskStat(1000, 2);
    AM::checkAchievement(99);
    EXPECT_FALSE(AM::hasNewCompletedAchievements());
}

TEST_F(AchievementManagerTest, TwoRuleAchievementCompletesOnWhicheverHookComesSecond)
{
    MissionTableBuilder b;
    b.standardStats();
    const int speed = b.rule(AM::RULE_GREATER_EQUAL, 13, 150);
    const int km = b.rule(AM::RULE_GREATER_EQUAL, 16, 100);
    b.achievement(0, {speed, km});
    for (bool speedFirst : {true, false})
    {
        SCOPED_TRACE(speedFirst ? "speed first" : "kilometres first");
        // Loading again drops the values, flags and queue of the first order, so the second starts
        // from nothing.
        ASSERT_TRUE(loadTable(b));
        // The hook adds one kilometre for each call, so only the hundredth brings statistic 16 to
        // the rule's 100.
        const auto drive = []
        {
            for (int i = 0; i < 100; ++i)
                AM::recordKmDriven();
        };
        if (speedFirst)
            AM::recordVehicleSpeed(160);
        else
            drive();
        // One of two rules holds here, and an achievement needs all of its rules.
        EXPECT_FALSE(AM::IsAchievementCompleted(0));
        if (speedFirst)
            drive();
        else
            AM::recordVehicleSpeed(160);
        EXPECT_TRUE(AM::IsAchievementCompleted(0));
        // More kilometres and speed queue nothing more.
        drive();
        // 200 is above the stored 160, so this does evaluate again; the single entry below shows
        // that completion is queued once, not that evaluation was skipped.
        AM::recordVehicleSpeed(200);
        EXPECT_EQ(1u, drainQueue().size());
    }
}

TEST_F(AchievementManagerTest, EvaluateRuleEvaluateAndCheckAchievement)
{
    MissionTableBuilder b;
    b.standardStats();
    const int r = b.rule(AM::RULE_GREATER, 22, 0);
    // Two achievements share the rule, so one can be completed through evaluate and the other
    // through checkAchievement.
    b.achievement(0, {r});
    b.achievement(0, {r});
    ASSERT_TRUE(loadTable(b));
    AM::AchievementRule& rule = *AM::getAchievementRuleFromID(r);
    EXPECT_FALSE(AM::evaluateRule(rule));
    // Set directly, so that neither achievement is completed by a hook before the calls under
    // test.
    AM::getStatFromID(22)->value = 1;
    EXPECT_FALSE(AM::IsAchievementCompleted(0));
    // evaluate marks without queueing; checkAchievement marks and queues,
    // and leaves a completed achievement alone.
    EXPECT_TRUE(AM::evaluate(*AM::getAchievementFromID(0)));
    EXPECT_TRUE(AM::IsAchievementCompleted(0));
    EXPECT_TRUE(rule.flags & AM::RULE_SATISFIED);
    EXPECT_FALSE(AM::hasNewCompletedAchievements());
    // The rule holds, but achievement 0 was already marked by evaluate. It therefore never enters
    // the queue, which matters to a caller that expects a pop-up.
    AM::checkAchievement(0);
    EXPECT_FALSE(AM::hasNewCompletedAchievements());
    AM::checkAchievement(1);
    EXPECT_EQ(AM::getAchievementFromID(1), AM::popCompletedAchievement());
    EXPECT_EQ(nullptr, AM::popCompletedAchievement());
}

TEST_F(AchievementManagerTest, QueueCompletionAndRestoringASave)
{
    // Achievement 0 has a rule, while 1 and 2, added below, have none. Index 3 is then the first
    // outside the table.
    MissionTableBuilder b = goodTable();
    b.achievement(0, {}, 0, 0);
    b.achievement(0, {}, 0, 0);
    ASSERT_TRUE(loadTable(b));

    // Completing by hand queues once: a completed one is not queued again
    // (its pop-up would show twice); outside the table is ignored.
    AM::completeAchievement(1);
    AM::completeAchievement(1);
    AM::completeAchievement(3);
    AM::completeAchievement(-1);
    EXPECT_EQ((std::vector<AM::Achievement*>{AM::getAchievementFromID(1)}), drainQueue());
    AM::completeAchievement(1);
    EXPECT_FALSE(AM::hasNewCompletedAchievements()) << "completed earlier, already shown";
    // The next not completed, in table order.
    AM::setNextAchievementAsCompleted();
    EXPECT_TRUE(AM::IsAchievementCompleted(0));
    // Achievement 1 was completed by hand above, so the search passes over it and lands on 2.
    AM::setNextAchievementAsCompleted();
    EXPECT_TRUE(AM::IsAchievementCompleted(2));
    // Nothing is left to complete, so this third call must add nothing; two entries are expected
    // after it.
    AM::setNextAchievementAsCompleted();
    const std::vector<AM::Achievement*> queued = drainQueue();
    ASSERT_EQ(2u, queued.size());
    EXPECT_EQ(AM::getAchievementFromID(0), queued[0]);
    EXPECT_EQ(AM::getAchievementFromID(2), queued[1]);

    // reset clears flags and queue.
    AM::completeAchievement(1);
    // Also drops the entry queued just above, which was never popped.
    AM::reset();
    EXPECT_EQ(0, AM::GetNumAchievementCompleted());
    EXPECT_FALSE(AM::hasNewCompletedAchievements());
    EXPECT_FALSE(AM::getAchievementRuleFromID(0)->flags & AM::RULE_SATISFIED);

    // A saved game: 12 cars stolen complete achievement 0 through the
    // rules, achievement 2 is listed, indices past the table are skipped; no
    // pop-up follows.
    const std::int32_t statIndex[] = {20, 49, -1, 7};
    // Paired with statIndex by position: 12 goes to statistic 20 and 900 to statistic 7, while the
    // two 5s belong to 49 and -1 and are dropped. An entry outside the table must not stop the
    // ones after it.
    const std::int32_t statValue[] = {12, 5, 5, 900};
    const std::int32_t done[] = {2, 17};
    AM::restoreSaved(statIndex, statValue, 4, done, 2);
    EXPECT_EQ(12, stat(20));
    EXPECT_EQ(900, stat(7));
    EXPECT_TRUE(AM::getAchievementRuleFromID(0)->flags & AM::RULE_SATISFIED);
    EXPECT_TRUE(AM::IsAchievementCompleted(0));
    // It has no rules and is not in the saved list. An empty rule list must not count as met when
    // the rules are evaluated, or this one would complete by itself.
    EXPECT_FALSE(AM::IsAchievementCompleted(1));
    EXPECT_TRUE(AM::IsAchievementCompleted(2));
    EXPECT_FALSE(AM::hasNewCompletedAchievements());
}

TEST_F(AchievementManagerTest, FormatStringByDisplayType)
{
    struct Case
    {
        int displayType;
        int value;
        const char* text;
    };
    // 3725 seconds are 1 * 3600 + 2 * 60 + 5, hence 01:02:05. The hours are not cut to two digits:
    // 360000 / 3600 gives 100. Type 9 is no known display type and must leave the buffer as it
    // was.
    const Case cases[] = {
        {AM::DISPLAY_DURATION, 3725, "01:02:05"},
        {AM::DISPLAY_DURATION, 0, "00:00:00"},
        {AM::DISPLAY_DURATION, 360000, "100:00:00"},
        {AM::DISPLAY_PERCENT, 45, "45%"},
        {AM::DISPLAY_AMOUNT, 1234567, "1,234,567"},
        {AM::DISPLAY_CASH, 2500, "$2,500"},
        {9, 12, "unchanged"},
    };
    for (const Case& c : cases)
    {
        AM::Stat s;
        s.displayType = c.displayType;
        s.value = c.value;
        // Filled beforehand so that a call which writes nothing can be told from one that writes
        // an empty string.
        char buffer[32] = "unchanged";
        // The buffer itself comes back, which lets a caller use the call directly as a text
        // argument.
        EXPECT_EQ(buffer, s.formatString(buffer, sizeof buffer));
        EXPECT_STREQ(c.text, buffer) << c.displayType << " " << c.value;
    }
    // A short buffer is cut, never overrun.
    AM::Stat s;
    s.displayType = AM::DISPLAY_DURATION;
    s.value = 3725;
    // Room for three characters and the closing zero, so 01:02:05 ends after "01:".
    char small[4];
    s.formatString(small, sizeof small);
    EXPECT_STREQ("01:", small);
}

} // namespace
