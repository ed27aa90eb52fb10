// Turns particle velocities from their start velocity to a gravity vector over a time.
#pragma once

#include "core/vector3d.h"
#include "scene/IParticleAffector.h"

namespace duz
{
namespace scene
{

class IParticleGravityAffector : public IParticleAffector
{
public:
    E_PARTICLE_AFFECTOR_TYPE getType() const override { return EPAT_GRAVITY; }
    virtual void setTimeForceLost(f32 timeForceLost) = 0;
    virtual void setGravity(const core::vector3df& gravity) = 0;
    virtual f32 getTimeForceLost() const = 0;
    virtual const core::vector3df& getGravity() const = 0;
};

} // namespace scene
} // namespace duz
