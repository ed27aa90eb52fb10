// The container's XML block: the exact text written, values restored by
// reading it back, the kinds that are skipped, string arrays, and readers
// that stand in the wrong place or carry lying counts.
#include "AttributeTestUtil.h"

#include "io/CAttributes.h"
#include "io/CXMLWriter.h"
#include "support/CapturingLogger.h"
#include "support/FakeVideoDriver.h"

#include <gtest/gtest.h>

using namespace duz;
using namespace attrtest;

namespace
{

// Writes a container's block, with or without the XML header.
std::vector<unsigned char> writeBlock(io::IAttributes* attributes, bool header = true,
                                      const wchar_t* elementName = nullptr)
{
    MemoryWriteFile* file = DUZ_NEW MemoryWriteFile();
    io::CXMLWriter* writer = DUZ_NEW io::CXMLWriter(file);
    EXPECT_TRUE(attributes->write(writer, header, elementName));
    writer->drop();
    // The bytes are copied out before the file is dropped, because the file and its data may be
    // gone afterwards. The writer goes first since it holds a reference to the file.
    std::vector<unsigned char> bytes = file->Data;
    file->drop();
    return bytes;
}

// Returns the block as wide text without a header, so a test can compare it with a literal. Use
// writeBlock when the raw bytes matter, for reading back or counting.
std::wstring blockText(io::IAttributes* attributes)
{
    MemoryWriteFile* file = DUZ_NEW MemoryWriteFile();
    io::CXMLWriter* writer = DUZ_NEW io::CXMLWriter(file);
    attributes->write(writer, false, nullptr);
    writer->drop();
    const std::wstring text = file->text();
    file->drop();
    return text;
}

// Reads a block from the reader's current position.
bool readInto(io::IAttributes* attributes, io::IXMLReader* reader, bool currentOnly = false,
              const wchar_t* elementName = nullptr)
{
    // The reader's reference is used up whether the read succeeds or not. A caller can pass a
    // fresh reader straight in, but must not touch or drop it afterwards.
    const bool ok = attributes->read(reader, currentOnly, elementName);
    reader->drop();
    return ok;
}

} // namespace

TEST(AttributeXml, WritesTheBlockOneChildPerLine)
{
    io::CAttributes* a = DUZ_NEW io::CAttributes();
    // The expected text depends on this order, because the children are written in the order they
    // were added.
    a->addInt("Id", -1);
    a->addBool("Visible", true);
    EXPECT_EQ(blockText(a), L"<attributes>\n"
                            L"\t<int name=\"Id\" value=\"-1\" />\n"
                            L"\t<bool name=\"Visible\" value=\"true\" />\n"
                            L"</attributes>\n");
    a->drop();
}

