// An emitter that starts particles around a centre.
#pragma once

#include "scene/IParticleEmitter.h"

namespace duz
{
namespace scene
{

class IParticleSphereEmitter : public IParticleEmitter
{
public:
    E_PARTICLE_EMITTER_TYPE getType() const override { return EPET_SPHERE; }
    virtual void setCenter(const core::vector3df& center) = 0;
    virtual void setRadius(f32 radius) = 0;
    virtual const core::vector3df& getCenter() const = 0;
    virtual f32 getRadius() const = 0;
};

} // namespace scene
} // namespace duz
