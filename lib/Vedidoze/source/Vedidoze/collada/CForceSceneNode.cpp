/*
 * Builds gravity, wind and deflector nodes from force records and connects them to particle
 * systems. Each constructor reads its parameters word by word from the record's block and points
 * Params.Transform at the node's own absolute transformation. bind hands the address of Params to
 * a force proxy, so later changes to the parameters, through getParams or deserializeAttributes,
 * reach the bound force without binding again. The attribute tables tie each saved name to a field
 * and serve both writing and reading.
 */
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

// One float parameter of a force as it stands in an attribute set.
template <class TParams>
struct SForceFloatAttribute
{
    // The key under which the value is saved and looked up; renaming it makes sets saved under the
    // former name leave the field unchanged.
    const c8* Name;
    f32 TParams::*Value;
};

// N comes from the table itself, so a new entry in a table is written and read without any count
// to adjust.
template <class TParams, u32 N>
void forceWriteFloats(io::IAttributes* out, const TParams& params, const SForceFloatAttribute<TParams> (&fields)[N])
{
    for (const SForceFloatAttribute<TParams>& field : fields)
        out->addFloat(field.Name, params.*field.Value, false);
}

// Reads an attribute only when the set has it, so a partial set changes
// only what it names.
template <class TParams, u32 N>
void forceReadFloats(io::IAttributes* in, TParams& params, const SForceFloatAttribute<TParams> (&fields)[N])
{
    for (const SForceFloatAttribute<TParams>& field : fields)
        if (in->existsAttribute(field.Name))
            params.*field.Value = in->getAttributeAsFloat(field.Name);
}

// The order here is just the order of writing, since reading goes by name. It differs from the
// record's block, where strength is word 0 and decay word 1.
const SForceFloatAttribute<ps::SGravityParams> kGravityForceAttributes[] = {
    {"decay", &ps::SGravityParams::Decay}, {"strength", &ps::SGravityParams::Strength}};

const SForceFloatAttribute<ps::SWindParams> kWindForceAttributes[] = {
    {"strength", &ps::SWindParams::Strength},     {"decay", &ps::SWindParams::Decay},
    {"turbulence", &ps::SWindParams::Turbulence}, {"frequency", &ps::SWindParams::Frequency},
    {"scale", &ps::SWindParams::Scale}};

const SForceFloatAttribute<ps::SDeflectorParams> kDeflectorForceAttributes[] = {
    {"bounce", &ps::SDeflectorParams::Bounce},
    {"variation", &ps::SDeflectorParams::Variation},
    {"chaos", &ps::SDeflectorParams::Chaos},
    {"friction", &ps::SDeflectorParams::Friction},
    {"inheritVelocity", &ps::SDeflectorParams::InheritVelocity},
    {"width", &ps::SDeflectorParams::Width},
    {"length", &ps::SDeflectorParams::Length}};

// Adds the force to the node's particle system, when it has one; the proxy
// holds a reference on the carrying force node.
template <class TForce, class TParams>
void bindForceTo(CParticleSystemSceneNode* node, TParams* params, s32 priority, const IReferenceCounted* carrier)
{
    // A null node or a node without a particle system gets no force, and no proxy is created.
    if (ps::IParticleSystem<ps::SParticle>* system = node ? node->getParticleSystem() : nullptr)
        system->addPForce(new ps::PForceProxy<ps::SParticle, TForce>(params, priority, carrier));
}

} // namespace

CForceSceneNode::CForceSceneNode(const CColladaDatabase& database, const SForce& force)
    : scene::ISceneNode(-1, core::vector3df(0, 0, 0), core::quaternion(0, 0, 0, 1), core::vector3df(1, 1, 1)),
      IObject(database), Force(force)
{
}

const core::aabbox3d<f32>& CForceSceneNode::getBoundingBox() const
{
    // A fixed cube two units wide, whatever the force's parameters; being static, it outlives the
    // returned reference.
    static const core::aabbox3d<f32> box(-1, -1, -1, 1, 1, 1);
    return box;
}

