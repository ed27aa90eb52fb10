// The application object: start-up and tear-down, one frame over a null
// device whose driver journals the frame's calls, the update and draw lists,
// engine events, pause and resume, and the sound start. Time and the tilt
// come from the test.
#include "Core/ASprite.h"
#include "Core/AccelerometerWin32.h"
#include "Core/Application.h"
#include "Core/CSound.h"
#include "Core/EventManager.h"
#include "Core/Events.h"
#include "Core/FileManager.h"
#include "Core/FileSystemWin32.h"
#include "Core/IDrawable.h"
#include "Core/IUpdatable.h"
#include "Core/Platform.h"
#include "Core/CarSounds.h"
#include "Core/SoundManager.h"
#include "Core/StringManager.h"
#include "Core/TouchScreenWin32.h"
#include "Gameplay/AchievementManager.h"
#include "Gameplay/WeaponManager.h"
#include "Interface/CControlManager.h"
#include "Interface/COnFootControlHandler.h"
#include "Interface/CHudManager.h"
#include "Interface/HudElement.h"
#include "States/StateBase.h"
#include "States/GSLoading.h"
#include "Core/IMoviePlayer.h"
#include "States/GSFrontEnd.h"
#include "States/StateMachine.h"

#include "core/DuzAlloc.h"
#include "os/os.h"
#include "scene/ISceneManager.h"
#include "support/DataTableWriter.h"
#include "support/FakeVideoDriver.h"
#include "support/MissionTableBuilder.h"
#include "support/OggWriter.h"
#include "support/SceneTestNodes.h"
#include "support/ScratchFolderTest.h"
#include "support/TestDevice.h"
#include "support/TextPackWriter.h"
#include "support/WavWriter.h"
#include "video/IMaterialRenderer.h"

#include <pdk_state.h>

#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{

using Strings = std::vector<std::string>;

// One journal for the driver, the drawables, the updatables, the states and
// the objects torn down, so a test sees the order across them.
Strings g_appJournal;
// The fake clock in milliseconds. A test moves time by adding to it, so the length of a frame is
// exactly what was added since the last one.
unsigned g_appNow = 10000;
// The axis numbers in the order the application asked for them.
std::vector<int> g_axesRead;
// Where the device and the renderer journal their ends, and whether the
// device is still there.
bool g_appDeviceAlive = false;

// resetAll() also resets the timer's source, so a test that calls it midway has to install this
// function again, as the quit test does.
unsigned appFakeNow()
{
    return g_appNow;
}

// Axis 0 half right, axis 1 full back, axis 2 a quarter.
int appFakeAxis(int axis)
{
    g_axesRead.push_back(axis);
    // The accelerometer scales 32768 to 1.2, so these read as 0.6, -1.2 and 0.3. The three differ,
    // so a swapped axis shows in the frame test.
    static const int values[3] = {16384, -32768, 8192};
    return axis >= 0 && axis < 3 ? values[axis] : 0;
}

class AppUpdatable : public IUpdatable
{
public:
    explicit AppUpdatable(std::string name) : Name(std::move(name)) {}
    // The milliseconds are cut to a whole number, so a frame of 16.0 is journalled as 16.
    void update(double ms) override { g_appJournal.push_back("update " + Name + " " + std::to_string(int(ms))); }
    std::string Name;
};

// One class serves both drawing lists, and the journal's word tells which list made the call: the
// scene list gives "draw", the HUD list "draw2d". The layer matters in the HUD list, where it sets
// the order.
class AppDrawable : public IDrawable
{
public:
    AppDrawable(std::string name, int layer) : Name(std::move(name)), Layer(layer) {}
    void draw() const override { g_appJournal.push_back("draw " + Name); }
    void draw2d() const override { g_appJournal.push_back("draw2d " + Name); }
    int getDrawingLayer() const override { return Layer; }
    std::string Name;
    int Layer;
};

class AppState : public StateBase
{
public:
    explicit AppState(std::string name) : Name(std::move(name)) {}
    // A hook the state machine calls when the state leaves, not the C++ destructor. It samples the
    // application at that moment, which lets the quit test prove what is still there while the
    // states go.
    void dtor(const StateMachine*) override
    {
        // What a leaving state can still rely on.
        Application* app = Application::GetInstance();
        // "events off" stands for both cases: a manager that is no longer active and no manager at
        // all.
        const bool eventsActive = app->getEventManager() && app->getEventManager()->isActive();
        g_appJournal.push_back("leave " + Name + (eventsActive ? " (events on" : " (events off") +
                               (app->getStringManager() ? ", texts there" : ", texts gone") +
                               (SoundManager::s_soundManager ? ", sound manager)" : ", no sound manager)"));
    }
    void update(StateMachine* machine) override
    {
        // The number is the machine's time stamp, which is the frame's length here, not a running
        // clock.
        g_appJournal.push_back("update state " + Name + " " + std::to_string(int(machine->getTimeStamp())));
        // Calling an empty std::function throws, so states without a callback skip it. It runs
        // after the journal entry, so the update is noted before whatever the callback changes.
        if (OnUpdate)
            OnUpdate(machine);
    }
    void draw(const StateMachine*) override { g_appJournal.push_back("draw state " + Name); }
    void draw2d(const StateMachine*) override { g_appJournal.push_back("draw2d state " + Name); }
    void sleep(const StateMachine*) override { g_appJournal.push_back("sleep " + Name); }
    void wakeup(const StateMachine*) override { g_appJournal.push_back("wakeup " + Name); }
    bool isDrawable() override { return Drawable; }

    std::string Name;
    std::function<void(StateMachine*)> OnUpdate;
    // Set to false, it makes the application leave out the drawing of the whole frame, not just of
    // this state.
    bool Drawable = true;
};

