/*
 * Keeps the segment records of a batch mesh in one array, in which a batch owns the run from
 * FirstSegment up to, but not including, EndSegment. Batches and their segments are added first,
 * and setSegmentCompileInfo then ties a segment to its dynamic source buffer. After that, sort
 * reorders the batches and segments, moves the vertex and index data to match and passes on the
 * new places. The counts it leaves behind, StaticSegmentCount and DynamicBatchCount, tell
 * updateBoundingBox which boxes can be kept and which must be read again from the sources.
 */
#include "scene/CBatchMesh.h"

#include "os/os.h"
#include "scene/CBatchBuffer.h"
#include "scene/SBatchScratch.h"
#include "video/IBatchBinding.h"

#include <cstring>

namespace duz
{
namespace scene
{

namespace
{

// Tells a mesh buffer's driver binding where its vertices now live (or, with
// a null list, that they live in no batch any more).
void setBoundedSegmentPlace(IMeshBuffer* source, IBatchList* list, u32 batch, u32 segment)
{
    if (!source || !source->DriverBinding)
        return;
    video::IBatchBinding* binding = source->DriverBinding->asBatchBinding();
    if (binding)
        binding->setBatchPlace(list, batch, segment);
}

} // namespace

// The sources must be let go here, while the segment records still exist. The base destructor
// releases the batch buffers afterwards.
CBatchMesh<SBoundedSegment>::~CBatchMesh()
{
    releaseSources();
    Segments.clear();
}

// Gives back the reference that setSegmentCompileInfo took on each source. Source and Box are
// cleared together because Box points into the source, so a second call finds nothing left to
// drop.
void CBatchMesh<SBoundedSegment>::releaseSources()
{
    for (u32 i = 0; i < Segments.size(); ++i)
    {
        SBoundedSegment& s = Segments[i];
        if (!s.Source)
            continue;
        // Only a place in this mesh is forgotten: the buffer may since have
        // been compiled into another one.
        if (s.Source->DriverBinding)
        {
            video::IBatchBinding* binding = s.Source->DriverBinding->asBatchBinding();
            if (binding && binding->BatchList == static_cast<IBatchList*>(this))
                binding->setBatchPlace(nullptr, 0, 0);
        }
        s.Source->drop();
        s.Source = nullptr;
        s.Box = nullptr;
    }
}

// The sources are released before the records that name them are emptied. With DynamicBatchCount
// at 0, updateBoundingBox stops after its static part until the next sort counts again.
void CBatchMesh<SBoundedSegment>::clear()
{
    releaseSources();
    clearBatches();
    Segments.clear();
    DynamicBatchCount = 0;
    BoundingBoxDirty = true;
}

// The new batch starts as an empty run at the present end of Segments. With 5 segments stored, its
// FirstSegment and EndSegment are both 5.
u32 CBatchMesh<SBoundedSegment>::addBatch()
{
    Batches.push_back(SBatch(Segments.size()));
    return Batches.size() - 1;
}

// The record goes to the end of the shared array while only this batch's EndSegment grows, so
// batch must be the one added last. If batch 0 owns 0 to 3 and batch 1 starts at 3, adding to
// batch 0 now would stretch its run over a record of batch 1. The answer counts from the batch's
// own first segment.
u32 CBatchMesh<SBoundedSegment>::addSegment(u32 batch, u16 vertexStart, u16 vertexEnd, u32 indexStart,
                                            u32 indexEnd)
{
    SBoundedSegment s;
    s.VertexStart = vertexStart;
    s.VertexEnd = vertexEnd;
    s.IndexStart = indexStart;
    s.IndexEnd = indexEnd;
    const u32 before = Segments.size();
    Segments.push_back(s);
    if (Segments.size() == before)
        return 0; // out of memory: nothing was added
    SBatch& b = Batches[batch];
    ++b.EndSegment;
    return b.EndSegment - b.FirstSegment - 1;
}

u32 CBatchMesh<SBoundedSegment>::getSegmentCount(u32 batch) const
{
    return Batches[batch].EndSegment - Batches[batch].FirstSegment;
}

// The range is half open: start 4 and end 10 mean the six vertices 4 to 9. The index range below
// works the same way.
void CBatchMesh<SBoundedSegment>::getSegmentVertexRange(u32 batch, u32 segment, u16& start, u16& end) const
{
    const SBoundedSegment& s = getSegment(batch, segment);
    start = s.VertexStart;
    end = s.VertexEnd;
}

void CBatchMesh<SBoundedSegment>::getSegmentIndexRange(u32 batch, u32 segment, u32& start, u32& end) const
{
    const SBoundedSegment& s = getSegment(batch, segment);
    start = s.IndexStart;
    end = s.IndexEnd;
}

// The pointer leads into the Segments array, so it is good only for a short time: sort may put
// another segment's record at that place, and clear ends the record.
void* CBatchMesh<SBoundedSegment>::getSegmentData(u32 batch, u32 segment)
{
    return &getSegment(batch, segment);
}

const void* CBatchMesh<SBoundedSegment>::getSegmentData(u32 batch, u32 segment) const
{
    return &getSegment(batch, segment);
}

// Measures the segment's vertices in the batch buffer. Without a buffer, box keeps what the caller
// put in it, so callers should pass in a usable value.
void CBatchMesh<SBoundedSegment>::getSegmentBoundingBox(u32 batch, u32 segment, core::aabbox3d<f32>& box)
{
    const SBoundedSegment& s = getSegment(batch, segment);
    if (const CBatchBuffer* buffer = Batches[batch].Buffer)
        buffer->getBoundingBox(s.VertexStart, s.VertexEnd, box);
}

void CBatchMesh<SBoundedSegment>::setSegmentCompileInfo(u32 batch, u32 segment, const SCompileInfo& info)
{
    IBatchList::setSegmentCompileInfo(batch, segment, info);
    if (!info.MeshBuffer || !info.MeshBuffer->IsDynamic)
        return;
    SBoundedSegment& s = getSegment(batch, segment);
    IMeshBuffer* source = const_cast<IMeshBuffer*>(info.MeshBuffer);
    // The new source is grabbed before the old one is dropped, so setting the same buffer again
    // cannot free it in between.
    source->grab();
    if (s.Source)
        s.Source->drop();
    s.Source = source;
    // Points at the source's own box instead of copying it. The pointer relies on the reference
    // held in Source.
    s.Box = &source->getBoundingBox();
}

// ---- sorting ----

void CBatchMesh<SBoundedSegment>::rearrangeBatchData(u32 batch)
{
    // Packs the segments' data in the order of their records, so that the static segments lie
    // together ahead of the dynamic ones. All checks and allocations come before the first write,
    // so an early return leaves data and records as they were.
    SBatch& b = Batches[batch];
    CBatchBuffer* buffer = b.Buffer;
    if (!buffer)
        return;
    CBatchBuffer::CBuffers& storage = buffer->getBuffers();
    // Vertices that went to a hardware buffer cannot be moved.
    if (!storage.VertexBegin || !storage.IndexBegin)
        return;
    const u32 stride = buffer->getVertexStride();
    const u32 vertexCount = buffer->getVertexCount();
    const u32 indexCount = buffer->getIndexCount();

    u32 firstVertex = 0xFFFFFFFFu;
    u32 firstIndex = 0xFFFFFFFFu;
    u64 vertexTotal = 0;
    u64 indexTotal = 0;
    for (u32 i = b.FirstSegment; i < b.EndSegment; ++i)
    {
        const SBoundedSegment& s = Segments[i];
        // Ranges the buffer does not hold leave the batch as it is.
        if (s.VertexEnd < s.VertexStart || s.VertexEnd > vertexCount || s.IndexEnd < s.IndexStart ||
            s.IndexEnd > indexCount)
            return;
        // The packed data starts where the lowest segment started. Whatever lies before that in
        // the buffer is not touched.
        firstVertex = core::min_(firstVertex, static_cast<u32>(s.VertexStart));
        firstIndex = core::min_(firstIndex, s.IndexStart);
        vertexTotal += s.VertexEnd - s.VertexStart;
        indexTotal += s.IndexEnd - s.IndexStart;
    }
    // For example, two segments that both cover vertices 0 to 4 of a 6-vertex buffer add up to 8,
    // and copying them back would run past the end.
    if (firstVertex + vertexTotal > vertexCount || firstIndex + indexTotal > indexCount)
        return; // overlapping segments: nothing sensible to move

    // The new layout is written into scratch memory and copied back whole, so
    // that no segment's data is overwritten before it has been moved.
    SBatchScratch vertices(vertexTotal * stride);
    SBatchScratch indices(indexTotal * 2);
    if ((vertexTotal && !vertices.Data) || (indexTotal && !indices.Data))
        return;

    u8* vertexOut = vertices.as<u8>();
    u16* indexOut = indices.as<u16>();
    u32 nextVertex = firstVertex;
    u32 nextIndex = firstIndex;
    for (u32 i = b.FirstSegment; i < b.EndSegment; ++i)
    {
        SBoundedSegment& s = Segments[i];
        const u32 vertices_ = s.VertexEnd - s.VertexStart;
        const u32 indices_ = s.IndexEnd - s.IndexStart;
        std::memcpy(vertexOut + static_cast<u64>(nextVertex - firstVertex) * stride,
                    storage.VertexBegin + static_cast<u64>(s.VertexStart) * stride,
                    static_cast<std::size_t>(vertices_) * stride);
        const u16* from = storage.IndexBegin + s.IndexStart;
        u16* to = indexOut + (nextIndex - firstIndex);
        // Indices count from the start of the buffer, so they must follow their vertices. If a
        // segment moves from vertex 10 to vertex 0, its index 12 becomes 12 - 10 + 0 = 2.
        for (u32 k = 0; k < indices_; ++k)
            to[k] = static_cast<u16>(from[k] - s.VertexStart + nextVertex);
        // The record is changed only after both copies, because they read its old start values.
        s.VertexStart = static_cast<u16>(nextVertex);
        s.VertexEnd = static_cast<u16>(nextVertex + vertices_);
        s.IndexStart = nextIndex;
        s.IndexEnd = nextIndex + indices_;
        nextVertex += vertices_;
        nextIndex += indices_;
    }
    if (vertexTotal)
        std::memcpy(storage.VertexBegin + static_cast<u64>(firstVertex) * stride, vertexOut,
                    static_cast<std::size_t>(vertexTotal * stride));
    if (indexTotal)
        std::memcpy(storage.IndexBegin + firstIndex, indexOut, static_cast<std::size_t>(indexTotal * 2));
    // Only the vertices are marked, as the buffer reports a constant change number for its
    // indices.
    buffer->setDirty(EBT_VERTEX);

    // A retained copy of the indices must follow the move.
    if (b.RetainedIndices)
        b.setBuffer(buffer, true);
}

u32 CBatchMesh<SBoundedSegment>::sort(const video::IVideoDriver* driver)
{
    DynamicBatchCount = 0;
    BoundingBoxDirty = true;

    const u32 n = Batches.size();
    SBatchScratch batchOrder(static_cast<u64>(n) * sizeof(u32));
    if (n && !batchOrder.Data)
        return n;
    u32* order = batchOrder.as<u32>();
    // Batches are put in place before their segments are looked at. From here on p is a batch's
    // new place and order[p] its old one. The segment runs do not move in the array, since each
    // batch carries its run's numbers along.
    const u32 solid = CBatchMeshBase::sort(driver, order);

    for (u32 p = 0; p < n; ++p)
    {
        SBatch& b = Batches[p];
        b.StaticSegmentCount = 0;
        const u32 count = b.EndSegment - b.FirstSegment;
        SBatchScratch segmentOrder(static_cast<u64>(count) * sizeof(u32));
        if (count && !segmentOrder.Data)
            continue;
        u32* segOrder = segmentOrder.as<u32>();
        for (u32 j = 0; j < count; ++j)
            segOrder[j] = j;

        // Partitions the run in place: a dynamic segment is swapped with the last unchecked one,
        // and j stays put because the record swapped in has not been checked yet. With only
        // segment 1 of 4 dynamic, segOrder ends as 0, 3, 2, 1 and last as 3. The order among the
        // segments is not kept.
        u32 j = 0;
        u32 last = count;
        while (j < last)
        {
            SBoundedSegment& s = Segments[b.FirstSegment + j];
            if (s.Source)
            {
                --last;
                std::swap(s, Segments[b.FirstSegment + last]);
                std::swap(segOrder[j], segOrder[last]);
            }
            else
            {
                ++j;
            }
        }
        // From this place to the end of the run every record has a Source, and updateBoundingBox
        // depends on that when it reads the source's box.
        b.StaticSegmentCount = last;
        const bool dynamic = last < count;

        if (dynamic)
        {
            ++DynamicBatchCount;
            rearrangeBatchData(p);
        }

        if (order[p] != p || dynamic)
        {
            for (u32 s = 0; s < count; ++s)
            {
                SBoundedSegment& seg = Segments[b.FirstSegment + s];
                // A dynamic source remembers its batch and segment number through its driver
                // binding, and either may just have changed.
                if (seg.Source)
                    setBoundedSegmentPlace(seg.Source, this, p, s);
                if (segOrder[s] != s)
                    sortCallback(order[p], segOrder[s], p, s);
            }
        }
    }
    return solid;
}

// ---- boxes ----

void CBatchMesh<SBoundedSegment>::updateBoundingBox()
{
    const u32 n = Batches.size();
    const u32 tick = os::Timer::getTickCount();
    if (BoundingBoxDirty)
    {
        for (u32 i = 0; i < n; ++i)
        {
            SBatch& b = Batches[i];
            core::aabbox3d<f32> box(-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f);
            for (u32 s = 0; s < b.StaticSegmentCount; ++s)
            {
                // Starts from the box gathered so far, because the call leaves it unchanged when
                // the vertices are only in a hardware buffer. Such a segment then adds nothing.
                core::aabbox3d<f32> segmentBox(box);
                getSegmentBoundingBox(i, s, segmentBox);
                if (s == 0)
                    box = segmentBox;
                else
                    box.addInternalBox(segmentBox);
            }
            b.StaticBox = box;
            if (b.Buffer)
                b.Buffer->setBoundingBox(box);
            if (i == 0)
                StaticBoundingBox = box;
            else
                StaticBoundingBox.addInternalBox(box);
        }
        BoundingBox = StaticBoundingBox;
        BoundingBoxTick = tick;
        BoundingBoxDirty = false;
    }

    // Without dynamic batches the static result stands until the boxes are marked dirty again.
    if (DynamicBatchCount == 0)
        return;
    // When every batch is dynamic, the mesh box starts from the first batch's fresh box. Otherwise
    // it starts from the static box, which already covers the batches skipped below. Starting over
    // on each call lets the box shrink again when a source does.
    bool first = DynamicBatchCount == n ? true : false;
    if (!first)
        BoundingBox = StaticBoundingBox;
    for (u32 i = 0; i < n; ++i)
    {
        SBatch& b = Batches[i];
        const u32 count = b.EndSegment - b.FirstSegment;
        if (b.StaticSegmentCount == count)
            continue;
        core::aabbox3d<f32> box(b.StaticBox);
        for (u32 s = b.StaticSegmentCount; s < count; ++s)
        {
            const SBoundedSegment& seg = Segments[b.FirstSegment + s];
            const core::aabbox3d<f32>& source = seg.Source->getBoundingBox();
            // s is 0 here only when the batch has no static segments. StaticBox is then just the
            // unit box placeholder, so it is replaced instead of extended.
            if (s == 0)
                box = source;
            else
                box.addInternalBox(source);
        }
        // getBatchBoundingBox answers the buffer's box, so the joined box has to be stored there
        // too.
        if (b.Buffer)
            b.Buffer->setBoundingBox(box);
        if (first)
        {
            BoundingBox = box;
            first = false;
        }
        else
        {
            BoundingBox.addInternalBox(box);
        }
    }
    BoundingBoxTick = tick;
}

} // namespace scene
} // namespace duz
