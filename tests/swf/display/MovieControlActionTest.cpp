// The actions that drive clips from frame scripts: SetTarget and
// SetTarget2, Call, GetProperty and SetProperty, CloneSprite, RemoveSprite,
// StartDrag and EndDrag, StopSounds; paths and self-removal under the
// sanitizers.
#include "MovieTestFixture.h"

#include "movie/sound.h"
#include "support/RecordingSoundHandler.h"

#include <gtest/gtest.h>

namespace
{

using displaytest::MovieTest;
using swf::as_value;
using testsupport::ActionAssembler;
using testsupport::TimelineBuilder;
using Frame = testsupport::TimelineBuilder::Frame;
namespace act = testsupport::act;

// One call of the fscommand callback. The target is a borrowed pointer, meant only for comparing
// while its movie is loaded; the two texts are copies and outlast the call.
struct FsCommand
{
    swf::character* target;
    std::string command;
    std::string args;
};

// The callback is a plain function and can't carry state, so its records live in this static list.
// It is shared by the whole process, and a test has to clear it before counting.
std::vector<FsCommand>& fsCommands()
{
    static std::vector<FsCommand> commands;
    return commands;
}

void recordFsCommand(swf::character* target, const char* command, const char* args)
{
    fsCommands().push_back({target, command, args});
}

// Runs the clip-control actions as bytecode in the root's first frame and checks what they did. A
// test assembles a script, hands it to loadWith, calls advance to run it, then reads members,
// display lists, traces or log lines. Under the root stands "a", and within it "b", which gives
// paths two levels to resolve. A second script can be given to b, for clips that act on themselves
// while running.
class MovieControlActions : public MovieTest
{
protected:
    // Sprite 3 (one frame) placed as "b" inside sprite 2 of two frames,
    // whose second frame traces "t:frame2"; the root places sprite 2 as
    // "a" at depth 1 and runs the script in its first frame.
    void loadWith(const ActionAssembler& script, const std::vector<std::uint8_t>& innerScript = {})
    {
        TimelineBuilder t;
        Frame inner = Frame();
        if (!innerScript.empty())
            inner.action(innerScript);
        t.square(1, 200).sprite(3, {inner});
        // Sprite 3 is defined before sprite 2, which places it. The trace in the second frame
        // tells whether that frame's actions ran, so scripts that compare all traces often stop
        // "a" first.
        t.sprite(2, {Frame().place(1, 3, "b"), Frame().action(displaytest::traceCode("frame2")).label("two")});
        load(t.movie({Frame().place(1, 2, "a").action(script.bytes())}));
    }

    swf::sprite_instance* a() { return static_cast<swf::sprite_instance*>(child("a")); }
    // Gives null both when "a" is gone and when b has left it, so tests can use it to check
    // removal.
    swf::character* b() { return a() ? a()->get_display_list().get_character_by_name("b") : nullptr; }

