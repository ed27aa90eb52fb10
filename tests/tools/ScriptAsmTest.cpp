// The script assembler: texts assemble into the builders' bytes, listings
// read files back through the game's readers into texts that assemble into
// the same bytes, and faulty lines are reported by their numbers.
#include "Gameplay/AchievementManager.h"
#include "Gameplay/ScriptCommand.h"
#include "Gameplay/ScriptManager.h"
#include "scriptasm/ScriptAsm.h"
#include "support/MissionTableBuilder.h"
#include "support/ScriptBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using scriptasm::Assembly;
using scriptasm::LineError;
using testsupport::ScriptBuilder;

namespace
{

// Runs the script assembler in both directions. Texts are assembled into an Assembly, whose bytes
// are compared with those of builders filled by hand, and the list functions turn such bytes back
// into text that is assembled again or compared as it stands. Two helpers serve the tests, one for
// texts that must assemble and one for texts that must be refused. Listing goes through the game's
// own managers, which hold global state, so both are emptied after each test.
class ScriptAsm : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // GoogleTest calls this even when an ASSERT has ended the test early, so a manager or
        // table left behind there cannot reach the next test.
        ScriptManager::tearDown();
        AchievementManager::clear();
    }

    static Assembly assembled(const std::string& text)
    {
        Assembly a;
        std::vector<LineError> errors;
        const bool ok = scriptasm::assemble(text, a, errors);
        // A failed EXPECT does not leave the function, so the caller still gets whatever was
        // assembled. The vector is checked for being empty before errors[0] is read.
        EXPECT_TRUE(ok) << (errors.empty() ? "" : "line " + std::to_string(errors[0].line) + ": " + errors[0].message);
        return a;
    }
    static std::vector<LineError> errorsOf(const std::string& text)
    {
        Assembly a;
        std::vector<LineError> errors;
        // Prints the text itself, because an unexpected success has no error message to show.
        EXPECT_FALSE(scriptasm::assemble(text, a, errors)) << text;
        return errors;
    }
};

// Statistics enough for the achievements' loader.
std::string statLines()
{
    std::string s;
    // For i = 5 the line is flags=1 display=1 label=12565. Each label is different, so a round
    // trip that swaps or loses entries changes the bytes.
    for (int i = 0; i < AchievementManager::MIN_STATS; ++i)
        s += "stat flags=" + std::to_string(i % 2) + " display=" + std::to_string(i % 4) +
             " label=" + std::to_string(12560 + i) + "\n";
    return s;
}

} // namespace

