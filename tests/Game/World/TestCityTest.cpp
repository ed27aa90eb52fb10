// The test city made by tools/citygen (once, by the CTest fixture): its
// ground loads, streets lead over the bridge, the hill and the cliff stand
// where the text puts them, and walks keep to their kind of ground.
#include "GroundFixture.h"

#include "Core/Application.h"
#include "Core/BufferStream.h"
#include "Core/DataStream.h"
#include "Core/WorldDescriptor.h"
#include "World/GameObjectList.h"
#include "World/GameObjectManager.h"
#include "Gameplay/Weapon.h"
#include "Gameplay/WeaponManager.h"
#include "World/Item.h"
#include "World/NPC.h"
#include "World/Path.h"
#include "World/Shop.h"
#include "World/SpawnPoint.h"
#include "World/PhysicAttributes.h"
#include "World/Vehicle.h"
#include "World/World.h"
#include "World/ZA3DAdavi.h"
#include "World/ObjectRecords.h"
#include "World/Physics/World.h"
#include "citygen/CityGenerator.h"
#include "citygen/CityMissions.h"
#include "support/CarSceneBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>

#include <unistd.h>

using namespace worldtest;

namespace
{

class TestCityTest : public GroundFixture
{
protected:
    void SetUp() override
    {
        GroundFixture::SetUp();
        const char* folder = std::getenv("ROOKMERE_TEST_CITY");
        if (!folder)
            GTEST_SKIP() << "ROOKMERE_TEST_CITY is set by CTest after citygen made the city";
        const std::string dir = folder;
        duz::scene::ISceneNode* scene = Smgr->loadColladaScene((dir + "/santa_monica_heightmap.bcol").c_str());
        ASSERT_NE(nullptr, scene);
        PhysicAttributes::CreateNeighborTris(scene, 0);
        scene->drop();
        ASSERT_TRUE(PhysicAttributes::LoadArrays((dir + "/nav_mesh_arrays.bin").c_str()));
    }

    //! World position of map corner (c, r).
    static vector3df corner(float c, float r, float z = 0) { return vector3df(-6400 + 400 * c, -4400 + 400 * r, z); }

    //! A probe placed by the full search at the point.
    static void place(PhysicAttributes& pa, const vector3df& p, int probe = 0)
    {
        PhysicAttributes::SetHeightAttributes(PhysicAttributes::s_heightmap, p, pa.m_probes[probe]);
        ASSERT_NE(nullptr, pa.m_probes[probe].m_node) << p.X << ", " << p.Y;
    }
};

} // namespace

TEST_F(TestCityTest, everyMaterialIsThereAndTheStreetCrossesTheRiverOnItsDeck)
{
    for (int set = 0; set < 8; ++set)
        EXPECT_GT(PhysicAttributes::s_neighborsCnt[static_cast<std::size_t>(set)], 0) << "set " << set;
    PhysicAttributes car(1, nullptr);
    const vector3df start = corner(8.5f, 6.5f);
    place(car, start);
    car.GetHeight(start, 0, false);
    // Down the street, over the river (rows 9 and 10, water at 0) and on.
    for (float r = 6.5f; r <= 12.5f; r += 0.25f)
    {
        const float h = car.GetHeight(corner(8.5f, r), 0, true);
        EXPECT_FLOAT_EQ(100, h) << "row " << r;
    }
    EXPECT_EQ(PhysicAttributes::MATERIAL_TYPE_ROAD, car.m_probes[0].m_triSet);

    // The river beside the deck lies lower.
    PhysicAttributes swimmer(1, nullptr);
    place(swimmer, corner(4, 10));
    EXPECT_FLOAT_EQ(0, swimmer.GetHeight(corner(4, 10), 0, false));
    EXPECT_EQ(PhysicAttributes::MATERIAL_TYPE_WATER, swimmer.m_probes[0].m_triSet);
}

