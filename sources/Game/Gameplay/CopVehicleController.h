// Steers a police car (vehicle AI type 3): it drives its path; while the
// player is wanted it watches for him, chases him at top speed once it sees
// him (flanking or cutting him off), stops behind him when he halts, drives
// to where it lost him and waits there, and goes back to its path when the
// level ends. A car that halts beside him lets out a fresh officer and is
// done with.
#pragma once

#include "Gameplay/VehicleController.h"

#include <cstdint>

class CopVehicleController : public VehicleController
{
public:
    //! The base's entry action of the start state (a car built waiting
    //! waits the base's 2 s); listens to the wanted level's two events too.
    //! The car's speed limit now is its lane speed, put back when the
    //! chase ends.
    CopVehicleController(Vehicle* vehicle, const vantorel::ai::Transition& transition, vantorel::ai::StateID state);
    ~CopVehicleController() override;

    //! A halt deactivates the car, which deletes this controller.
    bool onEvent(const IEvent* event, const EventManager* manager) override;
    void switchState(vantorel::ai::StateID state) override;

    float getLaneSpeed() const { return laneSpeed; }

    //! Squared distance within which a shot fired by the player reaches the
    //! car (3000 units).
    static const float SHOT_HEARD_RANGE_SQ;
    //! The officer that a halted police car lets out.
    static const int OFFICER_METATYPE = 48;
    //! Every bit of the car's own AI driving.
    static const std::uint32_t AI_MODE_BITS;

private:
    //! Chase and detection on against the player's body, flanking or
    //! cutting off by a random draw.
    void startChase();
    //! Siren, chase and target off; back to its path.
    void standDown();
    //! The player is just taking this car over.
    bool takenByPlayer() const;
    //! A fresh officer out of the car; the car deactivated, which deletes
    //! this controller.
    void letOfficerOut();

    //! The AI speed limit the car had when this controller took it over.
    float laneSpeed = 0;
};
