// The operating-system operator of this platform: no clipboard, no processor
// speed, memory sizes from sysconf.
#pragma once

#include "core/string.h"
#include "os/IOSOperator.h"

namespace duz
{

class COSOperator : public IOSOperator
{
public:
    // The version text is kept as a wide string, each byte widened with its
    // sign; null gives an empty text.
    explicit COSOperator(const c8* osversion);

    const wchar_t* getOperationSystemVersion() const override;
    void copyToClipboard(const c8* text) const override;
    c8* getTextFromClipboard() const override;
    bool getProcessorSpeedMHz(u32* MHz) const override;
    bool getSystemMemory(u32* Total, u32* Avail) const override;

    // Where getSystemMemory asks sysconf; tests put in their own answers.
    // Null restores the real sysconf.
    typedef long (*SysconfFunction)(int name);
    static void setSysconf(SysconfFunction fn);

private:
    core::stringw OperatingSystem;
};

} // namespace duz
