// Time, random numbers and plug-in libraries of the player. There is no
// plug-in loading on this platform.
#pragma once

#include <cstdint>

namespace swf
{

namespace ev_timer
{
// Milliseconds of a monotonic clock (script timers count from the
// player's start on it).
std::uint64_t get_ticks();
// The clock get_ticks reads instead of the system's monotonic one; null
// gives that back (tests drive script time with it).
typedef std::uint64_t (*ticks_source)();
void set_ticks_source(ticks_source source);
// No profiling clock: always 0.
std::uint64_t get_profile_ticks();
double ticks_to_seconds(std::uint64_t ticks);
double profile_ticks_to_seconds(std::uint64_t ticks);
double profile_ticks_to_milliseconds(std::uint64_t ticks);
// Seconds since 1970.
std::int64_t get_systime();
// The clock get_systime reads instead of the system's; null gives the
// system clock back (tests drive the time with it).
typedef std::int64_t (*systime_source)();
void set_systime_source(systime_source source);
// Seconds to milliseconds.
std::int64_t get_time(std::int64_t t);
int get_milli(std::int64_t t);
// Calendar fields of t seconds since 1970, in local time.
int get_year(std::int64_t t);
int get_fullyear(std::int64_t t);
int get_month(std::int64_t t);
int get_date(std::int64_t t);
int get_day(std::int64_t t);
int get_hours(std::int64_t t);
int get_minutes(std::int64_t t);
int get_seconds(std::int64_t t);
// Nothing calls it; it returns at once rather than block the player.
void sleep(int milliseconds);
} // namespace ev_timer

namespace ev_random
{
// Complementary multiply-with-carry generator of lag 8.
struct generator
{
    generator();
    std::uint32_t next_random();
    // 0.0 to 1.0, both included.
    float get_unit_float();
    void seed_random(std::uint32_t seed);

    std::uint32_t q[8];
    std::uint32_t carry;
    std::uint32_t index;
};

extern generator s_generator;

std::uint32_t next_random();
float get_unit_float();
void seed_random(std::uint32_t seed);
// Back to the start-up state (for tests).
void reset_random();
} // namespace ev_random

// The handle of a script plug-in library. Names come from movie data, so
// nothing is ever loaded: the handle stays null.
class ev_loadlib
{
public:
    explicit ev_loadlib(const char* name);
    ~ev_loadlib() {}
    void* get_function(const char* name) const;
    bool is_open() const { return m_handle != nullptr; }

private:
    void* m_handle;
};

} // namespace swf
