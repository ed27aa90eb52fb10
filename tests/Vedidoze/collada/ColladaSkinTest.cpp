// The skinned mesh and its node: skinning against matrices computed here,
// the process-buffer protocol over the GL driver and a driver that lends
// nothing, the world transformation, switching skinning, the box, and
// skins whose data lie.
#include "ColladaSkinFixture.h"

#include "collada/CSkinnedMeshSceneNode.h"
#include "core/IdentityMatrix.h"
#include "scene/ISceneManager.h"
#include "support/CapturingLogger.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace duz;
using namespace duz::collada;
using colladatest::skinTestGeometry;
using testsupport::BcolControllerDesc;
using testsupport::BcolDocument;
using testsupport::BcolInstanceDesc;
using testsupport::BcolNodeDesc;

namespace
{

typedef video::S3DVertexComponentArrays SkinTestArrays;

// Vertex 3 lies in the buffer's index range (maxIndex 3), but no triangle uses it:
// skinTestGeometry makes the single triangle 0, 1, 2. It is there to be skinned and read back, not
// drawn.
const std::vector<float> SkinTestPositions = {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1};
const std::vector<float> SkinTestNormals = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1};

// Two joints. Vertex 0: weights 0.5 + 0.25 (divided by 0.75); vertex 1:
// 0.5 + 0.5 (exactly 1); vertex 2: a zero weight on joint 0 and 1 on joint
// 1; vertex 3: only a zero weight.
BcolControllerDesc skinTestController()
{
    BcolControllerDesc c;
    c.id = "skin";
    c.type = 0;
    c.skin.source = "#body";
    c.skin.joints = {"j0", "j1"};
    // Sixteen floats for each joint, with the translation in elements 12 to 14. Joint 0 moves x by
    // -1; joint 1 scales by 0.5 and moves y by -2.
    c.skin.inverseBindMatrices = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, 0, 0, 1,
                                  0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0, -2, 0, 1};
    // A shared pool that the influences index. The position in this list matters, not the value:
    // entry 2 is the zero weight and entry 3 the full one.
    c.skin.weights = {0.5f, 0.25f, 0.0f, 1.0f};
    c.skin.influenceCounts = {2, 2, 2, 1};
    // Pairs of joint index and weight index, taken vertex by vertex as the counts say: 2 + 2 + 2 +
    // 1 = 7 pairs, so 14 numbers. Vertex 2 owns the pairs (0, 2) and (1, 3), which are weight 0 on
    // joint 0 and weight 1 on joint 1. A test that changes the joints or the counts has to keep
    // this list in step.
    c.skin.influences = {0, 0, 1, 1, 0, 0, 1, 0, 0, 2, 1, 3, 0, 2};
    return c;
}

// The edit runs last, on the finished document, so a test can change or break one field and leave
// the rest valid.
BcolDocument skinTestDocument(const std::function<void(BcolDocument&)>& edit = nullptr)
{
    BcolDocument doc;
    doc.geometries.push_back(skinTestGeometry("body", SkinTestPositions, SkinTestNormals));
    doc.controllers.push_back(skinTestController());
    BcolNodeDesc skel;
    skel.id = "skel";
    skel.scopeId = "skel";
    BcolNodeDesc bone0;
    bone0.id = "bone0";
    // The controller's joint names match the scope ids of the bones, not their ids, which differ
    // on purpose here.
    bone0.scopeId = "j0";
    bone0.position[0] = 10;
    BcolNodeDesc bone1;
    bone1.id = "bone1";
    bone1.scopeId = "j1";
    bone1.position[1] = 20;
    // Together with the 0.5 in its inverse bind matrix this scale cancels out, so joint 1 keeps
    // the length of normals while it still moves positions.
    bone1.scale[0] = bone1.scale[1] = bone1.scale[2] = 2;
    skel.children = {bone0, bone1};
    BcolNodeDesc skinned;
    skinned.id = "skinned";
    // Off the origin, so that a world matrix taken from this node can be told from the identity.
    skinned.position[2] = 5;
    BcolInstanceDesc inst;
    inst.type = 2;
    inst.url = "#skin";
    skinned.instances.push_back(inst);
    doc.visualScenes.push_back({"scene", "Scene", {skel, skinned}});
    doc.scene.push_back({6, "#scene"});
    if (edit)
        edit(doc);
    return doc;
}

