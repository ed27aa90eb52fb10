#include "citygen/CityCarHandling.h"

namespace citygen
{

const std::vector<CityCarHandling>& cityCarHandlings()
{
    // The city is small (a block is 4 metres of road), so top speeds are a
    // town's. Off the pedals a car rolls to rest within a few seconds, the
    // brake stops it from its top speed in well under three, the reverse
    // pulls it back at a walk's pace or better, and the lock is wide enough
    // to take a corner at 30 km/h; the lock narrows with speed, so the turn
    // is tighter at a walk.
    static const std::vector<CityCarHandling> table = {
        // metatype, kind, top, engine, brake, reverse, drag, mass, gears, lock, reduction, grip
        {112, "sports car", 95, 2600, 6000, 2200, 5200, 1200, 0, 55, 0.5f, 2.0f},
        {38, "police car", 90, 2400, 6000, 2100, 5000, 1300, 0, 55, 0.5f, 2.0f},
        {153, "taxi", 80, 2200, 5800, 2100, 5000, 1300, 1, 55, 0.5f, 2.0f},
        {5, "ambulance", 75, 2600, 7000, 2600, 6200, 1700, 2, 55, 0.5f, 2.0f},
        {39, "delivery van", 70, 2800, 7600, 2800, 6800, 1900, 3, 55, 0.5f, 2.0f},
    };
    return table;
}

const CityCarHandling& cityCarHandling(int metatype)
{
    const std::vector<CityCarHandling>& table = cityCarHandlings();
    for (const CityCarHandling& h : table)
        if (h.metatype == metatype)
            return h;
    return table.back();
}

void applyCityCarHandling(int metatype, testsupport::VehicleDesc& car)
{
    const CityCarHandling& h = cityCarHandling(metatype);
    car.topSpeed = h.topSpeed;
    car.enginePower = h.enginePower;
    car.brakePower = h.brakePower;
    car.reversePower = h.reversePower;
    car.rollingDrag = h.rollingDrag;
    car.mass = h.mass;
    car.gearProfile = h.gearProfile;
    car.maximumSteeringAngle = h.steeringAngle;
    car.steeringSpeedReduction = h.steeringSpeedReduction;
    car.grip = h.grip;
}

} // namespace citygen
