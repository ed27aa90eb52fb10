/*
 * Builds small scene trees by hand and checks transforms, visibility, ownership, searches,
 * attributes, cloning, tree logging and the animation walk against expected values. Journal nodes
 * and animators append lines such as "ca animate c 6" to a shared list, so a test can compare the
 * order of calls as well as the results. Expected matrices come from two local helpers that work
 * from position, quaternion and scale. Objects are reference counted: new gives the test one
 * reference and a parent or list takes its own, so tests drop what they created. A placement
 * change reaches the absolute matrix through OnAnimate or updateAbsolutePosition, so one of them
 * usually runs before the check.
 */
#include "io/CAttributes.h"
#include "scene/CDummyTransformationSceneNode.h"
#include "scene/CEmptySceneNode.h"
#include "scene/ITimelineController.h"
#include "scene/ITriangleSelector.h"
#include "support/SceneTestNodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

using namespace duz;
using namespace duz::scene;
using testsupport::CountingSceneManager;
using testsupport::JournalAnimator;
using testsupport::JournalSceneNode;
using testsupport::SceneJournal;

namespace
{

// The relative matrix the node base builds from a placement, written out
// from the quaternion formula ([1] = 2XY - 2ZW) independently of the node.
core::matrix4 expectedRelativeMatrix(const core::vector3df& p, const core::quaternion& q, const core::vector3df& s)
{
    // The formula below holds for a unit quaternion, which is why the random tests normalize
    // theirs before passing it in.
    const float X = q.X, Y = q.Y, Z = q.Z, W = q.W;
    // Laid out one matrix column per row of text. For a quarter turn about z, q = (0, 0, h, h)
    // with h * h = 0.5, entry 1 is 0 - 2 * 0.5 = -1 and entry 3 is +1.
    const float rot[9] = {1 - 2 * Y * Y - 2 * Z * Z, 2 * X * Y - 2 * Z * W,     2 * X * Z + 2 * Y * W,
                          2 * X * Y + 2 * Z * W,     1 - 2 * X * X - 2 * Z * Z, 2 * Y * Z - 2 * X * W,
                          2 * X * Z - 2 * Y * W,     2 * Y * Z + 2 * X * W,     1 - 2 * X * X - 2 * Y * Y};
    const float scale[3] = {s.X, s.Y, s.Z};
    core::matrix4 m;
    // Column c is multiplied by scale[c] as a whole, so the scale acts on local axes before the
    // rotation turns them. Elements are addressed as column * 4 + row.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            m[c * 4 + r] = rot[c * 3 + r] * scale[c];
    // With these and the four lines below, all 16 elements have been written, so nothing depends
    // on what the matrix held after construction.
    m[3] = m[7] = m[11] = 0;
    m[12] = p.X;
    m[13] = p.Y;
    m[14] = p.Z;
    m[15] = 1;
    return m;
}

// Column-major product of two affine matrices.
core::matrix4 affineProduct(const core::matrix4& a, const core::matrix4& b)
{
    // A separate result matrix, because writing into a or b would spoil elements that later sums
    // still read.
    core::matrix4 x;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
        {
            float v = 0;
            // Row r of a times column c of b, so b is applied first: a is the parent's absolute
            // matrix and b the child's relative one. With pure translations of 10 and 1 along x,
            // element 12 is 1 * 1 + 10 * 1 = 11.
            for (int k = 0; k < 4; ++k)
                v += a[k * 4 + r] * b[c * 4 + k];
            x[c * 4 + r] = v;
        }
    return x;
}

// Compares element by element without stopping at the first mismatch, so a failure lists each
// wrong index. A tolerance of 0 demands equal values.
void expectMatrixNear(const core::matrix4& expected, const core::matrix4& actual, float tolerance)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(expected[i], actual[i], tolerance) << "element " << i;
}

// The smallest concrete selector: it has no triangles, and its overloads set count to 0 so that a
// caller reads a defined result. The test that uses it looks at the reference count alone.
class CountedSelector : public ITriangleSelector
{
public:
    s32 getTriangleCount() const override { return 0; }
    void getTriangles(core::triangle3df*, s32, s32& count, const core::matrix4*) const override { count = 0; }
    void getTriangles(core::triangle3df*, s32, s32& count, const core::aabbox3d<f32>&,
                      const core::matrix4*) const override
    {
        count = 0;
    }
    void getTriangles(core::triangle3df*, s32, s32& count, const core::line3d<f32>&,
                      const core::matrix4*) const override
    {
        count = 0;
    }
};

} // namespace

// ---- transformation caches ----

TEST(SceneNodeTransform, NewNodeHasUnflaggedIdentityAndTheRecomputeFlags)
{
    JournalSceneNode* node = new JournalSceneNode("n");
    const core::matrix4& abs = node->getAbsoluteTransformation();
    EXPECT_TRUE(abs.isIdentity());
    // The values are those of an identity, yet the matrix's own identity marker is off, so code
    // that tests the marker still takes the general path.
    EXPECT_FALSE(abs.getDefinitelyIdentityMatrix());
    // Contains the bit 0x40, which the tests below read as the absolute-changed flag: a node
    // starts out as changed, so the first walk has work to do.
    EXPECT_EQ(0x240u, node->getNodeFlags());
    node->drop();
}

