// The batch scene node and the segment-culling and grid nodes over a scene
// of box mesh nodes, compiled and drawn through the GL driver over the
// recording GL: compile, the batch table, index rebuilds, drawing, the
// attributes, segment listing by every culling type, and the grid's cells.
#include "BatchTestSupport.h"

#include "io/CAttributes.h"

#include <algorithm>
#include <limits>
#include <random>

using namespace batchtest;

namespace
{

using BatchNode = CBatchSceneNode<SBoundedSegment>;
using GridNode = CBatchGridSceneNode<SBoundedSegment>;

class BatchNodeTest : public BatchFixture
{
protected:
    void SetUp() override
    {
        BatchFixture::SetUp();
        startScene();
    }

    // Box mesh nodes at the given corners (unit boxes), solid, the boxes from
    // transparentFrom on transparent (the scene manager draws those apart,
    // so each kind becomes one batch).
    void addBoxes(const std::vector<core::vector3df>& mins, u32 transparentFrom = ~0u)
    {
        for (u32 i = 0; i < mins.size(); ++i)
        {
            testsupport::TestMeshBuffer* b = keep(boxBuffer(mins[i]));
            if (i >= transparentFrom)
                b->Material.setMaterialType(TransparentType);
            BoxNodes.push_back(addBoxNode(b));
        }
    }

    template <class Node>
    Node* addBatchNode(Node* node)
    {
        Manager->getRootSceneNode()->addChild(node);
        node->drop();
        return node;
    }

    // Compiles the scene into the node with culling off (as the city does),
    // then hides the source nodes so that only the batches draw.
    void compileAndHideSources(IBatchSceneNode* node)
    {
        Manager->disableCulling();
        node->compile(nullptr, 0x40000, 0x8000);
        Manager->enableCulling();
        for (IMeshSceneNode* n : BoxNodes)
            n->setVisible(false);
    }

    // A camera at the origin looking along +Z (or wherever asked).
    ICameraSceneNode* addCamera(const core::vector3df& at = core::vector3df(0, 0, 0),
                                const core::vector3df& target = core::vector3df(0, 0, 100))
    {
        ICameraSceneNode* camera = Manager->addCameraSceneNode(nullptr, at, target);
        camera->setFarValue(1000.0f);
        return camera;
    }

    static std::vector<u32> listed(const IBatchSceneNode* node, u32 batch)
    {
        const u32* record = node->getBatchRecord(batch);
        const u32* list = node->getBatchSegmentList(batch);
        return std::vector<u32>(list, list + record[IBatchSceneNode::EBRW_VISIBLE_SEGMENT_COUNT]);
    }

    static u32 visibleCount(const IBatchSceneNode* node, u32 batch)
    {
        return node->getBatchRecord(batch)[IBatchSceneNode::EBRW_VISIBLE_SEGMENT_COUNT];
    }

    // Indices drawn by glDrawElements in the last frame.
    u32 drawnIndices() const
    {
        u32 n = 0;
        for (const test::GLCall& c : rec.calls())
            if (c.name == "glDrawElements")
                n += static_cast<u32>(c.args[1].integer);
        return n;
    }

