// Script strings: parsing texts as numbers the way scripts convert them.
#pragma once

namespace swf
{

// True when the whole text (leading white space allowed) reads as a number,
// stored in out: the C library's floating-point syntax (exponents,
// hexadecimal, inf, nan) in the "C" locale, whatever the process locale.
bool string_to_number(double* out, const char* text);

} // namespace swf
