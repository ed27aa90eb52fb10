// COLLADA skinning of a 10,000-vertex mesh by a 30-joint skeleton, two
// influences a vertex, positions and normals (a lit material): each frame
// marks the skeleton moved, lends a scratch buffer, recomputes the joint
// matrices, skins every vertex into it and gives it back, as the skinned
// node does around a draw. Reported as frames per second; the reference
// copies the same bind-pose positions and normals into the same scratch
// buffer, the least any computed mesh must do.
#include "collada/CColladaDatabase.h"
#include "collada/CColladaSkinnedMesh.h"
#include "collada/CResFile.h"
#include "collada/CResFileManager.h"
#include "collada/IRootSceneNode.h"
#include "core/CProcessBufferHeap.h"
#include "io/IReadFile.h"
#include "scene/ISceneNode.h"
#include "support/BcolBuilder.h"
#include "support/BenchTimes.h"
#include "video/CNullDriver.h"
#include "video/VertexProcessing.h"

#include "support/ScratchLendingDriver.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

using namespace duz;

namespace
{

// The count has to stay within 16-bit indices, as the index list and maxIndex are cast to
// uint16_t; the highest index here is 9999.
const u32 ColladaSkinBenchVertices = 10000;
const u32 ColladaSkinBenchJoints = 30;

// A column of vertices along Y; joints every few units up a chain, each
// vertex pulled by its two nearest joints.
std::vector<std::uint8_t> colladaSkinBenchImage()
{
    using namespace testsupport;
    std::vector<float> positions, normals;
    for (u32 v = 0; v < ColladaSkinBenchVertices; ++v)
    {
        // Height runs from 0 to just under 30, one unit per joint: v = 5000 gives y = 15, level
        // with joint 15. The small x and z offsets repeat every 7 and 5 vertices and give the
        // column some thickness.
        const float y = 30.0f * static_cast<float>(v) / ColladaSkinBenchVertices;
        positions.insert(positions.end(), {static_cast<float>(v % 7) * 0.1f, y, static_cast<float>(v % 5) * 0.1f});
        normals.insert(normals.end(), {1, 0, 0});
    }
    BcolGeometryDesc g;
    g.id = "body";
    // The order of the sources matters: positions become source 0 and normals source 1, which is
    // what b.normal refers to. The sizes count floats, 30,000 each, not vertices.
    g.sources.push_back({6, static_cast<std::int32_t>(positions.size()), bcolFloatBytes(positions)});
    g.sources.push_back({6, static_cast<std::int32_t>(normals.size()), bcolFloatBytes(normals)});
    BcolMeshBufferDesc b;
    b.normal = 1;
    // Whole triangles only: the last one starts at v = 9996, which makes 3,333 of them. Vertex
    // 9999 is in no triangle, yet maxIndex still covers it.
    for (u32 v = 0; v + 2 < ColladaSkinBenchVertices; v += 3)
        b.indices.insert(b.indices.end(), {static_cast<std::uint16_t>(v), static_cast<std::uint16_t>(v + 1), static_cast<std::uint16_t>(v + 2)});
    b.maxIndex = static_cast<std::uint16_t>(ColladaSkinBenchVertices - 1);
    g.buffers.push_back(b);

    BcolControllerDesc skin;
    skin.id = "skin";
    skin.skin.source = "#body";
    // The joints are filled in as a flat list and nested afterwards from the tip down. push_back
    // copies a joint with the children it has at that moment, so going from the root up would lose
    // everything below each child.
    std::vector<BcolNodeDesc> joints(ColladaSkinBenchJoints);
    for (u32 j = 0; j < ColladaSkinBenchJoints; ++j)
    {
        const std::string name = "j" + std::to_string(j);
        skin.skin.joints.push_back(name);
        // The inverse bind matrix moves a vertex down by the joint's bind height, with the
        // translation in elements 12 to 14. For joint 12 that is -12 along Y, matching a straight
        // chain of twelve one-unit steps.
        const float inverse[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -static_cast<float>(j), 0, 1};
        skin.skin.inverseBindMatrices.insert(skin.skin.inverseBindMatrices.end(), inverse, inverse + 16);
        joints[j].id = name;
        joints[j].scopeId = name;
        joints[j].position[1] = j ? 1.0f : 0.0f;
        // A unit quaternion, as 0.05² + 0.99875² is about 1, turning each joint by roughly 5.7
        // degrees about Z relative to its parent. The chain thus curls away from the straight bind
        // pose, and skinning really moves the vertices.
        joints[j].rotation[2] = 0.05f;
        joints[j].rotation[3] = 0.99875f;
    }
    // Nest the chain: each joint the child of the one before.
    for (u32 j = ColladaSkinBenchJoints - 1; j > 0; --j)
        joints[j - 1].children.push_back(joints[j]);
    // Two weights shared by all vertices; the influences below refer to them by index, and they
    // add up to 1, so vertices are blended without being scaled.
    skin.skin.weights = {0.7f, 0.3f};
    for (u32 v = 0; v < ColladaSkinBenchVertices; ++v)
    {
        // Integer division picks the joint at the vertex's height: v = 5000 gives 15, with 16 as
        // its partner. At the tip, v = 9999 gives 29, which has no joint above it, so 28 is taken
        // instead.
        const u32 nearest = v * ColladaSkinBenchJoints / ColladaSkinBenchVertices;
        const u32 next = nearest + 1 < ColladaSkinBenchJoints ? nearest + 1 : nearest - 1;
        skin.skin.influenceCounts.push_back(2);
        // Each influence is a pair of joint index and weight index, so every vertex adds four
        // numbers: the nearest joint with weight 0 (0.7), then the other with weight 1 (0.3).
        skin.skin.influences.insert(skin.skin.influences.end(), {static_cast<std::uint16_t>(nearest), 0,
                                                                 static_cast<std::uint16_t>(next), 1});
    }
    BcolNodeDesc skinned;
    skinned.id = "skinned";
    skinned.instances.push_back({2, "#skin", "", {}, 0, {}});
    BcolDocument doc;
    doc.geometries.push_back(g);
    doc.controllers.push_back(skin);
    // joints[0] now holds the whole chain, so adding it alone brings in all 30 joints. This must
    // come after the nesting above.
    doc.visualScenes.push_back({"scene", "Scene", {joints[0], skinned}});
    doc.scene.push_back({6, "#scene"});
    return BcolBuilder::write(doc).bytes;
}

// Loads the generated image from memory and holds everything needed to skin it. Skin is a borrowed
// pointer into Scene and is not dropped on its own.
struct ColladaSkinBench
{
    ColladaSkinBench()
    {
        setProcessBufferHeapSize(1 << 20);
        Manager = new collada::CResFileManager(nullptr);
        Bytes = colladaSkinBenchImage();
        // The last argument, false, leaves the memory with Bytes, which is a member so that the
        // block stays valid as long as File may read it.
        io::IReadFile* file =
            io::createMemoryReadFile(Bytes.data(), static_cast<s32>(Bytes.size()), "bench.bcol", false);
        File = new collada::CResFile("bench.bcol", file, false);
        file->drop();
        // The loaded file is processed before the database builds a scene from it. The database
        // object is local and ends with the constructor, while Scene stays.
        Manager->postLoadProcess(File, nullptr);
        collada::CColladaDatabase db(File, nullptr);
        Scene = db.constructScene();
        auto* root = dynamic_cast<collada::IRootSceneNode*>(Scene);
        Skin = dynamic_cast<scene::CColladaSkinnedMesh*>(*root->SkinnedMeshes.begin());
        Driver = new testsupport::ScratchLendingDriver();
    }
    // The scene goes before the file it was built from, and the file before its manager.
    ~ColladaSkinBench()
    {
        Driver->drop();
        Scene->drop();
        File->drop();
        Manager->drop();
    }

