// The controls of the walking player: the stick walks and runs him, the
// attack button shoots, punches and chains combos (or raises the scope of
// the sniper rifle or the photo camera), the other buttons lock onto a
// target, take the car at hand, enter the shop at hand, switch weapons and
// open the in-game menu. A keyboard, where one delivers key events, walks
// (W, A, S, D or the arrows) and fires (F); the developer bindings
// (CControlManager::s_developerKeys) spawn and steer a test car, give cash
// and achievements, tune clips, planes and health.
#pragma once

#include "Interface/IControlHandler.h"

#include <cstdint>

class CControlManager;
class EvStickMove;
class LevelObject;
class Path;
class Vehicle;

class COnFootControlHandler : public IControlHandler
{
public:
    explicit COnFootControlHandler(CControlManager* manager);
    ~COnFootControlHandler() override;

    void init();
    //! Attaches to events 7, 8, 13 and 0.
    void activate() override;
    void deactivate() override;
    //! The player's four keyboard direction flags cleared.
    void releaseKeyboardKeys() override;
    bool onEvent(const IEvent* event, const EventManager* manager) override;

    void handleStickMove(const EvStickMove* event);
    void handleStickReleased(bool fast);
    void handleAttackPressed();
    void handleAttackHeld();
    void handleAttackReleased();
    void handleLockPressed();
    void handleEnterCarPressed();
    void handleEnterShopPressed();
    void handleWeaponSwitched();
    void onKeyboardEvent(const IEvent* event);

    bool isStickEnabled() const { return m_stickEnabled; }
    void setStickEnabled(bool on) { m_stickEnabled = on; }
    bool isMoving() const { return m_moving; }
    int getAttackState() const { return m_attackState; }

    //! The keyboard's test car (null when none was chosen or it left the
    //! world).
    Vehicle* getTestCar() const { return m_car; }
    //! An object leaving the world: the test car and the path stepper
    //! forget it.
    void forgetObject(const LevelObject* object);
    //! Everything of the world forgotten (the city's unload).
    void forgetWorldObjects();

private:
    //! The test car's path stepper (key 76).
    void stepAlongPath();

    CControlManager* m_manager;
    bool m_stickEnabled = true;
    bool m_moving = false;
    std::int32_t m_attackState = 0;

    // The keyboard's developer state: a test car, and the vehicle, next
    // waypoint and path the path stepper keeps from its first press.
    Vehicle* m_car = nullptr;
    Vehicle* m_stepVehicle = nullptr;
    const Path* m_stepPath = nullptr;
    int m_stepNext = 0;
    bool m_stepStarted = false;
};
