/*
 * Emits particles from the node's origin and keeps the emitter settings in attribute lists.
 * Emission asks beginEmission whether something is due, corrects the time carried over in
 * PendingTime and hands out a pointer to the one particle it holds. The two free functions write
 * and read the settings, so that the names, their order and the corrections stay in one place. The
 * class's own attribute methods just pass its fields to them.
 */
#include "scene/CParticlePointEmitter.h"

#include "io/IAttributes.h"

namespace duz
{
namespace scene
{

CParticlePointEmitter::CParticlePointEmitter(const core::vector3df& direction, u32 minParticlesPerSecond,
                                             u32 maxParticlesPerSecond, video::SColor minStartColor,
                                             video::SColor maxStartColor, u32 lifeTimeMin, u32 lifeTimeMax,
                                             s32 maxAngleDegrees)
    : CParticleEmitterBase(direction, minParticlesPerSecond, maxParticlesPerSecond, minStartColor, maxStartColor,
                           lifeTimeMin, lifeTimeMax, maxAngleDegrees)
{
}

u32 CParticlePointEmitter::emitt(u32 now, u32 timeSinceLastCall, SParticle*& outArray)
{
    u32 amount = 0;
    if (!beginEmission(timeSinceLastCall, amount))
        return 0;
    // One particle per call whatever the time: only that one particle's
    // time is used up, and at most one interval is carried, so a rate above
    // the step rate does not pile up time.
    if (amount == 0)
        PendingTime = 0.0f;
    else
        PendingTime += static_cast<f32>(amount - 1) * LastInterval;
    // With LastInterval 20, an amount of 3 and 5 already pending, 40 is given back, making 45, and
    // this cap leaves 20.
    if (PendingTime > LastInterval)
        PendingTime = LastInterval;
    if (PendingTime < 0.0f)
        PendingTime = 0.0f;
    fillParticle(HeldParticle, core::vector3df(0, 0, 0), Direction, now);
    // Points into the emitter, and the next call overwrites it, so the caller has to copy the
    // particle before then.
    outArray = &HeldParticle;
    return 1;
}

void CParticlePointEmitter::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions*) const
{
    writeParticleEmitterSettings(out, Direction, MinParticlesPerSecond, MaxParticlesPerSecond, MinStartColor,
                                 MaxStartColor, MinLifeTime, MaxLifeTime, MaxAngleDegrees);
}

s32 CParticlePointEmitter::deserializeAttributes(s32, io::IAttributes* in, io::SAttributeReadWriteOptions*)
{
    // The settings are looked up by name, so the start index is not used.
    return readParticleEmitterSettings(in, Direction, MinParticlesPerSecond, MaxParticlesPerSecond, MinStartColor,
                                       MaxStartColor, MinLifeTime, MaxLifeTime, MaxAngleDegrees);
}

void writeParticleEmitterSettings(io::IAttributes* out, const core::vector3df& direction, u32 minPPS, u32 maxPPS,
                                  const video::SColor& minColor, const video::SColor& maxColor, u32 minLife,
                                  u32 maxLife, s32 maxAngle)
{
    out->addVector3d("Direction", direction, false);
    out->addInt("MinParticlesPerSecond", static_cast<s32>(minPPS), false);
    out->addInt("MaxParticlesPerSecond", static_cast<s32>(maxPPS), false);
    out->addColor("MinStartColor", minColor, false);
    out->addColor("MaxStartColor", maxColor, false);
    out->addInt("MinLifeTime", static_cast<s32>(minLife), false);
    out->addInt("MaxLifeTime", static_cast<s32>(maxLife), false);
    out->addInt("MaxAngleDegrees", maxAngle, false);
}

s32 readParticleEmitterSettings(io::IAttributes* in, core::vector3df& direction, u32& minPPS, u32& maxPPS,
                                video::SColor& minColor, video::SColor& maxColor, u32& minLife, u32& maxLife,
                                s32& maxAngle)
{
    direction = in->getAttributeAsVector3d("Direction");
    // A zero vector has no direction, so a tiny upward one takes its place.
    if (direction.getLength() == 0.0f)
        direction.set(0.0f, 0.01f, 0.0f);

    minPPS = static_cast<u32>(in->getAttributeAsInt("MinParticlesPerSecond"));
    maxPPS = static_cast<u32>(in->getAttributeAsInt("MaxParticlesPerSecond"));
    if (minPPS < 1)
        minPPS = 1;
    // A negative number in the file has become a huge unsigned one by now, so -1 ends at 200. The
    // maximum is settled first because the minimum is then held to it: 300 and 500 become 200 and
    // 200.
    if (maxPPS == 0)
        maxPPS = 1;
    else if (maxPPS > 200)
        maxPPS = 200;
    if (minPPS > maxPPS)
        minPPS = maxPPS;

    minColor = in->getAttributeAsColor("MinStartColor");
    maxColor = in->getAttributeAsColor("MaxStartColor");

    minLife = static_cast<u32>(in->getAttributeAsInt("MinLifeTime"));
    maxLife = static_cast<u32>(in->getAttributeAsInt("MaxLifeTime"));
    // The longer life gives way: 3000 and 1000 become 3000 and 3000.
    if (minLife != 0 && maxLife < minLife)
        maxLife = minLife;
    if (minLife > maxLife)
        minLife = maxLife;

    maxAngle = in->getAttributeAsInt("MaxAngleDegrees");
    // The node adds 1 to this to find the entry after the emitter; -1 becomes 0 there, which makes
    // it search instead.
    return in->findAttribute("MaxAngleDegrees");
}

} // namespace scene
} // namespace duz
