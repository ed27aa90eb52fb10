// COLLADA scene nodes (record identifiers, rest transforms, the box over
// mesh nodes) and light nodes converted from light records.
#include "ColladaBuildFixture.h"

#include "collada/CColladaFactory.h"
#include "collada/CLightSceneNode.h"
#include "collada/CSceneNode.h"

#include <gtest/gtest.h>

using namespace duz;
using namespace duz::collada;
using testsupport::BcolDocument;
using testsupport::BcolNodeDesc;

namespace
{

// A node reporting the COLLADA mesh node's type with a fixed box.
class SceneTestMeshLike : public scene::CEmptySceneNode
{
public:
    explicit SceneTestMeshLike(const core::aabbox3d<f32>& box, scene::ESCENE_NODE_TYPE type = scene::ESNT_COLLADA_MESH)
        : scene::CEmptySceneNode(-1), Box(box), Type(type)
    {
    }
    const core::aabbox3d<f32>& getBoundingBox() const override { return Box; }
    scene::ESCENE_NODE_TYPE getType() const override { return Type; }

private:
    core::aabbox3d<f32> Box;
    scene::ESCENE_NODE_TYPE Type;
};

// Name and scope id are the id with different prefixes, so a getter that returns the wrong field
// fails the string checks. The rotation (0, 0, 0.6, 0.8) has unit length, since 0.36 + 0.64 = 1.
// Fields not set here keep the descriptor's defaults, which the tests expect to read back as
// position y and z of 0 and scale x and z of 1.
BcolNodeDesc sceneNodeDesc(const char* id, float x)
{
    BcolNodeDesc n;
    n.id = id;
    n.name = std::string("name-") + id;
    n.scopeId = std::string("scope-") + id;
    n.position[0] = x;
    n.rotation[2] = 0.6f;
    n.rotation[3] = 0.8f;
    n.scale[1] = 2;
    return n;
}

class ColladaSceneNodeFixture : public colladatest::ColladaBuildFixture
{
protected:
    // Hands ownership to the parent: the creation reference is dropped once the parent holds the
    // child. Callers may go on using the child pointer only while the parent lives, and must not
    // drop it again; dropping the root releases the tree.
    static void addChild(scene::ISceneNode* parent, scene::ISceneNode* child)
    {
        parent->addChild(child);
        child->drop();
    }
};

} // namespace

TEST_F(ColladaSceneNodeFixture, nodeAnswersItsRecordOrNothing)
{
    BcolNodeDesc top = sceneNodeDesc("top", 3);
    top.hasUserProperty = true;
    top.userProperty = "kind=door";
    BcolDocument doc;
    doc.visualScenes.push_back({"vs", "VS", {top}});
    load(doc);

    CSceneNode* node = CColladaDatabase::DefaultFactory.createNode(Db, Db.getNode("top"));
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(scene::ESNT_COLLADA_NODE, node->getType());
    // Pins the numeric value of the type, built from four characters, as well as the enum name.
    EXPECT_EQ(scene::makeSceneNodeTypeCode('d', 'a', 'e', 'n'), static_cast<u32>(node->getType()));
    EXPECT_STREQ("top", node->getUID());
    EXPECT_STREQ("scope-top", node->getScopeID());
    EXPECT_STREQ("name-top", node->getName());
    EXPECT_STREQ("kind=door", node->getUserPropertyStr());
    EXPECT_NE(nullptr, node->getUserProperty());
    EXPECT_STREQ("", node->getId()) << "the object id stays empty";
    EXPECT_EQ(core::vector3df(3, 0, 0), node->getPosition());
    EXPECT_EQ(core::vector3df(1, 2, 1), node->getScale());
    // W comes from rotation[3] of the descriptor, so the record stores quaternions in x, y, z, w
    // order.
    EXPECT_FLOAT_EQ(0.8f, node->getRotation().W);
    node->drop();

    // A default SNode stands for a node with no record behind it. The getters then differ: UID,
    // scope id and name give an empty string, while both user property getters give null, so
    // callers must test those before use.
    CSceneNode* bare = CColladaDatabase::DefaultFactory.createNode(Db, SNode());
    EXPECT_STREQ("", bare->getUID());
    EXPECT_STREQ("", bare->getScopeID());
    EXPECT_EQ(nullptr, bare->getUserProperty());
    EXPECT_EQ(nullptr, bare->getUserPropertyStr());
    EXPECT_STREQ("", bare->getName());
    bare->setPosition(core::vector3df(5, 5, 5));
    bare->resetTransform(false);
    EXPECT_EQ(core::vector3df(5, 5, 5), bare->getPosition()) << "nothing to reset to";
    bare->drop();
}

