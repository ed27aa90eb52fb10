/*
 * Moves particles along the straight line to or from a point, changing their positions directly
 * and leaving their velocities alone. The step length comes from the time between two calls, so
 * the distance covered does not depend on the call rate.
 */
#include "scene/CParticleAttractionAffector.h"

#include "scene/ParticleAffectorMath.h"

namespace duz
{
namespace scene
{

CParticleAttractionAffector::CParticleAttractionAffector(const core::vector3df& point, f32 speed, bool attract,
                                                         bool affectX, bool affectY, bool affectZ)
    : Point(point), Speed(speed), AffectX(affectX), AffectY(affectY), AffectZ(affectZ), Attract(attract)
{
}

void CParticleAttractionAffector::affect(u32 now, SParticle* particlearray, u32 count)
{
    // The first call only starts the clock, as there is no earlier time to measure from.
    if (LastTime == 0)
    {
        LastTime = now;
        return;
    }
    // The clock runs while disabled, so enabling again moves by one step's
    // time only.
    const f32 dt = static_cast<f32>(now - LastTime) / 1000.0f;
    LastTime = now;
    if (!Enabled)
        return;
    for (u32 i = 0; i < count; ++i)
    {
        SParticle& p = particlearray[i];
        core::vector3df dir = Point - p.pos;
        if (dir.getLengthSQ() != 0.0f)
            dir.normalize();
        // At speed 20, a gap of 50 ms gives a step of 1 unit.
        core::vector3df step = dir * (dt * Speed);
        if (!Attract)
            step = -step;
        if (AffectX)
            p.pos.X += step.X;
        if (AffectY)
            p.pos.Y += step.Y;
        if (AffectZ)
            p.pos.Z += step.Z;
    }
}

} // namespace scene
} // namespace duz
