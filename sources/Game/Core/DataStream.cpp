/*
 * Turns typed values into bytes and back over a wrapped stream, held by reference, so it has to
 * outlive this object. Multi-byte numbers pass through decode and encode, which take the byte
 * order from one flag; single bytes go straight to the wrapped stream. The position is the wrapped
 * stream's own, so using either one moves both.
 */
#include "Core/DataStream.h"

#include "Core/Logs.h"
#include "core/DuzAlloc.h"

#include <cstring>

DataStream::DataStream(Stream& wrapped, endian e) : m_stream(wrapped), m_swap(e == BIG)
{
    m_open = wrapped.IsOpen();
}

unsigned int DataStream::decode(const unsigned char* p, int size) const
{
    unsigned int v = 0;
    for (int i = 0; i < size; ++i)
    {
        // For bytes 01 02 the shifts are 8 then 0 when swapping, giving 258, and otherwise 0 then
        // 8, giving 513.
        const int shift = m_swap ? 8 * (size - 1 - i) : 8 * i;
        v |= static_cast<unsigned int>(p[i]) << shift;
    }
    return v;
}

void DataStream::encode(unsigned int v, int size)
{
    unsigned char bytes[4];
    for (int i = 0; i < size; ++i)
    {
        const int shift = m_swap ? 8 * (size - 1 - i) : 8 * i;
        bytes[i] = static_cast<unsigned char>(v >> shift);
    }
    Write(bytes, size);
}

int DataStream::ReadInt()
{
    unsigned char b[4] = {0, 0, 0, 0};
    Read(b, 4);
    return static_cast<int>(decode(b, 4));
}

int DataStream::ReadShort()
{
    unsigned char b[2] = {0, 0};
    Read(b, 2);
    // The cast carries the sign: FFFE becomes -2 here but 65534 in ReadUnsignedShort.
    return static_cast<short>(decode(b, 2));
}

int DataStream::ReadUnsignedShort()
{
    unsigned char b[2] = {0, 0};
    Read(b, 2);
    return static_cast<int>(decode(b, 2));
}

float DataStream::ReadFloat()
{
    const unsigned int bits = static_cast<unsigned int>(ReadInt());
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

int DataStream::ReadByte()
{
    return m_stream.Read();
}

int DataStream::ReadUnsignedByte()
{
    return m_stream.Read() & 0xFF;
}

bool DataStream::ReadBoolean()
{
    return m_stream.Read() != 0;
}

char* DataStream::ReadAndAllocateString()
{
    const int n = ReadInt();
    // Checked before allocating, so a corrupt length can't ask for a huge block.
    if (n < 0 || n > Remaining())
    {
        Logs::error("String length beyond the data");
        return nullptr;
    }
    char* text = static_cast<char*>(CustomAlloc(static_cast<unsigned int>(n) + 1));
    if (!text)
        return nullptr;
    const int got = Read(text, n);
    // Ends the text after the bytes that arrived, so a short read leaves no uninitialised
    // characters in it.
    text[got > 0 ? got : 0] = 0;
    return text;
}

bool DataStream::readLengthPrefixed(int n, char* buffer, int capacity)
{
    if (buffer && capacity > 0)
        buffer[0] = 0;
    if (n < 0 || n > Remaining())
    {
        Logs::error("String length beyond the data");
        return false;
    }
    // One place is kept for the terminator: with capacity 8, a length of 7 fits whole, while 20
    // keeps 7 and skips 13. Without a usable buffer everything is skipped.
    const int keep = capacity <= 0 || !buffer ? 0 : (n < capacity ? n : capacity - 1);
    if (keep > 0)
    {
        const int got = Read(buffer, keep);
        buffer[got > 0 ? got : 0] = 0;
    }
    if (n > keep)
        Skip(n - keep);
    return n == keep && capacity > 0 && buffer;
}

bool DataStream::ReadString(char* buffer, int capacity)
{
    return readLengthPrefixed(ReadInt(), buffer, capacity);
}

bool DataStream::ReadUTF(char* buffer, int capacity)
{
    return readLengthPrefixed(ReadShort(), buffer, capacity);
}

int DataStream::Peek1()
{
    unsigned char b = 0;
    m_stream.Peek(&b, 1);
    return b;
}

int DataStream::Peek2()
{
    unsigned char b[2] = {0, 0};
    m_stream.Peek(b, 2);
    return static_cast<int>(decode(b, 2));
}

int DataStream::Peek4()
{
    unsigned char b[4] = {0, 0, 0, 0};
    m_stream.Peek(b, 4);
    return static_cast<int>(decode(b, 4));
}

void DataStream::WriteInt(int v)
{
    encode(static_cast<unsigned int>(v), 4);
}

void DataStream::WriteShort(int v)
{
    encode(static_cast<unsigned int>(v) & 0xFFFF, 2);
}

void DataStream::WriteFloat(float v)
{
    unsigned int bits;
    std::memcpy(&bits, &v, sizeof bits);
    encode(bits, 4);
}

void DataStream::WriteByte(int v)
{
    m_stream.Write(static_cast<char>(v));
}

void DataStream::WriteBoolean(bool v)
{
    m_stream.Write(static_cast<char>(v ? 1 : 0));
}

void DataStream::WriteUTF(const char* text)
{
    size_t n = text ? std::strlen(text) : 0;
    // ReadUTF takes the length as signed: 40000 would come back as -25536 and be refused.
    if (n > 32767)
        n = 32767;
    WriteShort(static_cast<int>(n));
    if (n > 0)
        Write(text, static_cast<int>(n));
}
