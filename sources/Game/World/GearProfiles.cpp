/*
 * Turns a gear and a speed into a power factor and into the next gear, using four constant tables.
 * Both functions first bring the gear into the forward range, so -1 and 0 act as gear 1. Neither
 * keeps any state, so the current gear lives with the caller.
 */
#include "World/GearProfiles.h"

namespace vantorel
{
namespace vehicle
{
namespace gear_profiles
{

namespace
{
const std::uint32_t car0Changes[] = {50, 90, 130, 160};
const float car0Powers[] = {1.7f, 1.5f, 0.9f, 0.5f, 0.25f};
const std::uint32_t car0Peaks[] = {40, 80, 120, 150, 170};
const std::uint32_t car1Changes[] = {45, 75, 100, 130};
const float car1Powers[] = {1.4f, 1.2f, 0.9f, 0.6f, 0.4f};
const std::uint32_t car1Peaks[] = {25, 50, 80, 110, 120};
const std::uint32_t car2Changes[] = {40, 65, 90};
// Five powers for four gears: the fifth is never reached.
const float car2Powers[] = {0.75f, 0.75f, 1.25f, 0.75f, 0.75f};
const std::uint32_t car2Peaks[] = {25, 35, 65, 85};
const std::uint32_t truck1Changes[] = {40, 75, 110, 130};
const float truck1Powers[] = {1.3f, 1.3f, 1.0f, 0.8f, 0.4f};
const std::uint32_t truck1Peaks[] = {20, 60, 90, 130, 150};
} // namespace

const Profile profiles[PROFILE_COUNT] = {
    {5, {0.28f, 1.0f, 0.424f}, car0Changes, car0Powers, car0Peaks},
    {5, {0.28f, 1.0f, 0.424f}, car1Changes, car1Powers, car1Peaks},
    {4, {0.28f, 2.0f, 0.624f}, car2Changes, car2Powers, car2Peaks},
    {5, {0.28f, 2.0f, 0.624f}, truck1Changes, truck1Powers, truck1Peaks},
};

float powerFactor(const Profile& p, int gear, float kmh)
{
    int g = gear == -1 ? 1 : gear;
    if (g < 1)
        g = 1;
    if (g >= p.gearCount)
        return p.gearPowers[p.gearCount - 1];
    // The change speeds must rise strictly within a table: their difference is taken unsigned and
    // then used as the divisor.
    float t;
    if (g == 1)
        t = kmh / static_cast<float>(p.gearChangeSpeeds[0]);
    else
        t = (kmh - static_cast<float>(p.gearChangeSpeeds[g - 2])) /
            static_cast<float>(p.gearChangeSpeeds[g - 1] - p.gearChangeSpeeds[g - 2]);
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    // car0 in gear 2 at 70 km/h: t = (70 - 50) / (90 - 50) = 0.5, giving 1.5 + (0.9 - 1.5) * 0.5 =
    // 1.2.
    return p.gearPowers[g - 1] + (p.gearPowers[g] - p.gearPowers[g - 1]) * t;
}

int nextGear(const Profile& p, int gear, unsigned kmh)
{
    int g = gear == -1 ? 1 : gear;
    if (g < 1)
        g = 1;
    if (g > p.gearCount)
        g = p.gearCount;
    if (g < p.gearCount && kmh >= p.gearChangeSpeeds[g - 1])
        return g + 1;
    // Up and down share one threshold: car0 leaves gear 1 at 50 and returns to it at 49.
    if (g > 1 && kmh < p.gearChangeSpeeds[g - 2])
        return g - 1;
    return g;
}

} // namespace gear_profiles
} // namespace vehicle
} // namespace vantorel
