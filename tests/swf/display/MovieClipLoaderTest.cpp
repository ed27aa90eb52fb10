// MovieClipLoader from frame scripts: the events its listeners hear and
// when, missing files and refused URLs, clips freed while a load is
// pending, progress of clips and of what is no clip.
#include "MovieTestFixture.h"

#include <gtest/gtest.h>

namespace
{

using displaytest::MovieTest;
using testsupport::ActionAssembler;
using testsupport::TimelineBuilder;
using Frame = testsupport::TimelineBuilder::Frame;
namespace act = testsupport::act;

class MovieClipLoaderScripts : public MovieTest
{
protected:
    void SetUp() override
    {
        MovieTest::SetUp();
        TimelineBuilder other;
        other.square(1, 100);
        m_other = other.movie({Frame().place(1, 1, "sq")});
        testsupport::MemoryMovieFiles::add("other.swf", m_other);
    }

    std::vector<std::uint8_t> m_other;

    // l = new MovieClipLoader(); o = {}; each handler of o traces its
    // event's name and first three arguments; unless withoutListener,
    // l.addListener(o). Then the rest of the script.
    static ActionAssembler loaderScript(bool withListener = true)
    {
        ActionAssembler code;
        code.push({"l", 0, "MovieClipLoader"}).op(act::NewObject).op(act::SetVariable);
        code.push({"o", 0}).op(act::InitObject).op(act::SetVariable);
        for (const char* event : {"onLoadStart", "onLoadError", "onLoadInit", "onLoadProgress", "onLoadComplete"})
        {
            ActionAssembler body;
            body.push({std::string(event) + ":"}).push({"c"}).op(act::GetVariable).op(act::Add2);
            body.push({","}).op(act::Add2).push({"n"}).op(act::GetVariable).op(act::Add2);
            body.push({","}).op(act::Add2).push({"t"}).op(act::GetVariable).op(act::Add2).op(act::Trace);
            code.push({"o"}).op(act::GetVariable).push({event});
            code.defineFunction("", {"c", "n", "t"}, body).op(act::SetMember);
        }
        if (withListener)
            code.push({"o"}).op(act::GetVariable).push({1, "l"}).op(act::GetVariable).push({"addListener"})
                .op(act::CallMethod).op(act::Pop);
        return code;
    }

    // trace(l.loadClip(url, target))
    static void loadClip(ActionAssembler& code, const char* url, const char* target)
    {
        code.push({target, url, 2, "l"}).op(act::GetVariable).push({"loadClip"}).op(act::CallMethod).op(act::Trace);
    }

    // The root places sprite 2 (one frame placing the square) as "a".
    void loadWith(const ActionAssembler& code)
    {
        TimelineBuilder t;
        t.square(1, 200).sprite(2, {Frame().place(1, 1, "inner")});
        load(t.movie({Frame().place(1, 2, "a").action(code.bytes())}));
    }

