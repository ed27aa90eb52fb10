#include "base/ev_types.h"

#include <cstdint>
#include <cstring>

namespace
{
void* swfHintedAlloc(std::size_t size, swf::MemHint hint)
{
    if (size == 0 || size > 0xFFFFFFFFu)
        return nullptr;
    return SwfAlloc(static_cast<unsigned int>(size), hint);
}
} // namespace

void* operator new(std::size_t size, swf::MemHint hint) noexcept { return swfHintedAlloc(size, hint); }
void* operator new[](std::size_t size, swf::MemHint hint) noexcept { return swfHintedAlloc(size, hint); }
void* operator new(std::size_t size, swf::MemHint hint, const char*, int) noexcept
{
    return swfHintedAlloc(size, hint);
}
void* operator new[](std::size_t size, swf::MemHint hint, const char*, int) noexcept
{
    return swfHintedAlloc(size, hint);
}
void operator delete(void* ptr, swf::MemHint) noexcept { SwfFree(ptr); }
void operator delete[](void* ptr, swf::MemHint) noexcept { SwfFree(ptr); }
void operator delete(void* ptr, swf::MemHint, const char*, int) noexcept { SwfFree(ptr); }
void operator delete[](void* ptr, swf::MemHint, const char*, int) noexcept { SwfFree(ptr); }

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
