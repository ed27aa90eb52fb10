// One mission script: its commands in file order and its execution state
// (program counter, state, the player context it belongs to, the script
// that started it as a sub-script), with a record of what it did to the
// world, so that a script a failure interrupts can be rewound and leave the
// world as it found it. The script manager owns every script and runs the
// running ones once a frame.
#pragma once

#include <map>

class Character;
class LevelObject;
class Vehicle;

namespace Structs
{
struct ScriptCommand;
}

class Script
{
public:
    enum State
    {
        Stopped = 0,
        Frozen = 1,
        Running = 2,
        WaitingForSubScript = 3
    };
    //! What a script did to an object (or, under the null key, to the
    //! game); each bit is undone by a rewind.
    enum eScriptAction
    {
        Enabled = 0x1,
        Highlighted = 0x2,
        OnMinimap = 0x4,
        ShopLocked = 0x8,
        ShopUnlocked = 0x10,
        TaggedForKill = 0x20,
        WantedLevelLocked = 0x40,
        WeaponLimited = 0x80,
        ItemsPlaced = 0x100,
        CinematicStarted = 0x200,
        IntroStarted = 0x400
    };

    //! The reckless-driving score's points; a rewind takes the spy gauge
    //! away while they are above 0.
    static float s_driveBadPoints;
    //! The rest of the reckless-driving score: the scored vehicle, its
    //! health and the wanted level last seen, and the penalties summed
    //! while each lasts (printed when it ends).
    static LevelObject* s_driveBadVehicle;
    static int s_driveBadLastHealth;
    static float s_driveBadPointsSpeed;
    static float s_driveBadPointsJumping;
    static int s_driveBadLastWantedLevel;
    static float s_driveBadPointsDrifting;
    static float s_driveBadPointsWantedLevel;
    //! The arrival radius of a go-to whose destination is no checkpoint (a
    //! car, a character, a marker): such a destination has no wanted-level
    //! bounds and no stop flag.
    enum
    {
        GOTO_DEFAULT_RADIUS = 300
    };
    //! Fast-forwards nest through sub-scripts up to this depth.
    enum
    {
        MAX_FAST_FORWARD_DEPTH = 64
    };

    //! Room for capacity commands (none for 0 or less).
    explicit Script(int capacity);
    //! Frees every command with its names.
    ~Script();
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;

    //! Appends while there is room (the rest is let go by the caller);
    //! StartMission also names the script's mission. False when full.
    bool addCommand(Structs::ScriptCommand* command);

    int getMissionId() const { return m_missionId; }
    State getState() const { return m_state; }
    //! The player context the script runs in (0 normal, 1 jail; -1 before
    //! its first start).
    int getContext() const { return m_context; }
    LevelObject* getSource() const { return m_source; }
    void setSource(LevelObject* object) { m_source = object; }
    LevelObject* getSecondObject() const { return m_secondObject; }
    void setSecondObject(LevelObject* object) { m_secondObject = object; }
    Script* getParent() const { return m_parent; }
    void setParent(Script* parent) { m_parent = parent; }
    bool isEnded() const { return m_programCounter == m_commandCount; }
    int getProgramCounter() const { return m_programCounter; }
    int getCommandCount() const { return m_commandCount; }
    int getCapacity() const { return m_capacity; }
    int getCommandTimer() const { return m_commandTimer; }
    bool isWaitingForTap() const { return m_waitForTap; }
    //! The command programCounter + offset away, null outside the script.
    const Structs::ScriptCommand* peekCommand(int offset) const;

