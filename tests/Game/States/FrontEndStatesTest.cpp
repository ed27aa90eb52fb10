// The states before the city over the project's menu movie: the splash (the
// tap held from before, the blinking prompt, the way on to the main menu),
// the main menu's music, the loading screen (load steps by slices of time,
// the percentage the bar shows, the touches dropped, the least time the
// picture stays up, the switch to the in-game state at step 17, its
// pictures), the way round from
// the map's quit to a second game, the movie state and the logo state. The
// load steps are the test's own; the engine timer and the touches are
// driven by the test.
#include "MenuFixture.h"

#include "Core/ASprite.h"
#include "Core/IMoviePlayer.h"
#include "Gameplay/AchievementManager.h"
#include "Gameplay/ScriptManager.h"
#include "States/GSFrontEnd.h"
#include "States/GSLoading.h"
#include "States/MenuState_Main.h"
#include "World/ZA3DAdavi.h"
#include "support/ApplicationCalls.h"
#include "support/HudBankBuilder.h"
#include "support/OggWriter.h"
#include "support/TaggedBlockWriter.h"

#include "device/VedidozeDevice.h"
#include "os/os.h"

#include <SDL/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using namespace testsupport;
using namespace menutest;

duz::u32 g_frontEndNow = 0;
duz::u32 frontEndClock()
{
    return g_frontEndNow;
}

// The load steps the loading screen runs, and what each adds: step s adds
// s + 1 percent; step 3 stands for two city parts and is run twice. Each
// step takes g_stepMs of the clock.
std::vector<int> g_loadSteps;
int g_partsLeft = 0;
duz::u32 g_stepMs = 0;
int fakeLoadStep(int step, int& percent)
{
    g_loadSteps.push_back(step);
    g_frontEndNow += g_stepMs;
    percent += step + 1;
    if (step == 3 && --g_partsLeft > 0)
        return 3;
    return step + 1;
}

// A movie player that notes what it is asked.
std::vector<std::string> g_movieCalls;
class NotingMoviePlayer : public IMoviePlayer
{
public:
    void play(const char* name) override { g_movieCalls.push_back(std::string("play ") + name); }
    void stop() override { g_movieCalls.push_back("stop"); }
};

class FrontEndStatesTest : public MenuFixture
{
protected:
    void SetUp() override
    {
        MenuFixture::SetUp();
        g_frontEndNow = 0;
        duz::os::Timer::setRealTimeSource(&frontEndClock);
        g_loadSteps.clear();
        g_partsLeft = 2;
        g_stepMs = 0;
        GSLoading::setLoadStepFunction(&fakeLoadStep);
        GSLoading::setClock(&frontEndClock);
        g_movieCalls.clear();
        // Sound 17 of the resource index is the menu music.
        put("s17.ogg", OggWriter::vorbis(2, 22050, WavWriter::testSignal(22050 * 5, 2, 3)));
        FileManager::Init();
        Machine = StateMachine::getInstance();
    }

    void TearDown() override
    {
        // The states leave while the menus and the sound are still there.
        StateMachine::resetInstance();
        GSLoading::setLoadStepFunction(nullptr);
        GSLoading::setClock(nullptr);
        AchievementManager::clear();
        ScriptManager::tearDown();
        ZA3DAdavi::tearDown();
        duz::os::Timer::setRealTimeSource(nullptr);
        MenuFixture::TearDown();
    }

    template <class T>
    bool onTop()
    {
        return dynamic_cast<T*>(Machine->getTopState()) != nullptr;
    }
    TestDevice* device() { return static_cast<TestDevice*>(Application::GetInstance()->getDevice()); }
    TouchScreenWin32* touches() { return Application::GetInstance()->getTouchScreen(); }
    bool menuMusicPlaying()
    {
        return Application::GetInstance()->isMenuMusicOn() && SoundManager::s_soundManager &&
               SoundManager::s_soundManager->isLowFpsMusicPlaying();
    }
    // A frame of ms with the clock moved on by it first, as the device's
    // run moves it.
    void timedFrame(int ms = 34)
    {
        g_frontEndNow += static_cast<duz::u32>(ms);
        frame(ms);
    }
    //! Frames until the loading screen has gone (at most max); the frames
    //! it took.
    int framesOfLoading(int max = 200)
    {
        int n = 0;
        while (onTop<GSLoading>() && n < max)
        {
            timedFrame();
            ++n;
        }
        return n;
    }
    // "New game" of the main menu (no save: no question).
    void pressNewGame()
    {
        frames(3);
        tapClip("widgetMainMenu.btnMain1");
    }

