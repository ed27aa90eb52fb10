// The string template: inline and heap storage, widening and narrowing,
// comparison, trimming, growth and number text.
#include "core/string.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

using duz::s32;
using duz::u32;
using duz::core::stringc;
using duz::core::stringw;

namespace
{

// Copies up to the first zero, so an element after an embedded zero is lost. The tests therefore
// check size() separately where the length matters.
std::string str(const stringc& s)
{
    return std::string(s.c_str());
}

TEST(String, DefaultIsEmptyInline)
{
    stringc s;
    EXPECT_EQ(s.size(), 0u);
    // The allocated size counts the terminator, so even an empty string has one element.
    EXPECT_EQ(s.allocated_size(), 1u);
    EXPECT_TRUE(s.isInline());
    EXPECT_EQ(s.c_str()[0], 0);
}

// The inline buffer serves up to 15 elements with the terminator.
TEST(String, InlineUpToFifteenElements)
{
    struct Case
    {
        const char* text;
        bool inlineBuffer;
        u32 allocated;
    };
    const Case cases[] = {
        {"", true, 1},
        {"abcdefghijklmn", true, 15},   // 14 characters
        {"abcdefghijklmno", false, 16}, // 15 characters
        {"abcdefghijklmnopqrstuvwxyz", false, 27},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        stringc narrow(c.text);
        // The limit is in elements, not bytes, so wide text moves to the heap at the same length
        // as narrow text.
        stringw wide(c.text);
        EXPECT_EQ(narrow.isInline(), c.inlineBuffer);
        EXPECT_EQ(narrow.allocated_size(), c.allocated);
        EXPECT_EQ(wide.isInline(), c.inlineBuffer);
        EXPECT_EQ(wide.allocated_size(), c.allocated);

        // Copies follow the same rule and never share storage.
        stringc copy(narrow);
        EXPECT_EQ(copy.isInline(), c.inlineBuffer);
        EXPECT_NE(copy.c_str(), narrow.c_str());
        EXPECT_EQ(copy, narrow);
    }

    stringc grows("abcdefghijklmn");
    // The fifteenth character needs a sixteenth element for the terminator, which no longer fits
    // inside the object.
    grows.append('o');
    EXPECT_FALSE(grows.isInline());
    EXPECT_EQ(grows.allocated_size(), 16u);
    EXPECT_EQ(str(grows), "abcdefghijklmno");
}

TEST(String, WideningIsSignedAndNarrowingKeepsTheLowByte)
{
    stringw w("abc");
    EXPECT_EQ(w.size(), 3u);
    EXPECT_EQ(w.allocated_size(), 4u);
    EXPECT_EQ(w[2], L'c');

    const char accented[] = {'\xE9', 0};
    // 0xE9 in a signed char is 233 - 256 = -23, and widening keeps that value. In an unsigned
    // 16-bit element the same value reads as 0xFFE9.
    EXPECT_EQ(static_cast<s32>(stringw(accented)[0]), -23);
    EXPECT_EQ(duz::core::string<unsigned short>(accented)[0], 0xFFE9);
    EXPECT_EQ(static_cast<long>(duz::core::string<unsigned long>(accented)[0]), -23L);

    // Only the low byte survives: 0x141 becomes 0x41, which is 'A', and 0x2062 becomes 0x62, which
    // is 'b'. Different wide texts can thus become equal when narrowed.
    const wchar_t wide[] = {0x141, 0x2062, 0x63, 0};
    EXPECT_EQ(str(stringc(wide)), "Abc");

    stringc assigned;
    assigned = w;
    EXPECT_EQ(str(assigned), "abc");
}

TEST(String, NullTextIsTheEmptyText)
{
    const char* none = nullptr;
    stringc s(none);
    EXPECT_EQ(s.size(), 0u);
    s = "something longer than fifteen";
    // Assigning null to a filled string must empty it, not leave the old text in place.
    s = none;
    EXPECT_EQ(s.size(), 0u);
    EXPECT_EQ(s.c_str()[0], 0);
    s.append(none);
    s += none;
    EXPECT_EQ(s.size(), 0u);
    // Null reads as empty text when constructing, assigning or appending, but in a comparison it
    // equals nothing, not even an empty string.
    EXPECT_FALSE(s == none);
    EXPECT_TRUE(s != none);
    // The length is ignored when there is no text to read.
    EXPECT_EQ(stringc(none, 3).size(), 0u);
}

TEST(String, TextWithLengthTakesExactlyThatMany)
{
    const char raw[] = {'a', 0, 'b', 'c'};
    stringc s(raw, 4);
    EXPECT_EQ(s.size(), 4u);
    EXPECT_EQ(s[1], 0);
    EXPECT_EQ(s[3], 'c');
    // Reading at index size() is allowed and gives the terminator, here behind a text that also
    // holds a zero of its own.
    EXPECT_EQ(s[4], 0);
}

TEST(String, SelfAssignmentAndAssignmentFromItsOwnText)
{
    stringc s("a text long enough to live on the heap");
    s = s;
    EXPECT_EQ(str(s), "a text long enough to live on the heap");
    // The source lies in the string's own storage, so the old block may not be freed before its
    // text has been copied.
    s = s.c_str();
    EXPECT_EQ(str(s), "a text long enough to live on the heap");
    // Offset 27 leaves 11 characters, so the target is the inline buffer while the source is still
    // the heap block.
    s = s.c_str() + 27; // a tail of itself, moving into the inline buffer
    EXPECT_EQ(str(s), "on the heap");
    // Source and target now overlap within the inline buffer. Copying has to run from the front,
    // or the tail would be overwritten before it is read.
    s = s.c_str() + 3;
    EXPECT_EQ(str(s), "the heap");
}

TEST(String, SubString)
{
    struct Case
    {
        u32 begin;
        s32 length;
        const char* expected;
    };
    // A length past the end is cut to what is left: from 2 in "hello" that is 3 characters. A
    // start at or beyond the end, or a length of zero or less, gives an empty string.
    const Case cases[] = {
        {2, 100, "llo"}, {5, 1, ""}, {0, 0, ""}, {0, -3, ""}, {1, 3, "ell"}, {0, 5, "hello"}, {9, 2, ""},
    };
    const stringc hello("hello");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        const stringc sub = hello.subString(c.begin, c.length);
        EXPECT_EQ(str(sub), c.expected);
        EXPECT_EQ(sub.size(), std::string(c.expected).size());
    }
    // The result is sized for the 3 characters found and the terminator, not for the 100 asked
    // for.
    EXPECT_EQ(hello.subString(2, 100).allocated_size(), 4u);
}

