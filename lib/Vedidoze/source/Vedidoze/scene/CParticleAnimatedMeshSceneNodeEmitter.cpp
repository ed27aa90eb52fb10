/*
 * Emits particles from the mesh an animated node shows at the moment of the call. The setter
 * caches the node's mesh and the buffer count of frame 0; emitt then runs the shared emission
 * clock, asks the node for its current frame and hands that frame's mesh to emitFromMesh. The
 * cached pointers are borrowed, so node and mesh must outlive their use here.
 */
#include "scene/CParticleAnimatedMeshSceneNodeEmitter.h"

#include "scene/IAnimatedMesh.h"
#include "scene/IAnimatedMeshSceneNode.h"

namespace duz
{
namespace scene
{

CParticleAnimatedMeshSceneNodeEmitter::CParticleAnimatedMeshSceneNodeEmitter(
    IAnimatedMeshSceneNode* node, bool useNormalDirection, const core::vector3df& direction,
    f32 normalDirectionModifier, s32 mbNumber, bool everyMeshVertex, u32 minParticlesPerSecond,
    u32 maxParticlesPerSecond, const video::SColor& minStartColor, const video::SColor& maxStartColor,
    u32 lifeTimeMin, u32 lifeTimeMax, s32 maxAngleDegrees)
    : CParticleVertexEmitterBase(useNormalDirection, direction, normalDirectionModifier, mbNumber, everyMeshVertex,
                                 minParticlesPerSecond, maxParticlesPerSecond, minStartColor, maxStartColor,
                                 lifeTimeMin, lifeTimeMax, maxAngleDegrees)
{
    setAnimatedMeshSceneNode(node);
}

void CParticleAnimatedMeshSceneNodeEmitter::setAnimatedMeshSceneNode(IAnimatedMeshSceneNode* node)
{
    AnimatedMeshSceneNode = node;
    // Read once: if the node is given another mesh later, this setter must be called again before
    // the emitter uses it.
    NodeMesh = node ? node->getMesh() : nullptr;
    FirstFrameMesh = NodeMesh ? NodeMesh->getMesh(0, 255, -1, -1) : nullptr;
    MeshBufferCount = FirstFrameMesh ? FirstFrameMesh->getMeshBufferCount() : 0;
}

u32 CParticleAnimatedMeshSceneNodeEmitter::emitt(u32 now, u32 timeSinceLastCall, SParticle*& outArray)
{
    u32 amount = 0;
    // The clock runs first, even without a node; on this return outArray is left untouched.
    if (!beginEmission(timeSinceLastCall, amount))
        return 0;
    IMesh* source = nullptr;
    if (AnimatedMeshSceneNode && NodeMesh)
    {
        // The frame rounded down; a frame number beyond the integer range is
        // held at its end.
        const f64 floored = std::floor(static_cast<f64>(AnimatedMeshSceneNode->getFrameNr()));
        // Stays 0 when the frame number is not a number, as every comparison below then fails.
        s32 frame = 0;
        // The ends are tested before the cast, which is undefined outside the integer range. Frame
        // 12.7 gives 12 and -0.25 gives -1.
        if (floored >= 2147483647.0)
            frame = 2147483647;
        else if (floored <= -2147483648.0)
            frame = -2147483647 - 1;
        else if (floored == floored)
            frame = static_cast<s32>(floored);
        source = NodeMesh->getMesh(frame, 255, AnimatedMeshSceneNode->getStartFrame(),
                                   AnimatedMeshSceneNode->getEndFrame());
    }
    return emitFromMesh(source, amount, now, outArray);
}

} // namespace scene
} // namespace duz
