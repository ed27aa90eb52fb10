// Binary (hexadecimal), enumeration, texture and user-pointer attributes.
#include "AttributeTestUtil.h"

#include "io/CAttributes.h"
#include "io/CEnumAttribute.h"
#include "io/CStringAttribute.h"
#include "io/CTextureAttribute.h"
#include "io/CUserPointerAttribute.h"
#include "support/FakeVideoDriver.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace duz;
using namespace attrtest;

namespace
{

// Decodes text through a string attribute and returns the whole buffer, not just the decoded part.
// The 0x5A filling shows which bytes were left alone, so writing past max becomes visible. The
// buffer must hold at least max bytes; the default of 6 leaves two spare for the largest limit
// used below, 4.
std::vector<int> decode(const char* text, s32 max, size_t bufferSize = 6)
{
    io::CStringAttribute a("a", text, false);
    std::vector<unsigned char> out(bufferSize, 0x5A);
    a.getBinary(out.data(), max);
    return std::vector<int>(out.begin(), out.end());
}

} // namespace

TEST(BinaryAttribute, EncodesTwoLowerCaseDigitsPerByte)
{
    const unsigned char bytes[] = {0x0A, 0xFF, 0x00, 0x9C};
    // The size and not the array's length decides how much is encoded: two of the four bytes give
    // the four digits "0aff".
    io::CBinaryAttribute a("b", bytes, 2, false);
    EXPECT_STREQ(a.getString().c_str(), "0aff");
    a.setBinary(bytes, 4);
    EXPECT_STREQ(a.getString().c_str(), "0aff009c");
    a.setBinary(bytes, 0);
    EXPECT_STREQ(a.getString().c_str(), "");
    // A negative size and a null pointer with a positive size both end as the empty text, just as
    // a size of zero does.
    a.setBinary(bytes, -3);
    EXPECT_STREQ(a.getString().c_str(), "");
    a.setBinary(nullptr, 5);
    EXPECT_STREQ(a.getString().c_str(), "");
    // Its text is a string's text: any text replaces it.
    a.setString("zz");
    EXPECT_STREQ(a.getString().c_str(), "zz");
}

TEST(BinaryAttribute, DecodesIntoAtMostMaxBytes)
{
    const int Z = 0x5A; // untouched
    // Expected lists the whole six-byte buffer. Bytes up to Max that the text does not reach
    // become 0, and bytes from Max on keep 0x5A. For "abc" with 4, the pair "ab" gives 0xAB, the
    // lone "c" gives 0xC0, two zeros follow and two bytes stay untouched. In "g1-2" the characters
    // g and - count as 0, which gives 0x01 and 0x02.
    const struct
    {
        const char* Text;
        s32 Max;
        std::vector<int> Expected;
    } cases[] = {
        {"0aff", 4, {0x0A, 0xFF, 0, 0, Z, Z}},
        {"0AFF", 4, {0, 0, 0, 0, Z, Z}}, // upper-case letters count as 0
        {"abc", 4, {0xAB, 0xC0, 0, 0, Z, Z}}, // a lone last digit is a high half
        {"0aff", 1, {0x0A, Z, Z, Z, Z, Z}},
        {"0aff", 0, {Z, Z, Z, Z, Z, Z}},
        {"0aff", -1, {Z, Z, Z, Z, Z, Z}},
        {"", 2, {0, 0, Z, Z, Z, Z}},
        {"g1-2", 2, {0x01, 0x02, Z, Z, Z, Z}},
        {"0102030405060708", 3, {1, 2, 3, Z, Z, Z}},
    };
    // The text and limit go into the failure message because one loop covers all the cases.
    for (const auto& c : cases)
        EXPECT_EQ(decode(c.Text, c.Max), c.Expected) << c.Text << " max " << c.Max;
}

TEST(BinaryAttribute, BinaryOperationsUseTheNarrowValueOfAnyString)
{
    io::CStringAttribute w("w", L"wide", false);
    const unsigned char one[] = {0x01};
    w.setBinary(one, 1);
    // The attribute was made from wide text, and setting bytes leaves that wide text as it was.
    // The bytes go to the narrow text, here "01", and getBinary decodes from there.
    EXPECT_EQ(show(w.getStringW()), "L\"wide\"");
    unsigned char out[1] = {0};
    w.getBinary(out, 1);
    EXPECT_EQ(out[0], 0x01);
}

