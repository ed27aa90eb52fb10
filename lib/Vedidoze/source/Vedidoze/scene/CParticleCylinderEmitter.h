// Particles start on or inside a horizontal circle, shifted along a normal.
#pragma once

#include "scene/CParticleEmitterBase.h"
#include "scene/IParticleCylinderEmitter.h"

namespace duz
{
namespace scene
{

// Keeps the shape settings that emitt reads for every particle, so a change applies from the next
// call on. Direction belongs to the base class and sets the start velocity; Normal affects only
// the start position.
class CParticleCylinderEmitter : public CParticleEmitterBase<IParticleCylinderEmitter>
{
public:
    CParticleCylinderEmitter(const core::vector3df& center, f32 radius, const core::vector3df& normal, f32 length,
                             bool outlineOnly = false,
                             const core::vector3df& direction = core::vector3df(0.0f, 0.03f, 0.0f),
                             u32 minParticlesPerSecond = 20, u32 maxParticlesPerSecond = 40,
                             const video::SColor& minStartColor = video::SColor(255, 0, 0, 0),
                             const video::SColor& maxStartColor = video::SColor(255, 255, 255, 255),
                             u32 lifeTimeMin = 2000, u32 lifeTimeMax = 4000, s32 maxAngleDegrees = 0);

    // Points outArray at the emitter's own list, which the next emitting call overwrites; the
    // caller must not free it.
    u32 emitt(u32 now, u32 timeSinceLastCall, SParticle*& outArray) override;

    void setCenter(const core::vector3df& center) override { Center = center; }
    void setNormal(const core::vector3df& normal) override { Normal = normal; }
    void setRadius(f32 radius) override { Radius = radius; }
    void setLength(f32 length) override { Length = length; }
    void setOutlineOnly(bool outlineOnly = true) override { OutlineOnly = outlineOnly; }
    const core::vector3df& getCenter() const override { return Center; }
    const core::vector3df& getNormal() const override { return Normal; }
    f32 getRadius() const override { return Radius; }
    f32 getLength() const override { return Length; }
    bool getOutlineOnly() const override { return OutlineOnly; }

private:
    core::vector3df Center;
    // Used as given: its length scales the shift.
    core::vector3df Normal;
    // Taken as the distance itself with OutlineOnly, otherwise as the upper bound of a random
    // distance.
    f32 Radius;
    // Upper bound of the random factor applied to Normal: with length 5, a unit normal shifts by
    // up to 5 and one twice as long by up to 10.
    f32 Length;
    // When set, no random number is drawn for the distance, which changes the sequence later draws
    // see.
    bool OutlineOnly;
};

} // namespace scene
} // namespace duz
