// The oct-tree of index chunks (where each triangle lands, what a frustum
// gathers, hostile indices) and the scene node drawing through it on the
// fake driver (chunks per material, passes, culling, rebuilds, the log line).
#include "StockNodeScene.h"

#include "io/CAttributes.h"
#include "os/os.h"
#include "scene/CMeshBuffer.h"
#include "scene/COctTreeSceneNode.h"
#include "scene/IMeshCache.h"
#include "scene/OctTree.h"
#include "scene/SAnimatedMesh.h"
#include "scene/SMesh.h"
#include "support/CapturingLogger.h"
#include "support/TestMeshBuffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using namespace duz;
using namespace duz::scene;
typedef OctTree<video::S3DVertex> StandardOctTree;
typedef CMeshBuffer<video::S3DVertex> SMeshBuffer;

// A frustum that is the box [lo, hi]: six planes with outward normals.
SViewFrustum octTreeBoxFrustum(const core::vector3df& lo, const core::vector3df& hi)
{
    // A point is outside when normal * point + D is positive. With hi.X = 5 the first plane is x -
    // 5, positive beyond x = 5; the second is -x + lo.X, positive below lo.X.
    SViewFrustum f;
    f.planes[0].setPlane(core::vector3df(1, 0, 0), -hi.X);
    f.planes[1].setPlane(core::vector3df(-1, 0, 0), lo.X);
    f.planes[2].setPlane(core::vector3df(0, 1, 0), -hi.Y);
    f.planes[3].setPlane(core::vector3df(0, -1, 0), lo.Y);
    f.planes[4].setPlane(core::vector3df(0, 0, 1), -hi.Z);
    f.planes[5].setPlane(core::vector3df(0, 0, -1), lo.Z);
    // The planes were set by hand, so the box has to be set by hand as well, to the same limits.
    f.boundingBox = core::aabbox3df(lo, hi);
    return f;
}

// One chunk of the given corner triples, each triangle its own vertices.
StandardOctTree::SMeshChunk octTreeChunk(const std::vector<core::vector3df>& corners)
{
    // Corners are not shared, so triangle k owns the indices 3k to 3k + 2, and a test can read
    // from an index which triangle it belongs to. The indices are 16 bits wide, which limits a
    // chunk to 65536 corners.
    StandardOctTree::SMeshChunk chunk;
    for (u32 i = 0; i < corners.size(); ++i)
    {
        chunk.Vertices.push_back(video::S3DVertex(corners[i], core::vector3df(0, 0, -1), video::SColor(0xFFFFFFFF),
                                                  core::vector2df(0, 0)));
        chunk.Indices.push_back(static_cast<u16>(i));
    }
    return chunk;
}

std::vector<u16> octTreeIndicesOf(const StandardOctTree::OctTreeNode* node, u32 chunk = 0)
{
    std::vector<u16> out;
    // A node that keeps no triangles of its own may have no chunk list, so a null node and a null
    // list both count as empty.
    if (node && node->NodeChunks)
        for (u32 i = 0; i < (*node->NodeChunks)[chunk].Indices.size(); ++i)
            out.push_back((*node->NodeChunks)[chunk].Indices[i]);
    return out;
}

std::vector<u16> octTreeGathered(const StandardOctTree& tree, u32 chunk = 0)
{
    const StandardOctTree::SIndexData& d = tree.GatheredIndices[chunk];
    // The index buffer is as large as its capacity, but only the first UsedCount entries belong to
    // the last gathering.
    return std::vector<u16>(d.Indices, d.Indices + d.UsedCount);
}

// Root box (0,0,0)-(2,2,2), centre (1,1,1): triangle 0 lies on the plane
// x = 1 in the lower y and z half, 1 crosses x = 1, 2 sits in the upper
// corner, 3 near the origin.
core::array<StandardOctTree::SMeshChunk> octTreeSplitFixture()
{
    core::array<StandardOctTree::SMeshChunk> chunks;
    chunks.push_back(octTreeChunk({{1, 0, 0}, {1, 1, 0}, {1, 0, 1},
                                   {0.5f, 0.5f, 0.5f}, {1.5f, 0.5f, 0.5f}, {0.5f, 0.6f, 0.5f},
                                   {2, 2, 2}, {1.5f, 2, 2}, {2, 1.5f, 2},
                                   {0, 0, 0}, {0.1f, 0, 0}, {0, 0.1f, 0}}));
    return chunks;
}

