// Node trees, scenes and the static entry points built by the database
// through a recording factory: order of calls and children, single-node
// mode, skipped records and instance codes, material bindings, completion
// of single nodes, and the files the entry points leave registered.
#include "ColladaBuildFixture.h"

#include "collada/CColladaMesh.h"
#include "collada/CLightSceneNode.h"
#include "collada/CResFile.h"
#include "collada/CRootSceneNode.h"
#include "collada/CSceneNode.h"
#include "collada/STriggeredEvent.h"
#include "support/CapturingLogger.h"
#include "support/RecordingColladaFactory.h"

#include <gtest/gtest.h>

using namespace duz;
using namespace duz::collada;
using testsupport::BcolDocument;
using testsupport::BcolGeometryDesc;
using testsupport::BcolInstanceDesc;
using testsupport::BcolMaterialDesc;
using testsupport::BcolNodeDesc;

namespace
{

// A one-triangle geometry with the given number of sub-meshes.
BcolGeometryDesc constructTriangle(const char* id, size_t buffers = 1)
{
    // The nine floats are three corners of three coordinates each, and maxIndex is the highest of
    // the indices 0, 1 and 2. Every sub-mesh is a copy of the same buffer, since the tests look at
    // how many there are and not at their shape.
    BcolGeometryDesc g;
    g.id = id;
    g.sources.push_back({6, 9, testsupport::bcolFloatBytes({0, 0, 0, 1, 0, 0, 0, 1, 0})});
    testsupport::BcolMeshBufferDesc b;
    b.indices = {0, 1, 2};
    b.maxIndex = 2;
    g.buffers.assign(buffers, b);
    g.box[0] = g.box[1] = g.box[2] = 0;
    return g;
}

// Instance code 3 refers to a geometry. The bindings are taken by value and moved into the record.
BcolInstanceDesc constructGeometryInstance(const char* url, std::vector<testsupport::BcolMaterialBindingDesc> bindings = {})
{
    return BcolInstanceDesc{3, url, "", std::move(bindings), 0, {}};
}

// Joins name and UID as "name:uid" for each child in order, so one comparison covers identity and
// order. Both strings must be non-null; a mesh node without a name gives ":g1".
std::vector<std::string> constructChildNames(scene::ISceneNode* node)
{
    std::vector<std::string> names;
    for (scene::ISceneNode* child : node->getChildren())
        names.push_back(std::string(child->getName()) + ":" + child->getUID());
    return names;
}

// A skinned mesh stand-in that remembers where it was attached.
class ConstructTestSkin : public scene::IColladaMesh
{
public:
    // It passes for a skinned mesh through getType() and has no buffers, so there is nothing to
    // draw or to bind materials to.
    explicit ConstructTestSkin(const CColladaDatabase& db) : IColladaMesh(db) {}
    E_TYPE getType() const override { return ET_SKINNED; }
    u32 getMeshBufferCount() const override { return 0; }
    scene::IMeshBuffer* getMeshBuffer(u32) const override { return nullptr; }
    scene::IMeshBuffer* getMeshBuffer(const video::SMaterial&) const override { return nullptr; }
    const core::aabbox3d<f32>& getBoundingBox() const override { return Box; }
    void setBoundingBox(const core::aabbox3d<f32>& box) override { Box = box; }
    void setMaterialFlag(video::E_MATERIAL_FLAG, bool) override {}
    void attach(scene::ISceneNode* root) override { AttachedTo.push_back(root); }

    // Plain pointers with no reference taken, meant for comparing addresses. One entry is added
    // per attach() call, so the size also shows a repeated attach.
    std::vector<scene::ISceneNode*> AttachedTo;
    core::aabbox3d<f32> Box;
};

class ConstructSkinFactory : public testsupport::RecordingColladaFactory
{
public:
    scene::IColladaMesh* createSkin(const Db& db, const SController& controller,
                                    const res::vector<res::String>* names, IRootSceneNode* root) override
    {
        // Recorded; the stand-in replaces the default skin.
        if (scene::IColladaMesh* made = RecordingColladaFactory::createSkin(db, controller, names, root))
            made->drop();
        // The single reference from new goes to the caller. Made is a borrowed view of it, valid
        // while the built scene holds the mesh.
        Made = new ConstructTestSkin(db);
        return Made;
    }
    ConstructTestSkin* Made = nullptr;
};

class ColladaConstructionFixture : public colladatest::ColladaBuildFixture
{
protected:
    // Given to a second database over the file that load() opened, since load() itself passes no
    // factory.
    testsupport::RecordingColladaFactory Factory;
};

} // namespace

