// The COLLADA mesh node (per-buffer registration and drawing, culling,
// visibility, process buffers, read-only materials), the root node (lazy
// animation, its world box, its lists) and ".bcol" loading through the
// scene manager.
#include "ColladaBuildFixture.h"

#include "collada/CColladaMesh.h"
#include "collada/CColladaMeshSceneNode.h"
#include "collada/CMaterial.h"
#include "collada/CResFile.h"
#include "collada/CRootSceneNode.h"
#include "collada/SCollada.h"
#include "io/IAttributes.h"
#include "scene/CEmptySceneNode.h"
#include "io/IFileSystem.h"
#include "scene/ICameraSceneNode.h"
#include "scene/ISceneManager.h"
#include "scene/ISceneNodeAnimator.h"
#include "support/CapturingLogger.h"
#include "support/TestMeshBuffer.h"
#include "video/IMaterialRenderer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>

using namespace duz;
using namespace duz::collada;
using testsupport::BcolDocument;
using testsupport::BcolGeometryDesc;
using testsupport::BcolInstanceDesc;
using testsupport::BcolMaterialDesc;
using testsupport::BcolNodeDesc;

namespace
{

// Stands in for a real renderer. Its one variable answer, isTransparent, is what sends a buffer to
// the solid or the transparent pass.
class MeshNodeTestRenderer : public video::IMaterialRenderer
{
public:
    explicit MeshNodeTestRenderer(bool transparent) : Transparent(transparent) {}
    bool isTransparent() const override { return Transparent; }
    u32 getVertexAttributeMask() const override { return 0; }

private:
    bool Transparent;
};

// A mesh of test buffers that answers a chosen prepare result and counts
// what the node asks of it.
class MeshNodeTestMesh : public scene::IColladaMesh
{
public:
    MeshNodeTestMesh(const CColladaDatabase& db, std::vector<u32> types) : IColladaMesh(db)
    {
        // One triangle is made per requested type. BufferMaterials grows in step with Buffers, so
        // index i means the same buffer in both.
        for (u32 t : types)
        {
            auto* b = new testsupport::TestMeshBuffer({video::S3DVertex(), video::S3DVertex(), video::S3DVertex()},
                                                     {0, 1, 2});
            b->Material.setMaterialType(t);
            Buffers.push_back(b);
            BufferMaterials.push_back(SMaterial());
        }
    }
    ~MeshNodeTestMesh() override
    {
        // Releases the reference taken by new in the constructor. The mesh is the owner, and the
        // pointers tests read from Buffers are valid only while the mesh lives.
        for (auto* b : Buffers)
            b->drop();
    }
    E_TYPE getType() const override { return ET_STATIC; }
    u32 getMeshBufferCount() const override { return static_cast<u32>(Buffers.size()); }
    scene::IMeshBuffer* getMeshBuffer(u32 i) const override { return i < Buffers.size() ? Buffers[i] : nullptr; }
    scene::IMeshBuffer* getMeshBuffer(const video::SMaterial&) const override { return nullptr; }
    const core::aabbox3d<f32>& getBoundingBox() const override
    {
        // Counted in a const method, hence the mutable counter. The culling test compares these
        // counts between two meshes to see extra box requests.
        ++BoxAsks;
        return Box;
    }
    void setBoundingBox(const core::aabbox3d<f32>& box) override { Box = box; }
    void setMaterialFlag(video::E_MATERIAL_FLAG, bool) override {}
    void onAnimate(u32) override { ++Animated; }
    // Logs the call as "step:index" and returns the answer chosen for that step. Registration is
    // step 0, so "0:0" means that buffer 0 was prepared for registration.
    u32 onPrepareBufferForRendering(E_PREPARE_BUFFER_STEP step, video::IVideoDriver*, u32 i) override
    {
        Prepared.push_back(std::to_string(step) + ":" + std::to_string(i));
        return step == EPBS_REGISTRATION ? RegistrationAnswer : RenderingAnswer;
    }
    // Notes the index alone. Nothing is freed, since the test buffers keep their own vertex
    // storage.
    void releaseProcessBuffer(video::IVideoDriver*, u32 i) override { Released.push_back(i); }

