/*
 * Turns stick, virtual-button and keyboard events into calls on the walking player and into the
 * attack timing kept in the control manager. Once activate() has attached the handler, onEvent()
 * drops what arrives while the controls are locked or a cinematic runs and passes the rest to one
 * handle method per control; key 70 ends in the same attack methods as the attack button. An
 * attack press switches the stick off, and within this class only init() and setStickEnabled() can
 * switch it on again. The developer keys hold plain pointers to world objects, so forgetObject()
 * or forgetWorldObjects() has to be called when those leave.
 */
#include "Interface/COnFootControlHandler.h"

#include "Core/Application.h"
#include "Core/EventManager.h"
#include "Core/Events.h"
#include "Core/ScreenTurn.h"
#include "Gameplay/AchievementManager.h"
#include "Gameplay/ScriptManager.h"
#include "Gameplay/Weapon.h"
#include "Interface/CControlManager.h"
#include "Interface/CameraManager.h"
#include "Interface/Lock.h"
#include "World/CCustomSceneManager.h"
#include "World/CLowResCitySceneManager.h"
#include "World/GameObjectManager.h"
#include "World/Item.h"
#include "World/Path.h"
#include "World/PlayerTest.h"
#include "World/Shop.h"
#include "World/SpawnPoint.h"
#include "World/Vehicle.h"

#include "device/VedidozeDevice.h"
#include "scene/ICameraSceneNode.h"

namespace
{

// Shared by activate() and deactivate(), so an id added here is both attached and detached; it
// also needs a case in onEvent(), whose default ignores it.
const int kOnFootEvents[4] = {EVENT_STICK_MOVE, EVENT_STICK_RELEASED, EVENT_VIRTUAL_BUTTON, EVENT_KEYBOARD};

enum
{
    // A bit to mask out of the character flags, not a value to compare for equality.
    OnFootComboRunning = Character::ATTACK_RUNNING,
    //! The clip keys 88 and 90 play.
    OnFootTestClip = 162,
    //! The pickup kind key 125 places.
    OnFootTestItemKind = 9
};

//! The direction flag of a key code, -1 for another key.
int onFootDirection(int key)
{
    // Two codes share each flag, so 87 and 135 both give KEY_FORWARD, and letting go of either one
    // releases the direction.
    switch (key)
    {
    case 87:
    case 135:
        return PlayerTest::KEY_FORWARD;
    case 83:
    case 136:
        return PlayerTest::KEY_BACK;
    case 65:
    case 137:
        return PlayerTest::KEY_LEFT;
    case 68:
    case 138:
        return PlayerTest::KEY_RIGHT;
    default:
        return -1;
    }
}

// A null object gives null as well, so callers can pass a missing target straight in.
Vehicle* onFootAsVehicle(LevelObject* object) { return dynamic_cast<Vehicle*>(object); }

LevelObject* onFootLockTarget() { return Lock::s_lock ? Lock::s_lock->getTarget() : nullptr; }

// Null when any link from the application to the scene manager is absent or of another type;
// callers test the result.
CLowResCitySceneManager* onFootLowResCity()
{
    Application* app = Application::GetInstance();
    duz::VedidozeDevice* device = app ? app->getDevice() : nullptr;
    auto* scene = device ? dynamic_cast<CCustomSceneManager*>(device->getSceneManager()) : nullptr;
    return scene ? scene->getLowResCitySceneManager() : nullptr;
}

//! A spawned car's driver back in its seat, shown.
void onFootSeatDriver(Vehicle* car)
{
    if (Character* driver = car->getDriver())
    {
        driver->positionInVehicle(true);
        driver->show();
    }
}

} // namespace

COnFootControlHandler::COnFootControlHandler(CControlManager* manager) : m_manager(manager) {}

// Detaching here keeps the event manager from calling a handler that no longer exists.
COnFootControlHandler::~COnFootControlHandler() { deactivate(); }

