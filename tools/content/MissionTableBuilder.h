// Builds the mission-side data tables for the demo, tests and fuzz seeds:
// "./Achievements.gmap" (rules, achievements, statistics) and
// "./Missions.gmap" (the story missions), big-endian ints, each record
// prefixed by its byte length.
//
//     MissionTableBuilder b;
//     b.standardStats();                         // 49 statistics
//     int r = b.rule(3, 20, 10);                 // cars stolen >= 10
//     b.achievement(0, {r}, 100, 101);
//     put("./Achievements.gmap", b.achievements());
//
// It writes through DataTableWriter and shares nothing with the reader; the
// lie setters make the faults a reader must refuse.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace content
{

class MissionTableBuilder
{
public:
    struct Rule
    {
        std::int32_t type, stat, value;
    };
    struct Achievement
    {
        std::int32_t category;
        std::vector<std::int32_t> rules;
        std::int32_t descriptionTextId, titleTextId;
    };
    struct Stat
    {
        std::int32_t flags, displayType, labelTextId;
    };

    //! Appends a rule; returns its index.
    int rule(std::int32_t type, std::int32_t stat, std::int32_t value);
    //! Appends an achievement; returns its index.
    int achievement(std::int32_t category, const std::vector<std::int32_t>& rules, std::int32_t description = 0,
                    std::int32_t title = 0);
    //! Appends a statistic; returns its index.
    int stat(std::int32_t flags, std::int32_t displayType, std::int32_t label = 0);
    //! Appends listed amounts until the table holds n statistics.
    void standardStats(int n = 49);

    std::vector<Rule> rules;
    std::vector<Achievement> achievementList;
    std::vector<Stat> stats;

    // Lies, each -1 for none: a count written in place of the true one, and
    // a record length written in place of the true one.
    std::int32_t ruleCountLie = -1, achievementCountLie = -1, statCountLie = -1;
    bool negativeRuleCount = false;
    std::int32_t ruleLengthLie = -1, achievementLengthLie = -1, statLengthLie = -1;
    //! Bytes after the tables.
    std::string trailing;

    //! The whole file.
    std::string achievements() const;

    // ---- "./Missions.gmap" ----
    struct MissionRecord
    {
        std::int32_t titleAnimation = 0, cashReward = 0, endMessageTextId = -1;
        std::string giverIconLabel;
        std::int32_t nameTextId = -1, locationTextId = -1;
        std::string titleSpriteBank;
        std::int32_t objectiveTextId = -1, typeTextId = -1;
        //! Bytes after the nine fields, inside the record.
        std::string trailing;
        //! A record length written in place of the true one (any value,
        //! negative ones included).
        bool lengthLied = false;
        std::int32_t lengthLie = 0;
        //! A length written in place of the true one for the title bank's
        //! name, the name's bytes following as they are.
        bool bankNameLengthLied = false;
        std::int32_t bankNameLengthLie = 0;
    };
    //! Appends a mission; returns its index.
    int mission(const MissionRecord& record);
    std::vector<MissionRecord> missionList;
    //! A count written in place of the true one (any value; unset: none).
    bool missionCountLied = false;
    std::int32_t missionCountLie = 0;
    //! Bytes after the last record.
    std::string missionTrailing;

    //! The whole missions file.
    std::string missions() const;
};

} // namespace content
