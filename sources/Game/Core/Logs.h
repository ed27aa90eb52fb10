// The game's console log: diagnostics on standard output. Only the
// information, warning and error levels print in this build; the others are
// kept so that callers need no conditional compilation.
#pragma once

class Logs
{
public:
    //! The text and a line feed.
    static void info(const char* text);
    //! "WARNING: text".
    static void warning(const char* text);
    //! "ERROR: text".
    static void error(const char* text);
    static void debug(const char* text);
    static void trace(const char* context, const char* text);
    static void newPointer(void* pointer, const char* type, const char* file, int line);
};
