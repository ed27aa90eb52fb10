// The container's rules: lookup by name (first wins, case matters), adding,
// setting by name and by index, removal by a null text, the fixed values for
// missing attributes, and enumerations with literal lists.
#include "AttributeTestUtil.h"

#include "io/CAttributes.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace duz;
using namespace attrtest;

namespace
{

// gtest builds a new fixture object for each TEST_F, so the container starts empty every time and
// the indices used in a test count from that test's own first add.
class Container : public ::testing::Test
{
protected:
    // The fixture holds the container by a plain pointer, so its reference has to be given up
    // here. gtest also runs TearDown after a failed ASSERT has ended the test body early.
    void TearDown() override { attributes->drop(); }
    io::CAttributes* attributes = DUZ_NEW io::CAttributes(nullptr);
};

} // namespace

TEST_F(Container, DuplicateNamesFirstWins)
{
    // Adding does not look for an attribute of the same name, so the second add makes a second
    // entry, at index 1, which a lookup by name does not reach.
    attributes->addInt("a", 1);
    attributes->addInt("a", 2);
    EXPECT_EQ(attributes->getAttributeCount(), 2u);
    EXPECT_EQ(attributes->getAttributeAsInt("a"), 1);

    // Setting by name stops at the first match: index 0 goes from 1 to 5, while the 2 at index 1
    // can still be read by its index.
    attributes->setAttribute("a", 5);
    EXPECT_EQ(attributes->getAttributeAsInt(0), 5);
    EXPECT_EQ(attributes->getAttributeAsInt(1), 2);
    EXPECT_EQ(attributes->findAttribute("a"), 0);
}

TEST_F(Container, NamesAreCaseSensitiveAndExact)
{
    // The stored values 7 and 9 both differ from 0, the value for a missing int. A lookup that
    // ignored case would give 7 below, and one that fell back to the empty name would give 9.
    attributes->addInt("a", 7);
    attributes->addInt("", 9);
    EXPECT_FALSE(attributes->existsAttribute("A"));
    EXPECT_EQ(attributes->getAttributeAsInt("A"), 0);
    EXPECT_EQ(attributes->findAttribute("A"), -1);
    EXPECT_EQ(attributes->findAttribute("a "), -1);
    // The empty name is a name; a null name finds nothing.
    EXPECT_EQ(attributes->getAttributeAsInt(""), 9);
    EXPECT_FALSE(attributes->existsAttribute(nullptr));
    // The cast picks the overload that takes a name, as getAttributeType can also be asked by
    // index.
    EXPECT_EQ(attributes->getAttributeType(static_cast<const c8*>(nullptr)), io::EAT_UNKNOWN);
}

TEST_F(Container, SetByNameConvertsIntoTheStoredKindOrAppends)
{
    attributes->addInt("n", 0);
    // The fraction is lost when the value is stored, not when it is read: 2.7 becomes the int 2,
    // and asking for a float afterwards gives 2.0.
    attributes->setAttribute("n", 2.7f);
    EXPECT_EQ(attributes->getAttributeAsInt("n"), 2);
    EXPECT_EQ(attributes->getAttributeType("n"), io::EAT_INT);
    EXPECT_EQ(attributes->getAttributeAsFloat("n"), 2.0f);

    // A name not yet present gets an attribute of the value's own kind.
    attributes->setAttribute("v", core::vector3df(1, 2, 3));
    EXPECT_EQ(attributes->getAttributeType("v"), io::EAT_VECTOR3D);
    EXPECT_EQ(std::wstring(attributes->getAttributeTypeString("v")), L"vector3d");
    // A vector's text has six decimals for each number, joined by a comma and a blank.
    EXPECT_STREQ(attributes->getAttributeAsString("v").c_str(), "1.000000, 2.000000, 3.000000");
    // "n" took index 0, so the appended attribute is found at index 1.
    EXPECT_STREQ(attributes->getAttributeName(1), "v");
}

