// The conversion matrix of the typed attributes: one table of rows, each an
// attribute of some kind and starting value, the setters applied to it, the
// getter asked, and the value expected from it.
#include "AttributeTestUtil.h"

#include "io/CEnumAttribute.h"
#include "io/CNumbersAttribute.h"
#include "io/CScalarAttributes.h"
#include "io/CStringAttribute.h"
#include "io/CStringWArrayAttribute.h"
#include "io/CUserPointerAttribute.h"

#include <gtest/gtest.h>

#include <functional>

using namespace duz;
using namespace attrtest;
using io::IAttribute;

namespace
{

// One way to make an attribute, with a description for failure messages. The table stores this
// recipe instead of an object, so rows can be copied without sharing an attribute.
struct Kind
{
    std::string Desc;
    // Each call makes a new attribute, which the caller must drop.
    std::function<IAttribute*()> Make;
};

// One setter call with its arguments already bound, so that setters taking different types fit
// into the same list.
struct Step
{
    std::string Desc;
    std::function<void(IAttribute&)> Apply;
};

struct Get
{
    std::string Desc;
    // Gives the value as text, so getters of all result types can be compared in the same way.
    std::function<std::string(IAttribute&)> Read;
};

// A row runs from left to right: Attribute makes the object, Setters change it in their order,
// Getter reads it, and the result must equal Expected. With no setters the row checks how the
// starting value itself is read.
struct Row
{
    Kind Attribute;
    std::vector<Step> Setters;
    Get Getter;
    std::string Expected;
};

// ---- kinds, with their starting values ----

Kind boolean(bool v)
{
    // The lambda keeps its own copy of v, as it runs long after this function has returned.
    // Setters given text accept one spelling only: "TRUE" leaves the bool false.
    return {"bool " + show(v), [=] { return DUZ_NEW io::CBoolAttribute("a", v, false); }};
}
Kind integer(s32 v)
{
    // Text is read up to the first character that does not fit, so "42abc" gives 42 and "abc"
    // gives 0, even over a stored 5. Numbers too large end at 2147483647, from text and from a
    // float alike, and setBool leaves the value as it was.
    return {"int " + show(v), [=] { return DUZ_NEW io::CIntAttribute("a", v, false); }};
}
Kind real(f32 v)
{
    // The text form has six decimals, so 1.5 reads as "1.500000". Read as an int, -1.9 gives -1,
    // not -2.
    return {"float " + show(v), [=] { return DUZ_NEW io::CFloatAttribute("a", v, false); }};
}
Kind narrow(const char* v)
{
    // The lambda copies the pointer and not the characters, so the text must outlive the table;
    // the string literals in the rows do. Strings read a bool without regard to case, unlike the
    // bool attribute, but "true " with its trailing blank is false.
    return {std::string("string \"") + v + "\"", [=] { return DUZ_NEW io::CStringAttribute("a", v, false); }};
}
Kind wide(const wchar_t* v)
{
    // Comparison with "true" uses whole characters: 0x174 has the low byte of 't', yet the text
    // that starts with it is not true. Characters outside printable ASCII appear as numbers in the
    // description.
    return {"wide string " + show(core::stringw(v)), [=] { return DUZ_NEW io::CStringAttribute("a", v, false); }};
}
// Shared by all enumeration rows and alive for the whole run, so it outlasts any attribute made
// from it. Red is 0 and Green is 1.
const c8* const RedGreen[] = {"Red", "Green", nullptr};
// The starting text need not be in the list. "blue" is accepted and counts as -1, which as a bool
// is true because it is not zero, while "red" is 0 and so false. The whole word has to match:
// "Reddish" is -1 too.
Kind redGreen(const char* v)
{
    return {std::string("enum Red/Green \"") + v + "\"",
            [=] { return DUZ_NEW io::CEnumAttribute("a", v, RedGreen, false); }};
}
Kind color(video::SColor v)
{
    // The colour's integer has alpha in its top byte: opaque red is 0xFFFF0000, which is -65536 as
    // a signed int and 4294901760 as a float. setBool(true) stores the integer 1, which is blue
    // 1/255 with alpha 0. Text that is not hex leaves the colour unchanged.
    return {"color " + show(v), [=] { return DUZ_NEW io::CColorAttribute("a", v, false); }};
}
Kind colorf(video::SColorf v)
{
    // Going to bytes multiplies by 255 and cuts off the fraction, so 0.5 gives 127. A channel
    // above 1 is not clamped: 2.0 gives 510, of which the low byte 254 remains. A channel of -0.5
    // gives 0.
    return {"colorf " + show(v), [=] { return DUZ_NEW io::CColorfAttribute("a", v, false); }};
}
Kind vector(f32 x, f32 y, f32 z)
{
    // The starting numbers matter for setters that give fewer of them: "4 5" over (9, 9, 9) leaves
    // (4, 5, 0), so the third is zeroed and does not keep its 9. A bool or a single float fills
    // all the numbers.
    return {"vector " + show(core::vector3df(x, y, z)),
            [=] { return DUZ_NEW io::CVector3DAttribute("a", core::vector3df(x, y, z), false); }};
}
Kind position(s32 x, s32 y)
{
    // A position read as a rectangle serves as both corners: (3, 4) gives (3, 4)-(3, 4).
    return {"position " + show(core::position2di(x, y)),
            [=] { return DUZ_NEW io::CPosition2DAttribute("a", core::position2di(x, y), false); }};
}
Kind rect(s32 a, s32 b, s32 c, s32 d)
{
    // Decimals in text are cut for an int list, so 1.9 is stored as 1. Read as a colour, the ints
    // count as bytes: 51 becomes 51/255 = 0.2.
    return {"rect " + show(core::recti(a, b, c, d)),
            [=] { return DUZ_NEW io::CRectAttribute("a", core::recti(a, b, c, d), false); }};
}
Kind matrix(const core::matrix4& m)
{
    // Capturing a reference parameter by copy copies the matrix itself, so a row may pass a
    // temporary.
    return {"matrix " + show(m), [=] { return DUZ_NEW io::CMatrixAttribute("a", m, false); }};
}
Kind quaternion(f32 x, f32 y, f32 z, f32 w)
{
    return {"quaternion " + show(core::quaternion(x, y, z, w)),
            [=] { return DUZ_NEW io::CQuaternionAttribute("a", core::quaternion(x, y, z, w), false); }};
}
Kind triangle(core::vector3df a, core::vector3df b, core::vector3df c)
{
    // For the corners (0,0,0), (1,0,0) and (0,1,0) the plane's normal is (0,0,-1), opposite to the
    // cross product of the first edge with the second. Three equal corners have no direction and
    // give a zero normal.
    return {"triangle " + show(core::triangle3df(a, b, c)),
            [=] { return DUZ_NEW io::CTriangleAttribute("a", core::triangle3df(a, b, c), false); }};
}
Kind box(const core::aabbox3df& b)
{
    return {"box " + show(b), [=] { return DUZ_NEW io::CBBoxAttribute("a", b, false); }};
}
Kind line3(const core::line3df& l)
{
    return {"line3d " + show(l), [=] { return DUZ_NEW io::CLine3dAttribute("a", l, false); }};
}
Kind floatList(u32 count)
{
    // The first flag selects floats; with false the same class holds ints. The count is fixed at
    // creation: a list of two takes x and y of a vector and drops z, which then reads as 0.
    return {"float list of " + std::to_string(count),
            [=] { return DUZ_NEW io::CNumbersAttribute("a", count, true, false); }};
}
Kind stringArray()
{
    return {"string array", [] {
                // The array is built inside the lambda, so each attribute gets its own. Its one
                // string is a valid number on purpose: getInt must still give 0 and getString the
                // empty text.
                core::array<core::stringw> a;
                a.push_back(core::stringw(L"12"));
                return DUZ_NEW io::CStringWArrayAttribute("a", a, false);
            }};
}
Kind userPointer(void* p)
{
    return {"user pointer", [=] { return DUZ_NEW io::CUserPointerAttribute("a", p, false); }};
}

// ---- setters ----

Step setText(const char* t)
{
    // As with the narrow kind, only the pointer is kept. Its type makes the call in the lambda
    // choose the narrow setString.
    return {std::string("setString(\"") + t + "\")", [=](IAttribute& a) { a.setString(t); }};
}
Step setWide(const wchar_t* t)
{
    // The description goes through show, because a wide text cannot be joined to a narrow string
    // directly.
    return {"setString(" + show(core::stringw(t)) + ")", [=](IAttribute& a) { a.setString(t); }};
}
Step setInt(s32 v)
{
    return {"setInt(" + show(v) + ")", [=](IAttribute& a) { a.setInt(v); }};
}
Step setFloat(f32 v)
{
    return {"setFloat(" + show(v) + ")", [=](IAttribute& a) { a.setFloat(v); }};
}
Step setBool(bool v)
{
    return {"setBool(" + show(v) + ")", [=](IAttribute& a) { a.setBool(v); }};
}
Step setColor(video::SColor c)
{
    return {"setColor(" + show(c) + ")", [=](IAttribute& a) { a.setColor(c); }};
}
Step setVector(f32 x, f32 y, f32 z)
{
    return {"setVector", [=](IAttribute& a) { a.setVector(core::vector3df(x, y, z)); }};
}
Step setBox(const core::aabbox3df& b)
{
    return {"setBBox(" + show(b) + ")", [=](IAttribute& a) { a.setBBox(b); }};
}
Step setLine3(const core::line3df& l)
{
    return {"setLine3d(" + show(l) + ")", [=](IAttribute& a) { a.setLine3d(l); }};
}
Step setLine3i(const core::line3di& l)
{
    // Calls the overload for lines of ints, whose numbers end up as floats. The description gives
    // no values, as show has no version for such a line.
    return {"setLine3d(int line)", [=](IAttribute& a) { a.setLine3d(l); }};
}
Step setDimension(s32 w, s32 h)
{
    // The attribute treats the size like a position, so on a position attribute 8 by 9 reads as
    // the rectangle (8, 9)-(8, 9).
    return {"setDimension2d", [=](IAttribute& a) { a.setDimension2d(core::dimension2di(w, h)); }};
}

// ---- getters ----

template <class F>
Get getter(const char* name, F read)
{
    // The type that read returns picks the show overload at compile time. The expected side of a
    // row must therefore be printed from the same type: show(true) is "true", while show(1) is
    // "1".
    return {name, [=](IAttribute& a) { return show(read(a)); }};
}

// These getters are built before main, and rows() copies them only when the test runs, so they are
// ready by then.
const Get asInt = getter("getInt", [](IAttribute& a) { return a.getInt(); });
const Get asFloat = getter("getFloat", [](IAttribute& a) { return a.getFloat(); });
const Get asBool = getter("getBool", [](IAttribute& a) { return a.getBool(); });
const Get asText = getter("getString", [](IAttribute& a) { return a.getString(); });
const Get asTextW = getter("getStringW", [](IAttribute& a) { return a.getStringW(); });
const Get asColor = getter("getColor", [](IAttribute& a) { return a.getColor(); });
const Get asColorf = getter("getColorf", [](IAttribute& a) { return a.getColorf(); });
const Get asVector = getter("getVector", [](IAttribute& a) { return a.getVector(); });
const Get asRect = getter("getRect", [](IAttribute& a) { return a.getRect(); });
const Get asQuaternion = getter("getQuaternion", [](IAttribute& a) { return a.getQuaternion(); });
const Get asMatrix = getter("getMatrix", [](IAttribute& a) { return a.getMatrix(); });
const Get asPlane = getter("getPlane", [](IAttribute& a) { return a.getPlane(); });
const Get asBox = getter("getBBox", [](IAttribute& a) { return a.getBBox(); });
const Get asLine3 = getter("getLine3d", [](IAttribute& a) { return a.getLine3d(); });
// The stringc around the result is needed: a bare character pointer passed to show would convert
// to bool and print as true instead of as its text.
const Get asEnum = getter("getEnum", [](IAttribute& a) { return core::stringc(a.getEnum()); });
const Get asPointer = getter("getUserPointer", [](IAttribute& a) {
    // A pointer has no show of its own, so it is turned into an integer of pointer size and then
    // into an s32. A null pointer prints as 0, which is what the row expects.
    return static_cast<s32>(reinterpret_cast<std::uintptr_t>(a.getUserPointer()));
});

// ---- the table ----

const video::SColor OpaqueRed(255, 255, 0, 0);
// Three corners of a right triangle in the plane z = 0, which make the expected normal easy to
// work out by hand.
const core::vector3df O(0, 0, 0), X(1, 0, 0), Y(0, 1, 0);

// A position read as a matrix fills the first elements in order, not the translation, and the
// others stay those of the identity. For (3, 4) that is m[0] = 3 and m[1] = 4. A vector of three
// numbers, in contrast, becomes a translation.
core::matrix4 positionAsMatrix()
{
    core::matrix4 m;
    m[0] = 3;
    m[1] = 4;
    return m;
}

// To cover another conversion, add a row here; the test needs no change. The position of a row is
// its number in failure messages.
std::vector<Row> rows()
{
    // The expected values are written out instead of being taken from a second conversion. Some
    // number texts read in unexpected ways and are pinned as they are: ".5" gives 5 but "-.5"
    // gives -0.5, and "1e2" gives the two numbers 1 and 2 while "+1.5e2" gives the single number
    // 150.
    return {
        // bool: only the exact text "true" is true
        {boolean(false), {setText("TRUE")}, asBool, show(false)},
        {boolean(false), {setText("true")}, asBool, show(true)},
        {boolean(false), {setText("true")}, asInt, show(1)},
        {boolean(false), {setText("true")}, asText, show(core::stringc("true"))},
        {boolean(true), {setFloat(0.0f)}, asFloat, show(0.0f)},

        // int: strtol reading, truncation, no bool
        {integer(0), {setText("42abc")}, asInt, show(42)},
        {integer(5), {setText("abc")}, asInt, show(0)},
        {integer(0), {setText("  -12")}, asInt, show(-12)},
        {integer(0), {setText("99999999999")}, asInt, show(2147483647)},
        {integer(0), {setFloat(-2.7f)}, asInt, show(-2)},
        {integer(0), {setFloat(1e20f)}, asInt, show(2147483647)},
        {integer(7), {setBool(true)}, asInt, show(7)},
        {integer(-3), {}, asTextW, show(core::stringw(L"-3"))},

        // float: six decimals, truncation toward zero
        {real(1.5f), {}, asText, show(core::stringc("1.500000"))},
        {real(-1.9f), {}, asInt, show(-1)},
        {real(0.0f), {setText("2.25x")}, asFloat, show(2.25f)},

        // vector: the list text and the number-list parse of mixed text
        {vector(1, 2, 3), {}, asText, show(core::stringc("1.000000, 2.000000, 3.000000"))},
        {vector(9, 9, 9), {setText("4 5")}, asVector, show(core::vector3df(4, 5, 0))},
        {vector(0, 0, 0), {setText("a7,b8,c9,d10")}, asVector, show(core::vector3df(7, 8, 9))},
        {vector(0, 0, 0), {setText(".5")}, asVector, show(core::vector3df(5, 0, 0))},
        {vector(0, 0, 0), {setText("-.5")}, asVector, show(core::vector3df(-0.5f, 0, 0))},
        {vector(0, 0, 0), {setText("1e2")}, asVector, show(core::vector3df(1, 2, 0))},
        {vector(0, 0, 0), {setText("+1.5e2")}, asVector, show(core::vector3df(150, 0, 0))},
        {vector(0, 0, 0), {setBool(true)}, asVector, show(core::vector3df(1, 1, 1))},
        {vector(1, 2, 3), {}, asQuaternion, show(core::quaternion(1, 2, 3, 0))},
        {vector(1, 2, 3), {}, asMatrix, show(translation(1, 2, 3))},
        {vector(1, 2, 3), {}, asInt, show(1)},

        // rectangles and positions
        {rect(0, 0, 0, 0), {setText("1.9, 2.9, 3.9, 4.9")}, asRect, show(core::recti(1, 2, 3, 4))},
        {rect(0, 0, 0, 0), {setText("-3 x 7")}, asRect, show(core::recti(-3, 7, 0, 0))},
        {position(3, 4), {}, asRect, show(core::recti(3, 4, 3, 4))},
        {position(3, 4), {}, asMatrix, show(positionAsMatrix())},
        {position(0, 0), {setDimension(8, 9)}, asRect, show(core::recti(8, 9, 8, 9))},
        {rect(255, 0, 51, 255), {}, asColorf, show(video::SColorf(1, 0, 0.2f, 1))},

        // colours: hex text, the colour integer, channel truncation
        {color(OpaqueRed), {}, asTextW, show(core::stringw(L"ffff0000"))},
        {color(OpaqueRed), {}, asText, show(core::stringc("1.000000, 0.000000, 0.000000, 1.000000"))},
        {color(OpaqueRed), {}, asInt, show(-65536)},
        {color(OpaqueRed), {}, asFloat, show(4294901760.0f)},
        {color(OpaqueRed), {setBool(true)}, asColorf, show(video::SColorf(0, 0, 0.003921569f, 0))},
        {color(OpaqueRed), {setText("80ff0000")}, asColorf, show(video::SColorf(1, 0, 0, 128 / 255.0f))},
        {color(OpaqueRed), {setText("80ff0000")}, asColor, show(video::SColor(128, 255, 0, 0))},
        {color(OpaqueRed), {setText("not hex")}, asTextW, show(core::stringw(L"ffff0000"))},
        {color(video::SColor(0u)), {setInt(0x7F102030)}, asColor, show(video::SColor(0x7F, 0x10, 0x20, 0x30))},
        {colorf(video::SColorf(0.5f, 0, 0, 1)), {}, asColor, show(video::SColor(255, 127, 0, 0))},
        {colorf(video::SColorf(-0.5f, 2.0f, 0, 1)), {}, asColor, show(video::SColor(255, 0, 254, 0))},
        {colorf(video::SColorf(0, 0, 0, 0)), {setColor(OpaqueRed)}, asColorf, show(video::SColorf(1, 0, 0, 1))},
        {colorf(video::SColorf(0, 0, 0, 0)), {setFloat(4294901760.0f)}, asColor, show(OpaqueRed)},
        {floatList(3), {setFloat(0.25f)}, asColorf, show(video::SColorf(0.25f, 0.25f, 0.25f, 0))},

        // rotations and planes
        {quaternion(0, 0, 0, 1), {}, asMatrix, show(unflaggedIdentity())},
        {matrix(core::matrix4()), {}, asQuaternion, show(core::quaternion(0, 0, 0, 1))},
        {triangle(O, X, Y), {}, asPlane, show(core::plane3df(core::vector3df(0, 0, -1), -0.0f))},
        {triangle(X, X, X), {}, asPlane, show(core::plane3df(core::vector3df(0, 0, 0), -0.0f))},
        {box(core::aabbox3df(1, 2, 3, 4, 5, 6)), {setBox(core::aabbox3df(-1, -2, -3, 7, 8, 9))}, asBox,
         show(core::aabbox3df(-1, -2, -3, 7, 8, 9))},
        {line3(core::line3df(1, 2, 3, 4, 5, 6)), {setLine3(core::line3df(6, 5, 4, 3, 2, 1))}, asLine3,
         show(core::line3df(6, 5, 4, 3, 2, 1))},
        {line3(core::line3df(1, 2, 3, 4, 5, 6)), {setLine3i(core::line3di(7, 8, 9, 10, 11, 12))}, asLine3,
         show(core::line3df(7, 8, 9, 10, 11, 12))},
        {floatList(2), {setVector(1, 2, 3)}, asVector, show(core::vector3df(1, 2, 0))},

        // strings
        {narrow("42"), {}, asInt, show(42)},
        {narrow("42"), {}, asFloat, show(42.0f)},
        {narrow("TRUE"), {}, asBool, show(true)},
        {narrow("true "), {}, asBool, show(false)},
        {wide(L"true"), {}, asBool, show(true)},
        {wide(L"\x174rue"), {}, asBool, show(false)},
        {wide(L""), {setText("\xE9")}, asTextW, show(core::stringw(L"\xFFFFFFE9"))},
        {narrow(""), {setWide(L"\x141\x2362")}, asText, show(core::stringc("Ab"))},
        {narrow(""), {setFloat(2.5f)}, asText, show(core::stringc("2.500000"))},
        {wide(L""), {setInt(-7)}, asTextW, show(core::stringw(L"-7"))},

        // enumerations: literals matched without case
        {redGreen("green"), {}, asInt, show(1)},
        {redGreen("blue"), {}, asInt, show(-1)},
        {redGreen("blue"), {}, asBool, show(true)},
        {redGreen("red"), {}, asBool, show(false)},
        {redGreen("Red"), {setInt(5)}, asEnum, show(core::stringc(""))},
        {redGreen(""), {setInt(0)}, asEnum, show(core::stringc("Red"))},
        {redGreen(""), {setFloat(1.9f)}, asEnum, show(core::stringc("Green"))},
        {redGreen("Reddish"), {}, asFloat, show(-1.0f)},

        // string arrays have no text or number
        {stringArray(), {}, asText, show(core::stringc(""))},
        {stringArray(), {}, asInt, show(0)},

        // a user pointer never takes an address from text
        {userPointer(nullptr), {setText("0x1000")}, asPointer, show(0)},
        {userPointer(nullptr), {}, asTextW, show(core::stringw(L""))},
    };
}

} // namespace

