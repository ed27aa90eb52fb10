// The batch mesh over a segment type. The bounded segment is the only one:
// its mesh stores the segments of every batch in one array (each batch owns
// a run of it), answers the batch list's segment queries, keeps the boxes up
// to date and, after a compile, sorts every batch's segments into the static
// ones first and the dynamic ones (rewritten every frame in place) last.
#pragma once

#include "scene/CBatchMeshBase.h"
#include "scene/SBoundedSegment.h"

namespace duz
{
namespace scene
{

template <class TSegment>
class CBatchMesh;

template <>
class CBatchMesh<SBoundedSegment> : public detail::CBatchMeshBase
{
public:
    explicit CBatchMesh(bool retainIndices) : CBatchMeshBase(retainIndices) {}
    ~CBatchMesh() override;

    void updateBoundingBox() override;
    //! Forgets every batch and segment; dynamic sources are let go and
    //! forget their place in this mesh.
    void clear() override;
    //! Solid batches first, then in each batch static segments first, with
    //! the buffer's data rearranged to match. Answers the solid batch count.
    u32 sort(const video::IVideoDriver* driver) override;
    using CBatchMeshBase::sort;

    u32 addBatch() override;
    u32 addSegment(u32 batch, u16 vertexStart, u16 vertexEnd, u32 indexStart, u32 indexEnd) override;
    u32 getSegmentCount(u32 batch) const override;
    void getSegmentVertexRange(u32 batch, u32 segment, u16& start, u16& end) const override;
    void getSegmentIndexRange(u32 batch, u32 segment, u32& start, u32& end) const override;
    void* getSegmentData(u32 batch, u32 segment) override;
    const void* getSegmentData(u32 batch, u32 segment) const override;
    void getSegmentBoundingBox(u32 batch, u32 segment, core::aabbox3d<f32>& box) override;
    //! A segment drawn from a dynamic mesh buffer becomes dynamic: it keeps
    //! that buffer (with a reference) and culls by its box.
    void setSegmentCompileInfo(u32 batch, u32 segment, const SCompileInfo& info) override;

    SBoundedSegment& getSegment(u32 batch, u32 segment) { return Segments[Batches[batch].FirstSegment + segment]; }
    const SBoundedSegment& getSegment(u32 batch, u32 segment) const
    {
        return Segments[Batches[batch].FirstSegment + segment];
    }

private:
    void releaseSources();
    //! Lays the batch's data out anew in its records' order.
    void rearrangeBatchData(u32 batch);

    core::array<SBoundedSegment> Segments;
};

} // namespace scene
} // namespace duz
