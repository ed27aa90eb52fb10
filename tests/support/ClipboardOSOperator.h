// An OS operator whose clipboard keeps the last text copied (the platform's
// own keeps nothing), so copy, cut and paste can be tested; it counts the
// copies it was given.
#pragma once

#include "os/IOSOperator.h"

#include <string>

namespace testsupport
{

class ClipboardOSOperator : public duz::IOSOperator
{
public:
    const wchar_t* getOperationSystemVersion() const override { return L"test"; }
    void copyToClipboard(const duz::c8* text) const override
    {
        Held = text ? text : "";
        Holding = true;
        ++Copies;
    }
    duz::c8* getTextFromClipboard() const override { return Holding ? &Held[0] : nullptr; }
    bool getProcessorSpeedMHz(duz::u32*) const override { return false; }
    bool getSystemMemory(duz::u32*, duz::u32*) const override { return false; }

    // Puts text on the clipboard as another program would.
    void hold(const std::string& text)
    {
        Held = text;
        Holding = true;
    }
    // Empties the clipboard: it gives null again.
    void clear()
    {
        Held.clear();
        Holding = false;
    }
    const std::string& held() const { return Held; }
    bool holding() const { return Holding; }
    int copies() const { return Copies; }

private:
    mutable std::string Held;
    mutable bool Holding = false;
    mutable int Copies = 0;
};

} // namespace testsupport
