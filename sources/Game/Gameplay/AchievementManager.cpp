/*
 * Loads the rules, achievements and statistics, keeps the counters and completes achievements as
 * the counters change. The tables refer to each other by index; load fills them, and init must
 * follow to build the reverse links from statistic to rules and from rule to achievements. A hook
 * changes a statistic, then updateStat, updateRule and checkAchievement follow those links, and a
 * newly completed achievement is flagged and queued until it is popped. Satisfied rules and
 * completed achievements keep their flags when a counter falls again, until reset or a new load.
 */
#include "Gameplay/AchievementManager.h"

#include "Core/Application.h"
#include "Core/BufferStream.h"
#include "Core/DataStream.h"
#include "Core/Logs.h"
#include "Core/StringManager.h"
#include "World/Character.h"

#include <cstdio>
#include <cstring>

AchievementManager AchievementManager::s_achievementManager;
AchievementManager::AchievementRule* AchievementManager::s_rules = nullptr;
int AchievementManager::s_ruleCount = 0;
AchievementManager::Achievement* AchievementManager::s_achievements = nullptr;
int AchievementManager::s_achievementCount = 0;
AchievementManager::Stat* AchievementManager::s_stats = nullptr;
int AchievementManager::s_statCount = 0;
// Holds plain pointers into s_achievements and owns nothing, so it must be emptied whenever that
// array is freed.
std::list<AchievementManager::Achievement*> AchievementManager::s_completedAchievements;

namespace
{

// Statistics the hooks write.
enum
{
    // These numbers are positions in the loaded statistics table, so they must match the order of
    // the data. The highest is 48, just below MIN_STATS; a higher index needs MIN_STATS raised
    // with it.
    STAT_NPC_DEATHS = 0,
    STAT_CIVILIAN_DEATHS = 1,
    STAT_GUARD_DEATHS = 2,
    STAT_POLICE_DEATHS = 3,
    STAT_PLAYER_DEATHS = 4,
    STAT_HEALTH_PACKS = 5,
    STAT_ARMOR = 6,
    STAT_CASH_EARNED = 7,
    STAT_MISSION_CASH = 8,
    STAT_DROPPED_CASH = 9,
    STAT_CASH_SPENT = 10,
    STAT_VEHICLES_DESTROYED = 11,
    STAT_REPAIRS = 12,
    STAT_TOP_SPEED = 13,
    STAT_LONGEST_DRIFT = 14,
    STAT_LONGEST_JUMP = 15,
    STAT_KM_DRIVEN = 16,
    STAT_LARGEST_DAMAGE = 17,
    STAT_DEAREST_REPAIR = 18,
    STAT_PEDS_RUN_OVER = 19,
    STAT_CARS_STOLEN = 20,
    STAT_STARS_ESCAPED = 21,
    STAT_ARRESTS = 22,
    STAT_CHAPTERS = 23,
    STAT_WANTED_LEVEL = 25,
    // The statistics named BITS are masks changed through updateMaskStat or clearMaskStat, not
    // amounts; adding to them would corrupt the set bits.
    STAT_WEAPON_BITS = 27,
    STAT_STOLEN_CAR_BITS = 28,
    STAT_WEAPON_SHOP_BITS = 36,
    STAT_CAR_RENTAL_BITS = 37,
    STAT_HEALTH_PACK_BITS = 38,
    STAT_ARMOR_BITS = 39,
    STAT_JUMP_BITS = 40,
    STAT_DRIFTS = 42,
    STAT_TAXI_MISSIONS = 45,
    STAT_AMBULANCE_MISSIONS = 46,
    STAT_DELIVERY_MISSIONS = 47,
    STAT_MISSIONS = 48
};

// Field bytes of each record after its length.
const int kRuleFields = 3 * 4;
const int kStatFields = 3 * 4;
// Covers category, rule count and the two text ids. The rule indices come on top: an achievement
// with 3 rules stores the length 16 + 12 = 28.
const int kAchievementFixedFields = 4 * 4;

void refuseAchievements(const char* why)
{
    char line[160];
    std::snprintf(line, sizeof line, "AchievementManager: ./Achievements.gmap refused: %s", why);
    Logs::error(line);
}

// A record's stored length must be exactly its fields: the reader walks
// fields, not lengths, so any other length means the fields are misread.
bool achievementLengthFits(DataStream& in, int fieldBytes) { return in.ReadInt() == fieldBytes; }

} // namespace

