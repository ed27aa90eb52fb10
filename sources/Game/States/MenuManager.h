// The menus, drawn by the menu movie. So far only what the text packs need.
#pragma once

#include "Core/StringManager.h"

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

private:
    bool m_consumedCursors = false;
};
