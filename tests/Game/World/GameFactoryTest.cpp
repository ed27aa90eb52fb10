// The game's COLLADA factories and the billboard node: which records become
// billboards, the facing rule, following at a height, the local clock that
// plays the children from setParent on, lengths from the timeline, and the
// material helpers.
#include "SceneUtilityFixture.h"

#include "World/CustomBillboardSceneNode.h"

#include "collada/CSceneNode.h"
#include "scene/ICameraSceneNode.h"
#include "scene/ITimelineController.h"
#include "support/FakeVideoDriver.h"

using namespace scenetest;
using namespace duz;
using namespace duz::scene;
using testsupport::BcolDocument;
using testsupport::BcolNodeDesc;
using testsupport::JournalAnimator;
using testsupport::JournalSceneNode;
using testsupport::SceneJournal;

namespace
{

// Where the rotation sends local +Y.
core::vector3df factoryLocalY(const core::quaternion& q)
{
    // rotateVect works in place, so y goes in as the unit vector and comes out turned. With the
    // facing for a view along +X the result is (1, 0, 0).
    core::vector3df y(0, 1, 0);
    q.getMatrix().rotateVect(y);
    return y;
}

// Holds one billboard under the root, an empty node at (10, 20, 30) for it to follow, and a
// journalling animator that shows at which times the billboard plays its children.
class BillboardTest : public SceneUtilityTest
{
protected:
    void SetUp() override
    {
        SceneUtilityTest::SetUp();
        // Built from an empty database and an empty record, the node has no timeline, so setLength
        // keeps the number it is given and the tests can choose the length.
        Node = new CustomBillboardSceneNode(collada::CColladaDatabase(), collada::SNode());
        Smgr->getRootSceneNode()->addChild(Node);
        // The root holds its own reference after addChild, so the one from new is given up here.
        // Dropping before addChild would destroy the node. The Node pointer then only borrows, and
        // the same goes for the animator below.
        Node->drop();
        Followed = Smgr->addEmptySceneNode();
        Followed->setPosition(core::vector3df(10, 20, 30));
        Animator = new JournalAnimator("anim", &Journal);
        Node->addAnimator(Animator);
        Animator->drop();
        Journal.clear();
    }
    //! The times the children were animated at, frame by frame.
    std::vector<std::string> frames(u32 from, u32 step, int count)
    {
        // Clearing first makes the answer hold this call's frames alone. frames(5099, 33, 3)
        // animates at 5099, 5132 and 5165, while the journal holds the times that were passed on
        // to the animator.
        Journal.clear();
        for (int i = 0; i < count; ++i)
            Node->OnAnimate(from + step * static_cast<u32>(i));
        return Journal;
    }

    CustomBillboardSceneNode* Node = nullptr;
    ISceneNode* Followed = nullptr;
    JournalAnimator* Animator = nullptr;
    SceneJournal Journal;
};

// The line JournalAnimator writes for one call, compared as a whole string. The name "anim" from
// SetUp and both spaces before the number must therefore stay as they are.
std::string factoryAt(u32 t) { return "anim animate  " + std::to_string(t); }

} // namespace

