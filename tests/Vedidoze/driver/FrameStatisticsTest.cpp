#include "video/CFPSCounter.h"
#include "video/CVideoModeList.h"

#include <gtest/gtest.h>

using namespace duz;
using namespace duz::video;

TEST(FPSCounter, NewCounterReportsSixtyAndZeroes)
{
    CFPSCounter c;
    EXPECT_EQ(60, c.getFPS());
    EXPECT_EQ(0u, c.getPrimitive());
    EXPECT_EQ(0, c.getPrimitiveAverage());
    EXPECT_EQ(0u, c.getPrimitiveTotal());
    EXPECT_EQ(0u, c.getDrawCalls());
    EXPECT_EQ(0u, c.getDrawCalls2D());
    EXPECT_EQ(0u, c.getTextureBindings());
}

TEST(FPSCounter, WindowClosesAtFifteenHundredMilliseconds)
{
    CFPSCounter c;
    // 89 frames spread over 1 .. 1499 ms never close the first window.
    for (u32 i = 1; i <= 89; ++i)
    {
        c.registerFrame(i * 1499 / 89, 10, 2, 1, 3);
        ASSERT_EQ(60, c.getFPS()) << "frame " << i;
        ASSERT_EQ(0, c.getPrimitiveAverage());
    }
    // The 90th frame at 1500 ms closes it: ceil(90000 / 1500) = 60 frames
    // and ceil(900 * 1000 / 1500) = 600 primitives per second.
    c.registerFrame(1500, 10, 2, 1, 3);
    EXPECT_EQ(60, c.getFPS());
    EXPECT_EQ(600, c.getPrimitiveAverage());
    EXPECT_EQ(900u, c.getPrimitiveTotal());

    // The next window starts at 1500: 30 frames up to 3000 ms give 20.
    for (u32 i = 1; i <= 29; ++i)
        c.registerFrame(1500 + i * 50, 7, 0, 0, 0);
    EXPECT_EQ(60, c.getFPS());
    c.registerFrame(3000, 7, 5, 6, 8);
    EXPECT_EQ(20, c.getFPS());
    // ceil(210 * 1000 / 1500) = 140
    EXPECT_EQ(140, c.getPrimitiveAverage());
    EXPECT_EQ(900u + 30u * 7u, c.getPrimitiveTotal());
    // The last frame's own counts.
    EXPECT_EQ(7u, c.getPrimitive());
    EXPECT_EQ(5u, c.getDrawCalls());
    EXPECT_EQ(6u, c.getDrawCalls2D());
    EXPECT_EQ(8u, c.getTextureBindings());
}

TEST(FPSCounter, FirstFrameOnTheWallClockClosesAVeryLongWindow)
{
    // The window starts at 0 while the clock counts the time of day, so the
    // first registration reports one frame over a huge span: FPS 1.
    CFPSCounter c;
    c.registerFrame(1700000000u, 100, 1, 0, 0);
    EXPECT_EQ(1, c.getFPS());
    EXPECT_EQ(1, c.getPrimitiveAverage());
}

TEST(FPSCounter, ElapsedTimeIsUnsignedAcrossTheClockWrap)
{
    CFPSCounter c;
    c.registerFrame(0xFFFFFF00u, 0, 0, 0, 0); // closes the first window
    // 0x100 ms later the clock has wrapped; 1500 ms after the start a
    // window of 30 frames closes with 20 FPS.
    for (u32 i = 1; i < 30; ++i)
        c.registerFrame(0xFFFFFF00u + i * 50, 0, 0, 0, 0);
    c.registerFrame(0xFFFFFF00u + 1500u, 0, 0, 0, 0);
    EXPECT_EQ(20, c.getFPS());
}

TEST(FPSCounter, PrimitiveAverageHoldsWindowsOfManyMillionPrimitives)
{
    // 1000 x the window's primitives passes 32 bits from about 4.29 million
    // primitives per window on; the average must not wrap there. Far past
    // what a signed figure holds it stays at the largest one.
    struct Case
    {
        u32 perFrame;
        u32 frames;
        u32 elapsedMs;
        s64 expected;
    } cases[] = {
        {4294967u, 1, 1500, 2863312},          // just below the wrap
        {5000000u, 1, 2000, 2500000},          // just above it
        {1000000u, 100, 4000, 25000000},       // a long window of busy frames
        {4000000000u, 1, 1500, 2147483647},    // more per second than a signed figure holds
    };
    for (const Case& c : cases)
    {
        CFPSCounter counter;
        for (u32 i = 1; i < c.frames; ++i)
            counter.registerFrame(i, c.perFrame, 0, 0, 0);
        counter.registerFrame(c.elapsedMs, c.perFrame, 0, 0, 0);
        EXPECT_NEAR(static_cast<double>(counter.getPrimitiveAverage()), static_cast<double>(c.expected),
                    c.expected / 1000000.0 + 1.0)
            << c.perFrame << " x " << c.frames << " in " << c.elapsedMs << " ms";
    }
}

TEST(VideoModeList, SortedWithoutDuplicates)
{
    CVideoModeList l;
    l.addMode(core::dimension2d<s32>(800, 600), 16);
    l.addMode(core::dimension2d<s32>(320, 480), 16);
    l.addMode(core::dimension2d<s32>(320, 480), 32);
    l.addMode(core::dimension2d<s32>(320, 480), 16);
    l.addMode(core::dimension2d<s32>(320, 240), 32);

    const struct
    {
        s32 w, h, d;
    } expected[] = {{320, 240, 32}, {320, 480, 16}, {320, 480, 32}, {800, 600, 16}};

    ASSERT_EQ(4, l.getVideoModeCount());
    for (s32 i = 0; i < 4; ++i)
    {
        EXPECT_EQ(expected[i].w, l.getVideoModeResolution(i).Width) << i;
        EXPECT_EQ(expected[i].h, l.getVideoModeResolution(i).Height) << i;
        EXPECT_EQ(expected[i].d, l.getVideoModeDepth(i)) << i;
    }
}

TEST(VideoModeList, OutOfRangeIndicesGiveZeroes)
{
    CVideoModeList l;
    l.addMode(core::dimension2d<s32>(640, 480), 16);

    for (s32 i : {-1, 1, 100})
    {
        EXPECT_EQ(0, l.getVideoModeResolution(i).Width) << i;
        EXPECT_EQ(0, l.getVideoModeResolution(i).Height) << i;
        EXPECT_EQ(0, l.getVideoModeDepth(i)) << i;
    }
}

TEST(VideoModeList, DesktopStartsEmptyAndIsSet)
{
    CVideoModeList l;
    EXPECT_EQ(0, l.getVideoModeCount());
    EXPECT_EQ(0, l.getDesktopResolution().Width);
    EXPECT_EQ(0, l.getDesktopResolution().Height);
    EXPECT_EQ(0, l.getDesktopDepth());

    l.setDesktop(24, core::dimension2d<s32>(1024, 768));
    EXPECT_EQ(1024, l.getDesktopResolution().Width);
    EXPECT_EQ(768, l.getDesktopResolution().Height);
    EXPECT_EQ(24, l.getDesktopDepth());
}
