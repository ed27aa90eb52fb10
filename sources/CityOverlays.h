// The states the city frame pushes over the city until the control handlers
// push them: a tap on the minimap (its button released) opens the pause
// menu. A death opens the failure screen (the script manager's failure
// detection pushes it), whose tap after a second wakes the player at the
// nearest respawn point; the steps are reported. While the menus run and no
// "Map" screen is registered, a stand-in "Map" opens and a tap closes it.
//
// Scripted for screenshots and headless runs (the pause menu's own run is
// tools/playthrough/pause.play): ROOKMERE_DIE=1 kills the player two seconds in (the screenshot waits for
// the failure screen's tint), ROOKMERE_DIE=2 also taps 1.5 s into the
// failure screen.
#pragma once

#include "Core/IEvent.h"

class PlayerTest;
class StateBase;
class StateMachine;

class CityOverlays : public ::IEventReceiver
{
public:
    //! Listens to the HUD's buttons on the application's event manager.
    CityOverlays();
    ~CityOverlays() override;
    CityOverlays(const CityOverlays&) = delete;
    CityOverlays& operator=(const CityOverlays&) = delete;

    bool onEvent(const IEvent* event, const EventManager* manager) override;
    //! Before the machine's frame: pushes what the frame asks for while the
    //! city's own state (city) is on top; reports the player woken.
    void step(StateMachine& machine, const StateBase* city, PlayerTest* player, unsigned sinceStartMs);
    //! Whether a screenshot should wait for the failure screen (at most
    //! 900 frames).
    bool holdsScreenshot(unsigned frames) const;

private:
    //! A scripted tap: down now, up on the next step.
    void tap(short x, short y);

    bool m_menuTapped = false;
    int m_die = 0;
    int m_tapStage = 0;
    bool m_tapUp = false;
    short m_tapX = 0, m_tapY = 0;
    unsigned m_failureSince = 0;
    unsigned m_now = 0;
    int m_menuPhase = -1;
    bool m_standIn = false;
    bool m_failing = false;
    bool m_killed = false;
};
