// Script strings: the methods every string value answers through the
// standard method table of strings, the global String conversion, and the
// parsing of texts as numbers the way scripts convert them.
//
// A method reads its receiver from the call's `this` value and turns it into
// text first, so it works on any value. Positions given and returned count
// UTF-8 characters, except the start of indexOf and lastIndexOf and the
// length, which count bytes.
#pragma once

namespace swf
{

struct fn_call;

// True when the whole text (leading white space allowed) reads as a number,
// stored in out: the C library's floating-point syntax (exponents,
// hexadecimal, inf, nan) in the "C" locale, whatever the process locale.
bool string_to_number(double* out, const char* text);
// True when the whole text (leading white space and a sign allowed) reads as
// a decimal integer, stored in out; one beyond the 32-bit range is stored as
// the nearest limit.
bool string_to_number(int* out, const char* text);

// String(v): the text of its one argument; with none or more, "".
void as_global_string_ctor(const fn_call& fn);

void string_to_string(const fn_call& fn);
// fromCharCode(c, ...): each argument as a 32-bit unsigned code point
// (negative and NaN give 0, which adds nothing) appended as UTF-8.
void string_from_char_code(const fn_call& fn);
// charCodeAt(i): the code point of character i, or NaN.
void string_char_code_at(const fn_call& fn);
// concat(v, ...): the receiver and each argument's text.
void string_concat(const fn_call& fn);
// indexOf(s, start): the characters before the first s at or after byte
// start (clamped to the text), or -1.
void string_index_of(const fn_call& fn);
// lastIndexOf(s, start): the characters before the last s at or after byte
// start (clamped to the text), or -1; an empty s is found at the end.
void string_last_index_of(const fn_call& fn);
// slice(a, b): characters [a, b), each counted from the end when negative.
void string_slice(const fn_call& fn);
// split(separator, limit): a new Array of the pieces.
void string_split(const fn_call& fn);
// substring(a, b): characters [min, max) of the two, clamped to the text.
void string_substring(const fn_call& fn);
// substr(a, n): n characters from a (a negative a counts as 0); no result
// when that range is empty.
void string_substr(const fn_call& fn);
// Only the letters A-Z and a-z change.
void string_to_lowercase(const fn_call& fn);
void string_to_uppercase(const fn_call& fn);
// charAt(i): character i, or no result.
void string_char_at(const fn_call& fn);
// The getter of the property length: the receiver's bytes.
void string_length(const fn_call& fn);

} // namespace swf
