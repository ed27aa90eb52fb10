// An emitter that starts particles on a horizontal ring of some thickness.
#pragma once

#include "scene/IParticleEmitter.h"

namespace duz
{
namespace scene
{

class IParticleRingEmitter : public IParticleEmitter
{
public:
    E_PARTICLE_EMITTER_TYPE getType() const override { return EPET_RING; }
    virtual void setCenter(const core::vector3df& center) = 0;
    virtual void setRadius(f32 radius) = 0;
    virtual void setRingThickness(f32 ringThickness) = 0;
    virtual const core::vector3df& getCenter() const = 0;
    virtual f32 getRadius() const = 0;
    virtual f32 getRingThickness() const = 0;
};

} // namespace scene
} // namespace duz
