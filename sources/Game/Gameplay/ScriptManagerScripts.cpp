// The script manager's scripts: the argument layout of every opcode, the
// reader of "./allscripts.gmap" and of its commands, the table of scripts
// by number and the pass that runs them.
//
// The file: an int32 script count; per script an int32 command count; per
// command an int32 byte length, then the opcode and its arguments. Every
// count and length is weighed against the bytes left before anything is
// made: a command whose arguments do not fit its entry is dropped, a count
// or length beyond the file refuses the whole file.
#include "Gameplay/ScriptManager.h"
#include "Core/SaveGame.h"

#include "Core/BufferStream.h"
#include "Core/DataStream.h"
#include "Core/Logs.h"
#include "Gameplay/Script.h"
#include "Gameplay/Mission.h"
#include "Gameplay/ScriptCommand.h"
#include "World/LevelObject.h"
#include "World/PlayerTest.h"

#include <cstdio>

namespace
{

// The argument layout of each opcode, 0 to 117: "I" an int32, "N" a name;
// null where the opcode has no layout (the entry is skipped by its length).
const char* const kScriptLayouts[scriptop::Count] = {
    "N",   "I",   "I",   "I",   "",    "N",   "NN",  "NNN", "NI",  "N",   // 0-9
    nullptr, nullptr, "NI", "I", nullptr, "", "", "", "", nullptr,      // 10-19
    nullptr, "NN", "N", "N", "NN", "NN", "NN", nullptr, nullptr, "NN",  // 20-29
    nullptr, nullptr, "NN", "N", "NN", "NN", "N", "NN", "NN", "N",      // 30-39
    nullptr, "I", "I", "I", "N", "N", "", "II", "", "N",                // 40-49
    nullptr, nullptr, "NN", "NI", nullptr, "NN", "III", "I", nullptr, nullptr, // 50-59
    "I", "I", "I", "I", "N", "I", "I", "", "", "IN",                    // 60-69
    "NI", "NII", "", "I", "IN", nullptr, "N", "N", nullptr, "I",        // 70-79
    "I", "", "NI", "IN", "", "N", "", "N", "N", "N",                    // 80-89
    "I", "", nullptr, nullptr, nullptr, nullptr, "I", "I", "I", "N",    // 90-99
    "NII", "NI", "N", "NIN", "", "NN", "N", "N", "N", "",               // 100-109
    "", "I", "II", "", "N", "N", "NI", "NI"                             // 110-117
};

void refuseScripts(const char* why)
{
    char line[200];
    std::snprintf(line, sizeof line, "ScriptManager: ./allscripts.gmap refused: %s; no script loaded", why);
    Logs::error(line);
}

void dropCommand(int opcode, const char* why)
{
    char line[200];
    std::snprintf(line, sizeof line, "ScriptManager: a command of opcode %d dropped: %s", opcode, why);
    Logs::warning(line);
}

} // namespace

// ---- commands ----

const char* ScriptManager::commandLayout(int opcode)
{
    return opcode >= 0 && opcode < scriptop::Count ? kScriptLayouts[opcode] : nullptr;
}

Structs::ScriptCommand* ScriptManager::loadCommand(DataStream& in, int limit)
{
    int left = in.Remaining();
    if (limit >= 0 && limit < left)
        left = limit;
    if (left < 4)
    {
        dropCommand(-1, "no opcode in its entry");
        return nullptr;
    }
    const int opcode = in.Peek4();
    const char* layout = commandLayout(opcode);
    if (!layout)
        return nullptr;
    in.ReadInt();
    left -= 4;
    auto* command = new Structs::ScriptCommand();
    command->opcode = opcode;
    for (int k = 0; layout[k]; ++k)
    {
        if (left < 4)
        {
            dropCommand(opcode, "its arguments run past its entry");
            cleanCommand(command);
            delete command;
            return nullptr;
        }
        const int value = in.ReadInt();
        left -= 4;
        if (layout[k] == 'I')
        {
            command->values[k] = value;
            continue;
        }
        // A name: its length, then its bytes, all inside the entry.
        if (value < 0 || value > left)
        {
            dropCommand(opcode, "a name's length beyond its entry");
            cleanCommand(command);
            delete command;
            return nullptr;
        }
        char* name = new char[static_cast<unsigned>(value) + 1];
        if (value > 0 && in.Read(name, value) != value)
        {
            delete[] name;
            dropCommand(opcode, "a name cut short");
            cleanCommand(command);
            delete command;
            return nullptr;
        }
        name[value] = '\0';
        command->names[k] = name;
        left -= value;
    }
    return command;
}

