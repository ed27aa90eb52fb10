/*
 * Wraps a stdio file as a stream whose counts and positions are ints. Open() turns a mode number
 * into an fopen mode and drops any file held before; reading, writing and seeking then share that
 * file's single position. Load() uses a temporary stream of its own, so it touches no stream the
 * caller has open.
 */
#include "Core/FileStream.h"

#include "Core/Logs.h"

#include <climits>
#include <cstdlib>
#include <string>

namespace
{
// Each test clears the bits it accepts and looks for a remainder, so the order decides. Mode 10
// fails the first four tests and matches ~10, giving "ab"; mode 9 matches none and gives null; 33
// reaches the last test and gives "wb+".
const char* fileStreamModeText(int mode)
{
    if ((mode & ~1) == 0)
        return "rb";
    if ((mode & ~2) == 0)
        return "r+b";
    if ((mode & ~8) == 0)
        return "ab";
    if ((mode & ~3) == 0)
        return "r+b";
    if ((mode & ~10) == 0)
        return "ab";
    if (mode & (16 | 32))
        return "wb+";
    return nullptr;
}
} // namespace

FileStream::FileStream(const char* path, int mode)
{
    Open(path, mode);
}

FileStream::~FileStream()
{
    if (m_file)
        std::fclose(m_file);
}

bool FileStream::Open(const char* path, int mode)
{
    // Closing comes first, so a failed Open() leaves the stream closed rather than on its old
    // file.
    Close();
    const char* how = fileStreamModeText(mode);
    if (!path || !how)
        return false;
    m_file = std::fopen(path, how);
    m_open = m_file != nullptr;
    return m_open;
}

void FileStream::Close()
{
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
    m_open = false;
}

int FileStream::Read(void* buffer, int count)
{
    if (!m_file || !buffer || count <= 0)
        return 0;
    return static_cast<int>(std::fread(buffer, 1, static_cast<size_t>(count), m_file));
}

int FileStream::Write(const void* data, int count)
{
    if (!m_file || !data || count <= 0)
        return 0;
    return static_cast<int>(std::fwrite(data, 1, static_cast<size_t>(count), m_file));
}

int FileStream::Seek(int offset, int whence)
{
    if (!m_file)
        return -1;
    // The whence numbers are mapped by hand instead of relying on the values of the stdio
    // constants; others are refused.
    const int how = whence == 0 ? SEEK_SET : whence == 1 ? SEEK_CUR : whence == 2 ? SEEK_END : -1;
    if (how < 0)
        return -1;
    return std::fseek(m_file, offset, how);
}

int FileStream::Tell()
{
    if (!m_file)
        return -1;
    const long at = std::ftell(m_file);
    return at > INT_MAX ? -1 : static_cast<int>(at);
}

// Moves to the end to measure, then back, so the caller's next read or write is not displaced.
int FileStream::Size()
{
    if (!m_file)
        return 0;
    const long at = std::ftell(m_file);
    std::fseek(m_file, 0, SEEK_END);
    const long size = std::ftell(m_file);
    std::fseek(m_file, at, SEEK_SET);
    // The streams count in ints; a larger file is none of the game's data.
    return size < 0 || size > INT_MAX ? 0 : static_cast<int>(size);
}

// Mode 32 gives "wb+", which empties an existing file. The stream's earlier file is closed too.
bool FileStream::Create(const char* path)
{
    if (!Open(path, 32))
        return false;
    Close();
    return true;
}

void* FileStream::Load(const char* path, int* size)
{
    if (size)
        *size = 0;
    // The local stream's destructor closes the file on every return below.
    FileStream file;
    if (!file.Open(path, 1))
        return nullptr;
    std::fseek(file.m_file, 0, SEEK_END);
    const long length = std::ftell(file.m_file);
    std::fseek(file.m_file, 0, SEEK_SET);
    if (length < 0 || length > INT_MAX)
    {
        Logs::error("File too large to load:");
        Logs::error(path);
        return nullptr;
    }
    // An empty file still gives a block, so that "loaded" and "missing" differ.
    void* bytes = std::malloc(length > 0 ? static_cast<size_t>(length) : 1);
    if (!bytes)
        return nullptr;
    // The reported size is what was actually read, which may be less than the length measured.
    const int got = file.Read(bytes, static_cast<int>(length));
    if (size)
        *size = got;
    return bytes;
}

void FileStream::Unload(void* bytes)
{
    std::free(bytes);
}

// Tells whether the file can be opened for reading, so one that is present but unreadable counts
// as absent.
bool FileStream::Exist(const char* path)
{
    if (!path)
        return false;
    std::FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

bool FileStream::Delete(const char* name)
{
    if (!name)
        return false;
    char path[260];
    // snprintf returns the length it wanted to write, which reveals a cut path. With "./" and the
    // terminator, names up to 257 characters fit; a cut one could remove a different file.
    const int n = std::snprintf(path, sizeof path, "./%s", name);
    if (n < 0 || n >= static_cast<int>(sizeof path))
    {
        Logs::error("File name too long to delete:");
        Logs::error(name);
        return false;
    }
    return std::remove(path) == 0;
}
