// The play-through's scripts, as CI runs them: `rookmere --play` over a
// resource folder that make-resources writes (the menu movie and the test
// city), on the fixed clock, so each shot is taken at a frame number and
// comes out the same on any machine. The short form (short.play: cut-scenes
// skipped, three shots) must hold to its end, and each shot must be a
// picture (not one flat colour) showing the HUD's controls where the
// generated HUD bank places them, in the bank's own colours. The other
// scripts play one thing of a new game each (the opening, the W key's walk,
// the demo mission's title card, the pause menu, the whole demo and the
// shop, the option pages, the information lists, the lock-on of a tap, the
// rocket launcher, a city behaviour); their own lines check the game's
// state at frame numbers and the tests here look at their shots. On foot,
// the minimap shows streets round its centred arrow; the map screen shows
// the city from above, east to the left.
#include "Core/ASprite.h"
#include "Interface/AnimatedButton.h"
#include "Interface/HudElement.h"

#include "support/TempDir.h"

#include "io/CFileSystem.h"
#include "video/CNullDriver.h"
#include "video/IImage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace duz;

namespace
{

// The HUD bank's frames of the controls each shot shows (citygen's layout):
// 2 the car button, 3 the attack button, 5 the minimap's rim; in the car
// with the tilt layout 173 and 174 its attack and exit buttons, 175 and
// 176 its pedals.
struct ShotCase
{
    const char* name;
    std::vector<int> hudFrames;
};
const ShotCase kShortFormShots[] = {
    {"on_foot", {3, 5}},
    {"at_car", {2, 3, 5}},
    {"in_car", {5, 173, 174, 175, 176}},
};

// The generated bank's clear colour.
const u32 kHudClear = 0xFF00FF;

class PlayThroughTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Files = io::createFileSystem();
        Driver = video::createNullDriver(Files, core::dimension2d<s32>(8, 8));
    }
    void TearDown() override
    {
        for (video::IImage* image : Images)
            image->drop();
        if (Driver)
            Driver->drop();
        if (Files)
            Files->drop();
    }

    // Runs a command, its output (both streams) into said; the exit status,
    // or -1 when it did not exit.
    static int run(const std::string& command, std::string& said)
    {
        std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
        if (!pipe)
            return -1;
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            said.append(buffer, n);
        const int status = pclose(pipe);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    video::IImage* image(const std::string& path)
    {
        video::IImage* i = Driver->createImageFromFile(path.c_str());
        if (i)
            Images.push_back(i);
        return i;
    }

    static u32 rgb(const video::SColor& c) { return (c.getRed() << 16) | (c.getGreen() << 8) | c.getBlue(); }

    // Whether a pixel can be the texel drawn under one of the tints the HUD
    // draws with (each channel times the tint's, blended at the tint's
    // alpha over whatever the city shows there), within the 16-bit
    // window's rounding: at alpha a a channel lies between a x texel and
    // that plus (1 - a) x 255. A pixel the texel was not drawn on falls
    // outside for some channel unless the texel is pale.
    static bool drawnWithATint(const video::SColor& texel, const video::SColor& seen)
    {
        static const video::SColor tints[] = {video::SColor(255, 255, 255, 255), HudElement::IDLE_TINT,
                                              HudElement::BLINK_TINT, AnimatedButton::OPAQUE_BLINK_TINT,
                                              AnimatedButton::GRAYED_TINT};
        const int tolerance = 12;
        for (const video::SColor& tint : tints)
        {
            const float a = static_cast<float>(tint.getAlpha()) / 255.0f;
            const u32 t[3] = {texel.getRed(), texel.getGreen(), texel.getBlue()};
            const u32 k[3] = {tint.getRed(), tint.getGreen(), tint.getBlue()};
            const u32 p[3] = {seen.getRed(), seen.getGreen(), seen.getBlue()};
            bool fits = true;
            for (int c = 0; c < 3 && fits; ++c)
            {
                const float low = a * static_cast<float>(t[c] * k[c]) / 255.0f;
                const float high = low + (1.0f - a) * 255.0f;
                fits = static_cast<float>(p[c]) >= low - tolerance && static_cast<float>(p[c]) <= high + tolerance;
            }
            if (fits)
                return true;
        }
        return false;
    }

    // How many of the frame's painted texels, sampled every 3 pixels, the
    // shot shows where the bank places them: drawn under one of the HUD's
    // tints (drawnWithATint). sampled: how many were looked at.
    static int hudTexelsShown(const ASpriteData& bank, const video::IImage& texture, const video::IImage& shot,
                              int frame, int& sampled)
    {
        sampled = 0;
        int shown = 0;
        const ASpriteData::Frame* f = frame >= 0 && frame < static_cast<int>(bank.frames.size()) ? &bank.frames[frame]
                                                                                                 : nullptr;
        if (!f)
            return 0;
        for (int i = 0; i < f->numFModules; ++i)
        {
            const std::size_t index = static_cast<std::size_t>(f->startFModule + i);
            if (index >= bank.fmodules.size())
                return 0;
            const ASpriteData::FModule& fm = bank.fmodules[index];
            if (fm.moduleIndex >= bank.modules.size())
                return 0;
            const ASpriteData::Module& m = bank.modules[fm.moduleIndex];
            for (int y = 1; y < m.height - 1; y += 3)
                for (int x = 1; x < m.width - 1; x += 3)
                {
                    const video::SColor texel = texture.getPixel(static_cast<u32>(m.x + x), static_cast<u32>(m.y + y));
                    if (texel.getAlpha() < 255 || rgb(texel) == kHudClear)
                        continue;
                    const int sx = fm.ox + x, sy = fm.oy + y;
                    if (sx < 0 || sy < 0 || sx >= 480 || sy >= 320)
                        continue;
                    // A later module of the frame (an icon over its button)
                    // paints over this texel: it is that module's to show.
                    bool covered = false;
                    for (int k = i + 1; k < f->numFModules && !covered; ++k)
                    {
                        const std::size_t over = static_cast<std::size_t>(f->startFModule + k);
                        if (over >= bank.fmodules.size() || bank.fmodules[over].moduleIndex >= bank.modules.size())
                            break;
                        const ASpriteData::FModule& top = bank.fmodules[over];
                        const ASpriteData::Module& tm = bank.modules[top.moduleIndex];
                        covered = sx >= top.ox && sx < top.ox + tm.width && sy >= top.oy && sy < top.oy + tm.height;
                    }
                    if (covered)
                        continue;
                    ++sampled;
                    const video::SColor seen = shot.getPixel(static_cast<u32>(sx), static_cast<u32>(sy));
                    if (drawnWithATint(texel, seen))
                        ++shown;
                }
        }
        return shown;
    }

    // Lays out the resource folder (the program in it: it reads its
    // resources beside its own executable, a hard link where the file
    // system allows) and plays tools/playthrough/NAME.play there, its shots
    // into Shots; the exit status, the program's words in Said. With typed
    // lines, the program reads them from its standard input instead (`--play
    // -`) and NAME only names the shots' copy.
    int play(const std::string& name, const std::string& typed = std::string())
    {
        const char* program = std::getenv("ROOKMERE_PROGRAM");
        const char* makeResources = std::getenv("ROOKMERE_MAKE_RESOURCES");
        const char* scripts = std::getenv("ROOKMERE_PLAY_SCRIPTS");
        if (!program || !*program || !makeResources || !*makeResources || !scripts || !*scripts)
            return -1;
        if (Dir.path().empty())
            return -1;
        Res = Dir.path() + "/res";
        Shots = Dir.path() + "/shots";
        if (run("'" + std::string(makeResources) + "' '" + Res + "'", Said) != 0)
            return -1;
        const std::string copy = Res + "/rookmere";
        if (link(program, copy.c_str()) != 0 && run("cp '" + std::string(program) + "' '" + copy + "'", Said) != 0)
            return -1;
        std::string script = "'" + std::string(scripts) + "/" + name + ".play'";
        if (!typed.empty())
        {
            const std::string lines = Dir.path() + "/typed.play";
            std::ofstream(lines) << typed;
            script = "- < '" + lines + "'";
        }
        // The program runs with the sanitizers' mismatch and leak checks on
        // (the libraries' own leaks: tests/leak-suppressions.txt), from a
        // new game; a leak, or the leak checker failing at exit, fails the
        // play.
        Said.clear();
        const int status = run("SDL_AUDIODRIVER=dummy ASAN_OPTIONS=alloc_dealloc_mismatch=1:detect_leaks=1 '" + copy +
                                   "' --play " + script + " --shots '" + Shots + "'",
                               Said);
        if (Said.find("LeakSanitizer") != std::string::npos)
            ADD_FAILURE() << name << ": the leak checker reported, or failed, at the program's exit";
        // ROOKMERE_KEEP_SHOTS=DIR keeps the shots as DIR/NAME/*.png, to
        // compare two runs byte for byte.
        if (const char* keep = std::getenv("ROOKMERE_KEEP_SHOTS"))
            if (*keep)
            {
                std::string copied;
                run("mkdir -p '" + std::string(keep) + "/" + name + "' && cp '" + Shots + "'/*.png '" +
                        std::string(keep) + "/" + name + "/'",
                    copied);
            }
        return status;
    }
    static bool skipWithoutProgram()
    {
        for (const char* name : {"ROOKMERE_PROGRAM", "ROOKMERE_MAKE_RESOURCES", "ROOKMERE_PLAY_SCRIPTS"})
        {
            const char* value = std::getenv(name);
            if (!value || !*value)
                return true;
        }
        return false;
    }
    // The script's shot NAME, 480 x 320 (null, with a failure, when not).
    const video::IImage* shot(const char* name)
    {
        const video::IImage* i = image(Shots + "/" + name + ".png");
        EXPECT_NE(nullptr, i) << name;
        if (i && i->getDimension() != core::dimension2d<s32>(480, 320))
        {
            ADD_FAILURE() << name << " is not 480 x 320";
            return nullptr;
        }
        return i;
    }

    // Each language chosen on the main menu's language page: its script's
    // lines hold the language at each screen (chosen on the main menu's
    // options, still chosen on the pause map and at the end after a new
    // game); the main menu's labels are drawn anew in it, and the title card
    // shows.
    void languageTour(const char* name)
    {
        ASSERT_EQ(0, play(name)) << Said;
        EXPECT_NE(std::string::npos, Said.find(std::string(name) + ".play held to its end")) << Said;
        for (const char* each : {"main_menu_english", "language", "main_menu", "opening", "tutorial", "map", "title",
                                 "objective"})
            EXPECT_NE(nullptr, shot(each)) << each;
        // The main menu's "New game" button carries its label, light on the
        // button's blue, drawn otherwise than the English one.
        const video::IImage* english = shot("main_menu_english");
        const video::IImage* menu = shot("main_menu");
        ASSERT_NE(nullptr, english);
        ASSERT_NE(nullptr, menu);
        u32 label = 0, changed = 0;
        for (u32 y = 112; y < 144; ++y)
            for (u32 x = 150; x < 330; ++x)
            {
                const video::SColor c = menu->getPixel(x, y);
                label += c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() > 200 ? 1 : 0;
                changed += rgb(c) != rgb(english->getPixel(x, y)) ? 1 : 0;
            }
        EXPECT_GT(label, 40u);
        EXPECT_GT(changed, 40u) << "the label is the English one";
        // The title card, its gold frame.
        const video::IImage* title = shot("title");
        ASSERT_NE(nullptr, title);
        u32 gold = 0;
        for (u32 y = 0; y < 320; ++y)
            for (u32 x = 0; x < 480; ++x)
            {
                const video::SColor c = title->getPixel(x, y);
                gold += c.getRed() > 180 && c.getGreen() > 130 && c.getBlue() < 110 ? 1 : 0;
            }
        EXPECT_GT(gold, 1000u);
    }

    testsupport::TempDir Dir;
    std::string Res, Shots, Said;
    io::IFileSystem* Files = nullptr;
    video::IVideoDriver* Driver = nullptr;
    std::vector<video::IImage*> Images;
};

} // namespace

