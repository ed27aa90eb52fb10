// The handling of each kind of car the city's records carry: how it
// pulls, coasts, brakes, reverses and steers (docs/handling.md gives the
// figures they make).
#pragma once

#include "support/ObjectRecordWriter.h"

#include <vector>

namespace citygen
{

struct CityCarHandling
{
    int metatype;
    const char* kind;
    int topSpeed;      // km/h
    int enginePower;   // drive force, before the gear's factor
    int brakePower;    // braking force while rolling forward
    int reversePower;  // reversing force
    int rollingDrag;   // the force that slows a car off the pedals
    int mass;          // kg
    int gearProfile;   // 0 car0, 1 car1, 2 car2, 3 truck1
    int steeringAngle; // degrees at full lock, standing
    float steeringSpeedReduction; // the share of the lock lost at top speed
    float grip;                   // sideways hold of the tyres (skids later)
};

//! One a kind: the sports car, the police car, the taxi, the ambulance and
//! the delivery van (the last for any other metatype too).
const std::vector<CityCarHandling>& cityCarHandlings();
const CityCarHandling& cityCarHandling(int metatype);
//! The record's handling fields set from the kind's line.
void applyCityCarHandling(int metatype, testsupport::VehicleDesc& car);

} // namespace citygen
