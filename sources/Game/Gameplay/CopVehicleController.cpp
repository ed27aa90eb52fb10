/*
 * Runs a police car's pursuit by combining a state machine with mode bits in the vehicle's state
 * word. The base controller acts first on events and state changes, and this class then overrides
 * or adds to the result. A change of the wanted level sets the target and the way of closing in,
 * the attack state adds the chase bit and top speed, and the end of the search restores the lane
 * speed. Letting the officer out comes last, because the event raised there deletes the
 * controller.
 */
#include "Gameplay/CopVehicleController.h"

#include "Core/EventManager.h"
#include "Core/Events.h"
#include "Gameplay/AIControllerSupport.h"
#include "Gameplay/WantedLevelManager.h"
#include "World/Character.h"
#include "World/GameObjectManager.h"
#include "World/PlayerTest.h"
#include "World/Vehicle.h"

#include <cstdlib>

namespace ai = vantorel::ai;

const float CopVehicleController::SHOT_HEARD_RANGE_SQ = 3000.0f * 3000.0f;
// The mask letOfficerOut clears, so that a car given up keeps no driving mode. A new AI mode bit
// has to be added here as well.
const std::uint32_t CopVehicleController::AI_MODE_BITS =
    Vehicle::VF_AI_FREEZE | Vehicle::VF_AI_WAIT | Vehicle::VF_AI_FLEE | Vehicle::VF_AI_DRIVE_TO | Vehicle::VF_AI_DRIVEN |
    Vehicle::VF_AI_CHASE | Vehicle::VF_AI_DETECTION | Vehicle::VF_AI_DETECTED | Vehicle::VF_AI_TARGET_STOPPED |
    Vehicle::VF_AI_REVERSING | Vehicle::VF_AI_AIM_BESIDE | Vehicle::VF_AI_AIM_AHEAD | Vehicle::VF_AI_FOLLOW |
    Vehicle::VF_CHASE_PLAYER_VEHICLE;

namespace
{

const std::uint32_t kPursuitBit = Vehicle::VF_AI_CHASE;

// Clears first and sets second, so a bit named in both masks ends up set. With state 6, on 1 and
// off 2, the result is 5; bits in neither mask are untouched.
void setCarBits(Vehicle* v, std::uint32_t on, std::uint32_t off) { v->setState((v->getState() & ~off) | on); }

} // namespace

CopVehicleController::CopVehicleController(Vehicle* vehicle, const ai::Transition& transition, ai::StateID state)
    : VehicleController(vehicle, transition, state)
{
    // The car holds no lane speed of its own: the limit it was given when it
    // joined the traffic is the one the chase gives back.
    laneSpeed = vehicle ? vehicle->getCruiseSpeed() : 0.0f;
    // The base listens to EvPlayer already.
    aicontrol::attach(this, {EVENT_WANTED_LEVEL_CHANGED, EVENT_WANTED_ESCAPED});
}

CopVehicleController::~CopVehicleController()
{
    aicontrol::detach(this, {EVENT_WANTED_LEVEL_CHANGED, EVENT_WANTED_ESCAPED});
}

void CopVehicleController::switchState(ai::StateID next)
{
    if (next == ai::StateGetOut || !vehicle)
    {
        // The base's get-out may delete this controller: nothing follows it.
        VehicleController::switchState(next);
        return;
    }
    VehicleController::switchState(next);
    switch (next)
    {
    // Comes after the base's own entry action, so this wait is the later of the two calls.
    case ai::StateWait:
        // A police car waits longer than traffic.
        vehicle->wait(5);
        break;
    case ai::StateFreeze:
        vehicle->freeze();
        break;
    case ai::StateAttack:
        // Freeze and wait are lifted even without a target, but the chase bit and top speed need
        // one.
        setCarBits(vehicle, 0, Vehicle::VF_AI_FREEZE | Vehicle::VF_AI_WAIT);
        if (vehicle->getTarget())
        {
            setCarBits(vehicle, kPursuitBit, 0);
            vehicle->setCruiseSpeed(vehicle->getTopSpeed());
        }
        break;
    case ai::StateApproach:
        // The position is taken once, on entry; the car does not follow him from here if he moves
        // on.
        if (Character* character = aicontrol::playerCharacter())
            vehicle->driveToLocation(character->GetPosition(), true);
        break;
    default:
        break;
    }
}

// Needs a valid vehicle. It runs at each change to a level above zero, so the manoeuvre is drawn
// again every time. The chase bit is not set here: that happens on entering StateAttack or on
// hearing a shot.
void CopVehicleController::startChase()
{
    vehicle->setTarget(aicontrol::playerBody());
    // Even: flank, 200 units to a side drawn anew each frame; odd: cut off,
    // 300 units ahead of the target.
    const bool flank = (std::rand() & 1) == 0;
    // One aim bit is set and the other cleared, so a new draw replaces the old one. A draw of 6
    // gives beside, 7 gives ahead.
    setCarBits(vehicle, Vehicle::VF_AI_DETECTION | (flank ? Vehicle::VF_AI_AIM_BESIDE : Vehicle::VF_AI_AIM_AHEAD),
            flank ? Vehicle::VF_AI_AIM_AHEAD : Vehicle::VF_AI_AIM_BESIDE);
}

