/*
 * Checks what CXMLWriter puts into a file, down to the single byte. Tests hand it a
 * MemoryWriteFile, make a series of calls and compare the collected data with literals; others
 * read the data back through the XML readers or run xmllint on a file on disk. The writer carries
 * an indentation depth and a text flag from call to call, so the order of calls decides where tabs
 * appear. It also takes its own reference to the file, so the writer and the file are dropped
 * separately.
 */
#include "XmlTestUtil.h"

#include "io/CXMLWriter.h"
#include "io/IDuzXMLReader.h"
#include "io/IReadFile.h"
#include "support/CapturingLogger.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <unistd.h>

using namespace duz;
using namespace duz::io;
using namespace xmltest;

namespace
{

// Gives one 32-bit unit per wide character, the shape MemoryWriteFile::units() returns, so the two
// compare directly. It stops at the first zero, and a null pointer must not be passed.
std::u32string U32(const wchar_t* text)
{
    std::u32string out;
    for (; *text; ++text)
        out.push_back(static_cast<char32_t>(*text));
    return out;
}

// Gives each test a writer in its default 32-bit form. The file has to stay declared before the
// writer, because members are initialised in declaration order and the writer is built from the
// file.
struct WriterFixture : public ::testing::Test
{
    WriterFixture() : file(new MemoryWriteFile), writer(new CXMLWriter(file)) {}
    ~WriterFixture() override
    {
        // The fixture's own reference keeps the file alive while the writer goes away; the second
        // drop then releases that reference.
        writer->drop();
        file->drop();
    }
    std::u32string written() const { return file->units(); }