    std::vector<IMeshSceneNode*> BoxNodes;
};

TEST_F(BatchNodeTest, CompileKeepsTheNodesVisibilityAndBuildsTheTable)
{
    addBoxes({{0, 0, 5}, {2, 0, 5}, {4, 0, 5}, {6, 0, 5}, {8, 0, 5}}, 3);
    BatchNode* visible = addBatchNode(new BatchNode(-1, nullptr, false));
    BatchNode* hidden = addBatchNode(new BatchNode(-1, nullptr, false));
    hidden->setVisible(false);
    hidden->compile(nullptr, 0x40000, 0x8000);
    visible->compile(nullptr, 0x40000, 0x8000);
    EXPECT_TRUE(visible->isVisible());
    EXPECT_FALSE(hidden->isVisible());

    IBatchMesh* mesh = visible->getBatchMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(mesh->hasRetainedIndices());
    ASSERT_EQ(mesh->getBatchCount(), 2u);
    const u32 first = mesh->getSegmentCount(0);
    EXPECT_EQ(first, 3u);
    EXPECT_EQ(mesh->getSegmentCount(1), 2u);
    EXPECT_EQ(visible->getSolidBatchCount(), 1u);
    EXPECT_EQ(visible->getMaxIndexCount(), 108u);
    EXPECT_EQ(visible->getSegmentBoxCount(), 5u);

    for (u32 i = 0; i < 2; ++i)
    {
        const u32* record = visible->getBatchRecord(i);
        EXPECT_EQ(record[IBatchSceneNode::EBRW_VISIBLE_SEGMENT_COUNT], 0u);
        EXPECT_EQ(record[IBatchSceneNode::EBRW_DRAWN_SEGMENT_COUNT], 0u);
        EXPECT_EQ(record[IBatchSceneNode::EBRW_INDICES_STALE], 1u);
        EXPECT_EQ(record[IBatchSceneNode::EBRW_LIST_OFFSET], 10u + (i ? first : 0u));
    }
    // Segment boxes are the boxes of the segments' vertices.
    const SBoundedSegment& s = visible->getSegment(0, 0);
    ASSERT_NE(s.Box, nullptr);
    EXPECT_FLOAT_EQ(s.Box->MaxEdge.X - s.Box->MinEdge.X, 1.0f);
    EXPECT_EQ(visible->getMaterialCount(), 2u);
    EXPECT_EQ(visible->getType(), static_cast<ESCENE_NODE_TYPE>(0x6E736162u));
}

TEST_F(BatchNodeTest, AnEmptyCompileDrawsNothing)
{
    BatchNode* node = addBatchNode(new BatchNode(-1, nullptr, true));
    node->compile(nullptr, 0x1000, 0x1000);
    EXPECT_EQ(node->getSolidBatchCount(), 0u);
    EXPECT_EQ(node->getMaxIndexCount(), 0u);
    EXPECT_EQ(node->getBatchMesh()->getBatchCount(), 0u);
    rec.clear();
    node->render(nullptr);
    frame();
    EXPECT_EQ(drawnIndices(), 0u);
}

TEST_F(BatchNodeTest, RetainedIndicesAreRebuiltOncePerChange)
{
    addBoxes({{-2, 0, 5}, {0, 0, 5}, {2, 0, 5}});
    BatchNode* node = addBatchNode(new BatchNode(-1, nullptr, true));
    compileAndHideSources(node);
    addCamera();
    ASSERT_EQ(node->getBatchMesh()->getBatchCount(), 1u);
    CBatchBuffer* buffer = node->getBatchMesh()->getBuffer(0);

    rec.clear();
    frame();
    EXPECT_EQ(drawnIndices(), 108u);
    EXPECT_EQ(visibleCount(node, 0), 3u);

    // Same set: the index array is not touched (a mark in it survives).
    u16* indices = static_cast<u16*>(buffer->getIndices());
    const u16 was = indices[0];
    indices[0] = 0x7777;
    frame();
    EXPECT_EQ(indices[0], 0x7777);
    indices[0] = was;

    // One segment disabled: rebuilt from the retained copy, once.
    node->getSegment(0, 1).Enabled = false;
    rec.clear();
    frame();
    EXPECT_EQ(drawnIndices(), 72u);
    EXPECT_EQ(buffer->getIndexCount(), 72u);
    indices = static_cast<u16*>(buffer->getIndices());
    indices[0] = 0x7777;
    frame();
    EXPECT_EQ(indices[0], 0x7777);

    // Enabled again: rebuilt whole.
    node->getSegment(0, 1).Enabled = true;
    rec.clear();
    frame();
    EXPECT_EQ(drawnIndices(), 108u);
    const u16* retained = node->getBatchMesh()->getIndexBuffer(0);
    EXPECT_EQ(std::vector<u16>(retained, retained + 108),
              std::vector<u16>(static_cast<const u16*>(buffer->getIndices()),
                               static_cast<const u16*>(buffer->getIndices()) + 108));
}

TEST_F(BatchNodeTest, WithoutRetainedIndicesScratchIsTakenOnlyForPartialBatches)
{
    addBoxes({{-2, 0, 5}, {0, 0, 5}, {2, 0, 5}});
    CBatchMesh<SBoundedSegment>* mesh = new CBatchMesh<SBoundedSegment>(false);
    BatchNode* node = addBatchNode(new BatchNode(-1, mesh, false));
    mesh->drop();
    compileAndHideSources(node);
    addCamera();
    CBatchBuffer* buffer = mesh->getBuffer(0);
    const u16* own = static_cast<const u16*>(buffer->getIndices());

    journalDraws(own, 108 * 2);
    frame();
    EXPECT_EQ(draws, (std::vector<std::string>{gldrawtest::elements(GL_TRIANGLES, 108, GL_UNSIGNED_SHORT, "@0")}));

    // A partial batch draws from a scratch block; the own array comes back.
    node->getSegment(0, 0).Enabled = false;
    journalDraws(own, 108 * 2);
    frame();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].find("glDrawElements(0x0004, 72,"), 0u) << draws[0];
    EXPECT_EQ(draws[0].find("@"), std::string::npos) << draws[0];
    EXPECT_EQ(buffer->getIndices(), own);
    EXPECT_EQ(buffer->getIndexCount(), 108u);

    // No scratch heap: the batch is drawn whole rather than from a null block.
    resetProcessBufferHeap();
    journalDraws(own, 108 * 2);
    frame();
    EXPECT_EQ(draws, (std::vector<std::string>{gldrawtest::elements(GL_TRIANGLES, 108, GL_UNSIGNED_SHORT, "@0")}));
    addProcessBufferHeapDevice();

    // Segment culling 0 without retained indices: whole batches, no list.
    node->getSegment(0, 0).Enabled = true;
    node->setSegmentAutomaticCulling(EAC_OFF);
    frame();
    EXPECT_EQ(visibleCount(node, 0), 3u);
}

