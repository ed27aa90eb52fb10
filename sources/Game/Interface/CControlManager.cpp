/*
 * Chooses which of three control handlers acts on the player's input and keeps the HUD, minimap
 * and camera in step with that choice. A switch deactivates the old handler before it activates
 * the new one. The update method does the timed work: it leaves the scope, ends the combat stance,
 * gives the stick back and feeds pending combo blows in as button events. The attack timers it
 * reads are shared with the handlers. Despawn events pass through to the handlers, so that they
 * drop pointers to objects that are going.
 */
#include "Interface/CControlManager.h"
#include "States/GSInGameMenu.h"
#include "States/StateMachine.h"

#include "Core/Application.h"
#include "Core/EventManager.h"
#include "Core/Events.h"
#include "Core/SoundManager.h"
#include "Gameplay/ScriptManager.h"
#include "Gameplay/Weapon.h"
#include "Gameplay/WeaponManager.h"
#include "Interface/CDrivingControlHandler.h"
#include "Interface/CHudManager.h"
#include "Interface/COnFootControlHandler.h"
#include "Interface/CameraManager.h"
#include "Interface/MiniMap.h"
#include "Interface/Radio.h"
#include "Interface/SniperControlHandler.h"
#include "Interface/ToggleButton.h"
#include "States/MenuManager.h"
#include "World/PlayerTest.h"
#include "World/Vehicle.h"

#include "device/VedidozeDevice.h"
#include "os/ITimer.h"
#include "os/os.h"

CControlManager* CControlManager::s_instance = nullptr;
bool CControlManager::s_sniperTutorial = false;
bool CControlManager::s_cameraTutorial = false;
#ifdef NDEBUG
bool CControlManager::s_developerKeys = false;
#else
bool CControlManager::s_developerKeys = true;
#endif

namespace
{

enum
{
    //! The player's state bits the manager reads.
    ControlDyingMask = Character::DYING | Character::DEAD,
    ControlComboRunning = Character::ATTACK_RUNNING,
    //! The clip that takes the player out of the scope.
    ControlScopeLeavingClip = 162,
    //! The radio's flag on a vehicle: it plays when the player gets in.
    ControlVehicleRadio = Vehicle::VF_RADIO_MAY_START,
    ControlSkipSound = 187,
    //! The stance ends this long after the last attack.
    ControlCombatPause = 5000,
    //! A firearm's stick comes back this long after the release.
    ControlStickReturn = 250,
    //! A bare-handed re-press within this of the release continues the
    //! attack.
    ControlQuickRepress = 500
};

} // namespace

CControlManager::CControlManager()
{
    m_onFoot = new COnFootControlHandler(this);
    m_driving = new CDrivingControlHandler(this);
    m_sniper = new SniperControlHandler(this);
    m_onFoot->init();
    m_driving->init();
    m_sniper->init();
    m_driving->deactivate();
    m_sniper->deactivate();
    m_active = m_onFoot;
    m_onFoot->activate();
    if (EventManager* manager = events())
        manager->attach(EVENT_NPC_DESPAWN, this);
}

CControlManager::~CControlManager()
{
    // Detached before the handlers are deleted, since onEvent passes despawns on to them.
    if (EventManager* manager = events())
        manager->detach(EVENT_NPC_DESPAWN, this);
    delete m_onFoot;
    delete m_driving;
    delete m_sniper;
    // A manager that is not the registered one leaves the global pointer alone.
    if (s_instance == this)
        s_instance = nullptr;
}

// ---- what the handlers share ----

std::uint32_t CControlManager::now()
{
    Application* app = Application::GetInstance();
    duz::VedidozeDevice* device = app ? app->getDevice() : nullptr;
    // Without a device or its timer the engine's static clock answers instead, so callers need no
    // check of their own.
    if (device && device->getTimer())
        return device->getTimer()->getRealTime();
    return duz::os::Timer::getRealTime();
}

EventManager* CControlManager::events()
{
    Application* app = Application::GetInstance();
    return app ? app->getEventManager() : nullptr;
}

PlayerTest* CControlManager::player()
{
    return static_cast<PlayerTest*>(PlayerTest::GetPlayer());
}

int CControlManager::weaponType()
{
    WeaponManager* weapons = WeaponManager::getInstance();
    const Weapon* weapon = weapons ? weapons->getCurrentWeapon() : nullptr;
    // A missing manager or weapon counts as bare hands, which sends update down its melee branch.
    return weapon ? weapon->getWeaponType() : Weapon::FISTS;
}

