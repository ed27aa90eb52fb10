/*
 * Fills an array with new particles placed round a centre in the horizontal plane. Each call first
 * lets beginEmission set the number due, then places, turns and fills that many particles. The
 * result stays in the emitter's own array, which the next emission empties.
 */
#include "scene/CParticleRingEmitter.h"

namespace duz
{
namespace scene
{

CParticleRingEmitter::CParticleRingEmitter(const core::vector3df& center, f32 radius, f32 ringThickness,
                                           const core::vector3df& direction, u32 minParticlesPerSecond,
                                           u32 maxParticlesPerSecond, const video::SColor& minStartColor,
                                           const video::SColor& maxStartColor, u32 lifeTimeMin, u32 lifeTimeMax,
                                           s32 maxAngleDegrees)
    : CParticleEmitterBase(direction, minParticlesPerSecond, maxParticlesPerSecond, minStartColor, maxStartColor,
                           lifeTimeMin, lifeTimeMax, maxAngleDegrees),
      Center(center), Radius(radius), RingThickness(ringThickness)
{
}

u32 CParticleRingEmitter::emitt(u32 now, u32 timeSinceLastCall, SParticle*& outArray)
{
    u32 amount = 0;
    if (!beginEmission(timeSinceLastCall, amount))
        return 0;
    EmittedParticles.set_used(0);
    for (u32 i = 0; i < amount; ++i)
    {
        f32 d = particleRandomDistance(RingThickness * 0.5f);
        // The low random bit picks the side, so the offset falls inward or outward with the
        // thickness split between both.
        if (os::Randomizer::rand() & 1)
            d = -d;
        core::vector3df pos(Center.X + Radius + d, Center.Y, Center.Z + Radius + d);
        // Tenths of a degree, from 0 to 359.9. The turn is in the XZ plane, so the height stays at
        // Center.Y.
        const f32 degrees = static_cast<f32>(os::Randomizer::rand() % 3600) * 0.1f;
        rotateParticlePoint(pos, Center, static_cast<f64>(degrees), EParticlePlane::XZ);
        SParticle p;
        fillParticle(p, pos, Direction, now);
        EmittedParticles.push_back(p);
    }
    outArray = EmittedParticles.pointer();
    return EmittedParticles.size();
}

} // namespace scene
} // namespace duz
