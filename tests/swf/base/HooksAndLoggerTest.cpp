// The player's allocation hooks, the stand-alone logger and the path helper.
#include "base/ev_types.h"
#include "base/logger.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

TEST(SwfHooks, ReallocKeepsTheSmallerSize)
{
    // SwfRealloc is told the old size by its caller. Each call below therefore passes the size
    // requested by the one before: 8, then 32, then 3. Too large a value would let the copy read
    // past the old block.
    unsigned char* block = static_cast<unsigned char*>(SwfAlloc(8, swf::MEM_HINT_DEFAULT));
    for (int i = 0; i < 8; ++i)
        block[i] = static_cast<unsigned char>(i + 1);

    // Larger: the old bytes come along (the rest is unspecified).
    block = static_cast<unsigned char*>(SwfRealloc(block, 32, 8, swf::MEM_HINT_DEFAULT));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(block[i], i + 1);

    // Smaller: only the first bytes; the sanitizer checks nothing beyond is read.
    block = static_cast<unsigned char*>(SwfRealloc(block, 3, 32, swf::MEM_HINT_DEFAULT));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[0], 1);
    EXPECT_EQ(block[2], 3);

    // Zero: the old block goes and nothing comes back.
    EXPECT_EQ(SwfRealloc(block, 0, 3, swf::MEM_HINT_DEFAULT), nullptr);
    // No old block: a plain allocation.
    void* fresh = SwfRealloc(nullptr, 16, 0, swf::MEM_HINT_DEFAULT, __FILE__, __LINE__);
    // This block is released with SwfFree, the counterpart of the hook that allocated it. The
    // earlier block needs no release, since resizing it to 0 already gave it up.
    EXPECT_NE(fresh, nullptr);
    SwfFree(fresh);
}

struct HookedThing
{
    explicit HookedThing(int v) : value(v) {}
    virtual ~HookedThing() {}
    int value;
    char pad[40];
};

TEST(SwfHooks, HintedObjectsGoBackThroughTheGlobalDelete)
{
    // The object is created through the hinted operator new but released by a plain delete, so
    // both must use the same underlying allocator. The array form below has the same requirement.
    HookedThing* one = SWF_NEW HookedThing(7);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->value, 7);
    delete one;

    int* many = new (swf::MEM_HINT_DEFAULT, __FILE__, __LINE__) int[100];
    many[99] = 1;
    delete[] many;

    // A request for zero bytes gives null here, unlike the standard operator new, which returns a
    // non-null pointer.
    EXPECT_EQ(operator new(0, swf::MEM_HINT_DEFAULT), nullptr);
    // These forms match the hinted operator new, and the language calls them when a constructor
    // throws. They must accept null.
    operator delete(nullptr, swf::MEM_HINT_DEFAULT);
    operator delete[](nullptr, swf::MEM_HINT_DEFAULT, "f", 1);
}

TEST(SwfHooks, ByteOrderCheckHoldsOnThisHost)
{
    EXPECT_TRUE(ev_types_validate());
    dump_memory_stats(__FILE__, __LINE__, "nothing");
}

TEST(SwfFileUtil, ExtensionIsTheTextAfterTheLastDotOfTheName)
{
    const struct
    {
        // A dot in a directory name does not count, so "menus.d/readme" has no extension, and with
        // several dots the last one decides.
        const char* path;
        const char* extension;
    } cases[] = {
        {"menus/a.swf", "swf"}, {"menus.d/readme", ""}, {"a.b.c", "c"},
        {"nodot", ""},         {"trailing.", ""},      {"", ""},
    };
    for (const auto& c : cases)
    {
        // The result points into the path and is not a copy, so it is valid only as long as the
        // path is.
        const char* ext = swf::file_util::get_extension(c.path);
        EXPECT_STREQ(ext, c.extension) << c.path;
        // A pointer into the path itself, at its end when there is none.
        EXPECT_GE(ext, c.path);
        EXPECT_LE(ext, c.path + std::strlen(c.path));
    }
}

// Holds its own copy of the text, so a line can be checked after the logging call has returned.
struct LoggedLine
{
    int type;
    std::string text;
};
// The callback is a plain function with no context argument, so the lines have to be collected in
// a global.
std::vector<LoggedLine> g_hookLoggerLines;

void recordHookLoggerLine(int type, const char* text)
{
    g_hookLoggerLines.push_back({type, text});
}

// The logger's callback and verbose flag are static and shared by the whole program. Resetting
// them before and after each test keeps one test's settings out of the next.
class SwfStandAloneLogger : public ::testing::Test
{
protected:
    void SetUp() override
    {
        swf::logger::reset();
        g_hookLoggerLines.clear();
    }
    void TearDown() override { swf::logger::reset(); }
};

TEST_F(SwfStandAloneLogger, TypesFollowTheCallAndVerboseNeedsItsFlag)
{
    swf::logger::msg("m%d", 1);
    EXPECT_TRUE(g_hookLoggerLines.empty()) << "nothing without a callback";

    swf::logger::register_log_callback(recordHookLoggerLine);
    swf::logger::error("e%s", "x");
    swf::logger::msg("m%d", 2);
    swf::logger::vmsg("silent");
    swf::logger::FLAG_verbose_log = true;
    swf::logger::vmsg("v%c", '!');

    // "silent" came before the flag was set and is dropped, leaving three lines. The types are 2
    // for error, 1 for msg and 0 for vmsg. The assertion stops the test before the indexing below
    // could go out of range.
    ASSERT_EQ(g_hookLoggerLines.size(), 3u);
    EXPECT_EQ(g_hookLoggerLines[0].type, 2);
    EXPECT_EQ(g_hookLoggerLines[0].text, "ex");
    EXPECT_EQ(g_hookLoggerLines[1].type, 1);
    EXPECT_EQ(g_hookLoggerLines[1].text, "m2");
    EXPECT_EQ(g_hookLoggerLines[2].type, 0);
    EXPECT_EQ(g_hookLoggerLines[2].text, "v!");

    // Registering null switches logging off again, so the count stays at 3.
    swf::logger::register_log_callback(nullptr);
    swf::logger::error("gone");
    EXPECT_EQ(g_hookLoggerLines.size(), 3u);
}

TEST_F(SwfStandAloneLogger, LongMessagesAreCutTo499Characters)
{
    swf::logger::register_log_callback(recordHookLoggerLine);
    const std::string long_text(600, 'q');
    swf::logger::msg("%s", long_text.c_str());
    ASSERT_EQ(g_hookLoggerLines.size(), 1u);
    EXPECT_EQ(g_hookLoggerLines[0].text, std::string(499, 'q'));
}

TEST_F(SwfStandAloneLogger, StandardHandlersWriteTheTextUnchanged)
{
    swf::logger::set_standard_log_handlers();
    EXPECT_EQ(swf::logger::s_log_callback, &swf::logger::standard_logger);
    // Both captures must start before the first message. They show that msg goes to standard
    // output and error to standard error, with no line break added beyond the one in the text.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    swf::logger::msg("out %d%%\n", 5);
    swf::logger::error("err\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "out 5%\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "err\n");
}

} // namespace