TEST_F(Container, SetByIndexChangesOnlyExistingAttributes)
{
    attributes->addBool("b", false);
    attributes->setAttribute(0, true);
    EXPECT_TRUE(attributes->getAttributeAsBool(0));
    // With one attribute stored, 1 is just past the end and -1 lies before the start. Unlike
    // setting by name, setting by index does not append, so the count must stay 1.
    attributes->setAttribute(1, true);
    attributes->setAttribute(-1, 3);
    EXPECT_EQ(attributes->getAttributeCount(), 1u);
    EXPECT_EQ(attributes->getAttributeName(1), nullptr);
    EXPECT_EQ(attributes->getAttributeName(-1), nullptr);
    // A null text by index reaches the attribute, which reads it as empty.
    attributes->addString("s", "text");
    // The cast chooses between the narrow and wide text overloads. The count of 2 below shows that
    // a null text given by index does not remove the attribute, as it does when given by name.
    attributes->setAttribute(1, static_cast<const c8*>(nullptr));
    EXPECT_EQ(attributes->getAttributeCount(), 2u);
    EXPECT_STREQ(attributes->getAttributeAsString(1).c_str(), "");
    // So do the kinds that read numbers from text.
    attributes->setAttribute(0, static_cast<const c8*>(nullptr));
    // The bool was set to true above, so false here means that the null text was really read and
    // stored, not skipped.
    EXPECT_FALSE(attributes->getAttributeAsBool(0));
}

TEST_F(Container, NullTextRemovesTheFirstOfThatName)
{
    attributes->addInt("a", 1);
    attributes->addString("b", "x");
    // The two attributes named "b" have different kinds, so that the type at index 1 can tell
    // which of them was removed.
    attributes->addInt("b", 2);
    attributes->addInt("c", 3);

    // The string "b" goes. The int "b" moves down from index 2 to 1 and "c" from 3 to 2, so the
    // order of the rest is kept, but an index held from before a removal may now mean another
    // attribute.
    attributes->setAttribute("b", static_cast<const c8*>(nullptr));
    ASSERT_EQ(attributes->getAttributeCount(), 3u);
    EXPECT_STREQ(attributes->getAttributeName(0), "a");
    EXPECT_STREQ(attributes->getAttributeName(1), "b");
    EXPECT_EQ(attributes->getAttributeType(1), io::EAT_INT);
    EXPECT_STREQ(attributes->getAttributeName(2), "c");

    // The wide overload removes as well, and takes the remaining "b". A null text for a name that
    // is not there neither adds nor removes anything.
    attributes->setAttribute("b", static_cast<const wchar_t*>(nullptr));
    EXPECT_EQ(attributes->getAttributeCount(), 2u);
    attributes->setAttribute("missing", static_cast<const c8*>(nullptr));
    EXPECT_EQ(attributes->getAttributeCount(), 2u);

    attributes->clear();
    EXPECT_EQ(attributes->getAttributeCount(), 0u);
}