    std::vector<testsupport::TestMeshBuffer*> Buffers;
    core::aabbox3d<f32> Box = core::aabbox3d<f32>(-1, -1, -1, 1, 1, 1);
    mutable int BoxAsks = 0;
    int Animated = 0;
    // With the default 16 a buffer is registered and drawn. A test sets 5 to have the node ask for
    // the bounding box and leave the buffer out.
    u32 RegistrationAnswer = 16;
    // With 16 nothing is handed back after drawing; with 4 | 1 the node is expected to call
    // releaseProcessBuffer once the buffer has been dealt with.
    u32 RenderingAnswer = 16;
    std::vector<std::string> Prepared;
    std::vector<u32> Released;
};

// Notes the pass and user data of every draw.
class MeshNodeJournal : public scene::CColladaMeshSceneNode
{
public:
    using CColladaMeshSceneNode::CColladaMeshSceneNode;
    void render(void* data) override
    {
        // The node registers a buffer with its index plus one as user data, so buffer 0 is noted
        // under key 1. The pass is read before the base class draws, while the scene manager is
        // still in it.
        Draws[static_cast<u32>(reinterpret_cast<std::uintptr_t>(data))] = SceneManager->getSceneNodeRenderPass();
        CColladaMeshSceneNode::render(data);
    }
    // Keyed by user data, so drawing the same buffer in a later frame replaces its entry. The size
    // gives the number of different buffers drawn, not the number of draws.
    std::map<u32, scene::E_SCENE_NODE_RENDER_PASS> Draws;
};

// Moves nothing and just notes the times it is called with, so a test can tell both whether and
// when its node was animated.
class CountingAnimator : public scene::ISceneNodeAnimator
{
public:
    void animateNode(scene::ISceneNode*, u32 timeMs) override { Times.push_back(timeMs); }
    scene::ISceneNodeAnimator* createClone() override { return nullptr; }
    std::vector<u32> Times;
};

class ColladaMeshNodeFixture : public colladatest::ColladaBuildFixture
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first, since the device and driver used below belong to it.
        ColladaBuildFixture::SetUp();
        Smgr = Device->getSceneManager();
        ASSERT_NE(nullptr, Smgr);
        // Renderers by material type: the transparent built-in types.
        for (u32 t = Driver->getMaterialRendererCount(); t < 24; ++t)
        {
            // The driver numbers renderers in the order they are added, so the loop starts at the
            // present count to make t both the index and the material type. Starting elsewhere
            // would attach the transparent answers to the wrong types.
            auto* r = new MeshNodeTestRenderer(t == video::EMT_TRANSPARENT_ADD_COLOR ||
                                               t == video::EMT_TRANSPARENT_ALPHA_CHANNEL ||
                                               t == video::EMT_TRANSPARENT_REFLECTION_2_LAYER);
            Driver->addMaterialRenderer(r);
            // The driver keeps its own reference, so the one from new is given up here.
            r->drop();
        }
        // An empty document gives Db a valid file, which the test meshes take in their
        // constructor.
        load(BcolDocument());
    }
    // A journalling node over a test mesh, under the scene's root.
    MeshNodeJournal* addNode(MeshNodeTestMesh* mesh, const core::vector3df& at = core::vector3df(0, 0, 50))
    {
        auto* node = new MeshNodeJournal(mesh, nullptr, SNode(), -1, at, core::quaternion(0, 0, 0, 1),
                                         core::vector3df(1, 1, 1));
        // The node now holds the mesh. Tests go on using their mesh pointer, which stays good for
        // as long as the node is in the scene.
        mesh->drop();
        node->prepareMaterial();
        Smgr->getRootSceneNode()->addChild(node);
        // From here the scene's root is the owner. The returned pointer is borrowed and must not
        // be dropped, and it ends with removeAll.
        node->drop();
        return node;
    }
    // Draws one frame without calling OnAnimate, so a test decides itself which times the
    // animators see. Absolute positions are refreshed first, because nodes added or moved since
    // the last frame must be culled and drawn at their present place.
    void frame()
    {
        Smgr->getRootSceneNode()->updateAbsolutePosition(true);
        Smgr->drawAll();
    }

    scene::ISceneManager* Smgr = nullptr;
};

} // namespace