TEST(BinaryAttribute, ThroughTheContainer)
{
    // Containers are reference counted, so they are created with new and released with drop, never
    // deleted or placed on the stack in these tests.
    io::CAttributes* a = DUZ_NEW io::CAttributes();
    unsigned char data[] = {0xDE, 0xAD, 0xBE, 0xEF};
    a->addBinary("blob", data, 4);
    EXPECT_EQ(a->getAttributeType("blob"), io::EAT_BINARY);
    EXPECT_STREQ(a->getAttributeAsString("blob").c_str(), "deadbeef");

    unsigned char out[4] = {};
    a->getAttributeAsBinaryData("blob", out, 4);
    EXPECT_EQ(0, std::memcmp(out, data, 4));

    // Setting bytes on a string attribute writes its text as hexadecimal.
    a->addString("text", "hello");
    a->setAttribute("text", data, 2);
    EXPECT_STREQ(a->getAttributeAsString("text").c_str(), "dead");
    // A missing name gets a binary attribute; by index only existing ones.
    a->setAttribute("fresh", data, 1);
    EXPECT_EQ(a->getAttributeType("fresh"), io::EAT_BINARY);
    // The attributes stand in the order they were added: blob is 0, text is 1 and fresh is 2. This
    // call therefore overwrites fresh with the single byte 0xEF, while index 9 names nothing and
    // adds nothing, which leaves the count at 3.
    a->setAttribute(2, data + 3, 1);
    a->setAttribute(9, data, 4);
    std::memset(out, 0, sizeof(out));
    a->getAttributeAsBinaryData(2, out, 4);
    EXPECT_EQ(out[0], 0xEF);
    // Just one byte was stored but four were asked for, so the rest of the output is filled with
    // zeros.
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(a->getAttributeCount(), 3u);
    a->drop();
}

TEST(EnumAttribute, LiteralsMatchWithoutLetterCaseOnly)
{
    // The null entry ends the list, and every literal array passed to an enumeration attribute
    // here needs one. The third literal begins and ends with bytes above 127, to test matching
    // outside plain ASCII.
    const c8* const literals[] = {"Red", "Green", "\xC9t\xE9", nullptr};
    io::CEnumAttribute e("e", "GREEN", literals, false);
    // The number is the position of the matching literal, found by comparing the current text with
    // the list: "GREEN" matches "Green" at 1. Text that matches no literal gives -1.
    EXPECT_EQ(e.getInt(), 1);
    EXPECT_EQ(e.getFloat(), 1.0f);
    e.setString("\xC9T\xE9");
    // Only the T differs in case from the stored t, so this matches. In the next text the first
    // byte is 0xE9 instead of 0xC9, and that difference is not folded away.
    EXPECT_EQ(e.getInt(), 2);
    // Only A-Z and a-z are folded.
    e.setString("\xE9t\xE9");
    EXPECT_EQ(e.getInt(), -1);
    e.setString("Gree");
    // A literal has to match in full; the beginning of "Green" is not enough.
    EXPECT_EQ(e.getInt(), -1);
    e.setString(static_cast<const c8*>(nullptr));
    // Null text is stored as empty text, so getEnum gives an empty string here and not a null
    // pointer.
    EXPECT_STREQ(e.getEnum(), "");
    EXPECT_EQ(show(e.getStringW()), "L\"\"");
}

TEST(EnumAttribute, ANewLiteralListReplacesTheOld)
{
    const c8* const rg[] = {"Red", "Green", nullptr};
    io::CEnumAttribute e("e", "Green", rg, false);
    // The same list again: still two literals, not four.
    e.setEnum("Green", rg);
    ASSERT_EQ(e.getLiterals().size(), 2u);
    EXPECT_EQ(e.getInt(), 1);

    // A different list: numbers count in the new list only.
    const c8* const sizes[] = {"small", nullptr};
    e.setEnum("small", sizes);
    ASSERT_EQ(e.getLiterals().size(), 1u);
    EXPECT_EQ(e.getInt(), 0);
    e.setInt(1);
    // Number 1 was "Green" in the old list but lies past the end of the new one, whose single
    // literal has number 0. Such a number clears the text, where a leftover literal would have
    // shown up as its name.
    EXPECT_STREQ(e.getEnum(), "");

    // A null list keeps the literals and changes the text.
    e.setEnum("SMALL", nullptr);
    EXPECT_EQ(e.getLiterals().size(), 1u);
    EXPECT_EQ(e.getInt(), 0);

    // The text may be one of the literals being replaced.
    e.setEnum(e.getLiterals()[0].c_str(), rg);
    EXPECT_STREQ(e.getEnum(), "small");
    EXPECT_EQ(e.getInt(), -1);
}

