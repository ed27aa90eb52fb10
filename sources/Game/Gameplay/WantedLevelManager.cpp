/*
 * Keeps the player's wanted level by feeding game events into two counters and a sight count. An
 * event first notes the old level, then changes counters or level, then passes through evaluate,
 * which may raise the level, and _processWantedLevel, which undoes or announces the change. The
 * frame update runs the opposite way: with no unit in sight it goes through a search phase and an
 * escape phase, then takes off one star through the same apply step. Both directions depend on
 * previousLevel being set before the level is written, because the apply step works from the
 * difference.
 */
#include "Gameplay/WantedLevelManager.h"

#include "Core/Logs.h"

#include "Core/Application.h"
#include "Core/EventManager.h"
#include "Core/Events.h"
#include "Gameplay/AITransitions.h"
#include "Gameplay/AchievementManager.h"
#include "Gameplay/ScriptManager.h"
#include "States/GSDialogStates.h"
#include "States/MenuManager.h"
#include "States/StateMachine.h"
#include "World/NPC.h"
#include "World/PlayerTest.h"

#include <algorithm>
#include <cstdio>

namespace ai = vantorel::ai;

WantedLevelManager* WantedLevelManager::s_instance = nullptr;
bool WantedLevelManager::s_bTutoWantedLevel = false;

namespace
{

EventManager* wantedEvents()
{
    Application* app = Application::GetInstance();
    return app ? app->getEventManager() : nullptr;
}

// Attaching and detaching both walk this list, so an event added here is also released in clean.
const int kWantedLevelEvents[3] = {EVENT_PLAYER, EVENT_NPC, EVENT_NPC_VEHICLE};

// Per level 0-5: the crimes and the police attacks a level starts from, so
// that every step up needs fresh offences.
const int kCrimesFloor[6] = {0, 0, 3, 8, 14, 20};
const int kCopAttacksFloor[6] = {0, 0, 1, 3, 6, 10};

bool playerInJail()
{
    const PlayerTest* player = static_cast<const PlayerTest*>(PlayerTest::GetPlayer());
    return player && player->getContext() == PlayerTest::CONTEXT_JAIL;
}

} // namespace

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

WantedLevelManager::WantedLevelManager()
{
    if (EventManager* events = wantedEvents())
    {
        for (int id : kWantedLevelEvents)
            events->attach(id, this);
        m_listening = true;
    }
}

WantedLevelManager::~WantedLevelManager() { clean(); }

void WantedLevelManager::clean()
{
    // The flag lets clean run twice: after an explicit call, the one from the destructor does
    // nothing.
    if (!m_listening)
        return;
    m_listening = false;
    if (EventManager* events = wantedEvents())
        for (int id : kWantedLevelEvents)
            events->detach(id, this);
}

// Levels outside 0 to 5 are clamped before they index the table: 7 reads the entry for 5, which is
// 20 crimes, and -1 the entry for 0.
int WantedLevelManager::crimesFloor(int level) { return kCrimesFloor[std::min(std::max(level, 0), 5)]; }

int WantedLevelManager::copAttacksFloor(int level) { return kCopAttacksFloor[std::min(std::max(level, 0), 5)]; }

void WantedLevelManager::raise(const IEvent& event)
{
    if (EventManager* events = wantedEvents())
        events->raise(event);
}

// ---- counting ----

void WantedLevelManager::sighted(int change, const char* unit)
{
    // A loss reported without its sighting would leave the count below 0 and
    // run the escape while the police see the player: it stops at 0.
    activeUnits = std::max(activeUnits + change, 0);
    Logs::infof("%i cops: %s", activeUnits, unit);
    if (change > 0)
        restartSearch = true;
}

bool WantedLevelManager::onEvent(const IEvent* event, const EventManager*)
{
    if (!event)
        return false;
    // The apply step at the end compares with this, so it is taken before a case below can raise
    // the level.
    previousLevel = level;
    switch (event->getEventID())
    {
    case EVENT_NPC_VEHICLE:
    {
        const int condition = static_cast<const EvNPCVehicle*>(event)->condition;
        if (condition == ai::CondTargetSighted)
            sighted(1, "+1 cop car");
        else if (condition == ai::CondTargetLost)
            sighted(-1, "-1 cop car");
        break;
    }
    case EVENT_PLAYER:
        // Whatever its code, a player event sets the running search back to its start.
        searchElapsed = 0;
        switch (static_cast<const EvPlayer*>(event)->code)
        {
        case ai::PlayerKilledAmbient:
            ++crimes;
            break;
        case ai::PlayerPunchedCop:
        case ai::PlayerRammedCop:
        case ai::PlayerSpare5:
            level = std::max(level, 1);
            break;
        case ai::PlayerKilledCop:
            // From level 0 the first kill gives level 2, whose floor is 1 attack. Two more kills
            // bring the count to 3, and evaluate then moves on to level 3.
            ++copAttacks;
            level = std::max(level, 2);
            break;
        case ai::PlayerSpare6:
        case ai::PlayerDraggedOutCop:
            level = std::max(level, 2);
            break;
        default:
            break;
        }
        break;
    case EVENT_NPC:
    {
        const EvNPC* e = static_cast<const EvNPC*>(event);
        // Only the police on foot count; any other NPC's news ends here.
        if (!e->npc || e->npc->getAIKind() != NPC::AI_POLICE)
            return false;
        if (e->condition == ai::CondTargetSighted)
            sighted(1, "+1 foot cop");
        else if (e->condition == ai::CondTargetLost)
            sighted(-1, "-1 foot cop");
        break;
    }
    default:
        return false;
    }
    evaluate();
    _processWantedLevel();
    return false;
}