TEST_F(PlayThroughTest, theShortFormHoldsToItsEndAndEachShotShowsTheHudWhereItsBankPutsIt)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    ASSERT_EQ(0, play("short")) << Said;
    EXPECT_NE(std::string::npos, Said.find("held to its end")) << Said;

    // The generated HUD bank and its picture.
    std::ifstream bankFile(Res + "/huds.bsprite", std::ios::binary);
    const std::string bankBytes((std::istreambuf_iterator<char>(bankFile)), std::istreambuf_iterator<char>());
    ASpriteData bank;
    ASSERT_TRUE(bank.parse(reinterpret_cast<const unsigned char*>(bankBytes.data()), static_cast<int>(bankBytes.size())));
    const video::IImage* texture = image(Res + "/huds.png");
    ASSERT_NE(nullptr, texture);

    for (const ShotCase& c : kShortFormShots)
    {
        SCOPED_TRACE(c.name);
        const video::IImage* shot = this->shot(c.name);
        ASSERT_NE(nullptr, shot);
        // Not blank: many colours, none covering nearly all of it.
        std::set<u32> colours;
        for (u32 y = 0; y < 320; y += 4)
            for (u32 x = 0; x < 480; x += 4)
                colours.insert(rgb(shot->getPixel(x, y)));
        EXPECT_GE(colours.size(), 32u) << "a flat picture";
        for (int frame : c.hudFrames)
        {
            int sampled = 0;
            const int shown = hudTexelsShown(bank, *texture, *shot, frame, sampled);
            EXPECT_GT(sampled, 10) << "HUD frame " << frame;
            EXPECT_GE(shown * 10, sampled * 9) << "HUD frame " << frame << ": " << shown << " of " << sampled
                                               << " texels shown";
        }
    }

    // The minimap on foot: within its window (its frame's box less the
    // margin of 18) the city's streets in the map picture's road grey, and
    // at the window's centre the heading arrow's white.
    const video::IImage* onFoot = image(Shots + "/on_foot.png");
    ASSERT_NE(nullptr, onFoot);
    ASSERT_GT(bank.frames.size(), 5u);
    const ASpriteData::Frame& rim = bank.frames[5];
    ASSERT_GE(rim.numFModules, 1);
    const ASpriteData::FModule& box = bank.fmodules[static_cast<std::size_t>(rim.startFModule)];
    const ASpriteData::Module& boxModule = bank.modules[box.moduleIndex];
    const int margin = 18;
    const int x0 = box.ox + margin, y0 = box.oy + margin;
    const int x1 = box.ox + boxModule.width - margin, y1 = box.oy + boxModule.height - margin;
    const int cx = box.ox + boxModule.width / 2, cy = box.oy + boxModule.height / 2;
    int street = 0, arrow = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
        {
            const video::SColor c = onFoot->getPixel(static_cast<u32>(x), static_cast<u32>(y));
            const auto near = [](u32 a, u32 b) { return (a > b ? a - b : b - a) <= 12; };
            // The road's 0x606060, as the 16-bit window keeps it.
            if (near(c.getRed(), 0x60) && near(c.getGreen(), 0x60) && near(c.getBlue(), 0x60))
                ++street;
            if (c.getRed() >= 0xF0 && c.getGreen() >= 0xF0 && c.getBlue() >= 0xF0 && std::abs(x - cx) <= 6 &&
                std::abs(y - cy) <= 8)
                ++arrow;
        }
    EXPECT_GE(street, 60) << "street pixels in the minimap's window";
    EXPECT_GE(arrow, 6) << "the arrow's pixels at the minimap's centre";

    // The frame's rim hugs that window: its box is painted in a ring of 4
    // pixels round the window and nowhere else, the rest of the margin
    // clear (a rim at the box's edge stood a see-through band of 14 pixels
    // away from the map).
    int misplaced = 0;
    for (int y = 0; y < boxModule.height; ++y)
        for (int x = 0; x < boxModule.width; ++x)
        {
            const video::SColor texel =
                texture->getPixel(static_cast<u32>(boxModule.x + x), static_cast<u32>(boxModule.y + y));
            const bool painted = texel.getAlpha() == 255 && rgb(texel) != kHudClear;
            const bool inWindow = x >= margin && x < boxModule.width - margin && y >= margin &&
                                  y < boxModule.height - margin;
            const bool inRing = !inWindow && x >= margin - 4 && x < boxModule.width - margin + 4 &&
                                y >= margin - 4 && y < boxModule.height - margin + 4;
            if (painted != inRing)
                ++misplaced;
        }
    EXPECT_EQ(0, misplaced) << "texels of the minimap's frame off its rim round the window";
}

