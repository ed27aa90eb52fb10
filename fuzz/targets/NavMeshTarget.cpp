// Navigation files ("nav_mesh_arrays.bin") read beside one fixed ground (a
// height map made by the tests' builder and loaded once through a scene
// manager on the null driver): whatever loads is walked: heights along a
// path, edge walls, wandering walks of both kinds, random destinations,
// an A* search and a segment against the ground.
#include "FuzzTargets.h"

#include "World/PhysicAttributes.h"
#include "collada/CColladaDatabase.h"
#include "io/IReadFile.h"
#include "scene/ISceneManager.h"
#include "scene/ISceneNode.h"
#include "support/NavMeshBuilder.h"
#include "support/TestDevice.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace rookfuzz
{

namespace
{

namespace NavSet = testsupport::NavSet;

// Four by three cells of 100: park, a cliff row, a plateau, a raised
// road triangle over the park (overlaps), a lane and an intersection.
testsupport::NavMeshDesc navFuzzGroundDesc()
{
    testsupport::NavMeshDesc d;
    for (int r = 0; r <= 3; ++r)
        for (int c = 0; c <= 4; ++c)
            d.vertices.push_back({c * 100.0f, r * 100.0f, r >= 2 ? 300.0f : 0.0f});
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
        {
            const auto at = [](int cc, int rr) { return static_cast<std::uint16_t>(rr * 5 + cc); };
            testsupport::NavTriangleDesc a, b;
            a.v = {at(c, r), at(c + 1, r), at(c, r + 1)};
            b.v = {at(c + 1, r), at(c + 1, r + 1), at(c, r + 1)};
            const std::uint16_t set =
                r == 1 ? NavSet::Cliff : (c == 3 ? NavSet::Intersection : (c == 2 ? NavSet::Road : NavSet::Park));
            a.set = b.set = set;
            if (set == NavSet::Road)
                a.dirX = b.dirX = 1;
            d.triangles.push_back(a);
            d.triangles.push_back(b);
        }
    const auto first = static_cast<std::uint16_t>(d.vertices.size());
    d.vertices.push_back({0, 0, 80});
    d.vertices.push_back({100, 0, 80});
    d.vertices.push_back({0, 100, 80});
    d.triangles.push_back({{first, static_cast<std::uint16_t>(first + 1), static_cast<std::uint16_t>(first + 2)},
                           NavSet::Sidewalk});
    return d;
}

struct NavFuzzGround
{
    NavFuzzGround()
    {
        duz::collada::CColladaDatabase::OptimizeSceneNodes = false;
        device = new testsupport::TestDevice(testsupport::nullParams());
        bytes = testsupport::NavMeshBuilder(navFuzzGroundDesc()).heightMapBytes();
        duz::io::IReadFile* file = duz::io::createMemoryReadFile(
            bytes.data(), static_cast<duz::s32>(bytes.size()), "nav_fuzz_ground.bcol", false);
        scene = device->getSceneManager()->loadColladaScene(file);
        file->drop();
    }
    testsupport::TestDevice* device = nullptr;
    std::vector<std::uint8_t> bytes;
    duz::scene::ISceneNode* scene = nullptr;
};

} // namespace

std::vector<std::uint8_t> navMeshFuzzFile()
{
    return testsupport::NavMeshBuilder(navFuzzGroundDesc()).file().bytes();
}

int fuzzNavMesh(const std::uint8_t* data, std::size_t size)
{
    // Made once and kept for the whole run, as the city's ground is.
    static NavFuzzGround* ground = new NavFuzzGround();
    if (!ground->scene)
        return 0;
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[size ? size : 1]);
    if (size)
        std::memcpy(copy.get(), data, size);
    PhysicAttributes::CreateNeighborTris(ground->scene, 0);
    if (!PhysicAttributes::LoadArraysFromMemory(copy.get(), size))
    {
        PhysicAttributes::reset();
        return 0;
    }
    PhysicAttributes::InitWorld();
    std::srand(static_cast<unsigned>(size));
    {
        PhysicAttributes pa(2, nullptr);
        const duz::core::vector3df points[] = {{20, 20, 0},  {150, 50, 0}, {380, 30, 0}, {250, 150, 0},
                                               {50, 280, 0}, {390, 290, 0}, {-50, 50, 0}, {20, 30, 0}};
        PhysicAttributes::SetHeightAttributes(PhysicAttributes::s_heightmap, points[0], pa.m_probes[0]);
        pa.SetPhysicInfo(pa.m_probes[0], 1);
        float sum = 0;
        for (const auto& p : points)
        {
            sum += pa.GetHeight(p, 0, false);
            sum += pa.GetHeight(p, 1, true);
        }
        for (int set = 0; set < 9; ++set)
        {
            std::uint16_t tri = 0;
            sum += PhysicAttributes::GetRandomDestination(static_cast<std::uint16_t>(set), tri, points[1], 0, 200).X;
            pa.Init(static_cast<std::uint16_t>(set), tri, points[1]);
        }
        duz::core::vector3df at = points[0];
        for (int i = 0; i < 30; ++i)
            at = pa.GetNextRandomPos(i & 1, i % 3 == 0 ? 1 : 0, at);
        pa.ComputeShortestPath(0, 0, points[0], points[5], 0);
        for (int i = 0; i <= pa.m_pathLength; ++i)
            sum += pa.GetPathPos(i).Z;
        duz::core::vector3df hit, normal;
        sum += pa.IntersectSegmentWithHeightMap(points[0], duz::core::vector3df(390, 290, 100), hit, normal);
        sum += pa.SetHeightAttributes(points[2], &pa.m_probes[0]);
        (void)sum;
    }
    PhysicAttributes::reset();
    return 0;
}

} // namespace rookfuzz
