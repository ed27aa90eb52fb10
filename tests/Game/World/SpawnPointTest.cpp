// Spawn points over a flat grid of road (cells of 1000, x from 0, y from
// -2000, lanes heading +x): countdowns and draws from the engine's
// generator, the pool made for the points' lists, the decision (limits,
// the global cap, the height band, the centres, the lane, close
// neighbours, a triangle that does not exist), police by the wanted level,
// the pool's return and a long run against a model of the generator.
#include "PlayerVehicleFixture.h"

#include "Gameplay/WantedLevelManager.h"
#include "World/SpawnPoint.h"

#include "support/NavMeshBuilder.h"

#include "os/os.h"
#include "scene/ISceneManager.h"

#include <map>
#include <tuple>

using namespace playervehicletest;
using testsupport::NavMeshBuilder;
using testsupport::NavMeshDesc;
using testsupport::NavTriangleDesc;

namespace
{

//! The engine generator's formula, drawn in step with it.
struct SpawnDraws
{
    // The starting state has to match the engine's after Randomizer::reset. The first draws from
    // it are 632802407, 1669591634, 1237959964 and 1548764745.
    long long seed = 0x0F0F0F0F;
    int next()
    {
        // The product reaches about 8.7e13 before the modulo, so the seed has to be 64 bits wide.
        seed = seed * 40692 % 2147483399;
        return static_cast<int>(seed);
    }
};

// The tests compare the engine with SpawnDraws, so every draw the engine makes after SetUp has to
// be matched by one next() in the test, in the same order.
class SpawnPointTest : public PlayerVehicleTest
{
protected:
    enum
    {
        // 70 by 4 cells of two triangles each make 560 triangles on 71 by 5 vertices.
        Cols = 70,
        Rows = 4,
        TrafficMetatype = 100,
        JailCopMetatype = 161,
        // The five point metatypes are consecutive and in the order of pointNames in SetUp, which
        // fills them as CivPoints + i.
        CivPoints = 150,
        CarPoints = 151,
        ParkedPoints = 152,
        CopPoints = 153,
        EmptyPoints = 154
    };
    void SetUp() override
    {
        PlayerVehicleTest::SetUp();
        // The fixture's metatypes, with cars, the jail's officer and the
        // spawn points' own metatypes added.
        std::vector<testsupport::ObjectRecordWriter::Sized> records;
        for (int m = 0; m < GameObjectManager::s_gom->getMetatypeCount(); ++m)
        {
            int length = 0;
            // The records are copied into strings, because Setup below reads the table again from
            // the file written here.
            const unsigned char* r = GameObjectManager::s_gom->getMetatypeRecord(m, &length);
            records.push_back({std::string(reinterpret_cast<const char*>(r), static_cast<std::size_t>(length))});
        }
        // These slots are assigned by index without growing the vector, so the fixture's table has
        // to hold at least 155 entries, up to EmptyPoints.
        records[TrafficMetatype] = {testsupport::ObjectRecordWriter::vehicle(testsupport::carRecord("traffic", "./car.bcol"))};
        records[PoliceCarMetatype] = {
            testsupport::ObjectRecordWriter::vehicle(testsupport::carRecord("policecar", "./car.bcol"))};
        records[JailCopMetatype] = {
            npcRecord(testsupport::characterNpcDesc("jailcop", testsupport::kPoliceScene, NPC::AI_POLICE, 3))};
        const char* pointNames[] = {"spawnciv", "spawncar", "spawnpark", "spawncop", "spawnempty"};
        for (int i = 0; i < 5; ++i)
        {
            testsupport::SpawnPointDesc d;
            d.head.type = 9;
            // A placed point finds its metatype through this name: a record named spawnciv_a ends
            // up with CivPoints.
            d.head.name = pointNames[i];
            records[static_cast<std::size_t>(CivPoints + i)] = {testsupport::ObjectRecordWriter::spawnPoint(d)};
        }
        put("metatypes.gmap", testsupport::ObjectRecordWriter::table(records));
        // Setup comes after the file is written, since it has to find the widened table.
        GameObjectManager::Setup();
        ground();
        WantedLevelManager::getInstance()->level = 0;
        // Reset last, so that numbers drawn while setting up do not count, and the first draw of a
        // test is the first of SpawnDraws.
        duz::os::Randomizer::reset();
    }
    void TearDown() override
    {
        WantedLevelManager::tearDown();
        PlayerVehicleTest::TearDown();
    }
    //! The road grid: its height map and navigation tables bound.
    void ground()
    {
        NavMeshDesc d;
        // Vertices go row by row with Cols + 1 to a row, which is what the at function below
        // relies on: corner (1, 1) is 71 + 1 = 72.
        for (int r = 0; r <= Rows; ++r)
            for (int c = 0; c <= Cols; ++c)
                d.vertices.push_back({c * 1000.0f, r * 1000.0f - 2000, 0});
        const auto at = [](int c, int r) { return static_cast<std::uint16_t>(r * (Cols + 1) + c); };
        for (int r = 0; r < Rows; ++r)
            for (int c = 0; c < Cols; ++c)
            {
                // The cell is cut along the diagonal between its lower right and upper left
                // corners. The first triangle holds the corner (c, r), and with it the places
                // where pointRecord puts its points.
                NavTriangleDesc a, b;
                a.v = {at(c, r), at(c + 1, r), at(c, r + 1)};
                b.v = {at(c + 1, r), at(c + 1, r + 1), at(c, r + 1)};
                for (NavTriangleDesc* t : {&a, &b})
                {
                    t->set = testsupport::NavSet::Road;
                    t->dirX = 1;
                    t->lanes = 1;
                }
                // The order matters: the first triangle of cell (c, r) is number 2 * (r * Cols +
                // c), and pointRecord works out its index from that.
                d.triangles.push_back(a);
                d.triangles.push_back(b);
            }
        const NavMeshBuilder b(d);
        const std::vector<std::uint8_t> map = b.heightMapBytes();
        put("spawn_ground.bcol", std::string(map.begin(), map.end()));
        duz::scene::ISceneNode* scene = Smgr->loadColladaScene("./spawn_ground.bcol");
        ASSERT_NE(nullptr, scene);
        // The neighbours are built from the scene, which is then dropped. The navigation arrays
        // are loaded separately from the file written below.
        PhysicAttributes::CreateNeighborTris(scene, 0);
        scene->drop();
        const std::vector<std::uint8_t> nav = b.file().bytes();
        put("nav_mesh_arrays.bin", std::string(nav.begin(), nav.end()));
        ASSERT_TRUE(PhysicAttributes::LoadArrays("./nav_mesh_arrays.bin"));
    }
    //! A spawn point record of the metatype's name in cell (c, r), 300 in
    //! from the cell's corner, on the cell's first triangle (unless a
    //! triangle is given).
    static std::string pointRecord(const char* name, int c, int r, int kind, std::vector<std::int32_t> metatypes,
                                   int degrees = 0, int triangle = -1)
    {
        testsupport::SpawnPointDesc d;
        d.head.type = 9;
        d.head.name = name;
        // 300 in on both axes is inside the first triangle, as 300 + 300 is less than the cell's
        // 1000. Cell (1, 1) gives the point (1300, -700).
        d.head.position[0] = c * 1000 + 300;
        d.head.position[1] = r * 1000 - 2000 + 300;
        d.head.rotation[2] = degrees;
        d.triangleSet = testsupport::NavSet::Road;
        // The index counts vertex indices, three to a triangle and two triangles to a cell. Cell
        // (5, 2) gives 6 * (2 * 70 + 5) = 870. The whole grid ends at 1680, so 60000 names no
        // triangle.
        d.triangleIndex = triangle >= 0 ? triangle : 3 * 2 * (r * Cols + c);
        d.spawnKind = kind;
        d.metatypes = std::move(metatypes);
        return testsupport::ObjectRecordWriter::spawnPoint(d);
    }
    //! The points of the records, in order.
    static std::vector<SpawnPoint*> load(const std::vector<std::string>& records)
    {
        std::vector<testsupport::ObjectRecordWriter::Sized> sized;
        for (const std::string& r : records)
            sized.push_back({r});
        const std::string file = testsupport::ObjectRecordWriter::table(sized);
        // Points from an earlier load may still be in the list. Only those appended after this
        // count are returned, in the order of the records.
        const std::size_t before = SpawnPoint::s_spawnPoints.size();
        EXPECT_TRUE(GameObjectManager::s_gom->LoadSpawnPoints(reinterpret_cast<const unsigned char*>(file.data()),
                                                              static_cast<int>(file.size())));
        std::vector<SpawnPoint*> out;
        std::size_t i = 0;
        for (SpawnPoint* p : SpawnPoint::s_spawnPoints)
            if (i++ >= before)
                out.push_back(p);
        return out;
    }
    //! Instances of metatype m waiting in the pool.
    static int pooled(int m)
    {
        int n = 0;
        // Slots can be empty, so each is checked before its metatype is asked for.
        for (LevelObject* o : SpawnPoint::s_spawnPool)
            n += o && o->GetMetatype() == m ? 1 : 0;
        return n;
    }
    //! The view from eye along +x; the player stands below it at height z.
    void look(PlayerTest* p, float eyeX, float z = 0)
    {
        // The player moves first, because the centres take their height from him and not from the
        // eye at 500.
        p->SetPosition(vector3df(eyeX, 0, z));
        SpawnPoint::UpdateSpawnCenters(vector3df(eyeX, 0, 500), vector3df(eyeX + 1000, 0, 500));
    }
    static int ambient()
    {
        // The four types that count toward the global cap, of which there may be at most 6.
        GameObjectManager* gom = GameObjectManager::s_gom;
        return gom->GetGameObjectCountOfType(3) + gom->GetGameObjectCountOfType(5) +
               gom->GetGameObjectCountOfType(11) + gom->GetGameObjectCountOfType(16);
    }

