// The table of the game's texts: its reader's faults, each named by file
// and line; the game's own table complete in six languages, each text its
// language's own; and every character of every text in its language's
// glyph lists and in the font that language is drawn with.
#include "menumovie/MenuMovie.h"
#include "texts/TextTable.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <string>
#include <vector>

namespace
{

// Tests the text table at two levels. The TextTable tests hand small contents built on this header
// to the parser and check the rows or the error it gives, while the GameTexts tests load the real
// table and check its wording, then its characters against the menus' glyph lists and two FreeType
// fonts. Throughout, a row's texts are indexed in the order of the header's language columns, from
// 0 for English to 5 for Japanese.
const std::string kHeader = "id\tkind\tenglish\tfrench\tgerman\tspanish\titalian\tjapanese\n";

TEST(TextTable, ReadsRowsCommentsNamesAndHexadecimalIds)
{
    // Line ends of both kinds, \r\n and \n, are mixed here and must both be accepted.
    const std::string content = "# the header comes after comments\r\n\n" + kHeader +
                                "4130\ttext\tContinue\tContinuer\tWeiter\tContinuar\tContinua\t\xe7\xb6\x9a\xe3\x81\x91\xe3\x82\x8b\r\n"
                                "0xB000\tname\tRookmere %v\n"
                                "0xB001\tname\t\n"
                                "4400\tname\tRocket\t\t\t\t\t\xe3\x83\xad\xe3\x82\xb1\xe3\x83\x83\xe3\x83\x88\n"
                                "4177\talike\tMission\tMission\tMission\tMisi\xc3\xb3n\tMissione\tM\n";
    texttable::Table table;
    std::string error;
    ASSERT_TRUE(texttable::parse(content, "t.tsv", table, error)) << error;
    // The comment, the blank line and the header make no rows, which leaves the five lines with
    // ids.
    ASSERT_EQ(5u, table.rows.size());
    EXPECT_EQ(4130, table.rows[0].id);
    EXPECT_EQ(4, table.rows[0].line) << "counted from 1, comments and blank lines too";
    EXPECT_EQ("Weiter", table.rows[0].text[2]);
    EXPECT_EQ(0xB000, table.rows[1].id);
    EXPECT_TRUE(table.rows[1].name);
    EXPECT_EQ("Rookmere %v", table.rows[1].text[5]) << "a name's empty columns read as English";
    // The tab after name makes an English column that is there but empty, which a name may have.
    // Without that tab the column is missing, which is a fault tested below.
    EXPECT_EQ("", table.rows[2].text[3]) << "an empty name is an empty line";
    // Only the Japanese column is filled besides the English one, so Italian falls back to English
    // while Japanese keeps its own text.
    EXPECT_EQ("Rocket", table.rows[3].text[4]);
    EXPECT_EQ("\xe3\x83\xad\xe3\x82\xb1\xe3\x83\x83\xe3\x83\x88", table.rows[3].text[5]);
    EXPECT_TRUE(table.rows[4].alike);
    // An id the table lacks gives null, so callers must check before they use the row.
    EXPECT_EQ(nullptr, table.find(1));
    ASSERT_NE(nullptr, table.find(4177));
    EXPECT_EQ("Missione", table.find(4177)->text[4]);
}

TEST(TextTable, EveryFaultNamesItsFileAndLine)
{
    // Six different texts to complete a row, so that the id or the kind in front of them is the
    // only fault.
    const std::string row = "\tA\tB\tC\tD\tE\tF\n";
    // One byte more than the limit, the shortest text that must be refused.
    const std::string longText(texttable::kMaxTextBytes + 1, 'x');
    const struct
    {
        const char* what;
        std::string content;
        std::string error;
    } cases[] = {
        {"empty", "", "t.tsv:1: no header line"},
        {"only comments", "# a\n# b\n", "t.tsv:3: no header line"},
        {"a header without Japanese", "id\tkind\tenglish\tfrench\tgerman\tspanish\titalian\n",
         "t.tsv:1: the header is not"},
        {"columns in another order", "id\tkind\tfrench\tenglish\tgerman\tspanish\titalian\tjapanese\n",
         "t.tsv:1: the header is not"},
        {"a word for an id", kHeader + "abc\ttext" + row, "t.tsv:2: \"abc\" is no text id"},
        {"a negative id", kHeader + "-4\ttext" + row, "t.tsv:2: \"-4\" is no text id"},
        {"an id past 16 bits", kHeader + "65536\ttext" + row, "t.tsv:2: \"65536\" is no text id"},
        {"a hexadecimal id past 16 bits", kHeader + "0x10000\ttext" + row, "t.tsv:2: \"0x10000\" is no text id"},
        {"an id twice", kHeader + "7\ttext" + row + "# gap\n0x7\ttext" + row, "t.tsv:4: text id 0x7 is given twice"},
        {"no kind", kHeader + "7\n", "t.tsv:2: the kind is not"},
        {"an unknown kind", kHeader + "7\tword" + row, "t.tsv:2: the kind is not"},
        {"a text without Japanese", kHeader + "7\ttext\tA\tB\tC\tD\tE\n", "t.tsv:2: a text without its japanese column"},
        {"a text with English only", kHeader + "7\ttext\tA\n", "t.tsv:2: a text without its french column"},
        {"a column too many", kHeader + "7\ttext\tA\tB\tC\tD\tE\tF\tG\n", "t.tsv:2: more than 8 columns"},
        {"an empty translation", kHeader + "7\ttext\tA\tB\t\tD\tE\tF\n", "t.tsv:2: the german text is empty"},
        {"an empty alike", kHeader + "7\talike\tA\tB\tC\tD\t\tF\n", "t.tsv:2: the italian text is empty"},
        {"a name without English", kHeader + "7\tname\n", "t.tsv:2: a name without its english column"},
        {"cut UTF-8", kHeader + "7\ttext\tA\tB\tC\tD\tE\t\xe3\x83\n", "t.tsv:2: the japanese text: not UTF-8"},
        {"an overlong form", kHeader + "7\ttext\tA\t\xc0\xaf\tC\tD\tE\tF\n", "t.tsv:2: the french text: not UTF-8"},
        {"a surrogate", kHeader + "7\ttext\tA\tB\t\xed\xa0\x80\tD\tE\tF\n", "t.tsv:2: the german text: not UTF-8"},
        {"a control character", kHeader + "7\ttext\tA\tB\tC\tD\tE\tF\x01\n",
         "t.tsv:2: the japanese text: a control character"},
        {"a text too long for a pack", kHeader + "7\ttext\t" + longText + "\tB\tC\tD\tE\tF\n",
         "t.tsv:2: the english text: longer than"},
    };
    for (const auto& c : cases)
    {
        texttable::Table table;
        std::string error;
        EXPECT_FALSE(texttable::parse(c.content, "t.tsv", table, error)) << c.what;
        // rfind with position 0 can match only at the very start, so 0 means that the message
        // begins with the expected text.
        EXPECT_EQ(0u, error.rfind(c.error, 0)) << c.what << ": " << error;
    }
    texttable::Table table;
    std::string error;
    // A file that cannot be opened has no line to name, so the message has the path alone.
    EXPECT_FALSE(texttable::load("/nonexistent/texts.tsv", table, error));
    EXPECT_EQ("/nonexistent/texts.tsv: cannot be read", error);
}

// Every text of the game is written in all six languages, and a text is no
// other language's (a name or a word two languages share is marked so).
TEST(GameTexts, EveryTextIsWrittenInEachLanguageAsItsOwn)
{
    std::string error;
    const texttable::Table& table = texttable::gameTable(&error);
    // Stops here if the table did not load, since the loops below would then have little or
    // nothing to check and could pass.
    ASSERT_EQ("", error);
    ASSERT_GT(table.rows.size(), 400u);
    int translated = 0;
    for (const texttable::Row& row : table.rows)
    {
        const std::string where = table.file + ":" + std::to_string(row.line) + " (" + std::to_string(row.id) + ")";
        // Takes the top four bits of a 16-bit id, which must be 0 to 11: 4130 is 0x1022 and gives
        // 1, 0xB000 gives 11 and passes, and 0xC000 would give 12 and fail.
        EXPECT_LT((row.id >> 12) & 0xF, 12) << where << ": in no pack's sheet";
        // Names are exempt from all that follows: they may be empty, and their empty columns
        // repeat the English.
        if (row.name)
            continue;
        ++translated;
        for (int a = 0; a < texttable::LANGUAGES; ++a)
        {
            EXPECT_FALSE(row.text[a].empty()) << where << " " << texttable::kLanguageNames[a];
            // The generators' stand-ins of old never come back.
            EXPECT_EQ(std::string::npos, row.text[a].find(std::string(texttable::kLanguageNames[a]) + ": "))
                << where;
            // Rows marked alike skip only the comparison of pairs; the checks above and the one of
            // English against Japanese still apply to them.
            if (row.alike)
                continue;
            // Starting at a + 1 compares each pair of languages once, 15 pairs for six languages.
            for (int b = a + 1; b < texttable::LANGUAGES; ++b)
                EXPECT_NE(row.text[a], row.text[b]) << where << ": " << texttable::kLanguageNames[a] << " and "
                                                    << texttable::kLanguageNames[b] << " read alike";
        }
        // Even a shared word is translated somewhere: Japanese writes its
        // own.
        EXPECT_NE(row.text[0], row.text[5]) << where;
    }
    // Guards against a table that consists mostly of names, for which the loop above would check
    // almost nothing.
    EXPECT_GT(translated, 200);
    // The menus' tool and the city's packs read the same table.
    EXPECT_EQ(table.find(4130)->text[2], menumovie::textOf(4130, 2));
}

// The glyph lists the menus preload and the fonts they draw with hold every
// character every text of their language uses.
TEST(GameTexts, EveryCharacterIsInItsLanguagesGlyphListsAndFont)
{
    // Each pair is the first and the last argument of glyphList, with the language between them.
    static const char* const styles[][2] = {
        {"menu", "button"},         {"menu", "labelmedium"},  {"menu", "labelsmall"},    {"menu", "labeltiny"},
        {"menu", "title"},          {"global", "carname"},    {"global", "dialog"},      {"global", "labelbig"},
        {"global", "labelmedium"},  {"global", "labelsmall"}, {"global", "labeltiny"},  {"global", "tutorialcontent"},
        {"global", "tutorialtitle"}};
    FT_Library library = nullptr;
    // FreeType's functions return 0 for success, so a font file that is missing or unreadable ends
    // the test here with its path.
    ASSERT_EQ(0, FT_Init_FreeType(&library));
    FT_Face latin = nullptr, asian = nullptr;
    ASSERT_EQ(0, FT_New_Face(library, menumovie::defaultFontFile(), 0, &latin)) << menumovie::defaultFontFile();
    ASSERT_EQ(0, FT_New_Face(library, menumovie::defaultAsianFontFile(), 0, &asian))
        << menumovie::defaultAsianFontFile() << " (scripts/install-deps.sh installs it)";
    const texttable::Table& table = texttable::gameTable();
    for (int l = 0; l < texttable::LANGUAGES; ++l)
    {
        const char* language = texttable::kLanguageNames[l];
        // Japanese, at index 5, is the one language drawn with the Asian font; the other five
        // share the Latin one.
        FT_Face face = l == 5 ? asian : latin;
        // Filled in the order of styles, so lists[s] belongs to styles[s] and the message below
        // can name the style that lacks a character.
        std::vector<std::vector<unsigned>> lists;
        for (const auto& style : styles)
        {
            const std::string list = menumovie::glyphList(style[0], language, style[1]);
            // The Latin languages' lists are preloaded, and a list the game
            // preloads stays within its 1,024 bytes; with the Asian font
            // nothing is preloaded.
            if (l != 5)
            {
                // The size is in bytes, not characters: an accented letter takes two or more in
                // UTF-8 and uses up the limit faster.
                EXPECT_LE(list.size(), 1024u) << language << " " << style[1];
            }
            lists.emplace_back();
            ASSERT_TRUE(texttable::decodeUtf8(list, lists.back()));
        }
        std::vector<unsigned> codes;
        // Decoded into code points, because both the font and the decoded lists are searched by
        // whole characters and not by bytes.
        ASSERT_TRUE(texttable::decodeUtf8(texttable::charactersOf(table, l), codes));
        // A lower bound, so that a nearly empty set of characters cannot pass the loop below
        // unnoticed.
        EXPECT_GT(codes.size(), l == 5 ? 300u : 60u) << language;
        for (unsigned c : codes)
        {
            // FreeType answers 0 when the font has no glyph for the code.
            EXPECT_NE(0u, FT_Get_Char_Index(face, c)) << language << ": U+" << std::hex << c << " has no glyph";
            // Each character must be in every style's list, not just in that of the style its text
            // is drawn with, so a new character in one text may have to be added to all 13 lists
            // of its language.
            for (std::size_t s = 0; s < lists.size(); ++s)
                EXPECT_NE(lists[s].end(), std::find(lists[s].begin(), lists[s].end(), c))
                    << language << " " << styles[s][1] << ": U+" << std::hex << c << " not in the glyph list";
        }
        // Amounts, times and the lists' page counters ("1/10"), which are
        // no texts of the table.
        for (char c : std::string("0123456789$:.,%/"))
            EXPECT_NE(0u, FT_Get_Char_Index(face, static_cast<unsigned char>(c))) << language << " " << c;
    }
    // The faces belong to the library and must be released before it, since closing the library
    // destroys any face still open.
    FT_Done_Face(latin);
    FT_Done_Face(asian);
    FT_Done_FreeType(library);
}

} // namespace