bool CControlManager::answerSkip(const IEvent* event)
{
    if (event->getEventID() != EVENT_VIRTUAL_BUTTON)
        return false;
    const auto* button = static_cast<const EvVirtualButton*>(event);
    // The press of the skip button also returns false; a tap therefore skips once, on its release.
    if (button->state != EvVirtualButton::VB_RELEASED || button->buttonType != EvVButton::ButtonType::BT_SKIP)
        return false;
    SoundManager::getInstance()->play(ControlSkipSound, false, 0, true);
    ScriptManager* scripts = ScriptManager::getInstance();
    scripts->skipCutscene();
    scripts->clearScreenPressed();
    return true;
}

// ---- switching ----

void CControlManager::switchTo(IControlHandler* handler)
{
    if (m_active)
        m_active->deactivate();
    m_active = handler;
    if (m_active)
        m_active->activate();
}

void CControlManager::init()
{
    m_onFoot->init();
    m_driving->init();
    m_sniper->init();
    m_driving->deactivate();
    m_sniper->deactivate();
    m_active = m_onFoot;
    m_onFoot->activate();
}

void CControlManager::lock()
{
    if (m_active == m_onFoot || m_active == m_driving)
        m_active->releaseKeyboardKeys();
    m_locked = true;
}

void CControlManager::unlock()
{
    if (m_active == m_onFoot)
        m_onFoot->setStickEnabled(true);
    m_locked = false;
}

void CControlManager::enterCar(bool moveCamera)
{
    if (m_active)
        m_active->deactivate();
    PlayerTest* p = player();
    // This comes before the vehicle is read, because the vehicle found afterwards decides whether
    // driving goes ahead.
    if (p)
        p->startDriving();
    Vehicle* vehicle = p ? p->getVehicle() : nullptr;
    if (!vehicle)
    {
        // Without a car the player would be left with no control at all:
        // the on-foot handler takes over again.
        m_active = m_onFoot;
        m_onFoot->activate();
        return;
    }
    // One flag sets both widgets, in opposite senses: when it is set, the toggle gets setOn(true)
    // and the radio gets setOff(false).
    const bool radioOn = (vehicle->getState() & ControlVehicleRadio) != 0;
    CHudManager* hud = CHudManager::getInstance();
    if (hud)
    {
        if (hud->radioToggle)
            hud->radioToggle->setOn(radioOn);
        if (hud->radio)
            hud->radio->setOff(!radioOn);
        hud->driving();
        if (hud->miniMap)
            hud->miniMap->centreObject = vehicle;
    }
    if (moveCamera)
        CameraManager::getInstance()->enterMode(CameraManager::MODE_VEHICLE, vehicle, 0.1f, 0);
    m_active = m_driving;
    m_driving->activate();
}

void CControlManager::exitCar(bool moveCamera)
{
    CHudManager* hud = CHudManager::getInstance();
    if (hud)
        hud->walking();
    if (m_active)
        m_active->deactivate();
    PlayerTest* p = player();
    if (hud && hud->miniMap)
        hud->miniMap->centreObject = p;
    if (moveCamera)
        CameraManager::getInstance()->enterMode(CameraManager::MODE_FOLLOW, p, 0.3f, 0);
    m_active = m_onFoot;
    m_onFoot->activate();
}

void CControlManager::enterSniping(bool moveCamera)
{
    if (CHudManager* hud = CHudManager::getInstance())
        hud->sniping();
    PlayerTest* p = player();
    if (p)
        p->goToCombatIdle();
    if (moveCamera)
        CameraManager::getInstance()->enterMode(CameraManager::MODE_FPS, p, 0.3f, 0);
    switchTo(m_sniper);

    // Sniping is fully entered by now and only the one-time tutorial remains, so the early returns
    // below lose nothing.
    if (!ScriptManager::getInstance()->areTutorialsEnabled())
        return;
    const int type = weaponType();
    // The pointer selects the flag of the weapon in hand; any other type gives null and no
    // tutorial. The flag is set before the menu opens, so the next time the scope is raised the
    // tutorial is skipped.
    bool* shown = type == Weapon::SNIPER ? &s_sniperTutorial : type == Weapon::CAMERA ? &s_cameraTutorial : nullptr;
    if (!shown || *shown)
        return;
    *shown = true;
    MenuManager* menus = MenuManager::getInstance();
    // The weapons differ in the first id alone; 12423 is passed second for both.
    menus->setTutorialIds(type == Weapon::SNIPER ? 12422 : 12424, 12423);
    if (menus->getDepth() > 0)
        menus->popAll(false);
    menus->push("Tutorial", true);
}

void CControlManager::exitSniping(bool moveCamera)
{
    // Once an inner call has made the on-foot handler active, a further call ends here.
    if (m_active != m_sniper)
        return;
    lock();
    if (CHudManager* hud = CHudManager::getInstance())
        hud->walking();
    PlayerTest* p = player();
    if (p)
        p->goFromCombatToIdle();
    // Leaving the first-person camera calls exitSniping(false) in turn: that
    // inner call switches to on foot and unlocks, and the steps below then
    // repeat harmlessly (the queued detach and attach meet at the refresh).
    if (moveCamera)
        CameraManager::getInstance()->enterMode(CameraManager::MODE_FOLLOW, p, 0.3f, 0);
    if (m_active)
        m_active->deactivate();
    m_active = m_onFoot;
    m_onFoot->activate();
    // This must follow the change of handler, because unlock gives the stick back only while the
    // on-foot handler is the active one.
    unlock();
}

