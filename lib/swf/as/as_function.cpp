#include "as/as_function.h"

#include "as/as_environment.h"
#include "display/player.h"

#include <cstdio>

namespace swf
{

const as_value& fn_call::arg(int i) const
{
    static const as_value s_undefined;
    return env ? env->bottom(first_arg_bottom_index - i) : s_undefined;
}

player* fn_call::get_player() const
{
    return env ? env->get_player() : nullptr;
}

const char* as_function::to_string()
{
    static char buffer[50];
    std::snprintf(buffer, sizeof buffer, "<function %s>", address_text(this).c_str());
    return buffer;
}

as_c_function::as_c_function(player* p, as_c_function_ptr func) : as_function(p), m_func(func)
{
    builtin_member("prototype", as_value(new as_object(p)));
}

void as_c_function::operator()(const fn_call& fn)
{
    if (m_func)
        m_func(fn);
}

as_value call_method(const as_value& func, as_environment* env, const as_value& this_value, int nargs,
                     int first_arg_bottom_index)
{
    as_value result;
    if (as_function* f = func.to_function())
    {
        // The function may drop its last other holder while it runs.
        const smart_ptr<as_function> hold = f;
        (*f)(fn_call(&result, this_value.to_object(), &this_value, env, nargs, first_arg_bottom_index));
    }
    return result;
}

} // namespace swf
