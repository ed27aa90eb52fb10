// The game's frames paced to the display: a quick frame sleeps the rest of
// its sixtieth of a second, a slow one none, and a slow one owes nothing
// afterwards (no burst of frames to catch up). The clock and the sleep are
// the test's.
#include "Core/FramePacer.h"

#include <gtest/gtest.h>

#include <vector>

TEST(FramePacer, QuickFramesSleepTheRestOfTheirShareAndSlowOnesOweNothing)
{
    std::uint64_t now = 1000000;
    std::vector<std::uint64_t> slept;
    FramePacer pacer(60, [&now] { return now; }, [&](std::uint64_t us) {
        slept.push_back(us);
        now += us;
    });
    ASSERT_EQ(16666u, pacer.period());
    // Each step: the frame's work in microseconds, then what the pacer
    // sleeps after it.
    const struct
    {
        std::uint64_t work, sleep;
    } frames[] = {
        {1000, 15666},  // a menu frame: a millisecond of work, the rest asleep
        {1000, 15666},
        {16666, 0},     // exactly its share
        {40000, 0},     // a slow frame (a loading step)
        {2000, 14666},  // the next frame has its whole share: no burst
        {0, 16666},
    };
    for (const auto& f : frames)
    {
        SCOPED_TRACE(f.work);
        slept.clear();
        now += f.work;
        EXPECT_EQ(f.sleep, pacer.endFrame());
        EXPECT_EQ(f.sleep ? std::vector<std::uint64_t>{f.sleep} : std::vector<std::uint64_t>{}, slept);
    }
    // Over a second of quick frames the game draws 60 of them.
    int drawn = 0;
    const std::uint64_t start = now;
    while (now - start < 1000000)
    {
        now += 500;
        pacer.endFrame();
        ++drawn;
    }
    EXPECT_NEAR(60, drawn, 1);
}