TEST_F(ColladaConstructionFixture, nodeTreesKeepInstanceThenChildOrder)
{
    BcolNodeDesc child;
    child.id = "kid";
    child.name = "Kid";
    BcolNodeDesc top;
    top.id = "top";
    top.name = "Top";
    top.position[1] = 4;
    // Two geometries that exist, four instance codes expected to build nothing, and a geometry id
    // with no record. The skipped ones sit between and after valid entries, so they must not stop
    // the build.
    top.instances = {constructGeometryInstance("#g1"), constructGeometryInstance("#g2"),
                     BcolInstanceDesc{5, "#x", "", {}, 0, {}}, BcolInstanceDesc{7, "#x", "", {}, 0, {}},
                     BcolInstanceDesc{8, "#x", "", {}, 0, {}}, BcolInstanceDesc{6, "#vs", "", {}, 0, {}},
                     constructGeometryInstance("#missing")};
    top.children = {child};
    BcolDocument doc;
    doc.geometries = {constructTriangle("g1"), constructTriangle("g2")};
    doc.visualScenes.push_back({"vs", "Visual", {top}});
    doc.scene = {{6, "#nowhere"}, {6, "#vs"}, {4, "#vs"}};
    load(doc);
    // Shares the loaded file with Db; what differs is the factory, so its calls can be recorded.
    CColladaDatabase db(Db.getResFile(), &Factory);

    scene::ISceneNode* scene = db.constructScene();
    ASSERT_NE(nullptr, scene);
    EXPECT_EQ(scene::ESNT_COLLADA_ROOT, scene->getType());
    ASSERT_EQ(1u, scene->getChildren().size()) << "the missing visual scene adds nothing, type 4 is not a scene";
    scene::ISceneNode* group = *scene->getChildren().begin();
    EXPECT_STREQ("Visual", group->getName());
    ASSERT_EQ(1u, group->getChildren().size());
    scene::ISceneNode* node = *group->getChildren().begin();
    EXPECT_STREQ("Top", node->getName());
    EXPECT_EQ(core::vector3df(0, 4, 0), node->getPosition());
    EXPECT_EQ((std::vector<std::string>{":g1", ":g2", "Kid:kid"}), constructChildNames(node))
        << "two mesh nodes, then the child; codes 5-8 and a missing geometry build nothing";
    // Each geometry is created and wrapped in its mesh node before the next instance is looked at,
    // and the child comes after all instances. The first createNode entry is the visual scene's
    // group.
    EXPECT_EQ((std::vector<std::string>{"createScene -", "createNode -", "createNode top", "createGeometry g1",
                                        "createMeshNode g1", "createGeometry g2", "createMeshNode g2",
                                        "createNode kid"}),
              Factory.Calls);
    EXPECT_TRUE(dynamic_cast<IRootSceneNode*>(scene)->SceneBuilt);
    scene->drop();
}

