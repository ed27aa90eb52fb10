// Forty pedestrians of 400 vertices each, as the city updates them every
// frame: the clip step (the skeleton posed at the clip's time, the root
// bone's travel turned into the body's velocity), one fixed physics step
// for all, the node placed on its body, the scene's absolute places and the
// skin computed into a lent scratch buffer as the skinned node does around a
// draw. The reference is the skinning alone of the same forty skins, as
// bench/collada_skinning.cpp measures skinning: what the characters add to
// the skinning every drawn character costs anyway.
#include "Core/Application.h"
#include "Gameplay/ScriptManager.h"
#include "World/CGameFactory.h"
#include "World/Character.h"
#include "World/PhysicAttributes.h"
#include "World/Physics/World.h"

#include "collada/CColladaDatabase.h"
#include "collada/CColladaSkinnedMesh.h"
#include "collada/CSkinnedMeshSceneNode.h"
#include "core/CProcessBufferHeap.h"
#include "device/VedidozeDevice.h"
#include "scene/ISceneManager.h"
#include "support/BenchTimes.h"
#include "support/CharacterSceneBuilder.h"
#include "support/TempDir.h"
#include "support/TestDevice.h"
#include "video/CNullDriver.h"
#include "video/VertexProcessing.h"

#include "support/ScratchLendingDriver.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

using namespace duz;

namespace
{

// The five rows of eight bodies set up below come from this count. Both benchmarks build the same
// crowd, so their times can be divided by each other.
const int kCharacterBenchCount = 40;
const int kCharacterBenchSlices = 50;

// Character needs a concrete subclass before it can be built. It carries no weapon and ignores
// damage, and bind() lets the crowd reach the inherited m_animInfo, which ties the clips to the
// skeleton at "Bip01-node".
class BenchPedestrian : public Character
{
public:
    BenchPedestrian() : Character(5) {}
    Weapon* getWeapon() const override { return nullptr; }
    void applyDamage(int, LevelObject*, bool) override {}
    void bind() { bindAnimation("Bip01-node", m_animInfo, nullptr); }
};

// Building a crowd changes state that belongs to the whole process: the working directory, the
// process buffer heap size, the Application instance and the physics world. Only one crowd may
// therefore exist at a time. The constructor gives up by returning early, which leaves Ready
// false, and the destructor then still has to cope with a half-built crowd.
class CharacterCrowd
{
public:
    CharacterCrowd()
    {
        if (Folder.path().empty() || !testsupport::writeCharacterScenes(Folder.path(), kCharacterBenchSlices))
            return;
        // With a null buffer getcwd allocates the string itself, so it is released with free, not
        // delete. If it fails, "." is kept, which makes the later change back a step that goes
        // nowhere.
        char* cwd = getcwd(nullptr, 0);
        OldFolder = cwd ? cwd : ".";
        std::free(cwd);
        // The scenes are opened below by paths starting with "./", so the process has to stand in
        // the folder they were written to.
        if (chdir(Folder.path().c_str()) != 0)
            return;
        setProcessBufferHeapSize(1 << 20);
        Application::ResetInstance();
        testsupport::DeviceHooks hooks;
        // The hook must be filled in before the TestDevice is built from it. The device then
        // carries a driver that lends scratch buffers, so skinning runs without a GL context.
        hooks.makeDriver = [](io::IFileSystem*, const core::dimension2d<s32>&) -> video::IVideoDriver* {
            return new testsupport::ScratchLendingDriver();
        };
        Application::GetInstance()->setDevice(DUZ_NEW testsupport::TestDevice(testsupport::nullParams(), hooks));
        Driver = Application::GetInstance()->getDevice()->getVideoDriver();
        scene::ISceneManager* smgr = Application::GetInstance()->getDevice()->getSceneManager();
        LevelObject::setup();
        // The pedestrians are built with type 5 and given metatype 5, so this entry is set before
        // the first of them exists.
        LevelObject::s_type[5] = 5;
        // The physics world comes before the loop, because each character calls initPhysic() there
        // and frame() steps this one world.
        PhysicAttributes::InitWorld();
        for (int i = 0; i < kCharacterBenchCount; ++i)
        {
            scene::ISceneNode* model = collada::CColladaDatabase::constructScene(
                (std::string("./") + testsupport::kPedestrianScene).c_str(), CGameFactory::getInstance());
            if (!model)
                return;
            smgr->getRootSceneNode()->addChild(model);
            auto* c = new BenchPedestrian();
            c->setMetatype(5);
            c->setSceneNode(model);
            // The reference from constructScene is given up only now, after the model hangs under
            // the root node, which keeps it alive.
            model->drop();
            c->bind();
            // Eight to a row, 300 units apart: i = 13 stands at x = 5 * 300 = 1500 and y = 1 * 300
            // = 300.
            c->SetPosition(core::vector3df(static_cast<f32>(i % 8) * 300.0f, static_cast<f32>(i / 8) * 300.0f, 90));
            c->initPhysic();
            // Odd characters face along +X and even ones along +Y, since the target is their own
            // position moved by 100 on that axis.
            c->turnToward(c->GetPosition() + core::vector3df(i % 2 ? 100.0f : 0.0f, i % 2 ? 0.0f : 100.0f, 0));
            // Every third character runs and the others walk: i = 0, 3, ... 39 makes 14 runners
            // and 26 walkers.
            c->setAnimation(i % 3 ? Character::ANIM_WALK : Character::ANIM_RUN, 1.0f, true, true, false);
            auto* node = dynamic_cast<collada::CSkinnedMeshSceneNode*>(c->getSkinMesh());
            if (!node || !node->getSkinnedMesh())
                return;
            Skins.push_back(static_cast<scene::CColladaSkinnedMesh*>(node->getSkinnedMesh()));
            Crowd.push_back(c);
        }
        Root = smgr->getRootSceneNode();
        Ready = true;
    }
    // The characters go first, while the physics world and the application with its scene still
    // exist. The working directory is restored in this body, before the members are destroyed, so
    // the process has left the temporary folder by the time Folder goes. OldFolder is empty when
    // the constructor stopped before asking for the directory.
    ~CharacterCrowd()
    {
        for (Character* c : Crowd)
            delete c;
        Character::cleanTimelineController();
        ScriptManager::tearDown();
        PhysicAttributes::reset();
        Application::ResetInstance();
        CDuzFactory::reset();
        if (!OldFolder.empty() && chdir(OldFolder.c_str()) != 0)
            OldFolder.clear();
    }

