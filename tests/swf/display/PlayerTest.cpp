// The player and its context: the list of players, the random generator
// started by the clock, the library released with its leak lines, key
// notification, and the process-wide settings.
#include "DisplayTestSupport.h"

#include "as/as_key.h"
#include "base/ev_timer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace
{

using displaytest::DisplayTest;

std::int64_t s_clock = 0;
std::int64_t testClock()
{
    return s_clock;
}

class SwfPlayer : public DisplayTest
{
protected:
    void TearDown() override
    {
        swf::ev_timer::set_systime_source(nullptr);
        swf::ev_random::reset_random();
        DisplayTest::TearDown();
    }
};

TEST_F(SwfPlayer, ContextListsLivePlayersInCreationOrder)
{
    swf::smart_ptr<swf::player_context> ctx = new swf::player_context();
    EXPECT_EQ(ctx->m_glyph_provider, nullptr);
    EXPECT_EQ(ctx->m_bitmap_glyph_provider, nullptr);
    swf::smart_ptr<swf::player> a = new swf::player(ctx.get_ptr());
    swf::smart_ptr<swf::player> b = new swf::player(ctx.get_ptr());
    swf::smart_ptr<swf::player> c = new swf::player(ctx.get_ptr());
    EXPECT_EQ(a->get_context(), ctx.get_ptr());
    ASSERT_EQ(ctx->get_players().size(), 3);

    // The first dies: the others keep their order.
    a = nullptr;
    ASSERT_EQ(ctx->get_players().size(), 2);
    EXPECT_EQ(ctx->get_players()[0], b.get_ptr());
    EXPECT_EQ(ctx->get_players()[1], c.get_ptr());
    c = nullptr;
    ASSERT_EQ(ctx->get_players().size(), 1);
    EXPECT_EQ(ctx->get_players()[0], b.get_ptr());
    b = nullptr;
    EXPECT_EQ(ctx->get_players().size(), 0);
}

// Holders release the context last, but one that goes first must not leave
// its players pointing into it: the players end after it, each without
// touching the freed list (the sanitizer sees any such touch).
TEST_F(SwfPlayer, PlayersOutlivingTheirContextAreDetached)
{
    swf::smart_ptr<swf::player_context> ctx = new swf::player_context();
    swf::smart_ptr<swf::player> a = new swf::player(ctx.get_ptr());
    swf::smart_ptr<swf::player> b = new swf::player(ctx.get_ptr());
    b = nullptr;
    swf::smart_ptr<swf::player> c = new swf::player(ctx.get_ptr());
    ctx = nullptr;
    EXPECT_EQ(nullptr, a->get_context());
    EXPECT_EQ(nullptr, c->get_context());
    // They still run scripts' objects and end as players do.
    a->get_global()->set_member("x", swf::as_value(1.0));
    a = nullptr;
    c = nullptr;
}

TEST_F(SwfPlayer, ClockSecondsModulo256AreDrawnFromTheSharedGenerator)
{
    swf::ev_timer::set_systime_source(testClock);
    const std::int64_t clocks[] = {0, 1, 255, 256, 1700000123};
    for (std::int64_t t : clocks)
    {
        SCOPED_TRACE(t);
        swf::ev_random::reset_random();
        for (std::int64_t i = 0; i < t % 256; ++i)
            swf::ev_random::next_random();
        const std::uint32_t expected = swf::ev_random::next_random();

        swf::ev_random::reset_random();
        s_clock = t;
        swf::smart_ptr<swf::player> p = new swf::player(nullptr);
        EXPECT_EQ(swf::ev_random::next_random(), expected);
    }
}

TEST_F(SwfPlayer, ClearLibraryReportsDefinitionsStillHeld)
{
    swf::smart_ptr<swf::character_def> held = new swf::character_def(m_player.get_ptr());
    int dropped_deaths = 0;
    struct CountedDef : swf::character_def
    {
        CountedDef(swf::player* p, int* deaths) : swf::character_def(p), m_deaths(deaths) {}
        ~CountedDef() override { ++*m_deaths; }
        int* m_deaths;
    };
    m_player->get_chardef_library().add("held.swf", held.get_ptr());
    m_player->get_chardef_library().add("only_here.swf", new CountedDef(m_player.get_ptr(), &dropped_deaths));

    testing::internal::CaptureStdout();
    m_player->clear_library();
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();

    char address[64];
    std::snprintf(address, sizeof address, "this = 0x%p, ref_count = 2\n", static_cast<void*>(held.get_ptr()));
    EXPECT_EQ(out, "memory leaks is found out: on exit movie_definition_sub ref_count > 1\n" + std::string(address));
    EXPECT_EQ(m_player->get_chardef_library().size(), 0);
    EXPECT_EQ(dropped_deaths, 1);
    // The held one lives on with its other holder.
    EXPECT_EQ(held->get_ref_count(), 1);
}

TEST_F(SwfPlayer, DestroyingThePlayerReleasesItsLibrary)
{
    swf::smart_ptr<swf::character_def> held = new swf::character_def(m_player.get_ptr());
    m_player->get_chardef_library().add("a.swf", held.get_ptr());
    testing::internal::CaptureStdout();
    m_player = nullptr;
    std::fflush(stdout);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("ref_count = 2"), std::string::npos);
    EXPECT_EQ(held->get_ref_count(), 1);
    EXPECT_EQ(held->get_player(), nullptr);
}