// Reads the relative matrix once to fill the cache, changes the position, then reads it again.
// What the second read left alone shows which parts were rebuilt.
TEST(SceneNodeTransform, CacheRebuildRules)
{
    struct Case
    {
        const char* what;
        core::vector3df scale;
        // When set, the test overwrites a cached rotation element before the move, to see whether
        // the next read replaces it.
        bool onlyPosition;
        float expected0; // element 0 after the read
    };
    const Case cases[] = {
        {"scale within the epsilon is one", core::vector3df(1.0000005f, 1, 1), false, 1.0f},
        {"scale past the epsilon scales", core::vector3df(1.00001f, 1, 1), false, 1.00001f},
        // Only the position changed: the poked rotation element survives.
        {"position only rewrites the translation", core::vector3df(1, 1, 1), true, 42.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        JournalSceneNode* node = new JournalSceneNode("n");
        node->setScale(c.scale);
        // This read uses up the change made by setScale. Without it the second read would rebuild
        // rotation and scale too, and the poked 42 would be lost.
        node->getRelativeTransformation();
        if (c.onlyPosition)
            node->relativeCache()[0] = 42.0f;
        node->setPosition(core::vector3df(7, 8, 9));
        // The position is the sole change since the last read, so elements 12 to 14 are rewritten
        // while element 0 keeps the first read's scale, or the poked value.
        const core::matrix4& m = node->getRelativeTransformation();
        EXPECT_FLOAT_EQ(c.expected0, m[0]);
        EXPECT_EQ(7.0f, m[12]);
        EXPECT_EQ(8.0f, m[13]);
        EXPECT_EQ(9.0f, m[14]);
        // The three bits in 0x38 must be clear after a read. A bit left standing would mean that
        // the cache still counts as out of date.
        EXPECT_EQ(0u, node->getNodeFlags() & 0x38u);
        node->drop();
    }
}

// The changed flag is how a parent tells its children to recompute: it is raised when the parent
// updates and cleared before the walk returns.
TEST(SceneNodeTransform, ChildRecomputesWhileItsParentsAbsoluteChangedFlagIsSet)
{
    JournalSceneNode* parent = new JournalSceneNode("p");
    JournalSceneNode* child = new JournalSceneNode("c", nullptr, parent);
    // Settles both nodes, since a new node starts with its flag raised and the child would
    // otherwise recompute for that reason.
    parent->OnAnimate(0);
    EXPECT_EQ(0u, parent->getNodeFlags() & 0x40u);

    parent->setPosition(core::vector3df(10, 0, 0));
    // The parent has not run its own update: the child sees nothing to do.
    child->updateAbsolutePosition(false);
    // Setting the position marks the parent's relative placement but does not raise the flag the
    // child looks at, so the child keeps its old 0.
    EXPECT_EQ(0.0f, child->getAbsolutePosition().X);

    parent->OnAnimate(0);
    // Within one walk the parent updates first and raises its flag, the child sees it and computes
    // 10 + 0, and the flag is down again by the next line.
    EXPECT_EQ(10.0f, child->getAbsolutePosition().X);
    EXPECT_EQ(0u, parent->getNodeFlags() & 0x40u);
    child->drop();
    parent->drop();
}

// Freezing stops both OnAnimate and OnUpdateTime at the node, children included, and leaves the
// node's flags as they were.
TEST(SceneNodeTransform, FrozenNodeSkipsItsSubtreeAndKeepsItsChangedFlag)
{
    SceneJournal journal;
    JournalSceneNode* parent = new JournalSceneNode("p", &journal);
    JournalSceneNode* child = new JournalSceneNode("c", &journal, parent);
    JournalAnimator* parentAnimator = new JournalAnimator("pa", &journal);
    JournalAnimator* childAnimator = new JournalAnimator("ca", &journal);
    parent->addAnimator(parentAnimator);
    child->addAnimator(childAnimator);
    // The node took its own reference in addAnimator, so the animators live on after the test
    // gives up its own.
    parentAnimator->drop();
    childAnimator->drop();
    // An update outside the walk raises the flag and nothing clears it here, which gives the
    // frozen walk a raised flag to preserve.
    parent->updateAbsolutePosition(false);
    ASSERT_NE(0u, parent->getNodeFlags() & 0x40u);

    journal.clear();
    parent->SetOption(EOF_FROZEN, true);
    parent->OnAnimate(5);
    parent->OnUpdateTime(5);
    EXPECT_TRUE(journal.empty());
    // Still raised, because the skipped walk also skipped the step that clears it. The children
    // can therefore still learn of the change after thawing.
    EXPECT_NE(0u, parent->getNodeFlags() & 0x40u);

    parent->SetOption(EOF_FROZEN, false);
    parent->OnAnimate(6);
    // The parent's animator runs before the child's. The calls made at time 5 while frozen are
    // lost, not replayed.
    EXPECT_EQ((SceneJournal{"pa animate p 6", "ca animate c 6"}), journal);
    child->drop();
    parent->drop();
}

// The transformed box is cached apart from the matrix, and setting the absolute matrix directly
// does not refresh it.
TEST(SceneNodeTransform, SetAbsoluteTransformationLeavesTheBoxCache)
{
    JournalSceneNode* node = new JournalSceneNode("n");
    node->setPosition(core::vector3df(5, 0, 0));
    node->updateAbsolutePosition(false);
    // Held by value, so the later comparison is with the box as it was and not with the node's own
    // storage.
    const core::aabbox3d<f32> before = node->getTransformedBoundingBox();
    // The node's box reaches from -1 to 1 on each axis; moved by 5 along x it becomes 4 to 6.
    EXPECT_EQ(core::aabbox3d<f32>(4, -1, -1, 6, 1, 1), before);

    core::matrix4 moved;
    moved.setTranslation(core::vector3df(100, 0, 0));
    node->setAbsoluteTransformation(moved);
    EXPECT_NE(0u, node->getNodeFlags() & 0x40u);
    // The matrix now says x = 100, but the box is still the one cached for x = 5.
    EXPECT_EQ(before, node->getTransformedBoundingBox());
    node->drop();
}

// Uses an asymmetric box and a scale on one axis, so that a swapped axis, a wrong sign or a scale
// applied after the rotation gives a different result.
TEST(SceneNodeTransform, TransformedBoxOfARotatedScaledNode)
{
    JournalSceneNode* node = new JournalSceneNode("n");
    node->Box = core::aabbox3d<f32>(0, 0, 0, 2, 1, 1);
    // A quarter turn about z: x goes to y.
    const float h = std::sqrt(0.5f);
    node->setRotation(core::quaternion(0, 0, h, h));
    node->setScale(core::vector3df(1, 3, 1));
    node->updateAbsolutePosition(false);
    const core::aabbox3d<f32> box = node->getTransformedBoundingBox();
    // The formula's [1] = 2XY - 2ZW = -1 sends local x to world -y.
    EXPECT_NEAR(0.0f, box.MinEdge.X, 1e-5f);
    // Local y runs from 0 to 1, is scaled to 3 and is then turned onto world x, giving 0 to 3.
    // Scaling after the turn would stretch world y instead.
    EXPECT_NEAR(3.0f, box.MaxEdge.X, 1e-5f);
    // Local x runs from 0 to 2 and keeps its length, landing on world y from -2 to 0. The turn
    // reverses the ends, so minimum and maximum must be sorted anew.
    EXPECT_NEAR(-2.0f, box.MinEdge.Y, 1e-5f);
    EXPECT_NEAR(0.0f, box.MaxEdge.Y, 1e-5f);
    node->drop();
}

// Builds twelve nodes with random placements and computes each expected absolute matrix alongside,
// then compares them after a single walk.
TEST(SceneNodeTransform, RandomTreeMatchesTheQuaternionFormula)
{
    // A fixed seed, so that a failing tree comes up again on the next run with the same library.
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> coordinate(-10, 10);
    std::uniform_real_distribution<float> unit(-1, 1);
    std::uniform_real_distribution<float> scaleFactor(0.5f, 2);

    // Plain pointers without ownership. They stay valid because each node is held by its parent
    // until the root is dropped.
    std::vector<JournalSceneNode*> nodes;
    std::vector<core::matrix4> expected;
    JournalSceneNode* root = new JournalSceneNode("root");
    for (int i = 0; i < 12; ++i)
    {
        // The first node hangs below the root and later ones below an earlier node, so a parent's
        // expected matrix is ready before its child needs it.
        JournalSceneNode* parent = nodes.empty() ? root : nodes[random() % nodes.size()];
        JournalSceneNode* node = new JournalSceneNode("n", nullptr, parent);
        // The order in which arguments are evaluated is not fixed, but q, p and s are stored and
        // then given to both the node and the formula, so the two sides agree in any case.
        core::quaternion q(unit(random), unit(random), unit(random), unit(random));
        q.normalize();
        const core::vector3df p(coordinate(random), coordinate(random), coordinate(random));
        const core::vector3df s(scaleFactor(random), scaleFactor(random), scaleFactor(random));
        node->setPosition(p);
        node->setRotation(q);
        node->setScale(s);
        nodes.push_back(node);
        const core::matrix4 relative = expectedRelativeMatrix(p, q, s);
        // For a child of the root the index is a placeholder that is not used. Otherwise the
        // parent is an earlier node, so its index lies within expected, which at this point is one
        // shorter than nodes.
        const size_t parentIndex =
            parent == root ? nodes.size() : static_cast<size_t>(std::find(nodes.begin(), nodes.end(), parent) -
                                                                nodes.begin());
        // The root stays at identity, so below it relative and absolute are the same.
        expected.push_back(parent == root ? relative : affineProduct(expected[parentIndex], relative));
        node->drop();
    }
    root->OnAnimate(0);
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        SCOPED_TRACE(i);
        // The tolerance leaves room for rounding that adds up along a chain of multiplied
        // matrices.
        expectMatrixNear(expected[i], nodes[i]->getAbsoluteTransformation(), 1e-3f);
    }
    root->drop();
}

