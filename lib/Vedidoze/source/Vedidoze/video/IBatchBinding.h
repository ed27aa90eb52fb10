// A driver binding that can tell where a mesh buffer's vertices live inside a
// compiled batch: the batch list, the batch and the segment that the buffer's
// draw became while the scene was compiled. The driver fills the three fields
// while compiling; the batch mesh's sort writes a segment's new place into
// them. A buffer that lives in no batch has a null list.
#pragma once

#include "core/duzTypes.h"
#include "video/IDriverBinding.h"

namespace duz
{
namespace scene
{
class IBatchList;
}

namespace video
{

class IBatchBinding : public IDriverBinding
{
public:
    IBatchBinding* asBatchBinding() override { return this; }

    //! Where the mesh buffer's vertices now live.
    void setBatchPlace(scene::IBatchList* list, u32 batch, u32 segment)
    {
        BatchList = list;
        BatchIndex = batch;
        SegmentIndex = segment;
    }
    bool isInBatch() const { return BatchList != nullptr; }

    //! Not referenced; null when the buffer lives in no compiled batch.
    scene::IBatchList* BatchList = nullptr;
    u32 BatchIndex = 0;
    u32 SegmentIndex = 0;
};

} // namespace video
} // namespace duz
