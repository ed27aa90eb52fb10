// The level-of-detail node: level order, the level chosen for the camera's
// distance and the maximum distance, animation of the current level only,
// boxes, and the groups the scene utility builds from user properties.
#include "SceneUtilityFixture.h"

#include "World/LODSceneNode.h"

#include "scene/ICameraSceneNode.h"

using namespace scenetest;
using namespace duz;
using namespace duz::scene;
using testsupport::JournalAnimator;
using testsupport::JournalSceneNode;
using testsupport::SceneJournal;

namespace
{

// Each test starts with one empty group in the scene and a camera at the origin. The levels also
// sit at the origin and the camera only moves along x, so its x coordinate is the distance the
// group measures.
class LODNodeTest : public SceneUtilityTest
{
protected:
    void SetUp() override
    {
        SceneUtilityTest::SetUp();
        // The new node starts with one reference. addChild takes another and the drop gives up the
        // first, so the scene root owns the group and Lod is a borrowed pointer, good only while
        // the group stays attached.
        Lod = new LODSceneNode(-1, core::vector3df(0, 0, 0), core::quaternion(), core::vector3df(1, 1, 1));
        Smgr->getRootSceneNode()->addChild(Lod);
        Lod->drop();
        Camera = Smgr->addCameraSceneNode(nullptr, core::vector3df(0, 0, 0), core::vector3df(1, 0, 0));
    }

    //! A level node switching at distance.
    JournalSceneNode* level(const char* name, f32 distance)
    {
        // The same hand-over as in SetUp: after the drop the group holds the level, and the
        // returned pointer is borrowed from it.
        auto* node = new JournalSceneNode(name, &Journal);
        Lod->addLOD(node, distance);
        node->drop();
        return node;
    }
    //! The camera at distance along x from the levels; the level chosen.
    s32 at(f32 distance)
    {
        Camera->setPosition(core::vector3df(distance, 0, 0));
        // Calling the choice directly tests it without a registration walk; the animator test
        // covers that path.
        Lod->computeLODLevel();
        return Lod->getLODLevel();
    }
    //! The names of the visible levels.
    std::string shown() const
    {
        // Names are joined in level order, so a result of exactly one name also proves that no
        // second level was left visible.
        std::string out;
        for (u32 i = 0; i < Lod->getLevels().size(); ++i)
            if (Lod->getLevels()[i].node->isVisible())
                out += Lod->getLevels()[i].node->getName();
        return out;
    }

    LODSceneNode* Lod = nullptr;
    ICameraSceneNode* Camera = nullptr;
    SceneJournal Journal;
};

} // namespace

TEST_F(LODNodeTest, levelsKeepDistanceOrderAndTheCameraPicksOne)
{
    // Added out of order on purpose: the indices below can only come out as 0, 100, 200 if addLOD
    // sorts by distance.
    level("d100", 100);
    level("d200", 200);
    level("d0", 0);
    ASSERT_EQ(3u, Lod->getLevels().size());
    EXPECT_STREQ("d0", Lod->getLevels()[0].node->getName());
    EXPECT_STREQ("d100", Lod->getLevels()[1].node->getName());
    EXPECT_STREQ("d200", Lod->getLevels()[2].node->getName());
    // Keys are kept squared, 200 * 200 = 40000, so anything compared with them must be squared
    // too.
    EXPECT_FLOAT_EQ(40000, Lod->getLevels()[2].distanceSQ);
    EXPECT_EQ(makeSceneNodeTypeCode('l', 'o', 'd', 'n'), static_cast<u32>(Lod->getType()));
    EXPECT_EQ("", shown()) << "every level starts hidden";
    EXPECT_EQ(0, Lod->getLODLevel());

    EXPECT_EQ(1, at(150));
    EXPECT_EQ("d100", shown());
    EXPECT_EQ(2, at(250));
    EXPECT_EQ("d200", shown());
    EXPECT_EQ(0, at(50));
    EXPECT_EQ("d0", shown());
    // The squared distance 40000 equals the last key and must be greater to select it, so the
    // choice stays at the key below, 10000, which is level 1.
    EXPECT_EQ(1, at(200)) << "a key equal to the distance is not chosen";
}

