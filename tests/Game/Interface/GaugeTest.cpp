// The HUD's number displays: the bars clip their fill from the left by the
// value, the health fill blinks at low health, the armour bar decides its
// own visibility; the money and ammunition counters lay their characters
// out from fixed anchors; the wanted stars follow the level; the hit and
// shutter flashes fade and end on time.
#include "HudTestSupport.h"

#include "Core/AnimObject.h"
#include "Gameplay/ScriptManager.h"
#include "Gameplay/WantedLevelManager.h"
#include "Gameplay/Weapon.h"
#include "Gameplay/WeaponManager.h"
#include "Interface/Ammo.h"
#include "Interface/Background.h"
#include "Interface/Cash.h"
#include "Interface/Gauge.h"
#include "Interface/HitWarning.h"
#include "Interface/WantedMeter.h"
#include "World/ObjectRecords.h"
#include "World/PlayerTest.h"
#include "World/Vehicle.h"

#include <map>

using namespace hudtest;
using testsupport::HudBankBuilder;

namespace
{

// Every frame a test paints is cut from its own place in the picture, so
// that a paint's source tells the frame (small frames: f is cut at (f, 0)).
class DisplayTest : public HudFixture
{
protected:
    void SetUp() override
    {
        HudFixture::SetUp();
        WantedLevelManager::tearDown();
        ScriptManager::tearDown();
    }
    void TearDown() override
    {
        delete Player;
        Player = nullptr;
        WeaponManager::setInstance(nullptr);
        delete Weapons;
        WantedLevelManager::tearDown();
        ScriptManager::tearDown();
        HudFixture::TearDown();
    }

    //! Frame f placed at (x, y), width x height, cut at (u, v) ((f, 0) by
    //! default).
    void place(HudBankBuilder& hud, int f, int x, int y, int width, int height, int u = -1, int v = 0)
    {
        u = u < 0 ? f : u;
        hud.frame(f, x, y, width, height, u, v);
        Cuts[{u, v}] = f;
    }
    //! Frames first..last placed at (0, 0), 1 x 1.
    void placeRun(HudBankBuilder& hud, int first, int last)
    {
        for (int f = first; f <= last; ++f)
            place(hud, f, 0, 0, 1, 1);
    }
    //! The frame a paint came from.
    int frameOf(const testsupport::FakeVideoDriver::StretchedImage& paint) const
    {
        const auto found = Cuts.find({paint.source.UpperLeftCorner.X, paint.source.UpperLeftCorner.Y});
        return found == Cuts.end() ? -1 : found->second;
    }
    //! The paints as "frame@x" words.
    std::string layout() const
    {
        std::string out;
        for (const auto& p : paints())
        {
            if (!out.empty())
                out += ' ';
            out += std::to_string(frameOf(p)) + "@" + std::to_string(p.dest.UpperLeftCorner.X);
        }
        return out;
    }
    PlayerTest* player(int health = 300, int maxHealth = 300)
    {
        if (!Player)
            Player = new PlayerTest();
        Player->setMaxHealth(maxHealth);
        Player->setHealth(health);
        return Player;
    }

    //! The bars: each 100 x 8 at (10, 20) (the spy cursor 2 wide), cut at
    //! (0, f).
    HudBankBuilder barBank()
    {
        HudBankBuilder hud;
        for (int f : {23, 24, 25, 26, 27, 28, 112, 113, 114, 140, 141, 142, 143, 109, 177})
            place(hud, f, 10, 20, f == 142 ? 2 : 100, 8, 0, f);
        return hud;
    }

    PlayerTest* Player = nullptr;
    WeaponManager* Weapons = nullptr;
    std::map<std::pair<int, int>, int> Cuts;
};

} // namespace

TEST_F(DisplayTest, aBarClipsItsFillFromTheLeftByTheValueOverItsMaximum)
{
    loadBank(barBank());
    HealthBar bar(Bank.get(), 23, 24, 25);
    EXPECT_EQ(100, bar.getWidth());
    EXPECT_EQ(0, bar.getFillLeft());
    EXPECT_EQ(-1, bar.getFillRight());
    bar.show();
    player(50, 200);
    bar.update(16);
    EXPECT_EQ(75, bar.getFillLeft()) << "only the rightmost quarter shows";

    Driver->clearRecords();
    bar.draw2d();
    ASSERT_EQ(3u, paints().size());
    EXPECT_EQ("23@10 24@10 25@10", layout());
    EXPECT_EQ(duz::core::rect<duz::s32>(85, 20, 110, 28), paints()[1].clip) << "from x 75 of the module to its end";
    EXPECT_EQ(duz::core::rect<duz::s32>(10, 20, 110, 28), paints()[2].clip) << "the clip window is put back";

    // No player: the bar keeps what it had.
    delete Player;
    Player = nullptr;
    bar.update(16);
    EXPECT_EQ(75, bar.getFillLeft());

    // A maximum of 0 (a record without one) shows an empty bar.
    player(50, 0);
    bar.update(16);
    EXPECT_EQ(100, bar.getFillLeft());
    player(50, -5);
    bar.update(16);
    EXPECT_EQ(100, bar.getFillLeft());

    // Hidden, nothing is drawn.
    bar.hide();
    Driver->clearRecords();
    bar.draw2d();
    EXPECT_TRUE(paints().empty());
}

