// The HUD's displays painted from a generated bank through the OpenGL ES
// driver on Mesa: two bars, the money and ammunition counters, three
// wanted stars, a message box and the minimap over its map picture with
// the player's arrow. Every counter character is a block of its own colour
// and must come back whole, exactly where the layout rules put it, with no
// seam of a neighbour's colour. The frame is kept as
// "<artifacts>/hud_display.png" (ROOKMERE_ARTIFACTS, else "artifacts" in the
// folder the tests run from) for CI to keep.
#include "Core/ASprite.h"
#include "Core/Application.h"
#include "Gameplay/ScriptManager.h"
#include "Gameplay/WantedLevelManager.h"
#include "Gameplay/Weapon.h"
#include "Gameplay/WeaponManager.h"
#include "Interface/Ammo.h"
#include "Interface/Camera.h"
#include "Interface/CameraManager.h"
#include "Interface/Cash.h"
#include "Interface/Gauge.h"
#include "Interface/Map.h"
#include "Interface/Message.h"
#include "Interface/MiniMap.h"
#include "Interface/TargetMarker.h"
#include "Interface/WantedMeter.h"
#include "World/ObjectRecords.h"
#include "World/PlayerTest.h"
#include "World/Transformation.h"

#include "device/VedidozeDevice.h"
#include "support/GLApplication.h"
#include "support/HudBankBuilder.h"
#include "support/TexFileBuilder.h"
#include "support/ScratchFolderTest.h"
#include "video/IImage.h"
#include "video/IVideoDriver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace duz;
using namespace duz::video;

namespace
{

const int kScreenW = 480;
const int kScreenH = 320;
const u32 kClear = 0xFF00FF;

//! A colour of its own for block i (no two alike, none black).
u32 blockColour(int i)
{
    return (static_cast<u32>(20 + 7 * i) << 16) | (static_cast<u32>(230 - 6 * i) << 8) |
           static_cast<u32>(40 + (37 * i) % 200);
}

//! The followed object: a marker facing +x.
class FacingMarker : public Transformation
{
public:
    duz::core::vector3df GetFront() const override { return duz::core::vector3df(1, 0, 0); }
};

class HudDisplayGLTest : public testsupport::ScratchFolderTest
{
protected:
    void SetUp() override
    {
        testsupport::ScratchFolderTest::SetUp();
        testsupport::GLApplicationOptions options;
        options.guiAndScene = true;
        ASSERT_NO_FATAL_FAILURE(testsupport::openGLApplication(Context, kScreenW, kScreenH, options));
        Driver = Application::GetInstance()->getDevice()->getVideoDriver();
        // The application's sub-pixel offset, as start-up sets it.
        ASprite::s_global_transform.makeIdentity();
        ASprite::s_global_transform.setTranslation(core::vector3df(-0.375f, -0.375f, 0));
        ASprite::s_global_color = nullptr;
        WantedLevelManager::tearDown();
        ScriptManager::tearDown();
        Map::resetInstance();
        TargetMarker::resetInstance();
        CameraManager::clean();
    }

    void TearDown() override
    {
        Map::resetInstance();
        TargetMarker::resetInstance();
        CameraManager::clean();
        WantedLevelManager::tearDown();
        ScriptManager::tearDown();
        WeaponManager::setInstance(nullptr);
        Bank.reset();
        testsupport::closeGLApplication(Context);
        ASprite::s_global_transform = core::CMatrix4<float>();
        testsupport::ScratchFolderTest::TearDown();
    }

    u32 pixelAt(int x, int y) { return testsupport::readPixelRGB(x, y, kScreenH); }

    //! Every pixel of the w x h block at (x, y) is colour; the columns just
    //! left and right of it are not.
    void expectBlock(int x, int y, int w, int h, u32 colour, const char* what)
    {
        int wrong = 0;
        u32 firstWrong = 0;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
            {
                const u32 p = pixelAt(i, j);
                if (p != colour && wrong++ == 0)
                    firstWrong = p;
            }
        EXPECT_EQ(0, wrong) << what << " at (" << x << ", " << y << "): " << std::hex << firstWrong
                            << " where " << colour << " belongs";
        for (int j = y; j < y + h; ++j)
        {
            EXPECT_NE(colour, pixelAt(x - 1, j)) << what << ": one column too far left";
            EXPECT_NE(colour, pixelAt(x + w, j)) << what << ": one column too far right";
        }
    }

    std::string artifactPath() const
    {
        const char* env = std::getenv("ROOKMERE_ARTIFACTS");
        const std::string dir = env && *env ? env : OldCwd + "/artifacts";
        std::error_code ignored;
        std::filesystem::create_directories(dir, ignored);
        return dir + "/hud_display.png";
    }

    CEGLContext Context;
    IVideoDriver* Driver = nullptr;
    std::unique_ptr<ASprite> Bank;
};

} // namespace

