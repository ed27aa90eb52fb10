// The menus, drawn by the menu movie. So far only what the text packs need.
#pragma once

#include "Core/StringManager.h"

class MenuFX;

class MenuManager
{
public:
    static MenuManager* getInstance();
    //! The character the menu text fields break lines at by themselves.
    char getCharAutoLineFeed() const { return StringManager::CHAR_AUTO_LINE_FEED; }
    //! The menus took this frame's touches: the camera's touch look and
    //! the first-person camera leave them alone.
    bool consumedCursors() const { return m_consumedCursors; }
    void setConsumedCursors(bool consumed) { m_consumedCursors = consumed; }
    //! The number of menu screens open on the menu movie's stack; 0 when
    //! none is, or while there is no menu movie.
    int getDepth() const;
    MenuFX* getMenuFX() const { return m_menu; }
    //! The menu movie the screens live in. The menu layer's start-up makes
    //! it; until it does, tests hand one over (not owned).
    void setMenuFX(MenuFX* menu) { m_menu = menu; }

private:
    bool m_consumedCursors = false;
    MenuFX* m_menu = nullptr;
};