void COnFootControlHandler::init()
{
    // Only the handler's own state is reset: the combo and timing fields belong to the manager,
    // and the developer pointers stay as they are.
    m_stickEnabled = true;
    m_moving = false;
    m_attackState = 0;
}

void COnFootControlHandler::activate()
{
    if (EventManager* events = CControlManager::events())
        for (int id : kOnFootEvents)
            events->attach(id, this);
}

void COnFootControlHandler::deactivate()
{
    if (EventManager* events = CControlManager::events())
        for (int id : kOnFootEvents)
            events->detach(id, this);
}

void COnFootControlHandler::releaseKeyboardKeys()
{
    // A key still down when events stop coming would leave its direction flag set, because its
    // release never gets here.
    if (PlayerTest* player = CControlManager::player())
        player->setKeys(false, false, false, false);
}

bool COnFootControlHandler::onEvent(const IEvent* event, const EventManager*)
{
    // Releases are dropped along with presses, so m_attackState and the stick flag keep their
    // values through a lock. The result is false on every path, handled or not.
    if (m_manager->isLocked() || ScriptManager::getInstance()->isInCinematic())
    {
        CControlManager::answerSkip(event);
        return false;
    }
    using namespace EvVButton::ButtonType;
    switch (event->getEventID())
    {
    case EVENT_KEYBOARD:
        onKeyboardEvent(event);
        return false;
    case EVENT_STICK_MOVE:
        if (m_stickEnabled)
            handleStickMove(static_cast<const EvStickMove*>(event));
        return false;
    case EVENT_STICK_RELEASED:
        if (m_stickEnabled)
            handleStickReleased(false);
        return false;
    case EVENT_VIRTUAL_BUTTON:
        break;
    default:
        return false;
    }
    const auto* button = static_cast<const EvVirtualButton*>(event);
    // Car, shop, weapon and menu act on release, while the lock acts on the press.
    const bool released = button->state == EvVirtualButton::VB_RELEASED;
    switch (button->buttonType)
    {
    case BT_ATTACK:
        if (button->state == EvVirtualButton::VB_PRESSED)
        {
            // With these two weapons the press bypasses handleAttackPressed(), so the attack
            // state, the stick and the combo fields stay untouched.
            const int type = CControlManager::weaponType();
            if (type == Weapon::SNIPER || type == Weapon::CAMERA)
            {
                // The scope rises; the controls stay locked until the
                // first-person camera takes over.
                m_manager->lock();
                m_manager->enterSniping(true);
            }
            else
                handleAttackPressed();
        }
        else if (button->state == EvVirtualButton::VB_HELD)
            handleAttackHeld();
        else
            handleAttackReleased();
        break;
    case BT_LOCK:
        if (button->state == EvVirtualButton::VB_PRESSED)
            handleLockPressed();
        break;
    case BT_VEHICLE:
        if (released)
            handleEnterCarPressed();
        break;
    case BT_SHOP:
        if (released)
            handleEnterShopPressed();
        break;
    case BT_SWITCH_WEAPON:
        if (released)
            handleWeaponSwitched();
        break;
    case BT_MENU:
        if (released)
            m_manager->requestInGameMenu();
        break;
    default:
        break;
    }
    return false;
}

// ---- the stick ----

void COnFootControlHandler::handleStickMove(const EvStickMove* event)
{
    // Written as a negation so that a NaN amount is refused together with zero and negative ones.
    if (!(event->amount > 0))
        return;
    if (PlayerTest* player = CControlManager::player())
        player->move(screenturn::walkerTurn(event->angle), event->amount);
    m_moving = true;
    // Walking wipes the time that handleAttackReleased() records for fists.
    m_manager->m_lastMeleeRelease = 0;
}

void COnFootControlHandler::handleStickReleased(bool fast)
{
    if (PlayerTest* player = CControlManager::player())
    {
        player->stopMoving(fast);
        if (player->isInCombat())
            player->resumeAttacking();
    }
    m_moving = false;
}

