// The SWF reader over hostile and well-formed bytes.
#include "movie/stream.h"

#include "base/ev_file.h"
#include "movie/log.h"
#include "base/geometry.h"
#include "support/SwfWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace
{

// Feeds byte arrays to the stream reader and checks the values, the position afterwards and the
// lines logged, then checks the log functions themselves. The reader tests go from single values
// through strings to records, where opening a record sets an end position and closing it moves
// there. The later ones give lengths that lie and random bytes, and require that a loop over
// records still moves forward. Log lines are collected in globals by callbacks, and both fixtures
// reset the log before and after each test, because callback and flags are shared by the whole
// program.
typedef std::vector<std::uint8_t> StreamBytes;

// A global because the log callback is a plain function with no argument for a fixture pointer.
std::vector<std::string> g_streamLogLines;
// Prefixes each line with E: or M:, so errors and messages can share one list and still be told
// apart.
void recordStreamLog(bool error, const char* text)
{
    g_streamLogLines.push_back(std::string(error ? "E:" : "M:") + text);
}

class SwfStreamReading : public ::testing::Test
{
protected:
    void SetUp() override
    {
        swf::reset_log();
        // Registered after the reset, which puts the standard logger back and would undo it.
        swf::register_log_callback(recordStreamLog);
        g_streamLogLines.clear();
    }
    void TearDown() override { swf::reset_log(); }

    // A stream over a copy of the bytes, alive until the next call.
    swf::stream& over(const StreamBytes& bytes)
    {
        // The file is given a raw pointer into this member, so the bytes are copied here and not
        // left in the caller's temporary.
        m_bytes = bytes;
        // The stream was built on the old file's raw pointer, so it goes before that file is
        // replaced. References returned by earlier calls end here as well.
        m_stream.reset();
        m_file.reset(new swf::ev_file(swf::ev_file::memory_buffer, static_cast<int>(m_bytes.size()), m_bytes.data()));
        m_stream.reset(new swf::stream(m_file.get()));
        return *m_stream;
    }

    // Members are destroyed in reverse order, so the stream goes first, then the file, then the
    // bytes; keep this order.
    StreamBytes m_bytes;
    std::unique_ptr<swf::ev_file> m_file;
    std::unique_ptr<swf::stream> m_stream;
};

struct StreamCase
{
    const char* name;
    StreamBytes bytes;
    // Returns double so that one table can hold integers, floats and bools; every 32-bit integer
    // fits exactly. Unsigned 32-bit results are cast first, because the readers return signed
    // values.
    std::function<double(swf::stream&)> read;
    double expected;
    int position_after; // -1: not checked
};

TEST_F(SwfStreamReading, PrimitiveValuesTable)
{
    // Bits come from the top of each byte, and a byte counts as passed once one bit is taken: five
    // bits of 0x80 are 10000, or -16, at position 1. Whole-byte reads skip the leftover bits. The
    // 16-bit float has an exponent bias of 16, so 0x4000 (exponent 16) is 1.0 and 0x3C00 (exponent
    // 15) is 0.5. The vu32 form holds 7 bits a byte, low bits first: 80 01 is 1 shifted left by 7,
    // or 128. Only four bits of a fifth byte fit.
    const std::vector<StreamCase> cases = {
        {"uint 0 bits", {0xFF}, [](swf::stream& s) { return s.read_uint(0); }, 0, 0},
        {"sint 0 bits", {0xFF}, [](swf::stream& s) { return s.read_sint(0); }, 0, 0},
        {"uint 32 bits", {0xDE, 0xAD, 0xBE, 0xEF}, [](swf::stream& s) { return double(std::uint32_t(s.read_uint(32))); },
         double(0xDEADBEEFu), 4},
        {"sint 32 bits", {0xFF, 0xFF, 0xFF, 0xFE}, [](swf::stream& s) { return s.read_sint(32); }, -2, 4},
        {"sint 5 bits 10000", {0x80}, [](swf::stream& s) { return s.read_sint(5); }, -16, 1},
        {"sint 5 bits 01111", {0x78}, [](swf::stream& s) { return s.read_sint(5); }, 15, 1},
        {"fields across bytes", {0x12, 0x34}, [](swf::stream& s) { s.read_uint(4); return s.read_uint(8); }, 0x23, 2},
        {"u8 after 3 bits", {0xFF, 0x5A}, [](swf::stream& s) { s.read_uint(3); return s.read_u8(); }, 0x5A, 2},
        {"field ending on a byte reads no further", {0xAB, 0xCD},
         [](swf::stream& s) { return s.read_uint(8); }, 0xAB, 1},
        {"bool", {0x80}, [](swf::stream& s) { return s.read_bool() ? 1 : 0; }, 1, 1},
        {"s8", {0xFE}, [](swf::stream& s) { return s.read_s8(); }, -2, 1},
        {"u16", {0x34, 0x12}, [](swf::stream& s) { return s.read_u16(); }, 0x1234, 2},
        {"s16", {0x00, 0x80}, [](swf::stream& s) { return s.read_s16(); }, -32768, 2},
        {"s32", {0xFF, 0xFF, 0xFF, 0xFF}, [](swf::stream& s) { return s.read_s32(); }, -1, 4},
        {"float16 0x4000", {0x00, 0x40}, [](swf::stream& s) { return s.read_float16(); }, 1.0, 2},
        {"float16 0x3C00", {0x00, 0x3C}, [](swf::stream& s) { return s.read_float16(); }, 0.5, 2},
        {"float16 exponent 31 is finite", {0x00, 0x7C}, [](swf::stream& s) { return s.read_float16(); },
         std::ldexp(1.0, 15), 2},
        {"float16 negative", {0x00, 0xC0}, [](swf::stream& s) { return s.read_float16(); }, -1.0, 2},
        {"fixed 1.5", {0x00, 0x80, 0x01, 0x00}, [](swf::stream& s) { return s.read_fixed(); }, 1.5, 4},
        {"fixed -1/65536", {0xFF, 0xFF, 0xFF, 0xFF}, [](swf::stream& s) { return s.read_fixed(); }, -1.0 / 65536, 4},
        {"float", {0x00, 0x00, 0xC0, 0x3F}, [](swf::stream& s) { return s.read_float(); }, 1.5, 4},
        {"double", {0, 0, 0, 0, 0, 0, 0x04, 0xC0}, [](swf::stream& s) { return s.read_double(); }, -2.5, 8},
        {"vu32 7F", {0x7F}, [](swf::stream& s) { return s.read_vu32(); }, 127, 1},
        {"vu32 80 01", {0x80, 0x01}, [](swf::stream& s) { return s.read_vu32(); }, 128, 2},
        {"vu32 five bytes", {0xFF, 0xFF, 0xFF, 0xFF, 0x0F},
         [](swf::stream& s) { return double(std::uint32_t(s.read_vu32())); }, double(0xFFFFFFFFu), 5},
        {"vu32 fifth byte's high bits lost", {0x80, 0x80, 0x80, 0x80, 0xFF},
         [](swf::stream& s) { return double(std::uint32_t(s.read_vu32())); }, double(0xF0000000u), 5},
        // Past the end: zeros, never stale bytes.
        {"u32 short", {0x11, 0x22}, [](swf::stream& s) { return s.read_u32(); }, 0x2211, 2},
        {"u16 at the end", {}, [](swf::stream& s) { return s.read_u16(); }, 0, 0},
        {"bits at the end", {}, [](swf::stream& s) { return s.read_uint(12); }, 0, 0},
        {"vu32 cut", {0x80}, [](swf::stream& s) { return s.read_vu32(); }, 0, 1},
    };
    for (const StreamCase& c : cases)
    {
        swf::stream& s = over(c.bytes);
        EXPECT_EQ(c.read(s), c.expected) << c.name;
        if (c.position_after >= 0)
        {
            EXPECT_EQ(s.get_position(), c.position_after) << c.name;
        }
    }
    swf::stream& s = over({0x00, 0x80});
    const float negative_zero = s.read_float16();
    EXPECT_EQ(negative_zero, 0.0f);
    // Negative zero compares equal to zero, so only the sign bit shows that it survived.
    EXPECT_TRUE(std::signbit(negative_zero));
}

TEST_F(SwfStreamReading, ReadsWhatTheWriterWrote)
{
    testsupport::SwfWriter w;
    // These fields take 43 bits, so align pads them to 6 whole bytes before the byte-sized values
    // begin.
    w.ubits(5, 3).sbits(-3, 7).ubits(0xFFFFFFFF, 32).sbits(-1, 1).align();
    w.fixed16_16(-2.25).fixed8_8(1.5).f32(3.25f).f64(-0.125).vu32(300).vu32(0x12345678);
    w.u16(0xBEEF).s32(-7).stringz("zero ended").stringWithLength("counted");
    swf::stream& s = over(w.bytes());
    EXPECT_EQ(s.read_uint(3), 5);
    EXPECT_EQ(s.read_sint(7), -3);
    EXPECT_EQ(static_cast<std::uint32_t>(s.read_uint(32)), 0xFFFFFFFFu);
    // The only bit of a one-bit signed field is its sign, so a set bit reads as -1.
    EXPECT_EQ(s.read_sint(1), -1);
    EXPECT_EQ(s.read_fixed(), -2.25f);
    // The 8.8 value is read as a signed 16-bit integer and scaled by hand: 1.5 is stored as 384,
    // and 384 / 256 is 1.5.
    EXPECT_EQ(s.read_s16() / 256.0, 1.5);
    EXPECT_EQ(s.read_float(), 3.25f);
    EXPECT_EQ(s.read_double(), -0.125);
    EXPECT_EQ(s.read_vu32(), 300);
    EXPECT_EQ(s.read_vu32(), 0x12345678);
    EXPECT_EQ(s.read_u16(), 0xBEEF);
    EXPECT_EQ(s.read_s32(), -7);
    swf::ev_string text;
    s.read_string(&text);
    EXPECT_EQ(text, "zero ended");
    s.read_string_with_length(&text);
    EXPECT_EQ(text, "counted");
    // Ending exactly at the writer's size shows that no reader took a byte too many or too few.
    EXPECT_EQ(s.get_position(), static_cast<int>(w.size()));
}

TEST_F(SwfStreamReading, Strings)
{
    swf::ev_string text("old");
    // The length covers three bytes, 'a', zero and 'b'; the zero is counted but not kept. The old
    // text is replaced, not appended to.
    swf::stream& s = over({0x03, 0x61, 0x00, 0x62});
    s.read_string_with_length(&text);
    EXPECT_EQ(text, "ab");

    swf::stream& t = over({0x61, 0x62, 0x00, 0x63});
    t.read_string(&text);
    EXPECT_EQ(text, "ab");
    // The terminating zero is consumed, so the next read gives the byte after it.
    EXPECT_EQ(t.read_u8(), 0x63);

    // Without a terminator the string ends with the data.
    swf::stream& u = over({0x61, 0x62});
    u.read_string(&text);
    EXPECT_EQ(text, "ab");
    // A length beyond the data yields what is there (zeros are left out).
    swf::stream& v = over({0xFF, 0x41});
    v.read_string_with_length(&text);
    EXPECT_EQ(text, "A");
    swf::stream& w = over({0x41, 0x42});
    // A negative length gives an empty string and leaves the position where it was.
    w.read_string_with_length(-3, &text);
    EXPECT_EQ(text, "");
    EXPECT_EQ(w.get_position(), 0);
}

// A string without its zero ends with its record, not in the next one; a
// long one is read whole.
TEST_F(SwfStreamReading, AStringStopsAtTheEndOfItsRecord)
{
    // Record 9 of 3 bytes "abc", then record 9 of 2 bytes "d\0".
    swf::stream& s = over({0x43, 0x02, 'a', 'b', 'c', 0x42, 0x02, 'd', 0});
    swf::ev_string text;
    EXPECT_EQ(s.open_tag(), 9);
    s.read_string(&text);
    EXPECT_EQ(text, "abc");
    // Two header bytes and three letters: the missing zero didn't draw the reader into the next
    // record's header.
    EXPECT_EQ(s.get_position(), 5);
    s.close_tag();

    StreamBytes big(100000, 'x');
    big.push_back(0);
    swf::stream& t = over(big);
    t.read_string(&text);
    EXPECT_EQ(text.length(), 100000);
}

TEST_F(SwfStreamReading, RecordHeadersShortAndLong)
{
    // The second header word, 0x033F, is 12 * 64 + 63. A length of 63 means that a 32-bit length
    // follows, here 2, so the body runs from 11 to 13.
    swf::stream& s = over({0x43, 0x02, 1, 2, 3, 0x3F, 0x03, 0x02, 0, 0, 0, 9, 9});
    EXPECT_EQ(s.open_tag(), 9);
    EXPECT_EQ(s.get_tag_end_position(), 5);
    s.close_tag();
    EXPECT_EQ(s.open_tag(), 12);
    EXPECT_EQ(s.get_tag_end_position(), 13);
    EXPECT_EQ(s.read_u8(), 9);
    s.close_tag();
    // Only one of the two body bytes was read; closing skips the other.
    EXPECT_EQ(s.get_position(), 13);
    EXPECT_EQ(s.get_tag_depth(), 0);
}

TEST_F(SwfStreamReading, CloseTagLandsOnTheEndWhateverWasRead)
{
    testsupport::SwfWriter w;
    w.recordHeader(1, 6).u32(0x11111111).u16(0x2222);
    w.recordHeader(2, 2).u8(0x33).u8(0x44);
    w.u16(0x5555);
    swf::stream& s = over(w.bytes());

    EXPECT_EQ(s.open_tag(), 1);
    EXPECT_EQ(s.read_u8(), 0x11); // too little
    // Leaves a partly used byte behind, which closing must drop along with the unread bytes.
    s.read_uint(3);
    s.close_tag();
    EXPECT_EQ(s.get_position(), 8);

    EXPECT_EQ(s.open_tag(), 2);
    // Numeric reads, unlike strings, aren't stopped at the record's end. This one takes two bytes
    // too many, and closing moves back from 14 to 12.
    EXPECT_EQ(s.read_u32(), static_cast<int>(0x55554433)); // too much
    s.close_tag();
    EXPECT_EQ(s.get_position(), 12);
    EXPECT_EQ(s.read_u16(), 0x5555);
    EXPECT_TRUE(g_streamLogLines.empty());
}

TEST_F(SwfStreamReading, NestedRecords)
{
    testsupport::SwfWriter inner;
    inner.recordHeader(1, 1).u8(7).recordHeader(0, 0);
    const StreamBytes inner_bytes = inner.bytes();
    testsupport::SwfWriter w;
    // The outer length counts the 16-bit id in front of the nested records, hence the + 2.
    w.recordHeader(39, static_cast<std::int64_t>(inner_bytes.size() + 2)).u16(1).raw(inner_bytes).u16(0xABCD);
    swf::stream& s = over(w.bytes());

    EXPECT_EQ(s.open_tag(), 39);
    const int outer_end = s.get_tag_end_position();
    EXPECT_EQ(s.read_u16(), 1);
    EXPECT_EQ(s.open_tag(), 1);
    EXPECT_EQ(s.get_tag_depth(), 2);
    s.close_tag();
    // Open records form a stack: closing the inner one brings back the outer one's end.
    EXPECT_EQ(s.get_tag_end_position(), outer_end);
    EXPECT_EQ(s.open_tag(), 0);
    s.close_tag();
    s.close_tag();
    EXPECT_EQ(s.get_position(), outer_end);
    EXPECT_EQ(s.read_u16(), 0xABCD);
}

TEST_F(SwfStreamReading, LyingLengthsNeverEndARecordBeforeItStarts)
{
    const struct
    {
        const char* name;
        // Written as the inner record's 32-bit length. Negative ones are held to the start of the
        // body, and too large ones to the end of the outer record, four bytes further.
        std::int64_t inner_length;
        int expected_inner_end; // relative to the inner body
    } cases[] = {
        {"negative", -100, 0},
        {"minus one", -1, 0},
        {"past the enclosing record", 1000, 4},
        {"huge", 0x7FFFFFFF, 4},
    };
    for (const auto& c : cases)
    {
        // Each case must log exactly one line, so lines from the case before are cleared.
        g_streamLogLines.clear();
        testsupport::SwfWriter w;
        // An outer record of 10 bytes holding a long-form inner header (6)
        // and four bytes.
        w.recordHeader(39, 10).recordHeader(5, c.inner_length, true).u32(0);
        w.recordHeader(1, 0);
        swf::stream& s = over(w.bytes());
        ASSERT_EQ(s.open_tag(), 39);
        ASSERT_EQ(s.open_tag(), 5);
        const int body = s.get_position();
        EXPECT_EQ(s.get_tag_end_position(), body + c.expected_inner_end) << c.name;
        s.close_tag();
        EXPECT_GE(s.get_position(), body) << c.name;
        s.close_tag();
        // Whatever the inner length claimed, closing the outer record lands on the same byte,
        // where the next header starts.
        EXPECT_EQ(s.open_tag(), 1) << c.name << ": the loop moves on";
        EXPECT_EQ(g_streamLogLines.size(), 1u) << c.name;
    }

    // At the top level a negative length is kept at the body and logged once.
    swf::stream& s = over({0x7F, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0xFE, 0xFF, 0xFF, 0xFF});
    g_streamLogLines.clear();
    for (int i = 0; i < 2; ++i)
    {
        const int before = s.get_position();
        s.open_tag();
        s.close_tag();
        EXPECT_GT(s.get_position(), before);
    }
    EXPECT_EQ(g_streamLogLines.size(), 1u);
}

// Random bytes read the way a tag loop reads a movie: every record ends
// after it starts, so the loop always moves on and ends at the data's end.
TEST_F(SwfStreamReading, TagLoopOverRandomBytesAlwaysAdvances)
{
    // The fixed seed gives the same bytes on every run, so a failing round can be repeated.
    std::mt19937 random(20261216);
    for (int round = 0; round < 300; ++round)
    {
        StreamBytes bytes(static_cast<size_t>(random() % 400));
        for (auto& b : bytes)
            b = static_cast<std::uint8_t>(random());
        swf::stream& s = over(bytes);
        const int size = static_cast<int>(bytes.size());
        int records = 0;
        while (s.get_position() < size)
        {
            const int before = s.get_position();
            s.open_tag();
            // The end may equal the current position, as for an empty record, but may never lie
            // before it, or closing would move the loop backwards.
            ASSERT_GE(s.get_tag_end_position(), s.get_position()) << "round " << round;
            // Read some of everything, within the record or past it.
            swf::rect r;
            r.read(&s);
            swf::matrix m;
            m.read(&s);
            swf::cxform c;
            c.read_rgba(&s);
            swf::ev_string text;
            s.read_string(&text);
            // Half the time a record is opened inside this one, perhaps when the reads above have
            // already gone past the outer end.
            if (random() % 2)
            {
                s.open_tag();
                s.read_vu32();
                s.close_tag();
            }
            s.close_tag();
            ASSERT_GT(s.get_position(), before) << "round " << round;
            // Stops a runaway loop. With at most 399 bytes and at least one passed per record, the
            // count stays far below 1000.
            ASSERT_LT(++records, 1000);
        }
        EXPECT_EQ(s.get_tag_depth(), 0);
    }
}

TEST_F(SwfStreamReading, SetPositionDropsTheBitBuffer)
{
    swf::stream& s = over({0xF0, 0x0F, 0x80});
    s.read_uint(2);
    s.set_position(2);
    EXPECT_EQ(s.read_uint(1), 1);
    s.set_position(0);
    // Bits left over from 0x80 would give 0 here; 0xF shows that the byte at the new position was
    // fetched.
    EXPECT_EQ(s.read_uint(4), 0xF);
}

// Keeps the error flag beside the text, so the text can be compared exactly as the callback
// received it.
std::vector<std::pair<bool, std::string>> g_playerLogLines;
void recordPlayerLog(bool error, const char* text)
{
    g_playerLogLines.push_back({error, text});
}

class SwfPlayerLog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // No callback is registered here, because these tests also look at the state that a reset
        // leaves.
        swf::reset_log();
        g_playerLogLines.clear();
    }
    void TearDown() override { swf::reset_log(); }
};

