// A mission script's execution: the frame's run of commands, sub-scripts
// and their parents, the fast-forward, the end, and the rewind that undoes
// what an unfinished script did to the world.
#include "Gameplay/Script.h"

#include "Core/Application.h"
#include "Core/EventManager.h"
#include "Core/Logs.h"
#include "Gameplay/Mission.h"
#include "Gameplay/Race.h"
#include "Gameplay/ScriptCommand.h"
#include "Gameplay/ScriptManager.h"
#include "Gameplay/WantedLevelManager.h"
#include "Gameplay/WeaponManager.h"
#include "Interface/CHudManager.h"
#include "Interface/CameraManager.h"
#include "World/Item.h"
#include "World/NPC.h"
#include "World/PlayerTest.h"
#include "World/Shop.h"
#include "World/Vehicle.h"

#include <cstdio>

float Script::s_driveBadPoints = 0;
int Script::s_fastForwardDepth = 0;

namespace
{

ScriptManager* scriptManager()
{
    return ScriptManager::getInstance();
}

bool isGoToCommand(const Structs::ScriptCommand* command)
{
    return command && (command->opcode == scriptop::GoTo || command->opcode == scriptop::GoToInVehicle);
}

// The queued attach and detach requests of the event manager take effect
// between commands, as they do between event dispatches.
void refreshEvents()
{
    Application* app = Application::GetInstance();
    if (EventManager* events = app ? app->getEventManager() : nullptr)
        events->refresh();
}

void warnMissingScript(const char* command, int index)
{
    char line[160];
    std::snprintf(line, sizeof line, "Script: %s names script %d, which the file lacks; nothing done", command, index);
    Logs::warning(line);
}

} // namespace

Script::Script(int capacity)
{
    if (capacity > 0)
    {
        m_capacity = capacity;
        m_commands = new Structs::ScriptCommand*[static_cast<unsigned>(capacity)]();
    }
}

Script::~Script()
{
    for (int i = 0; i < m_commandCount; ++i)
    {
        ScriptManager::cleanCommand(m_commands[i]);
        delete m_commands[i];
    }
    delete[] m_commands;
}

bool Script::addCommand(Structs::ScriptCommand* command)
{
    if (!command || m_commandCount >= m_capacity)
        return false;
    m_commands[m_commandCount++] = command;
    if (command->opcode == scriptop::StartMission)
        m_missionId = command->values[0];
    return true;
}

const Structs::ScriptCommand* Script::peekCommand(int offset) const
{
    const long long at = static_cast<long long>(m_programCounter) + offset;
    return at >= 0 && at < m_commandCount ? m_commands[at] : nullptr;
}

int Script::playerContext()
{
    PlayerTest* player = ScriptManager::s_playerTest;
    return player ? player->getContext() : PlayerTest::CONTEXT_CITY;
}

void Script::setState(State s, int c)
{
    m_state = s;
    if (s != Running)
        return;
    const int current = playerContext();
    if (c == -1)
    {
        m_context = current;
        return;
    }
    m_context = c;
    if (c != current)
        m_state = Frozen;
}

// ---- the frame ----

void Script::execute(int ms)
{
    while (m_state == Running)
    {
        if (m_programCounter == m_commandCount)
        {
            finalize();
            return;
        }
        if (!executeCommand(m_commands[m_programCounter], ms, -1))
            break;
        nextCommand(-1);
        refreshEvents();
    }
    // A script whose last command started a sub-script ends when the
    // sub-script wakes it, not before: ended now, it would be rewound and
    // woken at its first command.
    if (m_programCounter == m_commandCount && m_state != WaitingForSubScript)
        finalize();
}

bool Script::nextCommand(int opcode)
{
    if (opcode == -1)
    {
        if (m_programCounter >= m_commandCount)
            return false;
        scriptManager()->printCommand(*m_commands[m_programCounter]);
        m_source = nullptr;
        m_secondObject = nullptr;
        ++m_programCounter;
        return m_programCounter < m_commandCount;
    }

    ScriptManager* manager = scriptManager();
    manager->skipBlockingCommands();
    ++s_fastForwardDepth;
    while (m_state == Running && m_programCounter < m_commandCount &&
           m_commands[m_programCounter]->opcode != opcode)
    {
        const Structs::ScriptCommand* command = m_commands[m_programCounter];
        // Without a mission a go-to is where the player takes over.
        Mission* mission = manager->getMission();
        if (isGoToCommand(command) && (!mission || mission->getState() == Mission::STATE_IDLE))
            break;
        executeCommand(command, 0, opcode);
        refreshEvents();
        nextCommand(-1);
    }
    --s_fastForwardDepth;
    manager->resumeBlockingCommands();
    if (m_programCounter == m_commandCount && m_state != WaitingForSubScript)
        finalize();
    const Structs::ScriptCommand* current = peekCommand(0);
    return current && current->opcode == opcode;
}

// ---- other scripts ----

bool Script::executeSubScript(int index, int fastForwardOpcode)
{
    Script* sub = scriptManager()->findScript(index);
    if (!sub)
    {
        warnMissingScript("RunSubScript", index);
        return false;
    }
    // A script of the own parent chain would wait for itself, and a
    // fast-forward into it would never end.
    for (Script* s = this; s; s = s->m_parent)
        if (s == sub)
        {
            char line[160];
            std::snprintf(line, sizeof line, "Script: RunSubScript of script %d, which waits for it; nothing done",
                          index);
            Logs::warning(line);
            return false;
        }
    sub->setParent(this);
    sub->setState(Running, -1);
    m_state = WaitingForSubScript;
    if (fastForwardOpcode == -1)
        return true;
    // Each sub-script's fast-forward runs inside its parent's: a chain of
    // sub-scripts as long as a file can hold would use up the stack. Past
    // the limit the sub-script just runs, frame by frame.
    if (s_fastForwardDepth >= MAX_FAST_FORWARD_DEPTH)
    {
        char line[160];
        std::snprintf(line, sizeof line, "Script: sub-script %d too deep to fast-forward; it runs as it is", index);
        Logs::warning(line);
        return true;
    }
    sub->nextCommand(fastForwardOpcode);
    return true;
}

