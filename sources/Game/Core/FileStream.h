// A stream over a buffered stdio file.
#pragma once

#include "Core/Stream.h"

#include <cstdio>

class FileStream : public Stream
{
public:
    FileStream() = default;
    //! Opens at once; IsOpen() and IsValid() tell whether it worked.
    FileStream(const char* path, int mode);
    ~FileStream() override;

    //! mode 0 or 1 "rb", 2 and 3 "r+b", 8 and 10 "ab", anything else with
    //! 16 or 32 "wb+"; other values open nothing.
    bool Open(const char* path, int mode);
    void Close() override;
    bool IsValid() const { return m_file != nullptr; }

    using Stream::Read;
    using Stream::Write;
    int Read(void* buffer, int count) override;
    int Write(const void* data, int count) override;
    int Seek(int offset, int whence) override;
    int Tell() override;

    int Size();
    //! Creates (or truncates) the file and closes it again.
    bool Create(const char* path);

    //! The whole file in a malloc'd block the caller frees with Unload; null
    //! (and a size of 0) when it cannot be read.
    static void* Load(const char* path, int* size);
    static void Unload(void* bytes);
    static bool Exist(const char* path);
    //! Removes "./" + name.
    static bool Delete(const char* name);

private:
    std::FILE* m_file = nullptr;
};
