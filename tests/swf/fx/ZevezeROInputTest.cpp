// ZevezeRO's input: cursor samples against the buttons of a movie, the
// events they raise and the labels they play; direction input; which clips
// take the mouse.
#include "FxTestSupport.h"

#include "support/RecordingRenderHandler.h"

#include <sstream>

namespace
{

using namespace fxtest;
using testsupport::ActionAssembler;
using testsupport::TimelineBuilder;
namespace act = testsupport::act;
using Frame = testsupport::TimelineBuilder::Frame;
using Events = std::vector<std::string>;

// Frames of "btnA": 0 idle, 1 "focus_in", 2 "pressed", 3 "released" and 4
// playing on to 5, where it stops, 6 "focus_out", 7 "disabled", 8
// "activated". "btnB" has no labels. "btnC" has "clicked" (1, stopping at
// 2) and "focus_out" (3). "deco" is no button. Each is 20 pixels square:
// btnA at x 0, btnB at 100, btnC at 200, deco at 300 pixels. The root's
// script may give the clips handlers.
std::vector<std::uint8_t> buttonMovie(const std::vector<std::uint8_t>& script = {})
{
    TimelineBuilder t;
    t.square(1, 400);
    t.sprite(2, {Frame().place(1, 1).action(stopCode()), Frame().label("focus_in").action(stopCode()),
                 Frame().label("pressed").action(stopCode()), Frame().label("released"), Frame(),
                 Frame().action(stopCode()), Frame().label("focus_out").action(stopCode()),
                 Frame().label("disabled").action(stopCode()), Frame().label("activated").action(stopCode())});
    t.sprite(3, {Frame().place(1, 1).action(stopCode())});
    t.sprite(4, {Frame().place(1, 1).action(stopCode()), Frame().label("clicked"), Frame().action(stopCode()),
                 Frame().label("focus_out").action(stopCode())});
    Frame root;
    root.place(1, 2, "btnA", 0, 0).place(2, 3, "btnB", 2000, 0).place(3, 4, "btnC", 4000, 0);
    root.place(4, 3, "deco", 6000, 0);
    if (!script.empty())
        root.action(script);
    return t.movie({root});
}

// A function member that traces "<clip>.<method>".
void traceHandler(ActionAssembler& a, const std::string& clip, const std::string& method)
{
    ActionAssembler body;
    body.push({"t:" + clip + "." + method}).op(act::Trace);
    a.push({clip.c_str()}).op(act::GetVariable).push({method.c_str()}).defineFunction("", {}, body).op(act::SetMember);
}

class ZevezeROInputTest : public FxTest
{
protected:
    void start(int behavior = 0, const std::vector<std::uint8_t>& script = {})
    {
        z.SetEventListener(&listener);
        z.SetInputBehavior(behavior);
        ASSERT_NO_FATAL_FAILURE(load(z, buttonMovie(script)));
        // The frame scripts run (every button stops on its first frame).
        z.Update(50, false);
        // The last sample outlives a movie: start from a lifted one.
        run("u 540 390");
        listener.take();
        takeTraces();
    }

    // Steps separated by ';': "d x y" a touching sample, "u x y" a lifted
    // one, "U" an Update of 50 ms. The events of each step, joined by ','.
    std::vector<std::string> run(const std::string& script)
    {
        std::vector<std::string> out;
        std::stringstream steps(script);
        std::string step;
        while (std::getline(steps, step, ';'))
        {
            std::stringstream s(step);
            std::string kind;
            s >> kind;
            if (kind == "U")
                z.Update(50, false);
            else
            {
                ZevezeRO::Cursor c;
                s >> c.x >> c.y;
                c.state = kind == "d" ? 1 : 0;
                z.UpdateCursor(c, 0);
            }
            std::string joined;
            for (const std::string& e : listener.take())
                joined += (joined.empty() ? "" : ",") + e;
            out.push_back(joined);
        }
        return out;
    }

    int frameOf(const char* path) { return z.Find(path)->get_current_frame(); }

