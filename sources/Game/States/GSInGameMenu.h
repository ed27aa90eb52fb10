// The pause menu over the city: 150 ms of fade to black, then the in-game
// "Map" screen with the 3D scene and the HUD off, and once the player has
// closed it 350 ms of fade back (none after skipFadeIn). The scripts, the
// HUD and the camera's touch look stay frozen throughout.
#pragma once

#include "States/StateBase.h"

class GSInGameMenu : public StateBase
{
public:
    enum Phase
    {
        PHASE_FADE_OUT = 0,
        PHASE_MENU = 1,
        PHASE_FADE_IN = 2
    };
    enum
    {
        FADE_OUT_MS = 150,
        FADE_IN_MS = 350
    };

    void ctor(const StateMachine* machine) override;
    void dtor(const StateMachine* machine) override;
    void update(StateMachine* machine) override;
    void draw2d(const StateMachine* machine) override;

    //! The next return from the pause menu skips its fade back (the menus
    //! call it before leaving for another screen).
    static void skipFadeIn() { s_skipFadeIn = true; }
    static bool s_skipFadeIn;

    int getPhase() const { return m_phase; }
    int getTimer() const { return m_timer; }
    int getDuration() const { return m_duration; }
    int getEntryDepth() const { return m_entryDepth; }

private:
    int m_phase = PHASE_FADE_OUT;
    int m_timer = 0;
    int m_duration = 0;
    int m_entryDepth = 0;
};
