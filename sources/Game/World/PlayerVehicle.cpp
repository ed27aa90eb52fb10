// The player and vehicles: the walk to the nearer free door, the get-in
// (opening the door, pulling a driver out, sitting, closing the door), the
// start and end of driving, getting out, jumping out of a moving car and
// being thrown out, as a small state machine (the car state) moved on by
// the ends of the clips; and the player's bookkeeping of its cars.
//
// The control manager locks the controls while the doors and seats move,
// hands over to the driving controls at the seated step (its enterCar calls
// startDriving) and back on foot at the end of getting out; without one (the
// world's own tests), whoever drives the player calls startDriving once the
// car state reaches 5.
#include "World/PlayerTest.h"

#include "Core/Application.h"
#include "Core/EventManager.h"
#include "Core/Events.h"
#include "Core/SoundManager.h"
#include "Gameplay/AchievementManager.h"
#include "Gameplay/ScriptManager.h"
#include "Gameplay/Weapon.h"
#include "Interface/CControlManager.h"
#include "Interface/CameraManager.h"
#include "World/GameObjectManager.h"
#include "World/Shop.h"
#include "World/Vehicle.h"
#include "World/ZA3DAdavi.h"

#include "scene/ISceneNode.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

using duz::core::quaternion;
using duz::core::vector3df;
using namespace playertest::PlayerCarState;

namespace
{

bool carInCinematic() { return ScriptManager::getInstance()->isInCinematic(); }

void lockCarControls()
{
    if (CControlManager* controls = CControlManager::getInstance())
        controls->lock();
}

void raiseCarEvent(const IEvent& event)
{
    if (Application* app = Application::GetInstance())
        if (EventManager* events = app->getEventManager())
            events->raise(event);
}

void touchLook(bool on)
{
    if (CameraManager* camera = CameraManager::getInstance())
        camera->setTouchScreenInputs(on);
}

vector3df doorPosition(const duz::scene::ISceneNode* dummy) { return dummy->getAbsolutePosition(); }

float groundDistanceSq(const vector3df& a, const vector3df& b)
{
    const float dx = a.X - b.X, dy = a.Y - b.Y;
    return dx * dx + dy * dy;
}

// Whether the segment from (a0, b0) to (a1, b1) passes through the box
// |a| <= ha, |b| <= hb (clipped slab by slab).
bool segmentCrossesBox(float a0, float b0, float a1, float b1, float ha, float hb)
{
    float t0 = 0, t1 = 1;
    const float from[2] = {a0, b0}, d[2] = {a1 - a0, b1 - b0}, half[2] = {ha, hb};
    for (int k = 0; k < 2; ++k)
    {
        if (std::fabs(d[k]) < 1e-6f)
        {
            if (std::fabs(from[k]) > half[k])
                return false;
            continue;
        }
        float lo = (-half[k] - from[k]) / d[k], hi = (half[k] - from[k]) / d[k];
        if (lo > hi)
            std::swap(lo, hi);
        t0 = std::max(t0, lo);
        t1 = std::min(t1, hi);
        if (t0 > t1)
            return false;
    }
    return true;
}

// One of the three yells of pulling a driver out: rand() mod 3 = 1, 2, 0.
void playPullOutSound()
{
    static const int sounds[3] = {62, 54, 43};
    SoundManager::getInstance()->play(sounds[std::rand() % 3], false, 0, true);
}

enum
{
    //! The police officer's metatype: pulling one out is an offence.
    CarPoliceOfficerMetatype = 48,
    //! The player's events of this sequence.
    CarEventPoliceOfficerPulledOut = 8,
    CarEventStartsDriving = 9,
    CarEventStopsDriving = 10,
    //! The vehicle's AI is told that the player comes (transition
    //! condition).
    CarConditionPlayerApproaches = 10,
    //! The spawn kind of a parked car: the player's car counts as one.
    CarParkedSpawnType = 11
};

//! Above this speed (km/h) getting out is a jump.
const float kJumpOutSpeed = 18.0f;
//! Within this distance of the door the player turns to it. (The car's
//! body may hold a walker farther off; the walk's held rule below then
//! takes him in.)
const float kAtDoorDistance = 30.0f;
//! The player's body radius, and how far beyond it the way round a car
//! passes its corners (world units).
const float kWalkerRadius = 50.0f;
const float kCornerMargin = 30.0f;
//! The walk counts as held when the body moved less than this in this
//! time (a run covers some 120 units in it), or when it has not come this
//! much nearer to its waypoint for the longer time (a walker turning about
//! runs a small circle first).
const float kWalkHeldMove = 30.0f;
const float kWalkHeldMs = 500.0f;
const float kWalkProgress = 20.0f;
const float kWalkNoNearerMs = 1500.0f;
//! A frame counts at most this long toward being held (seconds): the
//! first on-foot step after a pause measures the whole pause.
const float kWalkLongestStep = 0.1f;
//! Held within this distance of the door, the player climbs in from where
//! he stands.
const float kClimbInReach = 160.0f;
const float kCarWalkPi = 3.14159265f;

} // namespace

