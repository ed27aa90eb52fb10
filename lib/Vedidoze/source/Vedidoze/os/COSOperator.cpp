/*
 * Answers the engine's system questions: a stored version text, memory sizes worked out from page
 * counts, and fixed refusals for the clipboard and the processor speed.
 */
#include "os/COSOperator.h"

#include <unistd.h>

namespace duz
{

namespace
{
COSOperator::SysconfFunction Sysconf = nullptr;

long askSysconf(int name)
{
    return Sysconf ? Sysconf(name) : sysconf(name);
}
} // namespace

COSOperator::COSOperator(const c8* osversion) : OperatingSystem(osversion)
{
}

const wchar_t* COSOperator::getOperationSystemVersion() const
{
    return OperatingSystem.c_str();
}

void COSOperator::copyToClipboard(const c8*) const
{
    // This platform has no clipboard.
}

c8* COSOperator::getTextFromClipboard() const
{
    return nullptr;
}

bool COSOperator::getProcessorSpeedMHz(u32*) const
{
    return false;
}

bool COSOperator::getSystemMemory(u32* Total, u32* Avail) const
{
    const long ps = askSysconf(_SC_PAGESIZE);
    const long pp = askSysconf(_SC_PHYS_PAGES);
    const long ap = askSysconf(_SC_AVPHYS_PAGES);
    // sysconf returns -1 on failure; checking all three before the first write leaves both outputs
    // untouched when the answer is false.
    if (ps == -1 || pp == -1 || ap == -1)
        return false;

    // The product is taken in 64 bits because it can pass 32: 1048576 pages of 4096 bytes are
    // 4294967296 bytes, or 4194304 KiB.
    if (Total)
        *Total = static_cast<u32>((static_cast<s64>(pp) * static_cast<s64>(ps)) / 1024);
    if (Avail)
        *Avail = static_cast<u32>((static_cast<s64>(ap) * static_cast<s64>(ps)) / 1024);
    return true;
}

void COSOperator::setSysconf(SysconfFunction fn)
{
    Sysconf = fn;
}

} // namespace duz
