// What the platform stand-in remembers of the calls made to it, so tests and
// logs can see what the program asked of the platform.
#pragma once

#include <string>
#include <vector>

namespace pdk
{

struct State
{
    int orientation = -1;          // -1: never set
    int screenTimeoutEnabled = -1; // -1: never set, else 0 or 1
    int bannerMessagesEnabled = -1;
    int musicPlayingNotices = 0;   // number of PDL_NotifyMusicPlaying calls
    int lastMusicPlaying = -1;

    bool cinemaInitialised = false;
    bool movieLoaded = false;
    bool moviePlaying = false;
    bool moviePaused = false;
    std::string movieUrl;
    // Test switches: make CIN_Init or CIN_LoadCIN fail.
    bool failCinemaInit = false;
    bool failMovieLoad = false;
    // Test switch: a movie starting posts no end event (the test sends it).
    bool holdMovieEnd = false;

    // Every call in order, e.g. "PDL_SetOrientation(3)".
    std::vector<std::string> calls;
};

// The process-wide state of the stand-in.
State& state();
// Forgets every call and setting; used by test fixtures.
void reset();
// When true (the default) each call is also written to standard error.
void setEcho(bool echo);

} // namespace pdk
