// The logger interface: engine messages reach it through duz::os::Printer.
#pragma once

#include "core/IReferenceCounted.h"
#include "core/duzTypes.h"

namespace duz
{

// Message levels; as a logger's threshold, ELL_NONE drops everything.
enum ELOG_LEVEL
{
    ELL_INFORMATION = 0,
    ELL_WARNING = 1,
    ELL_ERROR = 2,
    ELL_NONE = 3
};

class ILogger : public virtual IReferenceCounted
{
public:
    virtual ~ILogger() {}

    // Messages below this level are dropped.
    virtual ELOG_LEVEL getLogLevel() const = 0;
    virtual void setLogLevel(ELOG_LEVEL ll) = 0;

    virtual void log(const c8* text, ELOG_LEVEL ll = ELL_INFORMATION) = 0;
    // Logged as "text: hint".
    virtual void log(const c8* text, const c8* hint, ELOG_LEVEL ll = ELL_INFORMATION) = 0;
    virtual void log(const wchar_t* text, const wchar_t* hint, ELOG_LEVEL ll = ELL_INFORMATION) = 0;
    virtual void log(const wchar_t* text, ELOG_LEVEL ll = ELL_INFORMATION) = 0;
};

} // namespace duz