TEST_F(SceneUtilityTest, theGameFactoryMakesBillboardsOfRecordsWhoseBillboardIsOne)
{
    // The value is judged as a number, so "01" counts as 1 while "2" and "yes" do not, and the
    // entry may stand after others split off by a semicolon. The null case is a record with no
    // user property, which differs from one with an empty text.
    const struct
    {
        const char* property;
        bool billboard;
    } cases[] = {
        {"billboard=1", true},          {"lodmax=30;billboard=1", true}, {"billboard=01", true},
        {"billboard=0", false},         {"billboard=2", false},          {"billboard=yes", false},
        {"kind=door", false},           {nullptr, false},
    };
    std::vector<BcolNodeDesc> nodes;
    for (std::size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        BcolNodeDesc n;
        n.id = n.name = "n" + std::to_string(i);
        n.hasUserProperty = cases[i].property != nullptr;
        n.userProperty = cases[i].property ? cases[i].property : "";
        // A height other than 0, so that the check of Z below proves the position came from the
        // record and not from a default.
        n.position[2] = 7;
        nodes.push_back(n);
    }
    write("marks.bcol", sceneOf(nodes));
    ISceneNode* scene = load("marks.bcol");
    ASSERT_NE(nullptr, scene);
    for (std::size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        const std::string id = "n" + std::to_string(i);
        ISceneNode* node = scene->getSceneNodeFromUID(id.c_str());
        ASSERT_NE(nullptr, node) << id << ": found by its record's id";
        auto* billboard = dynamic_cast<CustomBillboardSceneNode*>(node);
        EXPECT_EQ(cases[i].billboard, billboard != nullptr) << (cases[i].property ? cases[i].property : "none");
        if (billboard)
        {
            EXPECT_FALSE(billboard->isVisible()) << "hidden until it follows or is shown";
            EXPECT_EQ(id, billboard->getName()) << "the database names and places it";
            EXPECT_FLOAT_EQ(7, billboard->getPosition().Z);
            EXPECT_EQ(ESNT_COLLADA_ROOT, billboard->getType());
        }
    }
    // load hands its caller a reference, so every scene loaded in this test is dropped once. The
    // nodes found inside it must not be used after that.
    scene->drop();

    // Called directly, without a file: a record with no data must be taken as unmarked and give an
    // ordinary node, which the caller owns and drops.
    collada::CSceneNode* plain = CGameFactory::getInstance()->createNode(collada::CColladaDatabase(), collada::SNode());
    EXPECT_EQ(nullptr, dynamic_cast<CustomBillboardSceneNode*>(plain)) << "a null record";
    plain->drop();
    EXPECT_EQ(CGameFactory::getInstance(), CGameFactory::getInstance());

    // The billboard factory makes the whole scene one; inside, a marked
    // record stays plain.
    CGameBillboardFactory factory;
    // The same file through the other factory. Record n0 says billboard=1 and became a billboard
    // above, so finding it plain here shows that this factory goes by the root and not by the
    // property.
    ISceneNode* whole = load("marks.bcol", &factory);
    ASSERT_NE(nullptr, whole);
    EXPECT_NE(nullptr, dynamic_cast<CustomBillboardSceneNode*>(whole));
    EXPECT_FALSE(whole->isVisible());
    EXPECT_EQ(nullptr, dynamic_cast<CustomBillboardSceneNode*>(whole->getSceneNodeFromUID("n0")));
    whole->drop();
}

// facing takes the camera's position and its target. The view is their difference with Z left out,
// and the answer is the turn about z that carries local +Y onto it.
TEST(BillboardFacing, theCamerasHorizontalViewTurnsLocalYAndKeepsZUp)
{
    // The camera stands away from the origin so that a result worked out from the target alone,
    // and not from target minus position, would fail.
    const core::vector3df c(100, 200, 50);
    const core::quaternion alongY = CustomBillboardSceneNode::facing(c, c + core::vector3df(0, 10, 0));
    EXPECT_EQ(core::quaternion(0, 0, 0, 1), alongY) << "the identity";
    const core::quaternion pitched = CustomBillboardSceneNode::facing(c, c + core::vector3df(0, 10, -7));
    EXPECT_EQ(alongY, pitched) << "the pitch is ignored";

    const core::vector3df x = factoryLocalY(CustomBillboardSceneNode::facing(c, c + core::vector3df(5, 0, 0)));
    EXPECT_NEAR(1, x.X, 1e-6f);
    EXPECT_NEAR(0, x.Y, 1e-6f);
    EXPECT_NEAR(0, x.Z, 1e-6f);

    // Diagonal, backward and steep views. For (-3, 2, 9) the Z of 9 is dropped and the rest
    // divided by the root of 13, so local +Y must land near (-0.832, 0.555, 0).
    const struct
    {
        core::vector3df view;
    } headings[] = {{{1, 1, 0}}, {{-1, 0, 0}}, {{0, -1, 0}}, {{-3, 2, 9}}};
    for (const auto& h : headings)
    {
        const core::quaternion q = CustomBillboardSceneNode::facing(c, c + h.view);
        core::vector3df flat(h.view.X, h.view.Y, 0);
        flat.normalize();
        const core::vector3df y = factoryLocalY(q);
        EXPECT_NEAR(flat.X, y.X, 1e-5f);
        EXPECT_NEAR(flat.Y, y.Y, 1e-5f);
        core::vector3df z(0, 0, 1);
        q.getMatrix().rotateVect(z);
        EXPECT_NEAR(1, z.Z, 1e-5f) << "up stays up";
        // For a proper rotation the turned x cross the turned y gives the turned z, so the product
        // is 1. A mirrored basis could pass the checks on y and z and would give -1 here.
        core::vector3df xAxis(1, 0, 0);
        q.getMatrix().rotateVect(xAxis);
        EXPECT_NEAR(1, xAxis.crossProduct(y).dotProduct(z), 1e-5f) << "a turn, never a mirror";
    }

    // A view straight down leaves nothing once Z is dropped, so there is no direction to
    // normalize. The result is then a fixed turn that sends local +Y to -Y.
    EXPECT_EQ(core::quaternion(0, 0, 1, 0), CustomBillboardSceneNode::facing(c, c + core::vector3df(0, 0, -100)))
        << "straight down: the half turn about z";
}

