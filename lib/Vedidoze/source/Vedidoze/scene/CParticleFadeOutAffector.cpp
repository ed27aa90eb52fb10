/*
 * Recolours particles that are close to their end time and leaves younger ones as they are. Each
 * blend starts from the particle's start colour, not its current one, so repeated calls do not add
 * up.
 */
#include "scene/CParticleFadeOutAffector.h"

#include "scene/ParticleAffectorMath.h"

namespace duz
{
namespace scene
{

CParticleFadeOutAffector::CParticleFadeOutAffector(const video::SColor& targetColor, u32 timeNeededToFadeOut)
    : TargetColor(targetColor),
      FadeOutTime(timeNeededToFadeOut ? static_cast<f32>(timeNeededToFadeOut) : 1.0f)
{
}

void CParticleFadeOutAffector::affect(u32 now, SParticle* particlearray, u32 count)
{
    if (!Enabled)
        return;
    for (u32 i = 0; i < count; ++i)
    {
        SParticle& p = particlearray[i];
        const f32 remaining = static_cast<f32>(p.endTime - now);
        // A fade time of 0 set later also ends here, before the division.
        if (!(remaining < FadeOutTime))
            continue;
        // With a fade time of 1000 and 250 ms left, d is 0.25; it falls to 0 at the end time.
        f32 d = remaining / FadeOutTime;
        if (d < 0.0f)
            d = 0.0f;
        if (d > 1.0f)
            d = 1.0f;
        p.color = particleBlendColors(p.startColor, TargetColor, d);
    }
}

void CParticleFadeOutAffector::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions*) const
{
    out->addColor("TargetColor", TargetColor);
    out->addFloat("FadeOutTime", FadeOutTime);
}

s32 CParticleFadeOutAffector::deserializeAttributes(s32 startIndex, io::IAttributes* in,
                                                    io::SAttributeReadWriteOptions*)
{
    s32 index = startIndex;
    // Attributes are read by position in the order they were written; a mismatch stops there and
    // keeps the remaining fields.
    if (!particleAttributeIs(in, index, "TargetColor"))
        return index;
    TargetColor = in->getAttributeAsColor(index++);
    if (!particleAttributeIs(in, index, "FadeOutTime"))
        return index;
    FadeOutTime = in->getAttributeAsFloat(index++);
    return index;
}

} // namespace scene
} // namespace duz
