// Compiling into a batch list and the process buffers, on the recording GL:
// segments and their sources, stored copies of the batch, draws that cannot
// be batched, the compile's storage, and every result code of the
// process-buffer protocol.
#include "GLDrawTestSupport.h"

using namespace gldrawtest;

namespace
{

class GLCompile : public GLDrawFixture
{
protected:
    void SetUp() override
    {
        startDriver();
        driver->beginScene();
        for (u32 i = 0; i < 4; ++i)
            meshes.push_back(new test::TestMeshBuffer(rowOfVertices(4), std::vector<u16>{0, 1, 2, 1, 3, 2}));
        meshes[3]->PrimitiveType = scene::EPT_POINTS;
        rec.clear();
    }
    void TearDown() override
    {
        if (driver->isCompiling())
            driver->endCompile();
        driver->endScene();
        for (test::TestMeshBuffer* m : meshes)
            m->drop();
    }

    CCommonGLDriver::SBinding* bindingOf(const test::TestMeshBuffer* m) const
    {
        return CCommonGLDriver::SBinding::fromSlot(m->DriverBinding);
    }

    test::BatchListRecorder list;
    std::vector<test::TestMeshBuffer*> meshes;
};

TEST_F(GLCompile, DrawsBecomeSegmentsOfStoredBatches)
{
    CBatchListCompileData data(&list, 0x10000, 0x1000);
    driver->beginCompile(&data);
    EXPECT_TRUE(driver->getOption(EVDO_BATCHING));
    driver->setMaterial(plainMaterial());
    driver->drawMeshBuffer(meshes[0]);
    driver->drawMeshBuffer(meshes[1]);
    driver->setMaterial(plainMaterial(EMT_TRANSPARENT_ADD_COLOR)); // breaks the batch
    driver->drawMeshBuffer(meshes[2]);
    driver->drawMeshBuffer(meshes[3]); // points cannot be batched
    driver->endCompile();

    EXPECT_EQ(list.Journal, (std::vector<std::string>{
                                "addBatch -> 0",
                                "addSegment 0 0 4 0 6 -> 0",
                                "info 0 0",
                                "addSegment 0 4 8 6 12 -> 1",
                                "info 0 1",
                                "setBuffer 0",
                                "addBatch -> 1",
                                "addSegment 1 0 4 0 6 -> 0",
                                "info 1 0",
                                "setBuffer 1",
                            }));
    // Nothing reached the screen.
    EXPECT_EQ(rec.count("glDrawElements") + rec.count("glDrawArrays"), 0u);
    EXPECT_TRUE(log.contains("cannot be batched", ELL_WARNING));
    EXPECT_TRUE(log.contains("points"));

    ASSERT_EQ(list.Batches.size(), 2u);
    const scene::CBatchBuffer* first = list.Batches[0].Buffer;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getVertexCount(), 8u);
    EXPECT_EQ(first->getIndexCount(), 12u);
    EXPECT_EQ(first->getMaterial().getMaterialType(), static_cast<u32>(EMT_SOLID));
    EXPECT_EQ(list.Batches[1].Buffer->getMaterial().getMaterialType(), static_cast<u32>(EMT_TRANSPARENT_ADD_COLOR));
    // Indices were renumbered onto the batch's vertices.
    const u16* idx = static_cast<const u16*>(first->getIndices());
    EXPECT_EQ(std::vector<u16>(idx, idx + 12), (std::vector<u16>{0, 1, 2, 1, 3, 2, 4, 5, 6, 5, 7, 6}));
    EXPECT_EQ(list.Batches[0].Segments[1].Source, meshes[1]);

    // Each mesh buffer's binding knows where its vertices went.
    ASSERT_NE(bindingOf(meshes[1]), nullptr);
    EXPECT_EQ(bindingOf(meshes[1])->BatchList, &list);
    EXPECT_EQ(bindingOf(meshes[1])->BatchIndex, 0u);
    EXPECT_EQ(bindingOf(meshes[1])->SegmentIndex, 1u);
    EXPECT_EQ(bindingOf(meshes[2])->BatchIndex, 1u);
    EXPECT_EQ(meshes[3]->DriverBinding, nullptr);

    // The frame's state is back.
    EXPECT_FALSE(driver->getOption(EVDO_BATCHING));
    EXPECT_FALSE(driver->isCompiling());
    EXPECT_EQ(driver->getMaxBatchSegmentSize(), 256u);
    EXPECT_EQ(driver->getDynamicBatch()->getVertexCapacityBytes(), 0x20000u);
}

