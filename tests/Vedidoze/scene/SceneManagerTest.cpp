/*
 * Exercises a scene manager from several sides: loading meshes through a chain of loaders, filing
 * nodes into render pass lists, ordering the entries of those lists, creating further managers,
 * tearing down and building meshes. Helper classes append short strings to a shared journal as
 * they are asked, read or destroyed, so a test can compare one ordered list with the calls it
 * expects. Objects are reference counted: a test hands an object over, drops its own reference and
 * then reads the counts to see who still holds it. A raw pointer used after such a drop stays
 * valid just as long as the manager, cache or parent node keeps its reference.
 */
#include "gui/ICursorControl.h"
#include "gui/IGUIEnvironment.h"
#include "support/StubGUIEnvironment.h"
#include "io/IReadFile.h"
#include "scene/CEmptySceneNode.h"
#include "scene/CMeshCache.h"
#include "scene/IAnimatedMesh.h"
#include "scene/IMeshLoader.h"
#include "scene/IMeshWriter.h"
#include "support/CapturingLogger.h"
#include "support/FakeVideoDriver.h"
#include "support/MemoryFileSystem.h"
#include "support/SceneTestNodes.h"
#include "video/IMaterialRenderer.h"
#include "video/SMaterial.h"

#include <gtest/gtest.h>

using namespace duz;
using namespace duz::scene;
using testsupport::CapturingLogger;
using testsupport::JournalSceneNode;
using testsupport::MemoryFileSystem;
using testsupport::SceneJournal;

namespace
{

// An animated mesh with nothing in it; it notes its death in a journal.
class JournalAnimatedMesh : public IAnimatedMesh
{
public:
    // The journal is borrowed, not owned. With the default null the destructor records nothing,
    // which is how the loader below makes its meshes, so their deaths do not disturb an expected
    // journal.
    explicit JournalAnimatedMesh(SceneJournal* deaths = nullptr) : Deaths(deaths) {}
    ~JournalAnimatedMesh() override
    {
        if (Deaths)
            Deaths->push_back("mesh");
    }
    // A count of zero agrees with both buffer lookups answering null, so code that loops over the
    // buffers has nothing to visit.
    u32 getMeshBufferCount() const override { return 0; }
    IMeshBuffer* getMeshBuffer(u32) const override { return nullptr; }
    IMeshBuffer* getMeshBuffer(const video::SMaterial&) const override { return nullptr; }
    const core::aabbox3d<f32>& getBoundingBox() const override { return Box; }
    void setBoundingBox(const core::aabbox3d<f32>& box) override { Box = box; }
    void setMaterialFlag(video::E_MATERIAL_FLAG, bool) override {}
    u32 getFrameCount() const override { return 1; }
    // Whatever frame is requested, the answer is this object itself without an extra reference, so
    // the caller must not drop it. That fits the frame count of 1.
    IMesh* getMesh(s32, s32, s32, s32) override { return this; }

    core::aabbox3d<f32> Box;
    SceneJournal* Deaths;
};

// Claims names that contain its extension; records the lower-case name it
// was shown and the first byte it read, and makes a mesh or fails.
class JournalMeshLoader : public IMeshLoader
{
public:
    // Name and extension are copied into strings, but the journal is borrowed and must outlive the
    // loader, because the destructor still writes to it.
    JournalMeshLoader(const char* name, const char* extension, bool succeeds, SceneJournal* journal)
        : Name(name), Extension(extension), Succeeds(succeeds), Journal(journal)
    {
    }
    ~JournalMeshLoader() override { Journal->push_back(Name + " destroyed"); }

    bool isALoadableFileExtension(const c8* filename) const override
    {
        Journal->push_back(Name + " asked " + filename);
        // This is a case-sensitive substring search, not a test of the name's end. ".bcol" is
        // found in "car.bcol" but not in "Car.BCOL", so a claim on that file also proves that the
        // manager passed a lower-case name.
        return std::string(filename).find(Extension) != std::string::npos;
    }
    IAnimatedMesh* createMesh(io::IReadFile* file) override
    {
        // Three zeroed bytes for a read of two: the last one ends the string, and a shorter file
        // would simply leave more zeros. "ab-car" gives "ab".
        char first[3] = {0, 0, 0};
        file->read(first, 2);
        Journal->push_back(Name + " read " + first);
        // Failure is reported after two bytes have been consumed, so the next loader sees the
        // start of the file only if the manager rewinds it. On success the caller receives the new
        // mesh with its first reference.
        return Succeeds ? new JournalAnimatedMesh() : nullptr;
    }

