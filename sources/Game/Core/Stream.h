// The byte streams through which the game reads its data tables, saved game
// and preferences: files (FileStream), memory (BufferStream, ResStream) and
// a typed reader and writer over either (DataStream).
#pragma once

class Stream
{
public:
    Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    virtual ~Stream();

    virtual void Close() { m_open = false; }
    //! Copies up to count bytes into buffer; returns how many arrived.
    virtual int Read(void* buffer, int count) = 0;
    //! Returns how many bytes were written.
    virtual int Write(const void* data, int count) = 0;
    //! whence 0 from the start, 1 from the position, 2 from the end; 0 on success.
    virtual int Seek(int offset, int whence) = 0;
    virtual int Tell() = 0;
    //! Copies count bytes from source, in chunks of at most 1024 bytes.
    virtual int Write(Stream& source, int count);
    //! Reads without moving.
    virtual int Peek(void* buffer, int count);

    //! One byte as a signed value (-128 to 127); 0 past the end.
    int Read();
    //! One byte.
    int Write(char c);

    bool IsOpen() const { return m_open; }

    //! Bytes between the position and the end of the data (0 when unknown),
    //! so that readers can refuse lengths that promise more than there is.
    int Remaining();

protected:
    bool m_open = false;
};