    ZevezeRO z;
    RecordingListener listener;
};

// Event types: 0 focus in, 1 focus out, 2 clicked, 4 press, 5 drag,
// 6 release, 7 release outside, 8 roll over, 9 roll out.
TEST_F(ZevezeROInputTest, CursorScripts)
{
    struct Case
    {
        const char* name;
        int behavior;
        const char* script;
        Events events; // per step
        const char* clip;
        int frame;        // the clip's frame at the end
        bool focused;     // whether the clip has the focus at the end
    };
    const Case cases[] = {
        {"tap with released: click once the clip stopped", 0, "d 10 10; u 10 10; U; U; U",
         {"0 btnA,8 btnA,4 btnA", "6 btnA", "", "2 btnA", ""}, "btnA", 5, true},
        {"tap without labels: click at once", 0, "d 110 10; u 110 10; U",
         {"0 btnB,8 btnB,4 btnB", "6 btnB,2 btnB", ""}, "btnB", 0, true},
        {"tap with clicked only", 0, "d 210 10; u 210 10; U; U",
         {"0 btnC,8 btnC,4 btnC", "6 btnC", "2 btnC", ""}, "btnC", 2, true},
        {"press, drag off, lift", 0, "d 10 10; d 12 12; d 10 200; u 10 200; U; U; U",
         {"0 btnA,8 btnA,4 btnA", "5 btnA", "9 btnA,5 btnA", "7 btnA,1 btnA", "", "", ""}, "btnA", 6, false},
        {"hover across: roll-out before roll-over, no release", 0, "u 10 10; u 110 10; u 110 10",
         {"0 btnA,8 btnA", "1 btnA,0 btnB,9 btnA,8 btnB", ""}, "btnB", 0, true},
        {"bit 8: hovering moves no focus", 8, "u 10 10; d 110 10; u 110 10",
         {"8 btnA", "0 btnB,9 btnA,8 btnB,4 btnB", "6 btnB,2 btnB"}, "btnB", 0, true},
        {"bit 16: samples wait for the pending click", 16, "d 10 10; u 10 10; d 110 10; U; d 110 10; U; d 110 10",
         {"0 btnA,8 btnA,4 btnA", "6 btnA", "", "", "", "2 btnA", "1 btnA,0 btnB,9 btnA,8 btnB,4 btnB"}, "btnB",
         0, true},
        {"bit 1: a release anywhere counts over the focus", 1, "d 10 10; d 12 12; d 10 200; u 10 200; U; U",
         {"0 btnA,8 btnA,4 btnA", "5 btnA", "9 btnA,5 btnA", "6 btnA", "", "2 btnA"}, "btnA", 5, true},
        {"a tap on nothing", 0, "d 10 200; u 10 200", {"", ""}, "btnA", 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(start(c.behavior));
        EXPECT_EQ(c.events, run(c.script));
        EXPECT_EQ(c.frame, frameOf(c.clip));
        EXPECT_EQ(c.focused, z.GetFocus(0) == z.Find(c.clip));
        EXPECT_FALSE(z.HasPendingClick());
        z.Unload();
    }
}

TEST_F(ZevezeROInputTest, LabelsFollowTheTap)
{
    ASSERT_NO_FATAL_FAILURE(start());
    run("d 10 10");
    EXPECT_EQ(2, frameOf("btnA")); // "pressed"
    run("u 10 10");
    EXPECT_EQ(3, frameOf("btnA")); // "released", playing
    EXPECT_EQ(z.Find("btnA"), z.GetController(0).pendingClick.get_ptr());
    // Leaving for another button moves the focus; "focus_out" plays.
    run("U; U; u 110 10");
    EXPECT_EQ(6, frameOf("btnA"));
}

TEST_F(ZevezeROInputTest, RefusalsAndDisabledButtons)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // A refused release plays nothing and sends nothing; the press stays over.
    listener.refuseType = ZevezeRO::EVENT_RELEASE;
    EXPECT_EQ((Events{"0 btnA,8 btnA,4 btnA", ""}), run("d 10 10; u 10 10"));
    EXPECT_EQ(2, frameOf("btnA"));
    EXPECT_FALSE(z.HasPendingClick());
    // A refused focus leaves none and plays no label.
    listener.refuseType = ZevezeRO::EVENT_FOCUS_IN;
    EXPECT_EQ((Events{"1 btnA,9 btnA,8 btnB"}), run("d 110 10"));
    EXPECT_EQ(nullptr, z.GetFocus(0));
    EXPECT_EQ(0, frameOf("btnB"));
    listener.refuseType = -1;
    run("u 300 300");

    // A disabled button takes no press or roll events.
    z.SetEnabled("btnA", false);
    EXPECT_EQ(7, frameOf("btnA")); // "disabled"
    for (const std::string& step : run("d 10 10; u 10 10; U; U"))
        EXPECT_EQ(std::string::npos, step.find("btnA")) << step;
    z.SetEnabled("btnA", true);
    EXPECT_EQ(8, frameOf("btnA")); // "activated"
    // Without "activated", enabling plays "focus_out"; without "disabled",
    // disabling plays nothing.
    z.SetEnabled("btnC", false);
    EXPECT_EQ(0, frameOf("btnC"));
    z.SetEnabled("btnC", true);
    EXPECT_EQ(3, frameOf("btnC"));
    // The same state again plays nothing.
    z.GotoFrame("btnC", 0, false);
    z.SetEnabled("btnC", true);
    EXPECT_EQ(0, frameOf("btnC"));
}

TEST_F(ZevezeROInputTest, HandledEventsNeverReachTheScript)
{
    ActionAssembler script;
    traceHandler(script, "btnA", "onPress");
    traceHandler(script, "btnA", "onRelease");
    traceHandler(script, "btnB", "on_clicked");
    traceHandler(script, "btnB", "on_focus_in");
    traceHandler(script, "btnB", "onRollOver");
    script.end();
    ASSERT_NO_FATAL_FAILURE(start(0, script.bytes()));
    run("d 10 10; u 10 10");
    EXPECT_EQ((Events{"btnA.onPress", "btnA.onRelease"}), takeTraces());
    run("u 110 10; d 110 10; u 110 10");
    EXPECT_EQ((Events{"btnB.on_focus_in", "btnB.onRollOver", "btnB.on_clicked"}), takeTraces());

    listener.handleType = ZevezeRO::EVENT_PRESS;
    run("u 10 10; d 10 10; u 10 10");
    EXPECT_EQ((Events{"btnA.onRelease"}), takeTraces());
}

TEST_F(ZevezeROInputTest, TheListenerMayRemoveTheCharacter)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // The press takes the button off the stage while its events run.
    listener.onEvent = [&](ZevezeRO::Event& e) {
        if (e.type == ZevezeRO::EVENT_PRESS)
            z.GetFlashRoot()->remove_display_object(e.character);
    };
    run("d 10 10; u 10 10; U; U");
    EXPECT_EQ(nullptr, z.Find("btnA"));
}

