#include "citygen/CityScripts.h"

#include "scriptasm/ScriptAsm.h"
#include "texts/TextTable.h"

namespace citygen
{

// Compiled in from demo/opening.txt and demo/patrols.txt by the build.
extern const char* const kCityScriptText;
extern const char* const kCityPatrolsText;

namespace
{

// The story's lines (opening.txt) before the patrols'.
int storyLineCount()
{
    int lines = 1;
    for (const char* c = kCityScriptText; *c; ++c)
        lines += *c == '\n';
    return lines;
}

} // namespace

const std::string& cityScriptText()
{
    static const std::string text = std::string(kCityScriptText) + "\n" + kCityPatrolsText;
    return text;
}

int cityPatrolsScript()
{
    static const int number = [] {
        scriptasm::Assembly assembly;
        std::vector<scriptasm::LineError> errors;
        if (!scriptasm::assemble(kCityScriptText, assembly, errors))
            return -1;
        return assembly.scripts.scriptCount();
    }();
    return number;
}

content::SceneCameraDesc cityOpeningCamera()
{
    content::SceneCameraDesc c;
    c.head.type = 7;
    c.head.name = "camera_scene_01";
    c.head.flags = 0;
    c.head.list = 2;
    // Column 0 of the map's row 3 (the first street's northern sidewalk),
    // above the trees' crowns; the look-at point lies in the street's
    // middle, past the player's start at (-4200, -2600).
    c.head.position[0] = -6200;
    c.head.position[1] = -2900;
    c.head.position[2] = 700;
    c.lookAt[0] = -3400;
    c.lookAt[1] = -2400;
    c.lookAt[2] = 150;
    return c;
}

const std::vector<GameText>& cityScriptTexts()
{
    static const std::vector<GameText> texts = [] {
        std::vector<GameText> out;
        for (int id : {+OPENING_LINE_TEXT, +ARREST_LINE_TEXT, +DEATH_LINE_TEXT, +FAILED_LINE_TEXT, +DEMO_GET_IN_TEXT,
                       +DEMO_DRIVE_TEXT, +FARE_REQUEST_TEXT, +FARE_GET_IN_TEXT, +FARE_DRIVE_TEXT,
                       +CHAPTER_1_END_TEXT, +STAKEOUT_REQUEST_TEXT, +STAKEOUT_WATCH_TEXT, +STAKEOUT_WARNING_TEXT,
                       +CONTACT_CAR_REQUEST_TEXT, +CONTACT_CAR_GET_IN_TEXT, +CONTACT_CAR_DRIVE_TEXT,
                       +CONTACT_CAR_WRECKED_TEXT, +CHAPTER_2_END_TEXT, +RACE_REQUEST_TEXT, +RACE_GET_IN_TEXT,
                       +TAIL_GET_IN_TEXT, +TAIL_REQUEST_TEXT, +TAIL_FOLLOW_TEXT, +CHAPTER_3_END_TEXT,
                       +CHASE_REQUEST_TEXT, +CHASE_LOSE_TEXT, +BOMB_REQUEST_TEXT, +BOMB_DRIVE_TEXT, +BOMB_RUN_TEXT,
                       +CHAPTER_4_END_TEXT,
                       +CHAPTER_5_CARD_TEXT, +SNAPSHOT_REQUEST_TEXT,
                       +SNAPSHOT_PHOTOGRAPH_TEXT, +WITNESS_REQUEST_TEXT, +WITNESS_ESCORT_TEXT, +WITNESS_DEAD_TEXT,
                       +CHAPTER_5_END_TEXT, +DECOY_REQUEST_TEXT, +DECOY_LOSE_TEXT, +INSIDE_MEMORY_TEXT,
                       +INSIDE_CROSS_TEXT, +CHAPTER_6_END_TEXT, +LOOSE_REQUEST_TEXT, +LOOSE_KILL_TEXT,
                       +BIG_JOB_REQUEST_TEXT, +BIG_JOB_GET_IN_TEXT, +BIG_JOB_DRIVE_TEXT, +CHAPTER_7_END_TEXT})
        {
            const texttable::Row* row = texttable::gameTable().find(id);
            out.push_back({id, row ? row->text[0].c_str() : ""});
        }
        return out;
    }();
    return texts;
}

const DemoMissionPlaces& demoMissionPlaces()
{
    // The marker on the avenue just north of the first crossing (row 6),
    // four cells east of the start at (-4200, -2600); the car two cells
    // north of it, parked on the sidewalk beside the avenue's northbound
    // lane (column 7, row 8, where no tree stands), out of the traffic
    // that queued against it in the lane and walled in both its doors,
    // facing north up the avenue over the bridge; the goal on the second
    // street's middle line (between rows 14 and 15), one turn east off the
    // avenue and straight ahead of that turn, before the next crossing, its
    // reach the street's whole width: a car in either lane, after a turn as
    // wide or as tight as a hand makes it, drives through it. The car's own place is a marker the script puts it
    // back on whenever the mission starts over.
    static const DemoMissionPlaces places = {"checkpoint_tutorial_start", -2600, -1800, "car_sport_demo_01",
                                             -3400, -1000, "marker_car_sport_demo", "checkpoint_goal_demo",
                                             1000, 1600};
    return places;
}

const std::vector<StoryChapter>& storyChapters()
{
    static const std::vector<StoryChapter> chapters = {{1, {DEMO_SCRIPT, FARE_SCRIPT}},
                                                       {2, {STAKEOUT_SCRIPT, CONTACT_CAR_SCRIPT}},
                                                       {3, {RACE_SCRIPT, TAIL_SCRIPT}},
                                                       {4, {CHASE_SCRIPT, BOMB_SCRIPT}},
                                                       {5, {SNAPSHOT_SCRIPT, WITNESS_SCRIPT}},
                                                       {6, {DECOY_SCRIPT, INSIDE_SCRIPT}},
                                                       {7, {LOOSE_ENDS_SCRIPT, BIG_JOB_SCRIPT}}};
    return chapters;
}

bool writeCityScripts(const std::string& folder, std::string& error)
{
    scriptasm::Assembly assembly;
    std::vector<scriptasm::LineError> errors;
    if (!scriptasm::assemble(cityScriptText(), assembly, errors))
    {
        const int story = storyLineCount();
        error = errors[0].line <= story
                    ? "demo/opening.txt:" + std::to_string(errors[0].line) + ": " + errors[0].message
                    : "demo/patrols.txt:" + std::to_string(errors[0].line - story) + ": " + errors[0].message;
        return false;
    }
    return scriptasm::writeFiles(assembly, folder, nullptr, error);
}

} // namespace citygen
