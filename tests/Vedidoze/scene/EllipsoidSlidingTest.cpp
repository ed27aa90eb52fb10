#include "scene/CSceneCollisionManager.h"
#include "scene/ITriangleSelector.h"
#include "support/FakeVideoDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace duz;
using namespace duz::scene;

namespace
{

// Hands out its triangles, moved by the transform, for every query; counts
// the box queries and keeps the last box.
class SlidingTriangleList : public ITriangleSelector
{
public:
    explicit SlidingTriangleList(std::vector<core::triangle3df> triangles) : Triangles(std::move(triangles)) {}

    s32 getTriangleCount() const override { return static_cast<s32>(Triangles.size()); }
    void getTriangles(core::triangle3df* out, s32 arraySize, s32& count, const core::matrix4* transform) const override
    {
        count = 0;
        for (const core::triangle3df& t : Triangles)
        {
            if (count >= arraySize)
                break;
            core::triangle3df moved = t;
            if (transform)
            {
                transform->transformVect(moved.pointA);
                transform->transformVect(moved.pointB);
                transform->transformVect(moved.pointC);
            }
            out[count++] = moved;
        }
    }
    void getTriangles(core::triangle3df* out, s32 arraySize, s32& count, const core::aabbox3d<f32>& box,
                      const core::matrix4* transform) const override
    {
        ++BoxQueries;
        LastBox = box;
        // Only triangles whose box meets the query box: a selector may
        // answer fewer than all.
        count = 0;
        for (const core::triangle3df& t : Triangles)
        {
            if (count >= arraySize)
                break;
            core::aabbox3df own(t.pointA);
            own.addInternalPoint(t.pointB);
            own.addInternalPoint(t.pointC);
            if (!box.intersectsWithBox(own))
                continue;
            core::triangle3df moved = t;
            if (transform)
            {
                transform->transformVect(moved.pointA);
                transform->transformVect(moved.pointB);
                transform->transformVect(moved.pointC);
            }
            out[count++] = moved;
        }
    }
    void getTriangles(core::triangle3df* out, s32 arraySize, s32& count, const core::line3d<f32>&,
                      const core::matrix4* transform) const override
    {
        getTriangles(out, arraySize, count, transform);
    }

    std::vector<core::triangle3df> Triangles;
    mutable int BoxQueries = 0;
    mutable core::aabbox3df LastBox;
};

// Large triangles (each half of a square twice as wide as the area used)
// facing the given side (the front, for the sliding, is
// where (C - A) × (B - A) points).
core::triangle3df slideFloor(f32 y)
{
    return core::triangle3df(core::vector3df(-100, y, -100), core::vector3df(300, y, -100),
                             core::vector3df(-100, y, 300));
}
core::triangle3df slideWallFacingMinusX(f32 x)
{
    return core::triangle3df(core::vector3df(x, -100, -100), core::vector3df(x, 300, -100),
                             core::vector3df(x, -100, 300));
}
core::triangle3df slideWallFacingMinusZ(f32 z)
{
    return core::triangle3df(core::vector3df(-100, -100, z), core::vector3df(300, -100, z),
                             core::vector3df(-100, 300, z));
}

class EllipsoidSlidingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Driver = new testsupport::FakeVideoDriver();
        Collision = new CSceneCollisionManager(nullptr, Driver);
    }
    void TearDown() override
    {
        delete Collision;
        Driver->drop();
    }
    testsupport::FakeVideoDriver* Driver = nullptr;
    CSceneCollisionManager* Collision = nullptr;
};

} // namespace

