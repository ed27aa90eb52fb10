// The loading screen: it builds the city behind the splash picture and its
// progress bar, as many load steps a frame as fit in a slice of time (one at
// least), shows the percentage each frame reached, runs the last step once
// the picture has been up long enough to be seen, and three frames after it
// hands over to the in-game state. Time is the engine's real time (the play
// runner's fixed clock in a play-through): a fixed pause a step made a
// city of many parts load for a minute doing nothing.
//
// Its static flag is the process-wide mark of a loaded game: set by the
// in-game load and by the loading screen's end, cleared by the unload, read
// by the saves on focus loss, the achievements and the menus.
#pragma once

#include "States/StateBase.h"

#include "core/duzTypes.h"

class ASprite;

class GSLoading : public StateBase
{
public:
    enum
    {
        //! The step the in-game load answers once the city is loaded.
        LAST_STEP = 14,
        //! The step at which the in-game state takes over.
        SWITCH_STEP = 17,
        //! Load steps go on within a frame while less than this has passed
        //! since the frame began: the bar moves a few times a second while
        //! the city loads at nearly full speed.
        STEP_SLICE_MS = 40,
        //! The least time the loading picture stays up before the last
        //! step runs: a fast load does not flash it.
        MIN_SHOWN_MS = 1000,
        //! The loading title's text.
        TEXT_LOADING = 20480,
        //! The splash bank's two background frames and its first progress
        //! picture (0 %; one more each 5 %).
        FRAME_BACKGROUND = 0,
        FRAME_TITLE = 1,
        FRAME_PROGRESS = 2,
        FRAME_PROGRESS_FULL = 22
    };

    GSLoading() = default;
    ~GSLoading() override;
    GSLoading(const GSLoading&) = delete;
    GSLoading& operator=(const GSLoading&) = delete;

    //! The touches off, the splash bank, the title; the splash picture's
    //! menu texture let go.
    void ctor(const StateMachine*) override;
    //! The bank and the texts go, the game is marked loaded, the touches
    //! come back.
    void dtor(const StateMachine*) override;
    //! Load steps for a slice of time, the last one not before the
    //! picture has been up for MIN_SHOWN_MS (or one of the three frames
    //! after the last), the percentage they reached shown, the switch at
    //! step 17.
    void update(StateMachine* machine) override;
    //! The splash picture and the progress picture of the percentage.
    void draw(const StateMachine*) override;

    int getStep() const { return m_step; }
    int getPercent() const { return m_percent; }
    const ASprite* getSplashBank() const { return m_splash; }
    //! The progress picture's frame for a percentage: 2 at 0 %, one more
    //! each 5 %, 22 from 100 % on.
    static int progressFrame(int percent);

    //! Runs load step `step`, adding to percent, and answers the next step
    //! (the in-game load by default; tests give their own).
    typedef int (*LoadStepFunction)(int step, int& percent);
    static void setLoadStepFunction(LoadStepFunction load);
    //! The clock the slices and the floor read, in milliseconds (the
    //! engine's real time by default; tests give their own).
    typedef duz::u32 (*ClockFunction)();
    static void setClock(ClockFunction clock);

    static bool isGameLoaded() { return s_bGameLoaded; }
    static void setGameLoaded(bool loaded) { s_bGameLoaded = loaded; }

    static bool s_bGameLoaded;

private:
    ASprite* m_splash = nullptr;
    int m_step = 0;
    int m_percent = 0;
    //! The clock when the state began.
    duz::u32 m_start = 0;
};
