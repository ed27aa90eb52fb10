// Ground heights on tiny builder grounds: the walk from a probe's triangle,
// the triangles it enters, the overlap lists under a bridge, the full
// search, jump ramps and segments against rising ground.
#include "GroundFixture.h"

#include "World/Box2DUserInfo.h"
#include "World/Physics/World.h"

#include <algorithm>

using namespace worldtest;

namespace
{

// Three cells of 100 along x in the park set, z = 0.1 x + 0.05 y.
// Triangles: cell c has first indices 6c (lower) and 6c + 3 (upper).
NavMeshDesc heightStrip()
{
    return gridGround(
        3, 1, 100, [](int, int) { return NavSet::Park; }, [](int c, int r) { return 10.0f * c + 5.0f * r; });
}

using Triangles = std::vector<std::pair<int, int>>;

class GroundHeightTest : public GroundFixture
{
};

} // namespace

TEST_F(GroundHeightTest, aProbeWalksToTheTriangleUnderThePoint)
{
    NavMeshBuilder b(heightStrip());
    ASSERT_TRUE(load(b));
    PhysicAttributes pa(1, nullptr);
    pa.Init(NavSet::Park, 0, vector3df(20, 20, 0));
    PhysicInfo& probe = pa.m_probes[0];

    // Inside its own triangle: that plane's height, the probe stays.
    EXPECT_FLOAT_EQ(3, pa.GetHeight(vector3df(20, 20, 999), 0, false));
    EXPECT_EQ(0, probe.m_triIndex);
    EXPECT_FALSE(probe.m_triChanged);
    EXPECT_EQ((Triangles{{NavSet::Park, 0}}), stampedTriangles());

    // Two triangles away: two crossings, each triangle entered once.
    EXPECT_FLOAT_EQ(13.5f, pa.GetHeight(vector3df(120, 30, 999), 0, false));
    EXPECT_EQ(6, probe.m_triIndex);
    EXPECT_TRUE(probe.m_triChanged);
    EXPECT_EQ((Triangles{{NavSet::Park, 0}, {NavSet::Park, 3}, {NavSet::Park, 6}}), stampedTriangles());
    EXPECT_EQ(vector3df(120, 30, 13.5f), probe.m_lastPos);
    EXPECT_FLOAT_EQ(1, probe.m_normal.getLength());
    EXPECT_GT(probe.m_normal.Z, 0) << "the ground faces up";

    // Off the map: the last height; the probe went as far as the ground
    // reaches toward the point.
    EXPECT_FLOAT_EQ(13.5f, pa.GetHeight(vector3df(900, 900, 0), 0, false));
    EXPECT_EQ(9, probe.m_triIndex);
}

TEST_F(GroundHeightTest, withCrossingChecksAPointAtTheLastPositionCrossesNothing)
{
    NavMeshBuilder b(heightStrip());
    ASSERT_TRUE(load(b));
    PhysicAttributes pa(2, nullptr);
    pa.Init(NavSet::Park, 0, vector3df(20, 20, 0));
    pa.SetPhysicInfo(pa.m_probes[0], 1);
    PhysicInfo& probe = pa.m_probes[1];
    const vector3df p(150, 50, 0);
    probe.m_lastPos = p;
    PhysicAttributes::s_currentUsed = 4;
    EXPECT_EQ(PhysicAttributes::NoHeight, pa.GetHeight(1, p, true, true));
    EXPECT_EQ(0, probe.m_triIndex) << "no crossing, and no search for this probe";
    EXPECT_FLOAT_EQ(17.5f, pa.GetHeight(1, p, false, true)) << "without the check it walks";
}

TEST_F(GroundHeightTest, unwalkableTrianglesAreNeverEnteredAndTheSearchPlacesTheProbe)
{
    NavMeshDesc d = heightStrip();
    d.triangles[1].walkClass = 1; // the upper half of cell 0
    d.triangles[3].walkClass = 2; // the upper half of cell 1
    NavMeshBuilder b(d);
    ASSERT_TRUE(load(b));
    PhysicAttributes pa(2, nullptr);
    pa.Init(NavSet::Park, 0, vector3df(20, 20, 0));
    pa.SetPhysicInfo(pa.m_probes[0], 1);
    pa.GetHeight(vector3df(20, 20, 0), 1, false);
    PhysicInfo& probe = pa.m_probes[1];

    // The way into cell 1 leads through the upper half of cell 0: the walk
    // stops, and the full search puts the probe on the lower half of cell
    // 1, answering the point's own height this once.
    EXPECT_FLOAT_EQ(77, pa.GetHeight(vector3df(120, 30, 77), 1, false));
    EXPECT_EQ(6, probe.m_triIndex);
    EXPECT_EQ((Triangles{{NavSet::Park, 0}}), stampedTriangles());
    EXPECT_FLOAT_EQ(13.6f, pa.GetHeight(vector3df(121, 30, 77), 1, false));

    // Probe 0 searches as soon as the walk is stuck, and answers at once.
    EXPECT_FLOAT_EQ(13.5f, pa.GetHeight(vector3df(120, 30, 77), 0, false));
    EXPECT_EQ(6, pa.m_probes[0].m_triIndex);

    // A point over a class 2 triangle is found nowhere: the last height.
    EXPECT_FLOAT_EQ(13.6f, pa.GetHeight(vector3df(180, 80, 0), 1, false));
    EXPECT_EQ(6, probe.m_triIndex);
}

