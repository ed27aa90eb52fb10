/*
 * Imitates a movie library with flags in the shared pdk::State, where every call is also recorded.
 * Loading needs a prior CIN_Init, and playing or pausing needs a loaded movie; otherwise they
 * return CIN_ERROR. The end of a movie reaches the caller as an SDL user event.
 */
#include "cin.h"
#include "pdk_state.h"

#include <SDL/SDL.h>

#include <cstring>
#include <string>

namespace pdk
{
void record(const std::string& call);
}

namespace
{
// Posts the end-of-movie event the caller's event loop waits for.
void postMovieEnd()
{
    SDL_Event ev;
    std::memset(&ev, 0, sizeof(ev));
    ev.type = SDL_USEREVENT;
    ev.user.code = CIN_EVENT_MOVIE_END;
    SDL_PushEvent(&ev);
}
} // namespace

extern "C" CIN_Err CIN_Init(void)
{
    pdk::State& s = pdk::state();
    // Recorded before the failure test, so refused calls show up in the list too.
    pdk::record("CIN_Init()");
    if (s.failCinemaInit)
        return CIN_ERROR;
    s.cinemaInitialised = true;
    return CIN_NOERROR;
}

extern "C" CIN_Err CIN_LoadCIN(const char* url)
{
    pdk::State& s = pdk::state();
    pdk::record(std::string("CIN_LoadCIN(") + (url ? url : "(null)") + ")");
    // The null test must come before strncmp. A refused load leaves an earlier movie loaded.
    if (!s.cinemaInitialised || !url || std::strncmp(url, "file://", 7) != 0 || s.failMovieLoad)
        return CIN_ERROR;
    s.movieUrl = url;
    s.movieLoaded = true;
    return CIN_NOERROR;
}

extern "C" CIN_Err CIN_Play(void)
{
    pdk::State& s = pdk::state();
    pdk::record("CIN_Play()");
    if (!s.movieLoaded)
        return CIN_ERROR;
    // Taken before the flag is set, so that resuming after a pause posts no second end event. The
    // flag stays set after that event until CIN_Stop or CIN_DeInit.
    const bool starting = !s.moviePlaying;
    s.moviePlaying = true;
    s.moviePaused = false;
    // The desktop has no movie to show: it ends as soon as it starts.
    if (starting && !s.holdMovieEnd)
        postMovieEnd();
    return CIN_NOERROR;
}

extern "C" CIN_Err CIN_Pause(void)
{
    pdk::State& s = pdk::state();
    pdk::record("CIN_Pause()");
    if (!s.movieLoaded)
        return CIN_ERROR;
    s.moviePaused = true;
    return CIN_NOERROR;
}

extern "C" CIN_Err CIN_Stop(void)
{
    pdk::State& s = pdk::state();
    pdk::record("CIN_Stop()");
    // The movie stays loaded, so the next CIN_Play counts as a new start.
    s.moviePlaying = false;
    s.moviePaused = false;
    return CIN_NOERROR;
}

extern "C" CIN_Err CIN_DeInit(void)
{
    pdk::State& s = pdk::state();
    pdk::record("CIN_DeInit()");
    // The test switches are left as they are; pdk::reset clears them.
    s.cinemaInitialised = false;
    s.movieLoaded = false;
    s.moviePlaying = false;
    s.moviePaused = false;
    s.movieUrl.clear();
    return CIN_NOERROR;
}