TEST_F(ColladaConstructionFixture, singleModeMakesTheInstanceNodeTheNode)
{
    BcolNodeDesc lit;
    lit.id = "litnode";
    lit.name = "Lit";
    lit.position[0] = 9;
    // A single instance is what lets the light take the place of the node; the geometry-free
    // record otherwise would add an extra level.
    lit.instances = {BcolInstanceDesc{4, "#lamp", "", {}, 0, {}}};
    BcolNodeDesc kid;
    kid.id = "kid";
    lit.children = {kid};
    BcolNodeDesc nothing;
    nothing.id = "nothing";
    // The same shape with a light that does not exist. Its child must vanish with it, because
    // there is no node to hang it under.
    nothing.instances = {BcolInstanceDesc{4, "#nolamp", "", {}, 0, {}}};
    nothing.children = {kid};
    BcolDocument doc;
    doc.lights.push_back({"lamp", 1, {255, 255, 255, 255}, 1, {1, 0, 0}});
    doc.visualScenes.push_back({"vs", "Visual", {lit, nothing}});
    doc.scene = {{6, "#vs"}};
    load(doc);
    // The switch is static and so affects every database; the fixture sets it back to false in
    // TearDown(). It has to be on before constructScene() runs.
    CColladaDatabase::OptimizeSceneNodes = true;
    CColladaDatabase db(Db.getResFile(), &Factory);
    scene::ISceneNode* scene = db.constructScene();
    ASSERT_NE(nullptr, scene);
    scene::ISceneNode* group = *scene->getChildren().begin();
    ASSERT_EQ(1u, group->getChildren().size()) << "a lone instance that builds nothing gives no node";
    scene::ISceneNode* light = *group->getChildren().begin();
    EXPECT_EQ(scene::ESNT_LIGHT, light->getType());
    EXPECT_STREQ("Lit", light->getName());
    EXPECT_EQ(core::vector3df(9, 0, 0), light->getPosition());
    // The merged node mixes two records: name and position come from the node, while the UID is
    // the light's lamp and not litnode.
    EXPECT_STREQ("lamp", light->getUID());
    EXPECT_EQ(1u, light->getChildren().size()) << "the record's children hang under it";
    IRootSceneNode* root = dynamic_cast<IRootSceneNode*>(scene);
    ASSERT_EQ(1u, root->Lights.size());
    // The list and the tree must hold the same object, so merging may not leave a separate light
    // registered with the root.
    EXPECT_EQ(light, static_cast<scene::ISceneNode*>(*root->Lights.begin()));
    scene->drop();
}

TEST_F(ColladaConstructionFixture, bindingsFillBufferMaterialsUpToTheBufferCount)
{
    BcolDocument other;
    BcolMaterialDesc far;
    far.id = "far";
    far.effect = -1;
    other.materials = {far};
    put("mats/other.bcol", other);

    BcolNodeDesc node;
    node.id = "n";
    // Four bindings for two buffers. The number at the end of a binding is an offset from the
    // named material: m0 is at index 0, so an offset of 1 picks m1. The second binding reaches
    // into another file.
    node.instances = {constructGeometryInstance(
        "#g", {{"", "#m0", 1}, {"mats/other.bcol", "#far", 0}, {"", "#m0", 0}, {"", "#m0", 0}})};
    BcolDocument doc;
    doc.geometries = {constructTriangle("g", 2)};
    doc.materials.resize(2);
    doc.materials[0].id = "m0";
    doc.materials[1].id = "m1";
    doc.materials[0].effect = doc.materials[1].effect = -1;
    doc.visualScenes.push_back({"vs", "Visual", {node}});
    load(doc);
    // The instance record is read directly and handed over without a root, so the mesh can be
    // checked without building a node.
    const SInstanceGeometry inst = Db.getNode("n").getInstances()[0].getRecord<SInstanceGeometry>();
    scene::IColladaMesh* mesh = Db.constructGeometry(inst, nullptr);
    ASSERT_NE(nullptr, mesh);
    ASSERT_EQ(2u, mesh->BufferMaterials.size()) << "bindings past the buffers are ignored";
    EXPECT_STREQ("m1", mesh->BufferMaterials[0].getId());
    EXPECT_STREQ("far", mesh->BufferMaterials[1].getId());
    // The other file stays loaded while the mesh holds its record.
    EXPECT_EQ(2u, Manager->getFileCount());
    // Both files are still in use, this one through Db and the other through the mesh's material.
    // Unloading must not pull the record from under the mesh, which the next line reads again.
    Manager->unloadAll();
    EXPECT_STREQ("far", mesh->BufferMaterials[1].getId());
    mesh->drop();
    // Order matters for the count below: the mesh let go of the other file, and this releases the
    // fixture's handle on the main one.
    Db = CColladaDatabase();
    EXPECT_EQ(0u, Manager->getFileCount()) << "the last holder gone, AutoUnload takes both files";
}

