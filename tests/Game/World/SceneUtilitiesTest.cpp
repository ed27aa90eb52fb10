// The in-game scene utilities: user properties, the subtree setters, pivot
// stripping, the mesh search, flattening, and external references replaced
// by the scenes they name (with and without level-of-detail groups).
#include "SceneUtilityFixture.h"

#include "World/CollisionBodyDef.h"
#include "World/CustomBillboardSceneNode.h"

#include "scene/CEmptySceneNode.h"
#include "support/FakeTexture.h"

#include <cstring>

using namespace scenetest;
using namespace duz;
using namespace duz::scene;
using testsupport::BcolDocument;
using testsupport::BcolNodeDesc;

namespace
{

// Hands ownership of a fresh node to the tree. addChild must come before drop: drop gives back the
// reference made by new, so the parent's reference alone keeps the node alive. The returned
// pointer is borrowed and is good only while the node stays in a tree.
ISceneNode* utilAdd(ISceneNode* parent, ISceneNode* child)
{
    parent->addChild(child);
    child->drop();
    return child;
}

// Returns the concrete type so that tests can read Materials and Notified directly. The node is
// owned by its parent, as with utilAdd.
MaterialNode* utilMesh(ISceneNode* parent, const char* name, u32 materials = 1)
{
    return static_cast<MaterialNode*>(utilAdd(parent, new MaterialNode(name, ESNT_COLLADA_MESH, materials, name)));
}

// Passes no material count, so a group stands for a node that the material setters walk through
// without finding anything to change.
ISceneNode* utilGroup(ISceneNode* parent, const char* name)
{
    return utilAdd(parent, new MaterialNode(name, ESNT_COLLADA_NODE));
}

} // namespace

TEST(SceneProperties, getPropertyReadsKeyValueEntries)
{
    // Each row is one call. A key also matches an entry that merely starts with it, so "lod" reads
    // 30 from "lodmax=30". A semicolon or a line break ends a value, and an entry without an
    // equals sign counts as not found, even when its name matches.
    const struct
    {
        const char* text;
        const char* key;
        // Buffer size passed to the call, terminator included: with 4, "123456" is cut to "123". A
        // size of 1 still succeeds with an empty string, while 0 has no room for the terminator
        // and reports not found.
        std::size_t capacity;
        bool found;
        // Null in the rows that expect no match, where it is not compared.
        const char* value;
    } cases[] = {
        {"lodmax=30;billboard=1", "billboard", 256, true, "1"},
        {"lodmax=30;billboard=1", "lod", 256, true, "30"},
        {"lodmax=30;billboard=1", "lodmax", 256, true, "30"},
        {"lod=12", "lod", 256, true, "12"},
        {"billboard=1\nlod=5", "billboard", 256, true, "1"},
        {"billboard=1\r\nlod=5", "lod", 256, true, "5"},
        {"lod=", "lod", 256, true, ""},
        {"lodmax=30;billboard=1", "kind", 256, false, nullptr},
        {"billboard;lod=3", "billboard", 256, false, nullptr},
        {"billboard", "billboard", 256, false, nullptr},
        {"lod=123456", "lod", 4, true, "123"},
        {"lod=7", "lod", 1, true, ""},
        {"lod=7", "lod", 0, false, nullptr},
        {nullptr, "lod", 256, false, nullptr},
    };
    for (const auto& c : cases)
    {
        char out[256];
        // A known filler makes untouched bytes recognisable in the overrun check below. It also
        // leaves the buffer unterminated until getProperty writes to it.
        std::memset(out, 'x', sizeof(out));
        const bool found = ZA3DAdavi::getProperty(c.text, c.key, out, c.capacity);
        // Building a std::string from a null pointer is undefined, so the null row needs a
        // printable substitute.
        const std::string what = std::string(c.text ? c.text : "(null)") + " / " + c.key;
        EXPECT_EQ(c.found, found) << what;
        // Both flags are needed: an expected miss has no value to compare, and an unexpected miss
        // may leave the buffer without a terminator, which a string comparison would run past.
        if (c.found && found)
        {
            EXPECT_STREQ(c.value, out) << what;
        }
        // The rows of 256 use the whole array, so out[256] would lie outside it. For capacity 4,
        // the text and terminator take out[0] to out[3], and out[4] must still hold the filler.
        if (c.capacity < sizeof(out))
        {
            EXPECT_EQ('x', out[c.capacity]) << what << ": nothing written past the buffer";
        }
    }
}