    static constexpr int PoliceCarMetatype = 38;
};

} // namespace

// Each point makes one draw as it is loaded, in record order, and its kind gives the range. The
// first draw, 632802407, gives 1000 + 407 = 1407, and the second, 1669591634, gives 500 + 134 =
// 634.
TEST_F(SpawnPointTest, LoadingArmsTheCountdownFromTheGeneratorAndTheFirstPointsList)
{
    const std::vector<SpawnPoint*> points =
        load({pointRecord("spawnciv_a", 1, 1, 5, {PedMetatype, 54}), pointRecord("spawncar_a", 2, 1, 3, {TrafficMetatype}),
              pointRecord("spawnpark_a", 3, 1, 11, {TrafficMetatype}), pointRecord("spawnciv_b", 4, 1, 16, {55})});
    ASSERT_EQ(4u, points.size());
    SpawnDraws draws;
    EXPECT_EQ(1000 + draws.next() % 1000, points[0]->getCountdown());
    EXPECT_EQ(500 + draws.next() % 500, points[1]->getCountdown());
    EXPECT_EQ(500 + draws.next() % 500, points[2]->getCountdown());
    EXPECT_EQ(1000 + draws.next() % 1000, points[3]->getCountdown()) << "the first point's constraints";
    EXPECT_EQ(CivPoints, points[0]->getSpawnMetatype());
    // Points that share a metatype also share one list and one set of constraints, both taken from
    // the first of them. The last record's kind 16 and its list of one are therefore ignored.
    EXPECT_EQ(points[0]->getSpawnMetatype(), points[3]->getSpawnMetatype());
    EXPECT_EQ(2, SpawnPoint::s_metatypesCount[CivPoints]) << "the later point keeps the first one's list";
    EXPECT_EQ(SpawnPoint::s_civSpawnCst, points[3]->getConstraints());
    EXPECT_EQ(SpawnPoint::s_carSpawnCst, points[1]->getConstraints());
    EXPECT_EQ(SpawnPoint::s_parkedCarSpawnCst, points[2]->getConstraints());
    EXPECT_EQ(vector3df(1300, -700, 0), points[0]->getPosition());
}

