// The virtual clock, driven by a test-owned real-time source.
#include "os/CTimer.h"
#include "os/os.h"

#include <gtest/gtest.h>

#include <sys/time.h>

using duz::u32;
using duz::os::Timer;

namespace
{

// Drives the static Timer from a variable instead of the system clock, so elapsed time is exact.
// The fixture installs readFakeNow as the real-time source; advance() moves that source, and the
// virtual time follows at the next tick(). CTimer objects hold no clock of their own: they all act
// on this same static Timer. The last test goes back to the default source and compares it with
// gettimeofday.
u32 fakeNow = 0;
u32 readFakeNow()
{
    return fakeNow;
}

class VirtualClock : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Timer::reset();
        fakeNow = 1000;
        Timer::setRealTimeSource(readFakeNow);
        // Must follow the source change: it takes 1000 as the base, so virtual time starts at 0.
        Timer::initTimer();
    }
    void TearDown() override { Timer::reset(); }

    static void advance(u32 ms) { fakeNow += ms; }
};

TEST_F(VirtualClock, TimeMovesOnlyAtTick)
{
    EXPECT_EQ(Timer::getTime(), 0u);
    advance(500);
    EXPECT_EQ(Timer::getTime(), 0u);
    EXPECT_EQ(Timer::getRealTime(), 1500u);
    Timer::tick();
    EXPECT_EQ(Timer::getTime(), 500u);
    advance(250);
    EXPECT_EQ(Timer::getTime(), 500u);
    Timer::tick();
    EXPECT_EQ(Timer::getTime(), 750u);
    // Counts the two tick() calls; reading the time or initialising adds nothing.
    EXPECT_EQ(Timer::getTickCount(), 2u);
}

TEST_F(VirtualClock, SetTimeRebases)
{
    advance(300);
    Timer::tick();
    Timer::setTime(10000);
    EXPECT_EQ(Timer::getTime(), 10000u);
    advance(40);
    Timer::tick();
    EXPECT_EQ(Timer::getTime(), 10040u);
}

TEST_F(VirtualClock, Speed)
{
    struct Case
    {
        float speed;
        float stored;
        u32 after100ms;
    };
    // A negative speed is stored as 0, which freezes the clock. The rows run on one clock, so each
    // is measured from its own starting time.
    const Case cases[] = {{2.f, 2.f, 200}, {0.5f, 0.5f, 50}, {0.f, 0.f, 0}, {-2.f, 0.f, 0}, {1.f, 1.f, 100}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.speed);
        // Lets time pass at the previous row's speed, so a setSpeed that rescaled time already
        // played would show as a jump.
        advance(70);
        Timer::tick();
        const u32 before = Timer::getTime();
        Timer::setSpeed(c.speed);
        EXPECT_EQ(Timer::getSpeed(), c.stored);
        EXPECT_EQ(Timer::getTime(), before); // re-based at the current time
        advance(100);
        Timer::tick();
        EXPECT_EQ(Timer::getTime(), before + c.after100ms);
    }
}

TEST_F(VirtualClock, StopsNest)
{
    advance(100);
    Timer::tick();
    // Stops are counted: two stops need two starts, and ticks in between leave the time at 100.
    Timer::stopTimer();
    EXPECT_TRUE(Timer::isStopped());
    advance(50);
    Timer::tick();
    Timer::stopTimer();
    EXPECT_EQ(Timer::getTime(), 100u);

    Timer::startTimer();
    EXPECT_TRUE(Timer::isStopped());
    advance(50);
    Timer::tick();
    EXPECT_EQ(Timer::getTime(), 100u);

    Timer::startTimer();
    EXPECT_FALSE(Timer::isStopped());
    EXPECT_EQ(Timer::getTime(), 100u); // resumes from the time of the first stop
    advance(30);
    Timer::tick();
    EXPECT_EQ(Timer::getTime(), 130u);
}

TEST_F(VirtualClock, WallClockWrapsAtThirtyTwoBits)
{
    // The wall clock passes its 32-bit limit here: 0x100 - 0xFFFFFF00 is 0x200 in unsigned
    // arithmetic, so the elapsed time stays right.
    fakeNow = 0xFFFFFF00u;
    Timer::setTime(0);
    fakeNow = 0x100u;
    Timer::tick();
    EXPECT_EQ(Timer::getTime(), 0x200u);
}

TEST_F(VirtualClock, TimerObjectsShareTheOneClock)
{
    duz::CTimer* a = new duz::CTimer;
    advance(20);
    duz::CTimer* b = new duz::CTimer; // re-initialises the shared clock
    advance(80);
    a->tick();
    // The 20 ms before b was made are gone, since its constructor started the clock again: 80, not
    // 100.
    EXPECT_EQ(b->getTime(), 80u);
    EXPECT_EQ(a->getRealTime(), fakeNow);
    b->setTime(5);
    EXPECT_EQ(a->getTime(), 5u);
    a->stop();
    EXPECT_TRUE(b->isStopped());
    b->start();
    EXPECT_FALSE(a->isStopped());
    a->setSpeed(3.f);
    EXPECT_EQ(b->getSpeed(), 3.f);
    advance(10);
    b->tick();
    // 5 from setTime plus 10 ms at speed 3.
    EXPECT_EQ(a->getTime(), 35u);
    EXPECT_EQ(Timer::getTickCount(), 2u);
    EXPECT_TRUE(a->drop());
    EXPECT_TRUE(b->drop());
}

// Without a test source the real time is the time of day in milliseconds.
TEST(RealTime, DefaultSourceIsTheTimeOfDay)
{
    Timer::reset();
    timeval before;
    gettimeofday(&before, nullptr);
    const u32 now = Timer::getRealTime();
    timeval after;
    gettimeofday(&after, nullptr);
    const u32 lo = static_cast<u32>(before.tv_sec) * 1000u + static_cast<u32>(before.tv_usec) / 1000u;
    const u32 hi = static_cast<u32>(after.tv_sec) * 1000u + static_cast<u32>(after.tv_usec) / 1000u;
    // Unsigned differences from lo keep the comparison right when the millisecond count wraps; a
    // time before lo would become a huge number and fail.
    EXPECT_LE(now - lo, hi - lo);
}

} // namespace
