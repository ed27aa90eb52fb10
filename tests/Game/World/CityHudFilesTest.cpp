// The HUD files tools/citygen writes beside the city: the bank
// "huds.bsprite" laid out as a landscape HUD with its texture "huds.png",
// and the retro overlay "effect.tga" as its raw texture.
#include "Core/ASprite.h"
#include "Core/Application.h"
#include "Core/FileSystemWin32.h"
#include "Interface/Ammo.h"
#include "Interface/CHudManager.h"
#include "Interface/HudElement.h"
#include "menumovie/MenuMovie.h"
#include "support/ScratchFolderTest.h"
#include "support/TexFileBuilder.h"

#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

class CityHudFiles : public testsupport::ScratchFolderTest
{
protected:
    void TearDown() override
    {
        Application::ResetInstance();
        testsupport::ScratchFolderTest::TearDown();
    }

    // The city's HUD bank copied into the scratch folder, where a fresh
    // application's file system finds it as "./huds.bsprite"; false when
    // CTest has not made the city.
    bool copyCityBank()
    {
        const char* folder = std::getenv("ROOKMERE_TEST_CITY");
        if (!folder)
            return false;
        std::ifstream file(std::string(folder) + "/huds.bsprite", std::ios::binary);
        put("huds.bsprite", std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>()));
        Application::ResetInstance();
        Application::GetInstance()->setFileSystem(new FileSystemWin32());
        return true;
    }
};

} // namespace

