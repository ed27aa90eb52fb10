// The mission scripts' manager. The settings the world reads (the tutorials
// switch, whether a cut-scene runs and whether blocking commands are being
// skipped), the world operations scripts, missions and races use (finding
// objects by name, moving them, the minimap marks, the screen press), and
// the story's presentation over the game: the cut-scene states with the
// cinematic bars, the intro animation, the speaker's portrait in its
// dialogue frame, the full-screen fade, the vehicle-name caption, the skip
// button and the achievement pop-up; and the mission scripts themselves,
// read from "./allscripts.gmap" into a table by number and run once a
// frame. Made on first use.
#pragma once

#include <vector>

class ASprite;
class AnimObject;
class DataStream;
class IMissionCondition;
class LevelObject;
class Mission;
class PlayerTest;
class Race;
class Revive;
class Script;
class Stream;
class Vehicle;
class VirtualButton;

namespace Structs
{
struct ScriptCommand;
}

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
    //! The skip button's release forgets the press.
    void clearScreenPressed() { m_screenPressed = false; }

    //! "Player" is the player, "Me" the object of the last SetMe, any other
    //! name the world's object of that name (null with a warning when there
    //! is none).
    LevelObject* findObject(const char* name, bool replaceDead);
    //! Shows the object on the HUD's minimap once (its minimap bit keeps
    //! it from being registered twice), or takes it off.
    void displayOnMinimap(LevelObject* object, bool show, bool animated);

    // ---- Cut-scenes and presentation ----

    //! The cut-scene states (the cinematic bars' states).
    enum State
    {
        Gameplay = 0,
        CinematicIn = 1,
        Cinematic = 2,
        CinematicOut = 3,
        IntroIn = 4,
        Intro = 5,
        IntroOut = 6
    };
    //! Bits of s_failure.
    enum
    {
        FAILURE_MISSION = 1,
        FAILURE_BUSTED = 2,
        FAILURE_DEAD = 5
    };
    enum
    {
        //! The skip button's text.
        SKIP_TEXT = 4133,
        //! The HUD bank's animation of the vehicle-name caption.
        VEHICLE_NAME_ANIM = 25,
        VEHICLE_NAME_MILLISECONDS = 3000,
        //! The dialogue frame's animation behind a speaker's portrait.
        DIALOGUE_FRAME_ANIM = 3,
        ACHIEVEMENT_MILLISECONDS = 5000,
        ACHIEVEMENT_SOUND = 190,
        //! The weapon tutorial's title and text.
        WEAPON_TUTORIAL_TITLE = 12404,
        WEAPON_TUTORIAL_TEXT = 12405,
        //! The HUD's blink group of the weapon button.
        WEAPON_TUTORIAL_BLINK = 6,
        //! No fade: the overlay is not drawn.
        NO_FADE = -999
    };

    //! Milliseconds of fade left and the alpha of the black overlay; both
    //! NO_FADE while no fade runs.
    static int s_fadeTime;
    static int s_fadeIntensity;
    //! What failed (FAILURE_ bits), 0 for nothing; and when.
    static int s_failure;
    static int s_failureTime;
    //! The race commands' countdown.
    static int s_raceTimer;
    static int s_raceTimeSeconds;
    static bool debugOn;

    //! Loads the three cinematic banks, makes the five animations and the
    //! skip button (hidden). The intro bank's texture is let go at once: it
    //! is fetched again while the intro animation shows. Once, at start-up.
    void setup();
    //! The city goes back to the menu: the animations stop, the scripts,
    //! the mission and the race are deleted and the statics go back to
    //! their start. The player is the world's to delete.
    void unload();
    //! One frame of the presentation; nothing while paused.
    void update(int ms);
    //! The overlays in the 2D pass; nothing while paused.
    void draw();
    //! The bars alone and the fade alone (the draw pass does not use them).
    void drawCinematicBars();
    void drawFade();
    //! A new game, or a saved one about to be applied: the world's story
    //! marks go (checkpoints hidden and off the minimap, shops locked), the
    //! player starts afresh (full health, no cash, no armour, the first
    //! weapon), no wanted level, the weapons locked and the tutorial and
    //! cut-scene flags cleared; every script is rewound and stopped, then
    //! script index runs, or with -1 (unless forLoad, where the saved game
    //! says which run) each script that begins with AutoStart.
    void resetGame(bool forLoad, int index);
    //! A menu opens over the game: the achievement pop-up closes.
    void pause();
    void resume();
    bool isPaused() const { return m_paused; }

    int getCinematicState() const { return m_cinematicState; }
    //! Enters a cut-scene state with its work (the HUD, the camera, the
    //! sounds, the wanted level, the world around the player); nothing for
    //! the current state.
    void setState(State state);
    //! The skip button: every blocking command completes at once until the
    //! cut-scene's end command.
    void skipCutscene();
    bool isSkipping() const { return m_skipping; }
    void skipBlockingCommands() { ++m_skipCounter; }
    void resumeBlockingCommands();
    int getSkipCounter() const { return m_skipCounter; }
    bool isSkipButtonVisible() const;
    //! Shown with its text in the skip button's text field.
    void showSkipButton();
    //! Hidden, its text field cleared.
    void hideSkipButton();
    //! "./cinematics_hud.bsprite": bars, dialogue frame and skip button.
    ASprite* getCinematicsHudSprite() const { return m_show.cinematicHudBank; }
    ASprite* getIntroSprite() const { return m_show.introBank; }
    ASprite* getPortraitSprite() const { return m_show.portraitBank; }
    AnimObject* getIntroAnim() const { return m_show.introAnim; }
    AnimObject* getBarsAnim() const { return m_show.barsAnim; }
    AnimObject* getDialogueBoxAnim() const { return m_show.dialogueBoxAnim; }
    AnimObject* getVehicleNameAnim() const { return m_show.vehicleNameAnim; }
    AnimObject* getPortraitAnim() const { return m_show.portraitAnim; }
    VirtualButton* getSkipButton() const { return m_show.skipButton; }

    //! The cinematic bars' animations in and out (0 and 1; 7 and 8 behind
    //! a dialogue line too tall for the usual bars).
    void setBarAnimations(int in, int out)
    {
        m_barsInAnim = in;
        m_barsOutAnim = out;
    }
    int getBarsInAnim() const { return m_barsInAnim; }
    int getBarsOutAnim() const { return m_barsOutAnim; }
    //! The speaker's portrait: an animation of "./cinematics_char.bsprite",
    //! -1 for none.
    void setPortraitAnimation(int animation);
    int getPortraitAnimation() const;
    //! The intro animation: an animation of "./intro.bsprite", -1 for none.
    void playIntroAnimation(int animation);

    int getVehicleNameTimer() const { return m_vehicleNameTimer; }
    int getAchievementTimer() const { return m_achievementTimer; }
    int getSavedObjective() const { return m_savedObjective; }
    void setSavedObjective(int textId) { m_savedObjective = textId; }
    //! The failure flags (s_failure).
    static int getFailureCause() { return s_failure; }

    // ---- World operations of the commands ----

    //! The object takes the target's place (a disabled one stays); the
    //! player is seated in a target vehicle, leaving his own at once.
    void moveObject(LevelObject* object, LevelObject* target);
    //! The player got into the vehicle (its name shows as a caption) or
    //! out of one (null: the caption goes).
    void playerDrives(Vehicle* vehicle);
    //! A tagged kill target died.
    void taggedKilled()
    {
        if (m_taggedKillCount > 0)
            --m_taggedKillCount;
    }
    int getTaggedKillCount() const { return m_taggedKillCount; }
    void setTaggedKillCount(int n) { m_taggedKillCount = n; }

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

    // ---- the scripts (ScriptManagerScripts.cpp) ----
    //! The argument layout of an opcode: one letter an argument, 'I' an
    //! int32 and 'N' a name ("" for none); null for an opcode without
    //! layout, which the loader skips.
    static const char* commandLayout(int opcode);
    //! The command under the stream's position, read within the next limit
    //! bytes (-1: all that is left). Null, reading nothing, for an opcode
    //! without layout; null, with a log line, for one whose arguments do
    //! not fit.
    static Structs::ScriptCommand* loadCommand(DataStream& in, int limit = -1);
    //! Frees the command's names (the name positions of its layout) and
    //! nulls them; the record itself is its owner's to free.
    static void cleanCommand(Structs::ScriptCommand* command);
    //! A diagnostic hook on each command passed; does nothing.
    void printCommand(const Structs::ScriptCommand&) {}
    //! Reads "./allscripts.gmap" in place of the scripts held. False, with
    //! a log line and no scripts, for a file that cannot be read or whose
    //! counts or lengths promise more than its bytes.
    bool loadScript(const char* path, bool continueGame);
    bool loadScripts(Stream& file);
    //! Appends while below the file's script count; false when full.
    bool addScript(Script* script);
    //! Script n, null outside 0 to count - 1.
    Script* findScript(int n) const;
    int getScriptCount() const;
    //! Whether script n exists and is running.
    bool isScriptRunning(int n) const;
    //! Deletes every script.
    void deleteScripts();
    //! One pass over the table in its order: each script that is running
    //! when its turn comes runs its frame.
    void executeScripts(int ms);
    //! The player's character stands idle ("move_idle"); a new game, or a
    //! saved one that cannot be applied, starts afresh (resetGame(false,
    //! -1)). After the scripts are read.
    void loadGame(bool newGame);
    //! Running scripts of context c (-1: the player's current one) other
    //! than except freeze; a go-to's destination already shown is withdrawn
    //! (off the minimap, disabled), so that it is looked up again when the
    //! script runs on.
    void freezeRunningScripts(const Script* except, int context);
    //! Frozen scripts of the player's current context run again.
    void unlockFrozenScripts();
    //! After a failure: no fade; the scripts of the player's context are
    //! rewound and run again from their first command (a running
    //! sub-script stops: its parent starts it again); the mission idles.
    void rewindRunningScripts();
    //! Each running script fast-forwards to its next command of the opcode.
    void reachRunningCommand(int opcode);
    //! Appends each running script that waits at a GoTo to start a mission
    //! other than the one held; answers the list's size.
    int getAvailableMissionScripts(std::vector<Script*>& list) const;
    //! The destination of the first running script's go-to, or null.
    LevelObject* getFirstAvailableCheckpoint() const;
    //! A top-level script ended: the game is saved to the default file
    //! (the requests are counted as well).
    void saveGame();
    int getSaveRequests() const { return m_saveRequests; }
    void clearSaveRequests() { m_saveRequests = 0; }
    //! Continued games whose saved game was asked to be applied.
    int getLoadRequests() const { return m_loadRequests; }

    // ---- the respawn (ScriptManagerRevive.cpp) ----
    //! After a death or an arrest: a new respawn sequence, in place of one
    //! still running.
    void respawnFromBustedOrDie(bool busted);
    //! The running sequence's loss message ends at its next update.
    void finishReviveAnims();
    Revive* getRevive() const { return m_revive.sequence; }
    //! The city goes: a sequence still running must not reach the next
    //! game's player.
    void dropRevive();

