#include "Play/PlayScript.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace playthrough
{

const char* const kMissionPhaseNames[7] = {"idle",    "fade_out",  "title", "fade_in",
                                           "running", "completed", "failed"};
const char* const kOptionNames[5] = {"effects", "music", "steering", "throttle", "language"};
const char* const kListNames[3] = {"achievements", "statistics", "credits"};
const char* const kListFieldNames[4] = {"top", "frame", "drag", "scrolls"};

bool compare(long long value, Compare op, long long reference)
{
    switch (op)
    {
    case Compare::Equal:
        return value == reference;
    case Compare::NotEqual:
        return value != reference;
    case Compare::Less:
        return value < reference;
    case Compare::LessOrEqual:
        return value <= reference;
    case Compare::Greater:
        return value > reference;
    case Compare::GreaterOrEqual:
        return value >= reference;
    }
    return false;
}

bool compareReal(double value, Compare op, double reference)
{
    switch (op)
    {
    case Compare::Equal:
        return value == reference;
    case Compare::NotEqual:
        return value != reference;
    case Compare::Less:
        return value < reference;
    case Compare::LessOrEqual:
        return value <= reference;
    case Compare::Greater:
        return value > reference;
    case Compare::GreaterOrEqual:
        return value >= reference;
    }
    return false;
}

const char* compareText(Compare op)
{
    switch (op)
    {
    case Compare::Equal:
        return "=";
    case Compare::NotEqual:
        return "!=";
    case Compare::Less:
        return "<";
    case Compare::LessOrEqual:
        return "<=";
    case Compare::Greater:
        return ">";
    case Compare::GreaterOrEqual:
        return ">=";
    }
    return "?";
}

namespace
{

// A line's words and where the reading of them stands; every reader returns
// false with the reason in why.
class PlayWords
{
public:
    explicit PlayWords(const std::string& text)
    {
        std::size_t i = 0;
        while (i < text.size())
        {
            while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
                ++i;
            const std::size_t start = i;
            while (i < text.size() && text[i] != ' ' && text[i] != '\t')
                ++i;
            if (i > start)
                m_words.push_back(text.substr(start, i - start));
        }
    }

    bool done() const { return m_next >= m_words.size(); }
    //! Takes the last word off the end (there is one left).
    void dropLast(std::string& out)
    {
        out = m_words.back();
        m_words.pop_back();
    }
    //! Puts a word back at the end.
    void putBack(const std::string& w) { m_words.push_back(w); }
    std::size_t left() const { return m_words.size() - m_next; }
    const std::string& peek() const { return m_words[m_next]; }
    std::string why;

    bool word(std::string& out, const char* what)
    {
        if (done())
            return fail(std::string("missing ") + what);
        out = m_words[m_next++];
        return true;
    }

    // A whole number within [low, high].
    bool number(long long& out, long long low, long long high, const char* what)
    {
        std::string w;
        if (!word(w, what))
            return false;
        errno = 0;
        char* end = nullptr;
        const long long v = std::strtoll(w.c_str(), &end, 10);
        if (end == w.c_str() || *end || errno == ERANGE)
            return fail(std::string(what) + " is not a whole number: " + w);
        if (v < low || v > high)
            return fail(std::string(what) + " " + w + " is out of " + std::to_string(low) + ".." +
                        std::to_string(high));
        out = v;
        return true;
    }

    bool integer(int& out, long long low, long long high, const char* what)
    {
        long long v = 0;
        if (!number(v, low, high, what))
            return false;
        out = static_cast<int>(v);
        return true;
    }

    // A finite number within [-limit, limit].
    bool real(float& out, float limit, const char* what)
    {
        std::string w;
        if (!word(w, what))
            return false;
        char* end = nullptr;
        const double v = std::strtod(w.c_str(), &end);
        if (end == w.c_str() || *end || !std::isfinite(v))
            return fail(std::string(what) + " is not a number: " + w);
        if (v < -limit || v > limit)
            return fail(std::string(what) + " " + w + " is out of range");
        out = static_cast<float>(v);
        return true;
    }

    // A name of letters, digits, '_', '-' and '.', not starting with '.'
    // (a shot's name is a file name in the shots' folder).
    bool name(std::string& out, const char* what)
    {
        if (!word(out, what))
            return false;
        if (out.size() > kMaxNameLength)
            return fail(std::string(what) + " is longer than " + std::to_string(kMaxNameLength) + " characters");
        if (out[0] == '.')
            return fail(std::string(what) + " starts with '.': " + out);
        for (char c : out)
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                  c == '-' || c == '.'))
                return fail(std::string(what) + " has a character other than letters, digits, '_', '-', '.': " +
                            out);
        return true;
    }

    bool compareOp(Compare& op)
    {
        std::string w;
        if (!word(w, "comparison"))
            return false;
        static const struct
        {
            const char* text;
            Compare op;
        } kOps[] = {{"=", Compare::Equal},      {"==", Compare::Equal},          {"!=", Compare::NotEqual},
                    {"<", Compare::Less},       {"<=", Compare::LessOrEqual},    {">", Compare::Greater},
                    {">=", Compare::GreaterOrEqual}};
        for (const auto& o : kOps)
            if (w == o.text)
            {
                op = o.op;
                return true;
            }
        return fail("not a comparison (= != < <= > >=): " + w);
    }

    bool end()
    {
        if (!done())
            return fail("unexpected word: " + m_words[m_next]);
        return true;
    }

    bool fail(const std::string& reason)
    {
        why = reason;
        return false;
    }

private:
    std::vector<std::string> m_words;
    std::size_t m_next = 0;
};

