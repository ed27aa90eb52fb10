// The engine's element allocator: storage from the engine's hinted heap door,
// elements built and torn down in place. Containers and strings take it as a
// parameter so that a scratch-heap allocator can stand in for it.
#pragma once

#include "core/DuzAlloc.h"
#include "core/duzTypes.h"

#include <new>

namespace duz
{
namespace core
{

template <typename T>
class duzAllocator
{
public:
    // Uninitialised storage for count elements; null when the heap is out.
    T* allocate(std::size_t count)
    {
        return static_cast<T*>(operator new(count * sizeof(T), duz::MEM_HINT_DEFAULT));
    }

    // A null pointer is allowed.
    void deallocate(T* ptr) { operator delete(static_cast<void*>(ptr), duz::MEM_HINT_DEFAULT); }

    void construct(T* ptr, const T& value) { ::new (static_cast<void*>(ptr)) T(value); }

    void destruct(T* ptr) { ptr->~T(); }
};

} // namespace core
} // namespace duz
