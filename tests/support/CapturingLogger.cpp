/*
 * Replaces the engine's global logger for the lifetime of the object and stores each message as a
 * line of text with its level. The four log overloads reduce narrow, wide and hinted messages to
 * one form, which the search functions then scan.
 */
#include "support/CapturingLogger.h"

#include "os/os.h"

namespace testsupport
{

namespace
{
// Keeps only the low byte of each character, so text beyond plain ASCII does not survive; null
// gives an empty string.
std::string narrow(const wchar_t* text)
{
    std::string s;
    if (text)
        for (; *text; ++text)
            s += static_cast<char>(*text);
    return s;
}
} // namespace

CapturingLogger::CapturingLogger() : Previous(duz::os::Printer::Logger), LogLevel(duz::ELL_INFORMATION)
{
    duz::os::Printer::Logger = this;
}

CapturingLogger::~CapturingLogger()
{
    // Restores only while this logger is still the installed one, so a logger put in place later
    // is not displaced.
    if (duz::os::Printer::Logger == this)
        duz::os::Printer::Logger = Previous;
}

void CapturingLogger::log(const duz::c8* text, duz::ELOG_LEVEL ll)
{
    Lines.push_back(Line{text ? text : "", ll});
}

void CapturingLogger::log(const duz::c8* text, const duz::c8* hint, duz::ELOG_LEVEL ll)
{
    std::string s = text ? text : "";
    // The separator is added even for a null hint: "load" is then recorded as "load: ".
    s += ": ";
    if (hint)
        s += hint;
    Lines.push_back(Line{s, ll});
}

void CapturingLogger::log(const wchar_t* text, const wchar_t* hint, duz::ELOG_LEVEL ll)
{
    Lines.push_back(Line{narrow(text) + ": " + narrow(hint), ll});
}

void CapturingLogger::log(const wchar_t* text, duz::ELOG_LEVEL ll)
{
    Lines.push_back(Line{narrow(text), ll});
}

bool CapturingLogger::contains(const std::string& fragment) const
{
    return count(fragment) != 0;
}

bool CapturingLogger::contains(const std::string& fragment, duz::ELOG_LEVEL level) const
{
    for (const Line& l : Lines)
        if (l.level == level && l.text.find(fragment) != std::string::npos)
            return true;
    return false;
}

// Counts lines, not occurrences: a line holding the fragment twice adds one, and an empty fragment
// matches every line.
std::size_t CapturingLogger::count(const std::string& fragment) const
{
    std::size_t n = 0;
    for (const Line& l : Lines)
        if (l.text.find(fragment) != std::string::npos)
            ++n;
    return n;
}

} // namespace testsupport
