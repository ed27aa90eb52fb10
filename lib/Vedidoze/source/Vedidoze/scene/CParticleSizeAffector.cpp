/*
 * Sets the drawn size of each particle from its age and its remaining life. A variation is drawn
 * once, in the step in which the particle is born, and kept in the particle. The settings are
 * written and read back in one fixed order, by position.
 */
#include "scene/CParticleSizeAffector.h"

#include "scene/ParticleAffectorMath.h"

namespace duz
{
namespace scene
{

CParticleSizeAffector::CParticleSizeAffector(f32 targetSize, f32 variation, u32 growForTime, u32 fadeForTime)
    : TargetSize(targetSize), Variation(variation), GrowForTime(static_cast<f32>(growForTime)),
      FadeForTime(static_cast<f32>(fadeForTime))
{
}

void CParticleSizeAffector::affect(u32 now, SParticle* particlearray, u32 count)
{
    if (!Enabled)
        return;
    for (u32 i = 0; i < count; ++i)
    {
        SParticle& p = particlearray[i];
        // Needs the same time value the emitter used; the node emits and then runs its affectors
        // with one and the same time.
        if (p.startTime == now)
            p.sizeVariation = particleRandomPercentage(Variation);
        // With a TargetSize of 10 and a variation of 20 the full size is 8.
        const f32 full = TargetSize - TargetSize * p.sizeVariation / 100.0f;
        const f32 age = static_cast<f32>(now - p.startTime);
        const f32 remaining = static_cast<f32>(p.endTime - now);
        p.size = full;
        // At age 250 of 1000, a full size of 8 is drawn as 2.
        if (GrowForTime > 0.0f && GrowForTime > age)
            p.size = full * age / GrowForTime;
        // Comes second, so where growing and fading overlap the fading size wins.
        if (FadeForTime > 0.0f && FadeForTime > remaining)
            p.size = full * remaining / FadeForTime;
    }
}

void CParticleSizeAffector::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions*) const
{
    out->addFloat("TargetSize", TargetSize);
    out->addFloat("Variation", Variation);
    out->addFloat("GrowForTime", GrowForTime);
    out->addFloat("FadeForTime", FadeForTime);
}

s32 CParticleSizeAffector::deserializeAttributes(s32 startIndex, io::IAttributes* in, io::SAttributeReadWriteOptions*)
{
    s32 index = startIndex;
    f32* const fields[] = {&TargetSize, &Variation, &GrowForTime, &FadeForTime};
    const c8* const names[] = {"TargetSize", "Variation", "GrowForTime", "FadeForTime"};
    for (u32 i = 0; i < 4; ++i)
    {
        // Stops at the first entry with another name and returns its index; settings not reached
        // keep their values.
        if (!particleAttributeIs(in, index, names[i]))
            return index;
        *fields[i] = in->getAttributeAsFloat(index++);
    }
    return index;
}

} // namespace scene
} // namespace duz