TEST_F(ColladaConstructionFixture, geometryOfAnotherFileAndItsFailures)
{
    BcolDocument other;
    other.geometries = {constructTriangle("shared")};
    put("parts/other.bcol", other);
    BcolDocument doc;
    // An empty document is enough, since the geometry comes from the named file and Db just
    // provides the database to ask.
    load(doc);
    testsupport::CapturingLogger log;
    scene::IColladaMesh* mesh = Db.constructGeometry("parts/other.bcol", "shared", nullptr);
    ASSERT_NE(nullptr, mesh);
    EXPECT_STREQ("shared", mesh->getId());
    mesh->drop();
    // The file opens but the id is missing, which has its own message; a file that cannot be
    // opened is reported differently below. Both return null.
    EXPECT_EQ(nullptr, Db.constructGeometry("parts/other.bcol", "nope", nullptr));
    EXPECT_TRUE(log.contains("Geometry not found", ELL_ERROR));
    EXPECT_EQ(nullptr, Db.constructGeometry("parts/none.bcol", "shared", nullptr));
    EXPECT_TRUE(log.contains("File not found", ELL_ERROR));
}

TEST_F(ColladaConstructionFixture, singleNodesAreCompletedLikeScenes)
{
    BcolNodeDesc skinned;
    skinned.id = "skinned";
    skinned.instances = {BcolInstanceDesc{2, "#skin", "", {}, 0, {}}};
    BcolDocument doc;
    doc.visualScenes.push_back({"vs", "Visual", {skinned}});
    // The controller is written by hand: an array of one 12-byte element, with the number 0 at its
    // start and its id at offset 4. That id is what the instance's "#skin" refers to.
    doc.more = [](testsupport::BcolBuilder& b, size_t root) {
        const size_t controller = b.array(root + 84, 1, 12);
        b.putS32(controller, 0);
        b.putString(controller + 4, "skin");
    };
    load(doc);
    ConstructSkinFactory factory;
    CColladaDatabase db(Db.getResFile(), &factory);
    scene::ISceneNode* scene = db.constructNode("skinned");
    ASSERT_NE(nullptr, scene);
    ASSERT_NE(nullptr, factory.Made);
    ASSERT_EQ(1u, factory.Made->AttachedTo.size()) << "skins of a single node are attached too";
    // The skin is attached to the node that constructNode() returned, which is itself a root and
    // not the bare node with the id skinned.
    EXPECT_EQ(scene, factory.Made->AttachedTo[0]);
    CRootSceneNode* root = dynamic_cast<CRootSceneNode*>(scene);
    ASSERT_NE(nullptr, root);
    EXPECT_TRUE(root->SceneBuilt);
    EXPECT_EQ(1u, root->SkinnedMeshes.size());

    // Added after completion: attached at once.
    ConstructTestSkin* late = new ConstructTestSkin(Db);
    root->addSkinnedMesh(late);
    ASSERT_EQ(1u, late->AttachedTo.size());
    EXPECT_EQ(scene, late->AttachedTo[0]);
    late->drop();
    EXPECT_EQ(2u, root->SkinnedMeshes.size()) << "the root holds its own reference";
    // Releases the root's references to both skins, so neither late nor factory.Made may be used
    // after this.
    scene->drop();
    EXPECT_EQ(nullptr, db.constructNode("absent"));
}

