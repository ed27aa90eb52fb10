// A table of values in a text file, as a designer edits it: '#' starts a
// comment, blank lines are skipped, the first line names the columns and
// every other line is a row with one value per column, apart by spaces (a
// value with spaces in it is quoted: "Old Town"). Every complaint names the
// file and the line:
//
//     ValueTable cars;
//     if (!cars.read("tables/cars.txt", {"metatype", "name", "top_speed"}, error))
//         return false;
//     for (const ValueTable::Row& row : cars.rows())
//     {
//         ValueTable::Reader r = cars.reader(row);
//         car.metatype = r.integer("metatype", 0, 255);
//         car.name = r.text("name");
//         car.topSpeed = r.number("top_speed", 0, 1000);
//         if (!r.ok(error))
//             return false;   // "tables/cars.txt:7: top_speed: "fast" is not a number"
//     }
#pragma once

#include <string>
#include <vector>

namespace content
{

class ValueTable
{
public:
    struct Row
    {
        int line = 0;
        std::vector<std::string> cells;
    };

    //! Reads the file at path; its first line must name exactly the columns
    //! given, in that order. False with "FILE:LINE: why" in error.
    bool read(const std::string& path, const std::vector<std::string>& columns, std::string& error);
    //! The same over text already read; name stands for the file in errors.
    bool parse(const std::string& text, const std::string& name, const std::vector<std::string>& columns,
               std::string& error);

    const std::vector<Row>& rows() const { return m_rows; }
    const std::string& name() const { return m_name; }
    //! "FILE:LINE: " of a row, to begin an error with.
    std::string where(const Row& row) const;

    //! Reads one row's cells by column name; the first fault is kept and
    //! the later reads give 0 or empty.
    class Reader
    {
    public:
        Reader(const ValueTable& table, const Row& row) : m_table(table), m_row(row) {}
        std::string text(const std::string& column);
        int integer(const std::string& column, int minimum, int maximum);
        float number(const std::string& column, float minimum, float maximum);
        //! "yes" or "no".
        bool yes(const std::string& column);
        //! False with the first fault, "FILE:LINE: column: why", in error.
        bool ok(std::string& error) const;

    private:
        const std::string* cell(const std::string& column);
        void fail(const std::string& column, const std::string& why);

        const ValueTable& m_table;
        const Row& m_row;
        std::string m_error;
    };
    Reader reader(const Row& row) const { return Reader(*this, row); }

private:
    int columnOf(const std::string& column) const;

    std::string m_name;
    std::vector<std::string> m_columns;
    std::vector<Row> m_rows;
};

} // namespace content
