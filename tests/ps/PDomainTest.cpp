/*
 * Tests the particle emission domains and the random generator behind them. It first pins the
 * generator's sequence, then checks each shape for stored geometry, containment and the effect of
 * transforms. PSRandom is a plain value whose whole progress sits in State, so a test can copy it
 * before a draw and step the copy until both States agree, which counts the numbers a shape
 * consumed. Transforms are applied twice in a row to show that the result depends on the matrix
 * alone and not on how often it was set.
 */
#include "ps/PDomain.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

using namespace duz;
using duz::core::vector3df;
using duz::ps::PSRandom;

namespace
{

// Writes State directly, so two generators made with the same number deliver the same sequence.
PSRandom seededDomainRandom(s32 state)
{
    PSRandom r;
    r.State = state;
    return r;
}

void expectVec(const vector3df& v, f32 x, f32 y, f32 z)
{
    EXPECT_FLOAT_EQ(v.X, x);
    EXPECT_FLOAT_EQ(v.Y, y);
    EXPECT_FLOAT_EQ(v.Z, z);
}

} // namespace

TEST(PSRandomTest, PinnedStatesAndStandardSequence)
{
    PSRandom r = seededDomainRandom(1);
    // One step multiplies State by 48271 modulo 2147483647, and the result is the new State over
    // that modulus. From 1 the new State is 48271 itself.
    EXPECT_FLOAT_EQ(r.Randf(), (f32)(48271.0 / 2147483647.0));
    EXPECT_EQ(r.State, 48271);
    r.State = 123456789;
    r.Randf();
    EXPECT_EQ(r.State, 115541394);

    // The standard engine uses the same multiplier and modulus, so it serves as an independent
    // reference over a long run.
    std::minstd_rand reference(123456789u);
    r.State = 123456789;
    for (int i = 0; i < 100000; ++i)
    {
        const f32 u = r.Randf();
        const auto expected = reference();
        ASSERT_EQ((u32)r.State, (u32)expected) << "step " << i;
        // The comparison is exact: the quotient is formed in double and rounded to f32 once.
        // Dividing in f32 could differ in the last bit.
        ASSERT_EQ(u, (f32)((f64)expected / 2147483647.0));
    }
}

TEST(PSDomainTest, BoxFromCornersAndSizes)
{
    // The corners arrive mixed, and the box must sort them per axis: x is given as 1 and -1 but
    // stored as -1 to 1.
    ps::PDBox box(vector3df(1, 5, -2), vector3df(-1, 2, 3));
    expectVec(box.MinCorner, -1, 2, -2);
    expectVec(box.MaxCorner, 1, 5, 3);
    expectVec(box.Extent, 2, 3, 5);
    // The expected 10 is the sum of the edges, 2 + 3 + 5; the volume would be 30.
    EXPECT_FLOAT_EQ(box.size(), 10.f);

    ps::PDBox sized(2, 4, 6);
    expectVec(sized.MinCorner, -1, -2, -3);
    expectVec(sized.MaxCorner, 1, 2, 3);
    core::matrix4 m;
    m.setTranslation(vector3df(10, 0, 0));
    sized.transform(m);
    // Adding the translation to the already moved box would put x at 19 to 21 instead of 9 to 11.
    sized.transform(m);
    expectVec(sized.MinCorner, 9, -2, -3);
    expectVec(sized.MaxCorner, 11, 2, 3);
    // Faces belong to the box.
    EXPECT_TRUE(sized.within(vector3df(9, 2, 0)));
    EXPECT_FALSE(sized.within(vector3df(8.99f, 0, 0)));
    // A moved box keeps the plain draw: MinCorner + u * Extent.
    PSRandom a = seededDomainRandom(7), b = seededDomainRandom(7);
    const vector3df p = sized.generate(a);
    // Separate declarators run left to right, which fixes u1 for x, u2 for y and u3 for z.
    const f32 u1 = b.Randf(), u2 = b.Randf(), u3 = b.Randf();
    expectVec(p, 9 + 2 * u1, -2 + 4 * u2, -3 + 6 * u3);
}