// ---- Stat ----

char* AchievementManager::Stat::formatString(char* buffer, int capacity) const
{
    // Without room for even the terminator nothing is written.
    if (!buffer || capacity <= 0)
        return buffer;
    switch (displayType)
    {
    case DISPLAY_AMOUNT:
    case DISPLAY_CASH:
    {
        // Before start-up made the text packs' manager the amount reads as
        // in English, as formatAmount does without a language.
        static StringManager s_plain;
        Application* app = Application::GetInstance();
        StringManager* strings = app ? app->getStringManager() : nullptr;
        if (!strings)
            strings = &s_plain;
        // The text goes through "%s" so that a percent sign in it is not taken as a format, and so
        // that it is cut to the capacity.
        std::snprintf(buffer, static_cast<std::size_t>(capacity), "%s",
                      strings->formatAmount(value, true, displayType == DISPLAY_CASH));
        break;
    }
    case DISPLAY_PERCENT:
        std::snprintf(buffer, static_cast<std::size_t>(capacity), "%i%%", value);
        break;
    case DISPLAY_DURATION:
        // 3725 seconds give 01:02:05: 3725 / 3600 is 1, 62 % 60 is 2 and 3725 % 60 is 5. The hours
        // are not wrapped at a day.
        std::snprintf(buffer, static_cast<std::size_t>(capacity), "%02i:%02i:%02i", value / 3600, (value / 60) % 60,
                      value % 60);
        break;
    default:
        break;
    }
    return buffer;
}

// ---- Tables ----

bool AchievementManager::load(const char* path)
{
    ResStream file(path, 1);
    if (!file.IsLoaded())
    {
        char line[160];
        std::snprintf(line, sizeof line, "AchievementManager: cannot read %s", path ? path : "(null)");
        Logs::error(line);
        // The tables of an earlier load are dropped too, so a failed load leaves no old data
        // behind.
        clear();
        return false;
    }
    return load(file);
}

// Clearing first frees the previous tables before readTables overwrites their pointers. Clearing
// after a failure frees what was read up to the bad record, so callers see either complete tables
// or empty ones. The links are not built here; init does that.
bool AchievementManager::load(Stream& file)
{
    clear();
    if (readTables(file))
        return true;
    clear();
    return false;
}

