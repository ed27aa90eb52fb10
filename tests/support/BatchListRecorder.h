// A batch list for tests of compiling: it keeps the batches, segments and
// stored buffers the driver hands it, and journals every call in order
// ("addBatch -> 0", "addSegment 0 0 3 0 3 -> 0", "setBuffer 0", "info 0 0").
#pragma once

#include "scene/CBatchBuffer.h"
#include "scene/IBatchList.h"

#include <string>
#include <vector>

namespace testsupport
{

class BatchListRecorder : public duz::scene::IBatchList
{
public:
    struct Segment
    {
        duz::u16 VertexStart = 0;
        duz::u16 VertexEnd = 0;
        duz::u32 IndexStart = 0;
        duz::u32 IndexEnd = 0;
        const duz::scene::IMeshBuffer* Source = nullptr;
    };

    struct Batch
    {
        duz::scene::CBatchBuffer* Buffer = nullptr;
        std::vector<Segment> Segments;
    };

    BatchListRecorder() = default;
    BatchListRecorder(const BatchListRecorder&) = delete;
    BatchListRecorder& operator=(const BatchListRecorder&) = delete;
    //! Drops the stored buffers.
    ~BatchListRecorder() override;

    duz::u32 addBatch() override;
    duz::u32 addSegment(duz::u32 batch, duz::u16 vertexStart, duz::u16 vertexEnd, duz::u32 indexStart,
                        duz::u32 indexEnd) override;
    duz::u32 getBatchCount() const override { return static_cast<duz::u32>(Batches.size()); }
    void setBuffer(duz::u32 batch, duz::scene::CBatchBuffer* buffer) override;
    duz::scene::CBatchBuffer* getBuffer(duz::u32 batch) override;
    duz::u32 getSegmentCount(duz::u32 batch) const override;
    void getSegmentVertexRange(duz::u32 batch, duz::u32 segment, duz::u16& start, duz::u16& end) const override;
    void getSegmentIndexRange(duz::u32 batch, duz::u32 segment, duz::u32& start, duz::u32& end) const override;
    //! The recorder's own Segment record.
    void* getSegmentData(duz::u32 batch, duz::u32 segment) override;
    const void* getSegmentData(duz::u32 batch, duz::u32 segment) const override;
    //! The box of the segment's vertices in the stored buffer.
    void getSegmentBoundingBox(duz::u32 batch, duz::u32 segment, duz::core::aabbox3d<duz::f32>& box) override;
    void setSegmentCompileInfo(duz::u32 batch, duz::u32 segment, const duz::scene::SCompileInfo& info) override;

    std::vector<Batch> Batches;
    std::vector<std::string> Journal;
};

} // namespace testsupport