// A null device over the journalling driver; it notes its end and what was
// still there then.
class AppDevice : public testsupport::TestDevice
{
public:
    // The size is portrait unless a test asks otherwise. With journalDriver false the driver hook
    // stays empty and no driver calls reach the journal.
    explicit AppDevice(duz::core::dimension2d<duz::s32> size = duz::core::dimension2d<duz::s32>(320, 480),
                       bool journalDriver = true)
        : TestDevice(params(size), hooks(journalDriver))
    {
        g_appDeviceAlive = true;
    }
    ~AppDevice() override
    {
        // The suffixes name what has outlived its turn. The quit test expects the bare "device
        // destroyed", so a sound manager or renderer still present at this point fails the
        // comparison.
        g_appJournal.push_back(std::string("device destroyed") +
                               (SoundManager::s_soundManager ? " (sound manager still there)" : "") +
                               (Application::s_materialRenderer ? " (renderer still there)" : ""));
        // One flag serves all devices. Where a new device is built before the old one is
        // destroyed, the old one's end clears it, so it can be relied on only while a test has a
        // single device.
        g_appDeviceAlive = false;
    }

private:
    static duz::SVedidozeCreationParameters params(duz::core::dimension2d<duz::s32> size)
    {
        duz::SVedidozeCreationParameters p = testsupport::nullParams();
        p.WindowSize = size;
        return p;
    }
    static testsupport::DeviceHooks hooks(bool journalDriver)
    {
        testsupport::DeviceHooks h;
        if (journalDriver)
            h.makeDriver = [](duz::io::IFileSystem*, const duz::core::dimension2d<duz::s32>&) {
                // The driver writes to the same journal as the states and drawables, which is what
                // lets one list show the order between driver calls and theirs.
                auto* driver = new testsupport::FakeVideoDriver();
                driver->journalCallsIn(&g_appJournal);
                return static_cast<duz::video::IVideoDriver*>(driver);
            };
        return h;
    }
};

class AppRenderer : public duz::video::IMaterialRenderer
{
public:
    ~AppRenderer() override
    {
        // The suffix is wanted here: the renderer has to be released while the device still
        // exists.
        g_appJournal.push_back(std::string("renderer released") + (g_appDeviceAlive ? " (device alive)" : ""));
    }
    duz::u32 getVertexAttributeMask() const override { return 0; }
};

// The platform's movie player of the movie state, noting its end.
class AppMoviePlayer : public IMoviePlayer
{
public:
    // setMoviePlayer() hands the player over, so a test creates one with new and leaves its
    // deletion to Quit().
    ~AppMoviePlayer() override { g_appJournal.push_back("movie player deleted"); }
    void play(const char*) override {}
    void stop() override {}
};

// A game receiver of the events the application raises from engine input.
class AppInputReceiver : public IEventReceiver
{
public:
    // Each cast relies on the event's ID to tell its type, so a new case must pair the ID with the
    // struct that is raised under it.
    bool onEvent(const IEvent* e, const EventManager*) override
    {
        switch (e->getEventID())
        {
        case EVENT_KEYBOARD:
        {
            const auto* k = static_cast<const EvKeyboard*>(e);
            // The last group is three flags run together, pressed, shift and control: "key 98 66
            // 110" is character 98, key 66, pressed with shift and without control.
            Seen.push_back("key " + std::to_string(k->character) + " " + std::to_string(k->key) + " " +
                           std::to_string(k->pressed) + std::to_string(k->shift) + std::to_string(k->control));
            break;
        }
        case EVENT_MOUSE_BUTTON:
        {
            const auto* b = static_cast<const EvMouseButton*>(e);
            // Reads as button, pressed, x, y: "button 1 1 12 300" is button 1 going down at (12,
            // 300).
            Seen.push_back("button " + std::to_string(b->button) + " " + std::to_string(b->pressed) + " " +
                           std::to_string(b->x) + " " + std::to_string(b->y));
            break;
        }
        case EVENT_MOUSE_WHEEL:
            Seen.push_back("wheel " + std::to_string(static_cast<const EvMouseWheel*>(e)->wheel));
            break;
        default:
            break;
        }
        return true;
    }
    Strings Seen;
};

