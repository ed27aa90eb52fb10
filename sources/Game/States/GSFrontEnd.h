// The game states before the city: the splash screen the application opens
// on, the main menu, and two states nothing enters in this program, the
// movie player and the logo. The menus themselves are screens of the menu
// movie; these states open and close them, set their fixed texts, start and
// stop the menu music and decide when to move on. The road: start-up →
// GSSplash → (a tap) → GSMainMenu → (New game or Continue in the menus) →
// GSLoading → the in-game state; the map screen's quit comes back to
// GSMainMenu.
#pragma once

#include "Core/IMoviePlayer.h"
#include "States/GSLoading.h"
#include "States/StateBase.h"

#include <string>

class ASprite;

//! The splash: the copyright and a blinking "touch the screen" over the
//! menus' "Splash" screen, the menu music on; a tap goes on to the main
//! menu. A tap held from before it does not count.
class GSSplash : public StateBase
{
public:
    enum
    {
        TEXT_COPYRIGHT = 20482,
        TEXT_TOUCH_SCREEN = 20481,
        //! The prompt shows while this bit of the engine's real time is set.
        PROMPT_BLINK_BIT = 512
    };

    //! The saved game read, the touches forgotten, the "Splash" screen.
    void ctor(const StateMachine*) override;
    //! The touches forgotten, the texts emptied, the screen closed.
    void dtor(const StateMachine*) override;
    void update(StateMachine* machine) override;

private:
    //! The touch screen's count of ended touches on entry: one more is a
    //! tap, however quickly it was let go.
    unsigned m_endedOnEntry = 0;
};

//! The main menu: the menus' "MainMenu" screen with the menu music on; the
//! menus leave it for the loading state.
class GSMainMenu : public StateBase
{
public:
    //! The touches forgotten, the saved game read, the screen opened, the
    //! music on.
    void ctor(const StateMachine*) override;
    //! Every menu closed and the music off.
    void dtor(const StateMachine*) override;
    //! The menus' animations back on (the quit from the map turned them off).
    void update(StateMachine*) override;
};

//! A movie until a tap, then the splash. Nothing in this program enters it.
class GSMoviePlayer : public StateBase
{
public:
    //! Keeps the name and takes the application's movie player; when both
    //! are there the movie starts.
    void setMovie(const char* name);
    //! Stays while a movie plays and the screen is not touched; else the
    //! splash.
    void update(StateMachine* machine) override;
    //! The movie stopped, name and player forgotten.
    void dtor(const StateMachine*) override;

    //! The movie's name; null before setMovie.
    const char* getMovie() const { return m_hasMovie ? m_movie.c_str() : nullptr; }
    IMoviePlayer* getPlayer() const { return m_player; }

private:
    bool hasMovie() const { return m_hasMovie && m_player; }

    // A copy: the caller's name may live in a buffer it reuses.
    std::string m_movie;
    bool m_hasMovie = false;
    IMoviePlayer* m_player = nullptr;
};

//! Loads the logo bank "drugs.bsprite" and shows nothing; it never leaves
//! by itself. Nothing in this program enters it.
class GSVantorelLogo : public StateBase
{
public:
    GSVantorelLogo() = default;
    ~GSVantorelLogo() override;
    GSVantorelLogo(const GSVantorelLogo&) = delete;
    GSVantorelLogo& operator=(const GSVantorelLogo&) = delete;

    void ctor(const StateMachine*) override;
    void dtor(const StateMachine*) override;

    const ASprite* getLogoBank() const { return m_logo; }

private:
    ASprite* m_logo = nullptr;
};
