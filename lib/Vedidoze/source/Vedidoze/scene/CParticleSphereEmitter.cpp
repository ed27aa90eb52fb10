/*
 * Fills an array with new particles scattered about a centre. Each one is shifted from the centre
 * by one random distance along the three axes and then turned about the centre in three planes,
 * one after the other. beginEmission decides how many are due, and the array is kept by the
 * emitter until its next emission.
 */
#include "scene/CParticleSphereEmitter.h"

namespace duz
{
namespace scene
{

CParticleSphereEmitter::CParticleSphereEmitter(const core::vector3df& center, f32 radius,
                                               const core::vector3df& direction, u32 minParticlesPerSecond,
                                               u32 maxParticlesPerSecond, const video::SColor& minStartColor,
                                               const video::SColor& maxStartColor, u32 lifeTimeMin,
                                               u32 lifeTimeMax, s32 maxAngleDegrees)
    : CParticleEmitterBase(direction, minParticlesPerSecond, maxParticlesPerSecond, minStartColor, maxStartColor,
                           lifeTimeMin, lifeTimeMax, maxAngleDegrees),
      Center(center), Radius(radius)
{
}

u32 CParticleSphereEmitter::emitt(u32 now, u32 timeSinceLastCall, SParticle*& outArray)
{
    u32 amount = 0;
    if (!beginEmission(timeSinceLastCall, amount))
        return 0;
    // Without this the particles of the previous call would be handed out again.
    EmittedParticles.set_used(0);
    for (u32 i = 0; i < amount; ++i)
    {
        const f32 d = particleRandomDistance(Radius);
        core::vector3df pos = Center + core::vector3df(d, d, d);
        // Whole degrees from 0 to 359, drawn separately for each plane. The turns change the
        // direction from the centre but not the distance.
        rotateParticlePoint(pos, Center, static_cast<f64>(os::Randomizer::rand() % 360), EParticlePlane::XY);
        rotateParticlePoint(pos, Center, static_cast<f64>(os::Randomizer::rand() % 360), EParticlePlane::YZ);
        rotateParticlePoint(pos, Center, static_cast<f64>(os::Randomizer::rand() % 360), EParticlePlane::XZ);
        SParticle p;
        fillParticle(p, pos, Direction, now);
        EmittedParticles.push_back(p);
    }
    // Valid until the next emission refills the array; the node copies the particles straight
    // away.
    outArray = EmittedParticles.pointer();
    return EmittedParticles.size();
}

} // namespace scene
} // namespace duz
