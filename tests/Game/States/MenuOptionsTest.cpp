// The option pages on the project's own menu movie, reached from the map
// screen and driven by touch: the volume bars and mute, the playlist row
// the platform keeps hidden, steering and throttle through the HUD, the
// language with the Asian font, the show-tutorials setting and the hidden
// taps; each change read back from the preferences file. Also the chapter
// list's reader, the playlist's cycling for other media players, and the
// screen orientation the preferences keep.
#include "MenuFixture.h"

#include "Core/DataStream.h"
#include "Core/FileStream.h"
#include "Core/Persistence.h"
#include "Core/Preferences.h"
#include "Gameplay/ScriptManager.h"
#include "Interface/CHudManager.h"
#include "Interface/ContextHuds.h"
#include "States/MenuState_Main.h"
#include "States/MenuState_Options.h"
#include "States/MenuWidget_Main.h"
#include "States/MenuWidget_Options.h"
#include "World/ZA3DAdavi.h"
#include "support/TaggedBlockWriter.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>

namespace
{

using namespace testsupport;
using namespace menutest;

typedef CHudManager OptHud;

// Stage points of the option pages' buttons on the built movie (the pages
// lie right of the bar, at x 240, under the title band).
struct OptionPoint
{
    int x, y;
};
const OptionPoint kOptSfxBar = {248, 82};
const OptionPoint kOptSfxMute = {396, 82};
const OptionPoint kOptMusicBar = {248, 142};
const OptionPoint kOptMusicMute = {396, 142};
const OptionPoint kOptSteeringLeft = {296, 86};
const OptionPoint kOptSteeringRight = {396, 86};
const OptionPoint kOptThrottleLeft = {296, 174};
const OptionPoint kOptThrottleRight = {396, 174};
const OptionPoint kOptLeft = {296, 82};
const OptionPoint kOptRight = {396, 82};
const OptionPoint kOptOk = {296, 146};
const OptionPoint kOptSettingLeft = {296, 106};
const OptionPoint kOptSettingRight = {396, 106};
// The bar's page buttons: btnMenu0 to 3 in a column; and its back.
OptionPoint optionBarButton(int i)
{
    const std::pair<int, int> at = menumovie::centreOf("widgetIGMenu.groupBoutons.btnMenu" + std::to_string(i));
    return {at.first, at.second};
}
OptionPoint optionBack()
{
    const std::pair<int, int> at = menumovie::centreOf("widgetIGMenu.btnBack");
    return {at.first, at.second};
}

class MenuOptionsTest : public MenuFixture
{
protected:
    void SetUp() override
    {
        MenuFixture::SetUp();
        // The clips of widgets other screens show would lie over the pages.
        hideWidgetClips();
        // The music sample the volumes page loops and the effects sample.
        putSounds({18, 198});
        startSound();
        CHudManager::setInstance(new CHudManager());
        Hud = CHudManager::getInstance();
        std::remove(prefsFile().c_str());
    }

    void TearDown() override
    {
        ScriptManager::tearDown();
        ZA3DAdavi::resetOrientation();
        ZA3DAdavi::b_isAutoOri = true;
        MenuFixture::TearDown();
    }

    static std::string prefsFile() { return Preferences::GetDefaultFilename(); }

    // The preferences file's blocks by type, read with the persistence
    // reader the preferences use; empty without a file.
    std::map<int, int> saved()
    {
        std::map<int, int> blocks;
        FileStream file(prefsFile().c_str(), 1);
        if (!file.IsValid())
            return blocks;
        DataStream data(file, DataStream::LITTLE);
        Persistence reader;
        reader.SetDataStream(&data);
        Persistence::BlockInt block;
        while (reader.ReadBlock(block))
            blocks[block.type] = block.value;
        reader.SetDataStream(nullptr);
        return blocks;
    }
    // The file is written again by the next change.
    void forgetSaved() { std::remove(prefsFile().c_str()); }

