// Number and text conversions that several attribute classes share. They
// behave as the C library's conversions do on a 32-bit target, but never
// leave the range of the result type: values that do not fit saturate
// instead of being undefined.
#pragma once

#include "core/duzTypes.h"
#include "core/string.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace duz
{
namespace io
{

// A float truncated toward zero; values beyond the 32-bit range saturate and
// NaN gives 0, where a plain cast would be undefined.
inline s32 truncateToInt(f32 value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483648.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<s32>(value);
}

// The decimal number a text starts with: leading blanks and a sign accepted,
// reading stops at the first non-digit, 0 when there is no number. Out of
// range numbers saturate as strtol does with a 32-bit long.
inline s32 parseDecimalInt(const c8* text)
{
    if (!text)
        return 0;
    const long v = std::strtol(text, nullptr, 10);
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<s32>(v);
}

// Six decimals, as every float attribute writes its value.
inline core::stringc floatText(f32 value)
{
    c8 tmp[255];
    std::snprintf(tmp, sizeof(tmp), "%0.6f", static_cast<f64>(value));
    return core::stringc(tmp);
}

// Equal when the lengths match and the characters match, the letters A-Z and
// a-z compared without case (nothing else is folded).
template <class A, class B>
bool equalsIgnoringAsciiCase(const A* a, const B* b)
{
    if (!a || !b)
        return false;
    for (;; ++a, ++b)
    {
        s32 ca = static_cast<s32>(*a);
        s32 cb = static_cast<s32>(*b);
        if (ca >= 'A' && ca <= 'Z')
            ca += 'a' - 'A';
        if (cb >= 'A' && cb <= 'Z')
            cb += 'a' - 'A';
        if (ca != cb)
            return false;
        if (!ca)
            return true;
    }
}

// Copies a zero-terminated text into a caller's buffer of bufferSize
// elements, cutting it to fit; the copy is always terminated. Nothing is
// written when there is no buffer or no room.
template <class T>
void copyTextToBuffer(const T* text, T* buffer, s32 bufferSize)
{
    if (!buffer || bufferSize <= 0)
        return;
    s32 i = 0;
    if (text)
        for (; i < bufferSize - 1 && text[i]; ++i)
            buffer[i] = text[i];
    buffer[i] = 0;
}

} // namespace io
} // namespace duz