TEST_F(SceneUtilityTest, setColorStopsAtAMeshNodeAndPassesThroughGroups)
{
    ISceneNode* root = Smgr->getRootSceneNode();
    ISceneNode* group = utilGroup(root, "group");
    MaterialNode* a = utilMesh(group, "a");
    MaterialNode* b = utilMesh(group, "b");
    // Placed below mesh a rather than below the group, so a walk that ends at the first mesh on
    // each branch never gets here.
    MaterialNode* inner = utilMesh(a, "inner");
    const video::SColor red(255, 255, 0, 0);
    ZA3DAdavi::SetColor(group, red, ZA3DAdavi::COLOR_DIFFUSE);
    EXPECT_EQ(red, a->Materials[0].getDiffuseColor());
    EXPECT_EQ(red, b->Materials[0].getDiffuseColor());
    EXPECT_NE(red, inner->Materials[0].getDiffuseColor()) << "not below a mesh node";

    // Each colour type reaches its own colour; an unchanged colour marks
    // nothing.
    ZA3DAdavi::SetColor(b, red, ZA3DAdavi::COLOR_EMISSIVE);
    ZA3DAdavi::SetColor(b, red, ZA3DAdavi::COLOR_SPECULAR);
    ZA3DAdavi::SetColor(b, red, ZA3DAdavi::COLOR_AMBIENT);
    EXPECT_EQ(red, b->Materials[0].getEmissiveColor());
    EXPECT_EQ(red, b->Materials[0].getSpecularColor());
    EXPECT_EQ(red, b->Materials[0].getAmbientColor());
    // The earlier calls left their own marks. Clearing them ties any bit seen below to the
    // SetColor just before it; b is already red in diffuse from the group call, so the next one
    // has nothing to change.
    b->Materials[0].clearDirtyBits(0xFFFFFFFFu);
    ZA3DAdavi::SetColor(b, red, ZA3DAdavi::COLOR_DIFFUSE);
    EXPECT_EQ(0u, b->Materials[0].getDirtyBits() & video::EMDB_DIFFUSE);
    ZA3DAdavi::SetColor(b, video::SColor(255, 0, 255, 0), ZA3DAdavi::COLOR_DIFFUSE);
    EXPECT_NE(0u, b->Materials[0].getDirtyBits() & video::EMDB_DIFFUSE);

    // Aimed at a colour other than diffuse first, so the diffuse alpha must still be 255 before
    // the second call brings it to 40.
    ZA3DAdavi::SetAlpha(group, 40, ZA3DAdavi::COLOR_AMBIENT);
    EXPECT_EQ(255u, a->Materials[0].getDiffuseColor().getAlpha()) << "only the diffuse alpha";
    ZA3DAdavi::SetAlpha(group, 40, ZA3DAdavi::COLOR_DIFFUSE);
    EXPECT_EQ(40u, a->Materials[0].getDiffuseColor().getAlpha());
    // Red keeps its 255, so only the alpha channel was replaced. The inner mesh keeps its alpha
    // because SetAlpha stops at mesh nodes just as SetColor does.
    EXPECT_EQ(255u, a->Materials[0].getDiffuseColor().getRed());
    EXPECT_EQ(255u, inner->Materials[0].getDiffuseColor().getAlpha());
}