int PlayerTest::getCarAnimName(const char* name, bool left)
{
    struct Entry
    {
        const char* name;
        int left, right;
    };
    static const Entry table[] = {{"car_open_door", 22, 23},
                                  {"car_enter_car_low", 11, 12},
                                  {"car_enter_car_hi", 9, 10},
                                  {"car_close_door_from_inside_low", 3, 4},
                                  {"car_close_door_from_inside_hi", 1, 2},
                                  {"car_exit_low", 15, 16},
                                  {"car_exit_hi", 13, 14}};
    if (!name)
        return -1;
    for (const Entry& e : table)
        if (std::strcmp(e.name, name) == 0)
            return left ? e.left : e.right;
    return -1;
}

int PlayerTest::carClip(const char* name, bool left, int usual)
{
    // A vehicle record naming a clip outside the table would leave the
    // player without a clip, stuck in its step: the usual clip serves.
    const int clip = getCarAnimName(name, left);
    return clip == -1 ? usual : clip;
}

void PlayerTest::markStolen(Vehicle* vehicle)
{
    // Only a car taken for the first time counts: the scripts' named cars
    // and the player's own rented ones are not stolen.
    if (!vehicle->getHasBeenStolen() && !vehicle->getName() && !(vehicle->getState() & Vehicle::VF_RENTED))
        AchievementManager::recordCarStolen(vehicle->getUniqueId());
    vehicle->setHasBeenStolen();
}

void PlayerTest::justStoleCar(Vehicle* vehicle)
{
    if (!vehicle)
        return;
    markStolen(vehicle);
    vehicle->resetPreviousPos();
}

void PlayerTest::forgetVehicle(const Vehicle* vehicle)
{
    if (!vehicle)
        return;
    if (m_nearVehicle == vehicle)
        m_nearVehicle = nullptr;
    if (m_walkToVehicle == vehicle)
        initMoveTo(nullptr);
    if (m_lastUsedVehicle == vehicle)
        m_lastUsedVehicle = nullptr;
    if (m_vehicle == vehicle)
        m_vehicle = nullptr;
    if (ZA3DAdavi::s_vehicle == vehicle)
        ZA3DAdavi::s_vehicle = nullptr;
}

// ---- the walk ----

void PlayerTest::initDriving(bool requested)
{
    m_enterRequested = requested ? 1 : 0;
    if (carInCinematic() && requested)
        return;
    _SetTarget(nullptr, true);
    if (!m_walkToVehicle)
    {
        // No car at hand: no walk, and the camera stays as it is.
        if (!m_nearVehicle)
            return;
        m_walkToVehicle = m_nearVehicle;
        m_enterDoor = nullptr;
        m_walkDoorsGivenUp = 0;
        resetWalkProgress();
        if (!carInCinematic())
        {
            if (CameraManager* camera = CameraManager::getInstance())
                camera->goBehind(m_walkToVehicle);
            touchLook(false);
        }
        return;
    }
    if (!carInCinematic())
        touchLook(true);
    setAnim(getSpecificAnimation(ANIM_IDLE), true, false, false);
    if (m_nearVehicle)
        justStoleCar(m_nearVehicle);
    m_nearVehicle = nullptr;
    m_walkToVehicle = nullptr;
    m_flags &= ~WALKING_TO_VEHICLE;
}

