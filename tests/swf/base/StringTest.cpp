// The player's strings and UTF-8 functions.
#include "base/ev_string.h"
#include "core/DuzAlloc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{

// Texts set whole: inline up to 14 characters, then a heap block of the
// smallest multiple of 16 above the length; a block grows by half at least
// and is given back when less than half of it is used.
TEST(SwfString, InlineUpToFourteenThenHeapBlocksInSixteens)
{
    const struct
    {
        int length;
        bool heap;
        int capacity;
    } steps[] = {{14, false, 0}, {15, true, 16},  {16, true, 32}, {31, true, 32}, {47, true, 48},
                 {49, true, 80}, {40, true, 80},  {31, true, 32}, {14, false, 0}, {0, false, 0},
                 {40, true, 48}, {15, true, 16},  {3, false, 0}};
    swf::ev_string s;
    for (const auto& step : steps)
    {
        const std::string text(static_cast<size_t>(step.length), 'x');
        s = text.c_str();
        EXPECT_EQ(s.length(), step.length);
        EXPECT_EQ(s.is_heap(), step.heap) << step.length;
        EXPECT_EQ(s.heap_capacity(), step.capacity) << step.length;
        EXPECT_EQ(std::string(s.c_str()), text);
    }
    // Shrinking through resize keeps the first characters.
    swf::ev_string t("0123456789abcdefghij");
    t.resize(12);
    EXPECT_FALSE(t.is_heap());
    EXPECT_EQ(t, "0123456789ab");
    // The leak checker reports any block the returns to inline form lost.
}

std::vector<unsigned int> s_blocks;
void noteBlock(unsigned int size)
{
    s_blocks.push_back(size);
}

// A text built by many small appends costs in proportion to its length: its
// block grows by half, so 100,000 appends of a byte take a few dozen blocks
// (growing by 16 bytes took 6,250, each a copy of the whole text: 1 MB of
// appends took a minute), and the moves are counted among the bytes copied
// that scripts are charged for.
TEST(SwfString, AppendsGrowTheBlockByHalf)
{
    const int total = 100000;
    swf::ev_string s;
    const long long copiedBefore = swf::ev_string::heap_bytes_copied();
    s_blocks.clear();
    SetSwfAllocObserver(noteBlock);
    for (int i = 0; i < total; ++i)
        s += static_cast<char>('a' + i % 26);
    SetSwfAllocObserver(nullptr);
    ASSERT_EQ(s.length(), total);
    EXPECT_EQ(s[total - 1], 'a' + (total - 1) % 26);
    EXPECT_LE(s_blocks.size(), 30u);
    EXPECT_LE(s.heap_capacity(), total + total / 2 + 16);
    const long long copied = swf::ev_string::heap_bytes_copied() - copiedBefore;
    // Every byte appended, and the moves: about twice the final block.
    EXPECT_GT(copied, total);
    EXPECT_LT(copied, total + 3LL * s.heap_capacity());

    // Joined texts grow the same way.
    swf::ev_string joined;
    s_blocks.clear();
    SetSwfAllocObserver(noteBlock);
    for (int i = 0; i < 10000; ++i)
        joined += "sixteen bytes...";
    SetSwfAllocObserver(nullptr);
    EXPECT_EQ(joined.length(), 160000);
    EXPECT_LE(s_blocks.size(), 30u);

    // Cut back, the block is given back down to what the text needs.
    joined.resize(100);
    EXPECT_EQ(joined.heap_capacity(), 112);
    EXPECT_EQ(std::string(joined.c_str(), 16), "sixteen bytes...");
}

TEST(SwfString, EditingOperations)
{
    swf::ev_string s("hello");
    s += ", world and everyone in it";
    EXPECT_EQ(s, "hello, world and everyone in it");
    s.erase(5, 7);
    EXPECT_EQ(s, "hello and everyone in it");
    s.erase(5, s.length() - 5);
    EXPECT_EQ(s, "hello");
    EXPECT_FALSE(s.is_heap());

    s = s;
    EXPECT_EQ(s, "hello");
    swf::ev_string longer("a text long enough for the heap");
    longer = longer;
    EXPECT_EQ(longer, "a text long enough for the heap");
    // Appending or assigning a piece of itself.
    longer += longer.c_str();
    EXPECT_EQ(longer, "a text long enough for the heapa text long enough for the heap");
    longer = longer.c_str() + 40;
    EXPECT_EQ(longer, "ng enough for the heap");
    const char* null_text = nullptr;
    longer = null_text;
    EXPECT_EQ(longer, "ng enough for the heap");

    swf::ev_string copy(longer);
    EXPECT_TRUE(copy == longer);
    EXPECT_TRUE(copy != "other");
    EXPECT_TRUE(swf::ev_string("abc") < swf::ev_string("abd"));
    EXPECT_EQ(swf::ev_string("ab") + "cd", "abcd");
}

