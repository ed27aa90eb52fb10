// The application's five functions, which every program that creates a
// device provides; here they only record their calls.
#include "device/CDuzDeviceSDL.h"
#include "support/ApplicationCalls.h"

#include <string>

namespace
{
std::string touch(const char* name, duz::u8 id, duz::u16 x, duz::u16 y)
{
    return std::string(name) + "(" + std::to_string(id) + ", " + std::to_string(x) + ", " + std::to_string(y) + ")";
}
} // namespace

void PauseGame()
{
    testsupport::recordApplicationCall("PauseGame()");
}

void ResumeGame()
{
    testsupport::recordApplicationCall("ResumeGame()");
}

void ButtonPress(duz::u8 touchId, duz::u16 x, duz::u16 y)
{
    testsupport::recordApplicationCall(touch("ButtonPress", touchId, x, y));
}

void ButtonMoved(duz::u8 touchId, duz::u16 x, duz::u16 y)
{
    testsupport::recordApplicationCall(touch("ButtonMoved", touchId, x, y));
}

void ButtonRelease(duz::u8 touchId, duz::u16 x, duz::u16 y)
{
    testsupport::recordApplicationCall(touch("ButtonRelease", touchId, x, y));
}
