#include "CityOverlays.h"

#include "Core/Application.h"
#include "Core/EventManager.h"
#include "Core/Events.h"
#include "Core/TouchScreenWin32.h"
#include "Interface/CHudManager.h"
#include "Interface/MiniMap.h"
#include "States/GSFailure.h"
#include "States/GSInGameMenu.h"
#include "States/MenuManager.h"
#include "States/MenuState.h"
#include "States/StateMachine.h"
#include "World/PlayerTest.h"

#include <cstdio>

namespace
{

// The in-game map screen stands in until the menus build it: it shows
// nothing of its own; the frame closes it on a tap.
class CityMapStandIn : public MenuState
{
public:
    CityMapStandIn() : MenuState("Map") {}
};

} // namespace

CityOverlays::CityOverlays()
{
    if (EventManager* events = Application::GetInstance()->getEventManager())
        events->attach(EVENT_VIRTUAL_BUTTON, this);
    MenuManager* menus = MenuManager::getInstance();
    // With a "Map" state already registered m_standIn stays false, and step leaves that screen's
    // taps alone.
    if (menus->getMenuFX() && !menus->getState("Map"))
    {
        menus->getMenuFX()->RegisterState(new CityMapStandIn(), "dummy");
        m_standIn = true;
    }
}

CityOverlays::~CityOverlays()
{
    if (EventManager* events = Application::GetInstance()->getEventManager())
        events->detach(EVENT_VIRTUAL_BUTTON, this);
}

bool CityOverlays::onEvent(const IEvent* event, const EventManager*)
{
    // The cast relies on the constructor attaching this receiver for EVENT_VIRTUAL_BUTTON alone.
    const auto* button = static_cast<const EvVirtualButton*>(event);
    if (button->buttonType == EvVButton::ButtonType::BT_MENU && button->state == EvVirtualButton::VB_RELEASED)
        m_menuTapped = true;
    return false;
}

void CityOverlays::step(StateMachine& machine, const StateBase* city, PlayerTest* player)
{
    // A tap closes the stand-in map screen.
    MenuManager* menus = MenuManager::getInstance();
    if (m_standIn && menus->isCurrentState("Map"))
    {
        Application* app = Application::GetInstance();
        TouchScreenWin32* touches = app->getTouchScreen();
        int w = 0, h = 0;
        app->GetScreenDimensions(w, h);
        if (touches && touches->isRegionPressed(duz::core::rect<float>(0, 0, float(w), float(h))))
        {
            touches->clear();
            std::fputs("rookmere: a tap closes the map screen\n", stderr);
            menus->pop(false);
        }
    }
    const bool cityOnTop = machine.getTopState() == city;
    // Each step of the pause menu, printed.
    if (auto* menu = dynamic_cast<const GSInGameMenu*>(machine.getTopState()))
    {
        // A remembered -1 means no pause menu was seen, so phase 0 of a new menu differs and
        // prints too. The phase indexes kPhases and must stay within 0 to 2.
        if (menu->getPhase() != m_menuPhase)
        {
            static const char* const kPhases[] = {"fades to black", "shows the map screen", "fades back"};
            std::fprintf(stderr, "rookmere: the pause menu %s\n", kPhases[menu->getPhase()]);
        }
        m_menuPhase = menu->getPhase();
    }
    else if (m_menuPhase >= 0)
    {
        m_menuPhase = -1;
        std::fputs("rookmere: the pause menu closed\n", stderr);
    }
    // The script manager's failure detection pushed the failure screen.
    if (!m_failing && dynamic_cast<const GSFailure*>(machine.getTopState()))
    {
        m_failing = true;
        std::fputs("rookmere: the player died: the failure screen\n", stderr);
    }
    if (m_failing && cityOnTop)
    {
        // The failure screen is gone; the script manager starts what
        // failed over at its next frame.
        m_failing = false;
        // Without a player the failure still ends; only the report is left out.
        if (player)
            std::fprintf(stderr, "rookmere: the player wakes at %.0f, %.0f, %.0f\n", player->GetPosition().X,
                         player->GetPosition().Y, player->GetPosition().Z);
    }
    if (!cityOnTop)
    {
        // A tap made under another state is dropped; kept, it would open the pause menu once the
        // city came back on top.
        m_menuTapped = false;
        return;
    }
    if (m_menuTapped)
    {
        // Several releases between two steps leave one flag, so they open one menu.
        m_menuTapped = false;
        std::fputs("rookmere: the minimap opens the pause menu\n", stderr);
        machine.pushState<GSInGameMenu>();
    }
}
