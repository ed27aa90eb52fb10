// Particles start on a horizontal ring of some thickness.
#pragma once

#include "scene/CParticleEmitterBase.h"
#include "scene/IParticleRingEmitter.h"

namespace duz
{
namespace scene
{

// The setters only store their value and emitt reads the fields afresh, so a change shows from the
// next emission on; particles already handed out stay where they are.
class CParticleRingEmitter : public CParticleEmitterBase<IParticleRingEmitter>
{
public:
    CParticleRingEmitter(const core::vector3df& center, f32 radius, f32 ringThickness,
                         const core::vector3df& direction = core::vector3df(0.0f, 0.03f, 0.0f),
                         u32 minParticlesPerSecond = 20, u32 maxParticlesPerSecond = 40,
                         const video::SColor& minStartColor = video::SColor(255, 0, 0, 0),
                         const video::SColor& maxStartColor = video::SColor(255, 255, 255, 255),
                         u32 lifeTimeMin = 2000, u32 lifeTimeMax = 4000, s32 maxAngleDegrees = 0);

    // The array handed out belongs to the emitter and is refilled by the next emission, so copy
    // what is to be kept.
    u32 emitt(u32 now, u32 timeSinceLastCall, SParticle*& outArray) override;

    void setCenter(const core::vector3df& center) override { Center = center; }
    void setRadius(f32 radius) override { Radius = radius; }
    void setRingThickness(f32 ringThickness) override { RingThickness = ringThickness; }
    const core::vector3df& getCenter() const override { return Center; }
    f32 getRadius() const override { return Radius; }
    f32 getRingThickness() const override { return RingThickness; }

private:
    core::vector3df Center;
    f32 Radius;
    // The whole width of the band: emitt draws its offset from half of it and applies that to
    // either side.
    f32 RingThickness;
};

} // namespace scene
} // namespace duz