TEST_F(ZevezeROInputTest, WithoutAListenerInputDoesNothing)
{
    ASSERT_NO_FATAL_FAILURE(start());
    z.SetEventListener(nullptr);
    run("d 10 10; u 10 10; U");
    z.SetFocus("btnB", 0);
    z.UpdateInput(ZevezeRO::INPUT_UP | ZevezeRO::INPUT_ACTIVATE, 0);
    ZevezeRO::Event e;
    e.character = z.Find("btnA");
    e.type = ZevezeRO::EVENT_CLICKED;
    z.SendEvent(e);
    EXPECT_EQ(nullptr, z.GetFocus(0));
    EXPECT_EQ(0, frameOf("btnA"));
    EXPECT_TRUE(listener.events.empty());
}

TEST_F(ZevezeROInputTest, WhichCharactersTakeTheMouse)
{
    ActionAssembler script;
    traceHandler(script, "deco", "onPress");
    script.end();
    ASSERT_NO_FATAL_FAILURE(start(0, script.bytes()));
    swf::character* shape = sprite(z.Find("btnB"))->get_display_list().get_character(0);
    swf::character* btnC = z.Find("btnC");
    sprite(btnC)->m_enabled = false;
    shape->m_name = "btnShape";
    struct Case
    {
        swf::character* ch;
        bool takes;
    };
    const Case cases[] = {{z.Find("btnA"), true},  // an enabled button
                          {btnC, false},           // a disabled one
                          {shape, true},           // "btn" and no clip
                          {z.Find("deco"), true},  // a clip with a script handler
                          {z.GetFlashRoot(), false},
                          {nullptr, false}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.takes, ZevezeRO::CanHandleMouseEvent(c.ch));
        EXPECT_EQ(c.takes, swf::sprite_can_handle_mouse_event_callback(c.ch));
    }
    // The deco clip is hit and focused through its handler.
    EXPECT_EQ((Events{"0 deco,8 deco,4 deco"}), run("d 310 10"));
}

TEST_F(ZevezeROInputTest, SamplesMapThroughTheViewportAndTheOrientation)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // Twice the movie's size, 100 and 50 pixels in.
    z.SetViewport(100, 50, 1100, 800);
    EXPECT_EQ((Events{"0 btnA,8 btnA,4 btnA"}), run("d 120 70"));
    run("u 120 70; U; U; U; u 500 700");
    listener.take();

    // A portrait screen shows the movie on its side: the frame's width and
    // height trade places.
    struct Turned : testsupport::RecordingRenderHandler
    {
        int get_orientation() override { return 1; }
    } turned;
    swf::render_handler* before = swf::get_render_handler();
    z.SetViewport(0, 0, 320, 440);
    EXPECT_EQ((Events{""}), run("u 14 14")); // 24 by 12.7 movie pixels: beside btnA
    swf::set_render_handler(&turned);
    EXPECT_EQ((Events{"0 btnA,8 btnA"}), run("u 14 15")); // 17.5 by 18.75
    swf::set_render_handler(before);

    // An empty viewport maps nothing: the sample is dropped.
    z.SetViewport(0, 0, 0, 0);
    EXPECT_EQ((Events{"", ""}), run("d 14 15; u 14 15"));
    EXPECT_EQ(14.0f, z.GetController(0).last.x);
    EXPECT_EQ(0, z.GetController(0).last.state);
}