TEST(AttributeXml, ABlockTheFileDidNotTakeWholeIsAFailedWrite)
{
    io::CAttributes* a = DUZ_NEW io::CAttributes();
    a->addInt("Id", -1);
    core::array<core::stringw> strings;
    strings.push_back(L"one");
    strings.push_back(L"two");
    a->addArray("Names", strings);
    a->addString("Title", "a & b");
    // This copy, written to a file without a limit, is the measure for every shortened run below.
    const std::vector<unsigned char> whole = writeBlock(a);
    // The sizes below rely on this. It keeps the fixed ones, up to 100, under half of the block,
    // and it keeps the subtractions and the iterator arithmetic inside the data.
    ASSERT_GT(whole.size(), 200u);

    // Cut off in the header, in the start tag, inside a character, among
    // the children, in the closing tag and one byte short of the end.
    const size_t capacities[] = {0, 3, 4, 10, 100, whole.size() / 2 + 1, whole.size() - 8, whole.size() - 1};
    // Every size gets a new file, writer and logger, so no failure carries over. A character takes
    // four bytes, so a limit of 10 holds two whole units and half of the next, which puts the cut
    // inside a character.
    for (size_t capacity : capacities)
    {
        SCOPED_TRACE(capacity);
        // The logger must exist before the write to catch its message. Being local to the round,
        // it cannot pass on a message from an earlier size.
        testsupport::CapturingLogger log;
        MemoryWriteFile* file = DUZ_NEW MemoryWriteFile(capacity);
        io::CXMLWriter* writer = DUZ_NEW io::CXMLWriter(file);
        EXPECT_FALSE(a->write(writer, true, nullptr));
        // The file keeps exactly the bytes that fitted. A failed write is reported but not undone,
        // so the caller is left with a partial file.
        EXPECT_EQ(file->Data, std::vector<unsigned char>(whole.begin(), whole.begin() + capacity));
        EXPECT_TRUE(log.contains("could not write", ELL_ERROR));
        writer->drop();
        file->drop();
    }

    // Exactly enough room is a success.
    MemoryWriteFile* file = DUZ_NEW MemoryWriteFile(whole.size());
    io::CXMLWriter* writer = DUZ_NEW io::CXMLWriter(file);
    EXPECT_TRUE(a->write(writer, true, nullptr));
    EXPECT_EQ(file->Data, whole);
    writer->drop();
    file->drop();
    a->drop();
}

TEST(AttributeXml, WritesEveryKindsValueText)
{
    io::CAttributes* a = DUZ_NEW io::CAttributes();
    // Just the address is used, to have a pointer that is not null; the block still shows an empty
    // value for it.
    int cookie = 0;
    unsigned char bytes[] = {0x0A, 0xFF};
    core::array<core::stringw> strings;
    strings.push_back(core::stringw(L"x"));
    strings.push_back(core::stringw(L"<y>"));
    a->addFloat("f", 1.5f);
    a->addColor("c", video::SColor(255, 255, 0, 0));
    a->addRect("r", core::recti(1, -2, 3, 4));
    a->addBinary("bin", bytes, 2);
    a->addUserPointer("up", &cookie);
    a->addArray("arr", strings);
    a->addString("s", "a\"b&c");
    a->addString("caf\xE9", "");
    // Floats get six decimals, and a colour is eight digits in the order alpha, red, green, blue,
    // so 255, 255, 0, 0 becomes ffff0000. A string array has a count and numbered values instead
    // of a single value. The byte 0xE9 is -23 as a signed char and widens to 0xFFFFFFE9, so the
    // last name holds only where char is signed and wchar_t has 32 bits.
    EXPECT_EQ(blockText(a), L"<attributes>\n"
                            L"\t<float name=\"f\" value=\"1.500000\" />\n"
                            L"\t<color name=\"c\" value=\"ffff0000\" />\n"
                            L"\t<rect name=\"r\" value=\"1, -2, 3, 4\" />\n"
                            L"\t<binary name=\"bin\" value=\"0aff\" />\n"
                            L"\t<userPointer name=\"up\" value=\"\" />\n"
                            L"\t<stringwarray name=\"arr\" count=\"2\" value0=\"x\" value1=\"&lt;y&gt;\" />\n"
                            L"\t<string name=\"s\" value=\"a&quot;b&amp;c\" />\n"
                            L"\t<string name=\"caf\xFFFFFFE9\" value=\"\" />\n"
                            L"</attributes>\n");
    a->drop();
}

TEST(AttributeXml, HeaderAndElementNameAreTheCallers)
{
    io::CAttributes* a = DUZ_NEW io::CAttributes();
    a->addInt("n", 3);
    MemoryWriteFile* file = DUZ_NEW MemoryWriteFile();
    io::CXMLWriter* writer = DUZ_NEW io::CXMLWriter(file);
    EXPECT_TRUE(a->write(writer, true, L"node"));
    EXPECT_EQ(file->text(), L"<?xml version=\"1.0\"?>\n<node>\n\t<int name=\"n\" value=\"3\" />\n</node>\n");
    // The raw data begins with the byte-order mark, which text() leaves out of the string compared
    // above. The mark comes with the header: blocks written without one start directly with the
    // element.
    EXPECT_EQ(file->Data[0], 0xFF);
    writer->drop();
    file->drop();

    // A null writer is refused through the return value, so callers may pass on the result of a
    // failed creation.
    EXPECT_FALSE(a->write(nullptr));
    a->drop();
}

