// The batch mesh over bounded segments, filled by compiling through the GL
// driver over the recording GL: the solid-first partition, material lookup,
// retained indices, the hardware transfer budget, lazy boxes, and the sort
// of static and dynamic segments with the data moved to match.
#include "BatchTestSupport.h"

#include "video/IBatchBinding.h"

using namespace batchtest;

namespace
{

// Fixture for tests that compile source buffers into a mesh, sort it, then compare each segment
// with the source it came from. Sorting renumbers batches and segments, so a test has to keep the
// source pointers and work out which number each source ends up with.
class BatchMeshTest : public BatchFixture
{
protected:
    // The positions and rebased indices of a segment equal its source's.
    static void expectSegmentHolds(CBatchMesh<SBoundedSegment>& mesh, u32 batch, u32 segment,
                                   const testsupport::TestMeshBuffer* source)
    {
        SCOPED_TRACE("segment " + std::to_string(segment));
        const SBoundedSegment& s = mesh.getSegment(batch, segment);
        CBatchBuffer* buffer = mesh.getBuffer(batch);
        // The range ends are exclusive. Both sizes are asserted before the loops, so a segment of
        // the wrong size is never read past its end. A failed assert leaves only this helper; the
        // calling test goes on.
        ASSERT_EQ(s.VertexEnd - s.VertexStart, static_cast<int>(source->Vertices.size()));
        ASSERT_EQ(s.IndexEnd - s.IndexStart, source->Indices16.size());
        for (u32 i = 0; i < source->Vertices.size(); ++i)
            EXPECT_EQ(buffer->getPosition(s.VertexStart + i), source->Vertices[i].Pos) << "vertex " << i;
        const u16* indices = static_cast<const u16*>(buffer->getIndices());
        // Indices in a batch count from the start of the batch's vertex array, not the segment's.
        // In a segment whose VertexStart is 16, source index 3 is stored as 19, so the start is
        // subtracted before comparing.
        for (u32 i = 0; i < source->Indices16.size(); ++i)
            EXPECT_EQ(indices[s.IndexStart + i] - s.VertexStart, source->Indices16[i]) << "index " << i;
    }
};

// Keeps each move as text, such as "0.2->0.0" for segment 2 of batch 0 becoming segment 0, so one
// comparison checks the moves, their order and their number.
struct RecordingSortCallback : IBatchSortCallback
{
    void onSegmentMoved(IBatchMesh*, u32 oldBatch, u32 oldSegment, u32 newBatch, u32 newSegment) override
    {
        Moves.push_back(std::to_string(oldBatch) + "." + std::to_string(oldSegment) + "->" +
                        std::to_string(newBatch) + "." + std::to_string(newSegment));
    }
    std::vector<std::string> Moves;
};

TEST_F(BatchMeshTest, PartitionPutsSolidBatchesFirst)
{
    struct Case
    {
        const char* name;
        std::vector<bool> transparent;
        u32 solid;
    };
    const Case cases[] = {
        {"all solid", {false, false, false}, 3},
        {"all transparent", {true, true}, 0},
        {"mixed", {true, false, true, false}, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CBatchMesh<SBoundedSegment> mesh(false);
        std::vector<std::pair<testsupport::TestMeshBuffer*, SMaterial>> draws;
        // The shininess does two jobs: it makes every material different, so that each draw
        // becomes its own batch, and it marks the batch with its number before the sort.
        for (u32 i = 0; i < c.transparent.size(); ++i)
            draws.push_back({keep(boxBuffer(core::vector3df(static_cast<f32>(i), 0, 0))),
                             batchMaterial(c.transparent[i] ? TransparentType : static_cast<u32>(EMT_SOLID), static_cast<f32>(i))});
        compileDraws(&mesh, draws);
        ASSERT_EQ(mesh.getBatchCount(), c.transparent.size());

        // 77 is no batch number here, so a place that sort leaves unwritten cannot match the
        // shininess of any batch.
        std::vector<u32> order(c.transparent.size(), 77);
        // The return value is the number of solid batches, and order[i] is the old number of the
        // batch now at place i. For "mixed", the solid batches 1 and 3 must fill places 0 and 1,
        // in either order.
        EXPECT_EQ(mesh.sort(driver, order.data()), c.solid);
        for (u32 i = 0; i < order.size(); ++i)
        {
            // Each place holds the batch named by order, and the solid ones
            // come first.
            EXPECT_EQ(mesh.getBuffer(i)->getMaterial().getShininess(), static_cast<f32>(order[i]));
            EXPECT_EQ(i < c.solid, !c.transparent[order[i]]);
        }
        // With nothing transparent to move behind, the batches must stay exactly where they were.
        // No such order is demanded of the other cases.
        if (c.solid == c.transparent.size())
        {
            for (u32 i = 0; i < order.size(); ++i)
                EXPECT_EQ(order[i], i);
        }
    }

    CBatchMesh<SBoundedSegment> empty(false);
    u32 untouched = 77;
    // With no batches there is nothing to write, so even the first element of the order array must
    // be left alone.
    EXPECT_EQ(empty.sort(driver, &untouched), 0u);
    EXPECT_EQ(untouched, 77u);
}

TEST_F(BatchMeshTest, BatchWithoutRendererCountsAsSolid)
{
    CBatchMesh<SBoundedSegment> mesh(false);
    compileDraws(&mesh, {{keep(boxBuffer(core::vector3df(0, 0, 0))), batchMaterial(TransparentType)},
                         {keep(boxBuffer(core::vector3df(1, 0, 0))), batchMaterial(EMT_SOLID, 1)}});
    ASSERT_EQ(mesh.getBatchCount(), 2u);
    // The type is changed only after compiling, so the batches are already formed and only the
    // sort meets the unknown type. Batch 0 was transparent until now; counted as solid, it raises
    // the result from 1 to 2.
    mesh.getBuffer(0)->getMaterial().setMaterialType(200); // no renderer of that type
    EXPECT_EQ(mesh.sort(driver), 2u);
}

TEST_F(BatchMeshTest, MaterialLookupIgnoresDiffuseOnlyWhenItIsBatchable)
{
    CBatchMesh<SBoundedSegment> mesh(false);
    SMaterial unlit = batchMaterial();
    unlit.setDiffuseColor(SColor(255, 255, 0, 0));
    SMaterial lit = batchMaterial(EMT_SOLID, 5);
    // With lighting on and the diffuse not taken from the vertices, the colour belongs to the
    // material itself, so materials that differ in diffuse can no longer share a batch.
    lit.setFlag(EMF_LIGHTING, true);
    lit.setFlag(EMF_DIFFUSE_FROM_VERTEX, false);
    lit.setDiffuseColor(SColor(255, 0, 255, 0));
    compileDraws(&mesh, {{keep(boxBuffer(core::vector3df(0, 0, 0))), unlit},
                         {keep(boxBuffer(core::vector3df(1, 0, 0))), lit}});
    ASSERT_EQ(mesh.getBatchCount(), 2u);
    ASSERT_TRUE(mesh.getBuffer(0)->getMaterial().isDiffuseBatchable());
    ASSERT_FALSE(mesh.getBuffer(1)->getMaterial().isDiffuseBatchable());

    SMaterial otherDiffuse = unlit;
    otherDiffuse.setDiffuseColor(SColor(255, 0, 0, 255));
    // The stored material is diffuse batchable, so red and blue find the same batch. The lit pair
    // below differs in the same way but must match exactly.
    EXPECT_EQ(mesh.getMeshBuffer(otherDiffuse), mesh.getBuffer(0));
    SMaterial litOther = lit;
    litOther.setDiffuseColor(SColor(255, 0, 0, 255));
    EXPECT_EQ(mesh.getMeshBuffer(lit), mesh.getBuffer(1));
    EXPECT_EQ(mesh.getMeshBuffer(litOther), nullptr);
    // Shininess 9 belongs to neither batch, and a lookup that finds nothing gives null rather than
    // adding a batch.
    EXPECT_EQ(mesh.getMeshBuffer(batchMaterial(EMT_SOLID, 9)), nullptr);
}

TEST_F(BatchMeshTest, RetainedIndicesOutliveTheBuffersIndexArray)
{
    CBatchMesh<SBoundedSegment> mesh(true);
    compileDraws(&mesh, {{keep(boxBuffer(core::vector3df(0, 0, 0))), batchMaterial()},
                         {keep(boxBuffer(core::vector3df(2, 0, 0))), batchMaterial()}});
    ASSERT_EQ(mesh.getBatchCount(), 1u);
    CBatchBuffer* buffer = mesh.getBuffer(0);
    // Copied by value, because the array behind getIndices is about to be replaced and could not
    // be compared afterwards.
    const std::vector<u16> before(static_cast<const u16*>(buffer->getIndices()),
                                  static_cast<const u16*>(buffer->getIndices()) + buffer->getIndexCount());
    buffer->setIndexBuffer(nullptr, 8, true, false); // a new, empty index array
    const u16* retained = mesh.getIndexBuffer(0);
    ASSERT_NE(retained, nullptr);
    EXPECT_NE(retained, buffer->getIndices());
    EXPECT_EQ(std::vector<u16>(retained, retained + before.size()), before);

    // Copies of a batch share the block; the last one frees it (the leak
    // checker sees the rest).
    {
        CBatchMesh<SBoundedSegment>::SBatch copy(mesh.getBatch(0));
        // Element 0 of the block is a reference count, not an index: 2 while the copy lives, and 1
        // again once its scope ends. Code that wants the indices goes through getIndexBuffer.
        EXPECT_EQ(copy.RetainedIndices, mesh.getBatch(0).RetainedIndices);
        EXPECT_EQ(copy.RetainedIndices[0], 2);
    }
    EXPECT_EQ(mesh.getBatch(0).RetainedIndices[0], 1);

    CBatchMesh<SBoundedSegment> plain(false);
    compileDraws(&plain, {{keep(boxBuffer(core::vector3df(0, 0, 0))), batchMaterial()}});
    // A mesh that retains nothing hands out the buffer's own array, so replacing that array
    // changes what getIndexBuffer returns.
    EXPECT_EQ(plain.getIndexBuffer(0), plain.getBuffer(0)->getIndices());
}

TEST_F(BatchMeshTest, TransferBudgetSkipsWhatDoesNotFit)
{
    CBatchMesh<SBoundedSegment> mesh(false);
    compileDraws(&mesh, {{keep(boxesBuffer({{0, 0, 0}, {2, 0, 0}, {4, 0, 0}})), batchMaterial(EMT_SOLID, 0)},
                         {keep(boxBuffer(core::vector3df(0, 2, 0))), batchMaterial(EMT_SOLID, 1)},
                         {keep(boxBuffer(core::vector3df(0, 4, 0))), batchMaterial(EMT_SOLID, 2)}});
    ASSERT_EQ(mesh.getBatchCount(), 3u);
    const u32 big = mesh.getBuffer(0)->getVertexUsedBytes();
    const u32 small = mesh.getBuffer(1)->getVertexUsedBytes();
    // The budget below must be too small for batch 0 and still hold the other two together,
    // otherwise the test would prove nothing.
    ASSERT_GT(big, 2 * small);

    // Batch 0 does not fit and is passed over without ending the transfer; batches 1 and 2 then
    // use up the budget exactly. A null VertexBegin shows that a batch's vertices have left main
    // memory.
    mesh.transferToHardwareBuffers(EHM_STATIC, 2 * small);
    EXPECT_NE(mesh.getBuffer(0)->getBuffers().VertexBegin, nullptr);
    EXPECT_EQ(mesh.getBuffer(1)->getBuffers().VertexBegin, nullptr);
    EXPECT_EQ(mesh.getBuffer(2)->getBuffers().VertexBegin, nullptr);
    EXPECT_EQ(mesh.getBuffer(0)->getHardwareMappingHint_Vertex(), EHM_NEVER);

    // A budget of 0 means no limit, so the batch skipped before goes over now.
    mesh.transferToHardwareBuffers(EHM_STATIC, 0);
    EXPECT_EQ(mesh.getBuffer(0)->getBuffers().VertexBegin, nullptr);
    EXPECT_EQ(mesh.getBuffer(0)->getHardwareMappingHint_Vertex(), EHM_STATIC);
}

TEST_F(BatchMeshTest, TransferWithoutScratchMemoryStillKeepsTheBudget)
{
    CBatchMesh<SBoundedSegment> mesh(false);
    compileDraws(&mesh, {{keep(boxesBuffer({{0, 0, 0}, {2, 0, 0}})), batchMaterial(EMT_SOLID, 0)},
                         {keep(boxBuffer(core::vector3df(0, 2, 0))), batchMaterial(EMT_SOLID, 1)}});
    const u32 small = mesh.getBuffer(1)->getVertexUsedBytes();
    resetProcessBufferHeap(); // no scratch heap at all
    // The budget equals the size of batch 1, so the larger batch 0 must still be skipped when no
    // scratch memory can be had.
    mesh.transferToHardwareBuffers(EHM_STATIC, small);
    EXPECT_NE(mesh.getBuffer(0)->getBuffers().VertexBegin, nullptr);
    EXPECT_EQ(mesh.getBuffer(1)->getBuffers().VertexBegin, nullptr);
    // The heap is put back so that whatever runs after this point finds it again.
    addProcessBufferHeapDevice();
}

TEST_F(BatchMeshTest, SortMovesDynamicSegmentsLastWithTheirData)
{
    testsupport::TestMeshBuffer* d0 = keep(boxBuffer(core::vector3df(0, 0, 0)));
    testsupport::TestMeshBuffer* s1 = keep(boxBuffer(core::vector3df(2, 0, 0)));
    testsupport::TestMeshBuffer* s2 = keep(boxBuffer(core::vector3df(4, 0, 0)));
    d0->IsDynamic = true;
    CBatchMesh<SBoundedSegment> mesh(true);
    RecordingSortCallback callback;
    mesh.setSortCallback(&callback);
    compileDraws(&mesh, {{d0, batchMaterial()}, {s1, batchMaterial()}, {s2, batchMaterial()}});
    ASSERT_EQ(mesh.getBatchCount(), 1u);
    ASSERT_EQ(mesh.getSegmentCount(0), 3u);
    EXPECT_EQ(mesh.getSegment(0, 0).Source, d0);
    // A dynamic segment points at its source's own box instead of a copy, so a later change to the
    // source's box can be seen through the segment.
    EXPECT_EQ(mesh.getSegment(0, 0).Box, &d0->Box);

    EXPECT_EQ(mesh.sort(driver), 1u);
    // Static segments come first, so this count is also the number of the first dynamic segment.
    EXPECT_EQ(mesh.getBatch(0).StaticSegmentCount, 2u);
    EXPECT_EQ(mesh.getDynamicBatchCount(), 1u);
    // The partition swaps from the ends: s2, the last static segment, trades places with d0, and
    // s1 stays in the middle.
    expectSegmentHolds(mesh, 0, 0, s2);
    expectSegmentHolds(mesh, 0, 1, s1);
    expectSegmentHolds(mesh, 0, 2, d0);
    EXPECT_EQ(mesh.getSegment(0, 0).VertexStart, 0);
    // Two static boxes of 8 vertices each lie in front, so the dynamic one starts at 16.
    EXPECT_EQ(mesh.getSegment(0, 2).VertexStart, 16);
    // Only segments whose number changed are reported, in order of their new place; s1 kept its
    // number and is not mentioned.
    EXPECT_EQ(callback.Moves, (std::vector<std::string>{"0.2->0.0", "0.0->0.2"}));

    // The retained indices followed the move.
    const u16* retained = mesh.getIndexBuffer(0);
    // Three boxes of 36 indices make 108. Both copies must have been rebased alike, or indices
    // rebuilt later from the retained ones would point at the wrong vertices.
    EXPECT_EQ(std::vector<u16>(retained, retained + 108),
              std::vector<u16>(static_cast<const u16*>(mesh.getBuffer(0)->getIndices()),
                               static_cast<const u16*>(mesh.getBuffer(0)->getIndices()) + 108));

    // The dynamic source knows its new place.
    video::IBatchBinding* binding = d0->DriverBinding->asBatchBinding();
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(binding->BatchList, static_cast<IBatchList*>(&mesh));
    EXPECT_EQ(binding->SegmentIndex, 2u);
}

TEST_F(BatchMeshTest, SortDoesNotOverwriteALaterStaticSegment)
{
    // D0, S1, S2, S3 partition into S3, S1, S2, D0; S3 is three boxes long,
    // so moving it down first would overwrite S1 and S2 before they move.
    testsupport::TestMeshBuffer* d0 = keep(boxBuffer(core::vector3df(0, 0, 0)));
    testsupport::TestMeshBuffer* s1 = keep(boxBuffer(core::vector3df(2, 0, 0)));
    testsupport::TestMeshBuffer* s2 = keep(boxBuffer(core::vector3df(4, 0, 0)));
    testsupport::TestMeshBuffer* s3 = keep(boxesBuffer({{6, 0, 0}, {8, 0, 0}, {10, 0, 0}}));
    d0->IsDynamic = true;
    CBatchMesh<SBoundedSegment> mesh(false);
    compileDraws(&mesh, {{d0, batchMaterial()}, {s1, batchMaterial()}, {s2, batchMaterial()}, {s3, batchMaterial()}});
    ASSERT_EQ(mesh.getSegmentCount(0), 4u);
    // Before the sort the vertices lie as d0 0-8, s1 8-16, s2 16-24, s3 24-48; afterwards as s3
    // 0-24, s1 24-32, s2 32-40, d0 40-48. s1 and s2 keep their numbers, yet their data still has
    // to move.
    mesh.sort(driver);
    expectSegmentHolds(mesh, 0, 0, s3);
    expectSegmentHolds(mesh, 0, 1, s1);
    expectSegmentHolds(mesh, 0, 2, s2);
    expectSegmentHolds(mesh, 0, 3, d0);
}

TEST_F(BatchMeshTest, AllStaticBatchesKeepTheirDataAndTellNothing)
{
    CBatchMesh<SBoundedSegment> mesh(false);
    RecordingSortCallback callback;
    mesh.setSortCallback(&callback);
    testsupport::TestMeshBuffer* a = keep(boxBuffer(core::vector3df(0, 0, 0)));
    testsupport::TestMeshBuffer* b = keep(boxBuffer(core::vector3df(2, 0, 0)));
    testsupport::TestMeshBuffer* t = keep(boxBuffer(core::vector3df(4, 0, 0)));
    // The transparent batch comes first and trades places with the solid one.
    compileDraws(&mesh, {{t, batchMaterial(TransparentType)}, {a, batchMaterial()}, {b, batchMaterial()}});
    ASSERT_EQ(mesh.getBatchCount(), 2u);
    EXPECT_EQ(mesh.sort(driver), 1u);
    // Batches trading places are not reported, although a and b went from batch 1 to batch 0.
    // Whoever stores batch numbers needs the order array of sort for that.
    EXPECT_TRUE(callback.Moves.empty());
    EXPECT_EQ(mesh.getDynamicBatchCount(), 0u);
    expectSegmentHolds(mesh, 0, 0, a);
    expectSegmentHolds(mesh, 0, 1, b);
    expectSegmentHolds(mesh, 1, 0, t);

    // Boxes: computed once after the sort, the unit box for nothing static.
    mesh.updateBoundingBox();
    EXPECT_EQ(mesh.getBatchBoundingBox(0), core::aabbox3d<f32>(0, 0, 0, 3, 1, 1));
    // The solid boxes span x from 0 to 3 and the transparent one from 4 to 5, so together they
    // reach 5.
    EXPECT_EQ(mesh.getBoundingBox(), core::aabbox3d<f32>(0, 0, 0, 5, 1, 1));
    const core::aabbox3d<f32> custom(-5, -5, -5, 5, 5, 5);
    mesh.setBoundingBox(custom);
    // Without dynamic segments nothing is computed again, so a box that was set by hand outlives
    // the tick.
    os::Timer::tick();
    EXPECT_EQ(mesh.getBoundingBox(), custom);
}

TEST_F(BatchMeshTest, DynamicBoxesRefreshOncePerTick)
{
    testsupport::TestMeshBuffer* d = keep(boxBuffer(core::vector3df(0, 0, 0)));
    d->IsDynamic = true;
    testsupport::TestMeshBuffer* s = keep(boxBuffer(core::vector3df(2, 0, 0)));
    CBatchMesh<SBoundedSegment> mesh(false);
    compileDraws(&mesh, {{d, batchMaterial()}, {s, batchMaterial()}});
    mesh.sort(driver);
    EXPECT_EQ(mesh.getBoundingBox(), core::aabbox3d<f32>(0, 0, 0, 3, 1, 1));

    d->Box = core::aabbox3d<f32>(-4, 0, 0, -3, 1, 1); // the skinned mesh moved
    // Still the same tick, so the box computed before the change is returned.
    EXPECT_EQ(mesh.getBoundingBox(), core::aabbox3d<f32>(0, 0, 0, 3, 1, 1));
    const core::aabbox3d<f32> custom(-1, -1, -1, 1, 1, 1);
    mesh.setBoundingBox(custom);
    EXPECT_EQ(mesh.getBoundingBox(), custom);
    os::Timer::tick();
    // After the tick the dynamic segment forces a new box, which also replaces the custom one: x
    // from -4 to -3 joined with the static 2 to 3 gives -4 to 3.
    EXPECT_EQ(mesh.getBoundingBox(), core::aabbox3d<f32>(-4, 0, 0, 3, 1, 1));
    EXPECT_EQ(mesh.getBatchBoundingBox(0), core::aabbox3d<f32>(-4, 0, 0, 3, 1, 1));
}

TEST_F(BatchMeshTest, DynamicSourcesAreHeldAndForgetTheMesh)
{
    // Not passed through keep, because this test counts the references and drops the last one
    // itself.
    testsupport::TestMeshBuffer* d = boxBuffer(core::vector3df(0, 0, 0));
    d->IsDynamic = true;
    {
        CBatchMesh<SBoundedSegment> mesh(false);
        compileDraws(&mesh, {{d, batchMaterial()}});
        mesh.sort(driver);
        // The mesh's reference keeps the source alive after its owner lets go.
        d->drop();
        EXPECT_EQ(mesh.getSegment(0, 0).Source->getReferenceCount(), 1);
        EXPECT_EQ(d->DriverBinding->asBatchBinding()->BatchList, static_cast<IBatchList*>(&mesh));
        // Takes a reference back before clear drops the mesh's own; without it the source would be
        // destroyed and the checks below would read freed memory.
        d->grab();
        mesh.clear();
        EXPECT_EQ(mesh.getBatchCount(), 0u);
        EXPECT_EQ(d->DriverBinding->asBatchBinding()->BatchList, nullptr);

        compileDraws(&mesh, {{d, batchMaterial()}});
        // One reference is the test's and one the mesh's. The mesh takes its own while compiling,
        // with no sort needed, and can be filled again after clear.
        EXPECT_EQ(d->getReferenceCount(), 2);
    }
    // Destroying the mesh lets the source go and forgets its place.
    EXPECT_EQ(d->getReferenceCount(), 1);
    // The binding outlives the mesh, so its list pointer must be null or it would point at a
    // destroyed object.
    EXPECT_EQ(d->DriverBinding->asBatchBinding()->BatchList, nullptr);
    d->drop();
}

TEST_F(BatchMeshTest, SegmentNumbersPastSixteenBitsDoNotWrap)
{
    CBatchMesh<SBoundedSegment> mesh(false);
    mesh.addBatch();
    // 70000 is more than 16 bits can hold; a wrapped count would read 70000 - 65536 = 4464. Every
    // segment may name the same range, as only the numbering is checked.
    for (u32 i = 0; i < 70000; ++i)
        mesh.addSegment(0, 0, 3, 0, 3);
    const u32 second = mesh.addBatch();
    // addSegment returns a number within its batch, so the second batch starts again at 0, while
    // FirstSegment counts over all batches and is 70000.
    EXPECT_EQ(mesh.addSegment(second, 0, 3, 0, 3), 0u);
    EXPECT_EQ(mesh.getSegmentCount(0), 70000u);
    EXPECT_EQ(mesh.getBatch(second).FirstSegment, 70000u);
}

} // namespace
