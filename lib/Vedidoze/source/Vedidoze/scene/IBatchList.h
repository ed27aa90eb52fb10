// The write side of a batch mesh: the list of batches and their segments
// that the video driver fills while a batching scene node compiles its
// subtree. Each draw the driver collects adds a segment (the vertex and index
// ranges it occupies in the batch); each time the driver would have drawn its
// dynamic batch, it hands the list an owning copy of it as the batch's
// geometry instead. Batches and segments are numbered from 0 in the order they
// are made.
#pragma once

#include "core/aabbox3d.h"
#include "core/duzTypes.h"
#include "scene/EHardwareBufferFlags.h"

namespace duz
{
namespace scene
{

class CBatchBuffer;
class IBatchList;
class IMeshBuffer;

//! What the driver reports about a compiled segment: the mesh buffer whose
//! draw produced it.
struct SCompileInfo
{
    const IMeshBuffer* MeshBuffer = nullptr;
};

//! Told of every segment whose source mesh buffer is known.
class IBatchCompileCallback
{
public:
    virtual ~IBatchCompileCallback() {}
    virtual void onSegmentCompiled(IBatchList* list, u32 batch, u32 segment, const SCompileInfo& info) = 0;
};

class IBatchList
{
public:
    virtual ~IBatchList() {}

    //! Appends an empty batch whose segments start at the current end of the
    //! segment records; returns its number.
    virtual u32 addBatch() = 0;
    //! Appends a segment (vertices vertexStart to vertexEnd - 1 and indices
    //! indexStart to indexEnd - 1 of the batch's buffer) to the batch, which
    //! is the last one added; returns its number within the batch.
    virtual u32 addSegment(u32 batch, u16 vertexStart, u16 vertexEnd, u32 indexStart, u32 indexEnd) = 0;
    virtual u32 getBatchCount() const = 0;
    //! Stores the batch's geometry, taking a reference of its own.
    virtual void setBuffer(u32 batch, CBatchBuffer* buffer) = 0;
    //! The batch's geometry (not grabbed), or null while it has none.
    virtual CBatchBuffer* getBuffer(u32 batch) = 0;
    virtual u32 getSegmentCount(u32 batch) const = 0;
    virtual void getSegmentVertexRange(u32 batch, u32 segment, u16& start, u16& end) const = 0;
    virtual void getSegmentIndexRange(u32 batch, u32 segment, u32& start, u32& end) const = 0;
    //! The segment's record, of the list's own segment type.
    virtual void* getSegmentData(u32 batch, u32 segment) = 0;
    virtual const void* getSegmentData(u32 batch, u32 segment) const = 0;
    //! The box of the segment's vertices.
    virtual void getSegmentBoundingBox(u32 batch, u32 segment, core::aabbox3d<f32>& box) = 0;

    //! Records the mesh buffer that produced a segment; here the installed
    //! compile callback hears of it.
    virtual void setSegmentCompileInfo(u32 batch, u32 segment, const SCompileInfo& info)
    {
        if (CompileCallback)
            CompileCallback->onSegmentCompiled(this, batch, segment, info);
    }

    //! Packs the vertices of every batch's buffer, in batch order.
    virtual void quantizeComponents(bool normals16, bool positions16);

    //! Installs or removes (null) the callback; it is not owned.
    void setCompileCallback(IBatchCompileCallback* callback) { CompileCallback = callback; }

    //! Moves the batches' vertices into hardware buffers: all of them when
    //! maxBytes is 0 or covers them all, otherwise in batch order those that
    //! still fit in what is left of maxBytes.
    void transferToHardwareBuffers(E_HARDWARE_MAPPING mapping, u32 maxBytes);

protected:
    IBatchCompileCallback* CompileCallback = nullptr;
};

} // namespace scene
} // namespace duz