TEST_F(PlayThroughTest, theOpeningPlaysItsCutSceneWithTheBarsAndTheLine)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    // A new game starts the opening: the bars slide in, the scene camera
    // frames the street and the contact's line waits for a tap; the script
    // takes its shot 60 frames into the cut-scene, which still shows.
    ASSERT_EQ(0, play("opening")) << Said;
    const video::IImage* opening = shot("opening");
    ASSERT_NE(nullptr, opening);
    // The bars span the screen from its left edge: the top and bottom rows
    // black, the street lit between them.
    u32 dark = 0, lit = 0;
    for (u32 x = 0; x < 480; x += 8)
    {
        for (u32 y : {2u, 317u})
        {
            const video::SColor c = opening->getPixel(x, y);
            if (c.getRed() + c.getGreen() + c.getBlue() < 30)
                ++dark;
        }
        const video::SColor mid = opening->getPixel(x, 120);
        if (mid.getRed() + mid.getGreen() + mid.getBlue() > 60)
            ++lit;
    }
    EXPECT_EQ(120u, dark);
    EXPECT_GT(lit, 30u);
}

TEST_F(PlayThroughTest, theWKeyWalksThePlayerThroughTheOnFootControls)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    // W goes down as the desktop's key event: the on-foot handler holds the
    // player's forward key and his frame walks him more than 100 in 60
    // frames (the script's own lines measure it from his start marker).
    ASSERT_EQ(0, play("walk")) << Said;
    EXPECT_NE(std::string::npos, Said.find("walk.play held to its end")) << Said;
}

TEST_F(PlayThroughTest, aTapOfTheWKeyHoweverShortMovesThePlayerAStride)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    // Two frames down, then one: each leaves him standing a stride further
    // on (the script's lines measure it from where he stood).
    EXPECT_EQ(0, play("tap")) << Said;
    EXPECT_NE(std::string::npos, Said.find("tap.play held to its end")) << Said;
}

TEST_F(PlayThroughTest, aWalkerStepsFromTheRoadOntoTheSidewalkAndBack)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    // The kerb is no wall: he walks up onto the northern sidewalk and down
    // again (with kerb walls he stopped at the road's edge, y -2749).
    EXPECT_EQ(0, play("sidewalk")) << Said;
    EXPECT_NE(std::string::npos, Said.find("sidewalk.play held to its end")) << Said;
}

TEST_F(PlayThroughTest, theDemoMissionsMarkerShowsItsTitleCardOverBlack)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    // The stick takes the player to the demo's marker, where its waiting
    // script starts the mission: the screen fades to black and the
    // generated title card comes up; the shot is 45 frames into the card.
    ASSERT_EQ(0, play("title_card")) << Said;
    const video::IImage* title = shot("title");
    ASSERT_NE(nullptr, title);
    // The city is gone behind opaque black; the card's gold frame and white
    // title stand in the middle.
    u32 gold = 0, white = 0, lit = 0;
    for (u32 y = 0; y < 320; ++y)
        for (u32 x = 0; x < 480; ++x)
        {
            const video::SColor c = title->getPixel(x, y);
            const u32 sum = c.getRed() + c.getGreen() + c.getBlue();
            if (c.getRed() > 180 && c.getGreen() > 130 && c.getBlue() < 110)
                ++gold;
            else if (c.getRed() > 220 && c.getGreen() > 220 && c.getBlue() > 220)
                ++white;
            // Above the card only the mission's objective, one line
            // centred in the band from 30 to 52, may show.
            if (((y < 28 || (y >= 54 && y < 60)) || y > 260) && sum > 30)
                ++lit;
        }
    EXPECT_GT(gold, 1000u);
    EXPECT_GT(white, 1000u);
    EXPECT_EQ(0u, lit) << "black above and below the card";
}

