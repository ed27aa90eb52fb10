// The program's platform glue: the resource folder, the interface language,
// the introductory movie under events the test feeds (SDL's dummy video
// driver holds the queue; the stand-in movie library records its calls),
// the in-application movie controller, the moves of the save files and the
// main loop over a scripted device.
#include "Core/Application.h"
#include "Core/EventManager.h"
#include "Core/FileManager.h"
#include "Core/IUpdatable.h"
#include "Core/Platform.h"
#include "Core/SoundManager.h"
#include "States/StateMachine.h"

#include "core/DuzAlloc.h"
#include "os/os.h"
#include "support/FakeVideoDriver.h"
#include "support/ScratchFolderTest.h"
#include "support/TestDevice.h"

#include <cin.h>
#include <pdk_state.h>

#include <SDL/SDL.h>
#include <sys/wait.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using Strings = std::vector<std::string>;
using Batch = std::vector<SDL_Event>;

// What the movie's screen saw: "clear", "delay 1", "wait", in order.
Strings g_movieJournal;
// The events a wait hands over when nothing is queued, one batch a wait:
// the first is returned, the rest queued behind it. Past the script a wait
// fails.
std::deque<Batch> g_movieScript;
// Counts waits that found both the SDL queue and the script empty. It is cleared per test, not per
// case, so a stray wait in one case also fails the cases after it.
int g_waitsWithNothing = 0;
// pdk calls made before each wait.
std::vector<size_t> g_callsAtWait;

// Takes the place of the movie's blocking wait, so a wrong loop fails the test instead of hanging
// it. Each call is journalled first, then served from the SDL queue, then from the next batch.
// With {focus(0), movieEnd()} it returns the focus loss and leaves the end notice queued. A batch
// must hold at least one event, because batch[0] is read unconditionally.
int scriptedWait(SDL_Event* event)
{
    g_movieJournal.push_back("wait");
    // Taken before an event is handed over, so the number tells how far the player had got when it
    // began to wait: 0 is before CIN_Init, 3 is after CIN_Play.
    g_callsAtWait.push_back(pdk::state().calls.size());
    // As SDL's wait: what is queued comes first.
    if (SDL_PollEvent(event))
        return 1;
    if (g_movieScript.empty())
    {
        ++g_waitsWithNothing;
        return 0;
    }
    Batch batch = g_movieScript.front();
    g_movieScript.pop_front();
    for (size_t i = 1; i < batch.size(); ++i)
        SDL_PushEvent(&batch[i]);
    *event = batch[0];
    return 1;
}

// Records the pause without sleeping, so the tests spend no real time on it.
void countedDelay(unsigned ms)
{
    g_movieJournal.push_back("delay " + std::to_string(ms));
}

// Keeps the driver's clears as "clear".
class MovieDriver : public testsupport::FakeVideoDriver
{
public:
    void clearBuffers(duz::s32 flags) override
    {
        // The flags value 1 is shortened to "clear"; other values stay visible, as in the main
        // loop's "clear 3".
        g_movieJournal.push_back(flags == 1 ? "clear" : "clear " + std::to_string(flags));
    }
};

SDL_Event sdlEvent(Uint8 type)
{
    SDL_Event e;
    // SDL_Event is a union, so it is zeroed whole before the type is set; the fields a caller
    // leaves alone then read as 0.
    std::memset(&e, 0, sizeof(e));
    e.type = type;
    return e;
}

SDL_Event touchDown()
{
    SDL_Event e = sdlEvent(SDL_MOUSEBUTTONDOWN);
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 100;
    e.button.y = 100;
    return e;
}

SDL_Event movieEnd()
{
    SDL_Event e = sdlEvent(SDL_USEREVENT);
    e.user.code = CIN_EVENT_MOVIE_END;
    return e;
}

// The state says which kind of focus changed. It defaults to keyboard focus; the tests pass
// SDL_APPMOUSEFOCUS for the pointer and SDL_APPACTIVE for the window becoming visible again.
SDL_Event focus(Uint8 gain, Uint8 state = SDL_APPINPUTFOCUS)
{
    SDL_Event e = sdlEvent(SDL_ACTIVEEVENT);
    e.active.gain = gain;
    e.active.state = state;
    return e;
}

