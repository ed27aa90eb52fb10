#include "as/as_string.h"

#include "base/ev_string.h"

namespace swf
{

bool string_to_number(double* out, const char* text)
{
    if (!text || !*text)
        return false;
    char* end = nullptr;
    const double v = ev_strtod(text, &end);
    if (end == text || *end != 0)
        return false;
    *out = v;
    return true;
}

} // namespace swf
