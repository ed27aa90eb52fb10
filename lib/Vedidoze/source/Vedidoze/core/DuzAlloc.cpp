#include "core/DuzAlloc.h"

#include <cstdlib>
#include <new>

void* DuzAlloc(unsigned int size, duz::MemHint)
{
    return size ? std::malloc(size) : nullptr;
}

void* DuzAlloc(unsigned int size, duz::MemHint hint, int, const char*, int)
{
    return DuzAlloc(size, hint);
}

void DuzFree(void* ptr)
{
    if (ptr)
        std::free(ptr);
}

void* SwfAlloc(unsigned int size, swf::MemHint)
{
    return size ? std::malloc(size) : nullptr;
}

void* SwfAlloc(unsigned int size, swf::MemHint hint, const char*, int)
{
    return SwfAlloc(size, hint);
}

void SwfFree(void* ptr)
{
    if (ptr)
        std::free(ptr);
}

void* CustomAlloc(unsigned int size)
{
    return size ? std::malloc(size) : nullptr;
}

void CustomFree(void* ptr)
{
    if (ptr)
        std::free(ptr);
}

unsigned int GetSystemAllocatedMemory()
{
    return 0;
}

void InitMemory()
{
}

void DebugDisplayLeaks(bool, const char*, const char*)
{
}

extern "C" void* duz_malloc(std::size_t size)
{
    // Sizes past the 32-bit door are refused rather than truncated.
    if (size > 0xFFFFFFFFu)
        return nullptr;
    return DuzAlloc(static_cast<unsigned int>(size), duz::MEM_HINT_DEFAULT);
}

extern "C" int duz_free(void* ptr)
{
    DuzFree(ptr);
    return 0;
}

namespace
{
void* hintedAlloc(std::size_t size)
{
    if (size > 0xFFFFFFFFu)
        return nullptr;
    // Deliberately unlike DuzAlloc(0), which answers null: an operator new
    // must give every request, a zero-sized one included, a distinct
    // non-null address (the language requires it, and a null result of a
    // noexcept new reads as out of memory). So a request of 0 bytes takes a
    // one-byte block.
    return DuzAlloc(size ? static_cast<unsigned int>(size) : 1u, duz::MEM_HINT_DEFAULT);
}
} // namespace

void* operator new(std::size_t size, duz::MemHint) noexcept { return hintedAlloc(size); }
void* operator new[](std::size_t size, duz::MemHint) noexcept { return hintedAlloc(size); }
void* operator new(std::size_t size, duz::MemHint, int, const char*, int) noexcept { return hintedAlloc(size); }
void* operator new[](std::size_t size, duz::MemHint, int, const char*, int) noexcept { return hintedAlloc(size); }
void operator delete(void* ptr, duz::MemHint) noexcept { DuzFree(ptr); }
void operator delete[](void* ptr, duz::MemHint) noexcept { DuzFree(ptr); }
void operator delete(void* ptr, duz::MemHint, int, const char*, int) noexcept { DuzFree(ptr); }
void operator delete[](void* ptr, duz::MemHint, int, const char*, int) noexcept { DuzFree(ptr); }

// The program's replaced global delete: everything, whichever door it came
// through, goes back to the one heap.
void operator delete(void* ptr) noexcept { CustomFree(ptr); }
void operator delete[](void* ptr) noexcept { CustomFree(ptr); }
void operator delete(void* ptr, std::size_t) noexcept { CustomFree(ptr); }
void operator delete[](void* ptr, std::size_t) noexcept { CustomFree(ptr); }
