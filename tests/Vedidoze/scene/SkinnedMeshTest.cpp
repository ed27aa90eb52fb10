// The skinned mesh: finalisation (roots, key clean-up, bind matrices, the
// box, weights and their repair), key sampling and blending, software
// skinning, borrowed animation, bone nodes and tangents; and the broken
// joint trees and weights a file can hand it.
#include "core/DuzAlloc.h"
#include "scene/CBoneSceneNode.h"
#include "scene/CSkinnedMesh.h"
#include "scene/IAnimatedMeshSceneNode.h"
#include "support/StubAnimatedMeshSceneNode.h"
#include "support/CapturingLogger.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

using namespace duz;
using scene::CSkinnedMesh;
using scene::ISkinnedMesh;

namespace
{

using SJoint = ISkinnedMesh::SJoint;

// A standard buffer of the mesh with these positions (normals +Z).
scene::SSkinMeshBuffer* skinBufferOf(CSkinnedMesh& mesh, const std::vector<core::vector3df>& positions,
                                     const std::vector<u16>& indices = {})
{
    // The returned buffer stays the mesh's: the tests keep the pointer to read results but never
    // drop it. Call order fixes the buffer id that weights and AttachedMeshes use, so the first
    // call makes buffer 0 and the second buffer 1.
    scene::SSkinMeshBuffer* b = mesh.createBuffer();
    for (const core::vector3df& p : positions)
        b->Vertices_Standard.push_back(video::S3DVertex(p, core::vector3df(0, 0, 1), video::SColor(255, 255, 255, 255),
                                                        core::vector2df(0, 0)));
    // Without indices the buffer has vertices but no triangles, which is enough for skinning and
    // bounding boxes; tangents need triangles.
    for (u16 i : indices)
        b->Indices.push_back(i);
    return b;
}

// The ids and the strength are stored as given, so a test can name a buffer or vertex that does
// not exist and leave finalize() to deal with it. The joint must not be null: createWeight then
// returns null and the writes below would go through it.
void addSkinWeight(CSkinnedMesh& mesh, SJoint* joint, u16 buffer, u32 vertex, f32 strength)
{
    ISkinnedMesh::SVertexWeight* w = mesh.createWeight(joint);
    w->buffer_id = buffer;
    w->vertex_id = vertex;
    w->strength = strength;
}

// Keys keep the order of the calls and nothing here checks the frames, which lets the clean-up
// tests pass in repeated or backward frames. As with weights, the joint must not be null.
void addSkinPositionKey(CSkinnedMesh& mesh, SJoint* joint, f32 frame, const core::vector3df& p)
{
    ISkinnedMesh::SPositionKey* k = mesh.createPositionKey(joint);
    k->frame = frame;
    k->position = p;
}

// Copies the frames into a std::vector so that one EXPECT_EQ compares the number, order and values
// of the keys together.
std::vector<f32> positionKeyFrames(const SJoint* joint)
{
    std::vector<f32> frames;
    for (u32 i = 0; i < joint->PositionKeys.size(); ++i)
        frames.push_back(joint->PositionKeys[i].frame);
    return frames;
}

// The tolerance is absolute and applies to each component, because interpolated keys and matrix
// products need not be exact. A failure is reported inside this helper, so the text in what tells
// which check it was.
void expectNear(const core::vector3df& got, const core::vector3df& want, const char* what)
{
    EXPECT_NEAR(got.X, want.X, 1e-4f) << what;
    EXPECT_NEAR(got.Y, want.Y, 1e-4f) << what;
    EXPECT_NEAR(got.Z, want.Z, 1e-4f) << what;
}

// Each test gets a new fixture and so an empty mesh with one reference, which the destructor gives
// back. The log is a member and is destroyed after the destructor's body, so it still exists while
// the mesh is dropped.
class SkinnedMeshTest : public ::testing::Test
{
protected:
    CSkinnedMesh* mesh = DUZ_NEW CSkinnedMesh();
    testsupport::CapturingLogger log;
    ~SkinnedMeshTest() override { mesh->drop(); }
};

} // namespace

