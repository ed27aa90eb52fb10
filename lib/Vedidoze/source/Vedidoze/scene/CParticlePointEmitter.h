// All particles start at the node's origin, at most one per step.
#pragma once

#include "scene/CParticleEmitterBase.h"

namespace duz
{
namespace scene
{

class CParticlePointEmitter : public CParticleEmitterBase<IParticleEmitter>
{
public:
    CParticlePointEmitter(const core::vector3df& direction = core::vector3df(0.0f, 0.03f, 0.0f),
                          u32 minParticlesPerSecond = 5, u32 maxParticlesPerSecond = 10,
                          video::SColor minStartColor = video::SColor(255, 0, 0, 0),
                          video::SColor maxStartColor = video::SColor(255, 255, 255, 255), u32 lifeTimeMin = 2000,
                          u32 lifeTimeMax = 4000, s32 maxAngleDegrees = 0);

    u32 emitt(u32 now, u32 timeSinceLastCall, SParticle*& outArray) override;

    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options = nullptr) const override;
    using CParticleEmitterBase<IParticleEmitter>::deserializeAttributes;
    s32 deserializeAttributes(s32 startIndex, io::IAttributes* in,
                              io::SAttributeReadWriteOptions* options = nullptr) override;

private:
    SParticle HeldParticle;
};

// The settings the point and box emitters share in scene files: written
// after the box in this order, read by name and corrected into usable
// values. The result is the index of "MaxAngleDegrees" (-1 when missing).
void writeParticleEmitterSettings(io::IAttributes* out, const core::vector3df& direction, u32 minPPS, u32 maxPPS,
                                  const video::SColor& minColor, const video::SColor& maxColor, u32 minLife,
                                  u32 maxLife, s32 maxAngle);
s32 readParticleEmitterSettings(io::IAttributes* in, core::vector3df& direction, u32& minPPS, u32& maxPPS,
                                video::SColor& minColor, video::SColor& maxColor, u32& minLife, u32& maxLife,
                                s32& maxAngle);

} // namespace scene
} // namespace duz
