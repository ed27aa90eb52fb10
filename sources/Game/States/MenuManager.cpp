#include "States/MenuManager.h"

#include "fx/MenuFX.h"

MenuManager* MenuManager::getInstance()
{
    static MenuManager manager;
    return &manager;
}

int MenuManager::getDepth() const { return m_menu ? m_menu->GetMenuDepth() : 0; }
