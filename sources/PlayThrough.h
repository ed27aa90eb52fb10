// `rookmere --play FILE [--shots DIR]`: the game's own run (start-up, its
// states, the frame loop) driven by a play-through script
// (tools/playthrough) on a fixed clock: every frame is 33 ms of the engine
// timer, the device's sleeps move that clock on without waiting, and the C
// and engine random generators start from fixed seeds, so a run is the same
// every time. Touches reach the game through ButtonPress, ButtonMoved and
// ButtonRelease as the device's would, the tilt stands in for the joystick
// axes, keys are the device's key events; each shot is written as
// DIR/NAME.png (without --shots its frame is drawn and nothing is
// written). The run ends with the script: 0 when every line held, else
// the failing line is printed and the status is 1 (2 for a script that
// cannot be read, 3 without a window). FILE "-" reads the lines from
// standard input as they come, each answered on standard output once it
// has run (playthrough::runLines), for testing by hand.
#pragma once

int RunPlayThrough(const char* scriptPath, const char* shotsFolder);

//! The fixed clock alone, for any run that must see the same frames however
//! fast the machine is (`rookmere --test-frame` runs on it too): the engine
//! timer, the SWF player's ticks and date read it, the device's sleep moves
//! it on without waiting, and the C and engine random generators start from
//! fixed seeds. RemoveFixedClock gives the real clock back.
void InstallFixedClock();
void RemoveFixedClock();