void PlayerTest::resetWalkProgress()
{
    m_walkBestSq = -1;
    m_walkStuckMs = 0;
    m_walkWindowMs = 0;
}

vector3df PlayerTest::walkWaypoint(Vehicle& vehicle, const duz::scene::ISceneNode* door) const
{
    // In the car's own frame: f along its length (the nose ahead), s across
    // it toward the chosen door. The car's body is a box between round
    // ends as wide as its skin's box (as the chassis is built).
    const vector3df centre = vehicle.GetPosition();
    vector3df f = vehicle.GetFront();
    f.Z = 0;
    f.normalize();
    vector3df toDoor = doorPosition(door) - centre;
    toDoor.Z = 0;
    vector3df s = toDoor - f * toDoor.dotProduct(f);
    if (s.getLengthSQ() < 1e-6f)
        return doorPosition(door);
    s.normalize();
    float halfWidth = 100, halfLength = 200;
    if (duz::scene::ISceneNode* skin = vehicle.getSkinMesh())
    {
        const duz::core::aabbox3df box = skin->getBoundingBox();
        halfWidth = std::fabs(box.MaxEdge.X);
        halfLength = std::max(std::fabs(box.MinEdge.Y), std::fabs(box.MaxEdge.Y));
    }
    vector3df rel = GetPosition() - centre;
    rel.Z = 0;
    const float a = rel.dotProduct(f), b = rel.dotProduct(s);
    // Beside the car on the door's side, or wherever the straight way to
    // the door does not cross the car's body: the door in a straight line
    // (the look ahead steers round what stands in it).
    if (b >= halfWidth + kWalkerRadius - 10 ||
        !segmentCrossesBox(a, b, toDoor.dotProduct(f), toDoor.dotProduct(s), halfLength, halfWidth))
        return doorPosition(door);
    // Round the end nearer to the walker: first to the corner on his own
    // side unless he is clear of that end already, then to the corner on
    // the door's side, from which the door lies straight ahead.
    const float end = (a >= 0 ? 1.0f : -1.0f) * (halfLength + kWalkerRadius + kCornerMargin);
    const float side = halfWidth + kWalkerRadius + kCornerMargin;
    const bool clearOfEnd = std::fabs(a) >= halfLength + kWalkerRadius;
    const float across = clearOfEnd || b >= 0 ? side : -side;
    vector3df corner = centre + f * end + s * across;
    corner.Z = doorPosition(door).Z;
    return corner;
}

void PlayerTest::climbInFromHere()
{
    // The get-in places him at the door; he takes the door's facing at
    // once, as the walk's last step would have turned him (a turn of the
    // facing's sine in radians per step settles in a few steps).
    if (!m_enterDoor)
        return;
    const float step = m_onFootStep;
    m_onFootStep = 180.0f / (700.0f * kCarWalkPi);
    const duz::core::matrix4& m = m_enterDoor->getAbsoluteTransformation();
    const vector3df facing = -vector3df(m[4], m[5], m[6]);
    for (int i = 0; i < 32 && !orientTowards(facing); ++i)
    {
    }
    m_onFootStep = step;
    setAnim(getSpecificAnimation(ANIM_IDLE), true, true, false);
}

