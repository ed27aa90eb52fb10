// The methods every movie clip answers from scripts: frames, depths, clip
// management, drag, hit tests, drawing, and new MovieClip().
#include "MovieTestFixture.h"

#include "as/as_object.h"
#include "display/canvas.h"
#include "movie/styles.h"
#include "text/edit_text.h"

#include <gtest/gtest.h>

#include <climits>

namespace
{

using displaytest::MovieTest;
using swf::as_value;
using testsupport::ActionAssembler;
using testsupport::TimelineBuilder;
using Frame = testsupport::TimelineBuilder::Frame;
namespace act = testsupport::act;

// Drives the methods a movie clip offers to scripts and checks the native state they leave behind.
// loadBasic builds and loads a small movie holding the clip "a", call invokes a method by name
// from C++, and the later tests run assembled bytecode from the root's first frame instead.
// Results are read back through the display list, the clip's fields, or the log, where many
// refused calls show up as a line to count. A script given to loadBasic needs an advance before
// its effects are examined.
class MovieClipMethods : public MovieTest
{
protected:
    // Square 1, sprite 2 of three frames (the third labelled "intro")
    // exported as "clipA"; the root places it as "a" at timeline depth 1.
    void loadBasic(const std::vector<std::uint8_t>& rootScript = {})
    {
        TimelineBuilder t;
        // The square comes first because the sprite's first frame places it, and a SWF character
        // has to be defined before it is used.
        t.square(1, 200).sprite(2, {Frame().place(1, 1, "sq"), Frame(), Frame().label("intro")});
        testsupport::SwfWriter body;
        // Record 56 is SWF's ExportAssets tag: a count of one, then character id 2 and its export
        // name. attachMovie and registerClass find the sprite by this name, so it must match the
        // one the tests use.
        body.u16(1).u16(2).stringz("clipA");
        t.raw(testsupport::SwfWriter().record(56, body.bytes()).bytes());
        Frame first = Frame().place(1, 2, "a");
        if (!rootScript.empty())
            first.action(rootScript);
        load(t.movie({first}));
    }

    // Looks the clip up by name on each call, so it still finds "a" after its depth changes and
    // gives null once it is removed. The cast is unchecked and holds because the movie places a
    // sprite under that name.
    swf::sprite_instance* a() { return static_cast<swf::sprite_instance*>(child("a")); }

    // The method called on obj with `this` the object, as scripts do; the
    // result's text.
    std::string call(swf::sprite_instance* obj, const char* name, std::vector<as_value> args = {})
    {
        // With no arguments a null pointer and a count of 0 are passed. The text is copied into
        // the returned std::string before the temporaries of this expression end.
        return obj->call_method(name, args.empty() ? nullptr : args.data(), static_cast<int>(args.size())).c_str();
    }

