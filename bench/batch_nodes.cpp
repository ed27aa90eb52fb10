// Frames of 2,000 boxes (one mesh node each, one material) on an off-screen
// Mesa context, drawn three ways: the mesh nodes directly, compiled into one
// batch node (batch and segment culling), and compiled into a grid node of
// 16 x 16 cells. Half the boxes hang behind the camera, out of view (and out
// of the box around the view frustum, which is what node culling tests), so
// culling has work to do and its gain shows. Reports frames per second and
// the GL draw calls of one frame, counted at the GL table. Without an EGL
// display the benchmark skips itself.
#include "core/CProcessBufferHeap.h"
#include "device/SVedidozeCreationParameters.h"
#include "os/os.h"
#include "scene/CBatchMesh.h"
#include "scene/CBatchSceneNode.h"
#include "scene/CCameraSceneNode.h"
#include "scene/CSceneManager.h"
#include "scene/IMeshSceneNode.h"
#include "scene/SMesh.h"
#include "support/GLTestSupport.h"
#include "support/TestMeshBuffer.h"
#include "video/CEGLContext.h"
#include "video/COpenGLESDriver.h"
#include "video/SGLFunctions.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace duz;
using namespace duz::video;
using namespace duz::scene;

namespace
{

const int kBoxes = 2000;
const int kSize = 256;

testsupport::TestMeshBuffer* benchBox(const core::vector3df& min, SColor color)
{
    std::vector<S3DVertex> v;
    for (u32 i = 0; i < 8; ++i)
        v.emplace_back(min.X + ((i & 1) ? 1.0f : 0.0f), min.Y + ((i & 2) ? 1.0f : 0.0f),
                       min.Z + ((i & 4) ? 1.0f : 0.0f), 0.0f, 0.0f, -1.0f, color, 0.0f, 0.0f);
    const std::vector<u16> indices{0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                   2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    auto* b = new testsupport::TestMeshBuffer(v, indices);
    b->Box = core::aabbox3d<f32>(min, min + core::vector3df(1, 1, 1));
    b->Material.setFlag(EMF_LIGHTING, false);
    b->Material.setFlag(EMF_BACK_FACE_CULLING, false);
    return b;
}

class BoxField
{
public:
    BoxField()
    {
        if (!testsupport::openOffscreenGLContext(context, kSize, kSize))
            return;
        testsupport::countGLDraws();
        driver = static_cast<COpenGLESDriver*>(testsupport::createOffscreenGLESDriver(kSize, kSize));
        if (!driver)
            return;
        manager = new CSceneManager(driver, nullptr, nullptr);

        // A field of 50 x 40 boxes; the camera at z = 40 looks down on it.
        // Rows 0 to 19 lie on the plane z = 0, in view; rows 20 to 39 hang at
        // z = 80, behind the camera.
        for (int i = 0; i < kBoxes; ++i)
        {
            const int x = i % 50, y = i / 50;
            const float z = y < 20 ? 0.0f : 80.0f;
            testsupport::TestMeshBuffer* b =
                benchBox(core::vector3df(3.0f * x, 3.0f * (y % 20), z), SColor(255, 60 + 3 * x, 40 + 4 * y, 120));
            SMesh* mesh = new SMesh;
            mesh->addMeshBuffer(b);
            mesh->recalculateBoundingBox();
            b->drop();
            boxes.push_back(manager->addMeshSceneNode(mesh));
            mesh->drop();
        }
        CCameraSceneNode* camera =
            new CCameraSceneNode(-1, core::vector3df(75, 30, 40), core::vector3df(75, 30.1f, 0));
        manager->addChild(camera);
        manager->setActiveCamera(camera);
        camera->drop();

        batch = new CBatchSceneNode<SBoundedSegment>(-1, nullptr, true);
        grid = new CBatchGridSceneNode<SBoundedSegment>(-1, new CBatchMesh<SBoundedSegment>(true), true);
        grid->getBatchMesh()->drop();
        manager->addChild(batch);
        manager->addChild(grid);
        batch->drop();
        grid->drop();
        manager->disableCulling();
        batch->setVisible(false);
        grid->setVisible(false);
        batch->compile(nullptr, 0x200000, 0x40000);
        grid->compile(nullptr, 0x200000, 0x40000);
        manager->enableCulling();
    }

    ~BoxField()
    {
        if (manager)
            manager->drop();
        if (driver)
            driver->drop();
        setGLFunctions(nullptr);
        context.destroy();
        removeProcessBufferHeapDevice();
    }

    bool ready() const { return manager != nullptr; }

    //! 0: the mesh nodes; 1: the batch node; 2: the grid node.
    void show(int mode)
    {
        for (IMeshSceneNode* n : boxes)
            n->setVisible(mode == 0);
        batch->setVisible(mode == 1);
        grid->setVisible(mode == 2);
    }

    void frame()
    {
        os::Timer::tick();
        driver->beginScene();
        driver->clearBuffers(3);
        manager->drawAll();
        driver->endScene();
        gl().glFinish();
    }

private:
    CEGLContext context;
    COpenGLESDriver* driver = nullptr;
    CSceneManager* manager = nullptr;
    std::vector<IMeshSceneNode*> boxes;
    CBatchSceneNode<SBoundedSegment>* batch = nullptr;
    CBatchGridSceneNode<SBoundedSegment>* grid = nullptr;
};

BoxField& field()
{
    static std::unique_ptr<BoxField> f(new BoxField);
    return *f;
}

void BM_FrameOfBoxes(benchmark::State& state)
{
    BoxField& f = field();
    if (!f.ready())
    {
        state.SkipWithError("no EGL display for an off-screen OpenGL ES context; nothing measured");
        return;
    }
    f.show(static_cast<int>(state.range(0)));
    f.frame();
    u64 draws = 0;
    for (auto _ : state)
    {
        const u64 before = testsupport::countedGLDraws();
        f.frame();
        draws = testsupport::countedGLDraws() - before;
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["gl_draw_calls"] = static_cast<double>(draws);
    state.counters["boxes"] = kBoxes;
}

// 0: mesh nodes drawn directly; 1: one batch node; 2: a 16 x 16 grid node.
BENCHMARK(BM_FrameOfBoxes)->ArgName("way")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
