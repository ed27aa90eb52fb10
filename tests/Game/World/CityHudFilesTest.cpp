// The HUD files tools/citygen writes beside the city: the bank
// "huds.bsprite" laid out as a landscape HUD with its texture "huds.png",
// and the retro overlay "effect.tga" as its raw texture.
#include "Core/ASprite.h"
#include "Core/Application.h"
#include "Core/FileSystemWin32.h"
#include "Interface/Ammo.h"
#include "Interface/HudElement.h"
#include "support/ScratchFolderTest.h"
#include "support/TexFileBuilder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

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
        {0, 20, 200, 100, 100},  {3, 400, 240, 70, 70},    {5, 390, 10, 80, 80},    {144, 180, 270, 120, 40},
        {145, 130, 275, 40, 30}, {175, 410, 200, 60, 110}, {132, 400, 240, 70, 70}, {38, 0, 0, 8, 12},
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