    std::string Name;
    std::string Extension;
    bool Succeeds;
    SceneJournal* Journal;
};

// Runs a manager on an in-memory file system without a driver. The journal is a fixture member and
// is therefore still alive when TearDown destroys the loaders that write to it.
class LoaderWalkTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Fs = new MemoryFileSystem();
        // The two files begin with different byte pairs, "ab" and "cd", so a journal line shows
        // which file was read and from what position. The mixed case of the first name lets a test
        // tell the opened name from the lower-case one shown to loaders.
        Fs->put("Car.BCOL", "ab-car");
        Fs->put("plain.obj", "cd-plain");
        Manager = new CSceneManager(nullptr, Fs, nullptr);
    }
    void TearDown() override
    {
        // Releases the manager before the test's own file system reference, so the file system
        // outlives the loaders that use it.
        Manager->drop();
        Fs->drop();
    }
    // Registers a loader and gives up the test's reference, which leaves the manager as its
    // holder. The returned pointer is borrowed and ends with the manager.
    JournalMeshLoader* add(const char* name, const char* extension, bool succeeds)
    {
        JournalMeshLoader* loader = new JournalMeshLoader(name, extension, succeeds, &Journal);
        Manager->addExternalMeshLoader(loader);
        loader->drop();
        return loader;
    }

    CapturingLogger Log;
    SceneJournal Journal;
    MemoryFileSystem* Fs = nullptr;
    CSceneManager* Manager = nullptr;
};

} // namespace

// Loaders are asked in the reverse order of their registration. "other" declines by name and never
// gets the file, "failing" claims it, reads two bytes and returns null, and the walk goes on to
// "early". That loader reads "ab" again rather than "-c", which shows the rewind between attempts.
TEST_F(LoaderWalkTest, LastAddedFirstAFailingClaimantPassesTheRewoundFileOn)
{
    add("early", ".bcol", true);
    add("failing", ".bcol", false);
    add("other", ".obj", true);
    // A null loader is tolerated: the walk below lists just the three real ones.
    Manager->addExternalMeshLoader(nullptr);

    IAnimatedMesh* mesh = Manager->getMesh("Car.BCOL");
    ASSERT_NE(nullptr, mesh);
    EXPECT_EQ((SceneJournal{"other asked car.bcol", "failing asked car.bcol", "failing read ab",
                            "early asked car.bcol", "early read ab"}),
              Journal);
    EXPECT_TRUE(Log.contains("Loaded mesh", ELL_INFORMATION));
    EXPECT_TRUE(Log.contains("Car.BCOL", ELL_INFORMATION));
    // One reference means the loader's initial one has been given up after caching. The caller
    // borrows the mesh from the cache and must not drop it.
    EXPECT_EQ(1, mesh->getReferenceCount());

    // Cached under the lower-case name: any mix of cases finds it without
    // opening the file again.
    Journal.clear();
    // Taken after the first load, so the later comparison counts just the openings caused by the
    // two repeated requests.
    const size_t opened = Fs->Opened.size();
    EXPECT_EQ(mesh, Manager->getMesh("car.bcol"));
    EXPECT_EQ(mesh, Manager->getMesh("CAR.bcol"));
    EXPECT_EQ(opened, Fs->Opened.size());
    EXPECT_TRUE(Journal.empty());
}

// Covers two ways to fail, a file that cannot be opened and a file that no loader can turn into a
// mesh. Each must give one error line that carries both the reason and the file name.
TEST_F(LoaderWalkTest, FailuresAreLoggedAsErrors)
{
    struct Case
    {
        const char* file;
        const char* message;
    };
    const Case cases[] = {
        {"missing.obj", "Could not load mesh, because file could not be opened."},
        {"plain.obj", "Could not load mesh, file format seems to be unsupported"},
    };
    // This loader claims "plain.obj" but makes no mesh, so that case runs through the whole loader
    // list before the manager gives up. "missing.obj" fails earlier, at opening.
    add("failing", ".obj", false);
    // The cast picks the file name overload; a bare null would be ambiguous between a name and an
    // open file.
    EXPECT_EQ(nullptr, Manager->getMesh(static_cast<const c8*>(nullptr)));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        Log.clear();
        EXPECT_EQ(nullptr, Manager->getMesh(c.file));
        // The manager's line comes last (the stock OBJ loader, asked
        // first, logs its own refusal before it).
        ASSERT_FALSE(Log.lines().empty());
        // The count of one rules out a message repeated for each loader that failed. The checks
        // after it then tie the message, the name and the level to the same last line.
        EXPECT_EQ(1u, Log.count(c.message));
        EXPECT_NE(std::string::npos, Log.lines().back().text.find(c.message));
        EXPECT_NE(std::string::npos, Log.lines().back().text.find(c.file));
        EXPECT_EQ(ELL_ERROR, Log.lines().back().level);
    }
    // A failed load must leave no entry behind, or a later request for the name would be answered
    // from the cache.
    EXPECT_EQ(0u, Manager->getMeshCache()->getMeshCount());
}