TEST_F(SceneUtilityTest, subtreeSettersTouchOnlyNodesWithMaterials)
{
    ISceneNode* root = Smgr->getRootSceneNode();
    ISceneNode* group = utilGroup(root, "group");
    // Two materials on one node let the checks below tell a change per node from a change per
    // material.
    MaterialNode* mesh = utilMesh(group, "mesh", 2);
    // Sits one group deeper than mesh, so the setters have to descend through nested groups to
    // reach it.
    MaterialNode* deep = utilMesh(utilGroup(group, "sub"), "deep");

    ZA3DAdavi::SetVisibility(group, false);
    EXPECT_TRUE(group->isVisible()) << "an empty group stays visible";
    EXPECT_FALSE(mesh->isVisible());
    EXPECT_FALSE(deep->isVisible());
    ZA3DAdavi::SetVisibility(group, true);
    EXPECT_TRUE(deep->isVisible());

    // Unlike visibility, culling does not depend on materials, so the group itself takes the new
    // value too.
    ZA3DAdavi::SetCulling(group, EAC_FRUSTUM_BOX);
    EXPECT_EQ(EAC_FRUSTUM_BOX, group->getAutomaticCulling()) << "culling reaches every node";
    EXPECT_EQ(EAC_FRUSTUM_BOX, deep->getAutomaticCulling());

    ZA3DAdavi::SetMaterialType(group, video::EMT_TRANSPARENT_ALPHA_CHANNEL);
    EXPECT_EQ(video::EMT_TRANSPARENT_ALPHA_CHANNEL, mesh->Materials[1].getMaterialType());
    // Two materials changed type but the node was told once: SetMaterialType notifies per node.
    EXPECT_EQ(1, mesh->Notified);

    ZA3DAdavi::SetMaterialFlag(group, video::EMF_LIGHTING, false);
    EXPECT_FALSE(deep->Materials[0].getFlag(video::EMF_LIGHTING));

    // The test holds its own reference to both textures until the drops at the end, so the
    // pointers stay valid for comparison whatever the materials let go of.
    testsupport::FakeTexture* props = new testsupport::FakeTexture("props_alpha.tga");
    testsupport::FakeTexture* other = new testsupport::FakeTexture("other.tga");
    ZA3DAdavi::SetMaterialTexture(group, props);
    EXPECT_EQ(props, mesh->Materials[1].getTexture(0));
    // Gives deep a different texture from mesh, so that the conditional setter below has one node
    // to change and one to pass over.
    deep->Materials[0].setTexture(0, other);

    // Only the materials with that texture change; a null texture finds
    // nothing (not the materials without one).
    ZA3DAdavi::SetMaterialTypeCondition(group, video::EMT_TRANSPARENT_ALPHA_CHANNEL_REF, props);
    EXPECT_EQ(video::EMT_TRANSPARENT_ALPHA_CHANNEL_REF, mesh->Materials[0].getMaterialType());
    EXPECT_EQ(video::EMT_TRANSPARENT_ALPHA_CHANNEL, deep->Materials[0].getMaterialType());
    // One notification from SetMaterialType plus one for each of the two materials that hold props
    // makes 3. The flag and texture calls in between therefore add none.
    EXPECT_EQ(3, mesh->Notified) << "once per material changed";
    // Now the material's texture and the one searched for are both null. A bare pointer comparison
    // would call that a match, but the type has to stay as it was.
    deep->Materials[0].setTexture(0, nullptr);
    ZA3DAdavi::SetMaterialTypeCondition(group, video::EMT_LIGHTMAP, nullptr);
    EXPECT_EQ(video::EMT_TRANSPARENT_ALPHA_CHANNEL, deep->Materials[0].getMaterialType());

    // SetMaterial overwrites the whole material, not just the colour set here: copy has no
    // texture, so the props texture that mesh carried is gone afterwards.
    video::SMaterial copy;
    copy.setDiffuseColor(video::SColor(255, 1, 2, 3));
    ZA3DAdavi::SetMaterial(group, copy);
    EXPECT_EQ(video::SColor(255, 1, 2, 3), mesh->Materials[1].getDiffuseColor());
    EXPECT_EQ(nullptr, mesh->Materials[1].getTexture(0));
    props->drop();
    other->drop();
}

