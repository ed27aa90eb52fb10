// A batch mesh: the compiled form of a piece of static scene. It is a mesh
// whose buffers are the batches (one batch buffer per material run) and the
// batch list the driver fills while compiling. Batches may keep their own
// copy of their indices (so that the buffer's index array can be rebuilt for
// the visible segments), keep per-batch boxes, and are sorted solid first
// once the compile is over.
#pragma once

#include "scene/IBatchList.h"
#include "scene/IMesh.h"

namespace duz
{
namespace video
{
class IVideoDriver;
}

namespace scene
{

class IBatchMesh;

//! Told when the sort after a compile moves a segment to another place.
class IBatchSortCallback
{
public:
    virtual ~IBatchSortCallback() {}
    virtual void onSegmentMoved(IBatchMesh* mesh, u32 oldBatch, u32 oldSegment, u32 newBatch, u32 newSegment) = 0;
};

class IBatchMesh : public IMesh, public IBatchList
{
public:
    //! Whether every batch keeps its own copy of its indices.
    virtual bool hasRetainedIndices() const = 0;
    //! The batch's retained indices, or its buffer's own index array.
    virtual const u16* getIndexBuffer(u32 batch) const = 0;
    //! Recomputes the boxes of the batches and of the mesh.
    virtual void updateBoundingBox() = 0;
    //! The batch buffer's box, brought up to date first.
    virtual const core::aabbox3d<f32>& getBatchBoundingBox(u32 batch) const = 0;
    //! Forgets every batch and segment.
    virtual void clear() = 0;
    //! Puts the solid batches first and answers their number.
    virtual u32 sort(const video::IVideoDriver* driver) = 0;

    //! Installs or removes (null) the callback; it is not owned.
    void setSortCallback(IBatchSortCallback* callback) { SortCallback = callback; }
    void sortCallback(u32 oldBatch, u32 oldSegment, u32 newBatch, u32 newSegment)
    {
        if (SortCallback)
            SortCallback->onSegmentMoved(this, oldBatch, oldSegment, newBatch, newSegment);
    }

protected:
    IBatchSortCallback* SortCallback = nullptr;
};

} // namespace scene
} // namespace duz
