// The engine's readable byte stream: every loader reads through it, whether
// the bytes come from disk, from a block of memory or from a member of an
// archive.
#pragma once

#include "core/IReferenceCounted.h"
#include "core/duzTypes.h"

namespace duz
{
namespace io
{

class IReadFile : public virtual IReferenceCounted
{
public:
    // Reads up to sizeToRead bytes into buffer; returns how many came
    // (fewer near the end, 0 at the end).
    virtual s32 read(void* buffer, u32 sizeToRead) = 0;

    // Moves to finalPos from the start, or by finalPos from the current
    // position when relativeMovement is set. True on success.
    virtual bool seek(s32 finalPos, bool relativeMovement = false) = 0;

    // Size in bytes.
    virtual s32 getSize() const = 0;

    // Current position in bytes from the start.
    virtual s32 getPos() const = 0;

    // The file's name, zero-terminated.
    virtual const c8* getFileName() const = 0;

    // The file's bytes when they are all held in memory (see isAllInMemory):
    // the start of the block, with the current position written through pos
    // when it is not null. Null for files read from elsewhere.
    virtual void* getBuffer(s32* pos = nullptr)
    {
        (void)pos;
        return nullptr;
    }

    // A block that lives outside the file, looked up by name. No file of the
    // engine offers one.
    virtual void* getExternalBuffer(const c8* name, s32* pos = nullptr)
    {
        (void)name;
        (void)pos;
        return nullptr;
    }

    // True when every byte is in memory and getBuffer gives them.
    virtual bool isAllInMemory() const { return false; }

    ~IReadFile() override = default;
};

// A file on disk opened for reading; null when it cannot be opened.
IReadFile* createReadFile(const c8* fileName);

// A read file over a block the caller supplies, at position 0; never null.
// With deleteMemoryWhenDropped the file owns the block and frees it with
// array delete when it is destroyed, so such a block must come from
// DUZ_NEW u8[...].
IReadFile* createMemoryReadFile(void* memory, s32 size, const c8* fileName, bool deleteMemoryWhenDropped);

// A window of areaSize bytes onto alreadyOpenedFile, starting at that
// file's current position; never null. The window keeps the inner file
// alive and has a position of its own.
IReadFile* createLimitReadFile(const c8* fileName, IReadFile* alreadyOpenedFile, s32 areaSize);

} // namespace io
} // namespace duz
