/*
 * Builds copying, peeking, single-byte access and the remaining length on the Read, Write, Seek
 * and Tell that a concrete stream supplies. Peek and Remaining move the position and put it back,
 * so they need a stream that can seek.
 */
#include "Core/Stream.h"

Stream::~Stream() = default;

int Stream::Write(Stream& source, int count)
{
    char chunk[1024];
    int total = 0;
    while (count > 0)
    {
        const int want = count < static_cast<int>(sizeof chunk) ? count : static_cast<int>(sizeof chunk);
        const int got = source.Read(chunk, want);
        if (got <= 0)
            break;
        total += Write(chunk, got);
        count -= got;
        // A source that ran dry mid-chunk has nothing more to give.
        if (got < want)
            break;
    }
    return total;
}

int Stream::Peek(void* buffer, int count)
{
    const int at = Tell();
    const int got = Read(buffer, count);
    Seek(at, 0);
    return got;
}

int Stream::Read()
{
    // Starting from 0 makes a failed read return 0, the same as a real zero byte; byte 0xFF
    // returns -1.
    signed char c = 0;
    Read(&c, 1);
    return c;
}

int Stream::Write(char c)
{
    return Write(&c, 1);
}

int Stream::Remaining()
{
    const int at = Tell();
    if (at < 0)
        return 0;
    Seek(0, 2);
    const int end = Tell();
    Seek(at, 0);
    return end > at ? end - at : 0;
}