// Peeks, so the events stay in the queue. The answer stops at 16, the size of the array, which is
// enough for a check against zero.
int queuedSDLEvents()
{
    SDL_Event events[16];
    return SDL_PeepEvents(events, 16, SDL_PEEKEVENT, SDL_ALLEVENTS);
}

testsupport::DeviceHooks movieDriverHooks()
{
    testsupport::DeviceHooks hooks;
    hooks.makeDriver = [](duz::io::IFileSystem*, const duz::core::dimension2d<duz::s32>&) {
        return static_cast<duz::video::IVideoDriver*>(new MovieDriver());
    };
    return hooks;
}

class EntryTest : public testsupport::ScratchFolderTest
{
protected:
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        // SDL reads the driver name when the video subsystem starts, so this has to come before
        // SDL_InitSubSystem.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        reset();
        SetCinemaHooks(&scriptedWait, &countedDelay);
        // The trailing slash matters: url() appends the file name straight to this.
        Res = Folder + "/";
        SetResourcePath(Res.c_str());
        Application::GetInstance()->setDevice(
            DUZ_NEW testsupport::TestDevice(testsupport::nullParams(), movieDriverHooks()));
    }

    void TearDown() override
    {
        SDL_Event e;
        // Empties the queue while the video subsystem is still up, so no event pushed by this test
        // is left over.
        while (SDL_PollEvent(&e))
        {
        }
        SetCinemaHooks(nullptr, nullptr);
        reset();
        _DUZ_REAL_RES_PATH_ = nullptr;
        _DUZ_REAL_RES_SIZE_ = 0;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        unsetenv("SDL_VIDEODRIVER");
        ScratchFolderTest::TearDown();
    }

    // Runs at both ends of a test, so each one starts from fresh singletons and empty records even
    // if the one before stopped early. It does not take the movie hooks off; TearDown does that
    // separately.
    static void reset()
    {
        Application::ResetInstance();
        StateMachine::resetInstance();
        SoundManager::clear();
        FileManager::Destroy();
        duz::os::Timer::reset();
        pdk::reset();
        pdk::setEcho(false);
        g_movieJournal.clear();
        g_movieScript.clear();
        g_waitsWithNothing = 0;
        g_callsAtWait.clear();
    }

    std::string url() const { return "CIN_LoadCIN(file://" + Res + "trailer.m4v)"; }

    static std::string read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    std::string Res;
};

// Keeps the locale variables as they were.
class SavedLocale
{
public:
    SavedLocale()
    {
        for (const char* name : kNames)
        {
            const char* v = std::getenv(name);
            // The flag tells an unset variable from an empty one. The text is copied because a
            // later setenv may invalidate the pointer getenv returned.
            Values.push_back(v ? std::make_pair(true, std::string(v)) : std::make_pair(false, std::string()));
        }
    }
    // Values follows the order of kNames, so index i names the same variable in both. Being a
    // destructor, this also runs when a failed assertion leaves the test early.
    ~SavedLocale()
    {
        for (size_t i = 0; i < 3; ++i)
        {
            if (Values[i].first)
                setenv(kNames[i], Values[i].second.c_str(), 1);
            else
                unsetenv(kNames[i]);
        }
    }
    static constexpr const char* kNames[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<std::pair<bool, std::string>> Values;
};

} // namespace

TEST_F(EntryTest, TheLanguageIsTheFirstTwoLettersOfThePlatformsCode)
{
    SavedLocale saved;
    // Codes that are not one of the other languages fall back to 0, the value for English:
    // "ja_JP.UTF-8", "pt_BR" and the one-letter "C" alike. What follows the two letters has no
    // effect, so "fr" works without a region and "it_IT@euro" gives 4.
    const std::pair<const char*, int> cases[] = {{"de_DE.UTF-8", 2}, {"es_ES", 3}, {"en_GB.UTF-8", 0},
                                                 {"ja_JP.UTF-8", 0}, {"fr", 1},    {"it_IT@euro", 4},
                                                 {"C", 0},           {"", 0},      {"pt_BR", 0}};
    for (const auto& c : cases)
    {
        // LC_ALL alone carries the case. The other two are cleared so the machine's own locale
        // cannot answer for the empty case, where all three end up unset.
        unsetenv("LC_MESSAGES");
        unsetenv("LANG");
        if (*c.first)
            setenv("LC_ALL", c.first, 1);
        else
            unsetenv("LC_ALL");
        EXPECT_EQ(getDeviceLanguage(), c.second) << '"' << c.first << '"';
    }
}

