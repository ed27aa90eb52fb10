// A sprite bank with a PNG texture painted through the OpenGL ES driver on
// Mesa: its module's colours land where painted, mirrored under flag 16.
#include "Core/ASprite.h"
#include "Core/Application.h"
#include "device/VedidozeDevice.h"
#include "support/GLApplication.h"
#include "support/ImageFileBuilders.h"
#include "support/ScratchFolderTest.h"
#include "support/SpriteBankWriter.h"
#include "video/IVideoDriver.h"

#include <gtest/gtest.h>

#include <vector>

using namespace duz;
using namespace duz::video;

namespace
{

const int kSpriteGLSize = 64;

class SpriteBankGLTest : public testsupport::ScratchFolderTest
{
protected:
    void SetUp() override
    {
        testsupport::ScratchFolderTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(testsupport::openGLApplication(Context, kSpriteGLSize, kSpriteGLSize));
        Driver = Application::GetInstance()->getDevice()->getVideoDriver();
        ASprite::s_global_transform = core::CMatrix4<float>();
    }

    void TearDown() override
    {
        testsupport::closeGLApplication(Context);
        testsupport::ScratchFolderTest::TearDown();
    }

    // Pixel (x, y) from the top row, as 0xRRGGBB.
    u32 pixelAt(int x, int y) { return testsupport::readPixelRGB(x, y, kSpriteGLSize); }

    CEGLContext Context;
    IVideoDriver* Driver = nullptr;
};

} // namespace

TEST_F(SpriteBankGLTest, ModuleColoursLandWherePaintedAndMirror)
{
    // An 8 × 4 picture: the left half red, the right half green, in the
    // bank (as palette indices) and in its PNG texture alike.
    testsupport::SpriteBankWriter bank;
    std::vector<std::uint8_t> indices(32);
    imgfix::PngDesc png;
    png.width = 8;
    png.height = 4;
    for (int y = 0; y < 4; ++y)
    {
        imgfix::Bytes row;
        for (int x = 0; x < 8; ++x)
        {
            indices[static_cast<size_t>(y * 8 + x)] = x < 4 ? 0 : 1;
            row.push_back(x < 4 ? 255 : 0);
            row.push_back(x < 4 ? 0 : 255);
            row.push_back(0);
        }
        png.rows.push_back(row);
    }
    bank.addImage(8, 4, indices, {{0xFF0000, 0x00FF00}});
    bank.addModule(0, 0, 0, 0, 8, 4);
    put("pic.bsprite", bank.build());
    const imgfix::Bytes pngBytes = imgfix::buildPNG(png);
    put("pic.png", std::string(pngBytes.begin(), pngBytes.end()));

    ASprite sprite("./pic.bsprite");
    ASSERT_TRUE(sprite.isLoaded());
    ASSERT_NE(sprite.GetTexture(), nullptr);
    sprite.SetScreenOffset(false);

    for (int flags : {0, 16})
    {
        SCOPED_TRACE(flags);
        Driver->setOrthoOrientation(EOO_0);
        Driver->setClearColor(SColor(255, 0, 0, 0));
        Driver->beginScene();
        Driver->clearBuffers(1);
        Driver->beginScene2D();
        // Scaled up: 8 × 4 texels over 8 × 4 pixels at (20, 30).
        sprite.PaintModule(0, 20, 30, flags);
        Driver->endScene2D();
        const u32 left = flags ? 0x00FF00 : 0xFF0000;
        const u32 right = flags ? 0xFF0000 : 0x00FF00;
        EXPECT_EQ(pixelAt(21, 31), left);
        EXPECT_EQ(pixelAt(22, 33), left);
        EXPECT_EQ(pixelAt(25, 31), right);
        EXPECT_EQ(pixelAt(26, 32), right);
        // Outside the module: untouched.
        EXPECT_EQ(pixelAt(19, 31), 0u);
        EXPECT_EQ(pixelAt(28, 31), 0u);
        EXPECT_EQ(pixelAt(21, 34), 0u);
        Driver->endScene();
    }
}