TEST_F(ZevezeROInputTest, CursorSpriteAndDisabledControllers)
{
    ASSERT_NO_FATAL_FAILURE(start());
    z.SetCursor("deco", 1);
    z.SetControllerEnabled(1, false);
    ZevezeRO::Cursor c;
    c.x = 10;
    c.y = 10;
    c.rotation = 0.5f;
    c.state = 1;
    z.UpdateCursor(c, 1);
    swf::character* deco = z.Find("deco");
    EXPECT_FLOAT_EQ(200.0f, deco->m_matrix.m_[0][2]);
    EXPECT_FLOAT_EQ(200.0f, deco->m_matrix.m_[1][2]);
    EXPECT_NEAR(0.5f, deco->m_matrix.get_rotation(), 1e-5);
    EXPECT_TRUE(listener.events.empty());
    EXPECT_EQ(nullptr, z.GetFocus(1));
    z.SetControllerEnabled(1, true);
    z.UpdateCursor(c, 1);
    EXPECT_EQ(z.Find("btnA"), z.GetFocus(1));
    EXPECT_EQ(1, listener.last.controller);
    // Indices outside the four controllers are ignored.
    z.UpdateCursor(c, 4);
    z.UpdateCursor(c, -1);
    z.Unload();
    EXPECT_EQ(nullptr, z.GetFocus(1));
    EXPECT_TRUE(z.GetController(1).enabled);
}

// Buttons around "btnMid" (1000, 1000 twips): straight above by 100, up
// and right by (30, -40), below, left and right; "btnFar" far below and a
// little to the right of "btnCorner".
std::vector<std::uint8_t> directionMovie()
{
    TimelineBuilder t;
    t.square(1, 20);
    t.sprite(2, {Frame().place(1, 1).action(stopCode()), Frame().label("clicked"), Frame().action(stopCode())});
    return t.movie({Frame()
                        .place(1, 2, "btnMid", 1000, 1000)
                        .place(2, 2, "btnUp", 1000, 900)
                        .place(3, 2, "btnDiag", 1030, 960)
                        .place(4, 2, "btnDown", 1000, 1500)
                        .place(5, 2, "btnLeft", 500, 1000)
                        .place(6, 2, "btnRight", 1500, 1000)
                        .place(7, 2, "btnCorner", 8000, 0)
                        .place(8, 2, "btnFar", 8010, 9500)});
}

TEST_F(ZevezeROInputTest, DirectionInput)
{
    z.SetEventListener(&listener);
    ASSERT_NO_FATAL_FAILURE(load(z, directionMovie(), 480, 320));
    z.Update(50, false);
    struct Case
    {
        const char* from;
        int flags;
        const char* to;
    };
    const Case cases[] = {
        {"btnMid", ZevezeRO::INPUT_UP, "btnUp"}, // the cross offset weighs ten times
        {"btnMid", ZevezeRO::INPUT_DOWN, "btnDown"},
        {"btnMid", ZevezeRO::INPUT_LEFT, "btnLeft"},
        {"btnMid", ZevezeRO::INPUT_RIGHT, "btnDiag"},
        {"btnMid", ZevezeRO::INPUT_LEFT | ZevezeRO::INPUT_UP, "btnDiag"}, // up before left, equal weights
        {"btnUp", ZevezeRO::INPUT_UP, "btnCorner"},
        {"btnCorner", ZevezeRO::INPUT_DOWN, "btnFar"}, // distances past 32 bits
        {"btnFar", ZevezeRO::INPUT_DOWN, "btnFar"},    // nothing below: stays
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.from) + " " + std::to_string(c.flags));
        z.SetFocus(c.from, 0);
        listener.take();
        z.UpdateInput(c.flags, 0);
        EXPECT_EQ(z.Find(c.to), z.GetFocus(0));
        ASSERT_FALSE(listener.take().empty());
    }
    // Key input goes to the focus first; handled, nothing moves.
    z.SetFocus("btnMid", 0);
    listener.take();
    listener.handleType = ZevezeRO::EVENT_KEY_INPUT;
    z.UpdateInput(ZevezeRO::INPUT_UP, 0);
    EXPECT_EQ(z.Find("btnMid"), z.GetFocus(0));
    EXPECT_EQ((Events{"3 btnMid"}), listener.take());
    EXPECT_EQ(ZevezeRO::INPUT_UP, listener.last.inputFlags);
    listener.handleType = -1;
    // Activate with no way to go: "clicked" plays, the click follows once
    // the clip stopped, and meanwhile further input waits.
    z.SetFocus("btnFar", 0);
    listener.take();
    z.UpdateInput(ZevezeRO::INPUT_DOWN | ZevezeRO::INPUT_ACTIVATE, 0);
    EXPECT_EQ(1, z.Find("btnFar")->get_current_frame());
    z.UpdateInput(ZevezeRO::INPUT_UP, 0);
    EXPECT_EQ((Events{"3 btnFar"}), listener.take());
    z.Update(50, false);
    EXPECT_EQ((Events{"2 btnFar"}), listener.take());
    // Nothing without a focus or flags.
    z.ResetFocus(0);
    listener.take();
    z.UpdateInput(ZevezeRO::INPUT_UP, 0);
    z.SetFocus("btnMid", 0);
    listener.take();
    z.UpdateInput(0, 0);
    EXPECT_TRUE(listener.take().empty());
}