TEST_F(GLCompile, ProcessBuffersOfCompiledMeshesPointIntoTheStoredBatch)
{
    CBatchListCompileData data(&list, 0x10000, 0x1000);
    driver->beginCompile(&data);
    driver->setMaterial(plainMaterial());
    driver->drawMeshBuffer(meshes[0]);
    driver->drawMeshBuffer(meshes[1]);
    driver->endCompile();
    scene::CBatchBuffer* batch = list.Batches[0].Buffer;
    ASSERT_NE(batch, nullptr);

    S3DVertexComponentArrays arrays;
    EXPECT_EQ(driver->getProcessBuffer(0, 4, EVA_POSITION | EVA_NORMAL, EPBT_PERSISTENT, arrays,
                                       &meshes[1]->DriverBinding, false),
              5);
    // Vertex 0 of the mesh is vertex 4 of the batch.
    const u32 stride = batch->getVertexStride();
    EXPECT_EQ(arrays.Position.Data, batch->getBuffers().VertexBegin + 4 * stride);
    EXPECT_EQ(arrays.Position.Stride, static_cast<s32>(stride));
    // The batch keeps no normals for this material: none to point at.
    EXPECT_EQ(arrays.Normal.Data, nullptr);
    f32* p = static_cast<f32*>(arrays.Position.Data) + 3 * (stride / 4);
    p[0] = 42.0f;
    EXPECT_EQ(batch->getPosition(7).X, 42.0f);

    // The temporary kind is refused to a mesh that lives in a batch.
    EXPECT_EQ(driver->getProcessBuffer(0, 4, EVA_POSITION, EPBT_TEMPORARY, arrays, &meshes[1]->DriverBinding, true),
              16);
    // More vertices than the segment holds are refused.
    EXPECT_EQ(driver->getProcessBuffer(0, 5, EVA_POSITION, EPBT_PERSISTENT, arrays, &meshes[1]->DriverBinding, true),
              16);
}

TEST_F(GLCompile, TheCompilesStorageIsCappedAndTheFramesComesBack)
{
    CBatchListCompileData data(&list, 3000000, 0x1000);
    driver->beginCompile(&data);
    EXPECT_EQ(driver->getDynamicBatch()->getVertexCapacityBytes(), 2883540u);
    EXPECT_EQ(driver->getDynamicBatch()->getIndexCapacity(), 0x800u);
    EXPECT_EQ(driver->getMaxBatchSegmentSize(), 2883540u / 12);
    // Batching cannot be switched off while compiling.
    driver->setOption(EVDO_BATCHING, false);
    EXPECT_TRUE(driver->getOption(EVDO_BATCHING));
    driver->endCompile();
    EXPECT_EQ(driver->getDynamicBatch()->getVertexCapacityBytes(), 0x20000u);
    EXPECT_EQ(driver->getDynamicBatch()->getIndexCapacity(), 0x2000u);
    EXPECT_EQ(driver->getMaxBatchSegmentSize(), 256u);
}

TEST_F(GLCompile, FlushOfAnEmptyBatchStoresNothing)
{
    CBatchListCompileData data(&list, 0x10000, 0x1000);
    driver->beginCompile(&data);
    driver->flush();
    driver->endCompile();
    EXPECT_TRUE(list.Journal.empty());
    EXPECT_TRUE(rec.calls().empty() || rec.count("glDrawElements") == 0);
}

TEST_F(GLCompile, WithoutABatchListDrawsAreCollectedAndLetGo)
{
    CBatchListCompileData data(nullptr, 0x10000, 0x1000);
    driver->beginCompile(&data);
    driver->setMaterial(plainMaterial());
    driver->drawMeshBuffer(meshes[0]);
    driver->endCompile();
    EXPECT_EQ(rec.count("glDrawElements"), 0u);
    EXPECT_EQ(driver->getDynamicBatch()->getVertexCount(), 0u);
}

TEST_F(GLCompile, ACompileWithoutDataIsRefused)
{
    driver->beginCompile(nullptr);
    EXPECT_FALSE(driver->isCompiling());
    EXPECT_TRUE(log.contains("beginCompile", ELL_ERROR));
}

// ---- process buffers outside batches ----

class GLProcessBuffers : public GLCompile
{
};

TEST_F(GLProcessBuffers, TemporaryBuffersComeFromTheScratchHeap)
{
    const s32 free = getProcessBufferHeapAvailableMemory();
    S3DVertexComponentArrays arrays;
    IDriverBinding* slot = nullptr;
    EXPECT_EQ(driver->getProcessBuffer(3, 3, EVA_POSITION, EPBT_TEMPORARY, arrays, &slot, false), 8);
    EXPECT_EQ(driver->getProcessBuffer(3, 9, 0, EPBT_TEMPORARY, arrays, &slot, false), 8);
    EXPECT_EQ(driver->getProcessBuffer(3, 9, EVA_POSITION | EVA_NORMAL, EPBT_TEMPORARY, arrays, &slot, false), 4);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(arrays.Position.Stride, 24);
    EXPECT_EQ(static_cast<u8*>(arrays.Normal.Data) - static_cast<u8*>(arrays.Position.Data), 12);
    // Indexed by absolute vertex number: vertex 3 is the first record.
    u8* first = static_cast<u8*>(arrays.Position.Data) + 3 * 24;
    EXPECT_LT(getProcessBufferHeapAvailableMemory(), free);
    std::memset(first, 0, 6 * 24);
    driver->releaseProcessBuffer(EPBT_TEMPORARY, arrays.Position.Data, 3, 24);
    EXPECT_EQ(getProcessBufferHeapAvailableMemory(), free);
    // Too large for the heap: nothing.
    EXPECT_EQ(driver->getProcessBuffer(0, 100000, EVA_POSITION, EPBT_TEMPORARY, arrays, &slot, false), 8);
}

