// Number conversions shared by the GUI's layout and drawing.
#pragma once

#include "core/duzTypes.h"

namespace duz
{
namespace gui
{

// Truncates toward zero like a cast, but a value beyond the range of s32
// gives the nearest limit and a value that is not a number gives 0, where a
// plain cast would be undefined.
inline s32 saturatingFloatToS32(f32 value)
{
    if (!(value == value))
        return 0;
    if (value >= 2147483647.0f)
        return 2147483647;
    if (value <= -2147483648.0f)
        return -2147483647 - 1;
    return static_cast<s32>(value);
}

} // namespace gui
} // namespace duz