    StateMachine* Machine = nullptr;
};

// ---- the splash ----

TEST_F(FrontEndStatesTest, aTapHeldFromBeforeDoesNotSkipTheSplashButAFreshTapOpensTheMainMenu)
{
    // The finger that skipped the movie is still down.
    down(200, 200);
    Machine->switchState<GSSplash>();
    EXPECT_EQ("Splash", top());
    frames(3);
    move(210, 205);
    frames(2);
    up(210, 205);
    frame();
    ASSERT_TRUE(onTop<GSSplash>()) << "the held tap was forgotten on entry";
    EXPECT_EQ(GSSplash::TEXT_COPYRIGHT, Manager->getTextId(MenuManager::TEXT_COPYRIGHT));

    down(300, 100);
    frame();
    ASSERT_TRUE(onTop<GSMainMenu>());
    EXPECT_EQ("MainMenu", top()) << "the splash screen closed, the main menu open";
    EXPECT_EQ(1, Manager->getDepth());
    for (int e : {MenuManager::TEXT_COPYRIGHT, MenuManager::TEXT_SPLASH_TOUCH_SCREEN,
                  MenuManager::TEXT_SPLASH_MORE_GAMES})
        EXPECT_EQ(-1, Manager->getTextId(e)) << "text " << e;
    EXPECT_TRUE(touches()->getTouchIDList().empty()) << "the tap that left the splash does not reach the menu";
}

// A click let go before the next frame (pressed and released in the same
// batch of events) is never down when the splash looks: it still leaves
// the splash, as a slow one does. The held finger's release, forgotten on
// entry, still does not.
TEST_F(FrontEndStatesTest, aQuickClickPressedAndReleasedBetweenTwoFramesLeavesTheSplash)
{
    down(200, 200);
    Machine->switchState<GSSplash>();
    frames(2);
    up(200, 200);
    frames(2);
    ASSERT_TRUE(onTop<GSSplash>()) << "the finger held from before";
    down(240, 160);
    up(240, 160);
    frame();
    EXPECT_TRUE(onTop<GSMainMenu>());
    EXPECT_TRUE(touches()->getTouchIDList().empty());
}

namespace
{
// The program's own hand-over of the device's touches to the game.
void touchToGame(int phase, int id, int x, int y)
{
    TouchScreenWin32* touches = Application::GetInstance()->getTouchScreen();
    const Point2D<short> p(static_cast<short>(x), static_cast<short>(y));
    if (phase == 0)
        touches->touchBegan(p, id);
    else if (phase == 1)
        touches->touchMoved(p, id);
    else
        touches->touchEnded(p, id);
}
} // namespace

// A click whose press and release reach SDL within one frame, as a quick
// mouse click does: the device's pump hands the press to this frame and the
// release to the next, so the splash sees the tap and opens the main menu.
TEST_F(FrontEndStatesTest, aClickPressedAndReleasedInOneFrameOpensTheMainMenu)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    duz::SVedidozeCreationParameters params;
    params.DriverType = duz::video::EDT_NULL;
    params.WindowSize = duz::core::dimension2d<duz::s32>(480, 320);
    duz::VedidozeDevice* sdl = duz::createDeviceEx(params);
    ASSERT_NE(nullptr, sdl);
    testsupport::setTouchForward(&touchToGame);
    Machine->switchState<GSSplash>();
    frames(3);
    for (Uint8 type : {Uint8(SDL_MOUSEBUTTONDOWN), Uint8(SDL_MOUSEBUTTONUP)})
    {
        SDL_Event e;
        std::memset(&e, 0, sizeof e);
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = 240;
        e.button.y = 160;
        SDL_PushEvent(&e);
    }
    sdl->run();
    frame();
    const bool opened = onTop<GSMainMenu>();
    sdl->run();
    frame();
    testsupport::setTouchForward(nullptr);
    sdl->drop();
    unsetenv("SDL_VIDEODRIVER");
    EXPECT_TRUE(opened) << "the frame after the pump saw the press";
    EXPECT_TRUE(onTop<GSMainMenu>());
    EXPECT_TRUE(touches()->getTouchIDList().empty()) << "the release came with the next pump";
}

