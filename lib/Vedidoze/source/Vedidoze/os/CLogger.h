// The engine's logger: filters by level, offers each message to an event
// receiver and prints what the receiver does not absorb.
#pragma once

#include "os/ILogger.h"

#include <set>
#include <string>

namespace duz
{

class IEventReceiver;

class CLogger : public ILogger
{
public:
    // The receiver is not owned; it may be null.
    explicit CLogger(IEventReceiver* r);

    ELOG_LEVEL getLogLevel() const override;
    void setLogLevel(ELOG_LEVEL ll) override;

    void log(const c8* text, ELOG_LEVEL ll = ELL_INFORMATION) override;
    void log(const c8* text, const c8* hint, ELOG_LEVEL ll = ELL_INFORMATION) override;
    void log(const wchar_t* text, const wchar_t* hint, ELOG_LEVEL ll = ELL_INFORMATION) override;
    void log(const wchar_t* text, ELOG_LEVEL ll = ELL_INFORMATION) override;

    void setReceiver(IEventReceiver* r);

    // When set, a warning or error whose text was printed before is not
    // printed again (a missing file asked for every frame says so once).
    // Off at start.
    void setRepeatsDropped(bool dropped);

private:
    ELOG_LEVEL LogLevel;
    IEventReceiver* Receiver;
    bool RepeatsDropped = false;
    std::set<std::string> Printed;
};

} // namespace duz
