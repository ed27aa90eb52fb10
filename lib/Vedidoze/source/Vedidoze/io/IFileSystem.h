// Where the engine opens its named files: archives first, then the disk.
// Every operation is virtual, so a derived file system can replace any of
// them; the file system itself reaches the replacements where it opens
// archives and tests names.
#pragma once

#include "core/IReferenceCounted.h"
#include "core/duzTypes.h"
#include "core/string.h"
#include "io/IFileList.h"
#include "io/IReadFile.h"
#include "io/IWriteFile.h"

namespace duz
{
namespace io
{

class IFileSystem : public virtual IReferenceCounted
{
public:
    // Opens a read file by name: ZIP archives, then PAK archives, then
    // folder archives, then the disk. Null when nothing has the name.
    virtual IReadFile* createAndOpenFile(const c8* filename) = 0;

    // A read file over the caller's block; null for a null block.
    virtual IReadFile* createMemoryReadFile(void* memory, s32 len, const c8* fileName,
                                            bool deleteMemoryWhenDropped = false) = 0;

    // A disk file for writing, truncated or appended to; null on failure.
    virtual IWriteFile* createAndWriteFile(const c8* filename, bool append = false) = 0;

    // Adds a ZIP archive, itself opened through createAndOpenFile. False
    // when the archive file cannot be opened.
    virtual bool addZipFileArchive(const c8* filename, bool ignoreCase = true, bool ignorePaths = true) = 0;

    // Adds a folder searched like an archive. Always true.
    virtual bool addFolderFileArchive(const c8* filename, bool ignoreCase = true, bool ignorePaths = true) = 0;

    // Adds a PAK archive, itself opened through createAndOpenFile. False
    // when the archive file cannot be opened.
    virtual bool addPakFileArchive(const c8* filename, bool ignoreCase = true, bool ignorePaths = true) = 0;

    // The process's current directory, in a buffer the file system keeps;
    // the empty text when it cannot be read.
    virtual const c8* getWorkingDirectory() = 0;

    // Changes the process's current directory; true on success.
    virtual bool changeWorkingDirectoryTo(const c8* newDirectory) = 0;

    // The canonical absolute path of an existing file; the name unchanged
    // when it cannot be resolved.
    virtual core::stringc getAbsolutePath(const core::stringc& filename) const = 0;

    // The directory part of a name: "." without a separator.
    virtual core::stringc getFileDir(const core::stringc& filename) const = 0;

    // The name after its last separator, with or without its extension.
    virtual core::stringc getFileBasename(const core::stringc& filename, bool keepExtension = true) const = 0;

    // A listing of the working directory. Archive members are not listed.
    virtual IFileList* createFileList() = 0;

    // True when an archive or the disk has the name.
    virtual bool existFile(const c8* filename) const = 0;
    virtual bool existFile(const core::stringc& filename) const = 0;

    ~IFileSystem() override = default;
};

} // namespace io
} // namespace duz