TEST_F(CityHudFiles, theBankPlacesTheControlsAsALandscapeHudAndTheOverlayIsARawTexture)
{
    const char* folder = std::getenv("ROOKMERE_TEST_CITY");
    if (!folder)
        GTEST_SKIP() << "ROOKMERE_TEST_CITY is set by CTest after citygen made the city";
    const std::string dir = std::string(folder) + "/";
    std::ifstream file(dir + "huds.bsprite", std::ios::binary);
    put("huds.bsprite", std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>()));
    Application::ResetInstance();
    Application::GetInstance()->setFileSystem(new FileSystemWin32());
    ASprite bank("./huds.bsprite");
    ASSERT_TRUE(bank.isLoaded());
    bank.SetScreenOffset(false); // as the HUD manager loads it
    const struct
    {
        int frame, x, y, w, h;
    } boxes[] = {
        {0, 20, 200, 100, 100},  {3, 400, 240, 70, 70},    {5, 390, 10, 80, 80},    {144, 176, 270, 120, 40},
        {145, 298, 275, 30, 30}, {175, 410, 200, 60, 110}, {132, 400, 240, 70, 70}, {38, 0, 0, 8, 12},
    };
    for (const auto& b : boxes)
    {
        int x = 0, y = 0, w = 0, h = 0;
        ASSERT_TRUE(HudElement::firstModuleBox(&bank, b.frame, x, y, w, h)) << b.frame;
        EXPECT_EQ(b.x, x) << b.frame;
        EXPECT_EQ(b.y, y) << b.frame;
        EXPECT_EQ(b.w, w) << b.frame;
        EXPECT_EQ(b.h, h) << b.frame;
    }
    std::ifstream png(dir + "huds.png", std::ios::binary);
    EXPECT_TRUE(png.good());

    std::ifstream in(dir + "effect.tga.tex", std::ios::binary);
    const std::string tex((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(tex.size(), 5u);
    EXPECT_EQ(+testsupport::TexFileBuilder::RGBA8888, tex[0]);
    EXPECT_EQ(128, static_cast<unsigned char>(tex[1]) | static_cast<unsigned char>(tex[2]) << 8);
    EXPECT_EQ(64, static_cast<unsigned char>(tex[3]) | static_cast<unsigned char>(tex[4]) << 8);
}

// Every animation the HUD plays is in the city's bank, each frame of it a
// real picture (not the builder's one-pixel stand-in), and those that must
// run out before something else shows last two units or more (an
// animation of one unit never ends). The reward's animation (13) was
// missing: the stick's frame stayed up for ever and the amount never came.
TEST_F(CityHudFiles, theBankDefinesEveryAnimationTheHudPlays)
{
    if (!copyCityBank())
        GTEST_SKIP() << "ROOKMERE_TEST_CITY is set by CTest after citygen made the city";
    ASprite bank("./huds.bsprite");
    ASSERT_TRUE(bank.isLoaded());
    bank.SetScreenOffset(false);
    const struct
    {
        const char* use;
        int first, last;
        bool mustEnd;
    } uses[] = {
        {"weapon switch", 0, 0, false},    {"wanted stars, chased", 1, 5, false},
        {"wanted stars, idle", 6, 10, false}, {"message opening", 12, 12, true},
        {"reward", 13, 13, true},          {"message closing", 14, 14, true},
        {"weapon icons", 15, 24, false},   {"radio logos", 26, 37, false},
        {"call button", 42, 43, false},
    };
    std::vector<int> listed;
    for (const auto& u : uses)
        for (int anim = u.first; anim <= u.last; ++anim)
        {
            SCOPED_TRACE(testing::Message() << u.use << ", animation " << anim);
            listed.push_back(anim);
            const ASpriteData::Anim* a = bank.GetAnim(anim);
            ASSERT_NE(nullptr, a);
            ASSERT_GE(a->numFrames, 1);
            EXPECT_GE(bank.GetAnimDuration(anim), u.mustEnd ? 2 : 1);
            for (int i = 0; i < a->numFrames; ++i)
            {
                int x = 0, y = 0, w = 0, h = 0;
                ASSERT_TRUE(HudElement::firstModuleBox(&bank, bank.GetFrameFromAFrame(anim, i), x, y, w, h));
                EXPECT_GT(w * h, 1) << "frame " << i;
            }
        }
    for (int anim : CHudManager::playedAnimations())
        EXPECT_NE(listed.end(), std::find(listed.begin(), listed.end(), anim)) << "the HUD plays " << anim;
    // The reward's amount: its icon, dollar, digits and separator.
    for (int frame = 72; frame <= 85; ++frame)
    {
        if (frame == 73)
            continue;
        int x = 0, y = 0, w = 0, h = 0;
        ASSERT_TRUE(HudElement::firstModuleBox(&bank, frame, x, y, w, h)) << frame;
        EXPECT_GE(w, 8) << frame;
        EXPECT_GE(h, 12) << frame;
    }
}

// The wheel layout's controls lie side by side: the wheel's box (its touch
// region) covers neither pedal, the buttons, nor the radio (it covered the
// brake pedal). The stick's base and the wheel are drawn round on a clear
// box: every module of their icons lies within the circle the box holds,
// and the box's corners show nothing (the wheel was a square rim with a T).
TEST_F(CityHudFiles, theWheelClearsThePedalsAndTheStickAndWheelAreRound)
{
    if (!copyCityBank())
        GTEST_SKIP() << "ROOKMERE_TEST_CITY is set by CTest after citygen made the city";
    ASprite bank("./huds.bsprite");
    ASSERT_TRUE(bank.isLoaded());
    bank.SetScreenOffset(false);
    struct Box
    {
        int x, y, w, h;
    };
    const auto boxOf = [&](int frame) {
        Box b{0, 0, 0, 0};
        EXPECT_TRUE(HudElement::firstModuleBox(&bank, frame, b.x, b.y, b.w, b.h)) << frame;
        return b;
    };
    const Box wheel = boxOf(115);
    // The brake and accelerator pedals, leave and shoot, the radio and its
    // switch, the minimap and the bars.
    for (int frame : {107, 106, 105, 104, 144, 145, 5, 23, 26, 112})
    {
        const Box o = boxOf(frame);
        const bool apart = wheel.x + wheel.w <= o.x || o.x + o.w <= wheel.x || wheel.y + wheel.h <= o.y ||
                           o.y + o.h <= wheel.y;
        EXPECT_TRUE(apart) << "the wheel covers frame " << frame;
    }
    EXPECT_TRUE(wheel.x >= 0 && wheel.y >= 0 && wheel.x + wheel.w <= 480 && wheel.y + wheel.h <= 320);

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, (std::string(std::getenv("ROOKMERE_TEST_CITY")) + "/huds.png").c_str()));
    image.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> rgba(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr));
    for (int frame : {0, 115})
    {
        SCOPED_TRACE(frame);
        const ASpriteData::Frame* f = bank.GetFrame(frame);
        ASSERT_NE(nullptr, f);
        ASSERT_GE(f->numFModules, 20) << "a circle of spans";
        const Box b = boxOf(frame);
        const float cx = static_cast<float>(b.x) + static_cast<float>(b.w) / 2;
        const float cy = static_cast<float>(b.y) + static_cast<float>(b.h) / 2;
        const float r = static_cast<float>(std::min(b.w, b.h)) / 2;
        for (int k = 1; k < f->numFModules; ++k)
        {
            const ASpriteData::FModule* fm = bank.GetFModule(f->startFModule + k);
            const ASpriteData::Module* m = fm ? bank.GetModule(fm->moduleIndex) : nullptr;
            ASSERT_NE(nullptr, m);
            for (int corner = 0; corner < 4; ++corner)
            {
                const float x = static_cast<float>(fm->ox + (corner & 1 ? m->width : 0)) - cx;
                const float y = static_cast<float>(fm->oy + (corner & 2 ? m->height : 0)) - cy;
                EXPECT_LE(std::sqrt(x * x + y * y), r + 2.0f) << "module " << k;
            }
        }
        // The box's own picture: clear at its corners.
        const ASpriteData::FModule* first = bank.GetFModule(f->startFModule);
        const ASpriteData::Module* box = first ? bank.GetModule(first->moduleIndex) : nullptr;
        ASSERT_NE(nullptr, box);
        for (int corner = 0; corner < 4; ++corner)
        {
            const int u = box->x + (corner & 1 ? box->width - 2 : 1);
            const int v = box->y + (corner & 2 ? box->height - 2 : 1);
            EXPECT_EQ(0, rgba[(static_cast<std::size_t>(v) * image.width + static_cast<std::size_t>(u)) * 4 + 3])
                << "corner " << corner;
        }
    }
}

