// The process-buffer heap: one fixed arena used like a stack for the
// renderer's short-lived scratch blocks (converted vertex streams, index
// lists, locked texture pixels). Blocks are cut from the top; space returns
// when the blocks above it are released. Allocation and release are
// constant-time and never touch the general heap once the arena exists.
//
// A block of n words: word 0 and word n - 1 hold +n while allocated and -n
// once released; the caller gets word 1. A zero word below the first block
// (the sentinel) stops every merge and every lowering of the top.
#pragma once

#include "core/duzTypes.h"
#include "os/ILogger.h"

namespace duz
{

class CProcessBufferHeap
{
public:
    explicit CProcessBufferHeap(s32 defaultSizeInBytes);
    ~CProcessBufferHeap();

    CProcessBufferHeap(const CProcessBufferHeap&) = delete;
    CProcessBufferHeap& operator=(const CProcessBufferHeap&) = delete;

    // Payload of a new block of at least bytes bytes (4-byte aligned, not
    // zeroed), or null when it does not fit above the top. Without an arena
    // one of the default size is made first.
    void* alloc(s32 bytes);

    // Null is ignored.
    void release(void* ptr);

    // 0 done or nothing to do, 1 refused while blocks are allocated, 2 the
    // arena could not be allocated (no arena is left).
    s32 setSize(s32 bytes);

    // Lists every allocated block to the logger (counted only when it is
    // null); returns how many there are.
    u32 dump(ILogger* logger, ELOG_LEVEL level) const;

    // The largest request that would succeed now; -8 without an arena.
    s32 getAvailableMemory() const;

    // Frees the arena silently, whatever is allocated, and forgets the
    // default size; for test fixtures.
    void discard();

private:
    s32* Begin;
    s32* End;
    s32* Top;
    s32 DefaultSize;
};

void* allocProcessBuffer(s32 size);
void releaseProcessBuffer(void* ptr);
s32 setProcessBufferHeapSize(s32 size);
s32 getProcessBufferHeapAvailableMemory();
u32 dumpProcessBufferAllocations(ILogger* logger, ELOG_LEVEL level);

// Arena size made when the first device appears.
const s32 PROCESS_BUFFER_HEAP_DEVICE_SIZE = 0x40000;

// Devices count themselves here: the first one in makes the arena of
// PROCESS_BUFFER_HEAP_DEVICE_SIZE bytes, the last one out frees it (or, with
// blocks still allocated, keeps it and logs them at error level).
void addProcessBufferHeapDevice();
void removeProcessBufferHeapDevice();

// Back to the program-start state (no arena, no device counted), whatever is
// allocated; for test fixtures.
void resetProcessBufferHeap();

} // namespace duz