TEST_F(BatchNodeTest, AttributesWriteCullingByValueAndTheCountsReadOnly)
{
    addBoxes({{0, 0, 5}});
    GridNode* node = addBatchNode(new GridNode(-1, nullptr, true));
    node->compile(nullptr, 0x1000, 0x1000);
    const E_CULLING_TYPE values[] = {EAC_OFF, EAC_BOX, EAC_FRUSTUM_BOX, EAC_FRUSTUM_SPHERE, EAC_FRUSTUM_BOX_3};
    const char* names[] = {"false", "box", "frustum_box", "frustum_sphere", "frustum_box_3"};
    for (u32 i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(names[i]);
        node->setSegmentAutomaticCulling(values[i]);
        io::CAttributes* out = new io::CAttributes();
        node->serializeAttributes(out);
        EXPECT_STREQ(out->getAttributeAsEnumeration("SegmentAutomaticCulling"), names[i]);
        EXPECT_EQ(out->getAttributeAsInt("Max index count"), 36);
        EXPECT_EQ(out->getAttributeAsInt("Solid batch count"), 1);
        EXPECT_TRUE(out->getAttributeAsBool("RegisterSolidBatchesOnce"));
        EXPECT_EQ(out->getAttributeAsInt("GridWidth"), 16);

        GridNode* other = addBatchNode(new GridNode(-1, nullptr, false));
        out->setAttribute("Max index count", 99);
        out->setAttribute("Solid batch count", 99);
        other->deserializeAttributes(out);
        EXPECT_EQ(other->getSegmentAutomaticCulling(), values[i]);
        EXPECT_TRUE(other->getRegisterSolidBatchesOnce());
        EXPECT_EQ(other->getMaxIndexCount(), 0u);
        EXPECT_EQ(other->getSolidBatchCount(), 0u);
        out->drop();
    }

    // Grid sides are kept within 1 to 256 cells; the cells are rebuilt.
    io::CAttributes* in = new io::CAttributes();
    node->serializeAttributes(in);
    in->setAttribute("GridWidth", 0);
    in->setAttribute("GridHeight", 100000);
    node->deserializeAttributes(in);
    EXPECT_EQ(node->getGridWidth(), 1u);
    EXPECT_EQ(node->getGridHeight(), 256u);
    EXPECT_TRUE(node->hasCells());
    in->setAttribute("UpAxis", 7);
    node->deserializeAttributes(in);
    EXPECT_EQ(node->getUpAxis(), 2);
    in->setAttribute("UpAxis", 1);
    node->deserializeAttributes(in);
    EXPECT_EQ(node->getUpAxis(), 1);
    in->drop();
}