TEST_F(ColladaMeshNodeFixture, eachBufferRegistersInItsPassWithItsIndex)
{
    // The transparent buffer sits between two solid ones, so a pass chosen once for the whole node
    // would show up in the map below.
    auto* mesh = new MeshNodeTestMesh(Db, {video::EMT_SOLID, video::EMT_TRANSPARENT_ADD_COLOR, video::EMT_SOLID});
    MeshNodeJournal* node = addNode(mesh);
    EXPECT_EQ(scene::makeSceneNodeTypeCode('d', 'a', 'e', 'm'), static_cast<u32>(node->getType()));
    frame();
    // Keys 1, 2 and 3 are buffers 0, 1 and 2; key 0 would mean a draw without a buffer index.
    EXPECT_EQ((std::map<u32, scene::E_SCENE_NODE_RENDER_PASS>{
                  {1, scene::ESNRP_SOLID}, {2, scene::ESNRP_TRANSPARENT}, {3, scene::ESNRP_SOLID}}),
              node->Draws);
    for (auto* b : mesh->Buffers)
        EXPECT_TRUE(b->IsVisible);
    // One prepare per buffer at registration and one at drawing.
    EXPECT_EQ(6u, mesh->Prepared.size());
    EXPECT_EQ(3u, Driver->draws().size() / 2) << "a material and a draw per buffer";
}

TEST_F(ColladaMeshNodeFixture, culledHiddenAndPreparedBuffers)
{
    // The camera stands at the origin and looks along +z. The default node position, z 50, is in
    // view, while z -500 is behind it.
    Smgr->addCameraSceneNode(nullptr, core::vector3df(0, 0, 0), core::vector3df(0, 0, 100));
    auto* behind = new MeshNodeTestMesh(Db, {0, 0});
    MeshNodeJournal* culled = addNode(behind, core::vector3df(0, 0, -500));
    // Raised beforehand, so finding them lowered after the frame proves that culling cleared them
    // and that they were not simply at their default.
    for (auto* b : behind->Buffers)
        b->IsVisible = true;
    auto* hiddenMesh = new MeshNodeTestMesh(Db, {0});
    MeshNodeJournal* hidden = addNode(hiddenMesh);
    hidden->setVisible(false);
    auto* boxOnly = new MeshNodeTestMesh(Db, {0, 0});
    boxOnly->RegistrationAnswer = 5;
    MeshNodeJournal* asked = addNode(boxOnly);
    // The control for the box count. It has the same two buffers and position as boxOnly but keeps
    // the default answer, so the difference in requests comes from answer 5 alone.
    auto* plain = new MeshNodeTestMesh(Db, {0, 0});
    addNode(plain);
    frame();
    EXPECT_TRUE(culled->Draws.empty());
    for (auto* b : behind->Buffers)
        EXPECT_FALSE(b->IsVisible) << "a culled node clears every buffer's flag";
    // Culling is decided before the buffers are looked at, so not even the registration step may
    // have been logged.
    EXPECT_TRUE(behind->Prepared.empty());
    EXPECT_TRUE(hidden->Draws.empty());
    EXPECT_TRUE(hiddenMesh->Prepared.empty());
    EXPECT_TRUE(asked->Draws.empty()) << "answer 5: not registered";
    EXPECT_EQ(plain->BoxAsks + 2, boxOnly->BoxAsks) << "one box request per buffer answered 5";

    // Sends one walk through the whole scene, which reaches the hidden node and the visible ones
    // alike; only the former may leave its mesh untouched.
    Smgr->getRootSceneNode()->OnAnimate(10);
    EXPECT_EQ(0, hiddenMesh->Animated) << "an invisible node does not animate its mesh";
    EXPECT_EQ(1, boxOnly->Animated);
}

