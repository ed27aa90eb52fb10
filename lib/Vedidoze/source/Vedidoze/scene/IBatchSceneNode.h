// A mesh scene node that owns a batch mesh and draws it batch by batch. It
// compiles a scene subtree into the mesh by letting the video driver record
// what the subtree draws, and afterwards draws, each frame, only the segments
// that the concrete node (the culling nodes) listed visible: a batch's index
// array is rebuilt from the visible segments' index ranges when that set
// changed since the batch's last draw.
//
// The per-batch bookkeeping lives in one block of 32-bit words: a record of
// five words per batch, then one segment list per batch with room for all of
// its segments.
#pragma once

#include "scene/IBatchMesh.h"
#include "scene/IMeshSceneNode.h"

namespace duz
{
namespace video
{
class IVideoDriver;
}

namespace scene
{

class IBatchSceneNode : public IMeshSceneNode
{
public:
    //! Words of a batch record.
    enum E_BATCH_RECORD_WORD
    {
        EBRW_VISIBLE_SEGMENT_COUNT = 0,
        EBRW_DRAWN_SEGMENT_COUNT = 1,
        EBRW_LIST_TICK = 2,
        EBRW_INDICES_STALE = 3,
        EBRW_LIST_OFFSET = 4,
        EBRW_COUNT = 5
    };

    //! Takes a reference to mesh when there is one.
    IBatchSceneNode(s32 id, IBatchMesh* mesh, bool registerSolidBatchesOnce);
    ~IBatchSceneNode() override;

    IBatchSceneNode(const IBatchSceneNode&) = delete;
    IBatchSceneNode& operator=(const IBatchSceneNode&) = delete;

    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options = nullptr) override;

    //! Param 0 draws every solid batch; param k >= 1 draws batch k - 1.
    void render(void* param) override;
    //! The batched vertices are in world space already: both boxes are the
    //! mesh's.
    const core::aabbox3d<f32>& getBoundingBox() const override;
    const core::aabbox3d<f32> getTransformedBoundingBox() const override;
    video::SMaterial& getMaterial(u32 i) override;
    u32 getMaterialCount() const override;

    //! The batch mesh cannot be replaced, and its materials are its own.
    void setMesh(IMesh*) override {}
    IMesh* getMesh() override { return Mesh; }
    void setReadOnlyMaterials(bool) override {}
    bool isReadOnlyMaterials() const override { return true; }

    //! Compiles what root draws (the whole scene for null) into the batch
    //! mesh, with vertex and index blocks of the given sizes meanwhile.
    virtual void compile(ISceneNode* root, u32 vertexBytes, u32 indexBytes);
    //! Draws a batch's box and its listed segments' boxes.
    virtual void renderBatchBBoxes(video::IVideoDriver* driver, u32 batch) = 0;
    //! The mesh compile makes when the node has none, with one reference.
    virtual IBatchMesh* allocateDefaultBatchMesh() const = 0;

    IBatchMesh* getBatchMesh() const { return Mesh; }
    void setBatchAutomaticCulling(E_CULLING_TYPE type) { BatchAutomaticCulling = type; }
    E_CULLING_TYPE getBatchAutomaticCulling() const { return BatchAutomaticCulling; }
    void setSegmentAutomaticCulling(E_CULLING_TYPE type) { SegmentAutomaticCulling = type; }
    E_CULLING_TYPE getSegmentAutomaticCulling() const { return SegmentAutomaticCulling; }
    bool getRegisterSolidBatchesOnce() const { return RegisterSolidBatchesOnce; }
    u32 getMaxIndexCount() const { return MaxIndexCount; }
    u32 getSolidBatchCount() const { return SolidBatchCount; }

    //! The batch's record (five words), or null before the first compile.
    const u32* getBatchRecord(u32 batch) const { return BatchTable ? BatchTable + EBRW_COUNT * batch : nullptr; }
    //! The batch's list of visible segments.
    const u32* getBatchSegmentList(u32 batch) const
    {
        return BatchTable ? BatchTable + BatchTable[EBRW_COUNT * batch + EBRW_LIST_OFFSET] : nullptr;
    }

    //! Registers batches first to end - 1 that have visible segments, each
    //! as its own render item.
    void registerBatches(u32 first, u32 end);
    //! Draws one batch's visible segments.
    void renderBatch(video::IVideoDriver* driver, u32 batch);
    //! Rewrites the buffer's index array from indices: the listed segments'
    //! index ranges, in list order.
    void updateIndices(u32 batch, CBatchBuffer* buffer, const u16* indices);

protected:
    u32* getRecord(u32 batch) { return BatchTable + EBRW_COUNT * batch; }
    //! Clears every batch record's visible count.
    void clearVisibleCounts();
    //! Registers what the visible counts say: the solid batches at once (when
    //! asked) and every other batch on its own.
    void registerVisibleBatches();

    IBatchMesh* Mesh;
    E_CULLING_TYPE BatchAutomaticCulling;
    E_CULLING_TYPE SegmentAutomaticCulling;
    u32 MaxIndexCount;
    u32 SolidBatchCount;
    bool RegisterSolidBatchesOnce;
    u32* BatchTable;
};

} // namespace scene
} // namespace duz