const long long kMaxCount = 2000000000LL;

// A rectangle's two corners, in either order.
bool readArea(PlayWords& w, Condition& c)
{
    float v[4];
    if (!w.real(v[0], 1e9f, "x0") || !w.real(v[1], 1e9f, "y0") || !w.real(v[2], 1e9f, "x1") ||
        !w.real(v[3], 1e9f, "y1"))
        return false;
    c.area[0] = std::min(v[0], v[2]);
    c.area[1] = std::min(v[1], v[3]);
    c.area[2] = std::max(v[0], v[2]);
    c.area[3] = std::max(v[1], v[3]);
    return true;
}

bool readCondition(PlayWords& w, Condition& c)
{
    std::string kind;
    if (!w.word(kind, "condition"))
        return false;
    if (kind == "not")
    {
        c.negated = true;
        if (!w.word(kind, "condition"))
            return false;
    }
    if (kind == "state")
    {
        c.kind = Condition::State;
        return w.name(c.name, "state name");
    }
    if (kind == "mission")
    {
        c.kind = Condition::Mission;
        std::string phase;
        if (!w.word(phase, "mission phase"))
            return false;
        for (int i = 0; i < 7; ++i)
            if (phase == kMissionPhaseNames[i])
            {
                c.id = i;
                return true;
            }
        return w.fail("not a mission phase (idle fade_out title fade_in running completed failed): " + phase);
    }
    if (kind == "objective")
    {
        c.kind = Condition::Objective;
        return w.integer(c.id, -1, kMaxCount, "objective text id");
    }
    if (kind == "in_car")
    {
        c.kind = Condition::InCar;
        return w.done() || w.name(c.name, "car name");
    }
    if (kind == "near")
    {
        c.kind = Condition::Near;
        if (!w.name(c.name, "object name") || !w.real(c.distance, 1e9f, "distance"))
            return false;
        if (c.distance < 0)
            return w.fail("the distance is negative");
        return true;
    }
    if (kind == "cutscene")
    {
        c.kind = Condition::Cutscene;
        return true;
    }
    if (kind == "cash")
    {
        c.kind = Condition::Cash;
        return w.compareOp(c.op) && w.number(c.value, -kMaxCount, kMaxCount, "cash");
    }
    if (kind == "stat")
    {
        c.kind = Condition::Stat;
        return w.integer(c.id, 0, 65535, "statistic id") && w.compareOp(c.op) &&
               w.number(c.value, -kMaxCount, kMaxCount, "statistic value");
    }
    if (kind == "owns")
    {
        c.kind = Condition::Owns;
        return w.integer(c.id, 0, 255, "weapon type");
    }
    if (kind == "within")
    {
        c.kind = Condition::Within;
        return readArea(w, c);
    }
    if (kind == "grounded")
    {
        c.kind = Condition::Grounded;
        if (!w.name(c.name, "object name") || !w.real(c.distance, 1e9f, "distance"))
            return false;
        if (c.distance < 0)
            return w.fail("the distance is negative");
        return true;
    }
    if (kind == "characters" || kind == "cars")
    {
        c.kind = kind == "cars" ? Condition::Cars : Condition::Characters;
        return w.compareOp(c.op) && w.number(c.value, 0, kMaxCount, "count");
    }
    if (kind == "tracked")
    {
        c.kind = Condition::Tracked;
        return w.name(c.name, "object name");
    }
    if (kind == "mapped")
    {
        c.kind = Condition::Mapped;
        if (!w.name(c.name, "object name"))
            return false;
        if (w.done())
            return true;
        c.hasArea = true;
        return readArea(w, c);
    }
    if (kind == "target")
    {
        c.kind = Condition::Target;
        return w.done() || w.name(c.name, "target name");
    }
    if (kind == "menu")
    {
        c.kind = Condition::Menu;
        return w.name(c.name, "menu screen name");
    }
    if (kind == "option")
    {
        c.kind = Condition::Option;
        if (!w.word(c.name, "option name"))
            return false;
        bool known = false;
        for (const char* option : kOptionNames)
            known = known || c.name == option;
        if (!known)
            return w.fail("not an option (effects music steering throttle language): " + c.name);
        return w.compareOp(c.op) && w.number(c.value, -kMaxCount, kMaxCount, "option value");
    }
    if (kind == "list")
    {
        c.kind = Condition::List;
        if (!w.word(c.name, "list name"))
            return false;
        bool known = false;
        for (const char* list : kListNames)
            known = known || c.name == list;
        if (!known)
            return w.fail("not an information list (achievements statistics credits): " + c.name);
        std::string field;
        if (!w.word(field, "list field (top, frame, drag or scrolls)"))
            return false;
        c.id = -1;
        for (int i = 0; i < 4; ++i)
            if (field == kListFieldNames[i])
                c.id = i;
        if (c.id < 0)
            return w.fail("not a list field (top frame drag scrolls): " + field);
        if (c.id == ListScrolls)
            return true;
        return w.compareOp(c.op) && w.number(c.value, -kMaxCount, kMaxCount, "list value");
    }
    if (kind == "weapon")
    {
        c.kind = Condition::Weapon;
        return w.integer(c.id, 0, 255, "weapon type");
    }
    if (kind == "explosion")
    {
        c.kind = Condition::Explosion;
        return true;
    }
    if (kind == "speed")
    {
        c.kind = Condition::Speed;
        float kmh = 0;
        if (!w.compareOp(c.op) || !w.real(kmh, 100000.0f, "speed"))
            return false;
        c.amount = kmh;
        return true;
    }
    return w.fail("unknown condition: " + kind);
}