// Bytes 12 to 15 of the record hold the offset of the parameter block, with 0 meaning no block.
// Word i lies at that offset plus 4 * i, so word 3 of a block at 0x100 is read at 0x10C. On
// failure out is left untouched.
bool CForceSceneNode::paramWord(u32 i, u32& out) const
{
    res::File* image = Force.getImage();
    const u32 at = Force.u32At(12);
    // The sum is made in 64 bits so that a huge offset cannot wrap past the check: 0xFFFFFFFC plus
    // 4 would be 0 in 32 bits.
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
    // Copies the bits instead of converting the number: the word 0x3F800000 becomes 1.0, where a
    // cast would give 1065353216. When the word is missing, the field keeps its default.
    std::memcpy(&out, &bits, 4);
    return true;
}

// ---- gravity ----

CGravityForceSceneNode::CGravityForceSceneNode(const CColladaDatabase& database, const SForce& force)
    : CForceSceneNode(database, force)
{
    // A pointer, not a copy, so the force follows the node as it moves. It also ties Params to
    // this node: the node has to stay alive while a force uses them.
    Params.Transform = &AbsoluteTransformation;
    paramFloat(0, Params.Strength);
    paramFloat(1, Params.Decay);
    // This word is a whole number, so it is read without paramFloat's reinterpretation, and into a
    // local so that a missing word keeps the default.
    u32 spherical;
    if (paramWord(2, spherical))
        Params.Spherical = static_cast<s32>(spherical);
}

void CGravityForceSceneNode::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    // The base class runs before the null check, so it sees the call even without a set.
    ISceneNode::serializeAttributes(out, options);
    if (!out)
        return;
    forceWriteFloats(out, Params, kGravityForceAttributes);
    // Kept out of the float table because it is an integer; deserializeAttributes reads it back
    // under the same name.
    out->addInt("type", Params.Spherical, false);
}

void CGravityForceSceneNode::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    ISceneNode::deserializeAttributes(in, options);
    if (!in)
        return;
    forceReadFloats(in, Params, kGravityForceAttributes);
    // Written, so read back: a saved spherical gravity stays spherical.
    if (in->existsAttribute("type"))
        Params.Spherical = in->getAttributeAsInt("type");
}

void CGravityForceSceneNode::bind(CParticleSystemSceneNode* node)
{
    bindForceTo<ps::PGravity>(node, &Params, 0, this);
}

// ---- wind ----

CWindForceSceneNode::CWindForceSceneNode(const CColladaDatabase& database, const SForce& force)
    : CForceSceneNode(database, force)
{
    // The wind too reads its place and axes from the live node transformation.
    Params.Transform = &AbsoluteTransformation;
    paramFloat(0, Params.Strength);
    paramFloat(1, Params.Decay);
    u32 spherical;
    if (paramWord(2, spherical))
        Params.Spherical = static_cast<s32>(spherical);
    // The float words resume at 3 because word 2 holds the integer mode.
    paramFloat(3, Params.Turbulence);
    paramFloat(4, Params.Frequency);
    paramFloat(5, Params.Scale);
}

void CWindForceSceneNode::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    ISceneNode::serializeAttributes(out, options);
    if (!out)
        return;
    forceWriteFloats(out, Params, kWindForceAttributes);
}

void CWindForceSceneNode::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    ISceneNode::deserializeAttributes(in, options);
    if (!in)
        return;
    forceReadFloats(in, Params, kWindForceAttributes);
}

void CWindForceSceneNode::bind(CParticleSystemSceneNode* node)
{
    bindForceTo<ps::PWind>(node, &Params, 0, this);
}

// ---- deflector ----

CDeflectorForceSceneNode::CDeflectorForceSceneNode(const CColladaDatabase& database, const SForce& force)
    : CForceSceneNode(database, force)
{
    Params.Transform = &AbsoluteTransformation;
    // This order is the word order of the record's block: bounce is word 0 and length word 6.
    // Moving an entry would load values into the wrong fields, and a new one also needs the loop
    // bound raised.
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
    forceWriteFloats(out, Params, kDeflectorForceAttributes);
}

void CDeflectorForceSceneNode::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    ISceneNode::deserializeAttributes(in, options);
    if (!in)
        return;
    // Fields whose names are absent from the set keep the values loaded from the record.
    forceReadFloats(in, Params, kDeflectorForceAttributes);
}

// Deflectors are added with priority 1, gravity and wind with 0.
void CDeflectorForceSceneNode::bind(CParticleSystemSceneNode* node)
{
    // The proxy's deflector takes the node's current transformation as its
    // previous one.
    bindForceTo<ps::PDeflector>(node, &Params, 1, this);
}

} // namespace particle_system
} // namespace collada
} // namespace duz
