/*
 * Sets each particle's velocity to a weighted mix of its start velocity and the gravity vector, by
 * its age. Positions are not touched here.
 */
#include "scene/CParticleGravityAffector.h"

#include "scene/ParticleAffectorMath.h"

namespace duz
{
namespace scene
{

CParticleGravityAffector::CParticleGravityAffector(const core::vector3df& gravity, u32 timeForceLost)
    : TimeForceLost(static_cast<f32>(timeForceLost)), Gravity(gravity)
{
}

void CParticleGravityAffector::affect(u32 now, SParticle* particlearray, u32 count)
{
    if (!Enabled)
        return;
    for (u32 i = 0; i < count; ++i)
    {
        SParticle& p = particlearray[i];
        const f32 age = static_cast<f32>(now - p.startTime);
        // A force lost at once is gravity from birth (0 / 0 would give no
        // velocity at all).
        const f32 d = TimeForceLost == 0.0f ? 2.0f : age / TimeForceLost;
        f32 w;
        f32 g;
        if (d > 1.0f)
        {
            w = 0.0f;
            g = 1.0f;
        }
        else if (d < 0.0f)
        {
            // Reached only with a negative TimeForceLost, as the age is unsigned: the start
            // velocity is kept.
            w = 1.0f;
            g = 0.0f;
        }
        else
        {
            // At age 250 with TimeForceLost 1000, w is 0.75 and g 0.25: a start Y of 0.04 and
            // gravity Y of -0.04 give 0.02.
            w = 1.0f - d;
            g = 1.0f - w;
        }
        // Built from startVector each time, so the result does not depend on how often this runs;
        // any earlier change to vector is overwritten.
        p.vector = p.startVector * w + Gravity * g;
    }
}

void CParticleGravityAffector::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions*) const
{
    out->addVector3d("Gravity", Gravity);
    out->addFloat("TimeForceLost", TimeForceLost);
}

s32 CParticleGravityAffector::deserializeAttributes(s32 startIndex, io::IAttributes* in,
                                                    io::SAttributeReadWriteOptions*)
{
    s32 index = startIndex;
    // The order must match serializeAttributes; a mismatch returns at once, keeping values already
    // read.
    if (!particleAttributeIs(in, index, "Gravity"))
        return index;
    Gravity = in->getAttributeAsVector3d(index++);
    if (!particleAttributeIs(in, index, "TimeForceLost"))
        return index;
    TimeForceLost = in->getAttributeAsFloat(index++);
    return index;
}

} // namespace scene
} // namespace duz