TEST_F(FrontEndStatesTest, theSplashPromptBlinksBy512msOfTheEngineClock)
{
    Machine->switchState<GSSplash>();
    const struct
    {
        duz::u32 now;
        int text;
    } cases[] = {{0, -1},       {511, -1},  {512, GSSplash::TEXT_TOUCH_SCREEN}, {1023, GSSplash::TEXT_TOUCH_SCREEN},
                 {1024, -1},    {1535, -1}, {1536, GSSplash::TEXT_TOUCH_SCREEN}, {0x80000200u, GSSplash::TEXT_TOUCH_SCREEN}};
    for (const auto& c : cases)
    {
        g_frontEndNow = c.now;
        frame();
        EXPECT_EQ(c.text, Manager->getTextId(MenuManager::TEXT_SPLASH_TOUCH_SCREEN)) << "at " << c.now << " ms";
    }
}

// The menus show the saved statistics and achievements before any game
// loads: the splash reads the save, and the main menu reads it again (a
// game played since may have written it).
TEST_F(FrontEndStatesTest, theSplashAndTheMainMenuTakeUpTheSavedStatisticsAndAchievements)
{
    MissionTableBuilder table;
    table.standardStats();
    for (int i = 0; i < 4; ++i)
        table.achievement(0, {table.rule(3, 20 + i, 1000)});
    put("Achievements.gmap", table.achievements());
    ASSERT_TRUE(AchievementManager::load("./Achievements.gmap"));
    AchievementManager::init();
    put("RookmereDEMO.sav", TaggedBlockWriter().version().blockIntPair(8, 21, 12).blockInt(18, 3).str());

    Machine->switchState<GSSplash>();
    EXPECT_EQ(12, AchievementManager::getStatFromID(21)->value);
    EXPECT_TRUE(AchievementManager::IsAchievementCompleted(3));
    EXPECT_FALSE(AchievementManager::hasNewCompletedAchievements()) << "what was saved is not announced again";

    put("RookmereDEMO.sav", TaggedBlockWriter().version().blockIntPair(8, 21, 30).str());
    frame();
    tap(300, 100);
    ASSERT_TRUE(onTop<GSMainMenu>());
    EXPECT_EQ(30, AchievementManager::getStatFromID(21)->value);
}

// ---- the main menu's music ----

TEST_F(FrontEndStatesTest, theMenuMusicPlaysInTheMainMenuStopsWhenItIsLeftAndPlaysAgainOnReturn)
{
    Machine->switchState<GSMainMenu>();
    EXPECT_TRUE(menuMusicPlaying()) << "on entry";
    EXPECT_EQ("MainMenu", top());

    pressNewGame();
    ASSERT_TRUE(onTop<GSLoading>());
    EXPECT_FALSE(Application::GetInstance()->isMenuMusicOn());
    EXPECT_FALSE(SoundManager::s_soundManager->isLowFpsMusicPlaying()) << "off on leaving";
    EXPECT_EQ(0, Manager->getDepth()) << "every menu closed";

    Machine->switchState<GSMainMenu>();
    EXPECT_TRUE(menuMusicPlaying()) << "on again on re-entry";
    // The sound system started once.
    int soundUpdates = 0;
    for (IUpdatable* u : Application::GetInstance()->getUpdateList())
        soundUpdates += u == SoundManager::s_soundManager ? 1 : 0;
    EXPECT_EQ(1, soundUpdates);
}

TEST_F(FrontEndStatesTest, theMainMenuTurnsTheMenusAnimationsBackOn)
{
    Manager->enableAnims(false);
    Machine->switchState<GSMainMenu>();
    frame();
    EXPECT_TRUE(Manager->areAnimsEnabled());
}

// ---- the loading screen ----