TEST_F(ColladaMeshNodeFixture, processBuffersAreGivenBackUnlessHeld)
{
    auto* mesh = new MeshNodeTestMesh(Db, {0});
    // This answer to the rendering step says that the buffer was lent storage, which the node must
    // give back after drawing.
    mesh->RenderingAnswer = 4 | 1;
    MeshNodeJournal* node = addNode(mesh);
    frame();
    EXPECT_EQ((std::vector<u32>{0}), mesh->Released);
    // While the flag is set the storage belongs to whoever holds it. Registration still prepares,
    // which is the single "0:0" entry, but render must neither borrow nor release.
    mesh->ProcessBuffersHeld = true;
    mesh->Prepared.clear();
    frame();
    EXPECT_EQ((std::vector<std::string>{"0:0"}), mesh->Prepared) << "render neither prepares";
    EXPECT_EQ(1u, mesh->Released.size()) << "nor releases";
    // Draws must have exactly one entry: the same buffer was drawn in both frames, and a repeated
    // key does not add to the map.
    EXPECT_EQ(2u, node->Draws.size() + 1);

    // A computed mesh that got no storage has no positions: nothing drawn.
    mesh->ProcessBuffersHeld = false;
    // Empty component arrays with a count of 3 mimic a buffer whose vertices were never computed.
    mesh->Buffers[0]->setComponents(video::S3DVertexComponentArrays(), 3);
    // Forgets the draws of the earlier frames, so the loop below judges this frame alone.
    Driver->clearDraws();
    frame();
    for (const auto& d : Driver->draws())
        EXPECT_NE("drawMeshBuffer", d.call);
    // One release from the first frame and one from this frame. Skipping the draw must not skip
    // the release, or the storage would stay lent out.
    EXPECT_EQ(2u, mesh->Released.size()) << "the lent storage still goes back";
}

TEST_F(ColladaMeshNodeFixture, materialsSharedReadOnlyAndFallingBack)
{
    BcolGeometryDesc g;
    g.id = "geo";
    g.sources.push_back({6, 9, testsupport::bcolFloatBytes({0, 0, 0, 1, 0, 0, 0, 1, 0})});
    testsupport::BcolMeshBufferDesc b;
    b.indices = {0, 1, 2};
    b.maxIndex = 2;
    // Three equal buffers, but the instances below bind two materials, which leaves buffer 2
    // without one.
    g.buffers = {b, b, b};
    BcolMaterialDesc add;
    add.id = "add";
    // Without an effect, the additive flag alone decides the material type, and that type differs
    // from the plain solid one of the buffers.
    add.effect = -1;
    add.additive = 1;
    BcolNodeDesc n1;
    n1.id = "n1";
    n1.instances = {BcolInstanceDesc{3, "#geo", "", {{"", "", 0}, {"", "", 0}}, 0, {}}};
    // A second node with the same instance asks for the same material again, which is what makes
    // the count of one in the root meaningful.
    BcolNodeDesc n2 = n1;
    n2.id = "n2";
    BcolDocument doc;
    doc.geometries = {g};
    doc.materials = {add};
    doc.visualScenes.push_back({"vs", "Visual", {n1, n2}});
    doc.scene = {{6, "#vs"}};
    load(doc);
    scene::ISceneNode* scene = Db.constructScene();
    ASSERT_NE(nullptr, scene);
    auto* root = dynamic_cast<CRootSceneNode*>(scene);
    EXPECT_EQ(1u, root->Materials.size()) << "one runtime material per id and root";
    // Both mesh nodes carry the geometry's id, as there are two instances of it. One of them is
    // enough for the checks that follow.
    auto* node = dynamic_cast<scene::CColladaMeshSceneNode*>(scene->getSceneNodeFromUID("geo"));
    ASSERT_NE(nullptr, node);
    EXPECT_STREQ("geo", node->getUID()) << "without record the geometry's id";
    EXPECT_EQ(3u, node->getMaterialCount());
    EXPECT_EQ(static_cast<u32>(video::EMT_TRANSPARENT_ADD_COLOR), node->getMaterial(0).getMaterialType());
    scene::IMeshBuffer* third = node->getMeshBuffer(2);
    // Compared by address: the node must hand out the buffer's material itself, not an equal copy.
    EXPECT_EQ(&third->getMaterial(), &node->getMaterial(2)) << "an unbound buffer draws with its own material";

    Smgr->getRootSceneNode()->addChild(scene);
    frame();
    Driver->clearDraws();
    node->setReadOnlyMaterials(false);
    EXPECT_FALSE(node->isReadOnlyMaterials());
    // The tree has a fixed depth here: root, visual scene, the nodes n1 and n2, then their mesh
    // nodes. The static_cast below relies on the children at that last level being mesh nodes.
    scene::ISceneNode* group = *scene->getChildren().begin();
    for (scene::ISceneNode* holder : group->getChildren())
        for (scene::ISceneNode* child : holder->getChildren())
        {
            auto* meshNode = static_cast<scene::CColladaMeshSceneNode*>(child);
            meshNode->setReadOnlyMaterials(true);
            // Tells the node that its materials have changed after the switch, before the next
            // frame registers its buffers again.
            meshNode->notifyMaterialChanged();
        }
    frame();
    for (const auto& d : Driver->draws())
    {
        if (d.call != "setMaterial")
            continue;
        EXPECT_EQ(static_cast<u32>(video::EMT_SOLID), d.material.getMaterialType()) << "the buffers' own";
    }
    EXPECT_EQ(static_cast<u32>(video::EMT_TRANSPARENT_ADD_COLOR), node->getMaterial(0).getMaterialType())
        << "getMaterial still answers the node's";
    // Gives up the reference from constructScene; the scene is still held by its parent until
    // removeAll. Both must go before the file count is read, since the nodes hold handles to the
    // file.
    scene->drop();
    Smgr->getRootSceneNode()->removeAll();
    // A count above 1 would mean that some node, mesh or material outlived the scene with a
    // database handle of its own.
    EXPECT_EQ(1u, Manager->getFileCount()) << "only the fixture's handle keeps the file";
}

