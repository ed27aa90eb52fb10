// A point in 2D: screen and GUI positions (int) and float positions.
#pragma once

#include "core/duzMath.h"
#include "core/dimension2d.h"

namespace duz
{
namespace core
{

// Does component-wise arithmetic on an X/Y pair. A dimension2d can be added or subtracted
// directly, its Width acting on X and its Height on Y, so position plus size gives the opposite
// corner. The compound operators change the object and return it for chaining, while the others
// return a new value.
template <class T>
class position2d
{
public:
    position2d() : X(0), Y(0) {}
    position2d(T x, T y) : X(x), Y(y) {}
    // Explicit, so a size never turns into a position unnoticed.
    explicit position2d(const dimension2d<T>& d) : X(d.Width), Y(d.Height) {}

    // Each axis is compared separately through core::equals, and != negates this result.
    bool operator==(const position2d<T>& o) const { return core::equals(X, o.X) && core::equals(Y, o.Y); }
    bool operator!=(const position2d<T>& o) const { return !(*this == o); }

    position2d<T> operator-() const { return position2d<T>(-X, -Y); }
    position2d<T>& operator+=(const position2d<T>& o) { X += o.X; Y += o.Y; return *this; }
    position2d<T>& operator-=(const position2d<T>& o) { X -= o.X; Y -= o.Y; return *this; }
    position2d<T>& operator+=(const dimension2d<T>& o) { X += o.Width; Y += o.Height; return *this; }
    position2d<T>& operator-=(const dimension2d<T>& o) { X -= o.Width; Y -= o.Height; return *this; }
    position2d<T> operator+(const position2d<T>& o) const { return position2d<T>(X + o.X, Y + o.Y); }
    position2d<T> operator-(const position2d<T>& o) const { return position2d<T>(X - o.X, Y - o.Y); }
    position2d<T> operator+(const dimension2d<T>& o) const { return position2d<T>(X + o.Width, Y + o.Height); }
    position2d<T> operator-(const dimension2d<T>& o) const { return position2d<T>(X - o.Width, Y - o.Height); }
    position2d<T> operator*(const T s) const { return position2d<T>(X * s, Y * s); }
    // The factor is a copy, so p *= p.X on (2, 3) gives (4, 6).
    position2d<T>& operator*=(const T s) { X *= s; Y *= s; return *this; }
    // With s32 the quotient truncates toward zero: (-3, 5) / 2 gives (-1, 2). An integer divisor
    // must not be zero.
    position2d<T> operator/(const T s) const { return position2d<T>(X / s, Y / s); }
    position2d<T>& operator/=(const T s) { X /= s; Y /= s; return *this; }

    T X;
    T Y;
};

typedef position2d<f32> position2df;
typedef position2d<s32> position2di;

} // namespace core
} // namespace duz