TEST_F(FrontEndStatesTest, theLoadingScreenShowsThePercentItsStepsReachedAndSwitchesAtStep17)
{
    // The main menu's splash picture, as the menus loaded it.
    ASSERT_NE(nullptr, SwfTextureLoader("splash_final.tga", 0, 0));
    ASSERT_NE(nullptr, SwfTextureLoader("other.tga", 0, 0));
    // Steps slower than the slice: one a frame.
    g_stepMs = 100;
    Machine->switchState<GSLoading>();
    EXPECT_FALSE(touches()->isEnabled());
    // No loading text before the loading screen's first picture: set at
    // once, "Loading..." stood over the main menu's last frame.
    EXPECT_EQ(-1, Manager->getTextId(MenuManager::TEXT_LOADING_TITLE));
    EXPECT_EQ(1, MenuManager::getLoadedTextureCount()) << "the splash picture let go, the other kept";

    std::vector<std::string> shown;
    std::vector<int> stepsAfter;
    int frame = 0;
    while (onTop<GSLoading>() && frame < 40)
    {
        const int stepsBefore = static_cast<int>(g_loadSteps.size());
        // A finger on the screen each frame: the loading frame drops it.
        down(100 + frame, 100, 0);
        timedFrame();
        ++frame;
        if (!onTop<GSLoading>())
            break;
        auto* loading = static_cast<GSLoading*>(Machine->getTopState());
        EXPECT_EQ(GSLoading::TEXT_LOADING, Manager->getTextId(MenuManager::TEXT_LOADING_TITLE)) << "frame " << frame;
        stepsAfter.push_back(loading->getStep());
        EXPECT_LE(static_cast<int>(g_loadSteps.size()) - stepsBefore, 1) << "frame " << frame;
        if (static_cast<int>(g_loadSteps.size()) > stepsBefore)
        {
            shown.push_back(Manager->getText(MenuManager::TEXT_LOADING_PERC));
            EXPECT_EQ(std::to_string(loading->getPercent()) + "%", shown.back()) << "the percent the bar shows";
            EXPECT_TRUE(touches()->getTouchIDList().empty()) << "frame " << frame;
        }
        EXPECT_FALSE(touches()->isEnabled());
    }

    // Fifteen load frames (step 3 twice), then steps 14, 15 and 16 → 17.
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}), g_loadSteps);
    EXPECT_EQ(18, frame);
    EXPECT_EQ((std::vector<int>{1, 2, 3, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}), stepsAfter);
    ASSERT_TRUE(onTop<ZA3DAdavi>()) << "the in-game state at step 17";
    // 1 + 2 + 3 + 4 + 4 + 5 + ... + 14: the figure keeps up with the bar,
    // the last percentage shown too.
    EXPECT_EQ("109%", shown.back());
    EXPECT_EQ("1%", shown.front());
    // No frame paused the device.
    EXPECT_TRUE(device()->Sleeps.empty());

    // Leaving: the texts emptied, the game loaded, the touches back.
    EXPECT_EQ(-1, Manager->getTextId(MenuManager::TEXT_LOADING_TITLE));
    const char* percent = Manager->getText(MenuManager::TEXT_LOADING_PERC);
    EXPECT_TRUE(!percent || !*percent);
    EXPECT_TRUE(GSLoading::isGameLoaded());
    EXPECT_TRUE(touches()->isEnabled());
}

