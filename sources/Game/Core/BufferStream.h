// A stream over memory: its own storage (the first 1024 bytes inside the
// object, a heap block beyond) or bytes the caller supplies.
#pragma once

#include "Core/Stream.h"

class BufferStream : public Stream
{
public:
    enum
    {
        INLINE_SIZE = 1024
    };

    BufferStream();
    //! With data: reads and writes those bytes (size of them), which stay the
    //! caller's. Without: owned storage holding size zero bytes.
    BufferStream(int mode, int size, void* data);
    //! As above, then the owns flag is set to owns (true hands a malloc'd
    //! data block over to the stream).
    BufferStream(int mode, int size, void* data, bool owns);
    ~BufferStream() override;

    void Open(int mode, int size, void* data);
    void Open(int mode, int size, void* data, bool owns);
    //! Owned storage goes back to the inline buffer, empty.
    void Close() override;

    //! Grows owned storage to hold n bytes (twice n, at least 1024), keeping
    //! the valid bytes; false when it cannot (storage not owned, no memory).
    bool ReserveBuffer(int n);

    using Stream::Read;
    using Stream::Write;
    int Read(void* buffer, int count) override;
    //! Writes beyond caller-supplied bytes are cut at their end; returns
    //! what was written.
    int Write(const void* data, int count) override;
    int Write(Stream& source, int count) override;
    int Seek(int offset, int whence) override;
    int Tell() override { return m_position; }

    //! The byte at the position.
    unsigned char* GetPtr() { return m_data + m_position; }
    //! Moves count bytes forward; returns where the position was.
    unsigned char* GetBytes(int count);

    //! A one-byte length n, then n bytes: *out gets a new terminated copy
    //! (CustomAlloc; the caller frees it with CustomFree) and n + 1 is
    //! returned. A length that is negative or longer than the bytes left
    //! gives null and 0.
    int ReadString(char** out);

    int Length() const { return m_length; }
    int Capacity() const { return m_capacity; }
    bool Owns() const { return m_owns; }

private:
    // Makes room for count bytes at the position; returns how many fit.
    int makeRoom(int count);
    void releaseHeap();

    unsigned char m_inline[INLINE_SIZE];
    int m_mode = 0;
    unsigned char* m_data = m_inline;
    int m_length = 0;
    int m_capacity = INLINE_SIZE;
    int m_position = 0;
    bool m_owns = true;
};

//! A memory stream over a whole file, loaded at construction and freed with
//! the stream.
class ResStream : public BufferStream
{
public:
    //! Empty and closed when the file cannot be read.
    ResStream(const char* path, int mode);
    ResStream() = default;
    //! Empty and closed; the id is not used.
    explicit ResStream(int id);
    ~ResStream() override;

    bool IsLoaded() const { return m_loaded; }

private:
    void* m_bytes = nullptr;
    bool m_loaded = false;
};
