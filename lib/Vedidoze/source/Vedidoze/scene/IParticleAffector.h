// Changes the live particles of a particle system node once per step.
#pragma once

#include "io/IAttributeExchangingObject.h"
#include "scene/SParticle.h"

namespace duz
{
namespace io
{
class IAttributes;
}

namespace scene
{

enum E_PARTICLE_AFFECTOR_TYPE
{
    EPAT_NONE = 0,
    EPAT_ATTRACT,
    EPAT_FADE_OUT,
    EPAT_GRAVITY,
    EPAT_ROTATE,
    EPAT_SCALE,
    EPAT_SPIN,
    EPAT_COUNT
};

// The names under which a node writes its affectors' kinds.
inline const c8* const ParticleAffectorTypeNames[] = {"None", "Attract", "FadeOut", "Gravity",
                                                      "Rotate", "Size",  "Spin",    nullptr};

class IParticleAffector : public virtual io::IAttributeExchangingObject
{
public:
    // Changes count particles from particlearray in place, for the step time
    // now.
    virtual void affect(u32 now, SParticle* particlearray, u32 count) = 0;

    virtual void setEnabled(bool enabled) { Enabled = enabled; }
    virtual bool getEnabled() const { return Enabled; }

    using io::IAttributeExchangingObject::deserializeAttributes;
    // Reads the affector's settings from startIndex on; the index after the
    // last attribute read.
    virtual s32 deserializeAttributes(s32 /*startIndex*/, io::IAttributes* /*in*/,
                                      io::SAttributeReadWriteOptions* /*options*/ = nullptr)
    {
        return 0;
    }

    virtual E_PARTICLE_AFFECTOR_TYPE getType() const = 0;

    bool Enabled = true;
};

} // namespace scene
} // namespace duz