    //! Running takes the player's current context for c = -1; for another
    //! context it is taken, and the script is Frozen while that context is
    //! not the player's.
    void setState(State s, int c);
    //! One frame: every command that completes at once, up to the first
    //! blocking one, the end, or a change of state.
    void execute(int ms);
    //! With -1 the next command (true while one remains); otherwise a
    //! fast-forward to the next command of that opcode, every blocking
    //! command on the way completing at once (true when it stands on one).
    bool nextCommand(int opcode);
    //! Performs one command: non-zero when it completed, 0 when it must run
    //! again next frame. fastForwardOpcode is -1 outside a fast-forward.
    int executeCommand(const Structs::ScriptCommand* command, int ms, int fastForwardOpcode);
    //! Script index runs as this one's sub-script; this one waits for it.
    //! False (with a warning) for a number the file lacks or a script of
    //! this one's own parent chain.
    bool executeSubScript(int index, int fastForwardOpcode);
    //! StopScript, ResumeScript and the freeze, on another script by number;
    //! false (with a warning) for a number the file lacks.
    bool lockScript(int index);
    bool unlockScript(int index);
    bool freezeScript(int index);

    void setScriptObjectAction(LevelObject* object, int actions);
    void unsetScriptObjectAction(LevelObject* object, int actions);
    void clearScriptObjectAction() { m_objectActions.clear(); }
    //! The bits recorded on the object (0 for none).
    int getScriptObjectAction(LevelObject* object) const;
    const std::map<LevelObject*, int>& getObjectActions() const { return m_objectActions; }

    //! Undoes what the script did when it stands before its end, and puts
    //! it back at its first command; the state is the caller's.
    void rewind();
    //! The end: rewound (its changes stay, as it ended), stopped; the
    //! parent wakes, or, for a top-level script, the game is saved.
    void finalize();

private:
    //! Fast-forwards running now, one inside the other.
    static int s_fastForwardDepth;
    //! The player's current context (0 without a player).
    static int playerContext();
    //! The opcodes of flow, cut-scenes, screen and sound.
    int executePresentation(const Structs::ScriptCommand& command, int ms, bool& handled);
    //! The opcodes of objects, characters, vehicles, shops, weapons and the
    //! wanted level (ScriptCommandsWorld.cpp).
    int executeWorld(const Structs::ScriptCommand& command, int ms, bool& handled);
    void placeObject(LevelObject* object, LevelObject* where);
    void moveToObject(LevelObject* object, LevelObject* target);
    void chaseInVehicle(Character* character, Vehicle* vehicle);
    void unleashFactions();
    int waitUntilStill(const Structs::ScriptCommand& command);
    int waitPathEnd(const Structs::ScriptCommand& command);
    //! The go-to objectives, the waits for the player and the
    //! reckless-driving score (ScriptCommandsObjectives.cpp).
    int executeObjective(const Structs::ScriptCommand& command, int ms, bool& handled);
    int goTo(const Structs::ScriptCommand& command, bool inVehicle);
    int waitUntilInVehicle(const Structs::ScriptCommand& command);
    int waitUntilFarFrom(const Structs::ScriptCommand& command);
    int driveBadly(int ms);
    //! A target the player must reach or deal with: highlighted and on the
    //! minimap (recorded for the rewind), or both taken away.
    void markTarget(LevelObject* target, bool shown);
    //! The missions, their conditions and the races
    //! (ScriptCommandsMissions.cpp).
    int executeMission(const Structs::ScriptCommand& command, int ms, bool& handled);
    int startMission(int index);
    int startRace(const Structs::ScriptCommand& command, int ms);
    int waitRaceEnd(int ms);
    //! The command's object looked up once (kept in source until the
    //! command completes); null, warned once per command, when missing.
    LevelObject* commandObject(const char* name);
    int fadeIn(int ms, int duration);
    int fadeOut(int ms, int duration);
    int sayLine(int ms, int duration, int portrait, int textId);
    int wait(int ms, int duration);
    void switchContext(int context);
    void undoActions(LevelObject* object, int actions);

    std::map<LevelObject*, int> m_objectActions;
    int m_capacity = 0;
    int m_commandCount = 0;
    int m_programCounter = 0;
    Structs::ScriptCommand** m_commands = nullptr;
    int m_commandTimer = -1;
    bool m_waitForTap = false;
    State m_state = Stopped;
    int m_context = -1;
    Script* m_parent = nullptr;
    int m_missionId = -1;
    LevelObject* m_source = nullptr;
    LevelObject* m_secondObject = nullptr;
};
