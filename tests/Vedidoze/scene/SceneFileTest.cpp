// XML scene files: what saveScene writes and loadScene makes of it, through
// the engine's own XML writer and reader, the registered factories, the
// driver's material exchange and a user-data serializer.
#include "io/IAttributes.h"
#include "io/CFileSystem.h"
#include "io/IFileSystem.h"
#include "io/IReadFile.h"
#include "scene/CSceneManager.h"
#include "scene/ICameraSceneNode.h"
#include "scene/ILightSceneNode.h"
#include "scene/IMeshSceneNode.h"
#include "scene/ISceneNodeAnimatorFactory.h"
#include "scene/ISceneUserDataSerializer.h"
#include "support/CapturingLogger.h"
#include "support/FakeVideoDriver.h"
#include "support/MemoryWriteFile.h"
#include "support/TempDir.h"
#include "video/SMaterial.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace duz;
using namespace duz::scene;
using testsupport::CapturingLogger;
using testsupport::TempDir;

namespace
{

// Flag value the tests pass to setFlag and getFlag. The hand-written material document sets the
// same flag through its "Wireframe" attribute, so the number and that attribute name have to stay
// in step.
const u32 kSceneFileWireframe = 32;

// An animator with one setting of its own, saved under the factory's name.
class SceneFileSpinAnimator : public ISceneNodeAnimator
{
public:
    void animateNode(ISceneNode*, u32) override {}
    ISceneNodeAnimator* createClone() override { return nullptr; }
    // The "Speed" key here and in deserializeAttributes must be the same, or a loaded animator
    // would not get its saved value back.
    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions*) const override
    {
        out->addFloat("Speed", Speed);
    }
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions*) override
    {
        Speed = in->getAttributeAsFloat("Speed");
    }
    // Starts at zero so that the 2.5 expected after loading can only have come through
    // deserializeAttributes.
    f32 Speed = 0.0f;
};

// Names the animator's type (which the stock factory does not know) and
// makes spin animators by that name, attached as the stock factory attaches.
class SceneFileSpinFactory : public ISceneNodeAnimatorFactory
{
public:
    // The returned animator carries the reference from new, and a target takes a further one in
    // addAnimator. The caller therefore has a reference of its own to drop, whether or not a
    // target was given.
    ISceneNodeAnimator* createSceneNodeAnimator(ESCENE_NODE_ANIMATOR_TYPE type, ISceneNode* target) override
    {
        if (type != ESNAT_UNKNOWN)
            return nullptr;
        ISceneNodeAnimator* animator = new SceneFileSpinAnimator();
        if (target)
            target->addAnimator(animator);
        return animator;
    }
    ISceneNodeAnimator* createSceneNodeAnimator(const c8* typeName, ISceneNode* target) override
    {
        // The null test comes first because building a std::string from a null pointer is
        // undefined. A matching name goes through the overload above, so creation and attaching
        // are written once.
        return typeName && std::string(typeName) == "spin" ? createSceneNodeAnimator(ESNAT_UNKNOWN, target)
                                                            : nullptr;
    }
    u32 getCreatableSceneNodeAnimatorTypeCount() const override { return 1; }
    ESCENE_NODE_ANIMATOR_TYPE getCreateableSceneNodeAnimatorType(u32) const override { return ESNAT_UNKNOWN; }
    // Index 0 is the one valid index, in line with the count of 1. Any other index gives null.
    const c8* getCreateableSceneNodeAnimatorTypeName(u32 index) const override { return index ? nullptr : "spin"; }
    // Saving goes from an animator's type to a name, and this is where "spin" in the file's Type
    // entry comes from. Loading takes that name back through createSceneNodeAnimator.
    const c8* getCreateableSceneNodeAnimatorTypeName(ESCENE_NODE_ANIMATOR_TYPE type) const override
    {
        return type == ESNAT_UNKNOWN ? "spin" : nullptr;
    }
};