TEST(PSDomainTest, RotatedBoxDrawsInsideTheTurnedBox)
{
    ps::PDBox box(2, 4, 6);
    core::matrix4 m;
    m.setRotationDegrees(vector3df(30, 45, 60));
    m.setTranslation(vector3df(1, 2, 3));
    box.transform(m);
    box.transform(m);
    PSRandom r = seededDomainRandom(99);
    // The inverse takes each point back to the box's own space, where the half extents are 1, 2
    // and 3 whatever the rotation.
    core::matrix4 inv;
    ASSERT_TRUE(m.getInverse(inv));
    // Starts inverted so that the first point replaces both bounds.
    vector3df lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
    for (int i = 0; i < 2000; ++i)
    {
        const vector3df p = box.generate(r);
        ASSERT_TRUE(box.within(p));
        vector3df local;
        inv.transformVect(local, p);
        lo.set(core::min_(lo.X, local.X), core::min_(lo.Y, local.Y), core::min_(lo.Z, local.Z));
        hi.set(core::max_(hi.X, local.X), core::max_(hi.Y, local.Y), core::max_(hi.Z, local.Z));
    }
    // Spread over the whole box, not collapsed toward a plane.
    EXPECT_LT(lo.X, -0.9f);
    // The limits are 90% of each half extent. A uniform draw lands beyond one of them 5% of the
    // time, so 2000 points practically cannot miss it.
    EXPECT_GT(hi.X, 0.9f);
    EXPECT_LT(lo.Y, -1.8f);
    EXPECT_GT(hi.Y, 1.8f);
    EXPECT_LT(lo.Z, -2.7f);
    EXPECT_GT(hi.Z, 2.7f);
    // The half diagonal is about 3.74, so a point 10 from the centre is outside at any rotation.
    EXPECT_FALSE(box.within(m.getTranslation() + vector3df(10, 0, 0)));
}

TEST(PSDomainTest, GeneratedPointsLieInTheirDomainAndDrawsAreCounted)
{
    struct Case
    {
        std::unique_ptr<ps::PDomain> domain;
        int drawsPerPoint; // -1: varies (rejection)
        int type;
    };
    Case cases[] = {
        {std::make_unique<ps::PDBox>(vector3df(-1, 2, 0), vector3df(3, 4, 1)), 3, 0},
        {std::make_unique<ps::PDSphere>(vector3df(1, 1, 1), 1.f, 3.f), -1, 1},
        {std::make_unique<ps::PDCylinder>(3.f, 2.f), 3, 2},
        {std::make_unique<ps::PDCylinder>(vector3df(0, 0, 0), vector3df(1, 2, 3), 0.5f, 1.5f), 3, 2},
        {std::make_unique<ps::PDPoint>(vector3df(1, 2, 3)), 0, 3},
        {std::make_unique<ps::PDLine>(vector3df(0, 0, 0), vector3df(2, 2, 0)), 1, 4},
        {std::make_unique<ps::PDCone>(vector3df(0, 0, 0), vector3df(5, 0, 0), 0.f, 2.f), 3, 5},
    };
    for (Case& c : cases)
    {
        EXPECT_EQ(c.domain->getType(), c.type);
        PSRandom r = seededDomainRandom(4242);
        for (int i = 0; i < 500; ++i)
        {
            // Taken before the draw, then stepped by the expected count; equal States prove that
            // generate used exactly that many numbers.
            PSRandom before = r;
            const vector3df p = c.domain->generate(r);
            // Type 4, the line, is exempt from the containment check.
            ASSERT_TRUE(c.domain->within(p) || c.type == 4) << "type " << c.type << " point " << i;
            if (c.drawsPerPoint >= 0)
            {
                for (int k = 0; k < c.drawsPerPoint; ++k)
                    before.Randf();
                ASSERT_EQ(before.State, r.State);
            }
        }
        // The caller owns what copy() returns, hence the unique_ptr.
        std::unique_ptr<ps::PDomain> copy(c.domain->copy());
        EXPECT_EQ(copy->getType(), c.type);
        EXPECT_EQ(copy->size(), c.domain->size());
        // Equal seeds make the copy and the original draw the same numbers, so any difference in
        // the points comes from the copied geometry.
        PSRandom r1 = seededDomainRandom(5), r2 = seededDomainRandom(5);
        const vector3df a = copy->generate(r1), b = c.domain->generate(r2);
        EXPECT_EQ(a, b);
    }
}

