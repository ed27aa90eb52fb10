// Two-component vector; float for geometry, int for pixel steps.
#pragma once

#include "core/duzMath.h"
#include "core/dimension2d.h"

namespace duz
{
namespace core
{

// Component-wise arithmetic on X and Y, done in T, so integer vectors truncate on division.
// Equality and ordering go through core::equals and its tolerance rather than exact comparison.
template <class T>
class vector2d
{
public:
    vector2d() : X(0), Y(0) {}
    vector2d(T nx, T ny) : X(nx), Y(ny) {}
    explicit vector2d(T n) : X(n), Y(n) {}
    // Not explicit, so a size can be passed where a vector is expected; the single-number
    // constructor is explicit, so a bare number does not silently become a vector.
    vector2d(const dimension2d<T>& other) : X(other.Width), Y(other.Height) {}

    vector2d<T> operator-() const { return vector2d<T>(-X, -Y); }

    vector2d<T> operator+(const vector2d<T>& o) const { return vector2d<T>(X + o.X, Y + o.Y); }
    vector2d<T>& operator+=(const vector2d<T>& o) { X += o.X; Y += o.Y; return *this; }
    vector2d<T> operator+(const T v) const { return vector2d<T>(X + v, Y + v); }
    vector2d<T>& operator+=(const T v) { X += v; Y += v; return *this; }

    vector2d<T> operator-(const vector2d<T>& o) const { return vector2d<T>(X - o.X, Y - o.Y); }
    vector2d<T>& operator-=(const vector2d<T>& o) { X -= o.X; Y -= o.Y; return *this; }
    vector2d<T> operator-(const T v) const { return vector2d<T>(X - v, Y - v); }
    vector2d<T>& operator-=(const T v) { X -= v; Y -= v; return *this; }

    // Multiplies X by X and Y by Y; dotProduct gives the scalar product.
    vector2d<T> operator*(const vector2d<T>& o) const { return vector2d<T>(X * o.X, Y * o.Y); }
    vector2d<T>& operator*=(const vector2d<T>& o) { X *= o.X; Y *= o.Y; return *this; }
    vector2d<T> operator*(const T v) const { return vector2d<T>(X * v, Y * v); }
    vector2d<T>& operator*=(const T v) { X *= v; Y *= v; return *this; }

    vector2d<T> operator/(const vector2d<T>& o) const { return vector2d<T>(X / o.X, Y / o.Y); }
    vector2d<T>& operator/=(const vector2d<T>& o) { X /= o.X; Y /= o.Y; return *this; }
    // With integer T, (7, -7) / 2 gives (3, -3), and v must not be zero.
    vector2d<T> operator/(const T v) const { return vector2d<T>(X / v, Y / v); }
    vector2d<T>& operator/=(const T v) { X /= v; Y /= v; return *this; }

    bool operator==(const vector2d<T>& o) const { return equals(o); }
    bool operator!=(const vector2d<T>& o) const { return !equals(o); }

    //! Ordering for sorted containers: by X, then by Y.
    bool operator<(const vector2d<T>& o) const
    {
        // Y decides only when the X values are equal within the tolerance, so of two vectors that
        // equals() accepts, neither sorts before the other.
        return (X < o.X && !core::equals(X, o.X)) || (core::equals(X, o.X) && Y < o.Y && !core::equals(Y, o.Y));
    }

    //! Component-wise comparison with the default tolerance.
    bool equals(const vector2d<T>& o) const { return core::equals(X, o.X) && core::equals(Y, o.Y); }

    vector2d<T>& set(T nx, T ny) { X = nx; Y = ny; return *this; }
    vector2d<T>& set(const vector2d<T>& p) { X = p.X; Y = p.Y; return *this; }

