// A logger for tests: installed into duz::os::Printer on construction, it
// records every message with its level (no level filter, nothing printed) and
// puts back whatever logger was installed before when destroyed. It lives on
// a test's stack (or as a fixture member) and is never dropped.
#pragma once

#include "os/ILogger.h"

#include <string>
#include <vector>

namespace testsupport
{

class CapturingLogger : public duz::ILogger
{
public:
    struct Line
    {
        std::string text;
        duz::ELOG_LEVEL level;
    };

    CapturingLogger();
    ~CapturingLogger() override;

    duz::ELOG_LEVEL getLogLevel() const override { return LogLevel; }
    void setLogLevel(duz::ELOG_LEVEL ll) override { LogLevel = ll; }

    void log(const duz::c8* text, duz::ELOG_LEVEL ll = duz::ELL_INFORMATION) override;
    void log(const duz::c8* text, const duz::c8* hint, duz::ELOG_LEVEL ll = duz::ELL_INFORMATION) override;
    void log(const wchar_t* text, const wchar_t* hint, duz::ELOG_LEVEL ll = duz::ELL_INFORMATION) override;
    void log(const wchar_t* text, duz::ELOG_LEVEL ll = duz::ELL_INFORMATION) override;

    const std::vector<Line>& lines() const { return Lines; }
    void clear() { Lines.clear(); }

    // Whether some recorded line contains fragment (at the given level, when
    // one is given).
    bool contains(const std::string& fragment) const;
    bool contains(const std::string& fragment, duz::ELOG_LEVEL level) const;
    // How many recorded lines contain fragment.
    std::size_t count(const std::string& fragment) const;

private:
    std::vector<Line> Lines;
    duz::ILogger* Previous;
    // Reported to the engine (getLogLevel); the capture itself keeps all.
    duz::ELOG_LEVEL LogLevel;
};

} // namespace testsupport
