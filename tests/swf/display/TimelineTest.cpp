// Movie clips playing their timelines: the order of a frame's work as the
// scripts' traces show it, jumps forwards and backwards, looping, action
// queues, frame scripts and placements by dictionary id.
#include "MovieTestFixture.h"

#include "as/as_function.h"
#include "as/as_value.h"
#include "core/DuzAlloc.h"
#include "movie/movie_def_impl.h"

#include <algorithm>
#include <functional>

using namespace displaytest;
using testsupport::ActionAssembler;
using testsupport::SwfWriter;
using testsupport::TimelineBuilder;
namespace act = testsupport::act;

namespace
{

using Frame = TimelineBuilder::Frame;

class Timeline : public MovieTest
{
};

// Advance order.

TEST_F(Timeline, ParentActionsRunBeforeChildrenAndANewChildAdvancesInTheSamePass)
{
    // Clip b is placed by root frame 1 during the second advance and still runs B0 in that
    // advance, after its older sibling's A1. Each parent trace comes ahead of those of the clips
    // it holds: R0 then A0, R1 then A1 and B0.
    TimelineBuilder t;
    t.sprite(2, {Frame().action(traceCode("A0")), Frame().action(traceCode("A1"))});
    t.sprite(3, {Frame().action(traceCode("B0"))});
    load(t.movie({Frame().place(1, 2, "a").action(traceCode("R0")), Frame().place(2, 3, "b").action(traceCode("R1"))}));
    EXPECT_TRUE(takeTraces().empty()) << "frame 0 only queues its actions";

    advance();
    EXPECT_EQ((std::vector<std::string>{"R0", "A0"}), takeTraces());
    EXPECT_EQ(0, clip()->get_current_frame()) << "the first advance keeps the playhead on frame 0";
    advance();
    EXPECT_EQ((std::vector<std::string>{"R1", "A1", "B0"}), takeTraces());
}

TEST_F(Timeline, ConstructAtPlacementThenLoadOnceBeforeTheFirstFrameActions)
{
    TimelineBuilder t;
    t.sprite(3, {Frame().action(traceCode("c0"))});
    // The construct handler has to show up before any advance, so the traces are taken once right
    // after loading. Root and clip have one frame each, so the three advances that follow give the
    // load handler and c0 one time each, load first.
    const std::vector<SwfWriter::ClipAction> handlers = {{0x40000, 0, traceCode("c.construct")},
                                                         {0x1, 0, traceCode("c.load")}};
    load(t.movie({Frame().placeWithActions(1, 3, "c", handlers)}));
    EXPECT_EQ((std::vector<std::string>{"c.construct"}), takeTraces());
    advance(3);
    EXPECT_EQ((std::vector<std::string>{"c.load", "c0"}), takeTraces());
}

TEST_F(Timeline, EnterFrameFiresFromTheSecondAdvanceOnEvenWhenStopped)
{
    TimelineBuilder t;
    // Stop sits in front of the trace in the same block: the rest of the block still runs, but the
    // clip stays on frame 0 and e1 is not reached.
    ActionAssembler stop;
    stop.op(act::Stop).push({"t:e0"}).op(act::Trace).end();
    t.sprite(3, {Frame().action(stop.bytes()), Frame().action(traceCode("e1"))});
    load(t.movie({Frame().placeWithActions(1, 3, "e", {{0x2, 0, traceCode("e.enter")}})}));
    // Of the three advances, the first gives e0 and no enter event; the second and third give one
    // e.enter each.
    advance(3);
    EXPECT_EQ((std::vector<std::string>{"e0", "e.enter", "e.enter"}), takeTraces());
    EXPECT_EQ(0, child("e")->get_current_frame());
}

TEST_F(Timeline, AClipHiddenAfterItsFirstAdvanceFreezesItsSubtreeAndItsQueuedJump)
{
    TimelineBuilder t;
    t.sprite(5, {Frame().action(traceCode("k0")), Frame().action(traceCode("k1"))});
    ActionAssembler stop;
    stop.op(act::Stop).push({"t:h0"}).op(act::Trace).end();
    t.sprite(3, {Frame().place(1, 5, "k").action(stop.bytes()), Frame().action(traceCode("h1"))});
    load(t.movie({Frame().place(1, 3, "h")}));
    advance();
    EXPECT_EQ((std::vector<std::string>{"h0", "k0"}), takeTraces());

    swf::character* h = child("h");
    // While h is hidden, neither its own queue nor its child k moves. Without the freeze, the two
    // advances would take k through k1 and back to k0, and the jump to frame 1 would trace h1 on
    // the third.
    h->set_visible(false);
    advance(2);
    h->goto_frame(1);
    advance();
    EXPECT_TRUE(takeTraces().empty());

    // One visible advance runs the jump that was kept waiting and takes k from frame 0 to frame 1,
    // as if the three hidden advances had not happened.
    h->set_visible(true);
    advance();
    EXPECT_EQ((std::vector<std::string>{"h1", "k1"}), takeTraces());
}

TEST_F(Timeline, TheRootMovieClipHearsOnLoadOnce)
{
    // The handler is defined by frame 0's own script, so it does not exist until the first advance
    // runs that script. The load event must therefore reach the root after its first frame
    // actions, the reverse of a placed clip's load handler above.
    ActionAssembler body;
    body.push({"t:root.load"}).op(act::Trace);
    ActionAssembler a;
    a.defineFunction("onLoad", {}, body).end();
    load(TimelineBuilder().movie({Frame().action(a.bytes())}));
    advance(3);
    EXPECT_EQ((std::vector<std::string>{"root.load"}), takeTraces());
    EXPECT_TRUE(m_root->get_load_event_sent());
}

// Timelines: each case plays a movie through steps and compares the root
// movie clip's state after every step and every trace at the end.

struct TimelineCase
{
    const char* name;
    // A function rather than finished bytes: the table is built at static initialization, while
    // the movie is assembled when the test body calls this.
    std::function<std::vector<std::uint8_t>()> movie;
    // "advance", "play", "goto N" (0-based).
    std::vector<std::string> steps;
    // One entry per step, as "frame N/count", play state, then depth:#id(x,y) for each placed
    // character. N counts from 1 while "goto" counts from 0, so "goto 4" in a six-frame movie
    // reads "frame 5/6".
    std::vector<std::string> states;
    std::vector<std::string> traces;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// TimelineCase. Failures then print the case's name, which the generated test names do not carry.
void PrintTo(const TimelineCase& c, std::ostream* os)
{
    *os << c.name;
}

// Each frame leaves its own mark, so the state shows which frames were applied and the traces show
// which ran their actions. Frame 3, for example, places id 1 at depth 4 with x = 300 and traces
// init3 and a3.
std::vector<std::uint8_t> sixFramesWithInitActions()
{
    TimelineBuilder t;
    t.square(1, 200);
    std::vector<Frame> frames(6);
    for (int k = 0; k < 6; ++k)
    {
        if (k == 2 || k == 3)
            frames[k].initAction(9, traceCode("init" + std::to_string(k)));
        frames[k].place(static_cast<std::uint16_t>(k + 1), 1, "", 100 * k, 0);
        frames[k].action(traceCode("a" + std::to_string(k)));
    }
    return t.movie(frames);
}

// Depth 1 is at x = 0, 100, 100, 300, 400 over the five frames, depth 2 turns from id 1 into id 4
// at frame 3, and depth 3 appears at frame 2. Going back from 4 to 1 must therefore restore x =
// 100, bring id 1 back at depth 2 and drop depth 3.
std::vector<std::uint8_t> movesAndReplaces()
{
    TimelineBuilder t;
    t.square(1, 200).square(4, 100);
    return t.movie({Frame().place(1, 1).place(2, 1), Frame().move(1, 100, 0), Frame().place(3, 1),
                    Frame().replace(2, 4, 50, 0).move(1, 300, 0), Frame().move(1, 400, 0)});
}

// Nothing is placed, so the state strings of these movies end at the bar and only the frame
// number, play state and traces tell the cases apart.
std::vector<std::uint8_t> framesWithActions(int count)
{
    std::vector<Frame> frames(count);
    for (int k = 0; k < count; ++k)
        frames[k].action(traceCode("a" + std::to_string(k)));
    return TimelineBuilder().movie(frames);
}

const TimelineCase kTimelines[] = {
    {"a one-frame clip plays without running its frame again",
     [] {
         TimelineBuilder t;
         t.square(1, 200);
         return t.movie({Frame().place(1, 1).action(traceCode("f0"))});
     },
     {"advance", "advance", "advance"},
     {"frame 1/1 playing | 1:#1(0,0)", "frame 1/1 playing | 1:#1(0,0)", "frame 1/1 playing | 1:#1(0,0)"},
     {"f0"}},
    {"three frames wrap: what frames 1 and 2 placed leaves, frame 0's stays",
     [] {
         // The first advance stays on frame 0, so four advances visit frames 0, 1, 2 and 0 again.
         // The wrap keeps depth 1 and removes depths 2 and 3, which frame 0 does not place.
         TimelineBuilder t;
         t.square(1, 200);
         return t.movie({Frame().place(1, 1), Frame().place(2, 1, "", 100, 0), Frame().place(3, 1, "", 200, 0)});
     },
     {"advance", "advance", "advance", "advance"},
     {"frame 1/3 playing | 1:#1(0,0)", "frame 2/3 playing | 1:#1(0,0) 2:#1(100,0)",
      "frame 3/3 playing | 1:#1(0,0) 2:#1(100,0) 3:#1(200,0)", "frame 1/3 playing | 1:#1(0,0)"},
     {}},
    {"an empty frame 0 clears everything when the clip wraps",
     [] {
         TimelineBuilder t;
         t.square(1, 200);
         return t.movie({Frame(), Frame().place(1, 1), Frame().place(2, 1, "", 100, 0)});
     },
     {"advance", "advance", "advance", "advance"},
     {"frame 1/3 playing |", "frame 2/3 playing | 1:#1(0,0)", "frame 3/3 playing | 1:#1(0,0) 2:#1(100,0)",
      "frame 1/3 playing |"},
     {}},
    {"goto 4 from 1: frames 2 and 3 rebuild state with their init actions, 4 runs whole",
     sixFramesWithInitActions,
     {"advance", "advance", "goto 4", "advance"},
     {"frame 1/6 playing | 1:#1(0,0)", "frame 2/6 playing | 1:#1(0,0) 2:#1(100,0)",
      "frame 5/6 stopped | 1:#1(0,0) 2:#1(100,0) 3:#1(200,0) 4:#1(300,0) 5:#1(400,0)",
      "frame 5/6 stopped | 1:#1(0,0) 2:#1(100,0) 3:#1(200,0) 4:#1(300,0) 5:#1(400,0)"},
     {"a0", "a1", "init2", "init3", "a4"}},
    {"goto 1 from 4 undoes 4, 3 and 2: matrix back, placement removed, replacement undone",
     movesAndReplaces,
     {"goto 4", "goto 1"},
     {"frame 5/5 stopped | 1:#1(400,0) 2:#4(50,0) 3:#1(0,0)", "frame 2/5 stopped | 1:#1(100,0) 2:#1(0,0)"},
     {}},
    {"the current frame, -1 and the frame count only stop the clip",
     [] { return framesWithActions(3); },
     {"advance", "goto 0", "play", "goto -1", "play", "goto 3"},
     {"frame 1/3 playing |", "frame 1/3 stopped |", "frame 1/3 playing |", "frame 1/3 stopped |",
      "frame 1/3 playing |", "frame 1/3 stopped |"},
     {"a0"}},
    {"of two jumps before an advance only the second's actions run",
     [] { return framesWithActions(4); },
     {"goto 2", "goto 3", "advance"},
     {"frame 3/4 stopped |", "frame 4/4 stopped |", "frame 4/4 stopped |"},
     {"a3"}},
};

class Timelines : public MovieTest, public ::testing::WithParamInterface<TimelineCase>
{
protected:
    void SetUp() override { MovieTest::SetUp(); }
    void TearDown() override { MovieTest::TearDown(); }
};

TEST_P(Timelines, StatesAfterEachStepAndTraces)
{
    const TimelineCase& c = GetParam();
    load(c.movie());
    // An ASSERT, because the loop indexes states by step number and would read past the end if the
    // lists differed in length.
    ASSERT_EQ(c.steps.size(), c.states.size());
    for (std::size_t i = 0; i < c.steps.size(); ++i)
    {
        const std::string& step = c.steps[i];
        if (step == "advance")
            advance();
        else if (step == "play")
            clip()->set_play_state(swf::character::PLAY);
        else if (step.rfind("goto ", 0) == 0)
            clip()->goto_frame(std::stoi(step.substr(5)));
        EXPECT_EQ(c.states[i], state(clip())) << "after step " << i << " (" << step << ")";
    }
    EXPECT_EQ(c.traces, takeTraces());
}

INSTANTIATE_TEST_SUITE_P(Cases, Timelines, ::testing::ValuesIn(kTimelines),
                         [](const ::testing::TestParamInfo<TimelineCase>& info) {
                             // googletest accepts only letters, digits and underscores in these
                             // names, so the descriptive case names cannot be used. The number is
                             // the position in the table, and inserting a case renumbers those
                             // after it.
                             return "case" + std::to_string(info.index);
                         });

// The timeline actions of frame 0's script act on the clip that runs it.
TEST_F(Timeline, TimelineActionsJumpAndSetThePlayState)
{
    struct Case
    {
        const char* name;
        std::function<void(ActionAssembler&)> code;
        const char* state;
    };
    // GotoFrame2 takes its target from the stack, and its argument says whether to play (1) or
    // stop (0). Numbers and digit text count from 0 here: 3 ends at "frame 4/4" and "1" at "frame
    // 2/4". The label "three" is on index 2.
    const Case cases[] = {
        {"GotoLabel", [](ActionAssembler& a) { a.gotoLabel("three"); }, "frame 3/4 stopped |"},
        {"GotoFrame2 label, play", [](ActionAssembler& a) { a.push({"three"}).gotoFrame2(1); }, "frame 3/4 playing |"},
        {"GotoFrame2 number, stop", [](ActionAssembler& a) { a.push({3}).gotoFrame2(0); }, "frame 4/4 stopped |"},
        {"GotoFrame2 digit text", [](ActionAssembler& a) { a.push({"1"}).gotoFrame2(1); }, "frame 2/4 playing |"},
        {"NextFrame", [](ActionAssembler& a) { a.op(act::NextFrame); }, "frame 2/4 stopped |"},
        {"PrevFrame on the first", [](ActionAssembler& a) { a.op(act::PrevFrame); }, "frame 1/4 stopped |"},
        {"Stop then Play", [](ActionAssembler& a) { a.op(act::Stop).op(act::Play); }, "frame 1/4 playing |"},
    };
    for (const Case& c : cases)
    {
        ActionAssembler a;
        c.code(a);
        a.end();
        load(TimelineBuilder().movie({Frame().action(a.bytes()), Frame(), Frame().label("three"), Frame()}));
        // A single advance is enough: it runs the script queued by frame 0, and the jump has taken
        // effect by the time the state is read.
        advance();
        EXPECT_EQ(c.state, state(clip())) << c.name;
    }
}

// Init actions are flagged done before they run: ones that jump back over
// their own frame and forward again do not run a second time.
TEST_F(Timeline, InitActionsThatJumpAwayAndBackRunOnce)
{
    ActionAssembler init;
    init.push({"t:i2"}).op(act::Trace).gotoFrame(0).gotoFrame(3).end();
    load(TimelineBuilder().movie(
        {Frame(), Frame(), Frame().initAction(9, init.bytes()), Frame().action(traceCode("a3"))}));
    // The jump passes frame 2 and runs its init actions at once, which is why i2 is there before
    // any advance. Those actions go to 0 and then to 3, passing frame 2 again; if the flag were
    // set after the run, they would start over from inside themselves.
    clip()->goto_frame(3);
    EXPECT_EQ((std::vector<std::string>{"i2"}), takeTraces());
    EXPECT_EQ(3, clip()->get_current_frame());
    advance();
    const std::vector<std::string> later = takeTraces();
    EXPECT_EQ(0, std::count(later.begin(), later.end(), "i2"));
    // Asks only that a3 ran, not how often, since both the inner and the outer jump target frame
    // 3.
    EXPECT_NE(0, std::count(later.begin(), later.end(), "a3"));
}

// Action queues.

TEST_F(Timeline, AnEndlessJumpStopsAfterTwelvePassesAndGoesOnNextAdvance)
{
    // Frames 1 and 2 send the clip to each other, and each pass leaves one trace, so the number of
    // traces is the number of passes. The limit is twelve although the logged message speaks of
    // 10.
    ActionAssembler toTwo;
    toTwo.push({"t:j1"}).op(act::Trace).gotoFrame(2).end();
    ActionAssembler toOne;
    toOne.push({"t:j2"}).op(act::Trace).gotoFrame(1).end();
    load(TimelineBuilder().movie({Frame(), Frame().action(toTwo.bytes()), Frame().action(toOne.bytes())}));
    clip()->goto_frame(1);
    advance();
    EXPECT_EQ(12u, takeTraces().size());
    EXPECT_EQ(1, countLog("stop recursive loop gotoAndPlay/gotoAndStop (more than 10)\n"));
    advance();
    EXPECT_EQ(12u, takeTraces().size());
}

TEST_F(Timeline, CallFrameActionsByNumberTextAndLabelWithoutMoving)
{
    load(TimelineBuilder().movie({Frame().action(traceCode("a0")), Frame().action(traceCode("a1")),
                                  Frame().label("intro").action(traceCode("a2"))}));
    advance();
    takeTraces();
    // Frame numbers count from 1 here, unlike goto_frame: 2.0 and "2" both run a1, the actions of
    // index 1. They run during the call, with no advance needed, and the playhead stays on frame
    // 0.
    clip()->call_frame_actions(swf::as_value(2.0));
    clip()->call_frame_actions(swf::as_value("2"));
    clip()->call_frame_actions(swf::as_value("intro"));
    EXPECT_EQ((std::vector<std::string>{"a1", "a1", "a2"}), takeTraces());
    EXPECT_EQ(0, clip()->get_current_frame());

    clip()->call_frame_actions(swf::as_value(9.0));
    EXPECT_EQ(1, countLog("error: call_frame('9') -- unknown frame"));
    EXPECT_TRUE(takeTraces().empty());
}

// The scripts are plain functions without captured state, so they count in globals. These outlive
// a test, and a test that reads them has to reset them first.
int g_scriptA = 0;
int g_scriptB = 0;
void scriptA(const swf::fn_call&)
{
    ++g_scriptA;
}
void scriptB(const swf::fn_call&)
{
    ++g_scriptB;
}

TEST_F(Timeline, AFrameScriptRunsOnceAtEachEntryAndASecondOneReplacesIt)
{
    load(framesWithActions(2));
    g_scriptA = g_scriptB = 0;
    // The test holds its own references because a is passed to add_script again after b has taken
    // its place on frame 0.
    const swf::smart_ptr<swf::as_function> a = new swf::as_c_function(m_player.get_ptr(), scriptA);
    const swf::smart_ptr<swf::as_function> b = new swf::as_c_function(m_player.get_ptr(), scriptB);
    clip()->add_script(0, a.get_ptr());
    clip()->add_script(0, b.get_ptr());
    clip()->add_script(2, a.get_ptr()); // outside the timeline: ignored
    advance();
    EXPECT_EQ(0, g_scriptA);
    EXPECT_EQ(1, g_scriptB);
    advance(); // frame 1
    EXPECT_EQ(1, g_scriptB);
    advance(); // back to frame 0
    EXPECT_EQ(0, g_scriptA);
    EXPECT_EQ(2, g_scriptB);
}

TEST_F(Timeline, ARingThroughAFrameScriptIsFreedWithThePlayer)
{
    // A frame script that holds its clip: the clip's frame scripts are
    // walked when the heap is emptied.
    load(framesWithActions(2));
    swf::as_function* script = new swf::as_c_function(m_player.get_ptr(), scriptA);
    script->set_member("owner", swf::as_value(clip()));
    clip()->add_script(1, script);
    advance();
    // The script holds the clip through "owner" and the clip holds the script, a ring that
    // reference counts alone would not release. Weak pointers watch both without keeping them
    // alive, and must be taken before the test lets go of the root and the player.
    swf::weak_ptr<swf::as_object> clip_watch = clip();
    swf::weak_ptr<swf::as_object> script_watch = script;
    m_root = nullptr;
    m_player = nullptr;
    EXPECT_EQ(nullptr, clip_watch.get_ptr());
    EXPECT_EQ(nullptr, script_watch.get_ptr());
}

// Placement by id.

TEST_F(Timeline, PlacingTheSameIdAndNameAtItsDepthMovesIt)
{
    TimelineBuilder t;
    t.square(1, 200);
    load(t.movie({Frame().place(1, 1, "s")}));
    swf::character* before = child("s");
    swf::matrix moved;
    moved.m_[0][2] = 100;
    // Null here means that the existing character was moved and none was created. An unknown id
    // also returns null, so the return value alone does not tell the two apart; the unchanged
    // pointer and the new x do.
    EXPECT_EQ(nullptr, clip()->add_display_object(1, "s", swf::array<swf::swf_event*>(), 1, true, swf::cxform(),
                                                  moved, swf::effect(), 0.0f, 0));
    EXPECT_EQ(before, child("s"));
    EXPECT_EQ(100.0f, before->m_matrix.m_[0][2]);

    // Another name makes a new one in its place.
    swf::character* other = clip()->add_display_object(1, "t", swf::array<swf::swf_event*>(), 1, true,
                                                       swf::cxform(), moved, swf::effect(), 0.0f, 0);
    ASSERT_NE(nullptr, other);
    EXPECT_EQ(nullptr, child("s"));
}

TEST_F(Timeline, UnknownIdsAreLogged)
{
    load(TimelineBuilder().movie({Frame()}));
    EXPECT_EQ(nullptr, clip()->add_display_object(77, "", swf::array<swf::swf_event*>(), 1, true, swf::cxform(),
                                                  swf::matrix(), swf::effect(), 0.0f, 0));
    clip()->replace_display_object(78, "", 1, false, swf::cxform(), false, swf::matrix(), false, swf::effect(), 0.0f,
                                   0);
    EXPECT_EQ(1, countLog("sprite::add_display_object(): unknown cid = 77"));
    EXPECT_EQ(1, countLog("sprite::replace_display_object(): unknown cid = 78"));
    EXPECT_EQ(0, clip()->get_display_list().size());
}

TEST_F(Timeline, ASpriteThatPlacesItselfOrItsPlacerIsRefused)
{
    // Sprite 2 places itself directly; 3 and 4 place each other. The second ring is cut one level
    // down: b (3) gets its 4, and that 4 stays empty because a 3 already encloses it.
    TimelineBuilder t;
    t.sprite(2, {Frame().place(1, 2, "self")});
    t.sprite(3, {Frame().place(1, 4, "four")});
    t.sprite(4, {Frame().place(1, 3, "three")});
    load(t.movie({Frame().place(1, 2, "a").place(2, 3, "b")}));
    advance(2);
    EXPECT_EQ(0, static_cast<swf::sprite_instance*>(child("a"))->get_display_list().size());
    swf::sprite_instance* b = static_cast<swf::sprite_instance*>(child("b"));
    ASSERT_EQ(1, b->get_display_list().size());
    swf::sprite_instance* four = static_cast<swf::sprite_instance*>(b->get_display_list().get_character(0));
    EXPECT_EQ(0, four->get_display_list().size()) << "4 may not place 3 inside 3";
    // Two placements are refused in this movie, yet the message is expected once.
    EXPECT_EQ(1, countLog("would nest inside itself"));
}

// Frame state.

long long g_allocated = 0;
std::size_t g_largestBlock = 0;
// Sizes are added up and frees are not subtracted, so the sum is everything requested, not what is
// live. The largest block catches a table sized by the announced frame count: four bytes for each
// of 65535 frames would be 262140, well over the 65536 limit.
void countAllocation(unsigned int size)
{
    g_allocated += size;
    if (size > g_largestBlock)
        g_largestBlock = size;
}

TEST_F(Timeline, AMovieAnnouncingManyFramesCostsOnlyWhatItHolds)
{
    TimelineBuilder t;
    t.square(1, 200);
    const std::vector<std::uint8_t> bytes =
        t.movie({Frame().place(1, 1).initAction(9, traceCode("i0")), Frame().place(2, 1, "", 100, 0)},
                SwfWriter::Movie(), 65535);
    // The file is registered and loaded by hand so that load_file itself runs while the observer
    // is counting.
    testsupport::MemoryMovieFiles::add("many.swf", bytes);

    g_allocated = 0;
    g_largestBlock = 0;
    SetSwfAllocObserver(countAllocation);
    m_root = m_player->load_file("many.swf");
    advance(3);
    // Removed before the ASSERT, which leaves the test when it fails and would otherwise keep the
    // observer installed for later tests.
    SetSwfAllocObserver(nullptr);
    ASSERT_TRUE(m_root);
    EXPECT_EQ(65535, clip()->get_frame_count());
    EXPECT_LT(g_allocated, 64 * 1024) << "bytes the player allocated to load and play three frames";
    EXPECT_EQ(1, clip()->get_init_action_flag_count());

    // Round the whole timeline: the frames no record reached hold nothing.
    g_largestBlock = 0;
    SetSwfAllocObserver(countAllocation);
    // Three advances left the playhead on index 2; 65533 more pass the last index, 65534, and land
    // on 0. Depth 2 is gone again after the wrap, and i0 is still traced once, so re-entering
    // frame 0 does not repeat its init actions.
    advance(65535 - 2);
    SetSwfAllocObserver(nullptr);
    EXPECT_EQ(0, clip()->get_current_frame());
    EXPECT_EQ("frame 1/65535 playing | 1:#1(0,0)", state(clip()));
    EXPECT_LT(g_largestBlock, 64u * 1024u);
    EXPECT_EQ((std::vector<std::string>{"i0"}), takeTraces());
}

} // namespace
