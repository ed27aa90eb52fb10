// The morphing mesh: blends by method and weights, which entries are read,
// kept storage, lit and unlit buffers, its box, the plain mesh node drawing
// it, a skin deforming it, and bases and targets that are missing.
#include "ColladaSkinFixture.h"

#include "collada/CColladaMorphingMesh.h"
#include "collada/CSceneNodeAnimator.h"
#include "scene/ISceneManager.h"
#include "support/CapturingLogger.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace duz;
using namespace duz::collada;
using colladatest::skinTestGeometry;
using testsupport::BcolControllerDesc;
using testsupport::BcolDocument;
using testsupport::BcolInstanceDesc;
using testsupport::BcolNodeDesc;

namespace
{

// The tests cast a mesh buffer's untyped vertices to this layout. Each component, such as Position
// or Normal, is a stream of its own with a Data pointer and a Stride, and a null Data means the
// component is absent.
typedef video::S3DVertexComponentArrays MorphTestArrays;

// Three vertices, (1,2,3), (4,5,6) and (7,8,9). All coordinates differ, so a swapped axis or
// vertex shows in the result.
const std::vector<float> MorphTestBase = {1, 2, 3, 4, 5, 6, 7, 8, 9};
const std::vector<float> MorphTestTarget1 = {10, 0, 0, 0, 10, 0, 0, 0, 10};
// Added without normals in morphTestDocument, so a lit blend has to cope with a target that lacks
// a component the base has.
const std::vector<float> MorphTestTarget2 = {2, 2, 2, 4, 4, 4, 8, 8, 8};
const std::vector<float> MorphTestNormals = {0, 0, 1, 0, 0, 1, 0, 0, 1};

// Geometries base (0), t1 (1), t2 (2); controller "morph" over them,
// instanced by node "morphed"; more controllers come from edit.
BcolDocument morphTestDocument(s32 method, const std::vector<float>& weights,
                               const std::vector<float>& base = MorphTestBase,
                               const std::function<void(BcolDocument&)>& edit = nullptr)
{
    BcolDocument doc;
    // The order of these three pushes fixes the geometry indices: the morph names its base by URL
    // but its targets by index.
    doc.geometries.push_back(skinTestGeometry("base", base, MorphTestNormals));
    doc.geometries.push_back(skinTestGeometry("t1", MorphTestTarget1, MorphTestNormals));
    doc.geometries.push_back(skinTestGeometry("t2", MorphTestTarget2));
    BcolControllerDesc c;
    c.id = "morph";
    // Type 1 makes the controller a morph. The skins that later tests add leave the type at its
    // default and fill in the skin part instead.
    c.type = 1;
    c.morph.source = "#base";
    c.morph.method = method;
    c.morph.targets = {1, 2};
    c.morph.weights = weights;
    doc.controllers.push_back(c);
    BcolNodeDesc morphed;
    morphed.id = "morphed";
    BcolInstanceDesc inst;
    // Instance type 2 names a controller, whether morph or skin. A later test points this same
    // instance at a skin by changing only the URL.
    inst.type = 2;
    inst.url = "#morph";
    morphed.instances.push_back(inst);
    doc.visualScenes.push_back({"scene", "Scene", {morphed}});
    doc.scene.push_back({6, "#scene"});
    // Runs last, when the document is complete, so a callback can rewrite controllers[0] or
    // nodes[0] as well as append its own records.
    if (edit)
        edit(doc);
    return doc;
}

// Reads vertex v as three floats, 12 bytes, at v times Stride from the start of the stream; with a
// stride of 24, vertex 2 starts at byte 48. The stream's Data must not be null, so on a buffer
// that isn't kept this is valid only between prepare and release.
core::vector3df morphTestRead(const MorphTestArrays::SStream& s, u32 v)
{
    f32 p[3];
    std::memcpy(p, static_cast<const u8*>(s.Data) + static_cast<s64>(v) * s.Stride, 12);
    return core::vector3df(p[0], p[1], p[2]);
}

// Takes vertex i from a flat list of coordinates: i = 1 on the base list reads elements 3 to 5 and
// gives (4,5,6). The list must hold at least 3 * i + 3 values.
core::vector3df morphTestAt(const std::vector<float>& v, u32 i)
{
    return core::vector3df(v[3 * i], v[3 * i + 1], v[3 * i + 2]);
}

// Holds the scene under test and its single morph as plain pointers. After build() the scene
// manager's root node owns the scene, so Scene, Root and Morph are valid only until that root
// removes its children.
class ColladaMorphTest : public colladatest::ColladaSkinFixture
{
protected:
    void build(const BcolDocument& doc)
    {
        // The counter gives each build its own file name, since one test may build several
        // documents in a loop.
        load(doc, "morph" + std::to_string(++Builds) + ".bcol");
        Scene = Db.constructScene();
        ASSERT_NE(nullptr, Scene);
        Smgr->getRootSceneNode()->addChild(Scene);
        // Gives up the reference from construction. From here the parent's reference keeps the
        // scene alive, and removeAll() on the root node is enough to free it.
        Scene->drop();
        Root = dynamic_cast<IRootSceneNode*>(Scene);
        // Must hold before the next line, which dereferences begin() and would be undefined on an
        // empty container.
        ASSERT_EQ(1u, Root->Morphs.size());
        Morph = dynamic_cast<CColladaMorphingMesh*>(*Root->Morphs.begin());
        ASSERT_NE(nullptr, Morph);
    }
    // Looks the vertices up afresh on each call, because prepare and release change the stream
    // pointers. The morph must have a buffer 0, which a morph without a base doesn't.
    const MorphTestArrays& arrays() const
    {
        return *static_cast<const MorphTestArrays*>(Morph->getMeshBuffer(0)->getVertices());
    }