// Gives every node named "tagged" a "Owner" attribute and notes what the
// loader hands back, in order.
class SceneFileUserData : public ISceneUserDataSerializer
{
public:
    explicit SceneFileUserData(io::IFileSystem* fs) : FileSystem(fs) {}
    // The node's name is part of the event, so an unnamed node is recorded as "loaded " with
    // nothing after the space.
    void OnNodeLoaded(ISceneNode* node) override { Events.push_back(std::string("loaded ") + node->getName()); }
    void OnUserDataLoaded(ISceneNode* node, const io::IAttributes* userData) override
    {
        io::IAttributes* data = const_cast<io::IAttributes*>(userData);
        Events.push_back(std::string("data ") + node->getName() + " " + data->getAttributeAsString("Owner").c_str());
    }
    // Returning null means the node has no user data, and the loader then reports none for it.
    // Otherwise the new attribute set is handed over together with its reference, and no pointer
    // to it is kept here.
    io::IAttributes* getUserDataToSave(ISceneNode* node) override
    {
        if (std::string(node->getName()) != "tagged")
            return nullptr;
        io::IAttributes* data = FileSystem->createEmptyAttributes();
        data->addString("Owner", "garage");
        return data;
    }
    // Held without taking a reference, so the file system must outlive the serializer. The tests
    // keep theirs as local objects, which are gone before TearDown drops the fixture's file
    // system.
    io::IFileSystem* FileSystem;
    std::vector<std::string> Events;
};

// Gives each test a scene manager on a fake driver, a real file system and a temporary folder.
// Tests that load usually do so into a second manager from freshManager, so nothing found there
// can be left over from the scene that was saved.
class SceneFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(Dir.path().empty());
        Driver = new testsupport::FakeVideoDriver();
        FileSystem = io::createFileSystem();
        // The driver and file system have to exist first, since the manager is built on them. The
        // fixture keeps its own reference to both, which TearDown gives back.
        Manager = new CSceneManager(Driver, FileSystem, nullptr);
    }
    void TearDown() override
    {
        // Released in the reverse order of creation, so the manager goes while the services it was
        // built on are still referenced here.
        Manager->drop();
        FileSystem->drop();
        Driver->drop();
    }

    // A manager sharing the services, empty, to load into.
    CSceneManager* freshManager() { return static_cast<CSceneManager*>(Manager->createNewSceneManager(false)); }

    // Loads a hand-written document into the manager.
    bool loadText(ISceneManager* manager, const std::string& text, ISceneUserDataSerializer* serializer = nullptr)
    {
        // The path string returned by write is a temporary that lives until the end of the full
        // expression, so its c_str pointer stays valid for the whole loadScene call.
        return manager->loadScene(Dir.write("hand.xml", text).c_str(), serializer);
    }

    // The scene of the round trip: a node of every stock kind the default
    // factory makes, nested, with settings away from their defaults.
    void buildScene()
    {
        // The manager is itself the root node of its scene, so this name and ID are saved as the
        // scene's own attributes and not as those of a child node.
        Manager->setName("city");
        Manager->setID(42);
        Manager->setAmbientLight(video::SColorf(0.25f, 0.5f, 0.75f, 1.0f));

        // The IDs 1 to 8 are unique within the scene, which lets a test find a node that has no
        // name. The cube, sphere and billboard hang below this group; the light, dummy, mesh and
        // camera nodes sit directly under the root.
        ISceneNode* group = Manager->addEmptySceneNode(nullptr, 1);
        group->setName("group");
        group->setPosition(core::vector3df(1, 2, 3));
        group->setScale(core::vector3df(2, 2, 2));
        IMeshSceneNode* cube = Manager->addCubeSceneNode(4.0f, group, 2, core::vector3df(0, 5, 0));
        cube->setName("box");
        // One flag and one colour of the material are changed, so the round trip fails if the
        // material block is written but not read back into the node.
        cube->getMaterial(0).setFlag(kSceneFileWireframe, true);
        cube->getMaterial(0).setDiffuseColor(video::SColor(255, 10, 20, 30));
        cube->setVisible(false);
        Manager->addSphereSceneNode(3.0f, 8, group, 3)->setName("ball");
        Manager->addLightSceneNode(nullptr, core::vector3df(0, 10, 0), video::SColorf(1, 0, 0), 50.0f, 4);
        Manager->addBillboardSceneNode(group, core::dimension2d<f32>(3, 6), core::vector3df(0, 1, 0), 5);
        Manager->addDummyTransformationSceneNode(nullptr, 6);
        Manager->addMeshSceneNode(nullptr, nullptr, 7, core::vector3df(0, 0, 0), core::vector3df(0, 0, 0),
                                  core::vector3df(1, 1, 1), true);
        Manager->addCameraSceneNode(nullptr, core::vector3df(0, 0, -20), core::vector3df(0, 0, 0), 8);
    }

    TempDir Dir;
    testsupport::FakeVideoDriver* Driver = nullptr;
    io::IFileSystem* FileSystem = nullptr;
    CSceneManager* Manager = nullptr;
};

} // namespace

