// What every stock emitter shares: the rate, colour, life and angle
// settings, the emission clock and the per-particle draws. Each concrete
// emitter adds only where its particles start.
#pragma once

#include "core/array.h"
#include "os/os.h"
#include "scene/IParticleEmitter.h"

#include <cmath>

namespace duz
{
namespace scene
{

// The most particles one emitting call hands out: a node never holds more,
// so an every-vertex mesh emitter stops there too.
constexpr u32 ParticleEmitterCallLimit = 16250;

// The remainder of a random draw by 1000 times a length, in thousandths:
// a distance from 0 up to the length. A zero length gives 0 where the plain
// remainder would not be a number.
inline f32 particleRandomDistance(f32 length)
{
    const f32 divisor = 1000.0f * length;
    const f32 draw = static_cast<f32>(os::Randomizer::rand());
    if (divisor == 0.0f || !std::isfinite(divisor))
        return 0.0f;
    return std::fmod(draw, divisor) * 0.001f;
}

// Turns p about centre in one plane by whole or fractional degrees; the
// sine and cosine are taken in double and used in single precision.
enum class EParticlePlane
{
    XY,
    YZ,
    XZ
};
inline void rotateParticlePoint(core::vector3df& p, const core::vector3df& centre, f64 degrees, EParticlePlane plane)
{
    const f64 radians = degrees * 0.017453292519943295;
    const f32 s = static_cast<f32>(std::sin(radians));
    const f32 c = static_cast<f32>(std::cos(radians));
    const core::vector3df o = p - centre;
    core::vector3df r = o;
    switch (plane)
    {
    case EParticlePlane::XY:
        r.X = o.X * c - o.Y * s;
        r.Y = o.X * s + o.Y * c;
        break;
    case EParticlePlane::YZ:
        r.Y = o.Y * c - o.Z * s;
        r.Z = o.Y * s + o.Z * c;
        break;
    case EParticlePlane::XZ:
        r.X = o.X * c - o.Z * s;
        r.Z = o.X * s + o.Z * c;
        break;
    }
    p = r + centre;
}

template <class TInterface>
class CParticleEmitterBase : public TInterface
{
public:
    CParticleEmitterBase(const core::vector3df& direction, u32 minParticlesPerSecond, u32 maxParticlesPerSecond,
                         video::SColor minStartColor, video::SColor maxStartColor, u32 lifeTimeMin, u32 lifeTimeMax,
                         s32 maxAngleDegrees)
        : Direction(direction), MinParticlesPerSecond(minParticlesPerSecond),
          MaxParticlesPerSecond(maxParticlesPerSecond), MinStartColor(minStartColor), MaxStartColor(maxStartColor),
          MinLifeTime(lifeTimeMin), MaxLifeTime(lifeTimeMax), MaxAngleDegrees(maxAngleDegrees)
    {
    }

    void setDirection(const core::vector3df& newDirection) override { Direction = newDirection; }
    void setMinParticlesPerSecond(u32 minPPS) override { MinParticlesPerSecond = minPPS; }
    void setMaxParticlesPerSecond(u32 maxPPS) override { MaxParticlesPerSecond = maxPPS; }
    void setMinStartColor(const video::SColor& color) override { MinStartColor = color; }
    void setMaxStartColor(const video::SColor& color) override { MaxStartColor = color; }
    const core::vector3df& getDirection() const override { return Direction; }
    u32 getMinParticlesPerSecond() const override { return MinParticlesPerSecond; }
    u32 getMaxParticlesPerSecond() const override { return MaxParticlesPerSecond; }
    const video::SColor& getMinStartColor() const override { return MinStartColor; }
    const video::SColor& getMaxStartColor() const override { return MaxStartColor; }

