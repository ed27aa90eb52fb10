// The scene nodes of a resource file's particle forces (node type "daef"):
// gravity, wind and deflector. A force node is placed in the scene like any
// node, so its position and axes come from the scene graph and its
// animators; binding it to a particle node gives that node's particle system
// a force object that reads this node's parameters and transformation on
// every step.
#pragma once

#include "collada/IObject.h"
#include "ps/PForces.h"
#include "scene/ISceneNode.h"

namespace duz
{
namespace collada
{

class CParticleSystemSceneNode;

namespace particle_system
{

class CForceSceneNode : public scene::ISceneNode, public IObject
{
public:
    //! Id -1 at the origin, the empty id: particle nodes reach force nodes
    //! through their parents.
    CForceSceneNode(const CColladaDatabase& database, const SForce& force);

    void render(void*) override {}
    const core::aabbox3d<f32>& getBoundingBox() const override;
    scene::ESCENE_NODE_TYPE getType() const override { return scene::ESNT_COLLADA_FORCE; }

    //! Gives node's particle system a force object over this node.
    virtual void bind(CParticleSystemSceneNode* node) { (void)node; }

    const SForce& getForceRecord() const { return Force; }

protected:
    //! Parameter word i of the record, when the record has one there; the
    //! words are read one by one, so a short or missing block leaves the
    //! rest as they were.
    bool paramWord(u32 i, u32& out) const;
    bool paramFloat(u32 i, f32& out) const;

    SForce Force;
};

class CGravityForceSceneNode : public CForceSceneNode
{
public:
    CGravityForceSceneNode(const CColladaDatabase& database, const SForce& force);
    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options = nullptr) override;
    void bind(CParticleSystemSceneNode* node) override;
    ps::SGravityParams& getParams() { return Params; }

private:
    ps::SGravityParams Params;
};

class CWindForceSceneNode : public CForceSceneNode
{
public:
    CWindForceSceneNode(const CColladaDatabase& database, const SForce& force);
    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options = nullptr) override;
    void bind(CParticleSystemSceneNode* node) override;
    ps::SWindParams& getParams() { return Params; }

private:
    ps::SWindParams Params;
};

class CDeflectorForceSceneNode : public CForceSceneNode
{
public:
    CDeflectorForceSceneNode(const CColladaDatabase& database, const SForce& force);
    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options = nullptr) override;
    void bind(CParticleSystemSceneNode* node) override;
    ps::SDeflectorParams& getParams() { return Params; }

private:
    ps::SDeflectorParams Params;
};

} // namespace particle_system
} // namespace collada
} // namespace duz