TEST_F(GroundHeightTest, offABridgeTheProbeDropsOntoTheWaterBelow)
{
    // Water: two cells (y -100..100) at z 0. Deck: one cell over the upper
    // water cell at z 50, joined at x = 0 to a road cell at z 50.
    NavMeshDesc d = gridGround(
        1, 2, 100, [](int, int) { return NavSet::Water; }, nullptr);
    for (auto& v : d.vertices)
        v.y -= 100;
    const auto deck = static_cast<std::uint16_t>(d.vertices.size());
    const float deckAt[6][2] = {{0, 0}, {100, 0}, {0, 100}, {100, 100}, {-100, 0}, {-100, 100}};
    for (const auto& p : deckAt)
        d.vertices.push_back({p[0], p[1], 50});
    const auto tri = [&](int a, int b2, int c, std::uint16_t set) {
        NavTriangleDesc t;
        t.v = {static_cast<std::uint16_t>(deck + a), static_cast<std::uint16_t>(deck + b2),
               static_cast<std::uint16_t>(deck + c)};
        t.set = set;
        d.triangles.push_back(t);
    };
    tri(0, 1, 2, NavSet::Road); // deck, lower half
    tri(1, 3, 2, NavSet::Road); // deck, upper half
    tri(4, 0, 5, NavSet::Road); // approach
    tri(0, 2, 5, NavSet::Road);
    NavMeshBuilder b(d);
    const auto deckLower = b.place(4);
    const auto waterUnder = b.place(2);
    EXPECT_EQ((std::vector<std::uint16_t>{waterUnder.first, waterUnder.second}),
              b.file().overlaps[deckLower.first][deckLower.second / 3])
        << "one pair: the water under it";
    ASSERT_TRUE(load(b));

    // A wheel's probe: it never searches the whole map, so only the
    // overlap list can take it down.
    PhysicAttributes pa(2, nullptr);
    pa.Init(NavSet::Road, b.place(2 + 2 + 2).second, vector3df(-50, 50, 0));
    pa.SetPhysicInfo(pa.m_probes[0], 1);
    EXPECT_FLOAT_EQ(50, pa.GetHeight(vector3df(-50, 50, 0), 1, true));
    EXPECT_FLOAT_EQ(50, pa.GetHeight(vector3df(30, 30, 0), 1, true)) << "onto the deck";
    EXPECT_EQ(deckLower.second, pa.m_probes[1].m_triIndex);
    EXPECT_FLOAT_EQ(0, pa.GetHeight(vector3df(30, -40, 0), 1, true)) << "over the side, into the water";
    EXPECT_EQ(NavSet::Water, pa.m_probes[1].m_triSet);
}

TEST_F(GroundHeightTest, walkStampsStartAfreshWhenTheCounterComesRound)
{
    NavMeshBuilder b(heightStrip());
    ASSERT_TRUE(load(b));
    PhysicAttributes pa(1, nullptr);
    pa.Init(NavSet::Park, 0, vector3df(20, 20, 0));
    pa.GetHeight(vector3df(20, 20, 0), 0, false);
    // The next query's stamp would be 0, the stamp every unvisited
    // triangle carries.
    PhysicAttributes::s_currentUsed = 0xFFFC;
    EXPECT_FLOAT_EQ(13.5f, pa.GetHeight(vector3df(120, 30, 0), 0, false));
    EXPECT_EQ(6, pa.m_probes[0].m_triIndex);
    EXPECT_EQ(4, PhysicAttributes::s_currentUsed);
}

