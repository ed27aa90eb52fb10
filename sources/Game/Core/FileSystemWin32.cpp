/*
 * Opens files by name in three folders, all set to the current directory, and returns each as a
 * heap handle over a stdio file. The open functions differ in folder, mode and access flags and
 * meet in open(), which builds the path. The handle owns its stdio file and closes it when
 * destroyed, so callers must give it back through closeFile().
 */
#include "Core/FileSystemWin32.h"

#include "Core/Logs.h"

#include <cstring>

FileSystemWin32::FileSystemWin32()
{
    _getPaths();
}

FileSystemWin32::~FileSystemWin32() = default;

void FileSystemWin32::_getPaths()
{
    std::strcpy(m_rootPath, "./");
    std::strcpy(m_resourcesPath, "./");
    std::strcpy(m_saveFilesPath, "./");
}

bool FileSystemWin32::_getFileInfo(const char*, const char*, void*)
{
    return false;
}

// Nulling the caller's pointer makes a second call on it do nothing; other copies of the pointer
// are left dangling.
void FileSystemWin32::closeFile(IFileStream*& handle)
{
    if (!handle)
        return;
    delete handle;
    handle = nullptr;
}

IFileStream* FileSystemWin32::open(const char* folder, const char* name, const char* mode, bool canRead,
                                   bool canWrite)
{
    if (!name)
        return nullptr;
    char path[PATH_SIZE + 1] = {};
    const int n = std::snprintf(path, sizeof path, "%s%s", folder, name);
    // The buffer has one byte more than PATH_SIZE, so a path of exactly PATH_SIZE characters still
    // fits with its terminator.
    if (n < 0 || n > PATH_SIZE)
    {
        // Cut, it would name another file.
        Logs::error("Path too long for the file layer:");
        Logs::error(name);
        return nullptr;
    }
    std::FILE* file = std::fopen(path, mode);
    if (!file)
        return nullptr;
    return new _FileHandle(file, canRead, canWrite);
}

IFileStream* FileSystemWin32::openFile(const char* name)
{
    return open(m_rootPath, name, "rb", true, false);
}

IFileStream* FileSystemWin32::openResource(const char* name)
{
    return open(m_resourcesPath, name, "rb", true, false);
}

// "w+b" creates the file or empties an existing one, so reads return only what was written since
// opening.
IFileStream* FileSystemWin32::openSavefile(const char* name)
{
    return open(m_saveFilesPath, name, "w+b", true, true);
}

bool FileSystemWin32::isFileNewerThan(const char*, const char*) const
{
    return false;
}

FileSystemWin32::_FileHandle::_FileHandle(std::FILE* file, bool canRead, bool canWrite)
    : m_file(file), m_canRead(canRead), m_canWrite(canWrite)
{
}

FileSystemWin32::_FileHandle::~_FileHandle()
{
    if (m_file)
        std::fclose(m_file);
}

// Puts the position back after measuring, so reading carries on where it was. m_file needs no
// check: open() makes handles only for files that opened.
int64_t FileSystemWin32::_FileHandle::size() const
{
    const long at = std::ftell(m_file);
    std::fseek(m_file, 0, SEEK_END);
    const long size = std::ftell(m_file);
    std::fseek(m_file, at, SEEK_SET);
    return size;
}

// Returns fewer bytes than asked at the end of the file. On a handle that also writes, stdio
// requires a seek between a write and the next read.
int64_t FileSystemWin32::_FileHandle::read(unsigned char* buffer, int64_t count)
{
    if (!m_canRead || !buffer || count <= 0)
        return 0;
    return static_cast<int64_t>(std::fread(buffer, 1, static_cast<size_t>(count), m_file));
}

int64_t FileSystemWin32::_FileHandle::write(const unsigned char* data, int64_t count)
{
    if (!m_canWrite || !data || count <= 0)
        return 0;
    return static_cast<int64_t>(std::fwrite(data, 1, static_cast<size_t>(count), m_file));
}

int FileSystemWin32::_FileHandle::seek(int64_t position)
{
    return std::fseek(m_file, static_cast<long>(position), SEEK_SET);
}

int64_t FileSystemWin32::_FileHandle::tell() const
{
    return std::ftell(m_file);
}