bool PlayerTest::moveTo(Vehicle& vehicle)
{
    duz::scene::ISceneNode* left = vehicle.getDoorDummy(0);
    duz::scene::ISceneNode* right = vehicle.getDoorDummy(1);
    const bool leftFree = left && vehicle.isDoorClear(true, m_body);
    const bool rightFree = right && vehicle.isDoorClear(false, m_body);
    if (!leftFree && !rightFree)
    {
        // Hemmed in on both sides (traffic queued against it, a wall): he
        // gets in through the nearer door from where he stands, rather
        // than giving the walk up with nothing said and the car never to
        // be had.
        const vector3df here = GetPosition();
        m_enterDoor = groundDistanceSq(here, doorPosition(left)) <= groundDistanceSq(here, doorPosition(right)) ? left
                                                                                                                : right;
        climbInFromHere();
        return true;
    }
    // A door the walker was blocked on is not walked to again; once every
    // free door has been tried he climbs in where he stands.
    const bool leftOpen = leftFree && !(m_walkDoorsGivenUp & 1);
    const bool rightOpen = rightFree && !(m_walkDoorsGivenUp & 2);
    if (!leftOpen && !rightOpen)
    {
        // (A door turned blocked after the other was given up: in through
        // the free one.)
        m_enterDoor = leftFree ? left : right;
        climbInFromHere();
        return true;
    }
    const vector3df at = GetPosition();
    const float toLeft = leftOpen ? groundDistanceSq(at, doorPosition(left)) : 0;
    const float toRight = rightOpen ? groundDistanceSq(at, doorPosition(right)) : 0;
    // The door once chosen stays while it is free: standing before the
    // nose both are as far, and a choice made afresh each frame turned the
    // walker from one to the other on the spot.
    bool useLeft = leftOpen && (!rightOpen || toLeft <= toRight);
    if (m_enterDoor == left && leftOpen)
        useLeft = true;
    else if (m_enterDoor == right && rightOpen)
        useLeft = false;
    if (m_enterDoor != (useLeft ? left : right))
        resetWalkProgress();
    m_enterDoor = useLeft ? left : right;
    const float distanceSq = useLeft ? toLeft : toRight;
    if (distanceSq <= kAtDoorDistance * kAtDoorDistance)
    {
        setAnim(getSpecificAnimation(ANIM_IDLE), true, true, false);
        // Turned to the door's own facing: the second row of its frame.
        const duz::core::matrix4& m = m_enterDoor->getAbsoluteTransformation();
        return orientTowards(-vector3df(m[4], m[5], m[6]));
    }

    // Progress: a walker held on the spot for a while (his body barely
    // moved), or one that has not come nearer to his waypoint for longer,
    // is held by something the way round does not know of (a lamp post, a
    // tree, a wall). Near the door he climbs in from there; farther away
    // he tries the other door, and with none left climbs in too.
    const vector3df waypoint = walkWaypoint(vehicle, m_enterDoor);
    const float stepMs = std::min(std::max(m_onFootStep, 0.0f), kWalkLongestStep) * 1000.0f;
    bool held = false;
    if (m_walkBestSq < 0 || groundDistanceSq(waypoint, m_walkTarget) > 1.0f)
    {
        m_walkTarget = waypoint;
        m_walkBestSq = groundDistanceSq(at, waypoint);
        m_walkStuckMs = 0;
        m_walkWindowFrom = at;
        m_walkWindowMs = 0;
    }
    else
    {
        const float nowSq = groundDistanceSq(at, waypoint);
        const float best = std::sqrt(m_walkBestSq) - kWalkProgress;
        if (best <= 0 || nowSq < best * best)
        {
            m_walkBestSq = nowSq;
            m_walkStuckMs = 0;
        }
        else
            m_walkStuckMs += stepMs;
        m_walkWindowMs += stepMs;
        if (m_walkWindowMs >= kWalkHeldMs)
        {
            held = groundDistanceSq(at, m_walkWindowFrom) < kWalkHeldMove * kWalkHeldMove;
            m_walkWindowFrom = at;
            m_walkWindowMs = 0;
        }
        held = held || m_walkStuckMs >= kWalkNoNearerMs;
    }
    if (held)
    {
        if (distanceSq <= kClimbInReach * kClimbInReach)
        {
            climbInFromHere();
            return true;
        }
        m_walkDoorsGivenUp |= useLeft ? 1 : 2;
        resetWalkProgress();
        const bool otherOpen = useLeft ? rightOpen : leftOpen;
        if (!otherOpen)
        {
            climbInFromHere();
            return true;
        }
        m_enterDoor = useLeft ? right : left;
        return false;
    }

    setAnim(getSpecificAnimation(ANIM_RUN), true, true, false);
    m_destination = waypoint;
    orientTowards(GetPosition() - m_waypoint);
    const vector3df front = GetFront();
    setMoveDirection(front.X, front.Y);
    return false;
}

