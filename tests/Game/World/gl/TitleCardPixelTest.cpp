// The demo mission's title card as the mission plays it: the city's title
// bank (tools/citygen) with its texture, its animation played at (0, 0)
// without the bank's screen offset, drawn through the OpenGL ES driver on
// Mesa. The first step shows the card's left fifth only; the last the whole
// card: its gold frame, its dark field and the mission's light number
// across its middle, the screen around it untouched. The frame is kept as
// "<artifacts>/title_card.png" (ROOKMERE_ARTIFACTS, else "artifacts" in the
// folder the tests run from) for CI to keep.
#include "Core/ASprite.h"
#include "Core/AnimObject.h"
#include "Core/Application.h"
#include "citygen/CityMissions.h"

#include "device/VedidozeDevice.h"
#include "support/GLApplication.h"
#include "support/ScratchFolderTest.h"
#include "video/IImage.h"
#include "video/IVideoDriver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace duz;
using namespace duz::video;

namespace
{

const int kTitleScreenW = 480;
const int kTitleScreenH = 320;

class TitleCardPixelTest : public testsupport::ScratchFolderTest
{
protected:
    void SetUp() override
    {
        testsupport::ScratchFolderTest::SetUp();
        const char* city = std::getenv("ROOKMERE_TEST_CITY");
        if (!city)
            GTEST_SKIP() << "ROOKMERE_TEST_CITY is set by CTest after citygen made the city";
        for (const char* name : {"mission_title.bsprite", "mission_title.png"})
        {
            std::ifstream in(std::string(city) + "/" + name, std::ios::binary);
            put(name, std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
        }
        testsupport::GLApplicationOptions options;
        options.guiAndScene = true;
        ASSERT_NO_FATAL_FAILURE(testsupport::openGLApplication(Context, kTitleScreenW, kTitleScreenH, options));
        Driver = Application::GetInstance()->getDevice()->getVideoDriver();
        ASprite::s_global_transform.makeIdentity();
        ASprite::s_global_transform.setTranslation(core::vector3df(-0.375f, -0.375f, 0));
        ASprite::s_global_color = nullptr;
    }
    void TearDown() override
    {
        if (Driver)
            testsupport::closeGLApplication(Context);
        ASprite::s_global_transform = core::CMatrix4<float>();
        testsupport::ScratchFolderTest::TearDown();
    }

    //! The animation's frame drawn over black.
    void draw(const AnimObject& title)
    {
        Driver->setOrthoOrientation(EOO_0);
        Driver->setClearColor(SColor(255, 0, 0, 0));
        Driver->beginScene();
        Driver->clearBuffers(1);
        Driver->beginScene2D();
        title.Draw();
        Driver->endScene2D();
    }
    u32 pixelAt(int x, int y) { return testsupport::readPixelRGB(x, y, kTitleScreenH); }
    static int luma(u32 c) { return static_cast<int>(((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF)) / 3; }

    std::string artifactPath() const
    {
        const char* env = std::getenv("ROOKMERE_ARTIFACTS");
        const std::string dir = env && *env ? env : OldCwd + "/artifacts";
        std::error_code ignored;
        std::filesystem::create_directories(dir, ignored);
        return dir + "/title_card.png";
    }

    CEGLContext Context;
    IVideoDriver* Driver = nullptr;
};

} // namespace

TEST_F(TitleCardPixelTest, TheCardWipesInAndShowsItsNumber)
{
    ASprite bank(citygen::kMissionTitleBank);
    ASSERT_TRUE(bank.isLoaded());
    ASSERT_NE(nullptr, bank.GetTexture()) << "the bank's texture beside it";
    bank.SetScreenOffset(false);
    AnimObject title;
    title.SetSprite(&bank);
    title.Reset();
    title.SetPosition(0, 0, 0);
    title.SetAnim(citygen::TITLE_ANIMATION);

    draw(title);
    EXPECT_EQ(0xE0B040u, pixelAt(41, 71)) << "the frame's corner";
    EXPECT_LT(luma(pixelAt(100, 100)), 60) << "the card's left fifth";
    EXPECT_EQ(0u, pixelAt(300, 100)) << "not yet wiped in";

    for (int i = 0; i < 10; ++i)
        title.Update(16);
    draw(title);
    if (IImage* shot = Driver->createScreenShot())
    {
        EXPECT_TRUE(Driver->writeImageToFile(shot, artifactPath().c_str()));
        shot->drop();
    }
    EXPECT_EQ(0xE0B040u, pixelAt(438, 248)) << "the far corner";
    EXPECT_LT(luma(pixelAt(300, 100)), 60);
    EXPECT_EQ(0u, pixelAt(20, 20)) << "the screen around the card";
    EXPECT_EQ(0u, pixelAt(460, 300));
    // The mission's number, one light stroke across the card's middle (the
    // card holds no words: the title text beside it speaks the player's
    // language).
    int strokes = 0, light = 0;
    bool inStroke = false;
    for (int x = 45; x < 435; ++x)
    {
        const bool lit = luma(pixelAt(x, 160)) > 160;
        strokes += lit && !inStroke ? 1 : 0;
        light += lit ? 1 : 0;
        inStroke = lit;
    }
    EXPECT_EQ(1, strokes) << "the number's stroke";
    EXPECT_GE(light, 10) << "a stroke as wide as a large numeral's";
}