    // SetVariable takes the value from the top of the stack and the name below it. The name may
    // also be a path, as the path tests use it.
    static ActionAssembler& setVar(ActionAssembler& code, const std::string& name, int v)
    {
        return code.push({name, v}).op(act::SetVariable);
    }
};

TEST_F(MovieControlActions, SetTargetLastsUntilTheRunEnds)
{
    ActionAssembler code;
    code.setTarget("a/b");
    setVar(code, "v1", 1);
    // A path that finds no clip keeps the target already set, so v2 must land on b and not on the
    // root.
    code.setTarget("nothing");
    setVar(code, "v2", 2); // still b
    code.setTarget("");
    setVar(code, "v3", 3); // back to the root
    code.push({"a"}).op(act::SetTarget2);
    setVar(code, "v4", 4);
    code.push({7}).op(act::SetTarget2); // not a path: unchanged
    setVar(code, "v5", 5);
    // The script ends with b still the target on purpose; the last check then shows that the end
    // of a run restores the environment's own target.
    code.setTarget("/a/b");
    code.end();
    loadWith(code);
    advance();
    ASSERT_NE(nullptr, b());
    EXPECT_EQ(1.0, member(b(), "v1").to_number());
    EXPECT_EQ(2.0, member(b(), "v2").to_number());
    EXPECT_EQ(3.0, member(clip(), "v3").to_number());
    EXPECT_EQ(4.0, member(a(), "v4").to_number());
    EXPECT_EQ(5.0, member(a(), "v5").to_number());
    EXPECT_EQ(clip(), clip()->get_environment()->get_target()) << "the run gave the target back";
}

TEST_F(MovieControlActions, VariablesThroughPaths)
{
    ActionAssembler code;
    // InitObject takes a property count, here 0, and leaves an empty object above the name for
    // SetVariable to store.
    code.push({"o", 0}).op(act::InitObject).op(act::SetVariable);
    setVar(code, "/a/b:x", 1);
    setVar(code, "a.b.y", 2);
    setVar(code, "_root.z", 3);
    setVar(code, "/:w", 4);
    setVar(code, "o.x", 5); // not a clip: dropped
    setVar(code, "nothing.x", 6);
    // "_level0.w" reads back what was written through "/:w", so both spellings mean the root.
    // Math.PI shows that reading goes through plain objects too, although the write to o.x was
    // dropped.
    for (const char* path : {"/a/b:x", "a.b.y", "_root.z", "_level0.w", "o.x", "Math.PI"})
        code.push({path}).op(act::GetVariable).op(act::Trace);
    code.push({"this"}).op(act::GetVariable).op(act::TypeOf).op(act::Trace);
    code.end();
    loadWith(code);
    advance();
    // PI comes out with 14 significant digits, the last one rounded up.
    const std::vector<std::string> expected = {"1", "2", "3", "4", "undefined", "3.1415926535898", "movieclip"};
    EXPECT_EQ(expected, takeTraces("M:"));
    EXPECT_EQ(1.0, member(b(), "x").to_number());
    EXPECT_EQ(3.0, member(clip(), "z").to_number());
    // The path write to x must reach b alone and leave no x on the root.
    EXPECT_TRUE(member(clip(), "x").is_undefined());
}

TEST_F(MovieControlActions, PropertiesByNumberThroughPaths)
{
    ActionAssembler code;
    // GetProperty takes the number from the top of the stack and the target path below it;
    // SetProperty has the value on top of these two.
    code.push({"a", 13}).op(act::GetProperty).op(act::Trace);        // _name
    code.push({"/a/b", 11}).op(act::GetProperty).op(act::Trace);     // _target
    code.push({"a", 19}).op(act::GetProperty).op(act::Trace);        // no member
    // Numbers run from 0 to 21. 22 and -1 lie just outside at either end and are logged, while 19
    // is in range and reads as undefined without a line.
    code.push({"a", 22}).op(act::GetProperty).op(act::Trace);        // logged
    code.push({"a", -1}).op(act::GetProperty).op(act::Trace);        // logged
    code.push({"nothing", 13}).op(act::GetProperty).op(act::Trace);  // undefined
    code.push({"a", 0, 10}).op(act::SetProperty);                    // _x
    code.push({"a", 22, 10}).op(act::SetProperty);                   // logged
    code.push({"nothing", 0, 10}).op(act::SetProperty);              // dropped
    code.push({"a", 0}).op(act::GetProperty).op(act::Trace);
    code.end();
    loadWith(code);
    advance();
    const std::vector<std::string> expected = {"a", "/a/b", "undefined", "undefined", "undefined", "undefined",
                                               "10"};
    EXPECT_EQ(expected, takeTraces("M:"));
    // _x is in pixels and the matrix in twips: 10 * 20 = 200.
    EXPECT_FLOAT_EQ(200.0f, a()->m_matrix.m_[0][2]);
    EXPECT_EQ(2, countLog("invalid property query"));
    EXPECT_EQ(1, countLog("invalid set_property"));
}

TEST_F(MovieControlActions, EveryPropertyNumberNamesItsMember)
{
    // The position in this array is the property number, so the order matters. Entry 19 holds a
    // name that no member has, matching the number that reads as undefined.
    const char* names[] = {"_x",          "_y",         "_xscale",     "_yscale",       "_currentframe",
                           "_totalframes", "_alpha",     "_visible",    "_width",        "_height",
                           "_rotation",   "_target",    "_framesloaded", "_name",       "_droptarget",
                           "_url",        "_highquality", "_focusrect", "_soundbuftime", "@@ mystery",
                           "_xmouse",     "_ymouse"};
    ActionAssembler code;
    // Two different values, so that mixing up _x and _y would show.
    code.push({"a", 0, 15}).op(act::SetProperty).push({"a", 1, 25}).op(act::SetProperty);
    for (int i = 0; i < 22; ++i)
        code.push({"a", i}).op(act::GetProperty).op(act::Trace);
    code.end();
    loadWith(code);
    advance();
    const std::vector<std::string> lines = takeTraces("M:");
    ASSERT_EQ(22u, lines.size());
    for (int i = 0; i < 22; ++i)
    {
        as_value v;
        // The expected text is read from the clip by member name after the run and compared with
        // what the script traced by number, which checks the numbering without fixing each value
        // here.
        a()->get_member(names[i], &v);
        EXPECT_EQ(std::string(v.to_string()), lines[i]) << i << " " << names[i];
    }
    EXPECT_EQ("15", lines[0]);
    EXPECT_EQ("25", lines[1]);
    EXPECT_EQ("undefined", lines[19]);
}

TEST_F(MovieControlActions, CallRunsAFramesActionsWithoutMoving)
{
    ActionAssembler code;
    // With "a" as the target, Stop and Call act on it. Stopping it keeps its second frame from
    // playing by itself, so the two traces can come only from Call.
    code.setTarget("a");
    code.op(act::Stop);
    code.push({"two"}).op(act::Call);
    // Call takes a label or a frame number counted from 1, so 2 is the frame labelled "two". 9 is
    // past the last frame and is logged.
    code.push({2}).op(act::Call);
    code.push({9}).op(act::Call);
    code.end();
    loadWith(code);
    advance();
    const std::vector<std::string> expected = {"t:frame2", "t:frame2"};
    EXPECT_EQ(expected, takeTraces("M:"));
    EXPECT_EQ(0, a()->get_current_frame());
    EXPECT_EQ(1, countLog("unknown frame"));
}

TEST_F(MovieControlActions, CloningAndRemovingSprites)
{
    ActionAssembler code;
    // The operands are the source path, the new name and the depth, with the depth on top.
    code.push({"a", "copy", 5}).op(act::CloneSprite);
    code.push({"nothing", "none", 6}).op(act::CloneSprite);
    code.push({"a/b"}).op(act::RemoveSprite);
    code.push({"nothing"}).op(act::RemoveSprite);
    code.end();
    loadWith(code);
    advance();
    ASSERT_NE(nullptr, child("copy"));
    // CloneSprite uses the depth as given, unlike duplicateMovieClip, whose depth is raised by
    // 16384.
    EXPECT_EQ(5, child("copy")->get_depth());
    EXPECT_EQ(nullptr, child("none"));
    EXPECT_EQ(nullptr, b());
}

TEST_F(MovieControlActions, ClipsThatRemoveThemselvesInTheirOwnScript)
{
    // b removes itself, then keeps running: its environment outlives it.
    ActionAssembler self;
    // GetVariable turns "this" into the clip itself, so RemoveSprite gets a clip here and not a
    // path.
    self.push({"this"}).op(act::GetVariable).op(act::RemoveSprite);
    self.push({"t:still"}).op(act::Trace);
    self.push({"v", 1}).op(act::SetVariable);
    // The clip is already gone at this point; removing it again through the method must do no harm
    // to the running script.
    self.push({0, "this"}).op(act::GetVariable).push({"removeMovieClip"}).op(act::CallMethod).op(act::Pop);
    self.end();
    ActionAssembler root;
    // "a" stands still, so its second frame adds no trace and the one expected line comes from b.
    root.setTarget("a").op(act::Stop).end();
    loadWith(root, self.bytes());
    advance(2);
    EXPECT_EQ(nullptr, b());
    const std::vector<std::string> expected = {"t:still"};
    EXPECT_EQ(expected, takeTraces("M:"));
}

TEST_F(MovieControlActions, DragsWithAndWithoutBounds)
{
    ActionAssembler code;
    // From the top of the stack: the target, the lock-center flag, the flag for bounds, then y1,
    // x1, y0 and x0, which are there only when that flag is true.
    code.push({1, 2, 3, 4, true, false, "a"}).op(act::StartDrag);
    code.end();
    loadWith(code);
    advance();
    swf::character::drag_state st;
    m_root->get_drag_state(&st);
    EXPECT_EQ(a(), st.m_character);
    EXPECT_FALSE(st.m_lock_center);
    EXPECT_TRUE(st.m_bound);
    EXPECT_EQ(1.0f, st.m_bound_x0);
    EXPECT_EQ(2.0f, st.m_bound_y0);
    EXPECT_EQ(3.0f, st.m_bound_x1);
    EXPECT_EQ(4.0f, st.m_bound_y1);

    ActionAssembler more;
    // Without bounds only three operands are read. They must be consumed even though the target is
    // not found, or the following actions would meet a wrong stack.
    more.push({false, true, "nothing"}).op(act::StartDrag);
    more.push({"t:after"}).op(act::Trace); // the operands are gone
    more.op(act::EndDrag).end();
    loadWith(more);
    // loadWith made a new root, so a() is now the new movie's clip. The drag is set by hand before
    // advance, to give the script's EndDrag something to stop.
    st.m_character = a();
    m_root->set_drag_state(st);
    advance();
    EXPECT_EQ(1, countLog("start_drag of invalid target 'nothing'"));
    m_root->get_drag_state(&st);
    EXPECT_EQ(nullptr, st.m_character) << "EndDrag stopped the drag";
}

TEST_F(MovieControlActions, GetUrlCommandsLoadsAndRefusals)
{
    fsCommands().clear();
    swf::register_fscommand_callback(recordFsCommand);
    TimelineBuilder other;
    other.square(1, 100);
    testsupport::MemoryMovieFiles::add("other.swf", other.movie({Frame().place(1, 1, "sq")}));

    ActionAssembler code;
    code.setTarget("a/b");
    // The text after "FSCommand:" is the command and the second argument its args. The target is b
    // at this point, yet the callback gets the root movie.
    code.getUrl("FSCommand:quit", "1");
    code.setTarget("");
    code.getUrl("picture.jpg", "a");
    code.getUrl("model.3ds", "a");
    // A parent directory, an absolute path, a drive prefix and a backslash are each refused, with
    // one log line apiece.
    for (const char* refused : {"../other.swf", "/other.swf", "c:other.swf", "sub\\other.swf"})
        code.getUrl(refused, "a");
    // getUrl2 takes the address and the target from the stack, with the target on top.
    code.push({"other.swf", "a"}).getUrl2(0);
    code.push({"", "a/b"}).getUrl2(0); // unloads b
    code.end();
    loadWith(code);
    advance();
    // The callback is process-wide, so it is taken out before the first ASSERT, which could end
    // the test early and leave it installed.
    swf::register_fscommand_callback(nullptr);

    ASSERT_EQ(1u, fsCommands().size());
    EXPECT_EQ(clip(), fsCommands()[0].target) << "the root movie of the target";
    EXPECT_EQ("quit", fsCommands()[0].command);
    EXPECT_EQ("1", fsCommands()[0].args);
    EXPECT_EQ(1, countLog("not linked to jpeglib"));
    EXPECT_EQ(1, countLog("not linked to lib3ds"));
    EXPECT_EQ(4, countLog("can't load movie from url"));
    ASSERT_NE(nullptr, a());
    EXPECT_EQ(nullptr, b()) << "unloaded";
    ASSERT_NE(nullptr, a()->get_display_list().get_character_by_name("sq")) << "the loaded movie plays in a";
}

TEST_F(MovieControlActions, UnloadingTheRootMovieEmptiesIt)
{
    ActionAssembler code;
    // The trace after the unload shows that the script runs on to its end although its own clip
    // has been emptied.
    code.getUrl("", "_root").push({"t:still"}).op(act::Trace).end();
    loadWith(code);
    advance();
    EXPECT_EQ(std::vector<std::string>{"t:still"}, takeTraces("M:"));
    EXPECT_EQ(0, clip()->get_display_list().size());
    EXPECT_EQ(clip(), m_root->get_root_movie()) << "the root movie stays, empty";
}

TEST_F(MovieControlActions, ClipsThatReplaceOrUnloadThemselves)
{
    TimelineBuilder other;
    other.square(1, 100);
    testsupport::MemoryMovieFiles::add("other.swf", other.movie({Frame().place(1, 1, "sq")}));
    ActionAssembler root;
    root.setTarget("a").op(act::Stop).end();
    // b loads a movie over itself and keeps running.
    ActionAssembler replacing;
    // The target is the clip itself, not a path, and it is the one whose script is running.
    replacing.push({"other.swf", "this"}).op(act::GetVariable).getUrl2(0);
    replacing.push({"t:replaced"}).op(act::Trace).end();
    loadWith(root, replacing.bytes());
    advance(2);
    EXPECT_EQ(std::vector<std::string>{"t:replaced"}, takeTraces("M:"));
    ASSERT_NE(nullptr, b());
    // The loaded movie took over the name "b", so the lookup finds it, and its "sq" proves that it
    // is not the old sprite.
    EXPECT_NE(nullptr, static_cast<swf::sprite_instance*>(b())->get_display_list().get_character_by_name("sq"));

    // b unloads itself and keeps running.
    ActionAssembler unloading;
    unloading.push({0, "this"}).op(act::GetVariable).push({"unloadMovie"}).op(act::CallMethod).op(act::Pop);
    unloading.push({"t:unloaded"}).op(act::Trace).end();
    // A fresh movie with a new b; takeTraces has already removed the earlier lines, so the next
    // comparison sees this run alone.
    loadWith(root, unloading.bytes());
    advance(2);
    EXPECT_EQ(std::vector<std::string>{"t:unloaded"}, takeTraces("M:"));
    EXPECT_EQ(nullptr, b());
}

} // namespace

TEST_F(MovieControlActions, StopSoundsStopsEveryPlayingSoundWhenThereIsAHandler)
{
    ActionAssembler code;
    // Two actions in one script, so a handler must be called twice, once for each.
    code.op(act::StopSounds).op(act::StopSounds).end();
    // Without a handler the action changes nothing.
    loadWith(code);
    advance();
    testsupport::RecordingSoundHandler sounds;
    swf::set_sound_handler(&sounds);
    // The movie is loaded anew so that the first frame's script runs again, this time with the
    // handler set.
    loadWith(code);
    advance();
    // The handler is a local object, so it has to be unregistered before the test returns, or
    // later tests would call into a destroyed one.
    swf::set_sound_handler(nullptr);
    EXPECT_EQ((std::vector<std::string>{"stop all", "stop all"}), sounds.calls);
}