TEST_F(ZevezeROInputTest, LocalPositionUndoesTheWorldMatrix)
{
    ASSERT_NO_FATAL_FAILURE(start());
    swf::character* btnB = z.Find("btnB");
    const swf::point p = z.GetLocalPosition(btnB, 105, 3);
    EXPECT_FLOAT_EQ(100.0f, p.x);
    EXPECT_FLOAT_EQ(60.0f, p.y);
    run("d 105 3");
    EXPECT_FLOAT_EQ(100.0f, listener.last.x);
    EXPECT_FLOAT_EQ(60.0f, listener.last.y);
    EXPECT_EQ(1, listener.last.cursorState);
}

} // namespace

namespace
{

using namespace fxtest;

class ZevezeROEmptyFrameTest : public FxTest
{
protected:
    ZevezeRO z;
    RecordingListener listener;
};

TEST_F(ZevezeROEmptyFrameTest, AnEmptyFrameRectangleMapsNoSample)
{
    testsupport::TimelineBuilder t;
    t.square(1, 400);
    t.sprite(2, {testsupport::TimelineBuilder::Frame().place(1, 1)});
    testsupport::SwfWriter::Movie header;
    header.frameRect[1] = 0;
    header.frameRect[3] = 0;
    z.SetEventListener(&listener);
    watch(z);
    testsupport::MemoryMovieFiles::add("empty.swf",
                                       t.movie({testsupport::TimelineBuilder::Frame().place(1, 2, "btnA")}, header));
    z.Load("empty.swf");
    if (!z.GetRoot())
        GTEST_SKIP() << "the player refuses a movie without a frame";
    z.SetViewport(0, 0, 480, 320);
    ZevezeRO::Cursor c;
    c.x = 1;
    c.y = 1;
    c.state = 1;
    z.UpdateCursor(c, 0);
    EXPECT_TRUE(listener.events.empty());
    EXPECT_EQ(0, z.GetController(0).last.state);
}

} // namespace

namespace
{

using namespace fxtest;

class ZevezeRONestedContextTest : public FxTest
{
protected:
    ZevezeRO z;
    RecordingListener listener;
};

// The context clip's parent is moved: the cursor is brought into that
// parent's space before the context is hit-tested.
TEST_F(ZevezeRONestedContextTest, HitTestsRunInTheContextsParentSpace)
{
    using Frame = testsupport::TimelineBuilder::Frame;
    testsupport::TimelineBuilder t;
    t.square(1, 400);
    t.sprite(2, {Frame().place(1, 1).action(stopCode())});
    t.sprite(3, {Frame().place(1, 2, "btnX")});
    t.sprite(4, {Frame().place(1, 3, "screen")});
    z.SetEventListener(&listener);
    ASSERT_NO_FATAL_FAILURE(load(z, t.movie({Frame().place(1, 4, "group", 2000, 2000)})));
    z.Update(50, false);
    z.SetContext(z.Find("screen"));
    ZevezeRO::Cursor c;
    c.x = 110;
    c.y = 110;
    c.state = 1;
    z.UpdateCursor(c, 0);
    EXPECT_EQ(z.Find("btnX"), z.GetFocus(0));
    EXPECT_EQ((std::vector<std::string>{"0 btnX", "8 btnX", "4 btnX"}), listener.take());
}

} // namespace
