// Blends a particle's colour from its start colour to a target colour over its last milliseconds.
#pragma once

#include "scene/IParticleFadeOutAffector.h"

namespace duz
{
namespace scene
{

// Stores the target colour and the length of the fade, and works out each colour from the
// particle's own times, so it needs no clock and one object can serve particles of different ages.
class CParticleFadeOutAffector : public IParticleFadeOutAffector
{
public:
    CParticleFadeOutAffector(const video::SColor& targetColor = video::SColor(0, 0, 0, 0),
                             u32 timeNeededToFadeOut = 1000);

    void affect(u32 now, SParticle* particlearray, u32 count) override;

    void setTargetColor(const video::SColor& targetColor) override { TargetColor = targetColor; }
    void setFadeOutTime(f32 fadeOutTime) override { FadeOutTime = fadeOutTime; }
    const video::SColor& getTargetColor() const override { return TargetColor; }
    f32 getFadeOutTime() const override { return FadeOutTime; }

    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options = nullptr) const override;
    using IParticleFadeOutAffector::deserializeAttributes;
    // Returns the index after the last attribute it accepted, or startIndex when the first does
    // not match.
    s32 deserializeAttributes(s32 startIndex, io::IAttributes* in,
                              io::SAttributeReadWriteOptions* options = nullptr) override;

private:
    video::SColor TargetColor;
    // In milliseconds, held as a float; the setter stores it without the constructor's replacement
    // of 0.
    f32 FadeOutTime;
};

} // namespace scene
} // namespace duz
