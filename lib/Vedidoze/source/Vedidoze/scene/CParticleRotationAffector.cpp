/*
 * Turns particle positions about a pivot, by an angle that follows from the time since the
 * previous call. The sines and cosines are worked out once per call and shared by the whole array.
 * Only positions change; the particles' movement vectors stay as they are.
 */
#include "scene/CParticleRotationAffector.h"

#include "scene/ParticleAffectorMath.h"

#include <cmath>

namespace duz
{
namespace scene
{

CParticleRotationAffector::CParticleRotationAffector(const core::vector3df& speed, const core::vector3df& pivotPoint)
    : PivotPoint(pivotPoint), Speed(speed)
{
}

// Sine and cosine of degrees, taken in double and used in single precision.
static void rotationAffectorSinCos(f32 degrees, f32& s, f32& c)
{
    const f64 radians = static_cast<f64>(degrees) * 0.017453292519943295;
    s = static_cast<f32>(std::sin(radians));
    c = static_cast<f32>(std::cos(radians));
}

void CParticleRotationAffector::affect(u32 now, SParticle* particlearray, u32 count)
{
    // 0 marks a clock that has not started: the first call only sets it, as there is no earlier
    // time to measure from.
    if (LastTime == 0)
    {
        LastTime = now;
        return;
    }
    const f32 dt = static_cast<f32>(now - LastTime) / 1000.0f;
    // Set before the Enabled test, so time spent disabled is not made up in one jump later.
    LastTime = now;
    if (!Enabled)
        return;
    f32 sx, cx, sy, cy, sz, cz;
    // A speed of 90 over 500 ms gives 45 degrees.
    rotationAffectorSinCos(dt * Speed.X, sx, cx);
    rotationAffectorSinCos(dt * Speed.Y, sy, cy);
    rotationAffectorSinCos(dt * Speed.Z, sz, cz);
    const core::vector3df& c = PivotPoint;
    for (u32 i = 0; i < count; ++i)
    {
        core::vector3df& p = particlearray[i].pos;
        // The axes are applied in the order X, Y, Z, each to the result of the one before; another
        // order gives other positions. An axis without speed is skipped.
        if (Speed.X != 0.0f)
        {
            const f32 y = p.Y - c.Y, z = p.Z - c.Z;
            p.Y = cx * y - sx * z + c.Y;
            p.Z = cx * z + sx * y + c.Z;
        }
        if (Speed.Y != 0.0f)
        {
            const f32 x = p.X - c.X, z = p.Z - c.Z;
            p.X = cy * x - sy * z + c.X;
            p.Z = cy * z + sy * x + c.Z;
        }
        if (Speed.Z != 0.0f)
        {
            const f32 x = p.X - c.X, y = p.Y - c.Y;
            p.X = cz * x - sz * y + c.X;
            p.Y = cz * y + sz * x + c.Y;
        }
    }
}

} // namespace scene
} // namespace duz