TEST_F(ScriptAsm, EveryCommandAssemblesAsTheBuilderWritesItAndListsBackToTheSameBytes)
{
    // Every named opcode with arguments of its layout: integers of every
    // sign and size, names bare, with blanks, quotes and a hash.
    const char* const names[] = {"Player", "car taxi #2", "say \"hi\"", "back\\slash", "x=1"};
    // The fourth value is the smallest 32-bit integer, written as a difference because 2147483648
    // itself does not fit an int.
    const std::int32_t values[] = {0, -5, 2147483647, -2147483647 - 1, 4133};
    std::string text = "# every command\nscript 0\n";
    ScriptBuilder expected;
    expected.script();
    // k counts arguments over all commands and is not reset between them, so the five values and
    // names rotate: three integers starting at k = 4 are 4133, 0 and -5.
    int commands = 0, k = 0;
    for (int op = 0; op < scriptop::Count; ++op)
    {
        const char* name = ScriptBuilder::name(op);
        // Opcodes the builder has no name for are passed over; the count of 97 checked after the
        // loop fails if this starts to skip more of them.
        if (!name)
            continue;
        ++commands;
        std::string line = std::string("  ") + name;
        std::vector<ScriptBuilder::Arg> args;
        for (const char* c = ScriptBuilder::layout(op); *c; ++c, ++k)
        {
            if (*c == 'I')
            {
                args.emplace_back(values[k % 5]);
                line += " " + std::to_string(values[k % 5]);
            }
            else
            {
                args.emplace_back(names[k % 5]);
                // A name such as car taxi #2 has to come back quoted, or its blank would split it
                // into two arguments and its hash would start a comment.
                line += " " + scriptasm::quoteName(names[k % 5]);
            }
        }
        // The comment at the end puts a hash outside quotes on every line, which must be cut off
        // while a quoted one stays.
        text += line + "   # op " + std::to_string(op) + "\n";
        expected.command(name, args);
        // Reached only while opcode 57 has a name, since unnamed ones have already left this turn
        // of the loop.
        if (op == 57)
        {
            // A second script in the middle, empty, then the rest in a third.
            text += "script\nscript 2\n";
            // Two calls for the two header lines: the one without a number becomes script 1, and
            // the one that says 2 must agree with its position.
            expected.script().script();
        }
    }
    ASSERT_EQ(97, commands);
    ASSERT_TRUE(expected.ok()) << expected.error();
    const Assembly a = assembled(text);
    EXPECT_TRUE(a.hasScripts);
    EXPECT_FALSE(a.hasMissions);
    EXPECT_FALSE(a.hasAchievements);
    EXPECT_EQ(expected.file(), a.scripts.file());

    std::string listing, error;
    ASSERT_TRUE(scriptasm::listScripts(a.scripts.file(), listing, error)) << error;
    // Bytes are compared, not texts: a listing has its own indentation and no comments, so it may
    // differ from the source and still mean the same.
    EXPECT_EQ(a.scripts.file(), assembled(listing).scripts.file()) << listing;
    // The empty script must keep its header, or the scripts after it would move down by one
    // number.
    EXPECT_NE(std::string::npos, listing.find("script 1\nscript 2\n")) << listing;
    EXPECT_NE(std::string::npos, listing.find("SayLine ")) << listing;
    EXPECT_EQ(nullptr, ScriptManager::getExistingInstance()) << "the listing leaves no manager behind";
}

TEST_F(ScriptAsm, ListingShowsWhatTheGameKeeps)
{
    // The loader drops entries without layout and keeps at most the count;
    // the listing shows the script as the game will run it.
    ScriptBuilder b;
    // Opcode 40 is given by number and leaves no line in the listing, and neither do the xyz bytes
    // added after SetMe. FadeIn's 0x7fff is listed in decimal.
    b.script().command("AutoStart").command(40, {1, 2, 3}).command("Wait", {250});
    b.script().command("SetMe", {"Me"}).trailing("xyz").command("FadeIn", {0x7fff});
    std::string listing, error;
    ASSERT_TRUE(scriptasm::listScripts(b.file(), listing, error)) << error;
    EXPECT_EQ("script 0\n    AutoStart\n    Wait 250\nscript 1\n    SetMe Me\n    FadeIn 32767\n", listing);

    // Files the game refuses list nothing.
    ScriptBuilder lying;
    lying.script().command("Wait", {1}).lengthLie(1000);
    for (const std::string& bytes : {lying.file(), b.cut(9), std::string()})
    {
        // Preset so that an untouched output can be told from an emptied one: a refused file must
        // leave the caller's string as it was.
        listing = "kept";
        EXPECT_FALSE(scriptasm::listScripts(bytes, listing, error));
        EXPECT_EQ("kept", listing);
        EXPECT_FALSE(error.empty());
    }
}

