// Moves each particle's velocity in a straight line from its start velocity to a gravity vector.
#pragma once

#include "scene/IParticleGravityAffector.h"

namespace duz
{
namespace scene
{

// Holds the gravity vector and the time over which it replaces the start velocity. No state is
// kept between calls, so disabling it for a while and enabling it again puts particles where their
// age says on the mix.
class CParticleGravityAffector : public IParticleGravityAffector
{
public:
    CParticleGravityAffector(const core::vector3df& gravity = core::vector3df(0.0f, -0.03f, 0.0f),
                             u32 timeForceLost = 1000);

    void affect(u32 now, SParticle* particlearray, u32 count) override;

    void setTimeForceLost(f32 timeForceLost) override { TimeForceLost = timeForceLost; }
    void setGravity(const core::vector3df& gravity) override { Gravity = gravity; }
    f32 getTimeForceLost() const override { return TimeForceLost; }
    const core::vector3df& getGravity() const override { return Gravity; }

    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options = nullptr) const override;
    using IParticleGravityAffector::deserializeAttributes;
    s32 deserializeAttributes(s32 startIndex, io::IAttributes* in,
                              io::SAttributeReadWriteOptions* options = nullptr) override;

private:
    // Milliseconds of age at which the velocity becomes Gravity alone; 0 applies gravity from
    // birth.
    f32 TimeForceLost;
    core::vector3df Gravity;
};

} // namespace scene
} // namespace duz