TEST_F(PlayThroughTest, theMinimapPausesOnTheMapScreenAndResumeGoesBackToTheCity)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    // The script's lines hold the states: the in-game menu after the
    // minimap's tap, the city again after Resume.
    ASSERT_EQ(0, play("pause")) << Said;
    const video::IImage* paused = shot("paused");
    const video::IImage* resumed = shot("resumed");
    ASSERT_NE(nullptr, paused);
    ASSERT_NE(nullptr, resumed);
    // The evening sky's yellow over the street: covered by the map screen,
    // back once the game resumes. The map's view (x 240 on, y 32-206) is
    // left out of the paused screen: its mission marker is yellow too.
    const auto sky = [](const video::IImage* i, bool paused) {
        u32 n = 0;
        for (u32 y = 0; y < 160; y += 2)
            for (u32 x = 0; x < 480; x += 2)
            {
                if (paused && x >= 240 && y >= 32)
                    continue;
                const video::SColor c = i->getPixel(x, y);
                n += c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() < 180;
            }
        return n;
    };
    EXPECT_EQ(0u, sky(paused, true)) << "the map screen covers the city";
    EXPECT_GT(sky(resumed, false), 500u) << "the city again";
}

TEST_F(PlayThroughTest, theMapScreenShowsTheCityFromAboveWithItsMarkersAndFollowsADrag)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    // The script's lines hold where the arrow, the marker and the shops
    // stand before and after the drag.
    ASSERT_EQ(0, play("map")) << Said;
    const video::IImage* dragged = shot("map_dragged");
    ASSERT_NE(nullptr, dragged);
    // The whole city shows beside the panel, north up and east to the
    // left, as the player sees it from above: the park (the map's green,
    // east) left of the harbour's deep water (west), both north of the
    // river's blue; nothing of them under the panel.
    const auto near = [](u32 a, u32 b) { return (a > b ? a - b : b - a) <= 12; };
    const auto centreOf = [&](u32 rgb, int& count, int& mx, int& my) {
        long sx = 0, sy = 0;
        count = 0;
        for (u32 y = 0; y < 320; ++y)
            for (u32 x = 240; x < 480; ++x)
            {
                const video::SColor c = dragged->getPixel(x, y);
                if (near(c.getRed(), rgb >> 16) && near(c.getGreen(), (rgb >> 8) & 0xFF) &&
                    near(c.getBlue(), rgb & 0xFF))
                {
                    ++count;
                    sx += x;
                    sy += y;
                }
            }
        mx = count ? static_cast<int>(sx / count) : -1;
        my = count ? static_cast<int>(sy / count) : -1;
    };
    int park = 0, parkX = 0, parkY = 0, harbour = 0, harbourX = 0, harbourY = 0, river = 0, riverX = 0, riverY = 0;
    centreOf(0x40A040, park, parkX, parkY);
    centreOf(0x183880, harbour, harbourX, harbourY);
    centreOf(0x3070D0, river, riverX, riverY);
    ASSERT_GT(park, 200);
    ASSERT_GT(harbour, 200);
    ASSERT_GT(river, 100);
    EXPECT_LT(parkX, harbourX) << "east lies left of west";
    EXPECT_LT(harbourY, riverY) << "the harbour north of the river";
}

TEST_F(PlayThroughTest, theDemoMissionPlaysToItsEndAndItsRewardBuysThePistol)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    // The whole demo by touch (its lines check each phase, the reward, the
    // statistic), then the weapon shop of the map screen: the cash falls by
    // the pistol's $250 and the pistol is the player's. The game saved at
    // the mission's end.
    ASSERT_EQ(0, play("demo")) << Said;
    EXPECT_NE(std::string::npos, Said.find("demo.play held to its end")) << Said;
    EXPECT_EQ(0, access((Res + "/RookmereDEMO.sav").c_str(), F_OK)) << "the save";
    for (const char* name : {"splash", "main_menu", "title", "complete"})
        EXPECT_NE(nullptr, shot(name));
    // Driving east along the second street, the goal's beacon rises ahead
    // above the horizon: a column of its deep orange over the road.
    const video::IImage* driving = shot("driving");
    ASSERT_NE(nullptr, driving);
    u32 beacon = 0;
    for (u32 y = 0; y < 95; ++y)
        for (u32 x = 100; x < 380; ++x)
        {
            const video::SColor c = driving->getPixel(x, y);
            const int r = static_cast<int>(c.getRed()), g = static_cast<int>(c.getGreen()),
                      b = static_cast<int>(c.getBlue());
            beacon += r >= 180 && r - g >= 60 && g - b >= 20;
        }
    EXPECT_GE(beacon, 100u) << "the goal's beacon ahead of the car";
}

// A play script a behaviour, each from the splash in a fresh resource
// folder, must hold to its end: grounded, the parked cars on their street
// after 300 frames; crowd, people about within 20 s; tracked, the minimap
// follows the demo mission's marker, car and checkpoint; bounds, a walk
// west stops at the city's edge.
TEST_F(PlayThroughTest, theParkedCarsStandOnTheirStreet)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    EXPECT_EQ(0, play("grounded")) << Said;
    EXPECT_NE(std::string::npos, Said.find("held to its end")) << Said;
}

TEST_F(PlayThroughTest, peopleAndTrafficComeAboutThePlayer)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    EXPECT_EQ(0, play("crowd")) << Said;
    EXPECT_NE(std::string::npos, Said.find("held to its end")) << Said;
}

TEST_F(PlayThroughTest, theMinimapTracksTheMissionsMarkerCarAndCheckpointInTurn)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    EXPECT_EQ(0, play("tracked")) << Said;
    EXPECT_NE(std::string::npos, Said.find("held to its end")) << Said;
}

TEST_F(PlayThroughTest, aWalkTowardTheEdgeStopsInsideTheCity)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    EXPECT_EQ(0, play("bounds")) << Said;
    EXPECT_NE(std::string::npos, Said.find("held to its end")) << Said;
}

