// The player as the HUD's display elements read it: null when there is none
// (before the city loads, in the front end).
#pragma once

class PlayerTest;

PlayerTest* hudPlayer();
//! The player drives: in its vehicle with a vehicle present.
bool hudPlayerDrives();
