/*
 * Compiling and drawing share one table of 32-bit words, BatchTable, and one batch numbering.
 * compile has the driver record a subtree into the mesh, sorts the batches and lays out a record
 * and a segment list for each. For a frame, visible counts and lists must be in that table before
 * registerVisibleBatches queues render items. The scene manager hands each item's param back to
 * render, which passes the chosen batches to renderBatch, and that calls updateIndices when a
 * batch's index array has to be rebuilt. Until a compile has built the table, registration and
 * render return without effect.
 */
#include "scene/IBatchSceneNode.h"

#include "core/CProcessBufferHeap.h"
#include "io/IAttributes.h"
#include "os/os.h"
#include "scene/CBatchBuffer.h"
#include "scene/ISceneManager.h"
#include "video/CBatchListCompileData.h"
#include "video/EVideoDriverOptions.h"
#include "video/IVideoDriver.h"

namespace duz
{
namespace scene
{

IBatchSceneNode::IBatchSceneNode(s32 id, IBatchMesh* mesh, bool registerSolidBatchesOnce)
    : IMeshSceneNode(id), Mesh(mesh), BatchAutomaticCulling(EAC_FRUSTUM_BOX), SegmentAutomaticCulling(EAC_FRUSTUM_BOX),
      MaxIndexCount(0), SolidBatchCount(0), RegisterSolidBatchesOnce(registerSolidBatchesOnce), BatchTable(nullptr)
{
    // This reference is the one the destructor drops.
    if (Mesh)
        Mesh->grab();
}

IBatchSceneNode::~IBatchSceneNode()
{
    delete[] BatchTable;
    BatchTable = nullptr;
    if (Mesh)
        Mesh->drop();
}

// ---- attributes ----

void IBatchSceneNode::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    ISceneNode::serializeAttributes(out, options);
    // Written by value: the culling values are bits, not positions in the
    // list of names.
    const c8* culling = cullingTypeLiteral(SegmentAutomaticCulling);
    out->addEnum("SegmentAutomaticCulling", culling ? culling : "", CullingTypeNames, false);
    out->addBool("RegisterSolidBatchesOnce", RegisterSolidBatchesOnce, false);
    // Results of the compile, shown but never read back.
    out->addInt("Max index count", static_cast<s32>(MaxIndexCount), true);
    out->addInt("Solid batch count", static_cast<s32>(SolidBatchCount), true);
}

void IBatchSceneNode::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    ISceneNode::deserializeAttributes(in, options);
    const s32 culling = cullingTypeFromLiteral(in->getAttributeAsEnumeration("SegmentAutomaticCulling"));
    // A negative result means the name matched no culling type, and the current setting stays.
    if (culling >= 0)
        SegmentAutomaticCulling = static_cast<E_CULLING_TYPE>(culling);
    RegisterSolidBatchesOnce = in->getAttributeAsBool("RegisterSolidBatchesOnce");
}

// ---- boxes and materials ----

