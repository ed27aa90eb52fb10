// Particles start at the vertices of an animated node's current frame. The
// emitter holds no reference to the node or its mesh.
#pragma once

#include "scene/CParticleVertexEmitterBase.h"
#include "scene/IParticleAnimatedMeshSceneNodeEmitter.h"

namespace duz
{
namespace scene
{

class IAnimatedMesh;

class CParticleAnimatedMeshSceneNodeEmitter : public CParticleVertexEmitterBase<IParticleAnimatedMeshSceneNodeEmitter>
{
public:
    CParticleAnimatedMeshSceneNodeEmitter(IAnimatedMeshSceneNode* node, bool useNormalDirection = true,
                                          const core::vector3df& direction = core::vector3df(0.0f, 0.0f, 0.0f),
                                          f32 normalDirectionModifier = 100.0f, s32 mbNumber = -1,
                                          bool everyMeshVertex = false, u32 minParticlesPerSecond = 5,
                                          u32 maxParticlesPerSecond = 10,
                                          const video::SColor& minStartColor = video::SColor(255, 0, 0, 0),
                                          const video::SColor& maxStartColor = video::SColor(255, 255, 255, 255),
                                          u32 lifeTimeMin = 2000, u32 lifeTimeMax = 4000, s32 maxAngleDegrees = 0);

    u32 emitt(u32 now, u32 timeSinceLastCall, SParticle*& outArray) override;

    // Takes the node's animated mesh and counts the buffers of its frame 0
    // now. A null node, or one without a mesh, makes the emitter emit
    // nothing.
    void setAnimatedMeshSceneNode(IAnimatedMeshSceneNode* node) override;
    const IAnimatedMeshSceneNode* getAnimatedMeshSceneNode() const override { return AnimatedMeshSceneNode; }

private:
    IAnimatedMeshSceneNode* AnimatedMeshSceneNode = nullptr;
    IAnimatedMesh* NodeMesh = nullptr;
    IMesh* FirstFrameMesh = nullptr;
};

} // namespace scene
} // namespace duz