TEST_F(LODNodeTest, beyondTheMaximumNothingShows)
{
    level("near", 0);
    level("far", 100);
    Lod->setMaxDistance(300);
    // The maximum is inclusive, unlike the keys: 300 squared is 90000 and does not exceed the
    // limit, while 301 squared is 90601 and gives -1, which hides every level.
    EXPECT_EQ(1, at(300)) << "the maximum itself still shows";
    EXPECT_EQ(-1, at(301));
    EXPECT_EQ("", shown());
    EXPECT_EQ(1, at(250)) << "back inside, shown again";
    EXPECT_EQ("far", shown());

    // "lodmax" 500 is 50000 units: squared it passes the 32-bit range.
    Lod->setMaxDistance(50000);
    // 50000 squared is 2500000000, above the signed 32-bit limit of 2147483647. A float holds it,
    // and at this size still tells 50001 squared from it.
    EXPECT_FLOAT_EQ(2.5e9f, Lod->getMaxDistanceSQ());
    EXPECT_EQ(1, at(40000));
    EXPECT_EQ(-1, at(50001));
}

TEST_F(LODNodeTest, tiesGoToTheLastAddedAndACloseCameraKeepsWhatShows)
{
    level("a", 100);
    level("b", 100);
    level("c", 300);
    // Both a and b have the key 10000, and 150 squared is 22500. The later of two equal keys sorts
    // behind the earlier one and the last key passed wins, so index 1 is b.
    EXPECT_EQ(1, at(150));
    EXPECT_EQ("b", shown());
    // 2500 passes none of the keys. That leaves the earlier choice standing instead of giving -1,
    // so the answer depends on where the camera was before.
    EXPECT_EQ(1, at(50)) << "closer than every key: unchanged";
    EXPECT_EQ("b", shown());
}

TEST_F(LODNodeTest, animatorsGoToTheLevelsAndOnlyTheCurrentLevelAnimates)
{
    JournalSceneNode* near = level("near", 0);
    JournalSceneNode* far = level("far", 100);
    auto* animator = new JournalAnimator("anim", &Journal);
    // The group hands the animator to the levels it has at this moment and keeps none itself, so
    // the levels have to be added first.
    Lod->addAnimator(animator);
    animator->drop();
    EXPECT_TRUE(Lod->getAnimators().empty());
    EXPECT_EQ(1u, near->getAnimators().size());
    EXPECT_EQ(1u, far->getAnimators().size());

    Camera->setPosition(core::vector3df(150, 0, 0));
    Journal.clear();
    Lod->OnAnimate(40);
    EXPECT_TRUE(Journal.empty()) << "the animation walk only leaves the time";
    EXPECT_FLOAT_EQ(40, Lod->getTime());
    // Registration first chooses the level and then animates it with the time stored by OnAnimate.
    // The single entry, far at 40, proves both the order and that near was left alone.
    Lod->OnRegisterSceneNode();
    EXPECT_EQ(1, Lod->getLODLevel());
    EXPECT_EQ(SceneJournal{"anim animate far 40"}, Journal);

    Lod->setVisible(false);
    Journal.clear();
    Lod->OnRegisterSceneNode();
    EXPECT_TRUE(Journal.empty()) << "a hidden group does nothing";

    // Dropping the group leaves a level that lives on elsewhere whole.
    near->grab();
    // Clears the first animator from the levels, so that the count of 1 at the end can only be the
    // one named "kept".
    Lod->removeAnimators();
    EXPECT_TRUE(far->getAnimators().empty());
    Lod->addAnimator(animator = new JournalAnimator("kept", &Journal));
    animator->drop();
    Smgr->getRootSceneNode()->addChild(near);
    // The root held the group's reference, so Lod must not be used after this. near was moved
    // under the root before and has to keep its animator when the group goes.
    Lod->remove();
    EXPECT_EQ(1u, near->getAnimators().size());
    near->drop();
}

