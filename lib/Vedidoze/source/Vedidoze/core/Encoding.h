// Character-wise walking of narrow text under one process-wide encoding
// setting: one byte per character, or UTF-8. Text-handling code (caret
// movement, cutting a label to a number of characters, reading code points)
// uses these so it works the same way in both encodings.
#pragma once

#include "core/duzTypes.h"
#include "core/string.h"

namespace duz
{
namespace core
{

// How narrow text is encoded. Any other value makes every function below
// return its empty result.
enum Encoding
{
    ENC_SINGLE_BYTE = 0,
    ENC_UTF8 = 1
};

// The setting is a plain global meant to be set once at start-up; every
// function reads it on each call.
void setCharacterEncoding(Encoding encoding);
Encoding getCharacterEncoding();

// Number of characters (UTF-8: lead bytes of whole sequences; stray bytes do
// not count), byte length in single-byte mode, 0 in other modes.
s32 encodedStrlen(const c8* text);

// Index conversions. Out of range (negative, or at or past the byte length or
// the character count) gives -1; other modes give -1.
s32 getCharIndexFromByteIndex(const c8* text, s32 byteIndex);
s32 getByteIndexFromCharIndex(const c8* text, s32 charIndex);
s32 getNextCharIndex(const c8* text, s32 byteIndex);
s32 getPrevCharIndex(const c8* text, s32 byteIndex);

// Single-byte mode: the first byte as a signed value. UTF-8: the whole text
// decoded as one sequence (0 when it is not 1 to 4 bytes long).
s32 getCharValue(const c8* text);

// Value of the character at the cursor; moves the cursor past it. At the
// terminating zero it gives 0 and still steps over the zero, so callers stop
// when they read 0.
s32 iterateString(const c8*& cursor);

// Value of the character with the given index; 0 when out of range.
s32 getValueFromCharIndex(const c8* text, s32 charIndex);

// The code point as narrow text of the current encoding.
string<c8> encodeChar(u32 codePoint);

// Length characters from character start (length 0 or too long: the rest).
string<c8> encodedSubstr(const c8* text, s32 start, s32 length);

// UTF-8 whatever the encoding setting (the TrueType font's UTF-8 text):
// decodes the character at the cursor and moves the cursor behind it. A stray
// byte (a continuation byte, 0xF8-0xFF) is passed alone and gives 0; a
// sequence cut short by the terminating zero gives 0 and leaves the cursor on
// the zero, never behind it, so a loop running while *cursor is not 0 ends.
u32 iterateUTF8String(const c8*& cursor);

// One zero-terminated sequence of 1 to 4 bytes decoded by its length; any
// other length (or null) gives 0.
u32 getUTF8charValue(const c8* bytes);

// The code point as UTF-8 whatever the encoding setting: 1 to 4 bytes, the
// empty string for 0 and for code points beyond 0x10FFFF.
string<c8> encodeUTF8Char(u32 codePoint);

} // namespace core
} // namespace duz
