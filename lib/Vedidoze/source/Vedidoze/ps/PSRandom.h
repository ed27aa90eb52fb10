// The particle systems' own random generator: a multiplicative congruential
// generator (multiplier 48271, modulus 2^31 - 1) in Schrage's form, so one
// system's sequence is fixed by its seed and independent of every other
// generator in the process.
#pragma once

#include "core/duzTypes.h"

namespace duz
{
namespace ps
{

struct PSRandom
{
    //! Owner-set; a valid state lies in 1 .. 2^31 - 2 (0 would stay 0).
    s32 State;

    //! Advances the state and returns it over 2^31 - 1, in (0, 1].
    f32 Randf()
    {
        s32 s = 48271 * (State % 44488) - 3399 * (State / 44488);
        if (s < 0)
            s += 2147483647;
        State = s;
        return (f32)((f64)s / 2147483647.0);
    }
};

} // namespace ps
} // namespace duz