TEST(AttributeXml, WriteThenReadRestoresValues)
{
    // Both containers share this driver, so the texture loaded while reading can be compared by
    // pointer with the one that was written.
    testsupport::FakeVideoDriver* driver = DUZ_NEW testsupport::FakeVideoDriver();
    driver->addLoadableName("wall.tex");
    io::CAttributes* out = DUZ_NEW io::CAttributes(driver);
    core::array<core::stringw> strings;
    strings.push_back(core::stringw(L"first"));
    // The empty string in the middle must keep its place, or "th\"ird" would move from index 2 to
    // 1.
    strings.push_back(core::stringw(L""));
    strings.push_back(core::stringw(L"th\"ird"));
    core::matrix4 m;
    m.setTranslation(core::vector3df(1, 2, 3));
    const c8* const literals[] = {"low", "high", nullptr};
    int cookie = 0;
    unsigned char bytes[] = {1, 2, 3};

    // The numbers survive the trip through six decimals because each is exact in that form: 0.125
    // is written as 0.125000 and reads back as the same float. A value such as one third would not
    // compare equal.
    out->addInt("int", -42);
    out->addFloat("float", 0.125f);
    out->addBool("bool", true);
    out->addString("string", "two words");
    out->addVector3d("vector", core::vector3df(1.5f, -2, 3.25f));
    out->addPosition2d("position", core::position2di(-3, 4));
    out->addRect("rect", core::recti(1, 2, 30, 40));
    out->addColor("color", video::SColor(128, 1, 2, 255));
    out->addColorf("colorf", video::SColorf(0.25f, 0.5f, 0.75f, 1));
    out->addMatrix("matrix", m);
    out->addQuaternion("quaternion", core::quaternion(0, 0.5f, 0, 0.5f));
    out->addBox3d("box", core::aabbox3df(-1, -2, -3, 4, 5, 6));
    out->addPlane3d("plane", core::plane3df(core::vector3df(0, 0, 1), 2.5f));
    out->addTriangle3d("triangle", core::triangle3df(core::vector3df(1, 2, 3), core::vector3df(4, 5, 6),
                                                     core::vector3df(7, 8, 9)));
    out->addLine2d("line2d", core::line2df(1, 2, 3, 4));
    out->addLine3d("line3d", core::line3df(1, 2, 3, 4, 5, 6));
    out->addEnum("enum", "high", literals);
    // No attribute of this name exists yet, so the setter creates one of the texture type.
    out->setAttribute("texture", driver->getTexture("wall.tex"));
    out->addArray("strings", strings);
    out->addBinary("binary", bytes, 3);
    out->addUserPointer("pointer", &cookie);

    const std::vector<unsigned char> block = writeBlock(out);

    io::CAttributes* in = DUZ_NEW io::CAttributes(driver);
    // Reading replaces the contents and does not add to them, so this attribute must be gone
    // afterwards.
    in->addInt("stale", 1);
    ASSERT_TRUE(readInto(in, readerOver(block)));

    // Binary data and user pointers are written but never read back.
    EXPECT_EQ(in->getAttributeCount(), out->getAttributeCount() - 2);
    EXPECT_FALSE(in->existsAttribute("stale"));
    EXPECT_FALSE(in->existsAttribute("binary"));
    EXPECT_FALSE(in->existsAttribute("pointer"));

    // The loop runs over what was read, so the two skipped kinds are never asked for. It compares
    // types and texts by name; the checks after it compare the typed values, which equal text
    // alone would not prove.
    for (u32 i = 0; i < in->getAttributeCount(); ++i)
    {
        const c8* name = in->getAttributeName(static_cast<s32>(i));
        EXPECT_EQ(in->getAttributeType(name), out->getAttributeType(name)) << name;
        EXPECT_EQ(show(in->getAttributeAsStringW(name)), show(out->getAttributeAsStringW(name))) << name;
    }
    EXPECT_EQ(in->getAttributeAsInt("int"), -42);
    EXPECT_EQ(in->getAttributeAsFloat("float"), 0.125f);
    EXPECT_TRUE(in->getAttributeAsBool("bool"));
    EXPECT_STREQ(in->getAttributeAsString("string").c_str(), "two words");
    EXPECT_EQ(show(in->getAttributeAsVector3d("vector")), show(core::vector3df(1.5f, -2, 3.25f)));
    EXPECT_EQ(show(in->getAttributeAsPosition2d("position")), show(core::position2di(-3, 4)));
    EXPECT_EQ(show(in->getAttributeAsRect("rect")), show(core::recti(1, 2, 30, 40)));
    EXPECT_EQ(show(in->getAttributeAsColor("color")), show(video::SColor(128, 1, 2, 255)));
    EXPECT_EQ(show(in->getAttributeAsColorf("colorf")), show(video::SColorf(0.25f, 0.5f, 0.75f, 1)));
    EXPECT_EQ(show(in->getAttributeAsMatrix("matrix")), show(m));
    EXPECT_EQ(show(in->getAttributeAsQuaternion("quaternion")), show(core::quaternion(0, 0.5f, 0, 0.5f)));
    EXPECT_EQ(show(in->getAttributeAsBox3d("box")), show(core::aabbox3df(-1, -2, -3, 4, 5, 6)));
    EXPECT_EQ(show(in->getAttributeAsPlane3d("plane")), show(core::plane3df(core::vector3df(0, 0, 1), 2.5f)));
    EXPECT_EQ(show(in->getAttributeAsLine3d("line3d")), show(core::line3df(1, 2, 3, 4, 5, 6)));
    // The block carries no literal list: the text comes back alone.
    EXPECT_STREQ(in->getAttributeAsEnumeration("enum"), "high");
    // Without literals there is no list to find a position in, so the number is -1 although the
    // text is right.
    EXPECT_EQ(in->getAttributeAsInt("enum"), -1);
    EXPECT_EQ(in->getAttributeAsTexture("texture"), driver->getTexture("wall.tex"));
    core::array<core::stringw> back = in->getAttributeAsArray("strings");
    ASSERT_EQ(back.size(), 3u);
    EXPECT_TRUE(back[0] == L"first");
    EXPECT_TRUE(back[1] == L"");
    // The quote is escaped in the file and restored by the reader.
    EXPECT_TRUE(back[2] == L"th\"ird");

    in->drop();
    out->drop();
    driver->drop();
}

