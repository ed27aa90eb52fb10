/*
 * Stands in for a real batch list by storing what it is given in plain vectors and writing each
 * change to a journal. Indices are positions in those vectors, so a batch comes first, then its
 * segments and buffer. Queries are not journaled and answer null, zero or nothing when an index is
 * out of range. A stored buffer is held by one reference, taken in setBuffer and given back when
 * it is replaced or the recorder goes.
 */
#include "support/BatchListRecorder.h"

#include <gtest/gtest.h>

namespace testsupport
{

using namespace duz;

BatchListRecorder::~BatchListRecorder()
{
    for (Batch& b : Batches)
        if (b.Buffer)
            b.Buffer->drop();
}

u32 BatchListRecorder::addBatch()
{
    Batches.emplace_back();
    const u32 n = static_cast<u32>(Batches.size() - 1);
    Journal.push_back("addBatch -> " + std::to_string(n));
    return n;
}

u32 BatchListRecorder::addSegment(u32 batch, u16 vertexStart, u16 vertexEnd, u32 indexStart, u32 indexEnd)
{
    // The driver only ever adds to the last batch it made.
    EXPECT_EQ(batch + 1, Batches.size());
    // EXPECT_EQ marks the test failed but lets it run on, so the range is checked again before
    // indexing.
    if (batch >= Batches.size())
        return 0;
    Segment s;
    s.VertexStart = vertexStart;
    s.VertexEnd = vertexEnd;
    s.IndexStart = indexStart;
    s.IndexEnd = indexEnd;
    Batches[batch].Segments.push_back(s);
    const u32 n = static_cast<u32>(Batches[batch].Segments.size() - 1);
    Journal.push_back("addSegment " + std::to_string(batch) + " " + std::to_string(vertexStart) + " " +
                      std::to_string(vertexEnd) + " " + std::to_string(indexStart) + " " + std::to_string(indexEnd) +
                      " -> " + std::to_string(n));
    return n;
}

void BatchListRecorder::setBuffer(u32 batch, scene::CBatchBuffer* buffer)
{
    // Journaled ahead of the range check, so a call with a wrong batch still leaves its line.
    Journal.push_back("setBuffer " + std::to_string(batch));
    if (batch >= Batches.size())
        return;
    // The new buffer is grabbed before the old one is dropped: storing the same buffer again must
    // not let its count reach zero in between.
    if (buffer)
        buffer->grab();
    if (Batches[batch].Buffer)
        Batches[batch].Buffer->drop();
    Batches[batch].Buffer = buffer;
}

scene::CBatchBuffer* BatchListRecorder::getBuffer(u32 batch)
{
    return batch < Batches.size() ? Batches[batch].Buffer : nullptr;
}

u32 BatchListRecorder::getSegmentCount(u32 batch) const
{
    return batch < Batches.size() ? static_cast<u32>(Batches[batch].Segments.size()) : 0;
}

void BatchListRecorder::getSegmentVertexRange(u32 batch, u32 segment, u16& start, u16& end) const
{
    // Out of range, start and end keep the caller's values.
    if (batch >= Batches.size() || segment >= Batches[batch].Segments.size())
        return;
    start = Batches[batch].Segments[segment].VertexStart;
    end = Batches[batch].Segments[segment].VertexEnd;
}

void BatchListRecorder::getSegmentIndexRange(u32 batch, u32 segment, u32& start, u32& end) const
{
    if (batch >= Batches.size() || segment >= Batches[batch].Segments.size())
        return;
    start = Batches[batch].Segments[segment].IndexStart;
    end = Batches[batch].Segments[segment].IndexEnd;
}

void* BatchListRecorder::getSegmentData(u32 batch, u32 segment)
{
    if (batch >= Batches.size() || segment >= Batches[batch].Segments.size())
        return nullptr;
    // Points into the segment vector, so it holds only until another segment is added to this
    // batch or the batches go.
    return &Batches[batch].Segments[segment];
}

const void* BatchListRecorder::getSegmentData(u32 batch, u32 segment) const
{
    if (batch >= Batches.size() || segment >= Batches[batch].Segments.size())
        return nullptr;
    return &Batches[batch].Segments[segment];
}

void BatchListRecorder::getSegmentBoundingBox(u32 batch, u32 segment, core::aabbox3d<f32>& box)
{
    // Without a stored buffer there are no vertices to measure, and the box stays as the caller
    // set it.
    if (batch >= Batches.size() || segment >= Batches[batch].Segments.size() || !Batches[batch].Buffer)
        return;
    const Segment& s = Batches[batch].Segments[segment];
    Batches[batch].Buffer->getBoundingBox(s.VertexStart, s.VertexEnd, box);
}

void BatchListRecorder::setSegmentCompileInfo(u32 batch, u32 segment, const scene::SCompileInfo& info)
{
    Journal.push_back("info " + std::to_string(batch) + " " + std::to_string(segment));
    // Only the pointer is kept, with no reference taken, so Source is good for comparing but does
    // not keep the mesh buffer alive.
    if (batch < Batches.size() && segment < Batches[batch].Segments.size())
        Batches[batch].Segments[segment].Source = info.MeshBuffer;
    IBatchList::setSegmentCompileInfo(batch, segment, info);
}

} // namespace testsupport