TEST(String, Trim)
{
    struct Case
    {
        const char* text;
        const char* expected;
    };
    // Spaces, tabs, carriage returns and line feeds are trimmed at both ends and kept in the
    // middle. A vertical tab does not count as white space here.
    const Case cases[] = {
        {"  \ta b\r\n", "a b"}, {"   ", ""}, {"", ""}, {"x", "x"}, {"\n\nlong text past fifteen elements\t", "long text past fifteen elements"},
        {"keep\v", "keep\v"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        stringc s(c.text);
        EXPECT_EQ(str(s.trim()), c.expected);
        // trim changes the string itself as well as returning it, so the size is read from s.
        EXPECT_EQ(s.size(), std::string(c.expected).size());
    }
    stringw w(L"  wide \t");
    EXPECT_TRUE(w.trim() == L"wide");
}

TEST(String, Comparison)
{
    struct Case
    {
        const char* a;
        const char* b;
        bool less;
        bool equal;
        bool equalIgnoringCase;
    };
    // Order goes by element value, with a prefix before the longer text. 'A' is 65 and sorts
    // before 'a' at 97. '[' and '{' are 32 apart like a letter pair, so folding without a range
    // check would make them equal.
    const Case cases[] = {
        {"ab", "abc", true, false, false},
        {"b", "a", false, false, false},
        {"same", "same", false, true, true},
        {"ABC", "abc", true, false, true},
        {"ABC", "abcd", true, false, false},
        {"", "a", true, false, false},
        {"\xE9", "a", true, false, false}, // plain char is signed
        {"[", "{", true, false, false},    // only A-Z fold
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        const stringc a(c.a);
        const stringc b(c.b);
        EXPECT_EQ(a < b, c.less);
        EXPECT_EQ(a == b, c.equal);
        EXPECT_EQ(a != b, !c.equal);
        // Comparing with plain text is a separate operator and must agree with comparing two
        // strings.
        EXPECT_EQ(a == c.b, c.equal);
        EXPECT_EQ(a.equals_ignore_case(b), c.equalIgnoringCase);
        if (c.equal)
        {
            // Equal strings may not be less in either direction, which sorting relies on.
            EXPECT_FALSE(b < a);
        }
    }
}

TEST(String, FindLastMakeLowerAndErase)
{
    stringc path("dir/sub/file.tex");
    EXPECT_EQ(path.findLast('/'), 7);
    EXPECT_EQ(path.findLast('#'), -1);
    EXPECT_EQ(path.findLast(0), 16); // the terminator counts

    stringc mixed("MiXeD \xC0Z[");
    mixed.make_lower();
    // Only A to Z change. The byte 0xC0 and '[', which comes right after 'Z', stay as they are.
    EXPECT_EQ(str(mixed), "mixed \xC0z[");

    stringc word("abcd");
    word.erase(1);
    EXPECT_EQ(str(word), "acd");
    EXPECT_EQ(word.size(), 3u);
}

TEST(String, AppendGrowsExactly)
{
    stringc s("a");
    s.append('b');
    EXPECT_EQ(s.allocated_size(), 3u);
    s += "cd";
    EXPECT_EQ(s.allocated_size(), 5u);
    s += stringc("ef");
    EXPECT_EQ(s.allocated_size(), 7u);
    EXPECT_EQ(str(s), "abcdef");

    // The + operator builds a new string, so s keeps its text.
    stringc t = s + "gh" + stringc("ij");
    EXPECT_EQ(str(t), "abcdefghij");
    EXPECT_EQ(str(s), "abcdef");

    stringw w(L"x");
    w += "yz"; // narrow text into a wide string
    EXPECT_TRUE(w == L"xyz");
}

// A text inside the object takes exactly what it needs (the test above);
// once on the heap every kind of append grows the block by half again, so a
// long text built a piece at a time is copied a few dozen times, not once
// per piece. Copies still take exactly their size.
TEST(String, AppendsOnTheHeapGrowByHalfAgain)
{
    stringc s("abcdefghijklmn");
    s.append('o'); // leaves the object: exactly 16
    EXPECT_EQ(s.allocated_size(), 16u);
    s.append('p'); // 17 needed
    // Half of 16 is added, giving 24; the next step gives 24 + 12 = 36. From 36 the rule would
    // only reach 54, so the 67 elements needed are taken instead.
    EXPECT_EQ(s.allocated_size(), 24u);
    s += "0123456789"; // 27 needed
    EXPECT_EQ(s.allocated_size(), 36u);
    s += stringc("a text of forty characters, more or less"); // 67 needed, more than half again
    EXPECT_EQ(s.allocated_size(), 67u);
    EXPECT_EQ(str(s), "abcdefghijklmnop0123456789a text of forty characters, more or less");

    u32 growths = 0;
    u32 last = s.allocated_size();
    for (int i = 0; i < 200000; ++i)
    {
        s.append(static_cast<char>('a' + i % 26));
        if (s.allocated_size() != last)
        {
            ++growths;
            last = s.allocated_size();
        }
    }
    EXPECT_EQ(s.size(), 200066u);
    // Growing by half from 67 elements passes 200067 after about 20 steps. Growing to the exact
    // need would take 200000.
    EXPECT_LT(growths, 30u);
    EXPECT_EQ(s[200065], static_cast<char>('a' + 199999 % 26));

    const stringc copy(s);
    // 200066 characters and the terminator: the spare room of the source is not copied.
    EXPECT_EQ(copy.allocated_size(), 200067u);
    EXPECT_EQ(copy, s);
}

TEST(String, AppendingItselfCopiesFirst)
{
    stringc s("abcdefgh");
    // The 16 characters no longer fit inline, so the storage moves while the source is that same
    // storage.
    s.append(s);
    EXPECT_EQ(str(s), "abcdefghabcdefgh");
    s += s;
    EXPECT_EQ(str(s), "abcdefghabcdefghabcdefghabcdefgh");
    // The argument points at the last 8 of 32 characters, inside the block that growing may
    // replace.
    s.append(s.c_str() + 24);
    EXPECT_EQ(str(s), "abcdefghabcdefghabcdefghabcdefghabcdefgh");
}

TEST(String, ReallocateCutsAndKeepsATerminator)
{
    stringc s("a text long enough to live on the heap");
    // The size given includes the terminator, so 6 elements keep 5 characters.
    s.reallocate(6);
    EXPECT_TRUE(s.isInline());
    EXPECT_EQ(s.allocated_size(), 6u);
    EXPECT_EQ(str(s), "a tex");
    s.reallocate(40);
    EXPECT_EQ(str(s), "a tex");
    // Where the text lives follows the room asked for, not its length: five characters with 40
    // elements are on the heap.
    EXPECT_FALSE(s.isInline());
}

TEST(String, NumberText)
{
    struct IntCase
    {
        int value;
        const char* text;
    };
    // INT_MIN has no positive counterpart in an int, so plain negation before writing the digits
    // would overflow.
    const IntCase ints[] = {{0, "0"}, {7, "7"}, {-5, "-5"}, {1234567890, "1234567890"}, {INT_MAX, "2147483647"},
        {INT_MIN, "-2147483648"}};
    for (const IntCase& c : ints)
    {
        EXPECT_EQ(str(stringc(c.value)), c.text);
        stringw w(c.value);
        EXPECT_TRUE(w == stringw(c.text).c_str());
    }
    EXPECT_EQ(str(stringc(4294967295u)), "4294967295");
    EXPECT_EQ(str(stringc(0u)), "0");

    // Floats are written with six digits after the point, whatever their value needs.
    EXPECT_TRUE(stringw(1.5f) == L"1.500000");
    EXPECT_EQ(str(stringc(-0.25f)), "-0.250000");

    stringc s("n=");
    // A number is appended as its text, not as a character code, and without a separator: "-12",
    // "3" and "0.500000" run together.
    s += -12;
    s += 3u;
    s += 0.5f;
    EXPECT_EQ(str(s), "n=-1230.500000");
}

} // namespace