void PlayerTest::onTargetReached()
{
    m_inCombat = 0;
    if (Weapon* weapon = getWeapon())
        weapon->hide();
    if (m_walkToVehicle)
    {
        markStolen(m_walkToVehicle);
        m_walkToVehicle->resetPreviousPos();
    }
    m_walkToVehicle = nullptr;
    m_carState = CAR_AT_DOOR;
    m_flags &= ~WALKING_TO_VEHICLE;
}

void PlayerTest::onTargetCancelled()
{
    Stop();
    touchLook(true);
    m_walkToVehicle = nullptr;
    m_flags &= ~WALKING_TO_VEHICLE;
}

// ---- the sequence ----

void PlayerTest::updateCarInteraction()
{
    Vehicle* near = m_nearVehicle;
    Vehicle* own = m_vehicle;
    const bool left = near && near->isLeftDoor(m_enterDoor);
    switch (m_carState)
    {
    case CAR_AT_DOOR:
        if (!near || !m_enterDoor)
        {
            // Nothing to get into any more (the car went away).
            m_carState = CAR_NONE;
            resetCollisions();
            return;
        }
        lockCarControls();
        removeCollisions();
        near->immobilize();
        if (near->isDoorOpened(left))
        {
            m_carState = CAR_DOOR_OPEN;
            return;
        }
        SetPosition(doorPosition(m_enterDoor));
        setAnim(getCarAnimName("car_open_door", left), false, false, false);
        ZA3DAdavi::s_vehicle = near;
        m_animSpeed = near->getEnterAnimSpeed();
        near->openDoor(left);
        m_carState = CAR_OPENING_DOOR;
        return;
    case CAR_DOOR_OPEN:
        if (!near)
        {
            m_carState = CAR_OUT;
            return;
        }
        setAnim(carClip(near->getEnterAnim(), left,
                        left ? near->getLeftEnterAnimation() : near->getRightEnterAnimation()),
                false, true, false);
        m_animSpeed = near->getEnterAnimSpeed();
        m_carState = CAR_GETTING_IN;
        return;
    case CAR_SEATED:
    {
        if (CControlManager* controls = CControlManager::getInstance())
        {
            controls->enterCar(!carInCinematic());
            controls->unlock();
        }
        setAnimation(-1, 1.0f, false, false, false);
        m_flags |= IN_VEHICLE;
        Vehicle* vehicle = getVehicle();
        if (!vehicle)
        {
            stopDriving(CAR_GET_OUT, true);
            // stopDriving ends here without a car; the sequence ends on the
            // next update (finishedStopDriving).
            m_carState = CAR_NONE;
            return;
        }
        setVehicle(vehicle);
        vehicle->setDriver(this);
        removeCollisions();
        if (vehicle->isImmobilized())
            vehicle->mobilize();
        m_carState = CAR_NONE;
        return;
    }
    case CAR_GET_OUT:
    {
        if (!own)
        {
            m_carState = CAR_OUT;
            return;
        }
        own->immobilize();
        const bool side = own->isLeftDoor(own->getNearestDoorDummy(GetPosition()));
        if (!carInCinematic())
        {
            if (CameraManager* camera = CameraManager::getInstance())
                camera->goToSide(side);
            touchLook(false);
        }
        own->openDoorFromInside(side);
        setAnim(carClip(own->getExitAnim(), side, side ? own->getLeftExitAnimation() : own->getRightExitAnimation()),
                false, true, false, own->getDoorAnimSpeed());
        _SetTarget(nullptr, !carInCinematic());
        m_carState = CAR_GETTING_OUT;
        return;
    }
    case CAR_OUT:
    case CAR_JUMPED_OUT:
    case CAR_THROWN_OUT_DONE:
        finishedStopDriving();
        return;
    case CAR_GETTING_OUT:
        if (m_currentAnim < 13 || m_currentAnim > 16)
            m_carState = CAR_OUT;
        return;
    case CAR_JUMP_OUT:
    {
        if (!own || !own->getDoorDummy(0))
        {
            m_carState = CAR_JUMPED_OUT;
            return;
        }
        const vector3df door = doorPosition(own->getDoorDummy(0));
        SetPosition(door);
        placeBody(door);
        if (!carInCinematic())
        {
            if (CameraManager* camera = CameraManager::getInstance())
                camera->enterMode(0, this, 0, 1);
            touchLook(false);
        }
        own->openDoorFromInside(true);
        const vector3df right = own->GetRight();
        setMoveDirection(-right.X, -right.Y);
        setAnim(own->getLeftEjectAnimation(), false, true, false, own->getDoorAnimSpeed());
        _SetTarget(nullptr, !carInCinematic());
        m_carState = CAR_JUMPING_OUT;
        return;
    }
    case CAR_JUMPING_OUT:
        if (m_currentAnim != 7 && m_currentAnim != 8)
            m_carState = CAR_JUMPED_OUT;
        return;
    case CAR_THROW_OUT_DRIVER:
    {
        Character* driver = near ? near->getDriver() : nullptr;
        if (!driver)
        {
            m_carState = CAR_DOOR_OPEN;
            return;
        }
        if (driver->GetMetatype() == CarPoliceOfficerMetatype)
            raiseCarEvent(EvPlayer(CarEventPoliceOfficerPulledOut));
        if (!left)
        {
            // From the far side: the player sits first and the driver goes
            // out through the other door once the door is closed.
            setAnim(getSpecificAnimation(ANIM_IDLE), true, false, false);
            m_flags |= STEAL_FAR_SIDE;
            m_carState = CAR_DOOR_OPEN;
            return;
        }
        // The driver sat hidden: it is seen as it is pulled out.
        driver->positionInVehicle(true);
        driver->show();
        setAnim(near->getLeftThrowAnimation(), false, true, false);
        driver->setAnimation(near->getLeftThrownAnimation(), 1.0f, false, true, false);
        playPullOutSound();
        m_carState = CAR_THROWING_OUT_DRIVER;
        return;
    }
    case CAR_THROWING_OUT_DRIVER:
    {
        // Pulling out from the near side ends with the throw clip (its end
        // moves on to getting in). From the far side the player is seated
        // and throws no one: it takes the wheel once the driver's ejection
        // is over.
        if (m_currentAnim == 26 || m_currentAnim == 28)
            return;
        Character* driver = near ? near->getDriver() : nullptr;
        if (driver && driver != this && driver->isCurrentAnimation(near->getLeftEjectAnimation()))
            return;
        m_carState = CAR_SEATED;
        return;
    }
    case CAR_THROWN_OUT:
    {
        touchLook(false);
        placeBody(GetPosition());
        if (own)
        {
            const vector3df right = own->GetRight();
            setMoveDirection(-right.X, -right.Y);
        }
        setAnim(32, false, true, false, own ? own->getDoorAnimSpeed() : 1.0f);
        _SetTarget(nullptr, !carInCinematic());
        m_carState = CAR_BEING_THROWN_OUT;
        return;
    }
    case CAR_BEING_THROWN_OUT:
        if (m_currentAnim < 30 || m_currentAnim > 33)
            m_carState = CAR_THROWN_OUT_DONE;
        return;
    default:
        // 2, 4 and 13 wait for the end of their clip.
        return;
    }
}

