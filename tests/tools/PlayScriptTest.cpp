// The play-through's scripts: each line kind read into its fields, faulty
// lines refused by their numbers, and the runner's timing against a host
// that records what reaches it frame by frame.
#include "Play/PlayRunner.h"
#include "Play/PlayScript.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

using playthrough::Compare;
using playthrough::Condition;
using playthrough::Line;
using playthrough::PlayHost;
using playthrough::PlayResult;
using playthrough::Script;

namespace
{

// Feeds script texts and files to the parser, then runs parsed scripts against a host that only
// keeps a log and a frame count. Time in these tests is that count: frame() raises it, and holds()
// compares it with the frame numbers a test put into the host's tables, so a test can work out
// beforehand on which frame a line ends. The runner's messages quote what the host wrote into
// `seen`, which is how the expected texts come to name a frame. Scripts meant to be valid go
// through parsed(), which reports a parse error but still returns; tests of refusals call the
// parser directly to look at its error.
Script parsed(const std::string& text)
{
    Script s;
    std::string error;
    EXPECT_TRUE(playthrough::parseScript(text.data(), text.size(), s, error)) << error;
    return s;
}

// What reaches the host, one entry an event, "|" closing each frame (its
// shot after it); conditions answer from a table by their text, and may
// turn true from a given frame on; those in unknownUntil cannot be told
// before a given frame.
class RecordingHost : public PlayHost
{
public:
    void touch(TouchPhase phase, int id, int x, int y) override
    {
        // Indexed by the phase's enum value, so the words must stand in TouchPhase's order.
        static const char* const kPhase[] = {"down", "move", "up"};
        log += std::string(kPhase[phase]) + " " + std::to_string(id) + " " + std::to_string(x) + " " +
               std::to_string(y) + ";";
    }
    void tilt(float x, float y, float z) override
    {
        char t[64];
        // %g drops trailing zeros, so a tilt of 0.5, 0, 1 is logged as "tilt 0.5 0 1;" and the
        // expected logs can be written as the script has them.
        std::snprintf(t, sizeof t, "tilt %g %g %g;", static_cast<double>(x), static_cast<double>(y),
                      static_cast<double>(z));
        log += t;
    }
    void key(bool down, int code) override
    {
        log += std::string(down ? "key down " : "key up ") + std::to_string(code) + ";";
    }
    // The order of the checks matters: the frame is counted and logged first, so even one answered
    // with Closed shows in the log; closing comes before any shot; and a frame that asks for no
    // shot returns before `undrawn` is touched.
    FrameEnd frame(const std::string& shot) override
    {
        ++frames;
        log += "|";
        // With closeAfter at 3, frames 1 to 3 are answered normally and the fourth call returns
        // Closed.
        if (frames > closeAfter)
            return Closed;
        if (shot.empty())
            return Drawn;
        // Only frames that ask for a shot use this up, so a wait before the shot does not shorten
        // the run of undrawn frames.
        if (undrawn > 0)
        {
            --undrawn;
            return NotDrawn;
        }
        // Logged before the failure is chosen, so an unwritten shot still shows that it was asked
        // for.
        log += "shot " + shot + ";";
        return shotFails ? ShotFailed : Drawn;
    }
    // Answers for the plain condition and leaves any "not" to the runner. A table entry "cutscene"
    // therefore serves both "cutscene" and "not cutscene"; an entry keyed with "not" would never
    // be found.
    playthrough::Truth holds(const Condition& c, std::string& seen) override
    {
        Condition asked = c;
        asked.negated = false;
        const std::string text = playthrough::conditionText(asked);
        auto unknown = unknownUntil.find(text);
        // Looked up before trueFrom, so a condition in both tables stays untellable until its
        // frame. With a value of 3, frames 0 to 2 cannot tell and frame 3 can.
        if (unknown != unknownUntil.end() && frames < unknown->second)
        {
            seen = "nothing at frame " + std::to_string(frames);
            return playthrough::Truth::CannotTell;
        }
        // Filled in for Yes as well as No, since a negated condition fails on a Yes and its
        // message needs this text too.
        seen = "frame " + std::to_string(frames);
        auto from = trueFrom.find(text);
        // A condition with no entry in the table is simply No at every frame, so a test lists just
        // those it wants to hold.
        return from != trueFrom.end() && frames >= from->second ? playthrough::Truth::Yes : playthrough::Truth::No;
    }
    std::string report() override { return "at frame " + std::to_string(frames); }
    // Logs the call before answering, so a refused placement shows in the log too. `seen` is set
    // even on success; only the name "nobody" is refused.
    bool place(const std::string& name, float x, float y, float heading, std::string& seen) override
    {
        char t[160];
        std::snprintf(t, sizeof t, "place %s %g %g %g;", name.c_str(), static_cast<double>(x),
                      static_cast<double>(y), static_cast<double>(heading));
        log += t;
        seen = "no object " + name;
        return name != "nobody";
    }
    // Numbers below 20 succeed and the rest are refused, which gives the tests one of each with 13
    // and 40. The call is logged either way.
    bool story(int n, std::string& seen) override
    {
        log += "story " + std::to_string(n) + ";";
        seen = "no script " + std::to_string(n);
        return n < 20;
    }
    std::string shotPath(const std::string& name) override { return "/shots/" + name + ".png"; }