// How long the loading screen stays up for loads of every speed: steps run
// a frame while the slice lasts (one at least), the device never pauses,
// the last step waits until the screen has been up for the floor, and the
// screen goes three frames after it; a slow load is not held longer.
// Fifteen steps, frames of 34 ms.
TEST_F(FrontEndStatesTest, theLoadingScreenRunsStepsBySlicesAndStaysUpOnlyForItsFloor)
{
    const int kFrameMs = 34;
    struct Case
    {
        const char* what;
        duz::u32 stepMs;
        int mostStepsAFrame;
    };
    const Case cases[] = {
        {"instant steps: all but the last in the first frame", 0, 14},
        {"15 ms steps: three a frame (45 ms passes the 40-ms slice)", 15, 3},
        {"40 ms steps: one a frame", 40, 1},
        {"200 ms steps: one a frame", 200, 1},
    };
    for (const Case& c : cases)
    {
        device()->Sleeps.clear();
        g_loadSteps.clear();
        g_partsLeft = 2;
        g_stepMs = c.stepMs;
        const duz::u32 start = g_frontEndNow;
        Machine->switchState<GSLoading>();
        int frames = 0, most = 0;
        duz::u32 lastStepAt = start;
        while (onTop<GSLoading>() && frames < 400)
        {
            const size_t before = g_loadSteps.size();
            timedFrame(kFrameMs);
            ++frames;
            most = std::max(most, static_cast<int>(g_loadSteps.size() - before));
            if (g_loadSteps.size() > before)
                lastStepAt = g_frontEndNow;
        }
        ASSERT_TRUE(onTop<ZA3DAdavi>()) << c.what;
        EXPECT_EQ(15u, g_loadSteps.size()) << c.what;
        EXPECT_EQ(c.mostStepsAFrame, most) << c.what;
        // The whole time the screen was up, the device's pauses counted.
        duz::u32 paused = 0;
        for (duz::u32 ms : device()->Sleeps)
            paused += ms;
        const duz::u32 shown = g_frontEndNow - start + paused;
        const duz::u32 work = 15 * c.stepMs;
        EXPECT_GE(shown, static_cast<duz::u32>(GSLoading::MIN_SHOWN_MS)) << c.what;
        // The floor and the last step, or the work and a frame a step at
        // most, whichever is longer, then the three closing frames (and one
        // for the floor's rounding to a frame).
        EXPECT_LE(shown,
                  std::max<duz::u32>(GSLoading::MIN_SHOWN_MS + c.stepMs, work + 15 * kFrameMs) + 4 * kFrameMs)
            << c.what;
        EXPECT_EQ(lastStepAt + 3 * kFrameMs, g_frontEndNow) << c.what << ": the switch three frames on";
        EXPECT_EQ(0u, paused) << c.what;
    }
}

TEST_F(FrontEndStatesTest, theLoadingScreenDrawsTheSplashAndTheProgressPictureOfThePercent)
{
    // The progress pictures one pixel wide, each at its own x: 100 + frame.
    HudBankBuilder bank(512, 23, 1);
    bank.frame(GSLoading::FRAME_BACKGROUND, 0, 0, 480, 320).frame(GSLoading::FRAME_TITLE, 40, 60, 300, 50);
    for (int f = GSLoading::FRAME_PROGRESS; f <= 22; ++f)
        bank.frame(f, 100 + f, 270, 1, 10);
    put("splash.bsprite", bank.bank());
    put("splash.png", bank.png());
    Driver->addLoadableName("./splash.png");

    // A step a frame.
    g_stepMs = 100;
    Machine->switchState<GSLoading>();
    auto* loading = static_cast<GSLoading*>(Machine->getTopState());
    ASSERT_NE(nullptr, loading->getSplashBank());
    ASSERT_TRUE(loading->getSplashBank()->isLoaded());
    // Drawn where the frames place them: no screen offset. 0 % shows frame
    // 2, 14 % frame 4; 109 % (more parts than the table foresaw) the full
    // bar, not none.
    const struct
    {
        int frames;
        int progressX;
    } cases[] = {{0, 100 + 2}, {5, 100 + 4}, {15, 100 + 22}};
    int run = 0;
    for (const auto& c : cases)
    {
        for (; run < c.frames; ++run)
            timedFrame();
        Driver->clearRecords();
        Machine->draw();
        const auto& drawn = Driver->stretchedImages();
        ASSERT_EQ(3u, drawn.size()) << "after " << c.frames << " frames";
        EXPECT_EQ(duz::core::rect<duz::s32>(0, 0, 480, 320), drawn[0].dest);
        EXPECT_EQ(duz::core::rect<duz::s32>(40, 60, 340, 110), drawn[1].dest);
        EXPECT_EQ(c.progressX, drawn[2].dest.UpperLeftCorner.X) << "at " << loading->getPercent() << "%";
    }
}

TEST_F(FrontEndStatesTest, withoutItsBankTheLoadingScreenStillLoadsAndDrawsNothing)
{
    Machine->switchState<GSLoading>();
    Driver->clearRecords();
    Machine->draw();
    EXPECT_TRUE(Driver->stretchedImages().empty());
    framesOfLoading();
    EXPECT_TRUE(onTop<ZA3DAdavi>());
}

