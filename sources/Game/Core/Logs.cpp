#include "Core/Logs.h"

#include <cstdarg>
#include <cstdio>
#include <set>
#include <string>

namespace
{
bool g_verbose = true;

// The warnings and errors printed so far, while quiet.
std::set<std::string>& printedTexts()
{
    static std::set<std::string> printed;
    return printed;
}

// Quiet, a text already printed is not printed again.
bool firstTime(const char* text)
{
    return g_verbose || printedTexts().insert(text ? text : "").second;
}

// A null text prints as an empty one rather than reaching printf.
const char* logsPrintable(const char* text)
{
    return text ? text : "";
}
} // namespace

void Logs::setVerbose(bool verbose)
{
    g_verbose = verbose;
    printedTexts().clear();
}

bool Logs::verbose()
{
    return g_verbose;
}

void Logs::info(const char* text)
{
    if (g_verbose)
        std::printf("%s\n", logsPrintable(text));
}

void Logs::infof(const char* format, ...)
{
    if (!g_verbose || !format)
        return;
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::string text(line);
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    info(text.c_str());
}

void Logs::warning(const char* text)
{
    if (firstTime(text))
        std::printf("WARNING: %s\n", logsPrintable(text));
}

void Logs::error(const char* text)
{
    if (firstTime(text))
        std::printf("ERROR: %s\n", logsPrintable(text));
}

void Logs::debug(const char*) {}

void Logs::trace(const char*, const char*) {}

void Logs::newPointer(void*, const char*, const char*, int) {}