TEST_F(ColladaConstructionFixture, staticEntryPointsLeaveTheFileRegistered)
{
    BcolNodeDesc n;
    n.id = "n";
    n.instances = {constructGeometryInstance("#g")};
    BcolDocument doc;
    doc.geometries = {constructTriangle("g")};
    doc.visualScenes.push_back({"vs", "Visual", {n}});
    doc.scene = {{6, "#vs"}};
    // Written with put() and not load(), so Db stays empty and the file counts below show what the
    // entry points and their objects hold.
    const std::string path = put("scene.bcol", doc);
    ASSERT_TRUE(Manager->AutoUnload);

    scene::ISceneNode* scene = CColladaDatabase::constructScene(path.c_str(), &Factory);
    ASSERT_NE(nullptr, scene);
    // The flag must come back as it was in both directions: true here, and false for the
    // constructNode() call further down.
    EXPECT_TRUE(Manager->AutoUnload) << "restored";
    EXPECT_EQ(1u, Manager->getFileCount());
    scene->drop();
    EXPECT_EQ(0u, Manager->getFileCount()) << "the built objects held the last handles";

    Manager->AutoUnload = false;
    scene = CColladaDatabase::constructNode(path.c_str(), "n", &Factory);
    ASSERT_NE(nullptr, scene);
    EXPECT_FALSE(Manager->AutoUnload);
    scene->drop();
    EXPECT_EQ(1u, Manager->getFileCount()) << "without AutoUnload the file stays";
    // Turned on again for the remaining calls and for the manager as later code finds it.
    Manager->AutoUnload = true;

    EXPECT_EQ(nullptr, CColladaDatabase::constructAnimator(path.c_str(), &Factory)) << "nothing animates";
    EXPECT_EQ(nullptr, CColladaDatabase::constructScene("absent.bcol", &Factory));
    // A database with no file behind it answers with null as well.
    EXPECT_EQ(nullptr, CColladaDatabase().constructScene());
}

TEST_F(ColladaConstructionFixture, echoCallbackLogsTheEventName)
{
    testsupport::CapturingLogger log;
    STriggeredEvent event;
    event.Name = "footstep";
    // Called directly with a null second argument, so the output depends on the event's name
    // alone.
    FxEchoNotHandledEvents(event, nullptr);
    EXPECT_TRUE(log.contains("Warning - Event not handled : See collada::CSceneNodeAnimator::setEventsCallback",
                             ELL_INFORMATION));
    EXPECT_TRUE(log.contains("footstep", ELL_INFORMATION));
}

TEST_F(ColladaConstructionFixture, oneBuildMakesAtMostTheNodeLimitAndSaysSoOnce)
{
    // A chain of six nodes under the scene's group node.
    BcolNodeDesc chain;
    chain.id = "n5";
    // Built from the inside out: each pass wraps the chain so far in a new parent, ending with n0
    // at the top and n5 at the bottom. The copy into children comes before chain is overwritten.
    for (int i = 4; i >= 0; --i)
    {
        BcolNodeDesc parent;
        parent.id = "n" + std::to_string(i);
        parent.children = {chain};
        chain = parent;
    }
    BcolDocument doc;
    doc.visualScenes.push_back({"vs", "Visual", {chain}});
    doc.scene = {{6, "#vs"}};
    load(doc);
    CColladaDatabase db(Db.getResFile(), &Factory);

    // The limit is static and shared by all databases, so it is put back at the end.
    const s32 saved = CColladaDatabase::MaxBuildNodes;
    struct Depth
    {
        static u32 of(scene::ISceneNode* node)
        {
            // Counts steps down through first children, 0 for a leaf. That covers the whole tree
            // here because no node has more than one child.
            return node->getChildren().empty() ? 0 : 1 + of(*node->getChildren().begin());
        }
    };
    // Pairs of limit and expected depth. A limit of 4 lets n0 to n3 through; with the group above
    // them that is 5 steps from the root. All six nodes give 7, and a larger limit adds nothing.
    for (const auto& row : std::vector<std::pair<s32, u32>>{{4, 5}, {5, 6}, {6, 7}, {100, 7}})
    {
        CColladaDatabase::MaxBuildNodes = row.first;
        // A fresh logger for each row, so messages from an earlier build are not counted again.
        testsupport::CapturingLogger log;
        scene::ISceneNode* scene = db.constructScene();
        ASSERT_NE(nullptr, scene);
        // Only the chain's six records count: root, then the visual scene's group.
        EXPECT_EQ(row.second, Depth::of(scene)) << "limit " << row.first;
        size_t said = 0;
        for (const auto& line : log.lines())
            said += line.text.find("too deep or too large") != std::string::npos;
        // Limits 4 and 5 cut the chain and must be reported once per build, however many records
        // are left out. A limit of 6 fits exactly and stays silent.
        EXPECT_EQ(row.first < 6 ? 1u : 0u, said) << "limit " << row.first;
        scene->drop();
    }
    CColladaDatabase::MaxBuildNodes = saved;
}
