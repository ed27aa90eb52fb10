// The SWF preprocessor: precompute_cached_data playing a movie through so
// that its shapes build their meshes, the cache file it leads to read back
// by a later load, stopped and looping movies, and the swf_processor
// program's options, messages and exit status.
#include "MovieTestFixture.h"

#include "base/ev_file.h"
#include "base/membuf.h"
#include "movie/character_def.h"
#include "movie/movie_def_impl.h"
#include "movie/processor.h"
#include "movie/shape.h"
#include "support/RecordingSoundHandler.h"
#include "support/TempDir.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace
{

using testsupport::ActionAssembler;
using testsupport::SwfWriter;
using testsupport::TimelineBuilder;
typedef TimelineBuilder::Frame Frame;

std::vector<std::uint8_t> stopEveryFrame()
{
    ActionAssembler a;
    a.op(testsupport::act::Stop).end();
    return a.bytes();
}

// A square shape (1) on stage from the first of `frames` frames, each
// frame's actions as given.
std::vector<std::uint8_t> squareMovie(int frames, const std::vector<std::uint8_t>& everyFrame = {})
{
    TimelineBuilder t;
    t.square(1, 400);
    std::vector<Frame> list(static_cast<std::size_t>(frames));
    list[0].place(1, 1);
    if (!everyFrame.empty())
        for (Frame& f : list)
            f.action(everyFrame);
    return t.movie(list);
}

class PlayThroughEvents : public swf::play_through_listener
{
public:
    void kicked(int before) override { events.push_back("kick " + std::to_string(before)); }
    void stalled() override { events.push_back("stalled"); }
    void looped_back(int frame) override { events.push_back("loop " + std::to_string(frame)); }
    void stuck(int frame) override { events.push_back("stuck " + std::to_string(frame)); }
    std::vector<std::string> events;
};

class Preprocessor : public displaytest::MovieTest
{
protected:
    void TearDown() override
    {
        swf::set_use_cache_files(false);
        swf::set_sound_handler(nullptr);
        displaytest::MovieTest::TearDown();
    }

    swf::movie_def_impl* movie(const std::string& name, const std::vector<std::uint8_t>& bytes)
    {
        testsupport::MemoryMovieFiles::add(name, bytes);
        return m_player->create_movie(name.c_str());
    }
    // Plays a new instance of the definition through with the listener.
    std::vector<std::string> playThrough(swf::movie_def_impl* def)
    {
        PlayThroughEvents l;
        swf::smart_ptr<swf::root> r = def->create_instance();
        r->drop_ref();
        swf::play_through(r.get_ptr(), &l);
        return l.events;
    }
};

TEST_F(Preprocessor, CacheOfAPlayedMovieLoadsBackAndDrawsWithoutTessellating)
{
    swf::movie_def_impl* def = movie("shapes.swf", squareMovie(3));
    ASSERT_NE(nullptr, def);
    testsupport::RecordingSoundHandler sounds;
    swf::set_sound_handler(&sounds);
    m_renderer.calls.clear();
    swf::precompute_cached_data(def);
    // Nothing drawn or played on the way, and both handlers back.
    EXPECT_TRUE(m_renderer.calls.empty());
    EXPECT_EQ(&m_renderer, swf::get_render_handler());
    EXPECT_EQ(&sounds, swf::get_stored_sound_handler());
    swf::shape_character_def* shape = dynamic_cast<swf::shape_character_def*>(def->get_character_def(1));
    ASSERT_NE(nullptr, shape);
    ASSERT_EQ(1, shape->get_cached_meshes().size());

    swf::ev_file out(swf::ev_file::memory_buffer);
    def->output_cached_data(&out, swf::cache_options());
    const swf::membuf* written = out.get_memory_buffer();
    testsupport::MemoryMovieFiles::add("shapes.swf.gsc",
                                       std::vector<std::uint8_t>(written->data(), written->data() + written->size()));

    // A second player reads the movie again, with its cache file.
    swf::set_use_cache_files(true);
    swf::smart_ptr<swf::player> second = new swf::player(nullptr);
    swf::smart_ptr<swf::root> r = second->load_file("shapes.swf");
    ASSERT_TRUE(r);
    EXPECT_EQ(1, testsupport::MemoryMovieFiles::opens("shapes.swf.gsc"));
    swf::movie_def_impl* again = static_cast<swf::movie_def_impl*>(r->get_movie_definition());
    swf::shape_character_def* cached = dynamic_cast<swf::shape_character_def*>(again->get_character_def(1));
    ASSERT_NE(nullptr, cached);
    ASSERT_EQ(1, cached->get_cached_meshes().size());
    const swf::mesh_set* set = cached->get_cached_meshes()[0];
    m_renderer.calls.clear();
    r->display();
    EXPECT_EQ(1, cached->get_cached_meshes().size());
    EXPECT_EQ(set, cached->get_cached_meshes()[0]);
    const std::vector<std::string> ops = m_renderer.ops();
    EXPECT_NE(ops.end(), std::find(ops.begin(), ops.end(), "draw_mesh_strip"));
    r = nullptr;
    second = nullptr;
    EXPECT_TRUE(takeTraces("E:").empty());
}

// The loop advances 0.01 seconds at a time: at 24 frames a second most
// steps show the same frame, playing, which ends a run of kicks; at 120
// frames a second every step moves the movie.
TEST_F(Preprocessor, StoppedMoviesAreKickedOnAndLoopsSentForward)
{
    SwfWriter::Movie fast;
    fast.frameRate = 120 << 8;
    TimelineBuilder t;
    t.square(1, 400);

    // Each frame stops: kicked frame by frame to the last.
    EXPECT_EQ((std::vector<std::string>{"kick 0", "kick 0", "kick 0"}),
              playThrough(movie("stops.swf", squareMovie(4, stopEveryFrame()))));

    // Frame 4 of 5 goes back to frame 2: sent on past the frame it left.
    ActionAssembler back;
    back.record(testsupport::act::GotoFrame, {1, 0}).op(testsupport::act::Play).end();
    const std::vector<std::string> events = playThrough(
        movie("loop.swf", t.movie({Frame().place(1, 1), Frame(), Frame(), Frame().action(back.bytes()), Frame()})));
    ASSERT_FALSE(events.empty());
    EXPECT_EQ("loop 2", events[0]);

    // A movie that goes back to its first frame and stops, whatever is
    // done, gives up after the eleventh kick in a row.
    ActionAssembler home;
    home.record(testsupport::act::GotoFrame, {0, 0}).op(testsupport::act::Stop).end();
    std::vector<std::string> expected;
    for (int i = 0; i <= 10; ++i)
        expected.push_back("kick " + std::to_string(i));
    expected.push_back("stalled");
    EXPECT_EQ(expected, playThrough(movie("stall.swf", t.movie({Frame().place(1, 1).action(home.bytes()),
                                                                Frame().action(home.bytes()), Frame()},
                                                               fast))));

    // A movie that plays without ever showing a new frame between two steps
    // (here: a frame rate of 0, and a frame that jumps back to the one
    // before) would be played for ever: it counts as stuck.
    SwfWriter::Movie still;
    still.frameRate = 0;
    EXPECT_EQ(std::vector<std::string>{"stuck 0"},
              playThrough(movie("still.swf", t.movie({Frame().place(1, 1), Frame()}, still))));
    EXPECT_EQ(std::vector<std::string>{"stuck 1"},
              playThrough(movie("circle.swf", t.movie({Frame().place(1, 1), Frame(), Frame().action(back.bytes()),
                                                       Frame()}))));
}

TEST_F(Preprocessor, WithoutAnInstanceNothingIsPlayed)
{
    swf::precompute_cached_data(nullptr);
    EXPECT_EQ(1, countLog("precompute_cached_data can't create instance of movie"));
    EXPECT_EQ(&m_renderer, swf::get_render_handler());
}

std::string processorToolBeside(const char* name)
{
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return "";
    self[n] = 0;
    std::string tool(self);
    return tool.substr(0, tool.rfind('/')) + "/" + name;
}

// Runs the command; its standard output (and error, when asked) and status.
int runProcessorTool(const std::string& command, std::string* output)
{
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[512];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output->append(buffer, n);
    return WEXITSTATUS(pclose(pipe));
}

TEST_F(Preprocessor, ProgramOptionsMessagesAndStatus)
{
    const std::string tool = processorToolBeside("swf_processor");
    if (access(tool.c_str(), X_OK) != 0)
        GTEST_SKIP() << "swf_processor is not built beside the tests";
    testsupport::TempDir dir;
    const std::string a = dir.write("a.swf", squareMovie(3));
    const std::string b = dir.write("b.swf", squareMovie(2, stopEveryFrame()));
    const std::string q = "'" + tool + "'";

    std::string out;
    EXPECT_EQ(1, runProcessorTool(q, &out));
    EXPECT_EQ(0u, out.find("no input files\nswf_processor -- a SWF preprocessor for the SWF player.\n"));
    EXPECT_NE(std::string::npos, out.find("  -va         Be verbose about ActionScript\n"));
    out.clear();
    EXPECT_EQ(1, runProcessorTool(q + " -h '" + a + "'", &out));
    EXPECT_EQ(0u, out.find("swf_processor -- a SWF preprocessor"));

    // Played through without -w: nothing written.
    out.clear();
    EXPECT_EQ(0, runProcessorTool(q + " -x '" + a + "'", &out));
    EXPECT_EQ("", out);
    EXPECT_NE(0, access((a + ".gsc").c_str(), F_OK));

    // Verbose ("-vp" is verbose too): the log's messages reach standard
    // output; otherwise they are dropped.
    TimelineBuilder odd;
    odd.raw(SwfWriter().record(3, {1, 2}).bytes());
    const std::string unknown = dir.write("odd.swf", odd.movie({Frame()}));
    out.clear();
    EXPECT_EQ(0, runProcessorTool(q + " -vp '" + unknown + "'", &out));
    EXPECT_EQ("*** no tag loader for type 3\n", out);
    out.clear();
    EXPECT_EQ(0, runProcessorTool(q + " '" + unknown + "'", &out));
    EXPECT_EQ("", out);

    out.clear();
    EXPECT_EQ(0, runProcessorTool(q + " -w '" + a + "' '" + b + "'", &out));
    EXPECT_EQ("kicking movie, kick ct = 0\nwrote '" + a + ".gsc'\nwrote '" + b + ".gsc'\n", out);
    std::ifstream cache(a + ".gsc", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(cache)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 6u);
    EXPECT_EQ("gsc\x06", std::string(bytes.begin(), bytes.begin() + 4));

    // A movie that does not load stops the run.
    out.clear();
    EXPECT_EQ(1, runProcessorTool(q + " -w '" + dir.file("none.swf") + "' '" + a + "' 2>&1", &out));
    EXPECT_NE(std::string::npos, out.find("error: can't play movie '" + dir.file("none.swf") + "'\n"));

    // A cache file that cannot be made stops it too.
    out.clear();
    const std::string blocked = dir.write("c.swf", squareMovie(1));
    ASSERT_EQ(0, mkdir((blocked + ".gsc").c_str(), 0700));
    EXPECT_EQ(1, runProcessorTool(q + " -w '" + blocked + "' 2>&1", &out));
    EXPECT_NE(std::string::npos, out.find("error: can't open '" + blocked + ".gsc' for cache file output\n"
                                          "error processing movie '" + blocked + "', quitting\n"));
    rmdir((blocked + ".gsc").c_str());
}

} // namespace
