/*
 * Reads from a block of memory through the read-file interface, copying bytes out from Pos and
 * moving it on. For a length that is not negative, seek and read keep Pos between 0 and Len, and
 * set starts over at 0 with another block.
 */
#include "io/CMemoryReadFile.h"

#include "core/DuzAlloc.h"

#include <cstring>

namespace duz
{
namespace io
{

CMemoryReadFile::CMemoryReadFile() : Filename("0")
{
}

CMemoryReadFile::CMemoryReadFile(void* memory, s32 len, const c8* fileName, bool deleteMemoryWhenDropped)
    : Buffer(memory), Len(len), Pos(0), Filename(fileName), deleteMemoryWhenDropped(deleteMemoryWhenDropped)
{
}

CMemoryReadFile::~CMemoryReadFile()
{
    // Freed as an array of c8, so a block handed over with the flag set has to come from new c8[].
    if (deleteMemoryWhenDropped)
        delete[] static_cast<c8*>(Buffer);
}

void CMemoryReadFile::set(void* memory, s32 len, const c8* fileName)
{
    Buffer = memory;
    Len = len;
    Pos = 0;
    Filename = fileName ? fileName : "";
}

bool CMemoryReadFile::isValid() const
{
    // An empty block with a pointer counts as valid; a file from the default constructor does not.
    return Buffer != nullptr && Len >= 0;
}

s32 CMemoryReadFile::read(void* buffer, u32 sizeToRead)
{
    // A count that is negative as a signed 32-bit value reads nothing.
    s64 amount = static_cast<s32>(sizeToRead);
    // With Len 10 and Pos 8, a request for 5 bytes copies 2 and the next one returns 0.
    const s64 left = static_cast<s64>(Len) - Pos;
    if (amount > left)
        amount = left;
    if (amount <= 0 || !Buffer)
        return 0;

    std::memcpy(buffer, static_cast<const c8*>(Buffer) + Pos, static_cast<std::size_t>(amount));
    Pos += static_cast<s32>(amount);
    return static_cast<s32>(amount);
}

bool CMemoryReadFile::seek(s32 finalPos, bool relativeMovement)
{
    const s64 target = relativeMovement ? static_cast<s64>(Pos) + finalPos : static_cast<s64>(finalPos);
    // Neither end of the block may be passed: the end itself is a valid
    // position, a place before the start is not.
    if (target > Len || target < 0)
        return false;
    Pos = static_cast<s32>(target);
    return true;
}

s32 CMemoryReadFile::getSize() const
{
    return Len;
}

s32 CMemoryReadFile::getPos() const
{
    return Pos;
}

const c8* CMemoryReadFile::getFileName() const
{
    return Filename.c_str();
}

void* CMemoryReadFile::getBuffer(s32* pos)
{
    if (pos)
        *pos = Pos;
    // This is the start of the block, not the current byte; the caller adds the reported position
    // to get there.
    return Buffer;
}

bool CMemoryReadFile::isAllInMemory() const
{
    return true;
}

IReadFile* createMemoryReadFile(void* memory, s32 size, const c8* fileName, bool deleteMemoryWhenDropped)
{
    return DUZ_NEW CMemoryReadFile(memory, size, fileName, deleteMemoryWhenDropped);
}

} // namespace io
} // namespace duz
