// The states the city frame pushes over the city until the control handlers
// push them: a tap on the minimap (its button released) opens the pause
// menu. A death opens the failure screen (the script manager's failure
// detection pushes it), whose tap after a second wakes the player at the
// nearest respawn point; the steps are reported. While the menus run and no
// "Map" screen is registered, a stand-in "Map" opens and a tap closes it.
// (The pause menu's own run is tools/playthrough/pause.play.)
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
    void step(StateMachine& machine, const StateBase* city, PlayerTest* player);

private:
    bool m_menuTapped = false;
    int m_menuPhase = -1;
    bool m_standIn = false;
    bool m_failing = false;
};
