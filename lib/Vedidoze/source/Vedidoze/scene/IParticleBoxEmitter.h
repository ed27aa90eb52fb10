// An emitter that starts particles anywhere in an axis-aligned box.
#pragma once

#include "core/aabbox3d.h"
#include "scene/IParticleEmitter.h"

namespace duz
{
namespace scene
{

class IParticleBoxEmitter : public IParticleEmitter
{
public:
    E_PARTICLE_EMITTER_TYPE getType() const override { return EPET_BOX; }
    virtual void setBox(const core::aabbox3df& box) = 0;
    virtual const core::aabbox3df& getBox() const = 0;
};

} // namespace scene
} // namespace duz
