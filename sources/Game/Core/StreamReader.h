// Length-prefixed strings over the file layer's handles; lengths are 32-bit
// in the machine's order.
#pragma once

class IStreamBase;

namespace StreamReader
{
//! A length n, then min(n, capacity - 1) bytes and a terminator; true when
//! the whole string fitted. A cut string's other bytes stay unread. A
//! negative length, or bytes that do not arrive, give false.
bool readString(IStreamBase* stream, char* buffer, int capacity);
//! Exactly count bytes, no prefix, no terminator; true when all arrived.
bool readStringEx(IStreamBase* stream, char* buffer, int count);
//! The length as 4 bytes, then the bytes; true when all were written.
bool writeString(IStreamBase* stream, const char* data, int length);
} // namespace StreamReader