TEST_F(ColladaSceneNodeFixture, resetTransformRestoresTheSubtree)
{
    BcolNodeDesc top = sceneNodeDesc("top", 3);
    top.children.push_back(sceneNodeDesc("kid", 7));
    BcolDocument doc;
    doc.visualScenes.push_back({"vs", "VS", {top}});
    load(doc);
    CSceneNode* parent = CColladaDatabase::DefaultFactory.createNode(Db, Db.getNode("top"));
    CSceneNode* child = CColladaDatabase::DefaultFactory.createNode(Db, Db.getNode("kid"));
    addChild(parent, child);
    for (scene::ISceneNode* n : {static_cast<scene::ISceneNode*>(parent), static_cast<scene::ISceneNode*>(child)})
    {
        // Moves both nodes away from their recorded values, so that a reset which does nothing can
        // be told from one that works.
        n->setPosition(core::vector3df(-1, -1, -1));
        n->setScale(core::vector3df(9, 9, 9));
    }
    // The non-recursive call has to come first: after a recursive reset the child would already be
    // back at x = 7, and its being left alone could not be seen.
    parent->resetTransform(false);
    EXPECT_EQ(core::vector3df(3, 0, 0), parent->getPosition());
    EXPECT_EQ(core::vector3df(-1, -1, -1), child->getPosition()) << "not recursive";
    parent->resetTransform(true);
    EXPECT_EQ(core::vector3df(7, 0, 0), child->getPosition());
    EXPECT_EQ(core::vector3df(1, 2, 1), child->getScale());
    parent->drop();
}

TEST_F(ColladaSceneNodeFixture, boundingBoxGathersMeshNodesOnly)
{
    BcolDocument doc;
    load(doc);
    CSceneNode* top = CColladaDatabase::DefaultFactory.createNode(Db, SNode());
    CSceneNode* group = CColladaDatabase::DefaultFactory.createNode(Db, SNode());
    // This mesh sits one level down, under a group with no box of its own, so it counts only if
    // the search descends through plain nodes.
    addChild(group, new SceneTestMeshLike(core::aabbox3d<f32>(2, 2, 2, 3, 3, 3)));
    addChild(top, new SceneTestMeshLike(core::aabbox3d<f32>(0, 0, 0, 1, 1, 1)));
    addChild(top, group);
    // A skinned-mesh node hides its subtree, and its own box.
    scene::ISceneNode* skinned =
        new SceneTestMeshLike(core::aabbox3d<f32>(-50, -50, -50, 50, 50, 50), scene::ESNT_COLLADA_SKIN_MESH);
    // Both oversized boxes would show in the result: the skinned node's own would stretch it to
    // -50..50, its child's to -90..90.
    addChild(skinned, new SceneTestMeshLike(core::aabbox3d<f32>(-90, -90, -90, 90, 90, 90)));
    addChild(top, skinned);
    // Brings the absolute transforms of the whole tree up to date before the box is computed. No
    // node is moved, so the expected numbers are the local ones.
    top->updateAbsolutePosition(true);

    // Starts larger than the answer to prove that the old content is replaced, not extended. The
    // union of 0..1 and 2..3 is 0..3; merging into the old box would leave -7..70.
    core::aabbox3d<f32> box(-7, -7, -7, 70, 70, 70);
    EXPECT_TRUE(top->computeBoundingBox(box));
    EXPECT_EQ(core::vector3df(0, 0, 0), box.MinEdge);
    EXPECT_EQ(core::vector3df(3, 3, 3), box.MaxEdge);
    top->drop();

    // With nodes but no mesh among them, the call returns false and must leave the caller's box as
    // it was.
    CSceneNode* empty = CColladaDatabase::DefaultFactory.createNode(Db, SNode());
    addChild(empty, CColladaDatabase::DefaultFactory.createNode(Db, SNode()));
    core::aabbox3d<f32> untouched(4, 4, 4, 5, 5, 5);
    EXPECT_FALSE(empty->computeBoundingBox(untouched));
    EXPECT_EQ(core::vector3df(4, 4, 4), untouched.MinEdge);
    empty->drop();
}