void ScriptManager::cleanCommand(Structs::ScriptCommand* command)
{
    if (!command)
        return;
    const char* layout = commandLayout(command->opcode);
    if (!layout)
        return;
    for (int k = 0; layout[k] && k < 3; ++k)
        if (layout[k] == 'N')
        {
            delete[] command->names[k];
            command->names[k] = nullptr;
        }
}

// ---- the table ----

ScriptManager::ScriptTable::~ScriptTable()
{
    release();
}

void ScriptManager::ScriptTable::release()
{
    for (int i = 0; i < count; ++i)
        delete scripts[i];
    delete[] scripts;
    scripts = nullptr;
    capacity = 0;
    count = 0;
}

void ScriptManager::deleteScripts()
{
    m_scriptTable.release();
}

bool ScriptManager::addScript(Script* script)
{
    if (!script || m_scriptTable.count >= m_scriptTable.capacity)
        return false;
    m_scriptTable.scripts[m_scriptTable.count++] = script;
    return true;
}

Script* ScriptManager::findScript(int n) const
{
    return n >= 0 && n < m_scriptTable.count ? m_scriptTable.scripts[n] : nullptr;
}

int ScriptManager::getScriptCount() const
{
    return m_scriptTable.count;
}

bool ScriptManager::isScriptRunning(int n) const
{
    const Script* script = findScript(n);
    return script && script->getState() == Script::Running;
}

void ScriptManager::executeScripts(int ms)
{
    // A script that ends wakes its parent: one later in the table runs on
    // in this pass, an earlier one next frame.
    for (int i = 0; i < m_scriptTable.count; ++i)
    {
        Script* script = m_scriptTable.scripts[i];
        if (script && script->getState() == Script::Running)
            script->execute(ms);
    }
}

// ---- freezing, waking and rewinding ----

namespace
{

int currentPlayerContext()
{
    PlayerTest* player = ScriptManager::s_playerTest;
    return player ? player->getContext() : PlayerTest::CONTEXT_CITY;
}

bool waitsAtGoTo(const Script* script)
{
    const Structs::ScriptCommand* command = script->peekCommand(0);
    return command && (command->opcode == scriptop::GoTo || command->opcode == scriptop::GoToInVehicle);
}

} // namespace

void ScriptManager::freezeRunningScripts(const Script* except, int context)
{
    if (context == -1)
        context = currentPlayerContext();
    for (int i = 0; i < m_scriptTable.count; ++i)
    {
        Script* script = m_scriptTable.scripts[i];
        if (script == except || script->getState() != Script::Running || script->getContext() != context)
            continue;
        script->setState(Script::Frozen, -1);
        // A destination already shown goes: running again, the go-to looks
        // it up and shows it anew.
        LevelObject* destination = script->getSource();
        if (!waitsAtGoTo(script) || !destination)
            continue;
        displayOnMinimap(destination, false, true);
        script->unsetScriptObjectAction(destination, Script::OnMinimap);
        destination->disable();
        script->unsetScriptObjectAction(destination, Script::Enabled);
        script->setSource(nullptr);
        script->setSecondObject(nullptr);
    }
}

void ScriptManager::unlockFrozenScripts()
{
    const int context = currentPlayerContext();
    for (int i = 0; i < m_scriptTable.count; ++i)
    {
        Script* script = m_scriptTable.scripts[i];
        if (script->getState() == Script::Frozen && script->getContext() == context)
            script->setState(Script::Running, -1);
    }
}

void ScriptManager::rewindRunningScripts()
{
    s_fadeTime = NO_FADE;
    s_fadeIntensity = NO_FADE;
    const int context = currentPlayerContext();
    for (int i = 0; i < m_scriptTable.count; ++i)
    {
        Script* script = m_scriptTable.scripts[i];
        if (script->getContext() != context)
            continue;
        switch (script->getState())
        {
        case Script::Frozen:
        case Script::WaitingForSubScript:
            script->rewind();
            script->setState(Script::Running, -1);
            break;
        case Script::Running:
            // A sub-script waits for its parent to start it again.
            script->rewind();
            if (script->getParent())
                script->setState(Script::Stopped, -1);
            break;
        default:
            break;
        }
    }
    missionIdle();
}

