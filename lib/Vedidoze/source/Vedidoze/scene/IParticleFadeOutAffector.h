// Blends particle colours toward a target colour over the end of their lives.
#pragma once

#include "video/SColor.h"
#include "scene/IParticleAffector.h"

namespace duz
{
namespace scene
{

class IParticleFadeOutAffector : public IParticleAffector
{
public:
    E_PARTICLE_AFFECTOR_TYPE getType() const override { return EPAT_FADE_OUT; }
    virtual void setTargetColor(const video::SColor& targetColor) = 0;
    virtual void setFadeOutTime(f32 fadeOutTime) = 0;
    virtual const video::SColor& getTargetColor() const = 0;
    virtual f32 getFadeOutTime() const = 0;
};

} // namespace scene
} // namespace duz