// The pedestrian is listed twice and still gets a single instance. The jail's officer is in no
// list and gets three all the same.
TEST_F(SpawnPointTest, ThePoolHoldsThreeOfEachPoliceMetatypeAndOneOfTheRest)
{
    load({pointRecord("spawnciv_a", 1, 1, 5, {PedMetatype, PoliceMetatype, PedMetatype}),
          pointRecord("spawncar_a", 2, 1, 3, {TrafficMetatype, PoliceCarMetatype})});
    SpawnPoint::CreateAllSpawnInstances();
    EXPECT_EQ(1, pooled(PedMetatype));
    EXPECT_EQ(3, pooled(PoliceMetatype));
    EXPECT_EQ(1, pooled(TrafficMetatype));
    EXPECT_EQ(3, pooled(PoliceCarMetatype));
    EXPECT_EQ(3, pooled(JailCopMetatype)) << "always";
    // The list of points is emptied, but the points live on: other tests go on using the pointers
    // they got from load().
    EXPECT_TRUE(SpawnPoint::s_spawnPoints.empty());
    for (LevelObject* o : SpawnPoint::s_spawnPool)
        if (o)
        {
            EXPECT_EQ(nullptr, o->getName());
            EXPECT_FALSE(inAList(o)) << "pooled objects are in no list";
        }
}