// Searches depth first, parent before children, and gives the first node of the type, or null when
// the subtree has none. The node passed in must not be null.
scene::ISceneNode* skinTestFindType(scene::ISceneNode* node, scene::ESCENE_NODE_TYPE type)
{
    if (node->getType() == type)
        return node;
    for (scene::ISceneNode* child : node->getChildren())
        if (scene::ISceneNode* found = skinTestFindType(child, type))
            return found;
    return nullptr;
}

// Steps by the stream's own stride, so it reads packed and interleaved data alike. The stream must
// hold three floats per vertex and its Data must not be null; after a release there is nothing to
// read.
core::vector3df skinTestRead(const SkinTestArrays::SStream& s, u32 v)
{
    f32 p[3];
    std::memcpy(p, static_cast<const u8*>(s.Data) + static_cast<s64>(v) * s.Stride, 12);
    return core::vector3df(p[0], p[1], p[2]);
}

// The tolerance is absolute and applies to each component. Differences below 1e-4 pass, so very
// small matrix changes need another check.
void expectNear(const core::vector3df& want, const core::vector3df& got, const char* what)
{
    EXPECT_NEAR(want.X, got.X, 1e-4) << what;
    EXPECT_NEAR(want.Y, got.Y, 1e-4) << what;
    EXPECT_NEAR(want.Z, got.Z, 1e-4) << what;
}

class ColladaSkinTest : public colladatest::ColladaSkinFixture
{
protected:
    // Builds the document's scene under the scene manager's root.
    void build(const BcolDocument& doc)
    {
        // A new name each time: a file still loaded under the same path
        // would be answered instead.
        load(doc, "skin" + std::to_string(++Builds) + ".bcol");
        Scene = Db.constructScene();
        // A failed assertion in here only leaves build(), not the calling test, so the pointers
        // set further down keep their earlier values.
        ASSERT_NE(nullptr, Scene);
        Smgr->getRootSceneNode()->addChild(Scene);
        // The scene stays alive through its parent from here on; Scene is a plain pointer without
        // a reference of its own.
        Scene->drop();
        // Skinning and joint() both read absolute transformations, which have to be brought up to
        // date once the scene hangs under the root.
        Smgr->getRootSceneNode()->updateAbsolutePosition(true);
        Root = dynamic_cast<IRootSceneNode*>(Scene);
        ASSERT_NE(nullptr, Root);
        ASSERT_EQ(1u, Root->SkinnedMeshes.size());
        Skin = dynamic_cast<scene::CColladaSkinnedMesh*>(*Root->SkinnedMeshes.begin());
        ASSERT_NE(nullptr, Skin);
        // Not asserted here: Node is null when the scene has no node of this type.
        Node = dynamic_cast<CSkinnedMeshSceneNode*>(skinTestFindType(Scene, scene::ESNT_COLLADA_SKIN_MESH));
    }
    // A joint that the scene does not have counts as the identity.
    core::CMatrix4<f32> joint(const char* scope) const
    {
        scene::ISceneNode* n = Scene->getSceneNodeFromScopeID(scope);
        return n ? n->getAbsoluteTransformation() : core::CMatrix4<f32>();
    }
    // What the skin should give for vertex p: the weighted joints'
    // (world × inverse bind × bind shape), divided by the weight sum.
    core::vector3df expected(const core::vector3df& p, const std::vector<std::pair<int, float>>& influences,
                             const core::CMatrix4<f32>& bindShape, bool normal = false) const
    {
        // Taken from the unedited controller. A test that edits joints or inverse bind matrices
        // cannot use expected() and has to work out its own value; only the bind shape can be
        // passed in.
        const BcolControllerDesc c = skinTestController();
        core::vector3df sum(0, 0, 0);
        float total = 0;
        for (const auto& in : influences)
        {
            if (in.second == 0)
                continue;
            core::CMatrix4<f32> inverseBind;
            inverseBind.setM(&c.skin.inverseBindMatrices[16 * in.first]);
            // The product works from right to left: bind shape, inverse bind, then the joint's
            // world matrix. For vertex 0, (1, 0, 0), joint 0 gives (10, 0, 0), and joint 1 gives
            // (0.5, -2, 0) and then (1, 16, 0).
            const core::CMatrix4<f32> m = joint(in.first == 0 ? "j0" : "j1") * inverseBind * bindShape;
            core::vector3df out;
            // Normals are directions, so the translation is left out. The result is not
            // normalized.
            if (normal)
                m.rotateVect(out, p);
            else
                m.transformVect(out, p);
            sum += out * in.second;
            total += in.second;
        }
        // Vertex 0 sums to 0.5 * (10, 0, 0) + 0.25 * (1, 16, 0) = (5.25, 4, 0), and dividing by
        // 0.75 gives (7, 5.33, 0). Without any weight the input comes back as it was, without even
        // the bind shape.
        return total == 0 ? p : (total == 1.0f ? sum : sum / total);
    }
    // Step 1 over the GL driver; the buffer stays lent until release().
    u32 prepare(u32 step = 1) { return Skin->onPrepareBufferForRendering(static_cast<scene::IColladaMesh::E_PREPARE_BUFFER_STEP>(step), driver(), 0); }
    // The streams of the skin's own first buffer. With dynamic storage their Data pointers are set
    // only between prepare() and the release, so copy values out before releasing.
    const SkinTestArrays& arrays() const
    {
        return *static_cast<const SkinTestArrays*>(Skin->getMeshBuffer(0)->getVertices());
    }

