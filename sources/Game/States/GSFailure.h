// The failure screen after death, arrest or a failed mission: the screen
// tints (red for an arrest, blue for a death) under the failure animation,
// taps are ignored for a second, then a blinking prompt waits for a tap that
// plays the story's one-time cut-scene of the failure, wakes the player at a
// respawn point and gives the game back.
#pragma once

#include "States/StateBase.h"

class AnimObject;

class GSFailure : public StateBase
{
public:
    enum
    {
        //! Taps are ignored this long; the tint reaches its full alpha.
        WAIT_MS = 1000,
        TINT_ALPHA = 128,
        //! The failure animations of the cinematic HUD bank.
        ANIM_DEAD = 4,
        ANIM_MISSION_FAILED = 5,
        ANIM_BUSTED = 6,
        //! The failure texts.
        TEXT_DEAD = 12378,
        TEXT_BUSTED = 12381,
        TEXT_MISSION_FAILED = 12365,
        TEXT_TOUCH_SCREEN = 20481,
        //! The prompt shows while this bit of the (negative) timer is set.
        PROMPT_BLINK_BIT = 512,
        //! The story scripts of the one-time cut-scenes, and the one that
        //! holds them back while it runs.
        SCRIPT_INTRO = 0,
        SCRIPT_DIE = 9,
        SCRIPT_BUSTED = 8,
        SCRIPT_MISSION_FAILED = 10,
        SOUND_ALARM = 92,
        MUSIC_FAILED = 10,
        MUSIC_MISSION_FAILED = 12
    };

    ~GSFailure() override;

    void ctor(const StateMachine* machine) override;
    void dtor(const StateMachine* machine) override;
    void update(StateMachine* machine) override;
    void draw2d(const StateMachine* machine) override;

    //! Each one-time cut-scene was shown in this game (the saved game keeps
    //! them; a new game clears them).
    static bool s_bCutsceneDie;
    static bool s_bCutsceneBusted;
    static bool s_bCutsceneMissionFailed;

    //! Where the screen asks after the story's scripts: whether script n
    //! runs, and starting it (false when there is no script n). Null, as
    //! for a file that lacks the script, counts as not running and starts
    //! nothing.
    typedef bool (*ScriptQuery)(int index);
    static ScriptQuery s_isScriptRunning;
    static ScriptQuery s_startScript;

    AnimObject* getAnimation() const { return m_animation; }
    int getTimer() const { return m_timer; }

private:
    //! Step 5 of the tap: the cut-scene of this failure, once per game.
    void startOneTimeCutscene(bool dead, bool arrested);

    AnimObject* m_animation = nullptr;
    int m_timer = 0;
};
