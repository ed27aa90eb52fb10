// The engine's file system: three lists of archives searched in a fixed
// order before the disk, and the path helpers.
#pragma once

#include "core/array.h"
#include "io/IFileSystem.h"

#include <cstdio>

namespace duz
{
namespace io
{

class CZipReader;
class CPakReader;
class CUnZipReader;

class CFileSystem : public IFileSystem
{
public:
    CFileSystem();
    ~CFileSystem() override;

    IReadFile* createAndOpenFile(const c8* filename) override;
    IReadFile* createMemoryReadFile(void* memory, s32 len, const c8* fileName,
                                    bool deleteMemoryWhenDropped = false) override;
    IWriteFile* createAndWriteFile(const c8* filename, bool append = false) override;
    bool addZipFileArchive(const c8* filename, bool ignoreCase = true, bool ignorePaths = true) override;
    bool addFolderFileArchive(const c8* filename, bool ignoreCase = true, bool ignorePaths = true) override;
    bool addPakFileArchive(const c8* filename, bool ignoreCase = true, bool ignorePaths = true) override;
    const c8* getWorkingDirectory() override;
    bool changeWorkingDirectoryTo(const c8* newDirectory) override;
    core::stringc getAbsolutePath(const core::stringc& filename) const override;
    core::stringc getFileDir(const core::stringc& filename) const override;
    core::stringc getFileBasename(const core::stringc& filename, bool keepExtension = true) const override;
    IFileList* createFileList() override;
    bool existFile(const c8* filename) const override;
    bool existFile(const core::stringc& filename) const override;
    IXMLReader* createXMLReader(const c8* filename) override;
    IXMLReader* createXMLReader(IReadFile* file) override;
    IXMLReaderUTF8* createXMLReaderUTF8(const c8* filename) override;
    IXMLReaderUTF8* createXMLReaderUTF8(IReadFile* file) override;
    IXMLWriter* createXMLWriter(const c8* filename) override;
    IXMLWriter* createXMLWriter(IWriteFile* file) override;
    IXMLWriter* createXMLWriterUTF8(IWriteFile* file) override;
    IAttributes* createEmptyAttributes(video::IVideoDriver* driver = nullptr) override;

    // The one place where the engine opens a disk file by name.
    static FILE* open(const c8* path, const c8* mode);

private:
    core::array<CZipReader*> ZipFileSystems;
    core::array<CPakReader*> PakFileSystems;
    core::array<CUnZipReader*> UnZipFileSystems;

    // Shared by every file system of the program.
    static c8 WorkingDirectory[1024];
};

// A new file system with no archives.
IFileSystem* createFileSystem();

} // namespace io
} // namespace duz