    std::string log;
    // Frames asked for so far, the closing one included. It is never reset, so a second script on
    // the same host goes on from here.
    int frames = 0;
    // How many more frames asking for a shot are answered NotDrawn.
    int undrawn = 0;
    bool shotFails = false;
    // The last frame number that does not close the game; the default lies far beyond what these
    // scripts run.
    int closeAfter = 1000000;
    // Condition text without "not", as conditionText writes it, to the first frame at which it
    // holds; 0 means from the start.
    std::map<std::string, int> trueFrom;
    // Same keys as trueFrom, to the first frame at which the condition can be told.
    std::map<std::string, int> unknownUntil;
};

// "t.play" is the name the runner puts before the line number in its messages. The host is the
// caller's, so its log and count can be looked at afterwards or carried into another play.
PlayResult play(const std::string& text, RecordingHost& host)
{
    return playthrough::runScript(parsed(text), host, "t.play");
}

} // namespace

TEST(PlayScript, eachLineKindIsReadIntoItsFields)
{
    const Script s = parsed("# a comment\n"
                            "wait 12\n"
                            "touch down 3 240 160   # trailing comment\n"
                            "  touch move 3 241 161\r\n"
                            "touch up 255 0 4095\n"
                            "\n"
                            "drag 1 60 250 90 200 8\n"
                            "tilt 0.25 -1.2 1\n"
                            "key down w\n"
                            "key up 38\n"
                            "shot splash-1.b\n"
                            "until state GSMainMenu 30\n"
                            "expect not mission running\n");
    // Thirteen lines of text less the comment and the blank one leave eleven. It is an ASSERT
    // because the checks below index into the list.
    ASSERT_EQ(11u, s.lines.size());
    const Line& wait = s.lines[0];
    EXPECT_EQ(Line::Wait, wait.kind);
    EXPECT_EQ(2, wait.number);
    EXPECT_EQ(12, wait.frames);
    EXPECT_EQ("wait 12", wait.text);
    EXPECT_EQ(Line::TouchDown, s.lines[1].kind);
    EXPECT_EQ("touch down 3 240 160", s.lines[1].text) << "the comment is not the line's";
    EXPECT_EQ(3, s.lines[1].touchId);
    EXPECT_EQ(240, s.lines[1].x0);
    EXPECT_EQ(160, s.lines[1].y0);
    EXPECT_EQ(Line::TouchMove, s.lines[2].kind);
    EXPECT_EQ("touch move 3 241 161", s.lines[2].text) << "blanks and CR trimmed";
    EXPECT_EQ(Line::TouchUp, s.lines[3].kind);
    // 255 and, below, 4095 are the highest values taken; the test of faulty lines has 256 and 4096
    // refused.
    EXPECT_EQ(255, s.lines[3].touchId);
    EXPECT_EQ(4095, s.lines[3].y0);
    const Line& drag = s.lines[4];
    EXPECT_EQ(Line::Drag, drag.kind);
    EXPECT_EQ(7, drag.number) << "blank lines count";
    EXPECT_EQ(1, drag.touchId);
    EXPECT_EQ(60, drag.x0);
    EXPECT_EQ(250, drag.y0);
    EXPECT_EQ(90, drag.x1);
    EXPECT_EQ(200, drag.y1);
    EXPECT_EQ(8, drag.frames);
    EXPECT_EQ(Line::Tilt, s.lines[5].kind);
    EXPECT_FLOAT_EQ(0.25f, s.lines[5].tilt[0]);
    // -1.2 has no exact float, hence the comparison with a tolerance.
    EXPECT_FLOAT_EQ(-1.2f, s.lines[5].tilt[1]);
    EXPECT_FLOAT_EQ(1.0f, s.lines[5].tilt[2]);
    EXPECT_EQ(Line::KeyDown, s.lines[6].kind);
    EXPECT_EQ('W', s.lines[6].key) << "a letter is its capital's code";
    EXPECT_EQ(Line::KeyUp, s.lines[7].kind);
    // Digits are taken as the key code itself, unlike the single letter above.
    EXPECT_EQ(38, s.lines[7].key);
    EXPECT_EQ(Line::Shot, s.lines[8].kind);
    EXPECT_EQ("splash-1.b", s.lines[8].name);
    EXPECT_EQ(Line::Until, s.lines[9].kind);
    EXPECT_EQ(30, s.lines[9].frames);
    EXPECT_EQ(Condition::State, s.lines[9].condition.kind);
    EXPECT_EQ("GSMainMenu", s.lines[9].condition.name);
    EXPECT_EQ(Line::Expect, s.lines[10].kind);
    EXPECT_TRUE(s.lines[10].condition.negated);
    EXPECT_EQ(Condition::Mission, s.lines[10].condition.kind);
    // The phase word is kept as a number in `id`; "running" is read as 4.
    EXPECT_EQ(4, s.lines[10].condition.id);
}

