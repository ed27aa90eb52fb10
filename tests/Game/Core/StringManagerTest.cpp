/*
 * Drives StringManager from small packs, tables and markup strings written on the spot, and
 * compares the texts that come back. A text number carries the sheet in the bits above the low
 * twelve and the text's place in the low twelve, so 0x1005 is text 5 of sheet 1. A language has to
 * be loaded before switchPack accepts it, and getString reads from the language selected last,
 * loading a sheet when it is first asked for. The fixture gives each test a scratch folder and a
 * new Application with a file system.
 */
#include "Core/Application.h"
#include "Core/FileSystemWin32.h"
#include "Core/StringManager.h"
#include "support/DataTableWriter.h"
#include "support/ScratchFolderTest.h"
#include "support/TextPackWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::buildTextPack;
using testsupport::DataTableWriter;

namespace
{

class StringManagerTest : public testsupport::ScratchFolderTest
{
protected:
    void SetUp() override
    {
        // The base makes the folder first; Application then starts anew, so no file system set by
        // an earlier test is carried over.
        testsupport::ScratchFolderTest::SetUp();
        Application::ResetInstance();
        Application::GetInstance()->setFileSystem(new FileSystemWin32());
    }
    void TearDown() override
    {
        // The reverse of SetUp: Application goes before the folder its file system worked in.
        Application::ResetInstance();
        testsupport::ScratchFolderTest::TearDown();
    }
    StringManager Texts;
};

} // namespace

