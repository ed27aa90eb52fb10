// The generators' tables (tools/content/ValueTable.h): any bytes read as a
// table of four columns; each row's cells then read as text, whole numbers,
// numbers and yes/no, every fault naming the file and its line.
#include "FuzzTargets.h"

#include "content/ValueTable.h"

#include <cstdlib>
#include <string>

namespace rookfuzz
{

int fuzzValueTable(const std::uint8_t* data, std::size_t size)
{
    content::ValueTable table;
    std::string error;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (!table.parse(text, "t.txt", {"name", "count", "share", "open"}, error))
    {
        if (error.compare(0, 6, "t.txt:") != 0)
            std::abort();
        return 0;
    }
    int previous = 0;
    for (const content::ValueTable::Row& row : table.rows())
    {
        if (row.line <= previous || row.cells.size() != 4)
            std::abort();
        previous = row.line;
        content::ValueTable::Reader r = table.reader(row);
        r.text("name");
        const int count = r.integer("count", -1000, 1000);
        const float share = r.number("share", -1, 1);
        r.yes("open");
        r.integer("missing", 0, 1);
        std::string why;
        if (r.ok(why))
            std::abort(); // the missing column is a fault
        if (why.compare(0, table.where(row).size(), table.where(row)) != 0)
            std::abort();
        if (count < -1000 || count > 1000 || !(share >= -1 && share <= 1))
            std::abort();
    }
    return 0;
}

} // namespace rookfuzz
