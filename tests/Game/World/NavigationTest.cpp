// The navigation file and the walks over it: the layout byte for byte, the
// files refused, random destinations, wandering walks of pedestrians and
// vehicles under a fixed rand() seed, and the A* search.
#include "GroundFixture.h"

#include "World/HeightMapMesh.h"

#include <cstdlib>
#include <functional>

using namespace worldtest;
using testsupport::NavFile;

namespace
{

class NavigationTest : public GroundFixture
{
protected:
    //! Loading with the log kept; answers the log.
    std::string loadLogged(const NavMeshBuilder& b, const std::vector<std::uint8_t>& nav, bool& loaded)
    {
        testing::internal::CaptureStdout();
        loaded = load(b, nav);
        return testing::internal::GetCapturedStdout();
    }
};

// A park with a cliff rising along its far side and a bridge-like pair of
// overlapping cells: every table of the file has entries.
NavMeshDesc navAllTables()
{
    NavMeshDesc d = gridGround(
        3, 2, 100, [](int c, int r) { return r == 1 ? NavSet::Cliff : (c == 2 ? NavSet::Sidewalk : NavSet::Park); },
        [](int, int r) { return r == 2 ? 300.0f : 0.0f; });
    const auto first = static_cast<std::uint16_t>(d.vertices.size());
    for (const auto& p : {std::pair<float, float>{200, 0}, {300, 0}, {200, 100}})
        d.vertices.push_back({p.first, p.second, 80});
    d.triangles.push_back({{first, static_cast<std::uint16_t>(first + 1), static_cast<std::uint16_t>(first + 2)},
                           NavSet::Road});
    return d;
}

bool navHolds(const AStarNode& node, const vector3df& p)
{
    std::uint16_t v[3];
    vector3df c[3];
    return heightmap::triangle(PhysicAttributes::s_heightmap, node.set, node.triangle, v, c) &&
           heightmap::insideXY(c, p);
}

} // namespace

TEST_F(NavigationTest, theFileIsTheTablesInOrderAndLoadsWhole)
{
    NavMeshBuilder b(navAllTables());
    const NavFile& f = b.file();
    // N sets; counts; 16 bytes a triangle in the arrays and one lane byte;
    // eight material ids; the two cliff maps with their counts.
    std::size_t before = 4 + 2 * 8 + 32 + 2 + 2 * f.cliffVertexMap.size() + 2 + 2 * f.cliffTriMap.size();
    for (std::uint16_t n : f.indexCounts)
        before += 16 * (n / 3) + n / 3;
    EXPECT_EQ(before, f.sizeBeforeOverlaps());
    EXPECT_EQ(2u * 15, f.cliffVertexMap.size()) << "a pair for each of the 15 vertices";
    const std::vector<std::uint8_t> bytes = f.bytes();
    EXPECT_GT(bytes.size(), before) << "overlap lists follow";
    EXPECT_EQ(2u, f.overlaps[NavSet::Road][0].size()) << "the raised road covers the sidewalk's lower half";

    ASSERT_TRUE(load(b));
    EXPECT_EQ(f.indexCounts, PhysicAttributes::s_neighborsCnt);
    EXPECT_EQ(f.cliffTriMap, PhysicAttributes::s_cliffTriMap);
    EXPECT_EQ(f.overlaps[NavSet::Road][0], PhysicAttributes::s_overlapping[NavSet::Road][0]);
    EXPECT_EQ(1.0f, PhysicAttributes::s_nodeCost[0][NavSet::Park]);
    EXPECT_EQ(999.0f, PhysicAttributes::s_nodeCost[1][NavSet::Park]);
    EXPECT_EQ(1.0f, PhysicAttributes::s_nodeCost[1][NavSet::Intersection]);

    // Cut anywhere, the file is refused.
    for (std::size_t cut : {std::size_t(2), std::size_t(10), before - 1, before + 1, bytes.size() - 1})
    {
        bool loaded = true;
        const std::string log =
            loadLogged(b, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(cut)), loaded);
        EXPECT_FALSE(loaded) << "cut at " << cut;
        EXPECT_NE(std::string::npos, log.find("Navigation file refused")) << cut;
        PhysicAttributes::reset();
    }
}