// ---- the attack button ----

void COnFootControlHandler::handleAttackPressed()
{
    PlayerTest* player = CControlManager::player();
    m_attackState = 1;
    // A weapon other than fists begins a new hold. The reference takes the previous attack time,
    // so it must be read before m_lastAttackTime is overwritten below. Fists instead set the combo
    // state to 1, but only with the running flag set and no combo started.
    if (CControlManager::weaponType() != Weapon::FISTS)
    {
        m_manager->m_heldLong = false;
        m_manager->m_releaseTime = 0;
        m_manager->m_pressReference = m_manager->m_lastAttackTime;
    }
    else if (player && (player->getCharacterFlags() & OnFootComboRunning) && !m_manager->m_comboStarted)
        m_manager->m_comboState = 1;
    m_manager->m_lastAttackTime = CControlManager::now();
    if (player)
    {
        player->stopMoving(true);
        if (player->isInCombat())
            player->resumeAttacking();
    }
    m_moving = false;
    // A quick re-press continues the current attack.
    if (player)
        player->attack(!m_manager->m_quickRepress);
    // From here stick moves and releases are ignored; the player has already been stopped and
    // m_moving cleared, so nothing waits for the stick's release.
    m_stickEnabled = false;
    m_manager->enterCombat();
}

void COnFootControlHandler::handleAttackHeld()
{
    // The state is 0 when released, 1 when pressed and 2 when held; it is set before the fists
    // leave, so it holds for them too.
    m_attackState = 2;
    if (CControlManager::weaponType() == Weapon::FISTS)
        return;
    const std::uint32_t now = CControlManager::now();
    m_manager->m_lastAttackTime = now;
    // With a press reference of 1000, a held event at 1499 changes nothing and one at 1500 sets
    // the flag. The release leaves it set; the next press with a weapon other than fists clears
    // it.
    if (now >= m_manager->m_pressReference + 500)
        m_manager->m_heldLong = true;
    PlayerTest* player = CControlManager::player();
    // An enabled stick means it was switched back on since the press, so the attack starts over:
    // stop, stick off, attack(true). While it is still off, each held event continues the fire
    // with attack(false).
    if (m_stickEnabled)
    {
        if (player)
        {
            player->stopMoving(true);
            if (player->isInCombat())
                player->resumeAttacking();
        }
        m_stickEnabled = false;
        m_moving = false;
        if (player)
            player->attack(true);
    }
    else if (player)
        // Continuous fire.
        player->attack(false);
}

void COnFootControlHandler::handleAttackReleased()
{
    m_attackState = 0;
    const std::uint32_t now = CControlManager::now();
    m_manager->m_lastAttackTime = now;
    // Other weapons only note the release time; the combo fields below concern fists alone.
    if (CControlManager::weaponType() != Weapon::FISTS)
    {
        m_manager->m_releaseTime = now;
        return;
    }
    // The combo ends here only in state 1; in any other state the release leaves it running.
    if (m_manager->m_comboStarted && m_manager->m_comboState == 1)
    {
        m_manager->m_comboStarted = false;
        m_manager->m_comboState = 0;
    }
    m_manager->m_lastMeleeRelease = now;
}

// ---- the other buttons ----

void COnFootControlHandler::handleLockPressed()
{
    PlayerTest* player = CControlManager::player();
    if (!player)
        return;
    // Asked before toggleLock(), which may change whether there is a target.
    if (player->hasTarget())
        m_manager->m_lastAttackTime = 0;
    player->toggleLock();
}

void COnFootControlHandler::handleEnterCarPressed()
{
    if (PlayerTest* player = CControlManager::player())
        player->initDriving(true);
}

void COnFootControlHandler::handleEnterShopPressed()
{
    PlayerTest* player = CControlManager::player();
    if (player && player->getClosestShop())
        player->getClosestShop()->trigger(true);
}