// After a failure off the streets, the street found in the generated city is
// one he walks or swims to at his own level: out of the river under a
// bridge onto a bank, never onto the deck over his head; from the walled
// plateau down its own way, never the avenue at the cliff's foot; out of
// the river between bridges onto the nearer bank.
TEST_F(TestCityTest, afterAFailureTheStreetIsOneHeReachesAtHisLevel)
{
    // Map cell (column, row) of the whole city, 400 units each from
    // (-20000, -4400).
    const auto cell = [](float c, float r, float z) { return vector3df(-20000 + 400 * c, -4400 + 400 * r, z); };
    const struct
    {
        const char* where;
        vector3df at;
        float minZ, maxZ;
        // Where the street may lie, in map cells.
        float c0, r0, c1, r1;
        // A box of cells it must not lie in.
        float nc0, nr0, nc1, nr1;
    } cases[] = {
        // The bridge over columns 41-44, rows 9-10: its deck at 100 over
        // water at 0.
        {"in the river under the bridge", cell(42.5f, 9.5f, 0), 50, 150, 36, 6, 50, 14, 41, 9, 45, 11},
        // The plateau at 400 over columns 57-68, rows 18-35, its cliff
        // over the avenue at columns 54-55; its way down at column 56.
        {"in the plateau's park", cell(62.5f, 27.5f, 400), 150, 450, 56, 16, 70, 24, 54, 18, 56, 36},
        // The river's row 44 between the bridges at columns 54-55 and 72-73.
        {"in the river between bridges", cell(63.5f, 44.5f, 0), 50, 150, 56, 40, 72, 50, 54, 43, 74, 47},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.where);
        PhysicAttributes pa(1, nullptr);
        place(pa, c.at);
        const PhysicInfo& probe = pa.m_probes[0];
        vector3df point;
        std::uint16_t set = 0;
        std::uint32_t triangle = 0;
        ASSERT_TRUE(PhysicAttributes::NearestStreetPoint(c.at, point, set, triangle,
                                                         static_cast<std::uint16_t>(probe.m_triSet),
                                                         probe.m_triIndex));
        EXPECT_TRUE(set == PhysicAttributes::MATERIAL_TYPE_SIDEWALK || set == PhysicAttributes::MATERIAL_TYPE_ROAD ||
                    set == PhysicAttributes::MATERIAL_TYPE_INTERSECTION);
        const float col = (point.X + 20000) / 400, row = (point.Y + 4400) / 400;
        EXPECT_GE(point.Z, c.minZ);
        EXPECT_LE(point.Z, c.maxZ);
        EXPECT_TRUE(col >= c.c0 && col <= c.c1 && row >= c.r0 && row <= c.r1) << col << ", " << row;
        EXPECT_FALSE(col >= c.nc0 && col <= c.nc1 && row >= c.nr0 && row <= c.nr1) << col << ", " << row;
    }
}

TEST_F(TestCityTest, theHillRisesInTheParkAndTheCliffRaisesWalls)
{
    PhysicAttributes walker(1, nullptr);
    place(walker, corner(27, 10));
    EXPECT_FLOAT_EQ(400, walker.GetHeight(corner(27, 10), 0, false)) << "the hill's top";
    EXPECT_FLOAT_EQ(100, walker.GetHeight(corner(23.5f, 12.5f), 0, false)) << "the park's edge";

    // At the cliff's foot, walls; on the plateau above it, none.
    PhysicAttributes::InitWorld();
    PhysicAttributes foot(1, nullptr);
    place(foot, corner(26.5f, 16.7f));
    foot.m_probes[0].m_lastPos = corner(26.5f, 16.7f);
    foot.UpdateEdgesCollisions(0);
    EXPECT_NE(nullptr, foot.m_probes[0].m_edgeBodies[0]);
    EXPECT_FLOAT_EQ(100, foot.GetHeight(corner(26.5f, 16.7f), 0, false));
    PhysicAttributes top(1, nullptr);
    place(top, corner(26.5f, 19));
    top.m_probes[0].m_lastPos = corner(26.5f, 19);
    top.UpdateEdgesCollisions(0);
    EXPECT_EQ(nullptr, top.m_probes[0].m_edgeBodies[0]);
    EXPECT_FLOAT_EQ(400, top.GetHeight(corner(26.5f, 19), 0, false));
}

TEST_F(TestCityTest, trafficKeepsToTheRoadsAndPedestriansToTheirGround)
{
    std::srand(11);
    PhysicAttributes car(1, nullptr);
    vector3df at = corner(2.5f, 5.5f); // the eastbound lane
    place(car, at);
    // A one-way lane of one cell: one lane, the way back (-x) forbidden.
    const PhysicInfo& probe = car.m_probes[0];
    const std::uint8_t lane = PhysicAttributes::s_neighborsWrongWay[probe.m_triSet][probe.m_triIndex / 3];
    EXPECT_EQ(1, lane >> 6);
    EXPECT_NE(0, lane & 3);
    std::set<int> setsDriven;
    for (int i = 0; i < 200; ++i)
    {
        at = car.GetNextRandomPos(0, 1, at);
        setsDriven.insert(car.m_probes[0].m_walkSet);
    }
    EXPECT_EQ((std::set<int>{PhysicAttributes::MATERIAL_TYPE_ROAD, PhysicAttributes::MATERIAL_TYPE_INTERSECTION}),
              setsDriven);

    PhysicAttributes pedestrian(1, nullptr);
    at = corner(3.5f, 3.5f);
    place(pedestrian, at);
    std::set<int> setsWalked;
    for (int i = 0; i < 200; ++i)
    {
        at = pedestrian.GetNextRandomPos(0, 0, at);
        setsWalked.insert(pedestrian.m_probes[0].m_walkSet);
    }
    for (int set : setsWalked)
        EXPECT_TRUE(set == PhysicAttributes::MATERIAL_TYPE_SIDEWALK || set == PhysicAttributes::MATERIAL_TYPE_PARK)
            << set;

    // Round the block on foot; the streets part it from the park.
    pedestrian.ComputeShortestPath(0, 0, corner(3.5f, 3.5f), corner(7.5f, 0.5f), 0);
    EXPECT_GT(pedestrian.m_pathLength, 8);
    pedestrian.ComputeShortestPath(0, 0, corner(3.5f, 3.5f), corner(26.5f, 9.5f), 0);
    EXPECT_EQ(0, pedestrian.m_pathLength);
}

