#include "core/Encoding.h"

#include <climits>
#include <cstring>

namespace duz
{
namespace core
{

namespace
{

// Kept as a plain number so that values outside the enumeration survive a
// round trip through the setter and the getter.
s32 CurrentEncoding = ENC_SINGLE_BYTE;

struct SSequence
{
    s32 length;
    bool counted;
};

// The length of a UTF-8 sequence is decided by its first byte alone;
// continuation bytes are not checked.
SSequence sequenceAt(c8 first)
{
    const u8 b = static_cast<u8>(first);
    if (b < 0x80)
        return {1, true};
    if ((b & 0xE0) == 0xC0)
        return {2, true};
    if ((b & 0xF0) == 0xE0)
        return {3, true};
    if ((b & 0xF8) == 0xF0)
        return {4, true};
    return {1, false};
}

// The sequence length when all its bytes lie before the terminator, else 0:
// a sequence cut short by the end of the text ends every walk, so nothing is
// ever read past the terminating zero.
s32 wholeLength(const c8* p, s32 length)
{
    for (s32 i = 1; i < length; ++i)
        if (p[i] == 0)
            return 0;
    return length;
}

struct SWalk
{
    s32 chars;
    s32 bytes;
};

// Passes whole sequences from byte 'from' while the byte offset is below
// byteLimit and fewer than charLimit counted sequences were passed; the end
// of the text or a sequence cut short stops it. Stray bytes are passed
// without counting.
SWalk walk(const c8* text, s32 from, s32 byteLimit, s32 charLimit)
{
    SWalk w = {0, from};
    while (w.bytes < byteLimit && w.chars < charLimit)
    {
        const c8* p = text + w.bytes;
        if (!*p)
            break;
        const SSequence s = sequenceAt(*p);
        const s32 len = wholeLength(p, s.length);
        if (!len)
            break;
        if (s.counted)
            ++w.chars;
        w.bytes += len;
    }
    return w;
}

s32 decode(const u8* b, s32 n)
{
    switch (n)
    {
    case 1:
        return b[0] & 0x7F;
    case 2:
        return (b[0] & 0x1F) << 6 | (b[1] & 0x3F);
    case 3:
        return (b[0] & 0x0F) << 12 | (b[1] & 0x3F) << 6 | (b[2] & 0x3F);
    case 4:
        return (b[0] & 0x07) << 18 | (b[1] & 0x3F) << 12 | (b[2] & 0x3F) << 6 | (b[3] & 0x3F);
    default:
        return 0;
    }
}

s32 byteLength(const c8* text)
{
    return text ? static_cast<s32>(std::strlen(text)) : 0;
}

s32 utf8Count(const c8* text)
{
    s32 count = 0;
    const c8* p = text;
    while (*p)
    {
        const SSequence s = sequenceAt(*p);
        const s32 len = wholeLength(p, s.length);
        if (!len)
            break;
        if (s.counted)
            ++count;
        p += len;
    }
    return count;
}

// Walks from the start while the byte counter is below byteIndex; a byte
// inside a sequence thus yields the index of the following character.
s32 utf8CharFromByte(const c8* text, s32 byteIndex)
{
    return walk(text, 0, byteIndex, INT_MAX).chars;
}

// Byte offset reached from 'from' after passing 'count' counted sequences;
// stray bytes are passed without counting.
s32 utf8SkipChars(const c8* text, s32 from, s32 count)
{
    return walk(text, from, INT_MAX, count).bytes;
}

s32 characterCount(const c8* text)
{
    if (!text)
        return 0;
    if (CurrentEncoding == ENC_SINGLE_BYTE)
        return byteLength(text);
    if (CurrentEncoding == ENC_UTF8)
        return utf8Count(text);
    return 0;
}

bool isKnownEncoding()
{
    return CurrentEncoding == ENC_SINGLE_BYTE || CurrentEncoding == ENC_UTF8;
}

} // namespace

void setCharacterEncoding(Encoding encoding)
{
    CurrentEncoding = static_cast<s32>(encoding);
}

Encoding getCharacterEncoding()
{
    return static_cast<Encoding>(CurrentEncoding);
}

s32 encodedStrlen(const c8* text)
{
    return characterCount(text);
}

s32 getCharIndexFromByteIndex(const c8* text, s32 byteIndex)
{
    if (!isKnownEncoding() || byteIndex < 0 || byteIndex >= byteLength(text))
        return -1;
    if (CurrentEncoding == ENC_SINGLE_BYTE)
        return byteIndex;
    return utf8CharFromByte(text, byteIndex);
}

s32 getByteIndexFromCharIndex(const c8* text, s32 charIndex)
{
    if (!isKnownEncoding() || charIndex < 0 || charIndex >= characterCount(text))
        return -1;
    if (CurrentEncoding == ENC_SINGLE_BYTE)
        return charIndex;
    return utf8SkipChars(text, 0, charIndex);
}

s32 getNextCharIndex(const c8* text, s32 byteIndex)
{
    const s32 length = byteLength(text);
    if (!isKnownEncoding() || byteIndex < 0 || byteIndex >= length)
        return -1;
    if (CurrentEncoding == ENC_SINGLE_BYTE)
        return byteIndex + 1 == length ? byteIndex : byteIndex + 1;
    const s32 k = utf8CharFromByte(text, byteIndex);
    if (k + 1 == utf8Count(text))
        return byteIndex;
    return getByteIndexFromCharIndex(text, k + 1);
}

s32 getPrevCharIndex(const c8* text, s32 byteIndex)
{
    if (!isKnownEncoding() || byteIndex < 0 || byteIndex >= byteLength(text))
        return -1;
    if (CurrentEncoding == ENC_SINGLE_BYTE)
        return byteIndex == 0 ? 0 : byteIndex - 1;
    const s32 k = utf8CharFromByte(text, byteIndex);
    if (k == 0)
        return 0;
    return getByteIndexFromCharIndex(text, k - 1);
}

s32 getCharValue(const c8* text)
{
    if (!text)
        return 0;
    if (CurrentEncoding == ENC_SINGLE_BYTE)
        return static_cast<s32>(text[0]);
    if (CurrentEncoding == ENC_UTF8)
        return decode(reinterpret_cast<const u8*>(text), byteLength(text));
    return 0;
}

s32 iterateString(const c8*& cursor)
{
    if (!cursor)
        return 0;
    if (CurrentEncoding == ENC_SINGLE_BYTE)
        return static_cast<s32>(*cursor++);
    if (CurrentEncoding != ENC_UTF8)
        return 0;

    const c8* p = cursor;
    if (*p == 0)
    {
        cursor = p + 1;
        return 0;
    }
    const SSequence s = sequenceAt(*p);
    if (!s.counted)
    {
        cursor = p + 1;
        return 0;
    }
    const s32 len = wholeLength(p, s.length);
    if (!len)
    {
        // The text ends inside this sequence: stop on the terminator, so
        // the next call reads 0.
        while (*p)
            ++p;
        cursor = p;
        return 0;
    }
    u8 buffer[5] = {0, 0, 0, 0, 0};
    std::memcpy(buffer, p, static_cast<size_t>(len));
    cursor = p + len;
    return decode(buffer, static_cast<s32>(std::strlen(reinterpret_cast<const char*>(buffer))));
}

s32 getValueFromCharIndex(const c8* text, s32 charIndex)
{
    if (!isKnownEncoding() || charIndex < 0 || charIndex >= characterCount(text))
        return 0;
    if (CurrentEncoding == ENC_SINGLE_BYTE)
        return static_cast<s32>(text[charIndex]);

    const c8* p = text + utf8SkipChars(text, 0, charIndex);
    const SSequence s = sequenceAt(*p);
    s32 len = 1;
    if (s.counted)
    {
        len = wholeLength(p, s.length);
        if (!len)
            return 0;
    }
    u8 buffer[5] = {0, 0, 0, 0, 0};
    std::memcpy(buffer, p, static_cast<size_t>(len));
    return decode(buffer, static_cast<s32>(std::strlen(reinterpret_cast<const char*>(buffer))));
}

u32 iterateUTF8String(const c8*& cursor)
{
    if (!cursor || *cursor == 0)
        return 0;
    const c8* p = cursor;
    const SSequence s = sequenceAt(*p);
    if (!s.counted)
    {
        cursor = p + 1;
        return 0;
    }
    s32 taken = 1;
    while (taken < s.length && p[taken] != 0)
        ++taken;
    cursor = p + taken;
    // A lead byte whose sequence the text cuts short stands for no
    // character; decoding only its own bits would invent one ('C' for 0xC3).
    if (taken < s.length)
        return 0;
    return static_cast<u32>(decode(reinterpret_cast<const u8*>(p), taken));
}

u32 getUTF8charValue(const c8* bytes)
{
    if (!bytes)
        return 0;
    const s32 length = byteLength(bytes);
    const SSequence s = sequenceAt(bytes[0]);
    if (s.counted && length < s.length)
        return 0;
    return static_cast<u32>(decode(reinterpret_cast<const u8*>(bytes), length));
}

string<c8> encodeUTF8Char(u32 codePoint)
{
    c8 bytes[5] = {0, 0, 0, 0, 0};
    const u32 cp = codePoint;
    if (cp < 0x80)
    {
        bytes[0] = static_cast<c8>(cp);
    }
    else if (cp < 0x800)
    {
        bytes[0] = static_cast<c8>(0xC0 | (cp >> 6));
        bytes[1] = static_cast<c8>(0x80 | (cp & 0x3F));
    }
    else if (cp < 0x10000)
    {
        bytes[0] = static_cast<c8>(0xE0 | (cp >> 12));
        bytes[1] = static_cast<c8>(0x80 | ((cp >> 6) & 0x3F));
        bytes[2] = static_cast<c8>(0x80 | (cp & 0x3F));
    }
    else if (cp <= 0x10FFFF)
    {
        bytes[0] = static_cast<c8>(0xF0 | (cp >> 18));
        bytes[1] = static_cast<c8>(0x80 | ((cp >> 12) & 0x3F));
        bytes[2] = static_cast<c8>(0x80 | ((cp >> 6) & 0x3F));
        bytes[3] = static_cast<c8>(0x80 | (cp & 0x3F));
    }
    return string<c8>(bytes);
}

string<c8> encodeChar(u32 codePoint)
{
    if (CurrentEncoding == ENC_UTF8)
        return encodeUTF8Char(codePoint);
    c8 bytes[2] = {0, 0};
    if (CurrentEncoding == ENC_SINGLE_BYTE)
        bytes[0] = static_cast<c8>(codePoint & 0xFF);
    return string<c8>(bytes);
}

string<c8> encodedSubstr(const c8* text, s32 start, s32 length)
{
    if (!text || !isKnownEncoding())
        return string<c8>();
    const s32 count = characterCount(text);
    if (start < 0 || start >= count)
        return string<c8>();
    if (length == 0 || static_cast<s64>(start) + length > count)
        length = count - start;
    if (length < 0)
        return string<c8>();

    if (CurrentEncoding == ENC_SINGLE_BYTE)
        return string<c8>(text + start, static_cast<u32>(length));

    const s32 i = utf8SkipChars(text, 0, start);
    const s32 j = utf8SkipChars(text, i, length);
    return string<c8>(text + i, static_cast<u32>(j - i));
}

} // namespace core
} // namespace duz
