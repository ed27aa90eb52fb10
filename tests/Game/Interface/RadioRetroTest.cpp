// The radio panel over a table of five stations and the sound manager (not
// opened: station changes need no mixer), fed its swipes by the HUD
// manager's routing; and the retro overlay's jitter and 2D material.
#include "HudTestSupport.h"

#include "Core/AnimObject.h"
#include "Core/SoundManager.h"
#include "Interface/CHudManager.h"
#include "Interface/Radio.h"
#include "Interface/RetroEffect.h"
#include "Interface/ToggleButton.h"
#include "support/DataTableWriter.h"

#include "video/EMaterialFlags.h"
#include "video/EMaterialTypes.h"

#include <cstdlib>
#include <memory>
#include <set>

using namespace hudtest;
using testsupport::DataTableWriter;
using testsupport::HudBankBuilder;
using testsupport::TouchScript;

namespace
{

// SetUp asserts that the sound manager reports this many stations, so the table below has to be in
// place before the manager is first asked for.
const int kStations = 5;
// A station's logo is animation 26 plus its index: station 0 shows 26 and station 4, the last,
// shows 30.
const int kFirstStationAnim = 26;

class RadioTest : public HudFixture
{
protected:
    // Both tables and the HUD bank are written before either manager is built. The old sound
    // manager is cleared first, so getInstance() makes one that sees this test's stations.
    void SetUp() override
    {
        HudFixture::SetUp();
        SoundManager::clear();
        DataTableWriter t;
        t.count(kStations);
        // Station s gets one list holding 300 + s, a second holding 100 + s and 110 + s, then a
        // single 0. For s = 2 the numbers are 302, 102 and 112, so no two stations share a value.
        for (int s = 0; s < kStations; ++s)
            t.beginRecord().count(1).i32(300 + s).count(2).i32(100 + s).i32(110 + s).i32(0).endRecord();
        put("RadioStation.gmap", t.str());
        put("RadioAds.array", DataTableWriter::intArray({200}));
        HudBankBuilder hud;
        hud.landscape();
        put("huds.bsprite", hud.bank());
        Driver->addLoadableName("./huds.png");
        Hud.reset(new CHudManager());
        Sound = SoundManager::getInstance();
        ASSERT_EQ(Sound->getNumRadioStations(), kStations);
    }
    // Undone in the reverse order of SetUp: the HUD goes while the sound manager and the fixture's
    // driver still exist.
    void TearDown() override
    {
        Hud.reset();
        SoundManager::clear();
        HudFixture::TearDown();
    }

    //! The driving HUD shown with the radio playing station.
    void drive(int station)
    {
        // The station is set before the driving HUD comes up, so the panel's first logo is already
        // the right one.
        Sound->playRadio(station);
        Hud->driving();
        Hud->show();
        // A fatal failure here returns from this helper only; the calling test goes on.
        ASSERT_TRUE(Hud->radio->isVisible());
    }
    void play(const std::string& script)
    {
        // Each step of the script, closed by a slash, is followed by one 16 ms HUD update, so the
        // touches reach the radio through the manager and not by a direct call.
        TouchScript(script).play(*Touch, [&](int) { Hud->update(16); });
    }

    std::unique_ptr<CHudManager> Hud;
    SoundManager* Sound = nullptr;
};

} // namespace