TEST_F(SceneUtilityTest, filteringSetsEachSamplingFieldOfTheTableOnlyWhenItDiffers)
{
    // Filtering wins over lodBias: with both set, the bias stays at its starting 0.5. The bias
    // becomes -3 only with lodBias alone. With both off the filters are nearest, whether or not
    // there are mipmaps; in the lodBias rows, mipmaps pick a mipmapped minifying filter.
    const struct
    {
        bool filtering, lodBias, mips;
        u8 mag, min;
        f32 bias;
    } cases[] = {
        {true, false, false, video::ETF_LINEAR, video::ETF_LINEAR, 0.5f},
        {true, true, true, video::ETF_LINEAR, video::ETF_LINEAR_MIPMAP_NEAREST, 0.5f},
        {false, false, false, video::ETF_NEAREST, video::ETF_NEAREST, 0.5f},
        {false, false, true, video::ETF_NEAREST, video::ETF_NEAREST, 0.5f},
        {false, true, false, video::ETF_LINEAR, video::ETF_LINEAR, -3.0f},
        {false, true, true, video::ETF_LINEAR, video::ETF_LINEAR_MIPMAP_LINEAR, -3.0f},
    };
    for (const auto& c : cases)
    {
        // A new node for each row. Its second material is given no texture, so the call also meets
        // a material with nothing to filter.
        MaterialNode* node = utilMesh(Smgr->getRootSceneNode(), "m", 2);
        testsupport::FakeTexture* texture = new testsupport::FakeTexture("t.tga");
        texture->setHasMipMaps(c.mips);
        // A start value unlike the -3 in the table, so that a bias left alone can be told from one
        // that was written.
        texture->setLODBias(0.5f);
        // The setup calls may mark fields as changed. Clearing must follow them, or the dirty
        // check below would see their marks instead of those of SetMaterialFiltering.
        texture->clearDirtyBits();
        node->Materials[0].setTexture(0, texture);
        ZA3DAdavi::SetMaterialFiltering(node, c.filtering, c.lodBias);
        const std::string what = std::to_string(c.filtering) + std::to_string(c.lodBias) + std::to_string(c.mips);
        EXPECT_EQ(c.mag, texture->getMagFilter()) << what;
        EXPECT_EQ(c.min, texture->getMinFilter()) << what;
        EXPECT_EQ(c.bias, texture->getLODBias()) << what;
        // The texture starts linear: an unchanged field is not marked.
        EXPECT_EQ(c.mag != video::ETF_LINEAR, (texture->getDirtyBits() & video::ETSF_DIRTY_MAG_FILTER) != 0) << what;
        texture->drop();
        // Takes the row's node out of the shared root before the next row adds its own.
        node->remove();
    }
}

TEST_F(SceneUtilityTest, cleanNodeRemovesPivotsLeftEmptyChildrenFirst)
{
    ISceneNode* root = Smgr->getRootSceneNode();
    ISceneNode* outer = utilGroup(root, "outer_PIVOT");
    ISceneNode* middle = utilGroup(outer, "middle_PIVOT");
    // Only this innermost pivot is empty at the start. Removing it empties middle, and removing
    // that empties outer, so the chain goes in one call only if children are handled before their
    // parent.
    utilGroup(middle, "inner_PIVOT");
    utilGroup(utilGroup(root, "kept_PIVOT"), "leaf");
    // Empty as well, but without the pivot suffix: being empty is not enough to be removed.
    utilGroup(root, "plain");
    ZA3DAdavi::CleanNode(root);
    EXPECT_EQ(nullptr, root->getSceneNodeFromName("outer_PIVOT")) << "emptied by its pivots, it goes too";
    EXPECT_EQ(nullptr, root->getSceneNodeFromName("inner_PIVOT"));
    EXPECT_NE(nullptr, root->getSceneNodeFromName("kept_PIVOT")) << "it still holds a node";
    EXPECT_NE(nullptr, root->getSceneNodeFromName("plain"));
    // A null node is accepted; the test only needs the call to return.
    ZA3DAdavi::CleanNode(nullptr);
}

TEST_F(SceneUtilityTest, findAMeshSkipsCollisionQuads)
{
    ISceneNode* root = Smgr->getRootSceneNode();
    ISceneNode* only = utilGroup(root, "only");
    // The only mesh here is named as a collision quad, so the search must return null rather than
    // fall back to it.
    utilMesh(only, "wall_Plane01");
    EXPECT_EQ(nullptr, ZA3DAdavi::FindAMesh(only));

    // The expected mesh follows two quads, one nested and one direct. It lies a level deeper than
    // "later" but in an earlier branch, so the search has to go depth first in child order; a
    // level-by-level search would return "later".
    ISceneNode* model = utilGroup(root, "model");
    utilMesh(utilGroup(model, "a"), "ramp_Jump");
    utilMesh(model, "kerb_Plane");
    MaterialNode* visible = utilMesh(utilGroup(model, "b"), "lamp");
    utilMesh(model, "later");
    EXPECT_EQ(visible, ZA3DAdavi::FindAMesh(model));
    EXPECT_EQ(nullptr, ZA3DAdavi::FindAMesh(nullptr));
}

