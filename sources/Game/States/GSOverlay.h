// What the states pushed over the city share: freezing the game under them
// (scripts, HUD, the menus' fixed texts, the touches that opened them), the
// wait on a dialog they opened, their millisecond countdowns and the black
// fade drawn over the whole screen. Every step tolerates a missing manager,
// so a state works as far as the game around it exists.
#pragma once

#include "States/StateBase.h"

class PlayerTest;
class StateMachine;
class Vehicle;

namespace Menus
{
class Confirm;
}

namespace overlay
{

//! The sounds the overlay states play.
enum
{
    SOUND_ACCEPT = 187,
    SOUND_REFUSE = 192,
    SOUND_REPAIR = 196
};

//! Forgets every touch, so that the tap that opened a state does not act
//! inside it.
void clearTouches();
void pauseScripts();
void resumeScripts();
void hideHud();
void showHud();
void lockHud();
void unlockHud();
void hideTexts();
void showTexts();
//! The camera's touch look on or off.
void touchLook(bool on);
//! The 3D scene's animation stopped or running again. A state whose opaque
//! screen covers the city (whose world is not updated under it) stops it
//! with the drawing; its animators run by the engine timer, so the first
//! frame shown again finds them where they would have been.
void freezeCity(bool frozen);

//! The player, null when there is none.
PlayerTest* player();
//! The player's vehicle, null on foot or without a player.
Vehicle* playerVehicle();

//! The timer less the machine's frame time, computed as a double and kept
//! as an int.
int countDown(int timer, const StateMachine* machine);
//! Fading to black: 255 - timer * 255 / duration; fading back: timer * 255
//! / duration (the product first), both held to 0-255.
int fadeOutAlpha(int timer, int duration);
int fadeInAlpha(int timer, int duration);
//! Fills the whole screen in the colour at alpha; nothing below 1.
void fillScreen(int alpha, int red = 0, int green = 0, int blue = 0);
//! SoundManager::play(id, false, 0, true).
void playSound(int id);

//! The menu manager's depth (0 without menus).
int menuDepth();
//! A yes/no dialog registered under name, or null.
Menus::Confirm* dialog(const char* name);

} // namespace overlay