// A swipe to the right adds one to the station and one to the left takes one off, modulo five: 4
// goes to 0 and 0 goes to 4. Sliding 30 pixels across counts, while 10 across or 30 straight down
// does not. The first case slides on for a second 30 pixels and still moves one station only, from
// 3 to 4.
TEST_F(RadioTest, swipesChangeStationAndLogo)
{
    // The radio strip is (180, 270)-(300, 310).
    const struct
    {
        const char* name;
        int station;
        const char* script;
        int after;
    } cases[] = {
        {"right on 3 of 5", 3, "b0 200 290 / m0 230 290 / m0 260 290 / e0 260 290 /", 4},
        {"right on the last wraps", 4, "b0 200 290 / m0 230 290 / e0 230 290 /", 0},
        {"left on the first wraps", 0, "b0 260 290 / m0 230 290 / e0 230 290 /", 4},
        {"left on 2", 2, "b0 260 290 / m0 200 290 / e0 200 290 /", 1},
        {"a still finger", 2, "b0 240 290 / / / e0 240 290 /", 2},
        {"a vertical drag", 2, "b0 240 275 / m0 240 305 / e0 240 305 /", 2},
        {"a short slide", 2, "b0 240 290 / m0 250 290 / e0 250 290 /", 2},
    };
    for (const auto& c : cases)
    {
        // Stopping the radio and hiding the HUD gives every case the same start, whatever station
        // the one before it ended on.
        Sound->stopRadio();
        Hud->hide();
        drive(c.station);
        // Checked before the swipe too, so the later logo check proves a change and not a value
        // that was there all along.
        EXPECT_EQ(Hud->radio->getLogoAnim(), kFirstStationAnim + c.station) << c.name;
        play(c.script);
        EXPECT_EQ(Sound->getRadioStation(), c.after) << c.name;
        EXPECT_EQ(Hud->radio->getLogoAnim(), kFirstStationAnim + c.after) << c.name;
    }
}

// Uses the same 30 pixel slide three times over: ignored while off, taken when on again, with the
// station number as the witness.
TEST_F(RadioTest, offTheToggleShowsFrame146AndIgnoresSwipes)
{
    drive(3);
    // Tap the toggle (130, 275)-(170, 305): off at its release.
    play("b0 150 290 / e0 150 290 /");
    ASSERT_FALSE(Hud->radioToggle->isOn());
    EXPECT_TRUE(Hud->radio->isOff());
    // On a playing radio this slide would give station 4. Finger 1 makes it, while finger 0 is the
    // one that tapped the toggle.
    play("b1 200 290 / m1 230 290 / e1 230 290 /");
    EXPECT_EQ(Sound->getRadioStation(), 3);

    // Drops what earlier steps painted, so the count below belongs to this one draw.
    Driver->clearRecords();
    Hud->radio->draw2d();
    // A single paint means the logo is left out, and its rectangle is the whole strip.
    ASSERT_EQ(paints().size(), 1u);
    EXPECT_EQ(paints()[0].dest, duz::core::rect<duz::s32>(180, 270, 300, 310)) << "frame 146 alone";

    // On again: the strip and the logo.
    play("b0 150 290 / e0 150 290 /");
    EXPECT_FALSE(Hud->radio->isOff());
    play("b1 200 290 / m1 230 290 / e1 230 290 /");
    EXPECT_EQ(Sound->getRadioStation(), 4);

    // Hidden, it draws and takes nothing.
    Hud->hide();
    Driver->clearRecords();
    Hud->radio->draw2d();
    EXPECT_TRUE(paints().empty());
    // Called directly, past the HUD's routing, to show that the panel itself refuses touches while
    // hidden.
    Hud->radio->processTouch(0);
    EXPECT_EQ(Sound->getRadioStation(), 4);
}

