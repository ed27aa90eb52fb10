#include "FixedClock.h"

#include "base/ev_timer.h"
#include "core/duzTypes.h"
#include "device/CDuzDeviceSDL.h"
#include "os/os.h"

#include <cstdint>
#include <cstdlib>

using namespace duz;

namespace
{

// The clock's start (any value far from 0, so that differences never
// wrap) and the seed.
const u32 kClockStart = 1000000;
const unsigned kSeed = 20261217u;
// 2027-01-01 00:00 UTC: the date the SWF player reads.
const std::int64_t kDate = 1798761600;

u32 s_clock = kClockStart;

u32 clockNow()
{
    return s_clock;
}
std::uint64_t clockTicks()
{
    return s_clock;
}
std::int64_t clockDate()
{
    return kDate + static_cast<std::int64_t>((s_clock - kClockStart) / 1000u);
}
// The device's sleep: the time passes at once.
void clockDelay(u32 ms)
{
    s_clock += ms;
}

} // namespace

void InstallFixedClock()
{
    s_clock = kClockStart;
    os::Timer::setRealTimeSource(clockNow);
    swf::ev_timer::set_ticks_source(clockTicks);
    swf::ev_timer::set_systime_source(clockDate);
    CDuzDeviceSDL::setDelayFunction(clockDelay);
    SeedFixedRandom();
}

void RemoveFixedClock()
{
    CDuzDeviceSDL::setDelayFunction(nullptr);
    swf::ev_timer::set_systime_source(nullptr);
    swf::ev_timer::set_ticks_source(nullptr);
    os::Timer::setRealTimeSource(nullptr);
}

void AdvanceFixedClock(unsigned ms)
{
    s_clock += ms;
}

unsigned FixedClockNow()
{
    return s_clock;
}

void SeedFixedRandom()
{
    std::srand(kSeed);
    os::Randomizer::reset();
}
