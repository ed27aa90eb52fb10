// Text to float for the XML reader, the attributes and the mesh loaders:
// a small, locale-free reader of the number a text starts with. It skips no
// leading blanks, takes an optional "-", integer digits, and only after a "."
// fraction digits and a lowercase "e" exponent.
#pragma once

#include "core/duzTypes.h"

#include <cmath>

namespace duz
{
namespace core
{

// Entry n is 10 to the power -n; entry 0 is 0, so "." without digits adds
// nothing.
const f32 fast_atof_table[16] = {0.f, 0.1f, 0.01f, 0.001f, 0.0001f, 0.00001f, 0.000001f, 0.0000001f,
    0.00000001f, 0.000000001f, 0.0000000001f, 0.00000000001f, 0.000000000001f, 0.0000000000001f,
    0.00000000000001f, 0.000000000000001f};

// Fraction digits past this count lie below single precision; they are read
// over but not accumulated, so the 32-bit accumulator cannot wrap and the
// table is never indexed past its end.
const u32 FAST_ATOF_MAX_FRACTION_DIGITS = 9;

// Reads the number text c starts with into out and returns the position just
// after the characters it used.
inline const c8* fast_atof_move(const c8* c, f32& out)
{
    bool inv = false;
    f32 f;

    if (*c == '-')
    {
        ++c;
        inv = true;
    }

    // Integer digits are exact in double far beyond 32 bits, so large
    // integer parts neither wrap nor lose more than the final rounding.
    f64 intValue = 0.0;
    while (*c >= '0' && *c <= '9')
    {
        intValue = intValue * 10.0 + static_cast<f64>(*c - '0');
        ++c;
    }
    f = static_cast<f32>(intValue);

    if (*c == '.')
    {
        ++c;

        u32 fraction = 0;
        u32 digits = 0;
        while (*c >= '0' && *c <= '9')
        {
            if (digits < FAST_ATOF_MAX_FRACTION_DIGITS)
            {
                fraction = fraction * 10u + static_cast<u32>(*c - '0');
                ++digits;
            }
            ++c;
        }
        f += static_cast<f32>(fraction) * fast_atof_table[digits];

        if (*c == 'e')
        {
            ++c;
            bool negativeExponent = false;
            if (*c == '-')
            {
                negativeExponent = true;
                ++c;
            }
            u32 exponent = 0;
            while (*c >= '0' && *c <= '9')
            {
                exponent = exponent * 10u + static_cast<u32>(*c - '0');
                ++c;
            }
            f32 exp = static_cast<f32>(exponent);
            if (negativeExponent)
                exp = -exp;
            f *= static_cast<f32>(std::pow(10.0, static_cast<f64>(exp)));
        }
    }

    if (inv)
        f = -f;

    out = f;
    return c;
}

inline c8* fast_atof_move(c8* c, f32& out)
{
    return const_cast<c8*>(fast_atof_move(static_cast<const c8*>(c), out));
}

// The number text c starts with; 0 when it starts with no digit.
inline f32 fast_atof(const c8* c)
{
    f32 ret;
    fast_atof_move(c, ret);
    return ret;
}

} // namespace core
} // namespace duz
