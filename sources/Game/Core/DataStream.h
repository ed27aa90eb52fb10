// Typed reading and writing over another stream: integers, floats,
// booleans and length-prefixed strings, in big-endian (the data tables) or
// in the machine's little-endian order (saved game, preferences).
#pragma once

#include "Core/Stream.h"

class DataStream : public Stream
{
public:
    enum endian
    {
        //! The machine's order (little-endian).
        LITTLE = 0,
        //! Big-endian: every multi-byte value is byte-swapped.
        BIG = 1
    };

    DataStream(Stream& wrapped, endian e);

    using Stream::Read;
    using Stream::Write;
    int Read(void* buffer, int count) override { return m_stream.Read(buffer, count); }
    int Write(const void* data, int count) override { return m_stream.Write(data, count); }
    int Seek(int offset, int whence) override { return m_stream.Seek(offset, whence); }
    int Tell() override { return m_stream.Tell(); }
    //! Clears only this stream's own open flag.
    void Close() override { m_open = false; }
    int Skip(int n) { return Seek(n, 1); }

    // Bytes that do not arrive read as zeros.
    int ReadInt();
    int ReadShort();
    int ReadUnsignedShort();
    float ReadFloat();
    int ReadByte();
    int ReadUnsignedByte();
    bool ReadBoolean();
    //! A 32-bit length n and n bytes, as a new terminated string (CustomAlloc;
    //! free with CustomFree). Null, with a log line, for a negative length or
    //! one longer than the bytes left (the bytes are then left unread).
    char* ReadAndAllocateString();
    //! A 32-bit length n and n bytes, cut to capacity - 1 characters and
    //! terminated; the cut bytes are skipped. False when cut or refused (a
    //! negative length or one beyond the data: an empty string, nothing
    //! more read).
    bool ReadString(char* buffer, int capacity);
    //! The same with a signed 16-bit length.
    bool ReadUTF(char* buffer, int capacity);

    int Peek1();
    int Peek2();
    int Peek4();

    void WriteInt(int v);
    void WriteShort(int v);
    void WriteFloat(float v);
    void WriteByte(int v);
    void WriteBoolean(bool v);
    //! A 16-bit length and the bytes, no terminator; longer strings are cut
    //! at 32,767 bytes, the most a reader takes.
    void WriteUTF(const char* text);

    bool Swaps() const { return m_swap; }

private:
    unsigned int decode(const unsigned char* p, int size) const;
    void encode(unsigned int v, int size);
    bool readLengthPrefixed(int n, char* buffer, int capacity);

    Stream& m_stream;
    bool m_swap;
};