TEST(AttributeConversion, MatrixOfKindsSettersAndGetters)
{
    const std::vector<Row> table = rows();
    for (size_t i = 0; i < table.size(); ++i)
    {
        const Row& row = table[i];
        // Each row gets a new attribute, so what the setters of one row leave behind cannot reach
        // the next.
        IAttribute* a = row.Attribute.Make();
        std::string steps;
        for (const Step& s : row.Setters)
        {
            s.Apply(*a);
            // Collects the setters in the order applied, for the message only.
            steps += s.Desc + " ";
        }
        // EXPECT lets the remaining rows run after a mismatch, and it also makes sure that the
        // drop below is reached.
        EXPECT_EQ(row.Getter.Read(*a), row.Expected)
            << "row " << i << ": " << row.Attribute.Desc << ", " << steps << "then " << row.Getter.Desc;
        a->drop();
    }
}

TEST(AttributeConversion, KindsNeverChange)
{
    // Conversions write into the existing value; an int given a float stays
    // an int, a colour given text stays a colour.
    io::CIntAttribute i("i", 0, false);
    // Both attributes in this test are local objects that end with the block, so neither is
    // dropped.
    i.setFloat(2.7f);
    i.setString("x");
    EXPECT_EQ(i.getType(), io::EAT_INT);
    io::CColorAttribute c("c", video::SColor(0u), false);
    // These digits would also make a plain decimal number, but a colour reads them as hex: alpha
    // 12, red 34, green 56, blue 78.
    c.setString("12345678");
    EXPECT_EQ(c.getType(), io::EAT_COLOR);
    EXPECT_EQ(std::wstring(c.getTypeString()), L"color");
}