// The districts from the street (districts.play puts the demo's car in a
// street of each): every shot a picture of the city, and the looks apart
// where a player sees them, beside the street: the old town's brick
// reddish, downtown's glass towers bluish.
TEST_F(PlayThroughTest, theDistrictsLookApartFromTheStreet)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    ASSERT_EQ(0, play("districts")) << Said;
    // The mean colour of both sides of the street, below the HUD's top row.
    const auto sides = [this](const char* name, int rgb[3]) {
        const video::IImage* i = shot(name);
        rgb[0] = rgb[1] = rgb[2] = 0;
        if (!i)
            return;
        long sum[3] = {0, 0, 0}, n = 0;
        for (s32 y = 40; y < 140; ++y)
            for (s32 x = 0; x < 480; x += x == 99 ? 281 : 1)
            {
                const video::SColor c = i->getPixel(x, y);
                sum[0] += c.getRed();
                sum[1] += c.getGreen();
                sum[2] += c.getBlue();
                ++n;
            }
        for (int k = 0; k < 3; ++k)
            rgb[k] = static_cast<int>(sum[k] / n);
    };
    for (const char* name : {"district_old_town", "district_church", "district_jail", "district_harbour_bridge",
                             "district_first_block", "district_industry", "district_heights", "district_river",
                             "district_downtown", "district_hospital_north", "district_stadium", "district_park",
                             "district_north_side"})
    {
        int rgb[3];
        sides(name, rgb);
        EXPECT_GT(rgb[0] + rgb[1] + rgb[2], 90) << name << " is drawn";
    }
    int oldTown[3], downtown[3];
    sides("district_old_town", oldTown);
    sides("district_downtown", downtown);
    EXPECT_GT(oldTown[0], oldTown[2] + 15) << "brick";
    EXPECT_GT(downtown[2], downtown[0] + 8) << "glass";
}

// A walk and a full-throttle drive toward each edge: each script holds to
// its end only when he stands (or his car stops) at that edge, inside the
// city; each plays in a fresh resource folder. A case an edge, so that
// CTest runs them apart.
class PlayThroughEdge : public PlayThroughTest
{
protected:
    void holds(const char* script)
    {
        SCOPED_TRACE(script);
        if (Dir.path().empty())
            return;
        // A fresh folder for each script: the one before may have saved.
        std::string said;
        run("rm -rf '" + Dir.path() + "/res' '" + Dir.path() + "/shots'", said);
        Said.clear();
        EXPECT_EQ(0, play(script)) << Said;
        EXPECT_NE(std::string::npos, Said.find(std::string(script) + ".play held to its end")) << Said;
    }
};

// The handling table's figures met in the city by the kinds it has named
// cars of (the sports car and the taxi): off the pedals at rest within 4 s
// of 50 km/h, braked to a stop within 3 s, 15 km/h backward within 2 s.
TEST_F(PlayThroughEdge, theSportsCarAndTheTaxiStopAndReverseAsTheTableSays)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    holds("handling_sport");
    holds("handling_taxi");
}

// The kinds no car of is parked in the city, each made beside the player
// by the place line and driven there to the same figures.
TEST_F(PlayThroughEdge, thePoliceCarStopsAndReversesAsTheTableSays)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    holds("handling_police");
}

TEST_F(PlayThroughEdge, theAmbulanceStopsAndReversesAsTheTableSays)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    holds("handling_ambulance");
}

TEST_F(PlayThroughEdge, theDeliveryVanStopsAndReversesAsTheTableSays)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    holds("handling_delivery");
}

// The demo's car hemmed in by two parked taxis, neither door clear: one
// tap of the car button seats him in it within 10 s.
TEST_F(PlayThroughEdge, theMissionsCarHemmedInIsEnteredAllTheSame)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    holds("hemmed");
}

TEST_F(PlayThroughEdge, northOnFootAndByCar)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    holds("bounds_north");
    holds("drive_north");
}

TEST_F(PlayThroughEdge, southOnFootAndByCar)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    holds("bounds_south");
    holds("drive_south");
}

TEST_F(PlayThroughEdge, eastOnFootAndByCar)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    holds("bounds_east");
    holds("drive_east");
}

TEST_F(PlayThroughEdge, westByCar)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    holds("drive_west");
}

// Where the city ends in water or rises to the plateau: the harbour's
// railing holds the car and him on foot at the quay, out of the deep
// water, and a car driven through its slipway sinks with him, the failure
// screen following and the respawn putting him back on the avenue; the
// river's western end stops the car and
// him in the water at the edge, its eastern end lets the car out over the
// bank; the cliff stops the car and him below the plateau. Each script
// holds only while he (or his car) stays inside the city.
TEST_F(PlayThroughEdge, theHarboursRailingHoldsAndItsSlipwayDrownsTheDriver)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    holds("drive_harbour");
    holds("drive_slipway");
}

TEST_F(PlayThroughEdge, theRiversWesternEndByCarAndOnFoot)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    holds("drive_river_west");
}

TEST_F(PlayThroughEdge, theRiversEasternEndByCar)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    holds("drive_river_east");
}

TEST_F(PlayThroughEdge, thePlateauByCarAndOnFoot)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    holds("drive_plateau");
}

TEST_F(PlayThroughTest, aFailedMissionPutsThePlayerBackOnTheStreet)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    // The demo mission's clock runs out while he stands on the avenue's
    // sidewalk past the checkpoint's street; the failure screen's tap
    // leaves him there (the script's lines hold where) and the car goes
    // back to its place. Five minutes of the game's frames.
    EXPECT_EQ(0, play("mission_failed")) << Said;
    EXPECT_NE(std::string::npos, Said.find("mission_failed.play held to its end")) << Said;
}

TEST_F(PlayThroughTest, theOptionPagesChangeTheVolumeControlsAndLanguageAtOnce)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    // The script's lines hold each page and each option after its tap:
    // the effects' volume, the steering beside the throttle, the language
    // the arrow shows and the one OK chooses, all standing at the end.
    ASSERT_EQ(0, play("options")) << Said;
    EXPECT_NE(std::string::npos, Said.find("options.play held to its end")) << Said;
    const video::IImage* shown = shot("language_shown");
    const video::IImage* chosen = shot("language_chosen");
    ASSERT_NE(nullptr, shown);
    ASSERT_NE(nullptr, chosen);
    // OK re-labels what shows: the language page's heading ("Choose a
    // language") and the bar's second button ("Controls") are drawn anew in
    // the chosen language. (The band's title, "Options", is French too.)
    const auto changed = [&](u32 x0, u32 y0, u32 x1, u32 y1) {
        u32 n = 0;
        for (u32 y = y0; y < y1; ++y)
            for (u32 x = x0; x < x1; ++x)
                n += rgb(shown->getPixel(x, y)) != rgb(chosen->getPixel(x, y));
        return n;
    };
    EXPECT_GT(changed(240, 40, 480, 64), 200u) << "the page's heading";
    EXPECT_GT(changed(112, 64, 160, 86), 40u) << "the bar's button";
}