TEST_F(SceneUtilityTest, addToSceneMgrFlattensMeshesAtTheirWorldPlace)
{
    ISceneNode* root = Smgr->getRootSceneNode();
    ISceneNode* target = utilGroup(root, "target");
    ISceneNode* model = utilGroup(root, "model");
    model->setPosition(core::vector3df(100, 0, 0));
    // A quarter turn about z swings the mesh's local offset (0, 50, 0) onto the x axis, so its
    // world place is 50 away from (100, 0, 0) along x and not (100, 50, 0).
    model->setRotation(core::quaternion(0, 0, core::PI / 2));
    MaterialNode* mesh = utilMesh(model, "mesh");
    mesh->setPosition(core::vector3df(0, 50, 0));
    MaterialNode* child = utilMesh(mesh, "child");
    utilGroup(child, "light");
    // Brings the absolute transforms up to date with the positions just set; the world places read
    // below would otherwise be stale.
    root->OnAnimate(0);
    // Recorded before flattening, since AddToSceneMgr changes the nodes' parents and local
    // transforms.
    const core::vector3df world = child->getAbsolutePosition();
    const core::vector3df meshWorld = mesh->getAbsolutePosition();
    ASSERT_NE(core::vector3df(100, 50, 0), meshWorld) << "the group's turn moves it";

    ZA3DAdavi::AddToSceneMgr(model, target);
    EXPECT_EQ(target, mesh->getParent());
    EXPECT_EQ(target, child->getParent()) << "children first, each to the new parent";
    EXPECT_TRUE(child->getChildren().empty()) << "what is not a mesh is left behind";
    EXPECT_EQ(model, root->getSceneNodeFromName("model")) << "group nodes stay where they are";
    EXPECT_TRUE(mesh->GetOption(EOF_FROZEN)) << "no animators: not animated";
    // The target has no offset or turn of its own, so a local position under it equals the world
    // position. The tolerance allows for rounding in the matrix work.
    EXPECT_NEAR(world.X, child->getPosition().X, 0.01f);
    EXPECT_NEAR(world.Y, child->getPosition().Y, 0.01f);
    EXPECT_NEAR(meshWorld.X, mesh->getPosition().X, 0.01f);
    EXPECT_NEAR(meshWorld.Y, mesh->getPosition().Y, 0.01f);
    // Its axes are the world ones it had.
    core::vector3df axis(1, 0, 0);
    mesh->getRotation().getMatrix().rotateVect(axis);
    EXPECT_NEAR(0, axis.X, 1e-5f);
    // The sign depends on the direction of rotation, so only the length along y is checked: after
    // a quarter turn, the x axis has to lie along y.
    EXPECT_NEAR(1, std::fabs(axis.Y), 1e-5f);
}

TEST_F(SceneUtilityTest, printNodePropertiesCountsGroupNodes)
{
    ISceneNode* root = Smgr->getRootSceneNode();
    ISceneNode* group = utilGroup(root, "group");
    utilMesh(group, "mesh");
    // A node type that is neither a mesh nor a group, built from four characters that show up
    // again in the printed text as "LEAF: lght".
    utilAdd(group, new MaterialNode("light", static_cast<ESCENE_NODE_TYPE>(makeSceneNodeTypeCode('l', 'g', 'h', 't'))));
    // The listing goes to standard output, so it is captured both to be examined and to keep it
    // out of the test log.
    testing::internal::CaptureStdout();
    const s32 groups = ZA3DAdavi::PrintNodeProperties(root, true, 0);
    const std::string out = testing::internal::GetCapturedStdout();
    // The return value counts groups only: the mesh and the light below the group add nothing to
    // it.
    EXPECT_EQ(2, groups) << "the scene manager and the COLLADA group";
    EXPECT_NE(std::string::npos, out.find("Node->getType(): daem\n"));
    EXPECT_NE(std::string::npos, out.find("LEAF: lght\n"));
    EXPECT_EQ(std::string::npos, out.find("LEAF: daem")) << "meshes are no leaves";
    EXPECT_EQ(std::string::npos, out.find("Node->getType(): daen"));
    testing::internal::CaptureStdout();
    EXPECT_EQ(1, ZA3DAdavi::PrintNodeProperties(group, false, 0)) << "without its children";
    // The text is discarded, but the call is still needed: it ends the capture, and googletest
    // allows only one capture of standard output at a time.
    testing::internal::GetCapturedStdout();
}