// The engine's code of a key: a number, or a letter or digit for its own
// code (letters as capitals).
bool readKey(PlayWords& w, int& key)
{
    if (w.done())
        return w.fail("missing key code");
    const std::string& k = w.peek();
    if (k.size() == 1 && ((k[0] >= 'a' && k[0] <= 'z') || (k[0] >= 'A' && k[0] <= 'Z')))
    {
        key = k[0] >= 'a' ? k[0] - 'a' + 'A' : k[0];
        std::string skip;
        return w.word(skip, "key code");
    }
    return w.integer(key, 0, 255, "key code");
}

bool readPoint(PlayWords& w, int& x, int& y)
{
    return w.integer(x, 0, kMaxScreenCoordinate, "x") && w.integer(y, 0, kMaxScreenCoordinate, "y");
}

bool readLine(PlayWords& w, Line& line)
{
    std::string verb;
    if (!w.word(verb, "command"))
        return false;
    if (verb == "wait")
    {
        line.kind = Line::Wait;
        return w.integer(line.frames, 0, kMaxFrames, "frames") && w.end();
    }
    if (verb == "touch")
    {
        std::string phase;
        if (!w.word(phase, "touch phase (down, move or up)"))
            return false;
        if (phase == "down")
            line.kind = Line::TouchDown;
        else if (phase == "move")
            line.kind = Line::TouchMove;
        else if (phase == "up")
            line.kind = Line::TouchUp;
        else
            return w.fail("not a touch phase (down, move or up): " + phase);
        return w.integer(line.touchId, 0, 255, "touch id") && readPoint(w, line.x0, line.y0) && w.end();
    }
    if (verb == "drag")
    {
        line.kind = Line::Drag;
        return w.integer(line.touchId, 0, 255, "touch id") && readPoint(w, line.x0, line.y0) &&
               readPoint(w, line.x1, line.y1) && w.integer(line.frames, 1, kMaxFrames, "steps") && w.end();
    }
    if (verb == "tilt")
    {
        line.kind = Line::Tilt;
        // The joystick axes the tilt stands for reach 1.2 g.
        return w.real(line.tilt[0], 1.2f, "x") && w.real(line.tilt[1], 1.2f, "y") &&
               w.real(line.tilt[2], 1.2f, "z") && w.end();
    }
    if (verb == "key")
    {
        std::string phase;
        if (!w.word(phase, "key phase (down or up)"))
            return false;
        if (phase == "down")
            line.kind = Line::KeyDown;
        else if (phase == "up")
            line.kind = Line::KeyUp;
        else
            return w.fail("not a key phase (down or up): " + phase);
        return readKey(w, line.key) && w.end();
    }
    if (verb == "shot")
    {
        line.kind = Line::Shot;
        return w.name(line.name, "shot name") && w.end();
    }
    if (verb == "report")
    {
        line.kind = Line::Report;
        return w.end();
    }
    if (verb == "place")
    {
        line.kind = Line::Place;
        return w.name(line.name, "object name") && w.real(line.place[0], 1000000.0f, "x") &&
               w.real(line.place[1], 1000000.0f, "y") && w.real(line.place[2], 360.0f, "heading") && w.end();
    }
    if (verb == "expect")
    {
        line.kind = Line::Expect;
        return readCondition(w, line.condition) && w.end();
    }
    if (verb == "until")
    {
        line.kind = Line::Until;
        // The frames are the last word; the condition is what comes before
        // (in_car's name is optional).
        if (w.left() < 2)
            return w.fail("until needs a condition and the most frames to wait");
        std::string most;
        w.dropLast(most);
        if (!readCondition(w, line.condition) || !w.end())
            return false;
        w.putBack(most);
        return w.integer(line.frames, 0, kMaxFrames, "most frames") && w.end();
    }
    return w.fail("unknown command: " + verb);
}

} // namespace