    // None of these pointers owns anything. They are good until the scene is removed or the next
    // build() replaces them.
    scene::ISceneNode* Scene = nullptr;
    IRootSceneNode* Root = nullptr;
    scene::CColladaSkinnedMesh* Skin = nullptr;
    CSkinnedMeshSceneNode* Node = nullptr;
    int Builds = 0;
};

TEST_F(ColladaSkinTest, SkinsPositionsAndNormalsByWeightedJointMatrices)
{
    build(skinTestDocument());
    EXPECT_TRUE(Skin->IsBindShapeMatrixIdentity);
    EXPECT_TRUE(Skin->getMeshBuffer(0)->IsDynamic);
    // Taken before anything is lent, so that the comparison at the end shows that the release gave
    // back every byte.
    const s32 before = getProcessBufferHeapAvailableMemory();
    ASSERT_EQ(4u, prepare());
    ASSERT_NE(nullptr, arrays().Normal.Data);
    const core::CMatrix4<f32> none;
    // The controller's influence pairs again, with weight values in place of weight indices. Both
    // lists must be changed together.
    const std::vector<std::vector<std::pair<int, float>>> influences = {
        {{0, 0.5f}, {1, 0.25f}}, {{0, 0.5f}, {1, 0.5f}}, {{0, 0.0f}, {1, 1.0f}}, {{0, 0.0f}}};
    for (u32 v = 0; v < 4; ++v)
    {
        const core::vector3df p(SkinTestPositions[3 * v], SkinTestPositions[3 * v + 1], SkinTestPositions[3 * v + 2]);
        const core::vector3df n(SkinTestNormals[3 * v], SkinTestNormals[3 * v + 1], SkinTestNormals[3 * v + 2]);
        SCOPED_TRACE(v);
        expectNear(expected(p, influences[v], none), skinTestRead(arrays().Position, v), "position");
        expectNear(expected(n, influences[v], none, true), skinTestRead(arrays().Normal, v), "normal");
    }
    // Vertex 0 really was divided: 0.75 of the sum would be far off.
    EXPECT_GT(skinTestRead(arrays().Position, 0).X, 6.0f);
    // Only zero weights: the vertex keeps its bind-pose place.
    EXPECT_EQ(core::vector3df(1, 1, 1), skinTestRead(arrays().Position, 3));
    // The release has to clear the stream pointers as well as return the memory, or the buffer
    // would go on pointing into scratch storage that others may reuse.
    Skin->releaseProcessBuffer(driver(), 0);
    EXPECT_EQ(nullptr, arrays().Position.Data);
    EXPECT_FALSE(Skin->ProcessBuffersHeld);
    EXPECT_EQ(before, getProcessBufferHeapAvailableMemory());
}

