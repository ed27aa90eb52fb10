// Ray picks against a 100,000-triangle terrain through the plain mesh
// selector and through the oct-tree selector, side by side: the same rays,
// the same collision manager call. The plain selector hands out every
// triangle for every ray; the tree hands out only those of the nodes the
// ray reaches.
#include "os/os.h"
#include "scene/CMeshBuffer.h"
#include "scene/COctTreeTriangleSelector.h"
#include "scene/CSceneCollisionManager.h"
#include "scene/CTriangleSelector.h"
#include "scene/SMesh.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using namespace duz;

namespace
{

const u32 PickGridX = 250;
const u32 PickGridZ = 200; // 250 × 200 quads: 100,000 triangles, 50,451 vertices

// A rolling terrain one unit per quad, heights up to ±4.
scene::SMesh* pickTerrainMesh()
{
    auto* buffer = new scene::CMeshBuffer<video::S3DVertex>();
    for (u32 z = 0; z <= PickGridZ; ++z)
        for (u32 x = 0; x <= PickGridX; ++x)
        {
            const f32 h = 3.0f * std::sin(x * 0.11f) * std::cos(z * 0.07f) + std::sin((x + z) * 0.5f);
            buffer->Vertices.push_back(video::S3DVertex(static_cast<f32>(x), h, static_cast<f32>(z), 0, 1, 0,
                                                        video::SColor(0xFFFFFFFFu), 0, 0));
        }
    for (u32 z = 0; z < PickGridZ; ++z)
        for (u32 x = 0; x < PickGridX; ++x)
        {
            const u16 a = static_cast<u16>(z * (PickGridX + 1) + x);
            const u16 b = static_cast<u16>(a + 1);
            const u16 c = static_cast<u16>(a + PickGridX + 1);
            const u16 d = static_cast<u16>(c + 1);
            for (u16 i : {a, c, b, b, c, d})
                buffer->Indices.push_back(i);
        }
    buffer->recalculateBoundingBox();
    auto* mesh = new scene::SMesh();
    mesh->addMeshBuffer(buffer);
    buffer->drop();
    return mesh;
}

// Slanted rays from above the terrain down through it, as a touch on a
// tilted view would cast them.
const std::vector<core::line3d<f32>>& pickRays()
{
    static const std::vector<core::line3d<f32>> rays = [] {
        std::vector<core::line3d<f32>> r;
        u32 seed = 7;
        auto next = [&seed]() {
            seed = seed * 1103515245u + 12345u;
            return static_cast<f32>((seed >> 8) & 0xFFFF) / 65535.0f;
        };
        for (int i = 0; i < 256; ++i)
        {
            const core::vector3df target(next() * PickGridX, 0, next() * PickGridZ);
            const core::vector3df from = target + core::vector3df(next() * 40 - 20, 60, next() * 40 - 20);
            r.push_back(core::line3d<f32>(from, target + (target - from)));
        }
        return r;
    }();
    return rays;
}

void runPicks(benchmark::State& state, scene::ITriangleSelector* selector)
{
    scene::CSceneCollisionManager collision(nullptr, nullptr);
    const auto& rays = pickRays();
    size_t i = 0;
    u32 hits = 0;
    for (auto _ : state)
    {
        core::vector3df point;
        core::triangle3df triangle;
        hits += collision.getCollisionPoint(rays[i], selector, point, triangle) ? 1 : 0;
        benchmark::DoNotOptimize(point);
        i = (i + 1) % rays.size();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}

void BM_RayPickMeshSelector(benchmark::State& state)
{
    scene::SMesh* mesh = pickTerrainMesh();
    scene::CTriangleSelector selector(mesh, nullptr);
    runPicks(state, &selector);
    mesh->drop();
}

void BM_RayPickOctTreeSelector(benchmark::State& state)
{
    scene::SMesh* mesh = pickTerrainMesh();
    scene::COctTreeTriangleSelector selector(mesh, nullptr, static_cast<s32>(state.range(0)));
    state.counters["tree_nodes"] = selector.getNodeCount();
    runPicks(state, &selector);
    mesh->drop();
}

} // namespace

BENCHMARK(BM_RayPickMeshSelector)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RayPickOctTreeSelector)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
