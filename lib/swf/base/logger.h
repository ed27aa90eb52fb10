// A stand-alone logger with its own callback and verbose flag. The player's
// diagnostics go through swf::log_msg instead; this one serves the base
// library's own tools.
#pragma once

namespace swf
{
namespace logger
{
enum log_type
{
    LOG_VERBOSE = 0,
    LOG_MSG = 1,
    LOG_ERROR = 2
};

typedef void (*log_callback)(int type, const char* text);

extern log_callback s_log_callback;
extern bool FLAG_verbose_log;

void register_log_callback(log_callback callback);
void set_standard_log_handlers();
// Errors to standard error, everything else to standard output, unchanged.
void standard_logger(int type, const char* text);

// Formatted into 500 bytes (at most 499 characters) and handed to the callback.
void error(const char* format, ...) __attribute__((format(printf, 1, 2)));
void msg(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Only while FLAG_verbose_log is set.
void vmsg(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Back to the start-up state: no callback, verbose off (for tests).
void reset();
} // namespace logger

namespace file_util
{
// The text after the last '.' of the path, or the empty string at the path's
// end when there is no dot or a '/' follows the last one.
const char* get_extension(const char* path);
} // namespace file_util
} // namespace swf