    void tapAt(OptionPoint p) { tap(p.x, p.y); }
    std::string text(const char* path)
    {
        const char* t = Manager->getMenuFX()->GetText(path);
        return t ? t : "(none)";
    }
    int frameOf(const char* path) { return find(path)->get_current_frame(); }
    // The width in pixels of a volume bar's fill as drawn now (0 with none).
    float fillWidth(const std::string& bar)
    {
        swf::character* fill = find((bar + ".btnVolume.fill").c_str());
        if (!fill || !fill->get_visible())
            return 0;
        swf::rect bound(0, 0, 0, 0);
        fill->get_bound(&bound);
        return (bound.x_max - bound.x_min) / 20;
    }
    // The character a button shows over its box (its icon), by id; -1
    // without one.
    int iconOf(const std::string& button)
    {
        swf::display_list& list = static_cast<swf::sprite_instance*>(find(button.c_str()))->get_display_list();
        for (int i = 0; i < list.size(); ++i)
            if (list.get_character(i) && list.get_character(i)->get_depth() == 2)
                return list.get_character(i)->get_id();
        return -1;
    }
    SoundManager* sounds() { return SoundManager::s_soundManager; }
    Widgets::IGMenu* bar() { return static_cast<Widgets::IGMenu*>(Manager->getWidget(MenuManager::SLOT_IG_MENU)); }
    Widgets::Controls* controls()
    {
        return static_cast<Widgets::Controls*>(Manager->getWidget(MenuManager::SLOT_CONTROLS));
    }
    Menus::OptionGameSettings* gameSettings()
    {
        return static_cast<Menus::OptionGameSettings*>(Manager->getState("OptionGameSettings"));
    }

    // The map screen open, then its options button: the volumes page.
    void openOptions()
    {
        Manager->push("Map", true);
        frames(3, 100);
        frames(4, 50);
        tapAt(optionBarButton(1));
        frames(4, 50);
        ASSERT_EQ("OptionVolumes", top());
        takeSounds();
    }
    // Another page through the bar.
    void page(int button, const char* name)
    {
        tapAt(optionBarButton(button));
        frames(4, 50);
        ASSERT_EQ(name, top());
        takeSounds();
    }