    std::vector<std::uint8_t> Bytes;
    collada::CResFileManager* Manager;
    collada::CResFile* File;
    scene::ISceneNode* Scene;
    scene::CColladaSkinnedMesh* Skin;
    testsupport::ScratchLendingDriver* Driver;
};

void BM_ColladaSkinTenThousandVertices(benchmark::State& state)
{
    ColladaSkinBench bench;
    u32 frame = 0;
    for (auto _ : state)
    {
        // A new time every round, so no frame repeats the one before it.
        bench.Skin->onAnimate(frame++);
        bench.Skin->onPrepareBufferForRendering(scene::IColladaMesh::EPBS_RENDERING, bench.Driver, 0);
        const auto* a = static_cast<const video::S3DVertexComponentArrays*>(bench.Skin->getMeshBuffer(0)->getVertices());
        benchmark::DoNotOptimize(*static_cast<const float*>(a->Position.Data));
        // Giving the buffer back belongs to the measured frame, and the next round needs it again.
        bench.Skin->releaseProcessBuffer(bench.Driver, 0);
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The source mesh holds the unskinned vertices, so this loop does no matrix work at all. It builds
// the same bench as the skinning benchmark to copy exactly the same data.
void BM_CopyBindPose(benchmark::State& state)
{
    ColladaSkinBench bench;
    const auto* source = static_cast<const video::S3DVertexComponentArrays*>(
        bench.Skin->getSourceMesh()->getMeshBuffer(0)->getVertices());
    for (auto _ : state)
    {
        // 24 bytes a vertex, three floats of position and three of normal, or 240,000 bytes in
        // all. The block is released every round, so rounds do not add up in the heap.
        u8* block = static_cast<u8*>(allocProcessBuffer(static_cast<s32>(ColladaSkinBenchVertices * 24)));
        for (u32 v = 0; v < ColladaSkinBenchVertices; ++v)
        {
            // Two separate arrays are woven into one: vertex 2 gets its position at bytes 48 to 59
            // and its normal at 60 to 71. The source step of 12 bytes relies on the tightly packed
            // floats written by colladaSkinBenchImage().
            std::memcpy(block + 24 * v, static_cast<const u8*>(source->Position.Data) + 12 * v, 12);
            std::memcpy(block + 24 * v + 12, static_cast<const u8*>(source->Normal.Data) + 12 * v, 12);
        }
        benchmark::DoNotOptimize(block[0]);
        duz::releaseProcessBuffer(block);
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_ColladaSkinTenThousandVertices);
BENCHMARK(BM_CopyBindPose);

} // namespace

int main(int argc, char** argv)
{
    // The ratio tells how many times longer a skinned frame takes than the plain copy; both names
    // must match the functions registered above.
    return testsupport::runWithRatios(argc, argv, {{"BM_ColladaSkinTenThousandVertices", "BM_CopyBindPose", "COLLADA skinning / bind-pose copy"}});
}
