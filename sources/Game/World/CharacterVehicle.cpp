// The character's side of vehicles: walking to a car, opening its door,
// getting in, closing the door from inside, sitting hidden, throwing a
// driver out, being thrown out, and getting out again. Each sequence is a
// chain of clips; the steps still to come are bits of m_flags, taken up
// when a clip ends (switchVehicleAnimation). The vehicle keeps its doors,
// dummies, driver and the clip numbers that fit its height.
#include "Interface/CControlManager.h"
#include "World/Character.h"

#include "Core/Application.h"
#include "Core/EventManager.h"
#include "Core/Events.h"
#include "Core/SoundManager.h"
#include "Gameplay/AIManager.h"
#include "World/NPC.h"
#include "World/PhysicAttributes.h"
#include "World/Physics/Body.h"
#include "World/PlayerTest.h"
#include "World/Vehicle.h"

#include "scene/ISceneNode.h"

#include <cstdlib>

using duz::core::quaternion;
using duz::core::vector3df;

namespace
{

// Seat offsets from a door dummy: across the car and toward its nose.
const float kLowSeatAcross = 111.0f;
const float kLowSeatForward = 11.0f;
const float kSeatAcross = 118.0f;
const float kSeatForward = 21.0f;
// How far beside a door a character walks to before getting in.
const float kDoorApproach = 75.0f;

// A quarter turn about z: a seated character faces along the car.
const quaternion kSeatTurn(0, 0, 0.7071068f, 0.7071068f);
// A half turn about z, w being cos(pi / 2) as single precision has it: a
// character at a door faces the car.
const quaternion kDoorTurn(0, 0, 1.0f, -4.371139e-08f);

duz::scene::ISceneNode* doorDummyOf(const Vehicle* vehicle, bool left)
{
    return vehicle ? vehicle->getDoorDummy(left ? 0 : 1) : nullptr;
}

void raiseVehicleEvent(const IEvent& event)
{
    if (Application* app = Application::GetInstance())
        if (EventManager* events = app->getEventManager())
            events->raise(event);
}

} // namespace

// ---- places and rotations ----

vector3df Character::getSeatPosition(Vehicle* vehicle, bool left)
{
    if (!vehicle)
        return vector3df(0, 0, 0);
    duz::scene::ISceneNode* dummy = doorDummyOf(vehicle, left);
    if (!dummy)
        return vehicle->GetPosition();
    const bool low = vehicle->isLowVehicle();
    const float across = low ? kLowSeatAcross : kSeatAcross;
    const float forward = low ? kLowSeatForward : kSeatForward;
    const vector3df right = vehicle->GetRight() * across;
    const vector3df front = vehicle->GetFront() * forward;
    const vector3df door = dummy->getAbsolutePosition();
    return left ? door + right + front : door - right + front;
}

quaternion Character::getSeatRotation(Vehicle* vehicle)
{
    duz::scene::ISceneNode* node = vehicle ? vehicle->getSceneNode() : nullptr;
    const quaternion car = node ? quaternion(node->getAbsoluteTransformation()) : quaternion();
    return kSeatTurn * car;
}

quaternion Character::getDoorRotation(Vehicle* vehicle, bool left)
{
    duz::scene::ISceneNode* dummy = doorDummyOf(vehicle, left);
    const quaternion door = dummy ? quaternion(dummy->getAbsoluteTransformation()) : quaternion();
    return kDoorTurn * door;
}

void Character::placeBody(const vector3df& at)
{
    if (m_body)
        m_body->SetXForm(phys::Vec2(at.X / 100.0f, at.Y / 100.0f), 0);
}

void Character::placeInSeat()
{
    if (!m_vehicle)
        return;
    SetPosition(m_vehicle->GetPosition());
    if (m_sceneNode)
    {
        m_sceneNode->setRotation(getSeatRotation(m_vehicle));
        m_sceneNode->updateAbsolutePosition();
    }
    placeBody(getSeatPosition(m_vehicle, m_vehicle->getDriver() == this));
}

void Character::positionAtDoor(bool left)
{
    duz::scene::ISceneNode* dummy = doorDummyOf(m_vehicle, left);
    if (!dummy)
        return;
    if (m_sceneNode)
    {
        m_sceneNode->setRotation(getDoorRotation(m_vehicle, left));
        m_sceneNode->updateAbsolutePosition();
    }
    placeBody(dummy->getAbsolutePosition());
}