TEST_F(BatchNodeTest, SegmentsAreListedByEveryCullingType)
{
    // Two batches: one in front of the camera, one behind it; the front
    // batch has a segment far off to the side.
    addBoxes({{0, 0, 10}, {2, 0, 10}, {400, 0, 10}, {-200, 0, -10}, {0, 0, -10}}, 3);
    BatchNode* node = addBatchNode(new BatchNode(-1, nullptr, false));
    compileAndHideSources(node);
    addCamera();
    IBatchMesh* mesh = node->getBatchMesh();
    ASSERT_EQ(mesh->getBatchCount(), 2u);
    const u32 front = 0; // solid first
    const u32 back = 1;
    ASSERT_EQ(mesh->getSegmentCount(front), 3u);

    struct Case
    {
        E_CULLING_TYPE batch;
        E_CULLING_TYPE segment;
        u32 front;
        u32 back;
    };
    const Case cases[] = {
        {EAC_FRUSTUM_BOX, EAC_OFF, 3, 0},           // batch behind: skipped
        {EAC_OFF, EAC_OFF, 3, 2},                   // no tests: everything
        {EAC_OFF, EAC_FRUSTUM_SPHERE, 3, 2},        // treated as none
        {EAC_OFF, EAC_FRUSTUM_BOX, 2, 0},           // the far one is outside the side planes
        {EAC_OFF, EAC_FRUSTUM_BOX_3, 2, 0},
        {EAC_FRUSTUM_BOX, static_cast<E_CULLING_TYPE>(3), 0, 0}, // no such test: nothing
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.batch) + "/" + std::to_string(c.segment));
        node->setBatchAutomaticCulling(c.batch);
        node->setSegmentAutomaticCulling(c.segment);
        rec.clear();
        frame();
        EXPECT_EQ(visibleCount(node, front), c.front);
        EXPECT_EQ(visibleCount(node, back), c.back);
        EXPECT_EQ(drawnIndices(), 36u * (c.front + c.back));
    }

    // A second registration in the same tick lists nothing.
    node->setSegmentAutomaticCulling(EAC_FRUSTUM_BOX);
    frame();
    EXPECT_EQ(visibleCount(node, front), 2u);
    node->OnRegisterSceneNode();
    EXPECT_EQ(visibleCount(node, front), 0u);
}

TEST_F(BatchNodeTest, DynamicSegmentsFollowTheirSourcesVisibleFlag)
{
    testsupport::TestMeshBuffer* moving = keep(boxBuffer(core::vector3df(0, 0, -50))); // behind the camera
    moving->IsDynamic = true;
    BoxNodes.push_back(addBoxNode(moving));
    addBoxes({{0, 0, 10}});
    BatchNode* node = addBatchNode(new BatchNode(-1, nullptr, false));
    node->setBatchAutomaticCulling(EAC_OFF);
    compileAndHideSources(node);
    addCamera();
    ASSERT_EQ(node->getBatchMesh()->getBatchCount(), 1u);
    ASSERT_EQ(node->getBatchMesh()->getSegmentCount(0), 2u);
    ASSERT_EQ(node->getSegment(0, 1).Source, moving);

    const E_CULLING_TYPE tests[] = {EAC_OFF, EAC_BOX, EAC_FRUSTUM_BOX, EAC_FRUSTUM_BOX_3};
    for (E_CULLING_TYPE t : tests)
    {
        SCOPED_TRACE(t);
        node->setSegmentAutomaticCulling(t);
        moving->IsVisible = false;
        frame();
        EXPECT_EQ(listed(node, 0), std::vector<u32>{0});
        moving->IsVisible = true;
        frame();
        EXPECT_EQ(listed(node, 0), (std::vector<u32>{0, 1}));
    }
}

