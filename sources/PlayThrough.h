// `rookmere --play FILE [--shots DIR]`: the game's own run (start-up, its
// states, the frame loop) driven by a play-through script
// (tools/playthrough) on the fixed clock (FixedClock.h): every frame is 33 ms of the engine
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
