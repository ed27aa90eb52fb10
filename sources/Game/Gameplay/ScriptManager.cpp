#include "Gameplay/ScriptManager.h"

ScriptManager* ScriptManager::s_instance = nullptr;

ScriptManager* ScriptManager::getInstance()
{
    if (!s_instance)
        s_instance = new ScriptManager();
    return s_instance;
}

void ScriptManager::tearDown()
{
    delete s_instance;
    s_instance = nullptr;
}