    MemoryWriteFile* file;
    CXMLWriter* writer;
};

TEST_F(WriterFixture, HeaderBytesAreExact)
{
    writer->writeXMLHeader();
    Bytes expected = {0xFF, 0xFE, 0x00, 0x00};
    for (char c : std::string("<?xml version=\"1.0\"?>\n"))
    {
        // Each character becomes four bytes, lowest first: "<" is 3C 00 00 00.
        expected.push_back(static_cast<unsigned char>(c));
        expected.insert(expected.end(), {0, 0, 0});
    }
    // Four bytes of byte-order mark plus 22 characters of four bytes each: 4 + 88 = 92.
    EXPECT_EQ(file->Data.size(), 92u);
    EXPECT_EQ(file->Data, expected);
}

// Call sequences and the exact characters they write.
TEST_F(WriterFixture, IndentationTable)
{
    // The rules behind the expected strings: an opening tag gets one tab per open element and then
    // raises the depth, unless it is written empty. A closing tag lowers the depth first and is
    // then indented by the new depth, but gets no tabs if text came last.
    const struct
    {
        const char* what;
        std::function<void(IXMLWriter&)> calls;
        const wchar_t* expected;
    } cases[] = {
        {"nested empty element",
         [](IXMLWriter& w) {
             // Writing a raises the depth to 1, so b gets one tab. As b is empty the depth stays
             // 1, and closing a brings it to 0, hence no tab before the last tag.
             w.writeElement(L"a");
             w.writeLineBreak();
             w.writeElement(L"b", true);
             w.writeLineBreak();
             w.writeClosingTag(L"a");
         },
         L"<a>\n\t<b />\n</a>"},
        {"text keeps the closing tag on its line",
         [](IXMLWriter& w) {
             w.writeElement(L"a");
             w.writeLineBreak();
             w.writeElement(L"b");
             w.writeText(L"t");
             w.writeClosingTag(L"b");
         },
         L"<a>\n\t<b>t</b>"},
        {"closing tags are indented when no text came last",
         [](IXMLWriter& w) {
             w.writeElement(L"a");
             w.writeLineBreak();
             w.writeElement(L"b");
             w.writeLineBreak();
             w.writeElement(L"c");
             w.writeLineBreak();
             w.writeClosingTag(L"c");
             w.writeLineBreak();
             w.writeClosingTag(L"b");
             w.writeLineBreak();
             w.writeClosingTag(L"a");
         },
         L"<a>\n\t<b>\n\t\t<c>\n\t\t</c>\n\t</b>\n</a>"},
        {"a comment counts as text",
         [](IXMLWriter& w) {
             w.writeElement(L"a");
             w.writeElement(L"b");
             w.writeComment(L"c");
             w.writeClosingTag(L"b");
         },
         L"<a>\t<b><!--c--></b>"},
        {"a line break leaves the text flag alone",
         [](IXMLWriter& w) {
             // Closing b leaves the depth at 1, which would normally give a tab. The expected
             // "\n</b>" has none, because the text flag survived the line break.
             w.writeElement(L"a");
             w.writeElement(L"b");
             w.writeText(L"t");
             w.writeLineBreak();
             w.writeClosingTag(L"b");
         },
         L"<a>\t<b>t\n</b>"},
        {"closing without an open element goes below zero",
         [](IXMLWriter& w) {
             // The depth goes from 0 to -1 here. Then a is written at -1 and b at 0, both without
             // tabs, and c at 1 is the first to get one.
             w.writeClosingTag(L"x");
             w.writeElement(L"a");
             w.writeElement(L"b");
             w.writeElement(L"c");
         },
         L"</x><a><b>\t<c>"},
        {"empty text writes nothing but sets the flag",
         [](IXMLWriter& w) {
             w.writeElement(L"a");
             w.writeElement(L"b");
             // Without the flag the closing tag would be indented by the remaining depth of 1 and
             // come out as "\t</b>".
             w.writeText(L"");
             w.writeClosingTag(L"b");
         },
         L"<a>\t<b></b>"},
        {"attribute pairs with a null half are skipped",
         [](IXMLWriter& w) { w.writeElement(L"a", true, L"x", L"1", L"y", nullptr, nullptr, L"2", L"z", L""); },
         L"<a x=\"1\" z=\"\" />"},
        {"five attributes",
         [](IXMLWriter& w) { w.writeElement(L"a", false, L"p", L"1", L"q", L"2", L"r", L"3", L"s", L"4", L"t", L"5"); },
         L"<a p=\"1\" q=\"2\" r=\"3\" s=\"4\" t=\"5\">"},
        {"null names and texts write nothing",
         [](IXMLWriter& w) {
             w.writeElement(nullptr);
             w.writeClosingTag(nullptr);
             w.writeText(nullptr);
             w.writeComment(nullptr);
         },
         L""},
    };
    for (const auto& c : cases)
    {
        // A fresh writer per case, since depth and text flag left over from one case would shift
        // the tabs of the next.
        MemoryWriteFile* f = new MemoryWriteFile;
        CXMLWriter* w = new CXMLWriter(f);
        c.calls(*w);
        EXPECT_EQ(f->units(), U32(c.expected)) << c.what;
        w->drop();
        f->drop();
    }
}

// The 8-bit form: no byte-order mark, the same markup, and every character
// as its UTF-8 bytes (one to four), in one write per text.
TEST(XMLWriterUTF8, CharactersBecomeTheirUTF8Bytes)
{
    MemoryWriteFile* f = new MemoryWriteFile;
    CXMLWriter* w = new CXMLWriter(f, CXMLWriter::EXF_UTF8);
    w->writeXMLHeader();
    EXPECT_EQ(std::string(f->Data.begin(), f->Data.end()), "<?xml version=\"1.0\"?>\n");

    // The fifth case walks the edges of the encoded lengths: 7F is the last one-byte character, 80
    // and 7FF the first and last of two bytes, 800 the first of three. The last two cases expect
    // EF BF BD, the UTF-8 form of U+FFFD, in place of what cannot be encoded.
    const struct
    {
        const wchar_t* text;
        const char* bytes;
    } cases[] = {
        {L"a&<>\"'", "a&amp;&lt;&gt;&quot;'"},
        {L"\u00e9", "\xC3\xA9"},
        {L"\u20ac", "\xE2\x82\xAC"},
        {L"\U0001D11E", "\xF0\x9D\x84\x9E"},
        {L"\x7f\x80\x7ff\x800\xffff", "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
        // No UTF-8 form: a lone surrogate half and a value past U+10FFFF.
        {L"x\xD800y", "x\xEF\xBF\xBDy"},
        {L"\x110000", "\xEF\xBF\xBD"},
    };
    for (const auto& c : cases)
    {
        // One writer serves all cases, so both the bytes and the write count are reset before each
        // text.
        f->Data.clear();
        f->Writes = 0;
        w->writeText(c.text);
        EXPECT_EQ(f->Writes, 1);
        EXPECT_EQ(std::string(f->Data.begin(), f->Data.end()), c.bytes) << "case #" << (&c - cases);
    }

    f->Data.clear();
    // The texts above left the depth at 0, so a starts without a tab, and b, one level down, gets
    // one.
    w->writeElement(L"a", false, L"v", L"\u00e9");
    w->writeLineBreak();
    w->writeElement(L"b", true);
    w->writeClosingTag(L"a");
    EXPECT_EQ(std::string(f->Data.begin(), f->Data.end()), "<a v=\"\xC3\xA9\">\n\t<b /></a>");
    w->drop();
    f->drop();
}

TEST_F(WriterFixture, TextAndValuesAreEscapedInOneWrite)
{
    writer->writeText(L"a&b<c>d\"e'f");
    // Five replacements still make a single write, so the escaped text is put together before it
    // goes to the file. The apostrophe stays as it is; values are written in double quotes, which
    // it cannot end.
    EXPECT_EQ(file->Writes, 1);
    EXPECT_EQ(written(), U32(L"a&amp;b&lt;c&gt;d&quot;e'f"));

    file->Data.clear();
    writer->writeElement(L"a", true, L"v", L"<&\">'");
    EXPECT_EQ(written(), U32(L"<a v=\"&lt;&amp;&quot;&gt;'\" />"));

    file->Data.clear();
    // Comments are escaped like text, although the readers replace no entities in comment nodes:
    // this one would be read back as "x&lt;y".
    writer->writeComment(L"x<y");
    EXPECT_EQ(written(), U32(L"<!--x&lt;y-->"));
}

TEST_F(WriterFixture, ArrayAttributesUseTheShorterArray)
{
    core::array<core::stringw> names, values;
    names.push_back(L"a");
    names.push_back(L"b");
    names.push_back(L"c");
    values.push_back(L"1");
    values.push_back(L"&");
    // Three names meet two values, so c has no partner and is left out.
    writer->writeElement(L"e", false, names, values);
    // With no values at all, no attribute is written. The tab in front of f comes from e, which is
    // still open.
    writer->writeElement(L"f", true, names, core::array<core::stringw>());
    EXPECT_EQ(written(), U32(L"<e a=\"1\" b=\"&amp;\">\t<f />"));
}

TEST(XMLWriter, NullFileWritesNothingAndFailsNothing)
{
    CXMLWriter* w = new CXMLWriter(nullptr);
    w->writeXMLHeader();
    w->writeElement(L"a", false, L"x", L"1");
    w->writeText(L"t");
    w->writeComment(L"c");
    w->writeClosingTag(L"a");
    w->writeLineBreak();
    // True means that this was the last reference and the writer is gone.
    EXPECT_TRUE(w->drop());
}

// A file that fails one write, whichever operation makes it, leaves the
// writer failed with the document cut off right there: nothing written
// afterwards reaches the file, not even when the file would take it again.
TEST(XMLWriter, AFailedWriteIsReportedAndEndsTheDocument)
{
    // Uses every kind of writing call, so that the refused write below falls into each of them in
    // turn.
    auto document = [](IXMLWriter& w) {
        w.writeXMLHeader();
        w.writeElement(L"root", false, L"a", L"1 & 2");
        w.writeLineBreak();
        w.writeComment(L"note");
        w.writeElement(L"leaf", true);
        w.writeText(L"t");
        w.writeClosingTag(L"root");
        w.writeLineBreak();
    };

    // The undisturbed run supplies the full byte sequence and the number of writes that the loop
    // compares against and counts through.
    MemoryWriteFile* whole = new MemoryWriteFile;
    IXMLWriter* writer = new CXMLWriter(whole);
    document(*writer);
    EXPECT_FALSE(writer->hasWriteFailed());
    writer->drop();
    const int writes = whole->Writes;
    ASSERT_GT(writes, 10);

    // Refuses write number 0, then 1, and so on up to the last one, with a new file, writer and
    // log each time.
    for (int refused = 0; refused < writes; ++refused)
    {
        SCOPED_TRACE(refused);
        testsupport::CapturingLogger log;
        MemoryWriteFile* file = new MemoryWriteFile;
        file->RefusedWrite = refused;
        writer = new CXMLWriter(file);
        document(*writer);
        // The failed state lasts: the calls made after the refused write do not clear it.
        EXPECT_TRUE(writer->hasWriteFailed());
        // The bytes are exactly those before the refused write.
        EXPECT_EQ(file->Writes, refused + 1);
        // Has to come before the comparison, which would otherwise run past the end of the
        // complete data.
        ASSERT_LE(file->Data.size(), whole->Data.size());
        EXPECT_TRUE(std::equal(file->Data.begin(), file->Data.end(), whole->Data.begin()));
        // One line per failed writer, however many calls follow the failure.
        EXPECT_EQ(log.count("XML writer: could not write to file"), 1u);
        EXPECT_TRUE(log.contains("memory", ELL_ERROR));
        writer->drop();
        file->drop();
    }
    whole->drop();
}

TEST(XMLWriter, HoldsItsFileUntilDropped)
{
    MemoryWriteFile* f = new MemoryWriteFile;
    CXMLWriter* w = new CXMLWriter(f);
    // One reference belongs to the test, from new, and one to the writer, taken in its
    // constructor.
    EXPECT_EQ(f->getReferenceCount(), 2);
    w->drop();
    EXPECT_EQ(f->getReferenceCount(), 1);
    f->drop();
}

// Names that are not XML names, and comments that would not be comments,
// are refused with a log line instead of being written as broken XML.
TEST(XMLWriterRefusals, NamesTable)
{
    // Digits, "-" and "." may follow the first character but not start a name, as "a-b.c9" against
    // "1a", "-a" and ".a" shows. U+00D7, the multiplication sign, lies in a gap between the letter
    // ranges that XML allows, so it fails in either position.
    const struct
    {
        const wchar_t* name;
        bool valid;
    } names[] = {
        {L"a", true},        {L"_x", true},        {L"ns:tag", true},   {L"a-b.c9", true},
        {L"\u00e9t\u00e9", true}, {L"\u4e2d", true}, {L"", false},     {L"1a", false},
        {L"-a", false},      {L".a", false},       {L"a b", false},     {L"a>b", false},
        {L"a\"b", false},    {L"a=b", false},      {L"a/", false},      {L"a&b", false},
        {L"\u00d7", false},  {L"a\u00d7", false},
    };
    for (const auto& n : names)
        EXPECT_EQ(isValidXMLName(n.name), n.valid) << (n.valid ? "valid" : "invalid") << " name #" << (&n - names);
    EXPECT_FALSE(isValidXMLName(nullptr));
}

TEST(XMLWriterRefusals, RefusedCallsWriteNothingChangeNothingAndLog)
{
    testsupport::CapturingLogger log;
    MemoryWriteFile* f = new MemoryWriteFile;
    CXMLWriter* w = new CXMLWriter(f);

    w->writeElement(L"root");
    // The whole element is refused along with its attributes, and the depth stays at 1.
    w->writeElement(L"bad name", false, L"x", L"1");
    EXPECT_EQ(log.count("element not written"), 1u);
    // The matching closing tag is refused as well and leaves the depth alone. If only one of the
    // pair moved it, every later tag would be indented wrongly.
    w->writeClosingTag(L"bad name");
    EXPECT_EQ(log.count("closing tag not written"), 1u);
    // The depth did not move: the next element is indented once.
    w->writeElement(L"ok", true, L"1x", L"skipped", L"y", L"kept");
    // A bad attribute name costs only its own pair: 1x is dropped, while y and the element itself
    // are written.
    EXPECT_EQ(log.count("attribute not written"), 1u);
    EXPECT_TRUE(log.contains("1x", ELL_ERROR));
    // XML allows neither "--" inside a comment nor a "-" right before the closing "-->". The three
    // refused texts cover the middle, the end and a lone hyphen; a single hyphen between spaces is
    // fine.
    w->writeComment(L"a -- b");
    w->writeComment(L"ends-");
    w->writeComment(L"-");
    EXPECT_EQ(log.count("comment not written"), 3u);
    w->writeComment(L"a - b");
    w->writeClosingTag(L"root");

    EXPECT_EQ(f->units(), U32(L"<root>\t<ok y=\"kept\" /><!--a - b--></root>"));
    w->drop();
    f->drop();
}

// ---- reading back ----

IReadFile* memoryFileOf(const Bytes& bytes)
{
    // Copies the bytes because callers drop the MemoryWriteFile that holds them before they start
    // reading. The caller owns the returned file and has to drop it.
    u8* block = DUZ_NEW u8[bytes.size()];
    std::memcpy(block, bytes.data(), bytes.size());
    return createMemoryReadFile(block, static_cast<s32>(bytes.size()), "written.xml", true);
}

TEST(XMLWriterRoundTrip, WideReaderGivesBackTheSameCharacters)
{
    // The trailing "&amp;" is literal text. It is written as "&amp;amp;" and comes back right only
    // because the reader replaces entities in a single pass.
    const std::wstring value = L"a&b<c>d\"e'f \u00e9\u20ac\U0001D11E &amp;";
    const std::wstring text = L"t & <x> \"q\" 'a' \U0001F600";

    MemoryWriteFile* f = new MemoryWriteFile;
    CXMLWriter* w = new CXMLWriter(f);
    w->writeXMLHeader();
    w->writeElement(L"root", false, L"v", value.c_str());
    w->writeLineBreak();
    w->writeElement(L"item", true, L"n", L"1");
    w->writeText(text.c_str());
    w->writeClosingTag(L"root");
    w->drop();

    IReadFile* file = memoryFileOf(f->Data);
    f->drop();
    IXMLReader* r = createIXMLReader(file);
    file->drop();
    ASSERT_NE(r, nullptr);
    // Recognised by the byte-order mark, which writeXMLHeader puts in front.
    EXPECT_EQ(r->getSourceFormat(), EXTE_UTF32_LE);

    std::vector<std::string> kinds;
    std::wstring readValue, readText;
    while (r->read())
    {
        // The test for the start node matters: root's end node has the same name but no
        // attributes, and would overwrite the value with an empty string.
        if (r->getNodeType() == EXNK_ELEMENT && std::wstring(r->getNodeName()) == L"root")
            readValue = r->getAttributeValueSafe(L"v");
        if (r->getNodeType() == EXNK_TEXT)
            readText = r->getNodeData();
        // Records the node kind as a number, followed by the name. For the text node the name is
        // the text itself, and for the header it is empty since no element came before it.
        kinds.push_back(std::to_string(r->getNodeType()) + ascii(r->getNodeName()));
    }
    r->drop();
    EXPECT_EQ(readValue, value);
    EXPECT_EQ(readText, text);
    // Header, root, item and its end, the text, root's end; the single line
    // breaks are passed over.
    EXPECT_EQ(kinds, (std::vector<std::string>{"6", "1root", "1item", "2item", "3" + ascii(text.c_str()), "2root"}));
}

TEST(XMLWriterRoundTrip, EightBitReaderGetsTheLowBytes)
{
    MemoryWriteFile* f = new MemoryWriteFile;
    CXMLWriter* w = new CXMLWriter(f);
    w->writeXMLHeader();
    // Each 32-bit unit is cut to its low 8 bits by this reader: 0141 becomes 41, the letter A, and
    // 00E9 becomes E9.
    w->writeElement(L"a", true, L"v", L"x\u0141\u00e9");
    w->drop();

    IReadFile* file = memoryFileOf(f->Data);
    f->drop();
    IXMLReaderUTF8* r = createIXMLReaderUTF8(file);
    file->drop();
    ASSERT_NE(r, nullptr);
    // The first read gives the header as an unknown node, the second the element.
    ASSERT_TRUE(r->read());
    ASSERT_TRUE(r->read());
    EXPECT_EQ(r->getSourceFormat(), EXTE_UTF32_LE);
    EXPECT_EQ(std::string(r->getAttributeValue("v")), "xA\xE9");
    r->drop();
}

// ---- an independent check of the output ----

std::string run(const std::string& command, int* status)
{
    // Returns what the command prints on standard output; error messages are included only if the
    // command redirects them. The status is 0 only when the command ran and ended with exit code
    // 0.
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p)
    {
        *status = -1;
        return out;
    }
    char buffer[4096];
    size_t n;
    // Reads until the command closes its output, so that it cannot be left blocked on a full pipe.
    // Appending by count also keeps zero bytes.
    while ((n = fread(buffer, 1, sizeof(buffer), p)) > 0)
        out.append(buffer, n);
    *status = pclose(p);
    return out;
}

// What an XPath expression gives on the file; the line break that some
// versions of xmllint add is dropped.
std::string xpath(const std::string& expression, const std::string& path)
{
    int status = 0;
    // Both arguments are put between single quotes for the shell, so neither may contain one.
    std::string out = run("xmllint --xpath '" + expression + "' '" + path + "'", &status);
    if (!out.empty() && out.back() == '\n')
        out.pop_back();
    // A failure comes back as text, so the caller's comparison fails and shows it.
    return status == 0 ? out : "xmllint failed: " + out;
}

// The written file of either form is well-formed XML to xmllint (the wide
// form after iconv turned it into UTF-8) and holds the values that were
// written, also when the caller tried bad names and a bad comment on the way.
TEST(XMLWriterExternal, XmllintAcceptsTheOutput)
{
    for (const CXMLWriter::E_XML_FORM form : {CXMLWriter::EXF_UTF32, CXMLWriter::EXF_UTF8})
    {
        SCOPED_TRACE(form == CXMLWriter::EXF_UTF8 ? "UTF-8" : "UTF-32");
        testsupport::TempDir dir;
        ASSERT_FALSE(dir.path().empty());
        const std::string written = dir.file("out.xml");
        // The UTF-8 form is checked as written; the wide form needs a second file for its
        // converted copy.
        const std::string utf8 = form == CXMLWriter::EXF_UTF8 ? written : dir.file("out8.xml");

        IWriteFile* file = createWriteFile(written.c_str(), false);
        ASSERT_NE(file, nullptr);
        {
            testsupport::CapturingLogger quiet;
            IXMLWriter* w = new CXMLWriter(file, form);
            // The writer now holds the file, so dropping the writer below lets go of it before the
            // tools open it.
            file->drop();
            w->writeXMLHeader();
            w->writeComment(L" made by the engine's writer ");
            w->writeLineBreak();
            w->writeElement(L"root", false, L"title", L"Tom & \"Jerry\" <3");
            w->writeLineBreak();
            w->writeElement(L"item", true, L"v", L"\u00e9\u20ac\U0001D11E", L"bad name", L"x");
            w->writeLineBreak();
            // Refused together with its closing tag further down, so the text element ends up
            // directly under root, where the XPath below looks for it.
            w->writeElement(L"2bad");
            w->writeComment(L"not -- allowed");
            w->writeElement(L"text");
            w->writeText(L"a < b && c > d");
            w->writeClosingTag(L"text");
            w->writeClosingTag(L"2bad");
            w->writeLineBreak();
            w->writeClosingTag(L"root");
            w->writeLineBreak();
            w->drop();
            // Four refusals, one line each: the attribute "bad name", the opening tag 2bad, the
            // comment with "--" and the closing tag 2bad.
            EXPECT_EQ(quiet.lines().size(), 4u);
        }

        int status = 0;
        if (form == CXMLWriter::EXF_UTF32)
        {
            // With plain UTF-32 as the source, iconv takes the byte order from the mark at the
            // start of the file.
            run("iconv -f UTF-32 -t UTF-8 '" + written + "' > '" + utf8 + "' 2>&1", &status);
            ASSERT_EQ(status, 0) << "iconv failed";
        }
        const std::string lint = run("xmllint --noout '" + utf8 + "' 2>&1", &status);
        EXPECT_EQ(status, 0) << lint;

        EXPECT_EQ(xpath("string(/root/@title)", utf8), "Tom & \"Jerry\" <3");
        EXPECT_EQ(xpath("string(/root/item/@v)", utf8), "\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E");
        EXPECT_EQ(xpath("string(/root/text)", utf8), "a < b && c > d");
        // Only v is there; the pair with the bad name left no trace in the element.
        EXPECT_EQ(xpath("count(/root/item/@*)", utf8), "1");
    }
}

} // namespace
