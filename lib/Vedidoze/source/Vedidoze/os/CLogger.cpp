/*
 * Drops messages below the threshold, offers the rest to the receiver and prints what it does not
 * absorb. The hint and wide-character overloads build narrow strings and end in the plain log,
 * which alone talks to the receiver and the printer.
 */
#include "os/CLogger.h"

#include "core/string.h"
#include "device/IEventReceiver.h"
#include "os/os.h"

namespace duz
{

CLogger::CLogger(IEventReceiver* r) : LogLevel(ELL_INFORMATION), Receiver(r)
{
}

ELOG_LEVEL CLogger::getLogLevel() const
{
    return LogLevel;
}

void CLogger::setLogLevel(ELOG_LEVEL ll)
{
    LogLevel = ll;
}

void CLogger::log(const c8* text, ELOG_LEVEL ll)
{
    if (static_cast<s32>(ll) < static_cast<s32>(LogLevel))
        return;

    if (Receiver)
    {
        SEvent event;
        event.EventType = EET_LOG_TEXT_EVENT;
        event.LogEvent.Text = text;
        event.LogEvent.Level = ll;
        if (Receiver->OnEvent(event))
            return;
    }

    // The insert runs only while dropping is on and only for warnings and up, so nothing is
    // remembered while it is off. The key is the text alone, whatever the level.
    if (RepeatsDropped && ll >= ELL_WARNING && !Printed.insert(text ? text : "").second)
        return;
    os::Printer::print(text);
}

void CLogger::log(const c8* text, const c8* hint, ELOG_LEVEL ll)
{
    // Checked here as well as in the plain log, so a dropped message costs no string building.
    if (static_cast<s32>(ll) < static_cast<s32>(LogLevel))
        return;

    core::stringc s = text;
    s += ": ";
    s += hint;
    log(s.c_str(), ll);
}

void CLogger::log(const wchar_t* text, const wchar_t* hint, ELOG_LEVEL ll)
{
    if (static_cast<s32>(ll) < static_cast<s32>(LogLevel))
        return;

    core::stringc s1 = text;
    core::stringc s2 = hint;
    log(s1.c_str(), s2.c_str(), ll);
}

void CLogger::log(const wchar_t* text, ELOG_LEVEL ll)
{
    if (static_cast<s32>(ll) < static_cast<s32>(LogLevel))
        return;

    core::stringc s = text;
    log(s.c_str(), ll);
}

void CLogger::setReceiver(IEventReceiver* r)
{
    Receiver = r;
}

void CLogger::setRepeatsDropped(bool dropped)
{
    RepeatsDropped = dropped;
    if (!dropped)
        Printed.clear();
}

} // namespace duz