TEST_F(BillboardTest, aVisibleBillboardFacesTheGameCameraAndWithoutOneKeepsItsTurn)
{
    Node->setVisible(true);
    // Of unit length (0.01 + 0.04 + 0.09 + 0.86 = 1) and unlike any heading used here, so a turn
    // that was overwritten or reset would show.
    const core::quaternion kept(0.1f, 0.2f, 0.3f, 0.927362f);
    Node->setRotation(kept);
    // This frame has to run before the getInstance call below, which brings the camera manager in.
    // After it the case without a camera could no longer be tested.
    Node->OnAnimate(10);
    EXPECT_EQ(kept, Node->getRotation()) << "no camera manager yet";

    ICameraSceneNode* camera = CameraManager::getInstance()->getCamera();
    ASSERT_NE(nullptr, camera);
    camera->setPosition(core::vector3df(0, 0, 0));
    camera->setTarget(core::vector3df(100, 0, 0));
    // No scene pass moves the camera in this test, so its absolute position is brought up to date
    // by hand before the billboard looks at it.
    camera->updateAbsolutePosition();
    Node->OnAnimate(20);
    EXPECT_NEAR(1, factoryLocalY(Node->getRotation()).X, 1e-5f);

    // The camera now looks along +Y, but the hidden node keeps facing +X. It still records the
    // time of the frame, so the first visible frame later measures only the gap since the last
    // one.
    Node->setVisible(false);
    camera->setTarget(core::vector3df(0, 100, 0));
    Node->OnAnimate(30);
    EXPECT_NEAR(1, factoryLocalY(Node->getRotation()).X, 1e-5f) << "hidden: nothing but the time";
    EXPECT_EQ(30u, Node->m_lastTime);
}

// Each visible frame animates the children at the local clock and then, while playing, adds the
// time since the frame before. The first frame after setParent therefore shows 0 and not 33.
TEST_F(BillboardTest, fromSetParentTheChildrenPlayOnTheLocalClockThenRestAtZero)
{
    Node->setLength(1000);
    EXPECT_EQ(1000u, Node->getLength()) << "no timeline: the length given";
    // These hidden frames leave the last time at 5066. The next frame, at 5099, then adds 33 to
    // the clock and not the whole 5099.
    frames(5000, 33, 3);
    EXPECT_TRUE(Journal.empty()) << "hidden, it only keeps the time";

    Node->setParent(Followed);
    EXPECT_TRUE(Node->isVisible());
    EXPECT_TRUE(Node->isPlaying());
    EXPECT_EQ((std::vector<std::string>{factoryAt(0), factoryAt(33), factoryAt(66)}), frames(5099, 33, 3));
    EXPECT_EQ(core::vector3df(10, 20, 30), Node->getPosition()) << "at the followed node";

    // On to past the length: back to 0, and it rests there.
    frames(5198, 33, 28);
    // The clock stood at 99 after three frames. Of the 28 that follow, the 27th brings it to 990
    // and the last to 1023, past the length of 1000, which sets it to 0 and ends the play.
    EXPECT_FALSE(Node->isPlaying());
    EXPECT_EQ(0u, Node->getLocalTime());
    EXPECT_EQ((std::vector<std::string>{factoryAt(0), factoryAt(0)}), frames(6200, 33, 2));
    EXPECT_TRUE(Node->isVisible()) << "still following";

    // The offset is added to the followed node's Z when a frame runs: 30 + 100 = 130. Setting it
    // moves nothing by itself.
    Node->m_heightOffset = 100;
    frames(6300, 33, 1);
    EXPECT_EQ(core::vector3df(10, 20, 130), Node->getPosition());
}

// Only the first setParent starts the clock. Calling it again with the same node, or with another
// one, changes at most whom the billboard follows.
TEST_F(BillboardTest, setParentTwiceKeepsTheClockAndAnotherNodeContinuesIt)
{
    Node->setLength(1000);
    frames(0, 33, 1);
    Node->setParent(Followed);
    frames(33, 33, 4);
    const u32 clock = Node->getLocalTime();
    // The hidden frame at 0 sets the last time, then the frames at 33, 66, 99 and 132 add 33 each.
    // They played at 0 to 99, and the 132 is played by the next frame.
    EXPECT_EQ(132u, clock);
    Node->setParent(Followed);
    EXPECT_EQ(clock, Node->getLocalTime());
    EXPECT_EQ(std::vector<std::string>{factoryAt(132)}, frames(165, 33, 1));

    ISceneNode* other = Smgr->addEmptySceneNode();
    Node->setParent(other);
    EXPECT_EQ(std::vector<std::string>{factoryAt(165)}, frames(198, 33, 1)) << "the play goes on";

    // A null node ends the following and hides the billboard, but does not stop the play, so
    // visible and playing are two separate states.
    Node->setParent(nullptr);
    EXPECT_FALSE(Node->isVisible());
    EXPECT_EQ(nullptr, Node->getFollowedNode());
    EXPECT_TRUE(Node->isPlaying()) << "playing keeps its value";
}

