// The checkpoint race of the mission scripts: the player's car against up to
// three AI-driven opponents. The player's course is a path whose waypoints
// are taken one at a time by a single movable world object, the checkpoint
// named "CheckpointRace_dummy"; each opponent follows a path of its own
// under a follow-path controller. One evaluation a frame decides whether the
// player finished first. The script manager owns the one race; nothing here
// owns the paths, the vehicles or the checkpoint object, and the world tells
// the race when one of them is being deleted (objectRemoved).
#pragma once

#include <cstdint>

class LevelObject;
class Path;
class Vehicle;

class Race
{
public:
    enum
    {
        STATE_IDLE = 0,
        //! The countdown: the driving controls ignore the player.
        STATE_READY = 1,
        STATE_RACING = 2,
        //! isPlayerWinner gives the result.
        STATE_OVER = 3,
        MAX_OPPONENTS = 3,
        //! Played once for every checkpoint the player takes.
        CHECKPOINT_SOUND = 184
    };
    //! The bit of a vehicle's state flags that marks a race participant
    //! (the scripts' MarkRacer sets the same bit). It is the vehicle's
    //! "chase the player's vehicle" bit: an AI car carrying it keeps up with
    //! the player's car and does not brake for what its sensor touches.
    static const std::uint32_t RACER_FLAG = 0x10000000u;
    //! The name of the world object that serves as the checkpoint.
    static const char* const CHECKPOINT_NAME;

    Race() = default;
    Race(const Race&) = delete;
    Race& operator=(const Race&) = delete;
    //! Releases nothing: the opponents and the checkpoint belong to the
    //! world, which outlives the race's deletion at unload.
    virtual ~Race() = default;

    void ready() { m_state = STATE_READY; }
    void go() { m_state = STATE_RACING; }
    int getState() const { return m_state; }

    //! Enrols the vehicle in the next opponent slot: it follows path (from
    //! its first waypoint) at speed km/h under a new follow-path controller,
    //! highlighted, on the minimap and marked as racing; the race runs.
    //! False, with nothing changed, for a null vehicle or when the three
    //! slots are taken.
    bool addOpponent(Vehicle* vehicle, const Path* path, float speed);
    //! The player's course from its first waypoint; the checkpoint object
    //! (looked up once) is enabled there and shown on the minimap.
    void setPlayerPath(const Path* path);
    //! One frame of the race; false once it is over.
    bool evaluate();
    //! The player finished, and first.
    bool isPlayerWinner() const { return m_finishCount == 1; }
    //! Back to idle: the opponents lose their paths, highlight, racing flag
    //! and minimap marks and their slots; the checkpoint object leaves the
    //! minimap and is disabled (it stays known for the next race).
    void reset();
    //! The object is being deleted: an opponent's slot is emptied (the
    //! others move up, in order), the checkpoint object or the player's path
    //! is forgotten. Only the pointer is compared; the object is not read.
    void objectRemoved(const LevelObject* object);

    const Path* getPlayerPath() const { return m_playerPath; }
    LevelObject* getCheckpoint() const { return m_raceCheckpoint; }
    int getNextWaypoint() const { return m_nextWaypoint; }
    int getOpponentCount() const { return m_opponentCount; }
    //! The opponent of a slot; null for an empty slot or outside 0-2.
    Vehicle* getOpponent(int slot) const;
    int getFinishCount() const { return m_finishCount; }

private:
    //! The radius within which the checkpoint object is taken; 0 (never
    //! taken) for an object that is not a checkpoint.
    int checkpointRadius() const;

    const Path* m_playerPath = nullptr;
    LevelObject* m_raceCheckpoint = nullptr;
    //! The waypoint the player must reach next; -1 when idle.
    int m_nextWaypoint = -1;
    int m_opponentCount = 0;
    //! Finishers counted: the player's finish adds one, and so does every
    //! opponent found at the end of its path.
    int m_finishCount = 0;
    int m_state = STATE_IDLE;
    //! In the order they were added; the first m_opponentCount are used.
    Vehicle* m_opponents[MAX_OPPONENTS] = {nullptr, nullptr, nullptr};
};
