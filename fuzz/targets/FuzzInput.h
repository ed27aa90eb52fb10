// What the fuzz targets share: the input as an engine memory file, in a
// block of exactly its size (so a read one byte past the end is caught), and
// a sum over bytes that makes the sanitizers look at every one of them.
#pragma once

#include "io/IReadFile.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#if defined(__SANITIZE_ADDRESS__)
#define ROOKFUZZ_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ROOKFUZZ_ASAN 1
#endif
#endif
#ifndef ROOKFUZZ_ASAN
#define ROOKFUZZ_ASAN 0
#endif
#if ROOKFUZZ_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace rookfuzz
{

class FuzzMemoryFile
{
public:
    FuzzMemoryFile(const std::uint8_t* data, std::size_t size, const char* name)
        : Block(new std::uint8_t[size ? size : 1])
    {
        if (size)
            std::memcpy(Block.get(), data, size);
        // Engine files measure in 32 bits; a longer input is cut, as no
        // resource file can be longer.
        const std::size_t usable = size > 0x7FFFFFFF ? 0x7FFFFFFF : size;
        File = duz::io::createMemoryReadFile(Block.get(), static_cast<duz::s32>(usable), name, false);
    }
    ~FuzzMemoryFile()
    {
        if (File)
            File->drop();
    }
    FuzzMemoryFile(const FuzzMemoryFile&) = delete;
    FuzzMemoryFile& operator=(const FuzzMemoryFile&) = delete;

    duz::io::IReadFile* get() const { return File; }

private:
    std::unique_ptr<std::uint8_t[]> Block;
    duz::io::IReadFile* File = nullptr;
};

// Makes the sanitizer look at every byte of a block. With AddressSanitizer
// one look at the shadow covers the whole block, and a bad byte is then
// read so that the sanitizer reports it as it reports any bad read; reading
// the block byte by byte would cost an instrumented load each (most of a
// target's time where a reader hands out a few hundred kilobytes). Without
// it, every byte is read; the result only keeps the compiler from dropping
// the reads.
inline unsigned fuzzTouchBytes(const void* p, std::size_t size)
{
    const volatile std::uint8_t* b = static_cast<const std::uint8_t*>(p);
#if ROOKFUZZ_ASAN
    if (!size)
        return 0;
    if (const void* bad = __asan_region_is_poisoned(const_cast<void*>(p), size))
        return *static_cast<const volatile std::uint8_t*>(bad);
    return b[0] + b[size - 1];
#else
    unsigned sum = 0;
    for (std::size_t i = 0; i < size; ++i)
        sum += b[i];
    return sum;
#endif
}

} // namespace rookfuzz