// A matrix handed in is split into position, rotation and scale and is also kept as the relative
// matrix itself.
TEST(SceneNodeTransform, SetRelativeTransformationDecomposesTheMatrix)
{
    JournalSceneNode* node = new JournalSceneNode("n");
    const float h = std::sqrt(0.5f);
    const core::matrix4 m =
        expectedRelativeMatrix(core::vector3df(1, 2, 3), core::quaternion(h, 0, 0, h), core::vector3df(1, 1, 1));
    node->setRelativeTransformation(m);
    EXPECT_TRUE(node->getPosition().equals(core::vector3df(1, 2, 3)));
    EXPECT_TRUE(node->getRotation().equals(core::quaternion(h, 0, 0, h), 1e-5f));
    EXPECT_TRUE(node->getScale().equals(core::vector3df(1, 1, 1), 1e-5f));
    // No rebuild is pending, so the next read does not replace the given matrix with one composed
    // from the split parts.
    EXPECT_EQ(0u, node->getNodeFlags() & 0x38u);
    // Tolerance 0: the matrix must come back exactly as given. Composing it again from rounded
    // parts could differ in the last digits.
    expectMatrixNear(m, node->getRelativeTransformation(), 0);
    node->drop();
}

// ---- visibility ----

TEST(SceneNodeVisibility, Combinations)
{
    struct Case
    {
        const char* what;
        // The two "before" settings are applied before addChild, so they test what a child takes
        // over at the moment it is attached.
        bool parentHiddenBefore;
        bool childHiddenBefore;
        // The two "after" settings reach a child that is already attached, so they test how a
        // change is passed down.
        bool hideParentAfter;
        bool showParentAfter;
        // The combined result of the node's own setting and its parent's state, as isVisible
        // reports it.
        bool childVisible;
        // What the child was told itself. Hiding the parent leaves it alone, which is how showing
        // the parent can bring the child back.
        bool childOwn;
    };
    const Case cases[] = {
        {"both visible", false, false, false, false, true, true},
        {"hidden child under a visible parent stays hidden", false, true, false, false, false, false},
        {"visible child under a hidden parent is not visible", true, false, false, false, false, true},
        {"hiding the parent hides the child", false, false, true, false, false, true},
        {"showing the parent again shows the child", false, false, true, true, true, true},
        {"a child hidden itself stays hidden when the parent shows", true, true, false, true, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        JournalSceneNode* parent = new JournalSceneNode("p");
        JournalSceneNode* child = new JournalSceneNode("c");
        parent->setVisible(!c.parentHiddenBefore);
        child->setVisible(!c.childHiddenBefore);
        parent->addChild(child);
        // Two separate tests, not alternatives: the fifth case hides and then shows the parent,
        // and the child must follow both times.
        if (c.hideParentAfter)
            parent->setVisible(false);
        if (c.showParentAfter)
            parent->setVisible(true);
        EXPECT_EQ(c.childVisible, child->isVisible());
        EXPECT_EQ(c.childOwn, child->ownVisibility());
        child->drop();
        parent->drop();
    }
}

// Reading attributes changes the node's combined visibility alone. The own setting and the
// children stay as they were.
TEST(SceneNodeVisibility, VisibleFromAttributesDoesNotNotifyChildren)
{
    JournalSceneNode* parent = new JournalSceneNode("p");
    JournalSceneNode* child = new JournalSceneNode("c", nullptr, parent);
    io::CAttributes attributes;
    // Writes a full set first, so that the read below changes nothing except the one value altered
    // in between.
    parent->serializeAttributes(&attributes, nullptr);
    attributes.setAttribute("Visible", false);
    parent->deserializeAttributes(&attributes, nullptr);
    EXPECT_FALSE(parent->isVisible());
    // The child was not told of the change, so it goes on reporting itself visible below a parent
    // that does not.
    EXPECT_TRUE(child->isVisible());
    // The own visibility is still true, so this changes nothing.
    parent->setVisible(true);
    EXPECT_FALSE(parent->isVisible());
    child->drop();
    parent->drop();
}

// ---- ownership and managers ----

TEST(SceneNodeTree, ReaddingAChildMovesItToTheEndWithOneReference)
{
    JournalSceneNode* parent = new JournalSceneNode("p");
    JournalSceneNode* a = new JournalSceneNode("a", nullptr, parent);
    JournalSceneNode* b = new JournalSceneNode("b", nullptr, parent);
    // One reference from new and one held by the parent.
    EXPECT_EQ(2, a->getReferenceCount());
    parent->addChild(a);
    // Detaching and attaching again must balance out. A count of 3 would mean that the old
    // reference was not given back.
    EXPECT_EQ(2, a->getReferenceCount());
    ASSERT_EQ(2u, parent->getChildren().size());
    EXPECT_EQ(b, *parent->getChildren().begin());
    // The child count stays at two, but a now follows b: adding a node again changes the order of
    // siblings.
    EXPECT_EQ(a, *parent->getChildren().getLast());
    EXPECT_EQ(parent, a->getParent());
    a->drop();
    b->drop();
    parent->drop();
}

// A cycle would make the walk endless and keep reference counts above zero, so addChild must
// refuse such a request and leave the links untouched.
TEST(SceneNodeTree, AddingTheNodeItselfOrAnAncestorIsRefused)
{
    SceneJournal journal;
    JournalSceneNode* root = new JournalSceneNode("root", &journal);
    JournalSceneNode* middle = new JournalSceneNode("middle", &journal, root);
    JournalSceneNode* leaf = new JournalSceneNode("leaf", &journal, middle);
    leaf->addChild(leaf);
    // The root is two levels above the leaf, so looking at the direct parent is not enough: the
    // check has to climb the whole chain.
    leaf->addChild(root);
    leaf->addChild(middle);
    EXPECT_TRUE(leaf->getChildren().empty());
    EXPECT_EQ(root, middle->getParent());
    EXPECT_EQ(nullptr, root->getParent());
    // Animating ends, and dropping frees all three (LeakSanitizer would say).
    root->OnAnimate(1);
    // The first two drops give up the test's references while the parents still hold the nodes.
    // The root's drop then frees the chain from the top.
    leaf->drop();
    middle->drop();
    root->drop();
    // Three "destroyed" lines, one for each node. A cycle that had slipped through would leave
    // nodes alive and the count short.
    EXPECT_EQ(3, std::count_if(journal.begin(), journal.end(),
                               [](const std::string& line) { return line.find("destroyed") != std::string::npos; }));
}

// Moving a subtree to a tree with another manager must reach the descendants too, not just the
// node that was moved.
TEST(SceneNodeTree, SetParentAcrossManagersHandsTheManagerDownChildrenFirst)
{
    SceneJournal journal;
    CountingSceneManager* first = new CountingSceneManager();
    CountingSceneManager* second = new CountingSceneManager();
    JournalSceneNode* home = new JournalSceneNode("home", &journal, nullptr, first);
    JournalSceneNode* away = new JournalSceneNode("away", &journal, nullptr, second);
    // Given no manager of its own, the node takes the one of its parent, and the child below takes
    // it in turn.
    JournalSceneNode* node = new JournalSceneNode("node", &journal, home);
    JournalSceneNode* child = new JournalSceneNode("child", &journal, node);
    EXPECT_EQ(first, child->getSceneManager());

    journal.clear();
    const int noticesBefore = second->HierarchyNotices;
    away->addChild(node);
    EXPECT_EQ(second, node->getSceneManager());
    EXPECT_EQ(second, child->getSceneManager());
    // The child is told before the node above it. This order is part of what the test holds fixed.
    EXPECT_EQ((SceneJournal{"child manager", "node manager"}), journal);
    // One notice for the whole move, even though two nodes changed manager.
    EXPECT_EQ(noticesBefore + 1, second->HierarchyNotices);
    EXPECT_TRUE(home->getChildren().empty());

    // Detaching clears the manager.
    away->removeChild(node);
    EXPECT_EQ(nullptr, node->getSceneManager());
    EXPECT_EQ(nullptr, node->getParent());

    // The node is detached by now, so the test's reference is its last. The child is still held by
    // the node and goes with it on the next line.
    child->drop();
    node->drop();
    away->drop();
    home->drop();
    // The managers are dropped after the nodes that were given them.
    first->drop();
    second->drop();
}

// The plain list accepts the same animator twice, while the bound list keeps it once and is not
// run by the walk.
TEST(SceneNodeTree, AnimatorListsAndTheLastDrop)
{
    SceneJournal journal;
    CountingSceneManager* manager = new CountingSceneManager();
    JournalSceneNode* node = new JournalSceneNode("n", &journal, nullptr, manager);
    JournalAnimator* plain = new JournalAnimator("plain", &journal);
    JournalAnimator* bound = new JournalAnimator("bound", &journal);

    const int notices = manager->HierarchyNotices;
    node->addAnimator(plain);
    node->addAnimator(plain);
    node->addBindedAnimator(bound);
    node->addBindedAnimator(bound);
    // A null animator is ignored by both lists and adds neither an entry nor a notice.
    node->addAnimator(nullptr);
    node->addBindedAnimator(nullptr);
    EXPECT_EQ(2u, node->getAnimators().size());
    EXPECT_EQ(1u, node->getBindedAnimators().size());
    // Two notices for the six calls above.
    EXPECT_EQ(notices + 2, manager->HierarchyNotices);
    // The test's reference plus one for each of the two list entries. The bound animator has a
    // single entry and so stands at 2.
    EXPECT_EQ(3, plain->getReferenceCount());
    EXPECT_EQ(2, bound->getReferenceCount());

    journal.clear();
    node->OnAnimate(3);
    node->OnUpdateTime(4);
    // Two entries mean two calls for each walk. The bound animator leaves no line, since neither
    // walk runs that list.
    EXPECT_EQ((SceneJournal{"plain animate n 3", "plain animate n 3", "plain time 4", "plain time 4"}), journal);

    // From here the node holds the sole references, so its last drop has to destroy both
    // animators.
    plain->drop();
    bound->drop();
    journal.clear();
    node->drop();
    // The bound list is emptied before the plain one. The plain animator is unbound once per entry
    // and dies with its second release, and the node's own line comes last.
    EXPECT_EQ((SceneJournal{"bound unbind n", "bound destroyed", "plain unbind n", "plain unbind n",
                            "plain destroyed", "n destroyed"}),
              journal);
    manager->drop();
}

// Removal works on list entries, not on animators: with two entries for the same one, a single
// call unbinds and releases one of them.
TEST(SceneNodeTree, RemoveAnimatorTakesTheFirstEntryOnly)
{
    SceneJournal journal;
    JournalSceneNode* node = new JournalSceneNode("n", &journal);
    JournalAnimator* animator = new JournalAnimator("a", &journal);
    node->addAnimator(animator);
    node->addAnimator(animator);
    journal.clear();
    node->removeAnimator(animator);
    EXPECT_EQ(1u, node->getAnimators().size());
    EXPECT_EQ((SceneJournal{"a unbind n"}), journal);
    node->removeBindedAnimator(animator); // not bound: nothing
    // Still the one line from before. Asking for an animator that is not in the bound list does
    // not fall back to the plain list.
    EXPECT_EQ(1u, journal.size());
    animator->drop();
    node->drop();
}

// The node holds one reference to its selector, however often the same selector is set.
TEST(SceneNodeTree, TriangleSelectorIsSharedByReference)
{
    CountedSelector* selector = new CountedSelector();
    JournalSceneNode* node = new JournalSceneNode("n");
    node->setTriangleSelector(selector);
    node->setTriangleSelector(selector);
    // The test's reference and the node's. A setter that took a new reference without giving back
    // the old one would show 3.
    EXPECT_EQ(2, selector->getReferenceCount());
    node->drop();
    EXPECT_EQ(1, selector->getReferenceCount());
    selector->drop();
}

// ---- searches ----

TEST(SceneNodeSearch, PreOrderCaseInsensitiveAndAny)
{
    // The tree is root over a and b, with a1 below a. The two nodes named "wheel" and the two
    // cameras sit at different depths, so the result shows the search order.
    JournalSceneNode* root = new JournalSceneNode("root");
    JournalSceneNode* a = new JournalSceneNode("wheel", nullptr, root, nullptr, 1);
    JournalSceneNode* a1 = new JournalSceneNode("wheel", nullptr, a, nullptr, 2);
    JournalSceneNode* b = new JournalSceneNode("body", nullptr, root, nullptr, 3);
    a1->Type = ESNT_CAMERA;
    b->Type = ESNT_CAMERA;

    // Both a and a1 match. The upper one is returned because a node is tested before its children.
    EXPECT_EQ(a, root->getSceneNodeFromName("WHEEL"));
    // The last child of a is a1, so this search starts at a1 and finds it: the starting node takes
    // part in its own search.
    EXPECT_EQ(a1, a->getChildren().getLast().operator*()->getSceneNodeFromName("Wheel"));
    EXPECT_EQ(nullptr, root->getSceneNodeFromName("door"));
    // Depth first: a1 lies below a and is reached before b. A search level by level would have
    // returned b.
    EXPECT_EQ(a1, root->getSceneNodeFromType(ESNT_CAMERA));
    // Calls the const overload. ESNT_ANY matches the first node visited, which is the starting
    // node.
    EXPECT_EQ(b, static_cast<const ISceneNode*>(b)->getSceneNodeFromType(ESNT_ANY));
    EXPECT_EQ(a, root->getSceneNodeFromType(ESNT_ANY)->getSceneNodeFromName("wheel"));
    EXPECT_EQ(root, root->getSceneNodeFromType(ESNT_ANY));
    // The base UID and scope ID are empty: only an empty argument matches.
    EXPECT_EQ(root, root->getSceneNodeFromUID(""));
    EXPECT_EQ(nullptr, root->getSceneNodeFromUID("x"));
    EXPECT_EQ(root, root->getSceneNodeFromScopeID(""));

    core::array<ISceneNode*> found;
    // An entry put in beforehand shows that results are appended: the array ends up with 1 + 2
    // entries and the null stays at index 0.
    found.push_back(nullptr);
    root->getSceneNodesFromType(ESNT_CAMERA, found);
    ASSERT_EQ(3u, found.size());
    EXPECT_EQ(a1, found[1]);
    EXPECT_EQ(b, found[2]);
    found.clear();
    root->getSceneNodesFromType(ESNT_ANY, found);
    // The root and its three descendants, so the starting node is collected too.
    EXPECT_EQ(4u, found.size());

    a->drop();
    a1->drop();
    b->drop();
    root->drop();
}

// ---- attributes ----

TEST(SceneNodeAttributes, NineOrElevenAttributesByTheOptionsFlags)
{
    struct Case
    {
        bool withOptions;
        s32 flags;
        u32 count;
    };
    // The two extra attributes appear for flags 2 but not for 3, where the lowest bit is set as
    // well. So that bit suppresses them, and missing options count as not asking for them.
    const Case cases[] = {{false, 0, 9}, {true, 1, 9}, {true, 3, 9}, {true, 2, 11}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        JournalSceneNode* node = new JournalSceneNode("n");
        node->setCameraOffset(2.5f);
        node->setRenderingLayer(4);
        io::CAttributes attributes;
        io::SAttributeReadWriteOptions options;
        options.Flags = c.flags;
        node->serializeAttributes(&attributes, c.withOptions ? &options : nullptr);
        EXPECT_EQ(c.count, attributes.getAttributeCount());
        EXPECT_STREQ("Name", attributes.getAttributeName(0));
        // Index 8 is the last of the nine attributes written in all cases. The extra two come
        // after it, so the leading positions do not shift.
        EXPECT_STREQ("IsDebugObject", attributes.getAttributeName(8));
        if (c.count == 11)
        {
            EXPECT_FLOAT_EQ(2.5f, attributes.getAttributeAsFloat("Camera Offset"));
            EXPECT_EQ(4, attributes.getAttributeAsInt("Rendering Layer"));
        }
        // Without an attribute store both calls must return quietly.
        node->serializeAttributes(nullptr, nullptr);
        node->deserializeAttributes(nullptr, nullptr);
        node->drop();
    }
}

TEST(SceneNodeAttributes, RoundTripAndEulerRotation)
{
    JournalSceneNode* source = new JournalSceneNode("Source", nullptr, nullptr, nullptr, 17);
    source->setPosition(core::vector3df(1, 2, 3));
    source->setScale(core::vector3df(2, 2, 2));
    source->setDebugDataVisible(5);
    source->setIsDebugObject(true);
    source->setCameraOffset(1.5f);
    source->setRenderingLayer(3);
    io::SAttributeReadWriteOptions options;
    // Flags of 2 make the camera offset and the rendering layer part of the round trip. The reader
    // gets the same options.
    options.Flags = 2;
    io::CAttributes attributes;
    source->serializeAttributes(&attributes, &options);

    JournalSceneNode* target = new JournalSceneNode("t");
    target->deserializeAttributes(&attributes, &options);
    EXPECT_STREQ("Source", target->getName());
    EXPECT_EQ(17, target->getID());
    // No walk has run on the target, so reading the attributes must itself have brought the
    // absolute matrix up to date.
    EXPECT_TRUE(target->getAbsolutePosition().equals(core::vector3df(1, 2, 3)));
    EXPECT_EQ(2.0f, target->getScale().X);
    EXPECT_EQ(5, target->isDebugDataVisible());
    EXPECT_TRUE(target->isDebugObject());
    EXPECT_EQ(1.5f, target->getCameraOffset());
    EXPECT_EQ(3, target->getRenderingLayer());

    // A rotation stored as Euler degrees.
    io::CAttributes euler;
    source->serializeAttributes(&euler, nullptr);
    // Empties the set, so that the rotation added next is the one attribute left in it.
    euler.clear();
    // Stored under the usual name but as a three-component vector, so the reader has to convert
    // degrees into a quaternion.
    euler.addVector3d("Rotation", core::vector3df(0, 90, 0));
    target->deserializeAttributes(&euler, nullptr);
    // Half of 90 degrees is 45, and its sine and cosine are both 0.70710678: the sine goes to Y,
    // the turning axis, and the cosine to W.
    EXPECT_TRUE(target->getRotation().equals(core::quaternion(0, 0.70710678f, 0, 0.70710678f), 1e-6f));
    source->drop();
    target->drop();
}

TEST(SceneNodeAttributes, CullingLiteralsAreWrittenAndReadByValue)
{
    struct Case
    {
        E_CULLING_TYPE value;
        // The text stored for the value. EAC_OFF is written as "false", unlike the others, whose
        // texts follow their enumerator names.
        const char* literal;
    };
    const Case cases[] = {{EAC_OFF, "false"},
                          {EAC_BOX, "box"},
                          {EAC_FRUSTUM_BOX, "frustum_box"},
                          {EAC_FRUSTUM_SPHERE, "frustum_sphere"},
                          {EAC_FRUSTUM_BOX_3, "frustum_box_3"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.literal);
        JournalSceneNode* node = new JournalSceneNode("n");
        node->setAutomaticCulling(c.value);
        io::CAttributes attributes;
        node->serializeAttributes(&attributes, nullptr);
        EXPECT_STREQ(c.literal, attributes.getAttributeAsEnumeration("AutomaticCulling"));
        // A value outside the table. If reading failed to set anything, the check below would see
        // 77 and not the original value left in place.
        node->setAutomaticCulling(static_cast<E_CULLING_TYPE>(77));
        node->deserializeAttributes(&attributes, nullptr);
        EXPECT_EQ(c.value, node->getAutomaticCulling());
        node->drop();
    }
}

// ---- cloning ----

TEST(SceneNodeClone, CopiesMembersAndSkipsChildrenThatCannotBeCopied)
{
    SceneJournal journal;
    CountingSceneManager* manager = new CountingSceneManager();
    JournalSceneNode* source = new JournalSceneNode("src", &journal, nullptr, manager, 9);
    // The journal helpers produce a copy only when this is set, which lets one tree hold children
    // and animators of both kinds.
    source->Cloneable = true;
    source->setPosition(core::vector3df(4, 5, 6));
    source->setAutomaticCulling(EAC_FRUSTUM_BOX);
    source->setDebugDataVisible(2);
    source->setCameraOffset(3.0f);
    source->SetOption(EOF_FROZEN, true);
    // An explicit update works on a frozen node too and puts (4, 5, 6) into the absolute matrix
    // before cloning.
    source->updateAbsolutePosition(false);
    JournalSceneNode* copyable = new JournalSceneNode("copyable", &journal, source);
    copyable->Cloneable = true;
    JournalSceneNode* fixed = new JournalSceneNode("fixed", &journal, source);
    JournalAnimator* animator = new JournalAnimator("a", &journal);
    animator->Cloneable = true;
    JournalAnimator* once = new JournalAnimator("once", &journal);
    source->addAnimator(animator);
    source->addAnimator(once);
    // The same animator goes into both lists, so the checks can tell which of the lists is carried
    // over.
    source->addBindedAnimator(animator);

    ISceneNode* copy = source->clone();
    ASSERT_NE(nullptr, copy);
    EXPECT_STREQ("src", copy->getName());
    EXPECT_EQ(9, copy->getID());
    // The source has a manager, but the copy starts outside any tree and without one.
    EXPECT_EQ(nullptr, copy->getSceneManager());
    EXPECT_TRUE(copy->getAbsolutePosition().equals(core::vector3df(4, 5, 6)));
    EXPECT_EQ(EAC_FRUSTUM_BOX, copy->getAutomaticCulling());
    EXPECT_EQ(2, copy->isDebugDataVisible());
    // The source had 3 here and was frozen. Neither is carried over, unlike name, ID, placement,
    // culling and debug setting.
    EXPECT_EQ(0.0f, copy->getCameraOffset());
    EXPECT_FALSE(copy->GetOption(EOF_FROZEN));
    // The child that cannot be copied is left out, and the clone as a whole still succeeds.
    ASSERT_EQ(1u, copy->getChildren().size());
    EXPECT_STREQ("copyable", (*copy->getChildren().begin())->getName());
    // Held by the copied parent alone: the reference from creating the child was given back after
    // attaching it.
    EXPECT_EQ(1, (*copy->getChildren().begin())->getReferenceCount());
    // The animator that cannot be copied is skipped in the same way, and the bound list is not
    // copied at all.
    ASSERT_EQ(1u, copy->getAnimators().size());
    EXPECT_TRUE(copy->getBindedAnimators().empty());

    copy->drop();
    animator->drop();
    once->drop();
    copyable->drop();
    fixed->drop();
    source->drop();
    manager->drop();
}

TEST(SceneNodeClone, EmptyNodeCloneBelongsToItsParentOrToTheCaller)
{
    CEmptySceneNode* parent = new CEmptySceneNode(1);
    CEmptySceneNode* child = new CEmptySceneNode(parent, nullptr, 2);
    // The two constructors differ: the one taking a parent and a manager switches culling off, the
    // one taking an ID leaves it at the box test.
    EXPECT_EQ(EAC_OFF, child->getAutomaticCulling());
    EXPECT_EQ(EAC_BOX, parent->getAutomaticCulling());

    ISceneNode* sibling = child->clone(nullptr, nullptr);
    // Passing no new parent means staying below the old one, so the clone becomes a second child
    // of the same node.
    EXPECT_EQ(parent, sibling->getParent());
    // That one reference belongs to the parent. The test must not drop the sibling, and it is
    // freed with the parent at the end.
    EXPECT_EQ(1, sibling->getReferenceCount());
    EXPECT_EQ(2, sibling->getID());
    EXPECT_EQ(2u, parent->getChildren().size());

    ISceneNode* lone = parent->clone(nullptr, nullptr);
    EXPECT_EQ(nullptr, lone->getParent());
    // With no parent to hold it, the single reference is the caller's, which is why this clone is
    // dropped below.
    EXPECT_EQ(1, lone->getReferenceCount());
    // The empty node keeps the base's clone(): children are not copied by it
    // when their parent is cloned.
    EXPECT_TRUE(lone->getChildren().empty());
    EXPECT_EQ(ESNT_EMPTY, lone->getType());
    lone->drop();
    child->drop();
    parent->drop();
}

// The given matrix is both stored and split into parts, so position and scale can be read while
// the matrix itself stays exact.
TEST(SceneNodeDummy, DecomposesTheMatrixAndKeepsItUnchanged)
{
    struct Case
    {
        const char* what;
        core::matrix4 matrix;
        core::vector3df position;
        core::vector3df scale;
    };
    core::matrix4 translation;
    translation.setTranslation(core::vector3df(1, 2, 3));
    core::matrix4 scale2;
    scale2.setScale(2.0f);
    const Case cases[] = {
        {"pure translation", translation, core::vector3df(1, 2, 3), core::vector3df(1, 1, 1)},
        {"uniform scale", scale2, core::vector3df(0, 0, 0), core::vector3df(2, 2, 2)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CDummyTransformationSceneNode* node = new CDummyTransformationSceneNode(4);
        EXPECT_EQ(EAC_OFF, node->getAutomaticCulling());
        node->setRelativeTransformationMatrix(c.matrix);
        EXPECT_TRUE(node->getPosition().equals(c.position));
        // Neither matrix contains a turn, so both cases expect the identity quaternion.
        EXPECT_TRUE(node->getRotation().equals(core::quaternion(0, 0, 0, 1)));
        EXPECT_TRUE(node->getScale().equals(c.scale));
        // Compares with ==, not with a tolerance: the node must hand back what it was given.
        EXPECT_TRUE(node->getRelativeTransformationMatrix() == c.matrix);

        ISceneNode* copy = node->clone();
        EXPECT_EQ(ESNT_DUMMY_TRANSFORMATION, copy->getType());
        // The cast is valid because the type was checked just above. The copy has to carry the
        // stored matrix as well.
        EXPECT_TRUE(static_cast<CDummyTransformationSceneNode*>(copy)->getRelativeTransformationMatrix() ==
                    c.matrix);
        EXPECT_EQ(nullptr, copy->getParent());
        copy->drop();
        node->drop();
    }
}

// ---- tree log ----

TEST(SceneNodeLog, OneLinePerNodeIndentedByDepthAndClampedPastTheLine)
{
    JournalSceneNode* root = new JournalSceneNode("root");
    JournalSceneNode* child = new JournalSceneNode("child", nullptr, root);
    // LogTree prints to standard output, so the text is collected between this call and
    // GetCapturedStdout, which also ends the capture.
    testing::internal::CaptureStdout();
    root->LogTree(0);
    // Deeper than a line can hold, to check that the indentation is cut off and does not run past
    // the line.
    root->LogTree(120);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string deep(79, ' ');
    // Depth 0 gives one leading space and depth 1 gives two, with a space after the name. From
    // depth 120 both lines are 79 spaces, with no room left for the names.
    EXPECT_EQ(" root \n  child \n" + deep + "\n" + deep + "\n", out);
    child->drop();
    root->drop();
}

// ---- the animator interface ----

namespace
{

// Kept outside the class instances so that it can still be read after a timeline is gone. The
// ownership test resets it first.
int timelineDestructions = 0;

// A controller whose answers are easy to recognise, so a result seen through the animator proves
// that the call was passed on.
class CountingTimeline : public ITimelineController
{
public:
    ~CountingTimeline() override { ++timelineDestructions; }
    void update(u32) override {}
    // Clip 3 gives 300, a value the animator would not return by itself.
    s32 setClip(s32 clip) override { return clip * 100; }
    // Looks at the first letter alone: "walk" gives 2 and "run" gives -1. The name must not be
    // null.
    s32 setClip(const c8* name) override { return name[0] == 'w' ? 2 : -1; }
    s32 getClipIndex(const c8* name) const override { return name[0] == 'w' ? 2 : -1; }
    s32 getClipCount() const override { return 0; }
    s32 getClipStart(s32) const override { return 0; }
    s32 getClipEnd(s32) const override { return 0; }
    s32 getClipLength(s32) const override { return 0; }
    s32 getCurrentClipStart() const override { return 0; }
    s32 getCurrentClipEnd() const override { return 0; }
    s32 getCurrentClipLength() const override { return 0; }
    s32 getCurrentClipIndex() const override { return 0; }
    const c8* getClipName(s32) const override { return nullptr; }
    void setLoop(bool) override {}
    void setRange(s32, s32) override {}
};

// Overrides just these two functions, so whatever else the tests observe comes from the
// interface's own defaults.
class DefaultsOnlyAnimator : public ISceneNodeAnimator
{
public:
    void animateNode(ISceneNode*, u32) override {}
    ISceneNodeAnimator* createClone() override { return new DefaultsOnlyAnimator(); }
};

} // namespace

// The animator holds one reference to its controller and gives it back when the controller is
// replaced, cleared or the animator dies.
TEST(SceneNodeAnimatorInterface, TimelineControllerOwnership)
{
    timelineDestructions = 0;
    DefaultsOnlyAnimator* animator = new DefaultsOnlyAnimator();
    CountingTimeline* timeline = new CountingTimeline();
    animator->setTimelineCtrl(timeline);
    timeline->drop();
    EXPECT_EQ(1, timeline->getReferenceCount());
    // The animator's reference is now the last one. Releasing the old controller before taking the
    // new would destroy the very object being set.
    animator->setTimelineCtrl(timeline);
    EXPECT_EQ(1, timeline->getReferenceCount());
    EXPECT_EQ(timeline, animator->getTimelineCtrl());
    EXPECT_EQ(300, animator->setAnimationClip(3));
    EXPECT_EQ(2, animator->setAnimationClip("walk"));
    EXPECT_EQ(-1, animator->getAnimationClipIndex("run"));
    animator->drop();
    EXPECT_EQ(1, timelineDestructions);

    DefaultsOnlyAnimator* other = new DefaultsOnlyAnimator();
    other->setTimelineCtrl(new CountingTimeline());
    // The test kept no pointer of its own, so it gives up the reference from new through the
    // getter.
    other->getTimelineCtrl()->drop();
    other->setTimelineCtrl(nullptr);
    // Setting null released the last reference at once, without waiting for the animator to die.
    EXPECT_EQ(2, timelineDestructions);
    EXPECT_EQ(nullptr, other->getTimelineCtrl());
    other->drop();
}

TEST(SceneNodeAnimatorInterface, DefaultsAndClipsWithoutAController)
{
    DefaultsOnlyAnimator* animator = new DefaultsOnlyAnimator();
    EXPECT_EQ(ESNAT_UNKNOWN, animator->getType());
    // Pins the number as well as the name, so an enumerator inserted before it is noticed.
    EXPECT_EQ(10, static_cast<int>(animator->getType()));
    EXPECT_EQ(0, animator->getLength());
    EXPECT_FALSE(animator->isEventReceiverEnabled());
    SEvent event{};
    event.EventType = EET_MOUSE_INPUT_EVENT;
    EXPECT_FALSE(animator->OnEvent(event));
    // The same call through the base interface, to show that the default is reached there as well.
    EXPECT_FALSE(static_cast<IEventReceiver*>(animator)->OnEvent(event));
    // Without a controller there is nothing to pass the call to, and the clip functions answer -1.
    EXPECT_EQ(-1, animator->setAnimationClip(1));
    EXPECT_EQ(-1, animator->setAnimationClip("walk"));
    EXPECT_EQ(-1, animator->getAnimationClipIndex("walk"));
    EXPECT_STREQ("cameraMaya", SceneNodeAnimatorTypeNames[ESNAT_CAMERA_MAYA]);
    // The name table has one entry beyond the last type, a null that marks its end for code
    // looping over the names.
    EXPECT_EQ(nullptr, SceneNodeAnimatorTypeNames[ESNAT_COUNT]);
    animator->drop();
}

// ---- quiet subtrees: the animation walk passes over what cannot move ----

namespace
{

// Counts the walk's visits; like any plain node it does nothing of its own
// in OnAnimate, so it may be passed over.
class VisitCountingNode : public JournalSceneNode
{
public:
    VisitCountingNode(const char* name, ISceneNode* parent) : JournalSceneNode(name, nullptr, parent) {}
    void OnAnimate(u32 timeMs) override
    {
        ++Visits;
        // Passes the walk on to the children. Without this call the nodes further down would not
        // be visited.
        ISceneNode::OnAnimate(timeMs);
    }
    // Goes up by one for each walk that reaches the node, and stays unchanged when the walk passes
    // over it.
    int Visits = 0;
};

// root - a - b - c, each one unit along x from its parent.
struct QuietChain
{
    QuietChain()
    {
        root = new JournalSceneNode("root");
        a = new VisitCountingNode("a", root);
        b = new VisitCountingNode("b", a);
        c = new VisitCountingNode("c", b);
        // The elements of a braced list in a range loop need one common type, hence the casts to
        // the base.
        for (ISceneNode* n : {static_cast<ISceneNode*>(a), static_cast<ISceneNode*>(b), static_cast<ISceneNode*>(c)})
        {
            n->setPosition(core::vector3df(1, 0, 0));
            // Leaves each node to its parent. The pointers stay usable for as long as the node
            // remains in a tree.
            n->drop();
        }
        // The first walk visits the three nodes once each and places them, so tests start from a
        // count of 3 and c at x = 3.
        root->OnAnimate(0);
    }
    // Dropping the root frees the chain, because each node is held by the one above it.
    ~QuietChain() { root->drop(); }
    int visits() const { return a->Visits + b->Visits + c->Visits; }

    JournalSceneNode* root;
    VisitCountingNode *a, *b, *c;
};

} // namespace

// Once a walk has found nothing left to do below the root, later walks must not enter that
// subtree.
TEST(SceneNodeQuiet, AStaticSubtreeIsPassedOverOnceWalked)
{
    QuietChain t;
    EXPECT_EQ(3, t.visits());
    EXPECT_EQ(3.0f, t.c->getAbsolutePosition().X);
    t.root->OnAnimate(1);
    t.root->OnAnimate(2);
    EXPECT_EQ(3, t.visits()) << "nothing below the root can move";
}

// Skipping must not lose a move made above or inside the quiet part. The cases build on each
// other, so the numbers carry over from step to step.
TEST(SceneNodeQuiet, AMovedAncestorStillMovesItsStaticDescendants)
{
    QuietChain t;
    t.root->OnAnimate(1);
    // The root itself, a node in the middle, its absolute matrix set, and a
    // move made visible by the node's own update before the walk.
    t.root->setPosition(core::vector3df(0, 10, 0));
    t.root->OnAnimate(2);
    // The chain adds up to 1 + 1 + 1 along x, and the root contributes 10 along y.
    EXPECT_EQ(core::vector3df(3, 10, 0), t.c->getAbsolutePosition());
    t.b->setPosition(core::vector3df(5, 0, 0));
    t.root->OnAnimate(3);
    // The middle node now stands 5 from its parent: 1 + 5 + 1 = 7.
    EXPECT_EQ(core::vector3df(7, 10, 0), t.c->getAbsolutePosition());
    core::matrix4 at;
    at.setTranslation(core::vector3df(100, 0, 0));
    t.a->setAbsoluteTransformation(at);
    t.root->OnAnimate(4);
    // The matrix set on a replaces what its parents contribute, so x is 100 + 5 + 1 and the root's
    // 10 along y is gone.
    EXPECT_EQ(core::vector3df(106, 0, 0), t.c->getAbsolutePosition());
    t.a->setPosition(core::vector3df(2, 0, 0));
    // This uses up the pending move before the walk begins. The walk can then learn of it only
    // from the flag the update left raised.
    t.a->updateAbsolutePosition(false);
    t.root->OnAnimate(5);
    // A new position makes a compute its matrix from its parent again: 2 + 5 + 1 = 8, and the 10
    // along y is back.
    EXPECT_EQ(core::vector3df(8, 10, 0), t.c->getAbsolutePosition());
    const int visits = t.visits();
    t.root->OnAnimate(6);
    EXPECT_EQ(visits, t.visits()) << "quiet again once the moves are taken";
}

TEST(SceneNodeQuiet, AnAnimatorAddedDeepInAStaticSubtreeRuns)
{
    QuietChain t;
    // Makes sure the chain is already being passed over when the animator arrives.
    t.root->OnAnimate(1);
    SceneJournal journal;
    JournalAnimator* animator = new JournalAnimator("spin", &journal);
    // The node is three levels down, so adding the animator has to reopen the way from the root,
    // not just mark the node itself.
    t.c->addAnimator(animator);
    animator->drop();
    journal.clear();
    t.root->OnAnimate(7);
    t.root->OnAnimate(8);
    EXPECT_EQ((SceneJournal{"spin animate c 7", "spin animate c 8"}), journal);
    t.c->removeAnimators();
    // The count is taken after this walk, which may still visit the nodes to find out that they
    // have become quiet.
    t.root->OnAnimate(9);
    const int visits = t.visits();
    t.root->OnAnimate(10);
    EXPECT_EQ(visits, t.visits()) << "without its animator the subtree is quiet again";
}

// A walk made while the subtree is hidden or frozen must not leave it marked as quiet, or its
// animator would stay silent afterwards.
TEST(SceneNodeQuiet, AHiddenOrFrozenSubtreeAnimatesAgainWhenShownOrThawed)
{
    SceneJournal journal;
    // Pass 0 hides and shows the middle node, pass 1 freezes and thaws it. A fresh chain each time
    // keeps the two apart.
    for (int stir = 0; stir < 2; ++stir)
    {
        SCOPED_TRACE(stir);
        QuietChain t;
        JournalAnimator* animator = new JournalAnimator("spin", &journal);
        t.c->addAnimator(animator);
        animator->drop();
        if (stir == 0)
            t.b->setVisible(false);
        else
            t.b->SetOption(EOF_FROZEN, true);
        journal.clear();
        t.root->OnAnimate(1);
        EXPECT_TRUE(journal.empty());
        if (stir == 0)
            t.b->setVisible(true);
        else
            t.b->SetOption(EOF_FROZEN, false);
        t.root->OnAnimate(2);
        // The animator sits below the node that was stopped and runs in the very next walk. Time 1
        // is not made up for.
        EXPECT_EQ((SceneJournal{"spin animate c 2"}), journal);
        EXPECT_EQ(3.0f, t.c->getAbsolutePosition().X);
    }
}

TEST(SceneNodeQuiet, AChildMovedUnderAnotherParentTakesItsPlacement)
{
    QuietChain t;
    JournalSceneNode* other = new JournalSceneNode("other", nullptr, t.root);
    other->setPosition(core::vector3df(0, 0, 50));
    t.root->OnAnimate(1);
    // A second walk lets both branches settle before the move.
    t.root->OnAnimate(2);
    // Ownership moves along with the node: b gives up its reference and the new parent holds it
    // from here.
    other->addChild(t.c);
    t.root->OnAnimate(3);
    // The node keeps its own offset of 1 along x and adds the new parent's 50 along z. Nothing of
    // a or b remains in it.
    EXPECT_EQ(core::vector3df(1, 0, 50), t.c->getAbsolutePosition());
    other->drop();
}

// Random moves, animators and parents over a random tree, frame after frame:
// every absolute matrix as the quaternion formula gives it from the root.
TEST(SceneNodeQuiet, RandomChangesKeepEveryAbsoluteMatrixRight)
{
    std::mt19937 random(99);
    std::uniform_real_distribution<float> coordinate(-10, 10);
    std::uniform_real_distribution<float> unit(-1, 1);
    JournalSceneNode* root = new JournalSceneNode("root");
    std::vector<JournalSceneNode*> nodes;
    for (int i = 0; i < 40; ++i)
    {
        JournalSceneNode* parent = nodes.empty() ? root : nodes[random() % nodes.size()];
        JournalSceneNode* node = new JournalSceneNode("n", nullptr, parent);
        node->setPosition(core::vector3df(coordinate(random), coordinate(random), coordinate(random)));
        nodes.push_back(node);
        node->drop();
    }
    // The animators write here until they are destroyed, so the root is dropped at the end while
    // the journal still exists.
    SceneJournal journal;
    // A std::function, because the lambda has to call itself by name. It computes the expected
    // matrices from the nodes' current placements on the way down.
    std::function<void(ISceneNode*, const core::matrix4&)> check = [&](ISceneNode* n, const core::matrix4& parent) {
        const core::matrix4 expected = affineProduct(
            parent, expectedRelativeMatrix(n->getPosition(), n->getRotation(), n->getScale()));
        expectMatrixNear(expected, n->getAbsoluteTransformation(), 1e-2f);
        for (ISceneNode* child : n->getChildren())
            check(child, expected);
    };
    for (u32 frame = 0; frame < 60; ++frame)
    {
        SCOPED_TRACE(frame);
        // Several changes come before one walk, so they can fall on the same node or on a node and
        // its ancestor.
        for (int change = 0; change < 3; ++change)
        {
            // Nodes are picked from this list and not the root, so the root keeps its identity
            // placement.
            JournalSceneNode* n = nodes[random() % nodes.size()];
            switch (random() % 5)
            {
            case 0:
                n->setPosition(core::vector3df(coordinate(random), coordinate(random), coordinate(random)));
                break;
            case 1:
            {
                core::quaternion q(unit(random), unit(random), unit(random), unit(random));
                q.normalize();
                n->setRotation(q);
                break;
            }
            case 2:
            {
                // May be n itself, a descendant of n or its present parent. The first two are
                // refused, the last moves n to the end of the list. Since n is held by its parent
                // alone, a move must not release it before the new parent has taken it.
                JournalSceneNode* to = nodes[random() % nodes.size()];
                to->addChild(n); // refused when it would close a cycle
                break;
            }
            case 3:
            {
                JournalAnimator* animator = new JournalAnimator("a", &journal);
                n->addAnimator(animator);
                animator->drop();
                break;
            }
            default:
                // Also harmless on a node without animators. Adding and removing them at random
                // turns subtrees from quiet to active and back between frames.
                n->removeAnimators();
                break;
            }
        }
        root->OnAnimate(frame);
        // Checks the whole tree after each frame, so a node that was wrongly passed over shows up
        // in the frame where it happened.
        for (ISceneNode* child : root->getChildren())
            check(child, root->getAbsoluteTransformation());
    }
    root->drop();
}