// ---- external references ----

namespace
{

// Runs AddXRef on scenes that are written to files and loaded back. SetUp supplies the referenced
// models, city builds and converts a scene around them, and TearDown releases what city kept.
// Tests borrow the scene pointer and must not drop it.
class XRefTest : public SceneUtilityTest
{
protected:
    void SetUp() override
    {
        SceneUtilityTest::SetUp();
        write(testsupport::kWallScene, testsupport::wallScene());
        write(testsupport::kKerbScene, testsupport::kerbScene());
        write(testsupport::kLampScene, testsupport::lampScene());
        write(testsupport::kTreeScene, testsupport::treeScene());
    }

    // The city's way: the part built by the engine's factory, its
    // references then replaced.
    ISceneNode* city(std::vector<BcolNodeDesc> nodes, BcolDocument doc = BcolDocument())
    {
        // All nodes of a test go under one group named "refs", which gives the tests a known
        // parent to look for when a reference has been replaced by its scene.
        BcolNodeDesc group;
        group.id = group.name = "refs";
        group.children = std::move(nodes);
        // A file name of its own: the resource manager keeps every file.
        const std::string name = "city" + std::to_string(Scenes.size()) + ".bcol";
        // The number in the name is the count of scenes held so far, so two calls in one test
        // write city0.bcol and then city1.bcol.
        write(name, sceneOf({group}, std::move(doc)));
        ISceneNode* scene = load(name, &collada::CColladaDatabase::DefaultFactory);
        EXPECT_NE(nullptr, scene);
        // Held here, outside any tree, as the load holds a part while it
        // prepares it: emptied parents are tidied away up to it.
        Scenes.push_back(scene);
        ZA3DAdavi::AddXRef(scene);
        return scene;
    }
    void TearDown() override
    {
        for (ISceneNode* scene : Scenes)
        {
            // The collision sets hang on the nodes as game data, so they have to be freed while
            // the tree still exists; the drop after it may destroy the nodes. Tests that have
            // already freed them leave nothing for this pass.
            ZA3DAdavi::freeGameData(scene);
            scene->drop();
        }
        Scenes.clear();
        SceneUtilityTest::TearDown();
    }
    // Holds the reference that each load returned until TearDown drops it. Its size also numbers
    // the files that city writes.
    std::vector<ISceneNode*> Scenes;

    // An unchecked cast: use it only on nodes whose game data is a collision set. A node without
    // game data gives null, which the tests check before reading the set.
    static CollisionBodyDef* setOf(ISceneNode* node) { return static_cast<CollisionBodyDef*>(node->getGameData()); }
};

const float kXAt[3] = {1000, 500, 0};

} // namespace

TEST_F(XRefTest, aReferenceWithoutLevelsBecomesItsSceneInPlaceWithItsCollisionSet)
{
    BcolDocument doc;
    const float lo[3] = {0, 0, 0}, hi[3] = {10, 10, 10};
    BcolNodeDesc building = testsupport::boxMeshNode(doc, "building", lo, hi);
    BcolNodeDesc sun;
    sun.id = sun.name = "sun_dummy-node";
    ISceneNode* scene = city({testsupport::externalSceneNode("w", testsupport::kWallScene, kXAt, 90), building, sun},
                             doc);
    ISceneNode* refs = scene->getSceneNodeFromName("refs");
    ASSERT_NE(nullptr, refs);
    EXPECT_EQ(nullptr, scene->getSceneNodeFromName("w")) << "the reference node leaves";
    EXPECT_NE(nullptr, scene->getSceneNodeFromUID("building"));
    EXPECT_NE(nullptr, scene->getSceneNodeFromName("sun_dummy-node")) << "an empty marker stays";
    EXPECT_EQ(nullptr, scene->getSceneNodeFromUID("wall_Plane")) << "the quad is made a set and removed";

    ISceneNode* wall = scene->getSceneNodeFromUID("wall");
    ASSERT_NE(nullptr, wall);
    ISceneNode* wallRoot = wall;
    // Climbs from the mesh to the node directly under refs. That top node of the inserted scene
    // carries the position and turn of the reference, while the mesh keeps its own place within
    // the model.
    while (wallRoot->getParent() != refs)
        wallRoot = wallRoot->getParent();
    EXPECT_EQ(ESNT_COLLADA_ROOT, wallRoot->getType());
    EXPECT_EQ(core::vector3df(1000, 500, 0), wallRoot->getPosition());
    core::vector3df axis(1, 0, 0);
    wallRoot->getRotation().getMatrix().rotateVect(axis);
    EXPECT_NEAR(0, axis.X, 1e-5f);
    EXPECT_NEAR(1, std::fabs(axis.Y), 1e-5f) << "a quarter turn about z";
    ASSERT_NE(nullptr, setOf(wall));
    // The wall scene's single quad ends up as one body in the set on its visible mesh.
    EXPECT_EQ(1u, setOf(wall)->m_bodyDefs.size());
    EXPECT_EQ(EAC_FRUSTUM_BOX, wall->getAutomaticCulling());
    // Called here rather than left to TearDown so that the next check can see the pointer cleared
    // while the node is still alive.
    ZA3DAdavi::freeGameData(scene);
    EXPECT_EQ(nullptr, wall->getGameData());
    EXPECT_EQ(nullptr, scene->getParent());
}

