#include "collada/CForceSceneNode.h"

#include "collada/CParticleSystemSceneNode.h"
#include "io/IAttributes.h"

#include <cstring>

namespace duz
{
namespace collada
{
namespace particle_system
{

namespace
{

// Reads an attribute only when the set has it, so a partial set changes
// only what it names.
void forceReadFloat(io::IAttributes* in, const c8* name, f32& value)
{
    if (in->existsAttribute(name))
        value = in->getAttributeAsFloat(name);
}

} // namespace

CForceSceneNode::CForceSceneNode(const CColladaDatabase& database, const SForce& force)
    : scene::ISceneNode(-1, core::vector3df(0, 0, 0), core::quaternion(0, 0, 0, 1), core::vector3df(1, 1, 1)),
      IObject(database), Force(force)
{
}

const core::aabbox3d<f32>& CForceSceneNode::getBoundingBox() const
{
    static const core::aabbox3d<f32> box(-1, -1, -1, 1, 1, 1);
    return box;
}

bool CForceSceneNode::paramWord(u32 i, u32& out) const
{
    res::File* image = Force.getImage();
    const u32 at = Force.u32At(12);
    if (!image || at == 0 || !image->contains(static_cast<u64>(at) + 4u * i, 4))
        return false;
    out = image->readU32(at + 4u * i);
    return true;
}

bool CForceSceneNode::paramFloat(u32 i, f32& out) const
{
    u32 bits;
    if (!paramWord(i, bits))
        return false;
    std::memcpy(&out, &bits, 4);
    return true;
}

// ---- gravity ----

CGravityForceSceneNode::CGravityForceSceneNode(const CColladaDatabase& database, const SForce& force)
    : CForceSceneNode(database, force)
{
    Params.Transform = &AbsoluteTransformation;
    paramFloat(0, Params.Strength);
    paramFloat(1, Params.Decay);
    u32 spherical;
    if (paramWord(2, spherical))
        Params.Spherical = static_cast<s32>(spherical);
}

void CGravityForceSceneNode::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    ISceneNode::serializeAttributes(out, options);
    if (!out)
        return;
    out->addFloat("decay", Params.Decay, false);
    out->addFloat("strength", Params.Strength, false);
    out->addInt("type", Params.Spherical, false);
}

void CGravityForceSceneNode::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    ISceneNode::deserializeAttributes(in, options);
    if (!in)
        return;
    forceReadFloat(in, "decay", Params.Decay);
    forceReadFloat(in, "strength", Params.Strength);
    // Written, so read back: a saved spherical gravity stays spherical.
    if (in->existsAttribute("type"))
        Params.Spherical = in->getAttributeAsInt("type");
}

void CGravityForceSceneNode::bind(CParticleSystemSceneNode* node)
{
    if (ps::IParticleSystem<ps::SParticle>* system = node ? node->getParticleSystem() : nullptr)
        system->addPForce(new ps::PForceProxy<ps::SParticle, ps::PGravity>(&Params, 0, this));
}

// ---- wind ----

CWindForceSceneNode::CWindForceSceneNode(const CColladaDatabase& database, const SForce& force)
    : CForceSceneNode(database, force)
{
    Params.Transform = &AbsoluteTransformation;
    paramFloat(0, Params.Strength);
    paramFloat(1, Params.Decay);
    u32 spherical;
    if (paramWord(2, spherical))
        Params.Spherical = static_cast<s32>(spherical);
    paramFloat(3, Params.Turbulence);
    paramFloat(4, Params.Frequency);
    paramFloat(5, Params.Scale);
}

void CWindForceSceneNode::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    ISceneNode::serializeAttributes(out, options);
    if (!out)
        return;
    out->addFloat("strength", Params.Strength, false);
    out->addFloat("decay", Params.Decay, false);
    out->addFloat("turbulence", Params.Turbulence, false);
    out->addFloat("frequency", Params.Frequency, false);
    out->addFloat("scale", Params.Scale, false);
}

void CWindForceSceneNode::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    ISceneNode::deserializeAttributes(in, options);
    if (!in)
        return;
    forceReadFloat(in, "strength", Params.Strength);
    forceReadFloat(in, "decay", Params.Decay);
    forceReadFloat(in, "turbulence", Params.Turbulence);
    forceReadFloat(in, "frequency", Params.Frequency);
    forceReadFloat(in, "scale", Params.Scale);
}

void CWindForceSceneNode::bind(CParticleSystemSceneNode* node)
{
    if (ps::IParticleSystem<ps::SParticle>* system = node ? node->getParticleSystem() : nullptr)
        system->addPForce(new ps::PForceProxy<ps::SParticle, ps::PWind>(&Params, 0, this));
}

// ---- deflector ----

CDeflectorForceSceneNode::CDeflectorForceSceneNode(const CColladaDatabase& database, const SForce& force)
    : CForceSceneNode(database, force)
{
    Params.Transform = &AbsoluteTransformation;
    f32* fields[] = {&Params.Bounce,          &Params.Variation, &Params.Chaos, &Params.Friction,
                     &Params.InheritVelocity, &Params.Width,     &Params.Length};
    for (u32 i = 0; i < 7; ++i)
        paramFloat(i, *fields[i]);
}

void CDeflectorForceSceneNode::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    ISceneNode::serializeAttributes(out, options);
    if (!out)
        return;
    out->addFloat("bounce", Params.Bounce, false);
    out->addFloat("variation", Params.Variation, false);
    out->addFloat("chaos", Params.Chaos, false);
    out->addFloat("friction", Params.Friction, false);
    out->addFloat("inheritVelocity", Params.InheritVelocity, false);
    out->addFloat("width", Params.Width, false);
    out->addFloat("length", Params.Length, false);
}

void CDeflectorForceSceneNode::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    ISceneNode::deserializeAttributes(in, options);
    if (!in)
        return;
    forceReadFloat(in, "bounce", Params.Bounce);
    forceReadFloat(in, "variation", Params.Variation);
    forceReadFloat(in, "chaos", Params.Chaos);
    forceReadFloat(in, "friction", Params.Friction);
    forceReadFloat(in, "inheritVelocity", Params.InheritVelocity);
    forceReadFloat(in, "width", Params.Width);
    forceReadFloat(in, "length", Params.Length);
}

void CDeflectorForceSceneNode::bind(CParticleSystemSceneNode* node)
{
    // The proxy's deflector takes the node's current transformation as its
    // previous one.
    if (ps::IParticleSystem<ps::SParticle>* system = node ? node->getParticleSystem() : nullptr)
        system->addPForce(new ps::PForceProxy<ps::SParticle, ps::PDeflector>(&Params, 1, this));
}

} // namespace particle_system
} // namespace collada
} // namespace duz