TEST_F(ColladaSkinTest, BindShapeWithinOneMillionthIsSkippedBeyondItApplied)
{
    struct Case
    {
        float offDiagonal;
        float translation;
        bool identity;
    };
    // The first two cases sit on either side of the limit. Their effect on the position is far
    // below the tolerance of expectNear, so only the flag tells them apart; the third case shows
    // in the position itself.
    for (const Case& c : {Case{1e-6f, 0, true}, Case{2e-6f, 0, false}, Case{0.5f, 3, false}})
    {
        SCOPED_TRACE(c.offDiagonal);
        build(skinTestDocument([&](BcolDocument& doc) {
            doc.controllers[0].skin.bindShape[4] = c.offDiagonal;
            doc.controllers[0].skin.bindShape[12] = c.translation;
        }));
        EXPECT_EQ(c.identity, Skin->IsBindShapeMatrixIdentity);
        core::CMatrix4<f32> bindShape;
        bindShape[4] = c.offDiagonal;
        bindShape[12] = c.translation;
        ASSERT_EQ(4u, prepare());
        // With y = 1 the vertex picks up element 4 in its x. In the last case the bind shape moves
        // it to x = 0.5 + 3 = 3.5 before the joints act.
        const core::vector3df p(0, 1, 0);
        // When the skin takes the matrix for the identity, the expected value must leave it out
        // too.
        const core::CMatrix4<f32> used = c.identity ? core::CMatrix4<f32>() : bindShape;
        expectNear(expected(p, {{0, 0.5f}, {1, 0.5f}}, used), skinTestRead(arrays().Position, 1), "position");
        Skin->releaseProcessBuffer(driver(), 0);
        // Empties the root for the next case. Scene, Root, Skin and Node are not to be used again
        // until build() has set them anew.
        Smgr->getRootSceneNode()->removeAll();
    }
}

TEST_F(ColladaSkinTest, IdentityFlaggedJointCopiesItsInverseBindMatrix)
{
    build(skinTestDocument());
    // Replaces the real transformation of joint 1. With that one, element 13 would come to 2 * -2
    // + 20 = 16; with the identity it has to stay at the inverse bind's -2.
    Skin->SkeletonMtxCache[1].JointTransform = &core::IdentityMatrix;
    Skin->prepareSkeletonMtxCache();
    const BcolControllerDesc c = skinTestController();
    // Compared exactly, without a tolerance, since a copy must not change a single value.
    for (u32 k = 0; k < 16; ++k)
        EXPECT_EQ(c.skin.inverseBindMatrices[16 + k], Skin->SkeletonMtxCache[1].Matrix[k]) << k;
    EXPECT_FALSE(Skin->SkeletonDirty);
}

TEST_F(ColladaSkinTest, UnlitMaterialSkinsPositionsOnly)
{
    build(skinTestDocument());
    // Must be set before prepare(), which looks at the material to decide which streams to skin.
    Skin->getMeshBuffer(0)->getMaterial().setFlag(video::EMF_LIGHTING, false);
    ASSERT_EQ(4u, prepare());
    EXPECT_NE(nullptr, arrays().Position.Data);
    EXPECT_EQ(nullptr, arrays().Normal.Data);
    Skin->releaseProcessBuffer(driver(), 0);
}

