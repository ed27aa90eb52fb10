// The plane's small value types: vectors, rotations, transforms, boxes and
// segments in physics units (one unit is 100 world units), as the game's
// physics code uses them. Nothing here knows the simulation behind it.
#pragma once

#include <cmath>
#include <cstdint>

namespace phys
{

struct Vec2
{
    float x = 0, y = 0;

    Vec2() = default;
    Vec2(float ax, float ay) : x(ax), y(ay) {}
    void Set(float ax, float ay)
    {
        x = ax;
        y = ay;
    }
    void SetZero() { x = y = 0; }
    float Length() const { return std::sqrt(x * x + y * y); }
    float LengthSquared() const { return x * x + y * y; }
    //! Makes the vector unit length and answers its former length; a
    //! vector shorter than the float epsilon stays as it is and answers 0.
    float Normalize()
    {
        const float length = Length();
        if (length < 1.1920929e-07f)
            return 0;
        const float inv = 1.0f / length;
        x *= inv;
        y *= inv;
        return length;
    }
    Vec2 operator-() const { return Vec2(-x, -y); }
    Vec2& operator+=(const Vec2& v)
    {
        x += v.x;
        y += v.y;
        return *this;
    }
    Vec2& operator-=(const Vec2& v)
    {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    Vec2& operator*=(float s)
    {
        x *= s;
        y *= s;
        return *this;
    }
};

inline Vec2 operator+(const Vec2& a, const Vec2& b) { return Vec2(a.x + b.x, a.y + b.y); }
inline Vec2 operator-(const Vec2& a, const Vec2& b) { return Vec2(a.x - b.x, a.y - b.y); }
inline Vec2 operator*(float s, const Vec2& v) { return Vec2(s * v.x, s * v.y); }
inline bool operator==(const Vec2& a, const Vec2& b) { return a.x == b.x && a.y == b.y; }
inline bool operator!=(const Vec2& a, const Vec2& b) { return !(a == b); }
inline float Dot(const Vec2& a, const Vec2& b) { return a.x * b.x + a.y * b.y; }
inline float Cross(const Vec2& a, const Vec2& b) { return a.x * b.y - a.y * b.x; }

//! A rotation as its two columns: col1 is the body's local x axis in the
//! world, col2 its local y axis.
struct Mat22
{
    Vec2 col1{1, 0}, col2{0, 1};

    Mat22() = default;
    explicit Mat22(float angle) { Set(angle); }
    void Set(float angle)
    {
        const float c = std::cos(angle), s = std::sin(angle);
        col1.Set(c, s);
        col2.Set(-s, c);
    }
    float GetAngle() const { return std::atan2(col1.y, col1.x); }
};

inline Vec2 Mul(const Mat22& r, const Vec2& v)
{
    return Vec2(r.col1.x * v.x + r.col2.x * v.y, r.col1.y * v.x + r.col2.y * v.y);
}
inline Vec2 MulT(const Mat22& r, const Vec2& v) { return Vec2(Dot(v, r.col1), Dot(v, r.col2)); }

//! A body's placement: its origin in the world and its rotation.
struct XForm
{
    Vec2 position;
    Mat22 R;
};

inline Vec2 Mul(const XForm& t, const Vec2& v) { return t.position + Mul(t.R, v); }
inline Vec2 MulT(const XForm& t, const Vec2& v) { return MulT(t.R, v - t.position); }

struct AABB
{
    Vec2 lowerBound, upperBound;
};

//! Whether two boxes meet, touching sides included.
inline bool TestOverlap(const AABB& a, const AABB& b)
{
    return !(b.lowerBound.x > a.upperBound.x || b.lowerBound.y > a.upperBound.y || a.lowerBound.x > b.upperBound.x ||
             a.lowerBound.y > b.upperBound.y);
}

struct Segment
{
    Vec2 p1, p2;
};

//! Mass, centre of mass (body coordinates) and rotational inertia about
//! that centre.
struct MassData
{
    float mass = 0;
    Vec2 center;
    float I = 0;
};

//! Collision filter of a shape: what it is, what it meets, and its group.
struct FilterData
{
    std::uint16_t categoryBits = 0x0001;
    std::uint16_t maskBits = 0xFFFF;
    std::int16_t groupIndex = 0;
};

} // namespace phys
