/*
 * Keeps the process-wide state behind logging, random numbers and time, and reverses byte order.
 * Log calls pass to the installed logger, while print writes to standard output on its own. The
 * virtual clock is LastVirtualTime plus the scaled span from StartRealTime to StaticTime. A tick
 * moves only StaticTime, and a stop or a change of speed first folds the span so far into
 * LastVirtualTime.
 */
#include "os/os.h"

#include <cstdio>
#include <cstring>
#include <sys/time.h>

namespace duz
{
namespace os
{

// ---- byte order ----

u16 Byteswap::byteswap(u16 num)
{
    return static_cast<u16>(((num & 0xFFu) << 8) | (num >> 8));
}

s16 Byteswap::byteswap(s16 num)
{
    return static_cast<s16>(byteswap(static_cast<u16>(num)));
}

u32 Byteswap::byteswap(u32 num)
{
    return ((num & 0x000000FFu) << 24) | ((num & 0x0000FF00u) << 8) | ((num & 0x00FF0000u) >> 8) |
           ((num & 0xFF000000u) >> 24);
}

s32 Byteswap::byteswap(s32 num)
{
    return static_cast<s32>(byteswap(static_cast<u32>(num)));
}

f32 Byteswap::byteswap(f32 num)
{
    u32 bits;
    std::memcpy(&bits, &num, sizeof(bits));
    bits = byteswap(bits);
    f32 result;
    std::memcpy(&result, &bits, sizeof(result));
    return result;
}

// ---- logging ----

ILogger* Printer::Logger = nullptr;

void Printer::log(const c8* message, ELOG_LEVEL ll)
{
    if (Logger)
        Logger->log(message, ll);
}

void Printer::log(const c8* message, const c8* hint, ELOG_LEVEL ll)
{
    if (Logger)
        Logger->log(message, hint, ll);
}

void Printer::log(const wchar_t* message, ELOG_LEVEL ll)
{
    if (Logger)
        Logger->log(message, ll);
}

void Printer::setLogLevel(ELOG_LEVEL ll)
{
    if (Logger)
        Logger->setLogLevel(ll);
}

ELOG_LEVEL Printer::getLogLevel()
{
    return Logger ? Logger->getLogLevel() : ELL_NONE;
}

void Printer::print(const c8* message)
{
    std::printf("%s\n", message ? message : "");
    std::fflush(stdout);
}

void Printer::reset()
{
    Logger = nullptr;
}

// ---- random numbers ----

namespace
{
const s32 RandomStartSeed = 0x0F0F0F0F;
const s32 RandomM = 2147483399; // modulus
const s32 RandomA = 40692;      // multiplier
const s32 RandomQ = RandomM / RandomA; // 52774
const s32 RandomR = RandomM % RandomA; // 3791
} // namespace

s32 Randomizer::seed = RandomStartSeed;

s32 Randomizer::rand()
{
    // One step of seed * RandomA mod RandomM without the full product: r is below RandomQ, so
    // RandomA * r is at most 2147438916 and fits. From the start seed, q is 4787 and r is 15997,
    // giving 650949924 - 18147517 = 632802407.
    const s32 q = seed / RandomQ;
    const s32 r = seed - q * RandomQ;
    seed = RandomA * r - RandomR * q;
    if (seed < 0)
        seed += RandomM;
    return seed;
}

void Randomizer::reset()
{
    seed = RandomStartSeed;
}

// ---- virtual clock ----

f32 Timer::VirtualTimerSpeed = 1.0f;
s32 Timer::VirtualTimerStopCounter = 0;
u32 Timer::LastVirtualTime = 0;
u32 Timer::StaticTime = 0;
u32 Timer::StartRealTime = 0;
u32 Timer::TickCount = 0;
Timer::RealTimeSource Timer::Source = nullptr;

u32 Timer::getRealTime()
{
    if (Source)
        return Source();
    timeval tv;
    gettimeofday(&tv, nullptr);
    return static_cast<u32>(tv.tv_sec) * 1000u + static_cast<u32>(tv.tv_usec) / 1000u;
}

void Timer::initTimer()
{
    initVirtualTimer();
}

void Timer::initVirtualTimer()
{
    // Equal stamps make the elapsed span 0. Without this call the first tick would count from a
    // StartRealTime of 0.
    StaticTime = getRealTime();
    StartRealTime = StaticTime;
}

void Timer::tick()
{
    StaticTime = getRealTime();
    ++TickCount;
}

u32 Timer::getTime()
{
    if (isStopped())
        return LastVirtualTime;
    // Unsigned subtraction stays right when the wall clock wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms, which at speed 2 adds 64.
    const u32 elapsed = StaticTime - StartRealTime;
    // The scaled span is taken modulo 2^32 like every other time sum here, so
    // a fast clock wraps instead of overflowing the conversion.
    const f64 scaled = static_cast<f64>(static_cast<f32>(elapsed) * VirtualTimerSpeed);
    const u64 span = scaled < 1.8e19 ? static_cast<u64>(scaled) : 0xFFFFFFFFFFFFFFFFull;
    return LastVirtualTime + static_cast<u32>(span);
}

void Timer::setTime(u32 time)
{
    StaticTime = getRealTime();
    StartRealTime = StaticTime;
    LastVirtualTime = time;
}

void Timer::stopTimer()
{
    // Only the outermost stop freezes the time, and it must do so before the counter changes,
    // since getTime returns the old LastVirtualTime once stopped.
    if (!isStopped())
        LastVirtualTime = getTime();
    --VirtualTimerStopCounter;
}

void Timer::startTimer()
{
    ++VirtualTimerStopCounter;
    // After two stops the counter is -2, so only the second start finds 0 here; restamping then
    // leaves the pause out of virtual time.
    if (!isStopped())
        setTime(LastVirtualTime);
}

void Timer::setSpeed(f32 speed)
{
    // Books the span so far at the old speed; setting the speed first would rescale time already
    // passed.
    setTime(getTime());
    VirtualTimerSpeed = speed < 0.0f ? 0.0f : speed;
}

f32 Timer::getSpeed()
{
    return VirtualTimerSpeed;
}

bool Timer::isStopped()
{
    return VirtualTimerStopCounter != 0;
}

void Timer::setRealTimeSource(RealTimeSource source)
{
    Source = source;
}

void Timer::reset()
{
    VirtualTimerSpeed = 1.0f;
    VirtualTimerStopCounter = 0;
    LastVirtualTime = 0;
    StaticTime = 0;
    StartRealTime = 0;
    TickCount = 0;
    Source = nullptr;
}

} // namespace os
} // namespace duz
