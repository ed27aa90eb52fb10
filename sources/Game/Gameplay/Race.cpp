/*
 * Runs the race around one movable checkpoint object and a single count of finishers.
 * setPlayerPath puts the object on the first waypoint and addOpponent sends each rival along its
 * own path; evaluate then moves the object from waypoint to waypoint until it returns false. A
 * count of exactly 1 means the player won, so the exits without a finish by the player set it to
 * 0.
 */
#include "Gameplay/Race.h"

#include "Core/SoundManager.h"
#include "Gameplay/AIManager.h"
#include "Gameplay/ScriptManager.h"
#include "World/Checkpoint.h"
#include "World/Path.h"
#include "World/PlayerTest.h"
#include "World/Vehicle.h"

#include <cstdint>

using duz::core::vector3df;

const char* const Race::CHECKPOINT_NAME = "CheckpointRace_dummy";

// Race.h only forward-declares Vehicle and so repeats the bit's value; the build stops here if the
// two ever differ.
static_assert(Race::RACER_FLAG == Vehicle::VF_CHASE_PLAYER_VEHICLE,
              "a racer is marked by the vehicle's chase-the-player bit");

Vehicle* Race::getOpponent(int slot) const
{
    if (slot < 0 || slot >= MAX_OPPONENTS)
        return nullptr;
    return m_opponents[slot];
}

bool Race::addOpponent(Vehicle* vehicle, const Path* path, float speed)
{
    // The table has three slots; a fourth opponent is refused rather than
    // written past them.
    if (!vehicle || m_opponentCount >= MAX_OPPONENTS)
        return false;
    m_opponents[m_opponentCount++] = vehicle;
    // From km/h to metres per second: 72 becomes 20.
    vehicle->setCruiseSpeed(speed * 1000.0f / 3600.0f);
    vehicle->setPathToFollow(path);

    AIManager* ai = AIManager::getInstance();
    ai->removeAI(vehicle);
    ai->addAI(vehicle, vantorel::ai::StateFollowPath);
    vehicle->setSpeed();

    vehicle->showHighlight(0);
    ScriptManager::getInstance()->displayOnMinimap(vehicle, true, true);
    vehicle->setState(vehicle->getState() | RACER_FLAG);
    m_state = STATE_RACING;
    return true;
}

void Race::setPlayerPath(const Path* path)
{
    m_nextWaypoint = 0;
    m_playerPath = path;
    if (!m_raceCheckpoint)
        m_raceCheckpoint = ScriptManager::getInstance()->findObject(CHECKPOINT_NAME, false);
    // Without a checkpoint object or a first waypoint the path stays stored but nothing is shown;
    // if the object is missing, the next evaluate ends the race.
    vector3df first;
    if (!m_raceCheckpoint || !path || !path->getWaypoint(0, first))
        return;
    m_raceCheckpoint->enable();
    m_raceCheckpoint->SetPosition(first);
    ScriptManager::getInstance()->displayOnMinimap(m_raceCheckpoint, true, true);
}

int Race::checkpointRadius() const
{
    const auto* checkpoint = dynamic_cast<const Checkpoint*>(m_raceCheckpoint);
    return checkpoint ? checkpoint->getRadius() : 0;
}

// Stop calling once this returns false: another call after the player's finish would count it
// again, and the 2 would no longer read as a win.
bool Race::evaluate()
{
    // The steps run in this order on purpose: an opponent found at its end
    // in step 5 ends the race in step 3 of the next call as a loss, and the
    // player's own finish is counted one call after the last checkpoint, on
    // top of any opponent that finished in the call the player took it.
    if (!m_playerPath || !m_raceCheckpoint)
    {
        m_finishCount = 0;
        m_state = STATE_OVER;
        return false;
    }
    if (m_nextWaypoint == m_playerPath->getSize())
    {
        m_state = STATE_OVER;
        m_finishCount += 1;
        return false;
    }
    const auto* player = static_cast<const PlayerTest*>(PlayerTest::GetPlayer());
    const Vehicle* car = player ? player->getVehicle() : nullptr;
    // An opponent's finish left the count at 1 or more. It goes back to 0 because a lone
    // opponent's 1 would otherwise pass for the player's win.
    if (!car || m_finishCount > 0)
    {
        m_finishCount = 0;
        m_state = STATE_OVER;
        return false;
    }

    // Taken within the radius across the ground; height does not count.
    const std::int64_t r = checkpointRadius();
    const vector3df d = car->GetPosition() - m_raceCheckpoint->GetPosition();
    const double dx = d.X, dy = d.Y;
    // Squares are compared in 64 bits, as a radius of 50000 already gives 2500000000, too much for
    // a 32-bit int. With radius 300 and offsets of 200 and 200, 90000 > 80000 takes the
    // checkpoint; radius 0 never does.
    if (static_cast<double>(r * r) > dx * dx + dy * dy)
    {
        m_nextWaypoint += 1;
        vector3df next;
        if (m_playerPath->getWaypoint(m_nextWaypoint, next))
            m_raceCheckpoint->SetPosition(next);
        SoundManager::getInstance()->play(CHECKPOINT_SOUND, false, 0, true);
    }

    // If one opponent arrives in the call where the player takes the last checkpoint, the count is
    // 1 here and 2 after the player's finish in the next call: no win.
    for (int i = 0; i < m_opponentCount; ++i)
    {
        const Path* path = m_opponents[i]->getPathToFollow();
        if (path && m_opponents[i]->getCurrentWaypoint() == path->getSize())
            m_finishCount += 1;
    }
    return true;
}

void Race::reset()
{
    m_nextWaypoint = -1;
    m_state = STATE_IDLE;
    m_playerPath = nullptr;
    m_finishCount = 0;
    ScriptManager* scripts = ScriptManager::getInstance();
    for (int i = 0; i < m_opponentCount; ++i)
    {
        Vehicle* vehicle = m_opponents[i];
        scripts->displayOnMinimap(vehicle, false, true);
        vehicle->showHighlight(-1);
        vehicle->setPathToFollow(nullptr);
        m_opponents[i] = nullptr;
        vehicle->setState(vehicle->getState() & ~RACER_FLAG);
    }
    m_opponentCount = 0;
    if (m_raceCheckpoint)
    {
        scripts->displayOnMinimap(m_raceCheckpoint, false, true);
        m_raceCheckpoint->disable();
    }
}

void Race::objectRemoved(const LevelObject* object)
{
    if (!object)
        return;
    if (object == m_raceCheckpoint)
        m_raceCheckpoint = nullptr;
    if (object == m_playerPath)
        m_playerPath = nullptr;
    // Compacts in place: with A, B, C and B removed, C moves to slot 1, slot 2 becomes null and
    // the count 2. Slots past the count stay null, which getOpponent relies on.
    int kept = 0;
    for (int i = 0; i < m_opponentCount; ++i)
        if (m_opponents[i] != object)
            m_opponents[kept++] = m_opponents[i];
    for (int i = kept; i < m_opponentCount; ++i)
        m_opponents[i] = nullptr;
    m_opponentCount = kept;
}
