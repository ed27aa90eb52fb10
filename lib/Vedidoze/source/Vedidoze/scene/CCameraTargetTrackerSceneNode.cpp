#include "scene/CCameraTargetTrackerSceneNode.h"

#include <cmath>

namespace duz
{
namespace scene
{

namespace
{

// The rotation that turns +Z towards dir and keeps +Y as near to up as it
// can; the identity when dir is zero or along up.
core::quaternion trackerLookAtRotation(const core::vector3df& dir, const core::vector3df& up)
{
    const f32 dirLength = dir.getLength();
    if (dirLength == 0.0f)
        return core::quaternion(0, 0, 0, 1);
    const core::vector3df z = dir / dirLength;
    core::vector3df x = up.crossProduct(z);
    const f32 xLength = x.getLength();
    if (xLength < 1e-6f)
    {
        core::quaternion q;
        q.rotationFromTo(core::vector3df(0, 0, 1), z);
        return q;
    }
    x /= xLength;
    const core::vector3df y = z.crossProduct(x);
    core::matrix4 m;
    m[0] = x.X;
    m[1] = x.Y;
    m[2] = x.Z;
    m[4] = y.X;
    m[5] = y.Y;
    m[6] = y.Z;
    m[8] = z.X;
    m[9] = z.Y;
    m[10] = z.Z;
    return core::quaternion(m);
}

} // namespace

CCameraTargetTrackerSceneNode::CCameraTargetTrackerSceneNode(ISceneNode* targetNode, s32 id,
                                                             const core::vector3df& position)
    : CCameraSceneNode(id, position, core::vector3df(0, 0, 100)), TargetNode(targetNode)
{
    if (TargetNode)
        TargetNode->grab();
}

CCameraTargetTrackerSceneNode::~CCameraTargetTrackerSceneNode()
{
    if (TargetNode)
        TargetNode->drop();
    TargetNode = nullptr;
}

void CCameraTargetTrackerSceneNode::render(void* renderData)
{
    if (TargetNode)
    {
        const core::vector3df target = TargetNode->getAbsolutePosition();
        setTarget(target);
        updateAbsolutePosition(false);
        const core::vector3df p = getAbsolutePosition();
        // A real look-at rotation, through setRotation so the node's
        // matrices (and its children) follow it.
        setRotation(trackerLookAtRotation(target - p, UpVector));
    }
    CCameraSceneNode::render(renderData);
}

} // namespace scene
} // namespace duz
