// The demo's gameplay data beside the city, written through the content
// library's builders: the statistics and achievements ("Achievements.gmap"), the one
// story mission ("Missions.gmap") with its title bank
// ("mission_title.bsprite" and its texture "mission_title.png", a title card
// drawn here), and the text packs: every text the game and the menus show,
// in the six languages, from the game's table of texts
// (tools/texts/texts.tsv).
//
// Text ids: bits 12-15 the sheet, 0-11 the string. The statistics' labels
// are STAT_LABEL_FIRST + the statistic's index and the achievements' titles
// and descriptions ACHIEVEMENT_TEXT_FIRST + 2 × the index (+ 1), all in the
// sheet "global"; the demo mission's texts start the chapter sheet "ch2".
#pragma once

#include "content/MissionTableBuilder.h"

#include <string>
#include <vector>

namespace citygen
{

enum
{
    STAT_LABEL_FIRST = 12560,
    ACHIEVEMENT_TEXT_FIRST = 12624,
    MISSION_TEXT_FIRST = 16384,
    //! The first mission's title card in the title bank; mission k's is
    //! TITLE_ANIMATION + k.
    TITLE_ANIMATION = 0
};

//! The title bank's file name, as the mission record names it.
extern const char* const kMissionTitleBank;
//! The mission-giver icon's frame label in the mission menu.
extern const char* const kMissionGiverIcon;

//! The 49 statistics (which are listed, how each shows, its label's id) and the
//! achievements the demo can reach: cash picked up, a car stolen, 80 km/h,
//! both at once, a pedestrian run over, a kilometre driven, a mission done.
content::MissionTableBuilder cityAchievements();
//! The story missions of missions.txt: each its reward and texts, the
//! title animation and title bank.
content::MissionTableBuilder cityMissions();

//! One text of the game, with its English.
struct GameText
{
    int id;
    const char* english;
};
//! Every text of the game's table (the menus', messages, failure and
//! mission texts, tutorials, car and weapon names, the statistics' labels,
//! the achievements' and the demo mission's texts, the credits).
const std::vector<GameText>& gameTexts();
//! A text id's string in a language (0 English ... 5 Japanese) as the packs
//! hold it; empty for an id the table lacks.
std::string cityText(int id, int language);

//! The title cards, one a mission (1 to 10, its number on it): animation
//! TITLE_ANIMATION + k wipes mission k's card in from the left over five
//! steps and holds it, framed over the screen's middle (480 x 320), drawn
//! with the font file's letters. The bank and its PNG texture.
struct TitleBank
{
    std::string bank;
    std::string png;
};
bool drawTitleBank(const std::string& fontFile, int cards, TitleBank& out, std::string& error);

//! Writes "Achievements.gmap", "Missions.gmap", the title bank and its
//! texture, and the twelve text packs of each language into folder; false
//! with the reason when one cannot be drawn or written.
bool writeMissionFiles(const std::string& folder, std::string& error);

} // namespace citygen
