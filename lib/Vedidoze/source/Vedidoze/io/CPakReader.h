// PAK archives: a header pointing to a directory of 64-byte entries, each
// naming a member stored as it is.
#pragma once

#include "core/IReferenceCounted.h"
#include "core/array.h"
#include "core/string.h"
#include "io/IReadFile.h"

namespace duz
{
namespace io
{

struct SPakFileEntry
{
    // The entry's name, lower-cased when case is ignored.
    core::stringc pakFileName;
    // The key by which the member is found.
    core::stringc simpleFileName;
    // The stored name up to and including its last "/", or empty.
    core::stringc path;
    u32 pos = 0;
    u32 length = 0;

    bool operator<(const SPakFileEntry& other) const { return simpleFileName < other.simpleFileName; }
    bool operator==(const SPakFileEntry& other) const { return simpleFileName == other.simpleFileName; }
};

struct SPAKFileHeader
{
    c8 tag[4] = {};
    u32 offset = 0;
    u32 length = 0;
};

const u32 PAK_HEADER_SIZE = 12;
const u32 PAK_ENTRY_SIZE = 64;
const u32 PAK_NAME_SIZE = 56;

class CPakReader : public IReferenceCounted
{
public:
    // Grabs the archive file and reads its directory at once, starting at
    // the file's current position.
    CPakReader(IReadFile* file, bool ignoreCase, bool ignorePaths);
    ~CPakReader() override;

    // Opens a member by name as a window onto the archive; null when it is
    // missing or lies outside the archive.
    virtual IReadFile* openFile(const c8* filename);

    IReadFile* openFile(s32 index);

    // Index of the member with this name, or -1.
    s32 findFile(const c8* filename);

    s32 getFileCount() const;
    const SPakFileEntry* getFileInfo(s32 index) const;

protected:
    // Reads the header and the directory; false when the header is refused.
    bool scanLocalHeader();
    void extractFilename(SPakFileEntry* entry);
    void deletePathFromFilename(core::stringc& filename);

private:
    IReadFile* File;
    SPAKFileHeader header;
    core::array<SPakFileEntry> FileList;
    bool IgnoreCase;
    bool IgnorePaths;
};

} // namespace io
} // namespace duz