TEST_F(ColladaMeshNodeFixture, materialsOfAnotherFileAreBuiltWithThatFile)
{
    BcolDocument other;
    other.materials.resize(1);
    other.materials[0].id = "far";
    other.materials[0].effect = -1;
    other.materials[0].additive = 1;
    // Stored under the path the instance names below, so the material lookup has to open a second
    // file to find "far".
    put("lib/mats.bcol", other);
    BcolGeometryDesc g;
    g.id = "geo";
    g.sources.push_back({6, 9, testsupport::bcolFloatBytes({0, 0, 0, 1, 0, 0, 0, 1, 0})});
    testsupport::BcolMeshBufferDesc b;
    b.indices = {0, 1, 2};
    b.maxIndex = 2;
    g.buffers = {b, b};
    BcolNodeDesc n;
    n.id = "n";
    // The first binding leads to the file just written, the second to one that was never written.
    // The failure must stay confined to its own buffer.
    n.instances = {BcolInstanceDesc{3, "#geo", "", {{"lib/mats.bcol", "#far", 0}, {"lib/none.bcol", "#x", 0}}, 0, {}}};
    BcolDocument doc;
    doc.geometries = {g};
    doc.visualScenes.push_back({"vs", "Visual", {n}});
    doc.scene = {{6, "#vs"}};
    load(doc);
    scene::ISceneNode* scene = Db.constructScene();
    ASSERT_NE(nullptr, scene);
    auto* node = dynamic_cast<scene::CColladaMeshSceneNode*>(scene->getSceneNodeFromUID("geo"));
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(static_cast<u32>(video::EMT_TRANSPARENT_ADD_COLOR), node->getMaterial(0).getMaterialType())
        << "built from the other file's record";
    // Again an identity check: the fallback is the buffer's own material object.
    EXPECT_EQ(&node->getMeshBuffer(1)->getMaterial(), &node->getMaterial(1)) << "a file that fails: the buffer's own";
    Smgr->getRootSceneNode()->addChild(scene);
    frame();
    EXPECT_EQ(2u, Driver->draws().size() / 2) << "both buffers drawn";
    Smgr->getRootSceneNode()->removeAll();
    scene->drop();
}