TEST(TextureAttribute, WithoutADriverNamesChangeNothing)
{
    int destroyed = 0;
    testsupport::FakeTexture* t = DUZ_NEW testsupport::FakeTexture("Wall.TEX", &destroyed);
    io::CTextureAttribute a("tex", t, nullptr, false);
    // One reference is the test's and one the attribute's. The attribute takes its own, so the
    // test still has to drop the texture at the end.
    EXPECT_EQ(t->getReferenceCount(), 2);
    a.setString("other.tex");
    a.setString("");
    // With no driver there is nothing to load a name with, so the texture stays. The empty text
    // does not clear it either, unlike in the test with a driver.
    EXPECT_EQ(a.getTexture(), t);
    EXPECT_TRUE(a.getBool());
    EXPECT_STREQ(a.getString().c_str(), "wall.tex");
    EXPECT_EQ(show(a.getStringW()), "L\"wall.tex\"");

    char buffer[6];
    std::memset(buffer, 'x', sizeof(buffer));
    // The size of 5 includes the terminator, so "wall.tex" is cut to four characters. The sixth
    // byte lies outside that size and must keep its x.
    a.getString(buffer, 5);
    EXPECT_STREQ(buffer, "wall");
    EXPECT_EQ(buffer[5], 'x');

    a.setTexture(nullptr);
    // Setting null gives back the attribute's reference and leaves the test's, so the texture is
    // still alive and the drop at the end is what destroys it.
    EXPECT_EQ(t->getReferenceCount(), 1);
    EXPECT_FALSE(a.getBool());
    EXPECT_STREQ(a.getString().c_str(), "");
    a.getString(buffer, 6);
    EXPECT_STREQ(buffer, "");
    t->drop();
    EXPECT_EQ(destroyed, 1);
}

TEST(TextureAttribute, WithADriverNamesLoadAndTheEmptyTextClears)
{
    int destroyed = 0;
    testsupport::FakeVideoDriver* driver = DUZ_NEW testsupport::FakeVideoDriver();
    driver->countDestructionsIn(&destroyed);
    driver->addLoadableName("wall.tex");
    {
        // The inner scope ends the attribute's life before the driver's. The checks after it can
        // then see what the attribute's destructor gave back.
        io::CTextureAttribute a("tex", nullptr, driver, false);
        EXPECT_EQ(driver->getReferenceCount(), 2);

        a.setString("wall.tex");
        video::ITexture* wall = a.getTexture();
        ASSERT_NE(wall, nullptr);
        // findTexture reports what the driver already holds, so equality shows that setting the
        // name loaded the texture through this driver and did not make a separate one.
        EXPECT_EQ(wall, driver->findTexture("wall.tex"));
        EXPECT_EQ(wall->getReferenceCount(), 2); // the driver's and the attribute's

        // Setting the texture it already holds keeps one reference.
        a.setTexture(wall);
        a.setString("wall.tex");
        EXPECT_EQ(wall->getReferenceCount(), 2);

        // A name the driver cannot load leaves no texture.
        a.setString("missing.tex");
        EXPECT_EQ(a.getTexture(), nullptr);
        // The old texture is released even though the new name fails to load, which leaves the
        // driver's reference alone.
        EXPECT_EQ(wall->getReferenceCount(), 1);

        a.setString(L"wall.tex");
        EXPECT_EQ(a.getTexture(), wall);
        a.setString("");
        EXPECT_EQ(a.getTexture(), nullptr);
        // The texture is loaded again first, so that the null text on the next line has something
        // to clear.
        a.setString(L"wall.tex");
        a.setString(static_cast<const c8*>(nullptr));
        EXPECT_EQ(a.getTexture(), nullptr);
        // The attribute is left holding the texture on purpose, so that its destructor has a
        // texture as well as a driver to release.
        a.setTexture(wall);
    }
    // The attribute has let go of both; the texture lives with the driver.
    EXPECT_EQ(driver->getReferenceCount(), 1);
    EXPECT_EQ(destroyed, 0);
    driver->drop();
    // The driver held the last reference to the texture, so destroying the driver destroys the
    // texture too.
    EXPECT_EQ(destroyed, 1);
}