TEST(AttributeConversion, NumberListsKeepTheirKindWhenAskedForTheOtherArray)
{
    io::CRectAttribute r("r", core::recti(1, 2, 3, 4), false);
    // The floats are a converted copy. The list itself still holds ints, as isFloat and the text
    // without decimals show afterwards.
    const core::array<f32> floats = r.getFloatArray();
    ASSERT_EQ(floats.size(), 4u);
    EXPECT_EQ(floats[3], 4.0f);
    EXPECT_FALSE(r.isFloat());
    EXPECT_STREQ(r.getString().c_str(), "1, 2, 3, 4");

    io::CVector3DAttribute v("v", core::vector3df(1.9f, -2.9f, 3), false);
    // Conversion cuts toward zero on both sides: 1.9 becomes 1 and -2.9 becomes -2.
    const core::array<s32> ints = v.getIntArray();
    ASSERT_EQ(ints.size(), 3u);
    EXPECT_EQ(ints[0], 1);
    EXPECT_EQ(ints[1], -2);
    EXPECT_TRUE(v.isFloat());

    // Array setters zero what the array does not reach and ignore the rest.
    core::array<s32> two;
    two.push_back(7);
    two.push_back(8);
    // Two ints for three numbers: the vector becomes (7, 8, 0), and its old third number, 3, is
    // gone.
    v.setIntArray(two);
    EXPECT_EQ(show(v.getVector()), show(core::vector3df(7, 8, 0)));
    core::array<f32> five;
    for (int k = 0; k < 5; ++k)
        five.push_back(k + 0.5f);
    // The array holds 0.5 to 4.5. The first four are cut to 0, 1, 2 and 3, and the fifth has no
    // place in a rectangle.
    r.setFloatArray(five);
    EXPECT_EQ(show(r.getRect()), show(core::recti(0, 1, 2, 3)));
}