TEST_F(SpawnPointTest, TheDecisionByLimitsCapHeightCentresAndTriangle)
{
    PlayerTest* p = player(vector3df(0, 0, 0));
    const std::vector<SpawnPoint*> points = load({pointRecord("spawnciv_a", 5, 2, 5, {PedMetatype}),
                                                  pointRecord("spawnciv_b", 5, 2, 5, {PedMetatype}, 0, 60000)});
    SpawnPoint* civ = points[0];
    GameObjectManager* gom = GameObjectManager::s_gom;
    // From 1800 the inner centre is at x 2800 and the outer at 3500. The point at (5300, 300) is
    // about 2518 from the first and 1825 from the second, so it is farther than 2000 from the
    // inner and within 3000 of the outer.
    look(p, 1800);
    EXPECT_TRUE(civ->canSpawn());
    EXPECT_FALSE(points[1]->canSpawn()) << "a triangle that does not exist";

    struct Case
    {
        const char* what;
        int kind, count;
        bool yes;
    };
    // The kind itself stops at three. The cap is tried with another type: one of type 5 and one of
    // type 11 are added first, so three more make 5, which still passes, and four make 6, which
    // does not.
    const Case counts[] = {{"three civilians, the kind's maximum", 5, 3, false},
                           {"two civilians", 5, 2, true},
                           {"five of the cap's kinds", 16, 3, true},
                           {"six of them", 16, 4, false}};
    for (const Case& c : counts)
    {
        SCOPED_TRACE(c.what);
        // Only the counters are changed, not real objects. They are brought to zero before each
        // row so that no row inherits the counts of the former one.
        for (int k : {3, 5, 11, 16})
            while (gom->GetGameObjectCountOfType(k) > 0)
                gom->RemoveGameObjectOfType(k);
        if (c.kind == 16)
        {
            gom->AddGameObjectOfType(5);
            gom->AddGameObjectOfType(11);
        }
        for (int i = 0; i < c.count; ++i)
            gom->AddGameObjectOfType(c.kind);
        EXPECT_EQ(c.yes, civ->canSpawn());
    }
    // Cleared once more so that the rows below can fail only by height or distance.
    for (int k : {5, 11, 16})
        while (gom->GetGameObjectCountOfType(k) > 0)
            gom->RemoveGameObjectOfType(k);

    struct View
    {
        float eyeX, z;
        bool yes;
    };
    // A height difference of exactly 300 is refused both ways. From 4300 the inner centre falls at
    // x 5300, just 300 from the point. From -2000 the outer centre is at -300, about 5600 away.
    const View views[] = {{1800, 299, true}, {1800, 300, false}, {1800, -299, true}, {1800, -300, false},
                          {4300, 0, false} /* within 2000 of the inner centre */,
                          {-2000, 0, false} /* beyond 3000 of the outer centre */};
    for (const View& v : views)
    {
        SCOPED_TRACE(testing::Message() << v.eyeX << " " << v.z);
        look(p, v.eyeX, v.z);
        EXPECT_EQ(v.yes, civ->canSpawn());
    }
}

TEST_F(SpawnPointTest, ACarComesOnlyDownALaneTowardThePlayerAndNotIntoACrowd)
{
    PlayerTest* p = player(vector3df(0, 0, 0));
    // One point facing each way along the road.
    const std::vector<SpawnPoint*> points = load({pointRecord("spawncar_a", 10, 2, 3, {TrafficMetatype}, 90),
                                                  pointRecord("spawncar_b", 10, 2, 3, {TrafficMetatype}, -90)});
    // This puts the car centres at x 7700 and 8561, with the points at 10300, so both points pass
    // the distance checks and only their facing differs.
    look(p, 4661);
    for (SpawnPoint* s : points)
    {
        vector3df f = s->getRotation() * vector3df(0, -1, 0);
        SCOPED_TRACE(testing::Message() << f.X << "," << f.Y);
        // The player stands behind the point (lower x): only a car headed
        // its way comes.
        EXPECT_EQ(f.X < 0, s->canSpawn());
    }
    // Chosen by what canSpawn says, so the test does not depend on which sign of the angle faces
    // the player.
    SpawnPoint* toward = points[0]->canSpawn() ? points[0] : points[1];
    // The point is at (10300, 300) and the pedestrian has the same Y, so the distance is exactly
    // the 999 or 1001 added to X.
    NPC* crowd = spawn(PedMetatype, vector3df(10300 + 999, 300, 0));
    EXPECT_FALSE(toward->canSpawn()) << "another object within 1000";
    crowd->SetPosition(vector3df(10300 + 1001, 300, 0));
    EXPECT_TRUE(toward->canSpawn());
}

