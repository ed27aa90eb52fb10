// The engine's small operating-system services: the logging front end, the
// process-wide virtual clock, the pseudo-random generator and byte-order
// reversal. All state is static and lives for the whole process; each class
// offers a reset for test fixtures.
#pragma once

#include "core/duzTypes.h"
#include "os/ILogger.h"

namespace duz
{
namespace os
{

class Byteswap
{
public:
    static u16 byteswap(u16 num);
    static s16 byteswap(s16 num);
    static u32 byteswap(u32 num);
    static s32 byteswap(s32 num);
    // The float whose bit pattern is the argument's with its bytes reversed.
    static f32 byteswap(f32 num);
};

// Engine messages go to the installed logger, if any; print always writes.
class Printer
{
public:
    static void log(const c8* message, ELOG_LEVEL ll = ELL_INFORMATION);
    static void log(const c8* message, const c8* hint, ELOG_LEVEL ll = ELL_INFORMATION);
    static void log(const wchar_t* message, ELOG_LEVEL ll = ELL_INFORMATION);
    static void setLogLevel(ELOG_LEVEL ll);
    // ELL_NONE when no logger is installed.
    static ELOG_LEVEL getLogLevel();
    // Writes the text and a line break to standard output.
    static void print(const c8* message);

    // The installed logger (not owned here); null at program start.
    static ILogger* Logger;

    // Forgets the installed logger, for test fixtures.
    static void reset();
};

// The engine's pseudo-random generator: a multiplicative congruential
// generator (multiplier 40692, modulus 2147483399) computed with Schrage's
// decomposition so that no step overflows 32 bits.
class Randomizer
{
public:
    // The next value, in 1 .. 2147483398.
    static s32 rand();
    // Back to the start value 0x0F0F0F0F.
    static void reset();

private:
    static s32 seed;
};

// One process-wide virtual clock in milliseconds. Virtual time moves only at
// tick, so every reading within one frame agrees; stops nest.
class Timer
{
public:
    // Wall clock in milliseconds (wraps at 32 bits).
    static u32 getRealTime();

    static void initTimer();
    static void initVirtualTimer();

    static void setTime(u32 time);
    static u32 getTime();
    static void tick();

    static void stopTimer();
    static void startTimer();
    static void setSpeed(f32 speed);
    static f32 getSpeed();
    static bool isStopped();

    // Number of ticks so far: a frame stamp.
    static u32 getTickCount() { return TickCount; }

    // Where getRealTime reads the wall clock; null restores the time of day.
    // Tests drive the clock through it instead of waiting.
    typedef u32 (*RealTimeSource)();
    static void setRealTimeSource(RealTimeSource source);

    // Back to the program-start state (and the time-of-day source).
    static void reset();

private:
    static f32 VirtualTimerSpeed;
    static s32 VirtualTimerStopCounter;
    static u32 LastVirtualTime;
    static u32 StaticTime;
    static u32 StartRealTime;
    static u32 TickCount;
    static RealTimeSource Source;
};

} // namespace os
} // namespace duz