void Character::positionInVehicle(bool left)
{
    if (!m_vehicle)
        return;
    // The driver's side keeps the rotation it has.
    if (!left && m_sceneNode)
    {
        m_sceneNode->setRotation(getSeatRotation(m_vehicle));
        m_sceneNode->updateAbsolutePosition();
    }
    const vector3df seat = getSeatPosition(m_vehicle, left);
    if (isPlayer())
        SetPosition(seat);
    else
        placeBody(seat);
}

void Character::takeVehicleProbe()
{
    PhysicAttributes* own = m_vehicle ? m_vehicle->getPhysicAttributes() : nullptr;
    const PhysicInfo* probe = own ? own->GetPhysicInfo(0) : nullptr;
    if (probe && m_physics)
        m_physics->SetPhysicInfo(*probe, 0);
}

void Character::standUpright()
{
    if (!m_sceneNode)
        return;
    const duz::core::matrix4& m = m_sceneNode->getAbsoluteTransformation();
    quaternion up;
    up.rotationFromTo(vector3df(0, 0, 1), vector3df(m[8], m[9], m[10]));
    SetRotation(up * GetRotation());
}

// ---- going to and getting in ----

void Character::goToVehicle(Vehicle* vehicle, bool left, bool run, bool, bool)
{
    setVehicle(vehicle);
    duz::scene::ISceneNode* dummy = doorDummyOf(vehicle, left);
    if (!dummy)
        return;
    const vector3df side = vehicle->GetRight() * kDoorApproach;
    const vector3df at = left ? dummy->getAbsolutePosition() + side : dummy->getAbsolutePosition() - side;
    if (run)
        runToLocation(at);
    else
        walkToLocation(at);
}

void Character::enterVehicle(bool left, bool getIn, bool throwOut)
{
    if (!m_vehicle)
        return;
    if (m_vehicle->isDoorClosed(left))
    {
        openVehicleDoor(left);
        if (getIn)
            m_flags |= PENDING_GET_IN | PENDING_CLOSE_DOOR;
        else if (throwOut)
            m_flags |= PENDING_THROW_OUT;
    }
    else if (getIn)
    {
        getInVehicle(left);
        m_flags |= PENDING_CLOSE_DOOR;
    }
}

void Character::openVehicleDoor(bool left)
{
    if (!m_vehicle)
        return;
    m_vehicle->immobilize();
    // The player's controls are locked while the player's car or the player
    // is in the sequence.
    if (isPlayer() || (m_vehicle->getDriver() && m_vehicle->getDriver()->isPlayer()))
        if (CControlManager* controls = CControlManager::getInstance())
            controls->lock();
    if (!m_vehicle->isDoorClosed(left))
        return;
    positionAtDoor(left);
    setAnimation(left ? 22 : 23, 1.0f, false, false, false);
    m_vehicle->openDoor(left);
    if (Character* driver = m_vehicle->getDriver())
    {
        driver->positionInVehicle(true);
        driver->show();
    }
}

void Character::getInVehicle(bool left)
{
    if (!m_vehicle || (m_flags & IN_DOOR_SEQUENCE))
        return;
    m_flags |= IN_DOOR_SEQUENCE;
    removeCollisions();
    m_vehicle->immobilize();
    positionAtDoor(left);
    Character* driver = m_vehicle->getDriver();
    if (left)
    {
        if (driver)
        {
            // Waits at the door for the driver to be thrown out.
            m_flags |= PENDING_GET_IN;
            return;
        }
        setAnimation(m_vehicle->getLeftEnterAnimation(), m_vehicle->getEnterAnimSpeed(), false, true, false);
        m_vehicle->setDriver(this);
        return;
    }
    setAnimation(m_vehicle->getRightEnterAnimation(), m_vehicle->getEnterAnimSpeed(), false, true, false);
    if (!driver)
        m_vehicle->setDriver(this);
    else
        m_flags |= PENDING_CLOSE_DOOR;
}

void Character::closeVehicleDoorFromInside(bool left)
{
    if (!m_vehicle || !m_vehicle->isDoorOpened(left))
        return;
    setAnimation(left ? m_vehicle->getLeftCloseDoorFromInsideAnimation()
                      : m_vehicle->getRightCloseDoorFromInsideAnimation(),
                 1.0f, false, false, false);
    m_vehicle->closeDoor(left);
}

void Character::initInVehicle(Vehicle* vehicle)
{
    if (!vehicle)
        return;
    hide();
    setVehicle(vehicle);
    vehicle->setDriver(this);
    m_flags |= IN_VEHICLE;
    removeCollisions();
    placeInSeat();
    setAnimation(vehicle->getSeatedAnimation(), 1.0f, false, false, false);
}

// ---- throwing out and being thrown out ----