// Runs each test on the fake clock and fake axes, with the program's shared objects reset before
// and after, because the application, state machine, sound manager and file manager are reached
// through statics and would otherwise carry over from one test to the next.
class ApplicationTest : public testsupport::ScratchFolderTest
{
protected:
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        // SDL's dummy driver lets the sound start on a machine without audio hardware. It has to
        // be chosen before SDL opens its audio.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // Comes before the clock and axis function are installed, because it takes both of them
        // out again.
        resetAll();
        g_appNow = 10000;
        duz::os::Timer::setRealTimeSource(&appFakeNow);
        Application::setJoystickAxisFunction(&appFakeAxis);
    }

    void TearDown() override
    {
        // The sound objects go before SDL's audio is shut down, and the scratch folder goes last,
        // after the objects that may use its files.
        resetAll();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        ScratchFolderTest::TearDown();
    }

    // Brings the shared state back to that of a fresh process. It can be run repeatedly: SetUp()
    // and TearDown() call it, and the quit test calls it at the start of each round.
    void resetAll()
    {
        Application::ResetInstance();
        // Quit() drops the renderer and clears the pointer, so there is one left here only if a
        // test ended before quitting. Clearing the pointer after the drop keeps the next reset
        // from dropping it twice.
        if (Application::s_materialRenderer)
            Application::s_materialRenderer->drop();
        Application::s_materialRenderer = nullptr;
        Application::setJoystickAxisFunction(nullptr);
        StateMachine::resetInstance();
        SoundManager::clear();
        CSound::ResetStatics();
        FileManager::Destroy();
        duz::os::Timer::reset();
        duz::os::Printer::reset();
        ASprite::s_global_transform.makeIdentity();
        // Path and size are cleared together, so that no later test looks for its data in a
        // scratch folder that is gone.
        _DUZ_REAL_RES_PATH_ = nullptr;
        _DUZ_REAL_RES_SIZE_ = 0;
        pdk::reset();
        pdk::setEcho(false);
        // Cleared near the end, because the tear-down above writes to it, for example when the
        // device is destroyed.
        g_appJournal.clear();
        g_axesRead.clear();
    }

    // The platform start-up over a fresh journalling device.
    Application* start()
    {
        Application* app = Application::GetInstance();
        // The application takes the device over; Quit() destroys it.
        app->InitWin32(DUZ_NEW AppDevice());
        // Drops what start-up itself journalled, so a test sees just the calls it causes.
        g_appJournal.clear();
        return app;
    }

    // A resource index whose entry 17 is the menu music, with its Ogg file.
    void writeMenuMusic(const std::string& folder = "")
    {
        std::vector<std::pair<std::string, std::string>> entries;
        // A sound's ID is its position in the index, so ID 3 is s3.wav and ID 17 the menu music.
        // The start-up test counts these 20 entries as the file manager's mappings.
        for (int id = 0; id < 20; ++id)
            entries.emplace_back(id == 17 ? "Menu.wav" : "s" + std::to_string(id) + ".wav",
                                 id == 17 ? "m_menu_wav" : "s" + std::to_string(id) + "_wav");
        put(folder + "Res.array", testsupport::DataTableWriter::resourceIndex(entries));
        // The index names Menu.wav but the file is Menu.ogg, so the music plays only if the Ogg
        // file is looked for under the indexed name.
        put(folder + "Menu.ogg", testsupport::OggWriter::vorbis(2, 22050, testsupport::WavWriter::testSignal(22050 * 5, 2, 3)));
    }

    // Output is appended over all calls in a test, so a second real start would show as a second
    // line in StartOutput.
    void startSoundQuietly(Application* app)
    {
        testing::internal::CaptureStderr();
        app->startSound();
        StartOutput += testing::internal::GetCapturedStderr();
    }

    std::string StartOutput;
};

duz::SEvent appKeyEvent(wchar_t c, duz::s32 key, bool down, bool shift, bool control)
{
    duz::SEvent e;
    e.EventType = duz::EET_KEY_INPUT_EVENT;
    e.KeyInput.Char = c;
    e.KeyInput.Key = key;
    e.KeyInput.PressedDown = down;
    e.KeyInput.Shift = shift;
    e.KeyInput.Control = control;
    return e;
}

duz::SEvent appMouseEvent(duz::EMOUSE_INPUT_EVENT kind, duz::s32 x, duz::s32 y, duz::f32 wheel = 0)
{
    duz::SEvent e;
    e.EventType = duz::EET_MOUSE_INPUT_EVENT;
    e.MouseInput.Event = kind;
    e.MouseInput.X = x;
    e.MouseInput.Y = y;
    e.MouseInput.Wheel = wheel;
    return e;
}

// A kind of event the application does not turn into a game event, so the result of OnEvent()
// depends on the engine receivers alone.
duz::SEvent appLogEvent()
{
    duz::SEvent e;
    e.EventType = duz::EET_LOG_TEXT_EVENT;
    e.LogEvent.Text = "x";
    e.LogEvent.Level = duz::ELL_INFORMATION;
    return e;
}

// Journals its name for each event offered and answers with a fixed value, so a test can tell who
// was asked, in which order, and how the answers were combined.
class EngineReceiverProbe : public duz::IEventReceiver
{
public:
    EngineReceiverProbe(std::string name, bool absorbs) : Name(std::move(name)), Absorbs(absorbs) {}
    bool OnEvent(const duz::SEvent&) override
    {
        g_appJournal.push_back(Name);
        return Absorbs;
    }
    std::string Name;
    bool Absorbs;
};

// The journal without the driver's own state calls, which the scene
// manager makes while drawing.
Strings frameCalls()
{
    Strings kept;
    for (const std::string& line : g_appJournal)
    {
        // A line counts as internal when it starts with one of the prefixes: rfind() with position
        // 0 can match only at the start. "setOption" is among them, so the test of the batching
        // key compares the raw journal instead.
        bool internal = false;
        for (const char* prefix : {"setTransform", "setOption", "deleteAllDynamicLights", "setAmbientLight",
                                   "projectionOrientation", "viewOrientation"})
            internal = internal || line.rfind(prefix, 0) == 0;
        if (!internal)
            kept.push_back(line);
    }
    return kept;
}

} // namespace