// Reads in stored order and stops at the first mismatch, leaving partly filled tables for load to
// clear. It must not be called over existing tables, since it assigns the array pointers without
// freeing them.
bool AchievementManager::readTables(Stream& file)
{
    DataStream in(file, DataStream::BIG);

    // Rules: length, type, stat, value.
    const int ruleCount = in.ReadInt();
    // Dividing the remaining bytes avoids the overflow that multiplying an untested count could
    // cause. A rule takes 4 + 12 = 16 bytes, so 40 remaining bytes allow at most 2 rules. This
    // test comes before the allocation, so a corrupt count cannot ask for a huge array.
    if (ruleCount < 0 || ruleCount > in.Remaining() / (4 + kRuleFields))
    {
        refuseAchievements("rule count beyond the data");
        return false;
    }
    s_rules = new AchievementRule[ruleCount ? ruleCount : 1];
    s_ruleCount = ruleCount;
    for (int i = 0; i < ruleCount; ++i)
    {
        if (!achievementLengthFits(in, kRuleFields))
        {
            refuseAchievements("a rule's length is not its fields");
            return false;
        }
        AchievementRule& r = s_rules[i];
        r.type = in.ReadInt();
        r.stat = in.ReadInt();
        r.value = in.ReadInt();
    }

    // Achievements: length, category, n, n rule indices, description, title.
    const int achievementCount = in.ReadInt();
    // Uses the smallest possible record, 4 + 16 = 20 bytes without rules; the indices are checked
    // per achievement below.
    if (achievementCount < 0 || achievementCount > in.Remaining() / (4 + kAchievementFixedFields))
    {
        refuseAchievements("achievement count beyond the data");
        return false;
    }
    s_achievements = new Achievement[achievementCount ? achievementCount : 1];
    s_achievementCount = achievementCount;
    for (int i = 0; i < achievementCount; ++i)
    {
        Achievement& a = s_achievements[i];
        const int length = in.ReadInt();
        a.category = in.ReadInt();
        const int n = in.ReadInt();
        // The indices and the two text ids must still be in the data.
        if (n < 0 || n > (in.Remaining() - 8) / 4)
        {
            refuseAchievements("an achievement's rule count beyond the data");
            return false;
        }
        // Since n is already bounded by the data, 4 * n cannot overflow here.
        if (length != kAchievementFixedFields + 4 * n)
        {
            refuseAchievements("an achievement's length is not its fields");
            return false;
        }
        a.ruleCount = n;
        // Owned by the achievement, whose destructor frees it, also when a later index is refused
        // halfway through.
        a.rules = new std::int32_t[n ? n : 1];
        for (int k = 0; k < n; ++k)
        {
            const int r = in.ReadInt();
            // The rules were read first, so their count is known and the index can be checked at
            // once.
            if (r < 0 || r >= ruleCount)
            {
                refuseAchievements("an achievement names a rule outside the table");
                return false;
            }
            a.rules[k] = r;
        }
        a.descriptionTextId = in.ReadInt();
        a.titleTextId = in.ReadInt();
    }

    // Statistics: length, flags, display type, label.
    const int statCount = in.ReadInt();
    if (statCount < 0 || statCount > in.Remaining() / (4 + kStatFields))
    {
        refuseAchievements("statistic count beyond the data");
        return false;
    }
    // Refusing a short table here means that the fixed indices of the hooks exist after every
    // successful load.
    if (statCount < MIN_STATS)
    {
        char why[96];
        std::snprintf(why, sizeof why, "%d statistics, the game counts %d", statCount, static_cast<int>(MIN_STATS));
        refuseAchievements(why);
        return false;
    }
    s_stats = new Stat[statCount];
    s_statCount = statCount;
    for (int i = 0; i < statCount; ++i)
    {
        if (!achievementLengthFits(in, kStatFields))
        {
            refuseAchievements("a statistic's length is not its fields");
            return false;
        }
        // The record carries no counter: value keeps its default of 0 until a hook or restoreSaved
        // changes it.
        Stat& s = s_stats[i];
        s.flags = in.ReadInt();
        s.displayType = in.ReadInt();
        s.labelTextId = in.ReadInt();
    }

    // The statistics come last, so the rules' indices are checked now.
    for (int i = 0; i < ruleCount; ++i)
    {
        if (s_rules[i].stat < 0 || s_rules[i].stat >= statCount)
        {
            refuseAchievements("a rule tests a statistic outside the table");
            return false;
        }
    }
    // Surplus bytes do not fail the load, as the three tables are complete by now.
    if (in.Remaining() > 0)
        Logs::warning("AchievementManager: bytes after the statistics of "
                      "./Achievements.gmap ignored");
    return true;
}

// Turns the forward indices round. With rule 4 testing statistic 7, s_stats[7].rules gains 4; with
// achievement 2 using rule 4, s_rules[4].achievements gains 2. The old lists are emptied first, so
// a second call does not double the links. Until this has run after a load, changing a statistic
// reaches no rule.
void AchievementManager::init()
{
    for (int i = 0; i < s_statCount; ++i)
        s_stats[i].rules.clear();
    for (int i = 0; i < s_ruleCount; ++i)
        s_rules[i].achievements.clear();
    // load checked every index; a table built by hand is checked here too.
    for (int i = 0; i < s_ruleCount; ++i)
    {
        const int stat = s_rules[i].stat;
        if (stat >= 0 && stat < s_statCount)
            s_stats[stat].rules.push_back(i);
    }
    for (int i = 0; i < s_achievementCount; ++i)
    {
        const Achievement& a = s_achievements[i];
        for (int k = 0; k < a.ruleCount; ++k)
        {
            const int r = a.rules[k];
            // An achievement that names the same rule twice is entered twice; after the first
            // visit completes it, checkAchievement skips the second.
            if (r >= 0 && r < s_ruleCount)
                s_rules[r].achievements.push_back(i);
        }
    }
}

