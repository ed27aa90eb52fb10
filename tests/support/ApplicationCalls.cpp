/*
 * Keeps one process-wide list of calls and defines the application functions that add to it.
 * PauseGame and ResumeGame only record; the three touch functions record first and then pass the
 * same numbers on through the forward pointer, if one is set. List and pointer both outlive a
 * single test, so a test that needs a clean start has to reset each of them itself.
 */
#include "support/ApplicationCalls.h"

#include "device/CDuzDeviceSDL.h"

#include <pdk_state.h>

namespace testsupport
{

namespace
{
std::vector<ApplicationCall>& record()
{
    static std::vector<ApplicationCall> calls;
    return calls;
}
} // namespace

void recordApplicationCall(const std::string& text)
{
    // The platform count is read at the moment of recording, so a call made after three platform
    // calls carries 3.
    record().push_back(ApplicationCall{text, pdk::state().calls.size()});
}

// Answers the live list, not a copy: later calls show up in it, and a reset empties it under the
// caller.
const std::vector<ApplicationCall>& applicationCalls()
{
    return record();
}

std::vector<std::string> applicationCallTexts()
{
    std::vector<std::string> texts;
    for (const ApplicationCall& c : record())
        texts.push_back(c.text);
    return texts;
}

void resetApplicationCalls()
{
    // Leaves the forward pointer as it is.
    record().clear();
}

TouchForward& touchForward()
{
    static TouchForward forward = nullptr;
    return forward;
}

void setTouchForward(TouchForward forward)
{
    touchForward() = forward;
}

} // namespace testsupport

// The application's five functions as the device calls them, each call
// recorded for the tests to read. The build asks the linker for the anchor
// below in every test program, which brings these definitions along.
extern "C" void testsupport_application_functions() {}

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
    // Recorded before forwarding, so whatever the forward records in turn comes after the touch
    // that caused it.
    testsupport::recordApplicationCall(touch("ButtonPress", touchId, x, y));
    if (testsupport::TouchForward forward = testsupport::touchForward())
        forward(0, touchId, x, y);
}

void ButtonMoved(duz::u8 touchId, duz::u16 x, duz::u16 y)
{
    testsupport::recordApplicationCall(touch("ButtonMoved", touchId, x, y));
    if (testsupport::TouchForward forward = testsupport::touchForward())
        forward(1, touchId, x, y);
}

void ButtonRelease(duz::u8 touchId, duz::u16 x, duz::u16 y)
{
    testsupport::recordApplicationCall(touch("ButtonRelease", touchId, x, y));
    if (testsupport::TouchForward forward = testsupport::touchForward())
        forward(2, touchId, x, y);
}
