/*
 * Turns line-based text into the game's binary data files and such files back into text. On the
 * way in, each line is cut into tokens, its first word picks a table or a script command, and the
 * checked values go to the builders in an Assembly, whose flags later decide which files are
 * written. References between lines are checked after the last line has been read, since a text
 * may name a rule before giving it. On the way out, the bytes pass through the game's own loaders
 * and the loaded records are printed with the same keys and command names. Two of those loaders
 * keep their data in program-wide state, so the listings clear it before they return.
 */
#include "scriptasm/ScriptAsm.h"

#include "Core/BufferStream.h"
#include "Gameplay/AchievementManager.h"
#include "Gameplay/Mission.h"
#include "Gameplay/Script.h"
#include "Gameplay/ScriptCommand.h"
#include "Gameplay/ScriptManager.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace scriptasm
{

// The extern declarations in the header give these three external linkage; a const at namespace
// scope would otherwise stay private to this unit. kindOfFile compares against its own lower-case
// spellings, so a changed name has to be changed there as well.
const char* const kScriptsFile = "allscripts.gmap";
const char* const kMissionsFile = "Missions.gmap";
const char* const kAchievementsFile = "Achievements.gmap";

namespace
{

struct Token
{
    // The text after quotes and escapes are taken out: giver="a b" is stored as giver=a b, and the
    // flag below is what still tells that quotes were there.
    std::string text;
    //! Some of it was quoted: a name, whatever it looks like.
    bool quoted = false;
};

// Splits a line into tokens: blanks separate, "#" outside quotes ends the
// line, quotes may start anywhere in a token (key="a name").
bool tokenize(const std::string& line, std::vector<Token>& tokens, std::string& error)
{
    // The game cuts a name at a zero byte; the other control characters
    // would not list back as they were written.
    for (char c : line)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f)
        {
            error = "a control character (byte " + std::to_string(static_cast<unsigned char>(c)) + ") in the line";
            return false;
        }
    std::size_t i = 0;
    const std::size_t n = line.size();
    while (i < n)
    {
        while (i < n && std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        // A "#" directly after a token lands here too: for abc#x the inner loop stops at the "#",
        // abc is stored, and this test then drops the rest of the line.
        if (i >= n || line[i] == '#')
            break;
        Token t;
        while (i < n && !std::isspace(static_cast<unsigned char>(line[i])) && line[i] != '#')
        {
            // Outside quotes a backslash is an ordinary character; escapes count only between
            // quotes.
            if (line[i] != '"')
            {
                t.text += line[i++];
                continue;
            }
            // The flag covers the whole token even if just a part was quoted. It also lets ""
            // through as a token with empty text, which is how an empty name is written as a
            // command argument.
            t.quoted = true;
            ++i;
            bool closed = false;
            while (i < n)
            {
                const char c = line[i++];
                if (c == '"')
                {
                    closed = true;
                    break;
                }
                // A backslash takes the next character as it is, so \" does not end the quote. A
                // backslash that ends the line has nothing to take: it is stored itself, and the
                // quote is then reported as not closed.
                if (c == '\\' && i < n)
                    t.text += line[i++];
                else
                    t.text += c;
            }
            if (!closed)
            {
                error = "a quote is not closed";
                return false;
            }
        }
        tokens.push_back(t);
    }
    return true;
}

// Reads a whole token as a 32-bit integer, decimal or 0x hex. On failure value keeps what it held,
// which lets callers put a default in it first.
bool parseInt(const Token& t, std::int32_t& value)
{
    if (t.quoted || t.text.empty())
        return false;
    const char* s = t.text.c_str();
    char* end = nullptr;
    // strtoll sets errno on overflow but does not reset it on success, so an old error would make
    // a good number fail.
    errno = 0;
    // Parsed wider than the result so that the range can be tested: 0xFFFFFFFF becomes 4294967295
    // and is refused rather than wrapped to -1.
    const long long v = std::strtoll(s, &end, 0);
    if (errno != 0 || *end != '\0' || v < INT32_MIN || v > INT32_MAX)
        return false;
    // strtoll takes a leading 0 for octal; the texts mean decimal.
    const char* digits = s + (*s == '-' || *s == '+' ? 1 : 0);
    // Refuses 010, which strtoll has read as 8, and by way of the skipped sign -010 too. A lone 0
    // and 0x10 (16) pass.
    if (digits[0] == '0' && digits[1] != '\0' && digits[1] != 'x' && digits[1] != 'X')
        return false;
    value = static_cast<std::int32_t>(v);
    return true;
}

// For messages: escapes are not put back, so the result need not read in again as the same token.
// quoteName is the one for output.
std::string shown(const Token& t) { return t.quoted ? "\"" + t.text + "\"" : t.text; }

// The key=value arguments of a table line, each key once, every key known.
class Fields
{
public:
    Fields(const std::vector<Token>& tokens, std::vector<std::string> keys) : m_keys(std::move(keys))
    {
        // Starts at 1 because token 0 is the table's name. The loop ends at the first error, so a
        // line reports one fault at a time.
        for (std::size_t k = 1; k < tokens.size() && m_error.empty(); ++k)
        {
            // The first "=" splits the token, so a value may hold more of them: giver=a=b gives
            // the key giver and the value a=b.
            const std::size_t eq = tokens[k].text.find('=');
            if (eq == std::string::npos || eq == 0)
            {
                m_error = "expected key=value, not " + shown(tokens[k]);
                break;
            }
            const std::string key = tokens[k].text.substr(0, eq);
            bool known = false;
            for (const std::string& k2 : m_keys)
                known = known || k2 == key;
            if (!known)
            {
                std::string all;
                for (const std::string& k2 : m_keys)
                    all += (all.empty() ? "" : ", ") + k2;
                m_error = "unknown key " + key + " of " + tokens[0].text + " (keys: " + all + ")";
                break;
            }
            for (const auto& f : m_fields)
                if (f.first == key)
                    m_error = "key " + key + " given twice";
            // Copying the token keeps its quoted flag, so cash="500" is later refused as an
            // integer while giver="500" is a fine name.
            Token value = tokens[k];
            value.text = value.text.substr(eq + 1);
            m_fields.emplace_back(key, value);
        }
    }
    const std::string& error() const { return m_error; }
    // A key that was not given counts as success and leaves value alone, so the caller's initial
    // value is the default. The first error is kept, which lets assemble call several getters in a
    // row, ignore their results and test error() once at the end.
    bool integer(const char* key, std::int32_t& value)
    {
        for (const auto& f : m_fields)
            if (f.first == key && !parseInt(f.second, value))
            {
                if (m_error.empty())
                    m_error = std::string(key) + " takes an integer, not " + shown(f.second);
                return false;
            }
        return true;
    }
    void name(const char* key, std::string& value) const
    {
        for (const auto& f : m_fields)
            if (f.first == key)
                value = f.second.text;
    }
    //! A comma-separated list of integers ("" for none).
    bool integers(const char* key, std::vector<std::int32_t>& values)
    {
        for (const auto& f : m_fields)
        {
            if (f.first != key)
                continue;
            // A list that is given replaces whatever the caller had in values; without the key,
            // values stays as it was.
            values.clear();
            std::string item;
            std::istringstream in(f.second.text);
            // Empty text yields no items, so rules= is an empty list. In 1,,2 the middle item is
            // empty and parseInt refuses it.
            while (std::getline(in, item, ','))
            {
                // The new token is unquoted whatever the field was, so rules="0,1" is read like
                // rules=0,1.
                Token t;
                t.text = item;
                std::int32_t v = 0;
                if (!parseInt(t, v))
                {
                    if (m_error.empty())
                        m_error = std::string(key) + " takes integers separated by commas, not " + shown(f.second);
                    return false;
                }
                values.push_back(v);
            }
        }
        return true;
    }

private:
    std::vector<std::string> m_keys;
    // Key and value in the order of the line; the value token has its key= part cut off.
    std::vector<std::pair<std::string, Token>> m_fields;
    // The first fault found by the constructor or a getter; empty as long as there is none.
    std::string m_error;
};

// Binary mode keeps the bytes exact on platforms that translate line ends. An empty file is a
// success with empty bytes; if the file does not open, bytes is left alone.
bool readFileBytes(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

} // namespace

std::string quoteName(const std::string& name)
{
    // An empty name has to be quoted, since bare it would leave no token and shift the arguments
    // after it.
    bool bare = !name.empty();
    for (char c : name)
        bare = bare && !std::isspace(static_cast<unsigned char>(c)) && c != '"' && c != '#' && c != '\\' &&
               std::isprint(static_cast<unsigned char>(c));
    // A bare name must not read as a key=value either.
    bare = bare && name.find('=') == std::string::npos;
    if (bare)
        return name;
    std::string q = "\"";
    for (char c : name)
    {
        // Escapes the two characters tokenize treats specially inside quotes, so a"b is written as
        // "a\"b" and reads back as a"b.
        if (c == '"' || c == '\\')
            q += '\\';
        q += c;
    }
    return q + "\"";
}

// Goes through the whole text even after a fault, so one run reports all the lines it finds wrong.
// The builders and flags in out are added to, not reset, so pass a fresh Assembly; after a false
// return it may hold part of the text.
bool assemble(const std::string& text, Assembly& out, std::vector<LineError>& errors)
{
    errors.clear();
    std::istringstream in(text);
    std::string line;
    int number = 0;
    // Scripts opened so far, and so also the number the next one must have; zero means that no
    // command may appear yet.
    int scripts = 0;
    // Achievements' rule lists, checked against the rules once all are read.
    std::vector<std::pair<int, std::vector<std::int32_t>>> ruleLists;
    // Captures number by reference, so each message carries the line being read at the time of the
    // call.
    const auto fail = [&errors, &number](const std::string& message) { errors.push_back({number, message}); };
    while (std::getline(in, line))
    {
        ++number;
        // getline leaves the carriage return of a CRLF line end in place, and tokenize would
        // refuse it as a control character.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<Token> tokens;
        std::string why;
        if (!tokenize(line, tokens, why))
        {
            fail(why);
            continue;
        }
        if (tokens.empty())
            continue;
        const std::string& word = tokens[0].text;
        if (tokens[0].quoted)
        {
            fail("a line starts with a command's or a table's name, not " + shown(tokens[0]));
            continue;
        }
        if (word == "script")
        {
            // Starts as the expected number, so a bare "script" passes the order test below.
            std::int32_t n = scripts;
            if (tokens.size() > 2 || (tokens.size() == 2 && !parseInt(tokens[1], n)))
            {
                fail("script takes at most its number");
                continue;
            }
            // Numbers can neither skip nor repeat: after scripts 0 and 1, "script 2" or a bare
            // "script" is accepted and "script 3" is not.
            if (n != scripts)
            {
                fail("script " + std::to_string(n) + " out of order: this is script " + std::to_string(scripts));
                continue;
            }
            out.scripts.script();
            out.hasScripts = true;
            ++scripts;
            continue;
        }
        if (word == "mission")
        {
            // Each key listed here needs a getter call below; one without it would be accepted in
            // the text and its value silently dropped.
            Fields f(tokens, {"title", "cash", "endMessage", "giver", "name", "location", "bank", "objective", "type"});
            content::MissionTableBuilder::MissionRecord r;
            f.integer("title", r.titleAnimation);
            f.integer("cash", r.cashReward);
            f.integer("endMessage", r.endMessageTextId);
            f.name("giver", r.giverIconLabel);
            f.integer("name", r.nameTextId);
            f.integer("location", r.locationTextId);
            f.name("bank", r.titleSpriteBank);
            f.integer("objective", r.objectiveTextId);
            f.integer("type", r.typeTextId);
            // Faults of the constructor and of the getters meet here, so a record reaches the
            // builder only when its whole line was good.
            if (!f.error().empty())
                fail(f.error());
            else
            {
                out.tables.mission(r);
                out.hasMissions = true;
            }
            continue;
        }
        if (word == "rule" || word == "stat")
        {
            const bool rule = word == "rule";
            Fields f(tokens, rule ? std::vector<std::string>{"type", "stat", "value"}
                                  : std::vector<std::string>{"flags", "display", "label"});
            // Keys left out stay 0. The slots follow the builder's argument order: type, stat,
            // value for a rule and flags, display, label for a stat.
            std::int32_t v[3] = {0, 0, 0};
            f.integer(rule ? "type" : "flags", v[0]);
            f.integer(rule ? "stat" : "display", v[1]);
            f.integer(rule ? "value" : "label", v[2]);
            if (!f.error().empty())
            {
                fail(f.error());
                continue;
            }
            if (rule)
                out.tables.rule(v[0], v[1], v[2]);
            else
                out.tables.stat(v[0], v[1], v[2]);
            out.hasAchievements = true;
            continue;
        }
        if (word == "achievement")
        {
            Fields f(tokens, {"category", "rules", "description", "title"});
            std::int32_t category = 0, description = 0, title = 0;
            std::vector<std::int32_t> rules;
            f.integer("category", category);
            f.integers("rules", rules);
            f.integer("description", description);
            f.integer("title", title);
            if (!f.error().empty())
            {
                fail(f.error());
                continue;
            }
            out.tables.achievement(category, rules, description, title);
            // Remembers the line number with the list, so that a bad rule number found after the
            // loop is still reported at its achievement.
            ruleLists.emplace_back(number, rules);
            out.hasAchievements = true;
            continue;
        }

        // A command of the open script.
        const int opcode = content::ScriptBuilder::opcode(word);
        // The table words were handled above, so what is left must be a command name; a negative
        // opcode means the builder does not know it.
        if (opcode < 0)
        {
            fail("unknown command " + word);
            continue;
        }
        if (scripts == 0)
        {
            fail(word + " outside a script: a \"script\" line opens one");
            continue;
        }
        // One letter for each argument, 'N' for a name and otherwise an integer, so the string's
        // length is the number of arguments required.
        const std::string layout = content::ScriptBuilder::layout(opcode);
        if (tokens.size() - 1 != layout.size())
        {
            // Spells the layout out for the message: a layout of "IN" given one argument reports
            // "takes 2 arguments (integer name), not 1".
            std::string shape;
            for (char c : layout)
                shape += std::string(shape.empty() ? "" : " ") + (c == 'I' ? "integer" : "name");
            fail(word + " takes " + std::to_string(layout.size()) + " argument" + (layout.size() == 1 ? "" : "s") +
                 (shape.empty() ? "" : " (" + shape + ")") + ", not " + std::to_string(tokens.size() - 1));
            continue;
        }
        std::vector<content::ScriptBuilder::Arg> args;
        bool good = true;
        for (std::size_t k = 0; k < layout.size() && good; ++k)
        {
            const Token& t = tokens[k + 1];
            // A name is taken quoted or bare, so a bare 12 is a valid name here, while "12" in
            // quotes is refused where an integer is due.
            if (layout[k] == 'N')
            {
                args.emplace_back(t.text);
                continue;
            }
            std::int32_t v = 0;
            if (!parseInt(t, v))
            {
                fail("argument " + std::to_string(k + 1) + " of " + word + " is an integer, not " + shown(t));
                // Ends the loop, so a command reports its first bad argument; the value pushed
                // after this is not used, as the line is skipped below.
                good = false;
            }
            args.emplace_back(v);
        }
        if (!good)
            continue;
        // The builder may still turn the command down; its reason is then reported at this line
        // like any other fault.
        std::string error;
        if (!out.scripts.tryCommand(word, args, &error))
            fail(error);
    }
    // Counts the rules that were accepted. With two rules the valid numbers are 0 and 1, so
    // rules=0,2 is refused for the 2. A faulty rule line lowers the count and can bring a second
    // message at an achievement that uses it.
    const int ruleCount = static_cast<int>(out.tables.rules.size());
    for (const auto& list : ruleLists)
        for (std::int32_t r : list.second)
            if (r < 0 || r >= ruleCount)
                errors.push_back({list.first, "rule " + std::to_string(r) + " is not among the " +
                                                  std::to_string(ruleCount) + " rules"});
    const int statCount = static_cast<int>(out.tables.stats.size());
    // Asked only when the text has achievement data, so a text of scripts or missions alone needs
    // no statistics. As no single line is at fault, the message goes to the last one.
    if (out.hasAchievements && statCount < AchievementManager::MIN_STATS)
        errors.push_back({number, "the achievements need at least " + std::to_string(+AchievementManager::MIN_STATS) +
                                      " statistics, " + std::to_string(statCount) + " given"});
    if (!errors.empty())
    {
        // The checks after the loop append their messages behind the others, so the list is put
        // back in line order; the stable sort keeps messages of the same line in the order they
        // were found.
        std::stable_sort(errors.begin(), errors.end(),
                         [](const LineError& a, const LineError& b) { return a.line < b.line; });
        return false;
    }
    return true;
}

bool writeFiles(const Assembly& assembly, const std::string& folder, std::vector<std::string>* written,
                std::string& error)
{
    const auto put = [&](const char* name, const std::string& bytes) {
        const std::string path = folder + "/" + name;
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // A failed open shows up here too, because writing to a stream that did not open leaves it
        // in a failed state.
        if (!out)
        {
            error = "cannot write " + path;
            return false;
        }
        if (written)
            written->push_back(path);
        return true;
    };
    // A kind the text did not give counts as done, so an existing file of that kind is not
    // touched. The chain stops at the first failure; files put before it stay on disk and are
    // already in written.
    return (!assembly.hasScripts || put(kScriptsFile, assembly.scripts.file())) &&
           (!assembly.hasMissions || put(kMissionsFile, assembly.tables.missions())) &&
           (!assembly.hasAchievements || put(kAchievementsFile, assembly.tables.achievements()));
}

FileKind kindOfFile(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    // Without a slash the whole path is the name; in data/Missions.gmap the slash is at 4 and the
    // name starts at 5.
    std::string base = path.substr(slash == std::string::npos ? 0 : slash + 1);
    // Lower-cased so that the kind does not depend on how the name is capitalised: MISSIONS.GMAP
    // is taken for missions too.
    for (char& c : base)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (base == "missions.gmap")
        return MISSIONS;
    if (base == "achievements.gmap")
        return ACHIEVEMENTS;
    return SCRIPTS;
}

bool listScripts(const std::string& bytes, std::string& text, std::string& error)
{
    // Has to be asked before getInstance, which creates the manager when there is none; the answer
    // decides whether it is torn down at the end.
    const bool made = ScriptManager::getExistingInstance() == nullptr;
    ScriptManager* manager = ScriptManager::getInstance();
    // The stream is given a writable pointer while bytes is const, so it works on a copy, which
    // must live as long as the stream does.
    std::string copy = bytes;
    BufferStream stream(0, static_cast<int>(copy.size()), copy.empty() ? nullptr : &copy[0]);
    bool ok = manager->loadScripts(stream);
    std::ostringstream out;
    if (!ok)
        error = "the game's loader refuses these scripts";
    // A refused load leaves ok false and skips the loop, so control still reaches the clean-up
    // below.
    for (int s = 0; ok && s < manager->getScriptCount(); ++s)
    {
        const Script* script = manager->findScript(s);
        out << "script " << s << "\n";
        for (int k = 0; script && k < script->getCommandCount(); ++k)
        {
            const Structs::ScriptCommand* c = script->peekCommand(k);
            const char* name = c ? content::ScriptBuilder::name(c->opcode) : nullptr;
            const char* layout = c ? content::ScriptBuilder::layout(c->opcode) : nullptr;
            if (!name || !layout)
            {
                // The loader keeps only commands of the set.
                error = "script " + std::to_string(s) + " holds opcode " + std::to_string(c ? c->opcode : -1) +
                        ", which has no name";
                ok = false;
                break;
            }
            out << "    " << name;
            // The layout says which accessor fits argument a: value for an integer, name for a
            // name. Its terminating zero ends the list.
            for (int a = 0; layout[a]; ++a)
            {
                if (layout[a] == 'I')
                    out << " " << c->value(a);
                else
                    out << " " << quoteName(c->name(a) ? c->name(a) : "");
            }
            out << "\n";
        }
    }
    // Runs after success and failure alike, and before tearDown, since manager must not be used
    // after that. A manager that existed before the call stays, but its scripts are deleted.
    manager->deleteScripts();
    if (made)
        ScriptManager::tearDown();
    // text is set only on success, so a failed listing leaves the caller's string as it was.
    if (ok)
        text = out.str();
    return ok;
}

bool listMissions(const std::string& bytes, std::string& text, std::string& error)
{
    std::string copy = bytes;
    BufferStream stream(0, static_cast<int>(copy.size()), copy.empty() ? nullptr : &copy[0]);
    // A local object holds the records, so unlike the other two listings this one has no shared
    // state to clear.
    Mission mission;
    if (!mission.load(stream))
    {
        error = "the game's loader refuses these missions";
        return false;
    }
    std::ostringstream out;
    for (int i = 0; i < mission.getMissionCount(); ++i)
    {
        const Structs::MissionRecord& r = *mission.mission(i);
        // Prints all nine keys, defaults included, under the names assemble accepts. The two names
        // go through quoteName, so an empty one appears as giver="" and one with blanks stays a
        // single token.
        out << "mission title=" << r.titleAnimation << " cash=" << r.cashReward << " endMessage=" << r.endMessageTextId
            << " giver=" << quoteName(r.giverIconLabel) << " name=" << r.nameTextId << " location=" << r.locationTextId
            << " bank=" << quoteName(r.titleSpriteBank) << " objective=" << r.objectiveTextId
            << " type=" << r.typeTextId << "\n";
    }
    text = out.str();
    return true;
}

bool listAchievements(const std::string& bytes, std::string& text, std::string& error)
{
    using AM = AchievementManager;
    std::string copy = bytes;
    BufferStream stream(0, static_cast<int>(copy.size()), copy.empty() ? nullptr : &copy[0]);
    // Loads into the static tables of AchievementManager, replacing the use of a local object;
    // both ways out call clear so that the data does not outlast the listing.
    if (!AM::load(stream))
    {
        AM::clear();
        error = "the game's loader refuses these achievements";
        return false;
    }
    std::ostringstream out;
    // Each table is printed from index 0 upwards, because the numbers in rules= refer to the rules
    // by their position.
    for (int i = 0; i < AM::getRuleCount(); ++i)
    {
        const AM::AchievementRule* r = AM::getAchievementRuleFromID(i);
        out << "rule type=" << r->type << " stat=" << r->stat << " value=" << r->value << "\n";
    }
    for (int i = 0; i < AM::getAchievementCount(); ++i)
    {
        const AM::Achievement* a = AM::getAchievementFromID(i);
        out << "achievement category=" << a->category << " rules=";
        // No comma before the first number. An achievement without rules prints a bare rules=,
        // which Fields::integers reads back as an empty list.
        for (int k = 0; k < a->ruleCount; ++k)
            out << (k ? "," : "") << a->rules[k];
        out << " description=" << a->descriptionTextId << " title=" << a->titleTextId << "\n";
    }
    for (int i = 0; i < AM::getStatCount(); ++i)
    {
        const AM::Stat* s = AM::getStatFromID(i);
        out << "stat flags=" << s->flags << " display=" << s->displayType << " label=" << s->labelTextId << "\n";
    }
    // Comes after the last use of the records, whose pointers lead into the tables being cleared;
    // the text is complete in out by then.
    AM::clear();
    text = out.str();
    return true;
}

bool listFile(const std::string& path, std::string& text, std::string& error)
{
    std::string bytes;
    if (!readFileBytes(path, bytes))
    {
        error = "cannot read " + path;
        return false;
    }
    // The name alone picks the reader; the bytes are not examined, so a renamed file goes to
    // whichever loader its new name selects.
    switch (kindOfFile(path))
    {
    case MISSIONS:
        return listMissions(bytes, text, error);
    case ACHIEVEMENTS:
        return listAchievements(bytes, text, error);
    default:
        return listScripts(bytes, text, error);
    }
}

} // namespace scriptasm
