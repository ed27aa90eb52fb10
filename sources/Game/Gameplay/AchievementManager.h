// The achievements and the statistics they test: the tables of
// "./Achievements.gmap", the player's counters the game's hooks change, the
// rules that compare a counter with a value, and the queue of achievements
// newly completed that the running game shows one at a time.
//
// All state is class-static; callers go through the one instance
// AchievementManager::s_achievementManager. The hooks address statistics by
// fixed index, so a table of fewer than MIN_STATS statistics is refused.
#pragma once

#include "core/array.h"

#include <cstdint>
#include <list>

class Character;
class Stream;
class Vehicle;

class AchievementManager
{
public:
    enum
    {
        //! A rule that has held once counts as satisfied from then on.
        RULE_SATISFIED = 2,
        //! An achievement completed.
        ACHIEVEMENT_COMPLETED = 2,
        //! The statistics the hooks write lie below this index.
        MIN_STATS = 49
    };

    // Comparison types of a rule: statistic s against the rule's value v.
    enum
    {
        RULE_EQUAL = 1,
        RULE_GREATER = 2,
        RULE_GREATER_EQUAL = 3,
        RULE_LESS = 4,
        RULE_LESS_EQUAL = 5,
        RULE_BITS = 8
    };

    // Display types of a statistic.
    enum
    {
        DISPLAY_AMOUNT = 0,
        DISPLAY_CASH = 1,
        DISPLAY_PERCENT = 2,
        DISPLAY_DURATION = 3
    };

    struct AchievementRule
    {
        std::int32_t type = 0;
        std::int32_t stat = 0;
        std::int32_t value = 0;
        std::int32_t flags = 0;
        //! The achievements using this rule (one entry per use), built by init.
        duz::core::array<std::int32_t> achievements;
    };

    struct Achievement
    {
        Achievement() = default;
        ~Achievement() { delete[] rules; }
        Achievement(const Achievement&) = delete;
        Achievement& operator=(const Achievement&) = delete;

        std::int32_t category = 0;
        std::int32_t ruleCount = 0;
        std::int32_t* rules = nullptr;
        std::int32_t descriptionTextId = 0;
        std::int32_t titleTextId = 0;
        std::int32_t flags = 0;
    };

    struct Stat
    {
        std::int32_t flags = 0;
        std::int32_t displayType = 0;
        std::int32_t labelTextId = 0;
        std::int32_t value = 0;
        //! The rules testing this statistic, built by init.
        duz::core::array<std::int32_t> rules;

        int getValue() const { return value; }
        //! The value for display into buffer (capacity bytes, terminated);
        //! an unknown display type leaves the buffer as it was. Returns it.
        char* formatString(char* buffer, int capacity) const;
    };

    static AchievementManager s_achievementManager;
    static AchievementManager* setup() { return &s_achievementManager; }

    // Tables and queue.
    //! Reads the three tables; false, with a log line and empty tables, for
    //! a file that cannot be read or whose counts, indices or lengths do not
    //! fit its bytes and its tables.
    static bool load(const char* path);
    static bool load(Stream& file);
    //! Links statistics to their rules and rules to their achievements.
    static void init();
    static void clear();
    static void reset();
    static void resetNumMissionStat();

    static Achievement* getAchievementFromID(int i);
    static AchievementRule* getAchievementRuleFromID(int i);
    static Stat* getStatFromID(int i);
    static int getAchievementCount() { return s_achievementCount; }
    static int getRuleCount() { return s_ruleCount; }
    static int getStatCount() { return s_statCount; }

    static bool IsAchievementCompleted(int i);
    static int GetNumAchievementCompleted();

    static bool hasNewCompletedAchievements() { return !s_completedAchievements.empty(); }
    static Achievement* popCompletedAchievement();
    static void addCompletedAchievement(Achievement* a);
    //! Marks achievement i completed and queues it for its pop-up; one
    //! completed already is neither marked nor queued again.
    static void completeAchievement(int i);
    static void setNextAchievementAsCompleted();
    static void updateProgressStat() {}

    //! A saved game: each (index, value) statistic below the count set and
    //! re-evaluated, each listed achievement completed, then the queue
    //! emptied so loading shows no pop-up.
    static void restoreSaved(const std::int32_t* statIndices, const std::int32_t* statValues, int statCount,
                             const std::int32_t* achievements, int achievementCount);

    // Evaluation.
    static void updateStat(int n);
    static void updateRule(int i);
    static bool evaluateRule(AchievementRule& rule);
    static bool evaluate(Achievement& achievement);
    static void checkAchievement(int i);
    static void incrementStat(int n, int amount);
    static void setMaxStat(int n, int value);
    static void updateMaskStat(int n, int bit);

    // Hooks.
    static void recordDeath(const Character* character);
    //! The same by what the hook reads of the character.
    static void recordDeath(bool player, int aiKind, bool police);
    static void recordHealthPack(int itemId);
    static void recordArmor(int itemId);
    static void recordDroppedCash(int amount);
    static void recordMissionCash(int amount);
    static void recordCashSpent(int amount);
    static void recordDestroyedVehicle(const Vehicle* vehicle);
    static void recordRepair(int cost);
    static void recordVehicleSpeed(int kmh);
    static void recordDrift(int length);
    static void recordJump(int length);
    static void recordKmDriven();
    static void recordDamage(int amount);
    static void recordRanOverPed();
    static void recordCarStolen(int vehicleId);
    static void recordBadgesEscaped(int n);
    static void recordNbArrests();
    static void recordEndChapter();
    static void recordWantedLevel(int level);
    static void recordWeapon(int type, bool locked);
    static void recordShopWeapon(int shopId);
    static void recordShopCarRental(int shopId);
    static void recordOnJump(int jumpIndex);
    static void recordTaxiSideMission();
    static void recordAmbulanceSideMission();
    static void recordDeliverySideMission();
    static void recordMissionEnded();

private:
    static bool holds(const AchievementRule& rule);
    //! The walk over an achievement's rules: true when every one holds.
    static bool allRulesHold(Achievement& a);
    static void clearMaskStat(int n, int bit);
    static bool readTables(Stream& file);

    static AchievementRule* s_rules;
    static int s_ruleCount;
    static Achievement* s_achievements;
    static int s_achievementCount;
    static Stat* s_stats;
    static int s_statCount;
    static std::list<Achievement*> s_completedAchievements;
};