// The queue goes first because it points into the achievements freed below. Pointers obtained
// earlier from the getters or from popCompletedAchievement are invalid afterwards. With the counts
// at 0 the getters return null, so hooks called before the next load do nothing.
void AchievementManager::clear()
{
    s_completedAchievements.clear();
    delete[] s_rules;
    s_rules = nullptr;
    s_ruleCount = 0;
    delete[] s_achievements;
    s_achievements = nullptr;
    s_achievementCount = 0;
    delete[] s_stats;
    s_stats = nullptr;
    s_statCount = 0;
}

// Starts progress afresh but keeps the tables and the links, so init need not run again. The rule
// flags have to go along with the values: a rule left satisfied would count as held with its
// counter at 0.
void AchievementManager::reset()
{
    for (int i = 0; i < s_statCount; ++i)
        s_stats[i].value = 0;
    for (int i = 0; i < s_ruleCount; ++i)
        s_rules[i].flags &= ~RULE_SATISFIED;
    for (int i = 0; i < s_achievementCount; ++i)
        s_achievements[i].flags &= ~ACHIEVEMENT_COMPLETED;
    s_completedAchievements.clear();
}

// Changes just the two counters. Rules are not evaluated again, and those already satisfied stay
// so.
void AchievementManager::resetNumMissionStat()
{
    if (Stat* s = getStatFromID(STAT_CHAPTERS))
        s->value = 0;
    if (Stat* s = getStatFromID(STAT_MISSIONS))
        s->value = 0;
}

// Returns null for an index outside the table, negative ones included; callers rely on that
// instead of checking the range themselves.
AchievementManager::Achievement* AchievementManager::getAchievementFromID(int i)
{
    return i >= 0 && i < s_achievementCount ? &s_achievements[i] : nullptr;
}

AchievementManager::AchievementRule* AchievementManager::getAchievementRuleFromID(int i)
{
    return i >= 0 && i < s_ruleCount ? &s_rules[i] : nullptr;
}

AchievementManager::Stat* AchievementManager::getStatFromID(int i)
{
    return i >= 0 && i < s_statCount ? &s_stats[i] : nullptr;
}

bool AchievementManager::IsAchievementCompleted(int i)
{
    const Achievement* a = getAchievementFromID(i);
    return a && (a->flags & ACHIEVEMENT_COMPLETED) != 0;
}

int AchievementManager::GetNumAchievementCompleted()
{
    int n = 0;
    for (int i = 0; i < s_achievementCount; ++i)
        if (s_achievements[i].flags & ACHIEVEMENT_COMPLETED)
            ++n;
    return n;
}

// Takes the oldest entry, or returns null when none waits. The achievement still belongs to the
// table, so the caller must not delete it.
AchievementManager::Achievement* AchievementManager::popCompletedAchievement()
{
    if (s_completedAchievements.empty())
        return nullptr;
    Achievement* a = s_completedAchievements.front();
    s_completedAchievements.pop_front();
    return a;
}

// Neither sets the completed flag nor looks for duplicates; completeAchievement and
// checkAchievement test and set the flag before they call it.
void AchievementManager::addCompletedAchievement(Achievement* a)
{
    if (a)
        s_completedAchievements.push_back(a);
}

// Completes without testing the rules, which is how saved achievements come back even when their
// counters do not prove them.
void AchievementManager::completeAchievement(int i)
{
    Achievement* a = getAchievementFromID(i);
    // One completed already was announced already: its pop-up shows once.
    if (!a || (a->flags & ACHIEVEMENT_COMPLETED))
        return;
    a->flags |= ACHIEVEMENT_COMPLETED;
    addCompletedAchievement(a);
}