// Covers the overload that takes an open file. The manager may read it and move its position, but
// the caller's reference is neither used up nor added to.
TEST_F(LoaderWalkTest, OpenFileStaysTheCallersAndHitsTheCacheWithoutBeingRead)
{
    add("obj", ".obj", true);
    EXPECT_EQ(nullptr, Manager->getMesh(static_cast<io::IReadFile*>(nullptr)));

    io::IReadFile* file = Fs->createAndOpenFile("plain.obj");
    // Moves off the start on purpose. Reading from position 3 of "cd-plain" would give "pl", so
    // the expected "cd" proves that the manager rewinds before a loader reads.
    file->seek(3, false);
    IAnimatedMesh* mesh = Manager->getMesh(file);
    ASSERT_NE(nullptr, mesh);
    EXPECT_EQ(1, file->getReferenceCount());
    EXPECT_EQ("obj read cd", Journal.back());

    Journal.clear();
    // Position 5 acts as a marker. If it is still 5 after the second request, the cache was
    // consulted before any rewind or read took place.
    file->seek(5, false);
    EXPECT_EQ(mesh, Manager->getMesh(file));
    EXPECT_TRUE(Journal.empty());
    EXPECT_EQ(5, file->getPos());
    file->drop();
}

// ---- registration and pass lists ----

namespace
{

// Gives a fixed answer about transparency, chosen at construction, so that the automatic pass can
// be driven to either list.
class FixedRenderer : public video::IMaterialRenderer
{
public:
    explicit FixedRenderer(bool transparent) : Transparent(transparent) {}
    bool isTransparent() const override { return Transparent; }
    u32 getVertexAttributeMask() const override { return 0; }
    bool Transparent;
};

// A manager that exposes its pass lists.
class PassListSceneManager : public CSceneManager
{
public:
    // The using declarations below make inherited members public without changing their behaviour,
    // so tests can read list sizes directly and place the camera without a camera node.
    explicit PassListSceneManager(video::IVideoDriver* driver) : CSceneManager(driver, nullptr, nullptr) {}
    using CSceneManager::CameraList;
    using CSceneManager::LightList;
    using CSceneManager::ShadowNodeList;
    using CSceneManager::SkyBoxList;
    using CSceneManager::SolidNodeList;
    using CSceneManager::TransparentNodeList;
    using CSceneManager::CamWorldPos;
};

// Provides a driver with one opaque and one transparent renderer, a manager and a node to
// register. The call statistics are static and shared between managers, so they are reset on both
// sides of each test.
class RegistrationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        CSceneManager::resetStats();
        Driver = new testsupport::FakeVideoDriver();
        FixedRenderer* opaque = new FixedRenderer(false);
        FixedRenderer* transparent = new FixedRenderer(true);
        // The index under which the driver files a renderer serves as the material type, so a
        // material with this type leads back to this renderer.
        OpaqueType = static_cast<u32>(Driver->addMaterialRenderer(opaque));
        TransparentType = static_cast<u32>(Driver->addMaterialRenderer(transparent));
        // The test's references go as soon as the renderers are added; from here on the driver
        // keeps them alive.
        opaque->drop();
        transparent->drop();
        Manager = new PassListSceneManager(Driver);
        // The node is held twice, by the manager as its parent and by the fixture, which is why
        // TearDown drops it as well as the manager.
        Node = new JournalSceneNode("n", nullptr, Manager);
    }
    void TearDown() override
    {
        Node->drop();
        Manager->drop();
        Driver->drop();
        CSceneManager::resetStats();
    }

    testsupport::FakeVideoDriver* Driver = nullptr;
    PassListSceneManager* Manager = nullptr;
    JournalSceneNode* Node = nullptr;
    u32 OpaqueType = 0;
    u32 TransparentType = 0;
};

} // namespace