// Comparing two saved files shows that whatever the first contains survives loading. A setting
// that is never written would be absent from both and still compare equal, which is why single
// settings are also checked on the loaded nodes.
TEST_F(SceneFileTest, SavingLoadingIntoANewManagerAndSavingAgainGivesTheSameFile)
{
    buildScene();
    const std::string first = Dir.file("first.xml");
    const std::string second = Dir.file("second.xml");
    ASSERT_TRUE(Manager->saveScene(first.c_str()));

    CSceneManager* loaded = freshManager();
    // The root is moved away first, so that finding it at the origin afterwards proves that
    // loading reset it. A new manager would stand at the origin anyway.
    loaded->getRootSceneNode()->setPosition(core::vector3df(9, 9, 9));
    ASSERT_TRUE(loaded->loadScene(first.c_str()));
    ASSERT_TRUE(loaded->saveScene(second.c_str()));
    const std::string firstBytes = testsupport::readFile(first);
    // Two empty files would compare equal too, so the content is checked before the comparison.
    EXPECT_FALSE(firstBytes.empty());
    EXPECT_EQ(firstBytes, testsupport::readFile(second));

    // The manager's own settings came back, and the root was reset.
    EXPECT_STREQ("city", loaded->getName());
    EXPECT_EQ(42, loaded->getID());
    EXPECT_FLOAT_EQ(0.75f, loaded->getAmbientLight().b);
    EXPECT_EQ(core::vector3df(0, 0, 0), loaded->getPosition());

    // The tree and each node's settings, materials through the driver.
    ISceneNode* box = loaded->getSceneNodeFromName("box");
    // A fatal assertion, because the lines below dereference the pointer. The same holds for the
    // other pointer checks in these tests.
    ASSERT_NE(nullptr, box);
    EXPECT_EQ(ESNT_CUBE, box->getType());
    EXPECT_EQ(loaded->getSceneNodeFromName("group"), box->getParent());
    EXPECT_FALSE(box->isVisible());
    EXPECT_TRUE(box->getMaterial(0).getFlag(kSceneFileWireframe));
    EXPECT_EQ(video::SColor(255, 10, 20, 30), box->getMaterial(0).getDiffuseColor());
    EXPECT_EQ(core::vector3df(2, 2, 2), loaded->getSceneNodeFromName("group")->getScale());
    // The light was added without a name, so it is looked up by the ID that buildScene gave it.
    ISceneNode* light = loaded->getSceneNodeFromId(4);
    ASSERT_NE(nullptr, light);
    EXPECT_EQ(ESNT_LIGHT, light->getType());
    // The camera made by the factory is the active one.
    ASSERT_NE(nullptr, loaded->getActiveCamera());
    EXPECT_EQ(8, loaded->getActiveCamera()->getID());
    loaded->drop();
}

// Only the parent is marked as a debug object. The cube below it carries no mark of its own, so
// its absence from the file shows that the whole subtree is left out.
TEST_F(SceneFileTest, ADebugObjectIsLeftOutWithItsSubtree)
{
    ISceneNode* helper = Manager->addEmptySceneNode();
    helper->setName("helper");
    helper->setIsDebugObject(true);
    Manager->addCubeSceneNode(1.0f, helper)->setName("underHelper");
    Manager->addEmptySceneNode()->setName("kept");

    testsupport::MemoryWriteFile* file = new testsupport::MemoryWriteFile();
    ASSERT_TRUE(Manager->saveScene(file));
    // The text is copied out before the drop, which gives up the test's reference to the file.
    const std::string text = file->wideText();
    file->drop();
    EXPECT_NE(std::string::npos, text.find("<duz_scene>"));
    EXPECT_NE(std::string::npos, text.find("kept"));
    EXPECT_EQ(std::string::npos, text.find("helper"));
    // Needs its own search: the match is case-sensitive, so "underHelper" does not contain
    // "helper" and the check above would miss it.
    EXPECT_EQ(std::string::npos, text.find("underHelper"));
    EXPECT_EQ(std::string::npos, text.find("\"cube\""));
}