TEST_F(ColladaSkinTest, KeptStorageSkinsWhileRegistering)
{
    build(skinTestDocument());
    ASSERT_EQ(4u, prepare());
    // Copied out while the storage is still lent; the release below takes the data away.
    const core::vector3df dynamic = skinTestRead(arrays().Position, 1);
    Skin->releaseProcessBuffer(driver(), 0);

    // This second skin is built from the same controller but keeps its storage, so it holds
    // buffers from construction on and not just between prepare and release.
    auto* kept = new scene::CColladaSkinnedMesh(Db, Db.getController("skin"), nullptr, Root, false, driver());
    EXPECT_TRUE(kept->ProcessBuffersHeld);
    // Attached to the same scene as the first skin, so both follow the same bones and their
    // results can be compared exactly.
    kept->attach(Scene);
    // The registration step already does the skinning here, whereas a skin with dynamic buffers
    // waits for the rendering step.
    ASSERT_EQ(4u, kept->onPrepareBufferForRendering(scene::IColladaMesh::EPBS_REGISTRATION, driver(), 0));
    const auto& a = *static_cast<const SkinTestArrays*>(kept->getMeshBuffer(0)->getVertices());
    EXPECT_EQ(dynamic, skinTestRead(a.Position, 1));
    EXPECT_TRUE(kept->ProcessBuffersHeld);
    kept->drop();
}

TEST_F(ColladaSkinTest, NodeRegistersOnStepZeroSkinsOnStepOneDrawsAndReleases)
{
    build(skinTestDocument());
    ASSERT_NE(nullptr, Node);
    EXPECT_EQ(scene::EAC_FRUSTUM_BOX, Node->getAutomaticCulling());
    // Step 0 over dynamic buffers lends nothing: the node registers.
    EXPECT_EQ(16u, prepare(0));
    EXPECT_FALSE(Skin->ProcessBuffersHeld);

    const s32 before = getProcessBufferHeapAvailableMemory();
    // Drops the calls recorded while building, so that only those of drawAll() are counted.
    Rec.clear();
    Smgr->drawAll();
    // One draw, from scratch storage that went back at once.
    EXPECT_EQ(1u, Rec.texts("glDrawElements").size());
    EXPECT_EQ(before, getProcessBufferHeapAvailableMemory());
    EXPECT_EQ(nullptr, arrays().Position.Data);
    EXPECT_FALSE(Skin->ProcessBuffersHeld);
    // Skinned vertices are in world space: the identity was the world.
    EXPECT_EQ(core::CMatrix4<f32>(), GL->getTransform(video::ETS_WORLD));
}

TEST_F(ColladaSkinTest, DriverLendingNothingSkinsNothingAndReleasesNothing)
{
    // Has to come before build(): it replaces the device and with it the scene manager under which
    // the scene is hung.
    makeDevice(true);
    build(skinTestDocument());
    EXPECT_EQ(8u, prepare(0));
    EXPECT_EQ(8u, prepare(1));
    EXPECT_EQ(nullptr, arrays().Position.Data);
    EXPECT_FALSE(Skin->ProcessBuffersHeld);
    // The node draws nothing without positions, and gives nothing back.
    Fake->clearDraws();
    Node->render(reinterpret_cast<void*>(1));
    // Other calls to the driver are allowed; only a mesh buffer draw would be wrong.
    for (const auto& d : Fake->draws())
        EXPECT_NE("drawMeshBuffer", d.call);
}

