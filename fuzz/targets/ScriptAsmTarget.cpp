// The script assembler's text: any bytes assembled; what assembles is
// listed back through the game's readers, and the listing must assemble into
// the same files (a difference is a fault of the assembler or the listing).
#include "FuzzTargets.h"

#include "scriptasm/ScriptAsm.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace rookfuzz
{

int fuzzScriptAsmText(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    scriptasm::Assembly a;
    std::vector<scriptasm::LineError> errors;
    if (!scriptasm::assemble(text, a, errors))
    {
        // Every fault has a line of the text.
        for (const scriptasm::LineError& e : errors)
            if (e.line < 1 || e.message.empty())
                std::abort();
        return 0;
    }
    std::string listing, part, error;
    if (a.hasScripts)
    {
        if (!scriptasm::listScripts(a.scripts.file(), part, error))
            std::abort();
        listing += part;
    }
    if (a.hasMissions)
    {
        if (!scriptasm::listMissions(a.tables.missions(), part, error))
            std::abort();
        listing += part;
    }
    if (a.hasAchievements)
    {
        if (!scriptasm::listAchievements(a.tables.achievements(), part, error))
            std::abort();
        listing += part;
    }
    scriptasm::Assembly back;
    if (!scriptasm::assemble(listing, back, errors))
        std::abort();
    if ((a.hasScripts && back.scripts.file() != a.scripts.file()) ||
        (a.hasMissions && back.tables.missions() != a.tables.missions()) ||
        (a.hasAchievements && back.tables.achievements() != a.tables.achievements()))
        std::abort();
    return 0;
}

} // namespace rookfuzz