TEST_F(DisplayTest, theHealthFillBlinksAtOneHundredAndFortyNineButNotAtOneHundredAndFifty)
{
    loadBank(barBank());
    HealthBar bar(Bank.get(), 23, 24, 25);
    bar.show();
    struct Case
    {
        int health;
        const char* hiddenPer100ms; // over 25 frames of 100 ms
    };
    const Case cases[] = {
        {149, "....HHHHH.....HHHHH.....H"},
        {1, "....HHHHH.....HHHHH.....H"},
        {150, "........................."},
    };
    for (const Case& c : cases)
    {
        HealthBar fresh(Bank.get(), 23, 24, 25);
        player(c.health, 300);
        std::string seen;
        for (int i = 0; i < 25; ++i)
        {
            fresh.update(100);
            seen += fresh.isFillHidden() ? 'H' : '.';
        }
        EXPECT_EQ(c.hiddenPer100ms, seen) << "health " << c.health;
    }

    // Hidden fill: background and overlay only. Health rising above 149
    // shows the fill and leaves the blink clock where it stood.
    player(100, 300);
    for (int i = 0; i < 6; ++i)
        bar.update(100);
    ASSERT_TRUE(bar.isFillHidden());
    Driver->clearRecords();
    bar.draw2d();
    EXPECT_EQ("23@10 25@10", layout());
    player(200, 300);
    bar.update(100);
    EXPECT_FALSE(bar.isFillHidden());
    EXPECT_EQ(600, bar.getBlinkClock());
}

TEST_F(DisplayTest, theArmourBarIsFullAt200HiddenAtNoneAndHiddenInTheDrivingHud)
{
    loadBank(barBank());
    ArmorBar bar(Bank.get(), 26, 27, 28);
    bar.update(16);
    EXPECT_FALSE(bar.isVisible()) << "no player";

    struct Case
    {
        int armour;
        bool driving;
        int fillLeft;
        bool visible;
    };
    const Case cases[] = {
        {200, false, 0, true}, {100, false, 50, true}, {1, false, 100, true},
        {0, false, 100, false}, {200, true, 0, false}, {50, true, 75, false},
    };
    for (const Case& c : cases)
    {
        player()->setArmour(0, c.armour);
        bar.setDrivingHudCurrent(c.driving);
        bar.update(16);
        EXPECT_EQ(c.fillLeft, bar.getFillLeft()) << c.armour;
        EXPECT_EQ(c.visible, bar.isVisible()) << c.armour << (c.driving ? " driving" : "");
    }
    // show() leaves the choice to update.
    bar.show();
    EXPECT_FALSE(bar.isVisible());
    // The jail's armour is its own.
    bar.setDrivingHudCurrent(false);
    player()->setArmour(1, 200);
    player()->setArmour(0, 0);
    bar.update(16);
    EXPECT_FALSE(bar.isVisible()) << "the player is in the city";
}

TEST_F(DisplayTest, theCarBarShowsOnlyWhileThePlayerDrivesAVehicle)
{
    loadBank(barBank());
    CarBar bar(Bank.get(), 112, 113, 114);
    bar.show();
    bar.draw2d();
    EXPECT_TRUE(paints().empty()) << "no player";
    PlayerTest* p = player();
    bar.update(16);
    bar.draw2d();
    EXPECT_TRUE(paints().empty()) << "no vehicle";

    Vehicle car(3);
    car.setHealth(25);
    p->Character::setVehicle(&car);
    bar.update(16);
    bar.draw2d();
    EXPECT_TRUE(paints().empty()) << "a vehicle but not in it";
    EXPECT_EQ(0, bar.getFillLeft());

    p->setCharacterFlags(p->getCharacterFlags() | Character::IN_VEHICLE);
    bar.update(16);
    EXPECT_EQ(75, bar.getFillLeft()) << "25 of 100";
    bar.draw2d();
    EXPECT_EQ("112@10 113@10 114@10", layout());
    p->Character::setVehicle(nullptr);
}