TEST_F(ApplicationTest, StartUpFindsItsDataInTheResourceFolderAndRegistersInOrder)
{
    // The data lies in the resource folder only, not where the test runs.
    const std::string res = Folder + "/res/";
    writeMenuMusic("res/");
    // A pack with a single string, found at index 0. The locale set below selects German, which is
    // language 2.
    put("res/ch6y.german", testsupport::buildTextPack({"Hallo"}));
    testsupport::DataTableWriter styles;
    styles.count(1);
    styles.beginRecord().i32(1).str("title").i32(24).boolean(true).i32(1).i32(2).i32(3).i32(4).i32(5)
        .boolean(false).boolean(true).endRecord();
    put("res/TextStyles.gmap", styles.str());
    testsupport::MissionTableBuilder achievements;
    achievements.standardStats();
    achievements.achievement(0, {achievements.rule(3, 20, 10)});
    put("res/Achievements.gmap", achievements.achievements());
    SetResourcePath(res.c_str());
    const char* saved = std::getenv("LC_ALL");
    // Copied, because the setenv() that follows may invalidate the pointer getenv() returned.
    const std::string savedLocale = saved ? saved : "";
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    g_appNow = 4321;

    Application* app = Application::GetInstance();
    AppDevice* device = DUZ_NEW AppDevice();
    // Captured just to keep the start-up's output out of the test log.
    testing::internal::CaptureStdout();
    app->InitWin32(device);
    testing::internal::GetCapturedStdout();
    // Put back before the first assertion that can leave the test early; otherwise the German
    // locale would stay set for the tests after it.
    if (saved)
        setenv("LC_ALL", savedLocale.c_str(), 1);
    else
        unsetenv("LC_ALL");

    // Start-up makes the resource folder the current one. The canonical path is compared because
    // the scratch folder may be reached through a symbolic link.
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(res));
    EXPECT_EQ(app->GetLanguage(), 2);
    ASSERT_NE(app->getStringManager(), nullptr);
    EXPECT_EQ(app->getStringManager()->getCurrentLanguage(), 2);
    EXPECT_STREQ(app->getStringManager()->getString(0), "Hallo");
    EXPECT_EQ(app->getStringManager()->getStyles().size(), 1u);
    ASSERT_NE(FileManager::s_mgr, nullptr);
    EXPECT_EQ(FileManager::s_mgr->_GetNumMappings(), 20);

    EXPECT_EQ(app->getDevice(), device);
    EXPECT_EQ(device->getEventReceiver(), app);
    ASSERT_NE(app->getTouchScreen(), nullptr);
    ASSERT_NE(app->getAccelerometer(), nullptr);
    ASSERT_NE(app->getFileSystem(), nullptr);
    // The HUD manager after its elements, between the platform's inputs and
    // the event manager.
    CHudManager* hud = CHudManager::getInstance();
    ASSERT_NE(hud, nullptr);
    // Built in the order the application should update: touches and tilt first, then the HUD's
    // elements, the HUD manager and last the event manager.
    std::vector<IUpdatable*> updated{app->getTouchScreen(), app->getAccelerometer()};
    updated.insert(updated.end(), hud->getUpdateElements().begin(), hud->getUpdateElements().end());
    updated.push_back(hud);
    updated.push_back(app->getEventManager());
    EXPECT_EQ(app->getUpdateList(), updated);
    EXPECT_EQ(app->getEngineReceivers(),
              (std::vector<duz::IEventReceiver*>{app->getTouchScreen(), app->getAccelerometer()}));
    EXPECT_EQ(app->getSceneDrawList(), std::vector<IDrawable*>{StateMachine::getInstance()});
    EXPECT_EQ(app->getHUDDrawList(), std::vector<IDrawable*>(hud->getDrawElements().begin(),
                                                             hud->getDrawElements().end()));
    EXPECT_EQ(app->getStateMachine(), StateMachine::getInstance());
    EXPECT_EQ(1, StateMachine::getInstance()->getStateCount());
    EXPECT_NE(nullptr, dynamic_cast<GSSplash*>(StateMachine::getInstance()->getTopState()))
        << "the game opens on the splash";
    ASSERT_NE(WeaponManager::getInstance(), nullptr) << "the player's arsenal, empty until the city loads";
    // The player's controls, on foot, attached to the event manager.
    ASSERT_NE(CControlManager::getInstance(), nullptr);
    // The controls attach during start-up; the refresh comes before their list of receivers is
    // read.
    app->getEventManager()->refresh();
    EXPECT_EQ(app->getEventManager()->getReceivers(EVENT_VIRTUAL_BUTTON),
              std::vector<::IEventReceiver*>{CControlManager::getInstance()->getOnFoot()});
    EXPECT_EQ(WeaponManager::getInstance()->getCurrentWeapon(), nullptr);
    EXPECT_EQ(49, AchievementManager::getStatCount()) << "the statistics, read at start-up";
    ASSERT_EQ(1, AchievementManager::getAchievementCount());
    // The rule was built for statistic 20 and is looked up from there, not from its achievement.
    ASSERT_EQ(1u, AchievementManager::getStatFromID(20)->rules.size()) << "init files the rules by statistic";

    duz::core::matrix4 expected;
    expected.setTranslation(duz::core::vector3df(-0.375f, -0.375f, 0));
    EXPECT_EQ(ASprite::s_global_transform, expected);

    // The clock starts the first frame and seeds the random numbers.
    EXPECT_EQ(app->getLastFrameTime(), 4321u);
    // rand() is read before srand(4321) restarts the sequence. Equal values mean that start-up
    // seeded with the clock's 4321 and that no number has been drawn since, so nothing before this
    // line may call rand().
    const int first = std::rand();
    std::srand(4321);
    EXPECT_EQ(std::rand(), first);

    EXPECT_TRUE(app->isSoundPending());
    EXPECT_FALSE(app->isMenuMusicOn());
    EXPECT_FALSE(app->IsPaused());
    EXPECT_FALSE(app->GetDrawAll());
    EXPECT_EQ(SoundManager::s_soundManager, nullptr) << "sound starts later, with the first state";
}