// ---- driving ----

void PlayerTest::startDriving()
{
    if (!m_nearVehicle)
        return;
    SoundManager::getInstance()->stop(getAmbientSound(), -1, 0);
    setVehicle(m_nearVehicle);
    ScriptManager::getInstance()->playerDrives(m_nearVehicle);
    raiseCarEvent(EvPlayer(CarEventStartsDriving));
    m_nearVehicle->startDriving();
    m_flags |= HIDDEN;
    if (m_animInfo.shadowNode)
        m_animInfo.shadowNode->setVisible(false);
    touchLook(true);
}

void PlayerTest::stopDriving(ePlayerCarState how, bool immediate)
{
    m_outOfVehicle = 0;
    SoundManager::getInstance()->play(getAmbientSound(), true, 0, true);
    if (!ScriptManager::getInstance()->areBlockingCommandsSkipped())
        m_leavingVehicle = 1;
    else
        resetCollisions();
    Vehicle* vehicle = m_vehicle;
    if (!vehicle)
        return;
    positionInVehicle(immediate);
    if (m_sceneNode)
    {
        // The vehicle's rotation, then a quarter turn about the vertical
        // (the engine's product applies its right operand first).
        quaternion quarter(0, 0, 0.7071068f, 0.7071068f);
        m_sceneNode->setRotation(vehicle->GetRotation() * quarter);
        m_sceneNode->updateAbsolutePosition();
    }
    vehicle->stopDriving();
    lockCarControls();
    m_flags &= ~HIDDEN;
    if (m_animInfo.shadowNode)
        m_animInfo.shadowNode->setVisible(true);
    takeVehicleProbe();
    m_flags &= ~IN_VEHICLE;
    if (vehicle->GetSpeed() > kJumpOutSpeed && how == CAR_GET_OUT)
    {
        vehicle->openDoorFromInside(true);
        m_carState = CAR_JUMP_OUT;
    }
    else
        m_carState = how;
    raiseCarEvent(EvPlayer(CarEventStopsDriving));
}

