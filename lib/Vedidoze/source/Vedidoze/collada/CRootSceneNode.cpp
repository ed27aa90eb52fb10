/*
 * Takes a whole built scene through the frame in one of two ways. With AnimationMode 1, OnAnimate
 * animates the subtree; with 0 it only updates the root's transform and keeps the time, and
 * OnRegisterSceneNode animates and registers the subtree if the scene's box is in view. The lazy
 * way therefore needs OnAnimate to run before registration.
 */
#include "collada/CRootSceneNode.h"

#include "collada/CResFile.h"
#include "collada/IColladaMesh.h"
#include "io/IAttributes.h"
#include "scene/ISceneManager.h"

namespace duz
{
namespace collada
{

CRootSceneNode::CRootSceneNode(const CColladaDatabase& database)
    : IRootSceneNode(database), CSceneNode(database, SNode())
{
    setAutomaticCulling(scene::EAC_FRUSTUM_BOX);
}

void CRootSceneNode::addSkinnedMesh(scene::IColladaMesh* mesh)
{
    IRootSceneNode::addSkinnedMesh(mesh);
    if (mesh && SceneBuilt)
        mesh->attach(this);
}

const c8* CRootSceneNode::getUID() const
{
    const CResFile* file = IRootSceneNode::Database.getResFile();
    return file ? file->Name.c_str() : nullptr;
}

void CRootSceneNode::OnAnimate(u32 timeMs)
{
    // The lazy test at registration places the scene's box with this transform, so it is updated
    // even when the subtree is not animated.
    if (AnimationMode == 1)
        CSceneNode::OnAnimate(timeMs);
    else
        updateAbsolutePosition(false);
    AnimationTime = timeMs;
    // Hidden, the walk passes over it until it is shown (as over any hidden
    // node).
    if (!IsVisible)
        Quiet = true;
}

void CRootSceneNode::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    CSceneNode::serializeAttributes(out, options);
    out->addString("Source", getUID());
}

void CRootSceneNode::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    CSceneNode::deserializeAttributes(in, options);
}

core::aabbox3d<f32> CRootSceneNode::getWorldSceneBox() const
{
    const core::matrix4& m = getAbsoluteTransformation();
    core::aabbox3d<f32> world;
    const f32 mins[3] = {BoundingBox.MinEdge.X, BoundingBox.MinEdge.Y, BoundingBox.MinEdge.Z};
    const f32 maxs[3] = {BoundingBox.MaxEdge.X, BoundingBox.MaxEdge.Y, BoundingBox.MaxEdge.Z};
    f32 lo[3] = {m[12], m[13], m[14]};
    f32 hi[3] = {m[12], m[13], m[14]};
    // Adding the smaller and larger product per axis to the translation bounds all eight corners
    // without transforming them. A factor of -3 on an extent of -1 to 2 gives 3 and -6: lo gets
    // -6, hi gets 3.
    for (u32 i = 0; i < 3; ++i)
        for (u32 j = 0; j < 3; ++j)
        {
            const f32 a = m[4 * j + i] * mins[j];
            const f32 b = m[4 * j + i] * maxs[j];
            lo[i] += a < b ? a : b;
            hi[i] += a < b ? b : a;
        }
    world.MinEdge.set(lo[0], lo[1], lo[2]);
    world.MaxEdge.set(hi[0], hi[1], hi[2]);
    return world;
}

void CRootSceneNode::OnRegisterSceneNode()
{
    if (AnimationMode != 0)
    {
        CSceneNode::OnRegisterSceneNode();
        return;
    }
    if (SceneManager && SceneManager->isCulled(getWorldSceneBox(), scene::EAC_FRUSTUM_BOX))
        return;
    // Animated first, so that the children register in the pose for the kept time.
    CSceneNode::OnAnimate(AnimationTime);
    CSceneNode::OnRegisterSceneNode();
}

} // namespace collada
} // namespace duz
