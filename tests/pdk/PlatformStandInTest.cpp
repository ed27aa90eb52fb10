/*
 * Calls the C functions of the PDL and CIN libraries and checks both their return codes and what
 * they record in the shared state read through pdk::state(). The fixture resets that state and
 * saves three locale variables before each test, then restores the variables, so a test may change
 * them freely. Movie calls run in the order init, load, play, pause, stop, deinit, and the movie's
 * end arrives as an SDL user event.
 */
#include "cin.h"
#include "pdk_state.h"
#include "pdl.h"

#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{

class PlatformStandIn : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pdk::reset();
        pdk::setEcho(false);
        saveEnv("LC_ALL");
        saveEnv("LC_MESSAGES");
        saveEnv("LANG");
    }
    void TearDown() override
    {
        for (auto& [name, value] : saved_)
        {
            // A variable that was unset must be removed again; writing back "" would leave it
            // present but empty.
            if (value.first)
                setenv(name.c_str(), value.second.c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        pdk::setEcho(true);
    }
    void saveEnv(const char* name)
    {
        const char* v = std::getenv(name);
        // The value is copied into a string because a later setenv may invalidate the pointer
        // getenv returned.
        saved_.push_back({name, {v != nullptr, v ? v : ""}});
    }
    // Name, then whether it was set, then its value; the flag tells unset from empty, as both
    // store "".
    std::vector<std::pair<std::string, std::pair<bool, std::string>>> saved_;
};

TEST_F(PlatformStandIn, LanguageFollowsLocaleVariablesInOrder)
{
    struct Case
    {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* expected;
    };
    // The first non-empty variable wins: row three skips two empty ones and takes "it" from it_IT.
    const Case cases[] = {
        {"de_DE.UTF-8", "fr_FR", "es_ES", "de"},
        {nullptr, "fr_FR.UTF-8", "es_ES", "fr"},
        {"", "", "it_IT", "it"},
        {nullptr, nullptr, "C", "en"},
        {nullptr, nullptr, "POSIX", "en"},
        {nullptr, nullptr, nullptr, "en"},
        {"ES", nullptr, nullptr, "es"},
    };
    for (const Case& c : cases)
    {
        auto set = [](const char* name, const char* v) {
            if (v)
                setenv(name, v, 1);
            else
                unsetenv(name);
        };
        set("LC_ALL", c.lcAll);
        set("LC_MESSAGES", c.lcMessages);
        set("LANG", c.lang);
        // Zeroed for each row, so an earlier answer cannot pass for this one.
        char buf[255] = {};
        EXPECT_EQ(PDL_NOERROR, PDL_GetLanguage(buf, sizeof(buf)));
        EXPECT_STREQ(c.expected, buf);
    }
}

TEST_F(PlatformStandIn, LanguageHonoursSmallBuffers)
{
    setenv("LC_ALL", "de_DE", 1);
    // Filled with x so that the terminator must come from the call: "de" is cut to "d" plus a
    // null.
    char buf[2] = {'x', 'x'};
    EXPECT_EQ(PDL_NOERROR, PDL_GetLanguage(buf, sizeof(buf)));
    EXPECT_STREQ("d", buf);
    EXPECT_EQ(PDL_INVALIDINPUT, PDL_GetLanguage(buf, 0));
    EXPECT_EQ(PDL_INVALIDINPUT, PDL_GetLanguage(nullptr, 10));
}

TEST_F(PlatformStandIn, SettingsAreRememberedInCallOrder)
{
    PDL_SetOrientation(3);
    PDL_ScreenTimeoutEnable(0);
    PDL_NotifyMusicPlaying(1);
    PDL_BannerMessagesEnable(1);
    const pdk::State& s = pdk::state();
    EXPECT_EQ(3, s.orientation);
    EXPECT_EQ(0, s.screenTimeoutEnabled);
    EXPECT_EQ(1, s.bannerMessagesEnabled);
    EXPECT_EQ(1, s.musicPlayingNotices);
    const std::vector<std::string> expected = {"PDL_SetOrientation(3)", "PDL_ScreenTimeoutEnable(0)",
                                               "PDL_NotifyMusicPlaying(1)", "PDL_BannerMessagesEnable(1)"};
    EXPECT_EQ(expected, s.calls);
    pdk::reset();
    EXPECT_EQ(-1, pdk::state().orientation);
    EXPECT_TRUE(pdk::state().calls.empty());
}

TEST_F(PlatformStandIn, MoviePostsItsEndEventWhenPlayed)
{
    // The event queue lives with the video subsystem; no window is needed.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(0, SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE));
    ASSERT_EQ(CIN_ERROR, CIN_LoadCIN("file:///res/trailer.m4v")) << "load before init must fail";
    ASSERT_EQ(CIN_NOERROR, CIN_Init());
    EXPECT_EQ(CIN_ERROR, CIN_LoadCIN("/res/trailer.m4v")) << "only file:// URLs";
    ASSERT_EQ(CIN_NOERROR, CIN_LoadCIN("file:///res/trailer.m4v"));
    ASSERT_EQ(CIN_NOERROR, CIN_Play());

    SDL_Event ev;
    bool ended = false;
    // Polling does not wait, so the end event must already be queued when CIN_Play returns.
    while (SDL_PollEvent(&ev))
        if (ev.type == SDL_USEREVENT && ev.user.code == CIN_EVENT_MOVIE_END)
            ended = true;
    EXPECT_TRUE(ended);
    // The end event alone does not clear the playing flag.
    EXPECT_TRUE(pdk::state().moviePlaying);
    EXPECT_EQ(CIN_NOERROR, CIN_Pause());
    EXPECT_TRUE(pdk::state().moviePaused);
    EXPECT_EQ(CIN_NOERROR, CIN_Stop());
    EXPECT_EQ(CIN_NOERROR, CIN_DeInit());
    EXPECT_FALSE(pdk::state().movieLoaded);
    SDL_Quit();
}

TEST_F(PlatformStandIn, MovieFailuresCanBeForced)
{
    pdk::state().failCinemaInit = true;
    EXPECT_EQ(CIN_ERROR, CIN_Init());
    pdk::state().failCinemaInit = false;
    pdk::state().failMovieLoad = true;
    EXPECT_EQ(CIN_NOERROR, CIN_Init());
    // The URL is well formed and init succeeded, so only the forced flag accounts for this error.
    EXPECT_EQ(CIN_ERROR, CIN_LoadCIN("file:///x.m4v"));
    CIN_DeInit();
}

} // namespace