TEST_F(ColladaSkinTest, WorldTransformationFollowsSkinningAndBindShape)
{
    build(skinTestDocument([](BcolDocument& doc) { doc.controllers[0].skin.bindShape[12] = 3; }));
    ASSERT_NE(nullptr, Node);
    ASSERT_FALSE(Skin->IsBindShapeMatrixIdentity);
    Node->render(reinterpret_cast<void*>(1));
    EXPECT_EQ(core::CMatrix4<f32>(), GL->getTransform(video::ETS_WORLD));

    Node->setIsSkinningEnabled(false);
    // The first render also drew once, so the record has to be cleared for the count below to be
    // 1.
    Rec.clear();
    Node->render(reinterpret_cast<void*>(1));
    core::CMatrix4<f32> bindShape;
    bindShape[12] = 3;
    // The unskinned source needs the bind shape first and the node's place after it. The
    // translation comes to (3, 0, 5): 3 from the bind shape and 5 from the node.
    const core::CMatrix4<f32> want = Node->getAbsoluteTransformation() * bindShape;
    for (u32 k = 0; k < 16; ++k)
        EXPECT_FLOAT_EQ(want[k], GL->getTransform(video::ETS_WORLD)[k]) << k;
    // Off: the source is drawn as it is, with nothing lent.
    EXPECT_EQ(1u, Rec.texts("glDrawElements").size());
    EXPECT_FALSE(Skin->ProcessBuffersHeld);
}

TEST_F(ColladaSkinTest, SwitchingSkinningRestoresAndClearsTheStreams)
{
    build(skinTestDocument());
    const auto* source =
        static_cast<const SkinTestArrays*>(Skin->getSourceMesh()->getMeshBuffer(0)->getVertices());
    // Taking the box first leaves the skeleton clean, so the dirty flag seen at the end can only
    // come from switching skinning on again.
    Skin->getBoundingBox();
    Skin->setIsSkinningEnabled(false);
    // The very same pointer is expected: with skinning off the buffer shares the source's data and
    // does not copy it.
    EXPECT_EQ(source->Position.Data, arrays().Position.Data);
    EXPECT_EQ(source->Position.Stride, arrays().Position.Stride);
    EXPECT_EQ(source->Normal.Data, arrays().Normal.Data);
    EXPECT_FALSE(Skin->SkeletonDirty);
    // Off: prepare passes the source's answer through and lends nothing.
    EXPECT_EQ(16u, prepare(1));
    // Switching on must drop the pointers to the source's data, and must mark the skeleton dirty
    // so that the joint matrices are worked out again.
    Skin->setIsSkinningEnabled(true);
    EXPECT_EQ(nullptr, arrays().Position.Data);
    EXPECT_EQ(nullptr, arrays().Normal.Data);
    EXPECT_TRUE(Skin->SkeletonDirty);
}

TEST_F(ColladaSkinTest, BoxFollowsJointBoxesOrJointPositionsAndStaysWhileClean)
{
    // Joint positions: (10, 0, 0) and (0, 20, 0) under the skeleton.
    build(skinTestDocument());
    // Marks the skeleton dirty; without this call getBoundingBox() answers with the box it already
    // has.
    Skin->onAnimate(0);
    core::aabbox3d<f32> box = Skin->getBoundingBox();
    // The zeros come from the joints themselves: the smaller x is joint 1's and the smaller y is
    // joint 0's. The origin is not added to the box.
    EXPECT_EQ(core::vector3df(0, 0, 0), box.MinEdge);
    EXPECT_EQ(core::vector3df(10, 20, 0), box.MaxEdge);
    // The skin's box is already in world space, so the node must not apply its own offset of 5 on
    // z to it.
    EXPECT_EQ(box.MinEdge, Node->getTransformedBoundingBox().MinEdge);
    EXPECT_EQ(box.MaxEdge, Node->getTransformedBoundingBox().MaxEdge);
    // Nothing dirty: a moved joint is not seen.
    Scene->getSceneNodeFromScopeID("j0")->setPosition(core::vector3df(-50, 0, 0));
    Scene->updateAbsolutePosition(true);
    EXPECT_EQ(core::vector3df(10, 20, 0), Skin->getBoundingBox().MaxEdge);
    Skin->onAnimate(1);
    EXPECT_EQ(core::vector3df(-50, 0, 0), Skin->getBoundingBox().MinEdge);

    // Joint boxes, in joint space: joint 1 scales by 2 (corners reordered).
    build(skinTestDocument([](BcolDocument& doc) {
        // Six floats per joint, the minimum corner and then the maximum corner.
        doc.controllers[0].skin.jointBoxes = {-1, -1, -1, 1, 1, 1, -1, -2, -3, 1, 2, 3};
    }));
    Skin->onAnimate(0);
    box = Skin->getBoundingBox();
    // Joint 0's box becomes (9, -1, -1) to (11, 1, 1). Joint 1's is doubled and moved by 20 on y,
    // giving (-2, 16, -6) to (2, 24, 6). The expected box encloses both.
    EXPECT_EQ(core::vector3df(-2, -1, -6), box.MinEdge);
    EXPECT_EQ(core::vector3df(11, 24, 6), box.MaxEdge);
}

