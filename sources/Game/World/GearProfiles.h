// The gearboxes of the cars: per profile the gear count, the speeds at
// which the car changes up (km/h) and the power factor of each gear. The
// three floats and the peak-power speeds ride along unread.
#pragma once

#include <cstdint>

namespace vantorel
{
namespace vehicle
{
namespace gear_profiles
{

struct Profile
{
    std::int32_t gearCount;
    float values[3];
    //! gearCount - 1 speeds, km/h.
    const std::uint32_t* gearChangeSpeeds;
    const float* gearPowers;
    const std::uint32_t* peakPowerSpeeds;
};

enum
{
    PROFILE_COUNT = 4
};

//! car0, car1, car2, truck1.
extern const Profile profiles[PROFILE_COUNT];

//! The power factor of gear g (-1 counts as 1) at kmh: the top gear's own
//! power, else the power between this gear's and the next one's as kmh
//! runs from the change speed below to the one above.
float powerFactor(const Profile& profile, int gear, float kmh);
//! The gear after one frame at kmh: at most one step up or down.
int nextGear(const Profile& profile, int gear, unsigned kmh);

} // namespace gear_profiles
} // namespace vehicle
} // namespace vantorel
