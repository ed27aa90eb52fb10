/*
 * Converts script values with to_bool and answers them as text or as a boolean, while the valueof
 * native leaves the result untouched.
 */
#include "as/as_boolean.h"

#include "as/as_native.h"

namespace swf
{

void as_boolean_to_string(const fn_call& fn)
{
    if (fn.result)
        fn.result->set_string(native_this(fn).to_bool() ? "true" : "false");
}

void as_boolean_valueof(const fn_call&)
{
}

void as_global_boolean_ctor(const fn_call& fn)
{
    if (fn.result)
        fn.result->set_bool(fn.nargs == 1 ? native_arg(fn, 0).to_bool() : false);
}

} // namespace swf