TEST_F(SwfPlayerLog, CallbackFormatsAndCuts)
{
    // A reset puts the standard logger in place, not an empty callback.
    EXPECT_EQ(swf::get_log_callback(), &swf::standard_logger);
    swf::register_log_callback(recordPlayerLog);
    swf::log_msg("a %d\n", 1);
    swf::log_error("b %s\n", "x");
    const std::string long_text(600, 'k');
    swf::log_msg("%s", long_text.c_str());
    ASSERT_EQ(g_playerLogLines.size(), 3u);
    EXPECT_FALSE(g_playerLogLines[0].first);
    EXPECT_EQ(g_playerLogLines[0].second, "a 1\n");
    EXPECT_TRUE(g_playerLogLines[1].first);
    // Of 600 characters 499 arrive: longer text is cut, and the call still delivers one line.
    EXPECT_EQ(g_playerLogLines[2].second, std::string(499, 'k'));

    // A null callback turns logging off, so the count below stays at three.
    swf::register_log_callback(nullptr);
    swf::log_error("%s", "nothing");
    EXPECT_EQ(g_playerLogLines.size(), 3u);
}

TEST_F(SwfPlayerLog, StandardLoggerWritesPercentSignsAsTheyAre)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // The logger takes finished text, not a format, so its percent signs come out unchanged.
    // log_error formats first, which turns %d%% into 7%.
    swf::standard_logger(false, "100% %d\n");
    swf::log_error("err %d%%\n", 7);
    // Messages go to standard output and errors to standard error, which is why both are captured.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "100% %d\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "err 7%\n");
}

TEST_F(SwfPlayerLog, VerboseFlags)
{
    EXPECT_FALSE(swf::get_verbose_parse());
    EXPECT_FALSE(swf::get_verbose_action());
    EXPECT_FALSE(swf::get_verbose_dlist());
    // The debug flag is the one that starts out on; the other three start out off.
    EXPECT_TRUE(swf::get_verbose_debug());
    swf::set_verbose_parse(true);
    swf::set_verbose_action(true);
    swf::set_verbose_dlist(true);
    EXPECT_TRUE(swf::get_verbose_parse() && swf::get_verbose_action() && swf::get_verbose_dlist());
    // The reset clears the flags as well as the callback, so a flag set in one test doesn't reach
    // the next.
    swf::reset_log();
    EXPECT_FALSE(swf::get_verbose_parse() || swf::get_verbose_action() || swf::get_verbose_dlist());
}

} // namespace
