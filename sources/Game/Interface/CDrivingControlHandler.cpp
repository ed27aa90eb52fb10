/*
 * Turns input events into calls on the player's vehicle. activate() takes the vehicle and attaches
 * to the driving events, onEvent() drops or dispatches each one, and deactivate() detaches.
 * Steering reaches the vehicle by three routes: a direct turn() for wheel and slider, a tilt value
 * and a held keyboard value. The last two stay set until overwritten, so the code writes 0 when
 * their source stops. The vehicle pointer is borrowed and may be null at any time, so handlers
 * test it before use.
 */
#include "Interface/CDrivingControlHandler.h"

#include "Core/EventManager.h"
#include "Core/Events.h"
#include "Core/ScreenTurn.h"
#include "Core/SoundManager.h"
#include "Gameplay/Race.h"
#include "Gameplay/ScriptManager.h"
#include "Interface/CControlManager.h"
#include "Interface/CHudManager.h"
#include "Interface/CameraManager.h"
#include "Interface/ToggleButton.h"
#include "Interface/VehicleCamera.h"
#include "World/CCarFactory.h"
#include "World/PhysicAttributes.h"
#include "World/PlayerTest.h"
#include "World/Vehicle.h"
#include "World/ZA3DAdavi.h"

#include "core/quaternion.h"
#include "scene/ISceneNode.h"

#include <cmath>

namespace
{

// Shared by activate() and deactivate(), so whatever is attached is also detached. An id added
// here needs its own case in onEvent(), or it falls into the default branch and does nothing.
const int kDrivingEvents[6] = {EVENT_LEFT_RIGHT_STICK_MOVE, EVENT_UP_DOWN_STICK_MOVE, EVENT_WHEEL_TURN,
                               EVENT_VIRTUAL_BUTTON,        EVENT_KEYBOARD,           EVENT_ACCELERATION};

enum
{
    //! The vehicle's radio flag: the radio plays when the player next gets
    //! in.
    DrivingRadioFlag = Vehicle::VF_RADIO_MAY_START,
    //! Stopped with the radio when it plays.
    DrivingRadioSound = 97,
    //! The vehicle's visibility bit of its flags.
    DrivingVisibleFlag = 0x2,
    //! The damage morph's front and rear weights.
    DrivingFrontMorph = 3,
    DrivingBackMorph = 5
};

// Orientation value 1 reverses the meaning of the x axis, so both the tilt steering and the camera
// roll change sign with it.
bool drivingOrientationFlipped() { return static_cast<int>(ZA3DAdavi::s_orientation) == 1; }

void drivingRoll(float radians)
{
    if (CameraManager* camera = CameraManager::getInstance())
        camera->updateUpVector(radians);
}

} // namespace

CDrivingControlHandler::CDrivingControlHandler(CControlManager* manager) : m_manager(manager) {}

// Detaches so that the event manager is not left with a pointer to a destroyed handler. Inside a
// destructor the virtual call resolves to this class's own deactivate().
CDrivingControlHandler::~CDrivingControlHandler() { deactivate(); }

void CDrivingControlHandler::init()
{
    m_vehicle = nullptr;
    m_tiltSteering = false;
    // -1 means no camera parameter is chosen yet: keys 133 and 134 do nothing until 131 or 132 has
    // picked one.
    m_tuningParameter = -1;
    m_filteredX = m_filteredY = m_filteredZ = 0;
}

void CDrivingControlHandler::activate()
{
    // The vehicle is read once, here. If the player changes vehicle, activate() has to run again
    // before the controls reach the new one. Attaching goes ahead without a vehicle too, since the
    // handlers cope with null.
    PlayerTest* player = CControlManager::player();
    m_vehicle = player ? player->getVehicle() : nullptr;
    if (EventManager* events = CControlManager::events())
        for (int id : kDrivingEvents)
            events->attach(id, this);
}

void CDrivingControlHandler::deactivate()
{
    // Leaves m_vehicle as it is; only the event flow stops. The event manager is tested because
    // this also runs from the destructor.
    if (EventManager* events = CControlManager::events())
        for (int id : kDrivingEvents)
            events->detach(id, this);
}

void CDrivingControlHandler::releaseKeyboardKeys()
{
    // The held values persist in the vehicle until written again, so a key whose release event
    // never arrives would otherwise keep steering or accelerating.
    if (!m_vehicle)
        return;
    m_vehicle->setHeldSteering(0);
    m_vehicle->setHeldThrottle(0);
}

