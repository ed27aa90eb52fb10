// Steers a traffic or scripted vehicle through its table: the vehicle's own
// AI driving modes carry the states out, fed with the points of its path or,
// past a path's end, with random points of the navigation mesh.
#pragma once

#include "Core/IEvent.h"
#include "Gameplay/AITransitions.h"

#include "core/vector3d.h"

class Path;
class Vehicle;

class VehicleController : public ::IEventReceiver
{
public:
    //! Performs the entry action of the start state (this class's own, also
    //! under a police car's controller) and listens to events 19 and 22.
    VehicleController(Vehicle* vehicle, const vantorel::ai::Transition& transition, vantorel::ai::StateID state);
    ~VehicleController() override;

    //! The table step for an EvNPCVehicle about its own vehicle; an attacking
    //! vehicle's target follows the player in and out of his car.
    bool onEvent(const IEvent* event, const EventManager* manager) override;
    //! Enters a state. StateGetOut with a driver deletes this controller.
    virtual void switchState(vantorel::ai::StateID state);
    //! The next point to drive to: the path's, else a random one nearby.
    virtual duz::core::vector3df getNextPoint();
    //! The next point of the path (zero past its end); looping wraps.
    virtual duz::core::vector3df getNextWaypoint();

    vantorel::ai::StateID getState() const { return state; }
    Vehicle* getVehicle() const { return vehicle; }
    const vantorel::ai::Transition* getTransition() const { return transition; }
    int getWaypointIndex() const { return waypoint; }

protected:
    //! A random point of the navigation mesh near the vehicle (its own
    //! position without one).
    duz::core::vector3df randomPointNear() const;
    //! The base entry action, without the virtual dispatch a constructor
    //! could not make anyway.
    void enterState(vantorel::ai::StateID state);

    vantorel::ai::StateID state;
    Vehicle* vehicle;
    const Path* path = nullptr;
    const vantorel::ai::Transition* transition;
    int waypoint = 0;
};