TEST_F(SceneUtilityTest, theLengthComesFromTheFirstAnimatorsTimeline)
{
    write(testsupport::kImpactEffectScene, testsupport::impactEffectScene());
    CGameBillboardFactory factory;
    ISceneNode* scene = load(testsupport::kImpactEffectScene, &factory);
    auto* billboard = dynamic_cast<CustomBillboardSceneNode*>(scene);
    ASSERT_NE(nullptr, billboard);
    ASSERT_FALSE(billboard->getAnimators().empty());
    // setLength asks the first animator for a timeline and prefers that timeline's own length. The
    // 1000 passed below is used only where there is none, as in the clock tests above.
    ITimelineController* timeline = (*billboard->getAnimators().begin())->getTimelineCtrl();
    ASSERT_NE(nullptr, timeline);
    // Set to the opposite of what is expected, so that the false read back below can only have
    // been written by setLength.
    timeline->setLoop(true);
    billboard->setLength(1000);
    EXPECT_EQ(300u, billboard->getLength()) << "the clip's length, not the one given";
    EXPECT_FALSE(timeline->getLoop()) << "the timeline takes the billboard's loop flag";
    scene->drop();
}

// The two kinds of helper go to different depths: setColor colours a mesh node and stops there,
// while the type and flag helpers change every node of the tree, the top one included.
TEST_F(SceneUtilityTest, billboardMaterialHelpersWalkTheTree)
{
    ISceneNode* root = Smgr->getRootSceneNode();
    auto* group = new MaterialNode("group", ESNT_COLLADA_NODE, 1);
    auto* outer = new MaterialNode("outer", ESNT_COLLADA_SKIN_MESH, 1);
    auto* inner = new MaterialNode("inner", ESNT_COLLADA_MESH, 1);
    root->addChild(group);
    group->addChild(outer);
    outer->addChild(inner);
    // Each node is now held by its parent, so the references from new can go. This has to come
    // after the addChild calls.
    for (ISceneNode* n : {static_cast<ISceneNode*>(group), static_cast<ISceneNode*>(outer), static_cast<ISceneNode*>(inner)})
        n->drop();
    // Differs from the nodes' starting diffuse colour, which is what lets the two EXPECT_NE checks
    // below tell an untouched material from a coloured one.
    const video::SColor tint(255, 10, 20, 30);
    CustomBillboardSceneNode::setColor(group, tint);
    EXPECT_EQ(tint, outer->Materials[0].getDiffuseColor());
    EXPECT_NE(tint, inner->Materials[0].getDiffuseColor()) << "not below a mesh node";
    EXPECT_NE(tint, group->Materials[0].getDiffuseColor()) << "only mesh nodes";

    CustomBillboardSceneNode::setChildrenMaterialType(group, video::EMT_TRANSPARENT_ADD_COLOR);
    CustomBillboardSceneNode::setChildrenMaterialFlag(group, video::EMF_ZWRITE_ENABLE, false);
    for (MaterialNode* n : {group, outer, inner})
    {
        EXPECT_EQ(video::EMT_TRANSPARENT_ADD_COLOR, n->Materials[0].getMaterialType()) << n->getName();
        EXPECT_FALSE(n->Materials[0].getFlag(video::EMF_ZWRITE_ENABLE)) << n->getName();
    }
}

TEST_F(BillboardTest, debugDrawsTheFollowedNodesAxes)
{
    testsupport::FakeVideoDriver driver;
    Node->debug(&driver);
    EXPECT_TRUE(driver.draws().empty()) << "only while following";
    Node->setParent(Followed);
    // The axes start at the followed node's absolute position, which no scene pass has worked out
    // here. Each checked line is 300 long: X runs from 10 to 310 and Z from 30 to 330.
    Followed->updateAbsolutePosition();
    Node->debug(&driver);
    ASSERT_EQ(3u, driver.draws().size());
    EXPECT_EQ(core::vector3df(10, 20, 30), driver.draws()[0].start);
    EXPECT_EQ(core::vector3df(310, 20, 30), driver.draws()[0].end);
    EXPECT_EQ(core::vector3df(10, 20, 330), driver.draws()[2].end);
    EXPECT_EQ(video::SColor(0xFF0000FFu), driver.draws()[0].color);
    EXPECT_EQ(video::SColor(0xFFFF0000u), driver.draws()[2].color);
}