TEST_F(DisplayTest, theSpyCursorStandsAtFillRightAndTheGaugeTakesTheChosenFill)
{
    loadBank(barBank());
    SpyGauge gauge(Bank.get(), 140, 141, 143, 109, 177);
    gauge.show();
    gauge.draw2d();
    EXPECT_TRUE(paints().empty()) << "no player";
    player();
    gauge.draw2d();
    EXPECT_EQ("140@10 141@10 143@10 142@9", layout()) << "the cursor at -1 before any position";

    struct Case
    {
        float p;
        int x;
    };
    for (const Case& c : {Case{0, 100}, Case{0.25f, 75}, Case{1, 0}, Case{0.333f, 66}})
    {
        gauge.setPercentage(c.p);
        EXPECT_EQ(c.x, gauge.getFillRight()) << c.p;
    }
    gauge.setPercentage(0.25f);
    gauge.useDriveBadBG();
    Driver->clearRecords();
    gauge.draw2d();
    EXPECT_EQ("140@10 177@10 143@10 142@85", layout());
    EXPECT_EQ(duz::core::rect<duz::s32>(10, 20, 110, 28), paints()[1].clip) << "the fill unclipped";
    gauge.useDriveWellBG();
    EXPECT_EQ(109, gauge.getFillFrame());
    gauge.useSpyBG();
    EXPECT_EQ(141, gauge.getFillFrame());
}

TEST_F(DisplayTest, theMoneyCounterLaysOutItsCharactersFromItsAnchor)
{
    HudBankBuilder hud;
    placeRun(hud, 72, 98);
    place(hud, 172, 0, 0, 1, 1);
    loadBank(hud);
    Cash cash(Bank.get(), 87, 86, 97, 172, -1);
    EXPECT_EQ(6, cash.getDrawX());
    EXPECT_EQ(97, cash.getDrawY());
    EXPECT_TRUE(cash.isAlignedLeft());
    cash.show();
    cash.SetCash(1234);
    cash.draw2d();
    EXPECT_TRUE(paints().empty()) << "no player";

    player()->setCash(1234);
    cash.SetCash(0);
    cash.update(16);
    EXPECT_EQ(1234, cash.GetCash());
    cash.draw2d();
    // '$' 86, '1' 87, ',' 97, '2' 88, '3' 89, '4' 90.
    EXPECT_EQ("86@6 87@18 97@30 88@42 89@54 90@66", layout());
    EXPECT_EQ(97, paints()[0].dest.UpperLeftCorner.Y);

    // Right-aligned at the same anchor: 11 back for '$', 6 for ','.
    cash.AlignRight();
    EXPECT_EQ(474, cash.getDrawX()) << "mirrored about the screen's width";
    cash.SetPosition(6, 97);
    Driver->clearRecords();
    cash.draw2d();
    EXPECT_EQ("86@-11 87@1 97@13 88@25 89@37 90@49", layout());

    // '0' is the tenth frame; a negative amount's '-' has no frame.
    cash.AlignLeft();
    cash.SetPosition(6, 97);
    Player->setCash(-1000);
    cash.update(16);
    Driver->clearRecords();
    cash.draw2d();
    EXPECT_EQ("86@6 87@26 97@38 96@50 96@62 96@74", layout()) << "\"$-1,000\": the '-' advances 8";
}

TEST_F(DisplayTest, aCounterWithAnIconPaintsItTwiceBeforeOrAfterTheAmount)
{
    HudBankBuilder hud;
    placeRun(hud, 72, 98);
    loadBank(hud);
    player();
    Cash reward(Bank.get(), 75, 74, 85, 85, 72);
    reward.AlignLeft();
    reward.SetPosition(8, 152);
    reward.SetCash(500);
    reward.show();
    reward.draw2d();
    // Icons at 8 and 20, the amount from 32: '$' 74, '5' 79, '0' 84, '0' 84.
    EXPECT_EQ("72@8 72@20 74@32 79@44 84@56 84@68", layout());
    EXPECT_EQ(152, paints()[0].dest.UpperLeftCorner.Y);

    reward.AlignRight();
    reward.SetPosition(100, 152);
    Driver->clearRecords();
    reward.draw2d();
    // The amount from 100 - 11, then the icons 10 and 20 back from its end.
    EXPECT_EQ("74@89 79@101 84@113 84@125 72@127 72@117", layout());
}

