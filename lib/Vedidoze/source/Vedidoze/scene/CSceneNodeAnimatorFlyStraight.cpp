/*
 * Places a node on the line between two points from the time passed since the start. Unit
 * direction, length and speed are worked out once and reused every frame, so they must be
 * recalculated after a change to the end points or the time. Without looping the node rests at the
 * end; with looping it jumps back to the start.
 */
#include "scene/CSceneNodeAnimatorFlyStraight.h"

#include "core/DuzAlloc.h"
#include "io/IAttributes.h"
#include "scene/ISceneNode.h"

#include <cmath>

namespace duz
{
namespace scene
{

CSceneNodeAnimatorFlyStraight::CSceneNodeAnimatorFlyStraight(const core::vector3df& start,
                                                             const core::vector3df& end, u32 timeForWay,
                                                             bool loop, u32 startTime)
    : Start(start), End(end), StartTime(startTime), TimeForWay(timeForWay), Loop(loop)
{
    recalculateImidiateValues();
}

void CSceneNodeAnimatorFlyStraight::recalculateImidiateValues()
{
    Vector = End - Start;
    WayLength = Vector.getLength();
    // Equal end points leave a zero vector, and the node stays where it is instead of getting a
    // division by zero.
    if (Vector.getLengthSQ() != 0.0f)
        Vector /= WayLength;
    // Units per millisecond: a way of 100 in 2000 ms gives 0.05.
    TimeFactor = TimeForWay ? WayLength / static_cast<f32>(TimeForWay) : 0.0f;
}

void CSceneNodeAnimatorFlyStraight::animateNode(ISceneNode* node, u32 timeMs)
{
    if (!node)
        return;
    const u32 t = timeMs - StartTime;
    // A way of no time is over at once, looping or not.
    if (TimeForWay == 0 || (!Loop && t >= TimeForWay))
    {
        node->setPosition(End);
        return;
    }
    // The time within the current round: 4500 ms on a way of 2000 ms leaves 500, which at 0.05 per
    // ms is 25 units from the start. At exactly 2000 ms a looping node is back at the start.
    const f32 r = static_cast<f32>(std::fmod(static_cast<f64>(static_cast<f32>(t)),
                                             static_cast<f64>(static_cast<f32>(TimeForWay))));
    node->setPosition(core::vector3df(Start.X + TimeFactor * (r * Vector.X), Start.Y + TimeFactor * (r * Vector.Y),
                                      Start.Z + TimeFactor * (r * Vector.Z)));
}

void CSceneNodeAnimatorFlyStraight::serializeAttributes(io::IAttributes* out,
                                                        io::SAttributeReadWriteOptions* /*options*/) const
{
    if (!out)
        return;
    out->addVector3d("Start", Start);
    out->addVector3d("End", End);
    out->addInt("TimeForWay", static_cast<s32>(TimeForWay));
    out->addBool("Loop", Loop);
}

void CSceneNodeAnimatorFlyStraight::deserializeAttributes(io::IAttributes* in,
                                                          io::SAttributeReadWriteOptions* /*options*/)
{
    if (!in)
        return;
    Start = in->getAttributeAsVector3d("Start");
    End = in->getAttributeAsVector3d("End");
    TimeForWay = static_cast<u32>(in->getAttributeAsInt("TimeForWay"));
    Loop = in->getAttributeAsBool("Loop");
    // The derived values still belong to the old line until this runs. StartTime is not read and
    // stays as it was.
    recalculateImidiateValues();
}

ISceneNodeAnimator* CSceneNodeAnimatorFlyStraight::createClone()
{
    // The clone keeps the start time, so both run in step.
    return DUZ_NEW CSceneNodeAnimatorFlyStraight(Start, End, TimeForWay, Loop, StartTime);
}

} // namespace scene
} // namespace duz