TEST_F(NavigationTest, overlapListsTakeWholePairsOnly)
{
    NavMeshBuilder b(navAllTables());
    NavFile f = b.file();
    auto& park = f.overlaps[NavSet::Park];
    park[0] = {NavSet::Road};                   // m = 1
    park[1] = {NavSet::Road, 0, 7};             // m = 3: the 7 is no pair's
    park[2] = {};                               // m = 0
    bool loaded = false;
    loadLogged(b, f.bytes(), loaded);
    ASSERT_TRUE(loaded);
    const auto& lists = PhysicAttributes::s_overlapping[NavSet::Park];
    EXPECT_TRUE(lists[0].empty());
    EXPECT_EQ((std::vector<std::uint16_t>{NavSet::Road, 0}), lists[1]);
    EXPECT_TRUE(lists[2].empty());
}

TEST_F(NavigationTest, aFileThatDoesNotFitIsRefusedAndTheGroundIsLetGo)
{
    const struct
    {
        const char* what;
        std::function<void(NavFile&)> lie;
    } cases[] = {
        {"fewer sets than the height map", [](NavFile& f) { f.setCount = 7; }},
        {"a negative set count", [](NavFile& f) { f.setCount = -1; }},
        {"an index count off its buffer", [](NavFile& f) { f.indexCounts[NavSet::Park] += 3; }},
        {"a neighbour past its set", [](NavFile& f) {
             f.arrays[NavSet::Park][0][0] = 300;
             f.arrays[NavSet::Park][3][0] = NavSet::Park;
         }},
        {"a neighbour between triangles", [](NavFile& f) { f.arrays[NavSet::Park][1][0] = 1; }},
        {"a neighbour in set 8", [](NavFile& f) {
             f.arrays[NavSet::Park][0][0] = 0;
             f.arrays[NavSet::Park][3][0] = 8;
         }},
        {"a material id of 8", [](NavFile& f) { f.materials[5] = 8; }},
        {"a negative material id", [](NavFile& f) { f.materials[0] = -2; }},
        {"an overlap in no set", [](NavFile& f) { f.overlaps[NavSet::Park][0] = {9, 0}; }},
        {"an overlap past its set", [](NavFile& f) { f.overlaps[NavSet::Park][0] = {NavSet::Road, 3}; }},
        {"a cliff map entry outside the cliffs", [](NavFile& f) { f.cliffTriMap[0] = 600; }},
        {"a cliff vertex past the map", [](NavFile& f) { f.cliffVertexMap[1] = 200; }},
        {"a cliff map longer than written", [](NavFile& f) { f.writtenK2 = 1000; }},
    };
    NavMeshBuilder b(navAllTables());
    for (const auto& c : cases)
    {
        NavFile f = b.file();
        c.lie(f);
        bool loaded = true;
        const std::string log = loadLogged(b, f.bytes(), loaded);
        EXPECT_FALSE(loaded) << c.what;
        EXPECT_NE(std::string::npos, log.find("Navigation file refused")) << c.what;
        EXPECT_EQ(nullptr, PhysicAttributes::s_heightmap) << c.what;
        EXPECT_TRUE(PhysicAttributes::s_neighborsCnt.empty()) << c.what;
        // Everything answers as without a height map.
        PhysicAttributes pa(1, nullptr);
        pa.Init(NavSet::Park, 0, vector3df(10, 10, 0));
        EXPECT_FLOAT_EQ(42, pa.GetHeight(vector3df(10, 10, 42), 0, false)) << c.what;
        EXPECT_EQ(vector3df(5, 5, 5), pa.GetNextRandomPos(0, 0, vector3df(5, 5, 5))) << c.what;
        PhysicAttributes::reset();
    }
    bool loaded = true;
    loadLogged(b, {}, loaded);
    EXPECT_TRUE(loaded) << "the builder's own file loads";
    PhysicAttributes::reset();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(PhysicAttributes::LoadArrays("./no_such_nav_file.bin")) << "no height map, no file";
    testing::internal::GetCapturedStdout();
}