// An element becomes an attribute only when its name is a known, readable type in the exact letter
// case. Of the nine children six are skipped: binary, userPointer, the two lists, Int and widget.
// None of them makes the read fail.
TEST(AttributeXml, SkipsKindsThatAreNeverReadAndUnknownElements)
{
    io::CAttributes* a = DUZ_NEW io::CAttributes();
    ASSERT_TRUE(readInto(a, readerOver(std::string("<attributes>"
                                                   "<binary name=\"b\" value=\"0aff\"/>"
                                                   "<userPointer name=\"u\" value=\"0x1000\"/>"
                                                   "<floatlist name=\"fl\" value=\"1, 2\"/>"
                                                   "<intlist name=\"il\" value=\"1, 2\"/>"
                                                   "<Int name=\"case\" value=\"1\"/>"
                                                   "<widget name=\"w\" value=\"1\"/>"
                                                   "<int value=\"5\"/>"
                                                   "<int name=\"novalue\"/>"
                                                   "<color name=\"bad\" value=\"zz\"/>"
                                                   "</attributes>"))));
    ASSERT_EQ(a->getAttributeCount(), 3u);
    // A missing name is the empty name; a missing value is the empty text.
    EXPECT_STREQ(a->getAttributeName(0), "");
    // These two are read by index because the first has an empty name. The skipped elements leave
    // no gaps, so it stands at 0.
    EXPECT_EQ(a->getAttributeAsInt(0), 5);
    EXPECT_STREQ(a->getAttributeName(1), "novalue");
    EXPECT_EQ(a->getAttributeAsInt(1), 0);
    // A colour whose text is no hexadecimal number stays the zero colour.
    EXPECT_EQ(show(a->getAttributeAsColor("bad")), show(video::SColor(0u)));
    a->drop();
}

