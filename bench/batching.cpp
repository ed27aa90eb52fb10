// Frames of 2,000 small meshes (two triangles each, every one placed by its
// own world matrix, one material) drawn through the OpenGL ES driver on an
// off-screen Mesa context, with the dynamic batch on and off. Reports frames
// per second and the GL draw calls of one frame, counted at the GL table.
// Without an EGL display the benchmark skips itself with a message.
#include "core/CProcessBufferHeap.h"
#include "device/CDuzFactory.h"
#include "device/SVedidozeCreationParameters.h"
#include "support/GLTestSupport.h"
#include "video/CEGLContext.h"
#include "video/COpenGLESDriver.h"
#include "video/S3DVertex.h"
#include "video/SGLFunctions.h"
#include "video/SMaterial.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace duz;
using namespace duz::video;

namespace
{

const int kMeshes = 2000;
const int kSize = 256;

class Scene
{
public:
    Scene()
    {
        if (!testsupport::openOffscreenGLContext(context, kSize, kSize))
            return;
        testsupport::countGLDraws();
        driver = static_cast<COpenGLESDriver*>(testsupport::createOffscreenGLESDriver(kSize, kSize));
        if (!driver)
            return;
        const core::matrix4 identity;
        driver->setTransform(ETS_PROJECTION, identity);
        driver->setTransform(ETS_VIEW, identity);
        material.setFlag(EMF_LIGHTING, false);
        material.setFlag(EMF_ZBUFFER, false);
        material.setFlag(EMF_BACK_FACE_CULLING, false);

        const f32 h = 0.01f;
        vertices[0] = S3DVertex(-h, -h, 0, 0, 0, 1, SColor(255, 255, 0, 0), 0, 0);
        vertices[1] = S3DVertex(h, -h, 0, 0, 0, 1, SColor(255, 0, 255, 0), 1, 0);
        vertices[2] = S3DVertex(-h, h, 0, 0, 0, 1, SColor(255, 0, 0, 255), 0, 1);
        vertices[3] = S3DVertex(h, h, 0, 0, 0, 1, SColor(255, 255, 255, 255), 1, 1);
        for (int i = 0; i < kMeshes; ++i)
        {
            core::matrix4 m;
            m.setTranslation(core::vector3df(-0.95f + 0.04f * (i % 48), -0.95f + 0.04f * (i / 48), 0.0f));
            worlds.push_back(m);
        }
    }

    ~Scene()
    {
        if (driver)
            driver->drop();
        setGLFunctions(nullptr);
        context.destroy();
        removeProcessBufferHeapDevice();
    }

    bool ready() const { return driver != nullptr; }

    void frame()
    {
        static const u16 indices[6] = {0, 1, 2, 2, 1, 3};
        driver->beginScene();
        driver->clearBuffers(1);
        driver->setMaterial(material);
        for (const core::matrix4& world : worlds)
        {
            driver->setTransform(ETS_WORLD, world);
            driver->drawVertexPrimitiveList(vertices, indices, 0, 4, 2, EVT_STANDARD, scene::EPT_TRIANGLES,
                                            EIT_16BIT, nullptr);
        }
        driver->endScene();
        // The frame is done when the GL has drawn it, as at a buffer swap.
        gl().glFinish();
    }

    COpenGLESDriver* driver = nullptr;

private:
    CEGLContext context;
    SMaterial material;
    S3DVertex vertices[4];
    std::vector<core::matrix4> worlds;
};

Scene& scene()
{
    static std::unique_ptr<Scene> s(new Scene);
    return *s;
}

void BM_FrameOfSmallMeshes(benchmark::State& state)
{
    Scene& s = scene();
    if (!s.ready())
    {
        state.SkipWithError("no EGL display for an off-screen OpenGL ES context; nothing measured");
        return;
    }
    s.driver->setOption(EVDO_BATCHING, state.range(0) != 0);
    s.frame(); // warm: buffers and caches settle

    u64 draws = 0;
    for (auto _ : state)
    {
        const u64 before = testsupport::countedGLDraws();
        s.frame();
        draws = testsupport::countedGLDraws() - before;
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["gl_draw_calls"] = static_cast<double>(draws);
    state.counters["meshes"] = kMeshes;
}

BENCHMARK(BM_FrameOfSmallMeshes)->ArgName("batching")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