    swf::canvas* canvasOf(swf::sprite_instance* s) { return s->get_canvas(); }
};

// Script frame numbers start at 1 while startIndex and index start at 0, so gotoAndStop("3") must
// end at index 2. A target that can't be resolved, such as an unknown label, true or NaN, leaves
// the frame where it was.
TEST_F(MovieClipMethods, FrameMethodsCountFromOneAndSetThePlayState)
{
    loadBasic();
    swf::sprite_instance* s = a();
    struct Case
    {
        const char* method;
        std::vector<as_value> args;
        int startIndex;
        int index;
        swf::character::play_state state;
    } cases[] = {
        {"gotoAndStop", {as_value(1)}, 2, 0, swf::character::STOP},
        {"gotoAndStop", {as_value("3")}, 0, 2, swf::character::STOP},
        {"gotoAndPlay", {as_value("intro")}, 0, 2, swf::character::PLAY},
        {"GOTOANDSTOP", {as_value("nowhere")}, 1, 1, swf::character::STOP},
        {"gotoAndPlay", {as_value(true)}, 1, 1, swf::character::STOP},
        {"gotoAndPlay", {as_value(std::nan(""))}, 1, 1, swf::character::STOP},
        {"nextFrame", {}, 1, 2, swf::character::STOP},
        {"nextFrame", {}, 2, 2, swf::character::STOP},
        {"prevFrame", {}, 2, 1, swf::character::STOP},
        {"prevFrame", {}, 0, 0, swf::character::STOP},
        {"play", {}, 0, 0, swf::character::PLAY},
        {"stop", {}, 0, 0, swf::character::STOP},
    };
    for (const Case& c : cases)
    {
        s->goto_frame(c.startIndex);
        // Stopping the clip after the jump gives each row the same start. A refused gotoAndPlay
        // must then still read STOP, which shows that it did not touch the play state either.
        s->set_play_state(swf::character::STOP);
        call(s, c.method, c.args);
        EXPECT_EQ(c.index, s->get_current_frame()) << c.method << " from " << c.startIndex;
        EXPECT_EQ(c.state, s->get_play_state()) << c.method << " from " << c.startIndex;
    }
    call(s, "gotoAndStop");
    call(s, "gotoAndPlay");
    EXPECT_EQ(1, countLog("sprite_goto_and_stop needs one arg"));
    EXPECT_EQ(1, countLog("sprite_goto_and_play needs one arg"));
}

// Scripts count depths from 16384 below the native ones: native 1 reads as 1 - 16384 = -16383, and
// script depth 5 is stored as 16389. The steps build on each other, so the depths left by one swap
// are the starting point of the next.
TEST_F(MovieClipMethods, DepthsAsScriptsSeeThem)
{
    loadBasic();
    swf::sprite_instance* root = clip();
    // "a" was placed by the timeline at native depth 1, which is why its script depth is negative.
    EXPECT_EQ("-16383", call(a(), "getDepth"));
    call(root, "createEmptyMovieClip", {as_value("e"), as_value(5)});
    swf::sprite_instance* e = static_cast<swf::sprite_instance*>(child("e"));
    ASSERT_NE(nullptr, e);
    EXPECT_EQ("5", call(e, "getDepth"));
    EXPECT_EQ("6", call(root, "getNextHighestDepth")) << "one above the highest";

    // To an empty depth: moved there.
    call(e, "swapDepths", {as_value(7)});
    EXPECT_EQ(16384 + 7, e->get_depth());
    EXPECT_EQ(e, root->get_display_list().get_character_at_depth(16384 + 7));
    // With a clip: the two exchange depths.
    call(e, "swapDepths", {as_value(a())});
    // e was at 16384 + 7 and "a" at 1 before this call; both sides are checked, as is the display
    // list's own lookup by depth.
    EXPECT_EQ(1, e->get_depth());
    EXPECT_EQ(16384 + 7, a()->get_depth());
    EXPECT_EQ(a(), root->get_display_list().get_character_at_depth(16384 + 7));
    // A text field at the depth is no partner.
    ASSERT_NE(nullptr, root->create_text_field("t", 16384 + 9, 0, 0, 10, 10));
    call(e, "swapDepths", {as_value(9)});
    EXPECT_EQ(1, countLog("It is impossible to swap NULL character"));
    EXPECT_EQ(1, e->get_depth());

    call(root, "swapDepths", {as_value(3)});
    EXPECT_EQ(1, countLog("can't do _root.swapDepths"));
    call(e, "swapDepths");
    EXPECT_EQ(1, countLog("swapDepths needs one arg"));
    // A string that is no number and NaN are both refused, hence two log lines from these two
    // calls.
    call(e, "swapDepths", {as_value("x")});
    call(e, "swapDepths", {as_value(std::nan(""))});
    EXPECT_EQ(2, countLog("swapDepths has received invalid arg"));
    // A clip of another parent.
    swf::sprite_instance* inner = e->add_empty_movieclip("inner", 16384 + 2);
    ASSERT_NE(nullptr, inner);
    call(e, "swapDepths", {as_value(inner)});
    EXPECT_EQ(1, countLog("MovieClips should have the same parent"));

    // Depths near the integer limits saturate instead of wrapping round.
    call(root, "createEmptyMovieClip", {as_value("far"), as_value(static_cast<double>(INT_MAX))});
    ASSERT_NE(nullptr, child("far"));
    EXPECT_EQ(INT_MAX, child("far")->get_depth());
}

TEST_F(MovieClipMethods, MakingAndRemovingClips)
{
    loadBasic();
    swf::sprite_instance* root = clip();
    // One init object serves both duplicateMovieClip and attachMovie. Finding score = 7 on each
    // new clip shows that its members were carried over.
    swf::smart_ptr<swf::as_object> init = new swf::as_object(m_player.get_ptr());
    init->set_member("score", as_value(7));

    call(a(), "duplicateMovieClip", {as_value("b"), as_value(4), as_value(init.get_ptr())});
    ASSERT_NE(nullptr, child("b"));
    EXPECT_EQ(16384 + 4, child("b")->get_depth());
    EXPECT_EQ(7.0, member(child("b"), "score").to_number());
    call(a(), "duplicateMovieClip", {as_value("c")});
    EXPECT_EQ(1, countLog("duplicateMovieClip needs 2 or 3 args"));

    call(root, "attachMovie", {as_value("clipA"), as_value("att"), as_value(6), as_value(init.get_ptr())});
    ASSERT_NE(nullptr, child("att"));
    EXPECT_EQ(16384 + 6, child("att")->get_depth());
    EXPECT_EQ(7.0, member(child("att"), "score").to_number());
    call(root, "attachMovie", {as_value("clipA"), as_value("att2")});
    EXPECT_EQ(1, countLog("attachMovie needs 3 or 4 args"));

    // Only five of the six arguments are given, the height being left out. The call must return
    // null and leave no field behind, so that the same name and depth can be used below.
    EXPECT_EQ("null", call(root, "createTextField", {as_value("t"), as_value(8), as_value(1), as_value(2),
                                                      as_value(3)}));
    EXPECT_EQ(1, countLog("createTextField: the number of arguments must be 6"));
    EXPECT_EQ(nullptr, child("t"));
    call(root, "createTextField",
         {as_value("t"), as_value(8), as_value(1), as_value(2), as_value(30), as_value(40)});
    ASSERT_NE(nullptr, child("t"));
    EXPECT_EQ(16384 + 8, child("t")->get_depth());
    call(root, "createEmptyMovieClip", {as_value("e")});
    EXPECT_EQ(1, countLog("createEmptyMovieClip needs 2 args"));

    call(static_cast<swf::sprite_instance*>(child("b")), "removeMovieClip");
    EXPECT_EQ(nullptr, child("b"));
    call(root, "removeMovieClip");
    EXPECT_EQ(clip(), root) << "the root has no parent to leave";

    EXPECT_EQ("false", call(root, "hitTest", {as_value(10), as_value(20), as_value(true)}));
    EXPECT_EQ(1, countLog("hitTest(x,y,flag) is't implemented yet"));
    // A string argument is taken as a target to look up; one that finds nothing gives false and a
    // log line.
    EXPECT_EQ("false", call(root, "hitTest", {as_value("nothing")}));
    EXPECT_EQ(1, countLog("hitTest: can't find target"));
    // With a clip as argument the areas of the two are compared, and "a" lies within the root that
    // contains it.
    EXPECT_EQ("true", call(root, "hitTest", {as_value(a())}));
}

// Script coordinates are pixels and the canvas keeps twips, 20 to the pixel. Three lineStyle calls
// add three styles in order, which is what the indexes below rely on.
TEST_F(MovieClipMethods, DrawingReachesTheCanvasInTwips)
{
    loadBasic();
    swf::sprite_instance* s = a();
    call(s, "lineStyle", {as_value(300)});
    call(s, "lineStyle", {as_value(2), as_value(0xFF0000), as_value(50)});
    call(s, "lineStyle", {as_value(1), as_value(0x0000FF), as_value(500)});
    call(s, "beginFill", {as_value(0x00FF00), as_value(10)});
    call(s, "moveTo", {as_value(1), as_value(2)});
    call(s, "lineTo", {as_value(5), as_value(6)});
    call(s, "lineTo", {as_value(9)});
    swf::canvas* c = canvasOf(s);
    ASSERT_NE(nullptr, c);
    const auto& lines = c->get_line_styles();
    ASSERT_EQ(3, lines.size());
    // The width 300 is limited to 255 before scaling, giving 5100 twips. Colour and alpha were
    // left out, so the line is opaque black.
    EXPECT_EQ(255 * 20, lines[0].get_width());
    EXPECT_EQ(swf::rgba(0, 0, 0, 255), lines[0].get_color());
    EXPECT_EQ(40, lines[1].get_width());
    // Alpha is a percentage in scripts: 50 gives 255 * 50 / 100 = 127.5, cut to 127.
    EXPECT_EQ(swf::rgba(255, 0, 0, 127), lines[1].get_color());
    EXPECT_EQ(swf::rgba(0, 0, 255, 255), lines[2].get_color()) << "alpha limited to 100";
    ASSERT_EQ(1, c->get_fill_styles().size());
    EXPECT_EQ(swf::rgba(0, 255, 0, 255), c->get_fill_styles()[0].get_color());
    // The pen is still at (5, 6) * 20 from the first lineTo, so the lineTo with one argument moved
    // nothing.
    EXPECT_FLOAT_EQ(100.0f, c->m_pen_x);
    EXPECT_FLOAT_EQ(120.0f, c->m_pen_y);
    call(s, "curveTo", {as_value(1), as_value(1), as_value(2), as_value(3)});
    // The first pair given to curveTo is the control point and the second the end point, so the
    // pen lands on (2, 3) * 20.
    EXPECT_FLOAT_EQ(40.0f, c->m_pen_x);
    EXPECT_FLOAT_EQ(60.0f, c->m_pen_y);

    call(s, "lineStyle");
    EXPECT_EQ(0, c->m_current_line);
    call(s, "clear");
    // A canvas pointer fetched before clear is no longer the clip's, so it has to be fetched again
    // before further drawing.
    EXPECT_NE(c, canvasOf(s)) << "cleared: the next drawing starts a fresh canvas";
}

TEST_F(MovieClipMethods, DragIgnoresItsArguments)
{
    loadBasic();
    swf::character::drag_state before;
    // The bounds are compared with this snapshot because startDrag is expected to leave those
    // fields as they were, whatever their values.
    m_root->get_drag_state(&before);
    call(a(), "startDrag", {as_value(false), as_value(0), as_value(0), as_value(100), as_value(100)});
    swf::character::drag_state st;
    m_root->get_drag_state(&st);
    EXPECT_EQ(a(), st.m_character);
    EXPECT_TRUE(st.m_lock_center);
    EXPECT_EQ(before.m_bound, st.m_bound);
    EXPECT_EQ(before.m_bound_x1, st.m_bound_x1);
    call(clip(), "stopDrag");
    m_root->get_drag_state(&st);
    EXPECT_EQ(a(), st.m_character) << "only the dragged clip stops it";
    call(a(), "stopDrag");
    m_root->get_drag_state(&st);
    EXPECT_EQ(nullptr, st.m_character);
}

TEST_F(MovieClipMethods, ScriptsReachTheMethodsAndTheConstructor)
{
    // a.gotoAndStop(3); trace(a.getDepth()); trace(typeof new MovieClip());
    // this.removeMovieClip() on a clip that runs it.
    ActionAssembler code;
    // Call operands go on the stack in reverse: the arguments, their count, then the object, with
    // the method name on top. Pop drops the result, which CallMethod leaves on the stack even when
    // it isn't wanted.
    code.push({3, 1, "a"}).op(act::GetVariable).push({"gotoAndStop"}).op(act::CallMethod).op(act::Pop);
    code.push({0, "a"}).op(act::GetVariable).push({"getDepth"}).op(act::CallMethod).op(act::Trace);
    code.push({0, "MovieClip"}).op(act::NewObject).op(act::TypeOf).op(act::Trace);
    // InstanceOf wants the object pushed first and the constructor above it.
    code.push({"a"}).op(act::GetVariable).push({"MovieClip"}).op(act::GetVariable).op(act::InstanceOf).op(act::Trace);
    code.push({0, "a"}).op(act::GetVariable).push({"removeMovieClip"}).op(act::CallMethod).op(act::Pop);
    // This runs after "a" has been removed, so its trace shows that the root's script went on.
    code.push({"t:after"}).op(act::Trace).end();
    loadBasic(code.bytes());
    advance();
    std::vector<std::string> lines;
    for (const std::string& line : displayLog())
    {
        // A trace line is "M:", the text and a line end; taking off the two leading characters and
        // the last one leaves size - 3.
        if (line.rfind("M:", 0) == 0)
            lines.push_back(line.substr(2, line.size() - 3));
    }
    // This must be fatal, because the checks below index the first four lines.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ("-16383", lines[0]);
    EXPECT_EQ("movieclip", lines[1]);
    EXPECT_EQ("true", lines[2]) << "a instanceof MovieClip";
    EXPECT_EQ("t:after", lines[3]);
    EXPECT_EQ(nullptr, child("a"));
}

TEST_F(MovieClipMethods, FrameRateFrameScriptsAndByteCounts)
{
    loadBasic();
    swf::sprite_instance* s = a();
    call(s, "setFPS", {as_value(12)});
    // The call was made on "a", yet the rate that changes belongs to the root and so to the whole
    // movie.
    EXPECT_FLOAT_EQ(12.0f, m_root->get_frame_rate());
    call(s, "setFPS", {as_value(30), as_value(1)});
    EXPECT_FLOAT_EQ(12.0f, m_root->get_frame_rate()) << "exactly one argument";

    // A frame script on frame 2 (index 1) of a runs when a gets there; the
    // second call, with one argument, adds nothing.
    as_value traceFn;
    // The built-in trace serves as the frame script, so running it leaves a log line without any
    // bytecode.
    m_player->get_global()->get_member("trace", &traceFn);
    s->set_play_state(swf::character::STOP);
    // The clip is stopped and rewound before the script is added, so that playing on enters index
    // 1 afresh.
    s->goto_frame(0);
    call(s, "addFrameScript", {as_value(1), traceFn});
    call(s, "addFrameScript", {as_value(1)});
    s->set_play_state(swf::character::PLAY);
    // The whole log is compared below, so the lines from earlier calls must go first.
    displayLog().clear();
    // Each step is 0.05 seconds and a frame now lasts about 0.083, so two steps, 0.1 seconds in
    // all, cross one frame boundary and move the clip from index 0 to 1.
    advance(2); // 12 frames a second now
    EXPECT_EQ(1, s->get_current_frame());
    EXPECT_EQ(std::vector<std::string>{"M:undefined\n"}, displayLog()) << "trace ran once, with no argument";

    const std::string total = std::to_string(m_root->get_movie_def()->get_file_bytes());
    EXPECT_EQ(total, call(clip(), "getBytesTotal"));
    EXPECT_EQ(total, call(clip(), "getBytesLoaded"));
    EXPECT_EQ("0", call(s, "getBytesTotal")) << "a clip of a sprite is no loaded movie";
}

TEST_F(MovieClipMethods, RegisteredClassesConstructTheirClips)
{
    // function Cls() { trace("t:ctor"); this.tag = 1; }
    ActionAssembler body;
    body.push({"t:ctor"}).op(act::Trace);
    body.push({"this"}).op(act::GetVariable).push({"tag", 1}).op(act::SetMember);
    ActionAssembler code;
    code.defineFunction("Cls", {}, body);
    // trace(Object.registerClass("clipA", Cls)); and for a missing export
    for (const char* name : {"clipA", "nothing"})
    {
        // Arguments are pushed last first: the function, then the export name, the count 2 and the
        // object, which makes registerClass(name, Cls).
        code.push({"Cls"}).op(act::GetVariable).push({name, 2, "Object"}).op(act::GetVariable);
        code.push({"registerClass"}).op(act::CallMethod).op(act::Trace);
    }
    // _root.attachMovie("clipA", "n", 3)
    code.push({3, "n", "clipA", 3, "_root"}).op(act::GetVariable).push({"attachMovie"}).op(act::CallMethod);
    code.op(act::Pop).end();
    loadBasic(code.bytes());
    advance();
    std::vector<std::string> lines;
    for (const std::string& line : displayLog())
    {
        if (line.rfind("M:", 0) == 0)
            lines.push_back(line.substr(2, line.size() - 3));
    }
    // n at once, as it is attached; a, placed by the timeline, at its
    // first advance, which follows the script.
    const std::vector<std::string> expected = {"true", "false", "t:ctor", "t:ctor"};
    EXPECT_EQ(expected, lines);
    EXPECT_EQ(1, countLog("can't find exported resource 'nothing'"));
    ASSERT_NE(nullptr, child("n"));
    // tag is set through this in the constructor, so finding it on both clips shows that each was
    // the constructor's this.
    EXPECT_EQ(1.0, member(child("n"), "tag").to_number());
    EXPECT_EQ(1.0, member(a(), "tag").to_number());
}

} // namespace
