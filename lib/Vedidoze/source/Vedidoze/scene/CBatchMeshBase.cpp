/*
 * Holds the batches of a batch mesh and manages what they share: reference-counted buffers and, if
 * the mesh retains indices, counted copies of the index data. Buffers come in through setBuffer,
 * which takes the index copy at that moment. The two-argument sort then moves transparent batches
 * behind the solid ones and reports where each came from. Boxes are worked out on demand:
 * getBoundingBox calls the derived mesh's updateBoundingBox when the dirty flag is set or, with
 * dynamic batches, when the timer has moved on.
 */
#include "scene/CBatchMeshBase.h"

#include "os/os.h"
#include "scene/CBatchBuffer.h"
#include "video/IMaterialRenderer.h"
#include "video/IVideoDriver.h"

#include <cstring>

namespace duz
{
namespace scene
{
namespace detail
{

namespace
{

const core::aabbox3d<f32> kBatchMeshUnitBox(-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f);

// Word 0 of the block is its use count, so copies of a batch can share one block. Null means that
// no indices are retained.
void retainIndexBlock(u16* block)
{
    if (block)
        ++block[0];
}

void releaseIndexBlock(u16* block)
{
    if (block && --block[0] == 0)
        delete[] block;
}

// Materials that the driver would collect into one batch: the same keys and
// fields, with the diffuse colour left out when it travels in the vertices.
// Texture matrices are not compared: they were applied while batching.
bool batchMaterialsMatch(const video::SMaterial& a, const video::SMaterial& b)
{
    // Unequal keys settle the matter quickly. Equal keys do not prove equality, so the fields are
    // still compared.
    if (a.getHashValue() != b.getHashValue())
        return false;
    if (a.getMaterialType() != b.getMaterialType() || a.getFlags() != b.getFlags() ||
        a.getZBufferFunc() != b.getZBufferFunc() || a.getAmbientColor() != b.getAmbientColor() ||
        a.getEmissiveColor() != b.getEmissiveColor() || a.getSpecularColor() != b.getSpecularColor() ||
        a.getShininess() != b.getShininess() || a.getThickness() != b.getThickness())
        return false;
    for (u32 i = 0; i < 4; ++i)
        if (a.getParam(i) != b.getParam(i))
            return false;
    // Both flag sets are known to be equal by now, so testing a's flag is enough.
    if (!(a.getFlags() & video::EMF_DIFFUSE_BATCHABLE) && a.getDiffuseColor() != b.getDiffuseColor())
        return false;
    for (u32 i = 0; i < video::MATERIAL_MAX_TEXTURES; ++i)
        if (a.getTexture(i) != b.getTexture(i))
            return false;
    return true;
}

} // namespace

// ---- SBatch ----

CBatchMeshBase::SBatch::SBatch()
    : Buffer(nullptr), RetainedIndices(nullptr), FirstSegment(0), EndSegment(0), StaticSegmentCount(0),
      StaticBox(kBatchMeshUnitBox)
{
}

CBatchMeshBase::SBatch::SBatch(u32 segment)
    : Buffer(nullptr), RetainedIndices(nullptr), FirstSegment(segment), EndSegment(segment), StaticSegmentCount(0),
      StaticBox(kBatchMeshUnitBox)
{
}

// The copy takes its own reference on the buffer and its own use of the index block, which the
// destructor gives back.
CBatchMeshBase::SBatch::SBatch(const SBatch& other)
    : Buffer(other.Buffer), RetainedIndices(other.RetainedIndices), FirstSegment(other.FirstSegment),
      EndSegment(other.EndSegment), StaticSegmentCount(other.StaticSegmentCount), StaticBox(kBatchMeshUnitBox)
{
    if (Buffer)
        Buffer->grab();
    retainIndexBlock(RetainedIndices);
}

CBatchMeshBase::SBatch& CBatchMeshBase::SBatch::operator=(const SBatch& other)
{
    if (this == &other)
        return *this;
    // Only the buffer is replaced here, because the index block is shared with other instead of
    // being copied anew, as setBuffer would do.
    setBufferInternal(other.Buffer);
    retainIndexBlock(other.RetainedIndices);
    releaseIndexBlock(RetainedIndices);
    RetainedIndices = other.RetainedIndices;
    FirstSegment = other.FirstSegment;
    EndSegment = other.EndSegment;
    StaticSegmentCount = other.StaticSegmentCount;
    return *this;
}

CBatchMeshBase::SBatch::~SBatch()
{
    setBuffer(nullptr, false);
}

// Calling this with the buffer already held is allowed and refreshes the retained indices.
// rearrangeBatchData does so after moving the data.
void CBatchMeshBase::SBatch::setBuffer(CBatchBuffer* buffer, bool retainIndices)
{
    setBufferInternal(buffer);
    releaseIndexBlock(RetainedIndices);
    RetainedIndices = nullptr;
    if (!retainIndices || !buffer)
        return;
    const u32 count = buffer->getIndexCount();
    // Two extra words come before the indices: 6 indices need 8 words, with the first index in
    // word 2. If the allocation fails, RetainedIndices stays null and getIndexBuffer falls back to
    // the buffer's own array.
    u16* block = DUZ_NEW u16[static_cast<std::size_t>(count) + 2];
    if (!block)
        return;
    block[0] = 1;
    block[1] = 0;
    if (count && buffer->getIndices())
        std::memcpy(block + 2, buffer->getIndices(), static_cast<std::size_t>(count) * 2);
    RetainedIndices = block;
}

void CBatchMeshBase::SBatch::setBufferInternal(CBatchBuffer* buffer)
{
    // Grabbing comes first so that a buffer held only by this batch survives being set again.
    if (buffer)
        buffer->grab();
    if (Buffer)
        Buffer->drop();
    Buffer = buffer;
}

// Trades ownership without touching any use count. StaticBox stays behind, so the boxes must be
// recomputed afterwards; the derived sort marks them dirty for this.
void CBatchMeshBase::SBatch::swapContents(SBatch& other)
{
    std::swap(Buffer, other.Buffer);
    std::swap(RetainedIndices, other.RetainedIndices);
    std::swap(FirstSegment, other.FirstSegment);
    std::swap(EndSegment, other.EndSegment);
    std::swap(StaticSegmentCount, other.StaticSegmentCount);
}

// ---- the mesh ----

CBatchMeshBase::CBatchMeshBase(bool retainIndices)
    : StaticBoundingBox(kBatchMeshUnitBox), BoundingBox(kBatchMeshUnitBox), DynamicBatchCount(0),
      BoundingBoxTick(0xFFFFFFFFu), RetainIndices(retainIndices), BoundingBoxDirty(true)
{
}

CBatchMeshBase::~CBatchMeshBase()
{
    clearBatches();
}

void CBatchMeshBase::clearBatches()
{
    for (u32 i = 0; i < Batches.size(); ++i)
        Batches[i].setBuffer(nullptr, false);
    Batches.clear();
}

IMeshBuffer* CBatchMeshBase::getMeshBuffer(u32 i) const
{
    return Batches[i].Buffer;
}

// Batches that have no buffer yet are passed over, and null means that no batch fits the material.
IMeshBuffer* CBatchMeshBase::getMeshBuffer(const video::SMaterial& material) const
{
    for (u32 i = 0; i < Batches.size(); ++i)
        if (Batches[i].Buffer && batchMaterialsMatch(Batches[i].Buffer->getMaterial(), material))
            return Batches[i].Buffer;
    return nullptr;
}

const core::aabbox3d<f32>& CBatchMeshBase::getBoundingBox() const
{
    // With dynamic batches the box is computed at most once per timer value, however often it is
    // asked for. Purely static meshes wait for the dirty flag.
    if (BoundingBoxDirty || (DynamicBatchCount != 0 && BoundingBoxTick != os::Timer::getTickCount()))
        const_cast<CBatchMeshBase*>(this)->updateBoundingBox();
    return BoundingBox;
}

// Storing the tick keeps a dynamic mesh from replacing the box at once. The dirty flag is left
// alone, so if it is set, the next getBoundingBox still recomputes.
void CBatchMeshBase::setBoundingBox(const core::aabbox3d<f32>& box)
{
    BoundingBox = box;
    BoundingBoxTick = os::Timer::getTickCount();
}

const u16* CBatchMeshBase::getIndexBuffer(u32 batch) const
{
    const SBatch& b = Batches[batch];
    // The retained copy comes first, as it does not depend on the buffer keeping its indices.
    if (b.RetainedIndices)
        return b.getRetainedIndices();
    return b.Buffer ? static_cast<const u16*>(b.Buffer->getIndices()) : nullptr;
}

const core::aabbox3d<f32>& CBatchMeshBase::getBatchBoundingBox(u32 batch) const
{
    // Called for its side effect: bringing the mesh box up to date also refreshes the box stored
    // in each batch buffer.
    getBoundingBox();
    const CBatchBuffer* buffer = Batches[batch].Buffer;
    return buffer ? buffer->getBoundingBox() : Batches[batch].StaticBox;
}

// A retained copy holds the indices as they are now, so the buffer should be filled before it is
// set.
void CBatchMeshBase::setBuffer(u32 batch, CBatchBuffer* buffer)
{
    Batches[batch].setBuffer(buffer, RetainIndices);
}

void CBatchMeshBase::quantizeComponents(bool normals16, bool positions16)
{
    for (u32 i = 0; i < Batches.size(); ++i)
    {
        SBatch& b = Batches[i];
        // StaticSegmentCount is filled in by the derived sort. Before that it is 0, and a batch
        // that has segments is skipped here.
        if (b.Buffer && b.StaticSegmentCount == b.EndSegment - b.FirstSegment)
            b.Buffer->quantizeComponents(normals16, positions16);
    }
}

// order must have room for one entry per batch. With batches 1 and 3 of 4 transparent, order ends
// as 0, 2, 3, 1 and the answer is 2, so the transparent batches do not keep their order among
// themselves.
u32 CBatchMeshBase::sort(const video::IVideoDriver* driver, u32* order)
{
    const u32 n = Batches.size();
    if (n == 0)
        return 0;
    for (u32 i = 0; i < n; ++i)
        order[i] = i;

    video::IVideoDriver* d = const_cast<video::IVideoDriver*>(driver);
    u32 k = 0;
    u32 end = n;
    while (k < end)
    {
        const CBatchBuffer* buffer = Batches[k].Buffer;
        // Without a driver or a buffer there is no renderer to ask, and the batch counts as solid.
        video::IMaterialRenderer* renderer =
            (d && buffer) ? d->getMaterialRenderer(buffer->getMaterial().getMaterialType()) : nullptr;
        if (renderer && renderer->isTransparent())
        {
            // k does not advance after the swap, because the batch brought in from the end has not
            // been tested yet.
            --end;
            Batches[k].swapContents(Batches[end]);
            const u32 t = order[k];
            order[k] = order[end];
            order[end] = t;
        }
        else
        {
            ++k;
        }
    }
    return end;
}

} // namespace detail
} // namespace scene
} // namespace duz
