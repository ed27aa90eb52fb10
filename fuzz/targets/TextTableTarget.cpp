// The table of the game's texts: any bytes read as the table; what reads
// holds its promises (ids within 16 bits and each once, six texts a row of
// valid UTF-8 within the packs' length), and a refusal names its line.
#include "FuzzTargets.h"

#include "texts/TextTable.h"

#include <cstdlib>
#include <set>
#include <string>

namespace rookfuzz
{

int fuzzTextTable(const std::uint8_t* data, std::size_t size)
{
    const std::string content(reinterpret_cast<const char*>(data), size);
    texttable::Table table;
    std::string error;
    if (!texttable::parse(content, "fuzz.tsv", table, error))
    {
        if (error.rfind("fuzz.tsv:", 0) != 0)
            std::abort();
        return 0;
    }
    std::set<int> ids;
    for (const texttable::Row& row : table.rows)
    {
        if (row.id < 0 || row.id > 0xFFFF || !ids.insert(row.id).second || row.line < 1)
            std::abort();
        for (const std::string& text : row.text)
        {
            std::vector<unsigned> codes;
            if (text.size() > texttable::kMaxTextBytes || !texttable::decodeUtf8(text, codes))
                std::abort();
            if (!row.name && text.empty())
                std::abort();
        }
        if (table.find(row.id) == nullptr)
            std::abort();
    }
    for (int l = 0; l < texttable::LANGUAGES; ++l)
    {
        std::vector<unsigned> codes;
        if (!texttable::decodeUtf8(texttable::charactersOf(table, l), codes))
            std::abort();
    }
    return 0;
}

} // namespace rookfuzz