// Registers the same node under each pass in turn and checks the result, the six list sizes and
// the counters. A successful call must fill one list and leave the other five empty.
TEST_F(RegistrationTest, EachPassFillsItsListAndTheStatisticsCount)
{
    video::SMaterial opaque;
    opaque.setMaterialType(OpaqueType);
    video::SMaterial transparent;
    transparent.setMaterialType(TransparentType);
    video::SMaterial unknown;
    // No renderer was added under 99, so the automatic pass finds nothing to ask about
    // transparency and must fall back to the solid list.
    unknown.setMaterialType(99);

    struct Case
    {
        const char* what;
        const video::SMaterial* material;
        E_SCENE_NODE_RENDER_PASS pass;
        u32 result;
        // Expected sizes, in the order in which the rows below give them after the result.
        u32 solid, transparentEntries, camera, light, sky, shadow;
    };
    // The automatic pass picks the transparent list only when the material's renderer says it is
    // transparent; a missing material or renderer means solid. An explicit pass overrides the
    // material, as the "solid" row shows with a transparent one. The last two rows name no list,
    // so the result is 0 and nothing is stored.
    const Case cases[] = {
        {"camera", nullptr, ESNRP_CAMERA, 1, 0, 0, 1, 0, 0, 0},
        {"light", nullptr, ESNRP_LIGHT, 1, 0, 0, 0, 1, 0, 0},
        {"sky box", nullptr, ESNRP_SKY_BOX, 1, 0, 0, 0, 0, 1, 0},
        {"automatic without material", nullptr, ESNRP_AUTOMATIC, 1, 1, 0, 0, 0, 0, 0},
        {"automatic without renderer", &unknown, ESNRP_AUTOMATIC, 1, 1, 0, 0, 0, 0, 0},
        {"automatic opaque", &opaque, ESNRP_AUTOMATIC, 1, 1, 0, 0, 0, 0, 0},
        {"automatic transparent", &transparent, ESNRP_AUTOMATIC, 1, 0, 1, 0, 0, 0, 0},
        {"solid", &transparent, ESNRP_SOLID, 1, 1, 0, 0, 0, 0, 0},
        {"shadow", nullptr, ESNRP_SHADOW, 1, 0, 0, 0, 0, 0, 1},
        {"transparent", nullptr, ESNRP_TRANSPARENT, 1, 0, 1, 0, 0, 0, 0},
        {"pass 7", nullptr, ESNRP_NONE, 0, 0, 0, 0, 0, 0, 0},
        {"pass 9", nullptr, static_cast<E_SCENE_NODE_RENDER_PASS>(9), 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new manager for each row starts with empty lists, so a size of 1 can come from this
        // row alone. The node may stay a child of the fixture's manager meanwhile.
        PassListSceneManager* m = new PassListSceneManager(Driver);
        CSceneManager::resetStats();
        EXPECT_EQ(c.result, m->registerNodeForRendering(Node, c.material, nullptr, c.pass));
        EXPECT_EQ(c.solid, m->SolidNodeList.size());
        EXPECT_EQ(c.transparentEntries, m->TransparentNodeList.size());
        EXPECT_EQ(c.camera, m->CameraList.size());
        EXPECT_EQ(c.light, m->LightList.size());
        EXPECT_EQ(c.sky, m->SkyBoxList.size());
        EXPECT_EQ(c.shadow, m->ShadowNodeList.size());
        EXPECT_EQ(1u, CSceneManager::Stats.Calls);
        // Result and refusals are opposites for a single call: a result of 1 expects 0 refused, a
        // result of 0 expects 1.
        EXPECT_EQ(1u - c.result, CSceneManager::Stats.Refused);
        m->drop();
    }
}

// The second registration of the same camera node is refused, so it cannot be listed twice. It
// still counts as a call, which gives 2 calls and 1 refusal.
TEST_F(RegistrationTest, ACameraIsListedOnce)
{
    EXPECT_EQ(1u, Manager->registerNodeForRendering(Node, nullptr, nullptr, ESNRP_CAMERA));
    EXPECT_EQ(0u, Manager->registerNodeForRendering(Node, nullptr, nullptr, ESNRP_CAMERA));
    EXPECT_EQ(1u, Manager->CameraList.size());
    EXPECT_EQ(2u, CSceneManager::Stats.Calls);
    EXPECT_EQ(1u, CSceneManager::Stats.Refused);
}

// Both keys start from the squared distance to the camera, here 3 * 3 + 4 * 4 = 25. A light's key
// is lowered by half the squared diagonal of its box, so big lights move forward, while a
// transparent entry's key is raised by the node's camera offset.
TEST_F(RegistrationTest, DistanceKeysOfLightsAndTransparentEntries)
{
    Manager->CamWorldPos.set(0, 0, 0);
    JournalSceneNode* light = new JournalSceneNode("light", nullptr, Manager);
    light->setPosition(core::vector3df(3, 4, 0));
    // Edge lengths of 2, 2 and 1 give the squared diagonal of 9 that the light key uses.
    light->Box = core::aabbox3d<f32>(0, 0, 0, 2, 2, 1);
    // Setting the position changes the relative one; this brings the absolute position up to date
    // before registration derives the keys from it.
    light->updateAbsolutePosition(false);
    // The offset must show up in the transparent key alone; the light key of 20.5 contains nothing
    // of it.
    light->setCameraOffset(7.0f);
    light->setRenderingLayer(2);
    Manager->registerNodeForRendering(light, nullptr, nullptr, ESNRP_LIGHT);
    Manager->registerNodeForRendering(light, nullptr, nullptr, ESNRP_TRANSPARENT);
    // 25 - 0.5 * (4 + 4 + 1); 25 + 7.
    EXPECT_DOUBLE_EQ(20.5, Manager->LightList[0].Distance);
    EXPECT_FLOAT_EQ(32.0f, Manager->TransparentNodeList[0].Distance);
    EXPECT_EQ(2, Manager->TransparentNodeList[0].RenderingLayer);
    light->drop();
}

// Calls the comparison operators of the three entry kinds directly and then sorts small arrays
// with them. No manager is needed, since the entries are plain aggregates.
TEST(SceneManagerEntryOrder, SortOrders)
{
    JournalSceneNode* few = new JournalSceneNode("few");
    JournalSceneNode* many = new JournalSceneNode("many");
    few->VertexCount = 3;
    many->VertexCount = 300;
    video::SMaterial plain;
    video::SMaterial wire;
    wire.setFlag(video::EMF_WIREFRAME, true);
    // Which of the two materials comes first is left to the material's own operator. The entries
    // must merely agree with it, so a change in that order does not break this test.
    const bool plainFirst = plain < wire;

    using Solid = CSceneManager::SDefaultNodeEntry;
    using Transparent = CSceneManager::STransparentNodeEntry;
    using Light = CSceneManager::SDistanceNodeEntry;

    // Solid: materials decide, then the vertex count; no material, no order.
    EXPECT_TRUE((Solid{few, nullptr, &plain} < Solid{many, nullptr, &plain}));
    // The reverse of the comparison above must be false, since a sort needs a strict order.
    EXPECT_FALSE((Solid{many, nullptr, &plain} < Solid{few, nullptr, &plain}));
    // The counts alone, 300 against 3, would make this false. Following plainFirst instead shows
    // that the vertex count matters only between equal materials.
    EXPECT_EQ(plainFirst, (Solid{many, nullptr, &plain} < Solid{few, nullptr, &wire}));
    // With a null material on either side the answer is false, in both directions, so such entries
    // rank as equal and the null is not dereferenced.
    EXPECT_FALSE((Solid{few, nullptr, nullptr} < Solid{many, nullptr, &plain}));
    EXPECT_FALSE((Solid{few, nullptr, &plain} < Solid{many, nullptr, nullptr}));

    // Transparent: higher layer first, then farther first, then material.
    EXPECT_TRUE((Transparent{few, nullptr, 1.0f, 1, nullptr} < Transparent{few, nullptr, 99.0f, 0, nullptr}));
    // Within one layer distance 9 precedes distance 1, so farther surfaces are drawn first and
    // nearer ones blend over them.
    EXPECT_TRUE((Transparent{few, nullptr, 9.0f, 0, nullptr} < Transparent{few, nullptr, 1.0f, 0, nullptr}));
    EXPECT_EQ(plainFirst, (Transparent{few, nullptr, 1.0f, 0, &plain} < Transparent{few, nullptr, 1.0f, 0, &wire}));
    EXPECT_FALSE((Transparent{few, nullptr, 1.0f, 0, &plain} < Transparent{few, nullptr, 1.0f, 0, nullptr}));

    // Lights: smaller key first; a big light outweighs a nearer small one.
    core::array<Light> lights;
    // Keys can be negative: a light whose half squared diagonal exceeds its squared distance drops
    // below zero. Here -40 has to sort ahead of 10.
    lights.push_back(Light{few, nullptr, 10.0});
    lights.push_back(Light{many, nullptr, -40.0});
    lights.sort();
    EXPECT_EQ(many, lights[0].Node);

    core::array<Transparent> entries;
    entries.push_back(Transparent{few, nullptr, 100.0f, 0, nullptr});
    entries.push_back(Transparent{many, nullptr, 1.0f, 1, nullptr});
    entries.push_back(Transparent{few, nullptr, 500.0f, 0, nullptr});
    // The layer 1 entry wins although its distance is just 1. The two entries of layer 0 follow as
    // 500, then 100.
    entries.sort();
    EXPECT_EQ(1, entries[0].RenderingLayer);
    EXPECT_EQ(500.0f, entries[1].Distance);
    few->drop();
    many->drop();
}

// ---- construction, services, destruction ----

namespace
{

// A manager of the game's kind: reads and writes every member it relies on.
class DerivedSceneManager : public CSceneManager
{
public:
    DerivedSceneManager() : CSceneManager(nullptr, nullptr, nullptr) {}
    // Much of the check happens at compile time: a member that a derived class can no longer
    // reach, or whose type has changed, stops the build. The void casts name members that need no
    // write. The values stored here are read back by the first services test, so it must call this
    // before the getters.
    void touchEveryMember()
    {
        CameraList.set_used(0);
        LightList.set_used(0);
        ShadowNodeList.set_used(0);
        SkyBoxList.set_used(0);
        SolidNodeList.set_used(0);
        TransparentNodeList.set_used(0);
        CurrentRenderPass = ESNRP_NONE;
        CurrentRenderedNode = nullptr;
        CamWorldPos = core::vector3df(1, 2, 3);
        ShadowColor = video::SColor(1, 2, 3, 4);
        SceneTime = 5.0f;
        RenderableNodeList.set_used(0);
        AnimatedNodeList.set_used(0);
        HierarchyChanged = true;
        CullingEnabled = true;
        AmbientLight = video::SColorf(0, 0, 0, 0);
        (void)Driver;
        (void)FileSystem;
        (void)GUIEnvironment;
        (void)CursorControl;
        (void)CollisionManager;
        (void)MeshLoaderList;
        (void)DeletionList;
        (void)SceneNodeFactoryList;
        (void)SceneNodeAnimatorFactoryList;
        (void)ActiveCamera;
        (void)Parameters;
        (void)MeshCache;
        (void)SceneElementName;
        (void)NodeElementName;
        (void)NodeTypeAttributeName;
        // The queue is empty here, so this checks that a derived class may call it and that
        // clearing nothing works.
        clearDeletionList();
    }
};

} // namespace

// The manager is itself the root node of its tree, so the root's type, id and manager all lead
// back to the same object.
TEST(SceneManagerServices, RootNodeDefaultsAndDerivedManagers)
{
    DerivedSceneManager* manager = new DerivedSceneManager();
    manager->touchEveryMember();
    EXPECT_EQ(ESNT_SCENE_MANAGER, manager->getType());
    EXPECT_EQ(static_cast<ISceneNode*>(manager), manager->getRootSceneNode());
    EXPECT_EQ(manager, manager->getRootSceneNode()->getSceneManager());
    EXPECT_EQ(-1, manager->getID());
    EXPECT_EQ(ESNRP_NONE, manager->getSceneNodeRenderPass());
    // The setter returns the pass that was current before, hence NONE here and SOLID from the
    // getter that follows.
    EXPECT_EQ(ESNRP_NONE, manager->setSceneNodeRenderPass(ESNRP_SOLID));
    EXPECT_EQ(ESNRP_SOLID, manager->getSceneNodeRenderPass());
    EXPECT_EQ(video::SColor(1, 2, 3, 4), manager->getShadowColor());
    EXPECT_NE(nullptr, manager->getSceneCollisionManager());
    EXPECT_EQ(nullptr, manager->getMeshManipulator());
    // The caller owns the writer it gets and has to drop it.
    IMeshWriter* writer = manager->createMeshWriter(EMWT_STL);
    ASSERT_NE(nullptr, writer);
    EXPECT_EQ(EMWT_STL, writer->getType());
    writer->drop();
    EXPECT_EQ(0u, manager->getParameters()->getAttributeCount());
    manager->drop();

    // A second, untouched manager is needed because touchEveryMember has overwritten the default
    // colours of the first.
    CSceneManager* fresh = new CSceneManager(nullptr, nullptr, nullptr);
    EXPECT_EQ(video::SColor(150, 0, 0, 0), fresh->getShadowColor());
    fresh->setAmbientLight(video::SColorf(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(video::SColorf(0.1f, 0.2f, 0.3f, 0.4f), fresh->getAmbientLight());
    fresh->drop();
}

// A new manager shares the mesh cache and the driver of the one that made it but has a tree of its
// own. With true as argument the child nodes are cloned into that tree, at both levels.
TEST(SceneManagerServices, NewManagersShareTheMeshCacheAndOwnTheirClonedNodes)
{
    testsupport::FakeVideoDriver* driver = new testsupport::FakeVideoDriver();
    CSceneManager* manager = new CSceneManager(driver, nullptr, nullptr);
    JournalSceneNode* node = new JournalSceneNode("copyable", nullptr, manager);
    node->Cloneable = true;
    // Creating the child gives it one reference and its parent adds another. The next statement
    // drops the first through the parent's list, which leaves the parent as sole holder.
    new JournalSceneNode("child", nullptr, node);
    (*node->getChildren().begin())->drop();
    static_cast<JournalSceneNode*>(*node->getChildren().begin())->Cloneable = true;

    ISceneManager* empty = manager->createNewSceneManager(false);
    EXPECT_EQ(manager->getMeshCache(), empty->getMeshCache());
    // One reference for each of the two managers: the cache is shared, not copied.
    EXPECT_EQ(2, manager->getMeshCache()->getReferenceCount());
    EXPECT_TRUE(empty->getRootSceneNode()->getChildren().empty());

    ISceneManager* copy = manager->createNewSceneManager(true);
    ISceneNode* root = copy->getRootSceneNode();
    EXPECT_EQ(copy, root->getSceneManager());
    ASSERT_EQ(1u, root->getChildren().size());
    ISceneNode* clonedNode = *root->getChildren().begin();
    EXPECT_STREQ("copyable", clonedNode->getName());
    ASSERT_EQ(1u, clonedNode->getChildren().size());
    // Every cloned node reaches the new manager, and through it the driver.
    EXPECT_EQ(copy, clonedNode->getSceneManager());
    EXPECT_EQ(copy, (*clonedNode->getChildren().begin())->getSceneManager());
    EXPECT_EQ(driver, (*clonedNode->getChildren().begin())->getSceneManager()->getVideoDriver());

    // Both derived managers go before the original. If one of the three kept its driver reference,
    // the count after these drops would be above 1.
    copy->drop();
    empty->drop();
    node->drop();
    manager->drop();
    EXPECT_EQ(1, driver->getReferenceCount());
    driver->drop();
}

namespace
{

// This and the next four classes note their destruction in one journal. The entry appears when the
// last reference goes, not when somebody merely drops one, so the order of the entries shows when
// the manager truly lets go.
class DeathFileSystem : public MemoryFileSystem
{
public:
    explicit DeathFileSystem(SceneJournal* deaths) : Deaths(deaths) {}
    ~DeathFileSystem() override { Deaths->push_back("filesystem"); }
    SceneJournal* Deaths;
};

class DeathDriver : public testsupport::FakeVideoDriver
{
public:
    explicit DeathDriver(SceneJournal* deaths) : Deaths(deaths) {}
    ~DeathDriver() override { Deaths->push_back("driver"); }
    SceneJournal* Deaths;
};

// A working cache that is handed to the manager from outside, so that its end can be observed.
class DeathCache : public CMeshCache
{
public:
    explicit DeathCache(SceneJournal* deaths) : Deaths(deaths) {}
    ~DeathCache() override { Deaths->push_back("cache"); }
    SceneJournal* Deaths;
};

// The interface needs a body for each operation; the fixed answers are there to let the class be
// created.
class DeathCursor : public gui::ICursorControl
{
public:
    explicit DeathCursor(SceneJournal* deaths) : Deaths(deaths) {}
    ~DeathCursor() override { Deaths->push_back("cursor"); }
    void setVisible(bool) override {}
    bool isVisible() const override { return true; }
    void setPosition(const core::position2d<f32>&) override {}
    void setPosition(f32, f32) override {}
    void setPosition(const core::position2d<s32>&) override {}
    void setPosition(s32, s32) override {}
    core::position2d<s32> getPosition() override { return core::position2d<s32>(0, 0); }
    core::position2d<f32> getRelativePosition() override { return core::position2d<f32>(0, 0); }
    void setReferenceRect(core::rect<s32>*) override {}
    SceneJournal* Deaths;
};

class DeathGUI : public testsupport::StubGUIEnvironment
{
public:
    explicit DeathGUI(SceneJournal* deaths) : Deaths(deaths) {}
    ~DeathGUI() override { Deaths->push_back("gui"); }
    SceneJournal* Deaths;
};

} // namespace

TEST(SceneManagerServices, DestructionOrder)
{
    // Declared first and on the stack, so it outlives the objects below, which keep its address
    // and write to it as they die.
    SceneJournal deaths;
    DeathDriver* driver = new DeathDriver(&deaths);
    DeathFileSystem* fs = new DeathFileSystem(&deaths);
    DeathCursor* cursor = new DeathCursor(&deaths);
    DeathGUI* gui = new DeathGUI(&deaths);
    DeathCache* cache = new DeathCache(&deaths);
    CSceneManager* manager = new CSceneManager(driver, fs, cursor, cache, gui);
    // After these drops the test holds none of the parts. They live through the manager and
    // whatever it has made, so its one drop at the end sets off the whole sequence.
    driver->drop();
    fs->drop();
    cursor->drop();
    gui->drop();
    cache->drop();
    JournalMeshLoader* loader = new JournalMeshLoader("loader", ".x", true, &deaths);
    manager->addExternalMeshLoader(loader);
    loader->drop();
    // The child shares the journal, and its entry comes before the driver's: the driver is still
    // alive while child nodes are being destroyed.
    JournalSceneNode* child = new JournalSceneNode("child", &deaths, manager);
    child->drop();

    // The default animator factory holds the cursor control too: it goes
    // with the factories, after the mesh cache.
    manager->drop();
    // The stock loaders hold the file system until the loader list goes.
    EXPECT_EQ((SceneJournal{"gui", "filesystem", "loader destroyed", "cache", "cursor", "child destroyed",
                            "driver"}),
              deaths);
}

// ---- meshes from the geometry creator ----

TEST(SceneManagerBuiltMeshes, CachedNamesAnswerTheCachedMeshAndNewOnesAreBuiltAndCached)
{
    CSceneManager* manager = new CSceneManager(nullptr, nullptr, nullptr);
    IMeshCache* cache = manager->getMeshCache();
    JournalAnimatedMesh* cached = new JournalAnimatedMesh();
    cache->addMesh("taken", cached);
    cached->drop();

    // "Taken" finds "taken", so names are compared without regard to case. The radius of 99 plays
    // no part, because a cached name is answered before anything is built.
    EXPECT_EQ(cached, manager->addSphereMesh("Taken", 99.0f, 3, 3));
    EXPECT_EQ(cached, manager->addArrowMesh("taken"));
    EXPECT_EQ(cached, manager->addHillPlaneMesh("taken", core::dimension2d<f32>(1, 1), core::dimension2d<u32>(2, 2)));
    // The null images do no harm here, since the cache answers first. The same arguments under a
    // new name are refused further down.
    EXPECT_EQ(cached, manager->addTerrainMesh("taken", nullptr, nullptr));
    EXPECT_EQ(1u, cache->getMeshCount());

    // Without a name there is nothing to cache the mesh under, so each of the four operations
    // answers null.
    EXPECT_EQ(nullptr, manager->addSphereMesh(nullptr));
    EXPECT_EQ(nullptr, manager->addArrowMesh(nullptr));
    EXPECT_EQ(nullptr, manager->addHillPlaneMesh(nullptr, core::dimension2d<f32>(1, 1), core::dimension2d<u32>(2, 2)));
    EXPECT_EQ(nullptr, manager->addTerrainMesh(nullptr, nullptr, nullptr));
    // The creator refuses a terrain without images: nothing is cached.
    EXPECT_EQ(nullptr, manager->addTerrainMesh("terrain", nullptr, nullptr));
    EXPECT_EQ(1u, cache->getMeshCount());

    IAnimatedMesh* sphere = manager->addSphereMesh("ball", 2.0f, 8, 8);
    ASSERT_NE(nullptr, sphere);
    // The cache holds the one reference; the builder's own has been released and the caller just
    // borrows the mesh.
    EXPECT_EQ(1, sphere->getReferenceCount());
    EXPECT_EQ(1u, sphere->getFrameCount());
    EXPECT_EQ(sphere, cache->getMeshByFilename("BALL"));
    // With radius 2 around the origin, the poles lie on the Y axis at 2 and -2. Coarse
    // tessellation does not pull them inwards, so 8 segments are enough for an exact check.
    EXPECT_NEAR(2.0f, sphere->getBoundingBox().MaxEdge.Y, 1e-4f);
    EXPECT_NEAR(-2.0f, sphere->getBoundingBox().MinEdge.Y, 1e-4f);
    // The new radius of 7 is ignored: the name decides, and the sphere of radius 2 comes back.
    EXPECT_EQ(sphere, manager->addSphereMesh("ball", 7.0f));

    IAnimatedMesh* arrow = manager->addArrowMesh("arrow");
    ASSERT_NE(nullptr, arrow);
    EXPECT_NEAR(1.0f, arrow->getBoundingBox().MaxEdge.Y, 1e-4f);
    IAnimatedMesh* plane =
        manager->addHillPlaneMesh("plane", core::dimension2d<f32>(2, 2), core::dimension2d<u32>(3, 3));
    ASSERT_NE(nullptr, plane);
    // Three tiles of size 2 make an edge of 6, centred on the origin, so X runs from -3 to 3.
    EXPECT_NEAR(3.0f, plane->getBoundingBox().MaxEdge.X, 1e-4f);
    // These are "taken", "ball", "arrow" and "plane". The refused terrain and the repeated
    // requests added nothing.
    EXPECT_EQ(4u, cache->getMeshCount());
    manager->drop();
}