TEST_F(SkinnedMeshTest, BuildingAndQueries)
{
    EXPECT_EQ(mesh->getMeshType(), scene::EAMT_SKINNED);
    // The creators answer a null joint with null instead of making a weight or key that belongs to
    // nobody.
    EXPECT_EQ(mesh->createWeight(nullptr), nullptr);
    EXPECT_EQ(mesh->createPositionKey(nullptr), nullptr);
    EXPECT_EQ(mesh->createScaleKey(nullptr), nullptr);
    EXPECT_EQ(mesh->createRotationKey(nullptr), nullptr);
    SJoint* a = mesh->createJoint();
    a->Name = "arm";
    // The second joint takes the first one's name on purpose: the search by name below must return
    // the lower number, 0.
    SJoint* b = mesh->createJoint(a);
    b->Name = "arm";
    ASSERT_EQ(a->Children.size(), 1u);
    EXPECT_EQ(a->Children[0], b);
    // A hint of -1 means that no key position is remembered yet.
    EXPECT_EQ(b->positionHint, -1);
    EXPECT_EQ(mesh->createRotationKey(a)->rotation, core::quaternion(0, 0, 0, 1));
    EXPECT_EQ(mesh->getJointNumber("arm"), 0);
    EXPECT_EQ(mesh->getJointNumber("leg"), -1);
    EXPECT_EQ(mesh->getJointNumber(nullptr), -1);
    EXPECT_STREQ(mesh->getJointName(1), "arm");
    // Joints 0 and 1 exist, so 2 is the first number past the end and gives null rather than a
    // read outside the array.
    EXPECT_EQ(mesh->getJointName(2), nullptr);
    skinBufferOf(*mesh, {{0, 0, 0}});
    EXPECT_EQ(mesh->getMeshBuffer(1), nullptr);
    // The buffer can also be found through its own material; the mesh has one buffer, so the
    // result must be buffer 0.
    EXPECT_EQ(mesh->getMeshBuffer(mesh->getMeshBuffers()[0]->Material), mesh->getMeshBuffer(0));
}

TEST_F(SkinnedMeshTest, FinalizeWithoutJointsIsStaticWithTheWidenedBox)
{
    skinBufferOf(*mesh, {{0, 0, 0}, {10, 20, 0}});
    skinBufferOf(*mesh, {{-10, 0, 0}});
    mesh->finalize();
    EXPECT_TRUE(mesh->isStatic());
    EXPECT_EQ(mesh->getFrameCount(), 0u);
    // The union (-10, 0, 0)-(10, 20, 0), widened by 5% of its extent.
    expectNear(mesh->getBoundingBox().MinEdge, {-11, -1, 0}, "min");
    // The union is 20 wide in X and 20 high in Y, so each side moves out by 0.05 * 20 = 1. Z has
    // no extent and stays at 0.
    expectNear(mesh->getBoundingBox().MaxEdge, {11, 21, 0}, "max");
}

// Covers in one finalize() call what depends on the whole mesh: the roots come from the parent
// links, and the end frame of the longest track is given to the shorter ones.
TEST_F(SkinnedMeshTest, FinalizeFindsRootsAndCleansKeys)
{
    SJoint* a = mesh->createJoint();
    SJoint* child = mesh->createJoint(a);
    SJoint* c = mesh->createJoint();
    // 5, 10, 10 (the same position), 20: the second 10 goes, 0 is added.
    addSkinPositionKey(*mesh, a, 5, {1, 0, 0});
    addSkinPositionKey(*mesh, a, 10, {2, 0, 0});
    // Same frame and same position as the key before it, so dropping it loses nothing.
    addSkinPositionKey(*mesh, a, 10, {2, 0, 0});
    addSkinPositionKey(*mesh, a, 20, {3, 0, 0});
    // Three positions a millionth apart at most: the middle one goes.
    addSkinPositionKey(*mesh, child, 0, {1, 1, 1});
    // Differs from its neighbours by about half a millionth, so the comparison has to use a
    // tolerance to count the three as equal.
    addSkinPositionKey(*mesh, child, 4, {1.0000005f, 1, 1});
    addSkinPositionKey(*mesh, child, 8, {1, 1, 1});
    // Three equal rotations keep the outer two, and the end is added.
    for (f32 frame : {0.0f, 3.0f, 6.0f})
    {
        ISkinnedMesh::SRotationKey* k = mesh->createRotationKey(c);
        k->frame = frame;
        // 0.6 and 0.8 make a unit quaternion (0.36 + 0.64 = 1), a real rotation that differs from
        // the identity a new key starts with.
        k->rotation = core::quaternion(0, 0.6f, 0, 0.8f);
    }
    // A preset inverse bind matrix is kept.
    core::matrix4 preset;
    // Deliberately not the inverse of c's own placement, which would have the translation (-1, 0,
    // 0); if finalize() computed the matrix anyway, the comparison below would fail.
    preset.setTranslation(core::vector3df(7, 8, 9));
    c->GlobalInversedMatrix = preset;
    c->LocalMatrix.setTranslation(core::vector3df(1, 0, 0));
    child->LocalMatrix.setTranslation(core::vector3df(0, 2, 0));
    a->LocalMatrix.setTranslation(core::vector3df(0, 0, 3));

    mesh->finalize();
    ASSERT_EQ(mesh->getRootJoints().size(), 2u);
    EXPECT_EQ(mesh->getRootJoints()[0], a);
    EXPECT_EQ(mesh->getRootJoints()[1], c);
    EXPECT_FALSE(mesh->isStatic());
    // The last key of all the joints is a's at frame 20, and this sets the length for the whole
    // mesh.
    EXPECT_EQ(mesh->getFrameCount(), 20u);
    EXPECT_EQ(positionKeyFrames(a), (std::vector<f32>{0, 5, 10, 20}));
    // The key added at frame 0 repeats the first real key, the one at frame 5, so the joint holds
    // still until then.
    EXPECT_EQ(a->PositionKeys[0].position, core::vector3df(1, 0, 0));
    // Frame 4 goes as the middle of three equal keys; 20 is added because the mesh runs on after
    // the child's own last key at 8.
    EXPECT_EQ(positionKeyFrames(child), (std::vector<f32>{0, 8, 20}));
    ASSERT_EQ(c->RotationKeys.size(), 3u);
    EXPECT_EQ(c->RotationKeys[1].frame, 6);
    EXPECT_EQ(c->RotationKeys[2].frame, 20);
    EXPECT_EQ(c->GlobalInversedMatrix, preset);
    // The parent's (0, 0, 3) and the child's (0, 2, 0) add up, so global matrices must be built
    // from the root downwards. There is no rotation, and the inverse is therefore the negated
    // translation.
    expectNear(child->GlobalMatrix.getTranslation(), {0, 2, 3}, "child bind pose");
    expectNear(child->GlobalInversedMatrix.getTranslation(), {0, -2, -3}, "computed inverse");
    // A joint that borrows nothing points to itself as the source of its keys.
    EXPECT_EQ(a->UseAnimationFrom, a);
}

