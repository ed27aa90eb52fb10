// Geometry the camera controllers share: the corner of the view frustum two
// drag axes are taken from, the orbit angles of an offset, and normalising
// that leaves a zero vector alone.
#pragma once

#include "core/plane3d.h"
#include "core/vector3d.h"

#include <cmath>

namespace duz
{
namespace scene
{
namespace cameracontrol
{

inline core::vector3df normalizedOrZero(core::vector3df v)
{
    const f32 lengthSq = v.getLengthSQ();
    if (lengthSq != 0.0f)
        v /= core::squareroot(lengthSq);
    return v;
}

// The point where three planes meet, through the line common to the first
// two; (0, 0, 0) when the first two are parallel or the line runs along the
// third.
inline core::vector3df planesCorner(const core::plane3df& first, const core::plane3df& second,
                                    const core::plane3df& third)
{
    const f64 n1 = first.Normal.getLengthSQ();
    const f64 n2 = second.Normal.getLengthSQ();
    const f64 n12 = first.Normal.dotProduct(second.Normal);
    const f64 det = n1 * n2 - n12 * n12;
    if (det < 1e-8 && det > -1e-8)
        return core::vector3df(0, 0, 0);
    const f64 inverse = 1.0 / det;
    const f64 c1 = (n2 * -first.D + n12 * second.D) * inverse;
    const f64 c2 = (n1 * -second.D + n12 * first.D) * inverse;
    const core::vector3df linePoint = first.Normal * static_cast<f32>(c1) + second.Normal * static_cast<f32>(c2);
    const core::vector3df lineVector = second.Normal.crossProduct(first.Normal);
    core::vector3df corner;
    if (!third.getIntersectionWithLine(linePoint, lineVector, corner))
        return core::vector3df(0, 0, 0);
    return corner;
}

// The angle in degrees, 0 to 360, of the direction (x, y), as the orbit
// cameras measure it.
inline f32 orbitAngle(f32 x, f32 y)
{
    if (y == 0.0f)
        return x < 0.0f ? 180.0f : 0.0f;
    if (x == 0.0f)
        return y < 0.0f ? 90.0f : 270.0f;
    const f64 s = y / std::sqrt(static_cast<f64>(x) * x + static_cast<f64>(y) * y);
    const f64 t = std::atan(std::sqrt(1.0 - s * s) / s) * 180.0 / 3.14159265358979323846;
    if (x > 0.0f && y > 0.0f)
        return static_cast<f32>(t + 270.0);
    if (x > 0.0f && y < 0.0f)
        return static_cast<f32>(t + 90.0);
    if (x < 0.0f && y < 0.0f)
        return static_cast<f32>(90.0 - t);
    return static_cast<f32>(270.0 - t);
}

// Turns p about centre in the X-Y plane, then in the X-Z plane (degrees,
// converted in double precision).
inline core::vector3df orbitAbout(core::vector3df p, const core::vector3df& centre, f32 degreesXY, f32 degreesXZ)
{
    const f64 degToRad = 3.14159265358979323846 / 180.0;
    const f64 a = degreesXY * degToRad;
    const f64 cs = std::cos(a), sn = std::sin(a);
    f64 x = p.X - centre.X;
    const f64 y = p.Y - centre.Y;
    p.X = static_cast<f32>(x * cs - y * sn) + centre.X;
    p.Y = static_cast<f32>(x * sn + y * cs) + centre.Y;

    const f64 b = degreesXZ * degToRad;
    const f64 cs2 = std::cos(b), sn2 = std::sin(b);
    x = p.X - centre.X;
    const f64 z = p.Z - centre.Z;
    p.X = static_cast<f32>(x * cs2 - z * sn2) + centre.X;
    p.Z = static_cast<f32>(x * sn2 + z * cs2) + centre.Z;
    return p;
}

// Wraps an angle in degrees into 0 to 360 by one turn either way.
inline f32 wrapDegreesOnce(f32 angle)
{
    if (angle < 0.0f)
        angle += 360.0f;
    else if (angle >= 360.0f)
        angle -= 360.0f;
    return angle;
}

} // namespace cameracontrol
} // namespace scene
} // namespace duz
