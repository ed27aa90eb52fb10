#include "core/DuzAlloc.h"

#include <cstdio>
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

namespace
{
SwfAllocObserver s_swf_alloc_observer = nullptr;
} // namespace

void SetSwfAllocObserver(SwfAllocObserver observer)
{
    s_swf_alloc_observer = observer;
}

void NotifySwfAllocObserver(unsigned int size)
{
    if (s_swf_alloc_observer && size)
        s_swf_alloc_observer(size);
}

void* SwfAlloc(unsigned int size, swf::MemHint)
{
    NotifySwfAllocObserver(size);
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
// The hinted operators take their blocks from the global operators of the
// same form, so a `DUZ_NEW T` goes back through `delete` and a
// `DUZ_NEW T[n]` through `delete[]`, and the sanitizer's new/delete
// mismatch check sees the real pair (the C-style doors above are the C
// library's heap, released through their own free functions).
void* hintedNew(std::size_t size) noexcept
{
    if (size > 0xFFFFFFFFu)
        return nullptr;
    // Unlike DuzAlloc(0), which answers null, a zero-sized request gets a
    // distinct non-null address: the language requires it of an operator
    // new, and a null result of a noexcept new reads as out of memory.
    return ::operator new(size, std::nothrow);
}

void* hintedNewArray(std::size_t size) noexcept
{
    if (size > 0xFFFFFFFFu)
        return nullptr;
    return ::operator new[](size, std::nothrow);
}
} // namespace

void* operator new(std::size_t size, duz::MemHint) noexcept { return hintedNew(size); }
void* operator new[](std::size_t size, duz::MemHint) noexcept { return hintedNewArray(size); }
void* operator new(std::size_t size, duz::MemHint, int, const char*, int) noexcept { return hintedNew(size); }
void* operator new[](std::size_t size, duz::MemHint, int, const char*, int) noexcept { return hintedNewArray(size); }
void operator delete(void* ptr, duz::MemHint) noexcept { ::operator delete(ptr); }
void operator delete[](void* ptr, duz::MemHint) noexcept { ::operator delete[](ptr); }
void operator delete(void* ptr, duz::MemHint, int, const char*, int) noexcept { ::operator delete(ptr); }
void operator delete[](void* ptr, duz::MemHint, int, const char*, int) noexcept { ::operator delete[](ptr); }