TEST(AttributeXml, StringArrayWithMissingValues)
{
    // The count alone sets the array's length, and the values fill the places their numbers name.
    // In "gaps" the count is 3, so value9 is ignored. The name value01 does not stand for index 1,
    // and of the two value2 entries the first one wins. Places 0 and 1 stay empty.
    io::CAttributes* a = DUZ_NEW io::CAttributes();
    ASSERT_TRUE(readInto(a, readerOver(std::string(
                                "<attributes>"
                                "<stringwarray name=\"two\" count=\"2\" value0=\"only\"/>"
                                "<stringwarray name=\"gaps\" count=\"3\" value2=\"c\" value01=\"no\" value9=\"far\" "
                                "value2=\"second c\"/>"
                                "<stringwarray name=\"none\"/>"
                                "<stringwarray name=\"negative\" count=\"-4\" value0=\"x\"/>"
                                "</attributes>"))));
    // Arrays without a count or with a negative one are still added as attributes, but with no
    // elements.
    ASSERT_EQ(a->getAttributeCount(), 4u);
    core::array<core::stringw> two = a->getAttributeAsArray("two");
    ASSERT_EQ(two.size(), 2u);
    EXPECT_TRUE(two[0] == L"only");
    EXPECT_TRUE(two[1] == L"");

    core::array<core::stringw> gaps = a->getAttributeAsArray("gaps");
    ASSERT_EQ(gaps.size(), 3u);
    EXPECT_TRUE(gaps[0] == L"");
    EXPECT_TRUE(gaps[1] == L"");
    EXPECT_TRUE(gaps[2] == L"c");

    EXPECT_EQ(a->getAttributeAsArray("none").size(), 0u);
    EXPECT_EQ(a->getAttributeAsArray("negative").size(), 0u);
    a->drop();
}

// The count comes from the file and must not be believed before memory is reserved for it. An
// element that claims two billion strings but carries one is dropped as a whole and not shortened
// to fit.
TEST(AttributeXml, StringArrayWithALyingCountIsSkipped)
{
    testsupport::CapturingLogger logger;
    io::CAttributes* a = DUZ_NEW io::CAttributes();
    ASSERT_TRUE(readInto(a, readerOver(std::string("<attributes>"
                                                   "<stringwarray name=\"huge\" count=\"2000000000\" value0=\"x\"/>"
                                                   "<int name=\"after\" value=\"1\"/>"
                                                   "</attributes>"))));
    EXPECT_FALSE(a->existsAttribute("huge"));
    // Only the bad element is skipped; reading goes on with the next child, and the read as a
    // whole still succeeds.
    EXPECT_EQ(a->getAttributeAsInt("after"), 1);
    // The warning names the array, so the loss can be traced to its element in the file.
    EXPECT_TRUE(logger.contains("huge", ELL_WARNING));
    a->drop();
}

