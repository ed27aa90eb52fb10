#include "States/MenuManager.h"

MenuManager* MenuManager::getInstance()
{
    static MenuManager manager;
    return &manager;
}
