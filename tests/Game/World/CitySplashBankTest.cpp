// The loading screen's bank tools/citygen writes: the whole-screen picture,
// the title plate, and a progress picture for every 5 % whose bar fills the
// trough a twentieth at a time, the last one full.
#include "Core/ASprite.h"
#include "Core/Application.h"
#include "Core/FileSystemWin32.h"
#include "citygen/CityGenerator.h"
#include "support/ScratchFolderTest.h"

#include <gtest/gtest.h>

#include <png.h>

#include <vector>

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

// Inside its rim the title plate holds no bar of its own: a long gold line
// across it read as the progress bar full while loading stood at 0 %.
TEST_F(CitySplashBank, theTitlePlateShowsNoBarInsideItsRim)
{
    ASprite bank("./splash.bsprite");
    ASSERT_TRUE(bank.isLoaded());
    const ASpriteData::Frame* f = bank.GetFrame(1);
    ASSERT_NE(nullptr, f);
    const ASpriteData::FModule* fm = bank.GetFModule(f->startFModule);
    const ASpriteData::Module* m = fm ? bank.GetModule(fm->moduleIndex) : nullptr;
    ASSERT_NE(nullptr, m);

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, (Folder + "/splash.png").c_str()));
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    const auto gold = [&](int u, int v) {
        const png_byte* p = &rgb[(static_cast<std::size_t>(v) * image.width + static_cast<std::size_t>(u)) * 3];
        return p[0] > 150 && p[1] > 110 && p[2] < 120;
    };
    // The longest gold run of any row within the rim (3 pixels in).
    int longest = 0;
    for (int v = m->y + 4; v < m->y + m->height - 4; ++v)
    {
        int run = 0;
        for (int u = m->x + 4; u < m->x + m->width - 4; ++u)
        {
            run = gold(u, v) ? run + 1 : 0;
            longest = run > longest ? run : longest;
        }
    }
    EXPECT_LT(longest, m->width / 8) << "a gold line inside the plate";
}