TEST_F(LODNodeTest, theBoxIsTheCurrentLevelsMesh)
{
    // The box comes from the mesh node below the current level, not from the level itself, so the
    // mesh gets a box that is easy to recognise.
    JournalSceneNode* holder = level("holder", 100);
    auto* mesh = new JournalSceneNode("mesh");
    mesh->Type = ESNT_COLLADA_MESH;
    mesh->Box = core::aabbox3d<f32>(-1, -2, -3, 4, 5, 6);
    holder->addChild(mesh);
    mesh->drop();
    // The key 0 sorts in front of 100, so "bare" becomes level 0 and "holder" moves to index 1.
    level("bare", 0);
    EXPECT_EQ(core::aabbox3d<f32>(core::vector3df(0, 0, 0)), Lod->getBoundingBox()) << "level 0, without a mesh";
    at(150);
    EXPECT_EQ(mesh->Box, Lod->getBoundingBox());
    // No maximum was set in this test, so the -1 shows that a new group already has a finite one
    // below this distance.
    at(100000000);
    EXPECT_EQ(-1, Lod->getLODLevel());
    EXPECT_EQ(core::aabbox3d<f32>(core::vector3df(0, 0, 0)), Lod->getBoundingBox());
}

TEST_F(LODNodeTest, aLevelLeavesItsParentWhichIsTidiedAway)
{
    ISceneNode* group = Smgr->addEmptySceneNode();
    group->setName("group");
    auto* node = new JournalSceneNode("moved");
    group->addChild(node);
    node->drop();
    // The node's only reference is held by its old parent, so it has to survive the move between
    // parents. The emptied parent is removed as well, which is why group is not touched again and
    // is looked up by name.
    Lod->addLOD(node, 0);
    EXPECT_EQ(Lod, node->getParent());
    EXPECT_EQ(nullptr, Smgr->getRootSceneNode()->getSceneNodeFromName("group")) << "the emptied group left";
    EXPECT_FALSE(node->isVisible());
}

TEST_F(SceneUtilityTest, propertyNodesBecomeALevelGroup)
{
    ISceneNode* scene = Smgr->addEmptySceneNode();
    auto* nearNode = new MaterialNode("near", ESNT_COLLADA_NODE);
    // Properties are separated by a semicolon or a line break, and "lod" need not come first.
    // Values are hundreds of units: 30 becomes 3000 and 80 becomes 8000, both stored squared.
    nearNode->Property = "lod=0;lodmax=80";
    auto* farNode = new MaterialNode("far", ESNT_COLLADA_NODE);
    farNode->Property = "billboard=1\nlod=30";
    auto* other = new MaterialNode("other", ESNT_COLLADA_NODE);
    for (MaterialNode* n : {nearNode, farNode, other})
    {
        scene->addChild(n);
        n->drop();
    }
    // The caller owns the returned group and has to drop it. Only the nodes with a level property
    // move into it; the third stays under scene.
    LODSceneNode* lod = ZA3DAdavi::parseSceneNodeForLOD(scene, nullptr);
    ASSERT_NE(nullptr, lod);
    ASSERT_EQ(2u, lod->getLevels().size());
    EXPECT_EQ(nearNode, lod->getLevels()[0].node);
    EXPECT_EQ(farNode, lod->getLevels()[1].node);
    EXPECT_FLOAT_EQ(3000.0f * 3000.0f, lod->getLevels()[1].distanceSQ);
    EXPECT_FLOAT_EQ(8000.0f * 8000.0f, lod->getMaxDistanceSQ());
    EXPECT_EQ(scene, other->getParent());
    lod->drop();

    // A node with only "lodmax" is found by "lod" too: a level at that
    // distance. No property at all: no group.
    auto* only = new MaterialNode("only", ESNT_COLLADA_NODE);
    only->Property = "lodmax=5";
    lod = ZA3DAdavi::parseSceneNodeForLOD(only, nullptr);
    ASSERT_NE(nullptr, lod);
    EXPECT_FLOAT_EQ(500.0f * 500.0f, lod->getLevels()[0].distanceSQ);
    EXPECT_FLOAT_EQ(500.0f * 500.0f, lod->getMaxDistanceSQ());
    lod->drop();
    // The test kept its own reference to this node, so it outlives the group dropped just before.
    only->drop();
    // This node is still alive because scene kept it when the other two moved to the group.
    EXPECT_EQ(nullptr, ZA3DAdavi::parseSceneNodeForLOD(other, nullptr));
}
