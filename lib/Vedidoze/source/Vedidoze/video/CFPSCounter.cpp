#include "video/CFPSCounter.h"

#include <cmath>

namespace duz
{
namespace video
{

namespace
{
// A window shorter than this gives figures too noisy to show.
const u32 MeasureWindowMs = 1500;

// A count per millisecond-window turned into a per-second figure, rounded
// up; a rate beyond what the signed figure holds shows as its largest value.
s32 fpsCounterRate(u64 countTimesThousand, f32 invMilli)
{
    const f32 rate = std::ceil((f32)countTimesThousand * invMilli);
    return rate >= 2147483647.0f ? 2147483647 : (s32)rate;
}
} // namespace

CFPSCounter::CFPSCounter()
    : FPS(60), Primitive(0), StartTime(0), FramesCounted(0), PrimitivesCounted(0), PrimitiveAverage(0),
      PrimitiveTotal(0), DrawCalls(0), DrawCalls2D(0), TextureBindings(0)
{
}

void CFPSCounter::registerFrame(u32 now, u32 primitives, u32 drawCalls, u32 drawCalls2D, u32 textureBindings)
{
    Primitive = primitives;
    DrawCalls = drawCalls;
    DrawCalls2D = drawCalls2D;
    TextureBindings = textureBindings;

    PrimitiveTotal += primitives;
    PrimitivesCounted += primitives;
    ++FramesCounted;

    // Unsigned difference: a clock that wrapped still gives the true span.
    const u32 elapsed = now - StartTime;
    if (elapsed < MeasureWindowMs)
        return;

    // The products in 64 bits: a busy scene passes 4.29 million primitives
    // a window long before anything else here runs out of range.
    const f32 invMilli = 1.0f / (f32)elapsed;
    FPS = fpsCounterRate(1000ull * FramesCounted, invMilli);
    PrimitiveAverage = fpsCounterRate(1000ull * PrimitivesCounted, invMilli);

    StartTime = now;
    FramesCounted = 0;
    PrimitivesCounted = 0;
}

} // namespace video
} // namespace duz