TEST_F(HudDisplayGLTest, theHudsDisplaysPaintEveryCounterCharacterWholeWhereItsLayoutPutsIt)
{
    testsupport::HudBankBuilder hud;
    // Money: '$' 86, '1'-'9' 87-95, '0' 96, ',' 97; 10 x 14 blocks cut side
    // by side, so that a sample off by a fraction of a texel would pick up
    // a neighbour's colour.
    for (int i = 0; i < 12; ++i)
    {
        hud.frame(86 + i, 0, 0, 10, 14, 10 * i, 0);
        hud.paint(10 * i, 0, 10, 14, blockColour(i));
    }
    // Ammunition: small digits 38-47, separator 48 (4 wide), big digits
    // 49-58; 12 x 16, side by side.
    for (int i = 0; i < 21; ++i)
    {
        hud.frame(38 + i, 0, 0, i == 10 ? 4 : 12, 16, 12 * i, 16);
        hud.paint(12 * i, 16, 12, 16, blockColour(12 + i));
    }
    // Bars: health at (10, 20) and armour at (10, 36), 100 x 8 under a
    // white 100 x 2 overlay strip above each.
    hud.paint(0, 40, 100, 8, 0x404040).paint(100, 40, 100, 8, 0xE02020).paint(0, 48, 100, 8, 0x2020E0);
    hud.paint(0, 56, 100, 2, 0xFFFFFF);
    hud.frame(23, 10, 20, 100, 8, 0, 40).frame(24, 10, 20, 100, 8, 100, 40).frame(25, 10, 16, 100, 2, 0, 56);
    hud.frame(26, 10, 36, 100, 8, 0, 40).frame(27, 10, 36, 100, 8, 0, 48).frame(28, 10, 32, 100, 2, 0, 56);
    // Stars: no-chase animations 6-10 on frames 160-164, 14 x 14 at
    // (300 + 20 i, 10); the chase ones on 150-154.
    hud.paint(0, 64, 14, 14, 0xFFC000).paint(14, 64, 14, 14, 0xFFFF60);
    for (int i = 0; i < 5; ++i)
    {
        hud.frame(150 + i, 300 + 20 * i, 10, 14, 14, 14, 64).frame(160 + i, 300 + 20 * i, 10, 14, 14, 0, 64);
        hud.anim(1 + i, {150 + i}, 2).anim(6 + i, {160 + i}, 2);
    }
    // The message box: animation 12 on frame 30, 200 x 20 at (140, 250).
    hud.paint(0, 80, 200, 20, 0x2040C0);
    hud.frame(30, 140, 250, 200, 20, 0, 80).anim(12, {30}, 2).anim(14, {30}, 2);
    // The minimap: frame 5 at (370, 200), 100 x 100, a green rim around a
    // clear middle; arrow 6, its shadow 7 and the +y mark 22.
    hud.paint(0, 100, 100, 100, 0x20A040).paint(4, 104, 92, 92, kClear);
    hud.frame(5, 370, 200, 100, 100, 0, 100);
    hud.paint(100, 100, 12, 12, 0xFFFFFF).paint(112, 100, 12, 12, 0x303030).paint(124, 100, 4, 4, 0xFF0000);
    hud.frame(6, 0, 0, 12, 12, 100, 100).frame(7, 0, 0, 12, 12, 112, 100).frame(22, 0, 0, 4, 4, 124, 100);
    put("huds.bsprite", hud.bank());
    put("huds.png", hud.png(kClear));
    Bank.reset(new ASprite("./huds.bsprite"));
    ASSERT_TRUE(Bank->isLoaded());
    ASSERT_NE(Bank->GetTexture(), nullptr);
    Bank->SetScreenOffset(false);

    // The city's map, a raw texture as the shipped ".bmp" pictures come:
    // grass with a road every 32 pixels, and a red house at pixels 140-147,
    // 120-127: world +x and +y of the picture's middle.
    testsupport::TexFileBuilder map(testsupport::TexFileBuilder::RGB565, 256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
        {
            if (x >= 140 && x < 148 && y >= 120 && y < 128)
                map.pixel(x, y, 0xF8, 0, 0);
            else if (x % 32 < 6 || y % 32 < 6)
                map.pixel(x, y, 0x84, 0x82, 0x84);
            else
                map.pixel(x, y, 0x31, 0x61, 0x31);
        }
    put("minimap_map.bmp.tex", map.build());

    PlayerTest player;
    player.setMaxHealth(300);
    player.setHealth(150);
    player.setArmour(0, 100);
    player.setCash(1234);
    WeaponManager weapons;
    weapons.init();
    WeaponManager::setInstance(&weapons);
    weapons.setAmmo(2, 120, 0);
    Weapon gun(4);
    Structs::Weapon record;
    record.ammoType = 2;
    record.clipSize = 8;
    gun.Load(record);
    WantedLevelManager::getInstance()->level = 3;

    HealthBar health(Bank.get(), 23, 24, 25);
    ArmorBar armour(Bank.get(), 26, 27, 28);
    Cash cash(Bank.get(), 87, 86, 97, 172, -1);
    Ammo ammo(Bank.get(), 38);
    ammo.setWeapon(&gun);
    WantedMeter stars(Bank.get(), 1);
    Message message(Bank.get(), 9, 12, 14);
    MiniMap minimap(Bank.get(), 5, 6, 7, 22);
    Map::getInstance()->setMap(Map::MAP_CITY);
    ASSERT_NE(nullptr, Map::getInstance()->texture);
    FacingMarker centre;
    centre.SetPosition(core::vector3df(0, 0, 0));
    minimap.centreObject = &centre;
    Camera* camera = CameraManager::getInstance()->getCurrent();
    camera->setPosition(core::vector3df(0, -1000, 300));
    camera->setLookAt(core::vector3df(0, 0, 0));

    std::vector<HudElement*> elements{&health, &armour, &cash, &ammo, &stars, &message, &minimap};
    for (HudElement* e : elements)
        e->show();
    message.setMessage(7, 3000, 9);
    for (int frame = 0; frame < 4; ++frame)
        for (HudElement* e : elements)
            e->update(16);
    ASSERT_TRUE(message.isShown());

    Driver->setOrthoOrientation(EOO_0);
    Driver->setClearColor(SColor(255, 0, 0, 0));
    Driver->beginScene();
    Driver->clearBuffers(1);
    Driver->beginScene2D();
    for (const HudElement* e : elements)
        e->draw2d();
    Driver->endScene2D();

    if (IImage* shot = Driver->createScreenShot())
    {
        EXPECT_TRUE(Driver->writeImageToFile(shot, artifactPath().c_str()));
        shot->drop();
    }

    // "$1,234" at x 6, 18, 30, 42, 54, 66, y 97.
    const int cashX[] = {6, 18, 30, 42, 54, 66};
    const int cashBlock[] = {0, 1, 11, 2, 3, 4};
    for (int i = 0; i < 6; ++i)
        expectBlock(cashX[i], 97, 10, 14, blockColour(cashBlock[i]), "money");
    // Reserve 120 in big digits at 431, 444, 457, the separator at 425 and
    // the clip 8 in small digits at 409, all on the counter's row.
    const int row = Ammo::ROW;
    expectBlock(431, row, 12, 16, blockColour(12 + 11), "reserve '1'");
    expectBlock(444, row, 12, 16, blockColour(12 + 12), "reserve '2'");
    expectBlock(457, row, 12, 16, blockColour(12 + 20), "reserve '0'");
    expectBlock(425, row, 4, 16, blockColour(12 + 10), "separator");
    expectBlock(409, row, 12, 16, blockColour(12 + 7), "clip '8'");

    // Health 150 of 300: the fill's right half; armour 100 of 200 likewise.
    EXPECT_EQ(0x404040u, pixelAt(30, 24));
    EXPECT_EQ(0xE02020u, pixelAt(80, 24));
    EXPECT_EQ(0x2020E0u, pixelAt(80, 40));
    EXPECT_EQ(0xFFFFFFu, pixelAt(50, 17));
    // Three stars, the fourth place empty.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(0xFFC000u, pixelAt(307 + 20 * i, 17)) << "star " << i;
    EXPECT_EQ(0u, pixelAt(367, 17));
    // The message box.
    EXPECT_EQ(0x2040C0u, pixelAt(240, 260));
    // The minimap: its rim, the map through its clear middle, the +y mark
    // at the top middle of the inset square and the arrow in the centre.
    EXPECT_EQ(0x20A040u, pixelAt(372, 202));
    const u32 inside = pixelAt(395, 225);
    EXPECT_TRUE(inside == 0x848284u || inside == 0x316131u) << std::hex << inside;
    EXPECT_EQ(0xFF0000u, pixelAt(421, 219)) << "the +y mark";
    // Looking along +y the house, at +x and +y of the player, shows above
    // and left of the centre (420, 250), as the view would show it: 8 to
    // 13 pixels left and 1 to 5 up at the standing zoom of 1.5.
    const auto red = [](u32 p) { return (p & 0xFFFF) == 0 && (p >> 16) >= 0xF0; };
    EXPECT_TRUE(red(pixelAt(409, 247))) << "the house";
    EXPECT_FALSE(red(pixelAt(431, 247))) << "not mirrored the other way";
    EXPECT_EQ(0xFFFFFFu, pixelAt(420, 250)) << "the arrow";
    Driver->endScene();
    WeaponManager::setInstance(nullptr);
}

TEST_F(HudDisplayGLTest, aSpriteBanksPictureIsSampledAtTheNearestTexel)
{
    // Bilinear sampling under the application's sub-pixel offset blended a
    // third of the neighbouring module into each module's edges.
    testsupport::HudBankBuilder hud;
    put("huds.bsprite", hud.bank());
    put("huds.png", hud.png());
    ASprite bank("./huds.bsprite");
    ASSERT_NE(nullptr, bank.GetTexture());
    EXPECT_EQ(ETF_NEAREST, bank.GetTexture()->getMinFilter());
    EXPECT_EQ(ETF_NEAREST, bank.GetTexture()->getMagFilter());
}