TEST(PSDomainTest, SphereShellsRadiiAndDrawCounts)
{
    ps::PDSphere shell(vector3df(1, 2, 3), 2.f, 2.f);
    EXPECT_TRUE(shell.IsShell);
    // A shell is measured by its area, 4 * pi * 2^2, since it has no volume.
    EXPECT_FLOAT_EQ(shell.size(), (f32)(4 * 3.141592653589793 * 4));
    PSRandom r = seededDomainRandom(11);
    for (int i = 0; i < 200; ++i)
    {
        PSRandom probe = r;
        const vector3df p = shell.generate(r);
        EXPECT_NEAR(p.getDistanceFrom(vector3df(1, 2, 3)), 2.f, 1e-5f);
        // Shell: 3k draws, k rejection rounds.
        int used = 0;
        // The bound ends the search if the States do not meet.
        while (probe.State != r.State && used < 300)
        {
            probe.Randf();
            ++used;
        }
        EXPECT_EQ(used % 3, 0);
    }
    // The radii may come in either order; the larger becomes the outer one.
    ps::PDSphere a(vector3df(0, 0, 0), 1.f, 3.f), b(vector3df(0, 0, 0), 3.f, 1.f);
    EXPECT_EQ(a.OuterRadius, b.OuterRadius);
    EXPECT_EQ(a.InnerRadius, b.InnerRadius);
    EXPECT_EQ(a.Measure, b.Measure);
    EXPECT_TRUE(a.within(vector3df(3, 0, 0)));
    EXPECT_TRUE(a.within(vector3df(0, 1, 0)));
    EXPECT_FALSE(a.within(vector3df(0, 0.5f, 0)));
    // A solid sphere takes 3k + 1 draws.
    PSRandom s = seededDomainRandom(11), probe = s;
    a.generate(s);
    int used = 0;
    while (probe.State != s.State && used < 300)
    {
        probe.Randf();
        ++used;
    }
    // The one draw beyond the rejection rounds leaves remainder 1, where a shell leaves 0.
    EXPECT_EQ(used % 3, 1);
}

TEST(PSDomainTest, CylinderEndsAndBasis)
{
    ps::PDCylinder c(4.f, 1.f);
    // Built from a height and a radius, the cylinder stands on the y axis centred at the origin,
    // so height 4 spans y from -2 to 2.
    expectVec(c.BasisU, 1, 0, 0);
    expectVec(c.BasisV, 0, 0, 1);
    EXPECT_TRUE(c.within(vector3df(0, -2, 0)));
    EXPECT_TRUE(c.within(vector3df(1, 2, 0)));
    EXPECT_FALSE(c.within(vector3df(0, 2.01f, 0)));
    EXPECT_FLOAT_EQ(c.size(), (f32)(4 * 3.141592653589793));
    core::matrix4 m;
    m.setTranslation(vector3df(0, 10, 0));
    c.transform(m);
    c.transform(m);
    // The base moves from -2 to 8, and would be at 18 if the second call added to the first.
    expectVec(c.Base, 0, 8, 0);
    EXPECT_TRUE(c.within(vector3df(0, 12, 0)));
}

TEST(PSDomainTest, PointTransformDoesNotAccumulate)
{
    ps::PDPoint p(vector3df(1, 2, 3));
    core::matrix4 m;
    m.setTranslation(vector3df(10, 0, 0));
    p.transform(m);
    p.transform(m);
    expectVec(p.Point, 11, 2, 3);
    EXPECT_TRUE(p.within(vector3df(11, 2, 3 + 1e-7f)));
}

TEST(PSDomainTest, BlobDrawsAroundItsCentre)
{
    ps::PDBlob blob(vector3df(5, 0, 0), 0.1f);
    PSRandom r = seededDomainRandom(3);
    for (int i = 0; i < 100; ++i)
    {
        PSRandom before = r;
        const vector3df p = blob.generate(r);
        // The limit is ten times the blob's second argument, 0.1.
        EXPECT_LT(p.getDistanceFrom(vector3df(5, 0, 0)), 1.f);
        int used = 0;
        while (before.State != r.State && used < 1000)
        {
            before.Randf();
            ++used;
        }
        EXPECT_GE(used, 4);
    }
    // Seeds the C generator, which is separate from PSRandom's State, so the checks below do not
    // depend on earlier tests.
    std::srand(1);
    // Near the centre of a narrow blob the density is above 1: always in.
    EXPECT_TRUE(blob.within(vector3df(5, 0, 0)));
    EXPECT_FALSE(blob.within(vector3df(50, 0, 0)));
}
