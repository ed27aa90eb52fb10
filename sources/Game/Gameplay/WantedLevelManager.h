// The police's wanted level of the player, 0 to 5 stars. Counts the
// player's crimes and attacks on the police from the player's, the NPCs'
// and the vehicles' events, raises the level in steps, tells the police of
// every change (EvWantedLevelChanged, EvWantedEscaped), and lowers it a star
// at a time once no police unit has had the player in sight for a search
// and an escape time. Made on first use; lives for the whole run.
#pragma once

#include "Core/IEvent.h"
#include "Core/IUpdatable.h"

class WantedLevelManager : public ::IEventReceiver, public IUpdatable
{
public:
    static WantedLevelManager* getInstance();
    //! Deletes the manager, so that the next getInstance starts afresh
    //! (test fixtures, program exit).
    static void tearDown();

    //! Counts the event and re-evaluates the level.
    bool onEvent(const IEvent* event, const EventManager* manager) override;
    //! The escape timers, with the frame's elapsed milliseconds.
    void update(double ms) override;

    //! Applies a change of `level`: announces it to the police, sets the
    //! counters to the new level's floors; while locked, puts the level
    //! back instead.
    void _processWantedLevel();
    //! Writes the level and applies it, the level before the write taken as
    //! the previous one: a writer of `level` goes through here so that the
    //! police hear of the change.
    void setWantedLevel(int newLevel);

    void storeWantedLevel();
    //! The stored copy back, applied; the restored counters stay.
    void restoreWantedLevel();
    //! Level and counters to 0, applied.
    void resetWantedLevel();
    //! While locked every change is put back to the level locked at (the
    //! argument, or the present previous level for -1); the counters go on.
    void lock(int lockedLevel);
    void unlock() { locked = false; }
    //! Stops listening to the events (nothing in the game calls it).
    void clean();

    //! The crimes and police attacks a level starts from.
    static int crimesFloor(int level);
    static int copAttacksFloor(int level);

    //! The current level, 0 to 5.
    int level = 0;
    //! The level before the change being applied; while locked, the level
    //! every change is put back to.
    int previousLevel = 0;
    int crimes = 0;
    int copAttacks = 0;
    int storedLevel = 0;
    int storedPreviousLevel = 0;
    int storedCrimes = 0;
    int storedCopAttacks = 0;
    //! Milliseconds of the first escape phase and of the second.
    double searchTime = 10000;
    double escapeTime = 5000;
    double searchElapsed = 0;
    double escapeElapsed = 0;
    //! Police units with the player in sight; never below 0.
    int activeUnits = 0;
    //! The escape cycle starts again from its first phase.
    bool restartSearch = false;
    bool searching = false;
    bool escaping = false;
    bool locked = false;

    //! The wanted-level tutorial was shown (kept by the saved game).
    static bool s_bTutoWantedLevel;

    //! Texts of the wanted-level tutorial.
    static const int TUTORIAL_TITLE_TEXT = 12416;
    static const int TUTORIAL_BODY_TEXT = 12417;

private:
    WantedLevelManager();
    ~WantedLevelManager() override;
    WantedLevelManager(const WantedLevelManager&) = delete;
    WantedLevelManager& operator=(const WantedLevelManager&) = delete;

    void evaluate();
    void raise(const IEvent& event);
    void sighted(int change, const char* unit);

    bool m_listening = false;

    static WantedLevelManager* s_instance;
};