    CHudManager* Hud = nullptr;
};

// ---- the frame ----

TEST_F(MenuOptionsTest, TheBarSwitchesBetweenThePagesAndBackReturnsToTheMap)
{
    openOptions();
    EXPECT_EQ(english(4147), text("widgetIGMenu.txtTitle.text"));
    EXPECT_EQ(english(4132), text("widgetIGMenu.btnBack.text"));
    const int labels[] = {4113, 4109, 4096, 4119};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(english(labels[i]), text(("widgetIGMenu.groupBoutons.btnMenu" + std::to_string(i) + ".text").c_str()));
    EXPECT_EQ(Widgets::BlackBox::STATE_THIN,
              static_cast<Widgets::BlackBox*>(Manager->getWidget(MenuManager::SLOT_BLACK_BOX))->GetState());
    EXPECT_EQ(0, bar()->GetActiveButton());
    const int depth = Manager->getDepth();

    const struct
    {
        int button;
        const char* page;
        int slot;
    } pages[] = {{1, "OptionControls", MenuManager::SLOT_CONTROLS},
                 {2, "OptionLanguage", MenuManager::SLOT_LANGUAGE},
                 {3, "OptionGameSettings", MenuManager::SLOT_GAME_SETTING},
                 {0, "OptionVolumes", MenuManager::SLOT_VOLUMES}};
    for (const auto& p : pages)
    {
        tapAt(optionBarButton(p.button));
        frames(4, 50);
        EXPECT_EQ(p.page, top()) << p.button;
        EXPECT_EQ((std::vector<int>{195}), takeSounds()) << p.page;
        EXPECT_EQ(depth, Manager->getDepth()) << "switched, not pushed: " << p.page;
        EXPECT_EQ(p.button, bar()->GetActiveButton()) << p.page;
        EXPECT_TRUE(Manager->getWidget(p.slot)->IsVisible()) << p.page;
        for (int slot : {MenuManager::SLOT_CONTENT_BOX, MenuManager::SLOT_BACKGROUND})
            EXPECT_TRUE(Manager->getWidget(slot)->IsVisible()) << p.page;
    }
    // The page shown is the active button: its release does nothing.
    tapAt(optionBarButton(0));
    frames(4, 50);
    EXPECT_EQ("OptionVolumes", top());
    EXPECT_EQ((std::vector<int>{}), takeSounds());

    // Back: 192 above the map, which shows again.
    tapAt(optionBack());
    frames(4, 50);
    EXPECT_EQ("Map", top());
    EXPECT_EQ((std::vector<int>{192}), takeSounds());
    EXPECT_FALSE(Manager->getWidget(MenuManager::SLOT_VOLUMES)->IsVisible());
}

// ---- volumes ----

TEST_F(MenuOptionsTest, VolumeBarsByTouchSetTheSoundAndAreSaved)
{
    openOptions();
    EXPECT_EQ(english(4115), text("widgetVolumes.txtSFX"));
    EXPECT_EQ(english(4114), text("widgetVolumes.txtMusic"));
    EXPECT_EQ("80", text("widgetVolumes.barSFX.txtVolume"));
    EXPECT_EQ(8, frameOf("widgetVolumes.barSFX.btnVolume"));
    // The bar shows its volume: eight tenths of the track filled.
    int barX = 0, barY = 0, barW = 0, barH = 0;
    ASSERT_TRUE(menumovie::clipBox("widgetVolumes.barSFX.btnVolume", barX, barY, barW, barH));
    const float track = static_cast<float>(barW - 4);
    EXPECT_FLOAT_EQ(std::floor(track * 8 / 10), fillWidth("widgetVolumes.barSFX"));
    EXPECT_TRUE(atLabel("widgetVolumes.barSFX.btnMute", "on"));

    struct Case
    {
        const char* what;
        OptionPoint down;
        OptionPoint to; // the drag's end; equal to down for a press
        bool sfx;
        float volume;
        const char* shown;
        int frame;
    };
    const Case cases[] = {
        // The bar's left edge gives 0.05: a touch there is still heard.
        {"press at x 0", kOptSfxBar, kOptSfxBar, true, 0.05f, "5", 0},
        // Just past the edge, short of the mute button.
        {"drag past the right edge", {300, 82}, {346, 82}, true, 1.0f, "100", 10},
        {"music: press at x 0", kOptMusicBar, kOptMusicBar, false, 0.05f, "5", 0},
        {"music: drag to the middle", {260, 142}, {296, 142}, false, 0.55f, "55", 5},
    };
    for (const Case& c : cases)
    {
        forgetSaved();
        down(c.down.x, c.down.y);
        frame();
        for (int step = 1; step <= 4; ++step)
        {
            move(c.down.x + (c.to.x - c.down.x) * step / 4, c.to.y);
            frame();
        }
        up(c.to.x, c.to.y);
        frames(3);
        const float volume = c.sfx ? sounds()->getSfxVolume() : sounds()->getMusicVolume();
        EXPECT_NEAR(c.volume, volume, 1e-4) << c.what;
        const char* bar = c.sfx ? "widgetVolumes.barSFX" : "widgetVolumes.barMusic";
        EXPECT_EQ(c.shown, text((std::string(bar) + ".txtVolume").c_str())) << c.what;
        EXPECT_EQ(c.frame, frameOf((std::string(bar) + ".btnVolume").c_str())) << c.what;
        // A touched bar is redrawn at its new volume, not left at its old
        // one or at a button state's look.
        EXPECT_FLOAT_EQ(std::floor(track * c.frame / 10), fillWidth(bar)) << c.what;
        const std::map<int, int> file = saved();
        ASSERT_FALSE(file.empty()) << c.what;
        EXPECT_EQ(static_cast<int>(volume * 100.0f),
                  file.at(c.sfx ? Preferences::TYPE_SFX_VOLUME : Preferences::TYPE_MUSIC_VOLUME))
            << c.what;
        // Letting go of the effects bar plays an effect at its new volume.
        EXPECT_EQ(c.sfx, sounds()->isSoundPlaying(Widgets::Volumes::SOUND_SFX_SAMPLE)) << c.what;
        takeSounds();
        EXPECT_EQ(nullptr, Manager->getMenuFX()->GetFocus(0)) << c.what;
    }

    // Mute: 0, the button off, "0", saved; the other bar keeps its volume.
    for (bool sfx : {true, false})
    {
        forgetSaved();
        const char* bar = sfx ? "widgetVolumes.barSFX" : "widgetVolumes.barMusic";
        const int sounding = iconOf(std::string(bar) + ".btnMute");
        tapAt(sfx ? kOptSfxMute : kOptMusicMute);
        frames(2);
        // The loudspeaker struck out.
        EXPECT_NE(-1, sounding) << sfx;
        EXPECT_NE(sounding, iconOf(std::string(bar) + ".btnMute")) << sfx;
        EXPECT_EQ(0.0f, sfx ? sounds()->getSfxVolume() : sounds()->getMusicVolume()) << sfx;
        EXPECT_TRUE(atLabel((std::string(bar) + ".btnMute").c_str(), "off")) << sfx;
        EXPECT_EQ("0", text((std::string(bar) + ".txtVolume").c_str())) << sfx;
        EXPECT_EQ(0, saved().at(sfx ? Preferences::TYPE_SFX_VOLUME : Preferences::TYPE_MUSIC_VOLUME)) << sfx;
    }
    EXPECT_EQ(0, saved().at(Preferences::TYPE_SFX_VOLUME));

    // The saved file restores what the page set.
    sounds()->setSfxVolume(0.7f);
    sounds()->setMusicVolume(0.7f);
    ASSERT_TRUE(Preferences().LoadAndApply(prefsFile().c_str()));
    EXPECT_EQ(0.0f, sounds()->getSfxVolume());
    EXPECT_EQ(0.0f, sounds()->getMusicVolume());
}

TEST_F(MenuOptionsTest, AVolumeBarWithoutWidthIsIgnored)
{
    const struct
    {
        float x, width, volume;
    } cases[] = {
        {0, 1920, 0.05f}, {960, 1920, 0.55f}, {1900, 1920, 1.0f}, {5000, 1920, 1.0f}, {-5000, 1920, 0.0f},
        {0, 0, -1}, {100, 0, -1}, {10, -1920, -1}, {10, NAN, -1}, {NAN, 1920, -1}, {10, INFINITY, -1},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(c.volume, Widgets::Volumes::VolumeAt(c.x, c.width)) << c.x << " on " << c.width;

    // On the page: a press on a bar clip of no width leaves the volume as
    // it was, no NaN, and the event to others.
    openOptions();
    sounds()->setSfxVolume(0.4f);
    forgetSaved();
    ZevezeRO::Event e;
    e.type = ZevezeRO::EVENT_PRESS;
    e.character = find("dummy");
    e.name = "btnVolume";
    std::snprintf(e.path, sizeof e.path, "%s", "widgetVolumes.barSFX.btnVolume");
    e.x = 100;
    Manager->getWidget(MenuManager::SLOT_VOLUMES)->OnEvent(e);
    EXPECT_FALSE(e.handled);
    EXPECT_FLOAT_EQ(0.4f, sounds()->getSfxVolume());
    EXPECT_TRUE(saved().empty());
}

TEST_F(MenuOptionsTest, PlaylistRowStaysHiddenAndItsButtonsKeepTheBuiltInMusic)
{
    openOptions();
    // The platform offers no media player (count -1): the row is hidden.
    ASSERT_EQ(-1, sounds()->getPlaylistCount());
    EXPECT_FALSE(find("widgetVolumes.playlist")->get_visible());
    EXPECT_EQ(english(4116), text("widgetVolumes.playlist.txtTitle"));
    const std::string builtIn = "<font face=\"fontall\">" + english(4117) + "</font>";
    EXPECT_EQ(builtIn, text("widgetVolumes.playlist.txtValue"));
    // Its buttons, were they pressed, leave the playlist at -2.
    for (const char* button : {"widgetVolumes.playlist.btnLeft", "widgetVolumes.playlist.btnRight"})
    {
        ZevezeRO::Event e;
        e.type = ZevezeRO::EVENT_RELEASE;
        e.character = find(button);
        e.name = e.character->get_name().c_str();
        Manager->getMenuFX()->SendEvent(e);
        EXPECT_TRUE(e.handled) << button;
        EXPECT_EQ((std::vector<int>{193}), takeSounds()) << button;
        EXPECT_EQ(-2, Manager->getPlaylist()) << button;
        EXPECT_EQ(-2, static_cast<Menus::OptionVolumes*>(Manager->getState("OptionVolumes"))->GetPlaylist());
        EXPECT_EQ(builtIn, text("widgetVolumes.playlist.txtValue"));
    }

    // Other media players: right from -2 runs through the built-in second
    // choice and the count's playlists back to -2; left from -2 goes to
    // the last playlist.
    const struct
    {
        int count;
        std::vector<int> rightFromBuiltIn;
        int leftFromBuiltIn;
    } cases[] = {
        {-1, {-2}, -2},
        {0, {-1, -2}, -1},
        {3, {-1, 0, 1, 2, -2}, 2},
    };
    for (const auto& c : cases)
    {
        std::vector<int> run;
        int p = -2;
        do
        {
            p = Menus::OptionVolumes::CyclePlaylist(p, 1, c.count);
            run.push_back(p);
        } while (p != -2 && run.size() < 10);
        EXPECT_EQ(c.rightFromBuiltIn, run) << c.count;
        EXPECT_EQ(c.leftFromBuiltIn, Menus::OptionVolumes::CyclePlaylist(-2, -1, c.count)) << c.count;
    }
    EXPECT_EQ(-1, Menus::OptionVolumes::CyclePlaylist(0, -1, 3));
    EXPECT_EQ(-2, Menus::OptionVolumes::CyclePlaylist(-1, -1, 0));
}

TEST_F(MenuOptionsTest, LongPlaylistNamesAreCut)
{
    const struct
    {
        const char* name;
        const char* shown;
    } cases[] = {
        {"", ""},
        {"Twenty characters ok", "Twenty characters ok"},
        {"Twenty-one characters", "Twenty-one charac..."},
        // The cut's last character is a space: dropped.
        {"Seventeen letter and more", "Seventeen letter..."},
        // Counted in characters, not bytes: 20 two-byte letters stay whole.
        {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
         "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9",
         "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
         "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"},
        {"\xe6\x97\xa5" "abcdefghijklmnopqrstu", "\xe6\x97\xa5" "abcdefghijklmnop..."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.shown, Widgets::Volumes::ShortPlaylistName(c.name)) << c.name;
}

// ---- controls ----

// A row's title names the row, never one of its choices: in every
// language, the steering's and the throttle's titles differ from every
// value their rows cycle through.
TEST_F(MenuOptionsTest, AControlRowsTitleIsNoneOfItsValues)
{
    for (int l = 0; l < 6; ++l)
    {
        const std::string steering = menumovie::textOf(Widgets::Controls::TEXT_STEERING, l);
        const std::string throttle = menumovie::textOf(Widgets::Controls::TEXT_THROTTLE, l);
        for (const auto& c : Widgets::Controls::s_choiceSteerings)
            EXPECT_NE(steering, menumovie::textOf(c.textId, l)) << "language " << l << ", value " << c.textId;
        for (const auto& c : Widgets::Controls::s_choiceThrottles)
            EXPECT_NE(throttle, menumovie::textOf(c.textId, l)) << "language " << l << ", value " << c.textId;
        EXPECT_NE(steering, throttle) << "language " << l;
    }
}

TEST_F(MenuOptionsTest, SteeringAndThrottleChoicesSetTheHudAndAreSaved)
{
    Hud->setSteeringMode(OptHud::STEERING_SLIDER);
    Hud->setThrottleMode(OptHud::THROTTLE_SLIDER);
    openOptions();
    page(1, "OptionControls");
    EXPECT_EQ(english(4108), text("widgetControls.steering.txtTitle"));
    EXPECT_EQ(english(4121), text("widgetControls.throttle.txtTitle"));
    EXPECT_EQ(0, controls()->GetSteeringChoice());
    EXPECT_EQ(0, controls()->GetThrottleChoice());
    EXPECT_EQ(english(4123), text("widgetControls.steering.txtValue"));

    struct Case
    {
        const char* what;
        OptionPoint button;
        int steering, throttle;
        int hudSteering;
        unsigned hudThrottle;
        int steeringText;
        int throttleText;
    };
    const Case cases[] = {
        {"steering left from 0", kOptSteeringLeft, 2, 0, OptHud::STEERING_WHEEL, OptHud::THROTTLE_SLIDER, 4120,
         4123},
        {"throttle left from 0", kOptThrottleLeft, 2, 1, OptHud::STEERING_WHEEL, OptHud::THROTTLE_PEDALS, 4120,
         4124},
        // The tilt: the pedals' buttons follow it (0x30004 to 0x400008).
        {"steering right from 2", kOptSteeringRight, 0, 1, OptHud::STEERING_SLIDER, OptHud::THROTTLE_PEDALS,
         4123, 4124},
        {"steering right to the tilt", kOptSteeringRight, 1, 1, OptHud::STEERING_TILT, OptHud::THROTTLE_PEDALS_TILT,
         4122, 4124},
        // ... and back.
        {"steering right from the tilt", kOptSteeringRight, 2, 1, OptHud::STEERING_WHEEL, OptHud::THROTTLE_PEDALS,
         4120, 4124},
        {"throttle right wraps", kOptThrottleRight, 2, 0, OptHud::STEERING_WHEEL, OptHud::THROTTLE_SLIDER,
         4120, 4123},
    };
    for (const Case& c : cases)
    {
        forgetSaved();
        tapAt(c.button);
        frames(2);
        EXPECT_EQ((std::vector<int>{193}), takeSounds()) << c.what;
        EXPECT_EQ(c.steering, controls()->GetSteeringChoice()) << c.what;
        EXPECT_EQ(c.throttle, controls()->GetThrottleChoice()) << c.what;
        EXPECT_EQ(c.hudSteering, Hud->getSteeringMode()) << c.what;
        EXPECT_EQ(c.hudThrottle, static_cast<unsigned>(Hud->getThrottleMode())) << c.what;
        // The driving HUD's steering bits hold the chosen one alone.
        const unsigned mask = Hud->getDrivingHud()->elementMask;
        EXPECT_EQ(static_cast<unsigned>(c.hudSteering),
                  mask & (OptHud::E_TILT | OptHud::E_STEERING_SLIDER | OptHud::E_WHEEL | OptHud::E_STICK))
            << c.what;
        EXPECT_EQ(english(c.steeringText), text("widgetControls.steering.txtValue")) << c.what;
        EXPECT_EQ(english(c.throttleText), text("widgetControls.throttle.txtValue")) << c.what;
        const std::map<int, int> file = saved();
        ASSERT_FALSE(file.empty()) << c.what;
        EXPECT_EQ(c.hudSteering, file.at(Preferences::TYPE_STEERING)) << c.what;
        EXPECT_EQ(static_cast<int>(c.hudThrottle), file.at(Preferences::TYPE_THROTTLE)) << c.what;
    }
}

TEST_F(MenuOptionsTest, AThrottleInNoRowShowsNothingUntilAChoice)
{
    // The tilt's own pedals (0x400008) are in no row of the throttle table.
    Hud->setSteeringMode(OptHud::STEERING_TILT);
    Hud->setThrottleMode(OptHud::THROTTLE_PEDALS_TILT);
    openOptions();
    page(1, "OptionControls");
    EXPECT_EQ(1, controls()->GetSteeringChoice());
    EXPECT_EQ(-1, controls()->GetThrottleChoice());
    EXPECT_EQ(english(4122), text("widgetControls.steering.txtValue"));
    EXPECT_EQ("", text("widgetControls.throttle.txtValue"));
    // Both arrows then start the choice in the table.
    tapAt(kOptThrottleLeft);
    frames(2);
    EXPECT_EQ(1, controls()->GetThrottleChoice());
    EXPECT_EQ(english(4124), text("widgetControls.throttle.txtValue"));
    controls()->ForgetChoices();
    Hud->setThrottleMode(OptHud::THROTTLE_PEDALS_TILT);
    tapAt(kOptThrottleRight);
    frames(2);
    EXPECT_EQ(0, controls()->GetThrottleChoice());
    EXPECT_EQ(OptHud::THROTTLE_SLIDER, Hud->getThrottleMode());
}

// ---- language ----

TEST_F(MenuOptionsTest, LanguageChoiceAndOkRelabelEveryShownText)
{
    Manager->setText(MenuManager::TEXT_MISSION_COMPLETED, 12320);
    openOptions();
    page(2, "OptionLanguage");
    auto* language = static_cast<Widgets::Language*>(Manager->getWidget(MenuManager::SLOT_LANGUAGE));
    EXPECT_EQ(0, language->GetChoice());
    EXPECT_EQ(english(4098), text("widgetLanguage.txtValue"));
    EXPECT_EQ(english(4097), text("widgetLanguage.txtTitle"));

    // Left wraps from 0 to 5; right from 5 to 0; each change plays 193.
    const struct
    {
        OptionPoint button;
        int choice;
        int name;
    } steps[] = {{kOptLeft, 5, 4103}, {kOptRight, 0, 4098}, {kOptLeft, 5, 4103}};
    for (const auto& s : steps)
    {
        tapAt(s.button);
        frames(2);
        EXPECT_EQ(s.choice, language->GetChoice());
        EXPECT_EQ(english(s.name), text("widgetLanguage.txtValue"));
        EXPECT_EQ((std::vector<int>{193}), takeSounds());
    }
    EXPECT_EQ(0, strings->getCurrentLanguage()) << "only OK selects it";

    // OK on 5: the pack selected, the Asian font on, every shown text
    // re-applied in it, the preferences written.
    forgetSaved();
    tapAt(kOptOk);
    frames(2);
    EXPECT_EQ((std::vector<int>{187}), takeSounds());
    EXPECT_EQ(5, strings->getCurrentLanguage());
    EXPECT_TRUE(Manager->isAsianFont());
    EXPECT_EQ(5, saved().at(Preferences::TYPE_LANGUAGE));
    const struct
    {
        const char* path;
        int id;
    } shown[] = {
        {"widgetIGMenu.txtTitle.text", 4147},
        {"widgetIGMenu.groupBoutons.btnMenu0.text", 4113},
        {"widgetIGMenu.btnBack.text", 4132},
        {"widgetLanguage.txtValue", 4103},
        {"widgetLanguage.btnOk.text", 4136},
        {"Texts.txtMissionCompleted", 12320},
    };
    for (const auto& s : shown)
        EXPECT_NE(std::string::npos, text(s.path).find(menumovie::textOf(s.id, 5))) << s.path << ": " << text(s.path);

    // The other pages come up in it too; back to English turns the font off.
    page(0, "OptionVolumes");
    EXPECT_NE(std::string::npos, text("widgetVolumes.txtSFX").find(menumovie::textOf(4115, 5)));
    page(2, "OptionLanguage");
    tapAt(kOptRight);
    frames(2);
    tapAt(kOptOk);
    frames(2);
    EXPECT_EQ(0, strings->getCurrentLanguage());
    EXPECT_FALSE(Manager->isAsianFont());
    EXPECT_EQ(english(4147), text("widgetIGMenu.txtTitle.text"));
    // The glyph preload of the Western font empties every field; the
    // fixed text shown before comes back in the new language.
    EXPECT_EQ(english(12320), text("Texts.txtMissionCompleted"));
    EXPECT_EQ(0, saved().at(Preferences::TYPE_LANGUAGE));
}

// ---- game settings ----

TEST_F(MenuOptionsTest, ShowTutorialsTogglesBothWaysAndIsSaved)
{
    ScriptManager* scripts = ScriptManager::getInstance();
    ASSERT_TRUE(scripts->areTutorialsEnabled());
    openOptions();
    page(3, "OptionGameSettings");
    auto* setting = static_cast<Widgets::GameSetting*>(Manager->getWidget(MenuManager::SLOT_GAME_SETTING));
    // One page: the arrows hide, the title and the value show.
    EXPECT_FALSE(find("widgetArrows")->get_visible());
    EXPECT_EQ("1/1", text("widgetArrows.text"));
    EXPECT_EQ(english(4107), text("widgetGameSetting.txtTitle"));
    EXPECT_EQ("Yes", text("widgetGameSetting.txtValue"));
    EXPECT_FALSE(find("widgetGameSetting.btnOk")->get_visible());
    EXPECT_TRUE(find("widgetGameSetting.selectionBackground")->get_visible());

    const struct
    {
        OptionPoint button;
        bool on;
        const char* value;
    } steps[] = {{kOptSettingLeft, false, "No"}, {kOptSettingLeft, true, "Yes"}, {kOptSettingRight, false, "No"},
                 {kOptSettingRight, true, "Yes"}, {kOptSettingRight, false, "No"}};
    for (const auto& s : steps)
    {
        forgetSaved();
        tapAt(s.button);
        frames(2);
        EXPECT_EQ((std::vector<int>{193}), takeSounds());
        EXPECT_EQ(s.on, scripts->areTutorialsEnabled());
        EXPECT_EQ(s.on ? 4134 : 4135, setting->GetValueId());
        EXPECT_EQ(s.value, text("widgetGameSetting.txtValue"));
        EXPECT_EQ(s.on ? 1 : 0, saved().at(Preferences::TYPE_TUTORIALS));
    }
    // Leaving the page writes the preferences as well.
    forgetSaved();
    page(0, "OptionVolumes");
    EXPECT_EQ(0, saved().at(Preferences::TYPE_TUTORIALS));
    // The page shows the flag as the scripts hold it on the next visit.
    scripts->setTutorialsEnabled(true);
    page(3, "OptionGameSettings");
    EXPECT_EQ("Yes", text("widgetGameSetting.txtValue"));
    EXPECT_EQ(1, gameSettings()->GetValue(0));
}

TEST_F(MenuOptionsTest, HiddenTapsCountOnlyOnTheGameSettingsPage)
{
    const OptionPoint zones[2] = {{50, 25}, {430, 25}};
    auto sequence = [&] {
        for (int zone : MenuManager::s_cheatActivationSequence)
        {
            tapAt(zones[zone]);
            frames(1);
        }
    };
    openOptions();
    for (int i = 0; i < 2; ++i)
    {
        sequence();
        EXPECT_FALSE(Manager->areCheatsUnlocked()) << "volumes page";
        EXPECT_EQ("OptionVolumes", top());
    }
    page(1, "OptionControls");
    sequence();
    EXPECT_FALSE(Manager->areCheatsUnlocked()) << "controls page";

    page(3, "OptionGameSettings");
    EXPECT_TRUE(Manager->isCheatsUnlockAllowed());
    sequence();
    EXPECT_TRUE(Manager->areCheatsUnlocked());
    // The taps reached no menu: still on the page, the only sound 190.
    EXPECT_EQ("OptionGameSettings", top());
    EXPECT_EQ((std::vector<int>{190}), takeSounds());
    EXPECT_EQ(english(4107), text("widgetGameSetting.txtTitle"));
    EXPECT_EQ(0, static_cast<Widgets::Arrows*>(Manager->getWidget(MenuManager::SLOT_ARROWS))->GetCurrentPage());

    page(0, "OptionVolumes");
    EXPECT_FALSE(Manager->isCheatsUnlockAllowed());
}

// ---- the chapter list ----

TEST_F(MenuOptionsTest, ChapterStartupsAreBoundedByTheirRoom)
{
    // The movie's files hold the six the screen has room for: all are
    // kept, and no start-up warns of values dropped.
    ASSERT_EQ(Menus::OptionGameSettings::CHAPTER_ROOM, gameSettings()->GetChapterStartCount());
    EXPECT_EQ(5, gameSettings()->GetChapterStarts()[5]);
    {
        std::ifstream file(Folder + "/ScriptChapterStartup.array", std::ios::binary);
        ASSERT_TRUE(file);
        std::string written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        BufferStream in(0, static_cast<int>(written.size()), reinterpret_cast<unsigned char*>(&written[0]));
        int values[Menus::OptionGameSettings::CHAPTER_ROOM] = {};
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int kept =
            Menus::OptionGameSettings::ReadChapterStartups(in, values, Menus::OptionGameSettings::CHAPTER_ROOM);
        std::fflush(stdout);
        const std::string log = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        EXPECT_EQ(Menus::OptionGameSettings::CHAPTER_ROOM, kept);
        EXPECT_EQ(std::string(DataTableWriter::intArray({0, 1, 2, 3, 4, 5})), written);
        EXPECT_TRUE(log.empty()) << log;
    }

    const struct
    {
        const char* what;
        std::string bytes;
        int kept;
        std::vector<int> values;
        bool logged;
    } cases[] = {
        {"three", DataTableWriter::intArray({7, 8, 9}), 3, {7, 8, 9}, false},
        {"none", DataTableWriter::intArray({}), 0, {}, false},
        {"six", DataTableWriter::intArray({1, 2, 3, 4, 5, 6}), 6, {1, 2, 3, 4, 5, 6}, false},
        {"seven", DataTableWriter::intArray({1, 2, 3, 4, 5, 6, 7}), 6, {1, 2, 3, 4, 5, 6}, true},
        {"a count of 1000 over two", std::string("\0\0\x03\xe8", 4) + std::string(8, '\1'), -1, {}, true},
        {"a negative count", std::string("\xff\xff\xff\xff", 4) + std::string(8, '\1'), -1, {}, true},
        {"no count", std::string("\0\0", 2), -1, {}, true},
        {"empty", std::string(), -1, {}, true},
    };
    for (const auto& c : cases)
    {
        std::string copy = c.bytes;
        BufferStream in(0, static_cast<int>(copy.size()), reinterpret_cast<unsigned char*>(&copy[0]));
        int values[8] = {-9, -9, -9, -9, -9, -9, -9, -9};
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int kept = Menus::OptionGameSettings::ReadChapterStartups(in, values, 6);
        const std::string log = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.kept, kept) << c.what;
        for (std::size_t i = 0; i < c.values.size(); ++i)
            EXPECT_EQ(c.values[i], values[i]) << c.what << " " << i;
        EXPECT_EQ(-9, values[6]) << c.what << ": nothing beyond the room";
        EXPECT_EQ(c.logged, !log.empty()) << c.what << ": " << log;
    }
}

// ---- the screen orientation ----

TEST_F(MenuOptionsTest, OrientationIsAppliedAndKeptThroughThePreferences)
{
    const struct
    {
        int setting;
        duz::video::E_ORTHO_ORIENTATION orientation;
        bool automatic;
    } cases[] = {
        {0, duz::video::EOO_270, false},
        {1, duz::video::EOO_90, false},
        {2, duz::video::EOO_90, true}, // automatic keeps the last orientation
    };
    for (const auto& c : cases)
    {
        Menus::OptionGameSettings::SetOrientation(c.setting);
        EXPECT_EQ(c.orientation, ZA3DAdavi::s_orientation) << c.setting;
        EXPECT_EQ(c.automatic, ZA3DAdavi::b_isAutoOri) << c.setting;
        EXPECT_EQ(c.setting, Menus::OptionGameSettings::GetOrientation()) << c.setting;
        ASSERT_TRUE(Widgets::SavePreferences());
        EXPECT_EQ(c.setting, saved().at(Preferences::TYPE_ORIENTATION)) << c.setting;
    }
    // Values the settings do not know change nothing.
    Menus::OptionGameSettings::SetOrientation(7);
    EXPECT_EQ(2, Menus::OptionGameSettings::GetOrientation());

    // Loading applies the stored setting through the game settings.
    for (int setting : {0, 1})
    {
        put("prefs", TaggedBlockWriter().version().blockInt(Preferences::TYPE_ORIENTATION, setting).str());
        ZA3DAdavi::b_isAutoOri = true;
        ASSERT_TRUE(Preferences().LoadAndApply("./prefs"));
        EXPECT_EQ(setting, Menus::OptionGameSettings::GetOrientation());
    }
}

} // namespace
