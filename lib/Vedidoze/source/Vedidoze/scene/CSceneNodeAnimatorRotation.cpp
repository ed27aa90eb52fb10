#include "scene/CSceneNodeAnimatorRotation.h"

#include "core/DuzAlloc.h"
#include "io/IAttributes.h"
#include "scene/ISceneNode.h"

namespace duz
{
namespace scene
{

CSceneNodeAnimatorRotation::CSceneNodeAnimatorRotation(u32 startTime, const core::quaternion& rotation)
    : Rotation(rotation), StartTime(startTime)
{
}

void CSceneNodeAnimatorRotation::animateNode(ISceneNode* node, u32 timeMs)
{
    if (!node || timeMs == StartTime)
        return;
    const f32 steps = static_cast<f32>(timeMs - StartTime) / 10.0f;

    // The node turns by `steps` increments about the increment's own axis,
    // after the rotation it already has. Adding quaternions component by
    // component would settle on the increment instead of spinning, and scale
    // the node by the unnormalised sum.
    // A zero increment (one read from a set without "Rotation") turns nothing.
    if (Rotation.dotProduct(Rotation) == 0.0f)
    {
        StartTime = timeMs;
        return;
    }
    f32 angle = 0.0f;
    core::vector3df axis;
    core::quaternion increment = Rotation;
    increment.normalize();
    increment.toAngleAxis(angle, axis);
    core::quaternion step;
    step.fromAngleAxis(angle * steps, axis);
    core::quaternion turned = node->getRotation() * step;
    turned.normalize();
    node->setRotation(turned);
    StartTime = timeMs;
}

void CSceneNodeAnimatorRotation::serializeAttributes(io::IAttributes* out,
                                                     io::SAttributeReadWriteOptions* /*options*/) const
{
    if (out)
        out->addQuaternion("Rotation", Rotation);
}

void CSceneNodeAnimatorRotation::deserializeAttributes(io::IAttributes* in,
                                                       io::SAttributeReadWriteOptions* /*options*/)
{
    if (in)
        Rotation = in->getAttributeAsQuaternion("Rotation");
}

ISceneNodeAnimator* CSceneNodeAnimatorRotation::createClone()
{
    return DUZ_NEW CSceneNodeAnimatorRotation(StartTime, Rotation);
}

} // namespace scene
} // namespace duz
