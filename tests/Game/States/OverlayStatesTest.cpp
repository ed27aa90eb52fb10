// The states pushed over the city: the pause menu's fades around the "Map"
// screen, the failure screen (tint, animation, texts, the ignored taps, the
// one-time cut-scenes and the respawn), the garage's repair behind its
// fades, the bribe, the blocking tutorial, the side mission's question, the
// plain fade and the shops; on the project's menu movie with the HUD, the
// script manager's banks, a player and the sound manager on SDL's dummy
// driver. Dialogs close through their buttons' events, the depth and
// Confirmed(), whatever screen is behind them.
#include "MenuFixture.h"

#include "Game/World/StatisticsFixture.h"

#include "Core/ASprite.h"
#include "Core/AnimObject.h"
#include "Gameplay/AchievementManager.h"
#include "Gameplay/IMissionCondition.h"
#include "Gameplay/Mission.h"
#include "Gameplay/Revive.h"
#include "Gameplay/ScriptManager.h"
#include "Gameplay/WantedLevelManager.h"
#include "Gameplay/Weapon.h"
#include "Gameplay/WeaponManager.h"
#include "Interface/CHudManager.h"
#include "Interface/CameraManager.h"
#include "Interface/MiniMap.h"
#include "States/GSDialogStates.h"
#include "States/GSFailure.h"
#include "States/GSInGameMenu.h"
#include "States/GSOverlay.h"
#include "States/GSShopMenus.h"
#include "States/MenuState_Dialogs.h"
#include "World/GameObjectManager.h"
#include "World/LevelObject.h"
#include "World/PlayerTest.h"
#include "World/Vehicle.h"
#include "support/CharacterSceneBuilder.h"
#include "support/HudBankBuilder.h"
#include "support/MissionTableBuilder.h"
#include "support/ObjectRecordWriter.h"

