// The scene manager, GUI environment, mesh cache and mesh manipulator as far
// as the device and the driver use them.
#include "support/TestDevice.h"

#include "device/IEventReceiver.h"
#include "gui/CGUIEnvironment.h"
#include "io/CFileSystem.h"
#include "os/COSOperator.h"
#include "scene/CMeshCache.h"
#include "scene/CMeshManipulator.h"
#include "scene/CSceneManager.h"
#include "scene/IMeshBuffer.h"
#include "support/TestMeshBuffer.h"

using namespace testsupport;
using namespace duz;

namespace
{

class Services : public DeviceFixture
{
};

} // namespace

TEST_F(Services, SceneManagerGrabsWhatItIsGivenAndMakesItsOwnMeshCache)
{
    io::IFileSystem* fs = io::createFileSystem();
    video::IVideoDriver* driver = video::createNullDriver(fs, core::dimension2d<s32>(480, 320));
    TestCursorControl* cursor = DUZ_NEW TestCursorControl();
    gui::IGUIEnvironment* gui = DUZ_NEW gui::CGUIEnvironment(fs, driver, nullptr);

    // The counts are taken after the driver and the GUI are built, because those may hold
    // references of their own. The differences below then belong to the scene manager alone.
    const s32 fsCount = fs->getReferenceCount();
    const s32 driverCount = driver->getReferenceCount();
    const s32 guiCount = gui->getReferenceCount();

    // The null is the mesh cache argument, which makes the manager create its own.
    scene::CSceneManager* smgr = DUZ_NEW scene::CSceneManager(driver, fs, cursor, nullptr, gui);
    EXPECT_EQ(1, smgr->getReferenceCount());
    // The manager and its stock BSP, 3DS, OCT, OBJ, Ogre, MY3D and LMTS
    // loaders each hold the file system.
    EXPECT_EQ(fsCount + 8, fs->getReferenceCount());
    // The manager, its collision manager and its Ogre and LMTS loaders each
    // hold the driver.
    EXPECT_EQ(driverCount + 4, driver->getReferenceCount());
    EXPECT_EQ(guiCount + 1, gui->getReferenceCount());
    // The manager and its default animator factory each hold the cursor.
    EXPECT_EQ(3, cursor->getReferenceCount());
    EXPECT_EQ(driver, smgr->getVideoDriver());
    EXPECT_EQ(gui, smgr->getGUIEnvironment());
    ASSERT_NE(nullptr, dynamic_cast<scene::CMeshCache*>(smgr->getMeshCache()));
    // The manager holds the only reference to the cache it made; the getter does not add one.
    EXPECT_EQ(1, smgr->getMeshCache()->getReferenceCount());

    // No camera is active: nothing absorbs an event.
    SEvent e;
    e.EventType = EET_MOUSE_INPUT_EVENT;
    EXPECT_FALSE(smgr->postEventFromUser(e));

    smgr->drop();
    // Every count is back at its starting value, so the loaders, the collision manager and the
    // animator factory released their references along with the manager.
    EXPECT_EQ(fsCount, fs->getReferenceCount());
    EXPECT_EQ(driverCount, driver->getReferenceCount());
    EXPECT_EQ(guiCount, gui->getReferenceCount());
    EXPECT_EQ(1, cursor->getReferenceCount());

    gui->drop();
    cursor->drop();
    driver->drop();
    fs->drop();
}

TEST_F(Services, SceneManagerSharesAGivenMeshCacheAndToleratesNulls)
{
    scene::CMeshCache* cache = DUZ_NEW scene::CMeshCache();
    // Everything but the cache is null, so construction and destruction must each check a service
    // before grabbing or dropping it.
    scene::CSceneManager* smgr = DUZ_NEW scene::CSceneManager(nullptr, nullptr, nullptr, cache, nullptr);
    EXPECT_EQ(cache, smgr->getMeshCache());
    // A given cache is grabbed, not taken over: one reference stays with the test, which still has
    // to drop it.
    EXPECT_EQ(2, cache->getReferenceCount());
    EXPECT_EQ(nullptr, smgr->getVideoDriver());
    EXPECT_EQ(nullptr, smgr->getGUIEnvironment());
    smgr->drop();
    EXPECT_EQ(1, cache->getReferenceCount());
    cache->drop();
}