void Character::throwOutDriver(bool left)
{
    Character* driver = m_vehicle ? m_vehicle->getDriver() : nullptr;
    if (!driver)
        return;
    takeVehicleProbe();
    if (driver->isPlayer())
    {
        // The player then leaves the car through its own sequence.
        m_vehicle->Stop();
        setAnimation(m_vehicle->getLeftThrowAnimation(), 1.0f, false, true, false);
        if (auto* player = dynamic_cast<PlayerTest*>(driver))
            player->stopDriving(playertest::PlayerCarState::CAR_THROWN_OUT, true);
        return;
    }
    driver->positionInVehicle(left);
    driver->show();
    if (left)
    {
        setAnimation(m_vehicle->getLeftThrowAnimation(), 1.0f, false, true, false);
        driver->setAnimation(m_vehicle->getLeftThrownAnimation(), 1.0f, false, true, false);
        m_vehicle->setDriver(nullptr);
        return;
    }
    positionInVehicle(false);
    show();
    m_vehicle->openDoorFromInside(true);
    driver->setAnimation(m_vehicle->getLeftEjectAnimation(), 1.0f, false, true, false);
    m_vehicle->setDriver(this);
}

void Character::hijacked()
{
    m_flags &= ~(IN_DOOR_SEQUENCE | IN_VEHICLE);
    setAnimation(ANIM_KNOCKED, 1.0f, false, false, false);
    standUpright();
    if (Vehicle* vehicle = m_vehicle)
    {
        takeVehicleProbe();
        resetCollisions();
        SetTarget(vehicle);
        setVehicle(nullptr);
    }
    if (isPlayer())
        return;
    int line;
    if (std::rand() % 2 == 1)
        line = m_voiceSet != 0 ? 63 : 34;
    else
        line = m_voiceSet != 0 ? 206 : 208;
    SoundManager::getInstance()->play(line, false, 0, true);
    m_flags |= WANTS_REVENGE;
}

void Character::ejectFromVehicle(bool left)
{
    if (!m_vehicle)
        return;
    takeVehicleProbe();
    positionInVehicle(left);
    show();
    if (left)
        setAnimation(m_vehicle->getLeftEjectAnimation(), 1.0f, false, true, false);
    else
    {
        positionInVehicle(true);
        setAnimation(m_vehicle->getRightEjectAnimation(), 1.0f, false, true, false);
    }
    m_vehicle->openDoor(left);
    m_vehicle->setDriver(nullptr);
}

// ---- getting out ----

void Character::openVehicleDoorFromInside(bool left)
{
    if (!m_vehicle)
        return;
    positionInVehicle(left);
    show();
    if (m_vehicle->isDoorClosed(left))
        m_vehicle->openDoor(left);
}

void Character::getOutOfVehicle(bool left, bool attackAfter)
{
    Vehicle* vehicle = m_vehicle;
    if (!vehicle)
        return;
    m_attackAfterExit = attackAfter ? 1 : 0;
    vehicle->showHighlight(-1);
    m_flags |= IN_DOOR_SEQUENCE;
    vehicle->immobilize();
    m_leavingVehicle = 1;
    m_flags &= ~IN_VEHICLE;
    takeVehicleProbe();
    show();
    positionInVehicle(left);
    setAnimation(left ? vehicle->getLeftExitAnimation() : vehicle->getRightExitAnimation(), vehicle->getDoorAnimSpeed(),
                 false, true, false);
    vehicle->openDoorFromInside(left);
    if (vehicle->getDriver() == this)
        vehicle->setDriver(nullptr);
}

void Character::exitVehicle(bool left)
{
    if (Vehicle* vehicle = m_vehicle)
    {
        vehicle->setState(vehicle->getState() & ~static_cast<std::uint32_t>(Vehicle::VF_AI_DRIVEN));
        if (vehicle->getDriver() == this)
            vehicle->setDriver(nullptr);
        // With the player driving, the controls are unlocked here.
        if (vehicle->isImmobilized())
        {
            vehicle->mobilize();
            if (vehicle->getDriver() && vehicle->getDriver()->isPlayer())
                if (CControlManager* controls = CControlManager::getInstance())
                    controls->unlock();
        }
    }
    m_flags &= ~(IN_VEHICLE | IN_DOOR_SEQUENCE | PENDING_GET_IN);
    setAnimation(getSpecificAnimation(ANIM_IDLE), 1.0f, true, false, false);
    standUpright();
    positionAtDoor(left);
    resetCollisions();
    setVehicle(nullptr);
    m_leavingVehicle = 0;
    // What a non-player character does next (the police restarting their
    // AI, an attack after the exit, a civilian's arrival event) is the
    // non-player character's.
    if (auto* npc = dynamic_cast<NPC*>(this))
        npc->vehicleExited();
}

