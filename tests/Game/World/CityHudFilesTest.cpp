// The HUD files tools/citygen writes beside the city: the bank
// "huds.bsprite" laid out as a landscape HUD with its texture "huds.png",
// and the retro overlay "effect.tga" as its raw texture.
#include "Core/ASprite.h"
#include "Core/Application.h"
#include "Core/FileSystemWin32.h"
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
