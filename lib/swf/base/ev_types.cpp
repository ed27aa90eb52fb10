#include "base/ev_types.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace
{
// The hinted operators pair by form with the global ones, so a `SWF_NEW T`
// goes back through `delete`, a `SWF_NEW T[n]` through `delete[]`, and the
// sanitizer's new/delete mismatch check sees the real pair. Every block is
// still counted by the allocation observer, as SwfAlloc's are.
void* swfHintedNew(std::size_t size, bool array) noexcept
{
    if (size == 0 || size > 0xFFFFFFFFu)
        return nullptr;
    void* block = array ? ::operator new[](size, std::nothrow) : ::operator new(size, std::nothrow);
    if (block)
        NotifySwfAllocObserver(static_cast<unsigned int>(size));
    return block;
}
} // namespace

void* operator new(std::size_t size, swf::MemHint) noexcept { return swfHintedNew(size, false); }
void* operator new[](std::size_t size, swf::MemHint) noexcept { return swfHintedNew(size, true); }
void* operator new(std::size_t size, swf::MemHint, const char*, int) noexcept { return swfHintedNew(size, false); }
void* operator new[](std::size_t size, swf::MemHint, const char*, int) noexcept { return swfHintedNew(size, true); }
void operator delete(void* ptr, swf::MemHint) noexcept { ::operator delete(ptr); }
void operator delete[](void* ptr, swf::MemHint) noexcept { ::operator delete[](ptr); }
void operator delete(void* ptr, swf::MemHint, const char*, int) noexcept { ::operator delete(ptr); }
void operator delete[](void* ptr, swf::MemHint, const char*, int) noexcept { ::operator delete[](ptr); }

void* SwfRealloc(void* ptr, unsigned int new_size, unsigned int old_size, swf::MemHint hint)
{
    void* block = SwfAlloc(new_size, hint);
    if (block && ptr)
        std::memcpy(block, ptr, new_size < old_size ? new_size : old_size);
    SwfFree(ptr);
    return block;
}

void* SwfRealloc(void* ptr, unsigned int new_size, unsigned int old_size, swf::MemHint hint, const char*, int)
{
    return SwfRealloc(ptr, new_size, old_size, hint);
}

bool ev_types_validate()
{
    const char text[4] = {'1', '2', '3', '4'};
    std::uint32_t word;
    std::memcpy(&word, text, sizeof word);
    return (word & 0xFF) == '1';
}

void dump_memory_stats(const char*, int, const char*)
{
}
