// Trails and their pool: points fed and aged, the ribbon's quads, colour and
// texture coordinates, the minimum distance, new strips, and a pool that
// lends only faded trails.
#include "../World/SceneUtilityFixture.h"

#include "Gameplay/Trail.h"
#include "Gameplay/TrailMgr.h"

#include "scene/IMeshSceneNode.h"
#include "video/S3DVertex.h"

#include <gtest/gtest.h>

using namespace duz;
using duz::core::vector3df;

namespace
{

// Drives one Trail, or a TrailMgr holding three, by hand and reads back live points, vertices and
// the count of drawn indices. A trail has two kinds of update: the one taking a position feeds the
// head, and the one without arguments ages the points by a frame and refreshes what is drawn. The
// tests therefore alternate the two in the order a game frame would, and a check made between them
// sees the ribbon before ageing. Positions lie on the ground plane with +z as up.
const vector3df kUp(0, 0, 1);

class TrailTest : public scenetest::SceneUtilityTest
{
protected:
    //! A trail of the pool's make (60 points, life 600, width 25, 0.15).
    Trail& make(int points = 60, int life = 600)
    {
        // The new trail is built before the old one is destroyed, and a second call in one test
        // leaves the reference from the first call dangling.
        m_trail.reset(new Trail());
        EXPECT_EQ(1, m_trail->Init(points, 0, life, 25.0f, 0.15f));
        return *m_trail;
    }
    void TearDown() override
    {
        // The trail goes first, while the scene set up by the fixture is still there; its mesh
        // node hangs under that scene's root.
        m_trail.reset();
        SceneUtilityTest::TearDown();
    }
    std::unique_ptr<Trail> m_trail;
};

TEST_F(TrailTest, FedEveryFrameShowsAtMostOneSegmentLessThanItsPointsThenFadesOut)
{
    Trail& t = make();
    ASSERT_NE(nullptr, t.getMeshNode());
    EXPECT_STREQ("TrailMesh", t.getMeshNode()->getName());
    EXPECT_FALSE(t.getMeshNode()->isVisible());
    EXPECT_EQ(Smgr->getRootSceneNode(), t.getMeshNode()->getParent());
    // Each feed is 10 units on, far beyond the 0.15 minimum, so every frame adds a point. After 60
    // frames the oldest points give way and the count stays at 59 segments x 6 indices = 354.
    for (int f = 0; f < 100; ++f)
    {
        t.Update(vector3df(10.0f * f, 0, 0), kUp, false);
        t.Update();
        EXPECT_LE(t.getDrawnIndexCount(), 6u * 59u);
    }
    EXPECT_EQ(6u * 59u, t.getDrawnIndexCount()) << "59 segments of two triangles";
    EXPECT_TRUE(t.getMeshNode()->isVisible());
    // The newest point was added before the last update: 599 more and it is
    // 600 updates old. The ribbon needs two live points, so it hides one
    // update before the newest point dies.
    for (int f = 0; f < 597; ++f)
        t.Update();
    // The newest point has 600 - 1 - 597 = 2 frames left and the one before it 1, which is just
    // enough for one segment.
    EXPECT_TRUE(t.getMeshNode()->isVisible());
    EXPECT_EQ(6u, t.getDrawnIndexCount()) << "the last segment";
    t.Update();
    EXPECT_FALSE(t.getMeshNode()->isVisible());
    EXPECT_EQ(1, t.headLife());
    t.Update();
    EXPECT_EQ(0, t.headLife());
    EXPECT_FALSE(t.getMeshNode()->isVisible());
    EXPECT_EQ(0, t.getLivePoints());
}

TEST_F(TrailTest, AFreshPointShowsAlpha192AndTheRibbonIsItsWidthAcross)
{
    Trail& t = make();
    t.Update(vector3df(0, 0, 0), kUp, false);
    EXPECT_EQ(1, t.getLivePoints());
    t.Update();
    EXPECT_FALSE(t.getMeshNode()->isVisible()) << "one point builds no quad";
    // Points at 0, 100 and 200 give row 0 a heading and a travelled distance. The vertices are
    // checked before any ageing update, so they come from the feeding calls alone.
    t.Update(vector3df(100, 0, 0), kUp, false);
    t.Update(vector3df(200, 0, 0), kUp, false);
    const video::S3DVertex* v = t.getVertices();
    ASSERT_NE(nullptr, v);
    // Heading +x with up +z: the side is up x forward = +y.
    EXPECT_NEAR(-12.5f, v[0].Pos.Y, 1e-4);
    EXPECT_NEAR(12.5f, v[1].Pos.Y, 1e-4);
    EXPECT_NEAR(200.0f, v[0].Pos.X, 1e-4);
    EXPECT_NEAR(0.0f, v[0].TCoords.Y, 1e-6) << "row 0: minus side v = 1 - 1";
    EXPECT_NEAR(1.0f, v[1].TCoords.Y, 1e-6);
    EXPECT_NEAR(200.0f, v[0].TCoords.X, 1e-3) << "u runs with the distance";
    t.Update();
    EXPECT_TRUE(t.getMeshNode()->isVisible());
    // One update took one frame off 600: 599 / 600 x 192, truncated.
    EXPECT_EQ(static_cast<u32>(599.0f / 600.0f * 192.0f), t.getVertices()[0].Color.getAlpha());
    // Replaces the trail behind t, which must not be used from here on.
    Trail& fresh = make();
    fresh.Update(vector3df(0, 0, 0), kUp, false);
    fresh.Update(vector3df(1, 0, 0), kUp, false);
    // Feeding alone leaves the vertex opaque; the fade scaled to 192 appears only once an ageing
    // update has run.
    EXPECT_EQ(255u, fresh.getVertices()[0].Color.getAlpha()) << "built in the colour, opaque";
    fresh.ModifyLife(1.0f);
    EXPECT_EQ(2, fresh.getLivePoints());
}

TEST_F(TrailTest, AHeadWithinTheMinimumDistanceAcrossTheGroundMoves)
{
    struct Case
    {
        const char* what;
        vector3df next;
        bool restart;
        int added;
    };
    // Every case starts from a head at the origin. Only x and y count towards the distance, so 500
    // units of height add nothing, and the comparison is strict: exactly 0.15 still moves the head
    // instead of adding a point.
    const Case cases[] = {
        {"closer than 0.15", {0.1f, 0.0f, 0}, false, 0},
        {"height alone", {0, 0, 500}, false, 0},
        {"exactly the distance", {0.15f, 0, 0}, false, 0},
        {"farther", {0, 0.2f, 0}, false, 1},
        {"restart adds whatever the distance", {0, 0, 0}, true, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Trail& t = make();
        // The second point is 10 units from the first, so two live points exist before the case's
        // own feed.
        EXPECT_EQ(1, t.Update(vector3df(-10, 0, 0), kUp, false));
        EXPECT_EQ(1, t.Update(vector3df(0, 0, 0), kUp, false));
        EXPECT_EQ(c.added, t.Update(c.next, kUp, c.restart));
        EXPECT_EQ(2 + c.added, t.getLivePoints());
        // Holds for both outcomes: a feed that adds nothing still drags point 0 to the new place.
        EXPECT_EQ(c.next, t.getPoint(0)->position) << "the head is where it was fed";
    }
}

TEST_F(TrailTest, TheEndFlagStartsANewStripOverTwoHiddenPoints)
{
    Trail& t = make();
    t.Update(vector3df(0, 0, 0), kUp, false);
    t.Update(vector3df(100, 0, 0), kUp, false);
    t.setGap(true);
    EXPECT_EQ(1, t.Update(vector3df(500, 0, 0), kUp, false));
    EXPECT_FALSE(t.getGap());
    // From the head back the points are 500, 500, 100, 100, 0. The two in the middle repeat the
    // ends of both strips, so the jump between them is drawn with no alpha.
    EXPECT_EQ(5, t.getLivePoints()) << "three points for one";
    EXPECT_EQ(vector3df(500, 0, 0), t.getPoint(0)->position);
    EXPECT_EQ(vector3df(500, 0, 0), t.getPoint(1)->position);
    EXPECT_EQ(vector3df(100, 0, 0), t.getPoint(2)->position) << "the last point added";
    t.Update();
    const video::S3DVertex* v = t.getVertices();
    // Point p owns vertices 2p and 2p + 1, so the hidden pair is 2 to 5 and vertex 6 belongs to
    // the old strip's own end.
    for (int p : {1, 2})
    {
        EXPECT_EQ(0u, v[2 * p].Color.getAlpha()) << p;
        EXPECT_EQ(0u, v[2 * p + 1].Color.getAlpha()) << p;
        EXPECT_EQ(0.0f, v[2 * p].TCoords.Y) << p;
    }
    EXPECT_GT(v[0].Color.getAlpha(), 0u);
    EXPECT_GT(v[6].Color.getAlpha(), 0u) << "the old strip keeps showing";
}

TEST_F(TrailTest, ThePoolLendsOnlyFadedTrailsAndListsAllOrNothing)
{
    TrailMgr pool;
    // Three trails of 10 points with a life of 5 updates, so that fading out takes only a few
    // frames.
    ASSERT_EQ(1, pool.Init(3, 10, 0, 5, 25.0f, 0.15f));
    Trail* a = pool.AllocTrail();
    ASSERT_EQ(pool.getTrail(0), a);
    a->Update(vector3df(0, 0, 0), kUp, false);
    pool.FreeTrail(a);
    EXPECT_EQ(pool.getTrail(1), pool.AllocTrail()) << "freed but still visible: skipped";
    // The pool ages trails that are not lent too; five updates use up the life of the one point
    // fed, and trail 0 can be lent again.
    for (int f = 0; f < 5; ++f)
        pool.Update();
    EXPECT_EQ(a, pool.AllocTrail()) << "faded out";
    EXPECT_EQ(pool.getTrail(2), pool.AllocTrail());
    EXPECT_EQ(nullptr, pool.AllocTrail());

    Trail* out[3] = {nullptr, nullptr, nullptr};
    pool.FreeTrail(pool.getTrail(1));
    // A failed list request must leave the one free trail unlent, or it would be lost to later
    // callers.
    EXPECT_EQ(0, pool.AllocTrailList(out, 2)) << "one free: none taken";
    EXPECT_FALSE(pool.isUsed(1));
    // Neither trail has live points, so both can be lent at once; the list then takes the lowest
    // free indices, 0 and 1, and leaves 2.
    pool.FreeTrail(pool.getTrail(0));
    pool.FreeTrail(pool.getTrail(2));
    EXPECT_EQ(1, pool.AllocTrailList(out, 2));
    EXPECT_EQ(pool.getTrail(0), out[0]);
    EXPECT_EQ(pool.getTrail(1), out[1]);
    EXPECT_FALSE(pool.isUsed(2));

    pool.SetSegmentWidth(40);
    // Trail 2 is not lent at this moment: the width reaches the whole pool.
    EXPECT_EQ(40.0f, pool.getTrail(2)->getWidth());
    pool.CleanUp();
    EXPECT_EQ(0, pool.getCount());
    EXPECT_EQ(nullptr, pool.AllocTrail());
}

} // namespace