TEST_F(Services, GUIEnvironmentKeepsItsServicesAndTheUserReceiver)
{
    io::IFileSystem* fs = io::createFileSystem();
    // Made without the file system, so that the file system's count below reflects the environment
    // alone.
    video::IVideoDriver* driver = video::createNullDriver(nullptr, core::dimension2d<s32>(480, 320));
    COSOperator* op = DUZ_NEW COSOperator("linux");

    gui::CGUIEnvironment* env = DUZ_NEW gui::CGUIEnvironment(fs, driver, op);
    EXPECT_EQ(1, env->getReferenceCount());
    // The test's reference and the environment's.
    EXPECT_EQ(2, fs->getReferenceCount());
    // The environment, its built-in font and that font's sprite bank.
    EXPECT_EQ(4, driver->getReferenceCount());
    EXPECT_EQ(2, op->getReferenceCount());
    EXPECT_EQ(fs, env->getFileSystem());
    EXPECT_EQ(driver, env->getVideoDriver());
    EXPECT_EQ(op, env->getOSOperator());

    // The receiver is a plain local without a reference count. The environment keeps a bare
    // pointer to it, so it has to live as long as the environment may use it.
    struct Receiver : IEventReceiver
    {
        bool OnEvent(const SEvent&) override { return true; }
    } receiver;
    env->setUserEventReceiver(&receiver);
    EXPECT_EQ(&receiver, env->getUserEventReceiver());

    // With no element in the tree, no input is used.
    SEvent e;
    e.EventType = EET_KEY_INPUT_EVENT;
    // This event goes to the real environment and not to a journal class, so its key fields are
    // filled in.
    e.KeyInput.Key = 9;
    e.KeyInput.PressedDown = true;
    e.KeyInput.Shift = false;
    e.KeyInput.Control = false;
    // The user receiver would answer true to anything, so false also shows that the environment
    // does not take its answer from it. Asking the user first is the device's job.
    EXPECT_FALSE(env->postEventFromUser(e));

    env->drop();
    EXPECT_EQ(1, fs->getReferenceCount());
    // Down from 4 to 1: the font and its sprite bank died with the environment and let go of the
    // driver.
    EXPECT_EQ(1, driver->getReferenceCount());
    EXPECT_EQ(1, op->getReferenceCount());

    // Null services are allowed: the environment must be built and destroyed without touching a
    // driver, file system or operator.
    gui::CGUIEnvironment* bare = DUZ_NEW gui::CGUIEnvironment(nullptr, nullptr, nullptr);
    EXPECT_EQ(nullptr, bare->getVideoDriver());
    bare->drop();

    op->drop();
    driver->drop();
    fs->drop();
}

TEST_F(Services, DriverHandsOutItsMeshManipulator)
{
    video::IVideoDriver* driver = video::createNullDriver(nullptr, core::dimension2d<s32>(480, 320));
    scene::IMeshManipulator* m = driver->getMeshManipulator();
    ASSERT_NE(nullptr, dynamic_cast<scene::CMeshManipulator*>(m));
    // The count stays at 1, so the getter lends the manipulator without grabbing it. Callers must
    // not drop it, and it should not be used after the driver is gone.
    EXPECT_EQ(1, m->getReferenceCount());
    EXPECT_EQ(m, driver->getMeshManipulator());
    driver->drop();
}

namespace
{
// Records the two steps of a binding's end separately: the onDelete() call and the destructor.
class CountingBinding : public video::IDriverBinding
{
public:
    explicit CountingBinding(std::vector<std::string>* journal) : Journal(journal) {}
    ~CountingBinding() override { Journal->push_back("deleted"); }
    video::E_DRIVER_TYPE getDriverType() const override { return video::EDT_NULL; }
    // Runs while the object is still whole, unlike the destructor's entry.
    void onDelete() override { Journal->push_back("told"); }
    std::vector<std::string>* Journal;
};
} // namespace

TEST_F(Services, MeshBufferOwnsTheDriverBinding)
{
    std::vector<std::string> journal;
    // Seven vertices and no indices.
    testsupport::TestMeshBuffer* mb = DUZ_NEW testsupport::TestMeshBuffer(std::vector<video::S3DVertex>(7), {});
    EXPECT_EQ(0u, mb->getVertexIndexStart());
    // The vertex range runs from 0 to the vertex count, so the end is one past the last vertex,
    // whose index is 6.
    EXPECT_EQ(7u, mb->getVertexIndexEnd());
    // The buffer takes ownership of the bare pointer, so the test must not delete the binding
    // itself.
    mb->DriverBinding = DUZ_NEW CountingBinding(&journal);
    mb->drop();
    // The order matters: the binding has to be told before it is deleted, since a call afterwards
    // would reach a destroyed object. One entry of each also shows that neither step happens
    // twice.
    EXPECT_EQ((std::vector<std::string>{"told", "deleted"}), journal);
}
