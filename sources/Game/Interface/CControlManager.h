// The player's controls: the touch widgets raise events and exactly one
// control handler, the active one (on foot, driving or sniping), is attached
// to them and turns them into the player's actions. The manager owns the
// three handlers, switches the active one when the player gets into or out
// of a vehicle or raises or lowers the scope (with the HUD, the minimap and
// the camera), locks every control while scripts, cut-scenes or the car
// sequences need them, and keeps the timers that shape attacks and the
// on-foot combat stance.
//
// The application makes one at start-up and keeps it; getInstance() hands it
// out (null before then). Times are the engine timer's real time in ms.
#pragma once

#include "Core/IEvent.h"

#include <cstdint>

class COnFootControlHandler;
class CDrivingControlHandler;
class EventManager;
class IControlHandler;
class LevelObject;
class PlayerTest;
class SniperControlHandler;
class ZA3DAdavi;

class CControlManager : public ::IEventReceiver
{
public:
    static CControlManager* getInstance() { return s_instance; }
    //! The application's one manager (a test's own). The application
    //! deletes the one handed out at quit; a deleted manager clears it.
    static void setInstance(CControlManager* manager) { s_instance = manager; }

    //! The tutorials of the sniper rifle and of the photo camera were shown
    //! (once per run; the saved game keeps them).
    static bool s_sniperTutorial;
    static bool s_cameraTutorial;
    //! The keyboard's developer bindings (cash, achievements, spawning and
    //! destroying cars, health, clip and camera tuning) answer only when set;
    //! the playing keys (directions, fire, zoom) always do. On in debug
    //! builds, off in release builds.
    static bool s_developerKeys;

    //! The three handlers made and reset; the on-foot one active. Listens
    //! for objects leaving the world for its whole life.
    CControlManager();
    //! Deletes the handlers (they detach themselves).
    ~CControlManager() override;
    CControlManager(const CControlManager&) = delete;
    CControlManager& operator=(const CControlManager&) = delete;

    //! The handlers reset, the on-foot one active (a city is loaded).
    void init();
    //! The on-foot or driving handler lets go of its keys; then locked.
    void lock();
    //! The on-foot stick is given back; unlocked.
    void unlock();
    bool isLocked() const { return m_locked; }

    //! The player starts driving; with a vehicle the radio, HUD, minimap
    //! and (moveCamera) camera follow it and the driving handler takes
    //! over. Without one the on-foot handler stays in control.
    void enterCar(bool moveCamera);
    void exitCar(bool moveCamera);
    void enterSniping(bool moveCamera);
    //! Only while the sniper handler is active.
    void exitSniping(bool moveCamera);
    void enterCombat();
    void exitCombat();
    //! Per frame, from the player's update: leaving the scope when the
    //! player dies, the combat stance's end, the stick given back, combos.
    void update();
    void setCameraProxy(ZA3DAdavi* proxy) { m_cameraProxy = proxy; }

    //! The world is going (the city's unload): the handlers forget every
    //! object of it they hold.
    void forgetWorldObjects();
    //! An object leaving the world (EvNPCDespawn, a vehicle's destructor):
    //! the handlers forget it.
    void forgetObject(const LevelObject* object);
    //! Objects leaving the world (EvNPCDespawn) are forgotten.
    bool onEvent(const IEvent* event, const EventManager* manager) override;

    //! The in-game menu asked for by a menu button: sounds pause and the
    //! request is counted; pushing the menu's state waits for that state.
    void requestInGameMenu();
    int getInGameMenuRequests() const { return m_inGameMenuRequests; }

    IControlHandler* getActive() const { return m_active; }
    COnFootControlHandler* getOnFoot() const { return m_onFoot; }
    CDrivingControlHandler* getDriving() const { return m_driving; }
    SniperControlHandler* getSniper() const { return m_sniper; }
    ZA3DAdavi* getCameraProxy() const { return m_cameraProxy; }

    // The attack timers; the handlers write them.
    std::uint32_t m_lastAttackTime = 0;
    std::uint32_t m_releaseTime = 0;
    std::uint32_t m_pressReference = 0;
    std::uint32_t m_lastMeleeRelease = 0;
    std::int32_t m_comboState = 0;
    bool m_comboStarted = false;
    bool m_quickRepress = false;
    bool m_heldLong = false;

    // ---- what the handlers share ----
    //! The engine timer's real time (ms).
    static std::uint32_t now();
    //! The application's event manager; null without one.
    static EventManager* events();
    //! The player; null before the world exists.
    static PlayerTest* player();
    //! The current weapon's type, 0 (bare hands) without one.
    static int weaponType();
    //! The skip button's release while the controls are silenced: sound
    //! 187, the cut-scene skipped, the screen press forgotten. True when the
    //! event was that release.
    static bool answerSkip(const IEvent* event);

private:
    //! Deactivates the active handler and makes handler the active one.
    void switchTo(IControlHandler* handler);

    static CControlManager* s_instance;

    IControlHandler* m_active = nullptr;
    COnFootControlHandler* m_onFoot = nullptr;
    CDrivingControlHandler* m_driving = nullptr;
    SniperControlHandler* m_sniper = nullptr;
    ZA3DAdavi* m_cameraProxy = nullptr;
    bool m_locked = false;
    int m_inGameMenuRequests = 0;
};