TEST(StringMarkupTest, ConvertsPackMarkup)
{
    struct Case
    {
        std::string in;
        std::string out;
    };
    // A backslash takes the next character with it: 0 opens the colour, 1 closes it, a second
    // backslash stays as one, and an unknown letter vanishes, so a\xb gives ab. Only the space
    // directly before ! ? or ; becomes &nbsp;, which is why "two  !" keeps its first space. The
    // literal with \x11 is split in two because b is a hex digit and would join the escape.
    const std::vector<Case> cases = {
        {"Yes !", "Yes&nbsp;!"},
        {"a\\1b", "a</font>b"},
        {"a\\0b", "a<font color=\"#FFFF33\">b"},
        {"a\\\\b", "a\\b"},
        {"a\\xb", "ab"},
        {"what ?", "what&nbsp;?"},
        {"so ; it", "so&nbsp;; it"},
        {"no space!", "no space!"},
        {"two  !", "two &nbsp;!"},
        {"line|break", "line\x11" "break"},
        {"ends\\", "ends"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StringManager::convertMarkup(c.in.data(), c.in.size()), c.out) << c.in;
}

TEST_F(StringManagerTest, SheetsLoadOnFirstUse)
{
    // ch6y is sheet 0 and menu is sheet 1; the extension names the language, english being 0 and
    // french 1.
    put("ch6y.english", buildTextPack({"zero"}));
    put("menu.english", buildTextPack({"m0", "m1", "m2", "m3", "m4", "Play !", ""}));
    put("ch6y.french", buildTextPack({"zéro"}));
    EXPECT_EQ(Texts.loadPack(0), 0);
    EXPECT_TRUE(Texts.isPackLoaded(0));
    // loadPack reads sheet 0 alone. The other sheets wait for the first getString that needs them.
    EXPECT_FALSE(Texts.isPackSheetLoaded(0, 1));
    EXPECT_EQ(Texts.getNumberOfLoadedPack(), 1);

    // No language selected yet.
    EXPECT_STREQ(Texts.getString(0x0000), "");
    // The French file exists, but its pack was not loaded, so the switch is refused.
    EXPECT_FALSE(Texts.switchPack(1));
    EXPECT_TRUE(Texts.switchPack(0));
    EXPECT_EQ(Texts.getCurrentLanguage(), 0);

    // 0x1005 >> 12 is 1 and 0x1005 & 0xFFF is 5. The call loads menu.english, and the markup is
    // converted on the way, so "Play !" comes back with &nbsp;.
    EXPECT_STREQ(Texts.getString(0x1005), "Play&nbsp;!");
    EXPECT_TRUE(Texts.isPackSheetLoaded(0, 1));
    // Read once: a changed file is not read again.
    put("menu.english", buildTextPack({"changed"}));
    EXPECT_STREQ(Texts.getString(0x1000), "m0");
    // A text stored empty and a number past the last text give the same answer, so a caller can't
    // tell them apart by the result.
    EXPECT_STREQ(Texts.getString(0x1006), "");
    EXPECT_STREQ(Texts.getString(0x1007), ""); // beyond the sheet
    EXPECT_STREQ(Texts.getString(0xC000), ""); // sheet 12
    EXPECT_STREQ(Texts.getString(0xF123), "");

    // A missing sheet is empty and tried again on the next call.
    EXPECT_STREQ(Texts.getString(0x3001), "");
    EXPECT_FALSE(Texts.isPackSheetLoaded(0, 3));
    // Had the failed try been remembered as loaded, this file would not be noticed.
    put("global.english", buildTextPack({"g0", "g1"}));
    EXPECT_STREQ(Texts.getString(0x3001), "g1");

    Texts.loadPack(1);
    EXPECT_TRUE(Texts.switchPack(1));
    EXPECT_STREQ(Texts.getString(0), "zéro");
    // Unloading a language other than the current one leaves the selection alone, and so does the
    // refused switch below.
    Texts.unloadPack(0);
    EXPECT_FALSE(Texts.isPackLoaded(0));
    EXPECT_FALSE(Texts.switchPack(0));
    EXPECT_EQ(Texts.getCurrentLanguage(), 1);

    // Numbers outside the tables.
    EXPECT_FALSE(Texts.loadPackSheet(6, 0));
    EXPECT_FALSE(Texts.loadPackSheet(-1, 0));
    EXPECT_FALSE(Texts.loadPackSheet(0, 12));
    EXPECT_FALSE(Texts.isPackLoaded(7));
    // The same 0 as for a pack that did load: the return value doesn't tell success. isPackLoaded
    // does.
    EXPECT_EQ(Texts.loadPack(9), 0);
}

TEST_F(StringManagerTest, CutPacksLeaveMissingTextsEmpty)
{
    const std::string big(3000, 'x'); // beyond any fixed buffer
    // The layout is a two-byte count, then a two-byte length and the bytes of each text.
    const std::string whole = buildTextPack({"first", big, "third"});
    struct Case
    {
        const char* name;
        std::string bytes;
        std::vector<std::string> expected;
    };
    // The second case keeps 2 bytes of count, 7 for "first" with its length, 2 for the next length
    // and 100 of the 3000 bytes. A text not wholly there comes back empty, not shortened. The
    // third case states four texts and holds one.
    const std::vector<Case> cases = {
        {"whole", whole, {"first", big, "third"}},
        {"cut inside the second", whole.substr(0, 2 + 7 + 2 + 100), {"first", "", ""}},
        {"count lies", buildTextPack({"a"}, 4), {"a", "", "", ""}},
        {"empty file", "", {"", "", ""}},
        {"half a count", whole.substr(0, 1), {"", "", ""}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        put("ch6y.german", c.bytes);
        // A new manager for each case, because a sheet once loaded would not be read again from
        // the changed file.
        StringManager texts;
        testing::internal::CaptureStdout();
        // Even an empty file counts as a loaded sheet, and loading sheet 0 directly is enough for
        // switchPack.
        EXPECT_TRUE(texts.loadPackSheet(2, 0));
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(texts.switchPack(2));
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(texts.getString(static_cast<int>(i)), c.expected[i]) << i;
    }
}

TEST_F(StringManagerTest, Amounts)
{
    // Each language needs a loaded sheet 0 to be selected.
    for (const char* language : StringManager::LANGUAGES)
        put(std::string("ch6y.") + language, buildTextPack({}));
    struct Case
    {
        int amount;
        bool currency;
        bool html;
        int language;
        const char* result;
    };
    // Digits are grouped in threes from the right, so 1234567 splits into 1, 234 and 567; the
    // language picks the separator and the place of the $. Languages 1 and 3 leave the four digits
    // of 5000 together, while 4 writes "5 000". With html set, the spaces become &nbsp;. The minus
    // sign stays outside the groups.
    const std::vector<Case> cases = {
        {1234567, true, false, 0, "$1,234,567"}, {1234567, true, false, 1, "1 234 567 $"},
        {1234567, true, false, 2, "1.234.567 $"}, {1234567, true, false, 3, "$1 234 567"},
        {1234567, true, false, 4, "1 234 567$"}, {5000, false, false, 0, "5,000"},
        {5000, false, false, 1, "5000"},         {5000, false, false, 3, "5000"},
        {5000, false, false, 4, "5 000"},        {0, true, true, 2, "0&nbsp;$"},
        {12000, true, true, 1, "12&nbsp;000&nbsp;$"}, {999, true, false, 5, "999 $"},
        {1000000, false, false, 5, "1.000.000"}, {-1500, false, false, 0, "-1,500"},
    };
    for (const Case& c : cases)
    {
        // Loading comes first, since switchPack refuses a language that isn't loaded. Loading one
        // again for a later case does no harm.
        Texts.loadPack(c.language);
        ASSERT_TRUE(Texts.switchPack(c.language));
        EXPECT_STREQ(Texts.formatAmount(c.amount, c.html, c.currency), c.result)
            << c.amount << " in " << StringManager::LANGUAGES[c.language];
    }
}

TEST_F(StringManagerTest, Styles)
{
    DataTableWriter t;
    // A record holds an id, a name, a value, a flag, five numbers and two flags. The first record
    // carries two extra fields, which the reader has to skip by the record's stated length.
    t.count(3);
    t.beginRecord().i32(1).str("title").i32(24).boolean(true).i32(1).i32(2).i32(3).i32(4).i32(5).boolean(false)
        .boolean(true).i32(999).str("more than the reader takes").endRecord();
    t.beginRecord().i32(2).endRecord(); // shorter: the rest reads from the next record's bytes, then skips back
    t.beginRecord().i32(3).str("body").i32(12).boolean(false).i32(0).i32(0).i32(0).i32(0).i32(7).boolean(true)
        .boolean(false).endRecord();
    put("TextStyles.gmap", t.str());
    testing::internal::CaptureStdout();
    Texts.loadStyles("./TextStyles.gmap");
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(Texts.getStyles().size(), 3u);
    const Structs::TextStyle& first = *Texts.getStyles()[0];
    EXPECT_EQ(first.id, 1);
    EXPECT_EQ(first.name, "title");
    EXPECT_EQ(first.value, 24);
    EXPECT_TRUE(first.flag);
    EXPECT_EQ(first.values[4], 5);
    EXPECT_TRUE(first.flags[1]);
    // Only the id is checked, as the other fields of this short record are filled from bytes that
    // belong to its neighbour.
    EXPECT_EQ(Texts.getStyles()[1]->id, 2);
    const Structs::TextStyle& third = *Texts.getStyles()[2];
    // A right third record shows that the reader goes to the stated end of each record, forward
    // after the long one and back after the short one.
    EXPECT_EQ(third.id, 3);
    EXPECT_EQ(third.name, "body");
    EXPECT_EQ(third.values[4], 7);
    EXPECT_TRUE(third.flags[0]);

    // Hostile tables add nothing past the lie.
    DataTableWriter lying;
    // A count of 1000 with no record behind it.
    lying.count(1000);
    put("lying.gmap", lying.str());
    DataTableWriter longRecord;
    longRecord.count(1).beginRecord().i32(5).endRecord(1 << 30);
    put("long.gmap", longRecord.str());
    // The largest length must not wrap the record's end (the sanitizers
    // watch the sum).
    DataTableWriter largest;
    // Added to a position in a signed 32-bit number, 0x7FFFFFFF would overflow as soon as the
    // position is above zero.
    largest.count(2).beginRecord().endRecord(0).beginRecord().endRecord(0x7FFFFFFF);
    put("largest.gmap", largest.str());
    // One manager takes all four tables, so the count at the end is the sum of what they added.
    // The missing file, loaded last, doesn't clear what was there.
    StringManager other;
    testing::internal::CaptureStdout();
    other.loadStyles("./lying.gmap");
    other.loadStyles("./long.gmap");
    other.loadStyles("./largest.gmap");
    other.loadStyles("./missing.gmap");
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Text style record beyond the data"), std::string::npos);
    // The empty record of the last table was taken before the lie.
    EXPECT_EQ(other.getStyles().size(), 1u);
}

TEST(StringHelpersTest, ReverseAndSearch)
{
    // strRev works in place, so it needs a writable array and not a literal.
    char text[] = "abcde";
    EXPECT_STREQ(strRev(text), "edcba");
    char one[] = "x";
    EXPECT_STREQ(strRev(one), "x");
    char empty[] = "";
    EXPECT_STREQ(strRev(empty), "");
    char hay[] = "hello, world";
    // The second argument is a set of characters: the comma at index 5 comes before the w at index
    // 7. When none of the set occurs the answer is null.
    EXPECT_EQ(strchrs(hay, ",w"), hay + 5);
    EXPECT_EQ(strchrs(hay, "xyz"), nullptr);
}
