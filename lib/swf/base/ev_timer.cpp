/*
 * Supplies the player's clocks, calendar fields and random numbers, and a library loader that
 * loads nothing. Tick and calendar readings come from the system unless a source function has been
 * installed, which then replaces the system clock entirely. The calendar getters each break a time
 * in seconds down into local fields and return one of them. The free random functions share one
 * global generator, so each draw affects what later callers get.
 */
#include "base/ev_timer.h"

#include <cstdio>
#include <ctime>
#include <string>

namespace swf
{

namespace ev_timer
{
static ticks_source s_ticks_source = nullptr;

std::uint64_t get_ticks()
{
    if (s_ticks_source)
        return s_ticks_source();
    // The monotonic clock does not jump when the system time is set. The result is in whole
    // milliseconds: 12 s and 345678901 ns give 12345.
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
}

void set_ticks_source(ticks_source source)
{
    // A null source brings the system clock back.
    s_ticks_source = source;
}

std::uint64_t get_profile_ticks()
{
    return 0;
}

double ticks_to_seconds(std::uint64_t ticks)
{
    return static_cast<double>(ticks) / 1000000.0;
}

double profile_ticks_to_seconds(std::uint64_t ticks)
{
    return static_cast<double>(ticks) / 1000000.0;
}

double profile_ticks_to_milliseconds(std::uint64_t ticks)
{
    return static_cast<double>(ticks) / 1000.0;
}

static systime_source s_systime_source = nullptr;

std::int64_t get_systime()
{
    if (s_systime_source)
        return s_systime_source();
    return static_cast<std::int64_t>(std::time(nullptr));
}

void set_systime_source(systime_source source)
{
    s_systime_source = source;
}

std::int64_t get_time(std::int64_t t)
{
    // Turns seconds into milliseconds.
    return t * 1000;
}

int get_milli(std::int64_t)
{
    return 0;
}

// The whole 64-bit value is the calendar time: cutting it to 32 bits would
// wrap in 2038.
static std::tm timerLocalFields(std::int64_t t)
{
    const std::time_t when = static_cast<std::time_t>(t);
    std::tm fields = {};
    localtime_r(&when, &fields);
    return fields;
}

int get_year(std::int64_t t)
{
    return timerLocalFields(t).tm_year;
}

int get_fullyear(std::int64_t t)
{
    // tm_year counts from 1900, so 2024 is stored as 124; get_year returns that raw value.
    return timerLocalFields(t).tm_year + 1900;
}

int get_month(std::int64_t t)
{
    // Months run from 0 for January to 11.
    return timerLocalFields(t).tm_mon;
}

int get_date(std::int64_t t)
{
    return timerLocalFields(t).tm_mday;
}

int get_day(std::int64_t t)
{
    return timerLocalFields(t).tm_wday;
}

int get_hours(std::int64_t t)
{
    return timerLocalFields(t).tm_hour;
}

int get_minutes(std::int64_t t)
{
    return timerLocalFields(t).tm_min;
}

int get_seconds(std::int64_t t)
{
    return timerLocalFields(t).tm_sec;
}

void sleep(int)
{
}
} // namespace ev_timer

namespace ev_random
{
static const std::uint32_t kRandomStartWords[8] = {0x0ECE59F5, 0x7BE3FAAD, 0x927D4636, 0x6DC8F60B,
                                                   0x123C5E6F, 0xA7CFA077, 0x2BEC5B77, 0xB0DF8DF6};
static const std::uint32_t kRandomStartCarry = 362436;
static const std::uint64_t kRandomMultiplier = 716514398;

// Starting at index 7 makes the first draw use q[0], as next_random advances before it reads.
generator::generator() : carry(kRandomStartCarry), index(7)
{
    for (int i = 0; i < 8; ++i)
        q[i] = kRandomStartWords[i];
}

std::uint32_t generator::next_random()
{
    index = (index + 1) & 7;
    // The 64-bit multiplier keeps the whole product, whose upper half becomes the next carry.
    const std::uint64_t t = kRandomMultiplier * q[index] + carry;
    carry = static_cast<std::uint32_t>(t >> 32);
    std::uint32_t x = static_cast<std::uint32_t>(t) + carry;
    // A sum smaller than the carry has wrapped past 32 bits, and the lost one goes back into both
    // values: 0xFFFFFFFF + 5 wraps to 4, then x becomes 5 and the carry 6.
    if (x < carry)
    {
        ++x;
        ++carry;
    }
    q[index] = 0xFFFFFFFEu - x;
    return q[index];
}

float generator::get_unit_float()
{
    // Uses the top 24 bits, which a float holds exactly. Both ends can occur, so code that scales
    // the result to an index must allow for 1.0.
    return static_cast<float>((next_random() >> 8) / 16777215.0);
}

void generator::seed_random(std::uint32_t seed)
{
    carry = kRandomStartCarry;
    index = 7;
    // The shifts and xors below would keep a zero at zero for all eight words, so seed 0 is
    // replaced and gives the same sequence as 12345.
    std::uint32_t x = seed ? seed : 12345;
    for (int i = 0; i < 8; ++i)
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        q[i] = x;
    }
}

generator s_generator;

std::uint32_t next_random()
{
    return s_generator.next_random();
}

float get_unit_float()
{
    return s_generator.get_unit_float();
}

void seed_random(std::uint32_t seed)
{
    s_generator.seed_random(seed);
}

void reset_random()
{
    // Goes back to the built-in start words, repeating the sequence of a fresh process.
    s_generator = generator();
}
} // namespace ev_random

ev_loadlib::ev_loadlib(const char* name) : m_handle(nullptr)
{
    const std::string file = std::string("lib") + (name ? name : "") + ".so";
    // Loading a library named by a movie would run foreign code: the handle
    // stays null and the failure is reported as such.
    std::printf("can't load shared library '%s'\n", file.c_str());
}

void* ev_loadlib::get_function(const char*) const
{
    // Every lookup fails, so callers must be ready for null.
    return nullptr;
}

} // namespace swf
