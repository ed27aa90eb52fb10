#include "core/Encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace duz;
using namespace duz::core;

namespace
{

class CharacterEncoding : public ::testing::Test
{
protected:
    void SetUp() override { setCharacterEncoding(ENC_UTF8); }
    void TearDown() override { setCharacterEncoding(ENC_SINGLE_BYTE); }
};

// a, e with acute (C3 A9), b
const c8 kAeb[] = "a\xC3\xA9" "b";
// a, stray continuation byte, euro sign (E2 82 AC), b
const c8 kStray[] = "a\x80\xE2\x82\xAC" "b";
// a, then a three-byte lead cut short by the end of the text
const c8 kCut[] = "a\xE2";

std::string bytes(const string<c8>& s)
{
    return std::string(s.c_str(), s.size());
}

TEST_F(CharacterEncoding, SettingStartsSingleByteAndKeepsAnyValue)
{
    setCharacterEncoding(ENC_SINGLE_BYTE);
    EXPECT_EQ(getCharacterEncoding(), ENC_SINGLE_BYTE);
    setCharacterEncoding(static_cast<Encoding>(7));
    EXPECT_EQ(static_cast<int>(getCharacterEncoding()), 7);
}

// The index helpers of UTF-8 text, one row per call.
TEST_F(CharacterEncoding, Utf8IndexTable)
{
    enum Fn
    {
        CharFromByte,
        ByteFromChar,
        Next,
        Prev,
        Value
    };
    const struct
    {
        const c8* text;
        Fn fn;
        s32 arg;
        s32 expected;
    } rows[] = {
        {kAeb, CharFromByte, 0, 0},
        {kAeb, CharFromByte, 1, 1},
        {kAeb, CharFromByte, 2, 2}, // inside the sequence: the following character
        {kAeb, CharFromByte, 3, 2},
        {kAeb, CharFromByte, 4, -1}, // at the byte length
        {kAeb, CharFromByte, -1, -1},
        {kAeb, ByteFromChar, 0, 0},
        {kAeb, ByteFromChar, 1, 1},
        {kAeb, ByteFromChar, 2, 3},
        {kAeb, ByteFromChar, 3, -1}, // at the character count
        {kAeb, ByteFromChar, -1, -1},
        {kAeb, Next, 0, 1},
        {kAeb, Next, 1, 3},
        {kAeb, Next, 3, 3}, // the last character stays
        {kAeb, Next, 4, -1},
        {kAeb, Prev, 0, 0},
        {kAeb, Prev, 1, 0},
        {kAeb, Prev, 3, 1},
        {kAeb, Prev, 4, -1},
        {kAeb, Value, 0, 'a'},
        {kAeb, Value, 1, 0xE9},
        {kAeb, Value, 2, 'b'},
        {kAeb, Value, 3, 0},
        {kAeb, Value, -1, 0},
        // Stray bytes are walked over without counting.
        {kStray, CharFromByte, 2, 1},
        {kStray, CharFromByte, 5, 2},
        {kStray, ByteFromChar, 1, 1}, // the walk stops on the stray byte
        {kStray, ByteFromChar, 2, 5},
        {kStray, Value, 1, 0}, // the stray byte there: its low seven bits
        {kStray, Value, 2, 'b'},
        {kStray, Next, 0, 1},
        {kStray, Prev, 5, 1},
        // A sequence cut short by the end ends every walk.
        {kCut, CharFromByte, 1, 1},
        {kCut, ByteFromChar, 0, 0},
        {kCut, ByteFromChar, 1, -1},
        {kCut, Value, 0, 'a'},
        {kCut, Value, 1, 0},
        {kCut, Next, 0, 0}, // 'a' is the last whole character
        {"", CharFromByte, 0, -1},
        {"", Next, 0, -1},
        {"", Value, 0, 0},
    };
    for (const auto& r : rows)
    {
        s32 got = 0;
        switch (r.fn)
        {
        case CharFromByte:
            got = getCharIndexFromByteIndex(r.text, r.arg);
            break;
        case ByteFromChar:
            got = getByteIndexFromCharIndex(r.text, r.arg);
            break;
        case Next:
            got = getNextCharIndex(r.text, r.arg);
            break;
        case Prev:
            got = getPrevCharIndex(r.text, r.arg);
            break;
        case Value:
            got = getValueFromCharIndex(r.text, r.arg);
            break;
        }
        EXPECT_EQ(got, r.expected) << "function " << r.fn << " on \"" << r.text << "\" at " << r.arg;
    }
}

TEST_F(CharacterEncoding, Utf8Lengths)
{
    EXPECT_EQ(encodedStrlen(kAeb), 3);
    EXPECT_EQ(encodedStrlen(kStray), 3);
    EXPECT_EQ(encodedStrlen(kCut), 1);
    EXPECT_EQ(encodedStrlen("\xF0\x9D\x84\x9E"), 1);
    EXPECT_EQ(encodedStrlen(""), 0);
    EXPECT_EQ(encodedStrlen(nullptr), 0);
}

TEST_F(CharacterEncoding, Utf8Values)
{
    EXPECT_EQ(getCharValue("\xC3\xA9"), 0xE9);
    EXPECT_EQ(getCharValue("\xE2\x82\xAC"), 0x20AC);
    EXPECT_EQ(getCharValue("\xF0\x9D\x84\x9E"), 0x1D11E);
    EXPECT_EQ(getCharValue("A"), 'A');
    EXPECT_EQ(getCharValue("ab"), ((('a' & 0x1F) << 6) | ('b' & 0x3F))); // the whole text is one sequence
    EXPECT_EQ(getCharValue("abcde"), 0);

    const c8* cursor = kStray;
    std::vector<s32> values;
    std::vector<long> steps;
    for (int i = 0; i < 5; ++i)
    {
        const c8* before = cursor;
        values.push_back(iterateString(cursor));
        steps.push_back(cursor - before);
    }
    EXPECT_EQ(values, (std::vector<s32>{'a', 0, 0x20AC, 'b', 0}));
    // At the terminator the cursor still steps over it.
    EXPECT_EQ(steps, (std::vector<long>{1, 1, 3, 1, 1}));

    // A cut-off sequence stops on the terminator and gives 0.
    cursor = kCut + 1;
    EXPECT_EQ(iterateString(cursor), 0);
    EXPECT_EQ(cursor, kCut + 2);
}

TEST_F(CharacterEncoding, Utf8EncodeChar)
{
    EXPECT_EQ(bytes(encodeChar('A')), "A");
    EXPECT_EQ(bytes(encodeChar(0xE9)), "\xC3\xA9");
    EXPECT_EQ(bytes(encodeChar(0x7FF)), "\xDF\xBF");
    EXPECT_EQ(bytes(encodeChar(0x20AC)), "\xE2\x82\xAC");
    EXPECT_EQ(bytes(encodeChar(0x10000)), "\xF0\x90\x80\x80");
    EXPECT_EQ(bytes(encodeChar(0x10FFFF)), "\xF4\x8F\xBF\xBF");
    EXPECT_EQ(bytes(encodeChar(0x110000)), "");
    EXPECT_EQ(bytes(encodeChar(0)), "");
}

TEST_F(CharacterEncoding, Utf8Substrings)
{
    EXPECT_EQ(bytes(encodedSubstr(kAeb, 1, 1)), "\xC3\xA9");
    EXPECT_EQ(bytes(encodedSubstr(kAeb, 1, 0)), "\xC3\xA9" "b"); // length 0: the rest
    EXPECT_EQ(bytes(encodedSubstr(kAeb, 1, 99)), "\xC3\xA9" "b");
    EXPECT_EQ(bytes(encodedSubstr(kAeb, 3, 1)), "");
    EXPECT_EQ(bytes(encodedSubstr(kAeb, 0, -1)), "");
    EXPECT_EQ(bytes(encodedSubstr(kAeb, -1, 1)), "");
    EXPECT_EQ(bytes(encodedSubstr(kAeb, 0, 2147483647)), kAeb);
    // Stray bytes travel with the characters they stand between.
    EXPECT_EQ(bytes(encodedSubstr(kStray, 0, 2)), "a\x80\xE2\x82\xAC");
    EXPECT_EQ(bytes(encodedSubstr(kCut, 0, 0)), "a");
}

TEST_F(CharacterEncoding, SingleByteMode)
{
    setCharacterEncoding(ENC_SINGLE_BYTE);
    const c8 text[] = "ab\xE9";
    EXPECT_EQ(encodedStrlen(text), 3);
    EXPECT_EQ(getCharIndexFromByteIndex(text, 2), 2);
    EXPECT_EQ(getCharIndexFromByteIndex(text, 3), -1);
    EXPECT_EQ(getByteIndexFromCharIndex(text, 1), 1);
    EXPECT_EQ(getByteIndexFromCharIndex(text, 3), -1);
    EXPECT_EQ(getNextCharIndex(text, 1), 2);
    EXPECT_EQ(getNextCharIndex(text, 2), 2); // the last byte stays
    EXPECT_EQ(getPrevCharIndex(text, 0), 0);
    EXPECT_EQ(getPrevCharIndex(text, 2), 1);
    EXPECT_EQ(getValueFromCharIndex(text, 2), -23); // signed byte
    EXPECT_EQ(getValueFromCharIndex(text, 3), 0);
    EXPECT_EQ(getValueFromCharIndex(text, -1), 0);
    EXPECT_EQ(getCharValue(text + 2), -23);

    const c8* cursor = text + 2;
    EXPECT_EQ(iterateString(cursor), -23);
    EXPECT_EQ(cursor, text + 3);

    EXPECT_EQ(bytes(encodeChar(0x141)), "A"); // the low byte
    EXPECT_EQ(bytes(encodeChar(0x100)), "");
    EXPECT_EQ(bytes(encodedSubstr(text, 1, 0)), "b\xE9");
    EXPECT_EQ(bytes(encodedSubstr(text, 0, 2)), "ab");
    EXPECT_EQ(bytes(encodedSubstr(text, 3, 1)), "");
}

TEST_F(CharacterEncoding, OtherModesGiveEmptyResults)
{
    setCharacterEncoding(static_cast<Encoding>(2));
    EXPECT_EQ(encodedStrlen(kAeb), 0);
    EXPECT_EQ(getCharIndexFromByteIndex(kAeb, 0), -1);
    EXPECT_EQ(getByteIndexFromCharIndex(kAeb, 0), -1);
    EXPECT_EQ(getNextCharIndex(kAeb, 0), -1);
    EXPECT_EQ(getPrevCharIndex(kAeb, 0), -1);
    EXPECT_EQ(getCharValue(kAeb), 0);
    EXPECT_EQ(getValueFromCharIndex(kAeb, 0), 0);
    const c8* cursor = kAeb;
    EXPECT_EQ(iterateString(cursor), 0);
    EXPECT_EQ(cursor, kAeb);
    EXPECT_EQ(bytes(encodeChar('A')), "");
    EXPECT_EQ(bytes(encodedSubstr(kAeb, 0, 1)), "");
}

// The UTF-8 walk of the TrueType font, whatever the encoding setting: one
// row per text, the values it yields and the bytes each step passes.
TEST_F(CharacterEncoding, Utf8IteratorDecodesByLeadByte)
{
    setCharacterEncoding(ENC_SINGLE_BYTE);
    struct Case
    {
        const c8* text;
        std::vector<u32> values;
        std::vector<int> steps;
    };
    const Case cases[] = {
        {"A", {0x41}, {1}},
        {"\xC3\xA9", {0xE9}, {2}},
        {"\xE2\x82\xAC", {0x20AC}, {3}},
        {"\xF0\x9F\x98\x80", {0x1F600}, {4}},
        // A stray continuation byte and 0xFF pass alone as code 0.
        {"\x80" "b", {0, 0x62}, {1, 1}},
        {"\xFF", {0}, {1}},
        // Top bits of continuation bytes are not tested.
        {"\xC3" "A", {(0x03u << 6) | 0x01u}, {2}},
        // Cut short by the end: 0, and the cursor stops on the terminator.
        {"x\xC3", {0x78, 0}, {1, 1}},
        {"\xE2\x82", {0}, {2}},
    };
    for (const Case& c : cases)
    {
        const c8* cursor = c.text;
        std::vector<u32> values;
        std::vector<int> steps;
        while (*cursor)
        {
            const c8* before = cursor;
            values.push_back(iterateUTF8String(cursor));
            steps.push_back(static_cast<int>(cursor - before));
        }
        EXPECT_EQ(values, c.values) << c.text;
        EXPECT_EQ(steps, c.steps) << c.text;
        EXPECT_EQ(*cursor, 0);
        EXPECT_EQ(iterateUTF8String(cursor), 0u);
        EXPECT_EQ(*cursor, 0) << "the cursor never passes the terminator";
    }
}

TEST_F(CharacterEncoding, Utf8CharValueDecodesByLength)
{
    EXPECT_EQ(getUTF8charValue("A"), 0x41u);
    EXPECT_EQ(getUTF8charValue("\xC3\xA9"), 0xE9u);
    EXPECT_EQ(getUTF8charValue("\xE2\x82\xAC"), 0x20ACu);
    EXPECT_EQ(getUTF8charValue("\xF0\x9F\x98\x80"), 0x1F600u);
    EXPECT_EQ(getUTF8charValue(""), 0u);
    EXPECT_EQ(getUTF8charValue("abcde"), 0u);
    EXPECT_EQ(getUTF8charValue(nullptr), 0u);
    // A lead byte alone is no character.
    EXPECT_EQ(getUTF8charValue("\xC3"), 0u);
    EXPECT_EQ(getUTF8charValue("\xE2\x82"), 0u);
}

} // namespace