TEST(PlayScript, everyConditionIsReadAndWrittenBackAsTheScriptHasIt)
{
    struct Case
    {
        // Must be spelled just as conditionText writes it, since the text is compared whole after
        // the round trip, "not" included.
        const char* text;
        Condition::Kind kind;
    } cases[] = {
        {"state none", Condition::State},
        {"mission fade_out", Condition::Mission},
        {"mission failed", Condition::Mission},
        {"objective 16436", Condition::Objective},
        {"objective -1", Condition::Objective},
        {"in_car", Condition::InCar},
        {"in_car car_sport_demo_01", Condition::InCar},
        {"near checkpoint_goal_demo 400.5", Condition::Near},
        {"cutscene", Condition::Cutscene},
        {"cash >= 100", Condition::Cash},
        {"cash != -5", Condition::Cash},
        {"stat 48 = 1", Condition::Stat},
        {"stat 3 < 2000000000", Condition::Stat},
        {"owns 1", Condition::Owns},
        {"not in_car", Condition::InCar},
        {"within -6400 -4400 6400 4400.5", Condition::Within},
        {"not within 0 0 1 1", Condition::Within},
        {"grounded car_taxi_01 2.5", Condition::Grounded},
        {"characters >= 3", Condition::Characters},
        {"cars = 0", Condition::Cars},
        {"tracked marker_demo", Condition::Tracked},
        {"mapped player", Condition::Mapped},
        {"mapped shop_weapons_01 240 0 480 320", Condition::Mapped},
        {"not mapped checkpoint_goal_demo", Condition::Mapped},
        {"target", Condition::Target},
        {"target ped_054_01", Condition::Target},
        {"not target", Condition::Target},
        {"menu OptionVolumes", Condition::Menu},
        {"menu none", Condition::Menu},
        {"option effects >= 40", Condition::Option},
        {"option language != 0", Condition::Option},
        {"option steering = 2", Condition::Option},
        {"list achievements top = 3", Condition::List},
        {"list credits frame < 70", Condition::List},
        {"list statistics drag >= 0", Condition::List},
        {"list achievements scrolls", Condition::List},
        {"not list credits scrolls", Condition::List},
        {"weapon 7", Condition::Weapon},
        {"not weapon 0", Condition::Weapon},
        {"explosion", Condition::Explosion},
        {"speed >= 15", Condition::Speed},
        {"speed < -2.5", Condition::Speed},
        {"not speed > 0", Condition::Speed},
    };
    for (const Case& c : cases)
    {
        // As an expect, and as an until whose last word is its frames (an
        // optional car name must not take them).
        const Script s = parsed(std::string("expect ") + c.text + "\nuntil " + c.text + " 7\n");
        ASSERT_EQ(2u, s.lines.size()) << c.text;
        for (const Line& line : s.lines)
        {
            EXPECT_EQ(c.kind, line.condition.kind) << c.text;
            // This compares the text rather than the fields, so a value lost or changed in reading
            // shows up as a different string without a check for each kind.
            EXPECT_EQ(c.text, playthrough::conditionText(line.condition));
        }
        // The seven must end up here and not in the condition: after "mapped shop_weapons_01 240 0
        // 480 320" it is the fifth number, after "in_car" it stands where a name could.
        EXPECT_EQ(7, s.lines[1].frames) << c.text;
    }
    // The operators the table above leaves out or spells differently. "==" is read as the same
    // Equal as "=", and the table uses the single sign because that is the form written back.
    const Script ops = parsed("expect cash < 1\nexpect cash <= 1\nexpect cash > 1\nexpect cash == 1\n");
    EXPECT_EQ(Compare::Less, ops.lines[0].condition.op);
    EXPECT_EQ(Compare::LessOrEqual, ops.lines[1].condition.op);
    EXPECT_EQ(Compare::Greater, ops.lines[2].condition.op);
    EXPECT_EQ(Compare::Equal, ops.lines[3].condition.op);

    // within's corners in either order make the same rectangle.
    const Script area = parsed("expect within 10 -5 -10 5\n");
    // Smaller x, smaller y, larger x, larger y. From 10 -5 -10 5 the x values 10 and -10 change
    // places, while the y values -5 and 5 already stand in order.
    const float want[4] = {-10, -5, 10, 5};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(want[i], area.lines[0].condition.area[i]) << i;
    // So do mapped's; without one it has none.
    const Script mapped = parsed("expect mapped player 10 -5 -10 5\nuntil mapped player 7\n");
    EXPECT_TRUE(mapped.lines[0].condition.hasArea);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(want[i], mapped.lines[0].condition.area[i]) << i;
    // One number after the name is the until's frames, not the start of a rectangle, so the area
    // stays unset and 7 is the limit.
    EXPECT_FALSE(mapped.lines[1].condition.hasArea);
    EXPECT_EQ(7, mapped.lines[1].frames);
}