LineRead parseLine(const std::string& text, int number, Line& line, std::string& why)
{
    line = Line();
    why.clear();
    if (text.size() > kMaxLineBytes)
    {
        why = "the line is longer than " + std::to_string(kMaxLineBytes) + " bytes";
        return LineRead::Fault;
    }
    std::string raw = text;
    if (raw.find('\0') != std::string::npos)
    {
        why = "a NUL byte";
        return LineRead::Fault;
    }
    const std::size_t hash = raw.find('#');
    if (hash != std::string::npos)
        raw.erase(hash);
    std::size_t first = 0, last = raw.size();
    while (first < last && (raw[first] == ' ' || raw[first] == '\t' || raw[first] == '\r'))
        ++first;
    while (last > first && (raw[last - 1] == ' ' || raw[last - 1] == '\t' || raw[last - 1] == '\r'))
        --last;
    if (first == last)
        return LineRead::Blank;
    line.number = number;
    line.text = raw.substr(first, last - first);
    PlayWords words(line.text);
    if (!readLine(words, line))
    {
        why = words.why;
        return LineRead::Fault;
    }
    return LineRead::Read;
}

bool parseScript(const char* text, std::size_t size, Script& out, std::string& error)
{
    out.lines.clear();
    error.clear();
    if (size > kMaxScriptBytes)
    {
        error = "the script is larger than " + std::to_string(kMaxScriptBytes) + " bytes";
        return false;
    }
    if (size > 0 && !text)
    {
        error = "no text";
        return false;
    }
    int number = 0;
    std::size_t at = 0;
    while (at < size)
    {
        ++number;
        std::size_t end = at;
        while (end < size && text[end] != '\n')
            ++end;
        const std::string raw(text + at, end - at);
        at = end + 1;
        Line line;
        std::string why;
        switch (parseLine(raw, number, line, why))
        {
        case LineRead::Blank:
            break;
        case LineRead::Read:
            out.lines.push_back(line);
            break;
        case LineRead::Fault:
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
    }
    return true;
}

bool readScriptFile(const std::string& path, Script& out, std::string& error)
{
    out.lines.clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
    {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    std::string text;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
    {
        text.append(buffer, n);
        if (text.size() > kMaxScriptBytes)
            break;
    }
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed)
    {
        error = "cannot read " + path;
        return false;
    }
    return parseScript(text.data(), text.size(), out, error);
}

} // namespace playthrough
