// Timer, random numbers, plug-in library handles and the PostScript writer.
#include "base/ev_timer.h"
#include "base/postscript.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

namespace
{

// The free functions in ev_random all draw from the one s_generator, so it is reset before each
// test, to make the fixed first draws hold in whatever order the tests run, and again afterwards,
// so that no moved state is left to later tests.
class SwfRandom : public ::testing::Test
{
protected:
    void SetUp() override { swf::ev_random::reset_random(); }
    void TearDown() override { swf::ev_random::reset_random(); }
};

// Worked out by hand from the start words: t = 716514398 × q + carry, the
// carry its high word, x its low word plus the carry, the draw 0xFFFFFFFE − x.
TEST_F(SwfRandom, DefaultGeneratorStartsWithWordZero)
{
    EXPECT_EQ(swf::ev_random::next_random(), 0xBCDDA782u);
    EXPECT_EQ(swf::ev_random::next_random(), 0xBD953ACCu);
    // The index steps before a word is used: from 7 it wraps to 0 for the first draw and goes to 1
    // for the second. Each draw replaces the word it came from, which is why q[0] now equals the
    // first draw.
    EXPECT_EQ(swf::ev_random::s_generator.index, 1u);
    EXPECT_EQ(swf::ev_random::s_generator.q[0], 0xBCDDA782u);

    // A new generator starts from the same words as the reset shared one and is not moved by the
    // two draws above.
    swf::ev_random::generator own;
    EXPECT_EQ(own.next_random(), 0xBCDDA782u);
}

TEST_F(SwfRandom, SeedZeroEqualsSeed12345)
{
    swf::ev_random::generator a, b;
    a.seed_random(0);
    b.seed_random(12345);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(a.q[i], b.q[i]);
    // The first seeded word is one xorshift round on the seed. 12345 is 0x3039; the three steps
    // give 0x06071039, 0x0607133A and 0xC6E5747A.
    std::uint32_t x = 12345;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    EXPECT_EQ(a.q[0], x);
    EXPECT_EQ(a.carry, 362436u);
    EXPECT_EQ(a.index, 7u);
    // Twenty draws go round the eight words more than twice, so replaced words and the running
    // carry are compared too, not just the seeded state.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(a.next_random(), b.next_random());
}

// The range is closed at both ends: a caller that multiplies by a count and truncates can get the
// count itself. The cases match the top 24 bits of the draw divided by 16777215, so 0xFFFFFF00 and
// everything above it give 1, and 0xFF gives 0.
TEST_F(SwfRandom, UnitFloatReachesOneExactly)
{
    // Prepare the state so the next draw is exactly the wanted value: the
    // draw is 0xFFFFFFFE − x with x from q and the carry; with q = 0 and
    // carry c, x = c.
    const struct
    {
        std::uint32_t draw;
        float unit;
    } cases[] = {{0xFFFFFF00u, 1.0f}, {0xFFFFFFFEu - 1u, 1.0f}, {0x000000FFu, 0.0f}, {0x80000000u, static_cast<float>(8388608 / 16777215.0)}};
    for (const auto& c : cases)
    {
        swf::ev_random::generator g;
        // Index 7 makes the next draw wrap to word 0, the one word prepared here.
        g.index = 7;
        g.q[0] = 0;
        g.carry = 0xFFFFFFFEu - c.draw;
        EXPECT_EQ(g.get_unit_float(), c.unit) << std::hex << c.draw;
    }
    for (int i = 0; i < 1000; ++i)
    {
        const float u = swf::ev_random::get_unit_float();
        ASSERT_GE(u, 0.0f);
        ASSERT_LE(u, 1.0f);
    }
}

// Pins the time zone to UTC, since the expected calendar fields hold for that zone only, and puts
// the caller's setting back afterwards. Each change of TZ is followed by tzset so that the C
// library takes it up.
class SwfTimer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* tz = std::getenv("TZ");
        m_hadTz = tz != nullptr;
        // Copied at once, because the pointer from getenv may no longer be valid after setenv.
        if (tz)
            m_oldTz = tz;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override
    {
        // An unset TZ and an empty one can select different zones, so the flag is kept apart from
        // the string.
        if (m_hadTz)
            setenv("TZ", m_oldTz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    bool m_hadTz = false;
    std::string m_oldTz;
};

// Months and weekdays count from 0, with Sunday as 0, while dates count from 1: second 0 is month
// 0, date 1, day 4, a Thursday. In the second case 3723 seconds are 1 hour, 2 minutes and 3
// seconds past midnight.
TEST_F(SwfTimer, CalendarFieldsOfFixedTimes)
{
    const struct
    {
        std::int64_t t;
        int year, month, date, day, hours, minutes, seconds;
    } cases[] = {
        {0, 1970, 0, 1, 4, 0, 0, 0},
        {951782400 + 3723, 2000, 1, 29, 2, 1, 2, 3},     // 29 February 2000, a Tuesday
        {2147483647, 2038, 0, 19, 2, 3, 14, 7},          // the last 32-bit second
        {2147483648LL + 86400, 2038, 0, 20, 3, 3, 14, 8}, // past it: no wrap to 1901
        {4102444800LL, 2100, 0, 1, 5, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(swf::ev_timer::get_fullyear(c.t), c.year) << c.t;
        EXPECT_EQ(swf::ev_timer::get_year(c.t), c.year - 1900) << c.t;
        EXPECT_EQ(swf::ev_timer::get_month(c.t), c.month) << c.t;
        EXPECT_EQ(swf::ev_timer::get_date(c.t), c.date) << c.t;
        EXPECT_EQ(swf::ev_timer::get_day(c.t), c.day) << c.t;
        EXPECT_EQ(swf::ev_timer::get_hours(c.t), c.hours) << c.t;
        EXPECT_EQ(swf::ev_timer::get_minutes(c.t), c.minutes) << c.t;
        EXPECT_EQ(swf::ev_timer::get_seconds(c.t), c.seconds) << c.t;
    }
    EXPECT_EQ(swf::ev_timer::get_profile_ticks(), 0u);
    // Both conversions take a tick as a microsecond.
    EXPECT_EQ(swf::ev_timer::ticks_to_seconds(2500000), 2.5);
    EXPECT_EQ(swf::ev_timer::profile_ticks_to_milliseconds(2500), 2.5);
    EXPECT_EQ(swf::ev_timer::get_time(3), 3000);
    EXPECT_EQ(swf::ev_timer::get_milli(12345), 0);
    // This needs a machine clock set later than September 2020.
    EXPECT_GT(swf::ev_timer::get_systime(), 1600000000);
}

// The ticks source is a plain function without a context argument, so the test steers it through
// this variable.
std::uint64_t s_fakeTicks = 0;
std::uint64_t fakeTicks()
{
    return s_fakeTicks;
}

TEST(SwfTicks, MonotonicMillisecondsUnlessASourceIsGiven)
{
    const std::uint64_t first = swf::ev_timer::get_ticks();
    const std::uint64_t second = swf::ev_timer::get_ticks();
    EXPECT_GT(first, 0u);
    EXPECT_GE(second, first);
    // Two readings a few milliseconds apart differ by about that.
    timespec pause = {0, 20 * 1000000};
    nanosleep(&pause, nullptr);
    const std::uint64_t later = swf::ev_timer::get_ticks();
    // One millisecond of slack below, and a wide limit above for a busy machine. A clock counting
    // microseconds would show about 20000 here and fail.
    EXPECT_GE(later - second, 19u);
    EXPECT_LT(later - second, 2000u);

    s_fakeTicks = 123456;
    swf::ev_timer::set_ticks_source(fakeTicks);
    EXPECT_EQ(swf::ev_timer::get_ticks(), 123456u);
    s_fakeTicks += 40;
    EXPECT_EQ(swf::ev_timer::get_ticks(), 123496u);
    // The source is shared by the whole process; left in place, it would feed fixed ticks to later
    // tests. Null brings back the real clock, which goes on from its earlier readings.
    swf::ev_timer::set_ticks_source(nullptr);
    EXPECT_GE(swf::ev_timer::get_ticks(), later);
}

TEST(SwfLoadlib, LoadsNothingAndSaysSo)
{
    // Capture has to start before the constructor runs, because that is what prints the message.
    testing::internal::CaptureStdout();
    swf::ev_loadlib lib("x3d");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "can't load shared library 'libx3d.so'\n");
    EXPECT_FALSE(lib.is_open());
    EXPECT_EQ(lib.get_function("init"), nullptr);
}

// Call this after the writer is destroyed, as its destructor writes the trailer. The length comes
// from size(), so no terminating zero is needed.
std::string postscriptText(swf::ev_file& f)
{
    const swf::membuf* b = f.get_memory_buffer();
    return std::string(reinterpret_cast<const char*>(b->data()), static_cast<size_t>(b->size()));
}

const char* const kPostScriptHeader =
    "%!PS-Adobe 3.0\n"
    "%%Title: shapes\n"
    "%%Creator: swf::postscript debug writer\n"
    "%%CreationDate: 1 1 2001\n"
    "%%Pages: (atend)\n"
    "%%BoundingBox: (atend)\n"
    "%%EndComments\n"
    "%%BeginProcSet: postscript\n"
    "/s {stroke} bind def\n"
    "/f {fill} bind def\n"
    "/m {moveto} bind def\n"
    "/l {lineto} bind def\n"
    "/L {moveto lineto stroke} bind def\n"
    "/t {show} bind def\n"
    "/o {0 360 arc stroke} bind def\n"
    "/O {0 360 arc fill} bind def\n"
    "/p {3 0 360 arc fill} bind def\n"
    "/F {findfont exch scalefont setfont} bind def\n"
    "/LS {0 setdash} bind def\n"
    "/LW {setlinewidth} bind def\n"
    "%%EndProcSet: postscript\n"
    "%%EndProlog\n"
    "%%BeginSetup\n"
    "0 setlinewidth\n"
    "1 setlinejoin\n"
    "1 setlinecap\n"
    "10 /Times-Roman F\n"
    "%%EndSetup\n"
    "\n"
    "%%Page: 1 1\n";

TEST(SwfPostScript, GoldenDocument)
{
    swf::ev_file f(swf::ev_file::memory_buffer);
    {
        swf::postscript ps(&f, "shapes", false);
        ps.clear(); // nothing drawn: no new page
        // The end point is written first because L runs moveto and then lineto on the stack: 0 0
        // on top is the start, and 10 5 beneath it is the end.
        ps.line(0, 0, 10, 5);
        ps.comment("first page");
        ps.clear();
        ps.clear();
        // The circle reaches up to 7.5, which raises the top of the box from the line's 5 to 8
        // after rounding outwards.
        ps.circle(5, 5, 2.5f);
        ps.rgbcolor(1, 0, 0.5f);
        ps.printf(1, 2, "f(%d) \\ %s", 3, "x)");
    }
    const std::string expected = std::string(kPostScriptHeader) +
                                 "10.000000 5.000000 0.000000 0.000000 L\n"
                                 "% first page\n"
                                 "showpage\n"
                                 "%%Page: 2 2\n"
                                 "5.000000 5.000000 2.500000 o\n"
                                 "1.000000 0.000000 0.500000 setrgbcolor\n"
                                 "1.000000 2.000000 m (f\\(3\\) \\\\ x\\)) t\n"
                                 "stroke\n"
                                 "showpage\n"
                                 "%%Trailer\n"
                                 "%%Pages: 2 2\n"
                                 "%%BoundingBox: 0 0 10 8\n"
                                 "%%EOF\n";
    EXPECT_EQ(postscriptText(f), expected);
}

TEST(SwfPostScript, EmptyDocumentAndBoxGrowth)
{
    swf::ev_file f(swf::ev_file::memory_buffer);
    {
        swf::postscript ps(&f, nullptr, true);
    }
    const std::string text = postscriptText(f);
    EXPECT_EQ(text.rfind("%!PS-Adobe-2.0 EPSF-1.2\n%%Title: no title\n", 0), 0u);
    // The box starts inside out, with minima of 1000 and maxima of 0, and an empty document prints
    // it unchanged.
    EXPECT_NE(text.find("%%Pages: 1 1\n%%BoundingBox: 1000 1000 0 0\n%%EOF\n"), std::string::npos);

    swf::ev_file g(swf::ev_file::memory_buffer);
    {
        swf::postscript ps(&g, "c", false);
        ps.circle(5, 5, 2.5f);
        EXPECT_EQ(ps.get_page_count(), 0);
    }
    EXPECT_NE(postscriptText(g).find("%%BoundingBox: 2 2 8 8\n"), std::string::npos);

    swf::ev_file h(swf::ev_file::memory_buffer);
    {
        swf::postscript ps(&h, "all", false);
        ps.gray(0.5f);
        ps.linewidth(2);
        ps.font("Typewriter", 12);
        ps.moveto(-1.5f, 3);
        ps.lineto(4, 20.2f);
        // The arguments run x0, x1, y0, y1, so the corners are (0, 2) and (1, 3). box writes the
        // same outline but ends in f instead of s.
        ps.rectangle(0, 1, 2, 3);
        ps.box(0, 1, 2, 3);
        ps.dot(7, 7);
        ps.disk(0, 0, 1);
        ps.fill();
        ps.black();
    }
    const std::string all = postscriptText(h);
    const char* fragments[] = {"0.500000 setgray\n", "2.000000 LW\n", "12.000000 /Typewriter F\n",
                               "-1.500000 3.000000 m\n", "4.000000 20.200001 l\n",
                               "0.000000 2.000000 m 1.000000 2.000000 l 1.000000 3.000000 l 0.000000 3.000000 l "
                               "0.000000 2.000000 l s\n",
                               "0.000000 2.000000 m 1.000000 2.000000 l 1.000000 3.000000 l 0.000000 3.000000 l f\n",
                               "7.000000 7.000000 p\n", "0.000000 0.000000 1.000000 O\n", "f\n",
                               "0.000000 0.000000 0.000000 setrgbcolor\n", "%%BoundingBox: -2 -1 7 21\n"};
    for (const char* fragment : fragments)
        EXPECT_NE(all.find(fragment), std::string::npos) << fragment;
}

TEST(SwfPostScript, LongTextsStayWholeStrings)
{
    swf::ev_file f(swf::ev_file::memory_buffer);
    // Every character needs a backslash, so the 999 kept ones become 1998. Cutting comes before
    // escaping, which keeps each pair whole.
    const std::string text(1200, '(');
    {
        swf::postscript ps(&f, "long", false);
        ps.printf(0, 0, "%s", text.c_str());
    }
    const std::string doc = postscriptText(f);
    // The text is cut to 999 characters, each escaped, and the string closed.
    std::string expected = "0.000000 0.000000 m (";
    for (int i = 0; i < 999; ++i)
        expected += "\\(";
    expected += ") t\n";
    EXPECT_NE(doc.find(expected), std::string::npos);
}

} // namespace