TEST_F(NavigationTest, randomDestinationsTakeTheBandOrTheCentreNearestItsMiddle)
{
    // Sidewalk cells along x: cell c's lower half (first index 6c) has its
    // centre at (100c + 33.3, 33.3), its upper half (6c + 3) at
    // (100c + 66.7, 66.7).
    NavMeshBuilder b(gridGround(6, 1, 100, [](int, int) { return NavSet::Sidewalk; }));
    ASSERT_TRUE(load(b));
    const vector3df from(0, 0, 0);
    std::srand(5);
    std::uint16_t tri = 0xAAAA;
    vector3df c = PhysicAttributes::GetRandomDestination(NavSet::Sidewalk, tri, from, 300, 340);
    const float d = c.getDistanceFrom(from);
    EXPECT_GE(d, 300);
    EXPECT_LE(d, 340);
    EXPECT_EQ(PhysicAttributes::GetTriCenter(NavSet::Sidewalk, tri), c);

    // No centre lies between 360 and 370: the one nearest the band's middle
    // in squared distance (365.0), cell 3's upper half at 372.7.
    c = PhysicAttributes::GetRandomDestination(NavSet::Sidewalk, tri, from, 360, 370);
    EXPECT_EQ(PhysicAttributes::GetTriCenter(NavSet::Sidewalk, 21), c);
    EXPECT_EQ(21, tri);

    // With no band: the triangle nearest the point.
    c = PhysicAttributes::GetRandomDestination(NavSet::Sidewalk, tri, vector3df(480, 80, 0), 0, 0);
    EXPECT_EQ(27, tri);

    // An empty set has no destination and leaves the triangle alone.
    tri = 0xAAAA;
    EXPECT_EQ(vector3df(0, 0, 0), PhysicAttributes::GetRandomDestination(NavSet::Water, tri, from, 0, 100));
    EXPECT_EQ(0xAAAA, tri);
}

TEST_F(NavigationTest, pedestriansTurnBackAtDeadEndsAndLeaveRoadsForTheSidewalk)
{
    // Cell 0 road, cell 1 sidewalk, cell 2 sidewalk.
    NavMeshBuilder b(gridGround(3, 1, 100, [](int c, int) { return c == 0 ? NavSet::Road : NavSet::Sidewalk; }));
    ASSERT_TRUE(load(b));
    PhysicAttributes pa(1, nullptr);
    std::srand(1);

    // On the road nothing is usable to a pedestrian: the nearest sidewalk
    // triangle and a new walk.
    pa.Init(NavSet::Road, 0, vector3df(20, 20, 0));
    PhysicInfo& probe = pa.m_probes[0];
    const vector3df to = pa.GetNextRandomPos(0, 0, vector3df(20, 20, 0));
    EXPECT_EQ(PhysicAttributes::GetTriCenter(NavSet::Sidewalk, 0), to);
    EXPECT_EQ(NavSet::Sidewalk, probe.m_walkSet);
    EXPECT_EQ(0, probe.m_walkTri);
    EXPECT_EQ(0xFFFF, probe.m_exitEdge);

    // The upper half of the last cell has only the neighbour it came from:
    // a walk that enters it turns back through that edge.
    pa.Init(NavSet::Sidewalk, 6, vector3df(250, 20, 0));
    probe.m_walkSet = NavSet::Sidewalk;
    probe.m_walkTri = 6;
    probe.m_exitEdge = 1; // the lower half's diagonal
    const vector3df back = pa.GetNextRandomPos(0, 0, vector3df(250, 20, 0));
    EXPECT_EQ(9, probe.m_walkTri);
    EXPECT_EQ(2, probe.m_exitEdge) << "its diagonal";
    EXPECT_EQ(vector3df(250, 50, 0), back) << "the diagonal's middle";
}