TEST(SwfString, CaseInsensitiveStrings)
{
    EXPECT_EQ(swf::ev_string::stricmp("Hello", "hELLO"), 0);
    EXPECT_LT(swf::ev_string::stricmp("abc", "ABD"), 0);
    const swf::ev_stringi a("MovieClip"), b("movieclip");
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a == "MOVIECLIP");
    EXPECT_FALSE(a == "MovieClips");
    EXPECT_EQ(swf::stringi_hash_functor()(a), swf::stringi_hash_functor()(b));
    EXPECT_FALSE(swf::ev_string("MovieClip") == swf::ev_string("movieclip"));
}

TEST(SwfString, PrintfIsCutAt499)
{
    EXPECT_EQ(swf::string_printf("%d-%s", 12, "ab"), "12-ab");
    const std::string long_text(700, 'z');
    const swf::ev_string s = swf::string_printf("%s", long_text.c_str());
    EXPECT_EQ(s.length(), 499);
}

struct DecodeCase
{
    std::vector<unsigned char> bytes; // a zero is appended
    std::vector<std::uint32_t> code_points; // successive results
    std::vector<int> cursor_after; // cursor offset after each call
};

TEST(SwfUtf8, DecodingTable)
{
    const DecodeCase cases[] = {
        {{'A'}, {0x41, 0}, {1, 1}},
        {{0xC3, 0xA9}, {0xE9, 0}, {2, 2}},
        // A bad continuation: the replacement, then the byte again from the same cursor.
        {{0xC3, 0x28}, {0xFFFD, 0x28}, {1, 2}},
        {{0xE0, 0x80, 0x80}, {0xFFFD, 0}, {3, 3}}, // overlong
        {{0xC0, 0x80}, {0xFFFD}, {2}},             // overlong zero
        {{0xED, 0xA0, 0x80}, {0xFFFD}, {3}},       // surrogate
        {{0xEF, 0xBF, 0xBF}, {0xFFFD}, {3}},       // 0xFFFF
        {{0xEF, 0xBF, 0xBD}, {0xFFFD}, {3}},       // a real replacement character
        {{0xE2, 0x82, 0xAC}, {0x20AC}, {3}},
        // The text ends inside a sequence: 0, and 0 for ever.
        {{0xC3}, {0, 0, 0}, {1, 1, 1}},
        {{0xF4, 0x90, 0x80, 0x80}, {0x110000}, {4}}, // four bytes have no upper limit
        {{0xF0, 0x9F, 0x98, 0x80}, {0x1F600}, {4}},
        {{0xF8, 0x88, 0x80, 0x80, 0x80}, {0x200000}, {5}},
        {{0xFD, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF}, {0x7FFFFFFF}, {6}},
        {{0xFE, 'a'}, {0xFFFD, 'a'}, {1, 2}},
        {{0xFF}, {0xFFFD}, {1}},
        {{0x80, 'b'}, {0xFFFD, 'b'}, {1, 2}},
    };
    for (const DecodeCase& c : cases)
    {
        std::vector<char> text(c.bytes.begin(), c.bytes.end());
        text.push_back(0);
        const char* cursor = text.data();
        for (size_t i = 0; i < c.code_points.size(); ++i)
        {
            EXPECT_EQ(swf::decode_next_unicode_character(&cursor), c.code_points[i])
                << "case starting " << std::hex << int(c.bytes[0]) << " call " << i;
            EXPECT_EQ(cursor - text.data(), c.cursor_after[i]) << "case starting " << std::hex << int(c.bytes[0]);
        }
    }
    // C3 00 then more text: the text ends at the zero, however often one asks.
    const char stop[] = {char(0xC3), 0, 'x', 0};
    const char* cursor = stop;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(swf::decode_next_unicode_character(&cursor), 0u);
    EXPECT_EQ(cursor, stop + 1);
}

