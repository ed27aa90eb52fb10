/*
 * Collects rows in plain lists and serialises them on demand into two separate files, one from
 * achievements() and one from missions(). The appending methods return the new row's index, which
 * is how an achievement names its rules, so rules are added first. Both writers walk the lists in
 * order and put a false count or length wherever a lie is set, while still writing the real rows.
 */
#include "content/MissionTableBuilder.h"

#include "content/DataTableWriter.h"

namespace content
{

int MissionTableBuilder::rule(std::int32_t type, std::int32_t stat, std::int32_t value)
{
    rules.push_back({type, stat, value});
    return static_cast<int>(rules.size()) - 1;
}

int MissionTableBuilder::achievement(std::int32_t category, const std::vector<std::int32_t>& ruleIndices,
                                     std::int32_t description, std::int32_t title)
{
    achievementList.push_back({category, ruleIndices, description, title});
    return static_cast<int>(achievementList.size()) - 1;
}

int MissionTableBuilder::stat(std::int32_t flags, std::int32_t displayType, std::int32_t label)
{
    stats.push_back({flags, displayType, label});
    return static_cast<int>(stats.size()) - 1;
}

// The label id follows the row's index: with 2 rows present and n = 4, the new rows get 20002 and
// 20003. A table that already holds n or more is left as it is.
void MissionTableBuilder::standardStats(int n)
{
    while (static_cast<int>(stats.size()) < n)
        stat(1, 0, 20000 + static_cast<std::int32_t>(stats.size()));
}

namespace
{

// Zero is still a lie here; a negative value asks for the true length.
void closeRecord(DataTableWriter& t, std::int32_t lie)
{
    if (lie >= 0)
        t.endRecord(lie);
    else
        t.endRecord();
}

std::int32_t countOf(std::size_t n, std::int32_t lie) { return lie >= 0 ? lie : static_cast<std::int32_t>(n); }

} // namespace

std::string MissionTableBuilder::achievements() const
{
    DataTableWriter t;
    // A negative ruleCountLie means none, so a count of -1 needs its own flag, which wins over the
    // lie.
    t.count(negativeRuleCount ? -1 : countOf(rules.size(), ruleCountLie));
    for (const Rule& r : rules)
    {
        t.beginRecord().i32(r.type).i32(r.stat).i32(r.value);
        closeRecord(t, ruleLengthLie);
    }
    t.count(countOf(achievementList.size(), achievementCountLie));
    for (const Achievement& a : achievementList)
    {
        t.beginRecord().i32(a.category).i32(static_cast<std::int32_t>(a.rules.size()));
        for (std::int32_t r : a.rules)
            t.i32(r);
        t.i32(a.descriptionTextId).i32(a.titleTextId);
        closeRecord(t, achievementLengthLie);
    }
    t.count(countOf(stats.size(), statCountLie));
    for (const Stat& s : stats)
    {
        t.beginRecord().i32(s.flags).i32(s.displayType).i32(s.labelTextId);
        closeRecord(t, statLengthLie);
    }
    t.raw(trailing);
    return t.str();
}

int MissionTableBuilder::mission(const MissionRecord& record)
{
    missionList.push_back(record);
    return static_cast<int>(missionList.size()) - 1;
}

std::string MissionTableBuilder::missions() const
{
    DataTableWriter t;
    // A flag marks this lie, so negative counts can be written too.
    t.count(missionCountLied ? missionCountLie : static_cast<std::int32_t>(missionList.size()));
    for (const MissionRecord& m : missionList)
    {
        t.beginRecord();
        t.i32(m.titleAnimation).i32(m.cashReward).i32(m.endMessageTextId);
        t.str(m.giverIconLabel);
        t.i32(m.nameTextId).i32(m.locationTextId);
        if (m.bankNameLengthLied)
            t.str(m.bankNameLengthLie, m.titleSpriteBank);
        else
            t.str(m.titleSpriteBank);
        t.i32(m.objectiveTextId).i32(m.typeTextId);
        // Added before the record closes, so that the true length counts these bytes.
        t.raw(m.trailing);
        if (m.lengthLied)
            t.endRecord(m.lengthLie);
        else
            t.endRecord();
    }
    t.raw(missionTrailing);
    return t.str();
}

} // namespace content
