/*
 * Places new particles around a centre in the XZ plane, then shifts them along the normal. The
 * base class decides how many are due and fills in velocity, life and colour; this code adds only
 * the position.
 */
#include "scene/CParticleCylinderEmitter.h"

namespace duz
{
namespace scene
{

CParticleCylinderEmitter::CParticleCylinderEmitter(const core::vector3df& center, f32 radius,
                                                   const core::vector3df& normal, f32 length, bool outlineOnly,
                                                   const core::vector3df& direction, u32 minParticlesPerSecond,
                                                   u32 maxParticlesPerSecond, const video::SColor& minStartColor,
                                                   const video::SColor& maxStartColor, u32 lifeTimeMin,
                                                   u32 lifeTimeMax, s32 maxAngleDegrees)
    : CParticleEmitterBase(direction, minParticlesPerSecond, maxParticlesPerSecond, minStartColor, maxStartColor,
                           lifeTimeMin, lifeTimeMax, maxAngleDegrees),
      Center(center), Normal(normal), Radius(radius), Length(length), OutlineOnly(outlineOnly)
{
}

u32 CParticleCylinderEmitter::emitt(u32 now, u32 timeSinceLastCall, SParticle*& outArray)
{
    u32 amount = 0;
    // When nothing is due, outArray keeps its old value, so the caller must go by the returned
    // count.
    if (!beginEmission(timeSinceLastCall, amount))
        return 0;
    // The list is reused between calls and holds only the particles of the latest one.
    EmittedParticles.set_used(0);
    for (u32 i = 0; i < amount; ++i)
    {
        const f32 d = OutlineOnly ? Radius : particleRandomDistance(Radius);
        core::vector3df pos(Center.X + d, Center.Y, Center.Z + d);
        // Whole degrees from 0 to 359 about the centre; the height stays unchanged.
        rotateParticlePoint(pos, Center, static_cast<f64>(os::Randomizer::rand() % 360), EParticlePlane::XZ);
        // A draw of 4500 with Length 3 leaves 1500 thousandths, or 1.5; a normal of (0, 2, 0) then
        // lifts the particle by 3.
        const f32 l = particleRandomDistance(Length);
        pos += Normal * l;
        SParticle p;
        fillParticle(p, pos, Direction, now);
        EmittedParticles.push_back(p);
    }
    outArray = EmittedParticles.pointer();
    return EmittedParticles.size();
}

} // namespace scene
} // namespace duz