// Picks the lowest index not yet completed, and does nothing when there is none left.
void AchievementManager::setNextAchievementAsCompleted()
{
    for (int i = 0; i < s_achievementCount; ++i)
    {
        if (!(s_achievements[i].flags & ACHIEVEMENT_COMPLETED))
        {
            completeAchievement(i);
            return;
        }
    }
}

void AchievementManager::restoreSaved(const std::int32_t* statIndices, const std::int32_t* statValues, int statCount,
                                      const std::int32_t* achievements, int achievementCount)
{
    // A null array ends the loop at once, so either half of the saved data may be missing. Unknown
    // indices are skipped. Statistics not listed keep their present value, as nothing is reset
    // here.
    for (int k = 0; statIndices && statValues && k < statCount; ++k)
    {
        Stat* s = getStatFromID(statIndices[k]);
        if (!s)
            continue;
        s->value = statValues[k];
        updateStat(statIndices[k]);
    }
    for (int k = 0; achievements && k < achievementCount; ++k)
        completeAchievement(achievements[k]);
    // Also drops entries that were waiting before the call.
    s_completedAchievements.clear();
}

// ---- Evaluation ----

bool AchievementManager::holds(const AchievementRule& rule)
{
    const Stat* stat = getStatFromID(rule.stat);
    if (!stat)
        return false;
    const std::int32_t s = stat->value;
    const std::int32_t v = rule.value;
    // For RULE_BITS every bit of v must be set in s, and further bits do not matter: with v = 6, s
    // = 14 holds, while s = 10 does not because 10 & 6 is 2. A value of 0 holds for any s. An
    // unknown type does not hold, so its achievement cannot complete through its rules.
    switch (rule.type)
    {
    case RULE_EQUAL:
        return s == v;
    case RULE_GREATER:
        return s > v;
    case RULE_GREATER_EQUAL:
        return s >= v;
    case RULE_LESS:
        return s < v;
    case RULE_LESS_EQUAL:
        return s <= v;
    case RULE_BITS:
        return (s & v) == v;
    default:
        return false;
    }
}

// The flag makes a success permanent: a rule asking for a wanted level of at least 3 stays
// satisfied after the level drops to 0. Rules of one achievement can therefore be met at different
// times.
bool AchievementManager::evaluateRule(AchievementRule& rule)
{
    if (rule.flags & RULE_SATISFIED)
        return true;
    if (!holds(rule))
        return false;
    rule.flags |= RULE_SATISFIED;
    return true;
}

// Stops at the first rule that fails, so later rules are neither tested nor flagged by this walk.
// An achievement without rules passes, yet it stands in no rule's list, so a changing statistic
// does not reach it.
bool AchievementManager::allRulesHold(Achievement& a)
{
    for (int k = 0; k < a.ruleCount; ++k)
    {
        AchievementRule* r = getAchievementRuleFromID(a.rules[k]);
        if (!r || !evaluateRule(*r))
            return false;
    }
    return true;
}

// Sets the flag without queueing, so no pop-up follows; checkAchievement is the variant that
// queues.
bool AchievementManager::evaluate(Achievement& achievement)
{
    if (!allRulesHold(achievement))
        return false;
    achievement.flags |= ACHIEVEMENT_COMPLETED;
    return true;
}

// The completed test keeps an achievement from entering the queue again when its counters go on
// changing.
void AchievementManager::checkAchievement(int i)
{
    Achievement* a = getAchievementFromID(i);
    if (!a || (a->flags & ACHIEVEMENT_COMPLETED))
        return;
    if (!allRulesHold(*a))
        return;
    a->flags |= ACHIEVEMENT_COMPLETED;
    addCompletedAchievement(a);
}

// A rule satisfied earlier still passes, so its achievements are checked on each later change of
// the statistic too.
void AchievementManager::updateRule(int i)
{
    AchievementRule* rule = getAchievementRuleFromID(i);
    if (!rule || !evaluateRule(*rule))
        return;
    for (unsigned k = 0; k < rule->achievements.size(); ++k)
        checkAchievement(rule->achievements[k]);
}

