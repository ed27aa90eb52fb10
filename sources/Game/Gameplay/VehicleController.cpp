/*
 * Turns events about one vehicle into driving orders. A vehicle event is looked up in the
 * transition table; a match goes through switchState to enterState, which gives the vehicle its
 * order and records the new state. Points to drive to come from getNextPoint, which walks the
 * vehicle's path and falls back on random points nearby. The path pointer and waypoint index
 * persist between calls, so re-entering the path state moves on by one point. Getting out with a
 * driver hands over to the driver and ends in the controller's removal, so nothing may touch the
 * controller after that step.
 */
#include "Gameplay/VehicleController.h"

#include "Core/Application.h"
#include "Core/EventManager.h"
#include "Core/Events.h"
#include "Gameplay/AIManager.h"
#include "World/Character.h"
#include "World/GameObjectManager.h"
#include "World/NPC.h"
#include "World/Path.h"
#include "World/PhysicAttributes.h"
#include "World/PlayerTest.h"
#include "World/Vehicle.h"

#include "scene/ISceneNode.h"

namespace ai = vantorel::ai;
using duz::core::vector3df;

namespace
{

EventManager* vehicleControllerEvents()
{
    Application* app = Application::GetInstance();
    return app ? app->getEventManager() : nullptr;
}

//! Seconds a traffic or scripted vehicle waits.
const int kVehicleWaitSeconds = 2;

} // namespace

VehicleController::VehicleController(Vehicle* vehicle, const ai::Transition& transition, ai::StateID state)
    : state(state), vehicle(vehicle), transition(&transition)
{
    // A virtual call made from enterState, such as getNextPoint for the path state, still reaches
    // this class's version here, because a derived part is not yet constructed.
    enterState(state);
    if (EventManager* events = vehicleControllerEvents())
    {
        events->attach(EVENT_NPC_VEHICLE, this);
        events->attach(EVENT_PLAYER, this);
    }
}

VehicleController::~VehicleController()
{
    if (EventManager* events = vehicleControllerEvents())
    {
        events->detach(EVENT_NPC_VEHICLE, this);
        events->detach(EVENT_PLAYER, this);
    }
}

bool VehicleController::onEvent(const IEvent* event, const EventManager*)
{
    if (!event)
        return false;
    if (event->getEventID() == EVENT_NPC_VEHICLE)
    {
        const auto* e = static_cast<const EvNPCVehicle*>(event);
        ai::StateID next;
        if (e->vehicle == vehicle && transition && ai::findTransition(*transition, state, e->condition, next))
            // May delete this controller (the driver gets out): nothing of
            // it is touched afterwards.
            switchState(next);
        return false;
    }
    // The player's moves matter to an attacking vehicle alone; in other states the target stays as
    // it is.
    if (event->getEventID() != EVENT_PLAYER || state != ai::StateAttack || !vehicle)
        return false;
    const PlayerTest* player = static_cast<const PlayerTest*>(PlayerTest::GetPlayer());
    if (!player)
        return false;
    const int code = static_cast<const EvPlayer*>(event)->code;
    // The target is swapped only if it was the player or his car, so a vehicle chasing something
    // else keeps its quarry. On leaving, the car is still read from the player, so the event has
    // to arrive before that link is cleared.
    if (code == ai::PlayerEnteredVehicle && vehicle->getTarget() == player)
        vehicle->setTarget(player->getVehicle());
    else if (code == ai::PlayerLeftVehicle && player->getVehicle() && vehicle->getTarget() == player->getVehicle())
        vehicle->setTarget(const_cast<PlayerTest*>(player));
    return false;
}

vector3df VehicleController::randomPointNear() const
{
    PhysicAttributes* physics = vehicle->getPhysicAttributes();
    if (!physics)
        return vehicle->GetPosition();
    return physics->GetNextRandomPos(0, 1, vehicle->GetPosition());
}

void VehicleController::switchState(ai::StateID next) { enterState(next); }

void VehicleController::enterState(ai::StateID next)
{
    // Without a vehicle there is nothing to order, but the state is still recorded.
    if (!vehicle)
    {
        state = next;
        return;
    }
    switch (next)
    {
    case ai::StateFollowPath:
        vehicle->driveToLocation(getNextPoint(), false);
        break;
    case ai::StateWait:
        vehicle->wait(kVehicleWaitSeconds);
        break;
    case ai::StateFreeze:
        vehicle->freeze();
        break;
    case ai::StateFlee:
        vehicle->flee(randomPointNear());
        break;
    case ai::StateAttack:
        // Only the freeze bit is cleared; the other state bits, such as follow or chase, survive.
        vehicle->setState(vehicle->getState() & ~static_cast<std::uint32_t>(Vehicle::VF_AI_FREEZE));
        break;
    case ai::StateGetOut:
        // Without a driver nobody can get out: the state is recorded below and the controller
        // stays.
        if (Character* driver = vehicle->getDriver())
        {
            // The driver takes over from here; the controller goes with the
            // last step.
            if (!driver->isEnabled())
            {
                driver->enable();
                // A driver of kind -1 or a scripted one gets no controller of his own here.
                const int kind = driver->getAIKind();
                if (kind != -1 && kind != AIManager::NPC_SCRIPTED)
                    if (NPC* npc = dynamic_cast<NPC*>(driver))
                        AIManager::getInstance()->addAI(npc, ai::StateIdle);
            }
            else if (!driver->getSceneNode() || !driver->getSceneNode()->isVisible())
            {
                driver->show();
                if (GameObjectManager* gom = GameObjectManager::s_gom)
                {
                    gom->Remove(driver);
                    gom->Add(driver, 0);
                }
            }
            if (vehicle->getState() & (Vehicle::VF_AI_FOLLOW | Vehicle::VF_AI_CHASE))
            {
                driver->getOutOfVehicle(true, true);
                driver->SetTarget(vehicle->getTarget());
            }
            else
                driver->getOutOfVehicle(true, false);
            // The state has to be written first, since removeAI may delete this object.
            state = next;
            AIManager::getInstance()->removeAI(vehicle);
            return;
        }
        break;
    default:
        break;
    }
    state = next;
}

vector3df VehicleController::getNextPoint()
{
    const Path* current = vehicle->getPathToFollow();
    // A different path, or none, starts again at waypoint 0; the same path keeps its place.
    if (!current || current != path)
    {
        path = current;
        waypoint = 0;
    }
    if (path)
    {
        // The vehicle is told the index before getNextWaypoint advances it, so it holds the point
        // being driven to and not the one after.
        vehicle->setCurrentWaypoint(waypoint);
        if (waypoint < path->getSize())
            return getNextWaypoint();
    }
    // Past the end of a path that does not loop the vehicle drives on as
    // traffic.
    return randomPointNear();
}

vector3df VehicleController::getNextWaypoint()
{
    if (!path || waypoint >= path->getSize())
        return vector3df(0, 0, 0);
    vector3df point(0, 0, 0);
    path->getWaypoint(waypoint, point);
    // With three waypoints the index runs 1, 2, 3; looping turns the 3 into 0, otherwise it stays
    // at 3 and getNextPoint goes over to random points. The size test above also keeps the modulo
    // from dividing by zero.
    ++waypoint;
    if (vehicle->isLoopingOnPathToFollow())
        waypoint %= path->getSize();
    return point;
}
