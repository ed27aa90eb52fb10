/*
 * Gives each particle a spin angle that follows from its age alone, so no clock is kept between
 * calls. A variation drawn at birth lengthens or shortens the period of the single particle. The
 * node turns the quads by these angles when it draws.
 */
#include "scene/CParticleSpinAffector.h"

#include "scene/ParticleAffectorMath.h"

namespace duz
{
namespace scene
{

CParticleSpinAffector::CParticleSpinAffector(u32 spinTime, f32 variation)
    : SpinTime(spinTime ? spinTime : 1000), Variation(variation)
{
}

void CParticleSpinAffector::setSpinTime(f32 spinTime)
{
    SpinTime = particleUnsignedFromFloat(spinTime);
}

void CParticleSpinAffector::affect(u32 now, SParticle* particlearray, u32 count)
{
    if (!Enabled)
        return;
    const f32 spin = static_cast<f32>(SpinTime);
    for (u32 i = 0; i < count; ++i)
    {
        SParticle& p = particlearray[i];
        if (p.startTime == now)
            p.spinVariation = particleRandomPercentage(Variation);
        // Clears the angle of the previous step, so a particle without a usable period is drawn
        // unturned.
        p.spinAngle = 0.0f;
        const f32 exact = spin - spin * p.spinVariation / 100.0f;
        // Held inside the integer range; a variation above 100 % would make
        // the period negative: no spin then.
        const s32 period = exact >= 2147483647.0f ? 2147483647 : (exact > 0.0f ? static_cast<s32>(exact) : 0);
        if (period > 0)
        {
            const s32 age = static_cast<s32>(now - p.startTime);
            // With a spin time of 1000 and a variation of 20 the period is 800; at age 1000 the
            // remainder is 200, a quarter turn or about 1.57 radians.
            p.spinAngle = static_cast<f32>(age % period) / static_cast<f32>(period) * 3.1415927f * 2.0f;
        }
    }
}

void CParticleSpinAffector::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions*) const
{
    out->addFloat("SpinTime", static_cast<f32>(SpinTime));
    out->addFloat("Variation", Variation);
}

s32 CParticleSpinAffector::deserializeAttributes(s32 startIndex, io::IAttributes* in, io::SAttributeReadWriteOptions*)
{
    s32 index = startIndex;
    // Read by position: a missing SpinTime also leaves Variation unread, and the index returned is
    // where the caller goes on.
    if (!particleAttributeIs(in, index, "SpinTime"))
        return index;
    SpinTime = particleUnsignedFromFloat(in->getAttributeAsFloat(index++));
    if (!particleAttributeIs(in, index, "Variation"))
        return index;
    Variation = in->getAttributeAsFloat(index++);
    return index;
}

} // namespace scene
} // namespace duz