TEST_F(ColladaMeshNodeFixture, rootAnimatesLazilyInModeZero)
{
    BcolDocument doc;
    doc.visualScenes.push_back({"vs", "Visual", {}});
    doc.scene = {{6, "#vs"}};
    load(doc);
    scene::ISceneNode* scene = Db.constructScene();
    auto* root = dynamic_cast<CRootSceneNode*>(scene);
    ASSERT_NE(nullptr, root);
    EXPECT_EQ(1, root->AnimationMode);
    EXPECT_EQ(scene::makeSceneNodeTypeCode('d', 'a', 'e', 'r'), static_cast<u32>(root->getType()));
    // The visual scene's node. The animator goes here and not on the root, so its times show
    // whether the walk went on into the root's children.
    scene::ISceneNode* group = *root->getChildren().begin();
    auto* animator = new CountingAnimator();
    group->addAnimator(animator);
    // The node keeps the animator alive. The pointer is still read below, so removeAll has to come
    // after the last check of Times.
    animator->drop();
    Smgr->addCameraSceneNode(nullptr, core::vector3df(0, 0, 0), core::vector3df(0, 0, 100));
    Smgr->getRootSceneNode()->addChild(root);
    // The visual scene is empty, so the box used for culling the root is set by hand: two units
    // wide around the root's position.
    root->BoundingBox = core::aabbox3d<f32>(-1, -1, -1, 1, 1, 1);

    // Mode 1: animated every frame, even behind the camera.
    root->setPosition(core::vector3df(0, 0, -500));
    root->OnAnimate(5);
    EXPECT_EQ((std::vector<u32>{5}), animator->Times);

    root->AnimationMode = 0;
    // In mode 0 this notes the time and places the root. Animating waits until the root is
    // registered for drawing, so 7 is never seen if the root is culled first.
    root->OnAnimate(7);
    EXPECT_EQ(1u, animator->Times.size()) << "mode 0 does not animate in OnAnimate";
    EXPECT_EQ(core::vector3df(0, 0, -500), root->getAbsolutePosition()) << "but places the root";
    frame();
    EXPECT_EQ(1u, animator->Times.size()) << "culled: the animators are left alone";
    // At z 50 the root is back in front of the camera. The later OnAnimate replaces the noted 7
    // with 9, so 9 is the time the animator must get.
    root->setPosition(core::vector3df(0, 0, 50));
    root->OnAnimate(9);
    frame();
    EXPECT_EQ((std::vector<u32>{5, 9}), animator->Times) << "in view: animated at the recorded time";
    Smgr->getRootSceneNode()->removeAll();
    scene->drop();
}

// A hidden root is passed over by the scene's walk; shown again, it is
// animated (mode 1) or registered (mode 0) at the time of the next walk.
TEST_F(ColladaMeshNodeFixture, aHiddenRootWaitsAndTakesTheTimeOfTheWalkAfterItIsShown)
{
    BcolDocument doc;
    doc.visualScenes.push_back({"vs", "Visual", {}});
    doc.scene = {{6, "#vs"}};
    load(doc);
    scene::ISceneNode* scene = Db.constructScene();
    auto* root = dynamic_cast<CRootSceneNode*>(scene);
    ASSERT_NE(nullptr, root);
    scene::ISceneNode* group = *root->getChildren().begin();
    auto* animator = new CountingAnimator();
    group->addAnimator(animator);
    animator->drop();
    Smgr->addCameraSceneNode(nullptr, core::vector3df(0, 0, 0), core::vector3df(0, 0, 100));
    Smgr->getRootSceneNode()->addChild(root);
    root->BoundingBox = core::aabbox3d<f32>(-1, -1, -1, 1, 1, 1);
    root->setPosition(core::vector3df(0, 0, 50));
    // The walks start from the scene's own root, since it is the parent that passes over a hidden
    // child. Calling OnAnimate on the COLLADA root directly would bypass that.
    scene::ISceneNode* top = Smgr->getRootSceneNode();

    top->OnAnimate(5);
    root->setVisible(false);
    // Two walks while hidden: neither time may reach the animator, nor be made up for once the
    // root is shown.
    top->OnAnimate(10);
    top->OnAnimate(20);
    EXPECT_EQ((std::vector<u32>{5}), animator->Times);
    root->setVisible(true);
    top->OnAnimate(30);
    EXPECT_EQ((std::vector<u32>{5, 30}), animator->Times);

    // The same in mode 0, switched over while nothing is pending. Walk 40 passes the hidden root
    // by, walk 50 notes its time, and the frame then animates at 50.
    root->AnimationMode = 0;
    root->setVisible(false);
    top->OnAnimate(40);
    root->setVisible(true);
    top->OnAnimate(50);
    frame();
    EXPECT_EQ((std::vector<u32>{5, 30, 50}), animator->Times);
    Smgr->getRootSceneNode()->removeAll();
    scene->drop();
}