TEST_F(SpawnPointTest, PoliceSpawnAsTheWantedLevelAllows)
{
    PlayerTest* p = player(vector3df(0, 0, 0));
    const std::vector<SpawnPoint*> points = load({pointRecord("spawnciv_a", 5, 2, 5, {PedMetatype}),
                                                  pointRecord("spawncop_a", 6, 2, 5, {PoliceMetatype})});
    SpawnPoint::CreateAllSpawnInstances();
    look(p, 1800);
    SpawnDraws draws;
    // Two draws are skipped for the countdowns of the two points loaded above.
    draws.next();
    draws.next();
    // Wanted level 0: a point listing only police spawns nothing.
    EXPECT_EQ(nullptr, points[1]->spawn());
    draws.next();
    EXPECT_EQ(0, SpawnPoint::s_spawnedCops);
    // Level 1: an odd draw brings a police officer in place of the
    // civilian, until one is out.
    WantedLevelManager::getInstance()->level = 1;
    std::vector<LevelObject*> out;
    int r = 0;
    do
    {
        // Drawn before spawn() so that the parity is known when its result is checked. The fourth
        // draw of the sequence, 1548764745, is odd, so the officer comes on the first pass.
        r = draws.next();
        LevelObject* o = points[0]->spawn();
        ASSERT_NE(nullptr, o);
        EXPECT_EQ(r % 2 ? static_cast<int>(PoliceMetatype) : static_cast<int>(PedMetatype), o->GetMetatype());
        out.push_back(o);
        if (!(r % 2))
            GameObjectManager::s_gom->despawn(o);
    } while (!(r % 2));
    EXPECT_EQ(1, SpawnPoint::s_spawnedCops);
    EXPECT_EQ(nullptr, points[1]->spawn()) << "the level's officers are out";
    // Back to the pool: the count goes down, never below 0.
    GameObjectManager::s_gom->despawn(out.back());
    EXPECT_EQ(0, SpawnPoint::s_spawnedCops);
    // Taken straight from the pool and not through spawn(), so the count is still 0 when the
    // officer is released. Without a floor it would drop to -1.
    LevelObject* officer = SpawnPoint::getSpawnObject(PoliceMetatype);
    ASSERT_NE(nullptr, officer);
    // Pooled objects are in no list, so the manager has to let go of the officer before he is
    // released.
    GameObjectManager::s_gom->Remove(officer);
    SpawnPoint::releaseSpawnObject(officer);
    EXPECT_EQ(0, SpawnPoint::s_spawnedCops);
    EXPECT_EQ(3, pooled(PoliceMetatype));
}

TEST_F(SpawnPointTest, APointListingNothingNeverSpawnsAndAFullPoolDeletesWhatComesBack)
{
    PlayerTest* p = player(vector3df(0, 0, 0));
    const std::vector<SpawnPoint*> points = load({pointRecord("spawnempty_a", 5, 2, 5, {})});
    SpawnPoint::CreateAllSpawnInstances();
    look(p, 1800);
    // An empty list is not a reason for canSpawn to refuse. It is spawn() that returns nothing.
    EXPECT_TRUE(points[0]->canSpawn());
    EXPECT_EQ(nullptr, points[0]->spawn());
    // One step of 5000 outlasts the first countdown, which is below 2000, so Update really comes
    // to try.
    for (int i = 0; i < 10; ++i)
        points[0]->Update(5000);
    EXPECT_EQ(0, ambient());

    // Every slot taken: a released object has nowhere to go.
    std::vector<LevelObject*> filler;
    for (LevelObject*& slot : SpawnPoint::s_spawnPool)
        if (!slot)
        {
            // Plain objects are put into every empty slot by hand, so the release below finds none
            // free.
            slot = new LevelObject(0);
            filler.push_back(slot);
        }
    LevelObject* extra = GameObjectManager::s_gom->CreateGameObjectFromMetatype(PedMetatype);
    ASSERT_NE(nullptr, extra);
    SpawnPoint::releaseSpawnObject(extra); // deleted: the leak checker would tell otherwise
}

