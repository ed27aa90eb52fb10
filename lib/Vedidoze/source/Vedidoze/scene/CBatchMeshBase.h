// The storage half of a batch mesh: the batches (a buffer each, with the
// retained copy of its indices when the mesh keeps them, the run of segments
// it owns and the box of its static segments), material lookup, lazy boxes
// and the partition of the batches into solid ones first. The segment
// records and what is done with them belong to the segment type's mesh.
#pragma once

#include "core/array.h"
#include "scene/IBatchMesh.h"

namespace duz
{
namespace scene
{
namespace detail
{

class CBatchMeshBase : public IBatchMesh
{
public:
    struct SBatch
    {
        SBatch();
        explicit SBatch(u32 segment);
        //! Shares the buffer and the index block; the static box starts over.
        SBatch(const SBatch& other);
        //! Shares the buffer and the index block; keeps this static box.
        SBatch& operator=(const SBatch& other);
        ~SBatch();

        //! Takes the new buffer (and, when asked, a copy of its indices as
        //! they are now), letting go of the old buffer and index block.
        void setBuffer(CBatchBuffer* buffer, bool retainIndices);
        //! Replaces the buffer only; the index block stays.
        void setBufferInternal(CBatchBuffer* buffer);
        //! The retained indices, or null.
        const u16* getRetainedIndices() const { return RetainedIndices ? RetainedIndices + 2 : nullptr; }
        //! Exchanges buffer, index block and counters (not the static box).
        void swapContents(SBatch& other);

        CBatchBuffer* Buffer;
        //! Null, or a shared block: a use count, a word 0, then the indices.
        u16* RetainedIndices;
        // Segment numbers are kept in 32 bits: a city easily holds more than
        // 65,535 draws.
        u32 FirstSegment;
        u32 EndSegment;
        u32 StaticSegmentCount;
        core::aabbox3d<f32> StaticBox;
    };

    explicit CBatchMeshBase(bool retainIndices);
    ~CBatchMeshBase() override;

    CBatchMeshBase(const CBatchMeshBase&) = delete;
    CBatchMeshBase& operator=(const CBatchMeshBase&) = delete;

    // ---- the mesh ----
    u32 getMeshBufferCount() const override { return Batches.size(); }
    IMeshBuffer* getMeshBuffer(u32 i) const override;
    //! The first batch whose material equals this one as the driver batches
    //! (the diffuse colour aside when it travels in the vertices).
    IMeshBuffer* getMeshBuffer(const video::SMaterial& material) const override;
    const core::aabbox3d<f32>& getBoundingBox() const override;
    //! Holds until the boxes are next recomputed (for dynamic batches, until
    //! the timer ticks).
    void setBoundingBox(const core::aabbox3d<f32>& box) override;
    void setMaterialFlag(video::E_MATERIAL_FLAG, bool) override {}

    // ---- the batch mesh ----
    bool hasRetainedIndices() const override { return RetainIndices; }
    const u16* getIndexBuffer(u32 batch) const override;
    const core::aabbox3d<f32>& getBatchBoundingBox(u32 batch) const override;
    using IBatchMesh::sort;

    // ---- the batch list ----
    u32 getBatchCount() const override { return Batches.size(); }
    void setBuffer(u32 batch, CBatchBuffer* buffer) override;
    CBatchBuffer* getBuffer(u32 batch) override { return Batches[batch].Buffer; }
    //! Only batches without dynamic segments: the others are rewritten in
    //! place every frame, in float.
    void quantizeComponents(bool normals16, bool positions16) override;

    //! Puts the solid batches first (a batch without a material renderer is
    //! solid) and answers their number; order[i] receives the old place of
    //! the batch now at i. An empty mesh leaves order alone.
    u32 sort(const video::IVideoDriver* driver, u32* order);

    const SBatch& getBatch(u32 i) const { return Batches[i]; }
    u32 getDynamicBatchCount() const { return DynamicBatchCount; }
    const core::aabbox3d<f32>& getStaticBoundingBox() const { return StaticBoundingBox; }

protected:
    //! Releases every batch and forgets them.
    void clearBatches();

    core::array<SBatch> Batches;
    core::aabbox3d<f32> StaticBoundingBox;
    mutable core::aabbox3d<f32> BoundingBox;
    u32 DynamicBatchCount;
    mutable u32 BoundingBoxTick;
    bool RetainIndices;
    mutable bool BoundingBoxDirty;
};

} // namespace detail
} // namespace scene
} // namespace duz