TEST_F(ApplicationTest, AFrameReadsTheTiltThenUpdatesThenDrawsInItsOrder)
{
    Application* app = start();
    duz::scene::ISceneManager* scene = app->getDevice()->getSceneManager();
    auto* node = new testsupport::JournalSceneNode("n", nullptr, scene->getRootSceneNode(), scene);
    auto* animator = new testsupport::JournalAnimator("spin", &g_appJournal);
    node->addAnimator(animator);
    // The node holds its own reference after addAnimator(), so the creator's is given up. The node
    // itself is dropped in the same way below, since the root scene node keeps it.
    animator->drop();
    node->Journal = &g_appJournal;
    node->drop();

    AppUpdatable u1("u1"), u2("u2");
    app->RegisterForUpdate(&u1);
    app->RegisterForUpdate(&u2);
    AppDrawable s1("s1", 0);
    app->RegisterForDrawingInScene(&s1);
    // Layers 2, 1, 2, 0: drawn 0, 1, then the two 2s as registered.
    AppDrawable a("a", 2), b("b", 1), c("c", 2), d("d", 0);
    for (AppDrawable* h : {&a, &b, &c, &d})
        app->RegisterForDrawingOnHUD(h);
    StateMachine::getInstance()->_pushState(new AppState("top"));
    app->SetDrawAll(true);
    // The engine's timer is set apart from the frame's clock: animators get 5000 while updates get
    // 10016 - 10000 = 16. A frame does not move this timer, which is why the second frame below
    // still animates at 5000.
    duz::os::Timer::setTime(5000);
    g_appJournal.clear();
    g_appNow += 16;

    app->Update();

    // The axes are asked for in the order 1, 0, 2, which is X, Y, Z: axis 1 gives X and axis 0
    // gives Y.
    EXPECT_EQ(g_axesRead, (std::vector<int>{1, 0, 2}));
    EXPECT_FLOAT_EQ(app->getAccelerometer()->getX(), -1.2f);
    EXPECT_FLOAT_EQ(app->getAccelerometer()->getY(), 0.6f);
    EXPECT_FLOAT_EQ(app->getAccelerometer()->getZ(), 0.3f);
    // The updates finish before the first driver call. The scene pass then clears, animates and
    // registers the nodes and draws the scene list, in which the state machine was registered
    // before s1. The 2D pass draws the HUD by layer, with a ahead of c because it was registered
    // first, and the top state last, over the HUD. The buffers are swapped after both passes have
    // ended.
    EXPECT_EQ(frameCalls(), (Strings{"update u1 16",
                                     "update u2 16",
                                     "update state top 16",
                                     "setClearColor 255 0 0 0",
                                     "beginScene",
                                     "clearBuffers 3",
                                     "spin animate n 5000",
                                     "n register",
                                     "draw state top",
                                     "draw s1",
                                     "beginScene2D",
                                     "draw2d d",
                                     "draw2d b",
                                     "draw2d a",
                                     "draw2d c",
                                     "draw2d state top",
                                     "endScene2D",
                                     "endScene",
                                     "swapBuffers 0"}));
    // The frame's start is kept as the base for the next frame's length.
    EXPECT_EQ(app->getLastFrameTime(), g_appNow);

    // Without draw all the scene is animated but not drawn.
    app->SetDrawAll(false);
    g_appJournal.clear();
    g_appNow += 20;
    app->Update();
    const Strings calls = frameCalls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "update u1 20"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "spin animate n 5000"), 1);
    // Registering is what queues a node for drawing, so its absence shows that the scene manager
    // drew nothing, although the animator still ran.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "n register"), 0);
}

TEST_F(ApplicationTest, AFrameWhoseTopStateChangedOrThatIsNotDrawableDrawsNothing)
{
    Application* app = start();
    StateMachine* machine = StateMachine::getInstance();
    AppState* first = new AppState("first");
    // The push happens inside the state's own update, so the top state after the update is no
    // longer the one the frame began with.
    first->OnUpdate = [](StateMachine* m) { m->_pushState(new AppState("pushed")); };
    machine->_pushState(first);

    g_appNow += 10;
    app->Update();
    // The whole list is compared: not even a clear or a buffer swap follows, so the last picture
    // stays on the screen.
    EXPECT_EQ(frameCalls(), (Strings{"update state first 10"}));

    // The next frame draws the new top.
    g_appJournal.clear();
    g_appNow += 10;
    app->Update();
    const Strings drawn = frameCalls();
    ASSERT_FALSE(drawn.empty());
    // The pushed state gets its first update one frame later, with that frame's 10 milliseconds.
    EXPECT_EQ(drawn.front(), "update state pushed 10");
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), "draw state pushed"), drawn.end());
    EXPECT_EQ(drawn.back(), "swapBuffers 0");

    // A state that is not drawable keeps the last picture: nothing at all
    // is drawn, the menus neither.
    static_cast<AppState*>(machine->getTopState())->Drawable = false;
    g_appJournal.clear();
    g_appNow += 10;
    app->Update();
    // The state below is not updated either, since its update would have been journalled and would
    // have pushed another state.
    EXPECT_EQ(frameCalls(), (Strings{"update state pushed 10"}));
}

TEST_F(ApplicationTest, RegistrationIgnoresNullKeepsDuplicatesAndRemovalTakesEveryEntry)
{
    Application* app = start();
    AppUpdatable u("u");
    AppDrawable s("s", 0), h("h", 3);
    app->RegisterForUpdate(&u);
    app->RegisterForUpdate(nullptr);
    app->RegisterForUpdate(&u);
    app->RegisterForDrawingInScene(&s);
    app->RegisterForDrawingInScene(nullptr);
    app->RegisterForDrawingInScene(&s);
    app->RegisterForDrawingOnHUD(&h);
    app->RegisterForDrawingOnHUD(nullptr);
    app->RegisterForDrawingOnHUD(&h);
    StateMachine::getInstance()->_pushState(new AppState("top"));

    g_appNow += 5;
    app->Update();
    Strings calls = frameCalls();
    // Registering twice means two calls in each frame; the lists do not filter duplicates.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "update u 5"), 2);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "draw s"), 2);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "draw2d h"), 2);

    app->UnRegisterForUpdate(&u);
    app->UnRegisterForDrawingInScene(&s);
    app->UnRegisterForDrawingOnHUD(&h);
    app->UnRegisterForUpdate(nullptr);
    g_appJournal.clear();
    g_appNow += 5;
    app->Update();
    calls = frameCalls();
    for (const char* gone : {"update u 5", "draw s", "draw2d h"})
        EXPECT_EQ(std::count(calls.begin(), calls.end(), gone), 0) << gone;
    // One removal took both entries, and the null registered above was not stored; just the state
    // machine from start-up remains.
    EXPECT_EQ(app->getSceneDrawList(), std::vector<IDrawable*>{StateMachine::getInstance()});
}

