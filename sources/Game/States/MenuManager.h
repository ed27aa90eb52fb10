// The menus, drawn by the menu movie. So far only what the text packs need.
#pragma once

#include "Core/StringManager.h"

class MenuManager
{
public:
    static MenuManager* getInstance();
    //! The character the menu text fields break lines at by themselves.
    char getCharAutoLineFeed() const { return StringManager::CHAR_AUTO_LINE_FEED; }
};