TEST(SwfUtf8, EncodingAtEveryLengthBoundaryRoundTrips)
{
    const struct
    {
        std::uint32_t cp;
        int bytes;
    } cases[] = {{0x7F, 1},      {0x80, 2},       {0x7FF, 2},       {0x800, 3},       {0xFFFF, 3},
                 {0x10000, 4},   {0x1FFFFF, 4},   {0x200000, 5},    {0x3FFFFFF, 5},   {0x4000000, 6},
                 {0x7FFFFFFF, 6}, {0x80000000u, 0}, {0xFFFFFFFFu, 0}, {0xD800, 3}};
    for (const auto& c : cases)
    {
        char buffer[10] = {};
        int index = 2;
        swf::encode_unicode_character(buffer, &index, c.cp);
        EXPECT_EQ(index, 2 + c.bytes) << std::hex << c.cp;
        if (c.bytes == 0 || c.cp == 0xFFFF || c.cp == 0xD800)
            continue; // nothing written, or a value the decoder refuses
        const char* cursor = buffer + 2;
        EXPECT_EQ(swf::decode_next_unicode_character(&cursor), c.cp) << std::hex << c.cp;
        EXPECT_EQ(cursor, buffer + 2 + c.bytes);
    }
    char two[4] = {};
    int at = 0;
    swf::encode_unicode_character(two, &at, 0xE9);
    EXPECT_EQ(static_cast<unsigned char>(two[0]), 0xC3);
    EXPECT_EQ(static_cast<unsigned char>(two[1]), 0xA9);
}

TEST(SwfUtf8, CharacterCountsIndexesAndSubstrings)
{
    // "aé€😀b": five characters of 1, 2, 3, 4 and 1 bytes.
    const swf::ev_string text("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80" "b");
    EXPECT_EQ(swf::ev_string::utf8_char_count(text.c_str(), text.length()), 5);
    EXPECT_EQ(swf::ev_string::utf8_char_count(text.c_str(), 3), 2);
    EXPECT_EQ(swf::ev_string::utf8_char_count(text.c_str(), 0), 0);
    EXPECT_EQ(swf::ev_string::utf8_char_count(text.c_str(), -4), 0);
    EXPECT_EQ(swf::ev_string::utf8_char_count(text.c_str(), 1000), 5) << "stops at the zero";

    const std::uint32_t expected[] = {'a', 0xE9, 0x20AC, 0x1F600, 'b', 0, 0};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(text.utf8_char_at(i), expected[i]) << i;

    EXPECT_EQ(text.utf8_substring(2, 10), "\xE2\x82\xAC\xF0\x9F\x98\x80" "b");
    EXPECT_EQ(text.utf8_substring(1, 2), "\xC3\xA9");
    EXPECT_EQ(text.utf8_substring(3, 3), "");
    EXPECT_EQ(text.utf8_substring(0, 5), text);
}

TEST(SwfUtf8, CaseMappingAndWideText)
{
    const swf::ev_string mixed("MiXeD \xE2\x82\xAC 12");
    EXPECT_EQ(mixed.utf8_to_lower(), "mixed \xE2\x82\xAC 12");
    EXPECT_EQ(mixed.utf8_to_upper(), "MIXED \xE2\x82\xAC 12");

    swf::ev_string s("x");
    s.append_wide_char(static_cast<std::uint32_t>(0x20AC));
    s.append_wide_char(static_cast<std::uint16_t>(0xE9));
    EXPECT_EQ(s, "x\xE2\x82\xAC\xC3\xA9");

    const std::uint16_t wide16[] = {'H', 0xE9, 0x20AC, 0};
    swf::ev_string out("previous contents that are long");
    swf::ev_string::encode_utf8_from_wchar(&out, wide16);
    EXPECT_EQ(out, "H\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(out.length(), 6);

    const std::uint32_t wide32[] = {0x1F600, 'a', 0x1F600, 'b', 0x1F600, 'c', 0x1F600, 0};
    swf::ev_string::encode_utf8_from_wchar(&out, wide32);
    EXPECT_EQ(out.length(), 19);
    EXPECT_EQ(swf::ev_string::utf8_char_count(out.c_str(), out.length()), 7);
    EXPECT_EQ(out.utf8_char_at(6), 0x1F600u);

    const std::uint16_t empty[] = {0};
    swf::ev_string::encode_utf8_from_wchar(&out, empty);
    EXPECT_EQ(out, "");
}

} // namespace