void COnFootControlHandler::handleWeaponSwitched()
{
    if (PlayerTest* player = CControlManager::player())
        player->switchWeapon(false);
}

// ---- the keyboard ----

void COnFootControlHandler::onKeyboardEvent(const IEvent* event)
{
    PlayerTest* player = CControlManager::player();
    if (!player)
        return;
    const auto* key = static_cast<const EvKeyboard*>(event);
    const int code = key->key;
    const int direction = onFootDirection(code);
    // Releases are handled completely in this block and never reach the press bindings below.
    if (!key->pressed)
    {
        if (direction >= 0)
        {
            player->setKey(direction, false);
            player->stopMoving(false);
        }
        else if (code == 70)
            handleAttackReleased();
        else if (CControlManager::s_developerKeys && m_car && (code == 71 || code == 74))
            m_car->setHeldSteering(0);
        else if (CControlManager::s_developerKeys && m_car && (code == 89 || code == 72))
            m_car->setHeldThrottle(0);
        return;
    }
    if (direction >= 0)
    {
        // The flag takes the stick's state, so a direction pressed during an attack is cleared
        // instead of set.
        player->setKey(direction, m_stickEnabled);
        return;
    }
    if (code == 70)
    {
        // Repeated key-downs stand in for held events: the first finds state 0 and presses, the
        // following ones hold, and the release returns to 0.
        if (m_attackState != 0)
            handleAttackHeld();
        else
            handleAttackPressed();
        return;
    }
    if (!CControlManager::s_developerKeys)
        return;

    switch (code)
    {
    case 48:
        player->clearPhotoTargets();
        return;
    case 49:
    case 50:
        player->setAnimationSpeedMultiplier(code == 49 ? 10 : 1);
        return;
    // With nothing locked, or a target that is no vehicle, this key clears the test car.
    case 51:
        // Only a vehicle serves as the test car.
        m_car = onFootAsVehicle(onFootLockTarget());
        return;
    case 52:
    case 66:
    case 77:
    case 84:
    {
        // Key 77 fails the first two tests and gives 5, while 84 falls through to 153. A spawn
        // that yields no vehicle leaves the earlier test car in place.
        const int metatype = code == 52 ? 112 : code == 66 ? 39 : code == 77 ? 5 : 153;
        LevelObject* spawned = SpawnPoint::spawn(metatype);
        if (Vehicle* car = onFootAsVehicle(spawned))
            m_car = car;
        return;
    }
    case 67:
        player->addCash(10000, 3000);
        return;
    case 85:
        AchievementManager::setNextAchievementAsCompleted();
        return;
    case 80:
        if (LevelObject* target = onFootLockTarget())
            player->addPhotoTarget(target);
        return;
    case 76:
        stepAlongPath();
        return;
    case 88:
    case 90:
    {
        // Key 90 plays the clip on the player and 88 on his target; a target that is missing or no
        // character gives null and is skipped.
        Character* who = code == 90 ? player : dynamic_cast<Character*>(player->_GetTarget());
        if (who)
            who->setAnimation(OnFootTestClip, 1.0f, false, false, false);
        return;
    }
    case 121:
    case 127:
        if (CLowResCitySceneManager* lowRes = onFootLowResCity())
            lowRes->setNearPlane(lowRes->getNearPlane() + (code == 121 ? -100.0f : 100.0f));
        return;
    case 122:
    case 128:
        if (duz::scene::ICameraSceneNode* camera = CameraManager::getInstance()->getCamera())
            camera->setFarValue(camera->getFarValue() + (code == 122 ? -100.0f : 100.0f));
        return;
    case 125:
        // The offset runs along the world's X axis, whichever way the player faces.
        Item::place(OnFootTestItemKind, player->GetPosition() + duz::core::vector3df(300, 0, 0));
        return;
    case 126:
        Item::removeAllPlacedItems();
        return;
    case 133:
        // Clamped at both ends by this key and the next: health 3 drops to 0, not -2, and 98 of
        // 100 rises to 100, not 103.
        player->setHealth(player->getHealth() - 5 < 0 ? 0 : player->getHealth() - 5);
        return;
    case 134:
        player->setHealth(player->getHealth() + 5 > player->getMaxHealth() ? player->getMaxHealth()
                                                                            : player->getHealth() + 5);
        return;
    default:
        break;
    }

    // The test car's bindings; without one they do nothing.
    Vehicle* car = m_car;
    if (!car)
        return;
    switch (code)
    {
    case 53:
        car->openDoor(true);
        return;
    case 54:
        car->resetDriver();
        return;
    case 55:
        onFootSeatDriver(car);
        return;
    case 56:
        // Halts the car first, then does the work of keys 54, 55 and 53 in that order.
        car->immobilize();
        car->resetDriver();
        onFootSeatDriver(car);
        car->openDoor(true);
        return;
    case 57:
        // The members are cleared before the car is destroyed, and the local pointer keeps its
        // address for the call. m_stepPath can stay set because stepAlongPath() requires
        // m_stepVehicle as well.
        m_car = nullptr;
        if (m_stepVehicle == car)
            m_stepVehicle = nullptr;
        if (GameObjectManager* gom = GameObjectManager::s_gom)
            gom->RemoveAndDestroy(car);
        return;
    case 71:
    case 74:
        car->setHeldSteering(code == 71 ? -1.0f : 1.0f);
        return;
    case 86:
        car->immobilize();
        if (car->isImmobilized())
            car->mobilize();
        // Releasing 86 does not reset this; the throttle stays at 1 until 89 or 72 is released.
        car->setHeldThrottle(1.0f);
        return;
    case 89:
    case 72:
        if (car->isImmobilized())
            car->mobilize();
        car->setHeldThrottle(code == 89 ? 1.0f : -1.0f);
        return;
    default:
        return;
    }
}

