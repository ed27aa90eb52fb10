/*
 * Turns a tab-separated table of translated texts into rows, refusing the whole table at its first
 * fault. Control runs from gameTable through load to parse, which cuts the bytes into lines and
 * cells, checks each cell and appends a row only once all its columns have passed. The game's
 * table is loaded on the first call and kept for the life of the program, failure included.
 * Looking up a row and collecting a language's characters then work on the finished table.
 */
#include "texts/TextTable.h"

#include "core/Encoding.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>

#ifndef ROOKMERE_TEXT_TABLE
#define ROOKMERE_TEXT_TABLE "tools/texts/texts.tsv"
#endif

namespace texttable
{

// The order matters: an index here is also the index into Row::text and, plus two, the column in
// the file.
const char* const kLanguageNames[LANGUAGES] = {"english", "french", "german", "spanish", "italian", "japanese"};

// A linear scan. The pointer refers into rows, so it is valid only while that vector is unchanged.
const Row* Table::find(int id) const
{
    for (const Row& r : rows)
        if (r.id == id)
            return &r;
    return nullptr;
}

// Appends to out without clearing it, and on false leaves there the code points decoded before the
// fault. For example, C3 A9 gives 3 from the lead byte, then (3 << 6) | 0x29 = 0xE9.
bool decodeUtf8(const std::string& text, std::vector<unsigned>& out)
{
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        unsigned code = 0;
        int more = 0;
        // The lead byte sets how many continuation bytes follow. Starting at 0xC2 shuts out C0 and
        // C1, which could only begin overlong two-byte forms, so the length check further down
        // needs no case for them.
        if (c < 0x80)
            code = c;
        else if (c >= 0xC2 && c <= 0xDF)
            code = c & 0x1F, more = 1;
        else if (c >= 0xE0 && c <= 0xEF)
            code = c & 0x0F, more = 2;
        else if (c >= 0xF0 && c <= 0xF4)
            code = c & 0x07, more = 3;
        else
            return false;
        // Keeps the loop below inside the string: with two bytes left and more = 2, 0 + 2 >= 2
        // rejects the cut sequence.
        if (i + static_cast<std::size_t>(more) >= n && more > 0)
            return false;
        for (int k = 1; k <= more; ++k)
        {
            const unsigned char d = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((d & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (d & 0x3F);
        }
        // The shortest form only, no surrogates, nothing past U+10FFFF.
        if ((more == 2 && code < 0x800) || (more == 3 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code <= 0xDFFF))
            return false;
        out.push_back(code);
        i += static_cast<std::size_t>(more) + 1;
    }
    return true;
}

namespace
{

// Always returns at least one cell, so cells[0] exists for any line. Neighbouring tabs and a tab
// at the end give empty cells, which keeps the columns in place.
std::vector<std::string> split(const std::string& line)
{
    std::vector<std::string> cells;
    std::size_t start = 0;
    for (;;)
    {
        const std::size_t tab = line.find('\t', start);
        cells.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return cells;
        start = tab + 1;
    }
}

bool parseId(const std::string& cell, int& id)
{
    // Eight characters at most keep value far within a long (99999999 at the largest), so the
    // range test can wait until after the loop.
    if (cell.empty() || cell.size() > 8)
        return false;
    long value = 0;
    std::size_t i = 0;
    int base = 10;
    // A bare "0x" stays decimal and then fails on its 'x'. "0x1F" gives 1 * 16 + 15 = 31.
    if (cell.size() > 2 && cell[0] == '0' && (cell[1] == 'x' || cell[1] == 'X'))
    {
        base = 16;
        i = 2;
    }
    for (; i < cell.size(); ++i)
    {
        const char c = cell[i];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return false;
        value = value * base + digit;
    }
    if (value > 0xFFFF)
        return false;
    id = static_cast<int>(value);
    return true;
}

// Why a text cannot stand in a pack, or empty.
std::string textFault(const std::string& text)
{
    if (text.size() > kMaxTextBytes)
        return "longer than " + std::to_string(int(kMaxTextBytes)) + " bytes";
    std::vector<unsigned> codes;
    if (!decodeUtf8(text, codes))
        return "not UTF-8";
    for (unsigned c : codes)
        if (c < 0x20 || c == 0x7F)
            return "a control character";
    return std::string();
}

} // namespace

bool parse(const std::string& content, const std::string& file, Table& out, std::string& error)
{
    out.file = file;
    out.rows.clear();
    // Holds the parsed values, so 16 and 0x10 count as the same id.
    std::set<int> seen;
    bool header = false;
    int number = 0;
    std::size_t start = 0;
    const auto fail = [&](const std::string& why) {
        error = file + ":" + std::to_string(number) + ": " + why;
        return false;
    };
    while (start < content.size())
    {
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        std::string line = content.substr(start, end - start);
        start = end + 1;
        ++number;
        // Done before the test for an empty line, so that a blank line ending in "\r\n" is skipped
        // too.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> cells = split(line);
        if (!header)
        {
            static const char* const expected[] = {"id", "kind"};
            // The count is tested first, which makes the indexing here and in the loop valid.
            bool ok = cells.size() == 2 + LANGUAGES && cells[0] == expected[0] && cells[1] == expected[1];
            for (int l = 0; ok && l < LANGUAGES; ++l)
                ok = cells[static_cast<std::size_t>(2 + l)] == kLanguageNames[l];
            if (!ok)
                return fail("the header is not \"id kind english french german spanish italian japanese\"");
            header = true;
            continue;
        }
        Row row;
        row.line = number;
        if (!parseId(cells[0], row.id))
            return fail("\"" + cells[0] + "\" is no text id (0 to 65535, decimal or 0x hexadecimal)");
        if (!seen.insert(row.id).second)
            return fail("text id " + cells[0] + " is given twice");
        if (cells.size() < 2 || (cells[1] != "text" && cells[1] != "name" && cells[1] != "alike"))
            return fail("the kind is not \"text\", \"name\" or \"alike\"");
        row.name = cells[1] == "name";
        row.alike = cells[1] == "alike";
        if (cells.size() > 2 + LANGUAGES)
            return fail("more than " + std::to_string(2 + LANGUAGES) + " columns");
        // The number of cells less two is the index of the first missing language: four cells end
        // at french, so index 2 names german.
        if (!row.name && cells.size() < 2 + LANGUAGES)
            return fail("a text without its " + std::string(kLanguageNames[cells.size() < 3 ? 0 : cells.size() - 2]) +
                        " column");
        if (row.name && cells.size() < 3)
            return fail("a name without its english column");
        for (int l = 0; l < LANGUAGES; ++l)
        {
            const std::size_t c = static_cast<std::size_t>(2 + l);
            std::string text = c < cells.size() ? cells[c] : std::string();
            // English is stored first, so later empty columns can copy it. At l = 0 the source is
            // itself still empty, which lets an empty English name through.
            if (row.name && text.empty())
                text = row.text[0];
            if (!row.name && text.empty())
                return fail("the " + std::string(kLanguageNames[l]) + " text is empty");
            const std::string fault = textFault(text);
            if (!fault.empty())
                return fail("the " + std::string(kLanguageNames[l]) + " text: " + fault);
            row.text[l] = text;
        }
        out.rows.push_back(row);
    }
    if (!header)
    {
        ++number;
        return fail("no header line");
    }
    return true;
}

bool load(const std::string& path, Table& out, std::string& error)
{
    // Binary mode hands parse the bytes as they stand in the file; parse drops the "\r" itself.
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        error = path + ": cannot be read";
        return false;
    }
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return parse(content, path, out, error);
}

const char* gameTablePath() { return ROOKMERE_TEXT_TABLE; }

const Table& gameTable(std::string* error)
{
    // Declared before table because the initialiser below writes to it. Being static, it gives
    // later callers the reason too, though the load is not tried again.
    static std::string reason;
    static const Table table = [] {
        Table t;
        if (!load(gameTablePath(), t, reason))
        {
            std::fprintf(stderr, "%s\n", reason.c_str());
            // A failed parse leaves the rows before the fault, and callers are to see all of the
            // table or none of it.
            t.rows.clear();
        }
        return t;
    }();
    if (error)
        *error = reason;
    return table;
}

// The set both removes duplicates and sorts by code point. The language must be from 0 to
// LANGUAGES - 1, as it is not checked here.
std::string charactersOf(const Table& table, int language)
{
    std::set<unsigned> codes;
    for (const Row& r : table.rows)
    {
        // New for each row, since decodeUtf8 appends; a text that fails to decode adds none of its
        // characters.
        std::vector<unsigned> row;
        if (decodeUtf8(r.text[language], row))
            codes.insert(row.begin(), row.end());
    }
    std::string out;
    for (unsigned c : codes)
        out += duz::core::encodeUTF8Char(c).c_str();
    return out;
}

} // namespace texttable