TEST_F(Container, FixedValuesForMissingAttributes)
{
    // Some of these are not the neutral value of their type (the quaternion
    // is no identity, the box and lines are all zero): callers compare with
    // them, so they stay exactly as they have always been.
    const struct
    {
        // Names the getter in the failure message, since the two texts alone would not tell which
        // row failed.
        const char* Getter;
        // Values are compared as printed text, which lets one table hold every kind and also tells
        // -0 from 0 and a flagged identity matrix from an unflagged one.
        std::string Got;
        std::string Expected;
    } cases[] = {
        {"int", show(attributes->getAttributeAsInt("x")), show(0)},
        {"float", show(attributes->getAttributeAsFloat("x")), show(0.0f)},
        {"string", show(attributes->getAttributeAsString("x")), show(core::stringc(""))},
        {"stringw", show(attributes->getAttributeAsStringW("x")), show(core::stringw(L""))},
        {"array size", show(static_cast<s32>(attributes->getAttributeAsArray("x").size())), show(0)},
        {"bool", show(attributes->getAttributeAsBool("x")), show(false)},
        {"color", show(attributes->getAttributeAsColor("x")), show(video::SColor(0, 0, 0, 0))},
        {"colorf", show(attributes->getAttributeAsColorf("x")), show(video::SColorf(0, 0, 0, 1))},
        {"vector", show(attributes->getAttributeAsVector3d("x")), show(core::vector3df(0, 0, 0))},
        {"position", show(attributes->getAttributeAsPosition2d("x")), show(core::position2di(0, 0))},
        {"rect", show(attributes->getAttributeAsRect("x")), show(core::recti(0, 0, 0, 0))},
        {"matrix", show(attributes->getAttributeAsMatrix("x")), show(core::matrix4())},
        {"quaternion", show(attributes->getAttributeAsQuaternion("x")), "q(0, 1, 0, 0)"},
        {"box", show(attributes->getAttributeAsBox3d("x")), "box((0, 0, 0), (0, 0, 0))"},
        {"plane", show(attributes->getAttributeAsPlane3d("x")), "plane((0, 1, 0), -0)"},
        {"triangle", show(attributes->getAttributeAsTriangle3d("x")), "tri((0, 0, 0), (0, 0, 0), (0, 0, 0))"},
        {"line2d", show(attributes->getAttributeAsLine2d("x")), "line(0, 0, 0, 0)"},
        {"line3d", show(attributes->getAttributeAsLine3d("x")), "line((0, 0, 0), (0, 0, 0))"},
        {"texture", show(attributes->getAttributeAsTexture("x") == nullptr), show(true)},
        {"user pointer", show(attributes->getAttributeAsUserPointer("x") == nullptr), show(true)},
        {"enum text", show(attributes->getAttributeAsEnumeration("x") == nullptr), show(true)},
        {"type", show(static_cast<s32>(attributes->getAttributeType(-1))), show(25)},
        {"type string", show(core::stringw(attributes->getAttributeTypeString(-1))), show(core::stringw(L"unknown"))},
        {"type string by name", show(core::stringw(attributes->getAttributeTypeString("x"))),
         show(core::stringw(L"unknown"))},
        {"quaternion by index", show(attributes->getAttributeAsQuaternion(3)), "q(0, 1, 0, 0)"},
        {"matrix flag by index", show(attributes->getAttributeAsMatrix(0).getDefinitelyIdentityMatrix()), show(true)},
    };
    // All the getters were called while the table was built, on a container that is still empty,
    // so any name and any index counts as missing. A row that fails does not stop the ones after
    // it.
    for (const auto& c : cases)
        EXPECT_EQ(c.Got, c.Expected) << c.Getter;

    // Binary data: the output is left as it was.
    unsigned char out[3] = {7, 7, 7};
    // The sevens are markers: had a getter cleared the buffer or filled it with zeros, they would
    // be gone.
    attributes->getAttributeAsBinaryData("x", out, 3);
    attributes->getAttributeAsBinaryData(0, out, 3);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(out[2], 7);
}

TEST_F(Container, BufferGettersNeverWritePastTheBuffer)
{
    attributes->addString("s", "abcdef");
    attributes->addString("w", L"\x3b1\x3b2\x3b3\x3b4");

    char narrow[8];
    std::memset(narrow, 'x', sizeof(narrow));
    // The size includes the ending zero, so 4 leaves room for three letters, "abc", and the zero
    // at index 3. The 'x' at index 4 shows that nothing went past the size given, though the real
    // buffer is longer.
    attributes->getAttributeAsString("s", narrow, 4);
    EXPECT_STREQ(narrow, "abc");
    EXPECT_EQ(narrow[4], 'x');

    attributes->getAttributeAsString("s", narrow, 8);
    EXPECT_STREQ(narrow, "abcdef");

    wchar_t wide[6];
    for (wchar_t& c : wide)
        c = L'x';
    // The wide size counts characters, not bytes: 3 means two letters and the ending zero, and the
    // fourth element keeps its 'x'.
    attributes->getAttributeAsStringW("w", wide, 3);
    EXPECT_EQ(std::wstring(wide), L"\x3b1\x3b2");
    EXPECT_EQ(wide[3], L'x');

    // Missing gives the empty text; no room or no buffer writes nothing.
    attributes->getAttributeAsString("missing", narrow, 8);
    // The buffer still held "abcdef" from the read before, so an empty text here shows that a
    // missing name writes an ending zero.
    EXPECT_STREQ(narrow, "");
    // The buffer begins with a zero after the last read, so it gets a visible mark first;
    // otherwise a wrongly written zero would go unnoticed.
    narrow[0] = 'q';
    attributes->getAttributeAsString("s", narrow, 0);
    EXPECT_EQ(narrow[0], 'q');
    attributes->getAttributeAsString("s", nullptr, 8);
    // A size of 1 has room for the ending zero alone, which replaces the 'q'.
    attributes->getAttributeAsString("s", narrow, 1);
    EXPECT_EQ(narrow[0], 0);
}

