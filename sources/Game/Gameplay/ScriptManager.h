// The mission scripts' manager. So far the settings the world reads
// without the rest of the scripts (the tutorials switch, whether a cut-scene
// runs and whether blocking commands are being skipped) and the world
// operations missions and races use: finding objects by name, the minimap
// marks and the screen press. Made on first use.
#pragma once

class IMissionCondition;
class LevelObject;
class Mission;
class PlayerTest;
class Race;

class ScriptManager
{
public:
    //! The player object, set by the city load and cleared when the city
    //! goes; "Player" names it in the scripts.
    static PlayerTest* s_playerTest;
    //! The object of the last SetMe; "Me" names it.
    static LevelObject* s_me;

    static ScriptManager* getInstance();
    //! Deletes the manager, so that the next getInstance starts afresh
    //! (test fixtures, program exit).
    static void tearDown();

    //! Tutorial pop-ups are allowed; on until the mission scripts say
    //! otherwise.
    bool areTutorialsEnabled() const { return m_tutorialsEnabled; }
    void setTutorialsEnabled(bool on) { m_tutorialsEnabled = on; }
    //! A cut-scene runs: the cinematic bars are in one of their states 1
    //! to 6 (0 until the cut-scenes set another).
    bool isInCinematic() const { return m_cinematicState >= 1 && m_cinematicState <= 6; }
    //! Puts the cut-scene state as it is, without the work of entering it
    //! (test fixtures).
    void forceCinematicState(int state) { m_cinematicState = state; }
    //! Every blocking command completes at once while the skip counter is
    //! above 0 (a rewind or fast-forward runs).
    bool areBlockingCommandsSkipped() const { return m_skipCounter > 0; }
    //! Puts the skip counter as it is (test fixtures).
    void forceSkipCounter(int count) { m_skipCounter = count; }

    //! Whether any touch lies on the screen; the touches are then cleared
    //! (a tap anywhere answers a title card or a dialogue line once).
    bool checkScreenPress();
    bool wasScreenPressed() const { return m_screenPressed; }

    //! "Player" is the player, "Me" the object of the last SetMe, any other
    //! name the world's object of that name (null with a warning when there
    //! is none).
    LevelObject* findObject(const char* name, bool replaceDead);
    //! Shows the object on the HUD's minimap once (its minimap bit keeps
    //! it from being registered twice), or takes it off.
    void displayOnMinimap(LevelObject* object, bool show, bool animated);

    // ---- the mission ----
    //! Creates the Race and the Mission and loads the missions file into
    //! the Mission, once: a later call does nothing. True when it made them.
    bool loadMissions(const char* path);
    Mission* getMission() const { return m_mission; }
    Race* getRace() const { return m_race; }
    // The script commands' bridges: each reaches the Mission and does
    // nothing while there is none.
    bool missionStart(int index, int duration);
    bool missionObjective(int textId, bool silent);
    void message(int textId);
    bool missionOver();
    void missionFail();
    void missionIdle();
    void missionClearConditions();
    void missionSetFailureCount(int n);
    void missionSkipFadeOut();
    void missionResumeFadeOut();
    //! The Mission takes the condition; with no Mission it is deleted.
    void missionRegisterCondition(IMissionCondition* condition);
    //! An object is leaving the world: the mission's conditions and the
    //! race forget it.
    void objectRemoved(const LevelObject* object);
    //! The manager when one exists; never makes one (world objects ask it
    //! as they go, also while the program closes).
    static ScriptManager* getExistingInstance() { return s_instance; }

private:
    ScriptManager() = default;
    ~ScriptManager() = default;
    ScriptManager(const ScriptManager&) = delete;
    ScriptManager& operator=(const ScriptManager&) = delete;

    bool m_tutorialsEnabled = true;
    int m_cinematicState = 0;
    int m_skipCounter = 0;
    bool m_screenPressed = false;
    //! Owned; made by loadMissions.
    Mission* m_mission = nullptr;
    //! Owned; made with the Mission.
    Race* m_race = nullptr;

    static ScriptManager* s_instance;
};