bool Script::lockScript(int index)
{
    Script* target = scriptManager()->findScript(index);
    if (!target)
    {
        warnMissingScript("StopScript", index);
        return false;
    }
    // A go-to target already shown is withdrawn; resumed, the go-to looks
    // it up and shows it again.
    if (isGoToCommand(target->peekCommand(0)) && target->m_source)
    {
        LevelObject* destination = target->m_source;
        scriptManager()->displayOnMinimap(destination, false, true);
        target->unsetScriptObjectAction(destination, OnMinimap);
        destination->disable();
        target->unsetScriptObjectAction(destination, Enabled);
        target->m_source = nullptr;
        target->m_secondObject = nullptr;
    }
    target->setState(Stopped, -1);
    return true;
}

bool Script::unlockScript(int index)
{
    Script* target = scriptManager()->findScript(index);
    if (!target)
    {
        warnMissingScript("ResumeScript", index);
        return false;
    }
    target->setState(Running, -1);
    return true;
}

bool Script::freezeScript(int index)
{
    Script* target = scriptManager()->findScript(index);
    if (!target)
    {
        warnMissingScript("a freeze", index);
        return false;
    }
    target->setState(Frozen, -1);
    return true;
}

// ---- the record of effects ----

void Script::setScriptObjectAction(LevelObject* object, int actions)
{
    m_objectActions[object] |= actions;
}

void Script::unsetScriptObjectAction(LevelObject* object, int actions)
{
    int& bits = m_objectActions[object];
    bits &= ~actions;
    if (!bits)
        m_objectActions.erase(object);
}

int Script::getScriptObjectAction(LevelObject* object) const
{
    const auto found = m_objectActions.find(object);
    return found == m_objectActions.end() ? 0 : found->second;
}

// ---- end and rewind ----

void Script::finalize()
{
    rewind();
    m_state = Stopped;
    if (m_parent)
        m_parent->setState(Running, -1);
    else
        scriptManager()->saveGame();
}

void Script::undoActions(LevelObject* object, int actions)
{
    ScriptManager* manager = scriptManager();
    PlayerTest* player = ScriptManager::s_playerTest;
    if (object && (actions & Enabled))
    {
        auto* vehicle = dynamic_cast<Vehicle*>(object);
        // The car the player drives stays under him; it goes once he
        // leaves it.
        if (vehicle && !vehicle->isDead() && player && player->getVehicle() == vehicle && player->isDriving())
            vehicle->setFlags(vehicle->getFlags() | LevelObject::FLAG_DISABLE_PENDING);
        else
            object->disable();
    }
    if (object && (actions & Highlighted))
        object->showHighlight(-1);
    if (object && (actions & OnMinimap))
        manager->displayOnMinimap(object, false, true);
    if (object && (actions & ShopLocked))
    {
        if (auto* shop = dynamic_cast<Shop*>(object))
            shop->unlock();
    }
    else if (object && (actions & ShopUnlocked))
    {
        if (auto* shop = dynamic_cast<Shop*>(object))
            shop->lock();
    }
    if (actions & WantedLevelLocked)
    {
        WantedLevelManager* wanted = WantedLevelManager::getInstance();
        wanted->unlock();
        wanted->restoreWantedLevel();
    }
    if (object && (actions & TaggedForKill))
    {
        if (auto* vehicle = dynamic_cast<Vehicle*>(object))
            vehicle->tagForKill(false);
        else if (auto* npc = dynamic_cast<NPC*>(object))
            npc->tagForKill(false);
    }
    if (actions & WeaponLimited)
    {
        WeaponManager* weapons = WeaponManager::getInstance();
        CHudManager* hud = CHudManager::getInstance();
        if (weapons && hud && weapons->getWeaponLimitedTo(-1) != -1)
            hud->limitToWeapon(-1);
    }
    if (actions & ItemsPlaced)
        Item::removeAllPlacedItems();
    if (actions & (CinematicStarted | IntroStarted))
    {
        manager->setState((actions & CinematicStarted) ? ScriptManager::CinematicOut : ScriptManager::IntroOut);
        CameraManager* camera = CameraManager::getInstance();
        camera->setSceneCamera(nullptr);
        Vehicle* vehicle = player ? player->getVehicle() : nullptr;
        if (vehicle && vehicle->isEnabled())
            camera->enterMode(2, vehicle, 0.1f, 0);
        else
            camera->enterMode(0, player, 0.0f, 0);
        camera->setTouchScreenInputs(true);
    }
}

void Script::rewind()
{
    ScriptManager* manager = scriptManager();
    // A script that ended keeps what it did.
    if (m_programCounter != m_commandCount)
    {
        Race* race = manager->getRace();
        if (race && race->getState() != 0)
            race->reset();
        // Undone in the map's order; the map is copied, since undoing may
        // reach back into this script's record.
        const std::map<LevelObject*, int> actions = m_objectActions;
        for (const auto& entry : actions)
            undoActions(entry.first, entry.second);
        manager->setTaggedKillCount(0);
    }
    m_objectActions.clear();
    m_commandTimer = -1;
    m_programCounter = 0;
    m_source = nullptr;
    m_secondObject = nullptr;
    if (s_driveBadPoints > 0)
    {
        if (CHudManager* hud = CHudManager::getInstance())
            hud->showSpyGauge(false);
        s_driveBadPoints = 0;
    }
}
