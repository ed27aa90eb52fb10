// Grows particles to a target size after birth and shrinks them before death.
#pragma once

#include "scene/IParticleAffector.h"

namespace duz
{
namespace scene
{

class IParticleSizeAffector : public IParticleAffector
{
public:
    E_PARTICLE_AFFECTOR_TYPE getType() const override { return EPAT_SCALE; }
    virtual void setTargetSize(f32 targetSize) = 0;
    virtual void setVariation(f32 variation) = 0;
    virtual void setGrowForTime(f32 growForTime) = 0;
    virtual void setFadeForTime(f32 fadeForTime) = 0;
    virtual f32 getTargetSize() const = 0;
    virtual f32 getVariation() const = 0;
    virtual f32 getGrowForTime() const = 0;
    virtual f32 getFadeForTime() const = 0;
};

} // namespace scene
} // namespace duz
