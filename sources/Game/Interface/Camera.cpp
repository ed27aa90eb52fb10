/*
 * Gives the camera kinds quaternion rotation and a normalise that tolerates zero vectors.
 */
#include "Interface/Camera.h"

#include <cmath>

using duz::core::vector3df;

vector3df Camera::rotate(const vector3df& v, const vector3df& axis, float radians, bool normalise)
{
    const float s = std::sin(radians * 0.5f);
    vector3df q = axis * s;
    float w = std::cos(radians * 0.5f);
    const float lengthSq = q.X * q.X + q.Y * q.Y + q.Z * q.Z + w * w;
    // A squared length of 0 is skipped, as scaling would divide by zero.
    if (normalise && lengthSq != 1.0f && lengthSq > 0)
    {
        const float inv = 1.0f / std::sqrt(lengthSq);
        q *= inv;
        w *= inv;
    }
    const vector3df qv = q.crossProduct(v);
    const vector3df qqv = q.crossProduct(qv);
    // Turning (1, 0, 0) by 180 degrees about z, w is about 0 and qqv (-1, 0, 0), giving (-1, 0,
    // 0).
    return v - qv * (2.0f * w) + qqv * 2.0f;
}

vector3df Camera::normalised(vector3df v)
{
    if (v.X != 0 || v.Y != 0 || v.Z != 0)
        v.normalize();
    return v;
}
