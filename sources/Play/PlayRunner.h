// Runs a play-through script against a host: the game (rookmere --play) or
// a test's stand-in. The runner keeps the script's timing (which lines
// share a frame, how many frames pass); the host delivers the inputs, runs
// the frames and answers the conditions.
#pragma once

#include "Play/PlayScript.h"

#include <string>

namespace playthrough
{

class PlayHost
{
public:
    enum TouchPhase
    {
        Down,
        Moved,
        Up
    };
    enum FrameEnd
    {
        //! The frame ran and was drawn (its shot, if asked, written).
        Drawn,
        //! The frame ran without a picture (a shot waits for the next).
        NotDrawn,
        //! The shot could not be written.
        ShotFailed,
        //! The game has ended: no more frames.
        Closed
    };

    virtual ~PlayHost() = default;
    virtual void touch(TouchPhase phase, int id, int x, int y) = 0;
    virtual void tilt(float x, float y, float z) = 0;
    virtual void key(bool down, int code) = 0;
    //! Runs one frame; shot names the picture to save from it (empty: none).
    virtual FrameEnd frame(const std::string& shot) = 0;
    //! Whether the condition (its "not" aside) holds now; seen tells what
    //! was found ("mission running", "no player", ...).
    virtual bool holds(const Condition& condition, std::string& seen) = 0;
};

struct PlayResult
{
    bool passed = true;
    //! The failing line's number (0 when all held).
    int line = 0;
    //! "NAME:LINE: the line: why" for the failing line.
    std::string message;
    //! Frames run in all.
    int frames = 0;
};

//! A shot waits this many frames at most for one that is drawn.
const int kShotFrameTries = 10;

//! Runs the lines in order; the first that does not hold ends the run.
//! scriptName heads the failure's message.
PlayResult runScript(const Script& script, PlayHost& host, const std::string& scriptName);

//! The condition as a script writes it ("not mission running").
std::string conditionText(const Condition& condition);

} // namespace playthrough
