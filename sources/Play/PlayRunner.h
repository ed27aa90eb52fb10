// Runs a play-through script against a host: the game (rookmere --play) or
// a test's stand-in. The runner keeps the script's timing (which lines
// share a frame, how many frames pass); the host delivers the inputs, runs
// the frames and answers the conditions.
#pragma once

#include "Play/PlayScript.h"

#include <iosfwd>
#include <string>

namespace playthrough
{

//! What a host found of a condition, its "not" aside.
enum class Truth
{
    Yes,
    No,
    //! What it reads is not there (no object of that name, no player, no
    //! mission): it holds in neither form.
    CannotTell
};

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
    //! was found ("mission running"), or why it cannot tell ("no player").
    virtual Truth holds(const Condition& condition, std::string& seen) = 0;
    //! The player's (or his car's) place, heading and speed, for `report`.
    virtual std::string report() = 0;
    //! Moves the named object to world (x, y), facing the compass heading
    //! (degrees); false, with what was found in seen, when it cannot.
    virtual bool place(const std::string& name, float x, float y, float heading, std::string& seen) = 0;
    //! Starts the story afresh at script n; false, with why in seen, when
    //! it cannot (no story in this host).
    virtual bool story(int n, std::string& seen)
    {
        (void)n;
        seen = "no story";
        return false;
    }
    //! Where the last frame's shot NAME was written ("" when nowhere).
    virtual std::string shotPath(const std::string& name) = 0;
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
    //! The game ended (no more frames can run).
    bool ended = false;
};

//! A shot waits this many frames at most for one that is drawn.
const int kShotFrameTries = 10;

//! Runs lines one by one against the host, keeping the count of frames;
//! scriptName heads a failure's message.
class PlayRun
{
public:
    PlayRun(PlayHost& host, const std::string& scriptName) : m_host(host), m_name(scriptName) {}

    //! Runs the line; false when it did not hold (result's message says
    //! why). answer, when given, gets a line telling what came of it:
    //! "ok", "shot PATH", "report ..." or "failed NAME:LINE: ...".
    bool run(const Line& line, std::string* answer = nullptr);

    //! passed stays false after a line failed; line and message tell of
    //! the last failure.
    PlayResult result;

private:
    bool step(const Line& line, std::string& answer);
    bool fail(const Line& line, const std::string& why);
    bool frame(const Line& line);
    bool holds(const Condition& c, std::string& why);

    PlayHost& m_host;
    std::string m_name;
};

//! Runs the lines in order; the first that does not hold ends the run.
//! scriptName heads the failure's message; each `report` is written to
//! reports (when given) as its line.
PlayResult runScript(const Script& script, PlayHost& host, const std::string& scriptName,
                     std::ostream* reports = nullptr);

//! Plays lines as they arrive on in, until its end: each read line is run
//! at once and answered on out by one line ("ok", "shot PATH",
//! "report ...", "failed NAME:LINE: the line: why" for a line that did not
//! hold, "error NAME:LINE: why" for one not understood; an include's
//! lines, from a path relative to the current folder, answer once),
//! flushed, so that a person or a program can look at each answer before
//! writing the next line. A failure does not end the play. scriptName names the lines in
//! the answers. passed tells whether every line was read and held.
PlayResult runLines(std::istream& in, std::ostream& out, PlayHost& host, const std::string& scriptName);


} // namespace playthrough
