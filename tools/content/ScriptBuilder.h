// Writes mission-script files ("./allscripts.gmap") for tools, tests
// and fuzz seeds: big-endian, an int32 script count, then per script an int32
// command count and its commands, each an int32 byte length, the opcode and
// its arguments (int32 values and length-prefixed names).
//
//     ScriptBuilder b;
//     b.script().command("AutoStart").command("SayLine", {2000, 1, 12001});
//     b.script().command("SetMe", {"Taxi"}).command(40, {1, 2, 3});  // no layout
//     put("./allscripts.gmap", b.file());
//
// Commands go by name, checked against the builder's own table of argument
// layouts (which shares nothing with the game's loader), or by number with
// whatever arguments are given: opcodes without layout, unknown opcodes and
// wrong shapes included. The lie setters make the faults a reader must
// survive: lying lengths and counts, trailing bytes, cut files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace content
{

class ScriptBuilder
{
public:
    //! One argument: an int32 or a name.
    struct Arg
    {
        Arg(std::int32_t v) : value(v) {}
        Arg(const char* s) : isName(true), name(s ? s : "") {}
        Arg(const std::string& s) : isName(true), name(s) {}

        bool isName = false;
        std::int32_t value = 0;
        std::string name;
        //! A stored name length in place of the true one.
        bool lengthLied = false;
        std::int32_t lengthLie = 0;
    };
    //! A name whose stored length lies about the bytes that follow.
    static Arg lyingName(std::int32_t storedLength, const std::string& bytes);

    // ---- the builder's own opcode table ----
    //! The opcode of a command name; -1 for none.
    static int opcode(const std::string& name);
    //! The name of an opcode; null for one without layout or outside 0-117.
    static const char* name(int opcode);
    //! The layout ("I" int32, "N" name, "" none); null as for name.
    static const char* layout(int opcode);

    //! Opens the next script; commands go to it.
    ScriptBuilder& script();
    //! A command by name, its arguments checked against the layout; a
    //! mismatch or an unknown name adds nothing and notes the error.
    ScriptBuilder& command(const std::string& name, const std::vector<Arg>& args = {});
    //! The same, answering with the error (for assemblers).
    bool tryCommand(const std::string& name, const std::vector<Arg>& args, std::string* error);
    //! A command by number, the arguments written as given.
    ScriptBuilder& command(std::int32_t opcode, const std::vector<Arg>& args = {});
    //! An entry of the opcode and any payload bytes.
    ScriptBuilder& entry(std::int32_t opcode, const std::string& payload);
    //! An entry of only the given bytes (not even an opcode).
    ScriptBuilder& rawEntry(const std::string& bytes);

    //! Bytes after the last command's arguments, inside its length.
    ScriptBuilder& trailing(const std::string& bytes);
    //! The last command's stored length in place of the true one.
    ScriptBuilder& lengthLie(std::int32_t stored);
    //! The open script's stored command count in place of the true one.
    ScriptBuilder& commandCountLie(std::int32_t stored);
    //! The file's stored script count in place of the true one.
    ScriptBuilder& scriptCountLie(std::int32_t stored);
    //! Bytes after the last script.
    ScriptBuilder& fileTrailing(const std::string& bytes);

    bool ok() const { return m_error.empty(); }
    //! The first error noted ("" for none).
    const std::string& error() const { return m_error; }
    int scriptCount() const { return static_cast<int>(m_scripts.size()); }

    //! The whole file.
    std::string file() const;
    //! The file cut after n bytes.
    std::string cut(std::size_t n) const { return file().substr(0, n); }

private:
    struct Entry
    {
        std::string bytes;
        std::string trailing;
        bool lengthLied = false;
        std::int32_t lengthLie = 0;
    };
    struct ScriptEntries
    {
        std::vector<Entry> entries;
        bool countLied = false;
        std::int32_t countLie = 0;
    };
    ScriptEntries& current();
    Entry* last();

    std::vector<ScriptEntries> m_scripts;
    bool m_scriptCountLied = false;
    std::int32_t m_scriptCountLie = 0;
    std::string m_fileTrailing;
    std::string m_error;
};

} // namespace content
