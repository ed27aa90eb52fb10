/*
 * Converts between script numbers and text for natives that answer through fn.result, which may be
 * null. Number and the two parsers answer through one helper that makes this check; the text
 * method makes it first, before doing any work. Text that does not parse comes out as NaN.
 */
#include "as/as_number.h"

#include "as/as_native.h"
#include "as/as_string.h"
#include "movie/log.h"

#include <cmath>
#include <cstdint>

namespace swf
{

namespace
{

const char k_number_digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

void number_result(const fn_call& fn, double v)
{
    if (fn.result)
        fn.result->set_double(v);
}

} // namespace

void as_number_to_string(const fn_call& fn)
{
    if (!fn.result)
        return;
    const as_value& receiver = native_this(fn);
    if (fn.nargs < 1)
    {
        // The value's own text form: "NaN", else "%.14g".
        fn.result->set_ev_string(as_value(receiver.to_number()).to_ev_string());
        return;
    }
    const int radix = native_int_arg(fn, 0);
    if (radix < 2 || radix > 36)
    {
        fn.result->set_string("");
        return;
    }
    const int v = receiver.to_int();
    // The magnitude in 64 bits: the most negative 32-bit value has no
    // positive twin in 32.
    std::int64_t magnitude = v < 0 ? -static_cast<std::int64_t>(v) : v;
    char text[40];
    // Digits come out lowest first, so the text is filled from the end backwards. Radix 2 is the
    // longest case: 32 digits, a sign and the terminator take 34 of the 40 bytes.
    int at = sizeof text - 1;
    text[at] = 0;
    // The body runs before the test, so 0 still gives one digit. 255 in radix 16 writes F (255 %
    // 16 = 15), then F again from the remaining 15.
    do
    {
        text[--at] = k_number_digits[magnitude % radix];
        magnitude /= radix;
    } while (magnitude > 0);
    if (v < 0)
        text[--at] = '-';
    fn.result->set_string(text + at);
}

void as_number_valueof(const fn_call&)
{
}

void as_global_number_ctor(const fn_call& fn)
{
    number_result(fn, fn.nargs == 1 ? native_arg(fn, 0).to_number() : 0.0);
}

void as_global_isnan(const fn_call& fn)
{
    if (fn.result)
        fn.result->set_bool(fn.nargs == 1 ? std::isnan(native_arg(fn, 0).to_number()) : true);
}

void as_global_parse_int(const fn_call& fn)
{
    if (fn.nargs < 1)
    {
        number_result(fn, NAN);
        return;
    }
    if (fn.nargs == 2)
        log_error("parseInt: radix is not yet supported\n");
    int v = 0;
    if (string_to_number(&v, native_arg(fn, 0).to_string()))
        number_result(fn, v);
    else
        number_result(fn, NAN);
}

void as_global_parse_float(const fn_call& fn)
{
    double v = 0;
    if (fn.nargs == 1 && string_to_number(&v, native_arg(fn, 0).to_string()))
        number_result(fn, v);
    else
        number_result(fn, NAN);
}

} // namespace swf