TEST_F(ScriptAsm, MissionsAndAchievementsRoundTrip)
{
    // Keys are named, so the second mission can give its giver alone. An achievement's rules are
    // positions in the order of the rule lines, so 0,1 means the rules of type 3 and type 5.
    const std::string text = "mission title=2 cash=500 endMessage=16390 giver=contact name=16384 location=16385 "
                             "bank=./mission_title.bsprite objective=16386 type=16387\n"
                             "mission giver=\"the boss\"   # the rest as by default\n"
                             "rule type=3 stat=20 value=10\nrule type=5 stat=0 value=-1\n"
                             "achievement category=1 rules=0,1 description=12624 title=12625\n"
                             "achievement rules=\n" +
                             statLines();
    const Assembly a = assembled(text);
    EXPECT_FALSE(a.hasScripts);
    ASSERT_TRUE(a.hasMissions);
    ASSERT_TRUE(a.hasAchievements);
    testsupport::MissionTableBuilder expected;
    testsupport::MissionTableBuilder::MissionRecord m;
    m.titleAnimation = 2;
    m.cashReward = 500;
    m.endMessageTextId = 16390;
    m.giverIconLabel = "contact";
    m.nameTextId = 16384;
    m.locationTextId = 16385;
    m.titleSpriteBank = "./mission_title.bsprite";
    m.objectiveTextId = 16386;
    m.typeTextId = 16387;
    expected.mission(m);
    // Only the giver is set here, so the byte comparison also ties the assembler's defaults to
    // those of the builder's record.
    testsupport::MissionTableBuilder::MissionRecord byDefault;
    byDefault.giverIconLabel = "the boss";
    expected.mission(byDefault);
    EXPECT_EQ(expected.missions(), a.tables.missions());
    EXPECT_EQ(2u, a.tables.rules.size());
    ASSERT_EQ(2u, a.tables.achievementList.size());
    EXPECT_EQ((std::vector<std::int32_t>{0, 1}), a.tables.achievementList[0].rules);
    // Nothing after rules= is an empty list, not a fault.
    EXPECT_TRUE(a.tables.achievementList[1].rules.empty());

    std::string missions, achievements, error;
    ASSERT_TRUE(scriptasm::listMissions(a.tables.missions(), missions, error)) << error;
    ASSERT_TRUE(scriptasm::listAchievements(a.tables.achievements(), achievements, error)) << error;
    EXPECT_EQ(0, AchievementManager::getStatCount()) << "the listing leaves the tables empty";
    // The two listings are joined into one text, so the first must end its last line before the
    // second begins.
    const Assembly back = assembled(missions + achievements);
    EXPECT_EQ(a.tables.missions(), back.tables.missions()) << missions;
    EXPECT_EQ(a.tables.achievements(), back.tables.achievements()) << achievements;

    // Refused tables list nothing.
    testsupport::MissionTableBuilder bad = a.tables;
    // bad is a copy, so its counts can be falsified without changing a. It claims 1000 rules where
    // two are present.
    bad.ruleCountLie = 1000;
    EXPECT_FALSE(scriptasm::listAchievements(bad.achievements(), achievements, error));
    bad.missionCountLied = true;
    bad.missionCountLie = -1;
    EXPECT_FALSE(scriptasm::listMissions(bad.missions(), missions, error));
}