// The test keeps its own countdowns, pool and draws beside the engine's. It does not model the
// decision itself but asks canSpawn(), so what it checks is the timing, the choice of metatype,
// the pool and the order of the draws. The wanted level stays 0, so the rule that replaces
// civilians with police does not come in.
TEST_F(SpawnPointTest, SixThousandFramesOfAMovingCameraSpawnAsTheGeneratorSays)
{
    PlayerTest* p = player(vector3df(0, 0, 0));
    std::vector<std::string> records;
    // c runs from 2 to 65 in steps of 3, which gives 22 cells and 44 points. The records alternate
    // between the two kinds, and so do the draws for their countdowns.
    for (int c = 2; c < Cols - 2; c += 3)
    {
        records.push_back(pointRecord("spawnciv_x", c, 1, 5, {PedMetatype, 54, 55}));
        records.push_back(pointRecord("spawnpark_x", c + 1, 3, 11, {TrafficMetatype}));
    }
    const std::vector<SpawnPoint*> points = load(records);
    SpawnPoint::CreateAllSpawnInstances();

    // The model: the points' countdowns and the pool, drawn in step with
    // the generator from its start after the points loaded.
    SpawnDraws draws;
    std::vector<int> countdown;
    for (std::size_t i = 0; i < points.size(); ++i)
    {
        const std::int32_t* cst = points[i]->getConstraints();
        // The maximum is excluded, because the remainder is always below the width of the range.
        countdown.push_back(cst[SpawnPoint::CST_RETRY_MIN] +
                            draws.next() % (cst[SpawnPoint::CST_RETRY_MAX] - cst[SpawnPoint::CST_RETRY_MIN]));
        ASSERT_EQ(countdown.back(), points[i]->getCountdown());
    }
    std::map<int, int> pool;
    for (int m : {static_cast<int>(PedMetatype), 54, 55, static_cast<int>(TrafficMetatype)})
        pool[m] = pooled(m);

    using Spawn = std::tuple<int, int, int>;
    std::vector<Spawn> expected, actual;
    std::vector<std::pair<LevelObject*, int>> alive;
    int most = 0;
    for (int frame = 0; frame < 6000; ++frame)
    {
        // 10 units a frame take the view from 0 to almost 60000, past all but the last few points.
        look(p, static_cast<float>(frame) * 10.0f);
        for (std::size_t i = 0; i < points.size(); ++i)
        {
            SpawnPoint* s = points[i];
            const std::int32_t* cst = s->getConstraints();
            // The countdown may end below zero, and the attempt comes in the next update, not in
            // the one that crosses zero. From 1407, 43 frames of 33 lead to -12, and the 44th
            // update tries.
            if (countdown[i] > 0)
                countdown[i] -= 33;
            else if (s->canSpawn())
            {
                // A successful decision takes two draws in a fixed order: first the metatype, then
                // the wait. A refusal takes only the one for the wait.
                const int r = draws.next();
                const std::uint8_t n = SpawnPoint::s_metatypesCount[s->getSpawnMetatype()];
                const int m = SpawnPoint::s_spawnMetatypes[s->getSpawnMetatype()][r % n];
                // With no instance of the drawn metatype left, nothing appears, but the number is
                // spent and the longer wait still begins.
                if (pool[m] > 0)
                {
                    --pool[m];
                    expected.push_back(Spawn(frame, static_cast<int>(i), m));
                }
                countdown[i] = cst[SpawnPoint::CST_AFTER_SPAWN_MIN] +
                               draws.next() % (cst[SpawnPoint::CST_AFTER_SPAWN_MAX] - cst[SpawnPoint::CST_AFTER_SPAWN_MIN]);
            }
            else
                countdown[i] =
                    cst[SpawnPoint::CST_RETRY_MIN] + draws.next() % (cst[SpawnPoint::CST_RETRY_MAX] - cst[SpawnPoint::CST_RETRY_MIN]);

            // An attempt: what left the pool is what spawned.
            const bool attempt = s->getCountdown() <= 0;
            LevelObject* slots[SpawnPoint::POOL_SIZE];
            if (attempt)
                std::copy(std::begin(SpawnPoint::s_spawnPool), std::end(SpawnPoint::s_spawnPool), slots);
            s->Update(33);
            // Any missing or additional draw changes a countdown, so the run stops at the first
            // frame and point where model and engine part.
            ASSERT_EQ(countdown[i], s->getCountdown()) << "frame " << frame << " point " << i;
            if (attempt)
                for (int k = 0; k < SpawnPoint::POOL_SIZE; ++k)
                    if (slots[k] && !SpawnPoint::s_spawnPool[k])
                    {
                        actual.push_back(Spawn(frame, static_cast<int>(i), slots[k]->GetMetatype()));
                        alive.push_back({slots[k], frame});
                    }
        }
        most = std::max(most, ambient());
        ASSERT_LE(ambient(), 6) << "the cap";
        // What has lived three seconds goes back to the pool.
        for (auto it = alive.begin(); it != alive.end();)
            if (frame - it->second >= 90)
            {
                ++pool[it->first->GetMetatype()];
                GameObjectManager::s_gom->despawn(it->first);
                it = alive.erase(it);
            }
            else
                ++it;
    }
    EXPECT_EQ(expected, actual);
    // Two empty lists would also be equal, so the run has to show a fair number of spawns.
    EXPECT_GE(actual.size(), 20u) << "the run spawns";
    EXPECT_GE(most, 2);
    int parked = 0;
    for (const Spawn& s : actual)
        parked += std::get<2>(s) == TrafficMetatype ? 1 : 0;
    EXPECT_GT(parked, 0) << "parked cars too";
}