    T getLength() const { return core::squareroot(X * X + Y * Y); }
    // Skips the square root, which is enough for comparing lengths as long as both sides are
    // squared.
    T getLengthSQ() const { return X * X + Y * Y; }
    T dotProduct(const vector2d<T>& o) const { return X * o.X + Y * o.Y; }
    T getDistanceFrom(const vector2d<T>& o) const { return vector2d<T>(X - o.X, Y - o.Y).getLength(); }
    T getDistanceFromSQ(const vector2d<T>& o) const { return vector2d<T>(X - o.X, Y - o.Y).getLengthSQ(); }

    //! Scales to length 1; a zero vector stays zero.
    vector2d<T>& normalize()
    {
        // Holds the squared length until the reciprocal square root below turns it into the scale
        // factor; the zero test comes first because zero has no reciprocal.
        f32 length = (f32)(X * X + Y * Y);
        if (length == 0.f)
            return *this;
        length = core::reciprocal_squareroot(length);
        X = (T)(X * length);
        Y = (T)(Y * length);
        return *this;
    }

    //! Turns the vector by the given degrees about center (counter-clockwise for positive y up).
    vector2d<T>& rotateBy(f64 degrees, const vector2d<T>& center = vector2d<T>())
    {
        degrees *= DEGTORAD64;
        const f64 cs = std::cos(degrees);
        const f64 sn = std::sin(degrees);
        // Moves center to the origin, rotates there and moves back: (2, 1) about (1, 1) by 90
        // degrees becomes (1, 0), then (0, 1), then (1, 2). Both results are computed before set()
        // stores them, so the new Y still uses the old X. center is read again afterwards, so it
        // must not refer to this vector itself.
        X -= center.X;
        Y -= center.Y;
        set((T)(X * cs - Y * sn), (T)(X * sn + Y * cs));
        X += center.X;
        Y += center.Y;
        return *this;
    }

    //! Angle of the vector in degrees, 0 along +X, counter-clockwise, in [0, 360).
    f64 getAngle() const
    {
        // Vectors on an axis get exact angles without atan2; the zero vector gives 0.
        if (Y == 0)
            return X < 0 ? 180 : 0;
        if (X == 0)
            return Y < 0 ? 270 : 90;
        f64 a = std::atan2((f64)Y, (f64)X) * RADTODEG64;
        // atan2 answers negative angles below the X axis: (1, -1) gives -45, which becomes 315.
        if (a < 0)
            a += 360;
        return a;
    }

    //! True when this point lies on the segment from begin to end (assumed collinear).
    bool isBetweenPoints(const vector2d<T>& begin, const vector2d<T>& end) const
    {
        // One coordinate is enough for collinear points: X normally, Y when the segment is
        // vertical. Either order of the ends works, and the ends themselves count as inside.
        if (begin.X != end.X)
            return (begin.X <= X && X <= end.X) || (begin.X >= X && X >= end.X);
        return (begin.Y <= Y && Y <= end.Y) || (begin.Y >= Y && Y >= end.Y);
    }

    //! other at d = 0, this at d = 1.
    vector2d<T> getInterpolated(const vector2d<T>& other, f64 d) const
    {
        // d is not clamped, so values outside 0 to 1 extrapolate along the same line.
        const f64 inv = 1.0 - d;
        return vector2d<T>((T)(other.X * inv + X * d), (T)(other.Y * inv + Y * d));
    }

    vector2d<T>& interpolate(const vector2d<T>& a, const vector2d<T>& b, f64 d)
    {
        // Stores b at d = 0 and a at d = 1. Each component reads only its own coordinate, so a or
        // b may be this vector.
        X = (T)((f64)b.X + ((a.X - b.X) * d));
        Y = (T)((f64)b.Y + ((a.Y - b.Y) * d));
        return *this;
    }

    T X;
    T Y;
};

// The scalar is cast to T before multiplying, so 0.5 times an integer vector gives zero.
template <class S, class T>
vector2d<T> operator*(const S scalar, const vector2d<T>& v) { return v * (T)scalar; }

typedef vector2d<f32> vector2df;
typedef vector2d<s32> vector2di;

} // namespace core
} // namespace duz