    u32 getMinLifeTime() const { return MinLifeTime; }
    u32 getMaxLifeTime() const { return MaxLifeTime; }
    s32 getMaxAngleDegrees() const { return MaxAngleDegrees; }
    // Milliseconds not yet turned into particles (negative: a particle was
    // rounded up early and its time is still owed).
    f32 getPendingTime() const { return PendingTime; }

protected:
    // The clock and the amount of one call: false when the interval has not
    // passed (nothing happens). The time beyond the particles emitted is
    // kept for the next call, so the long-run rate is the asked one whatever
    // the frame rate; after a long pause the amount stops at twice the
    // maximum rate and the rest of the pause is forgotten.
    bool beginEmission(u32 timeSinceLastCall, u32& amount)
    {
        PendingTime += static_cast<f32>(timeSinceLastCall);
        const f32 rate = drawRate();
        const f32 interval = 1000.0f / rate;
        LastInterval = interval;
        if (!(interval < PendingTime))
            return false;
        const f32 exact = PendingTime / interval + 0.5f;
        const u32 limit = MaxParticlesPerSecond > 0x7FFFFFFFu ? 0xFFFFFFFFu : 2u * MaxParticlesPerSecond;
        if (!(exact < static_cast<f32>(limit)))
        {
            amount = limit;
            PendingTime = 0.0f;
            return true;
        }
        amount = static_cast<u32>(exact);
        PendingTime -= static_cast<f32>(amount) * interval;
        return true;
    }

    // The start velocity, deviated by three angle draws unless the angle is
    // 0.
    core::vector3df drawVelocity(const core::vector3df& base) const
    {
        core::vector3df v = base;
        if (MaxAngleDegrees == 0)
            return v;
        const core::vector3df origin(0, 0, 0);
        rotateParticlePoint(v, origin, drawAngle(), EParticlePlane::XY);
        rotateParticlePoint(v, origin, drawAngle(), EParticlePlane::YZ);
        rotateParticlePoint(v, origin, drawAngle(), EParticlePlane::XZ);
        return v;
    }

    // Everything after the start position: velocity draws, life, colour.
    void fillParticle(SParticle& p, const core::vector3df& pos, const core::vector3df& baseVelocity, u32 now) const
    {
        const core::vector3df velocity = drawVelocity(baseVelocity);
        p.pos = pos;
        p.vector = velocity;
        p.startVector = velocity;
        p.startTime = now;
        if (MaxLifeTime == MinLifeTime)
            p.endTime = now + MaxLifeTime;
        else
            p.endTime = now + MinLifeTime + static_cast<u32>(os::Randomizer::rand()) % (MaxLifeTime - MinLifeTime);
        const f32 t = static_cast<f32>(os::Randomizer::rand() % 100) / 100.0f;
        p.startColor = MinStartColor.getInterpolated(MaxStartColor, t);
        p.color = p.startColor;
        p.size = 0.0f;
        p.sizeVariation = 0.0f;
        p.spinAngle = 0.0f;
        p.spinVariation = 0.0f;
    }

    core::array<SParticle> EmittedParticles;
    core::vector3df Direction;
    u32 MinParticlesPerSecond;
    u32 MaxParticlesPerSecond;
    video::SColor MinStartColor;
    video::SColor MaxStartColor;
    u32 MinLifeTime;
    u32 MaxLifeTime;
    s32 MaxAngleDegrees;
    f32 PendingTime = 0.0f;
    // The interval of the last call, in milliseconds.
    f32 LastInterval = 0.0f;

private:
    f32 drawRate() const
    {
        if (MaxParticlesPerSecond == MinParticlesPerSecond)
            return static_cast<f32>(MinParticlesPerSecond);
        const u32 spread = MaxParticlesPerSecond - MinParticlesPerSecond;
        return static_cast<f32>(MinParticlesPerSecond) +
               static_cast<f32>(static_cast<u32>(os::Randomizer::rand()) % spread);
    }

    // From -MaxAngleDegrees to MaxAngleDegrees - 1 whole degrees, in 64 bits
    // so that twice the largest angle stays defined.
    f64 drawAngle() const
    {
        const s64 span = 2 * static_cast<s64>(MaxAngleDegrees);
        const s64 r = static_cast<s64>(os::Randomizer::rand()) % span;
        return static_cast<f64>(r - static_cast<s64>(MaxAngleDegrees));
    }
};

} // namespace scene
} // namespace duz
