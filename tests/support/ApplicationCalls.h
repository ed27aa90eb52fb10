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

// Where the device's touches go besides the record, as the program's own
// functions hand them to the game (phase 0 press, 1 move, 2 release); null,
// the start, keeps the record only. A test running the game's touch screen
// behind a real device sets it.
using TouchForward = void (*)(int phase, int touchId, int x, int y);
void setTouchForward(TouchForward forward);

} // namespace testsupport
