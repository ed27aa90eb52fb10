/*
 * Formats messages and passes them to one global callback, and finds file extensions in paths. The
 * public logging functions differ in the type they pass on, and the verbose one also checks its
 * flag first. Until a callback is set, messages are dropped.
 */
#include "base/logger.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace swf
{
namespace logger
{
log_callback s_log_callback = nullptr;
bool FLAG_verbose_log = false;

void register_log_callback(log_callback callback)
{
    s_log_callback = callback;
}

void set_standard_log_handlers()
{
    s_log_callback = standard_logger;
}

void standard_logger(int type, const char* text)
{
    std::fputs(text, type == LOG_ERROR ? stderr : stdout);
}

static void loggerDispatch(int type, const char* format, va_list args)
{
    // Without a callback the text is not even formatted.
    if (!s_log_callback)
        return;
    char buffer[500];
    // Longer text is cut, and the buffer is still terminated.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    s_log_callback(type, buffer);
}

void error(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    loggerDispatch(LOG_ERROR, format, args);
    va_end(args);
}

void msg(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    loggerDispatch(LOG_MSG, format, args);
    va_end(args);
}

void vmsg(const char* format, ...)
{
    if (!FLAG_verbose_log)
        return;
    va_list args;
    va_start(args, format);
    loggerDispatch(LOG_VERBOSE, format, args);
    va_end(args);
}

void reset()
{
    s_log_callback = nullptr;
    FLAG_verbose_log = false;
}
} // namespace logger

namespace file_util
{
const char* get_extension(const char* path)
{
    const char* dot = std::strrchr(path, '.');
    const char* end = path + std::strlen(path);
    // A dot before a later slash belongs to a directory: "a.b/c" gives the empty string, while
    // "x.tar.gz" gives "gz".
    if (!dot || std::strchr(dot, '/'))
        return end;
    return dot + 1;
}
} // namespace file_util
} // namespace swf
