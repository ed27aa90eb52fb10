/*
 * Implements the shapes that particles are placed in or tested against: point, line, box,
 * cylinder, cone, sphere and blob. Constructors work out what the later calls need, generate turns
 * random draws into a point of the shape, and within tests a point against the stored values. The
 * transforms start from values kept in untransformed form, so a new matrix replaces the last one
 * instead of adding to it. Since generate draws from the caller's generator, the number and order
 * of its draws decide the points that follow.
 */
#include "ps/PDomain.h"

#include <cmath>
#include <cstdlib>

namespace duz
{
namespace ps
{

const core::vector3df vHalf(0.5f, 0.5f, 0.5f);

namespace
{

const f64 kDomainPi = 3.141592653589793;

// C++ leaves the evaluation order of function arguments open, so drawing inside the constructor
// call could swap axes between compilers.
core::vector3df drawDomainTriple(PSRandom& random)
{
    // Explicit order: x, y then z.
    const f32 u1 = random.Randf();
    const f32 u2 = random.Randf();
    const f32 u3 = random.Randf();
    return core::vector3df(u1, u2, u3);
}

// The unit axis, the inverse squared axis length and two unit vectors
// perpendicular to it and to each other (shared by cylinder and cone).
void buildDomainBasis(const core::vector3df& axis, f32& lengthSqInv, core::vector3df& u, core::vector3df& v)
{
    const f32 lenSq = axis.getLengthSQ();
    // A zero axis gives 0 here, which leaves u at (1, 0, 0) and v at zero instead of dividing by
    // zero.
    lengthSqInv = lenSq != 0.f ? 1.f / lenSq : 0.f;
    const core::vector3df n = axis * std::sqrt(lengthSqInv);
    // The helper must not be nearly parallel to n, or u would shrink to almost nothing below. For
    // the axis (0, 2, 0), n is (0, 1, 0), u stays (1, 0, 0) and v becomes (0, 0, 1).
    const core::vector3df b = std::fabs(n.X) > 0.999f ? core::vector3df(0, 1, 0) : core::vector3df(1, 0, 0);
    u = b - n * n.dotProduct(b);
    const f32 uSq = u.getLengthSQ();
    if (uSq != 0.f)
        u *= 1.f / std::sqrt(uSq);
    v = u.crossProduct(n);
}

// Lets callers give the radii in either order and keeps RadiusRange from going negative.
void sortDomainRadii(f32 r0, f32 r1, f32& outer, f32& inner)
{
    outer = r0 > r1 ? r0 : r1;
    inner = r0 > r1 ? r1 : r0;
}

// Turns a direction by the matrix while keeping its length: a scaled world
// transform moves and turns a shape but the shape's stored lengths (which
// its draws and tests rely on) stay valid.
core::vector3df turnDomainVector(const core::CMatrix4<f32>& matrix, const core::vector3df& v)
{
    core::vector3df out;
    matrix.rotateVect(out, v);
    const f32 len = v.getLength();
    const f32 outLen = out.getLength();
    if (outLen != 0.f)
        out *= len / outLen;
    return out;
}

} // namespace

// ---- point ----

bool PDPoint::within(const core::vector3df& p) const
{
    return std::fabs(p.X - Point.X) <= 1e-6f && std::fabs(p.Y - Point.Y) <= 1e-6f && std::fabs(p.Z - Point.Z) <= 1e-6f;
}

core::vector3df PDPoint::generate(PSRandom&) const { return Point; }

void PDPoint::transform(const core::CMatrix4<f32>& matrix) { Point = Origin + matrix.getTranslation(); }

// ---- line ----

PDLine::PDLine(const core::vector3df& start, const core::vector3df& end)
    : Start(start), Span(end - start), Direction(0, 0, 0), Length(0.f), OriginStart(start), OriginSpan(end - start)
{
    const f32 lenSq = Span.getLengthSQ();
    Length = std::sqrt(lenSq);
    // A line of no length keeps a zero Direction, and generate then returns Start.
    if (lenSq != 0.f)
        Direction = Span / Length;
}

bool PDLine::within(const core::vector3df& p) const
{
    const core::vector3df d = p - Start;
    return std::fabs(d.dotProduct(Direction) - d.getLength()) / Length < 1e-7f;
}

core::vector3df PDLine::generate(PSRandom& random) const { return Start + Span * random.Randf(); }

void PDLine::transform(const core::CMatrix4<f32>& matrix)
{
    // Start takes the whole matrix, scale included, while Span is only turned, so Length needs no
    // update.
    matrix.transformVect(Start, OriginStart);
    Span = turnDomainVector(matrix, OriginSpan);
    Direction = Length != 0.f ? Span / Length : core::vector3df(0, 0, 0);
}

// ---- box ----

PDBox::PDBox(const core::vector3df& corner0, const core::vector3df& corner1)
    : Dimensions(0, 0, 0), HasFrame(false)
{
    // Sorting each axis separately lets any two opposite corners describe the box: (1, 0, 5) and
    // (0, 2, 3) give (0, 0, 3) and (1, 2, 5).
    MinCorner.set(core::min_(corner0.X, corner1.X), core::min_(corner0.Y, corner1.Y), core::min_(corner0.Z, corner1.Z));
    MaxCorner.set(core::max_(corner0.X, corner1.X), core::max_(corner0.Y, corner1.Y), core::max_(corner0.Z, corner1.Z));
    Extent = MaxCorner - MinCorner;
    Measure = Extent.X + Extent.Y + Extent.Z;
    LocalMin = MinCorner;
    LocalMax = MaxCorner;
}

PDBox::PDBox(f32 sizeX, f32 sizeY, f32 sizeZ)
    : MinCorner(-sizeX / 2, -sizeY / 2, -sizeZ / 2), MaxCorner(sizeX / 2, sizeY / 2, sizeZ / 2),
      Extent(sizeX, sizeY, sizeZ), Measure(sizeX + sizeY + sizeZ), Dimensions(sizeX, sizeY, sizeZ), HasFrame(false)
{
    LocalMin = MinCorner;
    LocalMax = MaxCorner;
}

bool PDBox::within(const core::vector3df& p) const
{
    core::vector3df q = p;
    const core::vector3df* lo = &MinCorner;
    const core::vector3df* hi = &MaxCorner;
    if (HasFrame)
    {
        // A turned box is tested in its own space, where its faces line up with the axes again.
        // For a 2 by 2 by 2 box the slack is 1e-5 * (1 + 3.464), about 4.5e-5.
        InverseFrame.transformVect(q, p);
        lo = &LocalMin;
        hi = &LocalMax;
        // The inverse mapping rounds; allow for it on the faces.
        const f32 slack = 1e-5f * (1.f + (LocalMax - LocalMin).getLength());
        return !(q.X < lo->X - slack || q.Y < lo->Y - slack || q.Z < lo->Z - slack || q.X > hi->X + slack ||
                 q.Y > hi->Y + slack || q.Z > hi->Z + slack);
    }
    return !(q.X < lo->X || q.Y < lo->Y || q.Z < lo->Z || q.X > hi->X || q.Y > hi->Y || q.Z > hi->Z);
}

core::vector3df PDBox::generate(PSRandom& random) const
{
    const core::vector3df u = drawDomainTriple(random);
    if (!HasFrame)
        return MinCorner + u * Extent;
    core::vector3df out;
    // Placing the point in local space and mapping it afterwards keeps it in the turned box;
    // mixing the mapped corners would fill a different, axis-aligned one.
    Frame.transformVect(out, LocalMin + u * (LocalMax - LocalMin));
    return out;
}

void PDBox::transform(const core::CMatrix4<f32>& matrix)
{
    // A size-built box rebuilds around the origin; a corner-built one from
    // the corners it was given, so neither drifts under repeated calls.
    if (Dimensions.X != 0.f || Dimensions.Y != 0.f || Dimensions.Z != 0.f)
    {
        LocalMin = Dimensions * -0.5f;
        LocalMax = Dimensions * 0.5f;
    }
    matrix.transformVect(MinCorner, LocalMin);
    matrix.transformVect(MaxCorner, LocalMax);
    Extent = MaxCorner - MinCorner;
    const f32* m = matrix.pointer();
    const bool onlyMoved = m[0] == 1.f && m[1] == 0.f && m[2] == 0.f && m[4] == 0.f && m[5] == 1.f && m[6] == 0.f &&
                           m[8] == 0.f && m[9] == 0.f && m[10] == 1.f;
    // A pure move keeps the faces on the axes, so the mapped corners are enough. They also serve
    // when getInverse returns false, since within could not map points back then.
    HasFrame = !onlyMoved && matrix.getInverse(InverseFrame);
    if (HasFrame)
        Frame = matrix;
}

// ---- cylinder ----

PDCylinder::PDCylinder(const core::vector3df& end0, const core::vector3df& end1, f32 radius0, f32 radius1)
    : Base(end0), Axis(end1 - end0), Height(0.f), OriginBase(end0), OriginAxis(end1 - end0)
{
    sortDomainRadii(radius0, radius1, OuterRadius, InnerRadius);
    OuterRadiusSq = OuterRadius * OuterRadius;
    InnerRadiusSq = InnerRadius * InnerRadius;
    RadiusRange = OuterRadius - InnerRadius;
    IsShell = InnerRadius == OuterRadius;
    buildDomainBasis(Axis, AxisLengthSqInv, BasisU, BasisV);
    const f32 len = Axis.getLength();
    // Equal radii mean a surface without thickness, so Measure is the side area; otherwise it is
    // the volume between the radii. Length 2 with radii 3 and 1 gives 2 * (28.27 - 3.14), about
    // 50.27.
    if (IsShell)
        Measure = (f32)(2.0 * kDomainPi * len * OuterRadius);
    else
        Measure = len * ((f32)(kDomainPi * OuterRadiusSq) - (f32)(kDomainPi * InnerRadiusSq));
}

PDCylinder::PDCylinder(f32 height, f32 radius)
    : Base(0, -height / 2, 0), Axis(0, height, 0), OuterRadius(radius), InnerRadius(0.f), OuterRadiusSq(radius * radius),
      InnerRadiusSq(0.f), RadiusRange(radius), Height(height), IsShell(false), OriginBase(0, -height / 2, 0),
      OriginAxis(0, height, 0)
{
    buildDomainBasis(Axis, AxisLengthSqInv, BasisU, BasisV);
    Measure = (f32)(std::fabs(height) * kDomainPi * OuterRadiusSq);
}

bool PDCylinder::within(const core::vector3df& p) const
{
    const core::vector3df d = p - Base;
    // t is the fraction of the axis at which p lies: 0 at Base, 1 at the far end. With Base (0,
    // -1, 0), Axis (0, 2, 0) and p (1, 0, 0), the dot product 2 times 0.25 gives 0.5, and taking
    // out the axis part leaves a squared radius of 1.
    const f32 t = d.dotProduct(Axis) * AxisLengthSqInv;
    if (t < 0.f || t > 1.f)
        return false;
    const f32 r2 = (d - Axis * t).getLengthSQ();
    return InnerRadiusSq <= r2 && r2 <= OuterRadiusSq;
}

core::vector3df PDCylinder::generate(PSRandom& random) const
{
    const core::vector3df u = drawDomainTriple(random);
    const f32 a = 2.f * 3.1415927f * u.Y;
    const f32 r = InnerRadius + u.Z * RadiusRange;
    return Base + Axis * u.X + BasisU * (r * std::cos(a)) + BasisV * (r * std::sin(a));
}

void PDCylinder::transform(const core::CMatrix4<f32>& matrix)
{
    // The basis is rebuilt from OriginAxis before it is turned, as turning the last result again
    // would pile up. AxisLengthSqInv stays valid because the turn keeps the axis length.
    buildDomainBasis(OriginAxis, AxisLengthSqInv, BasisU, BasisV);
    matrix.transformVect(Base, OriginBase);
    Axis = turnDomainVector(matrix, OriginAxis);
    BasisU = turnDomainVector(matrix, BasisU);
    BasisV = turnDomainVector(matrix, BasisV);
}

// ---- cone ----

PDCone::PDCone(const core::vector3df& apex, const core::vector3df& baseCentre, f32 radius0, f32 radius1)
    : Apex(apex), Axis(baseCentre - apex)
{
    sortDomainRadii(radius0, radius1, OuterRadius, InnerRadius);
    OuterRadiusSq = OuterRadius * OuterRadius;
    InnerRadiusSq = InnerRadius * InnerRadius;
    RadiusRange = OuterRadius - InnerRadius;
    IsShell = InnerRadius == OuterRadius;
    buildDomainBasis(Axis, AxisLengthSqInv, BasisU, BasisV);
    const f32 len = Axis.getLength();
    // The shell's side area uses the slant length: axis 4 and radius 3 give 5, so 15 pi. A thick
    // cone is the outer cone's volume less the inner one's.
    if (IsShell)
        Measure = (f32)(kDomainPi * OuterRadius) * std::sqrt(Axis.getLengthSQ() + OuterRadiusSq);
    else
        Measure = (f32)(1.0471975824055166 * len * OuterRadiusSq) - (f32)(1.0471975824055166 * len * InnerRadiusSq);
}

bool PDCone::within(const core::vector3df& p) const
{
    const core::vector3df d = p - Apex;
    const f32 t = d.dotProduct(Axis) * AxisLengthSqInv;
    if (t < 0.f || t > 1.f)
        return false;
    const f32 r2 = (d - Axis * t).getLengthSQ();
    // Both radii grow in proportion to t, from 0 at the apex to their full values at the base:
    // halfway, an OuterRadius of 2 allows 1.
    const f32 ri = t * InnerRadius;
    const f32 ro = t * OuterRadius;
    return ri * ri <= r2 && r2 <= ro * ro;
}

core::vector3df PDCone::generate(PSRandom& random) const
{
    const core::vector3df u = drawDomainTriple(random);
    const f32 t = u.X;
    const f32 a = 2.f * 3.1415927f * u.Y;
    const f32 r = InnerRadius + u.Z * RadiusRange;
    return Apex + Axis * t + BasisU * (t * r * std::cos(a)) + BasisV * (t * r * std::sin(a));
}

// ---- sphere ----

PDSphere::PDSphere(const core::vector3df& center, f32 radius0, f32 radius1) : Center(center)
{
    sortDomainRadii(radius0, radius1, OuterRadius, InnerRadius);
    OuterRadiusSq = OuterRadius * OuterRadius;
    InnerRadiusSq = InnerRadius * InnerRadius;
    RadiusRange = OuterRadius - InnerRadius;
    IsShell = InnerRadius == OuterRadius;
    if (IsShell)
        Measure = (f32)(12.566370614359172 * OuterRadiusSq);
    else
        Measure = (f32)(4.1887903296220665 * ((f64)OuterRadius * OuterRadius * OuterRadius)) -
                  (f32)(4.1887903296220665 * ((f64)InnerRadius * InnerRadius * InnerRadius));
}

bool PDSphere::within(const core::vector3df& p) const
{
    const f32 r2 = (p - Center).getLengthSQ();
    return InnerRadiusSq <= r2 && r2 <= OuterRadiusSq;
}

core::vector3df PDSphere::generate(PSRandom& random) const
{
    core::vector3df q;
    // Redraws until the point is inside the ball of radius 0.5 (0.25 is its square), since
    // stretching points of the whole cube to unit length would favour its corners. The number of
    // draws therefore varies.
    do
        q = drawDomainTriple(random) - vHalf;
    while (q.getLengthSQ() > 0.25f);
    const f32 lenSq = q.getLengthSQ();
    // A draw at the exact centre has no direction; q stays zero and the point lands on Center.
    if (lenSq != 0.f)
        q *= 1.f / std::sqrt(lenSq);
    if (IsShell)
        return Center + q * OuterRadius;
    const f32 r = InnerRadius + random.Randf() * RadiusRange;
    return Center + q * r;
}

// ---- blob ----

PDBlob::PDBlob(const core::vector3df& center, f32 deviation)
    : Center(center), Deviation(deviation), ExponentScale(-0.5f / ((deviation + 1e-12f) * (deviation + 1e-12f))),
      DensityScale(0.3989423f / (deviation + 1e-12f))
{
}

bool PDBlob::within(const core::vector3df& p) const
{
    // The answer is a matter of chance: the density at p is weighed against a random number, so
    // points near Center pass more often and the same point may get different answers. The number
    // comes from std::rand, so replaying a PSRandom does not repeat it.
    const f32 g = std::exp((p - Center).getLengthSQ() * ExponentScale) * DensityScale;
    const f32 u = (f32)std::rand() * 4.656613e-10f;
    return g > u;
}

core::vector3df PDBlob::generate(PSRandom& random) const
{
    f32 x, y, s;
    // The polar method turns a point in the unit disc into two normally distributed values. s = 0
    // must be redrawn because the logarithm and the division below have no value there.
    do
    {
        x = 2.f * random.Randf() - 1.f;
        y = 2.f * random.Randf() - 1.f;
        s = x * x + y * y;
    } while (!(s > 0.f && s <= 1.f));
    // For x = y = 0.5, s is 0.5 and m is about 1.665, so both offsets are 0.833 before Deviation
    // scales them.
    const f32 m = std::sqrt(-2.f * std::log(s) / s);
    f32 x2, y2, s2;
    do
    {
        x2 = 2.f * random.Randf() - 1.f;
        y2 = 2.f * random.Randf() - 1.f;
        s2 = x2 * x2 + y2 * y2;
    } while (!(s2 > 0.f && s2 <= 1.f));
    const f32 m2 = std::sqrt(-2.f * std::log(s2) / s2);
    return Center + core::vector3df(m * x, m * y, m2 * x2) * Deviation;
}

} // namespace ps
} // namespace duz
