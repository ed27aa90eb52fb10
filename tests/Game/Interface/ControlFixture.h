// The control handlers' bench: the player with cars (the world folder's
// fixture: its physics world, its walls, its test clock and the
// application's event manager), the HUD manager without a bank, the control
// manager made over them, and helpers that raise the widgets' and the
// keyboard's events as the widgets and the desktop raise them.
#pragma once


#include "../World/PlayerVehicleFixture.h"

#include "Core/Events.h"
#include "Gameplay/Race.h"
#include "Gameplay/WeaponManager.h"
#include "Interface/CControlManager.h"
#include "Interface/CDrivingControlHandler.h"
#include "Interface/CHudManager.h"
#include "Interface/COnFootControlHandler.h"
#include "Interface/CameraManager.h"
#include "Interface/ContextHuds.h"
#include "Interface/SniperControlHandler.h"
#include "States/MenuManager.h"
#include "States/StateMachine.h"

#include <algorithm>
#include <vector>

namespace controltest
{

using namespace playervehicletest;

//! The player whose clip a test decides.
class ControlPlayer : public PlayerTest
{
public:
    explicit ControlPlayer(phys::World* world) : PlayerTest(world) {}
    void forceClip(int clip) { m_currentAnim = clip; }
};

//! The events of one id as they arrive.
class ButtonLog : public ::IEventReceiver
{
public:
    bool onEvent(const IEvent* event, const EventManager*) override
    {
        if (event->getEventID() == EVENT_VIRTUAL_BUTTON)
        {
            const auto* b = static_cast<const EvVirtualButton*>(event);
            States.push_back(b->state);
            Types.push_back(b->buttonType);
        }
        return false;
    }
    std::vector<int> States;
    std::vector<int> Types;
};

class ControlsTest : public PlayerVehicleTest
{
protected:
    void SetUp() override
    {
        PlayerVehicleTest::SetUp();
        CControlManager::s_sniperTutorial = false;
        CControlManager::s_cameraTutorial = false;
        CControlManager::s_developerKeys = true;
        SniperControlHandler::resetKeyboardFov();
        ScriptManager::getInstance()->setTutorialsEnabled(true);
        CameraManager::clean();
        Hud = new CHudManager();
        CHudManager::setInstance(Hud);
        Controls = new CControlManager();
        CControlManager::setInstance(Controls);
        Events->refresh();
    }
    void TearDown() override
    {
        StateMachine::resetInstance();
        delete Controls;
        CControlManager::setInstance(nullptr);
        delete Hud;
        CHudManager::setInstance(nullptr);
        Events->refresh();
        CameraManager::clean();
        ScriptManager::getInstance()->forceCinematicState(ScriptManager::Gameplay);
        ScriptManager::tearDown();
        ZA3DAdavi::resetOrientation();
        CControlManager::s_developerKeys = true;
        PlayerVehicleTest::TearDown();
    }

    //! The player in the city context at p, its weapon index chosen.
    ControlPlayer* walker(const vector3df& p = vector3df(0, 0, 0), int weapon = 0)
    {
        auto* pl = keep(new ControlPlayer(PhysicAttributes::s_world));
        pl->switchContext(PlayerTest::CONTEXT_CITY, false);
        pl->SetPosition(p);
        WeaponManager::getInstance()->setPlayer(pl);
        hold(weapon);
        animateScene();
        return pl;
    }
    static void hold(int weapon) { WeaponManager::getInstance()->setCurrentIndex(weapon, 0); }

    //! The ids (0-24) the receiver is attached to after a refresh.
    std::vector<int> attachedIds(::IEventReceiver* r)
    {
        Events->refresh();
        std::vector<int> out;
        for (int id = 0; id <= EVENT_WANTED_ESCAPED; ++id)
        {
            const std::vector<::IEventReceiver*> list = Events->getReceivers(id);
            if (std::find(list.begin(), list.end(), r) != list.end())
                out.push_back(id);
        }
        return out;
    }
    //! How many of the three handlers receive the buttons.
    int handlersOnButtons()
    {
        Events->refresh();
        int n = 0;
        for (::IEventReceiver* r : Events->getReceivers(EVENT_VIRTUAL_BUTTON))
            n += r == Controls->getOnFoot() || r == Controls->getDriving() || r == Controls->getSniper();
        return n;
    }

    void button(int state, int type)
    {
        Events->refresh();
        Events->raise(EvVirtualButton(state, type));
    }
    void key(int code, bool pressed = true)
    {
        Events->refresh();
        Events->raise(EvKeyboard(code, code, pressed, false, false));
    }
    //! Seated at the wheel of v through the control manager.
    void takeWheel(PlayerTest* p, Vehicle* v)
    {
        p->setNearVehicle(v);
        Controls->enterCar(true);
        p->setCharacterFlags(p->getCharacterFlags() | Character::IN_VEHICLE);
        v->setDriver(p);
        Events->refresh();
    }

    const std::vector<int> kOnFootIds{EVENT_KEYBOARD, EVENT_STICK_MOVE, EVENT_STICK_RELEASED, EVENT_VIRTUAL_BUTTON};
    const std::vector<int> kDrivingIds{EVENT_KEYBOARD,           EVENT_ACCELERATION,   EVENT_LEFT_RIGHT_STICK_MOVE,
                                       EVENT_UP_DOWN_STICK_MOVE, EVENT_VIRTUAL_BUTTON, EVENT_WHEEL_TURN};

    CHudManager* Hud = nullptr;
    CControlManager* Controls = nullptr;
};

} // namespace controltest
