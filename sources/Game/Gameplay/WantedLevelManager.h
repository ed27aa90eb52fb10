// The police's wanted level of the player, 0 to 5 stars. So far the level
// itself, which the spawn points and other parts read and write directly;
// counting crimes, raising and lowering the level and telling the police
// of its changes come with the rest of the police rules. Made on first
// use.
#pragma once

class WantedLevelManager
{
public:
    static WantedLevelManager* getInstance();
    //! Deletes the manager, so that the next getInstance starts afresh
    //! (test fixtures, program exit).
    static void tearDown();

    //! The current level, 0 to 5.
    int level = 0;
    //! The level before the change being applied.
    int previousLevel = 0;

private:
    WantedLevelManager() = default;
    ~WantedLevelManager() = default;
    WantedLevelManager(const WantedLevelManager&) = delete;
    WantedLevelManager& operator=(const WantedLevelManager&) = delete;

    static WantedLevelManager* s_instance;
};