TEST_F(GLProcessBuffers, PersistentBuffersLiveInTheBinding)
{
    S3DVertexComponentArrays arrays;
    IDriverBinding*& slot = meshes[0]->DriverBinding;
    EXPECT_EQ(driver->getProcessBuffer(0, 4, EVA_POSITION, EPBT_PERSISTENT, arrays, &slot, false), 16);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->getDriverType(), EDT_OPENGL_COMMON);
    EXPECT_EQ(driver->getProcessBuffer(0, 4, EVA_POSITION, EPBT_PERSISTENT, arrays, &slot, true), 4);
    void* storage = arrays.Position.Data;
    EXPECT_EQ(arrays.Position.Stride, 12);
    // The same shape again: the same storage, without permission to allocate.
    S3DVertexComponentArrays again;
    EXPECT_EQ(driver->getProcessBuffer(0, 4, EVA_POSITION, EPBT_PERSISTENT, again, &slot, false), 4);
    EXPECT_EQ(again.Position.Data, storage);
    // Another shape: kept (9) without permission, replaced with it.
    EXPECT_EQ(driver->getProcessBuffer(0, 3, EVA_POSITION, EPBT_PERSISTENT, again, &slot, false), 9);
    EXPECT_EQ(driver->getProcessBuffer(2, 6, EVA_POSITION | EVA_COLOR, EPBT_PERSISTENT, again, &slot, true), 4);
    EXPECT_EQ(again.Position.Stride, 16);
    EXPECT_EQ(static_cast<u8*>(again.Color0.Data) - static_cast<u8*>(again.Position.Data), 12);
    std::memset(static_cast<u8*>(again.Position.Data) + 2 * 16, 0, 4 * 16);
    // A mesh with a private buffer gets no temporary one.
    EXPECT_EQ(driver->getProcessBuffer(0, 4, EVA_POSITION, EPBT_TEMPORARY, arrays, &slot, true), 16);
    // An empty request with permission keeps no storage.
    EXPECT_EQ(driver->getProcessBuffer(2, 2, EVA_POSITION, EPBT_PERSISTENT, again, &slot, true), 8);
    EXPECT_FALSE(CCommonGLDriver::SBinding::fromSlot(slot)->hasProcessBuffer());
    // A kind of buffer the driver does not know is refused: "ready" would
    // send the caller writing through stream pointers nobody set.
    for (u32 kind : {2u, 7u, 0xFFFFFFFFu})
    {
        S3DVertexComponentArrays untouched;
        EXPECT_EQ(driver->getProcessBuffer(0, 4, EVA_POSITION, static_cast<E_PROCESS_BUFFER_TYPE>(kind), untouched,
                                           &slot, true),
                  16)
            << kind;
        EXPECT_EQ(untouched.Position.Data, nullptr);
    }
}

TEST_F(GLProcessBuffers, ReleasingAPersistentBufferFreesItsStorage)
{
    S3DVertexComponentArrays arrays;
    IDriverBinding*& slot = meshes[0]->DriverBinding;
    EXPECT_EQ(driver->getProcessBuffer(1, 4, EVA_POSITION, EPBT_PERSISTENT, arrays, &slot, true), 4);
    driver->releaseProcessBuffer(EPBT_PERSISTENT, slot, 0, 0);
    EXPECT_FALSE(CCommonGLDriver::SBinding::fromSlot(slot)->hasProcessBuffer());
    EXPECT_EQ(driver->getProcessBuffer(1, 4, EVA_POSITION, EPBT_PERSISTENT, arrays, &slot, false), 16);
    // A binding with a buffer frees it when the mesh goes (the sanitizer
    // would report a leak otherwise).
    EXPECT_EQ(driver->getProcessBuffer(1, 4, EVA_POSITION, EPBT_PERSISTENT, arrays, &slot, true), 4);
}

// A binding some other driver made.
class ForeignBinding : public IDriverBinding
{
public:
    E_DRIVER_TYPE getDriverType() const override { return EDT_NULL; }
};

TEST_F(GLProcessBuffers, ABindingOfAnotherDriverIsLeftAlone)
{
    S3DVertexComponentArrays arrays;
    IDriverBinding*& slot = meshes[0]->DriverBinding;
    slot = new ForeignBinding;
    EXPECT_EQ(driver->getProcessBuffer(0, 4, EVA_POSITION, EPBT_PERSISTENT, arrays, &slot, true), 16);
    EXPECT_EQ(driver->getProcessBuffer(0, 4, EVA_POSITION, EPBT_TEMPORARY, arrays, &slot, true), 4);
    driver->releaseProcessBuffer(EPBT_TEMPORARY, arrays.Position.Data, 0, 12);
    EXPECT_EQ(slot->getDriverType(), EDT_NULL);
}

} // namespace