    swf::sprite_instance* a() { return static_cast<swf::sprite_instance*>(child("a")); }
};

TEST_F(MovieClipLoaderScripts, EventsAcrossFramesAndTheLoaderLeavesTheRoot)
{
    ActionAssembler code = loaderScript();
    loadClip(code, "other.swf", "a");
    loadClip(code, "missing.swf", "a");
    loadClip(code, "../other.swf", "a");
    loadClip(code, "other.swf", "nothing");
    code.end();
    loadWith(code);
    advance();
    const std::vector<std::string> first = {
        "onLoadStart:undefined,undefined,undefined", "true",
        "onLoadError:undefined,URLNotFound,undefined", "false",
        "onLoadError:undefined,URLNotFound,undefined", "false",
        "onLoadStart:undefined,undefined,undefined", "true",
    };
    EXPECT_EQ(first, takeTraces("M:"));
    EXPECT_EQ(1, countLog("can't load movie from url ../other.swf"));
    ASSERT_NE(nullptr, a());
    EXPECT_NE(nullptr, a()->get_display_list().get_character_by_name("inner")) << "not replaced yet";
    EXPECT_EQ(1, m_root->get_advance_listeners().size());

    advance();
    const std::string bytes = std::to_string(m_other.size());
    const std::vector<std::string> second = {
        "onLoadInit:null,undefined,undefined",
        "onLoadProgress:null," + bytes + "," + bytes,
        "onLoadComplete:null," + bytes + "," + bytes,
        "onLoadInit:null,undefined,undefined",
        "onLoadProgress:null," + bytes + "," + bytes,
        "onLoadComplete:null," + bytes + "," + bytes,
    };
    EXPECT_EQ(second, takeTraces("M:"));
    ASSERT_NE(nullptr, a());
    EXPECT_NE(nullptr, a()->get_display_list().get_character_by_name("sq")) << "replaced by the loaded movie";

    advance();
    EXPECT_EQ(std::vector<std::string>(), takeTraces("M:"));
    EXPECT_EQ(0, m_root->get_advance_listeners().size());
}

TEST_F(MovieClipLoaderScripts, WithoutAListenerNothingAdvances)
{
    ActionAssembler code = loaderScript(false);
    loadClip(code, "other.swf", "a");
    code.end();
    loadWith(code);
    advance(3);
    EXPECT_EQ(std::vector<std::string>{"true"}, takeTraces("M:"));
    EXPECT_NE(nullptr, a()->get_display_list().get_character_by_name("inner")) << "never replaced";
}

TEST_F(MovieClipLoaderScripts, ArgumentCountsProgressAndUnloading)
{
    ActionAssembler code = loaderScript();
    // loadClip with one and three arguments
    code.push({"other.swf", 1, "l"}).op(act::GetVariable).push({"loadClip"}).op(act::CallMethod).op(act::Trace);
    code.push({"a", "a", "other.swf", 3, "l"}).op(act::GetVariable).push({"loadClip"}).op(act::CallMethod)
        .op(act::Trace);
    // getProgress of a text field, of nothing, of a clip
    code.push({"t", 1, 1, 1, 1, 9, "t", 6, "_root"}).op(act::GetVariable).push({"createTextField"})
        .op(act::CallMethod).op(act::Pop);
    code.push({"t"}).op(act::GetVariable).push({1, "l"}).op(act::GetVariable).push({"getProgress"})
        .op(act::CallMethod).op(act::Trace);
    code.push({0, "l"}).op(act::GetVariable).push({"getProgress"}).op(act::CallMethod).op(act::Trace);
    code.push({"_root"}).op(act::GetVariable).push({1, "l"}).op(act::GetVariable).push({"getProgress"})
        .op(act::CallMethod).push({"bytesTotal"}).op(act::GetMember).op(act::Trace);
    // unloadClip of nothing, then of a
    code.push({"nothing", 1, "l"}).op(act::GetVariable).push({"unloadClip"}).op(act::CallMethod).op(act::Trace);
    code.push({"a", 1, "l"}).op(act::GetVariable).push({"unloadClip"}).op(act::CallMethod).op(act::Trace);
    code.end();
    loadWith(code);
    advance();
    const std::vector<std::string> expected = {"false", "false", "null", "null",
                                               std::to_string(m_root->get_movie_def()->get_file_bytes()),
                                               "true", "true"};
    EXPECT_EQ(expected, takeTraces("M:"));
    EXPECT_EQ(nullptr, a());
}

TEST_F(MovieClipLoaderScripts, AClipFreedWhileItsLoadIsPending)
{
    // A file whose header promises more bytes than it holds never
    // completes: its entry stays, reporting progress every frame with the
    // clip it made, which the tree may free meanwhile.
    std::vector<std::uint8_t> lying = m_other;
    lying[4] = static_cast<std::uint8_t>(lying[4] + 100);
    testsupport::MemoryMovieFiles::add("lying.swf", lying);
    ActionAssembler code = loaderScript();
    loadClip(code, "lying.swf", "a");
    code.end();
    loadWith(code);
    advance(2);
    std::vector<std::string> lines = takeTraces("M:");
    // The reader's warning about the early end, then the events.
    ASSERT_EQ(5u, lines.size());
    EXPECT_EQ(0u, lines[0].rfind("warning: hit stream-end tag", 0)) << lines[0];
    EXPECT_EQ("onLoadInit:null,undefined,undefined", lines[3]);
    EXPECT_EQ(0u, lines[4].rfind("onLoadProgress:null,", 0)) << lines[4];
    ASSERT_NE(nullptr, a());
    EXPECT_NE(nullptr, a()->get_display_list().get_character_by_name("sq"));

    advance();
    lines = takeTraces("M:");
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(0u, lines[0].rfind("onLoadProgress:[object Object],", 0)) << lines[0];

    // Removed from the tree mid-load: the entry goes on reporting (with the
    // clip while something else keeps it, null once it is freed) and never
    // makes another.
    clip()->remove_display_object(a());
    EXPECT_EQ(nullptr, a());
    advance(2);
    lines = takeTraces("M:");
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(0u, lines[1].rfind("onLoadProgress:", 0)) << lines[1];
    EXPECT_EQ(nullptr, a()) << "no second clip made";
}

} // namespace