TEST(CityGenerator, badTextIsRefusedWithItsReason)
{
    const struct
    {
        const char* text;
        const char* reason;
    } cases[] = {
        {"", "no map"},
        {"map\n..\n.\nend\nlevels\n11\n1\nend\n", "not 2 wide"},
        {"map\n.x\nend\nlevels\n11\nend\n", "unknown map character"},
        {"map\n..\nend\nlevels\n1a\nend\n", "no digit"},
        {"map\n..\nend\n", "another number of rows"},
        {"map\n..\n", "without its end"},
        {"tower 3\n", "unknown word"},
        {"cell -4\n", "bad values"},
        {"map\n..\nend\nlevels\n11\nend\nbridge 0 0 5 0 0\n", "bridge outside"},
        {"map\n..\nend\nlevels\n11\nend\ndistrict harbour 0 0 2 0\n", "district harbour reaches outside"},
        {"map\n..\nend\nlevels\n11\nend\ndistrict slums 0 0 1 0\n", "district slums has no look"},
        {"map\n..\nend\nlevels\n11\nend\ndistrict harbour 1 0 0 0\n", "bad values"},
    };
    for (const auto& c : cases)
    {
        testsupport::NavMeshDesc ground;
        std::string error;
        EXPECT_FALSE(citygen::parseCity(c.text, ground, error)) << c.text;
        EXPECT_NE(std::string::npos, error.find(c.reason)) << c.text << " -> " << error;
    }
    // The places of places.txt on a map that cannot hold them: each stands
    // on building base, its door before a sidewalk (the first, the car
    // rental, at columns 45-46 of rows 1-2).
    const auto rows = [](char cell) {
        std::string text;
        for (int r = 0; r < 4; ++r)
            text += std::string(52, cell) + "\n";
        return text;
    };
    const struct
    {
        std::string text;
        const char* reason;
    } placeCases[] = {
        {"map\n....\nend\nlevels\n1111\nend\nplaces\n", "the place shop_rental_01 reaches outside the map"},
        {"map\n" + rows('#') + "end\nlevels\n" + rows('1') + "end\nplaces\n",
         "the door of the place shop_rental_01 opens on no sidewalk"},
        {"map\n" + rows('.') + "end\nlevels\n" + rows('1') + "end\nplaces\n",
         "which is no building base"},
    };
    for (const auto& c : placeCases)
    {
        std::vector<testsupport::CityPartLayout> parts;
        std::string error;
        EXPECT_FALSE(citygen::layoutCity(c.text, parts, error));
        EXPECT_NE(std::string::npos, error.find(c.reason)) << error;
    }
}

// The generator makes its output folder, parents and all, when it is not
// there; a folder that cannot be made (a file stands in its place) is
// refused with its reason.
TEST(CityGenerator, theOutputFolderIsMadeWhenMissing)
{
    const char* data = std::getenv("ROOKMERE_TEST_DATA");
    if (!data)
        GTEST_SKIP() << "ROOKMERE_TEST_DATA is set by CTest";
    std::ifstream in(std::string(data) + "/../../tools/citygen/testcity.txt", std::ios::binary);
    ASSERT_TRUE(in);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::filesystem::path scratch =
        std::filesystem::path(testing::TempDir()) / ("citygen_folder_" + std::to_string(::getpid()));
    std::filesystem::remove_all(scratch);
    const std::string folder = (scratch / "made" / "city").string();
    std::string error;
    EXPECT_TRUE(citygen::writeCity(text, folder, error)) << error;
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/nav_mesh_arrays.bin"));
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/metatypes.gmap"));

    std::ofstream(scratch / "file") << "x";
    error.clear();
    EXPECT_FALSE(citygen::writeCity(text, (scratch / "file" / "city").string(), error));
    EXPECT_NE(std::string::npos, error.find("cannot make the folder")) << error;
    std::filesystem::remove_all(scratch);
}

