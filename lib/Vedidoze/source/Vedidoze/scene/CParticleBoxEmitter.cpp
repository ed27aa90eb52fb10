#include "scene/CParticleBoxEmitter.h"

#include "io/IAttributes.h"
#include "scene/CParticlePointEmitter.h"

namespace duz
{
namespace scene
{

CParticleBoxEmitter::CParticleBoxEmitter(const core::aabbox3df& box, const core::vector3df& direction,
                                         u32 minParticlesPerSecond, u32 maxParticlesPerSecond,
                                         video::SColor minStartColor, video::SColor maxStartColor, u32 lifeTimeMin,
                                         u32 lifeTimeMax, s32 maxAngleDegrees)
    : CParticleEmitterBase(direction, minParticlesPerSecond, maxParticlesPerSecond, minStartColor, maxStartColor,
                           lifeTimeMin, lifeTimeMax, maxAngleDegrees),
      Box(box)
{
}

// The lower bound plus a random remainder by the extent; a flat axis keeps
// the lower bound (a remainder by 0 is not a number).
static f32 boxEmitterCoordinate(f32 low, f32 high)
{
    const f32 extent = high - low;
    const f32 draw = static_cast<f32>(os::Randomizer::rand());
    if (extent == 0.0f || !std::isfinite(extent))
        return low;
    return low + std::fmod(draw, extent);
}

u32 CParticleBoxEmitter::emitt(u32 now, u32 timeSinceLastCall, SParticle*& outArray)
{
    u32 amount = 0;
    if (!beginEmission(timeSinceLastCall, amount))
        return 0;
    EmittedParticles.set_used(0);
    for (u32 i = 0; i < amount; ++i)
    {
        core::vector3df pos;
        pos.X = boxEmitterCoordinate(Box.MinEdge.X, Box.MaxEdge.X);
        pos.Y = boxEmitterCoordinate(Box.MinEdge.Y, Box.MaxEdge.Y);
        pos.Z = boxEmitterCoordinate(Box.MinEdge.Z, Box.MaxEdge.Z);
        SParticle p;
        fillParticle(p, pos, Direction, now);
        EmittedParticles.push_back(p);
    }
    outArray = EmittedParticles.pointer();
    return EmittedParticles.size();
}

void CParticleBoxEmitter::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions*) const
{
    out->addVector3d("Box", (Box.MaxEdge - Box.MinEdge) * 0.5f, false);
    // The centre too, so that a box off the origin comes back where it was.
    out->addVector3d("BoxCenter", Box.getCenter(), false);
    writeParticleEmitterSettings(out, Direction, MinParticlesPerSecond, MaxParticlesPerSecond, MinStartColor,
                                 MaxStartColor, MinLifeTime, MaxLifeTime, MaxAngleDegrees);
}

s32 CParticleBoxEmitter::deserializeAttributes(s32, io::IAttributes* in, io::SAttributeReadWriteOptions*)
{
    const core::vector3df half = in->getAttributeAsVector3d("Box");
    const f32 hx = half.X > 0.0f ? half.X : 1.0f;
    const f32 hy = half.Y > 0.0f ? half.Y : 1.0f;
    const f32 hz = half.Z > 0.0f ? half.Z : 1.0f;
    // Files written before the centre was kept have none: their boxes are
    // centred on the origin, as they were always read.
    const core::vector3df c = in->getAttributeAsVector3d("BoxCenter");
    Box = core::aabbox3df(c.X - hx, c.Y - hy, c.Z - hz, c.X + hx, c.Y + hy, c.Z + hz);
    return readParticleEmitterSettings(in, Direction, MinParticlesPerSecond, MaxParticlesPerSecond, MinStartColor,
                                       MaxStartColor, MinLifeTime, MaxLifeTime, MaxAngleDegrees);
}

} // namespace scene
} // namespace duz