    bool ready() const { return Ready; }

    // Each skin's buffer is lent, filled, read and given back before the next skin starts, so only
    // one is out at a time. The vertices have to be read between the prepare and release calls.
    // The last argument, 0, names the same mesh buffer that getMeshBuffer(0) reads.
    void skin(u32 time)
    {
        for (scene::CColladaSkinnedMesh* s : Skins)
        {
            s->onAnimate(time);
            s->onPrepareBufferForRendering(scene::IColladaMesh::EPBS_RENDERING, Driver, 0);
            const auto* a = static_cast<const video::S3DVertexComponentArrays*>(s->getMeshBuffer(0)->getVertices());
            benchmark::DoNotOptimize(*static_cast<const float*>(a->Position.Data));
            s->releaseProcessBuffer(Driver, 0);
        }
    }

    // The order carries the data: the clips set poses and velocities, the step moves the bodies,
    // updatePosition() brings the nodes to them, OnAnimate() works out absolute places from the
    // root down, and skinning comes last because it uses the result. Clips advance by 16 ms, as
    // does the time passed in, while physics advances by 1/60 s, about 16.7 ms.
    void frame(u32 time)
    {
        for (Character* c : Crowd)
            if (c->updateAnimation(16.0f))
                c->switchAnimation();
        PhysicAttributes::s_world->Step(1.0f / 60, 10);
        for (Character* c : Crowd)
            c->updatePosition(c->GetRotation());
        Root->OnAnimate(time);
        skin(time);
    }

private:
    testsupport::TempDir Folder;
    std::string OldFolder;
    video::IVideoDriver* Driver = nullptr;
    scene::ISceneNode* Root = nullptr;
    // The crowd owns these and deletes them in its destructor. Skins below only borrows meshes
    // from the characters' scene nodes and never drops them.
    std::vector<Character*> Crowd;
    std::vector<scene::CColladaSkinnedMesh*> Skins;
    bool Ready = false;
};

void BM_FortyPedestriansUpdatedAndSkinned(benchmark::State& state)
{
    // The crowd is built before the timed loop, so writing and loading the scenes is not measured.
    CharacterCrowd crowd;
    if (!crowd.ready())
    {
        state.SkipWithError("the crowd could not be built");
        return;
    }
    u32 time = 0;
    for (auto _ : state)
        crowd.frame(time += 16);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The same crowd is built, but no clip, physics or scene update runs, which leaves only the
// skinning loop that frame() also ends with.
void BM_FortyPedestrianSkinsAlone(benchmark::State& state)
{
    CharacterCrowd crowd;
    if (!crowd.ready())
    {
        state.SkipWithError("the crowd could not be built");
        return;
    }
    u32 time = 0;
    for (auto _ : state)
        crowd.skin(time += 16);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_FortyPedestriansUpdatedAndSkinned);
BENCHMARK(BM_FortyPedestrianSkinsAlone);

} // namespace

int main(int argc, char** argv)
{
    // The names must match the registered benchmarks exactly. The first time is divided by the
    // second and already includes the skinning, so 1.0 would mean the characters add nothing and
    // 1.5 that they add half the skinning's cost.
    return testsupport::runWithRatios(
        argc, argv,
        {{"BM_FortyPedestriansUpdatedAndSkinned", "BM_FortyPedestrianSkinsAlone", "characters / their skinning alone"}});
}