TEST(TestCityObjectTypes, EveryNamedMetatypeAtItsIndexAndTheHighlights)
{
    const char* folder = std::getenv("ROOKMERE_TEST_CITY");
    if (!folder)
        GTEST_SKIP() << "ROOKMERE_TEST_CITY is set by CTest after citygen made the city";
    const std::string dir = folder;
    std::ifstream in(dir + "/metatypes.gmap", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    GameObjectManager gom(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    const auto& types = citygen::cityMetatypes();
    EXPECT_EQ(types.back().id + 1, gom.getMetatypeCount());
    int placeholders = 0;
    for (int m = 0; m < gom.getMetatypeCount(); ++m)
    {
        int length = 0;
        const unsigned char* record = gom.getMetatypeRecord(m, &length);
        placeholders += Structs::RecordTable::typeOf(record, length) == -1 ? 1 : 0;
    }
    EXPECT_EQ(gom.getMetatypeCount() - static_cast<int>(types.size()), placeholders);
    for (const citygen::CityMetatype& t : types)
    {
        EXPECT_EQ(t.id, gom.GetMetatypeFromName((std::string(t.name) + "_01").c_str())) << t.name;
        int length = 0;
        const unsigned char* record = gom.getMetatypeRecord(t.id, &length);
        EXPECT_EQ(t.type, Structs::RecordTable::typeOf(record, length)) << t.name;
    }
    std::ifstream highlights(dir + "/Highlights.array", std::ios::binary);
    const std::string table((std::istreambuf_iterator<char>(highlights)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(table.empty());
    std::ifstream ring(dir + "/highlight_ring.bcol", std::ios::binary);
    EXPECT_TRUE(ring.good());
}

// The arsenal's ten weapons and the rocket as whole records, their models,
// the muzzle flash and the shared explosion effect beside them.
TEST(TestCityObjectTypes, TheWeaponsAndTheRocketHaveWholeRecordsAndTheirScenes)
{
    const char* folder = std::getenv("ROOKMERE_TEST_CITY");
    if (!folder)
        GTEST_SKIP() << "ROOKMERE_TEST_CITY is set by CTest after citygen made the city";
    const std::string dir = folder;
    std::ifstream in(dir + "/metatypes.gmap", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    GameObjectManager gom(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    const auto exists = [&dir](const char* file) {
        const std::string name = file ? file : "";
        return !name.empty() && std::filesystem::is_regular_file(dir + "/" + name);
    };
    for (int type = 0; type < WeaponManager::WEAPONS; ++type)
    {
        SCOPED_TRACE(type);
        int length = 0;
        const unsigned char* record = gom.getMetatypeRecord(WeaponManager::kWeaponMetatype[type], &length);
        ASSERT_NE(nullptr, record);
        BufferStream buffer(0, length, const_cast<unsigned char*>(record));
        DataStream data(buffer, DataStream::BIG);
        Structs::Weapon w;
        w.Read(data);
        EXPECT_EQ(type, w.weaponType);
        EXPECT_TRUE(Weapon::isValidRecord(w));
        EXPECT_GT(w.shootFrequency, 0);
        EXPECT_GT(w.clipSize, 0);
        EXPECT_EQ(type == 2 || type == 6, w.isDouble);
        EXPECT_TRUE(exists(w.file.get()));
        EXPECT_TRUE(exists(w.flash.get()));
    }
    int length = 0;
    const unsigned char* record = gom.getMetatypeRecord(Weapon::ROCKET_METATYPE, &length);
    ASSERT_NE(nullptr, record);
    BufferStream buffer(0, length, const_cast<unsigned char*>(record));
    DataStream data(buffer, DataStream::BIG);
    Structs::Rocket r;
    r.Read(data);
    EXPECT_GT(r.speed, 0);
    EXPECT_GT(r.explosionRadius, 0);
    EXPECT_TRUE(exists(r.file.get()));
    EXPECT_TRUE(std::filesystem::is_regular_file(dir + "/p_explosion_00.bcol"));
}

// Each kind of car carries a name of its own, which the game's texts hold:
// the sports car is no sedan, and the stolen-cars statistic tells the kinds
// apart by it.
TEST(TestCityObjectTypes, EveryCarNamesItsOwnKind)
{
    const char* folder = std::getenv("ROOKMERE_TEST_CITY");
    if (!folder)
        GTEST_SKIP() << "ROOKMERE_TEST_CITY is set by CTest after citygen made the city";
    std::ifstream in(std::string(folder) + "/metatypes.gmap", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    GameObjectManager gom(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    const auto textOf = [](int id) -> std::string {
        for (const citygen::GameText& t : citygen::gameTexts())
            if (t.id == id)
                return t.english;
        return "<none>";
    };
    std::map<std::string, std::string> names;
    std::set<int> ids, sounds;
    for (const citygen::CityMetatype& t : citygen::cityMetatypes())
    {
        if (t.type != 3)
            continue;
        int length = 0;
        const unsigned char* record = gom.getMetatypeRecord(t.id, &length);
        ASSERT_NE(nullptr, record) << t.name;
        BufferStream buffer(0, length, const_cast<unsigned char*>(record));
        DataStream data(buffer, DataStream::BIG);
        Structs::Vehicle v;
        v.Read(data);
        names[t.name] = textOf(v.nameText);
        ids.insert(v.nameText);
        sounds.insert(v.engineSound);
    }
    EXPECT_EQ((std::map<std::string, std::string>{{"car_ambulance", "Ambulance"},
                                                  {"car_delivery", "Delivery van"},
                                                  {"car_police", "Police car"},
                                                  {"car_sedan", "Sedan"},
                                                  {"car_sport", "Sports car"},
                                                  {"car_taxi", "Taxi"}}),
              names);
    EXPECT_EQ(names.size(), ids.size());
    // The kinds' engines sound apart: all four sound sets in use.
    EXPECT_EQ((std::set<int>{0, 1, 2, 3}), sounds);
}

// The city's parts, loaded through their list as the in-game load does:
// every part's objects land in the lists the generator's description gives,
// with their metatypes by name.
TEST(TestCityObjects, ThePartListLoadsEveryPartsObjectsIntoTheirLists)
{
    const char* folder = std::getenv("ROOKMERE_TEST_CITY");
    if (!folder)
        GTEST_SKIP() << "ROOKMERE_TEST_CITY is set by CTest after citygen made the city";
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    LevelObject::setup();
    GameObjectManager::Setup();
    char** names = nullptr;
    const int parts = ZA3DAdavi::loadCityDesc("./cityparts.array", names);
    EXPECT_GE(parts, 2);
    for (int i = 0; i < parts; ++i)
    {
        WorldDescriptor descriptor(names[i]);
        World::GetInstance()->AddFromDescriptor(&descriptor, false);
    }
    // The spawn points in a pass of their own, apart from the lists.
    for (int i = 0; i < parts; ++i)
    {
        WorldDescriptor descriptor(names[i]);
        World::GetInstance()->AddFromDescriptor(&descriptor, true);
    }
    ZA3DAdavi::freeCityDesc(names, parts);
    EXPECT_EQ(citygen::cityStreetSpawns().size(), SpawnPoint::s_spawnPoints.size());
    std::vector<int> spawnKinds, wanted;
    for (const citygen::CitySpawn& sp : citygen::cityStreetSpawns())
        wanted.push_back(sp.kind);
    for (SpawnPoint* point : SpawnPoint::s_spawnPoints)
    {
        const int kind = point->getConstraints()[SpawnPoint::CST_KIND];
        spawnKinds.push_back(kind);
        // Pedestrians on a sidewalk's triangle, cars on a road's.
        EXPECT_EQ(kind == 5 ? 1 : 0, point->getTriangleSet())
            << "spawn point " << spawnKinds.size() << " at " << point->getPosition().X << ", "
            << point->getPosition().Y;
    }
    EXPECT_EQ(wanted, spawnKinds);
    // Traffic faces its lane's way: the streets' rows 4 and 14 west, 5 and
    // 15 east, the avenues' columns 8 and 20 north, 9 and 21 south (the
    // avenues' cars once faced against their lanes).
    int lanes = 0;
    for (SpawnPoint* point : SpawnPoint::s_spawnPoints)
    {
        if (point->getConstraints()[SpawnPoint::CST_KIND] != 3)
            continue;
        const vector3df at = point->getPosition();
        const int col = static_cast<int>(std::floor((at.X + 6400.0f) / 400.0f));
        const int row = static_cast<int>(std::floor((at.Y + 4400.0f) / 400.0f));
        vector3df lane;
        if (row == 4 || row == 14)
            lane = vector3df(-1, 0, 0);
        else if (row == 5 || row == 15)
            lane = vector3df(1, 0, 0);
        else if (col == 8 || col == 20)
            lane = vector3df(0, 1, 0);
        else if (col == 9 || col == 21)
            lane = vector3df(0, -1, 0);
        else
            continue;
        ++lanes;
        // The spawned car's front (LevelObject::GetFront, the node's -y
        // axis) under the rotation its scene node builds from the
        // quaternion.
        const duz::core::quaternion& q = point->getRotation();
        vector3df front(-(2 * q.X * q.Y + 2 * q.Z * q.W), -(1 - 2 * q.X * q.X - 2 * q.Z * q.Z),
                        -(2 * q.Y * q.Z - 2 * q.X * q.W));
        front.normalize();
        EXPECT_GT(front.dotProduct(lane), 0.9f) << "traffic at " << at.X << ", " << at.Y << " faces " << front.X
                                               << ", " << front.Y;
    }
    EXPECT_GE(lanes, 20);
    // People and traffic along every street.
    EXPECT_GE(std::count(wanted.begin(), wanted.end(), 5), 30);
    EXPECT_GE(std::count(wanted.begin(), wanted.end(), 3), 20);
    // A shop of each kind waits in list 1.
    std::vector<int> shops;
    for (LevelObject* o = GameObjectManager::s_gom->GetFirst(1); o; o = o->getNext())
        if (dynamic_cast<Shop*>(o))
            shops.push_back(o->GetMetatype());
    // Each shop of shops.txt, in its order, of the kind its name begins
    // with: the first street's three and the other districts'.
    std::vector<int> listed;
    for (const citygen::CityShop& shop : citygen::cityTables().shops)
        listed.push_back(shop.name.rfind("shop_rental", 0) == 0   ? 31
                         : shop.name.rfind("shop_repair", 0) == 0 ? 32
                                                                   : 33);
    EXPECT_EQ(listed, shops);
    EXPECT_GE(shops.size(), 6u) << "shops beyond the first street";
    const citygen::CityObjectCounts counts = citygen::cityObjectCounts(parts);
    for (int l = 0; l < 3; ++l)
        EXPECT_EQ(counts.list[l], GameObjectManager::s_gom->getObjectList(l)->Size()) << "list " << l;
    LevelObject* respawn = GameObjectManager::s_gom->GetGameObjectByName("marker_respawn_hospital_harbour", false);
    ASSERT_NE(nullptr, respawn);
    EXPECT_EQ(125, respawn->GetMetatype());
    EXPECT_EQ(respawn->getList(), GameObjectManager::s_gom->getObjectList(2)) << "flags 0";
    // Where the dead, the arrested and the side jobs' deliveries go stands
    // on a sidewalk a walker can leave (a part's middle lay on the plateau
    // walled in by its cliff, on the park's hill or on a kerb).
    std::ifstream cityText(ROOKMERE_TEST_CITY_TEXT);
    const std::string text((std::istreambuf_iterator<char>(cityText)), std::istreambuf_iterator<char>());
    testsupport::NavMeshDesc ground;
    std::string error;
    ASSERT_TRUE(citygen::parseCity(text, ground, error)) << error;
    const auto setUnder = [&ground](const vector3df& at) {
        for (const testsupport::NavTriangleDesc& t : ground.triangles)
        {
            float side[3];
            for (int k = 0; k < 3; ++k)
            {
                const testsupport::NavVertex& a = ground.vertices[t.v[k]];
                const testsupport::NavVertex& b = ground.vertices[t.v[(k + 1) % 3]];
                const float px = at.X - ground.origin[0], py = at.Y - ground.origin[1];
                side[k] = (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
            }
            if ((side[0] >= 0 && side[1] >= 0 && side[2] >= 0) || (side[0] <= 0 && side[1] <= 0 && side[2] <= 0))
                return static_cast<int>(t.set);
        }
        return -1;
    };
    for (int p = 1; p <= parts; ++p)
        for (const std::string& name : {"marker_respawn_b" + std::to_string(p), "checkpoint_depot_" + std::to_string(p)})
        {
            LevelObject* o = GameObjectManager::s_gom->GetGameObjectByName(name.c_str(), false);
            ASSERT_NE(nullptr, o) << name;
            EXPECT_EQ(testsupport::NavSet::Sidewalk, setUnder(o->GetPosition()))
                << name << " at " << o->GetPosition().X << ", " << o->GetPosition().Y;
        }
    // Every place's records stand on the sidewalk before its door: where
    // the dead and the arrested wake (two hospitals, two police stations),
    // the shops of shops.txt, the side jobs' hospitals and depots and the
    // fares before the landmarks; each door on its building's edge, a
    // walker's step from the record.
    std::map<std::string, int> placeKinds;
    for (const citygen::CityDoor& door : citygen::cityDoors())
    {
        ++placeKinds[door.kind];
        std::vector<std::string> names;
        if (door.kind == "hospital" || door.kind == "police")
            names.push_back("marker_respawn_" + door.place);
        if (door.kind == "hospital" || door.kind == "depot")
            names.push_back("checkpoint_" + door.place);
        if (door.kind == "tower" || door.kind == "stadium" || door.kind == "church" || door.kind == "station")
            names.push_back("checkpoint_fare_" + door.place);
        if (door.kind.compare(0, 5, "shop_") == 0)
            names.push_back(door.place);
        const citygen::CityPlace* place = citygen::cityPlace(door.place);
        ASSERT_NE(nullptr, place);
        const float x0 = citygen::kCityOriginX + citygen::kCityCell * static_cast<float>(place->col);
        const float y0 = citygen::kCityOriginY + citygen::kCityCell * static_cast<float>(place->row);
        const float x1 = x0 + citygen::kCityCell * static_cast<float>(place->width);
        const float y1 = y0 + citygen::kCityCell * static_cast<float>(place->depth);
        const bool onEdge = ((door.doorX == x0 || door.doorX == x1) && door.doorY > y0 && door.doorY < y1) ||
                            ((door.doorY == y0 || door.doorY == y1) && door.doorX > x0 && door.doorX < x1);
        EXPECT_TRUE(onEdge) << door.place << "'s door at " << door.doorX << ", " << door.doorY;
        for (const std::string& name : names)
        {
            LevelObject* o = GameObjectManager::s_gom->GetGameObjectByName(name.c_str(), false);
            ASSERT_NE(nullptr, o) << name;
            const vector3df at = o->GetPosition();
            EXPECT_EQ(testsupport::NavSet::Sidewalk, setUnder(at)) << name << " at " << at.X << ", " << at.Y;
            EXPECT_LE(std::hypot(at.X - door.doorX, at.Y - door.doorY), 260.0f)
                << name << " at " << at.X << ", " << at.Y << " from its door";
            EXPECT_EQ(at.X < x0 || at.X > x1 || at.Y < y0 || at.Y > y1, true) << name << " outside its building";
        }
    }
    EXPECT_EQ(2, placeKinds["hospital"]);
    EXPECT_EQ(2, placeKinds["police"]);
    // A station's police: the officer on the beat, the parked car and the
    // rough type on sidewalks, walking between two sidewalk points; the
    // patrol car on its block's lanes, its path's corners on the
    // crossings; the officers and the cars of the police's kinds, the
    // rough type an aggressive civilian.
    for (const citygen::CityPoliceStation& s : citygen::cityPoliceStations())
    {
        const auto kindOf = [](const char* name) {
            auto* npc = dynamic_cast<NPC*>(GameObjectManager::s_gom->GetGameObjectByName(name, false));
            return npc ? npc->getAIKind() : -100;
        };
        EXPECT_EQ(NPC::AI_POLICE, kindOf(s.officer));
        EXPECT_EQ(NPC::AI_POLICE, kindOf(s.patrolDriver));
        EXPECT_EQ(NPC::AI_POLICE, kindOf(s.parkedDriver));
        EXPECT_EQ(1, kindOf(s.rough));
        for (const char* name : {s.patrolCar, s.parkedCar})
        {
            auto* car = dynamic_cast<Vehicle*>(GameObjectManager::s_gom->GetGameObjectByName(name, false));
            ASSERT_NE(nullptr, car) << name;
            EXPECT_EQ(38, car->GetMetatype()) << name;
            EXPECT_EQ(3, car->getKindOfVehicle()) << name;
        }
        const struct
        {
            const char* path;
            int points;
            int set;
        } paths[] = {{s.beatPath, 2, testsupport::NavSet::Sidewalk},
                     {s.loopPath, 4, testsupport::NavSet::Intersection},
                     {s.roughPath, 2, testsupport::NavSet::Sidewalk}};
        for (const auto& p : paths)
        {
            auto* path = dynamic_cast<Path*>(GameObjectManager::s_gom->GetGameObjectByName(p.path, false));
            ASSERT_NE(nullptr, path) << p.path;
            ASSERT_EQ(p.points, path->getSize()) << p.path;
            for (int i = 0; i < p.points; ++i)
            {
                vector3df at;
                ASSERT_TRUE(path->getWaypoint(i, at));
                EXPECT_EQ(p.set, setUnder(at)) << p.path << " point " << i << " at " << at.X << ", " << at.Y;
            }
        }
        EXPECT_EQ(testsupport::NavSet::Sidewalk, setUnder(vector3df(s.parked[0], s.parked[1], 0)));
    }
    EXPECT_EQ(2, placeKinds["depot"]);
    for (const citygen::CityShop& shop : citygen::cityTables().shops)
    {
        const citygen::CityPlace* place = citygen::cityPlace(shop.name);
        ASSERT_NE(nullptr, place) << shop.name << " has no building";
        EXPECT_EQ(0u, shop.name.find(place->kind)) << shop.name << " stands in a " << place->kind;
    }
    LevelObject* tutorial = GameObjectManager::s_gom->GetGameObjectByName("checkpoint_tutorial_01", false);
    ASSERT_NE(nullptr, tutorial);
    EXPECT_EQ(26, tutorial->GetMetatype());
    auto* loop = dynamic_cast<Path*>(GameObjectManager::s_gom->GetGameObjectByName("path_loop_01", false));
    ASSERT_NE(nullptr, loop);
    ASSERT_GE(loop->getSize(), 3);
    vector3df first, last;
    ASSERT_TRUE(loop->getWaypoint(0, first));
    ASSERT_TRUE(loop->getWaypoint(loop->getSize() - 1, last));
    EXPECT_EQ(first, last) << "the path loops";
    // The pickups, anonymous, wait in list 1 for the camera, each one the
    // player can take.
    std::vector<int> kinds;
    for (LevelObject* o = GameObjectManager::s_gom->GetFirst(1); o; o = o->getNext())
        if (auto* item = dynamic_cast<Item*>(o))
        {
            kinds.push_back(item->getItemKind());
            EXPECT_EQ(citygen::cityPickupValue(item->getItemKind()), item->getValue());
            // Taken by walking over it.
            EXPECT_NE(0, item->getFlags() & LevelObject::FLAG_PICKABLE) << item->getItemKind();
        }
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 6, 5, 7, 9, 0, 1, 4, 6, 0, 2, 0, 1, 7, 0, 3, 2, 5}), kinds);
    // The pedestrians stand in list 0, the guard among them by its home.
    for (const citygen::CityPedestrian& p : citygen::cityPedestrians())
    {
        auto* walker = dynamic_cast<NPC*>(GameObjectManager::s_gom->GetGameObjectByName(p.name, false));
        ASSERT_NE(nullptr, walker) << p.name;
        EXPECT_EQ(walker->getList(), GameObjectManager::s_gom->getObjectList(0)) << p.name;
    }
    auto* guard = dynamic_cast<NPC*>(GameObjectManager::s_gom->GetGameObjectByName("ped_guard_01", false));
    ASSERT_NE(nullptr, guard);
    EXPECT_EQ(161, guard->GetMetatype());
    EXPECT_EQ(NPC::AI_GUARD, guard->getAIKind());
    EXPECT_EQ(Weapon::PISTOL, guard->getWeaponId());
    LevelObject* home = GameObjectManager::s_gom->GetGameObjectByName("marker_home_guard_01", false);
    ASSERT_NE(nullptr, home);
    EXPECT_EQ(vector3df(1400, -4200, 100), home->GetPosition()) << "where the guard stands";

    // The phone's profile: "phone" selects the second record.
    ZA3DAdavi::setPerformanceType("phone");
    EXPECT_EQ(1, ZA3DAdavi::s_perfConfig);
    ASSERT_TRUE(ZA3DAdavi::loadPerformanceProfile("./PhonePerformanceProfiles.gmap"));
    EXPECT_STREQ("_lo", ZA3DAdavi::getTextureNameSuffix());
    ZA3DAdavi::resetPerformanceProfile();
    GameObjectManager::Clear();
    SpawnPoint::ClearAllSpawnInstances();
    World::ResetInstance();
    LevelObject::setup();
    std::filesystem::current_path(before);
}

// A taxi where the generator parks the first one drives off under full
// throttle, on the street's ground all the way.
TEST_F(TestCityTest, aParkedTaxiDrivesOffOnTheStreetsGround)
{
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(std::getenv("ROOKMERE_TEST_CITY"));
    Device->grab();
    Application::GetInstance()->setDevice(Device);
    LevelObject::setup();
    PhysicAttributes::InitWorld();
    testsupport::VehicleDesc d = testsupport::carRecord("car_taxi_parked_01", "./car.bcol");
    const vector3df start = corner(1.5f, 5.5f, 100);
    d.head.position[0] = static_cast<std::int32_t>(start.X);
    d.head.position[1] = static_cast<std::int32_t>(start.Y);
    d.head.position[2] = 100;
    d.head.rotation[2] = -90;
    const std::string bytes = testsupport::ObjectRecordWriter::vehicle(d);
    BufferStream buffer(0, static_cast<int>(bytes.size()), const_cast<char*>(bytes.data()));
    DataStream in(buffer, DataStream::BIG);
    Structs::Vehicle record;
    record.Read(in);
    auto car = std::make_unique<Vehicle>(3);
    car->Load(record);
    ASSERT_NE(nullptr, car->getChassis());
    PhysicAttributes::SetHeightAttributes(PhysicAttributes::s_heightmap, car->GetPosition(),
                                          car->getPhysicAttributes()->m_probes[0]);
    car->startDriving();
    car->setHeldThrottle(1);
    for (int f = 0; f < 90; ++f)
    {
        car->Update(16);
        car->UpdatePhysic(1.0f / 60);
        PhysicAttributes::s_world->Step(1.0f / 60, 10);
        car->stepPhysic();
        car->step();
        const vector3df at = car->GetPosition();
        ASSERT_TRUE(std::isfinite(at.X) && std::isfinite(at.Y) && std::isfinite(at.Z)) << f;
        if (f > 10)
        {
            EXPECT_NEAR(100.0f, at.Z, 15.0f) << "on the ground, frame " << f;
        }
    }
    const vector3df end = car->GetPosition();
    EXPECT_GT(end.getDistanceFrom(start), 200.0f) << "it drove off";
    EXPECT_NEAR(start.Y, end.Y, 60.0f) << "along its lane";
    EXPECT_GT(car->GetSpeed(), 10.0f);
    car.reset();
    PhysicAttributes::CleanWorld();
    Application::GetInstance()->setDevice(nullptr);
    std::filesystem::current_path(before);
}

// Every street cell of the city is reachable from the player's start by
// the navigation mesh: its road and intersection triangles, joined where
// they share an edge (decks over water too), hang together, so that no
// street is cut off from the one a new game starts in.
TEST(TestCityStreets, everyStreetIsReachableFromTheStart)
{
    std::ifstream in(ROOKMERE_TEST_CITY_TEXT);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    testsupport::NavMeshDesc ground;
    std::string error;
    ASSERT_TRUE(citygen::parseCity(text, ground, error)) << error;
    const auto street = [&ground](std::size_t i) {
        const auto set = ground.triangles[i].set;
        return set == testsupport::NavSet::Road || set == testsupport::NavSet::Intersection;
    };
    std::map<std::pair<std::uint16_t, std::uint16_t>, std::vector<std::size_t>> byEdge;
    for (std::size_t i = 0; i < ground.triangles.size(); ++i)
        if (street(i))
            for (int k = 0; k < 3; ++k)
            {
                std::uint16_t a = ground.triangles[i].v[k], b = ground.triangles[i].v[(k + 1) % 3];
                byEdge[{std::min(a, b), std::max(a, b)}].push_back(i);
            }
    // The start: the first street's westbound lane at (-4200, -2600).
    const float sx = -4200 - ground.origin[0], sy = -2600 - ground.origin[1];
    std::size_t start = ground.triangles.size();
    for (std::size_t i = 0; i < ground.triangles.size() && start == ground.triangles.size(); ++i)
    {
        if (!street(i))
            continue;
        float side[3];
        for (int k = 0; k < 3; ++k)
        {
            const testsupport::NavVertex& a = ground.vertices[ground.triangles[i].v[k]];
            const testsupport::NavVertex& b = ground.vertices[ground.triangles[i].v[(k + 1) % 3]];
            side[k] = (b.x - a.x) * (sy - a.y) - (b.y - a.y) * (sx - a.x);
        }
        if ((side[0] >= 0 && side[1] >= 0 && side[2] >= 0) || (side[0] <= 0 && side[1] <= 0 && side[2] <= 0))
            start = i;
    }
    ASSERT_LT(start, ground.triangles.size()) << "no street under the start";
    std::vector<bool> reached(ground.triangles.size(), false);
    std::vector<std::size_t> todo = {start};
    reached[start] = true;
    while (!todo.empty())
    {
        const std::size_t i = todo.back();
        todo.pop_back();
        for (int k = 0; k < 3; ++k)
        {
            std::uint16_t a = ground.triangles[i].v[k], b = ground.triangles[i].v[(k + 1) % 3];
            for (std::size_t j : byEdge[{std::min(a, b), std::max(a, b)}])
                if (!reached[j])
                {
                    reached[j] = true;
                    todo.push_back(j);
                }
        }
    }
    int streets = 0, cut = 0;
    for (std::size_t i = 0; i < ground.triangles.size(); ++i)
        if (street(i))
        {
            ++streets;
            if (!reached[i])
            {
                ++cut;
                const testsupport::NavVertex& a = ground.vertices[ground.triangles[i].v[0]];
                ADD_FAILURE() << "street triangle at " << a.x + ground.origin[0] << ", " << a.y + ground.origin[1]
                              << " is cut off from the start";
                if (cut > 5)
                    break;
            }
        }
    // The city's streets are many: more than 600 m by 400 m of them.
    EXPECT_GT(streets, 8000);
}