TEST_F(PlayThroughTest, frenchChosenOnTheMainMenuSpeaksOnEveryScreenAfter)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    languageTour("french");
}

TEST_F(PlayThroughTest, germanChosenOnTheMainMenuSpeaksOnEveryScreenAfter)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    languageTour("german");
}

TEST_F(PlayThroughTest, spanishChosenOnTheMainMenuSpeaksOnEveryScreenAfter)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    languageTour("spanish");
}

TEST_F(PlayThroughTest, italianChosenOnTheMainMenuSpeaksOnEveryScreenAfter)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    languageTour("italian");
}

TEST_F(PlayThroughTest, japaneseChosenOnTheMainMenuSpeaksOnEveryScreenAfter)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    languageTour("japanese");
}

TEST_F(PlayThroughTest, theInformationListsOpenAtTheirTopAndMoveUnderADrag)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    // The script's lines hold it all at frame numbers: the achievements and
    // the statistics open at their first entry and stand still, the
    // achievements' animation stands at the dragged frame under the finger
    // and stays there after the release; the credits scroll by themselves.
    ASSERT_EQ(0, play("infos")) << Said;
    EXPECT_NE(std::string::npos, Said.find("infos.play held to its end")) << Said;
    EXPECT_NE(nullptr, shot("credits"));
}

TEST_F(PlayThroughTest, continueSetsThePlayerDownWhereHeSaved)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    // He walks away from his start, quits from the map screen (a save) and
    // continues: the script's lines find him where he stood (Continue put
    // him at a respawn point of the loaded part, far from his place).
    ASSERT_EQ(0, play("continue")) << Said;
    EXPECT_NE(std::string::npos, Said.find("continue.play held to its end")) << Said;
}

TEST_F(PlayThroughTest, aTapOnAPedestrianLocksOnToItUnderTheMarkerFromBehindTheShoulder)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    // The script's lines hold the target from the tap on, never let go.
    ASSERT_EQ(0, play("target")) << Said;
    const video::IImage* locked = shot("locked");
    ASSERT_NE(nullptr, locked);
    // The lock camera looks at the target from behind the player's
    // shoulder: the marker's ring, full green for an unhurt target (the
    // city has no other such green; the minimap's shop icons, top right in
    // the generated bank's box of 390, 10, 80 x 80, are not looked at),
    // stands over the middle of the screen.
    u32 ring = 0, elsewhere = 0;
    for (u32 y = 0; y < 320; ++y)
        for (u32 x = 0; x < 480; ++x)
        {
            if (x >= 390 && x < 470 && y >= 10 && y < 90)
                continue;
            const video::SColor c = locked->getPixel(x, y);
            if (c.getGreen() > 200 && c.getRed() < 80 && c.getBlue() < 80)
                ++(x > 180 && x < 300 && y < 160 ? ring : elsewhere);
        }
    EXPECT_GE(ring, 10u);
    EXPECT_EQ(0u, elsewhere);
    // Over his right shoulder: the player's red jacket stands left of the
    // middle, near (the street shows there from over the left one), red in
    // the shade of the evening light.
    const video::SColor body = locked->getPixel(160, 280);
    EXPECT_GT(body.getRed(), 120u);
    EXPECT_LT(body.getGreen() + 40, body.getRed());
    EXPECT_LT(body.getBlue() + 40, body.getRed());
}

TEST_F(PlayThroughTest, theLauncherPickedUpFiresARocketAtTheTargetAndItBursts)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    // The script's lines hold it: the launcher taken into his hand, the
    // pedestrian his target, no blast before the attack button and one
    // within 150 frames of it.
    ASSERT_EQ(0, play("fire")) << Said;
    EXPECT_NE(std::string::npos, Said.find("fire.play held to its end")) << Said;
    EXPECT_NE(nullptr, shot("burst"));
}

// The shops are entered from the street: at each door its button shows
// and opens it. In the weapon shop the cash picked up on the way buys the
// pistol at 75 % of its list price; the rental has its own test.
TEST_F(PlayThroughEdge, theShopsOpenFromTheirDoorsAndThePistolIsBought)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    holds("shop_weapons");
}

// A car rented at the rental's door: the cash by the door, taken each
// time it comes back, pays the sedan at 75 % of its list price; the
// confirmation shows over the shop's list; the rented sedan is entered
// and driven (the script holds only when he sits in it at speed).
TEST_F(PlayThroughEdge, theRentalsSedanIsRentedWithTheCashPickedUpByItsDoor)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    ASSERT_EQ(0, play("shop_rental")) << Said;
    EXPECT_NE(std::string::npos, Said.find("shop_rental.play held to its end")) << Said;
    EXPECT_NE(nullptr, shot("rent_confirm"));
    EXPECT_NE(nullptr, shot("rented"));
    EXPECT_NE(nullptr, shot("driving"));
}

// The garage mends a car dented against a wall: driven into its ring at
// the door, it asks for the damage's price, and yes pays it and mends the
// car behind a black fade (the script holds only when the offer opened and
// the cash went down by less than the garage's full price).
TEST_F(PlayThroughEdge, aDentedCarDrivenIntoTheGaragesRingIsMendedForItsPrice)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    ASSERT_EQ(0, play("shop_repair")) << Said;
    EXPECT_NE(std::string::npos, Said.find("shop_repair.play held to its end")) << Said;
    const video::IImage* offer = shot("repair_offer");
    ASSERT_NE(nullptr, offer);
    const video::IImage* mended = shot("repaired");
    ASSERT_NE(nullptr, mended);
    // The mended taxi keeps its yellow (its paint is in its vertices; the
    // repair's texture over them once turned it red): the boot, between
    // the tail lights, reads yellow.
    for (const int x : {220, 240, 260})
    {
        const video::SColor body = mended->getPixel(x, 175);
        EXPECT_GT(body.getRed(), 150u) << x << ": " << rgb(body);
        EXPECT_GT(body.getGreen(), 140u) << x << ": " << rgb(body);
    }
}