// Whoever writes a statistic's value calls this afterwards so that the rules see the new number.
void AchievementManager::updateStat(int n)
{
    const Stat* stat = getStatFromID(n);
    if (!stat)
        return;
    for (unsigned k = 0; k < stat->rules.size(); ++k)
        updateRule(stat->rules[k]);
}

// A negative amount subtracts.
void AchievementManager::incrementStat(int n, int amount)
{
    Stat* s = getStatFromID(n);
    if (!s)
        return;
    // Counters wrap as the int32 they are stored in, never as undefined
    // arithmetic.
    s->value = static_cast<std::int32_t>(static_cast<std::uint32_t>(s->value) + static_cast<std::uint32_t>(amount));
    updateStat(n);
}

// Keeps a record value: an equal or smaller one changes nothing and skips the evaluation. Since
// the counters start at 0, a negative value is not recorded on a fresh table.
void AchievementManager::setMaxStat(int n, int value)
{
    Stat* s = getStatFromID(n);
    if (!s || value <= s->value)
        return;
    s->value = value;
    updateStat(n);
}

void AchievementManager::updateMaskStat(int n, int bit)
{
    Stat* s = getStatFromID(n);
    if (!s)
        return;
    // Bit 3 adds 8 to an empty mask. The shift is done unsigned so that bit 31 is well defined. An
    // index outside 0 to 31 leaves the mask alone, though the rules are still evaluated.
    if (bit >= 0 && bit < 32)
        s->value = static_cast<std::int32_t>(static_cast<std::uint32_t>(s->value) | (1u << bit));
    updateStat(n);
}

// Removes the bit from the counter, but a rule that has already held with it remains satisfied.
void AchievementManager::clearMaskStat(int n, int bit)
{
    Stat* s = getStatFromID(n);
    if (!s)
        return;
    if (bit >= 0 && bit < 32)
        s->value = static_cast<std::int32_t>(static_cast<std::uint32_t>(s->value) & ~(1u << bit));
    updateStat(n);
}

// ---- Hooks ----

void AchievementManager::recordDeath(const Character* character)
{
    if (!character)
        return;
    recordDeath(character->isPlayer(), character->getAIKind(), character->isPolice());
}

void AchievementManager::recordDeath(bool player, int aiKind, bool police)
{
    // The player's death returns early, so it does not count among the NPC deaths.
    if (player)
    {
        incrementStat(STAT_PLAYER_DEATHS, 1);
        return;
    }
    // Kinds 5 and 6 say nothing about the side the character was on, so the police flag decides
    // between the two counters. A kind without a case, such as 4, adds to the NPC total alone.
    switch (aiKind)
    {
    case 0:
    case 1:
        incrementStat(STAT_CIVILIAN_DEATHS, 1);
        break;
    case 2:
        incrementStat(STAT_GUARD_DEATHS, 1);
        break;
    case 3:
        incrementStat(STAT_POLICE_DEATHS, 1);
        break;
    case 5:
    case 6:
        incrementStat(police ? STAT_POLICE_DEATHS : STAT_GUARD_DEATHS, 1);
        break;
    default:
        break;
    }
    incrementStat(STAT_NPC_DEATHS, 1);
}

// The item id serves as the bit number: pack 5 sets the value 32. Taking it again raises the count
// but leaves the mask as it is, so the mask tells which packs were found. Ids from 32 up are
// counted without a bit.
void AchievementManager::recordHealthPack(int itemId)
{
    incrementStat(STAT_HEALTH_PACKS, 1);
    updateMaskStat(STAT_HEALTH_PACK_BITS, itemId);
}

void AchievementManager::recordArmor(int itemId)
{
    incrementStat(STAT_ARMOR, 1);
    updateMaskStat(STAT_ARMOR_BITS, itemId);
}

// Cash goes into the common total and into its source. From zero, 50 dropped and 200 from a
// mission give 250 earned, 50 dropped and 200 mission cash.
void AchievementManager::recordDroppedCash(int amount)
{
    incrementStat(STAT_CASH_EARNED, amount);
    incrementStat(STAT_DROPPED_CASH, amount);
}

