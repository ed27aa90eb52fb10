/*
 * Reads play-through scripts into Line records and writes conditions back as text. parseLine
 * strips a line, splits it into a PlayWords cursor and lets readLine pick the readers by the first
 * word; conditions go through the kConditionForms table in both directions. parseScript takes a
 * text alone, while readScriptFile also puts the lines of included files in place of their include
 * lines. Both share readLines, where the first fault ends the reading and its reason travels up in
 * a string.
 */
#include "Play/PlayScript.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace playthrough
{

// A mission condition keeps the index of its word in id, so the order here decides which phase a
// script line means.
const char* const kMissionPhaseNames[7] = {"idle",    "fade_out",  "title", "fade_in",
                                           "running", "completed", "failed"};
const char* const kOptionNames[5] = {"effects", "music", "steering", "throttle", "language"};
const char* const kListNames[3] = {"achievements", "statistics", "credits"};
// A list condition keeps this index in id and compares it with ListScrolls, so "scrolls" has to
// stay at that position.
const char* const kListFieldNames[4] = {"top", "frame", "drag", "scrolls"};

namespace
{
// One switch for whole and real numbers. Value and reference share the type T, so neither is
// converted inside a comparison.
template <typename T> bool compareAs(T value, Compare op, T reference)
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
} // namespace

bool compare(long long value, Compare op, long long reference)
{
    return compareAs(value, op, reference);
}

// Equal and NotEqual compare the doubles exactly, with no tolerance.
bool compareReal(double value, Compare op, double reference)
{
    return compareAs(value, op, reference);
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
    // Runs of blanks make no empty words, so "wait   5" gives "wait" and "5". name() relies on
    // this when it looks at a word's first character.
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
    // Needs a word left; the caller asks done() first.
    const std::string& peek() const { return m_words[m_next]; }
    std::string why;

    bool word(std::string& out, const char* what)
    {
        if (done())
            return fail(std::string("missing ") + what);
        // The word counts as taken even if the caller then refuses it, which is harmless because a
        // refusal ends the line.
        out = m_words[m_next++];
        return true;
    }

    // A whole number within [low, high].
    bool number(long long& out, long long low, long long high, const char* what)
    {
        std::string w;
        if (!word(w, what))
            return false;
        // strtoll sets errno on overflow but does not clear it on success; an old ERANGE would
        // refuse a good number.
        errno = 0;
        char* end = nullptr;
        const long long v = std::strtoll(w.c_str(), &end, 10);
        // Refuses a word with no digits, one with something after them ("12x"), and one too large
        // for a long long.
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
        // The cast loses nothing as long as low and high themselves fit an int.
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
        // strtod also takes "inf" and "nan", and turns "1e999" into infinity; the finite test
        // refuses all three.
        if (end == w.c_str() || *end || !std::isfinite(v))
            return fail(std::string(what) + " is not a number: " + w);
        // The range is tested on the double, before narrowing to float could round the value.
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
                // "==" and "=" give the same operator, so compareText writes both back as "=".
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

    // Returning false lets a reader give its reason and stop in one expression, as in "test ||
    // w.fail(reason)".
    bool fail(const std::string& reason)
    {
        why = reason;
        return false;
    }

private:
    std::vector<std::string> m_words;
    std::size_t m_next = 0;
};

// Below the largest 32-bit int (2147483647), so integer() can store a value up to this bound in an
// int.
const long long kMaxCount = 2000000000LL;

// A rectangle's two corners, in either order.
bool readArea(PlayWords& w, Condition& c)
{
    float v[4];
    if (!w.real(v[0], 1e9f, "x0") || !w.real(v[1], 1e9f, "y0") || !w.real(v[2], 1e9f, "x1") ||
        !w.real(v[3], 1e9f, "y1"))
        return false;
    // Sorted so that area holds the low corner first: "10 5 2 8" is kept as 2 5 10 8, and a later
    // test needs no care for the order written.
    c.area[0] = std::min(v[0], v[2]);
    c.area[1] = std::min(v[1], v[3]);
    c.area[2] = std::max(v[0], v[2]);
    c.area[3] = std::max(v[1], v[3]);
    return true;
}

// A reach that is not negative.
bool readReach(PlayWords& w, Condition& c)
{
    if (!w.real(c.distance, 1e9f, "distance"))
        return false;
    // real() lets negative numbers through, as coordinates need them; a distance is refused here,
    // with 0 still allowed.
    return c.distance >= 0 || w.fail("the distance is negative");
}

// One of the words, its index in id; what names the word missing, a the
// kind of word it is not.
bool readChoice(PlayWords& w, int& id, const char* const* words, int count, const char* what, const char* a)
{
    std::string word;
    if (!w.word(word, what))
        return false;
    for (int i = 0; i < count; ++i)
        if (word == words[i])
        {
            id = i;
            return true;
        }
    // Reached when nothing matched, capitals included: the message lists the accepted words so
    // that the script's writer can pick one.
    std::string all;
    for (int i = 0; i < count; ++i)
        all += (i ? " " : "") + std::string(words[i]);
    return w.fail(std::string("not ") + a + " (" + all + "): " + word);
}

std::string numberText(double v)
{
    // "%g" drops trailing zeros and keeps six significant digits: 10 is written "10", 0.25 "0.25"
    // and 1234567 "1.23457e+06".
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

std::string areaText(const Condition& c)
{
    return numberText(c.area[0]) + " " + numberText(c.area[1]) + " " + numberText(c.area[2]) + " " +
           numberText(c.area[3]);
}

// " OP N" as a condition ends.
std::string againstText(const Condition& c)
{
    return std::string(" ") + compareText(c.op) + " " + std::to_string(c.value);
}

// What follows a condition's word, read into the condition and written
// back as a script has it: one row a condition.
struct ConditionForm
{
    const char* word;
    Condition::Kind kind;
    // Takes the words after the condition's own. It may leave words over, since whoever called
    // readCondition checks with end().
    bool (*read)(PlayWords& w, Condition& c);
    // Gives the text after the condition's word with its leading space, or an empty string when
    // nothing follows.
    std::string (*write)(const Condition& c);
};

// readCondition searches the rows by word and conditionText by kind, so their order is free, but
// the read and write of a row must agree on the order of the words.
const ConditionForm kConditionForms[] = {
    {"state", Condition::State, [](PlayWords& w, Condition& c) { return w.name(c.name, "state name"); },
     [](const Condition& c) { return " " + c.name; }},
    {"mission", Condition::Mission,
     [](PlayWords& w, Condition& c) { return readChoice(w, c.id, kMissionPhaseNames, 7, "mission phase", "a mission phase"); },
     [](const Condition& c) { return std::string(" ") + (c.id >= 0 && c.id < 7 ? kMissionPhaseNames[c.id] : "?"); }},
    {"objective", Condition::Objective,
     [](PlayWords& w, Condition& c) { return w.integer(c.id, -1, kMaxCount, "objective text id"); },
     [](const Condition& c) { return " " + std::to_string(c.id); }},
    {"in_car", Condition::InCar, [](PlayWords& w, Condition& c) { return w.done() || w.name(c.name, "car name"); },
     [](const Condition& c) { return c.name.empty() ? std::string() : " " + c.name; }},
    {"near", Condition::Near,
     [](PlayWords& w, Condition& c) { return w.name(c.name, "object name") && readReach(w, c); },
     [](const Condition& c) { return " " + c.name + " " + numberText(c.distance); }},
    {"cutscene", Condition::Cutscene, [](PlayWords&, Condition&) { return true; },
     [](const Condition&) { return std::string(); }},
    {"cash", Condition::Cash,
     [](PlayWords& w, Condition& c) { return w.compareOp(c.op) && w.number(c.value, -kMaxCount, kMaxCount, "cash"); },
     againstText},
    {"stat", Condition::Stat,
     [](PlayWords& w, Condition& c) {
         // The readers run from left to right and && stops at the first that fails, so why keeps
         // that reader's reason. "stat 12 >= 3" gives id 12 and value 3.
         return w.integer(c.id, 0, 65535, "statistic id") && w.compareOp(c.op) &&
                w.number(c.value, -kMaxCount, kMaxCount, "statistic value");
     },
     [](const Condition& c) { return " " + std::to_string(c.id) + againstText(c); }},
    {"owns", Condition::Owns, [](PlayWords& w, Condition& c) { return w.integer(c.id, 0, 255, "weapon type"); },
     [](const Condition& c) { return " " + std::to_string(c.id); }},
    {"within", Condition::Within, readArea, [](const Condition& c) { return " " + areaText(c); }},
    {"grounded", Condition::Grounded,
     [](PlayWords& w, Condition& c) { return w.name(c.name, "object name") && readReach(w, c); },
     [](const Condition& c) { return " " + c.name + " " + numberText(c.distance); }},
    {"characters", Condition::Characters,
     [](PlayWords& w, Condition& c) { return w.compareOp(c.op) && w.number(c.value, 0, kMaxCount, "count"); },
     againstText},
    {"cars", Condition::Cars,
     [](PlayWords& w, Condition& c) { return w.compareOp(c.op) && w.number(c.value, 0, kMaxCount, "count"); },
     againstText},
    {"tracked", Condition::Tracked, [](PlayWords& w, Condition& c) { return w.name(c.name, "object name"); },
     [](const Condition& c) { return " " + c.name; }},
    {"mapped", Condition::Mapped,
     [](PlayWords& w, Condition& c) {
         if (!w.name(c.name, "object name"))
             return false;
         // One more word after the name commits the line to a whole rectangle: "mapped bob" is
         // complete, while "mapped bob 1 2" fails with "missing x1".
         c.hasArea = !w.done();
         return !c.hasArea || readArea(w, c);
     },
     [](const Condition& c) { return " " + c.name + (c.hasArea ? " " + areaText(c) : std::string()); }},
    {"target", Condition::Target, [](PlayWords& w, Condition& c) { return w.done() || w.name(c.name, "target name"); },
     [](const Condition& c) { return c.name.empty() ? std::string() : " " + c.name; }},
    {"menu", Condition::Menu, [](PlayWords& w, Condition& c) { return w.name(c.name, "menu screen name"); },
     [](const Condition& c) { return " " + c.name; }},
    {"option", Condition::Option,
     [](PlayWords& w, Condition& c) {
         int option = 0;
         if (!readChoice(w, option, kOptionNames, 5, "option name", "an option"))
             return false;
         // The condition keeps the option's name rather than its index, so the host and the writer
         // below work from name.
         c.name = kOptionNames[option];
         return w.compareOp(c.op) && w.number(c.value, -kMaxCount, kMaxCount, "option value");
     },
     [](const Condition& c) { return " " + c.name + againstText(c); }},
    {"list", Condition::List,
     [](PlayWords& w, Condition& c) {
         int list = 0;
         if (!readChoice(w, list, kListNames, 3, "list name", "an information list") ||
             !readChoice(w, c.id, kListFieldNames, 4, "list field (top, frame, drag or scrolls)", "a list field"))
             return false;
         c.name = kListNames[list];
         // "scrolls" is a plain yes or no and ends the condition; the other fields need a
         // comparison, as in "list credits top = 0".
         return c.id == ListScrolls ||
                (w.compareOp(c.op) && w.number(c.value, -kMaxCount, kMaxCount, "list value"));
     },
     [](const Condition& c) {
         // An index outside the table is written as "?" instead of reading past its end.
         const std::string field = c.id >= 0 && c.id < 4 ? kListFieldNames[c.id] : "?";
         return " " + c.name + " " + field + (c.id == ListScrolls ? std::string() : againstText(c));
     }},
    {"weapon", Condition::Weapon, [](PlayWords& w, Condition& c) { return w.integer(c.id, 0, 255, "weapon type"); },
     [](const Condition& c) { return " " + std::to_string(c.id); }},
    {"explosion", Condition::Explosion, [](PlayWords&, Condition&) { return true; },
     [](const Condition&) { return std::string(); }},
    {"speed", Condition::Speed,
     [](PlayWords& w, Condition& c) {
         float kmh = 0;
         if (!w.compareOp(c.op) || !w.real(kmh, 100000.0f, "speed"))
             return false;
         // A speed may have a fraction, so it goes into amount, not into the whole-number value
         // the other comparisons use.
         c.amount = kmh;
         return true;
     },
     [](const Condition& c) { return std::string(" ") + compareText(c.op) + " " + numberText(c.amount); }},
    {"station", Condition::Station,
     [](PlayWords& w, Condition& c) { return w.compareOp(c.op) && w.number(c.value, -kMaxCount, kMaxCount, "station"); },
     againstText},
    {"wanted", Condition::Wanted,
     [](PlayWords& w, Condition& c) { return w.compareOp(c.op) && w.number(c.value, -kMaxCount, kMaxCount, "level"); },
     againstText},
};

// A row count that differs from KindCount stops the build, instead of leaving a condition that
// cannot be read and is written as "?".
static_assert(sizeof kConditionForms / sizeof kConditionForms[0] == Condition::KindCount,
              "a form for every condition");

bool readCondition(PlayWords& w, Condition& c)
{
    std::string kind;
    if (!w.word(kind, "condition"))
        return false;
    // One "not" is taken. In "not not cutscene" the second is looked up as a condition and refused
    // as unknown.
    if (kind == "not")
    {
        c.negated = true;
        if (!w.word(kind, "condition"))
            return false;
    }
    for (const ConditionForm& form : kConditionForms)
        if (kind == form.word)
        {
            c.kind = form.kind;
            return form.read(w, c);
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
        // Both cases give the capital's code: "a" and "A" are 65.
        key = k[0] >= 'a' ? k[0] - 'a' + 'A' : k[0];
        // The letter was only peeked at; it has to be taken here, or end() would report it as an
        // unexpected word.
        std::string skip;
        return w.word(skip, "key code");
    }
    return w.integer(key, 0, 255, "key code");
}

bool readPoint(PlayWords& w, int& x, int& y)
{
    return w.integer(x, 0, kMaxScreenCoordinate, "x") && w.integer(y, 0, kMaxScreenCoordinate, "y");
}

// Sets the kind before reading the arguments, so after a false the line may be half filled and is
// not to be used. Every command finishes with end(), which makes an extra word a fault: "wait 5 6"
// is refused.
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
        // At least one step, because the runner divides the drag's distance by this number.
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
    if (verb == "include")
    {
        line.kind = Line::Include;
        // Taken as it stands, not through name(), because a path may hold '/' and other characters
        // a name refuses. It cannot hold a blank, where words are split, or a '#', where the line
        // is cut.
        if (!w.word(line.name, "file to include"))
            return false;
        return w.end();
    }
    if (verb == "report")
    {
        line.kind = Line::Report;
        return w.end();
    }
    if (verb == "place")
    {
        line.kind = Line::Place;
        // The heading may be written from -360 to 360 and is kept as given, not brought into one
        // turn.
        return w.name(line.name, "object name") && w.real(line.place[0], 1000000.0f, "x") &&
               w.real(line.place[1], 1000000.0f, "y") && w.real(line.place[2], 360.0f, "heading") && w.end();
    }
    if (verb == "story")
    {
        line.kind = Line::Story;
        // The script's number travels in frames, which PlayRun::step hands to the host's story().
        return w.integer(line.frames, 0, 9999, "script") && w.end();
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
        // Taken off first so that an optional word cannot swallow it: in "until in_car 300" the
        // condition then sees no more words, where it would otherwise read 300 as the car's name.
        w.dropLast(most);
        if (!readCondition(w, line.condition) || !w.end())
            return false;
        // With the condition used up, the word put back is the next one, so the usual number check
        // and its messages apply to it.
        w.putBack(most);
        return w.integer(line.frames, 0, kMaxFrames, "most frames") && w.end();
    }
    return w.fail("unknown command: " + verb);
}

} // namespace

// The reverse of readCondition, in one fixed spelling: "==" comes back as "=" and a rectangle with
// its low corner first.
std::string conditionText(const Condition& c)
{
    for (const ConditionForm& form : kConditionForms)
        if (form.kind == c.kind)
            return std::string(c.negated ? "not " : "") + form.word + form.write(c);
    return "?";
}

LineRead parseLine(const std::string& text, int number, Line& line, std::string& why)
{
    // Cleared so that nothing of an earlier line, such as a "not" or a name, lives on in a record
    // the caller uses again.
    line = Line();
    why.clear();
    if (text.size() > kMaxLineBytes)
    {
        why = "the line is longer than " + std::to_string(kMaxLineBytes) + " bytes";
        return LineRead::Fault;
    }
    std::string raw = text;
    // The number readers work on C strings, which end at a NUL: "12", a NUL and "x" would pass as
    // 12.
    if (raw.find('\0') != std::string::npos)
    {
        why = "a NUL byte";
        return LineRead::Fault;
    }
    // A '#' starts a comment wherever it stands, even inside a word; there is no way to quote it.
    const std::size_t hash = raw.find('#');
    if (hash != std::string::npos)
        raw.erase(hash);
    std::size_t first = 0, last = raw.size();
    // '\r' is stripped as well, because lines are split at '\n' alone and a file with Windows line
    // ends leaves one on each.
    while (first < last && (raw[first] == ' ' || raw[first] == '\t' || raw[first] == '\r'))
        ++first;
    while (last > first && (raw[last - 1] == ' ' || raw[last - 1] == '\t' || raw[last - 1] == '\r'))
        --last;
    if (first == last)
        return LineRead::Blank;
    line.number = number;
    // The text without its comment and outer blanks is what a failure message quotes.
    line.text = raw.substr(first, last - first);
    PlayWords words(line.text);
    if (!readLine(words, line))
    {
        why = words.why;
        return LineRead::Fault;
    }
    return LineRead::Read;
}

namespace
{

// A file's text, at most kMaxScriptBytes; false with the reason.
bool readText(const std::string& path, std::string& text, std::string& error)
{
    // Binary mode leaves line ends as they are, so the size limit counts the bytes of the file
    // itself.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
    {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
    {
        text.append(buffer, n);
        // Stops as soon as the limit is passed, so a huge file costs at most one buffer more than
        // the limit.
        if (text.size() > kMaxScriptBytes)
            break;
    }
    // Asked before fclose, after which the stream may no longer be used.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed)
    {
        error = "cannot read " + path;
        return false;
    }
    if (text.size() > kMaxScriptBytes)
    {
        error = path + " is larger than " + std::to_string(kMaxScriptBytes) + " bytes";
        return false;
    }
    return true;
}

namespace fs = std::filesystem;

// The files being read, outermost first: where each is, and its name as the
// outermost script's folder sees it.
struct Reading
{
    fs::path top;
    // places and shown grow and shrink together, one entry a file, with the file now being read at
    // the back.
    std::vector<fs::path> places;
    std::vector<std::string> shown;
};

// Declared ahead because include() and readLines() call each other, one level deeper for every
// nested file.
bool readLines(const char* text, std::size_t size, Reading* reading, Script& out, std::string& error);

// The included file's lines at the end of out; false with "FILE:N: why".
bool include(const Line& line, Reading& reading, Script& out, std::string& error)
{
    const std::string at = reading.shown.back() + ":" + std::to_string(line.number) + ": ";
    // places also holds the outermost script, so its size is one more than the current depth: a
    // file already kMaxIncludeDepth includes deep may not include another.
    if (static_cast<int>(reading.places.size()) > kMaxIncludeDepth)
    {
        error = at + "include " + line.name + ": more than " + std::to_string(kMaxIncludeDepth) +
                " includes within includes";
        return false;
    }
    std::error_code failed;
    // A relative name starts from the folder of the including file, not from the working folder;
    // an absolute one replaces that folder.
    const fs::path written = reading.places.back().parent_path() / line.name;
    // Resolves links and ".." so that two spellings of one file give the same path, which the
    // search for a loop below compares.
    const fs::path place = fs::weakly_canonical(written, failed);
    if (failed || !fs::is_regular_file(place, failed))
    {
        error = at + "include " + line.name + ": there is no such file (" + written.lexically_normal().string() + ")";
        return false;
    }
    // Just the files still being read are searched, so a script may include the same file twice in
    // a row. When a includes b and b includes a, the message reads "a includes b includes a".
    for (std::size_t i = 0; i < reading.places.size(); ++i)
        if (reading.places[i] == place)
        {
            std::string chain;
            for (std::size_t k = i; k < reading.shown.size(); ++k)
                chain += reading.shown[k] + " includes ";
            error = at + "include " + line.name + ": the script includes itself (" + chain + reading.shown[i] + ")";
            return false;
        }
    std::string text;
    if (!readText(place.string(), text, error))
    {
        error = at + "include " + line.name + ": " + error;
        return false;
    }
    reading.places.push_back(place);
    // Shown relative to the outermost script's folder, with '/' on every platform, so messages do
    // not depend on where that folder lies.
    reading.shown.push_back(place.lexically_relative(reading.top).generic_string());
    // The nested lines go to the end of the same out, which puts them exactly where the include
    // line stood.
    const bool read = readLines(text.data(), text.size(), &reading, out, error);
    // Popped whether or not the reading went well, so the stacks again end with the including
    // file. A message from deeper down is already complete by then.
    reading.places.pop_back();
    reading.shown.pop_back();
    return read;
}

// The text's lines at the end of out; reading, when given, is the file
// they come from (else include lines are refused).
bool readLines(const char* text, std::size_t size, Reading* reading, Script& out, std::string& error)
{
    // A copy, not a reference: an include pushes onto shown, which may move its strings while this
    // call still needs the name.
    const std::string file = reading ? reading->shown.back() : std::string();
    int number = 0;
    std::size_t at = 0;
    // The line's place in a message: "FILE:N: " from a file, "line N: "
    // in a text alone.
    const auto fail = [&](const std::string& why) {
        error = (reading ? file + ":" : std::string("line ")) + std::to_string(number) + ": " + why;
        return false;
    };
    while (at < size)
    {
        ++number;
        std::size_t end = at;
        while (end < size && text[end] != '\n')
            ++end;
        const std::string raw(text + at, end - at);
        // Steps over the '\n'. A last line without one puts this past size, which ends the loop; a
        // '\n' at the very end does not begin another line.
        at = end + 1;
        Line line;
        std::string why;
        const LineRead read = parseLine(raw, number, line, why);
        if (read == LineRead::Fault)
            return fail(why);
        if (read == LineRead::Blank)
            continue;
        // out is shared by all nested files, so the limit is on the total. Blank and comment lines
        // have been skipped and do not count.
        if (out.lines.size() >= kMaxScriptLines)
            return fail("the script and its includes have more than " + std::to_string(kMaxScriptLines) + " lines");
        if (line.kind == Line::Include)
        {
            if (!reading)
                return fail("include works in a script file only");
            // The message already carries its place, so it goes up as it is; fail() would put this
            // line's place before it.
            if (!include(line, *reading, out, error))
                return false;
            continue;
        }
        // Lets a failure at play time name the included file. For a text alone this is empty, and
        // PlayRun puts its own name in.
        line.file = file;
        out.lines.push_back(line);
    }
    return true;
}
} // namespace

bool parseScript(const char* text, std::size_t size, Script& out, std::string& error)
{
    // Emptied first, so earlier contents do not count. After a false, out still holds the lines
    // read before the fault and is not a whole script.
    out.lines.clear();
    error.clear();
    if (size > kMaxScriptBytes)
    {
        error = "the script is larger than " + std::to_string(kMaxScriptBytes) + " bytes";
        return false;
    }
    // A null pointer is accepted with size 0 and gives an empty script.
    if (size > 0 && !text)
    {
        error = "no text";
        return false;
    }
    return readLines(text, size, nullptr, out, error);
}

bool readScriptFile(const std::string& path, Script& out, std::string& error)
{
    out.lines.clear();
    error.clear();
    std::string text;
    if (!readText(path, text, error))
        return false;
    std::error_code failed;
    fs::path place = fs::weakly_canonical(path, failed);
    if (failed)
        place = fs::absolute(path, failed);
    Reading reading;
    reading.top = place.parent_path();
    reading.places.push_back(place);
    // The outermost script is shown by its bare file name, matching the included ones, whose names
    // are relative to its folder.
    reading.shown.push_back(place.filename().string());
    return readLines(text.data(), text.size(), &reading, out, error);
}

} // namespace playthrough