TEST_F(ColladaSkinTest, OneJointWithoutBoxesGivesAPointBox)
{
    build(skinTestDocument([](BcolDocument& doc) {
        auto& s = doc.controllers[0].skin;
        s.joints = {"j1"};
        s.inverseBindMatrices.resize(16);
        // The counts still ask for seven pairs, and with a single joint each pair must name joint
        // 0; an index of 1 would make the whole skin invalid.
        s.influences = {0, 0, 0, 0, 0, 2, 0, 3, 0, 2, 0, 3, 0, 2};
    }));
    Skin->onAnimate(0);
    EXPECT_EQ(core::vector3df(0, 20, 0), Skin->getBoundingBox().MinEdge);
    EXPECT_EQ(core::vector3df(0, 20, 0), Skin->getBoundingBox().MaxEdge);
}

TEST_F(ColladaSkinTest, MissingJointCountsAsIdentityAndStaysOutOfTheBox)
{
    build(skinTestDocument([](BcolDocument& doc) { doc.controllers[0].skin.joints = {"nowhere", "j1"}; }));
    // The unresolved joint keeps its slot with a null transformation, so the indices of the joints
    // after it do not shift.
    EXPECT_EQ(nullptr, Skin->SkeletonMtxCache[0].JointTransform);
    Skin->onAnimate(0);
    // Only joint 1 is in the box.
    EXPECT_EQ(core::vector3df(0, 20, 0), Skin->getBoundingBox().MinEdge);
    EXPECT_EQ(core::vector3df(0, 20, 0), Skin->getBoundingBox().MaxEdge);
    ASSERT_EQ(4u, prepare());
    // Vertex 0: joint 0 as the identity (its inverse bind moves x by -1).
    const core::CMatrix4<f32> none;
    core::CMatrix4<f32> inverseBind0;
    inverseBind0[12] = -1;
    core::CMatrix4<f32> inverseBind1;
    // The controller is a temporary, so the pointer into its matrices is good only within this
    // statement.
    inverseBind1.setM(&skinTestController().skin.inverseBindMatrices[16]);
    const core::vector3df p(1, 0, 0);
    core::vector3df a, b;
    inverseBind0.transformVect(a, p);
    (joint("j1") * inverseBind1).transformVect(b, p);
    // Here a is (0, 0, 0) and b is (1, 16, 0), so the vertex lands at about (0.33, 5.33, 0). The
    // missing joint's weight still counts in the divisor.
    expectNear((a * 0.5f + b * 0.25f) / 0.75f, skinTestRead(arrays().Position, 0), "position");
    Skin->releaseProcessBuffer(driver(), 0);
}

TEST_F(ColladaSkinTest, BoxCountsEveryJointPastTheFirst256)
{
    build(skinTestDocument([](BcolDocument& doc) {
        auto& s = doc.controllers[0].skin;
        s.joints.clear();
        // Only the first and the last of the 257 joints exist in the scene. The last has index
        // 256, and 257 cut to 8 bits would be 1.
        for (int j = 0; j < 257; ++j)
            s.joints.push_back(j == 0 ? "j0" : (j == 256 ? "j1" : "none"));
        // One matrix per joint keeps the skin valid. The zeros do no harm, because a box without
        // joint boxes uses only the joints' positions.
        s.inverseBindMatrices.assign(16 * 257, 0.0f);
    }));
    Skin->onAnimate(0);
    // With the count taken as 8 bits only joint 0 (at x 10) would count.
    EXPECT_EQ(core::vector3df(0, 0, 0), Skin->getBoundingBox().MinEdge);
    EXPECT_EQ(core::vector3df(10, 20, 0), Skin->getBoundingBox().MaxEdge);
}

