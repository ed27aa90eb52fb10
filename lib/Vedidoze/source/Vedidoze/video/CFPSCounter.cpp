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

    const f32 invMilli = 1.0f / (f32)elapsed;
    FPS = (s32)std::ceil((f32)(1000u * FramesCounted) * invMilli);
    PrimitiveAverage = (s32)std::ceil((f32)(1000u * PrimitivesCounted) * invMilli);

    StartTime = now;
    FramesCounted = 0;
    PrimitivesCounted = 0;
}

} // namespace video
} // namespace duz