TEST_F(ScriptAsm, FaultyLinesAreReportedByTheirNumbers)
{
    struct Case
    {
        const char* text;
        // Counted from 1, with blank and comment lines included: the SayLine case has an empty
        // second line and is reported at 3.
        int line;
        // A part of the message is enough, so a case may give just its telling end, such as "not
        // 010".
        const char* message;
    };
    const Case cases[] = {
        {"script\n  Wiat 100\n", 2, "unknown command Wiat"},
        {"# no script yet\nWait 100\n", 2, "Wait outside a script"},
        {"script\n\n  SayLine 0 1\n", 3, "SayLine takes 3 arguments (integer integer integer), not 2"},
        {"script\n  AutoStart now\n", 2, "AutoStart takes 0 arguments, not 1"},
        {"script\n  Wait soon\n", 2, "argument 1 of Wait is an integer, not soon"},
        {"script\n  Wait \"100\"\n", 2, "argument 1 of Wait is an integer, not \"100\""},
        {"script\n  Wait 010\n", 2, "not 010"},
        {"script\n  Wait 4294967296\n", 2, "not 4294967296"},
        {"script\n  Wait 12ms\n", 2, "not 12ms"},
        {"script\n  SetMe \"Taxi\n", 2, "a quote is not closed"},
        {"script\n  SetMe \"Ta\x01xi\"\n", 2, "a control character (byte 1) in the line"},
        {"script 1\n", 1, "script 1 out of order: this is script 0"},
        {"script\nscript x\n", 2, "script takes at most its number"},
        {"\"Wait\" 1\n", 1, "a line starts with"},
        {"mission cash=lots\n", 1, "cash takes an integer, not lots"},
        {"mission reward=5\n", 1, "unknown key reward of mission"},
        {"mission cash=1 cash=2\n", 1, "key cash given twice"},
        {"mission 5\n", 1, "expected key=value, not 5"},
        // (the achievements' lines below come with statistics enough)
        {"rule type=1\nachievement rules=0,x\n", 2, "rules takes integers separated by commas"},
        {"rule type=1\n\nachievement rules=0,1\n", 3, "rule 1 is not among the 1 rules"},
        {"rule type=1\nachievement rules=-1\n", 2, "rule -1 is not among the 1 rules"},
        {"rule type=1\nstat flags=1\n", 2, "at least 49 statistics, 1 given"},
    };
    for (const Case& c : cases)
    {
        const std::string text = c.text;
        // The statistics go after the case's own text, so its line numbers stay the same and a
        // shortage of them adds no second error. The last case has no achievement in it and stays
        // short on purpose.
        const std::vector<LineError> errors =
            errorsOf(text.find("achievement") != std::string::npos ? text + statLines() : text);
        // Exactly one error is expected, so a fault that sets off a follow-up report fails too;
        // the second message is printed to show which.
        ASSERT_EQ(1u, errors.size()) << c.text << (errors.size() > 1 ? errors[1].message : "");
        EXPECT_EQ(c.line, errors[0].line) << c.text;
        EXPECT_NE(std::string::npos, errors[0].message.find(c.message)) << c.text << " -> " << errors[0].message;
    }

    // Every faulty line is reported, in order, and the good ones around
    // them do not hide them.
    const std::vector<LineError> several =
        errorsOf("script\n  Wait 1\n  Wiat 2\n  FadeIn\n  FadeOut 3 # fine\n  Bogus\n");
    ASSERT_EQ(3u, several.size());
    EXPECT_EQ(3, several[0].line);
    EXPECT_EQ(4, several[1].line);
    EXPECT_EQ(6, several[2].line);
}

TEST_F(ScriptAsm, TheFilesAreWrittenByKindAndListedByTheirNames)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "scriptasm_test_files";
    // The removal at the end is skipped when an ASSERT fails, so leftovers of such a run are
    // cleared first; an old Achievements.gmap would otherwise fail the check below.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const Assembly a = assembled("script\n  AutoStart\n  SetMe \"a b\"\nmission cash=5\n");
    std::vector<std::string> written;
    std::string error;
    ASSERT_TRUE(scriptasm::writeFiles(a, dir.string(), &written, error)) << error;
    // The paths are reported in the order scripts, then missions, and only for the kinds the text
    // contains.
    EXPECT_EQ((std::vector<std::string>{(dir / "allscripts.gmap").string(), (dir / "Missions.gmap").string()}), written);
    EXPECT_FALSE(std::filesystem::exists(dir / "Achievements.gmap")) << "no achievements in the text";

    std::string text;
    ASSERT_TRUE(scriptasm::listFile((dir / "allscripts.gmap").string(), text, error)) << error;
    EXPECT_EQ("script 0\n    AutoStart\n    SetMe \"a b\"\n", text);
    ASSERT_TRUE(scriptasm::listFile((dir / "Missions.gmap").string(), text, error)) << error;
    // Position 0 means the listing starts with this; title was not given and appears with its
    // default of 0.
    EXPECT_EQ(0u, text.find("mission title=0 cash=5 ")) << text;
    EXPECT_FALSE(scriptasm::listFile((dir / "none.gmap").string(), text, error));
    EXPECT_NE(std::string::npos, error.find("cannot read"));
    // The kind comes from the file's name, whatever its folder and the case of its letters.
    EXPECT_EQ(scriptasm::ACHIEVEMENTS, scriptasm::kindOfFile("/x/ACHIEVEMENTS.GMAP"));
    // Missing folders are not created, so writing fails. The list of written paths is optional and
    // may be null.
    EXPECT_FALSE(scriptasm::writeFiles(a, (dir / "missing" / "folder").string(), nullptr, error));
    std::filesystem::remove_all(dir);
}