void CControlManager::enterCombat()
{
    const std::uint32_t t = now();
    // The stamp is renewed only when it is at least 5000 ms old: with a last attack at 1000,
    // entering at 4000 keeps 1000, while entering at 6000 stores 6000. Without the renewal, update
    // could end a new stance at once for a player with no target. The unsigned difference stays
    // right when the clock wraps.
    if (t - m_lastAttackTime >= static_cast<std::uint32_t>(ControlCombatPause))
        m_lastAttackTime = t;
    if (PlayerTest* p = player())
        p->setInCombat(true);
}

void CControlManager::exitCombat()
{
    if (PlayerTest* p = player())
        p->setInCombat(false);
}

void CControlManager::update()
{
    // Nothing is processed during a cinematic, but the stamps are absolute times, so a wait that
    // ran out meanwhile takes effect on the first call afterwards.
    if (ScriptManager::getInstance()->isInCinematic())
        return;
    PlayerTest* p = player();
    if (m_active == m_sniper)
    {
        // Any one of these signs is enough to leave the scope, and passing true brings the follow
        // camera back as well.
        if (p && ((p->getCharacterFlags() & ControlDyingMask) || p->getHealth() <= 0 || p->isCurrentAnimation(-1) ||
                  p->isCurrentAnimation(ControlScopeLeavingClip)))
            exitSniping(true);
        return;
    }
    if (m_active != m_onFoot)
        return;
    const std::uint32_t t = now();
    // A target keeps the stance going however old the last attack is. Without one, an attack at
    // 1000 lets the stance end from 6000 on.
    if (p && !p->hasTarget() && p->isInCombat() && t >= m_lastAttackTime + ControlCombatPause)
    {
        p->setInCombat(false);
        p->goFromCombatToIdle();
    }
    if (weaponType() != Weapon::FISTS)
    {
        // Zero means that no release is waiting, so each release gives the stick back once. A
        // release at 2000 returns it from 2250 on, or sooner when m_heldLong is set.
        if (m_releaseTime != 0 && (t >= m_releaseTime + ControlStickReturn || m_heldLong))
        {
            m_releaseTime = 0;
            m_onFoot->setStickEnabled(true);
        }
        return;
    }
    // A release at 2000 keeps this true up to and including 2500. It is worked out before the
    // return below, so it stays current while an attack is still running.
    m_quickRepress = t <= m_lastMeleeRelease + ControlQuickRepress;
    if (p && (p->getCharacterFlags() & ControlComboRunning))
        return;
    // Zero means no blow is pending, so the stick can be given back.
    if (m_comboState == 0)
    {
        m_onFoot->setStickEnabled(true);
        return;
    }
    // The pending combo blow arrives as a tap of the attack button.
    EventManager* manager = events();
    if (!manager)
        return;
    // The press and the release go out in separate calls, the press first. Neither combo field is
    // cleared here: while the state stays nonzero and no attack is running, each later call raises
    // another release.
    if (!m_comboStarted)
    {
        m_comboStarted = true;
        manager->raise(EvVirtualButton(EvVirtualButton::VB_PRESSED, EvVButton::ButtonType::BT_ATTACK));
    }
    else
        manager->raise(EvVirtualButton(EvVirtualButton::VB_RELEASED, EvVButton::ButtonType::BT_ATTACK));
}

// ---- objects leaving the world ----

bool CControlManager::onEvent(const IEvent* event, const EventManager*)
{
    if (event->getEventID() != EVENT_NPC_DESPAWN)
        return false;
    forgetObject(static_cast<const EvNPCDespawn*>(event)->object);
    return false;
}

void CControlManager::forgetObject(const LevelObject* object)
{
    m_onFoot->forgetObject(object);
    m_driving->forgetObject(object);
}

void CControlManager::forgetWorldObjects()
{
    m_onFoot->forgetWorldObjects();
    // The driving handler is given its own vehicle to forget, so the same path serves a single
    // despawn and the unloading of the whole world.
    m_driving->forgetObject(m_driving->getVehicle());
}

void CControlManager::requestInGameMenu()
{
    SoundManager::getInstance()->pauseAllSounds();
    ++m_inGameMenuRequests;
    // The state is pushed at once, after the sounds are paused; the counter plays no part in
    // opening the menu.
    StateMachine::getInstance()->pushState<GSInGameMenu>();
}