// ---- the way round ----

TEST_F(FrontEndStatesTest, theMapsQuitComesBackToTheMainMenuWhoseNewGameLoadsTheCityAgain)
{
    Machine->switchState<GSSplash>();
    down(10, 10);
    frame();
    up(10, 10);
    frame();
    ASSERT_TRUE(onTop<GSMainMenu>());
    pressNewGame();
    ASSERT_TRUE(onTop<GSLoading>());
    framesOfLoading();
    ASSERT_TRUE(onTop<ZA3DAdavi>());
    EXPECT_EQ(15u, g_loadSteps.size());

    // The map's quit, confirmed.
    Menus::Map::QuitToMainMenu();
    ASSERT_TRUE(onTop<GSMainMenu>());
    EXPECT_EQ(1, Machine->getStateCount());
    EXPECT_EQ("MainMenu", top());
    EXPECT_FALSE(GSLoading::isGameLoaded());
    EXPECT_TRUE(menuMusicPlaying());

    g_loadSteps.clear();
    g_partsLeft = 2;
    g_stepMs = 100;
    pressNewGame();
    ASSERT_TRUE(onTop<GSLoading>());
    frame();
    EXPECT_EQ(std::vector<int>{0}, g_loadSteps) << "the city loads from its first step again";
}

// ---- the movie and the logo ----

TEST_F(FrontEndStatesTest, theMovieStatePlaysUntilATapAndGoesOnToTheSplash)
{
    // No player on this platform: the splash at once.
    Machine->switchState<GSMoviePlayer>()->setMovie("trailer.m4v");
    frame();
    EXPECT_TRUE(onTop<GSSplash>());
    EXPECT_TRUE(g_movieCalls.empty());

    Application::GetInstance()->setMoviePlayer(new NotingMoviePlayer());
    // A player but no movie: the splash at once, nothing stopped.
    Machine->switchState<GSMoviePlayer>()->setMovie(nullptr);
    frame();
    EXPECT_TRUE(onTop<GSSplash>());
    EXPECT_TRUE(g_movieCalls.empty());

    std::string name = "trailer.m4v";
    Machine->switchState<GSMoviePlayer>()->setMovie(name.c_str());
    name = "overwritten";
    EXPECT_EQ(std::vector<std::string>{"play trailer.m4v"}, g_movieCalls);
    EXPECT_STREQ("trailer.m4v", static_cast<GSMoviePlayer*>(Machine->getTopState())->getMovie());
    frames(3);
    ASSERT_TRUE(onTop<GSMoviePlayer>()) << "plays while the screen is not touched";
    down(240, 160);
    frame();
    ASSERT_TRUE(onTop<GSSplash>());
    EXPECT_EQ((std::vector<std::string>{"play trailer.m4v", "stop"}), g_movieCalls);
    up(240, 160);
    frame();
    EXPECT_TRUE(onTop<GSSplash>()) << "the tap that ended the movie does not skip the splash";
}

TEST_F(FrontEndStatesTest, theLogoStateLoadsItsBankWhenThereIsOneAndNeverLeaves)
{
    Machine->switchState<GSVantorelLogo>();
    EXPECT_EQ(nullptr, static_cast<GSVantorelLogo*>(Machine->getTopState())->getLogoBank());

    HudBankBuilder logo(32, 3, 2);
    logo.anim(0, {0, 1, 2}).anim(1, {2});
    put("drugs.bsprite", logo.bank());
    testing::internal::CaptureStdout();
    Machine->switchState<GSVantorelLogo>();
    const std::string printed = testing::internal::GetCapturedStdout();
    const ASprite* bank = static_cast<GSVantorelLogo*>(Machine->getTopState())->getLogoBank();
    ASSERT_NE(nullptr, bank);
    EXPECT_EQ(2, bank->GetNumAnims());
    EXPECT_NE(std::string::npos, printed.find("GetNumberOfAnims(0) 2\n"));
    EXPECT_NE(std::string::npos, printed.find("GetNumberOfAFrames(0) 3\n"));
    frames(3);
    EXPECT_TRUE(onTop<GSVantorelLogo>());
}

} // namespace