TEST_F(GroundHeightTest, aJumpRampRaisesTheGroundUntilTheObjectIsFarFromIt)
{
    NavMeshBuilder b(gridGround(
        20, 1, 100, [](int, int) { return NavSet::Park; }, [](int c, int r) { return 10.0f * c + 5.0f * r; }));
    ASSERT_TRUE(load(b));
    PhysicAttributes::InitWorld();
    // A ramp over cell 1 rising from 100 (x = 100) to 200 (x = 200).
    phys::BodyDef bd;
    bd.position.Set(1.5f, 0.5f);
    auto* info = new Box2DUserInfo();
    const float heights[4] = {100, 200, 200, 100};
    std::copy(heights, heights + 4, info->m_height);
    info->m_isJump = true;
    info->m_jumpId = 7;
    bd.userData = info;
    phys::Body* ramp = PhysicAttributes::s_world->CreateBody(&bd);
    phys::PolygonDef quad;
    quad.SetAsBox(0.5f, 0.5f);
    phys::Shape* shape = ramp->CreateShape(&quad);

    PhysicAttributes pa(1, nullptr);
    pa.Init(NavSet::Park, 0, vector3df(20, 20, 0));
    pa.SetCurrentJumpShape(shape);
    EXPECT_TRUE(pa.m_jumpActive);
    EXPECT_EQ(7, pa.m_jumpId);
    EXPECT_EQ(vector3df(150, 50, 150), pa.m_jumpCentre);
    EXPECT_TRUE(pa.IsPositionOnJump(vector3df(150, 50, 150)));

    EXPECT_FLOAT_EQ(7, pa.GetHeight(vector3df(20, 100, 0), 0, false)) << "beside the ramp";
    EXPECT_FLOAT_EQ(175, pa.GetHeight(vector3df(175, 50, 0), 0, false)) << "on it";
    EXPECT_EQ(1, pa.m_probesOnJump);
    EXPECT_TRUE(pa.m_jumpActive);
    EXPECT_FLOAT_EQ(172.5f, pa.GetHeight(vector3df(1700, 50, 0), 0, false));
    EXPECT_FALSE(pa.m_jumpActive) << "1,500 units from its centre";

    ramp->SetUserData(nullptr);
    delete info;
}

TEST_F(GroundHeightTest, aSegmentEndsWhereItMeetsRisingGround)
{
    // Four cells along x: flat, then up to 200, then flat at 200.
    const float heights[5] = {0, 0, 200, 200, 200};
    NavMeshBuilder b(gridGround(
        4, 1, 100, [](int, int) { return NavSet::Park; }, [&](int c, int) { return heights[c]; }));
    ASSERT_TRUE(load(b));
    PhysicAttributes pa(1, nullptr);
    pa.Init(NavSet::Park, 0, vector3df(20, 50, 0));
    vector3df hit, normal;
    EXPECT_FLOAT_EQ(0.35f, pa.IntersectSegmentWithHeightMap(vector3df(20, 50, 50), vector3df(320, 50, 50), hit, normal));
    EXPECT_FLOAT_EQ(125, hit.X);
    EXPECT_LT(normal.X, 0) << "the slope faces back down";
    EXPECT_FLOAT_EQ(1, pa.IntersectSegmentWithHeightMap(vector3df(20, 50, 300), vector3df(320, 50, 300), hit, normal))
        << "above the ground all the way";

    PhysicAttributes lost(1, nullptr);
    EXPECT_FLOAT_EQ(1, lost.IntersectSegmentWithHeightMap(vector3df(0, 0, 0), vector3df(300, 0, 0), hit, normal))
        << "a probe off the map";
}

TEST(GroundSegments, segmentsMeetInXAndYOnly)
{
    const struct
    {
        const char* what;
        vector3df p1, p2, q1, q2;
        bool meet;
    } cases[] = {
        {"crossing", {0, 0, 0}, {10, 10, 0}, {0, 10, 5}, {10, 0, 9}, true},
        {"touching at an end", {0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {10, 10, 0}, true},
        {"apart", {0, 0, 0}, {10, 0, 0}, {0, 1, 0}, {10, 5, 0}, false},
        {"parallel", {0, 0, 0}, {10, 0, 0}, {0, 1, 0}, {10, 1, 0}, false},
        {"collinear and overlapping", {0, 0, 0}, {10, 0, 0}, {5, 0, 0}, {15, 0, 0}, true},
        {"collinear and apart", {0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}, false},
        {"collinear, vertical, apart", {0, 0, 0}, {0, 10, 0}, {0, 11, 0}, {0, 20, 0}, false},
        {"a point", {5, 0, 0}, {5, 0, 9}, {0, 0, 0}, {10, 0, 0}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.meet, PhysicAttributes::SegmentsIntersect(c.p1, c.p2, c.q1, c.q2)) << c.what;
}
