// Questions the engine asks the operating system (handed by the device to
// the GUI).
#pragma once

#include "core/IReferenceCounted.h"
#include "core/duzTypes.h"

namespace duz
{

class IOSOperator : public virtual IReferenceCounted
{
public:
    virtual ~IOSOperator() {}

    virtual const wchar_t* getOperationSystemVersion() const = 0;
    virtual void copyToClipboard(const c8* text) const = 0;
    // Null when there is nothing (or no clipboard).
    virtual c8* getTextFromClipboard() const = 0;
    // False when the speed is not known; out is then untouched.
    virtual bool getProcessorSpeedMHz(u32* MHz) const = 0;
    // Total and available physical memory in KiB; either pointer may be null.
    virtual bool getSystemMemory(u32* Total, u32* Avail) const = 0;
};

} // namespace duz
