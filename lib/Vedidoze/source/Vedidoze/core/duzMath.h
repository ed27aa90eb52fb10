// Numeric constants and small helpers shared by the math value types.
#pragma once

#include "core/duzTypes.h"

#include <cmath>

namespace duz
{
namespace core
{

//! Default tolerance of float comparisons.
const f32 ROUNDING_ERROR_f32 = 0.000001f;
//! Tolerance of comparisons carried out in double precision.
const f64 ROUNDING_ERROR_f64 = 0.00000001;

const f32 PI = 3.1415927f;
const f64 PI64 = 3.1415926535897932384626433832795028841971693993751;
const f32 HALF_PI = PI / 2.0f;
const f32 RECIPROCAL_PI = 1.0f / PI;

//! Degrees to radians, as the engine has always rounded it.
const f32 DEGTORAD = 0.017453292f;
const f32 RADTODEG = 180.0f / PI;
const f64 DEGTORAD64 = PI64 / 180.0;
const f64 RADTODEG64 = 180.0 / PI64;

template <class T> inline const T& min_(const T& a, const T& b) { return a < b ? a : b; }
template <class T> inline const T& min_(const T& a, const T& b, const T& c) { return a < b ? min_(a, c) : min_(b, c); }
template <class T> inline const T& max_(const T& a, const T& b) { return a < b ? b : a; }
template <class T> inline const T& max_(const T& a, const T& b, const T& c) { return a < b ? max_(b, c) : max_(a, c); }
template <class T> inline T abs_(const T& a) { return a < T(0) ? -a : a; }
template <class T> inline const T clamp(const T& value, const T& low, const T& high) { return min_(max_(value, low), high); }
template <class T> inline void swap(T& a, T& b) { T c(a); a = b; b = c; }

//! Linear blend of a and b: a at t = 0, b at t = 1.
template <class T> inline T lerp(const T& a, const T& b, const f32 t) { return (T)(a * (1.f - t)) + (b * t); }

//! True when a lies within tolerance of b.
inline bool equals(const f32 a, const f32 b, const f32 tolerance = ROUNDING_ERROR_f32)
{
    return (a + tolerance >= b) && (a - tolerance <= b);
}
inline bool equals(const f64 a, const f64 b, const f64 tolerance = ROUNDING_ERROR_f64)
{
    return (a + tolerance >= b) && (a - tolerance <= b);
}
inline bool equals(const s32 a, const s32 b, const s32 tolerance = 0)
{
    return (a + tolerance >= b) && (a - tolerance <= b);
}

inline bool iszero(const f32 a, const f32 tolerance = ROUNDING_ERROR_f32) { return std::fabs(a) <= tolerance; }
inline bool iszero(const f64 a, const f64 tolerance = ROUNDING_ERROR_f64) { return std::fabs(a) <= tolerance; }
inline bool iszero(const s32 a, const s32 tolerance = 0) { return (a < 0 ? -a : a) <= tolerance; }

inline f32 squareroot(const f32 f) { return std::sqrt(f); }
inline f64 squareroot(const f64 f) { return std::sqrt(f); }
inline s32 squareroot(const s32 f) { return static_cast<s32>(std::sqrt(static_cast<f64>(f))); }
inline f32 reciprocal_squareroot(const f32 f) { return 1.f / std::sqrt(f); }
inline f64 reciprocal_squareroot(const f64 f) { return 1.0 / std::sqrt(f); }
inline f32 reciprocal(const f32 f) { return 1.f / f; }
inline f64 reciprocal(const f64 f) { return 1.0 / f; }

inline s32 floor32(f32 x) { return static_cast<s32>(std::floor(x)); }
inline s32 ceil32(f32 x) { return static_cast<s32>(std::ceil(x)); }
inline s32 round32(f32 x) { return static_cast<s32>(std::floor(x + 0.5f)); }
inline f32 round_(f32 x) { return std::floor(x + 0.5f); }
inline f32 fract(f32 x) { return x - std::floor(x); }

} // namespace core
} // namespace duz