void CDrivingControlHandler::disableAccelerometer()
{
    // With the flag down no further accelerometer event reaches handleTilt(), so the last tilt
    // steering and camera roll would stay in force unless they are zeroed below. The filtered axes
    // are kept, and smoothing resumes from them if tilt is turned on again.
    m_tiltSteering = false;
    releaseKeyboardKeys();
    if (m_vehicle)
        m_vehicle->setTiltSteering(0);
    drivingRoll(0);
}

void CDrivingControlHandler::forgetObject(const LevelObject* object)
{
    // Compares addresses only, so other objects leaving the world change nothing here. Once the
    // pointer is null the handlers skip their vehicle calls instead of using a stale one.
    if (object && m_vehicle == object)
        m_vehicle = nullptr;
}

void CDrivingControlHandler::handleAttackPressed()
{
    if (m_vehicle)
        m_vehicle->shoot();
}

void CDrivingControlHandler::handleAttackHeld()
{
    if (m_vehicle)
        m_vehicle->shoot();
}

void CDrivingControlHandler::handleWeaponSwitched()
{
    if (PlayerTest* player = CControlManager::player())
        player->switchWeapon(false);
}

bool CDrivingControlHandler::onEvent(const IEvent* event, const EventManager*)
{
    ScriptManager* scripts = ScriptManager::getInstance();
    const Race* race = scripts->getRace();
    // While the controls are locked, a cinematic runs or a race waits in its ready state, an event
    // can only answer a skip prompt. Nothing is passed to the vehicle, and its held values are not
    // cleared here.
    if (m_manager->isLocked() || scripts->isInCinematic() || (race && race->getState() == Race::STATE_READY))
    {
        CControlManager::answerSkip(event);
        return false;
    }
    // Axis, tilt and keyboard events finish inside this switch; virtual buttons leave it for the
    // second switch below. The result is false on every path, whether or not the event was acted
    // on.
    switch (event->getEventID())
    {
    case EVENT_LEFT_RIGHT_STICK_MOVE:
    case EVENT_WHEEL_TURN:
    {
        // The wheel and the slider say which way on the screen.
        const auto* axis = static_cast<const EvAxis*>(event);
        if (m_vehicle)
            m_vehicle->turn(screenturn::vehicleTurnsRight(axis->direction), axis->amount);
        return false;
    }
    case EVENT_UP_DOWN_STICK_MOVE:
    {
        const auto* axis = static_cast<const EvAxis*>(event);
        if (!m_vehicle)
            return false;
        // The direction chooses the pedal and the amount is passed on unchanged: a non-zero
        // direction accelerates, zero brakes.
        if (axis->direction)
            m_vehicle->accelerate(axis->amount);
        else
            m_vehicle->brake(axis->amount);
        return false;
    }
    case EVENT_ACCELERATION:
        if (m_tiltSteering)
            handleTilt(static_cast<const EvAcceleration*>(event));
        return false;
    case EVENT_KEYBOARD:
        onKeyboardEvent(event);
        return false;
    case EVENT_VIRTUAL_BUTTON:
        break;
    default:
        return false;
    }
    using namespace EvVButton::ButtonType;
    const auto* button = static_cast<const EvVirtualButton*>(event);
    const int state = button->state;
    switch (button->buttonType)
    {
    case BT_ATTACK:
        // Held counts as well as pressed, so the vehicle is asked to shoot again for each held
        // event. The one-shot actions below wait for the release instead, so that holding a button
        // does not repeat them.
        if (state == EvVirtualButton::VB_PRESSED || state == EvVirtualButton::VB_HELD)
            handleAttackPressed();
        break;
    case BT_ACCELERATE:
        if (m_vehicle)
            m_vehicle->accelerate(1.0f);
        break;
    case BT_BRAKE:
        if (m_vehicle)
            m_vehicle->brake(1.0f);
        break;
    case BT_SWITCH_WEAPON:
        if (state == EvVirtualButton::VB_RELEASED)
            handleWeaponSwitched();
        break;
    case BT_MENU:
        if (state == EvVirtualButton::VB_RELEASED)
            m_manager->requestInGameMenu();
        break;
    case BT_RADIO:
        if (state == EvVirtualButton::VB_RELEASED || state == EvVirtualButton::VB_CANCELLED)
            toggleRadio();
        break;
    case BT_VEHICLE:
        if (state == EvVirtualButton::VB_RELEASED)
            getOut();
        break;
    default:
        break;
    }
    return false;
}

