// The script manager's banks tools/citygen writes: the bars of each
// animation grow (or shrink) to their full height and end, so a cut-scene
// moves on; the dialogue frame, the skip button and the portraits sit on
// the screen; the intro card rises to rest on the bottom edge.
#include "Core/ASprite.h"
#include "Core/Application.h"
#include "Core/FileSystemWin32.h"
#include "Interface/HudElement.h"
#include "citygen/CityGenerator.h"
#include "support/ScratchFolderTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{

class CityCinematicBanks : public testsupport::ScratchFolderTest
{
protected:
    void SetUp() override
    {
        testsupport::ScratchFolderTest::SetUp();
        ASSERT_TRUE(citygen::writeCinematicBanks(Folder));
        Application::ResetInstance();
        Application::GetInstance()->setFileSystem(new FileSystemWin32());
    }
    void TearDown() override
    {
        Application::ResetInstance();
        testsupport::ScratchFolderTest::TearDown();
    }
    //! The height of the top bar in the animation's frame i: the bottom of
    //! its bounding box's top strip, the lowest row painted from y 0.
    static int barHeight(const ASprite& bank, int anim, int i)
    {
        const int frame = bank.GetFrameFromAFrame(anim, i);
        int bottom = 0;
        const ASpriteData::Frame* f = bank.GetFrame(frame);
        for (int m = 0; f && m < f->numFModules; ++m)
        {
            const ASpriteData::FModule* fm = bank.GetFModule(f->startFModule + m);
            const ASpriteData::Module* module = bank.GetModule(fm->moduleIndex);
            if (fm->oy < 160 && fm->oy + module->height > bottom)
                bottom = fm->oy + module->height;
        }
        return bottom;
    }
};

} // namespace

TEST_F(CityCinematicBanks, theBarsSlideToTheirHeightsAndEnd)
{
    ASprite bank("./cinematics_hud.bsprite");
    ASSERT_TRUE(bank.isLoaded());
    const struct
    {
        int anim, first, last;
    } bars[] = {{0, 9, 41}, {1, 41, 9}, {7, 9, 65}, {8, 65, 9}};
    for (const auto& b : bars)
    {
        const ASpriteData::Anim* anim = bank.GetAnim(b.anim);
        ASSERT_NE(nullptr, anim) << b.anim;
        EXPECT_GT(bank.GetAnimDuration(b.anim), 1) << "an animation of one unit never ends: " << b.anim;
        EXPECT_EQ(b.first, barHeight(bank, b.anim, 0)) << b.anim;
        EXPECT_EQ(b.last, barHeight(bank, b.anim, anim->numFrames - 1)) << b.anim;
    }
    int x = 0, y = 0, w = 0, h = 0;
    // The bank keeps the painter's 120-pixel screen offset: the bars must
    // still span the screen from its left edge.
    ASSERT_TRUE(bank.HasScreenOffset());
    ASSERT_TRUE(HudElement::firstModuleBox(&bank, bank.GetFrameFromAFrame(0, 0), x, y, w, h));
    EXPECT_EQ(0, x);
    EXPECT_EQ(480, w);
    ASSERT_TRUE(HudElement::firstModuleBox(&bank, 1, x, y, w, h)) << "the skip button";
    EXPECT_TRUE(x >= 0 && y >= 41 && x + w <= 480 && y + h <= 320) << "on screen, under the top bar";
    ASSERT_NE(nullptr, bank.GetAnim(3)) << "the dialogue frame";
    ASSERT_TRUE(HudElement::firstModuleBox(&bank, bank.GetFrameFromAFrame(3, 0), x, y, w, h));
    EXPECT_TRUE(x >= 0 && x + w <= 480 && y + h <= 320 - 40) << "above the bottom bar";
}

TEST_F(CityCinematicBanks, thePortraitsAndTheIntroCardSitOnTheScreen)
{
    ASprite portraits("./cinematics_char.bsprite");
    ASSERT_TRUE(portraits.isLoaded());
    for (int a : {0, 1})
    {
        int x = 0, y = 0, w = 0, h = 0;
        ASSERT_NE(nullptr, portraits.GetAnim(a));
        ASSERT_TRUE(HudElement::firstModuleBox(&portraits, portraits.GetFrameFromAFrame(a, 0), x, y, w, h)) << a;
        EXPECT_TRUE(x >= 0 && y >= 0 && x + w <= 480 && y + h <= 320) << a;
    }
    ASprite intro("./intro.bsprite");
    ASSERT_TRUE(intro.isLoaded());
    const ASpriteData::Anim* card = intro.GetAnim(0);
    ASSERT_NE(nullptr, card);
    EXPECT_GT(intro.GetAnimDuration(0), 1);
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(HudElement::firstModuleBox(&intro, intro.GetFrameFromAFrame(0, card->numFrames - 1), x, y, w, h));
    EXPECT_EQ(320, y + h) << "the card comes to rest on the bottom edge";
    EXPECT_EQ(0, x);
    EXPECT_EQ(480, w);
    for (const char* texture : {"cinematics_hud.png", "cinematics_char.png", "intro.png"})
    {
        EXPECT_TRUE(std::filesystem::exists(Folder + "/" + texture)) << texture;
    }
}

TEST_F(CityCinematicBanks, theFailureBannersEndAcrossTheMiddleOfTheScreen)
{
    ASprite bank("./cinematics_hud.bsprite");
    ASSERT_TRUE(bank.isLoaded());
    // Death, failed mission, arrest: the failure screen's texts wait for
    // the end of its animation.
    for (int a : {4, 5, 6})
    {
        const ASpriteData::Anim* anim = bank.GetAnim(a);
        ASSERT_NE(nullptr, anim) << a;
        EXPECT_GT(bank.GetAnimDuration(a), 1) << a;
        int x = 0, y = 0, w = 0, h = 0;
        ASSERT_TRUE(HudElement::firstModuleBox(&bank, bank.GetFrameFromAFrame(a, anim->numFrames - 1), x, y, w, h));
        EXPECT_EQ(0, x) << a;
        EXPECT_EQ(480, w) << a;
        EXPECT_TRUE(y > 40 && y + h < 280) << "between the bars: " << a;
    }
}