TEST(AttributeXml, CurrentElementOnlyOnTheWrongElementFailsEmpty)
{
    io::CAttributes* a = DUZ_NEW io::CAttributes();
    a->addInt("kept?", 1);
    io::IXMLReader* reader = readerOver(std::string("<other><attributes><int name=\"x\" value=\"1\"/>"
                                                    "</attributes></other>"));
    // One read() puts the reader on the outer element, not on the block inside it.
    ASSERT_TRUE(reader->read());
    EXPECT_FALSE(readInto(a, reader, true));
    // The container is emptied even though the read fails, so a caller that needs its old values
    // has to keep them elsewhere first.
    EXPECT_EQ(a->getAttributeCount(), 0u);

    // Standing on the block itself, it reads up to the block's end.
    reader = readerOver(std::string("<attributes><int name=\"x\" value=\"1\"/></attributes>"
                                    "<int name=\"y\" value=\"2\"/>"));
    ASSERT_TRUE(reader->read());
    EXPECT_TRUE(readInto(a, reader, true));
    // The element after the closing tag is not taken, so the count is 1 and y is absent.
    EXPECT_EQ(a->getAttributeCount(), 1u);
    EXPECT_EQ(a->getAttributeAsInt("x"), 1);

    // A reader that has not started stands on no element.
    reader = readerOver(std::string("<attributes/>"));
    EXPECT_FALSE(readInto(a, reader, true));
    a->drop();
}

TEST(AttributeXml, ReadingFromAnywhereTakesTypeElementsUpToTheBlockEnd)
{
    io::CAttributes* a = DUZ_NEW io::CAttributes();
    // In this mode the reader does not look for the start of the node element. It takes type
    // elements from where it stands: "before" outside the block, then "nested" and "deep" inside
    // the inner node. The first closing node tag stops it, so "after" is never reached.
    ASSERT_TRUE(readInto(a, readerOver(std::string("<scene><int name=\"before\" value=\"1\"/>"
                                                   "<node><float name=\"nested\" value=\"2\"/>"
                                                   "<bool name=\"deep\" value=\"true\"/></node>"
                                                   "</node><int name=\"after\" value=\"3\"/></scene>")),
                         false, L"node"));
    // The first end tag of that name ends the block, nested or not.
    ASSERT_EQ(a->getAttributeCount(), 3u);
    EXPECT_STREQ(a->getAttributeName(0), "before");
    EXPECT_STREQ(a->getAttributeName(1), "nested");
    EXPECT_STREQ(a->getAttributeName(2), "deep");

    // An empty block read from its own element gives an empty container.
    EXPECT_TRUE(readInto(a, readerOver(std::string("<attributes/><int name=\"x\" value=\"1\"/>"))));
    // The three attributes from the previous read are gone, and the element after the empty block
    // was not picked up.
    EXPECT_EQ(a->getAttributeCount(), 0u);

    // Without a reader nothing changes.
    a->addInt("x", 1);
    // This calls read directly because readInto would drop the null reader. A null reader is
    // turned away before the container is cleared, unlike a reader on the wrong element.
    EXPECT_FALSE(a->read(nullptr));
    EXPECT_EQ(a->getAttributeCount(), 1u);
    a->drop();
}

TEST(AttributeXml, NamesAndTextsWithMarkupSurviveTheRoundTrip)
{
    io::CAttributes* out = DUZ_NEW io::CAttributes();
    // The name holds markup characters as well as the value, so both have to be escaped on writing
    // and restored on reading; otherwise the lookup by name would find nothing.
    out->addString("a<b>&\"c", "x < y & \"z\"");
    out->addString("wide", L"\x3b1\x3b2");
    io::CAttributes* in = DUZ_NEW io::CAttributes();
    ASSERT_TRUE(readInto(in, readerOver(writeBlock(out))));
    EXPECT_STREQ(in->getAttributeAsString("a<b>&\"c").c_str(), "x < y & \"z\"");
    // Strings are read back narrow: each character keeps its low 8 bits.
    EXPECT_STREQ(in->getAttributeAsString("wide").c_str(), "\xB1\xB2");
    in->drop();
    out->drop();
}
