// Makes new particles for a particle system node at a rate between a
// minimum and a maximum per second.
#pragma once

#include "core/vector3d.h"
#include "io/IAttributeExchangingObject.h"
#include "scene/SParticle.h"
#include "video/SColor.h"

namespace duz
{
namespace io
{
class IAttributes;
}

namespace scene
{

enum E_PARTICLE_EMITTER_TYPE
{
    EPET_POINT = 0,
    EPET_ANIMATED_MESH,
    EPET_BOX,
    EPET_CYLINDER,
    EPET_MESH,
    EPET_RING,
    EPET_SPHERE,
    EPET_COUNT
};

// The names under which a node writes its emitter's kind.
inline const c8* const ParticleEmitterTypeNames[] = {"Point", "AnimatedMesh", "Box", "Cylinder", "Mesh",
                                                     "Ring",  "Sphere",       nullptr};

class IParticleEmitter : public virtual io::IAttributeExchangingObject
{
public:
    // Returns the number of new particles and points outArray at the
    // emitter's own copies of them (valid until the next call); 0 leaves
    // outArray alone.
    virtual u32 emitt(u32 now, u32 timeSinceLastCall, SParticle*& outArray) = 0;

    virtual void setDirection(const core::vector3df& newDirection) = 0;
    virtual void setMinParticlesPerSecond(u32 minPPS) = 0;
    virtual void setMaxParticlesPerSecond(u32 maxPPS) = 0;
    virtual void setMinStartColor(const video::SColor& color) = 0;
    virtual void setMaxStartColor(const video::SColor& color) = 0;
    virtual const core::vector3df& getDirection() const = 0;
    virtual u32 getMinParticlesPerSecond() const = 0;
    virtual u32 getMaxParticlesPerSecond() const = 0;
    virtual const video::SColor& getMinStartColor() const = 0;
    virtual const video::SColor& getMaxStartColor() const = 0;

    using io::IAttributeExchangingObject::deserializeAttributes;
    // Reads the emitter's settings; the index of the last attribute read.
    virtual s32 deserializeAttributes(s32 /*startIndex*/, io::IAttributes* /*in*/,
                                      io::SAttributeReadWriteOptions* /*options*/ = nullptr)
    {
        return 0;
    }

    virtual E_PARTICLE_EMITTER_TYPE getType() const { return EPET_POINT; }
};

} // namespace scene
} // namespace duz
