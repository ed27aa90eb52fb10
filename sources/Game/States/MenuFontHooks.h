// The game's font-file chooser for the SWF player: every font of the menu
// movie maps to one of the game's files in the resources folder. The game
// installs it as the player's lookup when it starts and when it sets up its
// menus; the player itself knows nothing of the game.
#pragma once

//! The path of the file for the font into path (size bytes): "fontall"
//! (exactly) is "fontall.ttf", every other name the language's file
//! ("font01.ttf", or "font02.ttf" while the Asian font is on), in the
//! resources folder. 0, and an empty path, when it does not fit size.
int MenuFontFile(const char* name, bool bold, bool italic, char* path, int size);

//! Makes MenuFontFile the SWF player's font-file lookup.
void InstallMenuFontLookup();