TEST_F(DisplayTest, theAmmunitionCounterEndsAt470WithTheClipBeforeTheSeparator)
{
    HudBankBuilder hud;
    placeRun(hud, 38, 58);
    loadBank(hud);
    Weapons = new WeaponManager();
    Weapons->init();
    WeaponManager::setInstance(Weapons);
    Weapons->setAmmo(2, 120, 0);
    Weapons->setAmmo(3, 1234567, 0);

    Ammo ammo(Bank.get(), 38);
    ammo.show();
    ammo.draw2d();
    EXPECT_TRUE(paints().empty()) << "no weapon";

    Weapon gun(4);
    Structs::Weapon record;
    record.ammoType = 2;
    record.clipSize = 8;
    gun.Load(record);
    ammo.setWeapon(&gun);
    ammo.draw2d();
    // Big '1' 49, '2' 50, '0' 58; separator 48; small '8' 45.
    EXPECT_EQ("58@457 50@444 49@431 48@425 45@409", layout());
    EXPECT_EQ(94, paints()[0].dest.UpperLeftCorner.Y);

    // Five characters at most: "12345" of 1234567, the clip "10".
    Structs::Weapon big;
    big.ammoType = 3;
    big.clipSize = 10;
    Weapon rifle(4);
    rifle.Load(big);
    ammo.setWeapon(&rifle);
    Driver->clearRecords();
    ammo.draw2d();
    EXPECT_EQ("53@457 52@444 51@431 50@418 49@405 48@399 47@383 38@370", layout());

    // The camera's type 6 and a negative type show nothing; nor does a
    // hidden counter.
    for (int type : {6, -1})
    {
        Structs::Weapon r;
        r.ammoType = type;
        r.clipSize = 3;
        Weapon w(4);
        w.Load(r);
        ammo.setWeapon(&w);
        Driver->clearRecords();
        ammo.draw2d();
        EXPECT_TRUE(paints().empty()) << type;
    }
    ammo.setWeapon(&gun);
    ammo.hide();
    Driver->clearRecords();
    ammo.draw2d();
    EXPECT_TRUE(paints().empty());

    // The unused helpers: right to left, stepping back before each digit.
    int x = 200;
    ammo.drawBigNumbers(120, ammo.getBigDigitFrames(), x, 30, 3);
    EXPECT_EQ(140, x);
    x = 200;
    ammo.drawLittleNumbers(1234567, ammo.getSmallDigitFrames(), x, 30, 0);
    EXPECT_EQ(100, x);
    EXPECT_EQ("58@180 50@160 49@140 42@180 41@160 40@140 39@120 38@100", layout());
}

TEST_F(DisplayTest, theWantedMeterDrawsLevelStarsAndChasesWhileAUnitSeesThePlayer)
{
    // Chase animations 1-5 on frames 150-154, no-chase 6-10 on 160-164;
    // each star's first frame placed 20 apart from x 300.
    HudBankBuilder hud;
    for (int i = 0; i < 5; ++i)
    {
        place(hud, 150 + i, 300 + 20 * i, 10, 16, 12 + i);
        place(hud, 160 + i, 300 + 20 * i, 10, 16, 16);
        hud.anim(1 + i, {150 + i, 150 + i}, 2);
        hud.anim(6 + i, {160 + i, 160 + i}, 2);
    }
    loadBank(hud);
    WantedMeter meter(Bank.get(), 1);
    EXPECT_EQ(duz::core::rect<float>(300, 10, 396, 26), meter.getTouchRegion());
    EXPECT_NE(0u, meter.getFlags() & HudElement::HUD_TRANSLUCENT_IDLE);
    WantedLevelManager* wanted = WantedLevelManager::getInstance();

    meter.show();
    meter.update(16);
    meter.draw2d();
    EXPECT_TRUE(paints().empty()) << "level 0";

    wanted->level = 3;
    meter.update(16);
    EXPECT_EQ(6, meter.getStar(0)->GetAnim()) << "nobody sees the player";
    EXPECT_EQ(10, meter.getStar(4)->GetAnim());
    meter.draw2d();
    EXPECT_EQ("160@300 161@320 162@340", layout());

    wanted->activeUnits = 1;
    meter.update(16);
    EXPECT_EQ(1, meter.getStar(0)->GetAnim());
    EXPECT_EQ(0.5f, meter.getStar(0)->GetTime());
    meter.update(16);
    EXPECT_EQ(1.0f, meter.getStar(0)->GetTime()) << "an unchanged animation keeps playing";
    wanted->level = 5;
    Driver->clearRecords();
    meter.draw2d();
    EXPECT_EQ("150@300 151@320 152@340 153@360 154@380", layout());

    meter.hide();
    meter.update(16);
    EXPECT_EQ(1.0f, meter.getStar(0)->GetTime()) << "hidden, nothing moves";
    Driver->clearRecords();
    meter.draw2d();
    EXPECT_TRUE(paints().empty());
}

