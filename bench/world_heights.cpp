// Ground heights along a walk over the test city: 100,000 GetHeight
// queries of one probe walking the city's streets, against a brute-force
// search of every triangle of the same height map for each point. The
// ratio (walk / brute force) is printed after the table.
#include "World/PhysicAttributes.h"
#include "citygen/CityGenerator.h"
#include "collada/CColladaDatabase.h"
#include "scene/IMesh.h"
#include "scene/IMeshBuffer.h"
#include "scene/IMeshSceneNode.h"
#include "scene/ISceneManager.h"
#include "support/BenchTimes.h"
#include "support/NavMeshBuilder.h"
#include "support/TempDir.h"
#include "support/TestDevice.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

namespace
{

using duz::core::vector3df;

// Sets both the length of the walk and the item count the benchmarks report. The two agree because
// each iteration makes one query per walk point.
const int kHeightQueries = 100000;

// Fixture shared by both benchmarks. Every early return in the constructor leaves ok false, and
// users must check ok before touching walk, which is still empty if the city or scene failed to
// load.
struct HeightBenchCity
{
    HeightBenchCity()
    {
        std::ifstream in(ROOKMERE_TEST_CITY_TEXT, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        std::string error;
        if (!citygen::writeCity(text.str(), dir.path(), error))
        {
            std::fprintf(stderr, "world_heights: %s\n", error.c_str());
            return;
        }
        duz::collada::CColladaDatabase::OptimizeSceneNodes = false;
        device = new testsupport::TestDevice(testsupport::nullParams());
        duz::scene::ISceneNode* scene =
            device->getSceneManager()->loadColladaScene(dir.file("santa_monica_heightmap.bcol").c_str());
        if (!scene)
            return;
        // The neighbor data is built from the scene, so this comes before the drop that gives up
        // the reference held here.
        PhysicAttributes::CreateNeighborTris(scene, 0);
        scene->drop();
        ok = PhysicAttributes::LoadArrays(dir.file("nav_mesh_arrays.bin").c_str());
        // Round the blocks: the streets' lanes, corner to corner, in steps
        // of 20 units (an object's move in a frame or two).
        const float loop[][2] = {{0.5f, 5.5f}, {31.5f, 5.5f}, {31.5f, 15.5f}, {9.5f, 15.5f}, {9.5f, 21.5f},
                                 {8.5f, 21.5f}, {8.5f, 0.5f}, {20.5f, 0.5f}, {20.5f, 16.5f}, {0.5f, 14.5f}};
        // The loop's corners are in cells of 400 units with the origin at (-6400, -4400), so {0.5,
        // 5.5} becomes (-6200, -2200), the middle of a cell.
        const int n = sizeof loop / sizeof loop[0];
        while (static_cast<int>(walk.size()) < kHeightQueries)
            for (int i = 0; i < n && static_cast<int>(walk.size()) < kHeightQueries; ++i)
            {
                // Z stays 0 in every walk point, since the height is what the queries are to find.
                const vector3df a(-6400 + 400 * loop[i][0], -4400 + 400 * loop[i][1], 0);
                // The modulo joins the last corner back to the first, so laps follow each other
                // without a jump. One lap gives about 2960 points, so the walk makes nearly 34
                // laps.
                const vector3df b(-6400 + 400 * loop[(i + 1) % n][0], -4400 + 400 * loop[(i + 1) % n][1], 0);
                // Truncation can stretch a step slightly: the slanted leg of about 8039.9 units
                // gets 401 steps of some 20.05 units. The shortest leg, 400 units, still gets 20
                // steps.
                const int steps = static_cast<int>(a.getDistanceFrom(b) / 20);
                // The leg's end point is left out because the next leg starts with it; including
                // it would put every corner in twice.
                for (int s = 0; s < steps && static_cast<int>(walk.size()) < kHeightQueries; ++s)
                    walk.push_back(a + (b - a) * (static_cast<float>(s) / steps));
            }
    }
    ~HeightBenchCity()
    {
        // The static height state is cleared while the device still exists. The temporary
        // directory goes last, as members are destroyed after this body.
        PhysicAttributes::reset();
        if (device)
            device->drop();
    }

    testsupport::TempDir dir;
    testsupport::TestDevice* device = nullptr;
    std::vector<vector3df> walk;
    bool ok = false;
};

HeightBenchCity& heightBenchCity()
{
    // Built on the first call, which both benchmarks make ahead of their timed loops, so loading
    // the city is not measured.
    static HeightBenchCity city;
    return city;
}

// Every triangle of every set, until one holds the point.
float bruteForceHeight(const vector3df& p)
{
    auto* node = static_cast<duz::scene::IMeshSceneNode*>(PhysicAttributes::s_heightmap);
    duz::scene::IMesh* mesh = node->getMesh();
    // Only the node's translation is applied to the vertices, so the result holds for a height map
    // without rotation or scale.
    const vector3df offset = node->getAbsolutePosition();
    for (duz::u32 s = 0; s < mesh->getMeshBufferCount(); ++s)
    {
        duz::scene::IMeshBuffer* b = mesh->getMeshBuffer(s);
        const auto* idx = static_cast<const std::uint16_t*>(b->getIndices());
        // Writing the bound as t + 2 avoids unsigned wraparound on an empty buffer and skips an
        // incomplete last triangle.
        for (duz::u32 t = 0; t + 2 < b->getIndexCount(); t += 3)
        {
            vector3df c[3];
            for (int k = 0; k < 3; ++k)
                c[k] = b->getPosition(idx[t + k]) + offset;
            bool inside = true;
            for (int k = 0; k < 3 && inside; ++k)
            {
                const vector3df& e0 = c[k];
                const vector3df& e1 = c[(k + 1) % 3];
                // A point is inside when it lies left of or on all three edges seen in XY, so
                // triangles must wind counter-clockwise. For (0,0), (4,0), (0,4) and the point
                // (1,1) the products are 4, 8 and 4. On a shared edge the first triangle found
                // wins.
                inside = (e1.X - e0.X) * (p.Y - e0.Y) - (e1.Y - e0.Y) * (p.X - e0.X) >= 0;
            }
            if (!inside)
                continue;
            // Barycentric weights: u belongs to c[0], v to c[1] and w to c[2]. In the same example
            // d is 16, u 0.5, v 0.25 and w 0.25; corner heights 10, 20 and 30 then give 10 + 2.5 +
            // 5 = 17.5.
            const float d = (c[0].X - c[2].X) * (c[1].Y - c[0].Y) - (c[0].Y - c[2].Y) * (c[1].X - c[0].X);
            const float u = ((p.X - c[1].X) * (c[1].Y - c[2].Y) - (c[1].X - c[2].X) * (p.Y - c[1].Y)) / d;
            const float v = ((p.X - c[2].X) * (c[2].Y - c[0].Y) - (c[2].X - c[0].X) * (p.Y - c[2].Y)) / d;
            const float w = 1 - v - u;
            (void)u;
            return c[0].Z + v * (c[1].Z - c[0].Z) + w * (c[2].Z - c[0].Z);
        }
    }
    return PhysicAttributes::NoHeight;
}

void BM_WorldHeightsWalk(benchmark::State& state)
{
    HeightBenchCity& city = heightBenchCity();
    if (!city.ok)
    {
        state.SkipWithError("the test city did not load");
        return;
    }
    for (auto _ : state)
    {
        // A new probe per iteration, set at the first walk point, makes every iteration start from
        // the same state. The points must then be queried in walk order, as this measures small
        // moves rather than random lookups.
        PhysicAttributes probe(1, nullptr);
        PhysicAttributes::SetHeightAttributes(PhysicAttributes::s_heightmap, city.walk[0], probe.m_probes[0]);
        float sum = 0;
        for (const vector3df& p : city.walk)
            sum += probe.GetHeight(p, 0, false);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kHeightQueries);
}

void BM_WorldHeightsBruteForce(benchmark::State& state)
{
    HeightBenchCity& city = heightBenchCity();
    if (!city.ok)
    {
        state.SkipWithError("the test city did not load");
        return;
    }
    for (auto _ : state)
    {
        float sum = 0;
        for (const vector3df& p : city.walk)
            sum += bruteForceHeight(p);
        // Keeps the compiler from discarding the sum and with it the searches.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kHeightQueries);
}

BENCHMARK(BM_WorldHeightsWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorldHeightsBruteForce)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The names are strings that must match the registered benchmark functions, so renaming a
    // benchmark means changing it here too.
    return testsupport::runWithRatios(argc, argv, {{"BM_WorldHeightsWalk", "BM_WorldHeightsBruteForce", "height walk / brute-force search"}});
}
