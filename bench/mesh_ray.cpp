// A shot's precise test against one mesh of 2,000 triangles placed by a
// turned, scaled and moved node: MeshCollision carries the segment's two
// ends into the mesh's space, against carrying every vertex into world
// space first and testing the world triangles with the same triangle test.
// Half the shots meet the mesh, half pass beside it.
#include "World/MeshCollision.h"

#include "scene/CEmptySceneNode.h"
#include "scene/CMeshBuffer.h"
#include "scene/SMesh.h"
#include "support/BenchTimes.h"

#include <cmath>
#include <vector>

using duz::core::line3df;
using duz::core::vector3df;

namespace
{

const int kMeshRayGridX = 40;
const int kMeshRayGridY = 25; // 40 × 25 quads: 2,000 triangles

// A rolling sheet over x and y, heights along z.
duz::scene::SMesh* meshRaySheet()
{
    auto* buffer = new duz::scene::CMeshBuffer<duz::video::S3DVertex>();
    for (int y = 0; y <= kMeshRayGridY; ++y)
        for (int x = 0; x <= kMeshRayGridX; ++x)
        {
            const float z = 20 * std::sin(x * 0.3f) * std::cos(y * 0.2f);
            buffer->Vertices.push_back(
                duz::video::S3DVertex(x * 10.0f, y * 10.0f, z, 0, 0, 1, duz::video::SColor(0xFFFFFFFFu), 0, 0));
        }
    for (int y = 0; y < kMeshRayGridY; ++y)
        for (int x = 0; x < kMeshRayGridX; ++x)
        {
            const auto a = static_cast<duz::u16>(y * (kMeshRayGridX + 1) + x);
            const auto b = static_cast<duz::u16>(a + 1);
            const auto c = static_cast<duz::u16>(a + kMeshRayGridX + 1);
            const auto d = static_cast<duz::u16>(c + 1);
            for (duz::u16 i : {a, c, b, b, c, d})
                buffer->Indices.push_back(i);
        }
    buffer->recalculateBoundingBox();
    auto* mesh = new duz::scene::SMesh();
    mesh->addMeshBuffer(buffer);
    buffer->drop();
    return mesh;
}

struct MeshRayScene
{
    MeshRayScene() : mesh(meshRaySheet()), node(new duz::scene::CEmptySceneNode(-1))
    {
        node->setPosition(vector3df(1000, -500, 40));
        node->setRotation(duz::core::quaternion(0.1f, 0.2f, 0.7f));
        node->setScale(vector3df(1.5f, 1.5f, 1.5f));
        node->updateAbsolutePosition();
        // Shots down through the sheet: the even ones through its inside,
        // the odd ones beside it.
        duz::u32 seed = 95;
        const auto next = [&seed]()
        {
            seed = seed * 1103515245u + 12345u;
            return static_cast<float>((seed >> 8) & 0xFFFF) / 65535.0f;
        };
        for (int i = 0; i < 256; ++i)
        {
            vector3df local(next() * kMeshRayGridX * 10, next() * kMeshRayGridY * 10, 0);
            if (i % 2)
                local.X += kMeshRayGridX * 10 + 50;
            vector3df top = local + vector3df(0, 0, 200), bottom = local - vector3df(0, 0, 200);
            node->getAbsoluteTransformation().transformVect(top);
            node->getAbsoluteTransformation().transformVect(bottom);
            shots.push_back(line3df(top, bottom));
        }
    }
    ~MeshRayScene()
    {
        mesh->drop();
        node->drop();
    }
    duz::scene::SMesh* mesh;
    duz::scene::ISceneNode* node;
    std::vector<line3df> shots;
};

MeshRayScene& meshRayScene()
{
    static MeshRayScene scene;
    return scene;
}

void BM_MeshRayInMeshSpace(benchmark::State& state)
{
    MeshRayScene& scene = meshRayScene();
    std::size_t i = 0;
    unsigned hits = 0;
    for (auto _ : state)
    {
        hits += MeshCollision(scene.mesh, scene.node).isRayCollideMesh(scene.shots[i]) ? 1 : 0;
        i = (i + 1) % scene.shots.size();
    }
    benchmark::DoNotOptimize(hits);
    state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}

void BM_MeshRayWorldVertices(benchmark::State& state)
{
    MeshRayScene& scene = meshRayScene();
    const duz::scene::IMeshBuffer* buffer = scene.mesh->getMeshBuffer(0);
    const auto* indices = static_cast<const duz::u16*>(buffer->getIndices());
    std::vector<vector3df> world(buffer->getVertexCount());
    std::size_t i = 0;
    unsigned hits = 0;
    for (auto _ : state)
    {
        const line3df& shot = scene.shots[i];
        // Every vertex to world space, then the same triangle test in it.
        const duz::core::matrix4& m = scene.node->getAbsoluteTransformation();
        for (duz::u32 v = 0; v < world.size(); ++v)
            m.transformVect(world[v], buffer->getPosition(v));
        MeshCollision worldTest(nullptr, nullptr);
        worldTest.isRayCollideMesh(shot);
        bool hit = false;
        for (duz::u32 k = 0; k + 2 < buffer->getIndexCount() && !hit; k += 3)
            hit = worldTest.checkCollision(
                duz::core::triangle3df(world[indices[k + 2]], world[indices[k + 1]], world[indices[k]]), shot);
        hits += hit ? 1 : 0;
        i = (i + 1) % scene.shots.size();
    }
    benchmark::DoNotOptimize(hits);
    state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}

BENCHMARK(BM_MeshRayInMeshSpace)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MeshRayWorldVertices)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return testsupport::runWithRatios(
        argc, argv, {{"BM_MeshRayInMeshSpace", "BM_MeshRayWorldVertices", "mesh-space test / world vertices"}});
}