#include "scene/CEmptySceneNode.h"
#include "scene/ISceneManager.h"
#include "os/os.h"
#include "support/SceneTestNodes.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace
{

using namespace testsupport;
using namespace menutest;

// The city under the overlays: counts its frames and resumes.
class CityStub : public StateBase
{
public:
    // Overlays are pushed over this state, so updates staying at 0 shows that the machine runs the
    // top state alone, and resumes rises once the overlay above has been popped.
    void update(StateMachine*) override { ++updates; }
    void resume(const StateMachine*) override { ++resumes; }
    int updates = 0;
    int resumes = 0;
};

// The failure animations: 4 (death) two frames of two units, so over after
// eight updates; 5 and 6 one frame of two units.
std::string failureBank()
{
    HudBankBuilder b(64, 4, 7);
    b.anim(4, {0, 1}, 2).anim(5, {0}, 2).anim(6, {1}, 2);
    return b.bank();
}

// SetUp() loads these and heard() polls them. A sound missing from the list goes unnoticed, and
// the list's order is the order in which heard() reports.
const int kOverlaySounds[] = {overlay::SOUND_ACCEPT, overlay::SOUND_REFUSE, overlay::SOUND_REPAIR};

class OverlayStatesTest : public MenuFixture
{
protected:
    void SetUp() override
    {
        // These managers keep their state in statics, so whatever an earlier test left is dropped
        // before the fixture builds on it.
        ScriptManager::tearDown();
        WantedLevelManager::tearDown();
        AchievementManager::clear();
        MenuFixture::SetUp();
        // The clips of the widgets still to come would cover the dialogs.
        hideWidgetClips();

        putSounds(kOverlaySounds);
        for (const char* name : {"./huds.png", "./intro.png", "./cinematics_hud.png", "./cinematics_char.png"})
            Driver->addLoadableName(name);
        put("intro.bsprite", HudBankBuilder(32, 2, 1).anim(0, {0, 1}, 2).bank());
        // The failure tests count on the animation numbers 4, 5 and 6 of this bank and on the
        // number of updates they take.
        put("cinematics_hud.bsprite", failureBank());
        put("cinematics_char.bsprite", HudBankBuilder(32, 2, 2).anim(1, {1}).bank());
        HudBankBuilder hud;
        hud.landscape();
        put("huds.bsprite", hud.bank());
        Hud.reset(new CHudManager());
        CHudManager::setInstance(Hud.get());
        Hud->show();
        startSound();
        SoundManager::getInstance()->setSfxVolume(1.0f);
        Scripts = ScriptManager::getInstance();
        Scripts->setup();

        Player = new PlayerTest();
        duz::scene::ISceneManager* smgr = Application::GetInstance()->getDevice()->getSceneManager();
        duz::scene::ISceneNode* node = new duz::scene::CEmptySceneNode(smgr->getRootSceneNode(), smgr, -1);
        Player->setSceneNode(node);
        node->drop();
        ScriptManager::s_playerTest = Player;
        // Touch input and full drawing start switched on, so a test that finds them on after an
        // overlay has closed knows they were put back.
        CameraManager::getInstance()->setTouchScreenInputs(true);
        Application::GetInstance()->SetDrawAll(true);

        Machine = StateMachine::getInstance();
        City = new CityStub();
        // The machine takes the city as its bottom state. The fixture never deletes it and keeps
        // only a plain pointer to read the counters.
        Machine->_switchState(City);
    }

    void TearDown() override
    {
        // The states leave while the managers they reach are still there.
        StateMachine::resetInstance();
        // These are statics and would reach the next test of the process: a flag left true would
        // suppress a cut-scene there, and a hook left set would still be called.
        GSInGameMenu::s_skipFadeIn = false;
        GSFailure::s_bCutsceneDie = GSFailure::s_bCutsceneBusted = GSFailure::s_bCutsceneMissionFailed = false;
        GSFailure::s_isScriptRunning = GSFailure::s_startScript = nullptr;
        ScriptManager::s_failure = 0;
        // Cleared before the player is deleted, so that the static never points at a freed object.
        ScriptManager::s_playerTest = nullptr;
        Cars.clear();
        delete Player;
        GameObjectManager::Clear();
        ScriptManager::tearDown();
        CameraManager::clean();
        WantedLevelManager::tearDown();
        // The static instance is only a borrowed pointer to what Hud owns, so it is cleared before
        // the object goes.
        CHudManager::setInstance(nullptr);
        Hud.reset();
        AchievementManager::clear();
        MenuFixture::TearDown();
    }

    //! The overlay sounds now playing, stopped once read.
    std::vector<int> heard()
    {
        // Stopping what was read makes the next call report only what started since. Tests
        // therefore call this once and ignore the result just before an answer whose sound they
        // want to check. The ids come in the order of kOverlaySounds, not in the order of playing.
        std::vector<int> ids;
        SoundManager* sounds = SoundManager::getInstance();
        sounds->update(0);
        for (int id : kOverlaySounds)
            if (sounds->isSoundPlaying(id))
            {
                ids.push_back(id);
                sounds->stop(id);
            }
        sounds->update(0);
        return ids;
    }

    //! The top state's 2D drawing: the alpha of each full-screen fill and
    //! its colour (0xRRGGBB); none when nothing was filled.
    struct Fill
    {
        int alpha;
        unsigned rgb;
    };
    std::vector<Fill> fills()
    {
        // Earlier rectangles are dropped first, so the result is that of this one draw. The draw
        // also puts up the failure screen's texts, which is why some tests call fills() and ignore
        // what it returns.
        Driver->clearRecords();
        Machine->draw2d();
        std::vector<Fill> out;
        for (const auto& r : Driver->filledRectangles())
        {
            // A fill must cover the whole 480 by 320 screen; a smaller one fails the test but is
            // still reported.
            EXPECT_EQ(duz::core::rect<duz::s32>(0, 0, 480, 320), r.rect);
            out.push_back({static_cast<int>(r.color.getAlpha()),
                           (r.color.getRed() << 16) | (r.color.getGreen() << 8) | r.color.getBlue()});
        }
        return out;
    }
    //! The alpha of the one black fill, 0 when none was drawn.
    int blackAlpha()
    {
        // A result of 0 stands both for no fill and for a fully transparent one, so a test that
        // must tell them apart uses fills() instead.
        const std::vector<Fill> f = fills();
        EXPECT_LE(f.size(), 1u);
        if (f.empty())
            return 0;
        EXPECT_EQ(0u, f[0].rgb);
        return f[0].alpha;
    }

    //! A button of the open dialog released, as the menu layer sends it.
    void answer(bool yes)
    {
        // The widget's screen must be open, since the button is looked up in the movie by name.
        // The event alone does not finish the overlay: callers run a frame before they look at the
        // outcome.
        ZevezeRO::Event e;
        e.type = ZevezeRO::EVENT_RELEASE;
        e.character = find(yes ? "widgetConfirm.btnYes" : "widgetConfirm.btnNo");
        e.name = e.character->get_name().c_str();
        Manager->getMenuFX()->SendEvent(e);
    }

    Vehicle* seatedCar(int health)
    {
        // The player gets a plain pointer, while Cars owns the vehicle until TearDown(). Cars of
        // earlier passes therefore stay valid, and growing the vector moves the owners but not the
        // vehicles.
        Cars.emplace_back(new Vehicle(3));
        Vehicle* v = Cars.back().get();
        v->setHealth(health);
        Player->setVehicle(v);
        return v;
    }

    // Compares addresses without touching the state, so it can also be asked about a state that
    // has already been popped.
    bool onTop(const StateBase* s) const { return Machine->getTopState() == s; }

    std::unique_ptr<CHudManager> Hud;
    ScriptManager* Scripts = nullptr;
    // Owned by the fixture and deleted in TearDown(), unlike Scripts and Machine, which are the
    // singletons' own objects.
    PlayerTest* Player = nullptr;
    StateMachine* Machine = nullptr;
    // Tests that switch to a new city assign it here as well, so its counters start from 0 again.
    CityStub* City = nullptr;
    std::vector<std::unique_ptr<Vehicle>> Cars;
};

// ---- the pause menu ----

TEST_F(OverlayStatesTest, ThePauseMenuFadesToTheMapWaitsForItAndFadesBack)
{
    screen("Map");
    // The first pass takes the normal fade back and the second the skipped one. Both run over the
    // same city, which is why its resumes are 1 and then 2.
    for (bool skip : {false, true})
    {
        // This finger is never lifted. The pause menu has to empty the touch list on entry, or the
        // tap that opened it would also act on the map.
        down(100, 100);
        auto* menu = Machine->pushState<GSInGameMenu>();
        EXPECT_TRUE(Application::GetInstance()->getTouchScreen()->getTouchIDList().empty()) << "the opening tap";
        EXPECT_TRUE(Scripts->isPaused());
        EXPECT_TRUE(Hud->isLocked());
        EXPECT_FALSE(CameraManager::getInstance()->getTouchScreenInputs());
        EXPECT_FALSE(find("Texts")->get_visible());
        EXPECT_EQ(0, menu->getEntryDepth());
        EXPECT_EQ(0, blackAlpha()) << "opaque only once the time is out";

        // 150 ms to black, the product first: 149 * 255 / 150 is 253.
        frame(1);
        EXPECT_EQ(2, blackAlpha());
        // The share still to go is cut to a whole number before it is taken from 255: 75 * 255 /
        // 150 gives 127, and 255 - 127 is 128.
        frame(74);
        EXPECT_EQ(128, blackAlpha()) << "75 * 255 / 150 is 127.5";
        // 1 + 74 + 75 is exactly 150: here a timer that reaches 0 is enough to change the phase,
        // whereas the garage and the plain fade wait until it is below 0.
        frame(75);
        EXPECT_TRUE(onTop(menu));
        EXPECT_EQ(GSInGameMenu::PHASE_MENU, menu->getPhase());
        EXPECT_TRUE(Manager->isCurrentState("Map"));
        EXPECT_FALSE(Application::GetInstance()->GetDrawAll());
        EXPECT_FALSE(Hud->isVisible());
        EXPECT_EQ(0, blackAlpha()) << "nothing over the map";

        frame(5000);
        EXPECT_EQ(GSInGameMenu::PHASE_MENU, menu->getPhase()) << "the map stays while it is open";
        EXPECT_EQ(0, City->updates) << "the city is frozen";
        // The request is made while the map is still open and has to last until the fade back
        // begins, where it is used up.
        if (skip)
            GSInGameMenu::skipFadeIn();
        Manager->pop(true);
        // The frame that notices the closed map only starts the fade. Its 10 ms are not taken off
        // the 350, so the screen is still fully black below and 100 ms more leave 250.
        frame(10);
        EXPECT_EQ(GSInGameMenu::PHASE_FADE_IN, menu->getPhase());
        EXPECT_TRUE(Application::GetInstance()->GetDrawAll());
        EXPECT_TRUE(Hud->isVisible());
        EXPECT_TRUE(Hud->isLocked()) << "still frozen while it fades";
        if (skip)
        {
            EXPECT_FALSE(GSInGameMenu::s_skipFadeIn) << "once";
            EXPECT_EQ(0, blackAlpha());
            // With the fade skipped nothing black is drawn, and the next frame, however short,
            // gives the city back.
            frame(1);
        }
        else
        {
            EXPECT_EQ(350, menu->getDuration());
            EXPECT_EQ(255, blackAlpha());
            frame(100);
            // 250 * 255 / 350 is 182.1.
            EXPECT_EQ(182, blackAlpha());
            // 350 - 100 - 249 leaves 1 ms. The fill has already been cut to 0 by then, but the
            // state holds the city until the last millisecond has gone.
            frame(249);
            EXPECT_TRUE(onTop(menu));
            EXPECT_EQ(0, blackAlpha()) << "1 * 255 / 350";
            frame(1);
        }
        EXPECT_TRUE(onTop(City)) << skip;
        EXPECT_EQ(skip ? 2 : 1, City->resumes);
        EXPECT_FALSE(Scripts->isPaused());
        EXPECT_FALSE(Hud->isLocked());
        EXPECT_TRUE(CameraManager::getInstance()->getTouchScreenInputs());
        EXPECT_TRUE(find("Texts")->get_visible());
    }
}

// Under the map's opaque screen the city is neither drawn nor animated: the
// scene's animators stop with the drawing and run again, at the timer's
// time, once the map closes; a state left from the map leaves the scene
// running for the next game.
TEST_F(OverlayStatesTest, ThePauseMenusMapStopsTheCitysAnimationUntilItCloses)
{
    screen("Map");
    duz::scene::ISceneManager* smgr = Application::GetInstance()->getDevice()->getSceneManager();
    SceneJournal journal;
    // The node is given no journal and the animator is, so the entries come from the animation
    // alone.
    auto* node = new JournalSceneNode("n", nullptr, smgr->getRootSceneNode(), smgr);
    auto* animator = new JournalAnimator("spin", &journal);
    node->addAnimator(animator);
    animator->drop();
    node->drop();
    // Moves the timer, runs one scene update and counts the animator's entries for exactly that
    // time: 1 when it ran, 0 when it was stopped. The journal is emptied first, so an entry of an
    // earlier call cannot count.
    const auto animated = [&](duz::u32 time) {
        journal.clear();
        duz::os::Timer::setTime(time);
        smgr->update(-123456.0f, false);
        return std::count(journal.begin(), journal.end(), "spin animate n " + std::to_string(time));
    };

    // The first pass closes the map and comes back to the city; the second leaves the game from
    // the open map, so the pause menu never reaches its fade back.
    for (bool quit : {false, true})
    {
        auto* menu = Machine->pushState<GSInGameMenu>();
        EXPECT_EQ(1, animated(1000)) << "the fade to black still shows the city";
        frame(150);
        ASSERT_EQ(GSInGameMenu::PHASE_MENU, menu->getPhase());
        EXPECT_EQ(0, animated(2000));
        EXPECT_EQ(0, animated(3000));
        if (quit)
        {
            // The pause menu is thrown out while the map has the scene stopped. Leaving it must
            // start the animators again, or the new city would stand still.
            Machine->_switchState(City = new CityStub());
            EXPECT_EQ(1, animated(4000)) << "the next game's city animates";
            break;
        }
        Manager->pop(true);
        frame(10);
        ASSERT_EQ(GSInGameMenu::PHASE_FADE_IN, menu->getPhase());
        EXPECT_EQ(1, animated(4000)) << "where the timer has gone meanwhile";
        // 680 ms in all, well over the 350 of the fade back.
        frames(20, 34);
        ASSERT_TRUE(onTop(City));
        EXPECT_EQ(1, animated(5000));
    }
    // The animator keeps the address of the local journal, so the node has to leave the scene
    // before this function returns.
    node->remove();
}

// The pause menu opens the menus' own map screen; its back button (by
// touch, once the screen's quarter second of blocked input is over) closes
// it with the manager's sound, and the pause menu fades back to the city.
TEST_F(OverlayStatesTest, ThePauseMenuOpensTheMapScreenAndItsBackButtonEndsIt)
{
    // The clips of the widgets still to be built would lie over the bar.
    hideWidgetClips(true);
    auto* menu = Machine->pushState<GSInGameMenu>();
    frame(150);
    ASSERT_TRUE(Manager->isCurrentState("Map"));
    EXPECT_EQ(1, Manager->isInGameMenu());
    EXPECT_TRUE(Manager->getWidget(MenuManager::SLOT_IG_MENU)->IsVisible());
    EXPECT_EQ(GSInGameMenu::PHASE_MENU, menu->getPhase());
    // Four frames of 100 ms pass the quarter second in which the screen takes no input; an earlier
    // press on the button would be lost.
    for (int i = 0; i < 4; ++i)
        frame(100);
    // Throws away the sounds of opening the map, so the list checked below holds the back button's
    // alone.
    takeSounds();
    // "btnBack" of the bar.
    const std::pair<int, int> back = menumovie::centreOf("widgetIGMenu.btnBack");
    // Press and release are put in separate frames, so that the menu sees the button held before
    // it is let go.
    down(back.first, back.second);
    frame(34);
    up(back.first, back.second);
    frame(34);
    EXPECT_EQ(0, Manager->getDepth());
    EXPECT_EQ((std::vector<int>{191}), takeSounds());
    frame(10);
    EXPECT_EQ(GSInGameMenu::PHASE_FADE_IN, menu->getPhase());
    // The full length of the fade, so the state is over whether or not some of it had run before.
    frame(350);
    EXPECT_TRUE(onTop(City));
}

// On leaving, the pause menu looks at which screen is current. With the tutorial on top the lock
// must outlast the pause menu, because the tutorial holds the game until its own OK.
TEST_F(OverlayStatesTest, LeavingThePauseMenuKeepsTheHudLockedUnderTheBlockingTutorial)
{
    screen("Map");
    struct
    {
        const char* current;
        bool locked;
    } cases[] = {{"Map", false}, {"BlockingTutorial", true}};
    for (const auto& c : cases)
    {
        // Each case begins unlocked, so a lock found after the pop was taken by the pause menu
        // itself and not left by the case before.
        Hud->unlock();
        Machine->pushState<GSInGameMenu>();
        Manager->push(c.current, true);
        Machine->popState();
        EXPECT_EQ(c.locked, Hud->isLocked()) << c.current;
        Manager->popAll(true);
    }
}

TEST_F(OverlayStatesTest, ResumingWithTheMinimapShownStopsThePlayerAndOpensThePauseMenu)
{
    Application* app = Application::GetInstance();
    struct Case
    {
        const char* what;
        bool shown, locked, pauseMenu, stopped;
    };
    // The lock alone decides about the player, who is stopped whenever the HUD is unlocked, even
    // when it is hidden. The pause menu needs more: the minimap shown and the HUD unlocked. A HUD
    // both hidden and locked is not tried.
    const Case cases[] = {
        {"playing", true, false, true, true},
        {"the HUD locked", true, true, false, false},
        {"the HUD hidden", false, false, false, true},
    };
    for (const Case& c : cases)
    {
        // The first case leaves a pause menu on top; without a fresh stack the next case would
        // find that one and take it for its own.
        StateMachine::resetInstance();
        Machine->_switchState(City = new CityStub());
        if (c.shown)
            Hud->show();
        else
            Hud->hide();
        ASSERT_EQ(c.shown, Hud->isMinimapVisible()) << c.what;
        c.locked ? Hud->lock() : Hud->unlock();
        // Set to walking first, so that a stopped flag found below can only come from the resume.
        Player->setCharacterFlags(Character::LOCO_WALKING);
        app->Pause();
        app->Resume();
        EXPECT_EQ(c.pauseMenu, dynamic_cast<GSInGameMenu*>(Machine->getTopState()) != nullptr) << c.what;
        EXPECT_EQ(c.stopped, (Player->getCharacterFlags() & Character::LOCO_STOPPED) != 0) << c.what;
    }
}

// ---- the failure screen ----

TEST_F(OverlayStatesTest, TheCauseChoosesTheAnimationTintAndTexts)
{
    struct Case
    {
        const char* name;
        int cause;
        bool dead, arrested;
        int animation;
        unsigned tint;
        int eventText;
    };
    // The player's flags and s_failure are set to agree in each case. A tint of 0 means that no
    // fill may be drawn at all.
    const Case cases[] = {
        {"dead", ScriptManager::FAILURE_DEAD, true, false, GSFailure::ANIM_DEAD, 0x0000FF, GSFailure::TEXT_DEAD},
        {"arrested", ScriptManager::FAILURE_BUSTED, false, true, GSFailure::ANIM_BUSTED, 0xFF0000,
         GSFailure::TEXT_BUSTED},
        {"mission failed", ScriptManager::FAILURE_MISSION, false, false, GSFailure::ANIM_MISSION_FAILED, 0,
         GSFailure::TEXT_MISSION_FAILED},
    };
    for (const Case& c : cases)
    {
        Player->setCharacterFlags(c.dead ? Character::DEAD : 0);
        Player->setArrested(c.arrested);
        ScriptManager::s_failure = c.cause;
        // Makes the HUD visible on entry, so that it is the screen that hides it and the pop that
        // brings it back.
        Hud->show();
        auto* failure = Machine->pushState<GSFailure>();
        EXPECT_FALSE(Hud->isVisible()) << c.name;
        EXPECT_TRUE(Scripts->isPaused());
        EXPECT_FALSE(CameraManager::getInstance()->getTouchScreenInputs());
        ASSERT_NE(nullptr, failure->getAnimation());
        EXPECT_EQ(Scripts->getCinematicsHudSprite(), failure->getAnimation()->GetSprite());
        EXPECT_EQ(c.animation, failure->getAnimation()->GetAnim()) << c.name;
        EXPECT_NE(0u, SoundManager::getInstance()->getFlags() & SoundManager::FLAG_CUTSCENE);

        // The tint rises to 128 over the second; none for a failed mission.
        const struct
        {
            int ms, alpha;
        } steps[] = {{0, 0}, {500, 64}, {250, 96}, {249, 128}, {1, 128}, {600, 128}};
        // The values fit 128 less the time left * 128 / 1000 in whole numbers: with 250 ms left 32
        // is taken off, giving 96, and with 1 ms left nothing is, so 128 is reached at 999. After
        // the second it stays there.
        for (const auto& s : steps)
        {
            if (s.ms)
                frame(s.ms);
            const std::vector<Fill> f = fills();
            // At alpha 0 the fill must be left out, not drawn transparent, so the list has to be
            // empty and not just hold a 0.
            if (!c.tint || s.alpha == 0)
            {
                EXPECT_TRUE(f.empty()) << c.name << " " << s.ms;
                continue;
            }
            ASSERT_EQ(1u, f.size()) << c.name;
            EXPECT_EQ(s.alpha, f[0].alpha) << c.name << " " << s.ms;
            EXPECT_EQ(c.tint, f[0].rgb) << c.name;
        }
        // The animation is over; the texts of the cause.
        for (int i = 0; i < 10; ++i)
            frame(1);
        ASSERT_TRUE(failure->getAnimation()->IsAnimOver()) << c.name;
        // The texts are set while drawing, so a draw has to run before their ids are read; its
        // rectangles do not matter here.
        fills();
        EXPECT_EQ(c.eventText, Manager->getTextId(MenuManager::TEXT_FAILURE_EVENT)) << c.name;
        EXPECT_EQ(-1, Manager->getTextId(MenuManager::TEXT_FAILURE_CAUSE)) << "no mission";
        // Leaving has to take down all three texts, which the loop below reads as -1; the menu
        // manager outlives the screen and would go on holding them.
        Machine->popState();
        for (int e : {MenuManager::TEXT_FAILURE_EVENT, MenuManager::TEXT_FAILURE_CAUSE,
                      MenuManager::TEXT_FAILURE_TOUCH_SCREEN})
            EXPECT_EQ(-1, Manager->getTextId(e)) << c.name;
        EXPECT_TRUE(Hud->isVisible());
        EXPECT_FALSE(Scripts->isPaused());
    }
}

// A condition that fails the running mission with its cause.
class FailingCondition : public IMissionCondition
{
public:
    // A false answer makes the mission's next update fail it, and cause() then supplies the text
    // id that the failure screen shows.
    bool evaluate(int) override { return false; }
    void draw() override {}
    int cause() const override { return 12999; }
};

TEST_F(OverlayStatesTest, TheFailureScreenFailsARunningMissionIdlesACompletedOneAndShowsTheCause)
{
    MissionTableBuilder table;
    table.mission(MissionTableBuilder::MissionRecord());
    put("Missions.gmap", table.missions());
    ASSERT_TRUE(Scripts->loadMissions("./Missions.gmap"));
    Mission* mission = Scripts->getMission();
    // Brings the mission to running from whatever state the last part left it in. Starting does
    // not get there at once, so up to three updates follow, and none is given once it runs. An
    // ASSERT in here leaves just the lambda; the test itself goes on.
    auto running = [&] {
        ASSERT_TRUE(mission->start(0, -1));
        for (int ms : {500, 3000, 1000})
            if (mission->getState() != Mission::STATE_RUNNING)
                mission->update(ms);
        ASSERT_EQ(Mission::STATE_RUNNING, mission->getState());
    };
    ScriptManager::s_failure = ScriptManager::FAILURE_MISSION;

    // A mission still running when the screen comes fails.
    running();
    Machine->pushState<GSFailure>();
    EXPECT_EQ(Mission::STATE_FAILED, mission->getState());
    Machine->popState();

    // One that was just completed is let go.
    running();
    // Ended before the screen comes, so the entry finds a completed mission: it must be reset to
    // idle and not be marked as failed.
    ASSERT_TRUE(mission->end());
    ASSERT_EQ(Mission::STATE_COMPLETED, mission->getState());
    Machine->pushState<GSFailure>();
    EXPECT_EQ(Mission::STATE_IDLE, mission->getState());
    Machine->popState();

    // A condition failed it: its cause is the screen's second text.
    running();
    mission->registerCondition(new FailingCondition());
    mission->update(16);
    ASSERT_EQ(Mission::STATE_FAILED, mission->getState());
    Machine->pushState<GSFailure>();
    // Death's four units take eight updates, so the two units of the failed mission's animation
    // take four. The texts are looked for after that.
    for (int i = 0; i < 4; ++i)
        frame(16);
    fills();
    EXPECT_EQ(GSFailure::TEXT_MISSION_FAILED, Manager->getTextId(MenuManager::TEXT_FAILURE_EVENT));
    EXPECT_EQ(12999, Manager->getTextId(MenuManager::TEXT_FAILURE_CAUSE));
}

TEST_F(OverlayStatesTest, TheFailureScreenIgnoresTapsForASecondThenBlinksItsPrompt)
{
    Player->setArrested(true);
    ScriptManager::s_failure = ScriptManager::FAILURE_BUSTED;
    // The screen counts its timer down from 1000 and goes on below 0; the checks below follow that
    // one value.
    auto* failure = Machine->pushState<GSFailure>();
    // A tap within the first second is forgotten.
    for (int i = 0; i < 9; ++i)
    {
        // Nine rounds of 100 + 11 ms make 999, so each of these taps falls before the timer
        // reaches 0. A remembered one would close the screen later without a new touch.
        down(240, 160);
        frame(100);
        up(240, 160);
        frame(11);
        ASSERT_TRUE(onTop(failure)) << i;
        EXPECT_FALSE(CameraManager::getInstance()->getTouchScreenInputs());
    }
    frame(1);
    EXPECT_EQ(0, failure->getTimer());
    // Below 0 the prompt shows while bit 9 of the timer is set.
    const struct
    {
        int ms;
        bool prompt;
    } blink[] = {{1, true}, {511, true}, {1, false}, {511, false}, {1, true}};
    // The timer reads -1, -512, -513, -1024 and -1025 in turn. In two's complement bit 9 is set
    // for -1 to -512, clear for -513 to -1024 and set again from -1025, so the prompt is shown for
    // 512 ms and hidden for 512.
    for (const auto& b : blink)
    {
        frame(b.ms);
        fills();
        EXPECT_EQ(b.prompt ? GSFailure::TEXT_TOUCH_SCREEN : -1, Manager->getTextId(MenuManager::TEXT_FAILURE_TOUCH_SCREEN))
            << failure->getTimer();
    }
    EXPECT_TRUE(CameraManager::getInstance()->getTouchScreenInputs()) << "touch look back while it waits";
    // The press is enough to end the screen; no release is sent.
    down(240, 160);
    frame(16);
    EXPECT_TRUE(onTop(City));
}

TEST_F(OverlayStatesTest, ATapAfterDeathOrArrestWakesThePlayerAndSweepsTheSpawnedObjects)
{
    statisticstest::LoadedStatistics stats;
    struct Case
    {
        bool dead, arrested;
        // A running total and not a count per case: the statistics live through all three, so the
        // arrest of the second case still shows in the third.
        int arrests;
    };
    for (const Case& c : {Case{true, false, 0}, Case{false, true, 1}, Case{false, false, 1}})
    {
        // An object the ambient spawning made and one of the city's.
        GameObjectManager::Setup();
        GameObjectManager* objects = GameObjectManager::s_gom;
        auto* spawned = new LevelObject();
        // This flag is the only difference between the two objects, and the sweep goes by it.
        spawned->setFlags(LevelObject::FLAG_ENABLED | LevelObject::FLAG_SPAWNED);
        auto* placed = new LevelObject();
        placed->setFlags(LevelObject::FLAG_ENABLED);
        objects->Add(spawned, 0);
        objects->Add(placed, 0);
        // Cleared so that a minimap centred on the player afterwards shows that the wake-up did
        // it.
        Hud->miniMap->centreObject = nullptr;
        Player->setCharacterFlags(c.dead ? Character::DEAD : 0);
        Player->setArrested(c.arrested);
        Player->setHealth(c.dead ? 0 : 50);

        // No respawn left from the case before: a new one cannot be told
        // from a freed one by its address.
        ScriptManager::getInstance()->dropRevive();
        Machine->pushState<GSFailure>();
        // One frame takes the timer to exactly 0, from where a tap counts.
        frame(1000);
        down(240, 160);
        frame(16);
        ASSERT_TRUE(onTop(City));
        const Revive* revive = ScriptManager::getInstance()->getRevive();
        if (c.dead || c.arrested)
        {
            ASSERT_NE(nullptr, revive) << "the respawn sequence";
            EXPECT_EQ(c.arrested, revive->isBusted());
        }
        else
        {
            EXPECT_EQ(nullptr, revive) << "no respawn without a death or an arrest";
        }
        EXPECT_FALSE(Player->isDead());
        EXPECT_FALSE(Player->isArrested());
        EXPECT_EQ(c.arrests, stats.value(22)) << "arrests";
        // A mission failed by a player who is neither dead nor arrested ends just the screen:
        // health, minimap and spawned objects stay as they were.
        const bool woken = c.dead || c.arrested;
        EXPECT_EQ(woken ? Player->getMaxHealth() : 50, Player->getHealth());
        EXPECT_EQ(woken ? static_cast<LevelObject*>(Player) : nullptr, Hud->miniMap->centreObject);
        int placedLeft = 0, spawnedLeft = 0, left = 0;
        for (LevelObject* o = objects->GetFirst(0); o; o = o->getNext(), ++left)
        {
            placedLeft += o == placed ? 1 : 0;
            // After the sweep this pointer may lead to a freed object, so it is compared and never
            // followed.
            spawnedLeft += o == spawned ? 1 : 0;
        }
        EXPECT_EQ(1, placedLeft);
        EXPECT_EQ(woken ? 0 : 1, spawnedLeft) << "the spawned one despawned";
        EXPECT_EQ(woken ? 1 : 2, left);
        GameObjectManager::Clear();
    }
}

TEST_F(OverlayStatesTest, EachOneTimeCutSceneRunsOncePerGameAndNoneBesideTheFirstScript)
{
    // The two hooks below capture nothing, so what they share with the test has to be static.
    // Statics keep their values between runs, hence the reset that follows.
    static std::vector<int> started;
    static bool firstRuns;
    started.clear();
    firstRuns = false;
    // Script 8 is missing from the file; the others run when started.
    GSFailure::s_isScriptRunning = [](int index) { return index == 0 && firstRuns; };
    GSFailure::s_startScript = [](int index) {
        // Answers like a script that cannot be started. The last step shows that the arrest's flag
        // is taken all the same, so the scene is not tried again.
        if (index == 8)
            return false;
        started.push_back(index);
        return true;
    };
    struct Step
    {
        const char* what;
        bool dead, arrested, firstRuns;
        std::vector<int> started;
        bool die, busted, failed;
    };
    // The flags carry over from step to step, so the order matters. While the first script runs,
    // no flag is used up. The first death then starts 9; the second finds its flag taken and falls
    // back to the failed mission's 10; the third finds both taken.
    const Step steps[] = {
        {"first script runs", true, false, true, {}, false, false, false},
        {"first death", true, false, false, {9}, true, false, false},
        {"second death: the failed mission's", true, false, false, {10}, true, false, true},
        {"third death: none", true, false, false, {}, true, false, true},
        {"arrest: script 8 missing", false, true, false, {}, true, true, true},
    };
    for (const Step& s : steps)
    {
        started.clear();
        firstRuns = s.firstRuns;
        // Set anew in each step, because the tap that ends the screen wakes the player and clears
        // both conditions.
        Player->setCharacterFlags(s.dead ? Character::DEAD : 0);
        Player->setArrested(s.arrested);
        Machine->pushState<GSFailure>();
        frame(1000);
        down(240, 160);
        frame(16);
        ASSERT_TRUE(onTop(City)) << s.what;
        EXPECT_EQ(s.started, started) << s.what;
        EXPECT_EQ(s.die, GSFailure::s_bCutsceneDie) << s.what;
        EXPECT_EQ(s.busted, GSFailure::s_bCutsceneBusted) << s.what;
        EXPECT_EQ(s.failed, GSFailure::s_bCutsceneMissionFailed) << s.what;
    }
    // Without the scripts' answers none runs and none starts: the first
    // failure of a new game takes its flag.
    GSFailure::s_isScriptRunning = GSFailure::s_startScript = nullptr;
    GSFailure::s_bCutsceneDie = false;
    Player->setCharacterFlags(Character::DEAD);
    Machine->pushState<GSFailure>();
    frame(1000);
    down(240, 160);
    frame(16);
    EXPECT_TRUE(GSFailure::s_bCutsceneDie);
}

// ---- the garage ----

TEST_F(OverlayStatesTest, TheGarageChargesAndRepairsBehindItsFadesOrRefuses)
{
    statisticstest::LoadedStatistics stats;
    struct Case
    {
        const char* name;
        bool car, yes;
        int sound;
        bool repaired;
    };
    // Saying yes without a car counts as a refusal: the refusing sound, no money taken and no
    // repair counted.
    const Case cases[] = {
        {"paid", true, true, overlay::SOUND_ACCEPT, true},
        {"refused", true, false, overlay::SOUND_REFUSE, false},
        {"accepted without a car", false, true, overlay::SOUND_REFUSE, false},
    };
    for (const Case& c : cases)
    {
        Player->setVehicle(nullptr);
        Vehicle* car = c.car ? seatedCar(40) : nullptr;
        Player->setCash(1000);
        // Read before the dialog, so the later checks measure the change this case makes.
        const int repairs = stats.value(12);
        // Set before the push, because the dialog's message quotes the price as soon as it opens.
        Manager->setRepairCost(300);
        auto* repair = Machine->pushState<GSCarRepairMenu>();
        EXPECT_EQ(0, repair->getPhase());
        EXPECT_EQ(0, repair->getTimer()) << "set, not left to chance";
        EXPECT_EQ(car, repair->getVehicle());
        EXPECT_TRUE(Manager->isCurrentState("CarRepair"));
        EXPECT_NE(nullptr, std::strstr(Manager->getMenuFX()->GetText("widgetConfirm.txtMessage"), "$300"));
        EXPECT_FALSE(Hud->isVisible());
        heard();
        frame(500);
        EXPECT_TRUE(onTop(repair)) << "waits for the answer";
        answer(c.yes);
        frame(16);
        EXPECT_EQ((std::vector<int>{c.sound}), heard()) << c.name;
        if (!c.repaired)
        {
            EXPECT_TRUE(onTop(City)) << c.name;
            EXPECT_EQ(1000, Player->getCash()) << c.name;
            EXPECT_EQ(repairs, stats.value(12));
            if (car)
            {
                EXPECT_EQ(40, car->getHealth());
            }
            EXPECT_TRUE(Hud->isVisible());
            continue;
        }
        EXPECT_EQ(700, Player->getCash());
        EXPECT_EQ(repairs + 1, stats.value(12));
        EXPECT_EQ(300, stats.value(18));
        // 250 ms of fade, 1000 of black (the repair and its sound), 250 back.
        EXPECT_EQ(GSCarRepairMenu::PHASE_FADE_OUT, repair->getPhase());
        // The frame that took the answer is not counted against the fade: all 250 ms are left, so
        // 255 - 255 gives 0.
        EXPECT_EQ(0, blackAlpha());
        frame(125);
        EXPECT_EQ(128, blackAlpha()) << "255 - 125 * 255 / 250";
        frame(125);
        EXPECT_EQ(GSCarRepairMenu::PHASE_FADE_OUT, repair->getPhase()) << "below 0, not at 0";
        EXPECT_EQ(40, car->getHealth());
        // The step below 0 enters the black phase, and the repair is done right there, so the car
        // is never seen changing.
        frame(1);
        EXPECT_EQ(GSCarRepairMenu::PHASE_BLACK, repair->getPhase());
        EXPECT_EQ(100, car->getHealth());
        EXPECT_EQ((std::vector<int>{overlay::SOUND_REPAIR}), heard());
        EXPECT_EQ(255, blackAlpha());
        // 1001 ms are needed to get below 0 from 1000. The surplus is not carried over, as the
        // fade back starts at a full 255.
        frame(1001);
        EXPECT_EQ(GSCarRepairMenu::PHASE_FADE_IN, repair->getPhase());
        EXPECT_EQ(255, blackAlpha());
        // 50 ms are left, and 50 * 255 / 250 is 51; the 51 ms after that take the timer to -1 and
        // end the state.
        frame(200);
        EXPECT_EQ(51, blackAlpha());
        frame(51);
        EXPECT_TRUE(onTop(City));
        EXPECT_TRUE(Hud->isVisible());
        EXPECT_FALSE(Scripts->isPaused());
    }
}

// ---- the bribe ----

TEST_F(OverlayStatesTest, ARefusedBribeLocksTheWeaponsAndTakesTheArmour)
{
    // The arsenal: a weapon record of each type at its metatype.
    std::vector<ObjectRecordWriter::Sized> records(160, {ObjectRecordWriter::placeholder()});
    for (int type = 0; type < WeaponManager::WEAPONS; ++type)
        records[static_cast<std::size_t>(WeaponManager::kWeaponMetatype[type])] = {
            ObjectRecordWriter::weapon(characterWeaponDesc("weapon" + std::to_string(type), type))};
    put("metatypes.gmap", ObjectRecordWriter::table(records));
    GameObjectManager::Setup();
    std::unique_ptr<WeaponManager> weapons(new WeaponManager());
    WeaponManager::setInstance(weapons.get());
    weapons->setPlayer(Player);
    weapons->init();
    // The order of the passes matters: the first one's unlock is what makes the second a pair,
    // which raises the price from 40 to 65. The refusal comes last, since it locks the pistol and
    // takes the armour.
    for (bool yes : {true, false})
    {
        weapons->unlockWeapon(Weapon::PISTOL);
        Player->setArmour(PlayerTest::CONTEXT_CITY, 150);
        Player->setCash(1000);
        auto* bribe = Machine->pushState<GSBustedMenu>();
        EXPECT_TRUE(Manager->isCurrentState("CopBribe"));
        // Over the weapon shop's table: 10 % of the pistol's 250 (twice once
        // the second unlock made a pair), and 10 % of the vest's 200 for
        // each 100 points of the 150 worn.
        EXPECT_EQ(yes ? 40 : 65, bribe->getPrice());
        EXPECT_NE(nullptr, std::strstr(Manager->getMenuFX()->GetText("widgetConfirm.txtMessage"), yes ? "$40" : "$65"));
        EXPECT_FALSE(Hud->isVisible());
        // Kept now, because the state is no longer there to ask once the answer has closed it.
        const int price = bribe->getPrice();
        heard();
        answer(yes);
        frame(16);
        EXPECT_TRUE(onTop(City));
        EXPECT_EQ((std::vector<int>{yes ? overlay::SOUND_ACCEPT : overlay::SOUND_REFUSE}), heard());
        EXPECT_EQ(yes ? 1000 - price : 1000, Player->getCash());
        EXPECT_EQ(yes ? 150 : 0, Player->getArmour(PlayerTest::CONTEXT_CITY)) << yes;
        Weapon* pistol = weapons->getWeaponInList(Weapon::PISTOL, -1);
        ASSERT_NE(nullptr, pistol);
        EXPECT_EQ(!yes, pistol->isLocked()) << yes;
        EXPECT_TRUE(Hud->isVisible());
    }
    // The manager belongs to the local pointer and dies with this function, so the static is
    // cleared first.
    WeaponManager::setInstance(nullptr);
}

// ---- the blocking tutorial ----

TEST_F(OverlayStatesTest, TheBlockingTutorialClosesEveryMenuAndHoldsTheLockedGameUntilItsOk)
{
    screen("Map");
    // Gives the tutorial an open screen to close: a depth of 1 afterwards means the map was
    // replaced and not covered.
    Manager->push("Map", true);
    Manager->setTutorialIds(12416, 12417);
    Machine->pushState<GSBlockingTutorial>();
    EXPECT_TRUE(Manager->isCurrentState("BlockingTutorial"));
    EXPECT_EQ(1, Manager->getDepth()) << "alone";
    EXPECT_TRUE(Hud->isLocked());
    EXPECT_TRUE(Scripts->isPaused());
    frame(5000);
    EXPECT_EQ(0, City->updates);
    // Stands in for the tutorial's OK: the state ends when its screen is gone, and time alone did
    // not end it above.
    Manager->pop(true);
    frame(16);
    EXPECT_TRUE(onTop(City));
    EXPECT_FALSE(Hud->isLocked());
    EXPECT_FALSE(Scripts->isPaused());
}

// ---- the side mission's question and the fade ----

TEST_F(OverlayStatesTest, TheSideMissionQuestionStopsTheCarAndAnswersWithASound)
{
    for (bool yes : {true, false})
    {
        // Each pass seats the player in a new car; the previous one stays in Cars.
        seatedCar(100);
        Machine->pushState<GSSideMissionMenu>();
        EXPECT_TRUE(Manager->isCurrentState("Confirm"));
        heard();
        frame(100);
        answer(yes);
        frame(16);
        EXPECT_TRUE(onTop(City));
        EXPECT_EQ((std::vector<int>{yes ? overlay::SOUND_ACCEPT : overlay::SOUND_REFUSE}), heard());
    }
}

TEST_F(OverlayStatesTest, TheFadeHoldsTheCarStillForAQuarterSecondEachWay)
{
    Vehicle* car = seatedCar(100);
    auto* fade = Machine->pushState<GSFade>();
    EXPECT_TRUE(car->isImmobilized());
    EXPECT_FALSE(Hud->isVisible());
    const struct
    {
        int ms, phase, alpha;
    } steps[] = {{0, 0, 0}, {125, 0, 128}, {125, 0, 255}, {1, 1, 255}, {150, 1, 102}};
    // Fading out draws 255 less the share left: after 125 ms 127 is taken off, giving 128, and
    // after 250 ms it is full but still phase 0. One more ms starts phase 1 with a fresh 250, of
    // which 150 leave 100, and 100 * 255 / 250 is 102.
    for (const auto& s : steps)
    {
        if (s.ms)
            frame(s.ms);
        EXPECT_EQ(s.phase, fade->getPhase()) << s.ms;
        EXPECT_EQ(s.alpha, blackAlpha()) << s.ms;
    }
    frame(100);
    EXPECT_TRUE(onTop(fade)) << "at 0, not below";
    // Takes the timer from 0 to -1. The car is held from the push until this last step, through
    // both fades.
    frame(1);
    EXPECT_TRUE(onTop(City));
    EXPECT_FALSE(car->isImmobilized());
    EXPECT_TRUE(Hud->isVisible());
}

// ---- the shops ----

TEST_F(OverlayStatesTest, AShopHoldsTheGameUntilItsScreenPopsIt)
{
    for (const char* name : {"InGameWeaponShop", "InGameCarRental"})
        screen(name);
    GSShopMenu* shops[] = {Machine->pushState<GSWeaponShopMenu>(), nullptr};
    EXPECT_TRUE(Manager->isCurrentState("InGameWeaponShop"));
    EXPECT_FALSE(CameraManager::getInstance()->getTouchScreenInputs());
    // Popped by hand in place of the shop's screen, which normally does it. The second shop then
    // opens over the city and not over the first shop.
    Machine->popState();
    shops[1] = Machine->pushState<GSCarRentalMenu>();
    EXPECT_TRUE(Manager->isCurrentState("InGameCarRental"));
    EXPECT_FALSE(Hud->isVisible());
    // A long frame with no input must change nothing, as the shop has no timer of its own that
    // ends it.
    frame(1000);
    EXPECT_TRUE(onTop(shops[1])) << "its screen pops it";
    Machine->popState();
    EXPECT_TRUE(Hud->isVisible());
    EXPECT_TRUE(CameraManager::getInstance()->getTouchScreenInputs());
    EXPECT_FALSE(Scripts->isPaused());
}

} // namespace