void PlayerTest::finishedStopDriving()
{
    m_enterDoor = nullptr;
    ScriptManager::getInstance()->playerDrives(nullptr);
    if (!carInCinematic())
    {
        if (m_carState == CAR_THROWN_OUT_DONE)
            if (CameraManager* camera = CameraManager::getInstance())
                camera->enterMode(0, this, 0, 1);
        touchLook(true);
    }
    if (CControlManager* controls = CControlManager::getInstance())
    {
        controls->exitCar(!(m_flags & IN_VEHICLE) && !carInCinematic());
        if (!carInCinematic())
            controls->unlock();
    }
    if (Weapon* weapon = getWeapon())
        weapon->show();
    if (m_vehicle && m_vehicle->isImmobilized())
        m_vehicle->mobilize();
    setVehicle(nullptr);
    m_outOfVehicle = 1;
    m_carState = CAR_NONE;
}

void PlayerTest::setVehicle(Vehicle* vehicle)
{
    Character::setVehicle(vehicle);
    if (!vehicle)
        return;
    if (vehicle != m_lastUsedVehicle)
    {
        // The player's car no longer counts as traffic.
        if (GameObjectManager* gom = GameObjectManager::s_gom)
        {
            gom->RemoveGameObjectOfType(vehicle->getSpawnType());
            gom->AddGameObjectOfType(CarParkedSpawnType);
        }
        vehicle->setSpawnType(CarParkedSpawnType);
    }
    if (m_lastUsedVehicle && (m_lastUsedVehicle->getState() & Vehicle::VF_RENTED))
        m_lastUsedVehicle->rent(false);
    m_lastUsedVehicle = vehicle;
}

Vehicle* PlayerTest::getVehicle() const
{
    if (carInCinematic() && !m_outOfVehicle && !ScriptManager::getInstance()->areBlockingCommandsSkipped())
        return nullptr;
    return m_vehicle;
}

void PlayerTest::setLastUsedVehicle(Vehicle* vehicle)
{
    if (m_lastUsedVehicle && (m_lastUsedVehicle->getState() & Vehicle::VF_RENTED))
        m_lastUsedVehicle->rent(false);
    m_lastUsedVehicle = vehicle;
}

// ---- shops ----

void PlayerTest::setClosestShop(Shop* shop)
{
    if (m_closestShop && m_closestShop != shop)
        m_closestShop->trigger(false);
    m_closestShop = shop;
}