// ---- the grid ----

class BatchGridTest : public BatchNodeTest
{
protected:
    // Boxes at two corners make the node's box (0, 0)-(16, 16) in x and y:
    // cells of 1 x 1 on the default 16 x 16 grid.
    GridNode* makeGrid(const std::vector<core::vector3df>& more)
    {
        std::vector<core::vector3df> mins{{0, 0, 0}, {15, 15, 0}};
        mins.insert(mins.end(), more.begin(), more.end());
        addBoxes(mins);
        GridNode* node = addBatchNode(new GridNode(-1, nullptr, false));
        compileAndHideSources(node);
        return node;
    }

    static u32 cellsHolding(const GridNode* node, u32 batch, u32 segment)
    {
        u32 n = 0;
        for (u32 a = 0; a < node->getGridWidth(); ++a)
            for (u32 b = 0; b < node->getGridHeight(); ++b)
                for (u32 k = 0; k < node->getCell(a, b).size(); ++k)
                    n += node->getCell(a, b)[k].Batch == batch && node->getCell(a, b)[k].Segment == segment;
        return n;
    }

    u32 segmentAt(const GridNode* node, f32 x, f32 y) const
    {
        IBatchMesh* mesh = node->getBatchMesh();
        for (u32 j = 0; j < mesh->getSegmentCount(0); ++j)
        {
            const SBoundedSegment* s = static_cast<const SBoundedSegment*>(mesh->getSegmentData(0, j));
            if (s->Box->MinEdge.X == x && s->Box->MinEdge.Y == y)
                return j;
        }
        ADD_FAILURE() << "no segment at " << x << ", " << y;
        return 0;
    }
};

TEST_F(BatchGridTest, RangesOfBoxesOverTheGrid)
{
    GridNode* node = makeGrid({});
    EXPECT_EQ(node->getType(), static_cast<ESCENE_NODE_TYPE>(0x6E736762u));
    core::position2d<u32> from, to;
    node->getRange(core::aabbox3d<f32>(-100, -100, -100, 100, 100, 100), from, to);
    EXPECT_EQ(std::make_pair(from.X, from.Y), std::make_pair(0u, 0u));
    EXPECT_EQ(std::make_pair(to.X, to.Y), std::make_pair(16u, 16u));
    node->getRange(core::aabbox3d<f32>(20, 20, 0, 30, 30, 1), from, to);
    EXPECT_TRUE(from.X >= to.X || from.Y >= to.Y);
    node->getRange(core::aabbox3d<f32>(3.5f, 3.5f, 0, 4.5f, 4.5f, 1), from, to);
    EXPECT_EQ(std::make_pair(from.X, from.Y), std::make_pair(3u, 3u));
    EXPECT_EQ(std::make_pair(to.X, to.Y), std::make_pair(5u, 5u));
    // Infinite boxes give the whole grid rather than undefined numbers.
    const f32 inf = std::numeric_limits<f32>::infinity();
    node->getRange(core::aabbox3d<f32>(-inf, -inf, -inf, inf, inf, inf), from, to);
    EXPECT_EQ(std::make_pair(to.X, to.Y), std::make_pair(16u, 16u));
}