// In a car a swipe across the radio's panel changes the station, to the
// right the next, to the left the one before, round the three; each shows
// its own logo.
TEST_F(PlayThroughTest, aSwipeAcrossTheRadioChangesItsStation)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    ASSERT_EQ(0, play("radio")) << Said;
    EXPECT_NE(std::string::npos, Said.find("radio.play held to its end")) << Said;
    const video::IImage* first = shot("station_0");
    const video::IImage* second = shot("station_1");
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    // The logos' grounds, in the panel's middle left of the name: the pop
    // station's sunflower, the rock station's black.
    const video::SColor pop = first->getPixel(192, 278), rock = second->getPixel(192, 278);
    EXPECT_GT(pop.getRed(), 180u);
    EXPECT_GT(pop.getGreen(), 100u);
    EXPECT_LT(rock.getRed(), 80u);
    EXPECT_LT(rock.getGreen(), 80u);
}

// Taking the police car from its officer brings two stars; the officer
// comes after the player, pulls him out of the car and arrests him: the
// failure screen says so, the arrest's cut-scene plays and the stars are
// gone. The busted screen is tinted red over the street.
TEST_F(PlayThroughTest, aPoliceCarTakenFromItsOfficerBringsTwoStarsAndTheArrest)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    ASSERT_EQ(0, play("police_arrest")) << Said;
    EXPECT_NE(std::string::npos, Said.find("police_arrest.play held to its end")) << Said;
    const video::IImage* busted = shot("busted");
    ASSERT_NE(nullptr, busted);
    const video::SColor corner = busted->getPixel(8, 8);
    EXPECT_GT(corner.getRed(), corner.getGreen() + 40u);
}

// The rough type across from the downtown station, punched, turns on the
// player and stays by him instead of running off.
TEST_F(PlayThroughTest, theRoughTypeAcrossFromTheStationHitsBack)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    ASSERT_EQ(0, play("rough_type")) << Said;
    EXPECT_NE(std::string::npos, Said.find("rough_type.play held to its end")) << Said;
}

// The police's other ends, each its own play: a star from touching a
// police car fades once no unit has seen the player for fifteen seconds;
// a star paid off on the corruption page with the demo's reward; an
// arrest with the pistol and cash, where the officer's bribe keeps it.
TEST_F(PlayThroughTest, aStarFadesWhenNoPoliceSeeThePlayer)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    ASSERT_EQ(0, play("police_escape")) << Said;
    EXPECT_NE(std::string::npos, Said.find("police_escape.play held to its end")) << Said;
}

TEST_F(PlayThroughTest, theCorruptionPageTakesTheStarForItsPrice)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    ASSERT_EQ(0, play("police_corruption")) << Said;
    EXPECT_NE(std::string::npos, Said.find("police_corruption.play held to its end")) << Said;
}

TEST_F(PlayThroughTest, anArrestWithAWeaponOffersTheBribeThatKeepsIt)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    ASSERT_EQ(0, play("police_bribe")) << Said;
    EXPECT_NE(std::string::npos, Said.find("police_bribe.play held to its end")) << Said;
}

// A side job is offered by a button a player sees: in a taxi, a few
// seconds on, the call button (right, under the weapon's icon) lights up
// amber where nothing stood before; its tap asks, and yes takes the fare.
TEST_F(PlayThroughTest, aTaxisCallButtonLightsUpAndItsTapOffersTheFare)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    ASSERT_EQ(0, play("side_job")) << Said;
    EXPECT_NE(std::string::npos, Said.find("side_job.play held to its end")) << Said;
    const video::IImage* before = shot("no_call");
    const video::IImage* calling = shot("call");
    ASSERT_NE(nullptr, before);
    ASSERT_NE(nullptr, calling);
    // A corner of the button's face, clear of its icon.
    const video::SColor was = before->getPixel(334, 104), lit = calling->getPixel(334, 104);
    EXPECT_GT(lit.getRed(), 200u);
    EXPECT_GT(lit.getGreen(), 140u);
    EXPECT_LT(lit.getBlue(), 130u);
    EXPECT_FALSE(was.getRed() > 200u && was.getGreen() > 140u && was.getBlue() < 130u) << "amber before the call";
    EXPECT_NE(nullptr, shot("taken"));
}

// A side job's stage is played to its pay: the taxi set down short of the
// fare's stop and of his destination in turn, driven in each time; the
// stage pays (cash from nothing) and the second begins.
TEST_F(PlayThroughTest, aTaxiFaresFirstStageIsDrivenAndPaid)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    ASSERT_EQ(0, play("side_job_fare")) << Said;
    EXPECT_NE(std::string::npos, Said.find("side_job_fare.play held to its end")) << Said;
    EXPECT_NE(nullptr, shot("picked_up"));
    EXPECT_NE(nullptr, shot("paid"));
}

// The weapons lying west of the start are taken by walking over them (the
// script holds only when he owns each and the sniper rifle is in hand);
// the attack button then raises the sniper rifle's scope, whose leave
// button (top left, pale blue) stands where the walking HUD has none.
TEST_F(PlayThroughTest, theWeaponsLyingWestAreTakenAndTheSniperRiflesScopeRises)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    ASSERT_EQ(0, play("pickups")) << Said;
    EXPECT_NE(std::string::npos, Said.find("pickups.play held to its end")) << Said;
    const video::IImage* walking = shot("sniper_in_hand");
    const video::IImage* scope = shot("scope");
    ASSERT_NE(nullptr, walking);
    ASSERT_NE(nullptr, scope);
    // The button's face is see-through: over the old town's brick it reads
    // as a blue well above its red, and bluer than the spot was before.
    const video::SColor leave = scope->getPixel(14, 40), before = walking->getPixel(14, 40);
    EXPECT_GT(leave.getBlue(), leave.getRed() + 40);
    EXPECT_GT(leave.getBlue(), before.getBlue() + 60);
    EXPECT_FALSE(before.getBlue() > before.getRed() + 40) << "the leave button before";
}

// Walking back west along the lane takes the armour (its 50 points), the
// pistol and the shotgun lying past the rifles: the script holds only when
// each came to him.
TEST_F(PlayThroughTest, theArmourPistolAndShotgunOnTheLaneAreTakenByWalkingOverThem)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    ASSERT_EQ(0, play("pickups_lane")) << Said;
    EXPECT_NE(std::string::npos, Said.find("pickups_lane.play held to its end")) << Said;
    EXPECT_NE(nullptr, shot("armoured"));
}

// The help's radio page shows the side jobs' call button where it
// explains it: amber in the page's picture, where the first page's
// picture has none.
TEST_F(PlayThroughTest, theHelpsRadioPageShowsTheCallButtonLit)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    ASSERT_EQ(0, play("help_radio")) << Said;
    EXPECT_NE(std::string::npos, Said.find("help_radio.play held to its end")) << Said;
    const video::IImage* first = shot("help_first");
    const video::IImage* radio = shot("help_radio");
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, radio);
    const auto amber = [](const video::SColor& c) {
        return c.getRed() > 200 && c.getGreen() > 130 && c.getGreen() < 190 && c.getBlue() < 80;
    };
    // The call button's right edge, clear of its handset and dollar.
    EXPECT_TRUE(amber(radio->getPixel(246, 90))) << rgb(radio->getPixel(246, 90));
    EXPECT_FALSE(amber(first->getPixel(246, 90))) << rgb(first->getPixel(246, 90));
}

