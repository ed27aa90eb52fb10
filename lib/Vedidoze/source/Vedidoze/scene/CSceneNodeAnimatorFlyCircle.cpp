/*
 * Places a node on a circle from the time alone, so a skipped frame adds no error. The direction
 * is turned into two perpendicular unit vectors in the circle's plane, and each frame mixes them
 * by sine and cosine of the angle. They are derived values: whatever changes the direction must
 * call init before the next frame.
 */
#include "scene/CSceneNodeAnimatorFlyCircle.h"

#include "core/DuzAlloc.h"
#include "io/IAttributes.h"
#include "scene/ISceneNode.h"

#include <cmath>

namespace duz
{
namespace scene
{

namespace
{

void flyCircleNormalize(core::vector3df& v)
{
    // A zero vector stays zero instead of being divided by zero.
    const f32 lengthSq = v.getLengthSQ();
    if (lengthSq != 0.0f)
        v /= std::sqrt(lengthSq);
}

} // namespace

CSceneNodeAnimatorFlyCircle::CSceneNodeAnimatorFlyCircle(u32 startTime, const core::vector3df& center, f32 radius,
                                                         f32 speed, const core::vector3df& direction)
    : Center(center), Direction(direction), Radius(radius), Speed(speed), StartTime(startTime)
{
    init();
}

void CSceneNodeAnimatorFlyCircle::init()
{
    flyCircleNormalize(Direction);
    // The helper axis must not be parallel to the direction, or the cross product would be zero.
    // With Y not 0 the direction cannot lie along X; with Y 0 it cannot lie along Y. Direction (0,
    // 1, 0) gives VecV (0, 0, -1) and VecU (-1, 0, 0).
    if (Direction.Y != 0.0f)
        VecV = Direction.crossProduct(core::vector3df(50, 0, 0));
    else
        VecV = Direction.crossProduct(core::vector3df(0, 50, 0));
    flyCircleNormalize(VecV);
    VecU = Direction.crossProduct(VecV);
    flyCircleNormalize(VecU);
}

void CSceneNodeAnimatorFlyCircle::animateNode(ISceneNode* node, u32 timeMs)
{
    if (!node)
        return;
    // At angle 0 the node is at Center + VecU * Radius. A speed of 0.001 takes about 6283 ms per
    // turn.
    const f32 angle = static_cast<f32>(timeMs - StartTime) * Speed;
    node->setPosition(Center + (VecV * std::sin(angle) + VecU * std::cos(angle)) * Radius);
}

void CSceneNodeAnimatorFlyCircle::serializeAttributes(io::IAttributes* out,
                                                      io::SAttributeReadWriteOptions* /*options*/) const
{
    if (!out)
        return;
    out->addVector3d("Center", Center);
    out->addFloat("Radius", Radius);
    out->addFloat("Speed", Speed);
    out->addVector3d("Direction", Direction);
}

void CSceneNodeAnimatorFlyCircle::deserializeAttributes(io::IAttributes* in,
                                                        io::SAttributeReadWriteOptions* /*options*/)
{
    if (!in)
        return;
    Center = in->getAttributeAsVector3d("Center");
    Radius = in->getAttributeAsFloat("Radius");
    Speed = in->getAttributeAsFloat("Speed");
    Direction = in->getAttributeAsVector3d("Direction");
    // The start time is not among the attributes, so the angle counts from time 0.
    StartTime = 0;
    const f32 tolerance = 0.000001f;
    // A missing or zero direction spans no plane; the Y axis gives a level circle instead.
    if (std::fabs(Direction.X) <= tolerance && std::fabs(Direction.Y) <= tolerance &&
        std::fabs(Direction.Z) <= tolerance)
        Direction.set(0, 1, 0);
    init();
}

ISceneNodeAnimator* CSceneNodeAnimatorFlyCircle::createClone()
{
    return DUZ_NEW CSceneNodeAnimatorFlyCircle(StartTime, Center, Radius, Speed, Direction);
}

} // namespace scene
} // namespace duz