// Climbs at most one level per call. Counting crimes alone, the third gives level 1 and the apply
// step puts the count back to 0; three more give level 2 with a count of 3; reaching 8 gives level
// 3.
void WantedLevelManager::evaluate()
{
    // Jail overrides the counters; the apply step then reports the drop to 0 as an escape.
    if (playerInJail())
    {
        level = 0;
        return;
    }
    bool checkAttacks = true;
    if (crimes >= 3)
    {
        if (level < 1)
        {
            level = 1;
            return;
        }
        if (level == 1)
        {
            level = 2;
            return;
        }
        if (crimes >= 8 && level < 3)
        {
            level = 3;
            return;
        }
        // At 3 or more with 8 crimes, the attacks' own step to 3 has nothing
        // to add.
        checkAttacks = crimes < 8;
    }
    if (checkAttacks && copAttacks >= 3 && level < 3)
    {
        level = 3;
        return;
    }
    // Lower levels with counts this high have already returned above, so the level here is 3 or
    // more. Because of the else, a count that also meets the limit for 5 still stops at 4 first.
    if ((crimes >= 14 || copAttacks >= 6) && level <= 3)
        level = 4;
    else if (level == 4 && (crimes >= 20 || copAttacks >= 10))
        level = 5;
}

// ---- applying ----

void WantedLevelManager::_processWantedLevel()
{
    // Under a lock previousLevel is the level to return to, so the change is dropped without an
    // event or new floors.
    if (locked)
    {
        level = previousLevel;
        return;
    }
    if (level == previousLevel)
        return;
    const bool rose = previousLevel < level;
    ScriptManager* scripts = ScriptManager::getInstance();
    // The tutorial is shown once; a rise during a cinematic or with tutorials off leaves the flag
    // unset, so a later rise can still show it.
    if (rose && !s_bTutoWantedLevel && !scripts->isInCinematic() && scripts->areTutorialsEnabled())
    {
        s_bTutoWantedLevel = true;
        MenuManager::getInstance()->setTutorialIds(TUTORIAL_TITLE_TEXT, TUTORIAL_BODY_TEXT);
        // The blocking tutorial holds the game until its OK.
        StateMachine::getInstance()->pushState<GSBlockingTutorial>();
    }
    if (rose)
        restartSearch = true;
    if (level == 0)
    {
        raise(EvWantedEscaped());
        crimes = 0;
        copAttacks = 0;
    }
    else
    {
        raise(EvWantedLevelChanged());
        // This applies to falls as well: dropping from 4 with 17 crimes to level 3 sets the count
        // to 8, and level 4 again needs 14.
        crimes = crimesFloor(level);
        copAttacks = copAttacksFloor(level);
    }
    AchievementManager::recordWantedLevel(level);
}

void WantedLevelManager::setWantedLevel(int newLevel)
{
    // The level before the write is what the apply compares with; a stale
    // previous level equal to the new one would keep the police unaware.
    if (!locked)
        previousLevel = level;
    level = std::min(std::max(newLevel, 0), 5);
    _processWantedLevel();
}

void WantedLevelManager::storeWantedLevel()
{
    storedLevel = level;
    storedPreviousLevel = previousLevel;
    storedCrimes = crimes;
    storedCopAttacks = copAttacks;
}

void WantedLevelManager::restoreWantedLevel()
{
    // The level left behind is the one the police know: the apply compares
    // with it, so a change is announced; the restored counters stay, not
    // the new level's floors.
    if (!locked)
        previousLevel = level;
    level = storedLevel;
    // Applied before the counters are written back, since a changed level overwrites them with its
    // floors: a stored level 3 with 10 crimes would otherwise end up with 8.
    _processWantedLevel();
    crimes = storedCrimes;
    copAttacks = storedCopAttacks;
}

void WantedLevelManager::resetWantedLevel()
{
    if (!locked)
        previousLevel = level;
    level = 0;
    // Cleared by hand because the apply step returns early when the level was already 0 and would
    // leave old counts standing.
    crimes = 0;
    copAttacks = 0;
    restartSearch = false;
    _processWantedLevel();
    previousLevel = 0;
}

void WantedLevelManager::lock(int lockedLevel)
{
    // No level is written here; putting it back is left to the apply step.
    if (lockedLevel != -1)
        previousLevel = lockedLevel;
    locked = true;
}

// ---- escaping ----

void WantedLevelManager::update(double ms)
{
    // A unit with the player in sight cancels both phases. The restartSearch set by its sighting
    // stays pending, so a full search begins once the last unit loses him.
    if (activeUnits >= 1)
    {
        searching = false;
        escaping = false;
        return;
    }
    if (restartSearch)
    {
        searchElapsed = 0;
        searching = true;
        restartSearch = false;
        return;
    }
    if (searching)
    {
        // The restarting frame adds no time. With the default times and frames of 100 ms, 100
        // frames fill the 10000 ms search, the next one switches to the escape phase, 50 more fill
        // its 5000 ms and the one after takes the star.
        if (searchElapsed < searchTime)
            searchElapsed += ms;
        else
        {
            searching = false;
            escapeElapsed = 0;
            escaping = true;
        }
        return;
    }
    if (!escaping)
        return;
    if (escapeElapsed < escapeTime)
    {
        escapeElapsed += ms;
        return;
    }
    if (!locked)
        previousLevel = level;
    --level;
    if (level < 1)
        raise(EvWantedEscaped());
    else
        // The next star needs another whole cycle.
        restartSearch = true;
    // The cycle can also run at level 0, after a mere sighting: the level goes to -1, is put back
    // to 0 and no escaped badge is recorded.
    if (level < 0)
        level = 0;
    else
        AchievementManager::recordBadgesEscaped(1);
    _processWantedLevel();
    escaping = false;
}
