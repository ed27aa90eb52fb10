// Rotation as a quaternion (X, Y, Z, W); scene nodes keep their rotations this way.
#pragma once

#include "core/CMatrix4.h"
#include "core/vector3d.h"

namespace duz
{
namespace core
{

class quaternion
{
public:
    //! The identity rotation.
    quaternion() : X(0.0f), Y(0.0f), Z(0.0f), W(1.0f) {}
    quaternion(f32 x, f32 y, f32 z, f32 w) : X(x), Y(y), Z(z), W(w) {}
    //! Rotation from Euler angles in radians.
    quaternion(f32 x, f32 y, f32 z) { set(x, y, z); }
    explicit quaternion(const vector3d<f32>& euler) { set(euler.X, euler.Y, euler.Z); }
    //! The rotation of a rotation matrix (the inverse of getMatrix).
    explicit quaternion(const CMatrix4<f32>& mat) { *this = mat; }

    bool operator==(const quaternion& o) const { return X == o.X && Y == o.Y && Z == o.Z && W == o.W; }
    bool operator!=(const quaternion& o) const { return !(*this == o); }

    quaternion& operator=(const CMatrix4<f32>& m);

    quaternion operator+(const quaternion& b) const { return quaternion(X + b.X, Y + b.Y, Z + b.Z, W + b.W); }
    quaternion operator*(const quaternion& other) const;
    quaternion operator*(f32 s) const { return quaternion(s * X, s * Y, s * Z, s * W); }
    quaternion& operator*=(f32 s) { X *= s; Y *= s; Z *= s; W *= s; return *this; }
    quaternion& operator*=(const quaternion& other) { return (*this = other * (*this)); }
    //! Turns a vector by this rotation.
    vector3d<f32> operator*(const vector3d<f32>& v) const;

    f32 dotProduct(const quaternion& q2) const { return X * q2.X + Y * q2.Y + Z * q2.Z + W * q2.W; }

    quaternion& set(f32 x, f32 y, f32 z, f32 w) { X = x; Y = y; Z = z; W = w; return *this; }
    //! From Euler angles in radians (half-angle sines and cosines in double precision).
    quaternion& set(f32 x, f32 y, f32 z);
    quaternion& set(const vector3d<f32>& euler) { return set(euler.X, euler.Y, euler.Z); }

    bool equals(const quaternion& o, const f32 tolerance = ROUNDING_ERROR_f32) const
    {
        return core::equals(X, o.X, tolerance) && core::equals(Y, o.Y, tolerance) &&
               core::equals(Z, o.Z, tolerance) && core::equals(W, o.W, tolerance);
    }

    //! Scales to unit length; a quaternion whose squared length is exactly 1 is left alone.
    quaternion& normalize();

    //! The rotation matrix of this quaternion.
    CMatrix4<f32> getMatrix() const;
    void getMatrix(CMatrix4<f32>& dest) const;

    //! The conjugate: the inverse rotation of a unit quaternion.
    quaternion& makeInverse() { X = -X; Y = -Y; Z = -Z; return *this; }

    //! Spherical blend between q1 (time 0) and q2 (time 1), taking the shorter way.
    quaternion& slerp(quaternion q1, quaternion q2, f32 time);

    //! Rotation by angle (radians) about axis; the axis is used as given, not normalised.
    quaternion& fromAngleAxis(f32 angle, const vector3d<f32>& axis);
    //! Angle (radians) and unit axis of this (unit) quaternion.
    void toAngleAxis(f32& angle, vector3d<f32>& axis) const;

    //! Euler angles in radians that set() turns back into this rotation.
    void toEuler(vector3d<f32>& euler) const;

    quaternion& makeIdentity() { W = 1.f; X = 0.f; Y = 0.f; Z = 0.f; return *this; }

    //! Shortest rotation that turns direction from into direction to.
    quaternion& rotationFromTo(vector3d<f32> from, vector3d<f32> to);