void COnFootControlHandler::stepAlongPath()
{
    PlayerTest* player = CControlManager::player();
    // The pick is made once, and the same press goes on to take the first step. Later presses keep
    // this vehicle and path even when the player targets something else.
    if (!m_stepStarted)
    {
        // The first press picks the vehicle targeted; a target that is no
        // vehicle on a path leaves the stepper unstarted.
        Vehicle* vehicle = player ? onFootAsVehicle(player->_GetTarget()) : nullptr;
        if (!vehicle || !vehicle->getPathToFollow())
            return;
        m_stepStarted = true;
        m_stepVehicle = vehicle;
        // Stepping begins at the current waypoint itself: from 4, successive presses go to 4, 5
        // and 6.
        m_stepNext = vehicle->getCurrentWaypoint();
        m_stepPath = vehicle->getPathToFollow();
    }
    if (!m_stepVehicle || !m_stepPath)
        return;
    duz::core::vector3df at;
    // A failed lookup leaves m_stepNext alone, so another press asks for the same waypoint again.
    if (!m_stepPath->getWaypoint(m_stepNext, at))
        return;
    m_stepVehicle->SetPosition(at);
    if (player)
        player->SetPosition(at);
    ++m_stepNext;
}

// ---- objects leaving the world ----

void COnFootControlHandler::forgetObject(const LevelObject* object)
{
    if (!object)
        return;
    // Only addresses are compared, so the departing object is never called.
    if (m_car == object)
        m_car = nullptr;
    // The path goes with its vehicle, since the stepper has no use for one without the other.
    if (m_stepVehicle == object)
    {
        m_stepVehicle = nullptr;
        m_stepPath = nullptr;
    }
}

void COnFootControlHandler::forgetWorldObjects()
{
    m_car = nullptr;
    m_stepVehicle = nullptr;
    m_stepPath = nullptr;
}