TEST(PlayScript, aFaultyLineIsRefusedByItsNumberAndWhy)
{
    struct Case
    {
        const char* line;
        // A piece of the message, searched for anywhere in it, so the rest of the wording may
        // change without touching the table.
        const char* why;
    } cases[] = {
        {"jump 3", "unknown command: jump"},
        {"wait", "missing frames"},
        {"wait -1", "frames -1 is out of 0..1000000"},
        {"wait 1000001", "out of"},
        {"wait 3x", "not a whole number"},
        {"wait 99999999999999999999", "not a whole number"},
        {"wait 3 4", "unexpected word: 4"},
        {"touch left 0 1 1", "not a touch phase"},
        {"touch down 256 1 1", "touch id 256"},
        {"touch down 0 1", "missing y"},
        {"touch down 0 4096 1", "x 4096"},
        {"drag 0 1 1 2 2 0", "steps 0"},
        {"tilt 0 nan 1", "not a number"},
        {"tilt 0 1.3 1", "out of range"},
        {"key press W", "not a key phase"},
        {"key down 256", "key code 256"},
        {"key down WW", "not a whole number"},
        {"shot ../up", "starts with '.'"},
        {"shot a/b", "a character other than"},
        {"shot", "missing shot name"},
        {"expect", "missing condition"},
        {"expect not", "missing condition"},
        {"expect weather sunny", "unknown condition: weather"},
        {"expect mission flying", "not a mission phase"},
        {"expect cash ~ 1", "not a comparison"},
        {"expect stat 48 =", "missing statistic value"},
        {"expect near goal -1", "negative"},
        {"expect owns 256", "weapon type 256"},
        {"expect cutscene now", "unexpected word: now"},
        {"expect within 0 0 1", "missing y1"},
        {"expect within 0 0 1 inf", "not a number"},
        {"expect grounded car -0.5", "negative"},
        {"expect grounded car", "missing distance"},
        {"expect characters 3", "not a comparison"},
        {"expect cars >= -1", "count -1 is out of"},
        {"expect tracked", "missing object name"},
        {"expect tracked a b", "unexpected word: b"},
        {"expect mapped", "missing object name"},
        {"expect mapped player 0 0 480", "missing y1"},
        {"until mapped player 0 0 480 7", "missing y1"},
        {"expect target a b", "unexpected word: b"},
        {"expect menu", "missing menu screen name"},
        {"expect option brightness = 1", "not an option"},
        {"expect option effects 50", "not a comparison"},
        {"expect list cars top = 1", "not an information list"},
        {"expect list credits bottom = 1", "not a list field"},
        {"expect list credits top", "missing comparison"},
        {"expect list credits scrolls 1", "unexpected word: 1"},
        {"expect weapon", "missing weapon type"},
        {"expect weapon 256", "weapon type 256"},
        {"expect explosion now", "unexpected word: now"},
        {"expect speed 15", "not a comparison"},
        {"expect speed >= fast", "speed is not a number"},
        {"expect speed >", "missing speed"},
        {"report now", "unexpected word: now"},
        {"place car_a 100 200", "missing heading"},
        {"place car_a 100 north 90", "y is not a number"},
        {"place car_a 1 2 400", "heading 400 is out of range"},
        {"place car/x 1 2 3", "has a character other than"},
        {"story", "missing script"},
        {"story thirteen", "script is not a whole number"},
        {"story -1", "script -1 is out of"},
        {"story 13 14", "unexpected word: 14"},
        {"until cutscene", "until needs a condition and the most frames"},
        {"until mission running soon", "not a whole number"},
        {"until state GSSplash 2 3", "unexpected word: 2"},
    };
    for (const Case& c : cases)
    {
        // The faulty line is the third, after a good line and a blank and before another good
        // line. A parser that skipped blanks in its count would say 2, and one that blamed the
        // line it stopped after would say 4.
        const std::string text = std::string("wait 1\n\n") + c.line + "\nwait 2\n";
        Script s;
        std::string error;
        EXPECT_FALSE(playthrough::parseScript(text.data(), text.size(), s, error)) << c.line;
        // A find at position 0 means the message begins with the line number.
        EXPECT_EQ(0u, error.find("line 3: ")) << c.line << " -> " << error;
        EXPECT_NE(std::string::npos, error.find(c.why)) << c.line << " -> " << error;
    }
    // A NUL inside a line, and a file past the size limit.
    const std::string nul("wait 1\nwait\0 2\n", 15);
    Script s;
    std::string error;
    // The string was built with its length given, 7 bytes for the first line and 8 for the second
    // with its NUL; from a bare literal it would have ended at the NUL and the fault would be
    // gone.
    EXPECT_FALSE(playthrough::parseScript(nul.data(), nul.size(), s, error));
    EXPECT_EQ("line 2: a NUL byte", error);
    // One byte over the limit, and nothing but blank lines, so size is the only reason left to
    // refuse it.
    const std::string huge(playthrough::kMaxScriptBytes + 1, '\n');
    EXPECT_FALSE(playthrough::parseScript(huge.data(), huge.size(), s, error));
    EXPECT_NE(std::string::npos, error.find("larger than"));
}

