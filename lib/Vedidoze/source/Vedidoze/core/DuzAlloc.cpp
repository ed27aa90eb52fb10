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

void* SwfAlloc(unsigned int size, swf::MemHint)
{
    if (s_swf_alloc_observer && size)
        s_swf_alloc_observer(size);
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
// through, goes back to the one heap. Every global new form that these
// deletes release is replaced beside them, so that a plain `new` takes its
// block from that same heap: otherwise the C++ library's new and this delete
// would be two allocators to anyone who tells them apart (AddressSanitizer
// does, and reports every `delete` of a plain `new` as a mismatch).
void operator delete(void* ptr) noexcept { CustomFree(ptr); }
void operator delete[](void* ptr) noexcept { CustomFree(ptr); }
void operator delete(void* ptr, std::size_t) noexcept { CustomFree(ptr); }
void operator delete[](void* ptr, std::size_t) noexcept { CustomFree(ptr); }
void operator delete(void* ptr, const std::nothrow_t&) noexcept { CustomFree(ptr); }
void operator delete[](void* ptr, const std::nothrow_t&) noexcept { CustomFree(ptr); }

namespace
{
// The heap behind CustomAlloc, without its 32-bit size: a distinct block for
// every request (zero bytes too), the new handler asked while the heap is
// short, null when there is no handler.
void* globalNewBlock(std::size_t size) noexcept
{
    if (size == 0)
        size = 1;
    for (;;)
    {
        if (void* block = std::malloc(size))
            return block;
        std::new_handler handler = std::get_new_handler();
        if (!handler)
            return nullptr;
        handler();
    }
}

// A throwing new has no null to give. This system never catches an
// allocation failure, so it stops here with the size it could not have,
// where an uncaught exception would have stopped it anyway.
void* globalNewOrStop(std::size_t size) noexcept
{
    void* block = globalNewBlock(size);
    if (!block)
    {
        std::fprintf(stderr, "out of memory: %zu bytes\n", size);
        std::abort();
    }
    return block;
}
} // namespace

void* operator new(std::size_t size) { return globalNewOrStop(size); }
void* operator new[](std::size_t size) { return globalNewOrStop(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return globalNewBlock(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return globalNewBlock(size); }
