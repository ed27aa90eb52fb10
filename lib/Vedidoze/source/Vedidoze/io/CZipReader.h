// ZIP archives and plain folders searched like archives.
#pragma once

#include "core/IReferenceCounted.h"
#include "core/array.h"
#include "core/string.h"
#include "io/CReadFile.h"
#include "io/IReadFile.h"

namespace duz
{
namespace io
{

class IFileSystem;

// Little-endian numbers, read field by field from the archive.
struct SZIPFileDataDescriptor
{
    u32 CRC32 = 0;
    u32 CompressedSize = 0;
    u32 UncompressedSize = 0;
};

// The 30-byte local header that precedes every member.
struct SZIPFileHeader
{
    u32 Sig = 0;
    u16 VersionToExtract = 0;
    u16 GeneralBitFlag = 0;
    u16 CompressionMethod = 0;
    u16 LastModFileTime = 0;
    u16 LastModFileDate = 0;
    SZIPFileDataDescriptor DataDescriptor;
    u16 FilenameLength = 0;
    u16 ExtraFieldLength = 0;
};

const u32 ZIP_LOCAL_HEADER_SIGNATURE = 0x04034b50;
const u32 ZIP_DATA_DESCRIPTOR_SIGNATURE = 0x08074b50;
const s32 ZIP_LOCAL_HEADER_SIZE = 30;

struct SZipFileEntry
{
    // The name as the header gives it, lower-cased when case is ignored.
    core::stringc zipFileName;
    // The key by which the member is found.
    core::stringc simpleFileName;
    // The stored name up to and including its last "/", or empty.
    core::stringc path;
    s32 fileDataPosition = 0;
    SZIPFileHeader header;

    bool operator<(const SZipFileEntry& other) const { return simpleFileName < other.simpleFileName; }
    bool operator==(const SZipFileEntry& other) const { return simpleFileName == other.simpleFileName; }
};

class CZipReader : public virtual IReferenceCounted
{
public:
    // Grabs the archive file and reads its whole member table at once,
    // starting at the file's current position.
    CZipReader(IReadFile* file, bool ignoreCase, bool ignorePaths);
    ~CZipReader() override;

    // Opens a member by name; null when it is missing or cannot be opened.
    virtual IReadFile* openFile(const c8* filename);

    // Opens a member by its index in the table: a window onto the archive
    // for stored members, a memory file for deflated ones.
    IReadFile* openFile(s32 index);

    // Index of the member with this name, or -1.
    s32 findFile(const c8* filename);

    s32 getFileCount() const;
    const SZipFileEntry* getFileInfo(s32 index) const;

protected:
    // Reads one member's local header; false ends the walk.
    bool scanLocalHeader();
    void extractFilename(SZipFileEntry* entry);
    void deletePathFromFilename(core::stringc& filename);

    IReadFile* File;
    bool IgnoreCase;
    bool IgnorePaths;
    core::array<SZipFileEntry> FileList;

private:
    IReadFile* openStored(const SZipFileEntry& entry);
    IReadFile* openDeflated(const SZipFileEntry& entry);
    bool readHeader(SZIPFileHeader& header);
    bool findDataDescriptor(SZipFileEntry& entry, s64& descriptorEnd);
};

// The disk file a folder archive hands out; it answers to the name it was
// asked for, not to its path on disk.
class CUnzipReadFile : public CReadFile
{
public:
    CUnzipReadFile(const c8* realName, const c8* hashName);

    const c8* getFileName() const override;

private:
    core::stringc CallFileName;
};

// A folder on disk searched like an archive: a member is the file of that
// name below the folder. Names are used exactly as given.
class CUnZipReader : public CZipReader
{
public:
    CUnZipReader(IFileSystem* parent, const c8* basename, bool ignoreCase, bool ignorePaths);

    using CZipReader::openFile;
    IReadFile* openFile(const c8* filename) override;

    // 1 when the folder has the name, else -1; no index.
    s32 findFile(const c8* filename);

    void buildDirectory();

private:
    IFileSystem* Parent;
    core::stringc Basename;
};

} // namespace io
} // namespace duz