TEST_F(Container, TextsAcrossWidths)
{
    attributes->addString("n", "caf\xE9");
    attributes->addString("w", L"\x263A ok");
    // Widening keeps the sign of the narrow character: 0xE9 is 233, which as a signed byte is 233
    // - 256 = -23, and that is the number printed.
    EXPECT_EQ(show(attributes->getAttributeAsStringW("n")), "L\"caf\\{-23}\"");
    // Narrowing keeps the low byte of each character: 0x263A becomes 0x3A, which is a colon.
    EXPECT_STREQ(attributes->getAttributeAsString("w").c_str(), ": ok");
    // New text does not turn the string into a bool. It stays a string whose text is read as a
    // bool when asked.
    attributes->setAttribute("w", "true");
    EXPECT_TRUE(attributes->getAttributeAsBool("w"));
    EXPECT_EQ(attributes->getAttributeType("w"), io::EAT_STRING);
}

TEST_F(Container, ColourAddedFromBytesIsScaledBy1Over255)
{
    // SColor takes alpha first, so this is alpha 128, red 255, green 0, blue 1. Blue is the
    // smallest step above zero, 1/255, or 0.003921569 with the digits that show prints.
    attributes->addColor("c", video::SColor(128, 255, 0, 1));
    EXPECT_EQ(show(attributes->getAttributeAsColor("c")), show(video::SColor(128, 255, 0, 1)));
    EXPECT_EQ(show(attributes->getAttributeAsColorf("c").b), show(0.003921569f));
    // The wide text is the colour in hex, alpha first: 128, 255, 0, 1 give 80, ff, 00, 01.
    EXPECT_EQ(show(attributes->getAttributeAsStringW("c")), "L\"80ff0001\"");
    attributes->setAttribute("c", video::SColor(255, 0, 255, 0));
    EXPECT_EQ(show(attributes->getAttributeAsColor("c")), show(video::SColor(255, 0, 255, 0)));
}

TEST_F(Container, StringArraysAreCopies)
{
    core::array<core::stringw> strings;
    strings.push_back(core::stringw(L"one"));
    attributes->addArray("list", strings);
    // This push comes after the add, so a container that merely pointed at the caller's array
    // would report two strings below instead of one.
    strings.push_back(core::stringw(L"two"));
    EXPECT_EQ(attributes->getAttributeAsArray("list").size(), 1u);
    attributes->setAttribute("list", strings);
    core::array<core::stringw> got = attributes->getAttributeAsArray(0);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_TRUE(got[1] == L"two");
}

