#include "Core/Logs.h"

#include <cstdio>

namespace
{
// A null text prints as an empty one rather than reaching printf.
const char* logsPrintable(const char* text)
{
    return text ? text : "";
}
} // namespace

void Logs::info(const char* text)
{
    std::printf("%s\n", logsPrintable(text));
}

void Logs::warning(const char* text)
{
    std::printf("WARNING: %s\n", logsPrintable(text));
}

void Logs::error(const char* text)
{
    std::printf("ERROR: %s\n", logsPrintable(text));
}

void Logs::debug(const char*) {}

void Logs::trace(const char*, const char*) {}

void Logs::newPointer(void*, const char*, const char*, int) {}