// Every receiver sees every event, in registration order, even after one
// absorbed it; the result says whether any did.
TEST_F(ApplicationTest, EngineEventsReachEveryReceiver)
{
    // No device or event manager is set here, so passing engine events on must work without
    // either.
    Application* app = Application::GetInstance();
    EngineReceiverProbe a("a", false), b("b", true), c("c", false);
    app->RegisterForVedidozeEvents(&a);
    app->RegisterForVedidozeEvents(&b);
    app->RegisterForVedidozeEvents(nullptr);
    app->RegisterForVedidozeEvents(&c);
    app->RegisterForVedidozeEvents(&a); // twice: offered twice
    // True because b absorbed the event, although c and the second a, asked after it, did not.
    EXPECT_TRUE(app->OnEvent(appLogEvent()));
    EXPECT_EQ(g_appJournal, (Strings{"a", "b", "c", "a"}));

    // One removal takes every entry of the receiver.
    g_appJournal.clear();
    app->UnRegisterForVedidozeEvents(&a);
    app->UnRegisterForVedidozeEvents(&b);
    app->UnRegisterForVedidozeEvents(nullptr);
    EXPECT_FALSE(app->OnEvent(appLogEvent()));
    // Only c is left, and its refusal is now the whole answer.
    EXPECT_EQ(g_appJournal, Strings{"c"});
}