const core::aabbox3d<f32>& IBatchSceneNode::getBoundingBox() const
{
    // A static box outlives the call, so the returned reference stays valid for a node without a
    // mesh.
    static const core::aabbox3d<f32> empty(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    return Mesh ? Mesh->getBoundingBox() : empty;
}

const core::aabbox3d<f32> IBatchSceneNode::getTransformedBoundingBox() const
{
    return getBoundingBox();
}

video::SMaterial& IBatchSceneNode::getMaterial(u32 i)
{
    // An index past the last batch, or a batch without a buffer, falls back to the base class:
    // with 3 batches, i = 3 already does.
    CBatchBuffer* buffer = Mesh && i < Mesh->getBatchCount() ? Mesh->getBuffer(i) : nullptr;
    return buffer ? buffer->getMaterial() : ISceneNode::getMaterial(i);
}

u32 IBatchSceneNode::getMaterialCount() const
{
    return Mesh ? Mesh->getBatchCount() : 0;
}

// ---- compiling ----

void IBatchSceneNode::compile(ISceneNode* root, u32 vertexBytes, u32 indexBytes)
{
    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    // Leaving here, before the mesh is cleared, keeps the earlier batches and table usable.
    if (!driver)
        return;
    if (!root)
        root = SceneManager->getRootSceneNode();

    // The node must not draw itself into what it compiles.
    const bool wasVisible = isVisible();
    if (wasVisible)
        setVisible(false);

    // The new mesh arrives with one reference, which the node takes over; a grab here would leave
    // one too many after the destructor's drop.
    if (!Mesh)
        Mesh = allocateDefaultBatchMesh();
    if (Mesh)
        Mesh->clear();

    // The driver is given the address of this local, so recording has to end before the function
    // returns.
    video::CBatchListCompileData data(Mesh, vertexBytes, indexBytes);
    driver->beginCompile(&data);
    SceneManager->drawAll(root);
    driver->endCompile();

    // Sorting has to come before the table is built, because records are found by batch number.
    // From here on, batches 0 to SolidBatchCount - 1 count as the solid ones.
    SolidBatchCount = Mesh ? Mesh->sort(driver) : 0;
    if (Mesh)
        Mesh->updateBoundingBox();

    if (wasVisible)
        setVisible(true);

    delete[] BatchTable;
    BatchTable = nullptr;
    MaxIndexCount = 0;
    const u32 n = Mesh ? Mesh->getBatchCount() : 0;
    // Summed in 64 bits so that the limit below is tested on the true total. Three batches with 4,
    // 2 and 5 segments need 5 * 3 + 11 = 26 words.
    u64 words = static_cast<u64>(EBRW_COUNT) * n;
    for (u32 i = 0; i < n; ++i)
        words += Mesh->getSegmentCount(i);
    // At four bytes a word, the largest table allowed is 0xFFFFFFFC bytes, which still fits 32
    // bits. Beyond that the table stays null and the node draws nothing.
    if (words > 0x3FFFFFFFull)
        return;
    // At least one word is requested, so an empty mesh still gets a table and null keeps meaning
    // that there is none.
    BatchTable = DUZ_NEW u32[static_cast<std::size_t>(words ? words : 1)];
    if (!BatchTable)
        return;
    // Lists start behind the last record. In the example of 4, 2 and 5 segments the offsets are
    // 15, 19 and 21.
    u32 offset = EBRW_COUNT * n;
    for (u32 i = 0; i < n; ++i)
    {
        u32* record = getRecord(i);
        record[EBRW_VISIBLE_SEGMENT_COUNT] = 0;
        record[EBRW_DRAWN_SEGMENT_COUNT] = 0;
        record[EBRW_LIST_TICK] = 0;
        // Starts stale so that the first draw from retained indices builds the array.
        record[EBRW_INDICES_STALE] = 1;
        record[EBRW_LIST_OFFSET] = offset;
        offset += Mesh->getSegmentCount(i);
        // The largest batch sets the size of the scratch block in renderBatch, so any subset of
        // any batch's segments fits.
        if (const CBatchBuffer* buffer = Mesh->getBuffer(i))
            MaxIndexCount = core::max_(MaxIndexCount, buffer->getIndexCount());
    }
}

// ---- registration ----

void IBatchSceneNode::clearVisibleCounts()
{
    const u32 n = Mesh && BatchTable ? Mesh->getBatchCount() : 0;
    // The drawn counts stay, since registration compares the new visible counts with them.
    for (u32 i = 0; i < n; ++i)
        getRecord(i)[EBRW_VISIBLE_SEGMENT_COUNT] = 0;
}

void IBatchSceneNode::registerVisibleBatches()
{
    if (!Mesh || !BatchTable || !SceneManager)
        return;
    const u32 n = Mesh->getBatchCount();
    if (!RegisterSolidBatchesOnce)
    {
        registerBatches(0, n);
        return;
    }
    const u32 tick = os::Timer::getTickCount();
    bool any = false;
    for (u32 i = 0; i < SolidBatchCount && i < n; ++i)
    {
        u32* record = getRecord(i);
        if (record[EBRW_VISIBLE_SEGMENT_COUNT] == 0)
            continue;
        record[EBRW_LIST_TICK] = tick;
        // With 5 segments visible now and 3 at the last draw, the index array no longer matches
        // and is marked for rebuilding.
        if (record[EBRW_VISIBLE_SEGMENT_COUNT] != record[EBRW_DRAWN_SEGMENT_COUNT])
            record[EBRW_INDICES_STALE] = 1;
        any = true;
    }
    // One item with a null param stands for all solid batches, however many are visible; render
    // walks them itself.
    if (any)
        SceneManager->registerNodeForRendering(this, nullptr, nullptr, ESNRP_AUTOMATIC);
    registerBatches(SolidBatchCount, n);
}

void IBatchSceneNode::registerBatches(u32 first, u32 end)
{
    if (!Mesh || !BatchTable || !SceneManager)
        return;
    const u32 tick = os::Timer::getTickCount();
    for (u32 i = first; i < end; ++i)
    {
        u32* record = getRecord(i);
        if (record[EBRW_VISIBLE_SEGMENT_COUNT] == 0)
            continue;
        CBatchBuffer* buffer = Mesh->getBuffer(i);
        // The batch number travels plus one, because a null param is taken by the solid group:
        // batch 0 is sent as 1, batch 4 as 5.
        SceneManager->registerNodeForRendering(this, buffer ? &buffer->getMaterial() : nullptr,
                                               reinterpret_cast<void*>(static_cast<std::uintptr_t>(i) + 1),
                                               ESNRP_AUTOMATIC);
        if (record[EBRW_VISIBLE_SEGMENT_COUNT] != record[EBRW_DRAWN_SEGMENT_COUNT])
            record[EBRW_INDICES_STALE] = 1;
        record[EBRW_LIST_TICK] = tick;
    }
}

// ---- drawing ----

void IBatchSceneNode::render(void* param)
{
    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    if (!driver || !Mesh || !BatchTable)
        return;
    driver->setTransform(video::ETS_WORLD, AbsoluteTransformation);

    // The batches are batched already: copying them into the driver's
    // dynamic batch would only cost time.
    const bool batching = driver->getOption(video::EVDO_BATCHING);
    if (batching)
        driver->setOption(video::EVDO_BATCHING, false);

    const std::uintptr_t k = reinterpret_cast<std::uintptr_t>(param);
    const u32 n = Mesh->getBatchCount();
    if (k >= 1)
    {
        // Compared at pointer width before narrowing, so a large param cannot be cut down to a
        // valid batch number.
        if (k - 1 < n)
            renderBatch(driver, static_cast<u32>(k - 1));
    }
    else
    {
        for (u32 i = 0; i < SolidBatchCount && i < n; ++i)
            renderBatch(driver, i);
    }

    if (batching)
        driver->setOption(video::EVDO_BATCHING, true);
}

void IBatchSceneNode::renderBatch(video::IVideoDriver* driver, u32 batch)
{
    u32* record = getRecord(batch);
    const u32 visible = record[EBRW_VISIBLE_SEGMENT_COUNT];
    CBatchBuffer* buffer = visible ? Mesh->getBuffer(batch) : nullptr;
    if (buffer)
    {
        // Retained indices are a separate full copy, so the buffer's own array can be overwritten
        // and kept between frames. Only this path consults the stale flag; the scratch path
        // rebuilds at every partial draw.
        if (Mesh->hasRetainedIndices())
        {
            if (record[EBRW_INDICES_STALE])
                updateIndices(batch, buffer, Mesh->getIndexBuffer(batch));
            driver->setMaterial(buffer->getMaterial());
            driver->drawMeshBuffer(buffer);
        }
        else if (visible == Mesh->getSegmentCount(batch))
        {
            driver->setMaterial(buffer->getMaterial());
            driver->drawMeshBuffer(buffer);
        }
        else
        {
            // The visible segments' indices go into a scratch block lent to
            // the buffer for the draw. Without scratch memory the batch is
            // drawn whole: more than is visible, but nothing goes missing.
            void* scratch = MaxIndexCount ? allocProcessBuffer(static_cast<s32>(MaxIndexCount * 2)) : nullptr;
            if (scratch)
            {
                void* own = scratch;
                u32 bytes = 0;
                bool owned = false;
                // After the swap the buffer writes into scratch and own points to its complete
                // indices, so updateIndices reads one block while filling the other.
                buffer->swapIndexBuffer(own, bytes, owned);
                updateIndices(batch, buffer, static_cast<const u16*>(own));
                driver->setMaterial(buffer->getMaterial());
                driver->drawMeshBuffer(buffer);
                // The buffer must have its own array back before the scratch block is released, or
                // it would keep pointing into released memory.
                buffer->swapIndexBuffer(own, bytes, owned);
                releaseProcessBuffer(scratch);
            }
            else
            {
                driver->setMaterial(buffer->getMaterial());
                driver->drawMeshBuffer(buffer);
            }
        }
    }
    // Also stored when nothing was drawn: a batch that was hidden then differs in count when it
    // reappears, and gets rebuilt.
    record[EBRW_DRAWN_SEGMENT_COUNT] = visible;
}

void IBatchSceneNode::updateIndices(u32 batch, CBatchBuffer* buffer, const u16* indices)
{
    u32* record = getRecord(batch);
    CBatchBuffer::CBuffers& storage = buffer->getBuffers();
    // Empties the array but keeps its storage, so the appends below refill it from the start.
    storage.IndexEnd = storage.IndexBegin;
    if (indices && storage.IndexBegin)
    {
        const u32 capacity = buffer->getIndexCapacity();
        // Clamped because the count is passed on in 16 bits; 70000 would otherwise wrap to 4464.
        const u16 vertexCount = static_cast<u16>(core::min_(buffer->getVertexCount(), 0xFFFFu));
        const u32* list = BatchTable + record[EBRW_LIST_OFFSET];
        const u32 visible = record[EBRW_VISIBLE_SEGMENT_COUNT];
        for (u32 i = 0; i < visible; ++i)
        {
            u32 start = 0;
            u32 end = 0;
            Mesh->getSegmentIndexRange(batch, list[i], start, end);
            // Only whole triangles are copied: a range from 30 to 42 gives 4, or 12 indices.
            const u32 triangles = (end - start) / 3;
            // The array never grows past its storage.
            if (end < start || buffer->getIndexCount() + triangles * 3 > capacity)
                break;
            buffer->append(indices + start, vertexCount, triangles, EPT_TRIANGLES);
        }
    }
    record[EBRW_INDICES_STALE] = 0;
}

} // namespace scene
} // namespace duz