TEST(PlayScript, aFileIsReadWholeAndAMissingOneSaysSo)
{
    testsupport::TempDir dir;
    const std::string path = dir.path() + "/a.play";
    // The unnamed stream is closed at the end of the statement, so the text is on disk before the
    // script is read.
    std::ofstream(path) << "wait 2\nshot a\n";
    Script s;
    std::string error;
    ASSERT_TRUE(playthrough::readScriptFile(path, s, error)) << error;
    EXPECT_EQ(2u, s.lines.size());
    EXPECT_FALSE(playthrough::readScriptFile(dir.path() + "/none.play", s, error));
    EXPECT_NE(std::string::npos, error.find("cannot open")) << error;
}

TEST(PlayScript, anIncludedFilesLinesTakeTheIncludesPlaceAndFailUnderTheirOwnName)
{
    testsupport::TempDir dir;
    // An ofstream does not create folders, so this has to come before the files inside it are
    // written.
    std::filesystem::create_directories(dir.path() + "/steps");
    std::ofstream(dir.path() + "/main.play") << "wait 1\ninclude steps/open.play\nshot end\ninclude steps/more.play\n";
    // Relative to the including file's folder, not the outermost's; one
    // file included twice (not a cycle).
    std::ofstream(dir.path() + "/steps/open.play") << "# the opening\nwait 2\ninclude more.play\nexpect cutscene\n";
    std::ofstream(dir.path() + "/steps/more.play") << "wait 3\n";
    Script s;
    std::string error;
    ASSERT_TRUE(playthrough::readScriptFile(dir.path() + "/main.play", s, error)) << error;
    std::vector<std::string> seen;
    for (const Line& line : s.lines)
        seen.push_back(line.file + ":" + std::to_string(line.number) + " " + line.text);
    EXPECT_EQ((std::vector<std::string>{"main.play:1 wait 1", "steps/open.play:2 wait 2", "steps/more.play:1 wait 3",
                                        "steps/open.play:4 expect cutscene", "main.play:3 shot end",
                                        "steps/more.play:1 wait 3"}),
              seen);
    // A line of the included file fails under its file's name.
    RecordingHost host;
    // The host's tables are empty, so "cutscene" is No. The waits before it take 1 + 2 + 3 frames,
    // hence frame 6 in the message, and the line's own file is named instead of the "main.play"
    // passed here.
    const PlayResult r = playthrough::runScript(s, host, "main.play");
    EXPECT_FALSE(r.passed);
    EXPECT_EQ("steps/open.play:4: expect cutscene: found frame 6", r.message);
}

TEST(PlayScript, anIncludeThatIsMissingOrIncludesItselfIsRefusedWithFileAndLine)
{
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir.path() + "/steps");
    const auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(dir.path() + "/" + name) << text;
    };
    write("missing.play", "wait 1\ninclude steps/none.play\n");
    write("self.play", "include self.play\n");
    write("a.play", "wait 1\ninclude steps/b.play\n");
    write("steps/b.play", "wait 1\n\ninclude ../a.play\n");
    // This file is fine in itself; the fault is in the one it includes, and the error must name
    // that one.
    write("faulty.play", "include steps/faulty.play\n");
    write("steps/faulty.play", "wait 1\njump 2\n");
    write("folder.play", "include steps\n");
    write("bare.play", "include\n");
    write("two.play", "include a.play b.play\n");
    // Includes within includes 17 deep; and a fan-out (20 includes of 20
    // includes of 1,000 lines) past the limit on lines.
    for (int i = 0; i < 17; ++i)
        write("deep" + std::to_string(i) + ".play", "include deep" + std::to_string(i + 1) + ".play\n");
    // The last file of the chain exists, so the depth is what gets refused and not a missing file.
    // deep0 to deep16 each include the next, which makes 17 levels; 16 are allowed, so the include
    // in deep16.play fails.
    write("deep17.play", "wait 1\n");
    std::string fan, wide, lines;
    for (int i = 0; i < 20; ++i)
    {
        // Each wide.play comes to 20 x 1,000 = 20,000 lines, so ten of them reach exactly 200,000
        // and the eleventh include goes over. That is why the expected error names fan.play:11.
        fan += "include wide.play\n";
        wide += "include lines.play\n";
    }
    for (int i = 0; i < 1000; ++i)
        lines += "wait 1\n";
    write("fan.play", fan);
    write("wide.play", wide);
    write("lines.play", lines);
    struct Case
    {
        const char* file;
        // The beginning of the message. Where it stops at an opening bracket, the text that
        // follows is left unchecked.
        const char* error;
    } cases[] = {
        {"missing.play", "missing.play:2: include steps/none.play: there is no such file ("},
        {"self.play", "self.play:1: include self.play: the script includes itself (self.play includes self.play)"},
        {"a.play",
         "steps/b.play:3: include ../a.play: the script includes itself (a.play includes steps/b.play includes a.play)"},
        {"faulty.play", "steps/faulty.play:2: unknown command: jump"},
        {"folder.play", "folder.play:1: include steps: there is no such file ("},
        {"bare.play", "bare.play:1: missing file to include"},
        {"two.play", "two.play:1: unexpected word: b.play"},
        {"deep0.play", "deep16.play:1: include deep17.play: more than 16 includes within includes"},
        {"fan.play", "fan.play:11: the script and its includes have more than 200000 lines"},
    };
    for (const Case& c : cases)
    {
        Script s;
        std::string error;
        EXPECT_FALSE(playthrough::readScriptFile(dir.path() + "/" + c.file, s, error)) << c.file;
        EXPECT_EQ(0u, error.find(c.error)) << c.file << " -> " << error;
    }
    // A text alone has no folder to include from.
    Script s;
    std::string error;
    // 15 is the length of the text with its newline. parseScript gets only characters, without a
    // path that an include could be relative to.
    EXPECT_FALSE(playthrough::parseScript("include a.play\n", 15, s, error));
    EXPECT_EQ("line 1: include works in a script file only", error);
}

