// A block of scratch memory for the batch code's short-lived work arrays:
// taken from the driver's scratch heap, or from the general heap when the
// scratch heap has no room, and given back when it goes out of scope.
#pragma once

#include "core/CProcessBufferHeap.h"
#include "core/DuzAlloc.h"
#include "core/duzTypes.h"

namespace duz
{
namespace scene
{

struct SBatchScratch
{
    explicit SBatchScratch(u64 bytes)
    {
        if (bytes == 0)
            return;
        if (bytes < 0x7FFFFFF0ull)
            Data = allocProcessBuffer(static_cast<s32>(bytes));
        if (!Data)
        {
            Data = DUZ_NEW u8[static_cast<std::size_t>(bytes)];
            FromHeap = Data != nullptr;
        }
    }
    ~SBatchScratch()
    {
        if (FromHeap)
            delete[] static_cast<u8*>(Data);
        else if (Data)
            releaseProcessBuffer(Data);
    }
    SBatchScratch(const SBatchScratch&) = delete;
    SBatchScratch& operator=(const SBatchScratch&) = delete;

    template <class T>
    T* as() const
    {
        return static_cast<T*>(Data);
    }

    void* Data = nullptr;
    bool FromHeap = false;
};

} // namespace scene
} // namespace duz