TEST_F(PlayThroughTest, typedLinesAreAnsweredOneByOneAndAConditionThatCannotBeToldFailsBothForms)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    // `--play -`: each line answered on standard output once it ran. On
    // the splash there is no player; in the city no object of that name:
    // neither "near" nor "not near" holds, each saying why.
    const std::string steps = std::string(std::getenv("ROOKMERE_PLAY_SCRIPTS")) + "/steps";
    EXPECT_EQ(1, play("typed", "expect not near no_such_object 100\n"
                               "include " + steps + "/new_game.play\n"
                               "until cutscene 60\n"
                               "expect not near no_such_object 100\n"
                               "expect near no_such_object 100\n"
                               "expect not in_car no_such_car\n"
                               "expect not mission running\n"
                               "report\n"
                               "shot typed\n"))
        << Said;
    std::vector<std::string> answers;
    std::size_t at = 0;
    while (at < Said.size())
    {
        std::size_t end = Said.find('\n', at);
        if (end == std::string::npos)
            end = Said.size();
        const std::string line = Said.substr(at, end - at);
        for (const char* word : {"ok", "failed ", "error ", "report ", "shot "})
            if (line.compare(0, std::strlen(word), word) == 0)
                answers.push_back(line);
        at = end + 1;
    }
    ASSERT_EQ(9u, answers.size()) << Said;
    EXPECT_EQ("failed stdin:1: expect not near no_such_object 100: cannot tell: no player", answers[0]);
    EXPECT_EQ("ok", answers[1]);
    EXPECT_EQ(0u, answers[2].find("ok"));
    EXPECT_EQ("failed stdin:4: expect not near no_such_object 100: cannot tell: no object no_such_object",
              answers[3]);
    EXPECT_EQ("failed stdin:5: expect near no_such_object 100: cannot tell: no object no_such_object", answers[4]);
    EXPECT_EQ("failed stdin:6: expect not in_car no_such_car: cannot tell: no object no_such_car", answers[5]);
    EXPECT_EQ("ok", answers[6]) << "the demo mission is there, idle";
    EXPECT_EQ(0u, answers[7].find("report frame ")) << answers[7];
    EXPECT_NE(std::string::npos, answers[7].find(": on foot at ")) << answers[7];
    EXPECT_EQ("shot " + Shots + "/typed.png", answers[8]);
    EXPECT_NE(nullptr, shot("typed"));
}

// The story's missions after the first, each played from a new game (the
// missions before it the short way) to its end, or to its failure and the
// retry: a case a play script, so that CTest runs them apart. The saves
// between missions are what the later scripts stand on: each mission's
// end saved the game before the next one opened.
class PlayThroughStory : public PlayThroughEdge
{
protected:
    // The script holds to its end and the game saved once a mission ended.
    void played(const char* script)
    {
        holds(script);
        EXPECT_EQ(0, access((Res + "/RookmereDEMO.sav").c_str(), F_OK)) << "the save";
    }
};

TEST_F(PlayThroughStory, theFareClosesTheFirstChapter)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    played("fare");
}

TEST_F(PlayThroughStory, theStakeoutIsWaitedOutAtTheLookoutAndContinueGoesOnAfterIt)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    played("stakeout");
}

TEST_F(PlayThroughStory, aWalkAwayFromTheLookoutFailsTheStakeoutAndItIsOpenAgain)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    played("stakeout_failed");
}

TEST_F(PlayThroughStory, theContactsCarBroughtWholeClosesTheSecondChapter)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    played("contact_car");
}

// The third chapter's missions, each from the story set at its script
// (`story`), the chapters before it not replayed.
TEST_F(PlayThroughStory, theStreetRaceIsWonThroughEveryCheckpointAheadOfTheRival)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    played("race");
}

TEST_F(PlayThroughStory, aRaceSatOutAtTheStartIsLostToTheRivalAndOpenAgain)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    played("race_lost");
}

TEST_F(PlayThroughStory, theRivalIsTailedToHisGarageAndTheThirdChapterCloses)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    played("tail");
}

// The fourth chapter's missions, each from the story set at its script.
TEST_F(PlayThroughStory, theWiredCarIsDrivenClearAndLeftToBlowAndTheFourthChapterCloses)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    played("bomb");
}

TEST_F(PlayThroughStory, aPlayerWhoSitsInTheWiredCarGoesUpWithItAndTheBombIsToDoAgain)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    played("bomb_failed");
}

TEST_F(PlayThroughStory, theChaserIsLeftThirtyMetresBehindDownTheLongLane)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    played("chase");
}

TEST_F(PlayThroughStory, aPlayerWhoWaitsForTheChaserRunsOutOfTimeAndTheChaseIsToDoAgain)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    played("chase_failed");
}

// The fifth chapter's missions, each played from the story started afresh
// at the chapter's first script.
TEST_F(PlayThroughStory, theSnapshotIsTakenWithTheCameraTheMissionHandsOver)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    played("snapshot");
}

TEST_F(PlayThroughStory, theSnapshotFailsWhenItsMinuteRunsOutAndIsOpenAgain)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    holds("snapshot_failed");
}

TEST_F(PlayThroughStory, theWitnessWalkedToTheCornerClosesTheFifthChapter)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    played("witness");
}

TEST_F(PlayThroughStory, leavingTheWitnessFailsTheEscortAndItStartsOverWithHimBack)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    holds("witness_failed");
}

// The sixth chapter's missions, from the story started afresh at their
// scripts.
TEST_F(PlayThroughStory, theDecoyRaisesTheWantedLevelAndEndsOnceThePoliceLoseThePlayer)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    played("decoy");
}

TEST_F(PlayThroughStory, theJailsMemoryIsCrossedInTimeAndClosesTheSixthChapter)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    played("inside");
}

TEST_F(PlayThroughStory, theBellRunningOutInTheJailFailsAndTheRewindLeavesTheJail)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    holds("inside_failed");
}

// The seventh chapter's missions, from the story started afresh at their
// scripts.
TEST_F(PlayThroughStory, theTwoTaggedMenDownEndLooseEnds)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    played("loose_ends");
}

TEST_F(PlayThroughStory, theRiggedCarDrivenPastTheAvenueInTimeClosesTheStory)
{
    if (skipWithoutProgram())
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPTS are set by CTest";
    played("big_job");
}
