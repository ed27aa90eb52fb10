// The file layer of this platform, over stdio. All three folders are "./":
// the application makes the resource folder the working directory first.
#pragma once

#include "Core/FileSystemBase.h"

#include <cstdio>

class FileSystemWin32 : public FileSystemBase
{
public:
    enum
    {
        //! Characters of a folder or of a whole joined path.
        PATH_SIZE = 255
    };

    FileSystemWin32();
    ~FileSystemWin32() override;

    const char* getRootPath() const override { return m_rootPath; }
    const char* getResourcesPath() const override { return m_resourcesPath; }
    const char* getSaveFilesPath() const override { return m_saveFilesPath; }
    void closeFile(IFileStream*& handle) override;
    //! Root path + name, read only.
    IFileStream* openFile(const char* name) override;
    //! Resources path + name, read only.
    IFileStream* openResource(const char* name) override;
    //! Save-files path + name, created or truncated, read and write.
    IFileStream* openSavefile(const char* name) override;
    //! Never on this platform.
    bool isFileNewerThan(const char* first, const char* second) const override;

    //! Sets the three folders to "./" again.
    void _getPaths();
    //! Reports nothing on this platform.
    bool _getFileInfo(const char* folder, const char* name, void* info);

    class _FileHandle : public IFileStream
    {
    public:
        _FileHandle(std::FILE* file, bool canRead, bool canWrite);
        ~_FileHandle() override;
        int64_t size() const override;
        bool canRead() const override { return m_canRead; }
        bool canWrite() const override { return m_canWrite; }
        int64_t read(unsigned char* buffer, int64_t count) override;
        int64_t write(const unsigned char* data, int64_t count) override;
        int seek(int64_t position) override;
        int64_t tell() const override;

    private:
        std::FILE* m_file;
        bool m_canRead;
        bool m_canWrite;
    };

private:
    IFileStream* open(const char* folder, const char* name, const char* mode, bool canRead, bool canWrite);

    char m_rootPath[PATH_SIZE + 1];
    char m_resourcesPath[PATH_SIZE + 1];
    char m_saveFilesPath[PATH_SIZE + 1];
};