TEST_F(XRefTest, aLevelGroupKeepsItsFirstLevelAndABillboardFirstLevelStaysHidden)
{
    // Different places for the two references, so a level that received the wrong transform, or
    // none, would show.
    const float lampAt[3] = {200, 0, 0}, treeAt[3] = {-300, 40, 2};
    ISceneNode* scene = city({testsupport::externalSceneNode("l", testsupport::kLampScene, lampAt, 0),
                              testsupport::externalSceneNode("t", testsupport::kTreeScene, treeAt, 0)});
    ISceneNode* refs = scene->getSceneNodeFromName("refs");
    ASSERT_NE(nullptr, refs);
    EXPECT_EQ(nullptr, scene->getSceneNodeFromName("l"));
    EXPECT_EQ(nullptr, scene->getSceneNodeFromName("t"));

    ISceneNode* lamp = scene->getSceneNodeFromName("lamp");
    ASSERT_NE(nullptr, lamp);
    EXPECT_EQ(refs, lamp->getParent()) << "the first level takes the reference's place";
    EXPECT_EQ(core::vector3df(200, 0, 0), lamp->getPosition());
    EXPECT_TRUE(lamp->isVisible());
    EXPECT_EQ(nullptr, scene->getSceneNodeFromName("lamp_lo")) << "the other levels go with the group";
    ISceneNode* post = scene->getSceneNodeFromUID("lamp_post");
    ASSERT_NE(nullptr, post);
    // The lamp's set is found on the mesh below the level node. The tree further down differs:
    // there the level node itself carries the set.
    ASSERT_NE(nullptr, setOf(post)) << "the set hangs on the level's mesh";
    EXPECT_EQ(1u, setOf(post)->m_bodyDefs.size());

    ISceneNode* tree = scene->getSceneNodeFromName("tree");
    ASSERT_NE(nullptr, tree);
    EXPECT_EQ(refs, tree->getParent());
    EXPECT_NE(nullptr, dynamic_cast<CustomBillboardSceneNode*>(tree)) << "the game's factory made it";
    EXPECT_FALSE(tree->isVisible()) << "the octree shows it while it is in view";
    ASSERT_NE(nullptr, setOf(tree)) << "a billboard group holds its own set";
    EXPECT_EQ(core::vector3df(-300, 40, 2), tree->getPosition());
    EXPECT_EQ(nullptr, scene->getSceneNodeFromUID("tree_Plane"));
    ZA3DAdavi::freeGameData(scene);
}

