// What plays a movie inside the game (the movie state's player): it starts a
// named movie of the resource folder and stops it. Nothing on this platform
// makes one; the application's stays null.
#pragma once

class IMoviePlayer
{
public:
    virtual ~IMoviePlayer() {}
    virtual void play(const char* name) = 0;
    virtual void stop() = 0;
};
