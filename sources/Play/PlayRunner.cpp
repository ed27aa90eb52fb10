/*
 * Turns script lines into calls on a PlayHost and gathers the outcome in one PlayResult. Both
 * entry points build a PlayRun, whose run() hands a line to step(); step sends inputs, advances
 * frames and records a failure through fail(). Touch, tilt and key lines run no frame themselves,
 * so inputs on successive lines reach the host before the same next frame. runScript stops at the
 * first failed line, while runLines goes on until its input or the game ends.
 */
#include "Play/PlayRunner.h"

#include <cstdio>
#include <istream>
#include <ostream>

namespace playthrough
{

// Returns false so that a caller can record and leave in one statement. A line from an included
// file names that file; a line without one takes the run's name, as in "NAME:12: wait 5: the game
// ended".
bool PlayRun::fail(const Line& line, const std::string& why)
{
    result.passed = false;
    result.line = line.number;
    result.message =
        (line.file.empty() ? m_name : line.file) + ":" + std::to_string(line.number) + ": " + line.text + ": " + why;
    return false;
}

// One frame without a shot; false (the run failed) once the game ended.
bool PlayRun::frame(const Line& line)
{
    // Counted before the host is asked, so the frame that finds the game closed is in the total
    // too.
    ++result.frames;
    if (m_host.frame(std::string()) == PlayHost::Closed)
    {
        result.ended = true;
        return fail(line, "the game ended");
    }
    return true;
}

// Whether the condition holds, with its "not"; why says what was found
// when it does not. A condition the host cannot tell holds in neither
// form.
bool PlayRun::holds(const Condition& c, std::string& why)
{
    std::string seen;
    const Truth found = m_host.holds(c, seen);
    if (found == Truth::CannotTell)
    {
        why = "cannot tell: " + seen;
        return false;
    }
    why = "found " + seen;
    // Yes without "not" and No with it both hold. why is filled in either case, so callers use it
    // after a false only.
    return (found == Truth::Yes) != c.negated;
}

bool PlayRun::run(const Line& line, std::string* answer)
{
    std::string said = "ok";
    const bool held = step(line, said);
    // Each false from step() has gone through fail(), so result.message speaks of this line.
    if (answer)
        *answer = held ? said : "failed " + result.message;
    return held;
}

bool PlayRun::step(const Line& line, std::string& answer)
{
    switch (line.kind)
    {
    case Line::Wait:
        for (int i = 0; i < line.frames; ++i)
            if (!frame(line))
                return false;
        return true;
    case Line::TouchDown:
        m_host.touch(PlayHost::Down, line.touchId, line.x0, line.y0);
        return true;
    case Line::TouchMove:
        m_host.touch(PlayHost::Moved, line.touchId, line.x0, line.y0);
        return true;
    case Line::TouchUp:
        m_host.touch(PlayHost::Up, line.touchId, line.x0, line.y0);
        return true;
    case Line::Drag:
    {
        m_host.touch(PlayHost::Down, line.touchId, line.x0, line.y0);
        // The press gets a frame of its own before the first move, and the release one after the
        // last, so a drag of 4 steps runs 6 frames.
        if (!frame(line))
            return false;
        for (int i = 1; i <= line.frames; ++i)
        {
            // Multiplying before dividing makes the last step land exactly on the end point; 64
            // bits keep the product from overflowing. From x 10 to 20 in 4 steps the moves go to
            // 12, 15, 17 and 20.
            const long long dx = static_cast<long long>(line.x1 - line.x0) * i / line.frames;
            const long long dy = static_cast<long long>(line.y1 - line.y0) * i / line.frames;
            m_host.touch(PlayHost::Moved, line.touchId, line.x0 + static_cast<int>(dx),
                         line.y0 + static_cast<int>(dy));
            if (!frame(line))
                return false;
        }
        m_host.touch(PlayHost::Up, line.touchId, line.x1, line.y1);
        return frame(line);
    }
    case Line::Tilt:
        m_host.tilt(line.tilt[0], line.tilt[1], line.tilt[2]);
        return true;
    case Line::KeyDown:
    case Line::KeyUp:
        m_host.key(line.kind == Line::KeyDown, line.key);
        return true;
    case Line::Shot:
        for (int i = 0; i < kShotFrameTries; ++i)
        {
            ++result.frames;
            switch (m_host.frame(line.name))
            {
            case PlayHost::Drawn:
            {
                const std::string path = m_host.shotPath(line.name);
                answer = path.empty() ? "shot " + line.name + " drawn, not written (no shots' folder)"
                                      : "shot " + path;
                return true;
            }
            case PlayHost::NotDrawn:
                // Leaves the switch, not the loop: the same shot is asked of the next frame.
                break;
            case PlayHost::ShotFailed:
                return fail(line, "the shot could not be written");
            case PlayHost::Closed:
                result.ended = true;
                return fail(line, "the game ended");
            }
        }
        return fail(line, "no frame was drawn in " + std::to_string(kShotFrameTries) + " frames");
    case Line::Expect:
    {
        std::string why;
        if (holds(line.condition, why))
            return true;
        return fail(line, why);
    }
    case Line::Until:
    {
        std::string why;
        // The condition is tested before any frame runs, so a limit of 0 tests once, like expect,
        // and a limit of 5 tests up to 6 times.
        for (int waited = 0;; ++waited)
        {
            if (holds(line.condition, why))
            {
                if (waited > 0)
                    answer = "ok after " + std::to_string(waited) + " frames";
                return true;
            }
            // Checked after the condition, so that the state left by the last allowed frame still
            // counts.
            if (waited == line.frames)
                return fail(line, "not within " + std::to_string(line.frames) + " frames; " + why);
            if (!frame(line))
                return false;
        }
    }
    case Line::Report:
        answer = "report frame " + std::to_string(result.frames) + ": " + m_host.report();
        return true;
    case Line::Place:
    {
        std::string seen;
        if (m_host.place(line.name, line.place[0], line.place[1], line.place[2], seen))
            return true;
        return fail(line, "found " + seen);
    }
    case Line::Story:
    {
        std::string seen;
        // A story line carries its script number in frames; no frame is run here.
        if (m_host.story(line.frames, seen))
            return true;
        return fail(line, "cannot: " + seen);
    }
    case Line::Include:
        // readScriptFile and runLines put the file's lines in its place.
        return fail(line, "an include not read");
    }
    return fail(line, "unknown line");
}

PlayResult runScript(const Script& script, PlayHost& host, const std::string& scriptName, std::ostream* reports)
{
    PlayRun run(host, scriptName);
    std::string answer;
    for (const Line& line : script.lines)
    {
        if (!run.run(line, &answer))
            break;
        if (line.kind == Line::Report && reports)
            *reports << answer << std::endl;
    }
    return run.result;
}

PlayResult runLines(std::istream& in, std::ostream& out, PlayHost& host, const std::string& scriptName)
{
    // One run serves the whole input, so the frame count and an earlier failure carry over from
    // line to line.
    PlayRun run(host, scriptName);
    bool allRead = true;
    int number = 0;
    std::string text;
    while (std::getline(in, text))
    {
        ++number;
        Line line;
        std::string why;
        switch (parseLine(text, number, line, why))
        {
        case LineRead::Blank:
            continue;
        case LineRead::Fault:
            // An unread line does not reach the run, whose result would still say passed; allRead
            // remembers it for the end.
            allRead = false;
            out << "error " << scriptName << ":" << number << ": " << why << std::endl;
            continue;
        case LineRead::Read:
            break;
        }
        std::string answer;
        if (line.kind == Line::Include)
        {
            // The file's lines run in order; the first that fails answers.
            Script included;
            // The whole file is read before any of its lines runs, so a fault near its end means
            // none of them is played.
            if (!readScriptFile(line.name, included, why))
            {
                allRead = false;
                out << "error " << scriptName << ":" << number << ": " << why << std::endl;
                continue;
            }
            answer = "ok";
            for (const Line& each : included.lines)
                if (!run.run(each, &answer))
                    break;
            // Only a failure is passed on from an included file; the "shot" or "report" answer of
            // its last line gives way to one "ok".
            if (answer.compare(0, 7, "failed ") != 0)
                answer = "ok";
        }
        else
            run.run(line, &answer);
        out << answer << std::endl;
        // Tested after the answer is written, so the line that met the end of the game is still
        // answered.
        if (run.result.ended)
            break;
    }
    PlayResult result = run.result;
    result.passed = result.passed && allRead;
    return result;
}

} // namespace playthrough
