/*
 * Reads and writes strings as a 4-byte length, low byte first, followed by the bytes, and also
 * reads bare runs of bytes. Each call checks its arguments before it touches the stream.
 */
#include "Core/StreamReader.h"

#include "Core/IStreamBase.h"
#include "core/byteOrder.h"

bool StreamReader::readString(IStreamBase* stream, char* buffer, int capacity)
{
    if (!stream || !buffer || capacity <= 0)
        return false;
    // Leaves an empty string behind if the prefix does not arrive or is negative.
    buffer[0] = 0;
    unsigned char prefix[4];
    if (stream->read(prefix, 4) != 4)
        return false;
    const int n = static_cast<int>(duz::core::le32(prefix));
    if (n < 0)
        return false;
    // With capacity 8, a length of 7 fits whole; a length of 10 keeps 7 bytes, leaves 3 unread and
    // returns false.
    const int keep = n < capacity ? n : capacity - 1;
    const int64_t got = keep > 0 ? stream->read(reinterpret_cast<unsigned char*>(buffer), keep) : 0;
    // Terminates after the bytes that really arrived; a negative result counts as none.
    buffer[got > 0 ? got : 0] = 0;
    return n < capacity && got == keep;
}

bool StreamReader::readStringEx(IStreamBase* stream, char* buffer, int count)
{
    if (!stream || count < 0 || (!buffer && count > 0))
        return false;
    if (count == 0)
        return true;
    return stream->read(reinterpret_cast<unsigned char*>(buffer), count) == count;
}

bool StreamReader::writeString(IStreamBase* stream, const char* data, int length)
{
    if (!stream || length < 0 || (!data && length > 0))
        return false;
    const unsigned int n = static_cast<unsigned int>(length);
    const unsigned char prefix[4] = {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                                     static_cast<unsigned char>(n >> 16), static_cast<unsigned char>(n >> 24)};
    if (stream->write(prefix, 4) != 4)
        return false;
    return length == 0 || stream->write(reinterpret_cast<const unsigned char*>(data), length) == length;
}