void ScriptManager::reachRunningCommand(int opcode)
{
    // The running ones first: a fast-forward starts and wakes others.
    std::vector<Script*> running;
    for (int i = 0; i < m_scriptTable.count; ++i)
        if (m_scriptTable.scripts[i]->getState() == Script::Running)
            running.push_back(m_scriptTable.scripts[i]);
    for (Script* script : running)
        script->nextCommand(opcode);
}

int ScriptManager::getAvailableMissionScripts(std::vector<Script*>& list) const
{
    const int held = m_mission ? m_mission->getCurrentMission() : -1;
    for (int i = 0; i < m_scriptTable.count; ++i)
    {
        Script* script = m_scriptTable.scripts[i];
        const Structs::ScriptCommand* command = script->peekCommand(0);
        if (script->getState() == Script::Running && command && command->opcode == scriptop::GoTo &&
            script->getMissionId() != -1 && script->getMissionId() != held)
            list.push_back(script);
    }
    return static_cast<int>(list.size());
}

LevelObject* ScriptManager::getFirstAvailableCheckpoint() const
{
    for (int i = 0; i < m_scriptTable.count; ++i)
    {
        const Script* script = m_scriptTable.scripts[i];
        if (script->getState() == Script::Running && waitsAtGoTo(script))
            return script->getSource();
    }
    return nullptr;
}

// ---- the file ----

bool ScriptManager::loadScript(const char* path, bool continueGame)
{
    ResStream file(path, 1);
    bool loaded = false;
    if (file.IsLoaded())
        loaded = loadScripts(file);
    else
    {
        deleteScripts();
        char line[300];
        std::snprintf(line, sizeof line, "ScriptManager: cannot read %.250s", path ? path : "(null)");
        Logs::error(line);
    }
    // Without scripts the world still starts its game.
    loadGame(!continueGame);
    return loaded;
}

void ScriptManager::loadGame(bool newGame)
{
    if (s_playerTest)
        s_playerTest->setAnimation("move_idle", 1, false, false, false);
    // A continued game takes up its saved game; one whose save cannot be
    // read starts anew.
    if (!newGame)
    {
        ++m_loadRequests;
        if (SaveGame().LoadAndApply(SaveGame::GetDefaultFilename().c_str()))
            return;
    }
    resetGame(false, -1);
}

void ScriptManager::saveGame()
{
    ++m_saveRequests;
    SaveGame().SampleAndSave(SaveGame::GetDefaultFilename().c_str());
}

bool ScriptManager::loadScripts(Stream& file)
{
    deleteScripts();
    DataStream in(file, DataStream::BIG);
    if (in.Remaining() < 4)
    {
        refuseScripts("no script count");
        return false;
    }
    const int scriptCount = in.ReadInt();
    // Every script needs at least its command count.
    if (scriptCount < 0 || scriptCount > in.Remaining() / 4)
    {
        refuseScripts("a script count beyond the data");
        return false;
    }
    m_scriptTable.scripts = new Script*[static_cast<unsigned>(scriptCount) + 1]();
    m_scriptTable.capacity = scriptCount;
    for (int s = 0; s < scriptCount; ++s)
    {
        const int commandCount = in.Remaining() >= 4 ? in.ReadInt() : -1;
        // Every entry needs at least its length word.
        if (commandCount < 0 || commandCount > in.Remaining() / 4)
        {
            deleteScripts();
            refuseScripts("a command count beyond the data");
            return false;
        }
        auto* script = new Script(commandCount);
        addScript(script);
        for (int c = 0; c < commandCount; ++c)
        {
            const int length = in.Remaining() >= 4 ? in.ReadInt() : -1;
            if (length < 0 || length > in.Remaining())
            {
                deleteScripts();
                refuseScripts("a command's length beyond the data");
                return false;
            }
            const int start = in.Tell();
            Structs::ScriptCommand* command = loadCommand(in, length);
            // The next entry starts where this one's length says, whatever
            // the command read.
            if (in.Tell() != start + length)
                in.Seek(start + length, 0);
            if (command && !script->addCommand(command))
            {
                cleanCommand(command);
                delete command;
            }
        }
        const Structs::ScriptCommand* first = script->peekCommand(0);
        if (first && first->opcode == scriptop::AutoStart)
            script->setState(Script::Running, -1);
    }
    if (in.Remaining() > 0)
        Logs::warning("ScriptManager: bytes after the last script of ./allscripts.gmap ignored");
    return true;
}