TEST_F(DisplayTest, aHitFlashFadesBy8InA16msFrameAndIsDrawnAtItsIntensity)
{
    HudBankBuilder hud;
    placeRun(hud, 116, 119);
    loadBank(hud);
    HitWarning warning(Bank.get(), 116);
    warning.draw2d();
    EXPECT_TRUE(paints().empty());

    warning.intensity[1] = HitWarning::FULL;
    warning.intensity[3] = 100;
    warning.update(16);
    EXPECT_EQ(247, warning.intensity[1]);
    EXPECT_EQ(92, warning.intensity[3]);
    EXPECT_EQ(0, warning.intensity[0]) << "an unlit flash stays at 0";
    // Drawn whatever the visibility.
    warning.draw2d();
    EXPECT_EQ("117@0 119@0", layout());
    ASSERT_TRUE(paints()[0].coloured);
    EXPECT_EQ(duz::video::SColor(247, 255, 255, 255), paints()[0].colors[0]);
    EXPECT_EQ(duz::video::SColor(92, 255, 255, 255), paints()[1].colors[3]);
    EXPECT_EQ(nullptr, ASprite::s_global_color);

    // About 500 ms fade a full flash; it may end below 0.
    for (int i = 0; i < 31; ++i)
        warning.update(16);
    EXPECT_EQ(-1, warning.intensity[1]);
    Driver->clearRecords();
    warning.draw2d();
    EXPECT_TRUE(paints().empty());
}

TEST_F(DisplayTest, theShutterFlashCoversTheScreenUntilMoreThan250msHavePassed)
{
    HudBankBuilder hud;
    place(hud, 131, 0, 0, 200, 100, 0, 0);
    loadBank(hud);
    Background shutter(Bank.get(), 131);
    shutter.draw2d();
    EXPECT_TRUE(Driver->filledRectangles().empty());
    EXPECT_TRUE(paints().empty()) << "hidden";

    shutter.setFlashing(true);
    std::string covered;
    for (int frame = 0; frame < 20; ++frame)
    {
        Driver->clearRecords();
        shutter.draw2d();
        covered += Driver->filledRectangles().empty() ? '.' : 'B';
        shutter.update(16);
    }
    // 16 frames reach 256 ms: the 16th update ends it.
    EXPECT_EQ("BBBBBBBBBBBBBBBB....", covered);
    EXPECT_EQ(0, shutter.getFlashTime());

    shutter.setFlashing(true);
    shutter.show();
    Driver->clearRecords();
    shutter.draw2d();
    ASSERT_EQ(1u, Driver->filledRectangles().size());
    EXPECT_EQ(duz::video::SColor(255, 0, 0, 0), Driver->filledRectangles()[0].color);
    EXPECT_EQ(duz::core::rect<duz::s32>(0, 0, 480, 320), Driver->filledRectangles()[0].rect);
    EXPECT_EQ("131@0", layout()) << "the frame over it";
    shutter.update(251);
    EXPECT_FALSE(shutter.isFlashing());
}

TEST(HitWarningDirection, theShotsDirectionAgainstTheViewPicksTheFlash)
{
    using duz::core::vector3df;
    // c: from the look-at point back to the camera, here -y (the camera
    // looks along +y from behind).
    const vector3df c(0, -1, 0);
    const struct
    {
        vector3df toShooter;
        int flash;
    } cases[] = {
        {vector3df(0, -1, 0), 1},         // behind the view
        {vector3df(0, 1, 0), 0},          // ahead
        {vector3df(1, 0, 0), 3},          // c.x h.y - c.y h.x = +1
        {vector3df(-1, 0, 0), 2},         // -1
        {vector3df(0.6f, -0.8f, 0), 1},   // v 0.8
        {vector3df(0.8f, 0.6f, 0), 0},    // v -0.6
        {vector3df(0.9f, -0.436f, 0), 3}, // v 0.436: a side
        {vector3df(0, 0, 1), 3},          // overhead: 0, not negative
    };
    for (const auto& k : cases)
    {
        EXPECT_EQ(k.flash, HitWarning::directionOf(k.toShooter, c)) << k.toShooter.X << "," << k.toShooter.Y;
    }
    HitWarning warning(nullptr, 116);
    warning.warn(vector3df(-1, 0, 0), c);
    EXPECT_EQ(HitWarning::FULL, warning.intensity[2]);
    EXPECT_EQ(0, warning.intensity[0]);
}