TEST(PlayRunner, inputsShareTheNextFrameAndWaitsAndDragsLetFramesPass)
{
    RecordingHost host;
    const PlayResult r = play("touch down 0 240 160\nkey down W\ntilt 0.5 0 1\nwait 1\ntouch up 0 240 160\nwait 2\n"
                              "drag 2 0 100 30 160 3\nkey up W\nwait 0\n",
                              host);
    EXPECT_TRUE(r.passed) << r.message;
    // Inputs are sent without a frame of their own, so the first three stand before one "|". The
    // drag from 0,100 to 30,160 in 3 steps moves by 10 and 20 each time; its down, three moves and
    // up each get a frame. The last key up has no frame after it, because "wait 0" asks for none.
    EXPECT_EQ("down 0 240 160;key down 87;tilt 0.5 0 1;|up 0 240 160;||"
              "down 2 0 100;|move 2 10 120;|move 2 20 140;|move 2 30 160;|up 2 30 160;|key up 87;",
              host.log);
    // 1 + 2 for the waits and 5 for the drag. The runner's own count has to agree with the host's.
    EXPECT_EQ(8, r.frames);
    EXPECT_EQ(8, host.frames);
}

TEST(PlayRunner, aShotIsTheNextDrawnFrameAndFailsWhenNoneIsDrawnOrWritten)
{
    RecordingHost host;
    host.undrawn = 2;
    PlayResult r = play("wait 1\nshot title\n", host);
    EXPECT_TRUE(r.passed) << r.message;
    // The wait takes the first frame and leaves `undrawn` at 2; the shot is then asked for three
    // times, twice in vain.
    EXPECT_EQ("||||shot title;", host.log) << "two frames not drawn, then the shot";

    RecordingHost never;
    // Well above the 10 frames the runner tries, so it must give up by itself.
    never.undrawn = 1000;
    r = play("wait 1\nshot title\n", never);
    EXPECT_FALSE(r.passed);
    EXPECT_EQ(2, r.line);
    EXPECT_EQ("t.play:2: shot title: no frame was drawn in 10 frames", r.message);

    RecordingHost unwritten;
    // The frame is drawn but its picture cannot be saved, which has a message apart from that of a
    // frame never drawn.
    unwritten.shotFails = true;
    r = play("shot title\n", unwritten);
    EXPECT_FALSE(r.passed);
    EXPECT_EQ("t.play:1: shot title: the shot could not be written", r.message);
}

TEST(PlayRunner, untilWaitsForItsConditionAndTimesOutNamingItsLine)
{
    // True from frame 5: the until stops there, not at its most.
    RecordingHost host;
    host.trueFrom["state GSMainMenu"] = 5;
    // The wait ends on frame 1 and the until lets four more pass. The expect then holds on that
    // same frame 5, as it takes no frame itself.
    PlayResult r = play("wait 1\nuntil state GSMainMenu 30\nexpect state GSMainMenu\n", host);
    EXPECT_TRUE(r.passed) << r.message;
    EXPECT_EQ(5, host.frames);
    // Already true: no frame passes.
    r = play("until state GSMainMenu 30\n", host);
    EXPECT_TRUE(r.passed);
    EXPECT_EQ(5, host.frames);
    // "not": until it stops holding.
    RecordingHost waiting;
    // Holds from the start, so "not cutscene" never becomes true and the until runs to its limit.
    waiting.trueFrom["cutscene"] = 0;
    r = play("until not cutscene 4\n", waiting);
    EXPECT_FALSE(r.passed);
    EXPECT_EQ(4, waiting.frames) << "its most, then the failure";
    EXPECT_EQ(1, r.line);
    // The frame found is 4, so the condition is still asked after the last permitted frame.
    EXPECT_EQ("t.play:1: until not cutscene 4: not within 4 frames; found frame 4", r.message);
    // Never true: exactly MAX frames pass, and the lines after it never run.
    RecordingHost late;
    late.trueFrom["mission running"] = 100;
    r = play("# start\nwait 2\nuntil mission running 10\nkey down W\n", late);
    EXPECT_FALSE(r.passed);
    EXPECT_EQ(3, r.line);
    // Two frames from the wait and ten from the until; the condition would only hold from frame
    // 100.
    EXPECT_EQ(12, late.frames);
    EXPECT_EQ(std::string::npos, late.log.find("key")) << late.log;
    EXPECT_EQ(12, r.frames);
}

