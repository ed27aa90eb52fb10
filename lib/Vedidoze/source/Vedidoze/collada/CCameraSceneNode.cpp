/*
 * Sets up the engine camera from a camera record and aims it again at each registration, at the
 * target node's position or, without one, at a point 100 units down its own negative z axis.
 */
#include "collada/CCameraSceneNode.h"

#include <cmath>

namespace duz
{
namespace collada
{

CCameraSceneNode::CCameraSceneNode(const CColladaDatabase& database, const SCamera& camera)
    : scene::CCameraSceneNode(-1, core::vector3df(0, 0, 0), core::vector3df(0, 0, 100)), IObject(database),
      Camera(camera)
{
    setId(camera.getId());
    const s32 projection = camera.s32At(4);
    const f32 xFov = camera.f32At(8);
    const f32 aspect = camera.f32At(12);
    if (projection == 0)
    {
        const f32 halfAngle = xFov * 0.017453292f * 0.5f;
        // The record's angle is horizontal and in degrees, while the engine gets a vertical one in
        // radians: 90 degrees at aspect 2 gives atan(1 / 2) * 2, about 53.13 degrees.
        setFOV(static_cast<f32>(2.0 * std::atan(std::tan(static_cast<f64>(halfAngle)) / static_cast<f64>(aspect))));
    }
    else
    {
        IsOrthogonal = true;
        setAspectRatio(aspect);
        setMAG(xFov / aspect);
    }
}

CCameraSceneNode::~CCameraSceneNode()
{
    if (TargetNode)
        TargetNode->drop();
}

void CCameraSceneNode::setTargetNode(scene::ISceneNode* node)
{
    // Grabbed before the old node is dropped, so setting the same node again cannot free it in
    // between.
    if (node)
        node->grab();
    if (TargetNode)
        TargetNode->drop();
    TargetNode = node;
}

const c8* CCameraSceneNode::getTargetUID() const
{
    const c8* target = Camera.stringAt(24);
    // A target of "#box" answers "box"; an empty one or a lone first character answers null.
    return (target && target[0] && target[1]) ? target + 1 : nullptr;
}

const c8* CCameraSceneNode::getUID() const
{
    const c8* id = Camera.getId();
    return id ? id : "";
}

void CCameraSceneNode::OnRegisterSceneNode()
{
    if (!IsVisible)
        return;
    if (TargetNode)
    {
        Target = TargetNode->getAbsolutePosition();
        // Brings the camera's own position up to date before the direction to the target is
        // measured from it.
        updateAbsolutePosition(false);
        const core::vector3df d = Target - getAbsolutePosition();
        setRotation(core::quaternion(d.X, d.Y, d.Z));
    }
    else
    {
        core::vector3df ahead(0, 0, -100);
        AbsoluteTransformation.transformVect(ahead);
        Target = ahead;
    }
    scene::CCameraSceneNode::OnRegisterSceneNode();
}

} // namespace collada
} // namespace duz
