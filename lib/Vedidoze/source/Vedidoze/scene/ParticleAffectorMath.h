// Small rules the stock affectors share.
#pragma once

#include "core/string.h"
#include "io/IAttributes.h"
#include "os/os.h"

namespace duz
{
namespace scene
{

// A per-particle percentage in [0, variation) in steps of 0.01: 0 when the
// variation is 0 or less or below 0.01. A variation too large for an integer
// count of hundredths is held at the largest one.
inline f32 particleRandomPercentage(f32 variation)
{
    const f32 hundredths = variation * 100.0f;
    if (!(hundredths >= 1.0f))
        return 0.0f;
    const s32 n = hundredths >= 2147483647.0f ? 2147483647 : static_cast<s32>(hundredths);
    return static_cast<f32>(os::Randomizer::rand() % n) / 100.0f;
}

// A float read from a scene file as an unsigned count: negatives and
// not-a-number give 0, values past the range its largest value.
inline u32 particleUnsignedFromFloat(f32 value)
{
    if (!(value > 0.0f))
        return 0;
    if (value >= 4294967295.0f)
        return 0xFFFFFFFFu;
    return static_cast<u32>(value);
}

// Whether the attribute at index exists and has that name.
inline bool particleAttributeIs(io::IAttributes* in, s32 index, const c8* name)
{
    if (index < 0 || static_cast<u32>(index) >= in->getAttributeCount())
        return false;
    const c8* actual = in->getAttributeName(index);
    return actual && core::stringc(actual) == name;
}

// Channel by channel a·d + b·(1 − d) in float, cut to 0–255 and truncated.
inline video::SColor particleBlendColors(const video::SColor& a, const video::SColor& b, f32 d)
{
    u32 result = 0;
    for (u32 shift = 0; shift < 32; shift += 8)
    {
        const f32 ca = static_cast<f32>((a.color >> shift) & 0xFF);
        const f32 cb = static_cast<f32>((b.color >> shift) & 0xFF);
        const f32 v = ca * d + cb * (1.0f - d);
        u32 c = 0;
        if (v >= 255.0f)
            c = 255;
        else if (v > 0.0f)
            c = static_cast<u32>(v);
        result |= c << shift;
    }
    return video::SColor(result);
}

} // namespace scene
} // namespace duz
