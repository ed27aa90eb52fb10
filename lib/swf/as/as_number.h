// Script numbers: the methods every number value answers through the
// standard method table of numbers, the global Number conversion, and the
// global functions isNaN, parseInt and parseFloat.
#pragma once

namespace swf
{

struct fn_call;

// toString(): the receiver's text ("NaN", else "%.14g"). toString(radix):
// for a radix of 2 to 36 the receiver truncated to 32 bits (NaN gives 0)
// in digits 0-9 and A-Z, a negative one as "-" and its magnitude; any other
// radix gives "".
void as_number_to_string(const fn_call& fn);
// No result.
void as_number_valueof(const fn_call& fn);

// Number(v): the number of its one argument; with none or more, 0.
void as_global_number_ctor(const fn_call& fn);
// isNaN(v): whether its one argument's number is NaN; with none or more,
// true.
void as_global_isnan(const fn_call& fn);
// parseInt(text): the text as a whole decimal integer (leading white space
// and a sign allowed, saturated to 32 bits), else NaN. A second argument,
// the radix, is logged as unsupported and otherwise ignored.
void as_global_parse_int(const fn_call& fn);
// parseFloat(text): the text as a whole floating-point number, else NaN;
// with no argument or more than one, NaN.
void as_global_parse_float(const fn_call& fn);

} // namespace swf