// ---- the ends of the sequences' clips ----

bool Character::switchVehicleAnimation()
{
    const int ended = m_currentAnim;
    switch (ended)
    {
    case 1:
    case 2:
    case 3:
    case 4:
    {
        // Seated.
        if (ended == 2 || ended == 4)
            positionInVehicle(false);
        m_flags &= ~IN_DOOR_SEQUENCE;
        m_flags |= IN_VEHICLE;
        Vehicle* vehicle = m_vehicle;
        if (!vehicle)
            return true;
        setAnimation(vehicle->getSeatedAnimation(), 1.0f, true, false, false);
        hide();
        // With the player driving, the controls are unlocked here.
        if (vehicle->isImmobilized())
        {
            vehicle->mobilize();
            if (vehicle->getDriver() && vehicle->getDriver()->isPlayer())
                if (CControlManager* controls = CControlManager::getInstance())
                    controls->unlock();
        }
        if (!vehicle->getName())
            vehicle->setFlags(vehicle->getFlags() | LevelObject::FLAG_SPAWNED);
        if (vehicle->getDriver() != this)
            return true;
        // The car gets its controller: a fighter chases the player with it.
        AIManager::getInstance()->addAI(vehicle, isNPCInCombat() ? vantorel::ai::StateAttack : vantorel::ai::StateIdle);
        if (isNPCInCombat())
        {
            auto* player = static_cast<Character*>(static_cast<PlayerTest*>(PlayerTest::GetPlayer()));
            LevelObject* target = player;
            if (player && (player->getCharacterFlags() & IN_VEHICLE) && player->getVehicle())
                target = player->getVehicle();
            vehicle->setTarget(target);
            std::uint32_t state = vehicle->getState() | Vehicle::VF_AI_DRIVE_TO | Vehicle::VF_AI_DRIVEN;
            state |= (std::rand() % 2 == 1) ? Vehicle::VF_AI_AIM_BESIDE : Vehicle::VF_AI_AIM_AHEAD;
            if (target)
            {
                vehicle->setCruiseSpeed(vehicle->getTopSpeed());
                state |= Vehicle::VF_AI_CHASE;
            }
            vehicle->setState(state);
        }
        raiseVehicleEvent(EvNPCDespawn(this));
        return true;
    }
    case 7:
    case 8:
    case 30:
    case 31:
    case 32:
    case 33:
        hijacked();
        return true;
    case 9:
    case 10:
    case 11:
    case 12:
    {
        const bool left = ended == 9 || ended == 11;
        if (m_animInfo.shadowNode)
            m_animInfo.shadowNode->setVisible(false);
        if (m_flags & PENDING_CLOSE_DOOR)
        {
            closeVehicleDoorFromInside(left);
            m_flags &= ~PENDING_CLOSE_DOOR;
        }
        if (!left && (m_flags & PENDING_THROW_OUT_RIGHT))
        {
            throwOutDriver(false);
            m_flags &= ~PENDING_THROW_OUT_RIGHT;
        }
        return true;
    }
    case 13:
    case 15:
        exitVehicle(true);
        return true;
    case 14:
    case 16:
        exitVehicle(false);
        return true;
    case 22:
    case 23:
        // An ended clip reports its end every frame until another starts:
        // a character already waiting at the door for the driver to be
        // thrown out (in its sequence, getting in pending) keeps waiting.
        if ((m_flags & PENDING_GET_IN) && (m_flags & IN_DOOR_SEQUENCE))
            return true;
        if (m_flags & PENDING_GET_IN)
        {
            m_flags &= ~PENDING_GET_IN;
            getInVehicle(ended == 22);
        }
        else if (m_flags & PENDING_THROW_OUT)
        {
            throwOutDriver(ended == 22);
            m_flags &= ~PENDING_THROW_OUT;
        }
        return true;
    case 26:
    case 27:
    case 28:
    case 29:
        if (m_flags & PENDING_GET_IN)
        {
            // The character waited at the door inside its own sequence; the
            // driver is out now, so that sequence ends and getting in starts.
            m_flags &= ~(PENDING_GET_IN | IN_DOOR_SEQUENCE);
            getInVehicle(ended == 26 || ended == 28);
        }
        else
        {
            setAnimation(ANIM_GUARD, 1.0f, true, false, false);
            m_flags &= ~ATTACK_RUNNING;
        }
        return true;
    default:
        return false;
    }
}
