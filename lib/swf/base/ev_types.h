// The player's allocation hooks and the few process-wide helpers every player
// file leans on. Objects of the player come from the hinted operators below
// and go back through `delete` (or `delete[]`, for an array); raw blocks come
// from SwfAlloc or SwfRealloc and go back through SwfFree.
#pragma once

#include "core/DuzAlloc.h"

#include <cstddef>

// The player's hinted operators. Like the engine's they are noexcept: on an
// exhausted heap they give null and the constructor is skipped.
void* operator new(std::size_t size, swf::MemHint hint) noexcept;
void* operator new[](std::size_t size, swf::MemHint hint) noexcept;
void* operator new(std::size_t size, swf::MemHint hint, const char* file, int line) noexcept;
void* operator new[](std::size_t size, swf::MemHint hint, const char* file, int line) noexcept;
void operator delete(void* ptr, swf::MemHint hint) noexcept;
void operator delete[](void* ptr, swf::MemHint hint) noexcept;
void operator delete(void* ptr, swf::MemHint hint, const char* file, int line) noexcept;
void operator delete[](void* ptr, swf::MemHint hint, const char* file, int line) noexcept;

// The allocator keeps no block sizes, so the caller says how big the old
// block was. Copies the smaller of the two sizes; a new size of 0 frees the
// old block and gives null.
void* SwfRealloc(void* ptr, unsigned int new_size, unsigned int old_size, swf::MemHint hint);
void* SwfRealloc(void* ptr, unsigned int new_size, unsigned int old_size, swf::MemHint hint,
                 const char* file, int line);

// Player code allocates objects with SWF_NEW: `T* t = SWF_NEW T(args);`
#define SWF_NEW new (swf::MEM_HINT_DEFAULT)

// True on a little-endian machine: the file readers assume it.
bool ev_types_validate();

// A statistics hook for a tracking allocator this system does not have.
void dump_memory_stats(const char* file, int line, const char* label);