TEST_F(ColladaMeshNodeFixture, rootWorldBoxIdentityAndLists)
{
    BcolDocument doc;
    const std::string path = put("world/scene.bcol", doc);
    Db = CColladaDatabase(path.c_str(), nullptr);
    // The factory makes a bare root: no scene is built beneath it, and its box is the default one
    // that starts at (-1, -1, -1).
    auto* root = dynamic_cast<CRootSceneNode*>(CColladaDatabase::DefaultFactory.createScene(Db));
    ASSERT_NE(nullptr, root);
    EXPECT_EQ(core::vector3df(-1, -1, -1), root->BoundingBox.MinEdge);
    EXPECT_FALSE(root->SceneBuilt);
    root->BoundingBox = core::aabbox3d<f32>(0, 0, 0, 2, 1, 1);
    root->setPosition(core::vector3df(10, 0, 0));
    // The world box is worked out from the absolute transformation, which a new position does not
    // change until this call.
    root->updateAbsolutePosition(false);
    core::aabbox3d<f32> world = root->getWorldSceneBox();
    EXPECT_EQ(core::vector3df(10, 0, 0), world.MinEdge);
    EXPECT_EQ(core::vector3df(12, 1, 1), world.MaxEdge);
    root->setScale(core::vector3df(2, 2, 2));
    root->updateAbsolutePosition(false);
    world = root->getWorldSceneBox();
    EXPECT_EQ(core::vector3df(10, 0, 0), world.MinEdge);
    // Scale comes before translation: the far edge (2, 1, 1) becomes (4, 2, 2) and then moves by
    // 10 in x to (14, 2, 2). The near edge is the local origin, so it stays at (10, 0, 0).
    EXPECT_EQ(core::vector3df(14, 2, 2), world.MaxEdge);

    // The root names itself by the absolute form of its file's path, both as its UID and in the
    // "Source" attribute, whatever form the path was opened with.
    const std::string absolute = Device->getFileSystem()->getAbsolutePath(path.c_str()).c_str();
    EXPECT_STREQ(absolute.c_str(), root->getUID());
    io::IAttributes* attributes = Device->getFileSystem()->createEmptyAttributes(nullptr);
    root->serializeAttributes(attributes);
    EXPECT_EQ(absolute, attributes->getAttributeAsString("Source").c_str());
    attributes->drop();

    // Shared materials are dropped once by the root; a node's own
    // reference keeps one alive.
    BcolDocument withMaterial;
    withMaterial.materials.resize(1);
    withMaterial.materials[0].id = "m";
    withMaterial.materials[0].effect = -1;
    load(withMaterial);
    CMaterial* material = Db.constructMaterial(0, nullptr);
    // addMaterial takes over the reference from constructMaterial, so the test must not drop that
    // one. The grab below adds a second, and the root's end brings the count from 2 back to 1.
    root->addMaterial(material);
    material->grab();
    root->drop();
    EXPECT_EQ(1, material->getReferenceCount());
    material->drop();

    // With an empty database handle there is no file to take a path from, so the UID is null.
    auto* bare = dynamic_cast<CRootSceneNode*>(CColladaDatabase::DefaultFactory.createScene(CColladaDatabase()));
    EXPECT_EQ(nullptr, bare->getUID());
    bare->drop();
}

TEST_F(ColladaMeshNodeFixture, rootListsHoldTheirEntries)
{
    auto* root = dynamic_cast<CRootSceneNode*>(CColladaDatabase::DefaultFactory.createScene(Db));
    auto* mesh = new MeshNodeTestMesh(Db, {0});
    // Unlike addMaterial, addMorph and addCamera take a reference of their own. The test therefore
    // drops its own for both, and a count of 1 each remains.
    root->addMorph(mesh);
    scene::ISceneNode* camera = new scene::CEmptySceneNode(-1);
    root->addCamera(camera);
    camera->drop();
    mesh->drop();
    // Both live on in the root's lists until the root goes.
    EXPECT_EQ(1, mesh->getReferenceCount());
    EXPECT_EQ(1, camera->getReferenceCount());
    EXPECT_EQ(mesh, *root->Morphs.begin());
    // Ends the last references, so mesh and camera must not be touched after this.
    root->drop();
}