TEST(PlayRunner, aFailingExpectNamesItsLineAndWhatWasFound)
{
    RecordingHost host;
    host.trueFrom["cash >= 100"] = 0;
    PlayResult r = play("expect cash >= 100\nwait 3\nexpect not cash >= 100\nwait 1\n", host);
    EXPECT_FALSE(r.passed);
    EXPECT_EQ(3, r.line);
    // The condition holds from frame 0, which passes the first expect and fails its negated form
    // three frames later.
    EXPECT_EQ("t.play:3: expect not cash >= 100: found frame 3", r.message);
    EXPECT_EQ(3, host.frames) << "nothing runs after the failure";
}

TEST(PlayRunner, aConditionThatCannotBeToldHoldsInNeitherForm)
{
    // An object that is not there: neither near it nor not near it.
    for (const char* line : {"expect not near no_such_object 100", "expect near no_such_object 100"})
    {
        RecordingHost host;
        // Keyed without "not", so the one entry covers both lines of the loop.
        host.unknownUntil["near no_such_object 100"] = 1000;
        // These scripts have no newline at the end; a last line without one is run all the same.
        const PlayResult r = play(line, host);
        EXPECT_FALSE(r.passed) << line;
        EXPECT_EQ(std::string("t.play:1: ") + line + ": cannot tell: nothing at frame 0", r.message);
    }
    // An until waits for it to become tellable, and then for it to hold;
    // never told, it fails at its most naming why.
    RecordingHost later;
    // Untellable for frames 0 to 2. At frame 3 the answer becomes No, as trueFrom has no entry, so
    // the negated condition holds at once.
    later.unknownUntil["in_car"] = 3;
    PlayResult r = play("until not in_car 10\n", later);
    EXPECT_TRUE(r.passed) << r.message;
    EXPECT_EQ(3, later.frames);
    RecordingHost never;
    never.unknownUntil["mission running"] = 1000;
    r = play("until not mission running 4\n", never);
    EXPECT_FALSE(r.passed);
    EXPECT_EQ("t.play:1: until not mission running 4: not within 4 frames; cannot tell: nothing at frame 4",
              r.message);
}

TEST(PlayRunner, theGameEndingBeforeTheScriptFailsTheLineThatWaited)
{
    RecordingHost host;
    host.closeAfter = 3;
    const PlayResult r = play("wait 2\nwait 5\nwait 1\n", host);
    EXPECT_FALSE(r.passed);
    EXPECT_EQ(2, r.line);
    EXPECT_EQ("t.play:2: wait 5: the game ended", r.message);
}

// Lines handed over one at a time, as a person types them: before each new
// line is given, what was answered so far is noted.
class TypedLines : public std::streambuf
{
public:
    // The answers are held by reference and read anew at each line, so the stream must outlive
    // this buffer.
    TypedLines(std::vector<std::string> lines, const std::ostringstream& answers)
        : m_lines(std::move(lines)), m_answers(answers)
    {
    }

    //! The answers' text as each line was about to be given.
    std::vector<std::string> seenBefore;

protected:
    // The stream calls this when it has used up the current line. Since one line is handed over at
    // a time, a reader cannot get ahead, and the copy taken here shows what had been answered by
    // then.
    int_type underflow() override
    {
        // Checked before noting the answers, so seenBefore has one entry for each line given and
        // none for the end.
        if (m_next >= m_lines.size())
            return traits_type::eof();
        seenBefore.push_back(m_answers.str());
        // Kept in a member because the stream goes on reading from this memory until the next
        // call. The added newline also means an empty line still has a character to return.
        m_current = m_lines[m_next++] + "\n";
        setg(&m_current[0], &m_current[0], &m_current[0] + m_current.size());
        // Returns the first character without moving past it, as underflow must; to_int_type keeps
        // a character with a negative value from being taken for the end.
        return traits_type::to_int_type(m_current[0]);
    }

private:
    std::vector<std::string> m_lines;
    const std::ostringstream& m_answers;
    std::size_t m_next = 0;
    std::string m_current;
};

