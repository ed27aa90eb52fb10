// The play-through's short form, as CI runs it: `rookmere --play` over a
// resource folder that make-resources writes (the menu movie and the test
// city), with the short script (tools/playthrough/short.play: cut-scenes
// skipped, three shots). The script must hold to its end, and each shot must
// be a picture (not one flat colour) showing the HUD's controls where the
// generated HUD bank places them, in the bank's own colours; on foot, the
// minimap shows streets round its centred arrow. Then a script a behaviour.
#include "Core/ASprite.h"

#include "support/TempDir.h"

#include "io/CFileSystem.h"
#include "video/CNullDriver.h"
#include "video/IImage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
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

    // The channel (0 red, 1 green, 2 blue) above the other two by at least
    // margin; -1 for none.
    static int dominant(u32 r, u32 g, u32 b, u32 margin)
    {
        if (r >= g + margin && r >= b + margin)
            return 0;
        if (g >= r + margin && g >= b + margin)
            return 1;
        if (b >= r + margin && b >= g + margin)
            return 2;
        return -1;
    }

    // How many of the frame's painted texels, sampled every 3 pixels, the
    // shot shows where the bank places them: in their colour (within the
    // 16-bit window's rounding), or, for a control drawn translucent over
    // the city, tinted by it (the texel's strong channel the pixel's
    // strongest; over the pale grey of a kerb, by a few steps only).
    // sampled: how many were looked at.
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
                    ++sampled;
                    const video::SColor seen = shot.getPixel(static_cast<u32>(sx), static_cast<u32>(sy));
                    const auto near = [](u32 a, u32 b) { return (a > b ? a - b : b - a) <= 12; };
                    const int strong = dominant(texel.getRed(), texel.getGreen(), texel.getBlue(), 0x30);
                    if ((near(seen.getRed(), texel.getRed()) && near(seen.getGreen(), texel.getGreen()) &&
                         near(seen.getBlue(), texel.getBlue())) ||
                        (strong >= 0 && dominant(seen.getRed(), seen.getGreen(), seen.getBlue(), 0x08) == strong))
                        ++shown;
                }
        }
        return shown;
    }

    // Makes a fresh resource folder under dir (a save from an earlier run
    // would change the main menu), puts the program in it and plays the
    // script; the program's exit status, its output in said.
    static int play(const std::string& program, const std::string& makeResources, const std::string& dir,
                    const std::string& script, const std::string& shots, std::string& said)
    {
        const std::string res = dir + "/res";
        if (run("rm -rf '" + res + "' && '" + makeResources + "' '" + res + "'", said) != 0)
            return -1;
        const std::string copy = res + "/rookmere";
        if (link(program.c_str(), copy.c_str()) != 0 && run("cp '" + program + "' '" + copy + "'", said) != 0)
            return -1;
        // The X library keeps a few strings until the process ends: the leak
        // checker would fail the program for them.
        said.clear();
        return run("SDL_AUDIODRIVER=dummy ASAN_OPTIONS=alloc_dealloc_mismatch=0:detect_leaks=0 '" + copy + "' --play '" +
                       script + "' --shots '" + shots + "'",
                   said);
    }

    io::IFileSystem* Files = nullptr;
    video::IVideoDriver* Driver = nullptr;
    std::vector<video::IImage*> Images;
};

} // namespace

TEST_F(PlayThroughTest, theShortFormHoldsToItsEndAndEachShotShowsTheHudWhereItsBankPutsIt)
{
    const char* program = std::getenv("ROOKMERE_PROGRAM");
    const char* makeResources = std::getenv("ROOKMERE_MAKE_RESOURCES");
    const char* script = std::getenv("ROOKMERE_PLAY_SCRIPT");
    if (!program || !*program || !makeResources || !*makeResources || !script || !*script)
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_SCRIPT are set by CTest";

    // The resource folder, with the program in it (it reads its resources
    // beside its own executable): a hard link where the file system allows.
    testsupport::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string res = dir.path() + "/res", shots = dir.path() + "/shots";
    std::string said;
    ASSERT_EQ(0, run("'" + std::string(makeResources) + "' '" + res + "'", said)) << said;
    const std::string copy = res + "/rookmere";
    if (link(program, copy.c_str()) != 0)
    {
        ASSERT_EQ(0, run("cp '" + std::string(program) + "' '" + copy + "'", said)) << said;
    }

    // The X library keeps a few strings until the process ends: the leak
    // checker would fail the program for them.
    said.clear();
    const int status = run("SDL_AUDIODRIVER=dummy ASAN_OPTIONS=alloc_dealloc_mismatch=0:detect_leaks=0 '" + copy +
                               "' --play '" + script + "' --shots '" + shots + "'",
                           said);
    ASSERT_EQ(0, status) << said;
    EXPECT_NE(std::string::npos, said.find("held to its end")) << said;

    // The generated HUD bank and its picture.
    std::ifstream bankFile(res + "/huds.bsprite", std::ios::binary);
    const std::string bankBytes((std::istreambuf_iterator<char>(bankFile)), std::istreambuf_iterator<char>());
    ASpriteData bank;
    ASSERT_TRUE(bank.parse(reinterpret_cast<const unsigned char*>(bankBytes.data()), static_cast<int>(bankBytes.size())));
    const video::IImage* texture = image(res + "/huds.png");
    ASSERT_NE(nullptr, texture);

    for (const ShotCase& c : kShortFormShots)
    {
        SCOPED_TRACE(c.name);
        const video::IImage* shot = image(shots + "/" + c.name + ".png");
        ASSERT_NE(nullptr, shot);
        ASSERT_EQ(core::dimension2d<s32>(480, 320), shot->getDimension());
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
    const video::IImage* onFoot = image(shots + "/on_foot.png");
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
}

// A play script a behaviour, each from the splash in a fresh resource folder:
// every one must hold to its end.
TEST_F(PlayThroughTest, eachBehavioursScriptHoldsToItsEnd)
{
    const char* program = std::getenv("ROOKMERE_PROGRAM");
    const char* makeResources = std::getenv("ROOKMERE_MAKE_RESOURCES");
    const char* folder = std::getenv("ROOKMERE_PLAY_FOLDER");
    if (!program || !*program || !makeResources || !*makeResources || !folder || !*folder)
        GTEST_SKIP() << "ROOKMERE_PROGRAM, ROOKMERE_MAKE_RESOURCES and ROOKMERE_PLAY_FOLDER are set by CTest";
    // grounded: the parked cars on their street after 300 frames; crowd:
    // people about within 20 s; tracked: the minimap follows the demo
    // mission's marker, car and checkpoint; bounds: a walk west stops at the
    // city's edge.
    for (const char* name : {"grounded", "crowd", "tracked", "bounds"})
    {
        SCOPED_TRACE(name);
        testsupport::TempDir dir;
        ASSERT_FALSE(dir.path().empty());
        std::string said;
        const std::string script = std::string(folder) + "/" + name + ".play";
        EXPECT_EQ(0, play(program, makeResources, dir.path(), script, dir.path() + "/shots", said)) << said;
        EXPECT_NE(std::string::npos, said.find("held to its end")) << said;
    }
}