TEST_F(XRefTest, everyReferenceOfOneNodeGoesUnderItsParent)
{
    BcolNodeDesc both = testsupport::externalSceneNode("both", testsupport::kWallScene, kXAt, 0);
    // Makes one node with two external references: the copied instance is pointed at the kerb
    // while the first still names the wall. Both share the node's single transform.
    both.instances.push_back(both.instances[0]);
    both.instances.back().url = testsupport::kKerbScene;
    // A reference into the file itself is an ordinary mesh.
    BcolDocument doc;
    const float lo[3] = {0, 0, 0}, hi[3] = {10, 10, 10};
    BcolNodeDesc box = testsupport::boxMeshNode(doc, "box", lo, hi);
    ISceneNode* scene = city({both, box}, doc);
    ISceneNode* refs = scene->getSceneNodeFromName("refs");
    ASSERT_NE(nullptr, refs);
    EXPECT_EQ(nullptr, scene->getSceneNodeFromName("both"));
    ISceneNode* wall = scene->getSceneNodeFromUID("wall");
    ISceneNode* kerb = scene->getSceneNodeFromUID("kerb");
    ASSERT_NE(nullptr, wall);
    ASSERT_NE(nullptr, kerb);
    // Finds the ancestor directly under refs, or null when the climb runs out of parents. A result
    // other than null therefore proves that the node lies below refs.
    const auto topOf = [refs](ISceneNode* n) {
        while (n && n->getParent() != refs)
            n = n->getParent();
        return n;
    };
    EXPECT_NE(nullptr, topOf(wall));
    EXPECT_NE(nullptr, topOf(kerb));
    // Both scenes came from the same reference node, so each has to receive that node's position.
    EXPECT_EQ(topOf(kerb)->getPosition(), topOf(wall)->getPosition());
    EXPECT_NE(nullptr, scene->getSceneNodeFromUID("box"));
    ZA3DAdavi::freeGameData(scene);
}

TEST_F(XRefTest, aMissingOrSelfReferencingSceneIsLeftOutWithALogLine)
{
    // No file of this name is written, so there is nothing to put in place of the reference and
    // its node ends up empty.
    ISceneNode* scene = city({testsupport::externalSceneNode("gone", "nowhere.bcol", kXAt, 0)});
    EXPECT_EQ(nullptr, scene->getSceneNodeFromName("gone")) << "an empty reference leaves";
    EXPECT_EQ(nullptr, scene->getSceneNodeFromName("refs")) << "with the parents it emptied";

    // A model that references itself: instanced to a bounded depth. (The
    // references inside referenced scenes are instanced too.)
    write("loop.bcol", sceneOf({testsupport::externalSceneNode("again", "loop.bcol", kXAt, 0)}));
    ISceneNode* looped = city({testsupport::externalSceneNode("start", "loop.bcol", kXAt, 0)});
    EXPECT_EQ(nullptr, looped->getSceneNodeFromName("start"));
    // Collects the root nodes left in the tree. Any surviving copy of the loop would add one, so a
    // count of 1 leaves just the root of the loaded scene itself.
    core::array<ISceneNode*> roots;
    looped->getSceneNodesFromType(ESNT_COLLADA_ROOT, roots);
    // Eight copies deep the reference is refused; that copy, left empty, is
    // tidied away, and with it every copy that held only the next one.
    EXPECT_EQ(1u, roots.size());
    EXPECT_EQ(nullptr, looped->getSceneNodeFromName("refs"));
}

TEST_F(XRefTest, aReferenceNodeThatLeavesGivesBackTheSetsBelowIt)
{
    // A model whose visible mesh sits on a node that also references the
    // wall: the model's set hangs on that mesh, which leaves with its node
    // when the wall takes its place (the leak checker watches the set).
    BcolDocument doc;
    const float lo[3] = {0, 0, 0}, hi[3] = {50, 50, 50};
    BcolNodeDesc holder = testsupport::boxMeshNode(doc, "held", lo, hi);
    // Borrows just the reference entry from a temporary node. The holder then has its own box as
    // first instance and the wall as second, so it is both a visible mesh and a reference.
    holder.instances.push_back(testsupport::externalSceneNode("x", testsupport::kWallScene, kXAt).instances[0]);
    testsupport::CollisionQuadDesc quad;
    quad.id = "nest_Plane";
    // The quad gives the nested model a collision set to attach. Without it the held mesh would
    // carry nothing, and its removal would not exercise the release of a set.
    BcolNodeDesc collision = testsupport::collisionQuadNode(doc, quad);
    write("nest.bcol", sceneOf({holder, collision}, doc));
    ISceneNode* scene = city({testsupport::externalSceneNode("n", "nest.bcol", kXAt, 0)});
    EXPECT_EQ(nullptr, scene->getSceneNodeFromUID("held")) << "it left with its node";
    EXPECT_NE(nullptr, scene->getSceneNodeFromUID("wall")) << "the nested reference was instanced";
}
