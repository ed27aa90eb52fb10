/*
 * Hands out scratch blocks from one arena and takes them back, with all bookkeeping held in tags
 * inside the arena. Allocation only raises Top; release lowers it when the highest block is free
 * and otherwise merges the block with free neighbours, so two free blocks never lie side by side.
 * The functions at the end forward to one shared heap, whose arena is made and freed as devices
 * come and go.
 */
#include "core/CProcessBufferHeap.h"

#include "core/DuzAlloc.h"
#include "os/os.h"

#include <cinttypes>
#include <cstdio>

namespace duz
{

namespace
{
// The one heap of the process; without a device it has no arena and a
// default size of 0, so every request fails.
CProcessBufferHeap ProcessBufferHeap(0);
s32 ProcessBufferInitCount = 0;
} // namespace

CProcessBufferHeap::CProcessBufferHeap(s32 defaultSizeInBytes)
    : Begin(nullptr), End(nullptr), Top(nullptr), DefaultSize(defaultSizeInBytes)
{
}

CProcessBufferHeap::~CProcessBufferHeap()
{
    if (Begin && End - Begin >= 1)
    {
        if (Top > Begin)
        {
            os::Printer::log("Destroying process buffer heap with allocated blocks:", ELL_ERROR);
            dump(os::Printer::Logger, ELL_ERROR);
        }
        delete[] (Begin - 1);
        Begin = End = Top = nullptr;
    }
}

void CProcessBufferHeap::discard()
{
    if (Begin)
        delete[] (Begin - 1);
    Begin = End = Top = nullptr;
    DefaultSize = 0;
}

void* CProcessBufferHeap::alloc(s32 bytes)
{
    if (!Begin)
        setSize(DefaultSize);
    // Covers both a default size of 0, for which setSize makes nothing, and a failed allocation.
    if (!Begin)
        return nullptr;

    // Rounded up on the unsigned value, in 64 bits so that no request wraps
    // into a small one.
    const u64 n = (static_cast<u64>(static_cast<u32>(bytes)) + 3u) / 4u + 2u;
    // Counted in words, tags included: 10 bytes need 3 + 2 = 5, and 0 bytes still take 2 and yield
    // a non-null address.
    if (n > static_cast<u64>(End - Top))
        return nullptr;

    const s32 words = static_cast<s32>(n);
    Top[0] = words;
    Top[words - 1] = words;
    s32* payload = Top + 1;
    Top += words;
    return payload;
}

void CProcessBufferHeap::release(void* ptr)
{
    if (!ptr)
        return;

    s32* h = static_cast<s32*>(ptr) - 1;
    s32 n = h[0];
    // Both tags flip before Top is examined, because the test below reads the closing tag of the
    // highest block, which may be this one.
    h[0] = -n;
    h[n - 1] = -n;

    if (Top[-1] < 0)
    {
        // The highest block is free: give it back to the space above, and
        // the released block under it too, if there is one.
        Top += Top[-1];
        // One more step is enough, since free neighbours further down were already merged into one
        // block.
        if (Top[-1] < 0)
            Top += Top[-1];
        return;
    }

    // Below an allocated block: merge with free neighbours.
    if (h[-1] < 0)
    {
        // The closing tag below holds minus that block's length, so adding it lands on its first
        // word; 3 free words under 5 released ones become a block of 8.
        h += h[-1];
        n += -h[0];
        h[0] = -n;
        h[n - 1] = -n;
    }
    // The highest block is allocated here, so this is not it and a tag always follows.
    s32* above = h + n;
    if (above[0] < 0)
    {
        n += -above[0];
        h[0] = -n;
        h[n - 1] = -n;
    }
}

s32 CProcessBufferHeap::setSize(s32 bytes)
{
    const u64 words = (static_cast<u64>(static_cast<u32>(bytes)) + 3u) / 4u;

    if (Begin)
    {
        if (static_cast<u64>(End - Begin) == words)
            return 0;
        // A free block beneath an allocated one keeps Top raised, so it is the last release that
        // makes resizing possible.
        if (Top > Begin)
            return 1;
        delete[] (Begin - 1);
        Begin = End = Top = nullptr;
    }

    if (words == 0)
        return 0;

    s32* arena = DUZ_NEW s32[words + 1];
    if (!arena)
        return 2;

    arena[0] = 0; // the sentinel
    // Begin sits one word past the allocated address, hence Begin - 1 in each delete[].
    Begin = Top = arena + 1;
    End = Begin + words;
    return 0;
}

u32 CProcessBufferHeap::dump(ILogger* logger, ELOG_LEVEL level) const
{
    u32 count = 0;
    const s32* p = Begin;
    while (p && p < Top)
    {
        const s32 tag = p[0];
        if (tag < 0)
        {
            p += -tag;
            continue;
        }
        if (logger)
        {
            c8 text[1024];
            std::snprintf(text, sizeof(text), "0x%08" PRIxPTR ": %8d", reinterpret_cast<std::uintptr_t>(p + 1),
                (tag - 2) * 4);
            logger->log(text, level);
        }
        ++count;
        p += tag;
    }
    return count;
}

s32 CProcessBufferHeap::getAvailableMemory() const
{
    if (!Begin)
        return -8;
    // The 8 bytes are the new block's two tags: an empty arena of 262144 bytes reports 262136.
    return static_cast<s32>(static_cast<s64>(End - Top) * 4 - 8);
}

void* allocProcessBuffer(s32 size)
{
    return ProcessBufferHeap.alloc(size);
}

void releaseProcessBuffer(void* ptr)
{
    ProcessBufferHeap.release(ptr);
}

s32 setProcessBufferHeapSize(s32 size)
{
    return ProcessBufferHeap.setSize(size);
}

s32 getProcessBufferHeapAvailableMemory()
{
    return ProcessBufferHeap.getAvailableMemory();
}

u32 dumpProcessBufferAllocations(ILogger* logger, ELOG_LEVEL level)
{
    return ProcessBufferHeap.dump(logger, level);
}

void addProcessBufferHeapDevice()
{
    if (++ProcessBufferInitCount == 1)
        setProcessBufferHeapSize(PROCESS_BUFFER_HEAP_DEVICE_SIZE);
}

void removeProcessBufferHeapDevice()
{
    if (--ProcessBufferInitCount == 0)
    {
        if (setProcessBufferHeapSize(0) == 1)
        {
            os::Printer::log("Failed to free process buffer heap due to the following allocated blocks:", ELL_ERROR);
            dumpProcessBufferAllocations(os::Printer::Logger, ELL_ERROR);
        }
    }
}

void resetProcessBufferHeap()
{
    ProcessBufferHeap.discard();
    ProcessBufferInitCount = 0;
}

} // namespace duz
