// The player's log: every message of the player goes through log_msg and
// log_error to one replaceable callback. Four flags ask optional code to
// say more.
#pragma once

namespace swf
{

typedef void (*log_callback_t)(bool error, const char* text);

// Null turns logging off. At start the callback is standard_logger.
void register_log_callback(log_callback_t callback);
log_callback_t get_log_callback();
// Errors to standard error, messages to standard output, text unchanged.
void standard_logger(bool error, const char* text);

// Formatted into 500 bytes (at most 499 characters); nothing at all is
// formatted without a callback.
void log_msg(const char* format, ...) __attribute__((format(printf, 1, 2)));
void log_error(const char* format, ...) __attribute__((format(printf, 1, 2)));

bool get_verbose_parse();
void set_verbose_parse(bool on);
bool get_verbose_action();
void set_verbose_action(bool on);
bool get_verbose_dlist();
void set_verbose_dlist(bool on);
bool get_verbose_debug();

// The callback and the flags as at start (for tests).
void reset_log();

} // namespace swf
