#include "Gameplay/WantedLevelManager.h"

WantedLevelManager* WantedLevelManager::s_instance = nullptr;

WantedLevelManager* WantedLevelManager::getInstance()
{
    if (!s_instance)
        s_instance = new WantedLevelManager();
    return s_instance;
}

void WantedLevelManager::tearDown()
{
    delete s_instance;
    s_instance = nullptr;
}
