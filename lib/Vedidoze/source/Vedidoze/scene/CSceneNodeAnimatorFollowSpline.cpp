/*
 * Moves a node along a smooth closed curve through a list of points, the last one leading back to
 * the first. The time gives a distance counted in points: its whole part picks the segment, its
 * fraction the place on it. As attributes the points are numbered from 1 without gaps, and the
 * reader stops at the first number it does not find.
 */
#include "scene/CSceneNodeAnimatorFollowSpline.h"

#include "core/DuzAlloc.h"
#include "io/IAttributes.h"
#include "scene/ISceneNode.h"

#include <cmath>
#include <cstdio>

namespace duz
{
namespace scene
{

namespace
{

void splinePointName(c8 (&name)[24], u32 number)
{
    // "Point", ten digits at most and the terminator take 16 characters, so 24 are enough.
    std::snprintf(name, sizeof(name), "Point%u", number);
}

bool splinePointIsZero(const core::vector3df& p)
{
    const f32 tolerance = 0.000001f;
    return std::fabs(p.X) <= tolerance && std::fabs(p.Y) <= tolerance && std::fabs(p.Z) <= tolerance;
}

} // namespace

CSceneNodeAnimatorFollowSpline::CSceneNodeAnimatorFollowSpline(u32 startTime,
                                                               const core::array<core::vector3df>& points,
                                                               f32 speed, f32 tightness)
    : Points(points), Speed(speed), Tightness(tightness), StartTime(startTime)
{
}

void CSceneNodeAnimatorFollowSpline::animateNode(ISceneNode* node, u32 timeMs)
{
    if (!node || Points.empty())
        return;
    const u32 count = Points.size();
    // One point has no segment, and wrapping an index once would not bring i + 2 back into the
    // list.
    if (count == 1)
    {
        node->setPosition(Points[0]);
        return;
    }

    // With speed 1 and 2500 ms gone, d is 2.5: segment 2, halfway along. Among four points the
    // neighbours are 1, 2, 3 and, wrapped, 0.
    const f32 d = static_cast<f32>(timeMs - StartTime) * Speed * 0.001f;
    const f32 whole = std::floor(d);
    const s32 i = static_cast<s32>(static_cast<u32>(static_cast<s32>(whole)) % count);
    const f32 u = d - whole;

    // Indices wrap once either way: the neighbours lie within one count.
    const s32 n = static_cast<s32>(count);
    auto wrap = [n](s32 k) { return k < 0 ? k + n : (k >= n ? k - n : k); };
    const core::vector3df& p0 = Points[wrap(i - 1)];
    const core::vector3df& p1 = Points[i];
    const core::vector3df& p2 = Points[wrap(i + 1)];
    const core::vector3df& p3 = Points[wrap(i + 2)];

    // The tangent at a point follows the line between its two neighbours. Both segments meeting
    // there use the same one, so the curve has no kink; a tightness of 0 takes the tangents away.
    const core::vector3df t1 = (p2 - p0) * Tightness;
    const core::vector3df t2 = (p3 - p1) * Tightness;
    const f32 u2 = u * u;
    const f32 u3 = u2 * u;
    // Hermite weights: at u = 0 only p1 counts, at u = 1 only p2. At u = 0.5 they are 0.5, 0.5,
    // 0.125 and -0.125.
    const f32 h1 = 2.0f * u3 - 3.0f * u2 + 1.0f;
    const f32 h2 = -2.0f * u3 + 3.0f * u2;
    const f32 h3 = u3 - 2.0f * u2 + u;
    const f32 h4 = u3 - u2;
    node->setPosition(p1 * h1 + p2 * h2 + t1 * h3 + t2 * h4);
}

void CSceneNodeAnimatorFollowSpline::serializeAttributes(io::IAttributes* out,
                                                         io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    out->addFloat("Speed", Speed);
    out->addFloat("Tightness", Tightness);
    c8 name[24];
    u32 number = 1;
    for (; number <= Points.size(); ++number)
    {
        splinePointName(name, number);
        out->addVector3d(name, Points[number - 1]);
    }
    // An editor gets one free point to fill in.
    if (options && (options->Flags & 2))
    {
        splinePointName(name, number);
        out->addVector3d(name, core::vector3df(0, 0, 0));
    }
}

void CSceneNodeAnimatorFollowSpline::deserializeAttributes(io::IAttributes* in,
                                                           io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    Speed = in->getAttributeAsFloat("Speed");
    Tightness = in->getAttributeAsFloat("Tightness");
    Points.clear();
    c8 name[24];
    for (u32 number = 1;; ++number)
    {
        splinePointName(name, number);
        if (!in->existsAttribute(name))
            break;
        Points.push_back(in->getAttributeAsVector3d(name));
    }

    // An editor's free points that were left empty are not part of the path.
    if (options && (options->Flags & 2) && Points.size() > 2)
    {
        // The count before any erasing. At most two points at the end go, and two always remain:
        // of three read one may go, of four or more two.
        const u32 read = Points.size();
        if (splinePointIsZero(Points.getLast()))
        {
            Points.erase(Points.size() - 1);
            if (read >= 4 && splinePointIsZero(Points.getLast()))
                Points.erase(Points.size() - 1);
        }
    }
}

ISceneNodeAnimator* CSceneNodeAnimatorFollowSpline::createClone()
{
    return DUZ_NEW CSceneNodeAnimatorFollowSpline(StartTime, Points, Speed, Tightness);
}

} // namespace scene
} // namespace duz
