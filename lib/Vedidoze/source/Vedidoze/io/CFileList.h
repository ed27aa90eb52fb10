// A sorted listing of the working directory.
#pragma once

#include "core/array.h"
#include "core/string.h"
#include "io/IFileList.h"

namespace duz
{
namespace io
{

class CFileList : public IFileList
{
public:
    // Lists the working directory as it is now.
    CFileList();

    u32 getFileCount() const override;
    const c8* getFileName(u32 index) const override;
    const c8* getFullFileName(u32 index) override;
    bool isDirectory(u32 index) const override;

    // The directory that was listed; empty when it could not be read.
    const c8* getPath() const { return Path.c_str(); }

    struct FileEntry
    {
        core::stringc Name;
        core::stringc FullName;
        s32 Size = 0;
        bool isDirectory = false;

        // Directories first; then names byte by byte as signed values with
        // "A" to "Z" folded to lower case, a name that ends first coming
        // first.
        bool operator<(const FileEntry& other) const;
    };

private:
    core::stringc Path;
    core::array<FileEntry> Files;
};

} // namespace io
} // namespace duz
