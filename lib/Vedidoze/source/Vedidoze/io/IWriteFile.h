// The engine's writable byte stream. A write file has a name and a position
// but no size query.
#pragma once

#include "core/IReferenceCounted.h"
#include "core/duzTypes.h"

namespace duz
{
namespace io
{

class IWriteFile : public virtual IReferenceCounted
{
public:
    // Writes sizeToWrite bytes from buffer; returns how many were written.
    virtual s32 write(const void* buffer, u32 sizeToWrite) = 0;

    // Moves to finalPos from the start, or by finalPos from the current
    // position when relativeMovement is set. True on success.
    virtual bool seek(s32 finalPos, bool relativeMovement = false) = 0;

    // Current position in bytes from the start.
    virtual s32 getPos() const = 0;

    // The file's name, zero-terminated.
    virtual const c8* getFileName() const = 0;

    ~IWriteFile() override = default;
};

// A file on disk opened for writing: truncated, or appended to when append
// is set. Null when it cannot be opened.
IWriteFile* createWriteFile(const c8* fileName, bool append);

} // namespace io
} // namespace duz