TEST_F(EllipsoidSlidingTest, SlidesAlongWhatItMeets)
{
    const f32 back = 0.0005f / std::sqrt(2.0f);
    struct Case
    {
        const char* what;
        std::vector<core::triangle3df> triangles;
        core::vector3df position, radius, movement, gravity;
        core::vector3df end;
        f32 tolerance;
        bool falling;
        int hit; // index of the triangle reported, -1 for none
    };
    const Case cases[] = {
        {"resting on a floor", {slideFloor(0)}, {0, 2, 0}, {1, 1, 1}, {0, 0, 0}, {0, -5, 0}, {0, 1.0005f, 0}, 1e-5f,
         false, 0},
        {"a flat ellipsoid on a floor", {slideFloor(0)}, {0, 2, 0}, {2, 0.5f, 3}, {0, 0, 0}, {0, -5, 0},
         {0, 1.0005f * 0.5f, 0}, 1e-5f, false, 0},
        {"no floor", {}, {1, 2, 3}, {1, 1, 1}, {0.5f, 0, 0}, {0, -5, 0}, {1.5f, -3, 3}, 1e-5f, true, -1},
        {"a wall at 45 degrees", {slideWallFacingMinusX(5)}, {0, 0, 0}, {1, 1, 1}, {10, 0, 10}, {0, 0, 0},
         {4 - back, 0, 10}, 1e-4f, false, 0},
        // In ellipsoid space the wall is at 2.5 and the movement (5, 0, 10).
        {"a wall met by a wide ellipsoid", {slideWallFacingMinusX(5)}, {0, 0, 0}, {2, 1, 1}, {10, 0, 10}, {0, 0, 0},
         {2 * (1.5f - 0.0005f / std::sqrt(5.0f)), 0, 10}, 1e-4f, false, 0},
        {"a corner of two walls", {slideWallFacingMinusX(5), slideWallFacingMinusZ(5)}, {0, 0, 0}, {1, 1, 1},
         {10, 0, 10}, {0, 0, 0}, {4, 0, 4}, 2e-3f, false, -1},
        {"the back of a one-sided wall", {core::triangle3df(core::vector3df(5, -100, -100),
                                                            core::vector3df(5, -100, 100),
                                                            core::vector3df(5, 100, -100))},
         {0, 0, 0}, {1, 1, 1}, {10, 0, 0}, {0, 0, 0}, {10, 0, 0}, 1e-5f, false, -1},
        {"embedded, moving along the wall", {slideWallFacingMinusX(5)}, {4.5f, 0, 0}, {1, 1, 1}, {0, 0, 3},
         {0, 0, 0}, {4.5f, 0, 3}, 1e-5f, false, -1},
        {"standing still", {slideWallFacingMinusX(5)}, {1, 2, 3}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, {1, 2, 3}, 0.0f,
         false, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SlidingTriangleList selector(c.triangles);
        core::triangle3df hit(core::vector3df(7, 7, 7), core::vector3df(7, 7, 7), core::vector3df(7, 7, 7));
        const core::triangle3df untouched = hit;
        bool falling = !c.falling;
        const core::vector3df end =
            Collision->getCollisionResultPosition(&selector, c.position, c.radius, c.movement, hit, falling, 0.0005f,
                                                  c.gravity);
        EXPECT_NEAR(c.end.X, end.X, c.tolerance);
        EXPECT_NEAR(c.end.Y, end.Y, c.tolerance);
        EXPECT_NEAR(c.end.Z, end.Z, c.tolerance);
        EXPECT_EQ(c.falling, falling);
        if (c.hit >= 0)
        {
            // Back from ellipsoid space, within rounding.
            EXPECT_TRUE(c.triangles[c.hit].pointA.equals(hit.pointA, 1e-3f) &&
                        c.triangles[c.hit].pointB.equals(hit.pointB, 1e-3f) &&
                        c.triangles[c.hit].pointC.equals(hit.pointC, 1e-3f));
        }
        else if (c.triangles.empty())
        {
            EXPECT_EQ(untouched, hit);
        }
    }
}

TEST_F(EllipsoidSlidingTest, EdgesAndCornersAreMetByTheSweep)
{
    // A wall piece at x = 5 whose lowest edge (or corner) lies at y = 0.6,
    // above the path of a unit sphere moving along +x at y = 0: the face is
    // never reached, the edge is met when the centre is at x = 4.2 (the edge
    // 0.8 ahead and 0.6 up), and the sphere slides down under it.
    const core::triangle3df edge(core::vector3df(5, 0.6f, -50), core::vector3df(5, 50, -50),
                                 core::vector3df(5, 0.6f, 50));
    const core::triangle3df corner(core::vector3df(5, 0.6f, 0), core::vector3df(5, 50, -50),
                                   core::vector3df(5, 50, 50));
    for (const core::triangle3df& t : {edge, corner})
    {
        SlidingTriangleList selector({t});
        core::triangle3df hit;
        bool falling = true;
        const core::vector3df end = Collision->getCollisionResultPosition(
            &selector, core::vector3df(0, 0, 0), core::vector3df(1, 1, 1), core::vector3df(10, 0, 0), hit, falling);
        EXPECT_EQ(t, hit);
        EXPECT_FALSE(falling);
        // The slide plane's normal is (-0.8, -0.6, 0): of the 5.8 units
        // left, the part along the plane carries the sphere on and down.
        EXPECT_NEAR(4.2f + 5.8f * 0.36f, end.X, 2e-2f);
        EXPECT_NEAR(-5.8f * 0.48f, end.Y, 2e-2f);
        EXPECT_NEAR(0.0f, end.Z, 1e-4f);
    }
}

TEST_F(EllipsoidSlidingTest, NeitherZeroRadiiNorLongSlidesMisbehave)
{
    SlidingTriangleList selector({slideFloor(0)});
    core::triangle3df hit(core::vector3df(1, 2, 3), core::vector3df(1, 2, 3), core::vector3df(1, 2, 3));
    bool falling = true;
    EXPECT_EQ(core::vector3df(0, 5, 0),
              Collision->getCollisionResultPosition(&selector, core::vector3df(0, 5, 0), core::vector3df(1, 0, 1),
                                                    core::vector3df(0, -10, 0), hit, falling, 0.0005f,
                                                    core::vector3df(0, -1, 0)));
    EXPECT_TRUE(falling);
    EXPECT_EQ(core::vector3df(1, 2, 3), hit.pointA);
    EXPECT_EQ(core::vector3df(0, 5, 0),
              Collision->getCollisionResultPosition(nullptr, core::vector3df(0, 5, 0), core::vector3df(1, 1, 1),
                                                    core::vector3df(0, -10, 0), hit, falling));

    // A narrow wedge ahead: two walls 10 degrees either side of the
    // movement meet at x = 20. Every slide meets the other wall; after six
    // steps the sphere stops, still in front of both.
    const f32 s = std::sin(0.1745f), c = std::cos(0.1745f);
    // Walls through (20, y, 0) with inward normals (-s, 0, ±c)... built from
    // their directions.
    const core::vector3df apex(20, 0, 0);
    const core::vector3df left(-c, 0, s), right(-c, 0, -s);
    const core::vector3df up(0, 100, 0);
    SlidingTriangleList wedge({core::triangle3df(apex - up, apex + left * 100 - up, apex + up),
                               core::triangle3df(apex - up, apex + up, apex + right * 100 - up)});
    // Orient each so that it faces the sphere's start.
    for (core::triangle3df& t : wedge.Triangles)
    {
        const core::vector3df n = (t.pointC - t.pointA).crossProduct(t.pointB - t.pointA);
        if (n.dotProduct(core::vector3df(0, 0, 0) - t.pointA) < 0)
            std::swap(t.pointB, t.pointC);
    }
    const core::vector3df end = Collision->getCollisionResultPosition(
        &wedge, core::vector3df(0, 0, 0.3f), core::vector3df(1, 1, 1), core::vector3df(40, 0, 0), hit, falling);
    EXPECT_LT(end.X, 20.0f - 1.0f / s + 0.01f) << "short of where the wedge is as narrow as the sphere";
    EXPECT_GT(end.X, 5.0f);
    for (const core::triangle3df& t : wedge.Triangles)
    {
        core::vector3df n = (t.pointC - t.pointA).crossProduct(t.pointB - t.pointA);
        n.normalize();
        EXPECT_GE(n.dotProduct(end - t.pointA), 0.999f) << "in front of each wall";
    }
}

TEST_F(EllipsoidSlidingTest, TrianglesAreFetchedForEveryPlaceASlideCanReach)
{
    // Moving (10, 0, 0) into a wall slanted at 45 degrees (z = x - 5,
    // facing back and to +z) turns the movement toward +z, out of the box
    // of the unslid movement (z within ±1), toward a wall at z = 2.5 that
    // stops the sphere at z = 1.5.
    SlidingTriangleList selector(
        {core::triangle3df(core::vector3df(-5, -100, -10), core::vector3df(-5, 100, -10),
                           core::vector3df(25, -100, 20)),
         slideWallFacingMinusZ(2.5f)});
    core::triangle3df hit;
    bool falling = false;
    const core::vector3df end = Collision->getCollisionResultPosition(
        &selector, core::vector3df(0, 0, 0), core::vector3df(1, 1, 1), core::vector3df(10, 0, 0), hit, falling);
    EXPECT_LT(end.Z, 1.5f + 0.01f) << "the second wall stops the slide";
    EXPECT_GT(end.Z, 0.5f) << "the slide went along the slanted wall";
    // Start ± (|movement| + radius) on every axis.
    EXPECT_EQ(core::aabbox3df(-11, -11, -11, 11, 11, 11), selector.LastBox);
}

TEST(EllipsoidLowestRoot, BothBoundsAreExclusive)
{
    f32 r = -1.0f;
    EXPECT_TRUE(CSceneCollisionManager::getLowestRoot(1, -3, 2, 5, &r));
    EXPECT_EQ(1.0f, r);
    r = -1.0f;
    EXPECT_TRUE(CSceneCollisionManager::getLowestRoot(1, -3, 2, 1.5f, &r));
    EXPECT_EQ(1.0f, r);
    r = -1.0f;
    EXPECT_FALSE(CSceneCollisionManager::getLowestRoot(1, -3, 2, 1, &r));
    EXPECT_EQ(-1.0f, r);
    // Roots 0 and 1: 0 is not above 0.
    EXPECT_TRUE(CSceneCollisionManager::getLowestRoot(1, -1, 0, 5, &r));
    EXPECT_EQ(1.0f, r);
    EXPECT_FALSE(CSceneCollisionManager::getLowestRoot(1, 0, 1, 5, &r)) << "no real root";
}
