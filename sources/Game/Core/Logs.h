// The game's console log: diagnostics on standard output. Only the
// information, warning and error levels print in this build; the others are
// kept so that callers need no conditional compilation.
//
// Verbose (the start-up state) prints every message. Quiet, as the program
// runs for a player unless asked otherwise, drops the information and
// prints each warning or error text once a run.
#pragma once

class Logs
{
public:
    static void setVerbose(bool verbose);
    static bool verbose();

    //! The text and a line feed.
    static void info(const char* text);
    //! info() of a printf-style text (one line; a trailing line feed is
    //! dropped, info adds its own).
    static void infof(const char* format, ...)
#ifdef __GNUC__
        __attribute__((format(printf, 1, 2)))
#endif
        ;
    //! "WARNING: text".
    static void warning(const char* text);
    //! "ERROR: text".
    static void error(const char* text);
    static void debug(const char* text);
    static void trace(const char* context, const char* text);
    static void newPointer(void* pointer, const char* type, const char* file, int line);
};
