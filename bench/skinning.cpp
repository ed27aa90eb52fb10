// Software skinning of a 10,000-vertex mesh on a 30-joint chain: every
// frame samples the keys of every joint, builds the joints' matrices and
// moves each vertex by its two weights (getMesh). Reported as frames per
// second; the reference is the same mesh without its weights, which
// samples and builds the matrices but moves no vertex.
#include "core/DuzAlloc.h"
#include "scene/CSkinnedMesh.h"
#include "support/BenchTimes.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

using namespace duz;

namespace
{

const u32 SkinBenchVertices = 10000;
const u32 SkinBenchJoints = 30;
const u32 SkinBenchFrames = 100;

// A column of vertices along Y, each pulled by the two nearest joints of a
// chain that bends over the frames.
scene::CSkinnedMesh* skinBenchMesh(bool weighted)
{
    auto* mesh = DUZ_NEW scene::CSkinnedMesh();
    scene::SSkinMeshBuffer* buffer = mesh->createBuffer();
    for (u32 v = 0; v < SkinBenchVertices; ++v)
    {
        const f32 y = static_cast<f32>(v) * SkinBenchJoints / SkinBenchVertices;
        buffer->Vertices_Standard.push_back(video::S3DVertex(core::vector3df(std::sin(v * 0.1f), y, std::cos(v * 0.1f)),
                                                             core::vector3df(0, 0, 1), video::SColor(0xFFFFFFFFu),
                                                             core::vector2df(0, 0)));
    }
    for (u32 i = 0; i + 2 < SkinBenchVertices; ++i)
        for (u32 k : {0u, 1u, 2u})
            buffer->Indices.push_back(static_cast<u16>(i + k));

    scene::ISkinnedMesh::SJoint* parent = nullptr;
    for (u32 j = 0; j < SkinBenchJoints; ++j)
    {
        scene::ISkinnedMesh::SJoint* joint = mesh->createJoint(parent);
        joint->LocalMatrix.setTranslation(core::vector3df(0, parent ? 1.0f : 0.0f, 0));
        for (u32 f = 0; f <= SkinBenchFrames; f += 10)
        {
            scene::ISkinnedMesh::SRotationKey* r = mesh->createRotationKey(joint);
            r->frame = static_cast<f32>(f);
            r->rotation = core::quaternion(0.02f * std::sin(f * 0.1f + j), 0, 0.03f * std::cos(f * 0.1f), 1).normalize();
            scene::ISkinnedMesh::SPositionKey* p = mesh->createPositionKey(joint);
            p->frame = static_cast<f32>(f);
            p->position = core::vector3df(0, parent ? 1.0f : 0.0f, 0);
        }
        if (weighted)
            for (u32 v = 0; v < SkinBenchVertices; ++v)
            {
                const u32 nearest = v * SkinBenchJoints / SkinBenchVertices;
                if (nearest != j && nearest + 1 != j)
                    continue;
                scene::ISkinnedMesh::SVertexWeight* w = mesh->createWeight(joint);
                w->buffer_id = 0;
                w->vertex_id = v;
                w->strength = nearest == j ? 0.7f : 0.3f;
            }
        parent = joint;
    }
    mesh->finalize();
    return mesh;
}

void runSkinning(benchmark::State& state, bool weighted)
{
    scene::CSkinnedMesh* mesh = skinBenchMesh(weighted);
    s32 frame = 0;
    for (auto _ : state)
    {
        mesh->getMesh(frame);
        frame = (frame + 1) % static_cast<s32>(SkinBenchFrames);
        benchmark::DoNotOptimize(mesh->getMeshBuffer(0)->getPosition(SkinBenchVertices - 1));
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    mesh->drop();
}

void BM_SkinTenThousandVertices(benchmark::State& state) { runSkinning(state, true); }
void BM_PoseJointsOnly(benchmark::State& state) { runSkinning(state, false); }

BENCHMARK(BM_SkinTenThousandVertices);
BENCHMARK(BM_PoseJointsOnly);

} // namespace

int main(int argc, char** argv)
{
    return testsupport::runWithRatios(argc, argv, {{"BM_SkinTenThousandVertices", "BM_PoseJointsOnly", "skinning 10,000 vertices over 30 joints / posing the joints alone"}});
}
