/*
 * Lends vertex memory from the process buffer heap for temporary requests, on top of a null driver
 * of 480 by 320. getProcessBuffer hands out pointers shifted back by start records, and
 * releaseProcessBuffer undoes that shift to recover the block.
 */
#include "support/ScratchLendingDriver.h"

#include "core/CProcessBufferHeap.h"
#include "video/VertexProcessing.h"

namespace testsupport
{

ScratchLendingDriver::ScratchLendingDriver() : CNullDriver(nullptr, duz::core::dimension2d<duz::s32>(480, 320)) {}

duz::s32 ScratchLendingDriver::getProcessBuffer(duz::u32 start, duz::u32 end, duz::u32 components,
                                                duz::video::E_PROCESS_BUFFER_TYPE type,
                                                duz::video::S3DVertexComponentArrays& arrays,
                                                duz::video::IDriverBinding**, bool)
{
    if (type != duz::video::EPBT_TEMPORARY)
        return 16;
    if (end <= start || components == 0)
        return 8;
    const duz::u32 record = duz::video::detail::getStrides(components, arrays);
    // Multiplied in 64 bits so a huge range cannot wrap round and pass the size limit below, which
    // also keeps the narrowing to s32 lossless.
    const unsigned long long bytes = static_cast<unsigned long long>(end - start) * record;
    void* block = bytes < 0x1000000 ? duz::allocProcessBuffer(static_cast<duz::s32>(bytes)) : nullptr;
    if (!block)
        return 8;
    // Lets callers index by absolute vertex number: with start 10 and a 24-byte record the base is
    // block - 240, so vertex 10 falls on the block's first byte.
    duz::video::detail::assignPointers(static_cast<duz::u8*>(block) - static_cast<long long>(start) * record, record,
                                       components, arrays);
    return 4;
}

void ScratchLendingDriver::releaseProcessBuffer(duz::video::E_PROCESS_BUFFER_TYPE type, void* buffer,
                                                duz::u32 start, duz::u32 record)
{
    // Start and record must match those of the lending call, or the heap gets a wrong address.
    if (type == duz::video::EPBT_TEMPORARY && buffer)
        duz::releaseProcessBuffer(static_cast<duz::u8*>(buffer) + static_cast<long long>(start) * record);
}

} // namespace testsupport