TEST_F(ColladaSkinTest, SkinsWhoseDataLieHaveNoBuffers)
{
    struct Case
    {
        const char* what;
        std::function<void(BcolDocument&)> edit;
    };
    // Each edit breaks one thing. Joint index 2 is one past the two joints, and the counts ending
    // in 200 ask for 206 pairs where the data hold 7.
    const std::vector<Case> cases = {
        {"source names nothing", [](BcolDocument& doc) { doc.controllers[0].skin.source = "#missing"; }},
        {"no source", [](BcolDocument& doc) { doc.controllers[0].skin.source.clear(); }},
        {"joint index past the joints",
         [](BcolDocument& doc) { doc.controllers[0].skin.influences[0] = 2; }},
        {"influence counts missing", [](BcolDocument& doc) { doc.controllers[0].skin.influenceCounts.clear(); }},
        {"too few influences", [](BcolDocument& doc) { doc.controllers[0].skin.influenceCounts = {2, 2, 2, 200}; }},
        {"no inverse bind matrices", [](BcolDocument& doc) { doc.controllers[0].skin.inverseBindMatrices.clear(); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Made anew for each case and before loading, so a line logged by one case cannot stand in
        // for a missing one in the next.
        testsupport::CapturingLogger log;
        // The case's index in the vector makes the file name unique. This needs c to be a
        // reference into cases; a copy would have an unrelated address.
        load(skinTestDocument(c.edit), std::string("lying-") + std::to_string(&c - cases.data()) + ".bcol");
        scene::ISceneNode* scene = Db.constructScene();
        ASSERT_NE(nullptr, scene);
        auto* root = dynamic_cast<IRootSceneNode*>(scene);
        // A skin with bad data is still registered with the root; it just has no buffers.
        ASSERT_EQ(1u, root->SkinnedMeshes.size());
        auto* skin = dynamic_cast<scene::CColladaSkinnedMesh*>(*root->SkinnedMeshes.begin());
        EXPECT_EQ(0u, skin->getMeshBufferCount());
        EXPECT_EQ(nullptr, skin->getMeshBuffer(0));
        EXPECT_EQ(8u, skin->onPrepareBufferForRendering(scene::IColladaMesh::EPBS_RENDERING, driver(), 0));
        // Neither call has a result to check. They must simply cope with a skin that has no
        // buffers.
        skin->onAnimate(0);
        skin->getBoundingBox();
        EXPECT_FALSE(log.lines().empty());
        // This scene was never hung under the root, so the test holds the reference and gives it
        // back itself.
        scene->drop();
    }
}

TEST_F(ColladaSkinTest, ControllerNamingItselfEndsWithALogLine)
{
    testsupport::CapturingLogger log;
    load(skinTestDocument([](BcolDocument& doc) { doc.controllers[0].skin.source = "#skin"; }));
    // Building the skin's source leads back to the same controller, so this call returns only
    // because the nesting is cut off at some depth.
    scene::ISceneNode* scene = Db.constructScene();
    ASSERT_NE(nullptr, scene);
    auto* root = dynamic_cast<IRootSceneNode*>(scene);
    // Each level registered its skin; none has anything to draw.
    EXPECT_LT(1u, root->SkinnedMeshes.size());
    for (scene::IColladaMesh* skin : root->SkinnedMeshes)
        EXPECT_EQ(0u, skin->getMeshBufferCount());
    EXPECT_TRUE(log.contains("nest"));
    scene->drop();
}

} // namespace