TEST_F(NavigationTest, vehiclesKeepTheirLanes)
{
    // One road cell whose lower half may leave only by its left edge (2)
    // or its diagonal (1); the diagonal is forbidden, and both lead on.
    NavMeshDesc d = gridGround(3, 1, 100, [](int, int) { return NavSet::Road; });
    d.triangles[2].laneByte = 2;            // cell 1 lower half: edge 1 forbidden
    d.triangles[3].laneByte = 0x80;         // cell 1 upper half: two lanes
    d.triangles[4].laneByte = 2 | (3 << 2); // cell 2 lower half: both its exits forbidden
    NavMeshBuilder b(d);
    ASSERT_TRUE(load(b));
    PhysicAttributes pa(1, nullptr);
    PhysicInfo& probe = pa.m_probes[0];
    pa.Init(NavSet::Road, 6, vector3df(120, 20, 0));
    for (unsigned seed = 0; seed < 12; ++seed)
    {
        std::srand(seed);
        probe.m_exitEdge = 0xFFFF;
        probe.m_walkTri = 0xFFFF; // nothing to come back to
        pa.GetNextRandomPos(0, 1, vector3df(120, 20, 0));
        EXPECT_EQ(2, probe.m_exitEdge) << "seed " << seed;
    }

    // Two lanes, lane 1: a quarter of the way along the exit edge.
    pa.Init(NavSet::Road, 9, vector3df(180, 80, 0));
    probe.m_lane = 1;
    std::srand(3);
    probe.m_exitEdge = 0xFFFF;
    const vector3df waypoint = pa.GetNextRandomPos(0, 1, vector3df(180, 80, 0));
    const float corners[3][2] = {{200, 0}, {200, 100}, {100, 100}};
    const int e = probe.m_exitEdge;
    ASSERT_LE(e, 2);
    EXPECT_FLOAT_EQ(corners[e][0] + 0.25f * (corners[(e + 1) % 3][0] - corners[e][0]), waypoint.X);
    EXPECT_FLOAT_EQ(corners[e][1] + 0.25f * (corners[(e + 1) % 3][1] - corners[e][1]), waypoint.Y);

    // Every exit forbidden: it takes one all the same rather than stop.
    pa.Init(NavSet::Road, 12, vector3df(220, 20, 0));
    std::srand(4);
    probe.m_exitEdge = 0xFFFF;
    probe.m_walkTri = 0xFFFF;
    pa.GetNextRandomPos(0, 1, vector3df(220, 20, 0));
    EXPECT_NE(0xFFFF, probe.m_exitEdge);
}

TEST_F(NavigationTest, aVehicleAtADeadEndStaysAndStartsOver)
{
    // A lone road triangle: no edge leads anywhere, edge 0 included.
    NavMeshBuilder b(gridGround(1, 1, 100, [](int, int) { return NavSet::Road; }));
    NavMeshDesc d = b.desc();
    d.triangles.pop_back();
    NavMeshBuilder lone(d);
    ASSERT_TRUE(load(lone));
    PhysicAttributes pa(1, nullptr);
    pa.Init(NavSet::Road, 0, vector3df(20, 20, 0));
    for (int call = 0; call < 3; ++call)
    {
        EXPECT_EQ(vector3df(20, 20, 0), pa.GetNextRandomPos(0, 1, vector3df(20, 20, 0)));
        EXPECT_EQ(0xFFFF, pa.m_probes[0].m_exitEdge);
        EXPECT_EQ(0, pa.m_probes[0].m_walkTri);
    }
}

