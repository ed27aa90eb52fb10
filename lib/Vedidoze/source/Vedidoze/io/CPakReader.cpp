/*
 * Reads a PAK archive's directory once, at construction, into a sorted list of entries, and later
 * hands out members as windows onto the same archive file. Opening by name first turns the name
 * into an index into that list. Opening by index checks the entry against the archive's size,
 * seeks the shared file to the member and wraps it. Scanning and opening both move the position of
 * that one file.
 */
#include "io/CPakReader.h"

#include "core/DuzAlloc.h"
#include "core/byteOrder.h"
#include "io/archiveUtil.h"
#include "os/os.h"

#include <cstring>

namespace duz
{
namespace io
{

using core::le32;

CPakReader::CPakReader(IReadFile* file, bool ignoreCase, bool ignorePaths)
    : File(file), IgnoreCase(ignoreCase), IgnorePaths(ignorePaths)
{
    // A null file leaves the list empty, and the destructor then has no reference to drop.
    if (File)
    {
        File->grab();
        scanLocalHeader();
        // Orders entries by simpleFileName, so an index means a place in this order, not in the
        // stored directory. A refused header leaves nothing to sort.
        FileList.sort();
    }
}

CPakReader::~CPakReader()
{
    if (File)
        File->drop();
}

bool CPakReader::scanLocalHeader()
{
    header = SPAKFileHeader();

    // Zeroed first, so a short read still leaves defined bytes for the copies below, which run
    // before the length check.
    u8 raw[PAK_HEADER_SIZE] = {};
    const s32 got = File->read(raw, sizeof(raw));
    std::memcpy(header.tag, raw, 4);
    header.offset = le32(raw + 4);
    header.length = le32(raw + 8);

    // The whole tag must be there: a file that merely begins with "P" is no
    // archive, and its "directory" would be read from arbitrary bytes.
    if (got != static_cast<s32>(PAK_HEADER_SIZE) || std::memcmp(header.tag, "PACK", 4) != 0)
    {
        os::Printer::log("not a PAK archive", File->getFileName(), ELL_ERROR);
        return false;
    }

    // The sum is taken in 64 bits: offset 0xFFFFFFF0 plus length 0x40 would wrap to 0x30 in 32
    // bits and pass.
    const u64 fileSize = static_cast<u64>(File->getSize());
    if (static_cast<u64>(header.offset) + header.length > fileSize)
    {
        os::Printer::log("PAK archive's directory lies outside the file", File->getFileName(), ELL_ERROR);
        return false;
    }

    if (!File->seek(static_cast<s32>(header.offset)))
        return false;

    // The division drops a partial last entry: a length of 200 gives 3 entries and ignores 8
    // bytes.
    const u32 count = header.length / PAK_ENTRY_SIZE;
    for (u32 i = 0; i < count; ++i)
    {
        u8 raw_entry[PAK_ENTRY_SIZE];
        if (File->read(raw_entry, PAK_ENTRY_SIZE) != static_cast<s32>(PAK_ENTRY_SIZE))
        {
            // Entries read before the cut stay in the list, and the scan still returns true.
            os::Printer::log("PAK archive's directory is cut short", File->getFileName(), ELL_ERROR);
            break;
        }

        // A name filling all 56 bytes has no zero byte of its own.
        c8 name[PAK_NAME_SIZE + 1];
        std::memcpy(name, raw_entry, PAK_NAME_SIZE);
        name[PAK_NAME_SIZE] = 0;

        SPakFileEntry entry;
        entry.pakFileName = name;
        extractFilename(&entry);
        entry.pos = le32(raw_entry + 56);
        entry.length = le32(raw_entry + 60);
        FileList.push_back(entry);
    }
    return true;
}

void CPakReader::extractFilename(SPakFileEntry* entry)
{
    archive::splitStoredName(entry->pakFileName, entry->simpleFileName, entry->path, IgnoreCase, IgnorePaths);
}

void CPakReader::deletePathFromFilename(core::stringc& filename)
{
    archive::deletePathFromFilename(filename);
}

s32 CPakReader::findFile(const c8* filename)
{
    return archive::findEntry(FileList, filename, IgnoreCase, IgnorePaths);
}

IReadFile* CPakReader::openFile(const c8* filename)
{
    const s32 index = findFile(filename);
    if (index == -1)
        return nullptr;
    return openFile(index);
}

// The index must be from 0 to getFileCount() - 1; it is not checked here, which is why the
// overload by name turns -1 away first.
IReadFile* CPakReader::openFile(s32 index)
{
    const SPakFileEntry& entry = FileList[static_cast<u32>(index)];

    // A member must lie inside the archive: a window past its end would
    // claim a size it cannot deliver.
    if (static_cast<u64>(entry.pos) + entry.length > static_cast<u64>(File->getSize()))
    {
        os::Printer::log("PAK member lies outside the archive", entry.simpleFileName.c_str(), ELL_ERROR);
        return nullptr;
    }
    // The window is given a length but no start, so the archive must already stand at the member's
    // first byte.
    if (!File->seek(static_cast<s32>(entry.pos)))
        return nullptr;
    return createLimitReadFile(entry.simpleFileName.c_str(), File, static_cast<s32>(entry.length));
}

s32 CPakReader::getFileCount() const
{
    return static_cast<s32>(FileList.size());
}

// The pointer leads into the reader's own list, so it must not outlive the reader.
const SPakFileEntry* CPakReader::getFileInfo(s32 index) const
{
    return &FileList[static_cast<u32>(index)];
}

} // namespace io
} // namespace duz
