// Element allocator over the process-buffer heap, for per-frame arrays that
// must not touch the general heap. Blocks come back in stack order, so an
// array on it is meant to live no longer than the arrays made after it.
#pragma once

#include "core/CProcessBufferHeap.h"
#include "core/duzTypes.h"

#include <cstddef>
#include <new>

namespace duz
{

template <typename T>
class duzProcessBufferAllocator
{
    // Payloads of the heap are aligned to 4 bytes only.
    static_assert(alignof(T) <= 4, "process buffers hold elements aligned to at most 4 bytes");

public:
    // Null when the request does not fit (or there is no arena).
    T* allocate(std::size_t count)
    {
        const std::size_t bytes = count * sizeof(T);
        if (count != 0 && (bytes / count != sizeof(T) || bytes > 0x7FFFFFFFu))
            return nullptr;
        return static_cast<T*>(allocProcessBuffer(static_cast<s32>(bytes)));
    }

    void deallocate(T* ptr)
    {
        if (ptr)
            releaseProcessBuffer(ptr);
    }

    void construct(T* ptr, const T& value) { ::new (static_cast<void*>(ptr)) T(value); }

    void destruct(T* ptr) { ptr->~T(); }
};

} // namespace duz
