// The commands between the scripts and the mission layer: a mission starts
// (freezing the other running scripts of the player's context until it
// ends), its objective line, the conditions that fail it, its end; and the
// street race with its countdown.
//
// A condition naming an object the world lacks, or one of the wrong kind,
// is not registered; a race command without its course or car does
// nothing. Each is warned once (the command completes).
#include "Gameplay/Script.h"

#include "Core/Logs.h"
#include "Core/SoundManager.h"
#include "Gameplay/Mission.h"
#include "Gameplay/MissionConditions.h"
#include "Gameplay/Race.h"
#include "Gameplay/ScriptCommand.h"
#include "Gameplay/ScriptManager.h"
#include "Gameplay/WantedLevelManager.h"
#include "Interface/CHudManager.h"
#include "States/MenuManager.h"
#include "World/NPC.h"
#include "World/Path.h"
#include "World/PlayerTest.h"
#include "World/Vehicle.h"

#include <cstdio>

namespace
{

// The race's countdown: its length, the start text's time, the texts and
// the sounds.
const int kRaceCountdownMs = 3000;
const int kRaceStartTextMs = 2000;
const int kRaceObjective = 24752;
const int kRaceStartText = 12501;
const int kRaceCountdownSound = 194;
const int kRaceStartSound = 197;

ScriptManager* missionManager()
{
    return ScriptManager::getInstance();
}

bool missionCommandsSkipped()
{
    return missionManager()->areBlockingCommandsSkipped();
}

void missionCommandWarning(const char* command, const char* what)
{
    char line[220];
    std::snprintf(line, sizeof line, "Script: %s %s; nothing done", command, what);
    Logs::warning(line);
}

// The object of that name when it is of class T; null, warned, otherwise
// (the finder warns of a missing one).
template <class T> T* missionNamedAs(const char* command, const char* name, const char* kind)
{
    LevelObject* object = missionManager()->findObject(name, false);
    if (!object)
        return nullptr;
    T* typed = dynamic_cast<T*>(object);
    if (!typed)
    {
        char what[160];
        std::snprintf(what, sizeof what, "names %.80s, which is no %s", name ? name : "(null)", kind);
        missionCommandWarning(command, what);
    }
    return typed;
}

void raceSound(int id)
{
    if (SoundManager* sounds = SoundManager::s_soundManager)
        sounds->play(id, false, 0, true);
}

void raceTimerText(const char* text)
{
    MenuManager::getInstance()->setText(MenuManager::TEXT_RACE_TIMER, text);
}

} // namespace

int Script::executeMission(const Structs::ScriptCommand& command, int ms, bool& handled)
{
    ScriptManager* manager = missionManager();
    PlayerTest* player = ScriptManager::s_playerTest;
    const int a = command.values[0];
    const int b = command.values[1];
    const int c = command.values[2];
    handled = true;
    switch (command.opcode)
    {
    // ---- missions ----
    case scriptop::StartMission:
        return startMission(a);
    case scriptop::SetObjective:
        manager->missionObjective(a, false);
        return 1;
    case scriptop::EndMission:
        manager->missionOver();
        // The mission is over: the frozen scripts of the player's context
        // run on.
        manager->unlockFrozenScripts();
        return 1;
    case scriptop::ClearConditions:
        manager->missionClearConditions();
        return 1;

    // ---- conditions ----
    case scriptop::ProtectNPC:
        if (NPC* npc = missionNamedAs<NPC>("ProtectNPC", command.names[1], "NPC"))
            manager->missionRegisterCondition(new MissionConditionProtectNPC(npc, a));
        return 1;
    case scriptop::ProtectCar:
        if (Vehicle* vehicle = missionNamedAs<Vehicle>("ProtectCar", command.names[0], "vehicle"))
            manager->missionRegisterCondition(new MissionConditionProtectCar(vehicle, b));
        return 1;
    case scriptop::StayWithin:
        if (LevelObject* target = manager->findObject(command.names[0], false))
            manager->missionRegisterCondition(new MissionConditionStayWithin(target, b, c));
        return 1;
    case scriptop::DriveWell:
        if (Vehicle* vehicle = player ? player->getVehicle() : nullptr)
            manager->missionRegisterCondition(new MissionConditionDriveWell(vehicle));
        return 1;
    case scriptop::BeQuick:
        manager->missionRegisterCondition(new MissionConditionBeQuick(a));
        return 1;
    case scriptop::CarBomb:
        if (Vehicle* vehicle = missionNamedAs<Vehicle>("CarBomb", command.names[1], "vehicle"))
            manager->missionRegisterCondition(new MissionConditionSetUsUpTheBomb(a, vehicle));
        return 1;
    case scriptop::StayBetween:
        if (LevelObject* target = manager->findObject(command.names[0], false))
            manager->missionRegisterCondition(
                new MissionConditionStayBetween(target, static_cast<float>(b), static_cast<float>(c)));
        return 1;
    case scriptop::PhotographQuickly:
        if (LevelObject* target = manager->findObject(command.names[0], false))
        {
            m_source = target;
            manager->missionRegisterCondition(new MissionConditionPhotographQuickly(target, b));
        }
        return 1;

    // ---- races ----
    case scriptop::StartRace:
        return startRace(command, ms);
    case scriptop::AddRaceOpponent:
    {
        Race* race = manager->getRace();
        if (!race)
        {
            missionCommandWarning("AddRaceOpponent", "without a race (no missions loaded)");
            return 1;
        }
        Vehicle* vehicle = missionNamedAs<Vehicle>("AddRaceOpponent", command.names[0], "vehicle");
        Path* path = vehicle ? missionNamedAs<Path>("AddRaceOpponent", command.names[2], "path") : nullptr;
        if (path)
            race->addOpponent(vehicle, path, static_cast<float>(b));
        return 1;
    }
    case scriptop::WaitRaceEnd:
        return waitRaceEnd(ms);
    default:
        handled = false;
        return 1;
    }
}