TEST_F(SwfPlayer, KeyNotificationReachesOnlyTheKeyObject)
{
    // The player makes its Key object; without one (a script replaced it)
    // the key is dropped with a line.
    swf::as_value made;
    ASSERT_TRUE(m_player->get_global()->get_member("Key", &made));
    ASSERT_TRUE(made.to_object() && made.to_object()->is(14));
    m_player->get_global()->set_member("Key", swf::as_value());
    m_player->notify_key_object(swf::key::LEFT, true);
    EXPECT_EQ(countLog("swf::notify_key_event(): no Key built-in"), 1);

    // A member that is no Key object is refused the same way.
    m_player->get_global()->set_member("Key", swf::as_value(new swf::as_object(m_player.get_ptr())));
    m_player->notify_key_event(swf::key::LEFT, true);
    EXPECT_EQ(countLog("no Key built-in"), 2);

    swf::as_key* key = new swf::as_key(m_player.get_ptr());
    m_player->get_global()->set_member("key", swf::as_value(key));
    m_player->notify_key_object(swf::key::LEFT, true);
    m_player->notify_key_object(swf::key::SPACE, true);
    EXPECT_TRUE(key->is_key_down(swf::key::LEFT));
    EXPECT_TRUE(key->is_key_down(swf::key::SPACE));
    // Without a root, the key event updates the Key object alone.
    m_player->notify_key_event(swf::key::LEFT, false);
    EXPECT_FALSE(key->is_key_down(swf::key::LEFT));
    EXPECT_TRUE(key->is_key_down(swf::key::SPACE));
    EXPECT_EQ(key->get_last_key_pressed(), swf::key::LEFT);
    // Codes beyond the table change nothing.
    m_player->notify_key_object(223, true);
    m_player->notify_key_object(-1, true);
    EXPECT_FALSE(key->is_key_down(223));
    EXPECT_EQ(key->get_last_key_pressed(), swf::key::LEFT);
    EXPECT_EQ(countLog("no Key built-in"), 2);
}

std::vector<std::string>& fscommands()
{
    static std::vector<std::string> calls;
    return calls;
}
void firstHandler(swf::character*, const char* command, const char* args)
{
    fscommands().push_back(std::string("first ") + command + " " + args);
}
void secondHandler(swf::character*, const char* command, const char* args)
{
    fscommands().push_back(std::string("second ") + command + " " + args);
}

TEST_F(SwfPlayer, ProcessWideSettings)
{
    EXPECT_STREQ(swf::get_swf_version(), "LINUX");

    swf::register_fscommand_callback(firstHandler);
    swf::register_fscommand_callback(secondHandler);
    swf::get_fscommand_callback()(nullptr, "quit", "now");
    swf::register_fscommand_callback(nullptr);
    EXPECT_EQ(swf::get_fscommand_callback(), nullptr);
    ASSERT_EQ(fscommands().size(), 1u);
    EXPECT_EQ(fscommands()[0], "second quit now");

    // The table owns its libraries: clearing deletes them (the leak checker
    // watches) and empties it.
    testing::internal::CaptureStdout();
    swf::get_shared_libs()->add("plugin", new swf::ev_loadlib("plugin"));
    testing::internal::GetCapturedStdout();
    swf::clear_shared_libs();
    EXPECT_EQ(swf::get_shared_libs()->size(), 0);
}

} // namespace