// The unknown node has attributes, materials and a child of a known type, all of which must be
// passed over as one unit. The valid node after it shows that reading resumed at the right place.
TEST_F(SceneFileTest, UnknownTypesAndElementsAreLoggedAndSkipped)
{
    CapturingLogger log;
    const std::string text = "<?xml version=\"1.0\"?>\n<duz_scene>\n"
                             "<node type=\"hovercraft\">\n"
                             "  <attributes><string name=\"Name\" value=\"lost\"/></attributes>\n"
                             "  <materials><attributes><bool name=\"Wireframe\" value=\"true\"/></attributes>"
                             "</materials>\n"
                             "  <node type=\"empty\"><attributes><string name=\"Name\" value=\"orphan\"/>"
                             "</attributes></node>\n"
                             "</node>\n"
                             "<gizmo/>\n"
                             "<node type=\"empty\"><attributes><string name=\"Name\" value=\"kept\"/>"
                             "</attributes></node>\n"
                             "</duz_scene>\n";
    // Unknown parts do not make loading fail; they are logged as information and the call still
    // returns true.
    EXPECT_TRUE(loadText(Manager, text));
    EXPECT_TRUE(log.contains("Could not create scene node of unknown type", ELL_INFORMATION));
    EXPECT_TRUE(log.contains("hovercraft", ELL_INFORMATION));
    EXPECT_TRUE(log.contains("Found unknown element in vedidoze scene file", ELL_INFORMATION));
    EXPECT_TRUE(log.contains("gizmo"));
    EXPECT_EQ(nullptr, Manager->getSceneNodeFromName("lost"));
    EXPECT_EQ(nullptr, Manager->getSceneNodeFromName("orphan"));
    ASSERT_NE(nullptr, Manager->getSceneNodeFromName("kept"));
    // Exactly one child means that "orphan" was not attached to the root in place of its missing
    // parent.
    EXPECT_EQ(1u, Manager->getChildren().size());
}