// ---- tilt ----

float CDrivingControlHandler::tiltSteering(float x, int orientation)
{
    // In double precision, as the factor 1/0.95 is written.
    double s = (std::fabs(static_cast<double>(x)) - 0.05) * 1.0526316 * 3.0;
    // For x = 0.2 the line above gives (0.2 - 0.05) * 1.0526316 * 3, about 0.47; x = 0.5 gives
    // about 1.42 and is held at 1. Inside the dead zone s is negative, but both tests below fail
    // and 0 is returned.
    if (s > 1.0)
        s = 1.0;
    // At this point s is a magnitude, and the sign of x is applied by the returns below.
    // Orientation 1 therefore turns x = 0.2 into -0.47 and x = -0.2 into 0.47.
    if (orientation == 1)
        s = -s;
    if (x > 0.05)
        return static_cast<float>(s);
    if (x < -0.05)
        return static_cast<float>(-s);
    return 0.0f;
}

void CDrivingControlHandler::handleTilt(const EvAcceleration* event)
{
    const bool flipped = drivingOrientationFlipped();
    // The phone's right side lowered (x > 0) steers to the screen's right.
    if (m_vehicle)
        m_vehicle->setTiltSteering(screenturn::vehicleSteering(tiltSteering(event->x, flipped ? 1 : 0)));
    // Steering above uses the raw reading so that it responds at once, while the camera roll uses
    // this smoothed one. Each event moves a value 30% of the way to the new reading: a steady 1
    // starting from 0 gives 0.3, 0.51, 0.657.
    m_filteredX = 0.7f * m_filteredX + 0.3f * event->x;
    m_filteredY = 0.7f * m_filteredY + 0.3f * event->y;
    m_filteredZ = 0.7f * m_filteredZ + 0.3f * event->z;
    // The angle of x against the length of the other two axes, so pitching the phone forward or
    // back does not read as roll. Filtered values of x = 0.5, y = 0, z = 0.866 give 30 degrees,
    // and the camera is rolled by half of that, to -15.
    float roll = std::atan2(m_filteredX, std::sqrt(m_filteredZ * m_filteredZ + m_filteredY * m_filteredY));
    if (flipped)
        roll = -roll;
    drivingRoll(-roll * 0.5f);
}

// ---- the radio ----

void CDrivingControlHandler::toggleRadio()
{
    CHudManager* hud = CHudManager::getInstance();
    // The on-screen toggle holds the radio's state and is only read here, never flipped. Without a
    // HUD or a toggle the radio counts as off.
    const bool on = hud && hud->radioToggle && hud->radioToggle->isOn();
    SoundManager* sound = SoundManager::getInstance();
    if (on)
    {
        sound->playRadio(-1);
        if (m_vehicle)
            m_vehicle->setState(m_vehicle->getState() | DrivingRadioFlag);
        return;
    }
    if (sound->isSoundPlaying(DrivingRadioSound))
        sound->stop(DrivingRadioSound, -1, 0);
    sound->stopRadio();
    // Clears this one bit and leaves the rest of the vehicle's state alone, the counterpart of the
    // OR in the branch above.
    if (m_vehicle)
        m_vehicle->setState(m_vehicle->getState() & ~static_cast<std::uint32_t>(DrivingRadioFlag));
}

// ---- getting out ----

void CDrivingControlHandler::rotationBetween(const float a[3], const float b[3], float q[4])
{
    // The dot product is the cosine of the angle between the two unit vectors. The ends are
    // handled apart because the cross product vanishes there, and at -1 the divisor s would be 0.
    const float d = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    if (d >= 1.0f)
    {
        q[0] = q[1] = q[2] = 0;
        q[3] = 1;
        return;
    }
    if (d <= -1.0f)
    {
        // The half turn about y.
        q[0] = 0;
        q[1] = 1;
        q[2] = 0;
        q[3] = -4.371139e-8f;
        return;
    }
    // s is twice the cosine of half the angle, so the cross product over s is the quaternion's
    // axis part and s / 2 its scalar part, q[3]. From (0, 0, 1) to (1, 0, 0), d = 0 and s = 1.414,
    // giving (0, 0.707, 0, 0.707), a quarter turn about y.
    const float s = std::sqrt((1 + d) * 2);
    q[0] = (a[1] * b[2] - a[2] * b[1]) / s;
    q[1] = (a[2] * b[0] - a[0] * b[2]) / s;
    q[2] = (a[0] * b[1] - a[1] * b[0]) / s;
    q[3] = s / 2;
}

