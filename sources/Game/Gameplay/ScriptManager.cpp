#include "Gameplay/ScriptManager.h"

#include "Core/Application.h"
#include "Core/TouchScreenWin32.h"
#include "Interface/CHudManager.h"
#include "Interface/MiniMap.h"
#include "World/GameObjectManager.h"
#include "World/PlayerTest.h"

#include <cstdio>
#include <cstring>

ScriptManager* ScriptManager::s_instance = nullptr;
PlayerTest* ScriptManager::s_playerTest = nullptr;
LevelObject* ScriptManager::s_me = nullptr;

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

bool ScriptManager::checkScreenPress()
{
    m_screenPressed = false;
    Application* app = Application::GetInstance();
    TouchScreenBase* touch = app ? static_cast<TouchScreenBase*>(app->getTouchScreen()) : nullptr;
    if (!touch)
        return false;
    int w = 0, h = 0;
    app->GetScreenDimensions(w, h);
    m_screenPressed = touch->isRegionPressed(duz::core::rect<float>(0.0f, 0.0f, float(w), float(h)));
    touch->clear();
    return m_screenPressed;
}

LevelObject* ScriptManager::findObject(const char* name, bool replaceDead)
{
    if (!name)
        return nullptr;
    if (std::strcmp(name, "Player") == 0)
        return s_playerTest;
    if (std::strcmp(name, "Me") == 0)
        return s_me;
    LevelObject* object = GameObjectManager::s_gom ? GameObjectManager::s_gom->GetGameObjectByName(name, replaceDead) : nullptr;
    if (!object)
        std::printf("!!! WARNING: Object does not exist: %s !!!\n", name);
    return object;
}

void ScriptManager::displayOnMinimap(LevelObject* object, bool show, bool animated)
{
    if (!object)
        return;
    CHudManager* hud = CHudManager::getInstance();
    MiniMap* map = hud ? hud->miniMap : nullptr;
    if (show)
    {
        if (object->getFlags() & LevelObject::FLAG_ON_MINIMAP)
            return;
        if (map)
            map->registerForMapTracking(object, animated);
        object->setFlags(object->getFlags() | LevelObject::FLAG_ON_MINIMAP);
        return;
    }
    object->setFlags(object->getFlags() & ~LevelObject::FLAG_ON_MINIMAP);
    if (map)
        map->deregisterForMapTracking(object);
}
