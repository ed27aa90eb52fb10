// Frames of a test city (3 x 3 parts written by the city scene builder, 36
// textured buildings a part, some with alpha-cut signs) on an off-screen
// Mesa context, drawn by the city's scene manager two ways: every mesh node
// listed and registered on its own, and compiled into the batch grid as the
// in-game load does. The camera overlooks part of the city, so the grid's
// cells have culling to do. Reports frames per second and the GL draw calls
// of one frame, counted at the GL table, and after the table the compiled
// frame's time over the uncompiled one's. Without an EGL display the
// benchmark skips itself.
#include "Core/CCustomDuzFactory.h"
#include "World/CCustomSceneManager.h"

#include "support/BenchTimes.h"
#include "support/CitySceneBuilder.h"
#include "support/GLTestSupport.h"
#include "support/TempDir.h"
#include "support/TestDevice.h"

#include "collada/CColladaDatabase.h"
#include "core/CProcessBufferHeap.h"
#include "core/DuzAlloc.h"
#include "device/SVedidozeCreationParameters.h"
#include "os/os.h"
#include "scene/CBatchSceneNode.h"
#include "scene/ICameraSceneNode.h"
#include "video/CEGLContext.h"
#include "video/COpenGLESDriver.h"
#include "video/SGLFunctions.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <unistd.h>

using namespace duz;

namespace
{

const int kCityWidth = 480;
const int kCityHeight = 320;
const int kParts = 3;
const f32 kPartSize = 4000.0f;

class TestCity
{
public:
    TestCity()
    {
        if (Folder.path().empty() || !testsupport::openOffscreenGLContext(Context, kCityWidth, kCityHeight))
            return;
        for (int j = 0; j < kParts; ++j)
            for (int i = 0; i < kParts; ++i)
            {
                testsupport::CityPartOptions part;
                part.name = "part_" + std::to_string(i) + "_" + std::to_string(j);
                part.originX = kPartSize * static_cast<f32>(i);
                part.originY = kPartSize * static_cast<f32>(j);
                part.size = kPartSize;
                part.blocks = 6;
                part.seed = static_cast<u32>(1 + i + kParts * j);
                if (!testsupport::writeCityPart(Folder.path(), part))
                    return;
                Parts.push_back(part.name + ".bcol");
            }
        char* cwd = getcwd(nullptr, 0);
        OldFolder = cwd ? cwd : ".";
        std::free(cwd);
        if (chdir(Folder.path().c_str()) != 0)
            return;

        testsupport::countGLDraws();
        CDuzFactory::s_instance = &customFactory;
        testsupport::DeviceHooks hooks;
        hooks.makeDriver = [](io::IFileSystem* fs, const core::dimension2d<s32>&) {
            SVedidozeCreationParameters params;
            params.DriverType = video::EDT_OPENGL_ES;
            params.WindowSize = core::dimension2d<s32>(kCityWidth, kCityHeight);
            params.Bits = 32;
            return video::createOpenGLDriver(params, fs);
        };
        SVedidozeCreationParameters params = testsupport::nullParams();
        params.WindowSize = core::dimension2d<s32>(kCityWidth, kCityHeight);
        Device = DUZ_NEW testsupport::TestDevice(params, hooks);
        Driver = Device->getVideoDriver();
        Direct = dynamic_cast<CCustomSceneManager*>(Device->getSceneManager());
        if (!Driver || !Direct)
            return;
        Compiled = DUZ_NEW CCustomSceneManager(Driver, Device->getFileSystem(), nullptr, nullptr, nullptr);

        for (CCustomSceneManager* city : {Direct, Compiled})
        {
            scene::ISceneNode* root = city->addEmptySceneNode();
            for (const std::string& file : Parts)
            {
                scene::ISceneNode* part = collada::CColladaDatabase::constructScene(
                    ("./" + file).c_str(), true, &collada::CColladaDatabase::DefaultFactory);
                if (!part)
                    return;
                root->addChild(part);
                part->drop();
            }
            scene::ICameraSceneNode* camera = city->addCameraSceneNode(
                nullptr, core::vector3df(-1500, -1500, 2500), core::vector3df(4000, 4000, 0));
            camera->setUpVector(core::vector3df(0, 0, 1));
            camera->setFarValue(13000.0f);
            city->setActiveCamera(camera);
            city->getRootSceneNode()->OnAnimate(0);
            city->disableCulling();
            city->collectAllNodes();
            city->enableCulling();
            if (city == Compiled)
            {
                city->setBatchRoot(root);
                city->compileBatch();
                city->toggleCullBatch();
                city->getRenderableNodeList().set_used(0);
            }
        }
        Ready = true;
    }

    ~TestCity()
    {
        if (Compiled)
            Compiled->drop();
        if (Device)
            Device->drop();
        CDuzFactory::reset();
        video::setGLFunctions(nullptr);
        Context.destroy();
        removeProcessBufferHeapDevice();
        if (!OldFolder.empty() && chdir(OldFolder.c_str()) != 0)
            OldFolder.clear();
    }

    bool ready() const { return Ready; }

    //! 0: every node registered on its own; 1: the compiled batch grid.
    void frame(int way)
    {
        CCustomSceneManager* city = way ? Compiled : Direct;
        os::Timer::tick();
        Driver->beginScene();
        Driver->clearBuffers(3);
        city->update(-123456.0f, false);
        city->drawAll(nullptr);
        Driver->endScene();
        video::gl().glFinish();
    }

    //! Mesh nodes each way registers.
    u32 listed(int way) const { return (way ? Compiled : Direct)->getRenderableNodeList().size(); }

private:
    testsupport::TempDir Folder;
    std::vector<std::string> Parts;
    std::string OldFolder;
    video::CEGLContext Context;
    VedidozeDevice* Device = nullptr;
    video::IVideoDriver* Driver = nullptr;
    CCustomSceneManager* Direct = nullptr;
    CCustomSceneManager* Compiled = nullptr;
    bool Ready = false;
};

TestCity& testCity()
{
    static std::unique_ptr<TestCity> city(new TestCity);
    return *city;
}

void BM_CityFrame(benchmark::State& state)
{
    TestCity& city = testCity();
    if (!city.ready())
    {
        state.SkipWithError("no EGL display for an off-screen OpenGL ES context; nothing measured");
        return;
    }
    const int way = static_cast<int>(state.range(0));
    city.frame(way);
    u64 draws = 0;
    for (auto _ : state)
    {
        const u64 before = testsupport::countedGLDraws();
        city.frame(way);
        draws = testsupport::countedGLDraws() - before;
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["gl_draw_calls"] = static_cast<double>(draws);
    state.counters["listed_nodes"] = city.listed(way);
}

// 0: the part's mesh nodes registered one by one; 1: compiled into the grid.
BENCHMARK(BM_CityFrame)->ArgName("compiled")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return testsupport::runWithRatios(
        argc, argv,
        {{"BM_CityFrame/compiled:1/real_time", "BM_CityFrame/compiled:0/real_time",
          "compiled city frame time / uncompiled city frame time"}});
}