void CDrivingControlHandler::getOut()
{
    PlayerTest* player = CControlManager::player();
    Vehicle* vehicle = m_vehicle;
    if (!player || !vehicle || vehicle->isAirborne())
        return;
    using namespace playertest::PlayerCarState;
    // Door 0 is tried first, and the first door with a dummy and a reachable point wins. The
    // second argument of stopDriving() tells which door it was: true for door 0, false for door 1.
    for (int door = 0; door < 2; ++door)
    {
        duz::scene::ISceneNode* exit = vehicle->getDoorDummy(door);
        if (exit && vehicle->canGoToPoint(exit->getAbsolutePosition()))
        {
            drivingRoll(0);
            player->stopDriving(CAR_GET_OUT, door == 0);
            return;
        }
    }

    // Both doors blocked: out at once, onto the pavement nearest the car.
    player->stopDriving(CAR_OUT, true);
    // A city without pavement has no point to offer (the search answers the
    // world's origin): the player then stays beside the car.
    const std::uint16_t none = 0xFFFF;
    // Starts at the no-triangle mark. If it still holds 0xFFFF after the search, dest must not be
    // used as a position.
    std::uint16_t triangle = none;
    const auto sidewalk = static_cast<std::uint16_t>(PhysicAttributes::MATERIAL_TYPE_SIDEWALK);
    duz::core::vector3df dest = PhysicAttributes::GetRandomDestination(sidewalk, triangle, vehicle->GetPosition(), 0, 0);
    if (triangle == none)
    {
        player->_SetTarget(nullptr, true);
        player->goToIdle();
        return;
    }
    player->SetPosition(dest);

    // Stood upright: the rotation corrected by the turn from the world's
    // vertical to the node's own.
    float a[3] = {0, 0, 1};
    float b[3] = {0, 0, 1};
    if (const duz::scene::ISceneNode* node = player->getSceneNode())
    {
        const duz::core::matrix4& m = node->getAbsoluteTransformation();
        b[0] = m[8];
        b[1] = m[9];
        b[2] = m[10];
    }
    // Any scale in the node's matrix has to come out before rotationBetween(), which expects unit
    // vectors. A zero vector is left alone instead of being divided into NaN.
    const float length = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
    if (length > 0)
        for (float& c : b)
            c /= length;
    float q[4];
    rotationBetween(a, b, q);
    const duz::core::quaternion r = player->GetRotation();
    // The quaternion product of the player's rotation and the correction q, written out by
    // component. When the node already stands upright, q is (0, 0, 0, 1) and the rotation comes
    // out unchanged.
    player->SetRotation(duz::core::quaternion(r.W * q[0] + r.X * q[3] + r.Y * q[2] - r.Z * q[1],
                                              r.W * q[1] + r.Y * q[3] + r.Z * q[0] - r.X * q[2],
                                              r.W * q[2] + r.Z * q[3] + r.X * q[1] - r.Y * q[0],
                                              r.W * q[3] - r.X * q[0] - r.Y * q[1] - r.Z * q[2]));

    if (PhysicAttributes* physics = player->getPhysicAttributes())
    {
        // The physics is tied to the found pavement triangle first, as the height on the next line
        // is asked of it. The player is then placed a second time, now with the corrected Z.
        physics->Init(sidewalk, triangle, dest);
        dest.Z = physics->GetHeight(dest, 0, false);
    }
    player->SetPosition(dest);
    player->_SetTarget(nullptr, true);
    player->goToIdle();
}

// ---- the keyboard ----

void CDrivingControlHandler::setMorphWeight(int target, float weight)
{
    CCarMorphingMesh* morph = m_vehicle ? m_vehicle->getMorphingMesh() : nullptr;
    float* current = morph ? morph->getTargetWeight(target) : nullptr;
    // An unchanged weight is not written, so the mesh is not marked as changed for nothing, for
    // example when a key is pressed again with the weight already at its limit.
    if (!current || *current == weight)
        return;
    *current = weight;
    morph->setChanged();
}