TEST_F(ColladaSceneNodeFixture, lightRecordsBecomeEngineLights)
{
    // One light record and the engine light expected from it; the text only labels failures.
    struct Case
    {
        const char* what;
        testsupport::BcolLightDesc light;
        video::E_LIGHT_TYPE type;
        video::SColorf ambient, diffuse, specular;
    };
    // The spot checks below show the layout: three attenuation factors, then cut-off, then
    // falloff.
    const std::vector<float> params = {1, 0.5f, 0.25f, 30, 4};
    const video::SColorf none(0, 0, 0, 0);
    // Each colour channel, alpha included, is byte / 255 * intensity: at 0.5 a full 255 gives 0.5,
    // and at 255 the byte 2 gives 2, with no clamping to 1. An ambient light fills only the
    // ambient colour; the others get opaque black there. Unknown type 9 falls back to a point
    // light whose diffuse is white while its specular keeps the record's red.
    const Case cases[] = {
        {"ambient", {"amb", 0, {255, 128, 0, 255}, 1, params}, video::ELT_AMBIENT,
         video::SColorf(1, 128 / 255.0f, 0, 1), none, none},
        {"spot at half intensity", {"spot", 2, {255, 255, 255, 255}, 0.5f, params}, video::ELT_SPOT,
         video::SColorf(0, 0, 0, 1), video::SColorf(0.5f, 0.5f, 0.5f, 0.5f), video::SColorf(0.5f, 0.5f, 0.5f, 0.5f)},
        {"point", {"pt", 1, {255, 0, 0, 255}, 1, params}, video::ELT_POINT, video::SColorf(0, 0, 0, 1),
         video::SColorf(1, 0, 0, 1), video::SColorf(1, 0, 0, 1)},
        {"directional at intensity 255", {"sun", 3, {255, 2, 0, 255}, 255, {}}, video::ELT_DIRECTIONAL,
         video::SColorf(0, 0, 0, 1), video::SColorf(255, 2, 0, 255), video::SColorf(255, 2, 0, 255)},
        {"unknown type", {"odd", 9, {255, 0, 0, 255}, 1, {}}, video::ELT_POINT, video::SColorf(0, 0, 0, 1),
         video::SColorf(1, 1, 1, 1), video::SColorf(1, 0, 0, 1)},
    };
    BcolDocument doc;
    for (const Case& c : cases)
        doc.lights.push_back(c.light);
    load(doc);
    // Channels go through a division by 255 and a multiplication, so they are compared within a
    // tolerance rather than exactly.
    auto same = [](const video::SColorf& a, const video::SColorf& b) {
        return std::abs(a.r - b.r) < 1e-4f && std::abs(a.g - b.g) < 1e-4f && std::abs(a.b - b.b) < 1e-4f &&
               std::abs(a.a - b.a) < 1e-4f;
    };
    // The index serves both the table and the database, which works because the records were added
    // in table order.
    for (s32 i = 0; i < static_cast<s32>(std::size(cases)); ++i)
    {
        const Case& c = cases[i];
        collada::CLightSceneNode* node = Db.constructLight(i, nullptr);
        ASSERT_NE(nullptr, node) << c.what;
        // Bound by reference, so the node is dropped only after the last read of l.
        const video::SLight& l = node->getLightData();
        EXPECT_EQ(c.type, l.Type) << c.what;
        EXPECT_TRUE(same(c.ambient, l.AmbientColor)) << c.what;
        EXPECT_TRUE(same(c.diffuse, l.DiffuseColor)) << c.what;
        EXPECT_TRUE(same(c.specular, l.SpecularColor)) << c.what;
        EXPECT_STREQ(c.light.id.c_str(), node->getUID());
        EXPECT_STREQ(c.light.id.c_str(), node->getLightID());
        if (c.type == video::ELT_SPOT)
        {
            EXPECT_FLOAT_EQ(30, l.CutOff);
            EXPECT_FLOAT_EQ(4, l.Falloff);
            EXPECT_EQ(core::vector3df(1, 0.5f, 0.25f), l.Attenuation);
        }
        if (c.type == video::ELT_DIRECTIONAL)
        {
            EXPECT_EQ(core::vector3df(1, 0, 0), l.Attenuation) << "directional lights keep the default";
        }
        node->drop();
    }
}
