// The loading screen's bank tools/citygen writes: the whole-screen picture,
// the title plate, and a progress picture for every 5 % whose bar fills the
// trough a twentieth at a time, the last one full.
#include "Core/ASprite.h"
#include "Core/Application.h"
#include "Core/FileSystemWin32.h"
#include "citygen/CityGenerator.h"
#include "support/ScratchFolderTest.h"

#include <gtest/gtest.h>

namespace
{

class CitySplashBank : public testsupport::ScratchFolderTest
{
protected:
    void SetUp() override
    {
        testsupport::ScratchFolderTest::SetUp();
        ASSERT_TRUE(citygen::writeSplashBank(Folder));
        Application::ResetInstance();
        Application::GetInstance()->setFileSystem(new FileSystemWin32());
    }
    void TearDown() override
    {
        Application::ResetInstance();
        testsupport::ScratchFolderTest::TearDown();
    }
    //! Where the frame's module i lands and its size; false when the frame
    //! has no such module.
    static bool moduleBox(const ASprite& bank, int frame, int i, int& x, int& y, int& w, int& h)
    {
        const ASpriteData::Frame* f = bank.GetFrame(frame);
        if (!f || i >= f->numFModules)
            return false;
        const ASpriteData::FModule* fm = bank.GetFModule(f->startFModule + i);
        const ASpriteData::Module* module = fm ? bank.GetModule(fm->moduleIndex) : nullptr;
        if (!module)
            return false;
        x = fm->ox;
        y = fm->oy;
        w = module->width;
        h = module->height;
        return true;
    }
    static bool onScreen(int x, int y, int w, int h) { return x >= 0 && y >= 0 && x + w <= 480 && y + h <= 320; }
};

} // namespace

TEST_F(CitySplashBank, thePictureCoversTheScreenAndTheBarFillsATwentiethAFrame)
{
    ASprite bank("./splash.bsprite");
    ASSERT_TRUE(bank.isLoaded());
    ASSERT_EQ(23, bank.GetNumFrames()) << "the picture, the title and the bar at 0 % to 100 %";
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(moduleBox(bank, 0, 0, x, y, w, h));
    EXPECT_TRUE(x == 0 && y == 0 && w == 480 && h == 320) << "the whole screen";
    ASSERT_TRUE(moduleBox(bank, 1, 0, x, y, w, h));
    EXPECT_TRUE(onScreen(x, y, w, h)) << "the title";

    int troughX = 0, troughY = 0, troughW = 0, troughH = 0;
    ASSERT_TRUE(moduleBox(bank, 2, 0, troughX, troughY, troughW, troughH));
    EXPECT_TRUE(onScreen(troughX, troughY, troughW, troughH));
    EXPECT_FALSE(moduleBox(bank, 2, 1, x, y, w, h)) << "0 %: the trough alone";
    for (int f = 3; f <= 22; ++f)
    {
        ASSERT_TRUE(moduleBox(bank, f, 0, x, y, w, h)) << f;
        EXPECT_TRUE(x == troughX && y == troughY && w == troughW) << f;
        ASSERT_TRUE(moduleBox(bank, f, 1, x, y, w, h)) << f;
        EXPECT_EQ((troughW - 4) * (f - 2) / 20, w) << f;
        EXPECT_TRUE(x > troughX && y > troughY && x + w < troughX + troughW && y + h < troughY + troughH)
            << "the fill inside the trough: " << f;
    }
}
