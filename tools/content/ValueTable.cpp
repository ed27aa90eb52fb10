/*
 * Reads a text table whose first non-empty line must name the expected columns, then hands out its
 * cells as checked values. parse() splits the text into rows that remember their line number, and
 * a Reader fetches one row's cells by column name. A Reader keeps its first failure and returns
 * empty or zero values from then on, so a caller can read all its fields in a row and ask ok()
 * once before using them.
 */
#include "content/ValueTable.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace content
{

namespace
{

// Splits a line into its values: apart by spaces or tabs, a quoted value
// taken whole. False (with why) on a quote left open.
bool splitCells(const std::string& line, std::vector<std::string>& cells, std::string& why)
{
    cells.clear();
    std::size_t i = 0;
    while (i < line.size())
    {
        const char c = line[i];
        // Counting '\r' as a space lets lines ending in CRLF read the same as those ending in LF.
        if (c == ' ' || c == '\t' || c == '\r')
        {
            ++i;
            continue;
        }
        // Starts a comment, even straight after a word: a#b gives the one cell a. Inside quotes it
        // is an ordinary character.
        if (c == '#')
            break;
        if (c == '"')
        {
            // There is no escape for a quote inside quotes. An empty pair gives an empty cell,
            // which still counts as a value.
            const std::size_t end = line.find('"', i + 1);
            if (end == std::string::npos)
            {
                why = "a quote is not closed";
                return false;
            }
            cells.push_back(line.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        std::size_t end = i;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r' && line[end] != '#')
            ++end;
        cells.push_back(line.substr(i, end - i));
        i = end;
    }
    return true;
}

std::string shown(float n)
{
    char text[32];
    // %g keeps limits short in messages: 0.5, where std::to_string would give 0.500000.
    std::snprintf(text, sizeof(text), "%g", static_cast<double>(n));
    return text;
}

std::string joined(const std::vector<std::string>& words)
{
    std::string out;
    for (const std::string& w : words)
        out += (out.empty() ? "" : " ") + w;
    return out;
}

} // namespace

bool ValueTable::read(const std::string& path, const std::vector<std::string>& columns, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        error = path + ": cannot be read";
        return false;
    }
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return parse(text, path, columns, error);
}

bool ValueTable::parse(const std::string& text, const std::string& name, const std::vector<std::string>& columns,
                      std::string& error)
{
    m_name = name;
    m_columns.clear();
    m_rows.clear();
    bool header = false;
    int line = 0;
    std::size_t at = 0;
    while (at < text.size())
    {
        std::size_t end = text.find('\n', at);
        // The last line may lack its newline; at then passes the end of the text and the loop
        // stops.
        if (end == std::string::npos)
            end = text.size();
        ++line;
        std::vector<std::string> cells;
        std::string why;
        if (!splitCells(text.substr(at, end - at), cells, why))
        {
            error = name + ":" + std::to_string(line) + ": " + why;
            return false;
        }
        // Moves on before the continue statements below, so blank and comment lines are skipped
        // yet still counted in line.
        at = end + 1;
        if (cells.empty())
            continue;
        if (!header)
        {
            // Names, number and order must all match; reordered columns are refused.
            if (cells != columns)
            {
                error = name + ":" + std::to_string(line) + ": the columns must be \"" + joined(columns) +
                        "\", not \"" + joined(cells) + "\"";
                return false;
            }
            m_columns = cells;
            header = true;
            continue;
        }
        // Holds each stored row to one cell per column, so an index from columnOf() fits its
        // cells.
        if (cells.size() != m_columns.size())
        {
            error = name + ":" + std::to_string(line) + ": " + std::to_string(cells.size()) + " values for " +
                    std::to_string(m_columns.size()) + " columns";
            return false;
        }
        m_rows.push_back({line, cells});
    }
    if (!header)
    {
        error = name + ":" + std::to_string(line) + ": no line names the columns";
        return false;
    }
    return true;
}

std::string ValueTable::where(const Row& row) const
{
    return m_name + ":" + std::to_string(row.line) + ": ";
}

int ValueTable::columnOf(const std::string& column) const
{
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i] == column)
            return static_cast<int>(i);
    return -1;
}

// Gives null once an error is held, which is how the getters below fall through to their empty
// values without parsing anything. The pointer refers to the row's own cell.
const std::string* ValueTable::Reader::cell(const std::string& column)
{
    if (!m_error.empty())
        return nullptr;
    const int index = m_table.columnOf(column);
    if (index < 0 || static_cast<std::size_t>(index) >= m_row.cells.size())
    {
        fail(column, "no such column");
        return nullptr;
    }
    return &m_row.cells[static_cast<std::size_t>(index)];
}

void ValueTable::Reader::fail(const std::string& column, const std::string& why)
{
    // Later failures are dropped, so the message names the first one, in the form name:12: column:
    // reason.
    if (m_error.empty())
        m_error = m_table.where(m_row) + column + ": " + why;
}

std::string ValueTable::Reader::text(const std::string& column)
{
    const std::string* value = cell(column);
    return value ? *value : std::string();
}

// Both limits are inclusive. The 0 returned on failure may lie outside them, so only ok() tells it
// from a real value.
int ValueTable::Reader::integer(const std::string& column, int minimum, int maximum)
{
    const std::string* value = cell(column);
    if (!value)
        return 0;
    const char* start = value->c_str();
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it, so an old ERANGE would otherwise be
    // taken for this value's.
    errno = 0;
    const long n = std::strtol(start, &end, 10);
    // Refuses a cell with no digits, one with something after them such as 12x, and one too large
    // for a long.
    if (end == start || *end != '\0' || errno == ERANGE)
    {
        fail(column, "\"" + *value + "\" is not a whole number");
        return 0;
    }
    // Compared as a long, before the cast, so a value too wide for int is refused rather than cut
    // down.
    if (n < minimum || n > maximum)
    {
        fail(column, *value + " is not within " + std::to_string(minimum) + " to " + std::to_string(maximum));
        return 0;
    }
    return static_cast<int>(n);
}

float ValueTable::Reader::number(const std::string& column, float minimum, float maximum)
{
    const std::string* value = cell(column);
    if (!value)
        return 0;
    const char* start = value->c_str();
    char* end = nullptr;
    errno = 0;
    const float n = std::strtof(start, &end);
    // strtof also accepts inf and nan, which isfinite() turns away; nan would pass the range test
    // below, since its comparisons are false.
    if (end == start || *end != '\0' || errno == ERANGE || !std::isfinite(n))
    {
        fail(column, "\"" + *value + "\" is not a number");
        return 0;
    }
    if (n < minimum || n > maximum)
    {
        fail(column, *value + " is not within " + shown(minimum) + " to " + shown(maximum));
        return 0;
    }
    return n;
}

bool ValueTable::Reader::yes(const std::string& column)
{
    const std::string* value = cell(column);
    if (!value)
        return false;
    if (*value == "yes")
        return true;
    // Only the exact lower-case words count; anything else is an error and reads as false.
    if (*value != "no")
        fail(column, "\"" + *value + "\" is neither yes nor no");
    return false;
}

// Leaves error untouched on success, so one string can serve several Readers.
bool ValueTable::Reader::ok(std::string& error) const
{
    if (m_error.empty())
        return true;
    error = m_error;
    return false;
}

} // namespace content
