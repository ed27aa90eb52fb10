#include "as/as_global.h"

#include "as/as_function.h"
#include "movie/log.h"

namespace swf
{

void as_global_trace(const fn_call& fn)
{
    const as_value undefined;
    const as_value& v = fn.nargs > 0 ? fn.arg(0) : undefined;
    log_msg("%s\n", v.to_string());
}

} // namespace swf