void CopVehicleController::standDown()
{
    vehicle->clearOnAlert();
    switchState(ai::StateFollowPath);
}

// A car state of 0 means the player is not dealing with any car. Otherwise the first non-null of
// his current, near and walk-to vehicles decides: with no current car, near car A and walk-to car
// B, just A is compared.
bool CopVehicleController::takenByPlayer() const
{
    PlayerTest* player = aicontrol::player();
    if (!player || player->getCarState() == 0)
        return false;
    Vehicle* taken = player->getVehicle();
    if (!taken)
        taken = player->getNearVehicle() ? player->getNearVehicle() : player->getWalkToVehicle();
    return taken == vehicle;
}

void CopVehicleController::letOfficerOut()
{
    // Copied to a local because the controller, and its vehicle member with it, may be gone once
    // the event below is raised.
    Vehicle* car = vehicle;
    Character* driver = car->getDriver();
    // A driver without FLAG_SPAWNED is disabled and taken off the seat before the new officer is
    // put in; one carrying the flag is left alone.
    if (driver && !(driver->getFlags() & LevelObject::FLAG_SPAWNED))
    {
        driver->disable();
        car->setDriver(nullptr);
    }
    LevelObject* spawned =
        GameObjectManager::s_gom ? GameObjectManager::s_gom->spawnNPCInVehicle(car, OFFICER_METATYPE, -1) : nullptr;
    // An officer that could not be spawned leaves the car empty: it goes
    // all the same.
    if (Character* officer = dynamic_cast<Character*>(spawned))
        officer->getOutOfVehicle(true, false);
    // Alert and driving bits are cleared before the event, while the car is still known to be in
    // this controller's hands.
    car->clearOnAlert();
    setCarBits(car, 0, AI_MODE_BITS);
    // The manager deletes this controller now: only locals from here on.
    if (EventManager* events = aicontrol::events())
        events->raise(EvVehicleDeactivated(car));
}

bool CopVehicleController::onEvent(const IEvent* event, const EventManager* manager)
{
    VehicleController::onEvent(event, manager);
    if (!event || !vehicle)
        return false;
    const int wanted = WantedLevelManager::getInstance()->level;
    switch (event->getEventID())
    {
    case EVENT_NPC_VEHICLE:
    {
        const EvNPCVehicle* e = static_cast<const EvNPCVehicle*>(event);
        // Events about other cars end here.
        if (e->vehicle != vehicle)
            break;
        // The state is the one left by the base's step, so this catches a wait that has led back
        // to the path.
        if (e->condition == ai::CondWaitOver && state == ai::StateFollowPath)
        {
            // The search is over: back to its lane, siren off, no longer
            // watching.
            vehicle->stopSiren();
            vehicle->cleanupTargetDetection();
            setCarBits(vehicle, 0, kPursuitBit | Vehicle::VF_AI_DETECTION);
            // Undoes the top speed set by the attack state or by a shot.
            vehicle->setCruiseSpeed(laneSpeed);
        }
        else if (e->condition == ai::CondHalted && !takenByPlayer())
        {
            // Nothing may touch a member after this call, hence the immediate return.
            letOfficerOut();
            return false;
        }
        break;
    }
    case EVENT_PLAYER:
        switch (static_cast<const EvPlayer*>(event)->code)
        {
        case ai::PlayerShotFired:
        {
            Character* character = aicontrol::playerCharacter();
            if (!character ||
                character->GetPosition().getDistanceFromSQ(vehicle->GetPosition()) > SHOT_HEARD_RANGE_SQ)
                break;
            // Squared range as above, with 3000 units included. The shot raises level 0 to 1 but
            // leaves a higher level as it is.
            if (wanted < 1)
                WantedLevelManager::getInstance()->setWantedLevel(1);
            // Speeds the car up without a change of state; a car with no target yet just has the
            // wanted level raised.
            if (vehicle->getTarget())
            {
                vehicle->setCruiseSpeed(vehicle->getTopSpeed());
                setCarBits(vehicle, kPursuitBit, 0);
            }
            break;
        }
        case ai::PlayerEnteredVehicle:
            // Keeps the target on whichever body the player now has; with no wanted level the old
            // target stays.
            if (wanted > 0)
                vehicle->setTarget(aicontrol::playerVehicle());
            break;
        case ai::PlayerLeftVehicle:
            if (wanted > 0)
                vehicle->setTarget(aicontrol::playerCharacter());
            break;
        case ai::PlayerRespawned:
            standDown();
            break;
        default:
            break;
        }
        break;
    case EVENT_WANTED_LEVEL_CHANGED:
        if (wanted > 0)
            startChase();
        else
            standDown();
        break;
    case EVENT_WANTED_ESCAPED:
        standDown();
        break;
    default:
        break;
    }
    return false;
}
