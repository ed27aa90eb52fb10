// Math value types: tolerances, geometry operations, the matrix identity flag
// and the quaternion conversions.
#include "core/CMatrix4.h"
#include "core/aabbox3d.h"
#include "core/dimension2d.h"
#include "core/line2d.h"
#include "core/line3d.h"
#include "core/plane3d.h"
#include "core/quaternion.h"
#include "core/rect.h"
#include "core/triangle3d.h"
#include "core/vector2d.h"
#include "core/vector3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace duz;
using namespace duz::core;

namespace
{

// Feeds the math types small inputs whose results can be worked out by hand, and compares the
// components, mostly within this tolerance. Where a result has to be exact, a tolerance of 0 or a
// memcmp is used instead. The matrix tests also follow a flag that marks a matrix as a known
// identity: which operations set, keep or clear it, and how products and inversion act on the flag
// rather than on the elements. Rotations are then cross-checked between matrix and quaternion. No
// test relies on state left by another.
const f32 kTight = 1e-6f;

// With tol = 0 the check demands equal values, though 0 and -0 still count as equal.
void expectVec(const vector3df& v, f32 x, f32 y, f32 z, f32 tol = kTight)
{
    EXPECT_NEAR(v.X, x, tol);
    EXPECT_NEAR(v.Y, y, tol);
    EXPECT_NEAR(v.Z, z, tol);
}

void expectQuat(const quaternion& q, f32 x, f32 y, f32 z, f32 w, f32 tol = kTight)
{
    EXPECT_NEAR(q.X, x, tol);
    EXPECT_NEAR(q.Y, y, tol);
    EXPECT_NEAR(q.Z, z, tol);
    EXPECT_NEAR(q.W, w, tol);
}

void expectMatrixNear(const matrix4& a, const matrix4& b, f32 tol = kTight)
{
    for (u32 i = 0; i < 16; ++i)
        EXPECT_NEAR(a[i], b[i], tol) << "element " << i;
}

// Taking the array by reference fixes its length at 16, so a shorter or longer table does not
// compile.
matrix4 fromElements(const f32 (&e)[16])
{
    matrix4 m(matrix4::EM4CONST_NOTHING);
    m.setM(e);
    return m;
}

// A general affine matrix with rotation, scale and translation.
matrix4 generalMatrix()
{
    matrix4 m;
    m.setRotationDegrees(vector3df(30, -45, 60));
    // postScale multiplies the rotation elements already present and leaves the translation alone,
    // so it has to follow the rotation. The three scales differ, which exposes code that assumes
    // uniform scaling.
    m.postScale(vector3df(2, 3, 0.5f));
    m.setTranslation(vector3df(4, -5, 6));
    return m;
}

// ---- tolerances and vectors ----

TEST(MathEquals, ToleranceBoundsAreInclusive)
{
    EXPECT_TRUE(core::equals(1.0f, 1.000001f));
    // 2.0, 2.5 and 0.5 are exact in binary, so the difference is exactly the tolerance and the
    // case really tests the inclusive bound.
    EXPECT_TRUE(core::equals(2.0f, 2.5f, 0.5f));
    EXPECT_FALSE(core::equals(2.0f, 2.5001f, 0.5f));
    // The f64 overload has a much tighter default than the f32 one: 5e-9 passes and 2e-8 does not.
    EXPECT_TRUE(core::equals(1.0, 1.0 + 5e-9));
    EXPECT_FALSE(core::equals(1.0, 1.0 + 2e-8));
}

TEST(MathVector3d, EqualityUsesTheDefaultTolerancePerComponent)
{
    struct Case
    {
        vector3df other;
        bool equal;
    } cases[] = {
        {{1.0f, 2.0f, 3.0f}, true},
        {{1.0000005f, 2.0f, 3.0f}, true},
        {{1.0f, 2.0f, 3.0000005f}, true},
        {{1.00001f, 2.0f, 3.0f}, false},
        {{1.0f, 1.99999f, 3.0f}, false},
        {{1.0f, 2.0f, 3.00001f}, false},
    };
    const vector3df base(1.0f, 2.0f, 3.0f);
    // Each unequal case moves a single component by about 1e-5, so a comparison that left out an
    // axis would be noticed.
    for (const Case& c : cases)
    {
        EXPECT_EQ(base == c.other, c.equal) << c.other.X << " " << c.other.Y << " " << c.other.Z;
        EXPECT_EQ(base != c.other, !c.equal);
    }
}

TEST(MathVector3d, NormalizeLeavesZeroAndScalesOthers)
{
    vector3df zero(0, 0, 0);
    zero.normalize();
    // A zero vector has no direction; dividing by its length would turn the components into NaN,
    // so they must stay exactly 0.
    expectVec(zero, 0, 0, 0, 0);

    vector3df v(3, 0, 4);
    v.normalize();
    expectVec(v, 0.6f, 0, 0.8f);
    EXPECT_NEAR(vector3df(3, 0, 4).getLength(), 5.0f, kTight);
    EXPECT_NEAR(vector3df(1, 1, 1).getDistanceFrom(vector3df(4, 5, 1)), 5.0f, kTight);
}

TEST(MathVector3d, ProductsAndDivision)
{
    const vector3df a(1, 2, 3);
    const vector3df b(4, 5, 6);
    // Worked out: (2*6 - 3*5, 3*4 - 1*6, 1*5 - 2*4) = (-3, 6, -3). Swapping the operands would
    // flip all three signs.
    expectVec(a.crossProduct(b), -3, 6, -3);
    EXPECT_FLOAT_EQ(a.dotProduct(b), 32.0f);
    expectVec(b / vector3df(2, 5, 3), 2, 1, 2);
    expectVec(b / 2.0f, 2, 2.5f, 3);
    expectVec(a * 2.0f - b, -2, -1, 0);
    // The factor weights the object the method is called on, not the argument: 0.25 * 1 + 0.75 * 4
    // = 3.25. A factor of 1 would therefore give a, and 0 would give b.
    expectVec(a.getInterpolated(b, 0.25), 3.25f, 4.25f, 5.25f);
}

TEST(MathVector2d, NormalizeAndAngle)
{
    vector2df v(0, 0);
    v.normalize();
    EXPECT_EQ(v, vector2df(0, 0));
    vector2df w(3, 4);
    w.normalize();
    EXPECT_NEAR(w.X, 0.6f, kTight);
    EXPECT_NEAR(w.Y, 0.8f, kTight);
    EXPECT_NEAR(vector2df(0, 1).getAngle(), 90.0, 1e-9);
    // Angles come back in degrees and run past 180 instead of turning negative: (-1, -1) is 225,
    // not -135.
    EXPECT_NEAR(vector2df(-1, -1).getAngle(), 225.0, 1e-9);
}

// ---- 2D shapes ----

TEST(MathRect, SizesPointTestsAndClipping)
{
    recti r(10, 20, 110, 70);
    EXPECT_EQ(r.getWidth(), 100);
    EXPECT_EQ(r.getHeight(), 50);
    EXPECT_EQ(r.getSize(), dimension2di(100, 50));
    EXPECT_EQ(r.getCenter(), position2di(60, 45));
    EXPECT_TRUE(r.isPointInside(position2di(10, 20)));
    // Both corners belong to the rectangle for point tests, unlike the collision test further
    // down, where a shared border does not count.
    EXPECT_TRUE(r.isPointInside(position2di(110, 70)));
    EXPECT_FALSE(r.isPointInside(position2di(111, 70)));

    recti clipped = r;
    // Clipping takes the larger upper-left and the smaller lower-right coordinate: (max(10, 50),
    // max(20, 0)) and (min(110, 200), min(70, 40)).
    clipped.clipAgainst(recti(50, 0, 200, 40));
    EXPECT_EQ(clipped, recti(50, 20, 110, 40));

    // No overlap: the result is empty, never inverted.
    recti apart = r;
    apart.clipAgainst(recti(300, 300, 400, 400));
    EXPECT_TRUE(apart.isValid());
    EXPECT_EQ(apart.getArea(), 0);

    EXPECT_TRUE(r.isRectCollided(recti(100, 60, 120, 80)));
    EXPECT_FALSE(r.isRectCollided(recti(110, 20, 120, 80))); // shares only a border

    recti wrong(5, 6, 1, 2);
    EXPECT_FALSE(wrong.isValid());
    wrong.repair();
    EXPECT_EQ(wrong, recti(1, 2, 5, 6));

    recti moved(0, 0, 10, 10);
    // The rectangle is shifted, not resized: it keeps its 10 by 10 size and moves by 5 on both
    // axes to get inside.
    EXPECT_TRUE(moved.constrainTo(recti(5, 5, 100, 100)));
    EXPECT_EQ(moved, recti(5, 5, 15, 15));
    // A 10 by 10 rectangle cannot fit into 5 by 5, and the return value is how the caller learns
    // that.
    EXPECT_FALSE(moved.constrainTo(recti(0, 0, 5, 5)));
}

TEST(MathDimension2d, OptimalSize)
{
    // By default each side is rounded up to a power of two on its own: 100 becomes 128 and 30
    // becomes 32.
    EXPECT_EQ(dimension2di(100, 30).getOptimalSize(), dimension2di(128, 32));
    // The second argument asks for a square, and the larger side decides: 128 for both.
    EXPECT_EQ(dimension2di(100, 30).getOptimalSize(true, true), dimension2di(128, 128));
    // With the third argument false the sides are rounded down instead, 100 to 64 and 30 to 16.
    EXPECT_EQ(dimension2di(100, 30).getOptimalSize(true, false, false), dimension2di(64, 16));
    // The last argument caps the result: 1000 would round up to 1024 but is held at 256, while 30
    // still becomes 32.
    EXPECT_EQ(dimension2di(1000, 30).getOptimalSize(true, false, true, 256), dimension2di(256, 32));
}

TEST(MathLine2d, IntersectionsAndClosestPoint)
{
    vector2df out;
    EXPECT_TRUE(line2df(0, 0, 10, 10).intersectWith(line2df(0, 10, 10, 0), out));
    EXPECT_NEAR(out.X, 5.0f, kTight);
    EXPECT_NEAR(out.Y, 5.0f, kTight);
    // The lines through these segments cross at (5, 5), but the first segment ends at (1, 1), so
    // no hit is reported.
    EXPECT_FALSE(line2df(0, 0, 1, 1).intersectWith(line2df(0, 10, 10, 0), out)); // segments miss
    EXPECT_FALSE(line2df(0, 0, 10, 0).intersectWith(line2df(0, 1, 10, 1), out)); // parallel
    EXPECT_TRUE(line2df(0, 0, 10, 0).intersectWith(line2df(5, 0, 20, 0), out));  // overlapping
    // Segments on the same line share x = 5 to x = 10, and the reported point is the middle of
    // that stretch, 7.5.
    EXPECT_NEAR(out.X, 7.5f, kTight);

    const vector2df c = line2df(0, 0, 10, 0).getClosestPoint(vector2df(4, 3));
    EXPECT_NEAR(c.X, 4.0f, kTight);
    EXPECT_NEAR(c.Y, 0.0f, kTight);
    // The foot of the perpendicular would lie at x = -5, before the start, so the result is
    // clamped to the start point.
    EXPECT_EQ(line2df(0, 0, 10, 0).getClosestPoint(vector2df(-5, 3)), vector2df(0, 0));
    EXPECT_GT(line2df(0, 0, 10, 0).getPointOrientation(vector2df(3, 1)), 0.0f);
}

// ---- 3D shapes ----

TEST(MathLine3d, ClosestPointAndMiddle)
{
    const line3df l(0, 0, 0, 0, 0, 10);
    expectVec(l.getMiddle(), 0, 0, 5);
    expectVec(l.getClosestPoint(vector3df(3, 4, 2)), 0, 0, 2);
    expectVec(l.getClosestPoint(vector3df(0, 1, 20)), 0, 0, 10);
    f64 d = 0;
    EXPECT_TRUE(l.getIntersectionWithSphere(vector3df(0, 0, 5), 1.0f, d));
    // The value is the distance from the start of the line to the first hit: centre at 5 minus
    // radius 1 gives 4.
    EXPECT_NEAR(d, 4.0, 1e-6);
    EXPECT_FALSE(l.getIntersectionWithSphere(vector3df(5, 0, 5), 1.0f, d));
}

TEST(MathAabbox3d, EmptinessUsesTheTolerance)
{
    // A box counts as empty when its corners are equal within the vector tolerance. All three axes
    // have to be that close; 1e-5 on one axis is enough to make the next box non-empty.
    EXPECT_TRUE(aabbox3df(vector3df(1, 1, 1), vector3df(1.0000005f, 1.0000005f, 1.0000005f)).isEmpty());
    EXPECT_FALSE(aabbox3df(vector3df(1, 1, 1), vector3df(1, 1, 1.00001f)).isEmpty());
}

TEST(MathAabbox3d, IntersectionTouchingCounts)
{
    const aabbox3df unit(0, 0, 0, 1, 1, 1);
    EXPECT_TRUE(unit.intersectsWithBox(aabbox3df(1, 0, 0, 2, 1, 1)));     // shared face
    EXPECT_TRUE(unit.intersectsWithBox(aabbox3df(1, 1, 1, 2, 2, 2)));     // shared corner
    EXPECT_FALSE(unit.intersectsWithBox(aabbox3df(1.01f, 0, 0, 2, 1, 1))); // gap on x
    EXPECT_FALSE(unit.intersectsWithBox(aabbox3df(0, 0, -2, 1, 1, -0.5f)));
    EXPECT_TRUE(unit.intersectsWithBox(aabbox3df(-5, -5, -5, 5, 5, 5))); // containment
}

TEST(MathAabbox3d, GrowingAndCorners)
{
    aabbox3df b(vector3df(0, 0, 0));
    b.addInternalPoint(vector3df(2, -1, 3));
    // After the first point the box spans (0, -1, 0) to (2, 0, 3). This one lowers the minimum x
    // to -1 and raises the maximum y to 4.
    b.addInternalPoint(-1, 4, 1);
    EXPECT_EQ(b, aabbox3df(-1, -1, 0, 2, 4, 3));

    aabbox3df c(vector3df(5, 5, 5));
    c.addInternalBox(b);
    EXPECT_EQ(c, aabbox3df(-1, -1, 0, 5, 5, 5));
    expectVec(c.getCenter(), 2, 2, 2.5f);
    expectVec(c.getExtent(), 6, 6, 5);

    vector3df e[8];
    // The index works as three bits: 1 selects maximum y, 2 maximum z and 4 maximum x. Index 5 is
    // therefore maximum x, maximum y and minimum z, or (4, 5, 3). Code that indexes these corners
    // depends on this order.
    aabbox3df(1, 2, 3, 4, 5, 6).getEdges(e);
    expectVec(e[0], 1, 2, 3); // minimum
    expectVec(e[1], 1, 5, 3); // maximum y
    expectVec(e[2], 1, 2, 6); // maximum z
    expectVec(e[3], 1, 5, 6);
    expectVec(e[4], 4, 2, 3); // maximum x
    expectVec(e[5], 4, 5, 3);
    expectVec(e[6], 4, 2, 6);
    expectVec(e[7], 4, 5, 6); // maximum
}

TEST(MathAabbox3d, PointAndPlaneRelations)
{
    const aabbox3df b(0, 0, 0, 2, 2, 2);
    EXPECT_TRUE(b.isPointInside(vector3df(2, 0, 1)));
    // The point lies on the face x = 2, which isPointInside includes and isPointTotalInside
    // excludes.
    EXPECT_FALSE(b.isPointTotalInside(vector3df(2, 0, 1)));
    EXPECT_TRUE(b.intersectsWithLine(line3df(-1, 1, 1, 3, 1, 1)));
    EXPECT_FALSE(b.intersectsWithLine(line3df(-1, 3, 1, 3, 3, 1)));
    // The relation is that of the box to the plane's normal. The box covers y = 0 to 2 and so lies
    // wholly on the normal's side of y = -1, wholly behind y = 3, and is cut by y = 1.
    EXPECT_EQ(b.classifyPlaneRelation(plane3df(vector3df(0, -1, 0), vector3df(0, 1, 0))), ISREL3D_FRONT);
    EXPECT_EQ(b.classifyPlaneRelation(plane3df(vector3df(0, 3, 0), vector3df(0, 1, 0))), ISREL3D_BACK);
    EXPECT_EQ(b.classifyPlaneRelation(plane3df(vector3df(0, 1, 0), vector3df(0, 1, 0))), ISREL3D_CLIPPED);
}

TEST(MathTriangle3d, SameSideAndInside)
{
    const vector3df a(0, 0, 0), b(10, 0, 0);
    EXPECT_TRUE(triangle3df::isOnSameSide(vector3df(1, 1, 0), vector3df(5, 3, 0), a, b));
    EXPECT_FALSE(triangle3df::isOnSameSide(vector3df(1, 1, 0), vector3df(5, -3, 0), a, b));
    EXPECT_TRUE(triangle3df::isOnSameSide(vector3df(1, 0, 0), vector3df(5, -3, 0), a, b)); // on the line

    const triangle3df t(vector3df(0, 0, 0), vector3df(10, 0, 0), vector3df(0, 10, 0));
    EXPECT_TRUE(t.isPointInside(vector3df(2, 2, 0)));
    EXPECT_TRUE(t.isPointInside(vector3df(5, 0, 0)));
    // The slanted edge is x + y = 10. (6, 6) sums to 12 and lies outside, though each coordinate
    // alone is within range.
    EXPECT_FALSE(t.isPointInside(vector3df(6, 6, 0)));
    EXPECT_TRUE(t.isPointInsideFast(vector3df(2, 2, 0)));
    EXPECT_FALSE(t.isPointInsideFast(vector3df(6, 6, 0)));

    vector3df hit;
    EXPECT_TRUE(t.getIntersectionWithLimitedLine(line3df(2, 3, -5, 2, 3, 5), hit));
    expectVec(hit, 2, 3, 0);
    // The segment starts at z = 1 and moves away from the triangle's plane, so the limited test
    // rejects a point that the endless line would hit.
    EXPECT_FALSE(t.getIntersectionWithLimitedLine(line3df(2, 3, 1, 2, 3, 5), hit));
    EXPECT_FALSE(t.getIntersectionWithLine(vector3df(8, 8, -1), vector3df(0, 0, 1), hit));
    // The normal is the plain cross product of two edges, (10, 0, 0) x (0, 10, 0), and is not
    // normalised. Its length of 100 is twice the triangle's area.
    expectVec(t.getNormal(), 0, 0, 100);
}

TEST(MathPlane3d, LinesAndClassification)
{
    const plane3df p(vector3df(0, 2, 0), vector3df(0, 1, 0));
    // D is the negated dot product of point and normal, so a point on the plane satisfies Normal .
    // p + D = 0; here 2 - 2 = 0.
    EXPECT_FLOAT_EQ(p.D, -2.0f);
    vector3df out;
    EXPECT_TRUE(p.getIntersectionWithLine(vector3df(1, 0, 1), vector3df(0, 4, 0), out));
    expectVec(out, 1, 2, 1);
    EXPECT_FALSE(p.getIntersectionWithLine(vector3df(1, 0, 1), vector3df(1, 0, 0), out));
    // The segment climbs from y = 0 to y = 1 and stops short of the plane at y = 2, although its
    // direction is not parallel to it.
    EXPECT_FALSE(p.getIntersectionWithLimitedLine(vector3df(1, 0, 1), vector3df(1, 1, 1), out));
    EXPECT_EQ(p.classifyPointRelation(vector3df(0, 3, 0)), ISREL3D_FRONT);
    EXPECT_EQ(p.classifyPointRelation(vector3df(0, 1, 0)), ISREL3D_BACK);
    EXPECT_EQ(p.classifyPointRelation(vector3df(7, 2, 7)), ISREL3D_PLANAR);
    expectVec(p.getMemberPoint(), 0, 2, 0);

    const plane3df three(vector3df(0, 0, 0), vector3df(1, 0, 0), vector3df(0, 1, 0));
    // The order of the three points decides the side: (1, 0, 0) x (0, 1, 0) points to positive z,
    // and swapping the last two would reverse it.
    expectVec(three.Normal, 0, 0, 1);
}

TEST(MathPlane3d, IntersectionOfThreePlanes)
{
    struct Case
    {
        plane3df a, b, c;
        bool found;
        vector3df point;
    } cases[] = {
        // x = 1, y = 2, z = 3 with unit normals.
        {plane3df(vector3df(1, 0, 0), -1), plane3df(vector3df(0, 1, 0), -2), plane3df(vector3df(0, 0, 1), -3),
         true, vector3df(1, 2, 3)},
        // The same planes with normals of other lengths.
        {plane3df(vector3df(2, 0, 0), -2), plane3df(vector3df(0, 3, 0), -6), plane3df(vector3df(0, 0, 0.5f), -1.5f),
         true, vector3df(1, 2, 3)},
        // Slanted planes: x + y = 3, y = 2, z = 3.
        {plane3df(vector3df(1, 1, 0), -3), plane3df(vector3df(0, 1, 0), -2), plane3df(vector3df(0, 0, 1), -3), true,
         vector3df(1, 2, 3)},
        // The first two are parallel.
        {plane3df(vector3df(1, 0, 0), -1), plane3df(vector3df(2, 0, 0), -5), plane3df(vector3df(0, 0, 1), -3),
         false, vector3df()},
        // The third is parallel to the line of the first two.
        {plane3df(vector3df(1, 0, 0), -1), plane3df(vector3df(0, 1, 0), -2), plane3df(vector3df(1, 1, 0), -3),
         false, vector3df()},
    };
    for (const Case& c : cases)
    {
        // The start value lies far from the expected points, so a call that returned true without
        // writing the result would fail. When no point is found, the content of out is not
        // checked.
        vector3df out(-9, -9, -9);
        EXPECT_EQ(c.a.getIntersectionWithPlanes(c.b, c.c, out), c.found);
        if (c.found)
            expectVec(out, c.point.X, c.point.Y, c.point.Z, 1e-5f);
    }
}

// ---- matrix ----

TEST(MathMatrix, ConstructorModes)
{
    const matrix4 general = generalMatrix();

    const matrix4 identity;
    EXPECT_TRUE(identity.getDefinitelyIdentityMatrix());
    // Indices 0, 5, 10 and 15 form the diagonal, the multiples of 5 below 16.
    for (u32 i = 0; i < 16; ++i)
        EXPECT_EQ(identity[i], (i % 5 == 0) ? 1.0f : 0.0f);

    EXPECT_FALSE(matrix4(matrix4::EM4CONST_NOTHING).getDefinitelyIdentityMatrix());
    // Without a source matrix there is nothing to copy, so this mode leaves the flag off just as
    // EM4CONST_NOTHING does, while the two transposing modes start from the identity.
    EXPECT_FALSE(matrix4(matrix4::EM4CONST_COPY).getDefinitelyIdentityMatrix());
    EXPECT_TRUE(matrix4(matrix4::EM4CONST_TRANSPOSED).getDefinitelyIdentityMatrix());
    EXPECT_TRUE(matrix4(matrix4::EM4CONST_INVERSE_TRANSPOSED).getDefinitelyIdentityMatrix());

    const matrix4 copy(general, matrix4::EM4CONST_COPY);
    EXPECT_EQ(std::memcmp(copy.M, general.M, sizeof(copy.M)), 0);
    EXPECT_FALSE(copy.getDefinitelyIdentityMatrix());
    EXPECT_TRUE(matrix4(identity, matrix4::EM4CONST_COPY).getDefinitelyIdentityMatrix());
    EXPECT_TRUE(matrix4(general, matrix4::EM4CONST_IDENTITY).getDefinitelyIdentityMatrix());
    EXPECT_FALSE(matrix4(general, matrix4::EM4CONST_NOTHING).getDefinitelyIdentityMatrix());

    const matrix4 t(general, matrix4::EM4CONST_TRANSPOSED);
    for (u32 i = 0; i < 4; ++i)
        for (u32 j = 0; j < 4; ++j)
            EXPECT_EQ(t[4 * i + j], general[4 * j + i]);
    EXPECT_TRUE(matrix4(identity, matrix4::EM4CONST_TRANSPOSED).getDefinitelyIdentityMatrix());

    const matrix4 inv(general, matrix4::EM4CONST_INVERSE);
    expectMatrixNear(general * inv, matrix4(), 1e-5f);
    const matrix4 invT(general, matrix4::EM4CONST_INVERSE_TRANSPOSED);
    // Zero tolerance: the combined mode must give exactly the transposed elements of the inverse,
    // not a separately rounded result.
    expectMatrixNear(invT, inv.getTransposed(), 0);

    matrix4 singular(matrix4::EM4CONST_NOTHING);
    singular = 1.0f;
    // When the source has no inverse, the constructor leaves sixteen zeros and no flag. It has no
    // return value to report the failure, so a caller who needs to know must use getInverse.
    const matrix4 noInverse(singular, matrix4::EM4CONST_INVERSE);
    EXPECT_FALSE(noInverse.getDefinitelyIdentityMatrix());
    for (u32 i = 0; i < 16; ++i)
        EXPECT_EQ(noInverse[i], 0.0f);
}

TEST(MathMatrix, ElementWritesClearTheFlag)
{
    matrix4 a;
    // The value written equals the one already there, yet the flag goes. The writable operator
    // hands out a reference and cannot know what will be stored through it.
    a[0] = 1.0f;
    EXPECT_FALSE(a.getDefinitelyIdentityMatrix());
    matrix4 b;
    b(3, 0) = 1.0f;
    EXPECT_FALSE(b.getDefinitelyIdentityMatrix());
    // Row 3, column 0 is element 12, so an element is stored at row * 4 + column.
    EXPECT_EQ(b[12], 1.0f);
    matrix4 c;
    // Asking for the writable pointer is enough to clear the flag, even if nothing is written
    // through it.
    c.pointer();
    EXPECT_FALSE(c.getDefinitelyIdentityMatrix());
    matrix4 d;
    d.setTranslation(vector3df(0, 0, 0));
    EXPECT_FALSE(d.getDefinitelyIdentityMatrix());
    // Equal elements do not bring the flag back, though isIdentity still sees them.
    EXPECT_TRUE(d.isIdentity());
    d.makeIdentity();
    EXPECT_TRUE(d.getDefinitelyIdentityMatrix());

    // Reads through a constant matrix keep it.
    const matrix4 e;
    EXPECT_EQ(e(0, 0), 1.0f);
    EXPECT_EQ(e.pointer()[5], 1.0f);
    EXPECT_TRUE(e.getDefinitelyIdentityMatrix());
}

TEST(MathMatrix, ProductOrderAndFormula)
{
    matrix4 translate;
    translate.setTranslation(vector3df(10, 0, 0));
    matrix4 scale;
    scale.setScale(vector3df(2, 2, 2));

    // translate * scale scales first, then translates.
    vector3df p(1, 1, 1);
    (translate * scale).transformVect(p);
    // (1, 1, 1) is scaled to (2, 2, 2), then moved to x = 12. In the opposite order it is moved to
    // x = 11 first and then doubled to 22.
    expectVec(p, 12, 2, 2);
    p.set(1, 1, 1);
    (scale * translate).transformVect(p);
    expectVec(p, 22, 2, 2);

    // Element formula on arbitrary values, against a direct evaluation.
    f32 ea[16], eb[16];
    for (u32 i = 0; i < 16; ++i)
    {
        // The inputs are small multiples of 0.5, so products and sums are exact in f32 and the
        // comparison does not depend on rounding.
        ea[i] = (f32)(i + 1) * 0.5f - 3.0f;
        eb[i] = (f32)((i * 7) % 11) - 4.0f;
    }
    const matrix4 a = fromElements(ea), b = fromElements(eb);
    const matrix4 r = a * b;
    EXPECT_FALSE(r.getDefinitelyIdentityMatrix());
    for (u32 i = 0; i < 4; ++i)
        for (u32 j = 0; j < 4; ++j)
        {
            // Group i of b weights the four groups of a, which is why the right operand acts on a
            // vector first.
            const f32 expected =
                ea[j] * eb[4 * i] + ea[4 + j] * eb[4 * i + 1] + ea[8 + j] * eb[4 * i + 2] + ea[12 + j] * eb[4 * i + 3];
            EXPECT_FLOAT_EQ(r[4 * i + j], expected);
        }
    matrix4 c = a;
    c *= b;
    EXPECT_EQ(std::memcmp(c.M, r.M, sizeof(r.M)), 0);
    matrix4 d(matrix4::EM4CONST_NOTHING);
    d.setbyproduct(a, b);
    EXPECT_EQ(std::memcmp(d.M, r.M, sizeof(r.M)), 0);
    matrix4 self = a;
    // The target is also the left operand. Elements stored early would be read again by later
    // sums, so the product has to work from a copy of the old values.
    self.setbyproduct(self, b); // aliasing the left operand
    EXPECT_EQ(std::memcmp(self.M, r.M, sizeof(r.M)), 0);
}

TEST(MathMatrix, FlaggedIdentityShortcutsInProducts)
{
    const matrix4 identity;
    const matrix4 general = generalMatrix();

    // A flagged identity is trusted without looking at its elements: a matrix
    // whose elements are not the identity's but which carries the flag shows it.
    matrix4 lying;
    lying.M[0] = 5.0f; // direct element write, flag kept on purpose

    matrix4 r = lying * general;
    EXPECT_EQ(std::memcmp(r.M, general.M, sizeof(r.M)), 0);
    EXPECT_FALSE(r.getDefinitelyIdentityMatrix());
    r = general * lying;
    EXPECT_EQ(std::memcmp(r.M, general.M, sizeof(r.M)), 0);

    // *= with a flagged identity on the right: nothing changes, flag included.
    matrix4 g = general;
    g *= lying;
    EXPECT_EQ(std::memcmp(g.M, general.M, sizeof(g.M)), 0);
    EXPECT_FALSE(g.getDefinitelyIdentityMatrix());
    matrix4 i2 = identity;
    i2 *= identity;
    EXPECT_TRUE(i2.getDefinitelyIdentityMatrix());

    // *= with a flagged identity on the left: becomes a copy of the right, flag included.
    matrix4 left = lying;
    left *= general;
    EXPECT_EQ(std::memcmp(left.M, general.M, sizeof(left.M)), 0);
    EXPECT_FALSE(left.getDefinitelyIdentityMatrix());
    matrix4 left2 = lying;
    // Both sides are flagged here, and the right one decides. If the left flag were acted on
    // first, M[0] would be overwritten with 1.
    left2 *= identity;
    EXPECT_EQ(left2.M[0], 5.0f); // right flagged: left unchanged
    EXPECT_TRUE(left2.getDefinitelyIdentityMatrix());

    // An unflagged matrix equal to the identity is multiplied out.
    matrix4 plain(matrix4::EM4CONST_NOTHING);
    const f32 e[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    plain.setM(e);
    // The shortcut looks at the flag and does not compare elements, so the product is computed and
    // its result stays unflagged although it equals the identity.
    r = plain * plain;
    EXPECT_FALSE(r.getDefinitelyIdentityMatrix());
    EXPECT_TRUE(r.isIdentity());
}

TEST(MathMatrix, InverseShortcutsAndFailures)
{
    // Flagged identity: out becomes a copy with the flag.
    matrix4 lying;
    lying.M[3] = 7.0f;
    matrix4 out(matrix4::EM4CONST_NOTHING);
    EXPECT_TRUE(lying.getInverse(out));
    EXPECT_TRUE(out.getDefinitelyIdentityMatrix());
    // The odd element comes through unchanged, which shows that the elements were copied and no
    // inversion was computed.
    EXPECT_EQ(out.M[3], 7.0f);

    // Determinant 0.0000009 is too small: false and out untouched.
    matrix4 small;
    small[0] = 0.0000009f;
    matrix4 keep = generalMatrix();
    const matrix4 before = keep;
    EXPECT_FALSE(small.getInverse(keep));
    EXPECT_EQ(std::memcmp(keep.M, before.M, sizeof(keep.M)), 0);
    // A failed in-place inversion must leave the matrix as it was, so the caller can go on using
    // the old values after false.
    EXPECT_FALSE(small.makeInverse());
    EXPECT_EQ(small[0], 0.0000009f);

    // Just above the limit an inverse exists.
    matrix4 enough;
    enough[0] = 0.000002f;
    EXPECT_TRUE(enough.getInverse(out));
    // 1 / 0.000002 = 500000. With the case above, this places the determinant limit between
    // 0.0000009 and 0.000002.
    EXPECT_NEAR(out[0], 500000.0f, 0.5f);

    // A general matrix: the product with its inverse is the identity, flag cleared.
    const matrix4 g = generalMatrix();
    matrix4 inv;
    EXPECT_TRUE(g.getInverse(inv));
    EXPECT_FALSE(inv.getDefinitelyIdentityMatrix());
    expectMatrixNear(g * inv, matrix4(), 1e-5f);
    expectMatrixNear(inv * g, matrix4(), 1e-5f);

    // A full projective matrix too.
    const f32 e[16] = {2, 0, 1, 0.5f, 0, 3, 0, 1, 1, 0, 4, 0, 0.5f, 1, 0, 5};
    const matrix4 p = fromElements(e);
    matrix4 pinv = p;
    EXPECT_TRUE(pinv.makeInverse());
    expectMatrixNear(p * pinv, matrix4(), 1e-5f);

    // The primitive inverse of a rigid motion matches the general one.
    matrix4 rigid;
    rigid.setRotationDegrees(vector3df(10, 20, 30));
    rigid.setTranslation(vector3df(1, 2, 3));
    matrix4 a, b;
    rigid.getInverse(a);
    // The rigid matrix has rotation and translation but no scale, which is the case in which the
    // primitive form has to agree with the full one.
    rigid.getInversePrimitive(b);
    expectMatrixNear(a, b, 1e-5f);
}

TEST(MathMatrix, RotationDegreesAndRadians)
{
    matrix4 m;
    m.setTranslation(vector3df(7, 8, 9));
    m.setRotationDegrees(vector3df(0, 0, 90));
    EXPECT_NEAR(m[1], 1.0f, kTight);
    EXPECT_NEAR(m[4], -1.0f, kTight);
    EXPECT_NEAR(m[0], 0.0f, kTight);
    EXPECT_NEAR(m[5], 0.0f, kTight);
    // Setting the rotation must leave the translation set before it in place, so the two can be
    // set in either order.
    EXPECT_EQ(m[12], 7.0f);
    EXPECT_EQ(m[13], 8.0f);
    EXPECT_EQ(m[14], 9.0f);
    EXPECT_EQ(m[15], 1.0f);
    EXPECT_FALSE(m.getDefinitelyIdentityMatrix());

    // The x axis maps to y.
    vector3df v(1, 0, 0);
    m.rotateVect(v);
    expectVec(v, 0, 1, 0);
    // The inverse rotation brings y back to x. Neither call applies the translation of (7, 8, 9),
    // or the vectors would be shifted.
    m.inverseRotateVect(v);
    expectVec(v, 1, 0, 0);

    // Elements from the formulas for general angles (double-precision trigonometry).
    const f64 rx = 0.3, ry = -1.1, rz = 2.0;
    matrix4 r;
    r.setRotationRadians(vector3df((f32)rx, (f32)ry, (f32)rz));
    // The angle is passed as f32, so the expected value has to start from the same rounded angle.
    // Using rx directly could change the last bits and break the exact comparisons below.
    const f64 cr = std::cos((f64)(f32)rx), sr = std::sin((f64)(f32)rx);
    const f64 cp = std::cos((f64)(f32)ry), sp = std::sin((f64)(f32)ry);
    const f64 cy = std::cos((f64)(f32)rz), sy = std::sin((f64)(f32)rz);
    EXPECT_EQ(r[0], (f32)(cp * cy));
    EXPECT_EQ(r[2], (f32)(-sp));
    EXPECT_EQ(r[6], (f32)(sr * cp));
    // This element sums two products, so a tiny tolerance allows for rounding, while the elements
    // that are a single term are compared exactly.
    EXPECT_NEAR(r[9], (f32)(cr * sp * sy - sr * cy), 1e-7f);

    // Degrees go through the engine's degree constant.
    matrix4 deg;
    deg.setRotationDegrees(vector3df(10, 20, 30));
    matrix4 rad;
    rad.setRotationRadians(vector3df(10 * 0.017453292f, 20 * 0.017453292f, 30 * 0.017453292f));
    // Bitwise equality ties the degree version to this very f32 constant; a more precise value of
    // pi / 180 could change the last bits.
    EXPECT_EQ(std::memcmp(deg.M, rad.M, sizeof(deg.M)), 0);

    // Back to angles.
    expectVec(deg.getRotationDegrees(), 10, 20, 30, 1e-3f);

    matrix4 inverse;
    inverse.setInverseRotationDegrees(vector3df(10, 20, 30));
    // A pure rotation is inverted by its transpose, so the inverse setter can be checked without a
    // general inversion.
    expectMatrixNear(inverse, deg.getTransposed(), 1e-6f);
}

TEST(MathMatrix, PostScaleAndScale)
{
    matrix4 id;
    id.postScale(vector3df(2, 3, 4));
    // Scaling a flagged identity has to drop the flag, otherwise later products would skip this
    // matrix and lose the scale.
    EXPECT_FALSE(id.getDefinitelyIdentityMatrix());
    const f32 expected[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1};
    for (u32 i = 0; i < 16; ++i)
        EXPECT_EQ(id[i], expected[i]);

    matrix4 m;
    m.setRotationDegrees(vector3df(0, 0, 90));
    m.setTranslation(vector3df(5, 6, 7));
    m.postScale(vector3df(2, 3, 4));
    // Elements 0 to 2 take the x scale, 4 to 6 the y scale and 8 to 10 the z scale: 1 * 2 = 2, -1
    // * 3 = -3 and 1 * 4 = 4.
    EXPECT_NEAR(m[1], 2.0f, kTight);
    EXPECT_NEAR(m[4], -3.0f, kTight);
    EXPECT_NEAR(m[10], 4.0f, kTight);
    EXPECT_EQ(m[12], 5.0f);
    EXPECT_EQ(m[13], 6.0f);
    EXPECT_EQ(m[14], 7.0f);
    // The quarter turn leaves 0 on two of the diagonal elements, so the scale has to come from the
    // length of each group, not from the diagonal.
    expectVec(m.getScale(), 2, 3, 4);
}

TEST(MathMatrix, TransformsOfPointsPlanesAndBoxes)
{
    const matrix4 g = generalMatrix();
    const vector3df p(1, -2, 3);
    vector3df q;
    g.transformVect(q, p);
    expectVec(q, p.X * g[0] + p.Y * g[4] + p.Z * g[8] + g[12], p.X * g[1] + p.Y * g[5] + p.Z * g[9] + g[13],
              p.X * g[2] + p.Y * g[6] + p.Z * g[10] + g[14]);
    f32 h[4];
    g.transformVect(h, p);
    EXPECT_FLOAT_EQ(h[3], 1.0f);

    // A plane's points stay on the mapped plane.
    plane3df plane(vector3df(1, 2, 3), vector3df(1, 1, 0).normalize());
    plane3df mapped;
    // Because the matrix scales the axes unequally, turning the normal like an ordinary direction
    // would tilt it off the mapped plane, and the distances below would not be 0.
    g.transformPlane(plane, mapped);
    for (const vector3df& member : {vector3df(1, 2, 3), vector3df(1, 2, 10), vector3df(3, 0, -4)})
    {
        ASSERT_EQ(plane.classifyPointRelation(member), ISREL3D_PLANAR);
        vector3df image;
        g.transformVect(image, member);
        EXPECT_NEAR(mapped.getDistanceTo(image), 0.0f, 1e-4f);
    }

    aabbox3df box(-1, -1, -1, 1, 1, 1);
    matrix4 turn;
    turn.setRotationDegrees(vector3df(0, 0, 45));
    turn.transformBoxEx(box);
    // transformBoxEx fits a new axis-aligned box around the turned corners. At 45 degrees a corner
    // at distance sqrt(2) lands on the axis, so x and y grow from 1 to sqrt(2) while z stays 1.
    EXPECT_NEAR(box.MaxEdge.X, std::sqrt(2.0f), 1e-5f);
    EXPECT_NEAR(box.MinEdge.Y, -std::sqrt(2.0f), 1e-5f);
    EXPECT_NEAR(box.MaxEdge.Z, 1.0f, 1e-6f);

    aabbox3df flipped(1, 2, 3, 4, 5, 6);
    matrix4 mirror;
    mirror.setScale(vector3df(-1, 1, 1));
    mirror.transformBox(flipped);
    // Mirroring turns x = 1 to 4 into -1 to -4, so the edges must be reordered for the minimum to
    // stay below the maximum.
    EXPECT_EQ(flipped, aabbox3df(-4, 2, 3, -1, 5, 6));
}

TEST(MathMatrix, ProjectionAndLookAt)
{
    matrix4 view;
    view.buildCameraLookAtMatrixLH(vector3df(0, 0, -10), vector3df(0, 0, 0), vector3df(0, 1, 0));
    vector3df p(0, 0, 0);
    view.transformVect(p);
    // The camera stands at z = -10 and looks along positive z, so the world origin lies 10 units
    // ahead of it in view space.
    expectVec(p, 0, 0, 10);

    matrix4 proj;
    proj.buildProjectionMatrixPerspectiveFovLH(PI / 2, 1.0f, 1.0f, 100.0f);
    f32 clip[4];
    proj.transformVect(clip, vector3df(0, 0, 1.0f));
    // Depth is meaningful after division by the fourth component: the near plane at 1 maps to 0
    // and the far plane at 100 maps to 1.
    EXPECT_NEAR(clip[2] / clip[3], 0.0f, 1e-6f);
    proj.transformVect(clip, vector3df(0, 0, 100.0f));
    EXPECT_NEAR(clip[2] / clip[3], 1.0f, 1e-6f);
}

// ---- quaternion ----

TEST(MathQuaternion, FromEulerAngles)
{
    for (f32 z : {0.0f, 0.5f, 1.5707964f, -2.5f, 3.0f})
    {
        const quaternion q(0, 0, z);
        // A turn about one axis is stored with half its angle. The list includes negative and
        // large angles, so the signs of both terms are covered.
        expectQuat(q, 0, 0, std::sin(z / 2), std::cos(z / 2));
    }

    // Round trip through toEuler for angles away from the poles.
    const vector3df angles(0.4f, -0.7f, 2.2f);
    vector3df back;
    quaternion(angles).toEuler(back);
    expectVec(back, angles.X, angles.Y, angles.Z, 1e-5f);
}

TEST(MathQuaternion, MatrixIsTheTransposeOfTheEulerRotationMatrix)
{
    const vector3df angles(0.4f, -0.7f, 2.2f);
    matrix4 m;
    m.setRotationRadians(angles);
    const matrix4 fromQuat = quaternion(angles).getMatrix();
    EXPECT_FALSE(fromQuat.getDefinitelyIdentityMatrix());
    expectMatrixNear(fromQuat, m.getTransposed(), 2e-6f);

    // And the matrix turns back into the quaternion.
    const quaternion q(angles);
    quaternion r(fromQuat);
    // q and -q describe the same rotation, and the conversion from a matrix may return either, so
    // both signs are accepted.
    EXPECT_TRUE(r.equals(q, 1e-6f) || r.equals(q * -1.0f, 1e-6f));

    // Elements from the formulas.
    const quaternion u(0.1f, 0.2f, 0.3f, 0.9f);
    const matrix4 mu = u.getMatrix();
    EXPECT_FLOAT_EQ(mu[1], 2 * 0.1f * 0.2f - 2 * 0.3f * 0.9f);
    EXPECT_FLOAT_EQ(mu[6], 2 * 0.2f * 0.3f - 2 * 0.1f * 0.9f);
    EXPECT_FLOAT_EQ(mu[8], 2 * 0.1f * 0.3f - 2 * 0.2f * 0.9f);
    EXPECT_EQ(mu[12], 0.0f);
    EXPECT_EQ(mu[15], 1.0f);
    expectMatrixNear(quaternion().getMatrix(), matrix4(), 0);
}

TEST(MathQuaternion, ProductNormalizeAndAngleAxis)
{
    const quaternion a(0.1f, 0.2f, 0.3f, 0.4f), o(0.5f, -0.6f, 0.7f, 0.8f);
    const quaternion p = a * o;
    // The order of the operands matters. X is 0.08 + 0.20 - 0.18 - 0.14 = -0.04, while o * a would
    // give 0.60, because the last two terms change sign.
    expectQuat(p, 0.8f * 0.1f + 0.5f * 0.4f + -0.6f * 0.3f - 0.7f * 0.2f,
               0.8f * 0.2f + -0.6f * 0.4f + 0.7f * 0.1f - 0.5f * 0.3f,
               0.8f * 0.3f + 0.7f * 0.4f + 0.5f * 0.2f - -0.6f * 0.1f,
               0.8f * 0.4f - 0.5f * 0.1f - -0.6f * 0.2f - 0.7f * 0.3f);

    quaternion n(0, 0, 3, 4);
    n.normalize();
    expectQuat(n, 0, 0, 0.6f, 0.8f);
    quaternion unit(1, 0, 0, 0);
    unit.normalize();
    expectQuat(unit, 1, 0, 0, 0, 0);

    // The axis is used as given.
    quaternion aa;
    aa.fromAngleAxis(PI / 2, vector3df(0, 2, 0));
    // The axis has length 2, so Y is 2 * sin(45 degrees), about 1.414, and the result is not a
    // unit quaternion. A caller who needs a pure rotation has to pass a unit axis.
    expectQuat(aa, 0, 2 * std::sin(PI / 4), 0, std::cos(PI / 4));

    quaternion z90;
    z90.fromAngleAxis(PI / 2, vector3df(0, 0, 1));
    f32 angle;
    vector3df axis;
    z90.toAngleAxis(angle, axis);
    EXPECT_NEAR(angle, PI / 2, 1e-6f);
    expectVec(axis, 0, 0, 1);
    expectVec(z90 * vector3df(1, 0, 0), 0, 1, 0);
}

TEST(MathQuaternion, Slerp)
{
    const quaternion q = quaternion(0.3f, -0.2f, 1.1f);
    for (f32 t : {0.0f, 0.3f, 1.0f})
    {
        quaternion r;
        r.slerp(q, q, t);
        // Equal inputs make the angle between them 0, where dividing by its sine would fail, so t
        // must have no effect here.
        EXPECT_TRUE(r.equals(q, 1e-6f)) << t;

        // q and -q are the same rotation: q1 is negated and the result is -q.
        r.slerp(q, q * -1.0f, t);
        expectQuat(r, -q.X, -q.Y, -q.Z, -q.W, 1e-6f);
    }

    // Halfway between no turn and a quarter turn about z is an eighth turn.
    quaternion a, b, r;
    b.fromAngleAxis(PI / 2, vector3df(0, 0, 1));
    r.slerp(a, b, 0.5f);
    // b stores half of its quarter turn, PI / 4, and halfway to that is PI / 8.
    expectQuat(r, 0, 0, std::sin(PI / 8), std::cos(PI / 8));
    r.slerp(a, b, 0.0f);
    expectQuat(r, 0, 0, 0, 1);
    r.slerp(a, b, 1.0f);
    expectQuat(r, b.X, b.Y, b.Z, b.W);

    // Nearly equal rotations take the normalised linear blend.
    quaternion c;
    // A turn of 0.2 gives a dot product of cos(0.1), about 0.995, while the quarter turn above
    // gives about 0.707 and takes the spherical path.
    c.fromAngleAxis(0.2f, vector3df(0, 0, 1));
    r.slerp(a, c, 0.5f);
    quaternion lin = (a * 0.5f) + (c * 0.5f);
    lin.normalize();
    expectQuat(r, lin.X, lin.Y, lin.Z, lin.W, 0);
}

TEST(MathQuaternion, RotationFromTo)
{
    quaternion q;
    q.rotationFromTo(vector3df(1, 0, 0), vector3df(-1, 0, 0));
    // Opposite vectors have a zero cross product and so no unique axis; any perpendicular one will
    // do. The tiny W is the cosine of an f32 PI / 2, which is not exactly 0, and the zero
    // tolerance pins both choices.
    expectQuat(q, 0, 0, 1, -4.371139e-08f, 0);

    q.rotationFromTo(vector3df(0, 2, 0), vector3df(0, -3, 0));
    expectQuat(q, 0, 0, -1, -4.371139e-08f, 0); // (0, 2, 0) x (1, 0, 0) normalised

    q.rotationFromTo(vector3df(0, 0, 5), vector3df(0, 0, 1));
    // The lengths 5 and 1 must not matter: after normalising, the vectors are equal and the result
    // is exactly the identity.
    expectQuat(q, 0, 0, 0, 1, 0);

    q.rotationFromTo(vector3df(2, 0, 0), vector3df(0, 3, 0));
    expectQuat(q, 0, 0, std::sin(PI / 4), std::cos(PI / 4));
    expectVec(q * vector3df(1, 0, 0), 0, 1, 0);

    // A zero vector stays zero: d = 0 takes the general path.
    q.rotationFromTo(vector3df(0, 0, 0), vector3df(1, 0, 0));
    // W is the same as for a right angle, about 0.707, but the zero cross product leaves X, Y and
    // Z at 0, so the result is not of unit length.
    expectQuat(q, 0, 0, 0, std::sqrt(2.0f) * 0.5f);
}

} // namespace
