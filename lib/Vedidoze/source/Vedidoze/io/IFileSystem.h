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
#include "io/IDuzXMLReader.h"
#include "io/IWriteFile.h"

namespace duz
{
namespace video
{
class IVideoDriver;
} // namespace video

namespace io
{

class IAttributes;
class IXMLWriter;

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

    // A wide XML reader over the file opened by name (through
    // createAndOpenFile); null when nothing opens.
    virtual IXMLReader* createXMLReader(const c8* filename) = 0;
    // A wide XML reader over an open file; null for a null file.
    virtual IXMLReader* createXMLReader(IReadFile* file) = 0;
    // The same as 8-bit readers.
    virtual IXMLReaderUTF8* createXMLReaderUTF8(const c8* filename) = 0;
    virtual IXMLReaderUTF8* createXMLReaderUTF8(IReadFile* file) = 0;

    // An XML writer over a file created by name (through
    // createAndWriteFile); null when the file cannot be created.
    virtual IXMLWriter* createXMLWriter(const c8* filename) = 0;
    // An XML writer over an open file; without a file its writes do nothing.
    virtual IXMLWriter* createXMLWriter(IWriteFile* file) = 0;
    // The same writing UTF-8, the encoding every XML reader must accept, for
    // documents meant for other programs.
    virtual IXMLWriter* createXMLWriterUTF8(IWriteFile* file) = 0;

    // An empty attribute container whose texture attributes load through
    // the driver (none when it is null).
    virtual IAttributes* createEmptyAttributes(video::IVideoDriver* driver = nullptr) = 0;

    ~IFileSystem() override = default;
};

} // namespace io
} // namespace duz