    f32 X;
    f32 Y;
    f32 Z;
    f32 W;
};

inline quaternion quaternion::operator*(const quaternion& other) const
{
    quaternion tmp;
    tmp.W = (other.W * W) - (other.X * X) - (other.Y * Y) - (other.Z * Z);
    tmp.X = (other.W * X) + (other.X * W) + (other.Y * Z) - (other.Z * Y);
    tmp.Y = (other.W * Y) + (other.Y * W) + (other.Z * X) - (other.X * Z);
    tmp.Z = (other.W * Z) + (other.Z * W) + (other.X * Y) - (other.Y * X);
    return tmp;
}

inline vector3d<f32> quaternion::operator*(const vector3d<f32>& v) const
{
    const vector3d<f32> qvec(X, Y, Z);
    vector3d<f32> uv = qvec.crossProduct(v);
    vector3d<f32> uuv = qvec.crossProduct(uv);
    uv *= (2.0f * W);
    uuv *= 2.0f;
    return v + uv + uuv;
}

inline quaternion& quaternion::set(f32 x, f32 y, f32 z)
{
    f64 angle;

    angle = x * 0.5;
    const f64 sr = std::sin(angle);
    const f64 cr = std::cos(angle);

    angle = y * 0.5;
    const f64 sp = std::sin(angle);
    const f64 cp = std::cos(angle);

    angle = z * 0.5;
    const f64 sy = std::sin(angle);
    const f64 cy = std::cos(angle);

    const f64 cpcy = cp * cy;
    const f64 spcy = sp * cy;
    const f64 cpsy = cp * sy;
    const f64 spsy = sp * sy;

    X = (f32)(sr * cpcy - cr * spsy);
    Y = (f32)(cr * spcy + sr * cpsy);
    Z = (f32)(cr * cpsy - sr * spcy);
    W = (f32)(cr * cpcy + sr * spsy);

    return normalize();
}

inline quaternion& quaternion::normalize()
{
    const f32 n = X * X + Y * Y + Z * Z + W * W;
    if (n == 1)
        return *this;
    return (*this *= reciprocal_squareroot(n));
}

inline void quaternion::getMatrix(CMatrix4<f32>& dest) const
{
    dest.M[0] = 1.0f - 2.0f * Y * Y - 2.0f * Z * Z;
    dest.M[1] = 2.0f * X * Y - 2.0f * Z * W;
    dest.M[2] = 2.0f * X * Z + 2.0f * Y * W;
    dest.M[3] = 0.0f;

    dest.M[4] = 2.0f * X * Y + 2.0f * Z * W;
    dest.M[5] = 1.0f - 2.0f * X * X - 2.0f * Z * Z;
    dest.M[6] = 2.0f * Z * Y - 2.0f * X * W;
    dest.M[7] = 0.0f;

    dest.M[8] = 2.0f * X * Z - 2.0f * Y * W;
    dest.M[9] = 2.0f * Z * Y + 2.0f * X * W;
    dest.M[10] = 1.0f - 2.0f * X * X - 2.0f * Y * Y;
    dest.M[11] = 0.0f;

    dest.M[12] = 0.f;
    dest.M[13] = 0.f;
    dest.M[14] = 0.f;
    dest.M[15] = 1.f;
    dest.IdentityFlag = false;
}

inline CMatrix4<f32> quaternion::getMatrix() const
{
    CMatrix4<f32> m(CMatrix4<f32>::EM4CONST_NOTHING);
    getMatrix(m);
    return m;
}

inline quaternion& quaternion::operator=(const CMatrix4<f32>& m)
{
    // Reads back the rotation that getMatrix writes, choosing the largest component
    // first to keep the division well conditioned.
    const f32 diag = m.M[0] + m.M[5] + m.M[10] + 1;
    if (diag > 0.0f)
    {
        const f32 scale = std::sqrt(diag) * 2.0f;
        X = (m.M[9] - m.M[6]) / scale;
        Y = (m.M[2] - m.M[8]) / scale;
        Z = (m.M[4] - m.M[1]) / scale;
        W = 0.25f * scale;
    }
    else if (m.M[0] > m.M[5] && m.M[0] > m.M[10])
    {
        const f32 scale = std::sqrt(1.0f + m.M[0] - m.M[5] - m.M[10]) * 2.0f;
        X = 0.25f * scale;
        Y = (m.M[4] + m.M[1]) / scale;
        Z = (m.M[2] + m.M[8]) / scale;
        W = (m.M[9] - m.M[6]) / scale;
    }
    else if (m.M[5] > m.M[10])
    {
        const f32 scale = std::sqrt(1.0f + m.M[5] - m.M[0] - m.M[10]) * 2.0f;
        X = (m.M[4] + m.M[1]) / scale;
        Y = 0.25f * scale;
        Z = (m.M[9] + m.M[6]) / scale;
        W = (m.M[2] - m.M[8]) / scale;
    }
    else
    {
        const f32 scale = std::sqrt(1.0f + m.M[10] - m.M[0] - m.M[5]) * 2.0f;
        X = (m.M[8] + m.M[2]) / scale;
        Y = (m.M[9] + m.M[6]) / scale;
        Z = 0.25f * scale;
        W = (m.M[4] - m.M[1]) / scale;
    }
    return normalize();
}

inline quaternion& quaternion::slerp(quaternion q1, quaternion q2, f32 time)
{
    f32 angle = q1.dotProduct(q2);

    // The same rotation has two quaternions; take the one on q2's side.
    if (angle < 0.0f)
    {
        q1 *= -1.0f;
        angle *= -1.0f;
    }

    if ((1.0f - angle) >= 0.05f)
    {
        const f32 theta = std::acos(angle);
        const f32 invsintheta = 1.0f / std::sin(theta);
        const f32 scale = std::sin(theta * (1.0f - time)) * invsintheta;
        const f32 invscale = std::sin(theta * time) * invsintheta;
        *this = (q1 * scale) + (q2 * invscale);
        return *this;
    }

    // Nearly equal: a linear blend is exact enough and avoids dividing by sin(0).
    *this = (q1 * (1.0f - time)) + (q2 * time);
    return normalize();
}

inline quaternion& quaternion::fromAngleAxis(f32 angle, const vector3d<f32>& axis)
{
    const f32 fHalfAngle = 0.5f * angle;
    const f32 fSin = std::sin(fHalfAngle);
    W = std::cos(fHalfAngle);
    X = fSin * axis.X;
    Y = fSin * axis.Y;
    Z = fSin * axis.Z;
    return *this;
}

inline void quaternion::toAngleAxis(f32& angle, vector3d<f32>& axis) const
{
    const f32 scale = std::sqrt(X * X + Y * Y + Z * Z);
    if (iszero(scale) || W > 1.0f || W < -1.0f)
    {
        angle = 0.0f;
        axis.X = 0.0f;
        axis.Y = 1.0f;
        axis.Z = 0.0f;
        return;
    }
    const f32 invscale = 1.0f / scale;
    angle = 2.0f * std::acos(W);
    axis.X = X * invscale;
    axis.Y = Y * invscale;
    axis.Z = Z * invscale;
}

inline void quaternion::toEuler(vector3d<f32>& euler) const
{
    const f64 sqw = (f64)W * W;
    const f64 sqx = (f64)X * X;
    const f64 sqy = (f64)Y * Y;
    const f64 sqz = (f64)Z * Z;
    const f64 test = 2.0 * ((f64)Y * W - (f64)X * Z);

    if (core::equals(test, 1.0, 0.000001))
    {
        // Pitch of +90 degrees: the x and z turns share an axis.
        euler.Z = (f32)(-2.0 * std::atan2((f64)X, (f64)W));
        euler.X = 0;
        euler.Y = (f32)(PI64 / 2.0);
    }
    else if (core::equals(test, -1.0, 0.000001))
    {
        euler.Z = (f32)(2.0 * std::atan2((f64)X, (f64)W));
        euler.X = 0;
        euler.Y = (f32)(PI64 / -2.0);
    }
    else
    {
        euler.Z = (f32)std::atan2(2.0 * ((f64)X * Y + (f64)Z * W), (sqx - sqy - sqz + sqw));
        euler.X = (f32)std::atan2(2.0 * ((f64)Y * Z + (f64)X * W), (-sqx - sqy + sqz + sqw));
        euler.Y = (f32)std::asin(clamp(test, -1.0, 1.0));
    }
}

inline quaternion& quaternion::rotationFromTo(vector3d<f32> from, vector3d<f32> to)
{
    vector3d<f32> v0 = from;
    vector3d<f32> v1 = to;
    v0.normalize();
    v1.normalize();

    const f32 d = v0.dotProduct(v1);
    if (d >= 1.0f)
        return makeIdentity();

    if (d <= -1.0f)
    {
        // Opposite directions: half a turn about any axis perpendicular to from.
        vector3d<f32> axis = from.crossProduct(vector3d<f32>(1.0f, 0.f, 0.f));
        if (axis.getLengthSQ() == 0)
            axis = from.crossProduct(vector3d<f32>(0.f, 1.f, 0.f));
        if (axis.getLengthSQ() != 0)
            axis.normalize();
        // W is cos(pi / 2) as single precision computes it.
        return set(axis.X, axis.Y, axis.Z, -4.371139e-08f);
    }

    const f32 s = std::sqrt((1 + d) * 2);
    const f32 invs = 1.f / s;
    const vector3d<f32> c = v0.crossProduct(v1) * invs;
    X = c.X;
    Y = c.Y;
    Z = c.Z;
    W = s * 0.5f;
    return *this;
}

} // namespace core
} // namespace duz