void CDrivingControlHandler::onKeyboardEvent(const IEvent* event)
{
    const auto* key = static_cast<const EvKeyboard*>(event);
    const int code = key->key;
    Vehicle* vehicle = m_vehicle;
    if (!vehicle)
        return;
    const bool steeringKey = code == 65 || code == 68 || code == 137 || code == 138;
    const bool throttleKey = code == 87 || code == 83 || code == 135 || code == 136;
    // A release clears only its own axis: letting go of A centres the steering and leaves the
    // throttle held. Releases of other keys end here too, so the developer keys act on presses
    // alone.
    if (!key->pressed)
    {
        if (steeringKey)
            vehicle->setHeldSteering(0);
        else if (throttleKey)
            vehicle->setHeldThrottle(0);
        return;
    }
    if (throttleKey)
    {
        vehicle->setHeldThrottle(code == 87 || code == 135 ? 1.0f : -1.0f);
        return;
    }
    if (steeringKey)
    {
        // A tilt value left by an earlier accelerometer event is cleared so that it does not act
        // alongside the held key.
        vehicle->setTiltSteering(0);
        // A and the left arrow steer to the screen's left, D and the right
        // arrow to its right.
        vehicle->setHeldSteering(screenturn::vehicleSteering(code == 65 || code == 137 ? -1.0f : 1.0f));
        return;
    }
    if (!CControlManager::s_developerKeys)
        return;
    VehicleCamera* camera = CameraManager::getInstance()->getVehicleCamera();
    switch (code)
    {
    case 49:
        vehicle->repair();
        return;
    case 50:
        m_frontWeight = std::fmin(m_frontWeight + 0.05f, 1.0f);
        setMorphWeight(DrivingFrontMorph, m_frontWeight);
        return;
    case 51:
    case 52:
        // Key 51 lowers the rear weight and 52 raises it, in steps of 0.05 kept within 0 and 1:
        // from 0.97, key 52 would reach 1.02 and stops at 1. The front weight has only the raising
        // key, 50.
        m_backWeight = code == 51 ? std::fmax(m_backWeight - 0.05f, 0.0f) : std::fmin(m_backWeight + 0.05f, 1.0f);
        setMorphWeight(DrivingBackMorph, m_backWeight);
        return;
    case 69:
        vehicle->setHealth(0);
        return;
    case 73:
        if (duz::scene::ISceneNode* mesh = vehicle->getMesh())
        {
            mesh->setVisible(!mesh->isVisible());
            // The flag bit is made to follow the mesh, leaving the other flags alone: flags 0x5
            // become 0x7 when the mesh is shown and 0x5 again when it is hidden. The player's own
            // node is then made visible in either case.
            const std::int32_t flags = vehicle->getFlags();
            vehicle->setFlags(mesh->isVisible() ? flags | DrivingVisibleFlag : flags & ~DrivingVisibleFlag);
        }
        if (PlayerTest* player = CControlManager::player())
            if (player->getSceneNode())
                player->getSceneNode()->setVisible(true);
        return;
    case 131:
    case 132:
        m_tuningParameter += code == 131 ? -1 : 1;
        // The choice cycles through 0 to 4. Stepping down from 0, or from the initial -1, lands on
        // 4, and stepping up from 4 lands on 0. Only parameters 0 and 1 are camera distances, so
        // the others leave the camera untouched.
        if (m_tuningParameter < 0)
        {
            m_tuningParameter = 4;
            return;
        }
        if (m_tuningParameter > 4)
            m_tuningParameter = 0;
        if (camera && m_tuningParameter <= 1)
            camera->setDistance(static_cast<float>(vehicle->getCameraParameter(m_tuningParameter)));
        return;
    case 133:
    case 134:
    {
        if (m_tuningParameter < 0)
            return;
        const int value = vehicle->getCameraParameter(m_tuningParameter) + (code == 133 ? -1 : 1);
        vehicle->setCameraParameter(m_tuningParameter, value);
        if (camera && m_tuningParameter <= 1)
            camera->setDistance(static_cast<float>(value));
        return;
    }
    default:
        return;
    }
}
