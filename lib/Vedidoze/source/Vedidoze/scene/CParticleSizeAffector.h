// Gives each particle a size that grows after birth and shrinks before death.
#pragma once

#include "scene/IParticleSizeAffector.h"

namespace duz
{
namespace scene
{

// Works on the particles' own size field, which the node uses for drawing when an affector of this
// kind is in its list.
class CParticleSizeAffector : public IParticleSizeAffector
{
public:
    // Takes whole milliseconds, while the setters accept fractions.
    CParticleSizeAffector(f32 targetSize = 1.0f, f32 variation = 0.0f, u32 growForTime = 1000, u32 fadeForTime = 0);

    void affect(u32 now, SParticle* particlearray, u32 count) override;

    void setTargetSize(f32 targetSize) override { TargetSize = targetSize; }
    // In percent of the target size, taken up by particles born after the change.
    void setVariation(f32 variation) override { Variation = variation; }
    // 0 or less turns growing off, and particles start at full size.
    void setGrowForTime(f32 growForTime) override { GrowForTime = growForTime; }
    // 0 or less turns the shrinking off.
    void setFadeForTime(f32 fadeForTime) override { FadeForTime = fadeForTime; }
    f32 getTargetSize() const override { return TargetSize; }
    f32 getVariation() const override { return Variation; }
    f32 getGrowForTime() const override { return GrowForTime; }
    f32 getFadeForTime() const override { return FadeForTime; }

    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options = nullptr) const override;
    using IParticleSizeAffector::deserializeAttributes;
    s32 deserializeAttributes(s32 startIndex, io::IAttributes* in,
                              io::SAttributeReadWriteOptions* options = nullptr) override;

private:
    f32 TargetSize;
    f32 Variation;
    f32 GrowForTime;
    // Milliseconds before the end of life at which shrinking begins.
    f32 FadeForTime;
};

} // namespace scene
} // namespace duz