TEST(AttributeConversion, TypesAndTypeStringsOfEveryClass)
{
    struct Case
    {
        // Owned by the table until the loop below drops it.
        IAttribute* Attribute;
        io::E_ATTRIBUTE_KIND Kind;
        // The name is compared letter by letter, so the capital in "userPointer" counts.
        const wchar_t* Type;
    };
    // All the attributes are made here at once, each with a plain starting value, because only
    // kind and type name are checked. A new attribute class needs its own line.
    const Case cases[] = {
        {DUZ_NEW io::CIntAttribute("a", 0, false), io::EAT_INT, L"int"},
        {DUZ_NEW io::CFloatAttribute("a", 0, false), io::EAT_FLOAT, L"float"},
        {DUZ_NEW io::CStringAttribute("a", "", false), io::EAT_STRING, L"string"},
        {DUZ_NEW io::CBoolAttribute("a", false, false), io::EAT_BOOL, L"bool"},
        {DUZ_NEW io::CEnumAttribute("a", "", nullptr, false), io::EAT_ENUM, L"enum"},
        {DUZ_NEW io::CColorAttribute("a", video::SColor(0u), false), io::EAT_COLOR, L"color"},
        {DUZ_NEW io::CColorfAttribute("a", video::SColorf(), false), io::EAT_COLORF, L"colorf"},
        {DUZ_NEW io::CVector3DAttribute("a", core::vector3df(), false), io::EAT_VECTOR3D, L"vector3d"},
        {DUZ_NEW io::CPosition2DAttribute("a", core::position2di(), false), io::EAT_POSITION2D, L"position"},
        {DUZ_NEW io::CRectAttribute("a", core::recti(), false), io::EAT_RECT, L"rect"},
        {DUZ_NEW io::CMatrixAttribute("a", core::matrix4(), false), io::EAT_MATRIX, L"matrix"},
        {DUZ_NEW io::CQuaternionAttribute("a", core::quaternion(), false), io::EAT_QUATERNION, L"quaternion"},
        {DUZ_NEW io::CBBoxAttribute("a", core::aabbox3df(), false), io::EAT_BBOX, L"box3d"},
        {DUZ_NEW io::CPlaneAttribute("a", core::plane3df(), false), io::EAT_PLANE, L"plane"},
        {DUZ_NEW io::CTriangleAttribute("a", core::triangle3df(), false), io::EAT_TRIANGLE3D, L"triangle"},
        {DUZ_NEW io::CLine2dAttribute("a", core::line2df(), false), io::EAT_LINE2D, L"line2d"},
        {DUZ_NEW io::CLine3dAttribute("a", core::line3df(), false), io::EAT_LINE3D, L"line3d"},
        {DUZ_NEW io::CStringWArrayAttribute("a", core::array<core::stringw>(), false), io::EAT_STRINGWARRAY,
         L"stringwarray"},
        {DUZ_NEW io::CNumbersAttribute("a", 2, true, false), io::EAT_FLOATARRAY, L"floatlist"},
        {DUZ_NEW io::CNumbersAttribute("a", 2, false, false), io::EAT_INTARRAY, L"intlist"},
        {DUZ_NEW io::CBinaryAttribute("a", nullptr, 0, false), io::EAT_BINARY, L"binary"},
        {DUZ_NEW io::CUserPointerAttribute("a", nullptr, false), io::EAT_USER_POINTER, L"userPointer"},
    };
    for (const Case& c : cases)
    {
        // A mismatch must not leave the loop, or this attribute and the ones after it would not be
        // dropped; EXPECT goes on where ASSERT would return.
        EXPECT_EQ(c.Attribute->getType(), c.Kind) << c.Type;
        // Building a wstring makes this compare characters; two bare pointers would be compared by
        // address.
        EXPECT_EQ(std::wstring(c.Attribute->getTypeString()), c.Type);
        c.Attribute->drop();
    }
}
