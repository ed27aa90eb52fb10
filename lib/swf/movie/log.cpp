/*
 * Formats printf-style messages into one static buffer and hands the text, with an error mark, to
 * the current callback. Callback, buffer and flags are plain statics without a lock, so two
 * threads must not log at once.
 */
#include "movie/log.h"

#include <cstdarg>
#include <cstdio>

namespace swf
{

static log_callback_t s_log_callback = standard_logger;
// Overwritten by the next message: a callback that keeps its text must copy it, and one that logs
// again loses it.
static char s_log_buffer[500];
static bool s_verbose_parse = false;
static bool s_verbose_action = false;
static bool s_verbose_dlist = false;
static const bool s_verbose_debug = true;

void register_log_callback(log_callback_t callback)
{
    s_log_callback = callback;
}

log_callback_t get_log_callback()
{
    return s_log_callback;
}

void standard_logger(bool error, const char* text)
{
    // Not printf, since formatted text may still hold percent signs.
    std::fputs(text, error ? stderr : stdout);
}

static void logDispatch(bool error, const char* format, va_list args)
{
    if (!s_log_callback)
        return;
    // A 600-character message arrives as its first 499 and a terminating zero, with no sign of the
    // cut.
    std::vsnprintf(s_log_buffer, sizeof s_log_buffer, format, args);
    s_log_callback(error, s_log_buffer);
}

void log_msg(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    logDispatch(false, format, args);
    va_end(args);
}

void log_error(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    logDispatch(true, format, args);
    va_end(args);
}

bool get_verbose_parse()
{
    return s_verbose_parse;
}
void set_verbose_parse(bool on)
{
    s_verbose_parse = on;
}
bool get_verbose_action()
{
    return s_verbose_action;
}
void set_verbose_action(bool on)
{
    s_verbose_action = on;
}
bool get_verbose_dlist()
{
    return s_verbose_dlist;
}
void set_verbose_dlist(bool on)
{
    s_verbose_dlist = on;
}
bool get_verbose_debug()
{
    return s_verbose_debug;
}

void reset_log()
{
    s_log_callback = standard_logger;
    s_verbose_parse = false;
    s_verbose_action = false;
    s_verbose_dlist = false;
}

} // namespace swf
