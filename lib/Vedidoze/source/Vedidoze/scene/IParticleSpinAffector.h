// Spins particle quads about the view vector, one turn per period.
#pragma once

#include "scene/IParticleAffector.h"

namespace duz
{
namespace scene
{

class IParticleSpinAffector : public IParticleAffector
{
public:
    E_PARTICLE_AFFECTOR_TYPE getType() const override { return EPAT_SPIN; }
    virtual void setSpinTime(f32 spinTime) = 0;
    virtual void setVariation(f32 variation) = 0;
    virtual f32 getSpinTime() const = 0;
    virtual f32 getVariation() const = 0;
};

} // namespace scene
} // namespace duz
