// The engine's device calls these five functions of the application. The
// SWF tools open no device, but the engine library carries them in with
// the player; each tool includes this once.
#pragma once

#include "device/CDuzDeviceSDL.h"

void PauseGame() {}
void ResumeGame() {}
void ButtonPress(duz::u8, duz::u16, duz::u16) {}
void ButtonMoved(duz::u8, duz::u16, duz::u16) {}
void ButtonRelease(duz::u8, duz::u16, duz::u16) {}
