// What the fuzz targets share: the input as an engine memory file, in a
// block of exactly its size (so a read one byte past the end is caught), and
// a sum over bytes that makes the sanitizers look at every one of them.
#pragma once

#include "io/IReadFile.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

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

// Reads every byte of a block; the result only keeps the compiler from
// dropping the reads.
inline unsigned fuzzTouchBytes(const void* p, std::size_t size)
{
    const volatile std::uint8_t* b = static_cast<const std::uint8_t*>(p);
    unsigned sum = 0;
    for (std::size_t i = 0; i < size; ++i)
        sum += b[i];
    return sum;
}

} // namespace rookfuzz