TEST(PlayRunner, linesFromAStreamAreEachRunAndAnsweredBeforeTheNextIsRead)
{
    RecordingHost host;
    host.trueFrom["cutscene"] = 0;
    std::ostringstream out;
    TypedLines typed({"wait 2", "", "# a comment", "shot look", "report", "expect not cutscene", "wait 1 2",
                      "touch down 0 10 20", "until cars >= 1 3", "expect cutscene"},
                     out);
    std::istream in(&typed);
    const PlayResult r = playthrough::runLines(in, out, host, "stdin");
    // Ten lines give eight answers, as the blank and the comment get none but still count in the
    // numbers. "failed" is for a line that ran and did not hold, "error" for one that could not be
    // read.
    EXPECT_EQ("ok\n"
              "shot /shots/look.png\n"
              "report frame 3: at frame 3\n"
              "failed stdin:6: expect not cutscene: found frame 3\n"
              "error stdin:7: unexpected word: 2\n"
              "ok\n"
              "failed stdin:9: until cars >= 1 3: not within 3 frames; found frame 6\n"
              "ok\n",
              out.str());
    EXPECT_FALSE(r.passed) << "lines failed on the way";
    EXPECT_EQ(9, r.line) << "the last failure";
    // Two from the wait, one for the shot and three from the until; the misread "wait 1 2" lets
    // none pass.
    EXPECT_EQ(6, r.frames);
    EXPECT_EQ("|||shot look;down 0 10 20;|||", host.log) << "the play went on after each failure";
    // Each line's answer was out before the next line was read (the first
    // line is read before anything was answered; blank lines answer
    // nothing).
    ASSERT_EQ(10u, typed.seenBefore.size());
    EXPECT_EQ("", typed.seenBefore[0]);
    EXPECT_EQ("ok\n", typed.seenBefore[1]);
    // Index 5 is the sixth line, so this is the state after the report and before the failing
    // expect.
    EXPECT_EQ("ok\nshot /shots/look.png\nreport frame 3: at frame 3\n", typed.seenBefore[5]);

    // Every line held: passed; the game ending stops the reading.
    RecordingHost closing;
    closing.closeAfter = 2;
    std::istringstream lines("until not cutscene 5\nwait 1\nwait 5\nwait 1\n");
    std::ostringstream answers;
    // The until holds at once without a frame and "wait 1" takes frame 1. "wait 5" gets frame 2
    // and is told Closed on frame 3; the fourth line is left without an answer.
    const PlayResult ended = playthrough::runLines(lines, answers, closing, "stdin");
    EXPECT_EQ("ok\nok\nfailed stdin:3: wait 5: the game ended\n", answers.str());
    // Told apart from a plain failure, after which the reading would go on.
    EXPECT_TRUE(ended.ended);
    EXPECT_EQ(3, closing.frames);
    std::istringstream good("wait 1\nexpect not cutscene\n");
    std::ostringstream fine;
    RecordingHost quiet;
    EXPECT_TRUE(playthrough::runLines(good, fine, quiet, "stdin").passed) << fine.str();

    // An include runs its file's lines and answers once: ok, or its first
    // failure; one that cannot be read is an error.
    testsupport::TempDir dir;
    std::ofstream(dir.path() + "/open.play") << "wait 2\nexpect cutscene\nwait 5\n";
    RecordingHost including;
    // Typed lines have no folder of their own to start from here, so the paths are given in full.
    std::istringstream withInclude("include " + dir.path() + "/open.play\ninclude " + dir.path() +
                                   "/none.play\nwait 1\n");
    std::ostringstream said;
    EXPECT_FALSE(playthrough::runLines(withInclude, said, including, "stdin").passed);
    // Compared only as a beginning: the reason after the last colon is left out, and the "ok" of
    // the final wait follows it.
    EXPECT_EQ(0u, said.str().find("failed open.play:2: expect cutscene: found frame 2\n"
                                  "error stdin:2: cannot open " +
                                  dir.path() + "/none.play: "))
        << said.str();
    // Two frames from the included file and one from the typed wait. Had the file run on to its
    // "wait 5", there would be eight.
    EXPECT_EQ(3, including.frames) << "the include stopped at its failure; the play went on";
}

TEST(PlayRunner, aScriptsReportsAreWrittenOutAsItRuns)
{
    RecordingHost host;
    std::ostringstream reports;
    // The stream is an optional last argument; play() leaves it out, so this test calls the runner
    // itself.
    const PlayResult r = playthrough::runScript(parsed("report\nwait 4\nreport\n"), host, "t.play", &reports);
    EXPECT_TRUE(r.passed) << r.message;
    // The first report comes before any frame has passed, hence frame 0; the second follows the
    // four of the wait.
    EXPECT_EQ("report frame 0: at frame 0\nreport frame 4: at frame 4\n", reports.str());
}

TEST(PlayRunner, aStoryLineRestartsTheStoryAtOnceAndFailsWhereTheHostCannot)
{
    RecordingHost host;
    const PlayResult r = play("story 13\nwait 1\nstory 40\nwait 1\n", host);
    EXPECT_FALSE(r.passed);
    EXPECT_EQ(3, r.line);
    EXPECT_NE(std::string::npos, r.message.find("cannot: no script 40")) << r.message;
    // The single "|" is the first wait. The refused call is in the log because the host writes it
    // before answering, and the last wait is not run.
    EXPECT_EQ("story 13;|story 40;", host.log) << "no frame passes on a story line";
}

TEST(PlayRunner, aPlaceLineMovesTheObjectAtOnceAndFailsWithoutIt)
{
    RecordingHost host;
    const PlayResult r = play("place car_a -3300 -1000.5 90\nwait 1\nplace nobody 0 0 0\nwait 1\n", host);
    EXPECT_FALSE(r.passed);
    EXPECT_EQ(3, r.line);
    // The text after "found" is what the host put into `seen`.
    EXPECT_NE(std::string::npos, r.message.find("found no object nobody")) << r.message;
    EXPECT_EQ("place car_a -3300 -1000.5 90;|place nobody 0 0 0;", host.log) << "no frame passes on a place line";
}