private:
    //! One frame of the respawn sequence (deleted once over), and its paint.
    void updateRevive(int ms);
    void drawRevive();
    //! The running respawn sequence, owned; deleted with the manager.
    struct ReviveSlot
    {
        ReviveSlot() = default;
        ReviveSlot(const ReviveSlot&) = delete;
        ReviveSlot& operator=(const ReviveSlot&) = delete;
        ~ReviveSlot();
        Revive* sequence = nullptr;
    };
    ReviveSlot m_revive;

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

    //! The scripts in file order (their numbers); owned.
    struct ScriptTable
    {
        ScriptTable() = default;
        ScriptTable(const ScriptTable&) = delete;
        ScriptTable& operator=(const ScriptTable&) = delete;
        ~ScriptTable();
        void release();

        Script** scripts = nullptr;
        int capacity = 0;
        int count = 0;
    };
    ScriptTable m_scriptTable;
    int m_saveRequests = 0;
    int m_loadRequests = 0;

    // Cut-scenes and presentation.
    //! The player's last used vehicle, when it may be moved, to the nearest
    //! free parked-car spawn point.
    void parkLastUsedVehicle();
    void updateVehicleName(int ms);
    void updateBars();
    //! The rewind after a failure screen, or a new failure (death, a
    //! failed mission, an arrest, in that order) with the failure screen
    //! pushed: true when the scripts must not run this frame.
    bool detectFailure();
    void updateAchievement(int ms);
    void updateWeaponTutorial();
    //! The banks, the animations over them and the skip button; made by
    //! setup, deleted with the manager.
    struct Presentation
    {
        Presentation() = default;
        Presentation(const Presentation&) = delete;
        Presentation& operator=(const Presentation&) = delete;
        ~Presentation();
        void release();

        ASprite* introBank = nullptr;
        ASprite* cinematicHudBank = nullptr;
        ASprite* portraitBank = nullptr;
        AnimObject* introAnim = nullptr;
        AnimObject* barsAnim = nullptr;
        AnimObject* dialogueBoxAnim = nullptr;
        AnimObject* vehicleNameAnim = nullptr;
        AnimObject* portraitAnim = nullptr;
        VirtualButton* skipButton = nullptr;
    };
    Presentation m_show;
    bool m_paused = false;
    bool m_skipping = false;
    int m_vehicleNameTimer = 0;
    int m_barsOutAnim = 1;
    int m_barsInAnim = 0;
    int m_taggedKillCount = 0;
    int m_savedObjective = -1;
    int m_achievementTimer = 0;

    static ScriptManager* s_instance;
};
