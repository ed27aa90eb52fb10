// Records the calls the SDL device makes to the application's five functions
// (PauseGame, ResumeGame, ButtonPress, ButtonMoved, ButtonRelease), which
// the test support library defines for every test program.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace testsupport
{

struct ApplicationCall
{
    // e.g. "PauseGame()" or "ButtonPress(1, 0, 320)"
    std::string text;
    // How many platform calls (pdk::state().calls) had been made before this
    // one, so a test can tell their order.
    std::size_t platformCallsBefore;
};

// Appends a call to the record.
void recordApplicationCall(const std::string& text);
// The calls since the last reset, in order.
const std::vector<ApplicationCall>& applicationCalls();
// Just the texts of the calls, in order.
std::vector<std::string> applicationCallTexts();
void resetApplicationCalls();

} // namespace testsupport