TEST(OctTreeTest, TrianglesLandInTheFirstChildHoldingThem)
{
    core::array<StandardOctTree::SMeshChunk> chunks = octTreeSplitFixture();
    // With a threshold of 0 the index count never stops a split, so the shape of the tree depends
    // on the geometry alone.
    StandardOctTree tree(chunks, 0);
    const StandardOctTree::OctTreeNode* root = tree.RootNode;
    EXPECT_EQ(core::aabbox3df(0, 0, 0, 2, 2, 2), root->NodeBox);
    EXPECT_EQ(1u, root->Depth);
    // The straddler stays; the one on the plane goes to child 0, not 4.
    EXPECT_EQ((std::vector<u16>{3, 4, 5}), octTreeIndicesOf(root));
    // Children are created only where a triangle lands; the other octants stay null.
    for (u32 k : {1u, 2u, 3u, 4u, 5u, 6u})
        EXPECT_EQ(nullptr, root->Children[k]) << k;
    ASSERT_NE(nullptr, root->Children[0]);
    ASSERT_NE(nullptr, root->Children[7]);
    EXPECT_EQ(2u, root->Children[0]->Depth);
    EXPECT_EQ((std::vector<u16>{6, 7, 8}), octTreeIndicesOf(root->Children[7]));
    // Child 0 (box 0..1) splits again: the triangle on x = 1 crosses its
    // centre plane y = 0.5 and stays; the one at the origin moves down.
    EXPECT_EQ((std::vector<u16>{0, 1, 2}), octTreeIndicesOf(root->Children[0]));
    ASSERT_NE(nullptr, root->Children[0]->Children[0]);
    EXPECT_EQ((std::vector<u16>{9, 10, 11}), octTreeIndicesOf(root->Children[0]->Children[0]));
    // The root, its children 0 and 7, and the one child of child 0.
    EXPECT_EQ(4u, tree.NodeCount);

    // All in view: depth first, each node's own before its children's; and
    // the same again after a reset.
    const SViewFrustum all = octTreeBoxFrustum(core::vector3df(-5, -5, -5), core::vector3df(5, 5, 5));
    for (int pass = 0; pass < 2; ++pass)
    {
        // The second pass shows that gathering starts afresh: if the used count were carried over,
        // it would reach 24 in a buffer of 12.
        tree.calculatePolys(&all);
        EXPECT_EQ((std::vector<u16>{3, 4, 5, 0, 1, 2, 9, 10, 11, 6, 7, 8}), octTreeGathered(tree));
    }
    // The capacity covers the chunk's whole index list, 4 triangles * 3, so even a full view fits.
    EXPECT_EQ(12u, tree.GatheredIndices[0].Capacity);
}

TEST(OctTreeTest, FrustumKeepsVisibleNodesAndGrazedBoxes)
{
    core::array<StandardOctTree::SMeshChunk> chunks = octTreeSplitFixture();
    StandardOctTree tree(chunks, 0);
    // Culling works on node boxes, not on triangles. At x = 2.0000005 the root still passes, so
    // its straddler is gathered although that triangle ends at x = 1.5 and is itself out of view.
    struct Case
    {
        f32 lowX;
        std::vector<u16> expected;
    };
    // A frustum beginning at x = lowX; child 7's box ends at x = 2.
    const Case cases[] = {
        {1.4f, {3, 4, 5, 6, 7, 8}},      // child 0 (x up to 1) culled, the straddler kept with the root
        {2.0000005f, {3, 4, 5, 6, 7, 8}}, // grazing within 0.000001: still kept
        {2.00001f, {}},                   // clearly beyond: nothing
        {-1.0f, {3, 4, 5, 0, 1, 2, 9, 10, 11, 6, 7, 8}},
    };
    for (const Case& c : cases)
    {
        const SViewFrustum f = octTreeBoxFrustum(core::vector3df(c.lowX, -5, -5), core::vector3df(5, 5, 5));
        tree.calculatePolys(&f);
        EXPECT_EQ(c.expected, octTreeGathered(tree)) << c.lowX;
    }

    core::array<const core::aabbox3df*> boxes;
    // The root is reported before its child, and child 0, which ends at 1, is missed by a box
    // starting at 1.8. The array holds pointers to the nodes' own boxes, so they are valid only as
    // long as the tree lives.
    tree.RootNode->getBoundingBoxes(core::aabbox3df(1.8f, 1.8f, 1.8f, 3, 3, 3), boxes);
    ASSERT_EQ(2u, boxes.size());
    EXPECT_EQ(&tree.RootNode->NodeBox, boxes[0]);
    EXPECT_EQ(&tree.RootNode->Children[7]->NodeBox, boxes[1]);
}

