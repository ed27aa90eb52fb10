// What the natives of the built-in classes share: their arguments read by
// number, where one the caller did not pass reads undefined without
// touching the value stack, and the integer rule every index, count and
// radix follows.
#pragma once

#include "as/as_function.h"
#include "as/as_value.h"

namespace swf
{

// Argument i of the call, or undefined when the call has fewer.
inline const as_value& native_arg(const fn_call& fn, int i)
{
    static const as_value s_missing;
    return i >= 0 && i < fn.nargs ? fn.arg(i) : s_missing;
}

// The receiver of a method of a primitive (`this` as the caller has it);
// undefined when the call has none.
inline const as_value& native_this(const fn_call& fn)
{
    static const as_value s_missing;
    return fn.this_value ? *fn.this_value : s_missing;
}

// Argument i truncated toward zero to 32 bits: NaN and a missing argument
// give 0, values beyond the range the nearest limit.
inline int native_int_arg(const fn_call& fn, int i)
{
    return native_arg(fn, i).to_int();
}

} // namespace swf
