// Frames of a 200,000-triangle landscape with about a tenth of it in view,
// drawn through the OpenGL ES driver on an off-screen Mesa context by an
// oct-tree node and, on the same mesh and camera, by a plain mesh node.
// Reports frames per second, the triangles one frame sent to GL, and the
// tree's time over the mesh node's. Without an EGL display the benchmarks
// skip themselves with a message.
#include "core/CProcessBufferHeap.h"
#include "device/CDuzFactory.h"
#include "device/SVedidozeCreationParameters.h"
#include "scene/CCameraSceneNode.h"
#include "scene/CMeshBuffer.h"
#include "scene/CSceneManager.h"
#include "scene/IMeshSceneNode.h"
#include "scene/SMesh.h"
#include "support/BenchTimes.h"
#include "support/GLTestSupport.h"
#include "video/CEGLContext.h"
#include "video/COpenGLESDriver.h"
#include "video/SGLFunctions.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>

using namespace duz;

namespace
{

const int kOctBenchSize = 256;
// 500 by 200 unit quads in four buffers of 500 by 50 (16-bit indices).
const u32 kOctBenchQuadsX = 500;
const u32 kOctBenchQuadsZPerBuffer = 50;
const u32 kOctBenchBuffers = 4;

scene::SMesh* octBenchLandscape()
{
    auto* mesh = new scene::SMesh();
    for (u32 part = 0; part < kOctBenchBuffers; ++part)
    {
        auto* buffer = new scene::CMeshBuffer<video::S3DVertex>();
        const u32 z0 = part * kOctBenchQuadsZPerBuffer;
        for (u32 z = 0; z <= kOctBenchQuadsZPerBuffer; ++z)
            for (u32 x = 0; x <= kOctBenchQuadsX; ++x)
            {
                const f32 fz = static_cast<f32>(z0 + z);
                // Broad hills: few triangles straddle the tree's splitting planes.
                const f32 h = 12.0f * std::sin(x * 0.013f) * std::cos(fz * 0.021f);
                const video::SColor c(255, 40 + (x * 7) % 200, 80 + static_cast<u32>(fz * 3) % 170, 60);
                buffer->Vertices.push_back(video::S3DVertex(static_cast<f32>(x), h, fz, 0, 1, 0, c, 0, 0));
            }
        for (u32 z = 0; z < kOctBenchQuadsZPerBuffer; ++z)
            for (u32 x = 0; x < kOctBenchQuadsX; ++x)
            {
                const u16 a = static_cast<u16>(z * (kOctBenchQuadsX + 1) + x);
                const u16 b = static_cast<u16>(a + 1);
                const u16 c = static_cast<u16>(a + kOctBenchQuadsX + 1);
                const u16 d = static_cast<u16>(c + 1);
                for (u16 i : {a, c, b, b, c, d})
                    buffer->Indices.push_back(i);
            }
        buffer->Material.setFlag(video::EMF_LIGHTING, false);
        buffer->recalculateBoundingBox();
        mesh->addMeshBuffer(buffer);
        buffer->drop();
    }
    mesh->recalculateBoundingBox();
    return mesh;
}

class OctBenchScene
{
public:
    OctBenchScene()
    {
        if (!testsupport::openOffscreenGLContext(context, kOctBenchSize, kOctBenchSize))
            return;
        driver = testsupport::createOffscreenGLESDriver(kOctBenchSize, kOctBenchSize);
        if (!driver)
            return;
        manager = new scene::CSceneManager(driver, nullptr, nullptr);
        scene::SMesh* mesh = octBenchLandscape();
        meshNode = manager->addMeshSceneNode(mesh);
        treeNode = manager->addOctTreeSceneNode(mesh, nullptr, -1, 1024);
        mesh->drop();
        // Straight down from 69 units over the middle: a square about 100
        // units on a side, a tenth of the 500 by 200 landscape.
        scene::ICameraSceneNode* camera =
            manager->addCameraSceneNode(nullptr, core::vector3df(250, 69, 100), core::vector3df(250, 0, 100.01f));
        camera->setUpVector(core::vector3df(0, 0, 1));
        camera->setAspectRatio(1.0f);
    }

    ~OctBenchScene()
    {
        if (manager)
            manager->drop();
        if (driver)
            driver->drop();
        context.destroy();
        removeProcessBufferHeapDevice();
    }

    bool ready() const { return driver && manager; }

    void show(bool tree)
    {
        meshNode->setVisible(!tree);
        treeNode->setVisible(tree);
    }

    void frame()
    {
        driver->beginScene();
        driver->clearBuffers(3);
        manager->update(0, false);
        manager->drawAll();
        driver->endScene();
        // The frame is done when the GL has drawn it, as at a buffer swap.
        video::gl().glFinish();
    }

    video::IVideoDriver* driver = nullptr;

private:
    video::CEGLContext context;
    scene::CSceneManager* manager = nullptr;
    scene::ISceneNode* meshNode = nullptr;
    scene::ISceneNode* treeNode = nullptr;
};

OctBenchScene& octBenchScene()
{
    static std::unique_ptr<OctBenchScene> s(new OctBenchScene);
    return *s;
}

void runOctBenchFrames(benchmark::State& state, bool tree)
{
    OctBenchScene& s = octBenchScene();
    if (!s.ready())
    {
        state.SkipWithError("no EGL display for an off-screen OpenGL ES context; nothing measured");
        return;
    }
    s.show(tree);
    s.frame(); // warm: buffers and caches settle
    for (auto _ : state)
        s.frame();
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["triangles_sent"] = static_cast<double>(s.driver->getPrimitiveCountDrawn(0));
}

void BM_LandscapeMeshNode(benchmark::State& state)
{
    runOctBenchFrames(state, false);
}

void BM_LandscapeOctTreeNode(benchmark::State& state)
{
    runOctBenchFrames(state, true);
}

BENCHMARK(BM_LandscapeMeshNode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LandscapeOctTreeNode)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return testsupport::runWithRatios(argc, argv, {{"BM_LandscapeOctTreeNode/real_time", "BM_LandscapeMeshNode/real_time", "oct-tree node frame time / mesh node frame time"}});
}
