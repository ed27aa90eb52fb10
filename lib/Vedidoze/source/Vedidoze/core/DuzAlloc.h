// The program's allocation doors. Each layer allocates through its own pair
// of functions and gives its blocks back through the same pair: DuzAlloc,
// SwfAlloc and CustomAlloc with their frees (the C library's heap), the
// hinted operators below with `delete` or `delete[]` of the same form as
// the `new`. The sanitizers check those pairs in the test build. A request
// for zero bytes yields null: callers rely on a zero-length block being no
// block.
#pragma once

#include <cstddef>

namespace duz
{
// Allocation hint of the engine's operators; carried along and ignored.
enum MemHint
{
    MEM_HINT_DEFAULT = 0
};
} // namespace duz

namespace swf
{
// Allocation hint of the player's entries; carried along and ignored.
enum MemHint
{
    MEM_HINT_DEFAULT = 0
};
} // namespace swf

void* DuzAlloc(unsigned int size, duz::MemHint hint);
void* DuzAlloc(unsigned int size, duz::MemHint hint, int flags, const char* file, int line);
void DuzFree(void* ptr);

void* SwfAlloc(unsigned int size, swf::MemHint hint);
void* SwfAlloc(unsigned int size, swf::MemHint hint, const char* file, int line);
void SwfFree(void* ptr);
// Told the size of every block SwfAlloc hands out (tests count what the
// player allocates with it); null: nobody.
typedef void (*SwfAllocObserver)(unsigned int size);
void SetSwfAllocObserver(SwfAllocObserver observer);
// Tells the observer of a block the player took by other means (its hinted
// operators).
void NotifySwfAllocObserver(unsigned int size);

void* CustomAlloc(unsigned int size);
void CustomFree(void* ptr);

// Hooks for a tracking allocator this system does not have.
unsigned int GetSystemAllocatedMemory();
void InitMemory();
void DebugDisplayLeaks(bool all, const char* text1, const char* text2);

// Plain entries for the JPEG library's memory back end.
extern "C" void* duz_malloc(std::size_t size);
extern "C" int duz_free(void* ptr);

// The engine's hinted operators: a block of `new (hint)` goes back through
// `delete`, one of `new[] (hint)` through `delete[]`. They are noexcept: when the heap is
// exhausted they return null and the language skips the constructor, so an
// exhausted heap gives a null object rather than a constructor run on null.
void* operator new(std::size_t size, duz::MemHint hint) noexcept;
void* operator new[](std::size_t size, duz::MemHint hint) noexcept;
void* operator new(std::size_t size, duz::MemHint hint, int flags, const char* file, int line) noexcept;
void* operator new[](std::size_t size, duz::MemHint hint, int flags, const char* file, int line) noexcept;
void operator delete(void* ptr, duz::MemHint hint) noexcept;
void operator delete[](void* ptr, duz::MemHint hint) noexcept;
void operator delete(void* ptr, duz::MemHint hint, int flags, const char* file, int line) noexcept;
void operator delete[](void* ptr, duz::MemHint hint, int flags, const char* file, int line) noexcept;

// Engine code allocates with DUZ_NEW so every allocation goes through the
// engine's door: `T* t = DUZ_NEW T(args);`
#define DUZ_NEW new (duz::MEM_HINT_DEFAULT)