TEST_F(ApplicationTest, KeysMiddleButtonAndWheelBecomeGameEvents)
{
    Application* app = Application::GetInstance();
    // Device and event manager are set by hand instead of through InitWin32(), so the touch screen
    // and accelerometer are not registered and the probe is the only engine receiver.
    app->setDevice(DUZ_NEW AppDevice());
    app->setEventManager(new EventManager());
    AppInputReceiver receiver;
    for (int id : {EVENT_KEYBOARD, EVENT_MOUSE_BUTTON, EVENT_MOUSE_WHEEL})
        app->getEventManager()->attach(id, &receiver);
    app->getEventManager()->refresh();
    EngineReceiverProbe probe("engine receiver", false);
    app->RegisterForVedidozeEvents(&probe);

    struct Case
    {
        const char* what;
        duz::SEvent event;
        Strings driverCalls;
        const char* raised; // null: none
        bool result;
    };
    // The cases run in order on one application and the first two depend on it: the first press of
    // b turns option 128 on and the second turns it off, with or without shift. Arrow keys 38, 40,
    // 37 and 39 are raised as 135 to 138, other keys with their own code.
    const Case cases[] = {
        {"b pressed toggles batching", appKeyEvent(L'b', 66, true, true, false), {"setOption 128 1"}, "key 98 66 110",
         true},
        {"b pressed again toggles it back", appKeyEvent(L'b', 66, true, false, false), {"setOption 128 0"},
         "key 98 66 100", true},
        {"b released toggles nothing", appKeyEvent(L'b', 66, false, false, false), {}, "key 98 66 000", true},
        {"another key", appKeyEvent(L'a', 65, true, false, true), {}, "key 97 65 101", true},
        {"a key without a character", appKeyEvent(0, 13, true, false, false), {}, "key 0 13 100", true},
        {"the up arrow: the phone's code", appKeyEvent(0, 38, true, false, false), {}, "key 0 135 100", true},
        {"the down arrow", appKeyEvent(0, 40, false, false, false), {}, "key 0 136 000", true},
        {"the left arrow", appKeyEvent(0, 37, true, false, false), {}, "key 0 137 100", true},
        {"the right arrow", appKeyEvent(0, 39, true, false, false), {}, "key 0 138 100", true},
        {"middle button down", appMouseEvent(duz::EMIE_MMOUSE_PRESSED_DOWN, 12, 300), {}, "button 1 1 12 300", true},
        {"middle button up", appMouseEvent(duz::EMIE_MMOUSE_LEFT_UP, 470, 5), {}, "button 1 0 470 5", true},
        {"wheel, truncated", appMouseEvent(duz::EMIE_MOUSE_WHEEL, 0, 0, -2.7f), {}, "wheel -2", true},
        {"left button: absorbed, no event", appMouseEvent(duz::EMIE_LMOUSE_PRESSED_DOWN, 1, 1), {}, nullptr, true},
        {"anything else: the receivers' answer", appLogEvent(), {}, nullptr, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        g_appJournal.clear();
        receiver.Seen.clear();
        // The probe absorbs nothing, so a result of true comes from the application itself: it
        // claims key and mouse events even when, as with the left button, it raises no game event.
        EXPECT_EQ(app->OnEvent(c.event), c.result);
        Strings expected{"engine receiver"};
        expected.insert(expected.end(), c.driverCalls.begin(), c.driverCalls.end());
        // The probe's entry comes first, so the engine receivers see an event before the
        // application acts on it.
        EXPECT_EQ(g_appJournal, expected);
        EXPECT_EQ(receiver.Seen, c.raised ? Strings{c.raised} : Strings{});
    }
}

TEST_F(ApplicationTest, PauseAndResumeAreGuardedAndRestartTheClockWithoutTouches)
{
    writeMenuMusic();
    // ID 3 in the index just written is s3.wav, so play(3) below finds this file.
    put("s3.wav", testsupport::WavWriter::pcm16(2, 22050, testsupport::WavWriter::testSignal(22050, 2, 5)));
    SetResourcePath((Folder + "/").c_str());
    Application* app = start();
    startSoundQuietly(app);
    // An effect playing in the front end when the focus goes.
    SoundManager* sound = SoundManager::getInstance();
    const int channel = sound->play(3, true, 0, false);
    ASSERT_GE(channel, 0);
    CSound* effect = sound->getLoadedSound(3);
    ASSERT_NE(effect, nullptr);
    ASSERT_EQ(effect->GetStatus(), CSound::PLAYING);
    StateMachine* machine = StateMachine::getInstance();
    machine->_pushState(new AppState("below"));
    machine->_pushState(new AppState("top"));
    app->getTouchScreen()->touchBegan(Point2D<short>(100, 100), 0);
    app->getTouchScreen()->update(0);
    // Makes sure that there is a touch for Resume() to forget; otherwise the check for an empty
    // list further down would pass without proving anything.
    ASSERT_EQ(app->getTouchScreen()->getTouchIDList().size(), 1u);
    CSound* music = SoundManager::getInstance()->getLowFpsMusic();
    ASSERT_NE(music, nullptr);
    g_appNow += 16;
    // An ordinary frame sets the last frame's time to 10016, the base the pause must not be
    // counted from.
    app->Update();

    // Focus lost: the sounds pause, the states sleep top first; a second
    // loss changes nothing; nothing runs a frame.
    g_appJournal.clear();
    app->Pause();
    app->Pause();
    EXPECT_TRUE(app->IsPaused());
    // Each state appears once although Pause() was called twice, so the second call did not reach
    // them.
    EXPECT_EQ(g_appJournal, (Strings{"sleep top", "sleep below"}));
    EXPECT_EQ(music->GetStatus(), CSound::PAUSED);
    EXPECT_EQ(effect->GetStatus(), CSound::PAUSED);

    // Focus back after five seconds: the states wake bottom first, the
    // music goes on, the touch down when focus went is forgotten, and the
    // pause is no frame time.
    g_appNow += 5000;
    g_appJournal.clear();
    app->Resume();
    app->Resume();
    EXPECT_FALSE(app->IsPaused());
    // The reverse of the order they went to sleep in, and again just once for two calls.
    EXPECT_EQ(g_appJournal, (Strings{"wakeup below", "wakeup top"}));
    EXPECT_EQ(music->GetStatus(), CSound::PLAYING);
    // No pause menu comes up in the front end: what the pause stopped goes
    // on, and nothing stays marked paused to hold the radio back.
    EXPECT_EQ(effect->GetStatus(), CSound::PLAYING);
    EXPECT_EQ(sound->getFlags() & SoundManager::FLAG_ALL_PAUSED, 0u);
    EXPECT_TRUE(app->getTouchScreen()->getTouchIDList().empty());
    g_appJournal.clear();
    g_appNow += 20;
    app->Update();
    ASSERT_FALSE(frameCalls().empty());
    // Resume() restarts the clock, so the frame is 20 long. Counted from the last frame before the
    // pause it would be 5000 + 20 = 5020, and the states would jump ahead by that much.
    EXPECT_EQ(frameCalls().front(), "update state top 20");
}

TEST_F(ApplicationTest, SoundStartsOnceAndTheMenuMusicPlaysUntilStopped)
{
    writeMenuMusic();
    SetResourcePath((Folder + "/").c_str());
    Application* app = start();

    startSoundQuietly(app);
    SoundManager* sound = SoundManager::s_soundManager;
    ASSERT_NE(sound, nullptr);
    CSound* music = sound->getLowFpsMusic();
    ASSERT_NE(music, nullptr);
    EXPECT_TRUE(music->GetLoop());
    EXPECT_EQ(music->GetStatus(), CSound::PLAYING);
    EXPECT_TRUE(app->isMenuMusicOn());
    EXPECT_FALSE(app->isSoundPending());

    // Again: no second start, registration or music.
    startSoundQuietly(app);
    // StartOutput holds the text of both calls, so a single line shows that the second one did not
    // initialize the sound again.
    EXPECT_EQ(StartOutput, "Sound initialized!\n");
    const std::vector<IUpdatable*>& updates = app->getUpdateList();
    EXPECT_EQ(std::count(updates.begin(), updates.end(), sound), 1);
    // The sound manager joins the update list when the sound starts, after everything registered
    // at start-up.
    EXPECT_EQ(updates.back(), sound);
    EXPECT_EQ(sound->getLowFpsMusic(), music);
    EXPECT_EQ(music->GetStatus(), CSound::PLAYING);

    app->stopSound();
    EXPECT_FALSE(app->isMenuMusicOn());
    EXPECT_FALSE(sound->isLowFpsMusicPlaying());
    // Stopping when the music is already off is allowed.
    app->stopSound();

    // Started again, the music plays again over the same sound system.
    startSoundQuietly(app);
    EXPECT_EQ(StartOutput, "Sound initialized!\n");
    EXPECT_TRUE(app->isMenuMusicOn());
    ASSERT_NE(sound->getLowFpsMusic(), nullptr);
    EXPECT_EQ(sound->getLowFpsMusic()->GetStatus(), CSound::PLAYING);
    // stopSound() ends the music but keeps the manager, so starting again reuses it and prints
    // nothing more.
    EXPECT_EQ(SoundManager::s_soundManager, sound);
}

TEST_F(ApplicationTest, QuitLeavesTheStatesThenReleasesSoundAndRendererBeforeTheDevice)
{
    for (const bool soundStarted : {false, true})
    {
        SCOPED_TRACE(soundStarted ? "sound started" : "sound never started");
        // Both rounds begin from the same clean state. The reset also removes the clock, which is
        // why it is installed again on the next line; the axes are not needed, as no frame runs
        // here.
        resetAll();
        duz::os::Timer::setRealTimeSource(&appFakeNow);
        writeMenuMusic();
        SetResourcePath((Folder + "/").c_str());
        Application* app = start();
        if (soundStarted)
            startSoundQuietly(app);
        // Lives on the stack and is registered by the test, so Quit() must leave it alone: it is
        // expected to be the one entry left in the update list.
        AppUpdatable stays("stays");
        app->RegisterForUpdate(&stays);
        StateMachine::getInstance()->_pushState(new AppState("below"));
        StateMachine::getInstance()->_pushState(new AppState("top"));
        // Created holding one reference, which Quit() gives up; that destroys it and writes its
        // line in the journal.
        Application::s_materialRenderer = new AppRenderer();
        app->setMoviePlayer(new AppMoviePlayer());
        g_appJournal.clear();
        // Marks a game as loaded, so the check after Quit() can see the flag being cleared.
        GSLoading::setGameLoaded(true);

        if (soundStarted)
        {
            EXPECT_EQ(&SoundManager::playSoundCallback, CarSounds::s_SoundCallbacks.Play)
                << "the cars' engines sound through the manager";
        }

        app->Quit();

        // The cars' callbacks go back to the stubs in both rounds, since a callback still pointing
        // into the sound manager would outlive it.
        EXPECT_EQ(&CarSoundCallbacks::PlayStub, CarSounds::s_SoundCallbacks.Play);
        // The states leave with the texts still there but no event
        // delivered; the mixer and the renderer go before the device.
        // A sound manager is never made at quit.
        const std::string sound = soundStarted ? ", sound manager)" : ", no sound manager)";
        // Events are off before the first state leaves, so a leaving state cannot count on one
        // being delivered. The states leave top first, then the movie player, the renderer and
        // finally the device go.
        EXPECT_EQ(g_appJournal, (Strings{"leave top (events off, texts there" + sound,
                                         "leave below (events off, texts there" + sound, "movie player deleted",
                                         "renderer released (device alive)", "device destroyed"}));
        EXPECT_EQ(SoundManager::s_soundManager, nullptr);
        EXPECT_EQ(Application::s_materialRenderer, nullptr);
        EXPECT_EQ(FileManager::s_mgr, nullptr);
        EXPECT_TRUE(StateMachine::getInstance()->isEmpty());
        EXPECT_FALSE(app->isMenuMusicOn());
        EXPECT_EQ(app->getDevice(), nullptr);
        EXPECT_EQ(app->getMoviePlayer(), nullptr);
        EXPECT_EQ(app->getEventManager(), nullptr);
        EXPECT_EQ(app->getTouchScreen(), nullptr);
        EXPECT_EQ(app->getAccelerometer(), nullptr);
        EXPECT_EQ(app->getFileSystem(), nullptr);
        EXPECT_EQ(app->getStringManager(), nullptr);
        EXPECT_EQ(WeaponManager::getInstance(), nullptr);
        EXPECT_EQ(CControlManager::getInstance(), nullptr);
        EXPECT_EQ(0, AchievementManager::getStatCount());
        EXPECT_EQ(CHudManager::getInstance(), nullptr);
        EXPECT_TRUE(app->getHUDDrawList().empty());
        EXPECT_FALSE(GSLoading::isGameLoaded()) << "the world torn down";
        // Nothing deleted stays in a list.
        EXPECT_EQ(app->getUpdateList(), std::vector<IUpdatable*>{&stays});
        EXPECT_TRUE(app->getEngineReceivers().empty());
        // Comes before the end of the block, while `stays` still exists, because the application's
        // list holds a pointer to it.
        Application::ResetInstance();
    }
}

TEST_F(ApplicationTest, ScreenDimensionsAreTheLandscapeSizeForEitherWindowShape)
{
    Application* app = Application::GetInstance();
    int w = 0, h = 0;
    // Without a device the answer is the landscape size as well.
    app->GetScreenDimensions(w, h);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(480, 320));
    for (const auto size : {duz::core::dimension2d<duz::s32>(320, 480), duz::core::dimension2d<duz::s32>(480, 320)})
    {
        app->setDevice(DUZ_NEW AppDevice(size, false));
        // Cleared before each call, so values left from the one before cannot satisfy the check.
        w = h = 0;
        app->GetScreenDimensions(w, h);
        EXPECT_EQ(std::make_pair(w, h), std::make_pair(480, 320)) << size.Width << " x " << size.Height;
    }
}