TEST_F(BatchGridTest, ASegmentOverFourCellsIsListedOnce)
{
    GridNode* node = makeGrid({{3.5f, 3.5f, 0}});
    const u32 straddling = segmentAt(node, 3.5f, 3.5f);
    EXPECT_EQ(cellsHolding(node, 0, straddling), 4u);

    // Seen from above the grid, looking down at it.
    addCamera(core::vector3df(8, 8, 40), core::vector3df(8, 8.01f, 0));
    const E_CULLING_TYPE tests[] = {EAC_OFF, EAC_FRUSTUM_BOX, EAC_FRUSTUM_BOX_3};
    for (E_CULLING_TYPE t : tests)
    {
        SCOPED_TRACE(t);
        node->setSegmentAutomaticCulling(t);
        rec.clear();
        frame();
        EXPECT_EQ(visibleCount(node, 0), 3u);
        EXPECT_EQ(drawnIndices(), 108u);
        const std::vector<u32> list = listed(node, 0);
        EXPECT_EQ(std::count(list.begin(), list.end(), straddling), 1);
    }
    // The same tick again lists nothing.
    node->OnRegisterSceneNode();
    EXPECT_EQ(visibleCount(node, 0), 0u);
}

TEST_F(BatchGridTest, CellsOutsideTheViewAreNotVisited)
{
    // Looking along +X from the grid's middle: what lies at x < 8 is behind.
    GridNode* node = makeGrid({{2, 8, 0}, {12, 8, 0}});
    addCamera(core::vector3df(8, 8.5f, 0.5f), core::vector3df(100, 8.5f, 0.5f));
    node->setSegmentAutomaticCulling(EAC_FRUSTUM_BOX);
    frame();
    EXPECT_EQ(listed(node, 0), std::vector<u32>{segmentAt(node, 12, 8)});
    core::position2d<u32> from, to;
    node->getRange(Manager->getActiveCamera()->getViewFrustum()->boundingBox, from, to);
    EXPECT_GE(from.X, 7u);

    // A disabled segment is never listed.
    node->getSegment(0, segmentAt(node, 12, 8)).Enabled = false;
    frame();
    EXPECT_TRUE(listed(node, 0).empty());
}

TEST_F(BatchGridTest, DetailCullingKeepsSmallSegmentsNearTheCamera)
{
    // Unit boxes along the view, their nearest faces 1.5, 5.5 and 11.5 from
    // the eye; of the corner boxes, the far one is in view (16 away), the
    // one at the origin beside the eye.
    GridNode* node = makeGrid({{2, 8, 0}, {6, 8, 0}, {12, 8, 0}});
    addCamera(core::vector3df(0.5f, 8.5f, 0.5f), core::vector3df(100, 8.5f, 0.5f));
    node->setSegmentAutomaticCulling(EAC_FRUSTUM_BOX);
    const u32 near = segmentAt(node, 2, 8), middle = segmentAt(node, 6, 8), far = segmentAt(node, 12, 8);
    const u32 aside = segmentAt(node, 15, 15);
    const struct
    {
        f32 distance, smallExtent;
        std::vector<u32> listed;
    } cases[] = {
        {0.0f, 3.0f, {aside, near, middle, far}}, // off: the frustum alone
        {4.0f, 3.0f, {near}},
        {5.5f, 3.0f, {near, middle}}, // a box at the distance exactly is kept
        {5.4f, 3.0f, {near}},
        {4.0f, 0.5f, {aside, near, middle, far}}, // larger than detail: the frustum alone
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.distance << " " << c.smallExtent);
        node->setDetailCulling(c.distance, c.smallExtent);
        frame();
        std::vector<u32> list = listed(node, 0);
        std::sort(list.begin(), list.end());
        std::vector<u32> expected = c.listed;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(list, expected);
    }
}

