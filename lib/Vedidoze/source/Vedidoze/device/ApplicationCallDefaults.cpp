// What the device calls when the program gives it nothing to call: a tool or
// a user's program that opens a device without being the game ignores focus
// changes and touches. These live in a library of their own, after the
// engine on every link line, so the linker reaches for them only when no
// object of the program defines the five; they are also weak, so a program
// that defines some of them and takes the rest from here still links.
#include "device/CDuzDeviceSDL.h"

__attribute__((weak)) void PauseGame() {}
__attribute__((weak)) void ResumeGame() {}
__attribute__((weak)) void ButtonPress(duz::u8, duz::u16, duz::u16) {}
__attribute__((weak)) void ButtonMoved(duz::u8, duz::u16, duz::u16) {}
__attribute__((weak)) void ButtonRelease(duz::u8, duz::u16, duz::u16) {}
