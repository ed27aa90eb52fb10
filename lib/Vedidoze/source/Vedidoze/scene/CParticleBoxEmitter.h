// Particles start anywhere in an axis-aligned box.
#pragma once

#include "scene/CParticleEmitterBase.h"
#include "scene/IParticleBoxEmitter.h"

namespace duz
{
namespace scene
{

// Draws a start position separately on each axis of the box, while the base class supplies the
// emission clock, velocity, life and colour. The box and the shared settings can be written to
// attributes and read back.
class CParticleBoxEmitter : public CParticleEmitterBase<IParticleBoxEmitter>
{
public:
    CParticleBoxEmitter(const core::aabbox3df& box = core::aabbox3df(-10, 28, -10, 10, 30, 10),
                        const core::vector3df& direction = core::vector3df(0.0f, 0.03f, 0.0f),
                        u32 minParticlesPerSecond = 20, u32 maxParticlesPerSecond = 40,
                        video::SColor minStartColor = video::SColor(255, 0, 0, 0),
                        video::SColor maxStartColor = video::SColor(255, 255, 255, 255), u32 lifeTimeMin = 2000,
                        u32 lifeTimeMax = 4000, s32 maxAngleDegrees = 0);

    u32 emitt(u32 now, u32 timeSinceLastCall, SParticle*& outArray) override;

    void setBox(const core::aabbox3df& box) override { Box = box; }
    const core::aabbox3df& getBox() const override { return Box; }

    // "Box" holds the half extents: a loaded box is centred on the origin.
    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options = nullptr) const override;
    using CParticleEmitterBase<IParticleBoxEmitter>::deserializeAttributes;
    // Reads by name and ignores startIndex. A half extent not above 0 becomes 1. Half extents (10,
    // 1, 10) with centre (0, 29, 0) give the box from (-10, 28, -10) to (10, 30, 10).
    s32 deserializeAttributes(s32 startIndex, io::IAttributes* in,
                              io::SAttributeReadWriteOptions* options = nullptr) override;

private:
    // An axis whose two edges are equal starts its particles at that one coordinate.
    core::aabbox3df Box;
};

} // namespace scene
} // namespace duz