TEST_F(BatchGridTest, FlatSegmentsAndFlatGridsStillLandInCells)
{
    // A box flat on the cell boundary x = 4 (all its x are 4).
    testsupport::TestMeshBuffer* flat = keep(boxBuffer(core::vector3df(4, 4.25f, 0)));
    for (S3DVertex& v : flat->Vertices)
        v.Pos.X = 4.0f;
    BoxNodes.push_back(addBoxNode(flat));
    GridNode* node = makeGrid({});
    IBatchMesh* mesh = node->getBatchMesh();
    for (u32 j = 0; j < mesh->getSegmentCount(0); ++j)
        EXPECT_GE(cellsHolding(node, 0, j), 1u) << j;

    // Every box on the plane y = 0: the grid's y side has no extent.
    BoxNodes.clear();
    Manager->clear();
    std::vector<core::vector3df> row;
    for (u32 i = 0; i < 4; ++i)
    {
        testsupport::TestMeshBuffer* b = keep(boxBuffer(core::vector3df(3.0f * i, 0, 0)));
        for (S3DVertex& v : b->Vertices)
            v.Pos.Y = 0.0f;
        BoxNodes.push_back(addBoxNode(b));
    }
    GridNode* line = addBatchNode(new GridNode(-1, nullptr, false));
    compileAndHideSources(line);
    for (u32 j = 0; j < 4; ++j)
        EXPECT_GE(cellsHolding(line, 0, j), 1u) << j;
    addCamera(core::vector3df(5, -20, 0.5f), core::vector3df(5, 0, 0.5f));
    line->setSegmentAutomaticCulling(EAC_FRUSTUM_BOX);
    frame();
    EXPECT_EQ(visibleCount(line, 0), 4u);
}

TEST_F(BatchGridTest, GridSpaceCellTestAgreesWithWorldSpace)
{
    // A grid whose cells are not square and whose origin is off zero.
    addBoxes({{-30, 5, 0}, {50, 45, 3}});
    GridNode* node = addBatchNode(new GridNode(-1, nullptr, false));
    compileAndHideSources(node);
    ICameraSceneNode* camera = addCamera();

    std::mt19937 random(1234);
    std::uniform_real_distribution<f32> coordinate(-80.0f, 80.0f);
    u32 agreements = 0;
    u32 inside = 0;
    for (u32 round = 0; round < 40; ++round)
    {
        camera->setPosition(core::vector3df(coordinate(random), coordinate(random), coordinate(random) / 4));
        camera->updateAbsolutePosition();
        camera->setTarget(core::vector3df(coordinate(random), coordinate(random), coordinate(random) / 4));
        camera->setFarValue(20.0f + (coordinate(random) + 80.0f));
        camera->OnRegisterSceneNode();
        const SViewFrustum& world = *camera->getViewFrustum();
        SViewFrustum grid;
        node->toGridSpace(world, grid);
        for (u32 a = 0; a < 16; ++a)
        {
            for (u32 b = 0; b < 16; ++b)
            {
                const core::aabbox3d<f32> worldBox = node->getCellWorldBox(a, b);
                const core::aabbox3d<f32> gridBox = node->getCellGridBox(a, b);
                const bool w6 = SFrustumBoxIntersector(&world)(worldBox);
                EXPECT_EQ(SFrustumBoxIntersector(&grid)(gridBox), w6) << round << " " << a << " " << b;
                EXPECT_EQ(SFrustumBoxIntersector3(&grid)(gridBox), SFrustumBoxIntersector3(&world)(worldBox))
                    << round << " " << a << " " << b;
                ++agreements;
                inside += w6;
            }
        }
    }
    // Both outcomes occurred.
    EXPECT_GT(inside, 0u);
    EXPECT_LT(inside, agreements);
}

TEST_F(BatchGridTest, WithoutCullingOrCameraEverythingIsListed)
{
    GridNode* node = makeGrid({{5, 5, 0}});
    frame(); // no camera
    EXPECT_EQ(visibleCount(node, 0), 3u);
    addCamera(core::vector3df(-50, -50, 0), core::vector3df(-100, -100, 0)); // looking away
    frame();
    EXPECT_EQ(visibleCount(node, 0), 0u);
    Manager->disableCulling();
    frame();
    EXPECT_EQ(visibleCount(node, 0), 3u);
}

} // namespace
