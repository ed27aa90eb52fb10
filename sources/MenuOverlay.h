// The game's menu manager over the test frames: when the working folder
// (the city's, in the city frame) holds the menu movie and what the menus
// read beside it (tools/menumovie writes them), the manager is set up
// as the application's start-up sets it up, updated every frame and drawn
// last in the frame's 2D pass, and one fixed text from the text pack shows
// over the scene: "Mission complete" as the mission's completion banner
// (ROOKMERE_MENU_TEXT=<id> shows another text id, -1 none).
#pragma once

#include "core/duzTypes.h"

class MenuOverlay
{
public:
    //! Sets the menu manager up when "./newmenu.swf" exists.
    MenuOverlay();
    ~MenuOverlay() { close(); }
    MenuOverlay(const MenuOverlay&) = delete;
    MenuOverlay& operator=(const MenuOverlay&) = delete;

    //! The manager's frame, the milliseconds since the last.
    void update(duz::u32 milliseconds);
    //! The manager's draw in a 2D pass of its own, after the scene.
    void draw();
    //! Tears the menu manager down; before the device goes.
    void close();

private:
    bool m_started = false;
};
