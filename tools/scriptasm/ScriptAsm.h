// The mission data as text, and back. A text holds, one a line:
//
//   # a comment, to the line's end (outside quotes)
//   script [N]              opens the next script (N, when given, must be its
//                           number: scripts are numbered in file order)
//   SayLine 0 1 16400       a command of the open script: its name and its
//                           arguments in the order of its layout, integers
//                           (decimal or 0x hex) and names (a bare word, or
//                           "quoted" with \" and \\ for names with spaces)
//   mission title=0 cash=500 endMessage=-1 giver=contact name=16384
//           location=-1 bank=./mission_title.bsprite objective=-1 type=-1
//                           a story mission ("Missions.gmap"; keys left out
//                           keep their defaults: 0 for title and cash, -1
//                           for the texts, "" for the names)
//   rule type=3 stat=20 value=10
//   achievement category=0 rules=0,1 description=12624 title=12625
//   stat flags=1 display=0 label=12560
//                           the achievements' three tables
//                           ("Achievements.gmap"), each numbered from 0 in
//                           the text's order
//
// assemble turns a text into the content library's builders (ScriptBuilder,
// MissionTableBuilder), noting every faulty line by its number; the files
// are the builders' bytes. The listings read a file back through the game's
// own readers (ScriptManager::loadScripts with Script::peekCommand, Mission,
// AchievementManager) and print it as such a text, so that a listing
// assembles into the same bytes.
#pragma once

#include "content/MissionTableBuilder.h"
#include "content/ScriptBuilder.h"

#include <string>
#include <vector>

namespace scriptasm
{

//! One faulty line: its number (from 1) and what is wrong with it.
struct LineError
{
    int line;
    std::string message;
};

struct Assembly
{
    content::ScriptBuilder scripts;
    content::MissionTableBuilder tables;
    bool hasScripts = false;
    bool hasMissions = false;
    bool hasAchievements = false;
};

//! Assembles the text; false with every faulty line in errors (in line
//! order) when any is.
bool assemble(const std::string& text, Assembly& out, std::vector<LineError>& errors);

//! The file names, as the game opens them from its resource folder.
extern const char* const kScriptsFile;
extern const char* const kMissionsFile;
extern const char* const kAchievementsFile;

//! Writes the files the text gave (scripts, missions, achievements) into
//! folder; the names written go to written. False, with the reason, when one
//! cannot be written.
bool writeFiles(const Assembly& assembly, const std::string& folder, std::vector<std::string>* written,
                std::string& error);

//! The kind of a data file by its name ("Missions.gmap",
//! "Achievements.gmap", anything else scripts).
enum FileKind
{
    SCRIPTS,
    MISSIONS,
    ACHIEVEMENTS
};
FileKind kindOfFile(const std::string& path);

//! A file's bytes as text; false, with the reader's reason, when the game
//! would refuse them.
bool listScripts(const std::string& bytes, std::string& text, std::string& error);
bool listMissions(const std::string& bytes, std::string& text, std::string& error);
bool listAchievements(const std::string& bytes, std::string& text, std::string& error);
//! Reads the file and lists it by its kind.
bool listFile(const std::string& path, std::string& text, std::string& error);

//! A name as the text writes it: bare when it can be, else quoted.
std::string quoteName(const std::string& name);

} // namespace scriptasm
