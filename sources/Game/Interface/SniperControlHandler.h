// The controls while the player looks through the sniper rifle's scope or
// the photo camera's viewfinder: aiming is the first-person camera's (it
// reads the touch screen itself); this handler fires or takes the photo
// with the attack button and leaves the view with the exit button. A
// keyboard, where one delivers key events, also fires (F), aims (W, A, S, D
// or the arrows) and zooms (E and Q); its developer bindings switch cameras
// and hide the player.
#pragma once

#include "Interface/IControlHandler.h"

#include <cstdint>

class CControlManager;

class SniperControlHandler : public IControlHandler
{
public:
    explicit SniperControlHandler(CControlManager* manager);
    ~SniperControlHandler() override;

    void init();
    //! Attaches to events 7, 8, 13 and 0 (the stick's do nothing).
    void activate() override;
    void deactivate() override;
    void releaseKeyboardKeys() override {}
    bool onEvent(const IEvent* event, const EventManager* manager) override;

    void handleStickMove() {}
    void handleStickReleased() {}
    void handleAttackPressed();
    void handleAttackHeld();
    void handleAttackReleased();
    void handleExitSightReleased();

    int getAttackState() const { return m_attackState; }
    //! The field of view the keyboard's zoom steps (50 at start).
    static int getKeyboardFov() { return s_fov; }
    static void resetKeyboardFov() { s_fov = 50; }

private:
    void onKeyboardEvent(const IEvent* event);

    CControlManager* m_manager;
    std::int32_t m_attackState = 0;

    static int s_fov;
};
