/*
 * Opens files by trying the ZIP, PAK and folder archives that were added and then the disk, and
 * builds the readers, writers and lists that work on them. createAndOpenFile is the centre: adding
 * a ZIP or PAK archive and making an XML reader by name go through it, so they can reach archive
 * members too. existFile walks the same order but asks findFile instead of opening a member.
 * Objects are reference counted: a created one is the caller's to drop, and the archive lists hold
 * one reference for each reader until the destructor.
 */
#include "io/CFileSystem.h"

#include "core/DuzAlloc.h"
#include "io/CAttributes.h"
#include "io/CFileList.h"
#include "io/CMemoryReadFile.h"
#include "io/CPakReader.h"
#include "io/CXMLWriter.h"
#include "io/CZipReader.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace duz
{
namespace io
{

c8 CFileSystem::WorkingDirectory[1024] = {};

FILE* CFileSystem::open(const c8* path, const c8* mode)
{
    return std::fopen(path, mode);
}

CFileSystem::CFileSystem() = default;

CFileSystem::~CFileSystem()
{
    for (u32 i = 0; i < ZipFileSystems.size(); ++i)
        ZipFileSystems[i]->drop();
    for (u32 i = 0; i < PakFileSystems.size(); ++i)
        PakFileSystems[i]->drop();
    for (u32 i = 0; i < UnZipFileSystems.size(); ++i)
        UnZipFileSystems[i]->drop();
}

IReadFile* CFileSystem::createAndOpenFile(const c8* filename)
{
    if (!filename)
        return nullptr;

    // ZIP before PAK before folders before the disk, whatever the order in
    // which the archives were added; among one kind the earlier wins.
    for (u32 i = 0; i < ZipFileSystems.size(); ++i)
        if (IReadFile* file = ZipFileSystems[i]->openFile(filename))
            return file;
    for (u32 i = 0; i < PakFileSystems.size(); ++i)
        if (IReadFile* file = PakFileSystems[i]->openFile(filename))
            return file;
    for (u32 i = 0; i < UnZipFileSystems.size(); ++i)
        if (IReadFile* file = UnZipFileSystems[i]->openFile(filename))
            return file;

    return createReadFile(filename);
}

IReadFile* CFileSystem::createMemoryReadFile(void* memory, s32 len, const c8* fileName, bool deleteMemoryWhenDropped)
{
    if (!memory)
        return nullptr;
    // The namespace has to be spelled out: the plain name would find this member first, and the
    // call would recurse without end.
    return io::createMemoryReadFile(memory, len, fileName, deleteMemoryWhenDropped);
}

IWriteFile* CFileSystem::createAndWriteFile(const c8* filename, bool append)
{
    return createWriteFile(filename, append);
}

bool CFileSystem::addZipFileArchive(const c8* filename, bool ignoreCase, bool ignorePaths)
{
    // Opened through the search, so an archive may live inside another.
    IReadFile* file = createAndOpenFile(filename);
    if (!file)
        return false;

    CZipReader* zr = DUZ_NEW CZipReader(file, ignoreCase, ignorePaths);
    if (zr)
        ZipFileSystems.push_back(zr);
    // The local reference is given up whether or not the reader could be made, so neither path
    // leaks the file.
    file->drop();
    return zr != nullptr;
}

bool CFileSystem::addFolderFileArchive(const c8* filename, bool ignoreCase, bool ignorePaths)
{
    CUnZipReader* zr = DUZ_NEW CUnZipReader(this, filename, ignoreCase, ignorePaths);
    if (zr)
        UnZipFileSystems.push_back(zr);
    return true;
}

bool CFileSystem::addPakFileArchive(const c8* filename, bool ignoreCase, bool ignorePaths)
{
    IReadFile* file = createAndOpenFile(filename);
    if (!file)
        return false;

    CPakReader* pr = DUZ_NEW CPakReader(file, ignoreCase, ignorePaths);
    if (pr)
        PakFileSystems.push_back(pr);
    file->drop();
    return pr != nullptr;
}

// The pointer leads to the shared static buffer, so the next call, on whichever file system,
// overwrites the text; copy it to keep it. A path that needs more than 1024 bytes with its end
// mark counts as a failed query and gives an empty string.
const c8* CFileSystem::getWorkingDirectory()
{
    // A failed query leaves no stale answer behind.
    if (!getcwd(WorkingDirectory, sizeof(WorkingDirectory)))
        WorkingDirectory[0] = 0;
    return WorkingDirectory;
}

bool CFileSystem::changeWorkingDirectoryTo(const c8* newDirectory)
{
    if (!newDirectory)
        return false;
    // chdir acts on the whole process, so relative names used afterwards resolve from the new
    // directory, outside this class as well.
    return chdir(newDirectory) == 0;
}

core::stringc CFileSystem::getAbsolutePath(const core::stringc& filename) const
{
    // realpath needs room for PATH_MAX bytes, which is 4096 on Linux. It resolves links and fails
    // for a path that does not exist; such a name comes back unchanged, so the result may still be
    // relative.
    c8 fpath[4096];
    if (realpath(filename.c_str(), fpath))
        return core::stringc(fpath);
    return filename;
}

namespace
{

// Both separators count, and the later one wins: in a/b\c the slash is at 1 and the backslash at
// 3, giving 3. A negative result means that none was found.
s32 lastSeparator(const core::stringc& name)
{
    const s32 slash = name.findLast('/');
    const s32 backslash = name.findLast('\\');
    return slash > backslash ? slash : backslash;
}

} // namespace

core::stringc CFileSystem::getFileDir(const core::stringc& filename) const
{
    const s32 last = lastSeparator(filename);
    if (last < 0)
        return core::stringc(".");
    return filename.subString(0, last);
}

core::stringc CFileSystem::getFileBasename(const core::stringc& filename, bool keepExtension) const
{
    const s32 last = lastSeparator(filename);
    core::stringc base;
    // For data/maps/a.txt the separator is at 9 and the size is 15, so 5 characters from index 10
    // are taken: a.txt.
    if (last < 0)
        base = filename;
    else
        base = filename.subString(static_cast<u32>(last) + 1, static_cast<s32>(filename.size()) - last - 1);

    if (!keepExtension)
    {
        // The dot is looked for in the bare name, so one in a directory cuts nothing: v1.2/readme
        // stays readme. Only the last extension goes, a.tar.gz becoming a.tar, and a name such as
        // .cfg becomes empty.
        const s32 dot = base.findLast('.');
        if (dot >= 0)
            base = base.subString(0, dot);
    }
    return base;
}

IFileList* CFileSystem::createFileList()
{
    return DUZ_NEW CFileList();
}

bool CFileSystem::existFile(const c8* filename) const
{
    if (!filename)
        return false;

    // findFile answers -1 for a name the archive lacks; any other value, 0 included, is a hit.
    for (u32 i = 0; i < ZipFileSystems.size(); ++i)
        if (ZipFileSystems[i]->findFile(filename) != -1)
            return true;
    for (u32 i = 0; i < PakFileSystems.size(); ++i)
        if (PakFileSystems[i]->findFile(filename) != -1)
            return true;
    for (u32 i = 0; i < UnZipFileSystems.size(); ++i)
        if (UnZipFileSystems[i]->findFile(filename) != -1)
            return true;

    // The existence test is the one place that opens a disk file without
    // going through open(): nothing is read from it.
    FILE* f = std::fopen(filename, "rb");
    if (f)
    {
        std::fclose(f);
        return true;
    }
    return false;
}

bool CFileSystem::existFile(const core::stringc& filename) const
{
    return existFile(filename.c_str());
}

IXMLReader* CFileSystem::createXMLReader(const c8* filename)
{
    // Through the interface, so a derived file system's search and reader
    // are the ones used.
    IReadFile* file = createAndOpenFile(filename);
    if (!file)
        return nullptr;
    IXMLReader* reader = createXMLReader(file);
    file->drop();
    return reader;
}

IXMLReader* CFileSystem::createXMLReader(IReadFile* file)
{
    if (!file)
        return nullptr;
    return createIXMLReader(file);
}

IXMLReaderUTF8* CFileSystem::createXMLReaderUTF8(const c8* filename)
{
    IReadFile* file = createAndOpenFile(filename);
    if (!file)
        return nullptr;
    IXMLReaderUTF8* reader = createIXMLReaderUTF8(file);
    file->drop();
    return reader;
}

IXMLReaderUTF8* CFileSystem::createXMLReaderUTF8(IReadFile* file)
{
    if (!file)
        return nullptr;
    return createIXMLReaderUTF8(file);
}

IXMLWriter* CFileSystem::createXMLWriter(const c8* filename)
{
    IWriteFile* file = createAndWriteFile(filename, false);
    if (!file)
        return nullptr;
    IXMLWriter* writer = createXMLWriter(file);
    file->drop();
    return writer;
}

IXMLWriter* CFileSystem::createXMLWriter(IWriteFile* file)
{
    return DUZ_NEW CXMLWriter(file);
}

IXMLWriter* CFileSystem::createXMLWriterUTF8(IWriteFile* file)
{
    return DUZ_NEW CXMLWriter(file, CXMLWriter::EXF_UTF8);
}

IAttributes* CFileSystem::createEmptyAttributes(video::IVideoDriver* driver)
{
    return DUZ_NEW CAttributes(driver);
}

IFileSystem* createFileSystem()
{
    return DUZ_NEW CFileSystem();
}

} // namespace io
} // namespace duz