TEST_F(ColladaMeshNodeFixture, bcolScenesLoadThroughTheSceneManager)
{
    BcolNodeDesc n;
    n.id = "n";
    BcolDocument doc;
    doc.visualScenes.push_back({"vs", "Visual", {n}});
    doc.scene = {{6, "#vs"}};
    // The extension is in capitals on purpose: the loader has to recognise it whatever its case.
    const std::string upper = put("SCENE.BCOL", doc);
    const std::string lower = put("other.bcol", doc);
    const std::string dae = Dir.write("text.dae", std::string("<COLLADA/>"));
    testsupport::CapturingLogger log;

    scene::ISceneNode* scene = Smgr->loadColladaScene(upper.c_str());
    ASSERT_NE(nullptr, scene);
    // loadColladaScene hands over a scene without a parent, and the caller owns it. getMesh,
    // further down, attaches its scene to the root instead.
    EXPECT_EQ(nullptr, scene->getParent());
    EXPECT_TRUE(scene->getAnimators().empty()) << "a file without animations gets no animator";
    EXPECT_TRUE(log.contains("Loaded mesh", ELL_INFORMATION));
    scene->drop();

    // The file exists but no loader takes it, which gives a different message from a file that
    // cannot be opened.
    EXPECT_EQ(nullptr, Smgr->loadColladaScene(dae.c_str()));
    EXPECT_TRUE(log.contains("Could not load mesh, file format seems to be unsupported", ELL_ERROR));
    log.clear();
    EXPECT_EQ(nullptr, Smgr->loadColladaScene("missing.bcol"));
    EXPECT_TRUE(log.contains("Could not load mesh, because file could not be opened.", ELL_ERROR));

    // getMesh attaches one more scene per call and returns no mesh.
    const size_t before = Smgr->getRootSceneNode()->getChildren().size();
    // Forgets the earlier messages, since the one expected next has to come from this getMesh
    // call.
    log.clear();
    // Null and the error are the normal outcome here even though the scene was loaded, because
    // there is no mesh to return. Success shows in the root's children.
    EXPECT_EQ(nullptr, Smgr->getMesh(lower.c_str()));
    EXPECT_TRUE(log.contains("Could not load mesh, file format seems to be unsupported", ELL_ERROR));
    EXPECT_EQ(nullptr, Smgr->getMesh(lower.c_str()));
    EXPECT_EQ(before + 2, Smgr->getRootSceneNode()->getChildren().size());
    EXPECT_TRUE((*Smgr->getRootSceneNode()->getChildren().getLast())->getAnimators().empty());
    // Empties the scene so that the one child counted below is the animated one.
    Smgr->getRootSceneNode()->removeAll();

    // A file with a clip comes through getMesh with its animator, which
    // moves the scene's node along the clip.
    BcolDocument animated = doc;
    testsupport::BcolAnimationDesc move;
    move.id = "move";
    move.target = "n";
    move.type = SChannel::CT_POSITION;
    // Two keys with three values each: (0, 0, 0) at time 0 and (10, 20, 30) at time 1000.
    move.times = {0, 1000};
    move.values = {0, 0, 0, 10, 20, 30};
    animated.animations.push_back(move);
    animated.clips = {{"all", 0, 1000}};
    const std::string moving = put("moving.bcol", animated);
    EXPECT_EQ(nullptr, Smgr->getMesh(moving.c_str()));
    ASSERT_EQ(1u, Smgr->getRootSceneNode()->getChildren().size());
    scene::ISceneNode* attached = *Smgr->getRootSceneNode()->getChildren().getLast();
    ASSERT_EQ(1u, attached->getAnimators().size());
    scene::ISceneNode* node = attached->getSceneNodeFromUID("n");
    ASSERT_NE(nullptr, node);
    // The first call fixes the start of the clip, so scene time 1000 is clip time 0. At 1500 the
    // clip stands at 500, halfway between the keys, which gives (5, 10, 15).
    attached->OnAnimate(1000);
    EXPECT_EQ(core::vector3df(0, 0, 0), node->getPosition()) << "the clip starts with the first frame";
    attached->OnAnimate(1500);
    EXPECT_EQ(core::vector3df(5, 10, 15), node->getPosition());
    Smgr->getRootSceneNode()->removeAll();
}