TEST_F(Container, EnumerationLookupWithALiteralList)
{
    // The null entry ends the list. No count is passed along with it, so a list without that entry
    // would have no end to find.
    const c8* const ab[] = {"a", "b", nullptr};
    attributes->addEnum("e", "b", ab);
    EXPECT_EQ(attributes->getAttributeAsEnumeration("e", ab), 1);
    EXPECT_EQ(attributes->getAttributeAsEnumeration(0, ab), 1);
    EXPECT_STREQ(attributes->getAttributeAsEnumeration("e"), "b");

    // The container's lookup is exact; the attribute's own number is not.
    attributes->setAttribute("e", "B", ab);
    EXPECT_EQ(attributes->getAttributeAsEnumeration("e", ab), -1);
    EXPECT_EQ(attributes->getAttributeAsInt("e"), 1);
    EXPECT_EQ(attributes->getAttributeAsEnumeration("e", nullptr), -1);
    EXPECT_EQ(attributes->getAttributeAsEnumeration("missing", ab), -1);

    // Only enumerations have an enumeration text.
    attributes->addString("s", "a");
    EXPECT_EQ(attributes->getAttributeAsEnumeration("s"), nullptr);
    // The string's text "a" does occur in the list, at 0, so -1 shows that the attribute's kind
    // decides before the texts are compared.
    EXPECT_EQ(attributes->getAttributeAsEnumeration("s", ab), -1);
}

TEST_F(Container, EnumerationByNumberAndItsLiterals)
{
    const c8* const sizes[] = {"small", "medium", "large", nullptr};
    attributes->addEnum("size", 2, sizes);
    EXPECT_STREQ(attributes->getAttributeAsEnumeration("size"), "large");
    // Positions count from 0, so 3 is where the ending null stands. A number past the last literal
    // gives the empty text, not a null one.
    attributes->addEnum("bad", 3, sizes);
    EXPECT_STREQ(attributes->getAttributeAsEnumeration("bad"), "");

    core::array<core::stringc> literals;
    attributes->getAttributeEnumerationLiteralsOfEnumeration("size", literals);
    // The null that ends the list is not reported as a literal. ASSERT is used because the next
    // line reads index 1.
    ASSERT_EQ(literals.size(), 3u);
    EXPECT_TRUE(literals[1] == "medium");

    // Other kinds and missing names leave the output alone.
    attributes->addInt("n", 1);
    attributes->getAttributeEnumerationLiteralsOfEnumeration("n", literals);
    // Only the indices 0 to 2 exist at this point, so 9 is missing. The output still holds three
    // literals, so it was not emptied on the way.
    attributes->getAttributeEnumerationLiteralsOfEnumeration(9, literals);
    EXPECT_EQ(literals.size(), 3u);

    // A new literal list replaces the old one, so numbers count in the new
    // list.
    const c8* const colours[] = {"red", "green", nullptr};
    attributes->setAttribute(0, "green", colours);
    // The output array still held the three sizes, so a count of 2 shows that the getter replaces
    // its content and does not append to it.
    attributes->getAttributeEnumerationLiteralsOfEnumeration(0, literals);
    ASSERT_EQ(literals.size(), 2u);
    EXPECT_TRUE(literals[0] == "red");
    EXPECT_EQ(attributes->getAttributeAsInt("size"), 1);
    // 0 now means "red", where with the first list it would have meant "small".
    attributes->setAttribute("size", 0);
    EXPECT_STREQ(attributes->getAttributeAsEnumeration("size"), "red");
    // A missing enumeration set by name is appended.
    attributes->setAttribute("fresh", "red", colours);
    EXPECT_EQ(attributes->getAttributeType("fresh"), io::EAT_ENUM);
}