int Script::startMission(int index)
{
    ScriptManager* manager = missionManager();
    const bool skipping = missionCommandsSkipped();
    MenuManager::getInstance()->popTo("Tutorial", true, true);
    Mission* mission = manager->getMission();
    if (!mission)
    {
        missionCommandWarning("StartMission", "without missions loaded");
        return 1;
    }
    if (mission->getState() == Mission::STATE_IDLE)
    {
        // A mission the table lacks would never reach its title card and
        // hold the script for ever.
        if (!mission->mission(index))
        {
            char what[120];
            std::snprintf(what, sizeof what, "of mission %d, which the table lacks", index);
            missionCommandWarning("StartMission", what);
            return 1;
        }
        manager->missionStart(index, skipping ? 0 : -1);
        // Every other running script of the player's context freezes, one
        // waiting at a go-to withdrawing the destination it shows.
        missionManager()->freezeRunningScripts(this, -1);
    }
    const int state = mission->getState();
    if (state == Mission::STATE_FADE_IN || state == Mission::STATE_RUNNING)
        return 1;
    return skipping;
}

int Script::startRace(const Structs::ScriptCommand& command, int ms)
{
    ScriptManager* manager = missionManager();
    Race* race = manager->getRace();
    if (!m_source)
    {
        if (!race)
        {
            missionCommandWarning("StartRace", "without a race (no missions loaded)");
            return 1;
        }
        Path* course = missionNamedAs<Path>("StartRace", command.names[0], "path");
        if (!course)
            return 1;
        m_source = course;
        ScriptManager::s_raceTimer = kRaceCountdownMs;
        // A countdown cut short by a failure must show its first second
        // again.
        ScriptManager::s_raceTimeSeconds = 0;
        race->ready();
        setScriptObjectAction(nullptr, WantedLevelLocked);
        WantedLevelManager* wanted = WantedLevelManager::getInstance();
        wanted->storeWantedLevel();
        wanted->resetWantedLevel();
        wanted->lock(0);
        manager->missionObjective(kRaceObjective, true);
    }
    if (missionCommandsSkipped() || ScriptManager::s_raceTimer < 1)
    {
        raceSound(kRaceStartSound);
        race->setPlayerPath(static_cast<Path*>(m_source));
        race->go();
        MenuManager::getInstance()->setText(MenuManager::TEXT_RACE_TIMER, kRaceStartText);
        if (CHudManager* hud = CHudManager::getInstance())
            hud->show();
        ScriptManager::s_raceTimer = kRaceStartTextMs;
        return 1;
    }
    ScriptManager::s_raceTimer -= ms;
    if (ScriptManager::s_raceTimer < 0)
        ScriptManager::s_raceTimer = 0;
    const int seconds = (ScriptManager::s_raceTimer + 1000) / 1000;
    if (seconds != ScriptManager::s_raceTimeSeconds)
    {
        ScriptManager::s_raceTimeSeconds = seconds;
        char text[16];
        std::snprintf(text, sizeof text, "%d", seconds);
        raceTimerText(text);
        raceSound(kRaceCountdownSound);
    }
    return 0;
}

int Script::waitRaceEnd(int ms)
{
    ScriptManager* manager = missionManager();
    Race* race = manager->getRace();
    if (!race)
    {
        missionCommandWarning("WaitRaceEnd", "without a race (no missions loaded)");
        return 1;
    }
    const bool skipping = missionCommandsSkipped();
    if (race->evaluate() && !skipping)
    {
        // The start text goes once its time is out.
        if (ScriptManager::s_raceTimer < 0)
            raceTimerText(nullptr);
        ScriptManager::s_raceTimer -= ms;
        return 0;
    }
    raceTimerText(nullptr);
    if (!race->isPlayerWinner() && !skipping)
    {
        // Lost: the mission fails and the failure rewinds the script.
        race->reset();
        manager->missionFail();
        return 0;
    }
    race->reset();
    unsetScriptObjectAction(nullptr, WantedLevelLocked);
    WantedLevelManager* wanted = WantedLevelManager::getInstance();
    wanted->unlock();
    wanted->restoreWantedLevel();
    return 1;
}