TEST(TextureAttribute, ContainerLendsItsDriverToTextureAttributes)
{
    testsupport::FakeVideoDriver* driver = DUZ_NEW testsupport::FakeVideoDriver();
    driver->addLoadableName("a.tex");
    driver->addLoadableName("b.tex");
    io::CAttributes* attributes = DUZ_NEW io::CAttributes(driver);
    EXPECT_EQ(driver->getReferenceCount(), 2);

    // The attribute has to exist as a texture beforehand, because the setter by name follows the
    // type it finds.
    attributes->addTexture("t", nullptr);
    // A text given by name to a texture attribute loads through the driver.
    attributes->setAttribute("t", "a.tex");
    video::ITexture* a = driver->findTexture("a.tex");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(attributes->getAttributeAsTexture("t"), a);
    EXPECT_STREQ(attributes->getAttributeAsString("t").c_str(), "a.tex");

    attributes->setAttribute(0, driver->getTexture("b.tex"));
    EXPECT_EQ(attributes->getAttributeAsTexture(0), driver->findTexture("b.tex"));
    // Replacing the texture by index gives back the attribute's reference to the first one, so its
    // count falls from 2 to 1, the driver's own.
    EXPECT_EQ(a->getReferenceCount(), 1);
    EXPECT_TRUE(attributes->getAttributeAsBool("t"));

    attributes->drop();
    EXPECT_EQ(driver->getReferenceCount(), 1);
    driver->drop();
}

TEST(TextureAttribute, ReadFromXmlThroughTheContainersDriver)
{
    testsupport::FakeVideoDriver* driver = DUZ_NEW testsupport::FakeVideoDriver();
    driver->addLoadableName("a.tex");
    // Both containers read the same text, so the driver is the sole difference between the two
    // results.
    io::CAttributes* withDriver = DUZ_NEW io::CAttributes(driver);
    io::CAttributes* without = DUZ_NEW io::CAttributes(nullptr);
    const std::string xml = "<attributes><texture name=\"t\" value=\"a.tex\"/>"
                            "<texture name=\"none\" value=\"\"/></attributes>";

    io::IXMLReader* reader = readerOver(xml);
    ASSERT_TRUE(withDriver->read(reader));
    reader->drop();
    EXPECT_EQ(withDriver->getAttributeAsTexture("t"), driver->findTexture("a.tex"));
    EXPECT_EQ(withDriver->getAttributeAsTexture("none"), nullptr);
    // An empty value still makes an attribute of the texture type, just one that holds no texture.
    EXPECT_EQ(withDriver->getAttributeType("none"), io::EAT_TEXTURE);

    reader = readerOver(xml);
    ASSERT_TRUE(without->read(reader));
    reader->drop();
    EXPECT_EQ(without->getAttributeAsTexture("t"), nullptr);
    // A name that cannot be loaded is not a failed read: both attributes are present, and the
    // texture pointer is null.
    EXPECT_EQ(without->getAttributeCount(), 2u);

    without->drop();
    withDriver->drop();
    driver->drop();
}

// Text that looks like an address must never turn into a pointer. Each text setter is therefore
// ignored, both on the attribute itself and through a container.
TEST(UserPointerAttribute, IsSetOnlyThroughItsTypedSetter)
{
    int target = 0;
    io::CUserPointerAttribute p("p", &target, false);
    p.setString("0x1000");
    p.setString("1000");
    p.setString(L"0x2000");
    EXPECT_EQ(p.getUserPointer(), &target);
    EXPECT_TRUE(p.getBool());
    // Only the low 32 bits of the address fit, and they are then taken as a signed number. An
    // address of 0x7ffc00001000 would give 0x00001000, which is 4096.
    EXPECT_EQ(p.getInt(), static_cast<s32>(static_cast<u32>(reinterpret_cast<std::uintptr_t>(&target))));
    // Its texts, and so its XML value, are empty.
    EXPECT_STREQ(p.getString().c_str(), "");

    char buffer[40];
    // The overload that fills a buffer does show the address, unlike the one above that returns a
    // string. The form is 0x and lower-case digits without leading zeros, which the expected text
    // copies.
    p.getString(buffer, sizeof(buffer));
    char expected[40];
    std::snprintf(expected, sizeof(expected), "0x%llx",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(&target)));
    EXPECT_STREQ(buffer, expected);
    std::memset(buffer, 'x', sizeof(buffer));
    // A size of 4 leaves room for three characters and the terminator: the 0x and the first digit.
    // The byte after them must stay untouched.
    p.getString(buffer, 4);
    EXPECT_EQ(std::string(buffer), std::string(expected, 3));
    EXPECT_EQ(buffer[4], 'x');

    p.setUserPointer(nullptr);
    EXPECT_FALSE(p.getBool());
    EXPECT_EQ(p.getInt(), 0);

    io::CAttributes* a = DUZ_NEW io::CAttributes();
    a->addUserPointer("p", &target);
    // The same rule is checked through the container, by index and by name; the pointer read back
    // must still be the original one.
    a->setAttribute(0, "0x1000");
    a->setAttribute("p", "0x1000");
    EXPECT_EQ(a->getAttributeAsUserPointer("p"), &target);
    a->drop();
}