TEST(OctTreeTest, SingleNodeCases)
{
    // No indices at all: one empty node, nothing gathered.
    core::array<StandardOctTree::SMeshChunk> none;
    // The chunk exists but is empty, so the tree still has a slot for it in GatheredIndices.
    none.push_back(octTreeChunk({}));
    StandardOctTree empty(none, 0);
    EXPECT_EQ(1u, empty.NodeCount);
    EXPECT_EQ(nullptr, empty.RootNode->NodeChunks);
    EXPECT_EQ(core::aabbox3df(-1, -1, -1, 1, 1, 1), empty.RootNode->NodeBox);
    // A null frustum means no culling: whatever the tree holds is gathered.
    empty.calculatePolys(nullptr);
    EXPECT_EQ(0u, empty.GatheredIndices[0].UsedCount);

    // Everything at one point: an empty box never splits.
    core::array<StandardOctTree::SMeshChunk> point;
    // Six indices exceed the threshold of 0, so only the missing extent can keep this in one node.
    point.push_back(octTreeChunk({{3, 3, 3}, {3, 3, 3}, {3, 3, 3}, {3, 3, 3}, {3, 3, 3}, {3, 3, 3}}));
    StandardOctTree pointTree(point, 0);
    EXPECT_EQ(1u, pointTree.NodeCount);
    EXPECT_EQ(6u, octTreeIndicesOf(pointTree.RootNode).size());

    // A threshold at the index count (not the triangle count) keeps one node.
    core::array<StandardOctTree::SMeshChunk> chunks = octTreeSplitFixture();
    // The fixture has 4 triangles, or 12 indices. A threshold of 12 is met and keeps one node,
    // while 11 splits; counted in triangles, 4 would be within 11 and the second tree would not
    // split.
    EXPECT_EQ(1u, StandardOctTree(chunks, 12).NodeCount);
    EXPECT_LT(1u, StandardOctTree(chunks, 11).NodeCount);
}

