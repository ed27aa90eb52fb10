/*
 * Creates and destroys the single script manager and gives scripts, missions and races their
 * shared operations: looking up objects by name, minimap marks and the screen press. Creation also
 * hands the failure screen two callbacks, so it can query and start scripts; teardown withdraws
 * them. The mission calls are thin forwards to the Mission that loadMissions makes, so until then
 * they do nothing or answer false.
 */
#include "Gameplay/ScriptManager.h"

#include "Core/Logs.h"

#include "Core/Application.h"
#include "Core/TouchScreenWin32.h"
#include "Gameplay/IMissionCondition.h"
#include "Gameplay/Mission.h"
#include "Gameplay/Race.h"
#include "Gameplay/Script.h"
#include "Interface/CHudManager.h"
#include "Interface/MiniMap.h"
#include "States/GSFailure.h"
#include "World/GameObjectManager.h"
#include "World/PlayerTest.h"

#include <cstdio>
#include <cstring>

ScriptManager* ScriptManager::s_instance = nullptr;
PlayerTest* ScriptManager::s_playerTest = nullptr;
LevelObject* ScriptManager::s_me = nullptr;

namespace
{

// The failure screen's questions about the story's scripts, answered by
// the manager's table.
bool failureScreenScriptRunning(int index)
{
    // Asks for the existing instance, because getInstance would create a manager just to answer a
    // question.
    ScriptManager* scripts = ScriptManager::getExistingInstance();
    return scripts && scripts->isScriptRunning(index);
}

bool failureScreenStartScript(int index)
{
    ScriptManager* scripts = ScriptManager::getExistingInstance();
    Script* script = scripts ? scripts->findScript(index) : nullptr;
    if (!script)
        return false;
    script->setState(Script::Running, -1);
    return true;
}

} // namespace

ScriptManager* ScriptManager::getInstance()
{
    if (!s_instance)
    {
        s_instance = new ScriptManager();
        GSFailure::s_isScriptRunning = failureScreenScriptRunning;
        GSFailure::s_startScript = failureScreenStartScript;
    }
    return s_instance;
}

void ScriptManager::tearDown()
{
    // The mission goes while the manager is still there: its conditions'
    // destructors reach back into it (minimap marks).
    if (s_instance)
    {
        // The manager's defaulted destructor does not free these two raw pointers, so they have to
        // be deleted here.
        delete s_instance->m_mission;
        s_instance->m_mission = nullptr;
        delete s_instance->m_race;
        s_instance->m_race = nullptr;
    }
    delete s_instance;
    s_instance = nullptr;
    // Each hook is cleared only if it is still the one getInstance installed; a callback put there
    // by other code stays.
    if (GSFailure::s_isScriptRunning == failureScreenScriptRunning)
        GSFailure::s_isScriptRunning = nullptr;
    if (GSFailure::s_startScript == failureScreenStartScript)
        GSFailure::s_startScript = nullptr;
}

bool ScriptManager::checkScreenPress()
{
    // Reset first, so that with no application or touch screen wasScreenPressed also reports false
    // instead of an earlier press.
    m_screenPressed = false;
    Application* app = Application::GetInstance();
    TouchScreenBase* touch = app ? static_cast<TouchScreenBase*>(app->getTouchScreen()) : nullptr;
    if (!touch)
        return false;
    int w = 0, h = 0;
    app->GetScreenDimensions(w, h);
    // The region is the whole screen: at 800 by 480 it runs from (0, 0) to (800, 480).
    m_screenPressed = touch->isRegionPressed(duz::core::rect<float>(0.0f, 0.0f, float(w), float(h)));
    touch->clear();
    return m_screenPressed;
}

LevelObject* ScriptManager::findObject(const char* name, bool replaceDead)
{
    if (!name)
        return nullptr;
    // The two reserved names are matched exactly, case included, and come before the world lookup.
    // They ignore replaceDead and may return null without the warning below.
    if (std::strcmp(name, "Player") == 0)
        return s_playerTest;
    if (std::strcmp(name, "Me") == 0)
        return s_me;
    LevelObject* object = GameObjectManager::s_gom ? GameObjectManager::s_gom->GetGameObjectByName(name, replaceDead) : nullptr;
    if (!object)
        Logs::infof("!!! WARNING: Object does not exist: %s !!!", name);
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
        // An object already marked returns here, so a second show with a different animated value
        // changes nothing.
        if (object->getFlags() & LevelObject::FLAG_ON_MINIMAP)
            return;
        if (map)
            map->registerForMapTracking(object, animated);
        object->setFlags(object->getFlags() | LevelObject::FLAG_ON_MINIMAP);
        return;
    }
    // Clears just the minimap bit and leaves the object's other flags alone. Hiding an unmarked
    // object still reaches the deregistration.
    object->setFlags(object->getFlags() & ~LevelObject::FLAG_ON_MINIMAP);
    if (map)
        map->deregisterForMapTracking(object);
}

// ---- the mission ----

bool ScriptManager::loadMissions(const char* path)
{
    // The Mission pointer is the once-only guard. The true returned below means the objects were
    // made; the result of load is not checked.
    if (m_mission)
        return false;
    delete m_race;
    m_race = new Race();
    m_mission = new Mission();
    m_mission->load(path);
    return true;
}

bool ScriptManager::missionStart(int index, int duration)
{
    return m_mission && m_mission->start(index, duration);
}

bool ScriptManager::missionObjective(int textId, bool silent)
{
    return m_mission && m_mission->objective(textId, silent);
}

void ScriptManager::message(int textId)
{
    if (m_mission)
        m_mission->message(textId);
}

bool ScriptManager::missionOver() { return m_mission && m_mission->end(); }

void ScriptManager::missionFail()
{
    if (m_mission)
        m_mission->fail();
}

void ScriptManager::missionIdle()
{
    if (m_mission)
        m_mission->idle();
}

void ScriptManager::missionClearConditions()
{
    if (m_mission)
        m_mission->clearConditions();
}

void ScriptManager::missionSetFailureCount(int n)
{
    if (m_mission)
        m_mission->setFailureCount(n);
}

void ScriptManager::missionSkipFadeOut()
{
    if (m_mission)
        m_mission->skipFadeOut();
}

void ScriptManager::missionResumeFadeOut()
{
    if (m_mission)
        m_mission->resumeFadeOut();
}

// Ownership passes in both branches, so the caller must not use or delete the pointer afterwards:
// without a Mission it is already freed on return.
void ScriptManager::missionRegisterCondition(IMissionCondition* condition)
{
    if (m_mission)
        m_mission->registerCondition(condition);
    else
        delete condition;
}

void ScriptManager::objectRemoved(const LevelObject* object)
{
    // The two are tested separately because either can exist alone: loadMissions makes the Race
    // first, and tearDown deletes the Mission first.
    if (m_mission)
        m_mission->objectRemoved(object);
    if (m_race)
        m_race->objectRemoved(object);
}
