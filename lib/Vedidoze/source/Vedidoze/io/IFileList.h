// A listing of one directory, taken at one moment.
#pragma once

#include "core/IReferenceCounted.h"
#include "core/duzTypes.h"

namespace duz
{
namespace io
{

class IFileList : public virtual IReferenceCounted
{
public:
    // Number of entries, ".." included.
    virtual u32 getFileCount() const = 0;

    // The entry's name without any directory; null for an index at or past
    // the count.
    virtual const c8* getFileName(u32 index) const = 0;

    // The listed directory and the entry's name; null for an index at or
    // past the count. Built on the first request and kept.
    virtual const c8* getFullFileName(u32 index) = 0;

    // True for directories; false for an index at or past the count.
    virtual bool isDirectory(u32 index) const = 0;

    ~IFileList() override = default;
};

} // namespace io
} // namespace duz