TEST_F(ApplicationTest, TheDefaultLanguageTakesOnlyTheSixLanguages)
{
    Application* app = Application::GetInstance();
    // Each case starts from the language the one before left. Values 0 to 5 are taken, others
    // leave the language as it was: 6 and -1 keep the 5, and 1000 keeps the 2.
    const std::pair<int, int> cases[] = {{3, 3}, {0, 0}, {5, 5}, {6, 5}, {-1, 5}, {2, 2}, {1000, 2}};
    for (const auto& c : cases)
    {
        app->SetDefaultLanguage(c.first);
        EXPECT_EQ(app->GetLanguage(), c.second) << c.first;
    }
}

TEST_F(ApplicationTest, OwnsWhatItIsHandedAndStartsAfresh)
{
    Application* app = Application::GetInstance();
    EXPECT_EQ(Application::GetInstance(), app);
    EXPECT_EQ(app->getFileSystem(), nullptr);
    EXPECT_EQ(app->getEventManager(), nullptr);
    EXPECT_EQ(app->getDevice(), nullptr);
    // Replacing deletes the old ones (the sanitizer sees a leak otherwise).
    app->setFileSystem(new FileSystemWin32());
    app->setFileSystem(new FileSystemWin32());
    app->setEventManager(new EventManager());
    EventManager* events = new EventManager();
    app->setEventManager(events);
    EXPECT_EQ(app->getEventManager(), events);
    Application::ResetInstance();
    // GetInstance() builds a new application after the reset, and it starts without the event
    // manager handed to the old one.
    EXPECT_EQ(Application::GetInstance()->getEventManager(), nullptr);
}