// Every control of the HUD shows what it does: its frame holds, after the
// box that gives its touch region, at least one module of an icon, each
// inside that box (a door on the car buttons, a crosshair on attack, the
// pedals, the stick, the wheel, the weapon in hand on the weapon icons).
TEST_F(CityHudFiles, everyControlDrawsAnIconInsideItsBox)
{
    if (!copyCityBank())
        GTEST_SKIP() << "ROOKMERE_TEST_CITY is set by CTest after citygen made the city";
    ASprite bank("./huds.bsprite");
    ASSERT_TRUE(bank.isLoaded());
    bank.SetScreenOffset(false); // as the HUD manager loads it
    // The stick and its knob, the car, attack, shop and sight buttons in
    // every steering layout, the pedals, the sliders, the wheel, the radio
    // toggle, the ten weapon icons, and the minimap's heading arrow, its
    // shadow and its north mark (a shape, not a bare box).
    for (int frame : {0,   1,   2,   3,   98,  99,  100, 101, 102, 103, 104, 105, 106, 107, 111, 115, 132, 133,
                      145, 147, 173, 174, 175, 176, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 6,   7,   22})
    {
        SCOPED_TRACE(frame);
        const ASpriteData::Frame* f = bank.GetFrame(frame);
        ASSERT_NE(nullptr, f);
        ASSERT_GE(f->numFModules, 2) << "an icon over the box";
        int x = 0, y = 0, w = 0, h = 0;
        ASSERT_TRUE(HudElement::firstModuleBox(&bank, frame, x, y, w, h));
        for (int k = 1; k < f->numFModules; ++k)
        {
            const ASpriteData::FModule* fm = bank.GetFModule(f->startFModule + k);
            ASSERT_NE(nullptr, fm);
            const ASpriteData::Module* m = bank.GetModule(fm->moduleIndex);
            ASSERT_NE(nullptr, m);
            EXPECT_GE(fm->ox, x) << "module " << k;
            EXPECT_GE(fm->oy, y) << "module " << k;
            EXPECT_LE(fm->ox + m->width, x + w) << "module " << k;
            EXPECT_LE(fm->oy + m->height, y + h) << "module " << k;
        }
    }
}