TEST_F(NavigationTest, aLaneDrivesThroughItsCellsAndNotesTheIntersection)
{
    // Two lane cells heading +x, then an intersection cell.
    NavMeshDesc d = gridGround(3, 1, 100, [](int c, int) { return c == 2 ? NavSet::Intersection : NavSet::Road; });
    for (int t = 0; t < 4; ++t)
        d.triangles[static_cast<std::size_t>(t)].dirX = 1;
    NavMeshBuilder b(d);
    EXPECT_EQ(3 | (2 << 4), b.file().laneBytes[NavSet::Road][0] & 0x3F)
        << "the lower half: back edge forbidden, diagonal passed through";
    ASSERT_TRUE(load(b));
    PhysicAttributes pa(1, nullptr);
    PhysicInfo& probe = pa.m_probes[0];
    pa.Init(NavSet::Road, 0, vector3df(20, 20, 0));
    std::vector<vector3df> route;
    for (int i = 0; i < 3; ++i)
    {
        std::srand(static_cast<unsigned>(i));
        route.push_back(pa.GetNextRandomPos(0, 1, route.empty() ? vector3df(20, 20, 0) : route.back()));
    }
    // Through the diagonal at once: out of each cell by its right edge.
    EXPECT_EQ(vector3df(100, 50, 0), route[0]);
    EXPECT_EQ(vector3df(200, 50, 0), route[1]);
    EXPECT_TRUE(probe.m_enteredIntersection);
}

TEST_F(NavigationTest, aStarFindsTheWayThroughTheGapToTheTriangleHoldingTheGoal)
{
    // 5 x 3 sidewalk cells; column 2 is road except its top row.
    NavMeshBuilder b(gridGround(5, 3, 100, [](int c, int r) { return c == 2 && r < 2 ? NavSet::Road : NavSet::Sidewalk; }));
    ASSERT_TRUE(load(b));
    PhysicAttributes pa(1, nullptr);
    pa.Init(NavSet::Sidewalk, 0, vector3df(20, 20, 0));
    const vector3df goal(450, 30, 0);
    for (std::uint16_t start : {std::uint16_t(0), std::uint16_t(0xFFFF - 4)})
    {
        PhysicAttributes::m_AStarStatusIncrement = start; // also across the marks' wrap
        pa.ComputeShortestPath(0, 0, vector3df(20, 20, 0), goal, 0);
        ASSERT_GT(pa.m_pathLength, 2) << start;
        EXPECT_EQ(pa.m_pathLength, static_cast<int>(pa.m_path.size()));
        EXPECT_EQ(0, pa.m_path[0].triangle);
        const AStarNode& last = pa.m_path[pa.m_path.size() - 1];
        EXPECT_TRUE(navHolds(last, goal)) << start;
        for (duz::u32 i = 0; i < pa.m_path.size(); ++i)
        {
            EXPECT_EQ(NavSet::Sidewalk, pa.m_path[i].set) << "never onto the road";
            if (i + 1 < pa.m_path.size())
            {
                const vector3df w = pa.GetPathPos(static_cast<int>(i));
                EXPECT_FLOAT_EQ(3, w.Z) << "an edge's middle, raised by 3";
            }
        }
        EXPECT_EQ(goal, pa.GetPathPos(pa.m_pathLength - 1));
        EXPECT_EQ(vector3df(0, 0, 0), pa.GetPathPos(pa.m_pathLength));
    }

    // Already there: one node. Out of reach: no path.
    pa.ComputeShortestPath(0, 0, vector3df(20, 20, 0), vector3df(30, 30, 0), 0);
    EXPECT_EQ(1, pa.m_pathLength);
    pa.ComputeShortestPath(0, 1, vector3df(20, 20, 0), goal, 0);
    EXPECT_EQ(0, pa.m_pathLength) << "a vehicle may not leave the road it is not on";
    EXPECT_EQ(0xFFFF, PhysicAttributes::FindLowerCostNode(nullptr, nullptr).triangle);
}