TEST(OctTreeTest, IndicesPastTheVerticesAndPartialTrianglesAreLeftOut)
{
    core::array<StandardOctTree::SMeshChunk> chunks;
    chunks.push_back(octTreeChunk({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    // With three vertices, valid indices are 0 to 2. The added list reads as (0, 1, 7), left out
    // for the 7; (2, 1, 0), kept; (65535, 0, 0), left out; and a trailing 1, 2 that makes no
    // triangle.
    const u16 extra[] = {0, 1, 7, 2, 1, 0, 65535, 0, 0, 1, 2};
    for (u16 i : extra)
        chunks[0].Indices.push_back(i);
    StandardOctTree tree(chunks, 0);
    // The capacity counts the raw indices, 3 + 11 = 14, including those the tree leaves out; only
    // 6 are gathered below.
    EXPECT_EQ(14u, tree.GatheredIndices[0].Capacity);
    tree.calculatePolys(nullptr);
    EXPECT_EQ((std::vector<u16>{0, 1, 2, 2, 1, 0}), octTreeGathered(tree));
}

// ---- the scene node ----

class OctTreeSceneNodeTest : public testsupport::StockNodeScene
{
protected:
    void SetUp() override
    {
        StockNodeScene::SetUp();
        // Installed after the base has set up and taken away before the base tears down, so the
        // fake clock is in force only while the scene exists.
        os::Timer::setRealTimeSource(&octTreeNodeClock);
    }
    void TearDown() override
    {
        os::Timer::setRealTimeSource(nullptr);
        StockNodeScene::TearDown();
    }
    // The clock stands still, so any measured duration is 0 and the log line of a build can be
    // compared word for word.
    static u32 octTreeNodeClock() { return 5000; }

    // A grid of quads n wide and rows high (n when 0) at depth z, cell size
    // 1, starting at (x0, -5).
    SMeshBuffer* grid(u32 n, f32 z, u32 materialType, f32 x0 = -5.0f, u32 rows = 0)
    {
        // Without a row count the grid is square.
        if (!rows)
            rows = n;
        SMeshBuffer* b = new SMeshBuffer();
        // A grid of n by rows quads has (n + 1) * (rows + 1) vertices, which neighbouring quads
        // share.
        for (u32 y = 0; y <= rows; ++y)
            for (u32 x = 0; x <= n; ++x)
                b->Vertices.push_back(video::S3DVertex(x0 + static_cast<f32>(x), -5.0f + static_cast<f32>(y), z, 0,
                                                       0, -1, video::SColor(0xFFFFFFFF), 0, 0));
        for (u32 y = 0; y < rows; ++y)
            for (u32 x = 0; x < n; ++x)
            {
                // The quad's corner at low x and low y, where one row is n + 1 vertices long. For
                // n = 4 the quad at x = 1, y = 2 has a = 2 * 5 + 1 = 11, with 12 beside it, 16
                // above it and 17 diagonally across. The largest grid here, 40 by 40, has 1681
                // vertices and fits 16 bits.
                const u16 a = static_cast<u16>(y * (n + 1) + x);
                const u16 idx[6] = {a, static_cast<u16>(a + n + 1), static_cast<u16>(a + 1),
                                    static_cast<u16>(a + 1), static_cast<u16>(a + n + 1),
                                    static_cast<u16>(a + n + 2)};
                for (u16 i : idx)
                    b->Indices.push_back(i);
            }
        b->Material.setMaterialType(materialType);
        // The box does not follow the vertices by itself, and the mesh's box is built from the
        // buffers' boxes later.
        b->recalculateBoundingBox();
        return b;
    }
    SMesh* meshOf(std::initializer_list<IMeshBuffer*> buffers)
    {
        SMesh* mesh = new SMesh();
        for (IMeshBuffer* b : buffers)
        {
            // The mesh adds its own reference and the caller's is dropped, so callers can pass
            // freshly made buffers inline. A pointer a caller keeps stays valid only while the
            // mesh lives.
            mesh->addMeshBuffer(b);
            b->drop();
        }
        mesh->recalculateBoundingBox();
        return mesh;
    }
    u32 primitivesDrawn() const
    {
        u32 sum = 0;
        for (const testsupport::FakeVideoDriver::DrawRecord& r : drawsOf("drawVertexPrimitiveList"))
            sum += r.primitiveCount;
        return sum;
    }
};

TEST_F(OctTreeSceneNodeTest, ChunkPerMaterialDrawnInItsPass)
{
    // A buffer with a vertex but no indices must not become a chunk: three buffers go in and two
    // materials come out, with the transparent one moving up to index 1.
    SMeshBuffer* noIndices = new SMeshBuffer();
    noIndices->Vertices.push_back(video::S3DVertex());
    SMesh* mesh = meshOf({grid(4, 20, OpaqueType), noIndices, grid(2, 30, TransparentType)});
    COctTreeSceneNode* node = static_cast<COctTreeSceneNode*>(Manager->addOctTreeSceneNode(mesh, nullptr, 7, 12));
    // The box is copied before the test gives up its reference to the mesh.
    const core::aabbox3df meshBox = mesh->getBoundingBox();
    mesh->drop();
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(7, node->getID());
    EXPECT_EQ(static_cast<u32>(0x7474636F), static_cast<u32>(node->getType()));
    EXPECT_EQ(video::EVT_STANDARD, node->getTreeVertexType());
    ASSERT_EQ(2u, node->getMaterialCount());
    EXPECT_EQ(OpaqueType, node->getMaterial(0).getMaterialType());
    EXPECT_EQ(TransparentType, node->getMaterial(1).getMaterialType());
    // Past the chunks: the base's answer.
    EXPECT_NE(&node->getMaterial(1), &node->getMaterial(2));
    EXPECT_EQ(meshBox, node->getBoundingBox());

    drawFrame();
    const auto draws = drawsOf("drawVertexPrimitiveList");
    ASSERT_EQ(2u, draws.size());
    // The indices gathered from the tree's nodes go out in one call per chunk: 4 * 4 * 2 = 32
    // triangles from 5 * 5 = 25 vertices, then 2 * 2 * 2 = 8. The vertex count is the whole
    // chunk's, since only indices are culled.
    EXPECT_EQ(32u, draws[0].primitiveCount);
    EXPECT_EQ(25u, draws[0].vertexCount);
    EXPECT_EQ(8u, draws[1].primitiveCount);
    for (const auto& d : draws)
    {
        EXPECT_EQ(static_cast<u32>(EPT_TRIANGLES), d.primitiveType);
        EXPECT_EQ(static_cast<u32>(video::EIT_16BIT), d.indexType);
        EXPECT_EQ(static_cast<u32>(video::EVT_STANDARD), d.vertexType);
    }
    const auto materials = drawsOf("setMaterial");
    ASSERT_EQ(2u, materials.size());
    // The solid pass runs before the transparent one, so the opaque material is set first.
    EXPECT_EQ(OpaqueType, materials[0].material.getMaterialType());
    EXPECT_EQ(TransparentType, materials[1].material.getMaterialType());
}

// Records the passes nodes register for.
class OctTreePassRecorder : public CSceneManager
{
public:
    using CSceneManager::CSceneManager;
    // The pass is noted and the call then forwarded, so registration works as it does in the plain
    // manager.
    u32 registerNodeForRendering(ISceneNode* node, const video::SMaterial* material, void* userData,
                                 E_SCENE_NODE_RENDER_PASS pass) override
    {
        Passes.push_back(pass);
        return CSceneManager::registerNodeForRendering(node, material, userData, pass);
    }
    std::vector<E_SCENE_NODE_RENDER_PASS> Passes;
};

TEST_F(OctTreeSceneNodeTest, RegistersForThePassesOfItsMaterials)
{
    OctTreePassRecorder* recorder = new OctTreePassRecorder(Driver, nullptr, nullptr);
    struct Case
    {
        std::vector<u32> types;
        std::vector<E_SCENE_NODE_RENDER_PASS> passes;
    };
    // A pass is registered once however many materials need it, and the solid pass comes first
    // even when the transparent buffer is listed first. A mesh without buffers registers nothing.
    const Case cases[] = {
        {{TransparentType, TransparentType}, {ESNRP_TRANSPARENT}},
        {{OpaqueType}, {ESNRP_SOLID}},
        {{TransparentType, OpaqueType}, {ESNRP_SOLID, ESNRP_TRANSPARENT}},
        {{}, {}},
    };
    for (const Case& c : cases)
    {
        SMesh* mesh = new SMesh();
        for (u32 t : c.types)
        {
            SMeshBuffer* b = grid(1, 20, t);
            mesh->addMeshBuffer(b);
            b->drop();
        }
        // Made directly rather than through the manager, so the test holds a reference besides the
        // parent's. That is why both remove and drop are needed at the end of the loop.
        COctTreeSceneNode* node = new COctTreeSceneNode(-1, 128);
        recorder->addChild(node);
        node->createTree(mesh);
        mesh->drop();
        // Only the registration that follows should be recorded, so earlier entries are cleared.
        recorder->Passes.clear();
        node->OnRegisterSceneNode();
        EXPECT_EQ(c.passes, recorder->Passes) << c.types.size();
        node->setVisible(false);
        recorder->Passes.clear();
        node->OnRegisterSceneNode();
        EXPECT_TRUE(recorder->Passes.empty());
        node->remove();
        node->drop();
    }
    recorder->drop();
}

TEST_F(OctTreeSceneNodeTest, OnlyWhatIsInViewIsDrawn)
{
    // Ten columns of 1 unit side by side from x = -5; the camera looks down
    // +z at the origin. Behind the camera: nothing at all.
    SMesh* behind = meshOf({grid(10, -20, OpaqueType)});
    ISceneNode* hidden = Manager->addOctTreeSceneNode(behind, nullptr, -1, 6);
    behind->drop();
    drawFrame();
    EXPECT_TRUE(Driver->draws().empty());
    // Removed so that the draws counted below come from the next node alone.
    hidden->remove();

    // A wide strip far to the right: part of it leaves the view.
    SMesh* strip = meshOf({grid(40, 10, OpaqueType, -20.0f)});
    ISceneNode* node = Manager->addOctTreeSceneNode(strip, nullptr, -1, 6);
    strip->drop();
    drawFrame();
    const u32 inView = primitivesDrawn();
    // The exact number depends on where the tree's node boxes fall, so only the limits are
    // checked: something is drawn, but not everything.
    EXPECT_GT(inView, 0u);
    EXPECT_LT(inView, 40u * 40u * 2u);

    // A transformation that flattens space has no inverse: drawn unculled.
    node->setScale(core::vector3df(0, 1, 1));
    drawFrame();
    EXPECT_EQ(40u * 40u * 2u, primitivesDrawn());
}

TEST_F(OctTreeSceneNodeTest, ForeignBuffersAreSkipped)
{
    // Each extra buffer breaks one condition: this one has 32-bit indices, the next holds lines
    // instead of triangles, and the last uses a vertex layout other than the grid's. Only the
    // grid's 2 triangles remain.
    testsupport::TestMeshBuffer* wide = new testsupport::TestMeshBuffer(
        {video::S3DVertex(0, 0, 10, 0, 0, -1, video::SColor(0xFFFFFFFF), 0, 0),
         video::S3DVertex(1, 0, 10, 0, 0, -1, video::SColor(0xFFFFFFFF), 0, 0),
         video::S3DVertex(0, 1, 10, 0, 0, -1, video::SColor(0xFFFFFFFF), 0, 0)},
        {});
    wide->setIndices32({0, 1, 2});
    testsupport::TestMeshBuffer* lines = new testsupport::TestMeshBuffer(
        {video::S3DVertex(0, 0, 10, 0, 0, -1, video::SColor(0xFFFFFFFF), 0, 0),
         video::S3DVertex(1, 0, 10, 0, 0, -1, video::SColor(0xFFFFFFFF), 0, 0)},
        {0, 1, 1}, EPT_LINES);
    CMeshBuffer<video::S3DVertex2TCoords>* twoCoords = new CMeshBuffer<video::S3DVertex2TCoords>();
    twoCoords->Vertices.push_back(video::S3DVertex2TCoords());
    twoCoords->Indices.push_back(0);
    SMesh* mesh = meshOf({grid(1, 10, OpaqueType), wide, lines, twoCoords});
    COctTreeSceneNode* node = static_cast<COctTreeSceneNode*>(Manager->addOctTreeSceneNode(mesh));
    mesh->drop();
    EXPECT_EQ(1u, node->getMaterialCount());
    drawFrame();
    EXPECT_EQ(2u, primitivesDrawn());
}

TEST_F(OctTreeSceneNodeTest, LogLineAndRebuildsOnlyOnANewNameOrThreshold)
{
    testsupport::CapturingLogger log;
    // 5 quads in a row: 30 indices, 10 triangles.
    SMeshBuffer* row = grid(5, 10, OpaqueType, -5.0f, 1);
    // The temporary mesh comes with a creation reference that nobody else keeps, so it is dropped
    // through getMesh(0) once the animated mesh holds its own.
    SAnimatedMesh* first = new SAnimatedMesh(meshOf({row}));
    SAnimatedMesh* second = new SAnimatedMesh(meshOf({grid(2, 10, OpaqueType)}));
    first->getMesh(0)->drop();
    second->getMesh(0)->drop();
    // The name comes from the cache: the node receives only the mesh pointer and still reports
    // "first.mesh", so the mesh must be in the cache before the node is added.
    Manager->getMeshCache()->addMesh("first.mesh", first);
    Manager->getMeshCache()->addMesh("second.mesh", second);
    first->drop();
    second->drop();

    COctTreeSceneNode* node = static_cast<COctTreeSceneNode*>(Manager->addOctTreeSceneNode(first, nullptr, -1, 128));
    ASSERT_EQ(1u, log.lines().size());
    // The 30 indices stay under the threshold of 128, hence one node, while the line counts
    // triangles, 30 / 3 = 10. The standing clock gives the 0ms.
    EXPECT_EQ("Needed 0ms to create OctTree SceneNode.(1 nodes, 10 polys)", log.lines()[0].text);
    EXPECT_EQ(ELL_INFORMATION, log.lines()[0].level);
    EXPECT_STREQ("first.mesh", node->getMeshFileName().c_str());

    io::CAttributes attributes(nullptr);
    node->serializeAttributes(&attributes);
    EXPECT_EQ(128, attributes.getAttributeAsInt("MinimalPolysPerNode"));
    EXPECT_STREQ("first.mesh", attributes.getAttributeAsString("Mesh").c_str());

    struct Step
    {
        const char* mesh;
        s32 minimum;
        bool rebuilds;
        const char* nameAfter;
        u32 materialsAfter;
    };
    // The steps build on one another: each starts from the mesh and threshold the previous one
    // left, so their order matters.
    const Step steps[] = {
        {"first.mesh", 128, false, "first.mesh", 1},
        {"", 128, false, "first.mesh", 1},  // an empty name keeps the current mesh
        {"", 6, true, "first.mesh", 1},     // a new threshold alone rebuilds
        {"second.mesh", 6, true, "second.mesh", 1},
        {"missing.mesh", 6, false, "second.mesh", 1}, // unloadable: the tree stays
    };
    for (const Step& s : steps)
    {
        // Cleared so that a build line found below can only come from this step.
        log.clear();
        attributes.setAttribute("Mesh", s.mesh);
        attributes.setAttribute("MinimalPolysPerNode", s.minimum);
        node->deserializeAttributes(&attributes);
        EXPECT_EQ(s.rebuilds, log.contains("to create OctTree SceneNode")) << s.mesh << " " << s.minimum;
        EXPECT_STREQ(s.nameAfter, node->getMeshFileName().c_str()) << s.mesh;
        // The threshold is taken over in each step, also where the mesh cannot be loaded.
        EXPECT_EQ(s.minimum, node->getMinimalPolysPerNode());
        EXPECT_EQ(s.materialsAfter, node->getMaterialCount());
    }
    // The 6-index threshold split the 2 by 2 grid (24 indices).
    EXPECT_LT(1u, node->getTreeNodeCount());
}

TEST_F(OctTreeSceneNodeTest, AddFormsAndTheFactory)
{
    // The cast chooses the overload for plain meshes, since a bare nullptr would fit more than
    // one.
    EXPECT_EQ(nullptr, Manager->addOctTreeSceneNode(static_cast<IMesh*>(nullptr)));
    SAnimatedMesh* frameless = new SAnimatedMesh(nullptr);
    EXPECT_EQ(nullptr, Manager->addOctTreeSceneNode(frameless));
    // The last argument asks for a node even when there is no mesh to build from. Such a node has
    // no materials, reports -1 as its vertex type and draws nothing.
    ISceneNode* bare = Manager->addOctTreeSceneNode(frameless, nullptr, 3, 64, true);
    frameless->drop();
    ASSERT_NE(nullptr, bare);
    EXPECT_EQ(Manager->getRootSceneNode(), bare->getParent());
    EXPECT_EQ(0u, bare->getMaterialCount());
    EXPECT_EQ(-1, static_cast<COctTreeSceneNode*>(bare)->getTreeVertexType());
    drawFrame();
    EXPECT_TRUE(Driver->draws().empty());

    // Made by type name, the node gets the defaults: no id (-1) and a threshold of 128.
    ISceneNode* made = Manager->addSceneNode("octTree");
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(ESNT_OCT_TREE, made->getType());
    EXPECT_EQ(-1, made->getID());
    EXPECT_EQ(128, static_cast<COctTreeSceneNode*>(made)->getMinimalPolysPerNode());

    SMesh* mesh = meshOf({grid(2, 10, OpaqueType)});
    SAnimatedMesh* animated = new SAnimatedMesh(mesh);
    mesh->drop();
    ISceneNode* parent = Manager->addEmptySceneNode();
    ISceneNode* node = Manager->addOctTreeSceneNode(animated, parent, 9);
    animated->drop();
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(parent, node->getParent());
    EXPECT_EQ(1u, node->getMaterialCount());
    // The parent holds the only reference.
    EXPECT_EQ(1, node->getReferenceCount());
}

TEST_F(OctTreeSceneNodeTest, DebugBoxesOncePerFrame)
{
    // Two materials in different passes make the node render twice in a frame, which is what could
    // double the debug boxes.
    SMesh* mesh = meshOf({grid(4, 20, OpaqueType), grid(4, 30, TransparentType)});
    ISceneNode* node = Manager->addOctTreeSceneNode(mesh, nullptr, -1, 12);
    const core::aabbox3df meshBox = mesh->getBoundingBox();
    mesh->drop();
    node->setDebugDataVisible(1 | 32);
    drawFrame();
    const auto boxes = drawsOf("draw3DBox");
    ASSERT_LT(1u, boxes.size());
    u32 white = 0, red = 0;
    for (const auto& b : boxes)
    {
        // White marks the tree's node boxes and red the box of the whole mesh. One red box over
        // two passes shows that the debug drawing ran once.
        if (b.color == video::SColor(0xFFFFFFFF))
            ++white;
        else if (b.color == video::SColor(0, 255, 0, 0))
        {
            ++red;
            EXPECT_EQ(meshBox, b.box);
        }
    }
    EXPECT_EQ(1u, red);
    EXPECT_EQ(boxes.size() - 1, white);
}

} // namespace