// The ammunition counter at its longest (five big digits, the separator,
// five small ones) stands clear of the minimap's frame, the weapon icons,
// the message box and the controls shown on foot.
TEST_F(CityHudFiles, theAmmunitionCounterLiesClearOfTheMinimapAndTheControls)
{
    if (!copyCityBank())
        GTEST_SKIP() << "ROOKMERE_TEST_CITY is set by CTest after citygen made the city";
    ASprite bank("./huds.bsprite");
    ASSERT_TRUE(bank.isLoaded());
    bank.SetScreenOffset(false);
    int digitW = 0, digitH = 0, ignored = 0;
    ASSERT_TRUE(HudElement::firstModuleBox(&bank, 49, ignored, ignored, digitW, digitH));
    const int right = Ammo::RIGHT;
    const int left = right - Ammo::DIGIT_STEP * Ammo::MAX_CHARS - Ammo::CLIP_GAP - Ammo::DIGIT_STEP * Ammo::MAX_CHARS;
    const int top = Ammo::ROW, bottom = Ammo::ROW + digitH;
    EXPECT_LE(right, 480);
    for (int frame : {5, 2, 3, 8, 111, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129})
    {
        int x = 0, y = 0, w = 0, h = 0;
        ASSERT_TRUE(HudElement::firstModuleBox(&bank, frame, x, y, w, h)) << frame;
        const bool apart = right <= x || x + w <= left || bottom <= y || y + h <= top;
        EXPECT_TRUE(apart) << "frame " << frame << " at (" << x << ", " << y << ") " << w << "x" << h
                           << " under the counter (" << left << ", " << top << ")-(" << right << ", " << bottom
                           << ")";
    }
}

// The achievement's pop-up, which comes in the middle of driving or walking,
// covers no control of any layout: not the pedals (tilt or not), the wheel,
// the sliders, leave and shoot, the radio, the stick, the side buttons, the
// minimap or the bars (it lay over the wheel and leave and touched shoot's
// top in the wheel's layout, level with the pedals' tops in the others).
TEST_F(CityHudFiles, theAchievementPopUpCoversNoControl)
{
    if (!copyCityBank())
        GTEST_SKIP() << "ROOKMERE_TEST_CITY is set by CTest after citygen made the city";
    ASprite bank("./huds.bsprite");
    ASSERT_TRUE(bank.isLoaded());
    bank.SetScreenOffset(false);
    int px = 0, py = 0, pw = 0, ph = 0;
    ASSERT_TRUE(menumovie::clipBox("widgetAchievement", px, py, pw, ph));
    EXPECT_TRUE(px >= 0 && py >= 0 && px + pw <= 480 && py + ph <= 320);
    for (int frame : {0,   2,   3,   5,   23,  24,  25,  26,  27,  28,  98,  99,  100, 101, 102, 103, 104,
                      105, 106, 107, 111, 112, 113, 114, 115, 133, 144, 145, 146, 147, 173, 174, 175, 176})
    {
        int x = 0, y = 0, w = 0, h = 0;
        ASSERT_TRUE(HudElement::firstModuleBox(&bank, frame, x, y, w, h)) << frame;
        const bool apart = px + pw <= x || x + w <= px || py + ph <= y || y + h <= py;
        EXPECT_TRUE(apart) << "the pop-up (" << px << ", " << py << ") " << pw << "x" << ph << " covers frame "
                           << frame << " at (" << x << ", " << y << ") " << w << "x" << h;
    }
    // Under the end of a mission's banner, which comes with it.
    int bx = 0, by = 0, bw = 0, bh = 0;
    ASSERT_TRUE(menumovie::clipBox("Texts.txtMissionCompleted", bx, by, bw, bh));
    EXPECT_LE(by + bh, py);
}
