// The loading screen: it builds the city a load step a frame behind the
// splash picture and its progress bar, shows the percentage reached before
// each step, and three frames after the last step hands over to the in-game
// state. Every loading frame ends with a half-second pause of the device.
//
// Its static flag is the process-wide mark of a loaded game: set by the
// in-game load and by the loading screen's end, cleared by the unload, read
// by the saves on focus loss, the achievements and the menus.
#pragma once

#include "States/StateBase.h"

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
        //! The device's pause at the end of every loading frame.
        FRAME_SLEEP_MS = 500,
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
    //! One load step (or one of the three frames after the last), the
    //! percentage shown one step behind, the switch at step 17, then the
    //! device's pause.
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

    static bool isGameLoaded() { return s_bGameLoaded; }
    static void setGameLoaded(bool loaded) { s_bGameLoaded = loaded; }

    static bool s_bGameLoaded;

private:
    ASprite* m_splash = nullptr;
    int m_step = 0;
    int m_percent = 0;
};
