// Turns each particle's quad one full turn per spin time.
#pragma once

#include "scene/IParticleSpinAffector.h"

namespace duz
{
namespace scene
{

class CParticleSpinAffector : public IParticleSpinAffector
{
public:
    CParticleSpinAffector(u32 spinTime = 1000, f32 variation = 0.0f);

    void affect(u32 now, SParticle* particlearray, u32 count) override;

    // Truncated to whole milliseconds; negatives give 0, values past the
    // unsigned range its largest value.
    void setSpinTime(f32 spinTime) override;
    void setVariation(f32 variation) override { Variation = variation; }
    f32 getSpinTime() const override { return static_cast<f32>(SpinTime); }
    f32 getVariation() const override { return Variation; }

    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options = nullptr) const override;
    using IParticleSpinAffector::deserializeAttributes;
    s32 deserializeAttributes(s32 startIndex, io::IAttributes* in,
                              io::SAttributeReadWriteOptions* options = nullptr) override;

private:
    u32 SpinTime;
    f32 Variation;
};

} // namespace scene
} // namespace duz
