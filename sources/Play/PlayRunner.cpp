#include "Play/PlayRunner.h"

#include <cstdio>
#include <istream>
#include <ostream>

namespace playthrough
{

std::string conditionText(const Condition& c)
{
    std::string t = c.negated ? "not " : "";
    switch (c.kind)
    {
    case Condition::State:
        return t + "state " + c.name;
    case Condition::Mission:
        return t + "mission " + (c.id >= 0 && c.id < 7 ? kMissionPhaseNames[c.id] : "?");
    case Condition::Objective:
        return t + "objective " + std::to_string(c.id);
    case Condition::InCar:
        return t + "in_car" + (c.name.empty() ? "" : " " + c.name);
    case Condition::Near:
    {
        char reach[32];
        std::snprintf(reach, sizeof reach, "%g", static_cast<double>(c.distance));
        return t + "near " + c.name + " " + reach;
    }
    case Condition::Cutscene:
        return t + "cutscene";
    case Condition::Cash:
        return t + "cash " + compareText(c.op) + " " + std::to_string(c.value);
    case Condition::Stat:
        return t + "stat " + std::to_string(c.id) + " " + compareText(c.op) + " " + std::to_string(c.value);
    case Condition::Owns:
        return t + "owns " + std::to_string(c.id);
    case Condition::Within:
    {
        char area[96];
        std::snprintf(area, sizeof area, "%g %g %g %g", static_cast<double>(c.area[0]),
                      static_cast<double>(c.area[1]), static_cast<double>(c.area[2]), static_cast<double>(c.area[3]));
        return t + "within " + area;
    }
    case Condition::Grounded:
    {
        char reach[32];
        std::snprintf(reach, sizeof reach, "%g", static_cast<double>(c.distance));
        return t + "grounded " + c.name + " " + reach;
    }
    case Condition::Characters:
        return t + "characters " + compareText(c.op) + " " + std::to_string(c.value);
    case Condition::Cars:
        return t + "cars " + compareText(c.op) + " " + std::to_string(c.value);
    case Condition::Tracked:
        return t + "tracked " + c.name;
    case Condition::Mapped:
    {
        if (!c.hasArea)
            return t + "mapped " + c.name;
        char area[96];
        std::snprintf(area, sizeof area, " %g %g %g %g", static_cast<double>(c.area[0]),
                      static_cast<double>(c.area[1]), static_cast<double>(c.area[2]), static_cast<double>(c.area[3]));
        return t + "mapped " + c.name + area;
    }
    case Condition::Target:
        return t + "target" + (c.name.empty() ? "" : " " + c.name);
    case Condition::Menu:
        return t + "menu " + c.name;
    case Condition::Option:
        return t + "option " + c.name + " " + compareText(c.op) + " " + std::to_string(c.value);
    case Condition::List:
    {
        const char* field = c.id >= 0 && c.id < 4 ? kListFieldNames[c.id] : "?";
        if (c.id == ListScrolls)
            return t + "list " + c.name + " " + field;
        return t + "list " + c.name + " " + field + " " + compareText(c.op) + " " + std::to_string(c.value);
    }
    case Condition::Weapon:
        return t + "weapon " + std::to_string(c.id);
    case Condition::Explosion:
        return t + "explosion";
    case Condition::Speed:
    {
        char kmh[32];
        std::snprintf(kmh, sizeof kmh, "%g", c.amount);
        return t + "speed " + compareText(c.op) + " " + kmh;
    }
    }
    return t + "?";
}

bool PlayRun::fail(const Line& line, const std::string& why)
{
    result.passed = false;
    result.line = line.number;
    result.message = m_name + ":" + std::to_string(line.number) + ": " + line.text + ": " + why;
    return false;
}

// One frame without a shot; false (the run failed) once the game ended.
bool PlayRun::frame(const Line& line)
{
    ++result.frames;
    if (m_host.frame(std::string()) == PlayHost::Closed)
    {
        result.ended = true;
        return fail(line, "the game ended");
    }
    return true;
}

bool PlayRun::holds(const Condition& c, std::string& seen)
{
    seen.clear();
    const bool found = m_host.holds(c, seen);
    return c.negated ? !found : found;
}

bool PlayRun::run(const Line& line, std::string* answer)
{
    std::string said = "ok";
    const bool held = step(line, said);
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
        if (!frame(line))
            return false;
        for (int i = 1; i <= line.frames; ++i)
        {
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
        std::string seen;
        if (holds(line.condition, seen))
            return true;
        return fail(line, "found " + seen);
    }
    case Line::Until:
    {
        std::string seen;
        for (int waited = 0;; ++waited)
        {
            if (holds(line.condition, seen))
            {
                if (waited > 0)
                    answer = "ok after " + std::to_string(waited) + " frames";
                return true;
            }
            if (waited == line.frames)
                return fail(line, "not within " + std::to_string(line.frames) + " frames; found " + seen);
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
            allRead = false;
            out << "error " << scriptName << ":" << number << ": " << why << std::endl;
            continue;
        case LineRead::Read:
            break;
        }
        std::string answer;
        run.run(line, &answer);
        out << answer << std::endl;
        if (run.result.ended)
            break;
    }
    PlayResult result = run.result;
    result.passed = result.passed && allRead;
    return result;
}

} // namespace playthrough
