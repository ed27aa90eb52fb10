#include "scene/IBatchList.h"

#include "core/CProcessBufferHeap.h"
#include "scene/CBatchBuffer.h"

namespace duz
{
namespace scene
{

void IBatchList::quantizeComponents(bool normals16, bool positions16)
{
    const u32 n = getBatchCount();
    for (u32 i = 0; i < n; ++i)
        if (CBatchBuffer* buffer = getBuffer(i))
            buffer->quantizeComponents(normals16, positions16);
}

namespace
{
// One row of the transfer's table: a batch's vertex bytes and its buffer.
struct SBatchTransferEntry
{
    u32 Bytes;
    CBatchBuffer* Buffer;
};
} // namespace

void IBatchList::transferToHardwareBuffers(E_HARDWARE_MAPPING mapping, u32 maxBytes)
{
    const u32 n = getBatchCount();
    u64 total = 0;
    for (u32 i = 0; i < n; ++i)
        if (const CBatchBuffer* buffer = getBuffer(i))
            total += buffer->getVertexUsedBytes();

    if (maxBytes == 0 || maxBytes >= total)
    {
        for (u32 i = 0; i < n; ++i)
            if (CBatchBuffer* buffer = getBuffer(i))
                buffer->transferToHardwareBuffer(mapping);
        return;
    }

    // The sizes are taken before anything moves: a transferred buffer no
    // longer knows its bytes as memory. Without scratch memory the sizes are
    // read as the walk goes, which comes to the same.
    const u64 tableBytes = static_cast<u64>(n) * sizeof(SBatchTransferEntry);
    SBatchTransferEntry* table =
        tableBytes < 0x7FFFFFFF ? static_cast<SBatchTransferEntry*>(allocProcessBuffer(static_cast<s32>(tableBytes)))
                                : nullptr;
    if (table)
    {
        for (u32 i = 0; i < n; ++i)
        {
            table[i].Buffer = getBuffer(i);
            table[i].Bytes = table[i].Buffer ? table[i].Buffer->getVertexUsedBytes() : 0;
        }
    }

    u64 sum = 0;
    for (u32 i = 0; i < n && sum < maxBytes; ++i)
    {
        CBatchBuffer* buffer = table ? table[i].Buffer : getBuffer(i);
        const u32 bytes = table ? table[i].Bytes : (buffer ? buffer->getVertexUsedBytes() : 0);
        if (!buffer || sum + bytes > maxBytes)
            continue;
        buffer->transferToHardwareBuffer(mapping);
        sum += bytes;
    }

    if (table)
        releaseProcessBuffer(table);
}

} // namespace scene
} // namespace duz
