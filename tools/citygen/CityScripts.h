// The test city's mission scripts: "allscripts.gmap", assembled by the
// script assembler (tools/scriptasm) from the text kept in
// tools/citygen/demo/opening.txt, which the build compiles in: the opening
// (script 0, starting by itself), the arrest, death and failed-mission
// cut-scenes (scripts 8, 9 and 10, which the failure screen starts), the
// first chapter's missions (script 1, starting by itself, then script 2),
// the second's (scripts 3 and 4), the fifth's (13 and 14), the sixth's
// (15 and 16), the seventh's (17 and 18) and empty scripts between. Also what the scripts name: the scene camera over
// the first street and the lines the speakers say.
#pragma once

#include "citygen/CityMissions.h"
#include "content/ObjectRecordWriter.h"

#include <string>
#include <vector>

namespace citygen
{

//! The scripts' text as assembled (demo/opening.txt).
const std::string& cityScriptText();

enum
{
    //! The scene camera's metatype.
    SCENE_CAMERA_METATYPE = 183,
    //! The opening's line and the cut-scenes' lines, in the sheet "ch2".
    OPENING_LINE_TEXT = 16432,
    ARREST_LINE_TEXT = 16433,
    DEATH_LINE_TEXT = 16434,
    FAILED_LINE_TEXT = 16435,
    //! The demo mission's objectives: get in the car, drive it to the
    //! checkpoint.
    DEMO_GET_IN_TEXT = 16436,
    DEMO_DRIVE_TEXT = 16437,
    //! The fare: the contact's request, its objectives (get in the taxi,
    //! drive the fare carefully) and the contact's word closing the first
    //! chapter.
    FARE_REQUEST_TEXT = 16438,
    FARE_GET_IN_TEXT = 16439,
    FARE_DRIVE_TEXT = 16440,
    CHAPTER_1_END_TEXT = 16441,
    //! The stakeout: the partner's request, the objective and the warning
    //! of a player out of the lookout's area.
    STAKEOUT_REQUEST_TEXT = 16442,
    STAKEOUT_WATCH_TEXT = 16443,
    STAKEOUT_WARNING_TEXT = 16444,
    //! The contact's car: the request, the objectives, the wreck's cause
    //! and the contact's word closing the second chapter.
    CONTACT_CAR_REQUEST_TEXT = 16446,
    CONTACT_CAR_GET_IN_TEXT = 16447,
    CONTACT_CAR_DRIVE_TEXT = 16448,
    CONTACT_CAR_WRECKED_TEXT = 16449,
    CHAPTER_2_END_TEXT = 16450,
    //! The third chapter (sheet "ch3"): the street race's challenge and
    //! objective, the tail's request and objectives, the chapter's close.
    RACE_REQUEST_TEXT = 24592,
    RACE_GET_IN_TEXT = 24593,
    TAIL_GET_IN_TEXT = 24594,
    TAIL_REQUEST_TEXT = 24595,
    TAIL_FOLLOW_TEXT = 24596,
    CHAPTER_3_END_TEXT = 24597,
    //! The fourth chapter (sheet "ch4"): the chase's warning and
    //! objective, the bomb's request and objectives, the chapter's close.
    CHASE_REQUEST_TEXT = 28680,
    CHASE_LOSE_TEXT = 28682,
    BOMB_REQUEST_TEXT = 28683,
    BOMB_DRIVE_TEXT = 28685,
    BOMB_RUN_TEXT = 28686,
    CHAPTER_4_END_TEXT = 28687,
    //! The fifth chapter's card (sheet "ch5"): the partner's word over the
    //! intro animation.
    CHAPTER_5_CARD_TEXT = 32780,
    //! The snapshot: the partner's request as he hands over
    //! the camera, and the objective.
    SNAPSHOT_REQUEST_TEXT = 32774,
    SNAPSHOT_PHOTOGRAPH_TEXT = 32775,
    //! The witness: the contact's request, the objective, the cause of a
    //! failure by the witness's death and the word closing the fifth
    //! chapter.
    WITNESS_REQUEST_TEXT = 32776,
    WITNESS_ESCORT_TEXT = 32777,
    WITNESS_DEAD_TEXT = 32778,
    CHAPTER_5_END_TEXT = 32779,
    //! The decoy (sheet "ch6m"): the contact's request and the objective.
    DECOY_REQUEST_TEXT = 36870,
    DECOY_LOSE_TEXT = 36871,
    //! Inside: the partner's memory, the objective in the jail and his
    //! word closing the sixth chapter.
    INSIDE_MEMORY_TEXT = 36872,
    INSIDE_CROSS_TEXT = 36873,
    CHAPTER_6_END_TEXT = 36874,
    //! Loose ends (sheet "ch7"): the contact's request and the objective;
    //! the big job: the partner's warning, its objectives and the
    //! contact's word closing the story.
    LOOSE_REQUEST_TEXT = 40966,
    LOOSE_KILL_TEXT = 40967,
    BIG_JOB_REQUEST_TEXT = 40968,
    BIG_JOB_GET_IN_TEXT = 40969,
    BIG_JOB_DRIVE_TEXT = 40970,
    CHAPTER_7_END_TEXT = 40971,
    //! The scripts with a role: the opening and the failure cut-scenes.
    OPENING_SCRIPT = 0,
    ARREST_SCRIPT = 8,
    DEATH_SCRIPT = 9,
    FAILED_SCRIPT = 10,
    //! The demo mission, starting by itself at a marker near the start.
    DEMO_SCRIPT = 1,
    //! The fare, opened by the demo mission's end; the first chapter's
    //! last mission.
    FARE_SCRIPT = 2,
    //! The second chapter: the stakeout, then the contact's car.
    STAKEOUT_SCRIPT = 3,
    CONTACT_CAR_SCRIPT = 4,
    //! The third chapter: the street race, then the tail.
    RACE_SCRIPT = 5,
    TAIL_SCRIPT = 6,
    //! The fourth chapter: the chase, then the bomb.
    CHASE_SCRIPT = 7,
    BOMB_SCRIPT = 11,
    //! The fifth chapter: the snapshot, then the witness.
    SNAPSHOT_SCRIPT = 13,
    WITNESS_SCRIPT = 14,
    //! The sixth chapter: the decoy, then the jail's memory.
    DECOY_SCRIPT = 15,
    INSIDE_SCRIPT = 16,
    //! The seventh chapter: loose ends, then the big job.
    LOOSE_ENDS_SCRIPT = 17,
    BIG_JOB_SCRIPT = 18
};

//! A chapter of the story: the scripts of its missions in the order the
//! story opens them (each opens the next; the last ends the chapter).
struct StoryChapter
{
    int number;
    std::vector<int> scripts;
};
const std::vector<StoryChapter>& storyChapters();

//! The demo mission's objects, placed by the city's first part: the
//! marker that starts it (a checkpoint of metatype 26, reached on foot or
//! driving), the car to get in and the checkpoint across town to drive it
//! to (metatype 23). Both checkpoints are disabled until the script shows
//! them and take any wanted level. The car's parking place is a marker of
//! its own, where the script puts the car back, stopped and mended.
struct DemoMissionPlaces
{
    const char* marker;
    float markerX, markerY;
    const char* car;
    float carX, carY; //!< facing north (+y)
    const char* carPlace;
    const char* goal;
    float goalX, goalY;
};
const DemoMissionPlaces& demoMissionPlaces();

//! "camera_scene_01": on the first street's sidewalk at its western end,
//! above the parked taxis, looking east along the street past the player's
//! start. Disabled, in list 2 (it has no model).
content::SceneCameraDesc cityOpeningCamera();

//! The speakers' lines and the objectives the scripts show.
const std::vector<GameText>& cityScriptTexts();

//! The city's patrols' script (demo/patrols.txt, after the story's
//! scripts in cityScriptText): its number, the count of the story's
//! scripts; it starts by itself and sets the downtown station's police
//! and the rough type going (CityGenerator.h, cityPoliceStations).
int cityPatrolsScript();

//! Assembles the text and writes "allscripts.gmap" into folder; false with
//! the reason (a faulty line by its number, or the write).
bool writeCityScripts(const std::string& folder, std::string& error);

} // namespace citygen