TEST_F(EntryTest, TheMovieRunsUntilItEndsOrATouchSkipsItAndPausesWithoutFocus)
{
    struct Case
    {
        const char* what;
        bool endsAtOnce;
        std::vector<Batch> script;
        Strings callsAfterPlay;
        Strings screen;
    };
    const Strings stop = {"CIN_Stop()", "CIN_DeInit()"};
    const Strings notice = {"PDL_NotifyMusicPlaying(1)"};
    // In the pause case the focus loss gives the notice and CIN_Pause. The player then alternates
    // "delay 1" and "wait", and the touch that arrives meanwhile adds no call. The regained focus
    // gives the notice, CIN_Play and a second "clear", and the end notice then stops the movie.
    // The last two cases put two events in one batch and expect a single "wait": whatever is
    // queued is handled before the player waits again.
    const Case cases[] = {
        {"the stand-in's movie ends at once", true, {}, stop, {"clear", "wait"}},
        {"a touch skips it", false, {{touchDown()}}, stop, {"clear", "wait"}},
        {"the library's end notice", false, {{movieEnd()}}, stop, {"clear", "wait"}},
        {"a focus loss pauses it, a touch then does nothing, focus back resumes it",
         false,
         {{focus(0)}, {touchDown()}, {focus(1, SDL_APPACTIVE)}, {movieEnd()}},
         {"PDL_NotifyMusicPlaying(1)", "CIN_Pause()", "PDL_NotifyMusicPlaying(1)", "CIN_Play()", "CIN_Stop()",
          "CIN_DeInit()"},
         {"clear", "wait", "delay 1", "wait", "delay 1", "wait", "clear", "wait"}},
        {"the pointer leaving the window is no pause",
         false,
         {{focus(0, SDL_APPMOUSEFOCUS), touchDown()}},
         stop,
         {"clear", "wait"}},
        {"a loss and the end in one go", false, {{focus(0), movieEnd()}},
         {"PDL_NotifyMusicPlaying(1)", "CIN_Pause()", "CIN_Stop()", "CIN_DeInit()"}, {"clear", "wait"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        pdk::reset();
        pdk::setEcho(false);
        pdk::state().holdMovieEnd = !c.endsAtOnce;
        g_movieJournal.clear();
        g_movieScript.assign(c.script.begin(), c.script.end());

        PlayCinema("trailer.m4v");

        // The opening three calls are the same in every case, so the table lists only what comes
        // after CIN_Play.
        Strings expected = {"CIN_Init()", url(), "CIN_Play()"};
        expected.insert(expected.end(), c.callsAfterPlay.begin(), c.callsAfterPlay.end());
        EXPECT_EQ(pdk::state().calls, expected);
        EXPECT_EQ(g_movieJournal, c.screen);
        // A batch left here would mean the player stopped before the event that was meant to end
        // it.
        EXPECT_TRUE(g_movieScript.empty());
        EXPECT_EQ(g_waitsWithNothing, 0);
        EXPECT_EQ(queuedSDLEvents(), 0);
    }
}

TEST_F(EntryTest, TheMovieStartsOnlyOnceTheApplicationHasFocus)
{
    struct Case
    {
        const char* what;
        Batch queued;
        std::vector<Batch> script;
        std::vector<size_t> callsAtWaits;
    };
    // Each number is the count of pdk calls at one wait. {0, 0, 3} means two waits before
    // CIN_Init, for the key and for the focus, and one after Init, Load and Play. In the second
    // case the first wait is met by the focus(1) already queued, so the script's end notice is
    // still there for the movie. Losing only the pointer causes no early wait at all.
    const Case cases[] = {
        // Waits, not polls, until focus comes back; other events do not
        // start it. Then the movie's own wait (after Init, Load, Play).
        {"focus lost before", {focus(0)}, {{sdlEvent(SDL_KEYDOWN)}, {focus(1)}, {movieEnd()}}, {0, 0, 3}},
        {"focus lost and regained before", {focus(0), focus(1)}, {{movieEnd()}}, {0, 3}},
        {"only the pointer gone", {focus(0, SDL_APPMOUSEFOCUS)}, {{movieEnd()}}, {3}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        pdk::reset();
        pdk::setEcho(false);
        pdk::state().holdMovieEnd = true;
        g_callsAtWait.clear();
        g_movieScript.assign(c.script.begin(), c.script.end());
        // Copied by value because SDL_PushEvent takes a pointer to a non-const event.
        for (SDL_Event e : c.queued)
            ASSERT_EQ(SDL_PushEvent(&e), 0);

        PlayCinema("trailer.m4v");

        EXPECT_EQ(g_callsAtWait, c.callsAtWaits);
        EXPECT_EQ(pdk::state().calls, (Strings{"CIN_Init()", url(), "CIN_Play()", "CIN_Stop()", "CIN_DeInit()"}));
        EXPECT_TRUE(g_movieScript.empty());
    }
}

TEST_F(EntryTest, AMovieTheLibraryCannotOpenIsSkipped)
{
    struct Case
    {
        bool failInit;
        bool failLoad;
        Strings calls;
    };
    // Clean-up matches what succeeded: a failed CIN_Init is not followed by CIN_DeInit, while a
    // failed load is, since the library was already started.
    const Case cases[] = {
        {true, false, {"CIN_Init()"}},
        {false, true, {"CIN_Init()", url(), "CIN_DeInit()"}},
    };
    for (const Case& c : cases)
    {
        pdk::reset();
        pdk::setEcho(false);
        pdk::state().failCinemaInit = c.failInit;
        pdk::state().failMovieLoad = c.failLoad;
        g_movieJournal.clear();
        PlayCinema("trailer.m4v");
        EXPECT_EQ(pdk::state().calls, c.calls);
        // Neither a clear nor a wait: the screen is left alone when there is no movie to show.
        EXPECT_TRUE(g_movieJournal.empty());
        EXPECT_FALSE(pdk::state().cinemaInitialised);
    }
}

TEST_F(EntryTest, TheApplicationsMovieControllerKeepsItsFlags)
{
    Application* app = Application::GetInstance();
    testing::internal::CaptureStderr();

    // The failing load comes first, to show that PlayMovie without a loaded movie leaves the
    // playing flag down.
    pdk::state().failMovieLoad = true;
    app->LoadMovie();
    EXPECT_FALSE(app->IsMovieLoaded());
    app->PlayMovie();
    EXPECT_FALSE(app->IsMoviePlaying());

    // Also drops the failMovieLoad setting, so the next LoadMovie can succeed.
    pdk::reset();
    pdk::setEcho(false);
    app->LoadMovie();
    EXPECT_TRUE(app->IsMovieLoaded());
    EXPECT_EQ(pdk::state().movieUrl, "file://" + Res + "trailer.m4v");
    app->PlayMovie();
    EXPECT_TRUE(app->IsMoviePlaying());
    app->PauseMovie();
    EXPECT_TRUE(app->IsMoviePaused());
    app->ResumeMovie();
    EXPECT_FALSE(app->IsMoviePaused());

    // The stand-in's end notice is only reported; a touch skips the movie.
    g_movieJournal.clear();
    EXPECT_FALSE(app->video_frame_done());
    EXPECT_TRUE(app->IsMoviePlaying());
    SDL_Event touch = touchDown();
    SDL_PushEvent(&touch);
    // True tells the caller the movie is over. By then the touch has stopped it and shut the
    // library down, as the next two checks show.
    EXPECT_TRUE(app->video_frame_done());
    EXPECT_FALSE(app->IsMoviePlaying());
    EXPECT_FALSE(pdk::state().cinemaInitialised);
    // One clear for each video_frame_done call and no "wait" or "delay": this controller is
    // stepped by its caller, unlike PlayCinema, which runs its own loop.
    EXPECT_EQ(g_movieJournal, (Strings{"clear", "clear"}));

    const std::string said = testing::internal::GetCapturedStderr();
    for (const char* line : {"Loading Movie failed\n", "Movie End\n", "Skip Movie\n", "Stop Movie\n"})
        EXPECT_NE(said.find(line), std::string::npos) << line;
}

TEST_F(EntryTest, TheResourceFolderIsTheExecutablesFolderWhateverItsName)
{
    namespace fs = std::filesystem;
    struct Case
    {
        const char* target;
        std::string folder;
    };
    // The folder comes from the text of the link, so the targets need not exist. Everything after
    // the last slash is dropped, whatever the program is called, and "/x" keeps the root's slash.
    // A relative target is taken from the folder that holds the link.
    const Case cases[] = {
        {"/opt/game/rookmere", "/opt/game/"},
        {"/opt/game/rookmere-debug", "/opt/game/"},
        {"/g/x", "/g/"},
        {"/x", "/"},
        {"bin/rookmere", Folder + "/bin/"},
    };
    for (const Case& c : cases)
    {
        const std::string link = Folder + "/exe";
        // create_symlink fails if the name is taken. Removing acts on the link itself, not on its
        // target.
        fs::remove(link);
        fs::create_symlink(c.target, link);
        EXPECT_EQ(ExecutableFolder(link.c_str()), c.folder) << c.target;
    }
    // A link that cannot be read and a null path both give an empty string, not an error.
    EXPECT_EQ(ExecutableFolder((Folder + "/no-such-link").c_str()), "");
    EXPECT_EQ(ExecutableFolder(nullptr), "");
    const std::string own = ExecutableFolder("/proc/self/exe");
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(own.back(), '/');
    EXPECT_TRUE(fs::is_directory(own));

    SetResourcePath("/opt/game/");
    EXPECT_STREQ(_DUZ_REAL_RES_PATH_, "/opt/game/");
    // The length without the terminator: "/opt/game/" has 10 characters.
    EXPECT_EQ(_DUZ_REAL_RES_SIZE_, 10);
}

TEST_F(EntryTest, SaveFilesMoveIntoTheResourceFolderAndCopyOut)
{
    namespace fs = std::filesystem;
    const std::string storage = Folder + "/storage";
    fs::create_directory(storage);
    const std::string inRes = Folder + "/game.sav";
    const std::string inStorage = storage + "/game.sav";
    // In the four text fields null means no file and "" means an empty one; the empty-file case
    // depends on telling them apart.
    struct Case
    {
        const char* what;
        const char* resBefore;     // null: no file
        const char* storageBefore; // null: no file
        bool toResources;
        int result;
        const char* resAfter;
        const char* storageAfter;
    };
    // Moving in takes the file away from storage, so storageAfter is null once it has succeeded.
    // Copying out leaves the saved game where it was and makes both sides equal. A missing source
    // returns 0 and changes nothing on either side, so an older file at the destination survives.
    const Case cases[] = {
        {"moved in, replacing", "old", "new", true, 0, "new", nullptr},
        {"moved in", nullptr, "new", true, 0, "new", nullptr},
        {"nothing to move in", "old", nullptr, true, 0, "old", nullptr},
        {"copied out, replacing", "mine", "theirs", false, 0, "mine", "mine"},
        {"an empty file copied out", "", nullptr, false, 0, "", ""},
        {"nothing to copy out", nullptr, "theirs", false, 0, nullptr, "theirs"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Both sides are cleared first, so that a file from the case before cannot pass for this
        // one's result.
        fs::remove(inRes);
        fs::remove(inStorage);
        if (c.resBefore)
            put("game.sav", c.resBefore);
        if (c.storageBefore)
            put("storage/game.sav", c.storageBefore);
        EXPECT_EQ(RelocateFile("game.sav", storage.c_str(), c.toResources), c.result);
        EXPECT_EQ(fs::exists(inRes), c.resAfter != nullptr);
        if (c.resAfter)
        {
            EXPECT_EQ(read(inRes), c.resAfter);
        }
        EXPECT_EQ(fs::exists(inStorage), c.storageAfter != nullptr);
        if (c.storageAfter)
        {
            EXPECT_EQ(read(inStorage), c.storageAfter);
        }
        // No partial file may stay beside the saved game in storage, whichever way the case went.
        EXPECT_FALSE(fs::exists(inStorage + ".part"));
    }

    // A storage folder that is not there: the copy fails and says so, the
    // saved game stays.
    put("game.sav", "mine");
    testing::internal::CaptureStderr();
    EXPECT_EQ(RelocateFile("game.sav", (Folder + "/missing").c_str(), false), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Could not copy"), std::string::npos);
    EXPECT_EQ(read(inRes), "mine");
}

namespace
{

// A device whose event pump the test scripts turn by turn.
class ScriptedDevice : public testsupport::TestDevice
{
public:
    // The function gets the turn number, counted from 1, and its result is what run() returns, so
    // returning false plays the part of a closed window.
    explicit ScriptedDevice(std::function<bool(int turn)> turn)
        : TestDevice(testsupport::nullParams(), movieDriverHooks()), Turn(std::move(turn))
    {
    }
    // Puts the device's end in the journal, which shows both that RunGame disposes of it and that
    // this happens once, after the last turn.
    ~ScriptedDevice() override { g_movieJournal.push_back("device destroyed"); }
    bool run() override
    {
        g_movieJournal.push_back("run");
        return Turn(++Turns);
    }
    void sleep(duz::u32 ms, bool) override { g_movieJournal.push_back("sleep " + std::to_string(ms)); }

    std::function<bool(int)> Turn;
    int Turns = 0;
};

class FrameCounter : public IUpdatable
{
public:
    void update(double) override { g_movieJournal.push_back("frame"); }
};

} // namespace

TEST_F(EntryTest, TheMainLoopRunsFramesUntilClosedAndQuitsOnceEvenWhilePaused)
{
    // Drops the application SetUp made, along with its device, so that RunGame starts on a new
    // instance with the scripted one.
    Application::ResetInstance();
    FrameCounter frames;
    size_t callsAtFirstTurn = 0;
    bool resizingWindowLast = false;
    // Turns 1 and 2 each give "run", "frame", "clear 3". Pause is called inside turn 3, so that
    // turn and turn 4 give "run", "sleep 1" with no frame. Turn 5 returns false and adds only
    // "run" before the device is destroyed. The lambda captures by reference, so the locals above
    // must outlive RunGame.
    ScriptedDevice* device = DUZ_NEW ScriptedDevice([&](int turn) {
        Application* app = Application::GetInstance();
        switch (turn)
        {
        case 1:
            // Six by this point: the language query, then CIN_Init, CIN_LoadCIN, CIN_Play,
            // CIN_Stop and CIN_DeInit.
            callsAtFirstTurn = pdk::state().calls.size();
            resizingWindowLast = app->getEngineReceivers().back() == ResizingWindow::inst();
            app->RegisterForUpdate(&frames);
            return true;
        case 2:
            return true;
        case 3:
            // The focus goes, as the device's pump reports it.
            app->Pause();
            return true;
        case 4:
            return true;
        default:
            return false; // the window is closed while paused
        }
    });
    g_movieJournal.clear();

    EXPECT_EQ(RunGame(device), 0);

    // The language was asked for and the movie played (clearing the
    // screen) before the first turn.
    EXPECT_EQ(callsAtFirstTurn, 6u);
    EXPECT_TRUE(resizingWindowLast);
    // Each frame draws the splash screen the start-up opened on.
    EXPECT_EQ(g_movieJournal, (Strings{"clear", "wait", "run", "frame", "clear 3", "run", "frame", "clear 3", "run",
                                       "sleep 1", "run", "sleep 1", "run", "device destroyed"}));
    // The singleton can still be asked for after the run, but its device and event manager are
    // gone. The pause flag is still set, so quitting did not go through a resume.
    Application* app = Application::GetInstance();
    EXPECT_EQ(app->getDevice(), nullptr);
    EXPECT_EQ(app->getEventManager(), nullptr);
    EXPECT_TRUE(app->IsPaused());
    EXPECT_EQ(FileManager::s_mgr, nullptr);
}

TEST_F(EntryTest, TheProgramNamesItsResourceFolderAndEndsWithAnErrorWithoutAWindow)
{
    const char* program = std::getenv("ROOKMERE_PROGRAM");
    if (!program || !*program)
        GTEST_SKIP() << "ROOKMERE_PROGRAM names the built program (CTest sets it)";
    // SDL's dummy video gives no X11 window to make the GL ES context on.
    const std::string command =
        std::string("env -u DISPLAY SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '") + program + "' 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string said;
    char buffer[512];
    size_t n;
    // Reads to the end of the output before pclose, so the program is not cut off while still
    // writing.
    while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        said.append(buffer, n);
    const int status = pclose(pipe);
    // Tells an ordinary exit from death by a signal; WEXITSTATUS means something only after an
    // ordinary exit.
    ASSERT_TRUE(WIFEXITED(status)) << said;
    EXPECT_EQ(WEXITSTATUS(status), 1) << said;
    // canonical resolves links and relative parts, so the text can match the absolute folder the
    // program reports. parent_path drops the trailing slash, so it is added back.
    const std::string folder = std::filesystem::canonical(program).parent_path().string() + "/";
    EXPECT_NE(said.find("could not open the window with an OpenGL ES context (resources in " + folder + ")\n"),
              std::string::npos)
        << said;
}
