// The loading state's process-wide mark of a loaded game: set by the
// in-game load, cleared by its unload, read by the saves on focus loss, the
// achievements and the menus. So far only the mark; the state itself (the
// splash bank, the step and the percentage shown) comes with the front-end
// states.
#pragma once

class GSLoading
{
public:
    static bool isGameLoaded() { return s_bGameLoaded; }
    static void setGameLoaded(bool loaded) { s_bGameLoaded = loaded; }

    static bool s_bGameLoaded;
};