// Every list starts at frame 0 and its last kept key is the end of the animation, so finalize()
// adds no keys and the expected frames show the clean-up alone.
TEST_F(SkinnedMeshTest, KeyCleanUpInOneSweep)
{
    // (frame, x) position keys in; frames left after the clean-up. A long
    // run of equal keys or of keys going backwards is what a hostile file
    // repeats by the ten thousand.
    std::vector<std::pair<f32, f32>> equalRun, backwards;
    for (int i = 0; i < 10000; ++i)
    {
        equalRun.push_back({static_cast<f32>(i), 7});
        // Gives the frames 0, 9999, 9998, down to 1. After 9999 is kept each later frame lies
        // before it and goes; the X values all differ, so none is removed for being equal.
        backwards.push_back({static_cast<f32>(i == 0 ? 0 : 10000 - i), static_cast<f32>(i)});
    }
    // Comes after the last kept frame, 9999, and must survive: the comparison is with the last key
    // kept, and the long run of dropped keys must not end the sweep.
    backwards.push_back({20000, -1});
    const struct
    {
        const char* what;
        std::vector<std::pair<f32, f32>> keys;
        std::vector<f32> frames;
    } cases[] = {
        {"a run of five equal values keeps its ends", {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}, {0, 4}},
        {"runs of two stay, a run of three loses its middle",
         {{0, 1}, {1, 1}, {2, 2}, {3, 2}, {4, 2}, {5, 1}, {6, 1}},
         {0, 1, 2, 4, 5, 6}},
        {"keys not after the last kept go", {{0, 1}, {5, 2}, {3, 3}, {4, 4}, {10, 5}}, {0, 5, 10}},
        {"the same frame twice keeps the first", {{0, 1}, {2, 2}, {2, 3}, {3, 4}}, {0, 2, 3}},
        {"ten thousand equal keys keep their ends", equalRun, {0, 9999}},
        {"ten thousand keys going backwards", backwards, {0, 9999, 20000}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A mesh of its own for each case, since joints left from an earlier case would add to the
        // frame count.
        CSkinnedMesh* m = DUZ_NEW CSkinnedMesh();
        SJoint* j = m->createJoint();
        for (const auto& k : c.keys)
            addSkinPositionKey(*m, j, k.first, {k.second, 0, 0});
        m->finalize();
        EXPECT_EQ(positionKeyFrames(j), c.frames);
        m->drop();
    }
}

TEST_F(SkinnedMeshTest, JointChainsDeeperThanTheLimitAreCut)
{
    // Every walk of the joints recurses down the tree: a chain a hundred
    // thousand deep would overflow the stack. Each joint past the limit
    // starts a tree of its own.
    const u32 count = 100000, limit = CSkinnedMesh::kMaxJointDepth;
    skinBufferOf(*mesh, {{1, 0, 0}});
    std::vector<SJoint*> joints;
    // Each joint becomes the child of the one before it, and the first has no parent, so the whole
    // mesh is a single chain.
    for (u32 i = 0; i < count; ++i)
        joints.push_back(mesh->createJoint(i ? joints.back() : nullptr));
    // The weight sits on the deepest joint, which lies in the last of the cut trees, so skinning
    // has to reach every tree and not just the first.
    addSkinWeight(*mesh, joints.back(), 0, 0, 1.0f);
    addSkinPositionKey(*mesh, joints[0], 0, {0, 0, 0});
    addSkinPositionKey(*mesh, joints[0], 10, {10, 0, 0});
    mesh->finalize();
    EXPECT_TRUE(log.contains("Skinned Mesh: Joint nested too deep, link dropped"));
    // The division rounds up so that a shorter last piece counts as a tree too: a limit of 300,
    // for example, would give 334 trees for 100000 joints.
    ASSERT_EQ(mesh->getRootJoints().size(), (count + limit - 1) / limit);
    for (u32 r = 0; r < mesh->getRootJoints().size(); ++r)
        EXPECT_EQ(mesh->getRootJoints()[r], joints[r * limit]) << r;
    // The first tree holds joints 0 to limit - 1. Its last joint loses its child, while the link
    // just above it is still within the limit and stays.
    EXPECT_TRUE(joints[limit - 1]->Children.empty());
    ASSERT_EQ(joints[limit - 2]->Children.size(), 1u);
    EXPECT_EQ(joints[limit - 2]->Children[0], joints[limit - 1]);
    // Animating and skinning walk the trees, and end.
    EXPECT_EQ(mesh->getMesh(5), mesh);
}

// Bad weights have to go before the sums are taken, or they would distort the strengths of the
// good ones. Vertex 2 has nothing but a zero and a negative weight and ends up with none.
TEST_F(SkinnedMeshTest, WeightsAreNormalisedAndBadOnesRemoved)
{
    skinBufferOf(*mesh, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    SJoint* a = mesh->createJoint();
    SJoint* b = mesh->createJoint();
    addSkinWeight(*mesh, a, 0, 0, 0.3f);
    addSkinWeight(*mesh, b, 0, 0, 0.3f);
    addSkinWeight(*mesh, a, 0, 1, 1.0f);
    addSkinWeight(*mesh, b, 0, 2, 0.0f);
    addSkinWeight(*mesh, b, 0, 2, -1.0f);
    // Buffer 0 and vertices 0 to 2 exist, so this id and the next are the first ones out of range,
    // where a comparison off by one would show.
    addSkinWeight(*mesh, a, 1, 0, 0.5f); // no buffer 1
    addSkinWeight(*mesh, b, 0, 3, 0.5f); // no vertex 3
    mesh->finalize();
    // Weights without keys make a mesh that animates.
    EXPECT_FALSE(mesh->isStatic());
    ASSERT_EQ(a->Weights.size(), 2u);
    // The two weights of 0.3 on vertex 0 add up to 0.6, and each becomes 0.3 / 0.6 = 0.5.
    EXPECT_FLOAT_EQ(a->Weights[0].strength, 0.5f);
    EXPECT_FLOAT_EQ(a->Weights[1].strength, 1.0f);
    ASSERT_EQ(b->Weights.size(), 1u);
    EXPECT_FLOAT_EQ(b->Weights[0].strength, 0.5f);
    EXPECT_TRUE(log.contains("Skinned Mesh: Weight buffer id too large"));
    EXPECT_TRUE(log.contains("Skinned Mesh: Weight vertex id too large"));
    // The weight keeps the vertex's bind position, because skinning overwrites the position in the
    // buffer.
    EXPECT_EQ(a->Weights[1].StaticPos, core::vector3df(1, 0, 0));
    ASSERT_NE(a->Weights[1].Moved, nullptr);
}

TEST_F(SkinnedMeshTest, WeightsOnAMeshWithoutVerticesAreRemovedNotRepaired)
{
    // A file with weights but no triangles: there is no vertex 0 to repair
    // the weights to.
    SJoint* a = mesh->createJoint();
    addSkinWeight(*mesh, a, 0, 0, 1.0f);
    // With no buffers at all, buffer id 0 is already too large, so the vertex id cannot be checked
    // against anything and both weights go for the same reason.
    addSkinWeight(*mesh, a, 0, 5, 1.0f);
    mesh->finalize();
    EXPECT_TRUE(a->Weights.empty());
    EXPECT_TRUE(log.contains("Skinned Mesh: Weight buffer id too large"));
    EXPECT_EQ(mesh->getMesh(3), mesh);
}

TEST_F(SkinnedMeshTest, JointLinksThatCloseACycleOrGiveASecondParentAreDropped)
{
    // Links are taken in joint order and the later one loses: in the loop through three, 0 to 1
    // and 1 to 2 stay and 2 to 0 is dropped, leaving 0 as the one root.
    const struct
    {
        const char* what;
        std::vector<std::pair<int, int>> links; // (parent, child)
        std::vector<int> roots;
    } cases[] = {
        {"a joint its own child", {{0, 0}}, {0, 1, 2}},
        {"two joints each other's child", {{0, 1}, {1, 0}}, {0, 2}},
        {"a loop through three", {{0, 1}, {1, 2}, {2, 0}}, {0}},
        {"a second parent", {{0, 2}, {1, 2}}, {0, 1}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CSkinnedMesh* m = DUZ_NEW CSkinnedMesh();
        skinBufferOf(*m, {{1, 0, 0}});
        std::vector<SJoint*> joints = {m->createJoint(), m->createJoint(), m->createJoint()};
        // Written straight into Children, as createJoint(parent) links a new joint to an existing
        // one and so cannot form a loop or a second parent.
        for (const auto& link : c.links)
            joints[static_cast<size_t>(link.first)]->Children.push_back(joints[static_cast<size_t>(link.second)]);
        addSkinWeight(*m, joints[0], 0, 0, 1.0f);
        addSkinPositionKey(*m, joints[0], 0, {0, 0, 0});
        addSkinPositionKey(*m, joints[0], 10, {10, 0, 0});
        // Removes the messages of the case before, which would otherwise satisfy the check for
        // this one.
        log.clear();
        m->finalize();
        EXPECT_TRUE(log.contains("link dropped"));
        ASSERT_EQ(m->getRootJoints().size(), c.roots.size());
        for (size_t i = 0; i < c.roots.size(); ++i)
            EXPECT_EQ(m->getRootJoints()[static_cast<u32>(i)], joints[static_cast<size_t>(c.roots[i])]);
        // Animating, skinning and the joint nodes walk the tree: they end.
        m->getMesh(5);
        // Without a mesh node the roots' nodes are the caller's.
        core::array<scene::IBoneSceneNode*> nodes;
        // All three joints must get a node, whichever links were dropped, and the nodes without a
        // parent must match the repaired roots in number.
        m->createJoints(nodes, nullptr, nullptr);
        ASSERT_EQ(nodes.size(), 3u);
        std::vector<scene::IBoneSceneNode*> roots;
        for (u32 i = 0; i < nodes.size(); ++i)
            if (!nodes[i]->getParent())
                roots.push_back(nodes[i]);
        EXPECT_EQ(roots.size(), c.roots.size());
        // The roots are collected first and dropped afterwards, because dropping a root can take
        // its children with it and the search above still asks each node for its parent.
        for (scene::IBoneSceneNode* root : roots)
            root->drop();
        m->drop();
    }
}

TEST_F(SkinnedMeshTest, KeySampling)
{
    skinBufferOf(*mesh, {{0, 0, 0}});
    SJoint* j = mesh->createJoint();
    addSkinPositionKey(*mesh, j, 0, {0, 0, 0});
    addSkinPositionKey(*mesh, j, 10, {10, 0, 0});
    addSkinWeight(*mesh, j, 0, 0, 1.0f);
    mesh->finalize();
    // The last key is the animation's end: nothing is added.
    ASSERT_EQ(j->PositionKeys.size(), 2u);

    // At 2.5 linear mode gives 10 * 2.5 / 10 = 2.5, while constant mode takes the key that ends
    // the interval, 10. Past the last key the joint keeps its old value; before the first key it
    // gets that key's value.
    const struct
    {
        scene::E_INTERPOLATION_MODE mode;
        f32 frame;
        core::vector3df start;
        core::vector3df want;
    } cases[] = {
        {scene::EIM_LINEAR, 2.5f, {5, 5, 5}, {2.5f, 0, 0}},
        {scene::EIM_LINEAR, 10, {5, 5, 5}, {10, 0, 0}},
        {scene::EIM_LINEAR, 12, {5, 5, 5}, {5, 5, 5}},
        {scene::EIM_LINEAR, -1, {5, 5, 5}, {0, 0, 0}},
        {scene::EIM_CONSTANT, 2.5f, {5, 5, 5}, {10, 0, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.frame);
        mesh->setInterpolationMode(c.mode);
        // A start value that no key can produce shows whether sampling wrote the position or left
        // it alone.
        j->Animatedposition = c.start;
        // A blend of 1 replaces the old pose entirely. Neighbouring cases use different frames,
        // since animating the same frame twice in a row does nothing.
        mesh->animateMesh(c.frame, 1.0f);
        expectNear(j->Animatedposition, c.want, "position");
    }

    // A stale hint falls back to the scan and is corrected.
    mesh->setInterpolationMode(scene::EIM_LINEAR);
    core::vector3df p;
    core::vector3df s;
    core::quaternion r;
    // There are two keys, so 7 lies past the end and must be checked before it is used as an
    // index. The right hint is 1, the key that closes the interval from 0 to 10.
    s32 hint = 7, scaleHint = -1, rotationHint = -1;
    mesh->getFrameData(2.5f, j, p, hint, s, scaleHint, r, rotationHint);
    EXPECT_EQ(hint, 1);
    expectNear(p, {2.5f, 0, 0}, "stale hint");
    // A right hint gives the same.
    mesh->getFrameData(7.5f, j, p, hint, s, scaleHint, r, rotationHint);
    EXPECT_EQ(hint, 1);
    expectNear(p, {7.5f, 0, 0}, "hint kept");
}

TEST_F(SkinnedMeshTest, BlendingAndTheRepeatedFrame)
{
    skinBufferOf(*mesh, {{0, 0, 0}});
    SJoint* j = mesh->createJoint();
    addSkinPositionKey(*mesh, j, 0, {2, 0, 0});
    addSkinPositionKey(*mesh, j, 10, {2, 0, 0});
    mesh->finalize();
    // The joint starts at 0 and the key says 2, so a blend of 0.5 gives 1.
    mesh->animateMesh(4, 0.5f);
    expectNear(j->Animatedposition, {1, 0, 0}, "half way from the old pose");
    // The same frame again changes nothing, whatever the blend.
    j->Animatedposition = core::vector3df(0, 0, 0);
    mesh->animateMesh(4, 1.0f);
    expectNear(j->Animatedposition, {0, 0, 0}, "same frame");
    // Node transforms brought in make the same frame run again.
    core::array<scene::IBoneSceneNode*> none;
    // The list is empty and moves no transforms, yet the call still forgets the last frame, which
    // it marks with -1.
    mesh->transferJointsToMesh(none);
    EXPECT_EQ(mesh->getLastAnimatedFrame(), -1);
    mesh->animateMesh(4, 1.0f);
    expectNear(j->Animatedposition, {2, 0, 0}, "after the transfer");
}

TEST_F(SkinnedMeshTest, SoftwareSkinning)
{
    // Vertex 0 between two joints that move it by +2 and +4 in X; vertex 1
    // mostly on a still joint, the rest below the 0.01 threshold.
    scene::SSkinMeshBuffer* b = skinBufferOf(*mesh, {{1, 1, 0}, {0, 3, 0}});
    scene::SSkinMeshBuffer* rigid = skinBufferOf(*mesh, {{0, 0, 0}});
    SJoint* two = mesh->createJoint();
    SJoint* four = mesh->createJoint();
    SJoint* still = mesh->createJoint();
    // The rest pose has the joints at the origin, so a key's position is also the distance its
    // vertices move.
    addSkinPositionKey(*mesh, two, 0, {2, 0, 0});
    addSkinPositionKey(*mesh, four, 0, {4, 0, 0});
    addSkinPositionKey(*mesh, still, 0, {0, 0, 0});
    // Gives the animation a length of 10, so that frames 5 and 6 below both lie inside it.
    addSkinPositionKey(*mesh, four, 10, {4, 0, 0});
    addSkinWeight(*mesh, two, 0, 0, 0.5f);
    addSkinWeight(*mesh, four, 0, 0, 0.5f);
    // 0.995 and 0.005 already add up to 1, so normalising leaves them as they are and the small
    // one stays under the threshold.
    addSkinWeight(*mesh, still, 0, 1, 0.995f);
    addSkinWeight(*mesh, four, 0, 1, 0.005f);
    // AttachedMeshes holds buffer numbers. Such a buffer follows its joint as a whole through
    // Transformation, and its vertices are not touched.
    two->AttachedMeshes.push_back(1);
    two->AttachedMeshes.push_back(99); // names no buffer: ignored
    mesh->finalize();
    mesh->getMesh(5);
    // 0.5 * (3, 1, 0) + 0.5 * (5, 1, 0) = (4, 1, 0).
    expectNear(b->Vertices_Standard[0].Pos, {4, 1, 0}, "average of +2 and +4");
    // The skipped share is not made up for, so Y falls from 3 to 2.985. With the small weight
    // applied the result would be (0.02, 3, 0).
    expectNear(b->Vertices_Standard[1].Pos, core::vector3df(0, 3, 0) * 0.995f, "0.005 ignored");
    expectNear(rigid->Transformation.getTranslation(), {2, 0, 0}, "rigid part");

    // Hardware skinning: the bind pose back in the buffers, which the
    // next skinning leaves alone, as it does the rigid transformations.
    const u32 changed = b->getChangedID_Vertex();
    mesh->setHardwareSkinning(true);
    expectNear(b->Vertices_Standard[0].Pos, {1, 1, 0}, "bind pose");
    // Reset by hand, so that any write by the next getMesh() would show.
    rigid->Transformation.makeIdentity();
    two->LocalMatrix.setTranslation(core::vector3df(9, 9, 9));
    // Another frame than 5, or the repeated-frame shortcut would skip the work and the checks
    // below would prove nothing.
    mesh->getMesh(6);
    expectNear(b->Vertices_Standard[0].Pos, {1, 1, 0}, "left alone");
    EXPECT_TRUE(rigid->Transformation.isIdentity());
    EXPECT_EQ(b->getChangedID_Vertex(), changed);
    // Hardware skinning still needs the joints' matrices, so these are computed even though the
    // vertices stay put.
    expectNear(four->GlobalAnimatedMatrix.getTranslation(), {4, 0, 0}, "matrices still built");
}

// The borrowed keys live in the lender's joints, so the borrowing mesh must hold the lender for as
// long as it may animate.
TEST_F(SkinnedMeshTest, BorrowedAnimationOutlivesTheLender)
{
    CSkinnedMesh* lender = DUZ_NEW CSkinnedMesh();
    SJoint* lenderArm = lender->createJoint();
    lenderArm->Name = "arm";
    addSkinPositionKey(*lender, lenderArm, 0, {0, 0, 0});
    addSkinPositionKey(*lender, lenderArm, 10, {10, 0, 0});
    lender->finalize();

    skinBufferOf(*mesh, {{0, 0, 0}});
    SJoint* arm = mesh->createJoint();
    arm->Name = "arm";
    SJoint* leg = mesh->createJoint();
    leg->Name = "leg";
    mesh->finalize();
    // Joints are matched by name. The lender has no "leg", so the result is false, but "arm" is
    // connected all the same.
    EXPECT_FALSE(mesh->useAnimationFrom(lender));
    EXPECT_EQ(arm->UseAnimationFrom, lenderArm);
    EXPECT_EQ(leg->UseAnimationFrom, nullptr);
    // This mesh has no keys of its own and takes over the lender's length.
    EXPECT_EQ(mesh->getFrameCount(), 10u);
    // The lender goes first: the borrowed keys must still be there.
    lender->drop();
    mesh->animateMesh(5, 1.0f);
    expectNear(arm->Animatedposition, {5, 0, 0}, "borrowed keys");
    expectNear(leg->Animatedposition, {0, 0, 0}, "unanimated");
}

namespace
{

// Serves as the parent for bone nodes: it draws nothing, has no mesh and reports frame 0
// throughout.
class SkinTestAnimatedNode : public testsupport::StubAnimatedMeshSceneNode
{
public:
    SkinTestAnimatedNode() : StubAnimatedMeshSceneNode(nullptr, nullptr) {}
    void render(void*) override {}
    const core::aabbox3d<f32>& getBoundingBox() const override { return Box; }
    scene::IAnimatedMesh* getMesh() override { return nullptr; }
    f32 getFrameNr() const override { return 0; }
    s32 getStartFrame() const override { return 0; }
    s32 getEndFrame() const override { return 0; }
    core::aabbox3d<f32> Box;
};

} // namespace

TEST_F(SkinnedMeshTest, BoneNodesMirrorTheJoints)
{
    skinBufferOf(*mesh, {{0, 0, 0}});
    SJoint* root = mesh->createJoint();
    root->Name = "root";
    SJoint* arm = mesh->createJoint(root);
    arm->Name = "arm";
    SJoint* hand = mesh->createJoint(arm);
    hand->Name = "hand";
    addSkinPositionKey(*mesh, arm, 0, {1, 2, 3});
    mesh->finalize();

    SkinTestAnimatedNode* animated = new SkinTestAnimatedNode();
    core::array<scene::IBoneSceneNode*> nodes;
    mesh->createJoints(nodes, animated, nullptr);
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[0]->getParent(), animated);
    EXPECT_EQ(nodes[1]->getParent(), nodes[0]);
    EXPECT_EQ(nodes[2]->getParent(), nodes[1]);
    EXPECT_STREQ(nodes[2]->getBoneName(), "hand");
    EXPECT_EQ(nodes[2]->getBoneIndex(), 2u);
    EXPECT_EQ(nodes[2]->getID(), 0);

    // Joints to nodes and back: the same transforms and hints.
    mesh->animateMesh(0, 1.0f);
    // Set after animating, so that sampling cannot overwrite it before it is copied to the node.
    arm->positionHint = 4;
    mesh->recoverJointsFromMesh(nodes);
    expectNear(nodes[1]->getPosition(), {1, 2, 3}, "recovered position");
    EXPECT_EQ(nodes[1]->positionHint, 4);
    nodes[1]->setPosition(core::vector3df(7, 0, 0));
    nodes[1]->setRotation(core::quaternion(0, 0, 0.6f, 0.8f));
    // The transfer takes position and rotation from the node but not its scale, so the joint's
    // scale must still be 1 afterwards.
    nodes[1]->setScale(core::vector3df(3, 3, 3)); // not applied
    nodes[1]->setSkinningSpace(scene::EBSS_GLOBAL);
    nodes[1]->rotationHint = 2;
    mesh->transferJointsToMesh(nodes);
    expectNear(arm->LocalAnimatedMatrix.getTranslation(), {7, 0, 0}, "transferred position");
    EXPECT_TRUE(arm->GlobalSkinningSpace);
    EXPECT_EQ(arm->rotationHint, 2);
    EXPECT_NEAR(arm->LocalAnimatedMatrix.getScale().X, 1.0f, 1e-4f);
    core::quaternion back;
    back = arm->LocalAnimatedMatrix;
    EXPECT_TRUE(back.equals(core::quaternion(0, 0, 0.6f, 0.8f), 1e-4f));

    // A removed node and a short list are skipped.
    nodes[0]->rotationHint = 9;
    // The place in the list picks the joint: the root's entry is null, the arm's is present and
    // the hand's is missing.
    core::array<scene::IBoneSceneNode*> partial;
    partial.push_back(nullptr);
    partial.push_back(nodes[1]);
    nodes[1]->scaleHint = 6;
    mesh->transferOnlyJointsHintsToMesh(partial);
    EXPECT_EQ(arm->scaleHint, 6);
    // The root's node holds 9, but its entry in the list is null, so the joint must keep its own
    // hint.
    EXPECT_NE(root->rotationHint, 9);
    mesh->recoverJointsFromMesh(partial);
    mesh->transferJointsToMesh(partial);
    // The bone nodes hang below this node, so they are not dropped one by one as the parentless
    // roots in the cycle test are.
    animated->drop();
}

TEST_F(SkinnedMeshTest, TangentsOfALoneTriangle)
{
    // The second triangle names vertex 9 of three and has to be skipped whole; its valid corners 0
    // and 1 must add nothing to the results.
    scene::SSkinMeshBuffer* b = skinBufferOf(*mesh, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2, 0, 1, 9});
    b->Vertices_Standard[1].TCoords = core::vector2df(1, 0);
    b->Vertices_Standard[2].TCoords = core::vector2df(0, 1);
    mesh->convertMeshToTangents();
    EXPECT_EQ(b->getVertexType(), video::EVT_TANGENTS);
    // The vertices are moved to the tangent array and not kept twice, so code that reads the
    // buffer must go by its vertex type.
    EXPECT_TRUE(b->Vertices_Standard.empty());
    ASSERT_EQ(b->getVertexCount(), 3u);
    // The triangle turns clockwise seen from +z: its normal points there;
    // the tangent runs along u (+x) and the binormal up the picture (-v).
    for (u32 i = 0; i < 3; ++i)
    {
        const video::S3DVertexTangents& v = b->Vertices_Tangents[i];
        EXPECT_TRUE(v.Normal.equals(core::vector3df(0, 0, 1), 1e-5f)) << i;
        EXPECT_TRUE(v.Tangent.equals(core::vector3df(1, 0, 0), 1e-5f)) << i;
        EXPECT_TRUE(v.Binormal.equals(core::vector3df(0, -1, 0), 1e-5f)) << i;
    }
    // Tangent vertices do not go back.
    b->MoveTo_2TCoords();
    // The call is ignored, since going back would throw the tangents away.
    EXPECT_EQ(b->getVertexType(), video::EVT_TANGENTS);
    EXPECT_EQ(b->getVertexCount(), 3u);
}

// Each conversion moves the vertices to another array, and getPosition() must go on finding them
// there.
TEST_F(SkinnedMeshTest, BufferVertexTypes)
{
    scene::SSkinMeshBuffer* b = skinBufferOf(*mesh, {{1, 2, 3}, {4, 5, 6}});
    b->MoveTo_2TCoords();
    EXPECT_EQ(b->getVertexType(), video::EVT_2TCOORDS);
    EXPECT_EQ(b->getVertexCount(), 2u);
    EXPECT_EQ(b->getPosition(1), core::vector3df(4, 5, 6));
    EXPECT_EQ(b->Vertices_2TCoords[0].TCoords2, core::vector2df(0, 0));
    b->MoveTo_Tangents();
    EXPECT_EQ(b->getVertexType(), video::EVT_TANGENTS);
    EXPECT_TRUE(b->Vertices_2TCoords.empty());
    // Changing the type alone leaves the tangents at zero; computing them is the work of
    // convertMeshToTangents().
    EXPECT_EQ(b->Vertices_Tangents[1].Tangent, core::vector3df(0, 0, 0));
    b->recalculateBoundingBox();
    EXPECT_EQ(b->getBoundingBox().MaxEdge, core::vector3df(4, 5, 6));
    b->setHardwareMappingHint(scene::EHM_STATIC, scene::EBT_INDEX);
    EXPECT_EQ(b->getHardwareMappingHint_Index(), scene::EHM_STATIC);
    // Vertices and indices have separate hints, so setting one must leave the other at its
    // default.
    EXPECT_EQ(b->getHardwareMappingHint_Vertex(), scene::EHM_NEVER);
    b->setDirty(scene::EBT_VERTEX_AND_INDEX);
    EXPECT_EQ(b->getChangedID_Vertex(), 2u);
    EXPECT_EQ(b->getChangedID_Index(), 2u);
}
