// The particle system node of a resource file's emitter instance (node type
// "daep"): one particle system built from the emitter record, advanced by
// the scene clock, given the forces the instance names and drawn as
// camera-facing quads in the transparent pass with the instance's material.
#pragma once

#include "collada/IObject.h"
#include "core/array.h"
#include "ps/PSManager.h"
#include "scene/ISceneNode.h"

namespace duz
{
namespace ps
{
class CPSQuadMeshBuffer;
}

namespace collada
{

class CMaterial;
class IRootSceneNode;

class CParticleSystemSceneNode : public scene::ISceneNode, public IObject
{
public:
    //! Joins root's particle list (root may be null); the factory then
    //! calls initParticleSystem().
    CParticleSystemSceneNode(const CColladaDatabase& database, const SEmitter& emitter,
                             const res::vector<res::String>* forceUrls, IRootSceneNode* root);
    ~CParticleSystemSceneNode() override;

    //! Builds and starts the particle system from the record.
    virtual void initParticleSystem();
    //! The number of live particles.
    virtual s32 getParticleCount() const;
    //! Resolves MaterialRefs into runtime materials shared through the
    //! root, and finds the colour and texture animations of the last one.
    virtual void prepareMaterial();
    //! Binds the force nodes among the children of the nodes ForceUrls
    //! names (searched by UID below root).
    virtual void attach(scene::ISceneNode* root);

    //! Steps the system to the scene time (seconds = ms / 1000); a time
    //! going back restarts it. Runs whether or not the node is visible.
    void OnAnimate(u32 timeMs) override;
    bool animatesItself() const override { return true; }
    void OnRegisterSceneNode() override;
    void render(void* renderData) override;
    //! One fixed box around the node, wherever the particles are.
    const core::aabbox3d<f32>& getBoundingBox() const override;
    const c8* getUID() const override;
    //! Material i after its texture refresh (i below getMaterialCount()).
    video::SMaterial& getMaterial(u32 i) override;
    u32 getMaterialCount() const override { return Materials.size(); }
    scene::ESCENE_NODE_TYPE getType() const override { return scene::ESNT_COLLADA_PARTICLE_SYSTEM; }
    //! Particle nodes cannot be copied.
    scene::ISceneNode* clone() override { return nullptr; }

    //! Removes every force given to the system (and the references they
    //! hold on their nodes).
    void releaseForces();

    //! The particle context whose named parameters the animations write.
    ps::IParticleSystem<ps::SParticle>* getParticleSystem() const { return System; }
    const SEmitter& getEmitter() const { return Emitter; }
    u32 getLastTimeMs() const { return LastTimeMs; }
    bool hasTextureTransform() const { return HasTextureTransform; }

    //! The bound material records, filled by the database before
    //! prepareMaterial().
    core::array<SMaterial> MaterialRefs;

protected:
    ps::IParticleSystem<ps::SParticle>* System = nullptr;
    ps::CPSQuadMeshBuffer* QuadMesh = nullptr;
    u32 LastTimeMs = 0;
    core::CMatrix4<f32>* ViewMatrixParam = nullptr;
    SEmitter Emitter;
    res::vector<res::String> ForceUrls;
    IRootSceneNode* Root;
    core::array<CMaterial*> Materials;
    bool HasTextureTransform = false;
    // The tracks the colour model reads through its parameters.
    SAnimation DiffuseColorTrack;
    SAnimation TextureTransformTrack;
};

} // namespace collada
} // namespace duz
