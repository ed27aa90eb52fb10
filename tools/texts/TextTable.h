// The game's texts as a translator reads and edits them: one UTF-8 table,
// tools/texts/texts.tsv, a row per text id and a column per language. The
// menus' tool and the city's generator read it to write the text packs and
// the glyph lists; a new text is one new row.
//
// The file, line by line (tabs between the columns, "\r" at a line's end
// dropped):
// - empty lines and lines starting with '#' are skipped;
// - the first other line is the header, exactly
//   "id kind english french german spanish italian japanese" (tab-separated);
// - then one row per text: its id (decimal, or hexadecimal after "0x"; 0 to
//   65535, each once), its kind and its six texts in the header's order.
//   Kind "text": every language holds a text of its own (none empty).
//   Kind "name": a name (a person, the game, a word every language writes
//   alike) that needs no translation: the columns after English may be left
//   out or empty, and then read as the English one; an empty English name
//   is an empty line (the credits' gaps).
//   Kind "alike": translated like a text, every column written, where two
//   languages happen to write the word alike ("Mission", "Taxi").
// A text holds the packs' markup as it is (a backslash and a digit for the
// highlight colour, '|' for a line feed), at most kMaxTextBytes bytes of
// UTF-8 with no control character.
#pragma once

#include <string>
#include <vector>

namespace texttable
{

enum
{
    LANGUAGES = 6,
    //! What a pack's string may hold once its markup is converted.
    kMaxTextBytes = 900
};

//! The column names, which are also the packs' language names:
//! "english", "french", "german", "spanish", "italian", "japanese".
extern const char* const kLanguageNames[LANGUAGES];

struct Row
{
    int id = 0;
    bool name = false;
    bool alike = false; //!< two languages may write it alike
    std::string text[LANGUAGES];
    int line = 0; //!< where it stands in its file, from 1
};

struct Table
{
    std::string file;
    std::vector<Row> rows; //!< in the file's order
    //! The row of an id, or null.
    const Row* find(int id) const;
};

//! Reads a table from its bytes; file names it in the errors. False with
//! "file:line: reason" for the first fault (out is then incomplete).
bool parse(const std::string& content, const std::string& file, Table& out, std::string& error);
//! Reads the table at path; false with the reason (a file that cannot be
//! read, or the first fault by its line).
bool load(const std::string& path, Table& out, std::string& error);

//! The game's table, read once from tools/texts/texts.tsv of the source
//! tree. When it cannot be read, the table is empty and error (when given)
//! receives the reason.
const Table& gameTable(std::string* error = nullptr);
//! The path of the game's table.
const char* gameTablePath();

//! The distinct characters (as UTF-8, in code order) of every text of a
//! language in the table.
std::string charactersOf(const Table& table, int language);

//! The Unicode code points of a UTF-8 text; false when it is not valid
//! UTF-8 (overlong forms, surrogates, beyond U+10FFFF, cut sequences).
bool decodeUtf8(const std::string& text, std::vector<unsigned>& out);

} // namespace texttable