void AchievementManager::recordMissionCash(int amount)
{
    incrementStat(STAT_CASH_EARNED, amount);
    incrementStat(STAT_MISSION_CASH, amount);
}

void AchievementManager::recordCashSpent(int amount) { incrementStat(STAT_CASH_SPENT, amount); }

void AchievementManager::recordDestroyedVehicle(const Vehicle*) { incrementStat(STAT_VEHICLES_DESTROYED, 1); }

// Repairs of 300 and then 120 leave a count of 2 and a dearest repair of 300.
void AchievementManager::recordRepair(int cost)
{
    incrementStat(STAT_REPAIRS, 1);
    setMaxStat(STAT_DEAREST_REPAIR, cost);
}

void AchievementManager::recordVehicleSpeed(int kmh) { setMaxStat(STAT_TOP_SPEED, kmh); }

// The count rises for each drift, while the length is kept just when it beats the longest so far.
void AchievementManager::recordDrift(int length)
{
    setMaxStat(STAT_LONGEST_DRIFT, length);
    incrementStat(STAT_DRIFTS, 1);
}

void AchievementManager::recordJump(int length) { setMaxStat(STAT_LONGEST_JUMP, length); }

void AchievementManager::recordKmDriven() { incrementStat(STAT_KM_DRIVEN, 1); }

void AchievementManager::recordDamage(int amount) { setMaxStat(STAT_LARGEST_DAMAGE, amount); }

void AchievementManager::recordRanOverPed() { incrementStat(STAT_PEDS_RUN_OVER, 1); }

// The mask gathers distinct vehicle ids below 32, whereas the count includes repeats.
void AchievementManager::recordCarStolen(int vehicleId)
{
    incrementStat(STAT_CARS_STOLEN, 1);
    updateMaskStat(STAT_STOLEN_CAR_BITS, vehicleId);
}

void AchievementManager::recordBadgesEscaped(int n) { incrementStat(STAT_STARS_ESCAPED, n); }

void AchievementManager::recordNbArrests() { incrementStat(STAT_ARRESTS, 1); }

void AchievementManager::recordEndChapter() { incrementStat(STAT_CHAPTERS, 1); }

// The level is assigned rather than added or kept as a maximum, because it can fall as well as
// rise; rules then see the present level.
void AchievementManager::recordWantedLevel(int level)
{
    Stat* s = getStatFromID(STAT_WANTED_LEVEL);
    if (!s)
        return;
    s->value = level;
    updateStat(STAT_WANTED_LEVEL);
}

// The mask follows what is unlocked at present: locking type 2 takes away the value 4 and
// unlocking it puts it back.
void AchievementManager::recordWeapon(int type, bool locked)
{
    if (locked)
        clearMaskStat(STAT_WEAPON_BITS, type);
    else
        updateMaskStat(STAT_WEAPON_BITS, type);
}

// A repeated call for the same shop changes nothing, so the mask shows which shops were used and
// not how often.
void AchievementManager::recordShopWeapon(int shopId) { updateMaskStat(STAT_WEAPON_SHOP_BITS, shopId); }

void AchievementManager::recordShopCarRental(int shopId) { updateMaskStat(STAT_CAR_RENTAL_BITS, shopId); }

void AchievementManager::recordOnJump(int jumpIndex) { updateMaskStat(STAT_JUMP_BITS, jumpIndex); }

void AchievementManager::recordTaxiSideMission() { incrementStat(STAT_TAXI_MISSIONS, 1); }

void AchievementManager::recordAmbulanceSideMission() { incrementStat(STAT_AMBULANCE_MISSIONS, 1); }

void AchievementManager::recordDeliverySideMission() { incrementStat(STAT_DELIVERY_MISSIONS, 1); }

// This counter is one of the two that resetNumMissionStat sets back to 0; the chapter count is the
// other.
void AchievementManager::recordMissionEnded() { incrementStat(STAT_MISSIONS, 1); }