TEST_F(Container, EveryKindRoundTripsThroughItsOwnOperations)
{
    // add, get by name, set by name, get by index: for each kind the value
    // set is the value read.
    core::matrix4 m;
    m.setTranslation(core::vector3df(1, 2, 3));
    // Only its address is used, as a pointer value that is known not to be null.
    int cookie = 0;
    // The order of the adds fixes the indices read below, from 0 for "m" to 11 for "f". An add put
    // in between would shift all that follow. Each attribute starts with a value other than the
    // one set, so a set that did nothing would show.
    attributes->addMatrix("m", core::matrix4());
    attributes->setAttribute("m", m);
    attributes->addQuaternion("q", core::quaternion());
    attributes->setAttribute("q", core::quaternion(0.5f, 0.5f, 0.5f, 0.5f));
    attributes->addBox3d("b", core::aabbox3df());
    attributes->setAttribute("b", core::aabbox3df(1, 2, 3, 4, 5, 6));
    attributes->addPlane3d("p", core::plane3df());
    attributes->setAttribute("p", core::plane3df(core::vector3df(1, 0, 0), 4));
    attributes->addTriangle3d("t", core::triangle3df());
    attributes->setAttribute("t", core::triangle3df(core::vector3df(1, 2, 3), core::vector3df(4, 5, 6),
                                                    core::vector3df(7, 8, 9)));
    attributes->addLine2d("l2", core::line2df());
    attributes->setAttribute("l2", core::line2df(1, 2, 3, 4));
    attributes->addLine3d("l3", core::line3df());
    attributes->setAttribute("l3", core::line3df(1, 2, 3, 4, 5, 6));
    attributes->addPosition2d("pos", core::position2di());
    attributes->setAttribute("pos", core::position2di(-5, 6));
    attributes->addRect("r", core::recti());
    attributes->setAttribute("r", core::recti(1, 2, 3, 4));
    attributes->addColorf("cf", video::SColorf());
    attributes->setAttribute("cf", video::SColorf(0.25f, 0.5f, 0.75f, 1));
    attributes->addUserPointer("u", nullptr);
    attributes->setAttribute("u", static_cast<void*>(&cookie));
    attributes->addFloat("f", 0);
    attributes->setAttribute("f", 0.125f);

    // The printed matrix includes its identity flag, so the flag has to match as well as the
    // sixteen numbers.
    EXPECT_EQ(show(attributes->getAttributeAsMatrix(0)), show(m));
    EXPECT_EQ(show(attributes->getAttributeAsQuaternion(1)), show(core::quaternion(0.5f, 0.5f, 0.5f, 0.5f)));
    EXPECT_EQ(show(attributes->getAttributeAsBox3d(2)), show(core::aabbox3df(1, 2, 3, 4, 5, 6)));
    EXPECT_EQ(show(attributes->getAttributeAsPlane3d(3)), show(core::plane3df(core::vector3df(1, 0, 0), 4)));
    EXPECT_EQ(show(attributes->getAttributeAsTriangle3d(4)),
              show(core::triangle3df(core::vector3df(1, 2, 3), core::vector3df(4, 5, 6), core::vector3df(7, 8, 9))));
    EXPECT_EQ(show(attributes->getAttributeAsLine2d(5)), show(core::line2df(1, 2, 3, 4)));
    EXPECT_EQ(show(attributes->getAttributeAsLine3d(6)), show(core::line3df(1, 2, 3, 4, 5, 6)));
    EXPECT_EQ(show(attributes->getAttributeAsPosition2d(7)), show(core::position2di(-5, 6)));
    EXPECT_EQ(show(attributes->getAttributeAsRect(8)), show(core::recti(1, 2, 3, 4)));
    // The fractions used here, such as 0.25 and 0.125, are exact in binary, so the values can be
    // compared without a tolerance.
    EXPECT_EQ(show(attributes->getAttributeAsColorf(9)), show(video::SColorf(0.25f, 0.5f, 0.75f, 1)));
    EXPECT_EQ(attributes->getAttributeAsUserPointer(10), &cookie);
    EXPECT_EQ(attributes->getAttributeAsFloat(11), 0.125f);

    // By index the same conversions apply.
    attributes->setAttribute(7, core::position2di(1, 1));
    // The int 3 goes into the float attribute and reads back as 3.0.
    attributes->setAttribute(11, 3);
    EXPECT_EQ(show(attributes->getAttributeAsPosition2d("pos")), show(core::position2di(1, 1)));
    EXPECT_EQ(attributes->getAttributeAsFloat("f"), 3.0f);
    // Twelve adds and still twelve attributes: each set by name found its target and appended
    // nothing.
    EXPECT_EQ(attributes->getAttributeCount(), 12u);
}