    scene::ISceneNode* Scene = nullptr;
    IRootSceneNode* Root = nullptr;
    CColladaMorphingMesh* Morph = nullptr;
    int Builds = 0;
};

// Builds a scene for each case, prepares the morph's buffer, compares all three vertices with the
// expected blend, then releases the buffer and checks that the scratch heap is back where it was.
TEST_F(ColladaMorphTest, BlendsByMethodAndWeights)
{
    // NaN survives multiplication by 0, so a base that is read at all, even with weight 0, spoils
    // the result and fails the comparison.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        s32 method;
        std::vector<float> weights;
        std::vector<float> base;
        // Computes the expected vertex from the input lists, independently of the mesh.
        std::function<core::vector3df(u32)> want;
    };
    // Method 0 is normalized: the base gets what the target weights leave of 1. With 0.25, vertex
    // 0 is 0.75 * (1,2,3) + 0.25 * (10,0,0) = (3.25, 1.5, 2.25). Method 1 is relative: the base
    // counts in full and the weighted targets are added to it.
    const std::vector<Case> cases = {
        {"relative, weights 0: the base", 1, {0, 0}, MorphTestBase,
         [](u32 v) { return morphTestAt(MorphTestBase, v); }},
        {"normalized 0.25", 0, {0.25f, 0}, MorphTestBase,
         [](u32 v) { return morphTestAt(MorphTestBase, v) * 0.75f + morphTestAt(MorphTestTarget1, v) * 0.25f; }},
        // Summing to 1 leaves the base weight 0: a base of NaN is not read.
        {"normalized summing to 1", 0, {0.5f, 0.5f}, std::vector<float>(9, nan),
         [](u32 v) { return morphTestAt(MorphTestTarget1, v) * 0.5f + morphTestAt(MorphTestTarget2, v) * 0.5f; }},
        {"normalized weight 1 copies", 0, {1, 0}, std::vector<float>(9, nan),
         [](u32 v) { return morphTestAt(MorphTestTarget1, v); }},
        {"relative adds", 1, {1, 0.5f}, MorphTestBase,
         [](u32 v) {
             // Targets are added as they stand, not as differences from the base: vertex 0 is
             // (1,2,3) + (10,0,0) + 0.5 * (2,2,2) = (12,3,4).
             return morphTestAt(MorphTestBase, v) + morphTestAt(MorphTestTarget1, v) +
                    morphTestAt(MorphTestTarget2, v) * 0.5f;
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        build(morphTestDocument(c.method, c.weights, c.base));
        EXPECT_TRUE(Morph->getMeshBuffer(0)->IsDynamic);
        // Taken after the build and before the prepare, so the comparison at the end covers
        // exactly one prepare and release pair.
        const s32 before = getProcessBufferHeapAvailableMemory();
        // 4 comes back when blended vertices were produced. A morph without buffers gives 8, and
        // one with nothing to blend from leaves bit 4 clear.
        ASSERT_EQ(4u, Morph->onPrepareBufferForRendering(scene::IColladaMesh::EPBS_RENDERING, driver(), 0));
        EXPECT_TRUE(Morph->ProcessBuffersHeld);
        for (u32 v = 0; v < 3; ++v)
        {
            const core::vector3df got = morphTestRead(arrays().Position, v);
            const core::vector3df want = c.want(v);
            EXPECT_NEAR(want.X, got.X, 1e-5) << v;
            EXPECT_NEAR(want.Y, got.Y, 1e-5) << v;
            EXPECT_NEAR(want.Z, got.Z, 1e-5) << v;
        }
        // Returns the scratch storage and clears the stream pointers, so the vertices must be read
        // before this.
        Morph->releaseProcessBuffer(driver(), 0);
        EXPECT_FALSE(Morph->ProcessBuffersHeld);
        EXPECT_EQ(nullptr, arrays().Position.Data);
        EXPECT_EQ(before, getProcessBufferHeapAvailableMemory());
        // Frees this case's scene. Scene, Root and Morph dangle from here until the next build()
        // sets them again.
        Smgr->getRootSceneNode()->removeAll();
    }
}

TEST_F(ColladaMorphTest, UnlitBlendsPositionsOnlyAndTheBoxIsTheBases)
{
    // With both weights at 1 the blended vertex 0 is (13,4,5), although no base vertex goes beyond
    // 7 in x. The box still has to be the base's: it doesn't follow the blend.
    build(morphTestDocument(1, {1, 1}));
    const core::aabbox3d<f32> baseBox = Morph->Targets[0].Mesh->getBoundingBox();
    EXPECT_EQ(baseBox.MinEdge, Morph->getBoundingBox().MinEdge);
    EXPECT_EQ(baseBox.MaxEdge, Morph->getBoundingBox().MaxEdge);
    // Compares addresses: the mesh and its buffer share one box object, so the two can't drift
    // apart.
    EXPECT_EQ(&Morph->getBoundingBox(), &Morph->getMeshBuffer(0)->getBoundingBox());

    // Lit: normals blend too (target 2 has none and adds nothing).
    ASSERT_EQ(4u, Morph->onPrepareBufferForRendering(scene::IColladaMesh::EPBS_RENDERING, driver(), 0));
    ASSERT_NE(nullptr, arrays().Normal.Data);
    // The base and target 1 each add (0,0,1), which gives a length of 2: blended normals are
    // summed and not brought back to unit length.
    EXPECT_EQ(core::vector3df(0, 0, 2), morphTestRead(arrays().Normal, 1));
    Morph->releaseProcessBuffer(driver(), 0);

    // The flag is changed on the finished mesh, so the next prepare has to look at the material
    // again instead of relying on what it found at construction.
    Morph->getMeshBuffer(0)->getMaterial().setFlag(video::EMF_LIGHTING, false);
    ASSERT_EQ(4u, Morph->onPrepareBufferForRendering(scene::IColladaMesh::EPBS_RENDERING, driver(), 0));
    EXPECT_EQ(nullptr, arrays().Normal.Data);
    Morph->releaseProcessBuffer(driver(), 0);
}

TEST_F(ColladaMorphTest, KeptStorageBlendsOnStepZero)
{
    build(morphTestDocument(1, {0.5f, 0}));
    // A second mesh over the same controller record, separate from Morph. Passing false makes it
    // take its storage in the constructor and keep it, hence the held flag before any prepare. The
    // test owns this reference and drops it at the end.
    auto* kept = new CColladaMorphingMesh(Db, Db.getController("morph"), false, driver());
    EXPECT_TRUE(kept->ProcessBuffersHeld);
    // Targets[0] is the base, so index 1 is the first target. Its weight goes from the record's
    // 0.5 to 1 after construction, which shows that prepare uses the current weight.
    kept->Targets[1].Weight = 1;
    // Kept storage is blended in the registration step already. Vertex 2 becomes (7,8,9) +
    // (0,0,10) = (7,8,19).
    ASSERT_EQ(4u, kept->onPrepareBufferForRendering(scene::IColladaMesh::EPBS_REGISTRATION, driver(), 0));
    const auto& a = *static_cast<const MorphTestArrays*>(kept->getMeshBuffer(0)->getVertices());
    EXPECT_EQ(morphTestAt(MorphTestBase, 2) + morphTestAt(MorphTestTarget1, 2), morphTestRead(a.Position, 2));
    EXPECT_TRUE(kept->ProcessBuffersHeld);
    kept->drop();
}

TEST_F(ColladaMorphTest, TargetWeightsAreWhereTheAnimatorWrites)
{
    build(morphTestDocument(1, {0.25f, 0.75f}));
    EXPECT_EQ(2u, Morph->getTargetCount());
    ASSERT_NE(nullptr, Morph->getTargetWeight(1));
    // Target numbers don't count the base, so target 1 lives in Targets[2]. The address is
    // compared because an animator writes through this pointer.
    EXPECT_EQ(&Morph->Targets[2].Weight, Morph->getTargetWeight(1));
    EXPECT_EQ(0.75f, *Morph->getTargetWeight(1));
    // With two targets the valid numbers are 0 and 1; a number on either side of that range gives
    // null instead of an address outside the list.
    EXPECT_EQ(nullptr, Morph->getTargetWeight(2));
    EXPECT_EQ(nullptr, Morph->getTargetWeight(-1));
}

// A morph-weight channel writes the weight of morph target SubIndex; a
// sub-index past the targets binds to nothing.
TEST_F(ColladaMorphTest, AnimatorChannelWritesTargetWeight)
{
    // Loads and constructs by hand instead of calling build(), because the scene has to be
    // constructed with its animations.
    load(morphTestDocument(1, {0, 0}, MorphTestBase, [](BcolDocument& doc) {
             testsupport::BcolAnimationDesc weight;
             weight.id = "w";
             weight.target = "morph";
             weight.type = SChannel::CT_MORPH_WEIGHT;
             weight.subIndex = 1;
             weight.times = {0, 1000};
             weight.values = {0, 1};
             // Copies the finished channel and changes only its id and sub-index, so the sub-index
             // alone decides whether it binds. With two targets, 2 is the first one out of range.
             testsupport::BcolAnimationDesc past = weight;
             past.id = "past";
             past.subIndex = 2;
             doc.animations = {weight, past};
         }),
         "animated-morph.bcol");
    // This scene is never attached to the scene manager, so the test keeps the only reference it
    // was given and drops it itself at the end.
    Scene = Db.constructScene(true);
    ASSERT_NE(nullptr, Scene);
    Root = dynamic_cast<IRootSceneNode*>(Scene);
    ASSERT_EQ(1u, Root->Morphs.size());
    Morph = dynamic_cast<CColladaMorphingMesh*>(*Root->Morphs.begin());
    ASSERT_FALSE(Scene->getAnimators().empty());
    auto* animator = dynamic_cast<CSceneNodeAnimator*>(*Scene->getAnimators().begin());
    ASSERT_NE(nullptr, animator);
    // The channel that binds to nothing still takes a place, so binding numbers match the order of
    // the channels in the document.
    ASSERT_EQ(2, animator->getTargetCount());
    EXPECT_EQ(&Morph->Targets[2].Weight, animator->getBinding(0).Target);
    EXPECT_EQ(nullptr, animator->getBinding(1).Target);
    // The timeline starts at the first call and advances by the elapsed
    // time.
    animator->applyAnimationValues(1000);
    // 500 ms after the first call, halfway along a track from 0 at 0 ms to 1 at 1000 ms, which
    // gives 0.5. The unbound channel is applied in the same call and has to be passed over.
    animator->applyAnimationValues(1500);
    EXPECT_FLOAT_EQ(0.5f, Morph->Targets[2].Weight);
    EXPECT_EQ(0.0f, Morph->Targets[1].Weight);
    Scene->drop();
}

TEST_F(ColladaMorphTest, MeshNodeDrawsFromScratchAndGivesItBack)
{
    build(morphTestDocument(1, {1, 0}));
    Smgr->getRootSceneNode()->updateAbsolutePosition(true);
    // Measured after the build, so any change seen later comes from drawing alone.
    const s32 before = getProcessBufferHeapAvailableMemory();
    Rec.clear();
    // One pass over the scene prepares the morph, draws it with a single indexed call and releases
    // it. No storage may stay held between frames.
    Smgr->drawAll();
    EXPECT_EQ(1u, Rec.texts("glDrawElements").size());
    EXPECT_EQ(before, getProcessBufferHeapAvailableMemory());
    EXPECT_FALSE(Morph->ProcessBuffersHeld);
}

TEST_F(ColladaMorphTest, MissingOrShortTargetsTakeNoPart)
{
    testsupport::CapturingLogger log;
    // Index 99 is beyond the four geometries; index 3 is the one pushed just below. Its single
    // vertex is far out at 100, so even a weight of 0.5 would move a blended vertex by 50.
    build(morphTestDocument(1, {0.5f, 0.5f}, MorphTestBase, [](BcolDocument& doc) {
        // Target 1 names no geometry; target 2 holds one vertex only.
        doc.controllers[0].morph.targets = {99, 3};
        doc.geometries.push_back(skinTestGeometry("short", {100, 100, 100}));
    }));
    // The entry stays in the list with a null mesh, so the numbering of the targets after it
    // doesn't shift.
    EXPECT_EQ(nullptr, Morph->Targets[1].Mesh);
    ASSERT_EQ(4u, Morph->onPrepareBufferForRendering(scene::IColladaMesh::EPBS_RENDERING, driver(), 0));
    // Vertex 0 is checked too: a target with too few vertices is left out as a whole, not blended
    // for the vertices it has.
    for (u32 v = 0; v < 3; ++v)
        EXPECT_EQ(morphTestAt(MorphTestBase, v), morphTestRead(arrays().Position, v)) << v;
    Morph->releaseProcessBuffer(driver(), 0);
}

TEST_F(ColladaMorphTest, BaseNamingNothingHasNoBuffers)
{
    // Declared before the build, because the message it looks for is logged while the morph is
    // constructed.
    testsupport::CapturingLogger log;
    build(morphTestDocument(1, {1, 1}, MorphTestBase,
                            [](BcolDocument& doc) { doc.controllers[0].morph.source = "#nothing"; }));
    EXPECT_EQ(0u, Morph->getMeshBufferCount());
    // With no base there is no buffer to hand out, so arrays() can't be used on this morph.
    EXPECT_EQ(nullptr, Morph->getMeshBuffer(0));
    EXPECT_EQ(8u, Morph->onPrepareBufferForRendering(scene::IColladaMesh::EPBS_RENDERING, driver(), 0));
    EXPECT_TRUE(log.contains("morph"));
}

// A skin over the morph: the skin prepares and releases the morph's buffer
// around its own and skins the blended vertices.
TEST_F(ColladaMorphTest, SkinDeformsTheBlendedVertices)
{
    // The node now instances the skin, yet build() still finds one morph in the root: the morph
    // built as the skin's source is registered as well.
    build(morphTestDocument(1, {1, 0}, MorphTestBase, [](BcolDocument& doc) {
        BcolControllerDesc skin;
        skin.id = "skin";
        skin.skin.source = "#morph";
        skin.skin.joints = {"j0"};
        skin.skin.inverseBindMatrices = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        skin.skin.weights = {1};
        skin.skin.influenceCounts = {1, 1, 1};
        // Two indices for each of the three vertices, all zero: every vertex follows joint 0 with
        // the one listed weight, 1.
        skin.skin.influences = {0, 0, 0, 0, 0, 0};
        doc.controllers.push_back(skin);
        BcolNodeDesc bone;
        bone.id = "bone";
        // The skin's joint name is matched to this scope id, and the node's shift of 10 in x
        // becomes the joint's movement.
        bone.scopeId = "j0";
        bone.position[0] = 10;
        doc.visualScenes[0].nodes[0].instances[0].url = "#skin";
        doc.visualScenes[0].nodes.push_back(bone);
    }));
    // The skin reads the bone's absolute transform, so that has to be current before the prepare.
    Smgr->getRootSceneNode()->updateAbsolutePosition(true);
    ASSERT_EQ(1u, Root->SkinnedMeshes.size());
    auto* skin = dynamic_cast<scene::CColladaSkinnedMesh*>(*Root->SkinnedMeshes.begin());
    ASSERT_NE(nullptr, skin);
    EXPECT_EQ(Morph, skin->getSourceMesh());
    const s32 before = getProcessBufferHeapAvailableMemory();
    ASSERT_EQ(4u, skin->onPrepareBufferForRendering(scene::IColladaMesh::EPBS_RENDERING, driver(), 0));
    // Remembers that the skin prepared the morph's buffer itself and therefore has to release it
    // along with its own.
    EXPECT_TRUE(skin->ReleaseSourceBuffer);
    const auto& a = *static_cast<const MorphTestArrays*>(skin->getMeshBuffer(0)->getVertices());
    // Vertex 0 goes from (1,2,3) to (11,2,3) by the morph and to (21,2,3) by the bone.
    for (u32 v = 0; v < 3; ++v)
        EXPECT_EQ(morphTestAt(MorphTestBase, v) + morphTestAt(MorphTestTarget1, v) + core::vector3df(10, 0, 0),
                  morphTestRead(a.Position, v))
            << v;
    // One release on the skin gives back both buffers; the morph isn't released separately.
    skin->releaseProcessBuffer(driver(), 0);
    EXPECT_FALSE(Morph->ProcessBuffersHeld);
    EXPECT_FALSE(skin->ProcessBuffersHeld);
    EXPECT_EQ(before, getProcessBufferHeapAvailableMemory());
}

// A morph whose base is a controller builds it without a root: that skin
// is registered nowhere and binds no joints. Its vertices exist only while
// it is prepared itself, so the morph has nothing to blend from and draws
// nothing (never a mesh collapsed to the origin).
TEST_F(ColladaMorphTest, BaseNamingAControllerBuildsItWithoutRootAndDrawsNothing)
{
    testsupport::CapturingLogger log;
    build(morphTestDocument(1, {0.5f, 0}, MorphTestBase, [](BcolDocument& doc) {
        BcolControllerDesc skin;
        skin.id = "skin";
        skin.skin.source = "#base";
        skin.skin.joints = {"j0"};
        // The identity with a translation of 5 in x, held in the last row. It makes the skin's own
        // result differ from the plain base vertices.
        skin.skin.inverseBindMatrices = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1};
        skin.skin.weights = {1};
        skin.skin.influenceCounts = {1, 1, 1};
        skin.skin.influences = {0, 0, 0, 0, 0, 0};
        doc.controllers.push_back(skin);
        doc.controllers[0].morph.source = "#skin";
        BcolNodeDesc bone;
        bone.id = "bone";
        bone.scopeId = "j0";
        bone.position[0] = 10;
        doc.visualScenes[0].nodes.push_back(bone);
    }));
    EXPECT_EQ(0u, Root->SkinnedMeshes.size());
    // Targets[0] is the base, here the skin that the morph built for itself.
    auto* skin = dynamic_cast<scene::CColladaSkinnedMesh*>(Morph->Targets[0].Mesh);
    ASSERT_NE(nullptr, skin);
    EXPECT_EQ(nullptr, skin->SkeletonRoot);
    EXPECT_TRUE(log.contains("morph"));
    const s32 before = getProcessBufferHeapAvailableMemory();
    // Neither step may produce vertices, and neither may leave storage held or a stream pointer
    // set, since a caller could draw from either.
    for (auto step : {scene::IColladaMesh::EPBS_REGISTRATION, scene::IColladaMesh::EPBS_RENDERING})
    {
        EXPECT_EQ(0u, Morph->onPrepareBufferForRendering(step, driver(), 0) & 4u) << step;
        EXPECT_EQ(nullptr, arrays().Position.Data) << step;
        EXPECT_FALSE(Morph->ProcessBuffersHeld) << step;
    }
    EXPECT_EQ(before, getProcessBufferHeapAvailableMemory());
    Smgr->getRootSceneNode()->updateAbsolutePosition(true);
    Rec.clear();
    Smgr->drawAll();
    EXPECT_TRUE(Rec.texts("glDrawElements").empty());
    // Kept storage is not even asked for.
    auto* kept = new CColladaMorphingMesh(Db, Db.getController("morph"), false, driver());
    EXPECT_FALSE(kept->ProcessBuffersHeld);
    EXPECT_EQ(before, getProcessBufferHeapAvailableMemory());
    kept->drop();
    // Prepared on its own, the skin stands its joint at the identity.
    ASSERT_EQ(4u, skin->onPrepareBufferForRendering(scene::IColladaMesh::EPBS_RENDERING, driver(), 0));
    const auto& a = *static_cast<const MorphTestArrays*>(skin->getMeshBuffer(0)->getVertices());
    // (1,2,3) becomes (6,2,3): only the 5 of the inverse bind matrix counts. The bone's 10 is
    // missing because this skin never bound its joint to a node.
    EXPECT_EQ(morphTestAt(MorphTestBase, 0) + core::vector3df(5, 0, 0), morphTestRead(a.Position, 0));
    skin->releaseProcessBuffer(driver(), 0);
    // Standing in the identity doesn't bind anything: the cached joint pointers are still null
    // after the prepare and release.
    for (u32 j = 0; j < skin->SkeletonMtxCache.size(); ++j)
        EXPECT_EQ(nullptr, skin->SkeletonMtxCache[j].JointTransform);
}

} // namespace