// Files a scene's nodes name stay at or below the scene's folder: a name
// is looked for beside the scene, a name leaving the folder is refused, and
// saving writes the names of files below the folder relative to it.
TEST_F(SceneFileTest, MeshNamesAreKeptToTheScenesFolder)
{
    const std::string triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    // Both files hold the same triangle, so a refusal can only be due to where the file lies. The
    // scene is written to "level", which puts outside.obj one folder above it.
    Dir.write("level/meshes/tri.obj", triangle);
    Dir.write("outside.obj", triangle);
    // Each row gives a label for failure messages, the text for the node's Mesh attribute, and
    // whether the mesh should load.
    const struct
    {
        const char* what;
        std::string name;
        bool found;
    } cases[] = {
        {"beside the scene", "meshes/tri.obj", true},
        {"in a parent folder", "../outside.obj", false},
        {"by absolute path", Dir.file("outside.obj"), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CapturingLogger log;
        const std::string text = "<duz_scene><node type=\"mesh\"><attributes>"
                                 "<string name=\"Name\" value=\"n\"/><string name=\"Mesh\" value=\"" +
                                 c.name + "\"/></attributes></node></duz_scene>";
        CSceneManager* loaded = freshManager();
        // Loading succeeds in all three cases. A refused mesh name costs the node its mesh, not
        // its place in the scene.
        ASSERT_TRUE(loaded->loadScene(Dir.write("level/scene.xml", text).c_str()));
        auto* node = static_cast<IMeshSceneNode*>(loaded->getSceneNodeFromName("n"));
        ASSERT_NE(nullptr, node);
        EXPECT_EQ(c.found, node->getMesh() != nullptr);
        // The error must appear exactly when the mesh is refused. The logger is created anew in
        // each round, so a message from an earlier case cannot satisfy this one.
        EXPECT_EQ(!c.found, log.contains("Scene mesh name leaves its folder", ELL_ERROR));
        if (c.found)
        {
            // The content stays in memory, but the name places the file in the scene's folder.
            // Saved names are made relative to that folder, so level/meshes/tri.obj comes out as
            // meshes/tri.obj.
            testsupport::MemoryWriteFile again(Dir.file("level/again.xml"));
            ASSERT_TRUE(loaded->saveScene(&again));
            EXPECT_NE(std::string::npos, again.wideText().find("value=\"meshes/tri.obj\"")) << again.wideText();
        }
        loaded->drop();
    }
}

// A cube has one material and the document lists three entries. The second one turns Wireframe
// off, so applying it to material 0 by mistake would show in the flag check.
TEST_F(SceneFileTest, MaterialEntriesBeyondTheNodesMaterialsAreIgnored)
{
    const std::string text = "<duz_scene><node type=\"cube\">"
                             "<attributes><string name=\"Name\" value=\"box\"/></attributes>"
                             "<materials>"
                             "<attributes><bool name=\"Wireframe\" value=\"true\"/>"
                             "<color name=\"Diffuse\" value=\"ff102030\"/></attributes>"
                             "<attributes><bool name=\"Wireframe\" value=\"false\"/></attributes>"
                             "<attributes/>"
                             "</materials>"
                             "<node type=\"empty\"><attributes><string name=\"Name\" value=\"after\"/>"
                             "</attributes></node>"
                             "</node></duz_scene>";
    ASSERT_TRUE(loadText(Manager, text));
    ISceneNode* box = Manager->getSceneNodeFromName("box");
    ASSERT_NE(nullptr, box);
    ASSERT_EQ(1u, box->getMaterialCount());
    EXPECT_TRUE(box->getMaterial(0).getFlag(kSceneFileWireframe));
    // The attribute text is read as alpha, red, green, blue: ff102030 gives 0xff, 0x10, 0x20 and
    // 0x30.
    EXPECT_EQ(video::SColor(0xff, 0x10, 0x20, 0x30), box->getMaterial(0).getDiffuseColor());
    // Reading went on after the materials.
    ISceneNode* after = Manager->getSceneNodeFromName("after");
    ASSERT_NE(nullptr, after);
    // The parent matters as much as the node: had the reader run past the end of the cube while
    // skipping entries, "after" would not hang below it.
    EXPECT_EQ(box, after->getParent());
}

TEST_F(SceneFileTest, AnimatorsThroughARegisteredFactory)
{
    // The test keeps its own reference until the last line, because the same factory is registered
    // with two managers.
    SceneFileSpinFactory* factory = new SceneFileSpinFactory();
    Manager->registerSceneNodeAnimatorFactory(factory);
    ISceneNode* node = Manager->addEmptySceneNode();
    node->setName("spinner");
    SceneFileSpinAnimator* spin = new SceneFileSpinAnimator();
    spin->Speed = 2.5f;
    node->addAnimator(spin);
    // The node took its own reference in addAnimator, so the one from new is given back here.
    spin->drop();

    testsupport::MemoryWriteFile* file = new testsupport::MemoryWriteFile();
    ASSERT_TRUE(Manager->saveScene(file));
    const std::string text = file->wideText();
    file->drop();
    EXPECT_NE(std::string::npos, text.find("<string name=\"Type\" value=\"spin\""));

    // Loaded with the factory: the animator is made, attached and set.
    CSceneManager* loaded = freshManager();
    loaded->registerSceneNodeAnimatorFactory(factory);
    ASSERT_TRUE(loadText(loaded, text));
    ISceneNode* copy = loaded->getSceneNodeFromName("spinner");
    ASSERT_NE(nullptr, copy);
    ASSERT_EQ(1u, copy->getAnimators().size());
    // The cast holds because the list has exactly one entry and the "spin" name leads to a factory
    // that makes no other class.
    SceneFileSpinAnimator* loadedSpin = static_cast<SceneFileSpinAnimator*>(*copy->getAnimators().begin());
    EXPECT_FLOAT_EQ(2.5f, loadedSpin->Speed);
    // One reference, the node's, must remain. The count goes from 1 at new to 2 in addAnimator,
    // and back to 1 when the loader drops what the factory returned.
    EXPECT_EQ(1, loadedSpin->getReferenceCount());
    loaded->drop();

    // Without the factory the type is unknown: skipped without a message.
    CapturingLogger log;
    // A manager made from the fixture's manager does not inherit the animator factory registered
    // there, so "spin" is unknown to it.
    CSceneManager* plain = freshManager();
    ASSERT_TRUE(loadText(plain, text));
    ASSERT_NE(nullptr, plain->getSceneNodeFromName("spinner"));
    EXPECT_TRUE(plain->getSceneNodeFromName("spinner")->getAnimators().empty());
    EXPECT_TRUE(log.lines().empty());
    plain->drop();
    factory->drop();
}

TEST_F(SceneFileTest, UserDataIsSavedAndHandedBackAfterEachNode)
{
    ISceneNode* group = Manager->addEmptySceneNode();
    group->setName("tagged");
    Manager->addEmptySceneNode(group)->setName("plain");

    SceneFileUserData saver(FileSystem);
    const std::string path = Dir.file("user.xml");
    ASSERT_TRUE(Manager->saveScene(path.c_str(), &saver));
    const std::string text = testsupport::readFile(path);

    CSceneManager* loaded = freshManager();
    SceneFileUserData loader(FileSystem);
    ASSERT_TRUE(loaded->loadScene(path.c_str(), &loader));
    // The user data of "tagged" arrives before its child is read, while a node's loaded event
    // follows its whole subtree. Hence "plain" comes before "tagged", and the unnamed root comes
    // last. "plain" has no data event because the saver returned null for it.
    const std::vector<std::string> expected = {"data tagged garage", "loaded plain", "loaded tagged", "loaded "};
    EXPECT_EQ(expected, loader.Events);
    loaded->drop();

    // Without a serializer the user data is read and let go.
    CSceneManager* bare = freshManager();
    EXPECT_TRUE(bare->loadScene(path.c_str()));
    EXPECT_NE(nullptr, bare->getSceneNodeFromName("plain"));
    bare->drop();
}

TEST_F(SceneFileTest, LoadingAddsToTheSceneAndTheRootsSettingsResetItsFrame)
{
    Manager->addEmptySceneNode()->setName("existing");
    ISceneNode* root = Manager->getRootSceneNode();
    // Six settings of the root are moved off their defaults. The document below mentions none of
    // them, so their return to the defaults comes from loading the scene's attributes, not from
    // values in the file.
    root->setPosition(core::vector3df(1, 2, 3));
    root->setScale(core::vector3df(4, 4, 4));
    root->setVisible(false);
    root->setIsDebugObject(true);
    root->setDebugDataVisible(1);
    root->setAutomaticCulling(EAC_OFF);

    const std::string text = "<duz_scene><attributes>"
                             "<string name=\"Name\" value=\"harbour\"/><int name=\"Id\" value=\"7\"/>"
                             "<colorf name=\"AmbientLight\" value=\"0.5, 0.25, 0.125, 1\"/>"
                             "</attributes></duz_scene>";
    ASSERT_TRUE(loadText(Manager, text));
    EXPECT_STREQ("harbour", root->getName());
    EXPECT_EQ(7, root->getID());
    EXPECT_FLOAT_EQ(0.5f, Manager->getAmbientLight().r);
    EXPECT_FLOAT_EQ(0.25f, Manager->getAmbientLight().g);
    EXPECT_EQ(core::vector3df(0, 0, 0), root->getPosition());
    EXPECT_EQ(core::vector3df(1, 1, 1), root->getScale());
    EXPECT_TRUE(root->isVisible());
    EXPECT_FALSE(root->isDebugObject());
    EXPECT_EQ(0, root->isDebugDataVisible());
    EXPECT_EQ(EAC_BOX, root->getAutomaticCulling());
    // Loading does not clear the scene: the node added beforehand is still there.
    EXPECT_NE(nullptr, Manager->getSceneNodeFromName("existing"));

    // What the manager writes of itself.
    io::IAttributes* own = FileSystem->createEmptyAttributes();
    Manager->serializeAttributes(own);
    // Three entries in a fixed order, with no position, scale or visibility among them. The root's
    // frame is thus not part of what the manager saves.
    ASSERT_EQ(3u, own->getAttributeCount());
    EXPECT_STREQ("Name", own->getAttributeName(0));
    EXPECT_STREQ("Id", own->getAttributeName(1));
    EXPECT_STREQ("AmbientLight", own->getAttributeName(2));
    own->drop();
}

TEST_F(SceneFileTest, FailuresAreReportedAndLogged)
{
    CapturingLogger log;
    EXPECT_FALSE(Manager->loadScene(Dir.file("missing.xml").c_str()));
    EXPECT_TRUE(log.contains("Unable to open scene file", ELL_ERROR));
    // The cast selects the overload that takes a file. The null write file further down is cast
    // for the same reason.
    EXPECT_FALSE(Manager->loadScene(static_cast<io::IReadFile*>(nullptr)));

    // An XML file without a scene element loaded nothing: not a success.
    log.clear();
    // The log was cleared just before, so the error found next belongs to this load. The cube
    // inside the foreign root element must not be created either.
    EXPECT_FALSE(loadText(Manager, "<?xml version=\"1.0\"?><city><node type=\"cube\"/></city>"));
    EXPECT_TRUE(log.contains("duz_scene", ELL_ERROR));
    EXPECT_TRUE(Manager->getChildren().empty());
    EXPECT_FALSE(loadText(Manager, ""));

    // Saving into a folder that is not there, or onto a full disk.
    EXPECT_FALSE(Manager->saveScene(Dir.file("no/such/folder/scene.xml").c_str()));
    EXPECT_FALSE(Manager->saveScene(static_cast<io::IWriteFile*>(nullptr)));
    Manager->addCubeSceneNode();
    testsupport::MemoryWriteFile* full = new testsupport::MemoryWriteFile();
    // The write runs out of room partway through the document, and saveScene has to pass that
    // failure on in its result.
    full->limitTo(200);
    EXPECT_FALSE(Manager->saveScene(full));
    full->drop();

    // Without a file system there is neither reader nor writer.
    CSceneManager* bare = new CSceneManager(Driver, nullptr, nullptr);
    testsupport::MemoryWriteFile* file = new testsupport::MemoryWriteFile();
    // The file is supplied ready-made, so the failure cannot come from opening one.
    EXPECT_FALSE(bare->saveScene(file));
    EXPECT_FALSE(bare->saveScene("scene.xml"));
    EXPECT_FALSE(bare->loadScene("scene.xml"));
    file->drop();
    bare->drop();
}

TEST_F(SceneFileTest, NestingDeeperThanTheLimitIsSkippedWithALogLine)
{
    // Far deeper than the reader's limit: the deep part is skipped without
    // recursing into it, and the nodes after it still load.
    const int depth = 5000;
    // Each node's ID equals its nesting depth, from 1 for the outermost to 5000, so looking up an
    // ID tells how deep the loader went.
    std::string text = "<duz_scene>";
    for (int i = 0; i < depth; ++i)
        text += "<node type=\"empty\"><attributes><int name=\"Id\" value=\"" + std::to_string(i + 1) +
                "\"/></attributes>";
    for (int i = 0; i < depth; ++i)
        text += "</node>";
    text += "<node type=\"empty\"><attributes><string name=\"Name\" value=\"after\"/></attributes></node>";
    text += "</duz_scene>";

    CapturingLogger log;
    EXPECT_TRUE(loadText(Manager, text));
    // One line covers the whole skipped part, although 5000 - 255 = 4745 nodes are left out.
    EXPECT_EQ(1u, log.count("nests nodes too deeply"));
    // The root element is the first level: 255 nested nodes are made.
    EXPECT_NE(nullptr, Manager->getSceneNodeFromId(255));
    // Counting the root element as level 1, the node with ID 255 is on level 256, the last one
    // accepted. ID 256 would be on level 257.
    EXPECT_EQ(nullptr, Manager->getSceneNodeFromId(256));
    ISceneNode* after = Manager->getSceneNodeFromName("after");
    ASSERT_NE(nullptr, after);
    // Being a child of the manager shows that the skipped end tags were matched correctly and
    // reading returned to the top level.
    EXPECT_EQ(Manager, after->getParent());
}