TEST_F(HudFixture, retroOverlayJittersWithinItsRangeAndRestoresThe2DMaterial)
{
    // The size given here comes back below as the source rectangle (0, 0, 64, 32): the overlay
    // draws the whole texture.
    Driver->addLoadableName("./effect.tga", duz::core::dimension2d<duz::s32>(64, 32));
    RetroEffect effect;
    ASSERT_NE(effect.getTexture(), nullptr);
    const duz::video::SMaterial& m = effect.getMaterial();
    EXPECT_EQ(m.getMaterialType(), static_cast<duz::u32>(duz::video::EMT_TRANSPARENT_ADD_COLOR));
    EXPECT_TRUE(m.getFlag(duz::video::EMF_2D_USE_TEXTURE_ALPHA));
    EXPECT_FALSE(m.getFlag(duz::video::EMF_ZBUFFER));
    EXPECT_FALSE(m.getFlag(duz::video::EMF_ZWRITE_ENABLE));
    EXPECT_FALSE(m.getFlag(duz::video::EMF_LIGHTING));
    EXPECT_FALSE(m.getFlag(duz::video::EMF_BACK_FACE_CULLING));
    EXPECT_EQ(m.getTexture(0), effect.getTexture());
    EXPECT_FALSE(effect.isVisible());

    // Hidden: nothing drawn.
    effect.draw2d();
    EXPECT_TRUE(Driver->placedImages().empty());
    EXPECT_TRUE(Driver->materials2D().empty());

    // A fixed seed makes anything drawn from std::rand repeat from run to run with the same C
    // library, so the check for all 16 offsets cannot pass one time and fail the next.
    std::srand(126);
    effect.show();
    std::set<std::pair<int, int>> offsets;
    // With 16 possible offsets, 200 draws give each about 12 chances to turn up if they are evenly
    // spread.
    const int frames = 200;
    for (int i = 0; i < frames; ++i)
        effect.draw2d();
    ASSERT_EQ(Driver->placedImages().size(), static_cast<std::size_t>(frames));
    // Two materials for each draw: the overlay's own, then the one that puts the 2D state back.
    // The loop relies on this pairing, so frame 3 is found at entries 6 and 7.
    ASSERT_EQ(Driver->materials2D().size(), static_cast<std::size_t>(2 * frames));
    // A default material is the yardstick for the restored state.
    const duz::video::SMaterial plain;
    for (int i = 0; i < frames; ++i)
    {
        const auto& image = Driver->placedImages()[static_cast<std::size_t>(i)];
        EXPECT_GE(image.pos.X, -2);
        EXPECT_LE(image.pos.X, 1);
        EXPECT_GE(image.pos.Y, -2);
        EXPECT_LE(image.pos.Y, 1);
        offsets.insert({image.pos.X, image.pos.Y});
        EXPECT_EQ(image.source, duz::core::rect<duz::s32>(0, 0, 64, 32));
        EXPECT_FALSE(image.clipped);
        EXPECT_TRUE(image.alpha);
        EXPECT_EQ(image.color, duz::video::SColor(0xFFFFFFFF));
        const auto& set = Driver->materials2D()[static_cast<std::size_t>(2 * i)];
        const auto& back = Driver->materials2D()[static_cast<std::size_t>(2 * i + 1)];
        EXPECT_EQ(set.getMaterialType(), static_cast<duz::u32>(duz::video::EMT_TRANSPARENT_ADD_COLOR));
        EXPECT_EQ(back.getMaterialType(), plain.getMaterialType());
        EXPECT_EQ(back.getTexture(0), nullptr);
        EXPECT_EQ(back.getFlag(duz::video::EMF_ZBUFFER), plain.getFlag(duz::video::EMF_ZBUFFER));
    }
    // Four values on each axis make 4 x 4 = 16 pairs. The range checks above stop anything outside
    // from being counted among them.
    EXPECT_EQ(offsets.size(), 16u) << "every offset of -2..1 on each axis turns up";

    effect.hide();
    Driver->clearRecords();
    effect.draw2d();
    EXPECT_TRUE(Driver->placedImages().empty());
}

TEST_F(HudFixture, retroOverlayWithoutItsTextureDrawsNothing)
{
    // The capture spans the constructor alone, so the file name found in the output was printed
    // while loading and not while drawing.
    testing::internal::CaptureStdout();
    RetroEffect effect;
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("./effect.tga"), std::string::npos) << out;
    EXPECT_EQ(effect.getTexture(), nullptr);
    effect.show();
    effect.draw2d();
    EXPECT_TRUE(Driver->placedImages().empty());
    // The material must not be set either, or it would stay in force for whatever is drawn in 2D
    // next.
    EXPECT_TRUE(Driver->materials2D().empty());
}