TEST_F(SpawnPointTest, TheCentresLieAheadOfTheCameraAndFartherForAFastCar)
{
    PlayerTest* p = player(vector3df(0, 0, 0));
    p->SetPosition(vector3df(0, 0, 40));
    // The eye looks along +y, so each centre is the eye's 200 plus a fixed distance: 1000 and 1700
    // for civilians, 1500 and 3000 for parked cars, 3039 and 3900 for cars. The eye's height of
    // 500 does not show in any of them.
    SpawnPoint::UpdateSpawnCenters(vector3df(100, 200, 500), vector3df(100, 1200, 500));
    EXPECT_EQ(vector3df(100, 1200, 40), SpawnPoint::s_innerCenterCiv) << "z from the player";
    EXPECT_EQ(vector3df(100, 1900, 40), SpawnPoint::s_outterCenterCiv);
    EXPECT_EQ(vector3df(100, 1700, 40), SpawnPoint::s_innerCenterParkedCar);
    EXPECT_EQ(vector3df(100, 3200, 40), SpawnPoint::s_outterCenterParkedCar);
    EXPECT_EQ(vector3df(100, 3239, 40), SpawnPoint::s_innerCenterCar);
    EXPECT_EQ(vector3df(100, 4100, 40), SpawnPoint::s_outterCenterCar);
    struct Case
    {
        float kmh, extra;
    };
    // The step lies between 99 and 100: from 100 on, both car kinds have their centres 1000
    // farther ahead, for example 3239 becomes 4239. Below that nothing is added.
    const Case cases[] = {{99, 0}, {100, 1000}};
    Vehicle* v = car();
    seat(p, v);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kmh);
        drive(v, c.kmh);
        SpawnPoint::UpdateSpawnCenters(vector3df(100, 200, 500), vector3df(100, 1200, 500));
        // Read after driving, because the seated player's height is now the car's and no longer
        // the 40 set above.
        const float z = v->GetPosition().Z;
        EXPECT_EQ(vector3df(100, 1200, z), SpawnPoint::s_innerCenterCiv) << "pedestrians' as before";
        EXPECT_NEAR(3239 + c.extra, SpawnPoint::s_innerCenterCar.Y, 0.01f);
        EXPECT_NEAR(4100 + c.extra, SpawnPoint::s_outterCenterCar.Y, 0.01f);
        EXPECT_NEAR(1700 + c.extra, SpawnPoint::s_innerCenterParkedCar.Y, 0.01f);
        EXPECT_NEAR(3200 + c.extra, SpawnPoint::s_outterCenterParkedCar.Y, 0.01f);
    }
}
