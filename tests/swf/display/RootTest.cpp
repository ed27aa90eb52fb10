// The root of a loaded movie (viewport, frame timing, collection, flash
// vars, drawing, drags, keys and mouse events) and loading movies through
// the player's file opener and library.
#include "MovieTestFixture.h"

#include "as/as_function.h"
#include "as/as_key.h"
#include "as/as_listener.h"
#include "as/as_value.h"
#include "base/ev_file.h"
#include "display/timeline_snapshot.h"
#include "movie/movie_def_impl.h"
#include "movie/place_object.h"
#include "support/TempDir.h"

#include <cmath>
#include <limits>
#include <unistd.h>

using namespace displaytest;
using testsupport::ActionAssembler;
using testsupport::SwfWriter;
using testsupport::TimelineBuilder;

namespace
{

using Frame = TimelineBuilder::Frame;

// Tests here load a movie built in memory, drive m_root directly and read the outcome from the
// clip or from the calls recorded in m_renderer. A test that loads several movies sets m_root to
// null between them, which ends the old root before the next load.
class Root : public MovieTest
{
protected:
    // A movie of width × height pixels at fps frames a second, frames
    // frames each placing a square.
    void loadSized(int width, int height, double fps = 24.0, int frames = 3)
    {
        SwfWriter::Movie header;
        // The header's rectangle is in twips, 20 to a pixel, so 480 pixels become the 9600 that
        // the viewport test finds again in begin_display.
        header.frameRect[1] = width * 20;
        header.frameRect[3] = height * 20;
        // The header holds the rate as 8.8 fixed point: 24.0 becomes 6144. The cast drops anything
        // finer than 1/256 of a frame.
        header.frameRate = static_cast<std::uint16_t>(fps * 256.0);
        TimelineBuilder t;
        t.square(1, 200);
        std::vector<Frame> list(frames);
        // Frame i places the square at depth i + 1, so the depths differ and each frame adds a
        // square to those already there.
        for (int i = 0; i < frames; ++i)
            list[i].place(static_cast<std::uint16_t>(i + 1), 1);
        load(t.movie(list, header));
    }

    // Gives the first recorded call of that name, or null. The pointer goes into m_renderer.calls,
    // so it must be fetched again after the list is cleared.
    const testsupport::RenderCall* findCall(const std::string& op) const
    {
        for (const testsupport::RenderCall& c : m_renderer.calls)
            if (c.op == op)
                return &c;
        return nullptr;
    }
};

// Viewport and pixel scale.

TEST_F(Root, ViewportAndBoundsMapTheFrame)
{
    loadSized(480, 320);
    m_root->set_display_viewport(0, 0, 960, 640);
    EXPECT_FLOAT_EQ(2.0f, m_root->get_pixel_scale());
    m_root->display();
    const testsupport::RenderCall* begin = findCall("begin_display");
    ASSERT_NE(nullptr, begin);
    EXPECT_FLOAT_EQ(0, begin->uv.x_min);
    // The uv bounds carry the part of the movie that fills the viewport, in twips. With bounds
    // equal to the viewport that is the whole frame: 480 * 20 = 9600 by 320 * 20 = 6400.
    EXPECT_FLOAT_EQ(9600, begin->uv.x_max);
    EXPECT_FLOAT_EQ(0, begin->uv.y_min);
    EXPECT_FLOAT_EQ(6400, begin->uv.y_max);
    EXPECT_FLOAT_EQ(960, begin->rect.x_max) << "viewport width";
    EXPECT_EQ(0, begin->color.r);
    EXPECT_EQ(255, begin->color.a);

    m_renderer.calls.clear();
    m_root->set_display_viewport(0, 0, 480, 320);
    // The 9600 twips of the frame now span 400 of the 480 viewport pixels, 24 twips to a pixel.
    // The left edge is therefore at -40 * 24 = -960 and the right edge at 440 * 24 = 10560. The
    // height still fills the viewport, so y is unchanged and the larger ratio, 320 / 320, keeps
    // the scale at 1.
    m_root->set_display_bounds(40, 0, 400, 320);
    EXPECT_FLOAT_EQ(1.0f, m_root->get_pixel_scale());
    m_root->display();
    begin = findCall("begin_display");
    ASSERT_NE(nullptr, begin);
    EXPECT_FLOAT_EQ(-960, begin->uv.x_min);
    EXPECT_FLOAT_EQ(10560, begin->uv.x_max);
    EXPECT_FLOAT_EQ(0, begin->uv.y_min);
    EXPECT_FLOAT_EQ(6400, begin->uv.y_max);
    // The frame's brackets: context set, then cleared after the end.
    const std::vector<std::string> ops = m_renderer.ops();
    // Stops the test here on a short list, since the checks below index back from its end.
    ASSERT_GE(ops.size(), 4u);
    EXPECT_EQ("set_context", ops.front());
    EXPECT_EQ("end_display", ops[ops.size() - 2]);
    EXPECT_EQ("set_context", ops.back());
    EXPECT_EQ(0, m_renderer.calls.back().index);
}

TEST_F(Root, PixelScaleIsTheLargerRatioOfBoundsToFrame)
{
    struct Case
    {
        int movieW, movieH, boundsW, boundsH;
        float scale;
    };
    // Either axis can decide: 100x100 in 300x200 gives max(3, 2) = 3 by width, while 200x50 in
    // 100x100 gives max(0.5, 2) = 2 by height. The second case shrinks the width only, and the
    // height keeps the scale at 1.
    const Case cases[] = {{480, 320, 480, 320, 1.0f}, {480, 320, 240, 320, 1.0f}, {100, 100, 300, 200, 3.0f},
                          {320, 480, 480, 320, 1.5f}, {200, 50, 100, 100, 2.0f}};
    for (const Case& c : cases)
    {
        loadSized(c.movieW, c.movieH);
        m_root->set_display_bounds(0, 0, c.boundsW, c.boundsH);
        EXPECT_FLOAT_EQ(c.scale, m_root->get_pixel_scale()) << c.movieW << "x" << c.movieH;
        m_root = nullptr;
    }
}

TEST_F(Root, AFrameWithoutWidthOrHeightHasScaleOne)
{
    // A zero width leaves no ratio to divide by, so the scale stays at 1 even when a viewport is
    // set afterwards.
    loadSized(0, 320);
    EXPECT_FLOAT_EQ(1.0f, m_root->get_pixel_scale());
    m_root->set_display_viewport(0, 0, 960, 640);
    EXPECT_FLOAT_EQ(1.0f, m_root->get_pixel_scale());
}

// Frame timing.

TEST_F(Root, TenFramesASecondWithAndWithoutCatchUp)
{
    for (bool catchUp : {false, true})
    {
        loadSized(100, 100, 10.0);
        // The first advance runs a frame whatever the time given, but leaves the clip on frame 0;
        // the timing below starts from there.
        m_root->advance(0.0f, false);
        ASSERT_EQ(0, clip()->get_current_frame());
        // 0.02 left over plus 0.25 makes 0.27 seconds, or two periods of 0.1 and 0.07 to spare.
        // Catching up plays both frames. Without it one frame is played and the other period is
        // dropped, so the remainder is 0.07 either way.
        m_root->set_time_remainder(0.02f);
        m_root->advance(0.25f, catchUp);
        EXPECT_EQ(catchUp ? 2 : 1, clip()->get_current_frame()) << "catch up " << catchUp;
        EXPECT_NEAR(0.07, m_root->get_time_remainder(), 1e-5);
        // Not due: nothing moves.
        m_root->advance(0.01f, catchUp);
        // 0.07 + 0.01 = 0.08 seconds is still short of the 0.1 period.
        EXPECT_EQ(catchUp ? 2 : 1, clip()->get_current_frame());
        m_root = nullptr;
    }
}

TEST_F(Root, TheFirstAdvanceRunsAFrameACollectionAndTheLoadEvent)
{
    loadSized(100, 100, 24.0, 1);
    // An object nothing reaches, held only by the heap.
    new swf::as_object(m_player.get_ptr());
    // Counted with the unreachable object included, so heap - 1 is the size once it has been
    // collected.
    const int heap = m_player->get_heap_size();
    EXPECT_FALSE(m_root->get_load_event_sent());
    m_root->advance(0.0f, false);
    EXPECT_TRUE(m_root->get_load_event_sent());
    EXPECT_EQ(heap - 1, m_player->get_heap_size());

    // The next pass comes after two more seconds, on a call with a frame.
    for (int i = 0; i < 3; ++i)
    {
        // The heap starts the loop at heap - 1 and gains one object a pass, none of them freed
        // yet: heap, heap + 1, heap + 2. The fourth half second, after the loop, completes the two
        // seconds and frees all three at once.
        new swf::as_object(m_player.get_ptr());
        m_root->advance(0.5f, false);
        EXPECT_EQ(heap + i, m_player->get_heap_size()) << "call " << i;
    }
    m_root->advance(0.5f, false);
    EXPECT_EQ(heap - 1, m_player->get_heap_size());
}

TEST_F(Root, FrameRatesOutsideOneToOneHundredTwentyChangeNothing)
{
    loadSized(100, 100, 10.0);
    // NaN needs its own case because it compares false with both limits, so a test written as
    // "below 1 or above 120" would let it through. After each refused rate the header's 10 frames
    // a second must still stand.
    for (float rate : {0.5f, 121.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f})
    {
        m_root->set_frame_rate(rate);
        EXPECT_FLOAT_EQ(0.1f, m_root->get_frame_period()) << rate;
        EXPECT_FLOAT_EQ(10.0f, m_root->get_frame_rate());
    }
    // The upper limit itself is accepted, and the period, the rate and the movie's fps all follow
    // it.
    m_root->set_frame_rate(120.0f);
    EXPECT_FLOAT_EQ(1.0f / 120.0f, m_root->get_frame_period());
    EXPECT_FLOAT_EQ(120.0f, m_root->get_movie_fps());
}

TEST_F(Root, BackgroundAlphaIsRoundedAndClamped)
{
    loadSized(100, 100);
    // 0.5 * 255 = 127.5 rounds up to 128, where plain truncation would give 127. Values outside 0
    // to 1 go to the nearer end, and NaN counts as 0.
    const std::pair<float, int> cases[] = {
        {1.0f, 255}, {-1.0f, 0}, {0.5f, 128}, {7.0f, 255}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const auto& c : cases)
    {
        m_root->set_background_alpha(c.first);
        EXPECT_EQ(c.second, m_root->get_background_color().a) << c.first;
    }
    // The background tag takes the clip's alpha.
    m_root->set_background_alpha(0.5f);
    swf::set_background_color tag;
    // The tag's own alpha of 255 must not win: the colour channels come from the tag, but the 128
    // set just before stays.
    tag.m_color = swf::rgba(10, 20, 30, 255);
    tag.execute(clip());
    EXPECT_EQ(128, m_root->get_background_color().a);
    EXPECT_EQ(10, m_root->get_background_color().r);
}

TEST_F(Root, FlashVarsBecomeMembersBeforeTheFirstFrame)
{
    struct Case
    {
        const char* vars;
        std::vector<std::pair<const char*, const char*>> members;
    };
    // Pairs are split at commas and then at the first "=", so "b=x=y" keeps "x=y" as its value. An
    // entry without "=" makes no member, and an empty string makes none either.
    const Case cases[] = {{"a=1,b=x=y", {{"a", "1"}, {"b", "x=y"}}}, {"k=v", {{"k", "v"}}}, {"novalue", {}}, {"", {}}};
    for (const Case& c : cases)
    {
        loadSized(100, 100);
        // Set after the load but before the first advance, which is the call after which the
        // members are looked for.
        m_player->set_flash_vars(c.vars);
        m_root->advance(0.0f, false);
        for (const auto& m : c.members)
            EXPECT_STREQ(m.second, member(clip(), m.first).to_string()) << c.vars;
        EXPECT_TRUE(member(clip(), "novalue").is_undefined());
        m_root = nullptr;
    }
}

TEST_F(Root, AHiddenRootMovieClipDrawsNothingAtAll)
{
    loadSized(100, 100);
    // Hiding the root's clip suppresses even the set_context and begin_display brackets, so the
    // whole call list is empty.
    clip()->set_visible(false);
    m_root->display();
    EXPECT_TRUE(m_renderer.calls.empty());
}

// A leaf that answers the text field's class id.
class TextNode : public TraceNode
{
public:
    using TraceNode::TraceNode;
    // The root picks out the texts to buffer by this id. Other ids still go to the base class, so
    // the node keeps its usual identity too.
    bool is(int class_id) const override { return class_id == 30 || TraceNode::is(class_id); }
};

TEST_F(Root, BufferedTextFieldsAreDrawnAfterTheWholeMovie)
{
    loadSized(100, 100, 24.0, 1);
    const swf::smart_ptr<TextNode> text = new TextNode(m_player.get_ptr(), clip(), "text");
    const swf::smart_ptr<TraceNode> plain = new TraceNode(m_player.get_ptr(), clip(), "plain");
    // Both nodes record into the same list as the root's own drawing, which is what makes their
    // order against end_display visible.
    text->renderer = &m_renderer;
    plain->renderer = &m_renderer;
    // The text lies below the plain node, depth 10 against 11. Unbuffered drawing thus puts it
    // first, and only buffering can turn the order round.
    clip()->get_display_list().add_display_object(text.get_ptr(), 10, true, swf::cxform(), swf::matrix(),
                                                  swf::effect(), 0.0f, 0);
    clip()->get_display_list().add_display_object(plain.get_ptr(), 11, true, swf::cxform(), swf::matrix(),
                                                  swf::effect(), 0.0f, 0);
    // Keeps the nodes' draws and the end of the frame. The space in "draw " leaves out the
    // square's draw_mesh_strip calls. Clearing the list afterwards makes each use report just the
    // display before it.
    const auto drawn = [this]() {
        std::vector<std::string> out;
        for (const std::string& op : m_renderer.ops())
            if (op.rfind("draw ", 0) == 0 || op == "end_display")
                out.push_back(op);
        m_renderer.calls.clear();
        return out;
    };
    m_root->display();
    EXPECT_EQ((std::vector<std::string>{"draw text", "draw plain", "end_display"}), drawn());
    m_root->set_text_buffering(true);
    m_root->display();
    EXPECT_EQ((std::vector<std::string>{"draw plain", "draw text", "end_display"}), drawn());
    // The list of waiting texts is emptied within the same display, so none is carried over to the
    // next frame.
    EXPECT_EQ(0, m_root->get_buffered_texts()->size());
}

// Drags, keys and mouse events.

TEST_F(Root, ACentredBoundedDragPutsTheOriginUnderTheClampedMouse)
{
    TimelineBuilder t;
    t.square(1, 200);
    load(t.movie({Frame().place(1, 1, "d").place(2, 1, "other", 40, 40)}));
    swf::character* d = child("d");
    swf::character* other = child("other");
    swf::character::drag_state st;
    st.m_character = d;
    st.m_lock_center = true;
    st.m_bound = true;
    // The bounds are in twips while the mouse is reported in pixels: 2000 here is 100 pixels.
    st.m_bound_x0 = 0;
    st.m_bound_y0 = 0;
    st.m_bound_x1 = 2000;
    st.m_bound_y1 = 2000;
    clip()->set_drag_state(st);
    // x is 150 * 20 = 3000 twips and is clamped to 2000; y is 30 * 20 = 600 and lies within the
    // bounds.
    m_root->notify_mouse_state(150, 30, 0);
    // Both characters are asked to follow the mouse; each compares itself with the one named in
    // the drag state, so only "d" moves.
    d->do_mouse_drag();
    other->do_mouse_drag();
    EXPECT_FLOAT_EQ(2000, d->m_matrix.m_[0][2]);
    EXPECT_FLOAT_EQ(600, d->m_matrix.m_[1][2]);
    EXPECT_FLOAT_EQ(40, other->m_matrix.m_[0][2]) << "not the dragged one";

    // Without the centre lock nothing moves; start_drag turns it on.
    st.m_lock_center = false;
    clip()->set_drag_state(st);
    m_root->notify_mouse_state(10, 10, 0);
    d->do_mouse_drag();
    EXPECT_FLOAT_EQ(2000, d->m_matrix.m_[0][2]);
    // Starting the drag through the root replaces the unlocked state, and the mouse still at 10
    // pixels puts x at 200 twips.
    m_root->start_drag(d);
    d->do_mouse_drag();
    EXPECT_FLOAT_EQ(200, d->m_matrix.m_[0][2]);
    m_root->stop_drag();
    swf::character::drag_state after;
    clip()->get_drag_state(&after);
    EXPECT_EQ(nullptr, after.m_character);
}

// A leaf that takes key presses.
class KeyNode : public TraceNode
{
public:
    using TraceNode::TraceNode;
    // Answering true is what gets the node onto the root's key listeners when it is placed on a
    // display list.
    bool has_keypress_event() override { return true; }
};

TEST_F(Root, KeyListenersHearPressesOnly)
{
    loadSized(100, 100);
    const swf::smart_ptr<KeyNode> k = new KeyNode(m_player.get_ptr(), clip(), "k");
    clip()->get_display_list().add_display_object(k.get_ptr(), 5, true, swf::cxform(), swf::matrix(), swf::effect(),
                                                  0.0f, 0);
    EXPECT_EQ(1, m_root->get_key_listeners().size()) << "placing a key taker lists it";
    trace().clear();
    // The press and the release are both sent, yet the node's trace has a single onKeyPress.
    m_player->notify_key_event(13, true);
    m_player->notify_key_event(13, false);
    EXPECT_EQ((std::vector<std::string>{"k.onKeyPress"}), trace());
    swf::as_value key;
    m_player->get_global()->get_member("Key", &key);
    // The class id is checked first, because the cast below does no checking of its own.
    ASSERT_TRUE(key.to_object() && key.to_object()->is(14));
    swf::as_key* keyObject = static_cast<swf::as_key*>(key.to_object());
    // The release clears the key's down state but leaves it as the last key pressed.
    EXPECT_EQ(13, keyObject->get_last_key_pressed()) << "the Key object is told both";
    EXPECT_FALSE(keyObject->is_key_down(13));
    EXPECT_EQ(0, countLog("no Key built-in"));

    // Taking the node off the display list must also unlist it, or the root would go on holding a
    // listener that is no longer on stage.
    clip()->get_display_list().remove_display_object(k.get_ptr());
    EXPECT_EQ(0, m_root->get_key_listeners().size());
}

TEST_F(Root, MouseButtonEventsFollowThePointer)
{
    loadSized(100, 100);
    const swf::smart_ptr<TraceNode> a = new TraceNode(m_player.get_ptr(), nullptr, "a");
    // One state object serves all the steps: events come from comparing the new pointer and button
    // with what the step before left in it.
    swf::mouse_button_state ms;
    // (topmost, button down) at each step.
    const std::pair<swf::character*, bool> steps[] = {{a.get_ptr(), false}, {a.get_ptr(), true}, {nullptr, true},
                                                      {a.get_ptr(), true},  {a.get_ptr(), false}, {nullptr, false}};
    trace().clear();
    for (const auto& s : steps)
    {
        // With the button up, moving on and off gives onRoll_Over and onRoll_Out. While it is held
        // after a press on "a", leaving and coming back give onDrag_Out and onDrag_Over instead,
        // and letting go over "a" gives onRelease.
        ms.m_topmost_entity = s.first;
        ms.m_mouse_button_state_current = s.second;
        m_root->generate_mouse_button_events(&ms);
    }
    EXPECT_EQ((std::vector<std::string>{"a.onRoll_Over", "a.onSetFocus", "a.onPress", "a.onDrag_Out", "a.onDrag_Over",
                                        "a.onRelease", "a.onRoll_Out"}),
              trace());
    // Once the pointer has left with the button up, the state no longer refers to any character.
    EXPECT_EQ(nullptr, ms.m_active_entity.get_ptr());
    EXPECT_NE(nullptr, findCall("set_cursor"));
}

int g_pings = 0;
void ping(const swf::fn_call& fn)
{
    // Adding the argument rather than counting calls lets a single number prove both that the
    // method ran and that it received its argument.
    g_pings += static_cast<int>(fn.arg(0).to_number());
}

TEST_F(Root, AListenerListCallsAMethodOfEachListenerWhileThereIsARoot)
{
    loadSized(100, 100);
    g_pings = 0;
    const swf::smart_ptr<swf::as_object> obj = new swf::as_object(m_player.get_ptr());
    obj->set_member("ping", swf::as_value(ping));
    swf::listener list;
    list.add(obj.get_ptr());
    swf::as_environment* env = clip()->get_environment();
    // Script arguments live on the environment's stack. The 5 is pushed first, and the call then
    // names one argument starting at the top index.
    env->push(swf::as_value(5));
    swf::as_value result;
    const swf::fn_call call(&result, nullptr, nullptr, env, 1, env->get_top_index());
    list.notify("ping", call);
    EXPECT_EQ(5, g_pings);
    // A listener without the named method is passed over, and the sum stays at 5.
    list.notify("absent", call);
    // With the root gone the same notify that worked before must do nothing; a call would bring
    // the sum to 10.
    m_root = nullptr;
    list.notify("ping", call);
    EXPECT_EQ(5, g_pings) << "no root, no call";
    env->drop(1);
}

// Loading.

class Loading : public MovieTest
{
};

TEST_F(Loading, AnotherLetterCaseGivesTheSameDefinitionFromOneOpen)
{
    testsupport::MemoryMovieFiles::add("m.swf", TimelineBuilder().movie({Frame()}));
    swf::movie_def_impl* first = m_player->create_movie("m.swf");
    ASSERT_NE(nullptr, first);
    // The library matches names without regard to case before it turns to the opener, which is why
    // "M.SWF" has no open counted below.
    EXPECT_EQ(first, m_player->create_movie("M.SWF"));
    EXPECT_EQ(1, testsupport::MemoryMovieFiles::opens("m.swf"));
    EXPECT_EQ(0, testsupport::MemoryMovieFiles::opens("M.SWF"));
}

TEST_F(Loading, WithoutTheLibraryEachCallReadsTheFileAgain)
{
    testsupport::MemoryMovieFiles::add("m.swf", TimelineBuilder().movie({Frame()}));
    swf::set_use_cached_movie_definitions(false);
    const swf::smart_ptr<swf::movie_def_impl> a = m_player->create_movie("m.swf");
    const swf::smart_ptr<swf::movie_def_impl> b = m_player->create_movie("m.swf");
    // The switch is global, so it is turned back on before the asserts: a failing one leaves the
    // test at once and would leave the library off for later tests.
    swf::set_use_cached_movie_definitions(true);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.get_ptr(), b.get_ptr());
    EXPECT_EQ(2, testsupport::MemoryMovieFiles::opens("m.swf"));
    // The test's own pointer is the sole owner, which shows that the library kept no reference.
    EXPECT_EQ(1, a->get_ref_count());
}

swf::ev_file* erroneousOpener(const char*)
{
    // Returns a file object rather than null, but one whose open has failed. The player has to
    // check the file's error state, and logs a different message than for a null file.
    return new swf::ev_file("/nonexistent/folder/m.swf", "rb");
}

TEST_F(Loading, OpenerFailuresAreLoggedAndGiveNull)
{
    swf::register_file_opener_callback(nullptr);
    EXPECT_EQ(nullptr, m_player->create_movie("m.swf"));
    EXPECT_EQ(1, countLog("error: no file opener function; can't create movie.\tSee "
                          "swf::register_file_opener_callback"));
    EXPECT_FALSE(m_player->load_file("m.swf"));

    swf::register_file_opener_callback(testsupport::MemoryMovieFiles::open);
    EXPECT_FALSE(m_player->load_file("absent.swf"));
    EXPECT_EQ(1, countLog("failed to open 'absent.swf'; can't create movie."));

    swf::register_file_opener_callback(erroneousOpener);
    EXPECT_EQ(nullptr, m_player->create_movie("bad.swf"));
    EXPECT_EQ(1, countLog("error: file opener can't open 'bad.swf'"));
    // None of the failed loads may leave an entry behind, or a later load of that name would find
    // it instead of trying the opener.
    EXPECT_EQ(0, m_player->get_chardef_library().size());
}

TEST_F(Loading, ARefusedHeaderGivesNoRoot)
{
    // The version and the little-endian length that follow are laid out as in a real header, so it
    // is the three signature letters that get the file refused.
    testsupport::MemoryMovieFiles::add("m.swf", std::vector<std::uint8_t>{'X', 'Y', 'Z', 6, 30, 0, 0, 0});
    EXPECT_FALSE(m_player->load_file("m.swf"));
    EXPECT_EQ(1, countLog("file does not start with a SWF header"));
}

TEST_F(Loading, TheRootMovieClipShowsFrameZeroBeforeAnyAdvance)
{
    TimelineBuilder t;
    t.square(1, 200);
    load(t.movie({Frame().place(3, 1, "sq", 100, 20), Frame().remove(3)}));
    EXPECT_EQ("frame 1/2 playing | 3:#1'sq'(100,20)", state(clip()));
    EXPECT_STREQ("LINUX", member(clip(), "$version").to_string());
    EXPECT_EQ(m_root.get_ptr(), m_player->get_root());
    EXPECT_EQ(-1, clip()->get_id());
    EXPECT_EQ(1, m_root->get_ref_count()) << "the caller's reference only";
    // Taken while the root still exists, since clip() goes through it.
    const swf::smart_ptr<swf::sprite_instance> kept = clip();
    m_root = nullptr;
    EXPECT_EQ(nullptr, m_player->get_root());
    // A clip kept beyond its root answers as one without a root.
    EXPECT_EQ(nullptr, kept->get_root_movie());
    EXPECT_FLOAT_EQ(1.0f, kept->get_pixel_scale());
}

// Scripts reach the root movie through "_root", "_level0" and paths that
// begin with "/".
TEST_F(Loading, ScriptsFindTheRootMovie)
{
    ActionAssembler a;
    // "_root" and "_level0" must be the very same object for the strict comparison to trace true.
    // The result is on the stack before "t:" is, so a swap puts the prefix first for StringAdd.
    a.push({"_root"}).op(testsupport::act::GetVariable).push({"_level0"}).op(testsupport::act::GetVariable);
    a.op(testsupport::act::StrictEquals).push({"t:"}).op(testsupport::act::StackSwap).op(testsupport::act::StringAdd);
    a.op(testsupport::act::Trace);
    a.push({"/:$version"}).op(testsupport::act::GetVariable).push({"t:"}).op(testsupport::act::StackSwap);
    a.op(testsupport::act::StringAdd).op(testsupport::act::Trace);
    // A DefineFunction2 preloading _root into register 1.
    ActionAssembler body;
    // Here "t:" is pushed before the member is fetched, so no swap is needed.
    body.push({"t:"}).push({ActionAssembler::reg(1), "$version"}).op(testsupport::act::GetMember);
    body.op(testsupport::act::StringAdd).op(testsupport::act::Trace);
    a.defineFunction2("f", 2, 0x040, {}, body);
    // The call takes the function name from the top of the stack and the argument count, 0, below
    // it. The Pop discards the result that the function leaves.
    a.push({0, "f"}).op(testsupport::act::CallFunction).op(testsupport::act::Pop).end();
    load(TimelineBuilder().movie({Frame().action(a.bytes())}));
    advance();
    EXPECT_EQ((std::vector<std::string>{"true", "LINUX", "LINUX"}), takeTraces());
}

// The menu layer calls a script function of the root movie clip by name,
// with arguments in a format or as values.
TEST_F(Loading, TheRootCallsScriptFunctionsByName)
{
    ActionAssembler body;
    body.push({"a"}).op(testsupport::act::GetVariable).push({"b"}).op(testsupport::act::GetVariable);
    body.op(testsupport::act::Add2).op(testsupport::act::Return);
    ActionAssembler a;
    a.defineFunction("add", {"a", "b"}, body).end();
    load(TimelineBuilder().movie({Frame().action(a.bytes())}));
    // The function exists only once the frame's script has run, so an advance has to come before
    // the calls.
    advance();
    // The arguments arrive as numbers: Add2 on two strings would join them into "23".
    EXPECT_STREQ("5", m_root->call_method("add", "%d,%d", 2, 3));
    swf::as_value args[2] = {swf::as_value(40), swf::as_value(2)};
    EXPECT_STREQ("42", m_root->call_method("add", args, 2).c_str());
    // A missing function yields the text "undefined" and not an empty string.
    EXPECT_STREQ("undefined", m_root->call_method("absent", args, 0).c_str());
}

// End to end: a nested clip's square is drawn at its world position, the
// tree's snapshot agrees, and the movie player tool prints the same.

std::vector<std::uint8_t> nestedMovie()
{
    TimelineBuilder t;
    t.square(1, 200);
    // Frame 1 of the sprite has the square at x 100 and frame 2 moves it to 300, so its position
    // tells which frame is showing.
    t.sprite(2, {Frame().place(1, 1, "sq", 100, 0), Frame().move(1, 300, 0)});
    return t.movie({Frame().place(1, 2, "inner", 1000, 2000).action(traceCode("hello"))});
}

TEST_F(Loading, NestedClipsDrawWhereTheSnapshotPutsThem)
{
    load(nestedMovie());
    // The first advance runs the frame shown at load and the second moves the inner clip to its
    // frame 2. The root has a single frame and stays on it.
    advance(2);
    EXPECT_EQ("0 #-1 '' [1 0 0 1 0 0] frame 1/1 playing\n"
              "  1 #2 'inner' [1 0 0 1 1000 2000] frame 2/2 playing\n"
              "    1 #1 'sq' [1 0 0 1 300 0]\n",
              std::string(swf::timeline_snapshot(clip()).c_str()));
    m_renderer.calls.clear();
    m_root->display();
    int meshes = 0;
    for (const testsupport::RenderCall& c : m_renderer.calls)
    {
        if (c.op == "set_matrix")
        {
            // World x is the clip's 1000 plus the square's 300, and y is 2000 + 0.
            EXPECT_FLOAT_EQ(1300, c.matrix.m_[0][2]);
            EXPECT_FLOAT_EQ(2000, c.matrix.m_[1][2]);
        }
        meshes += c.op == "draw_mesh_strip" || c.op == "draw_triangle_list";
    }
    // Without this a display that drew nothing would pass, as the loop would have no matrix to
    // check.
    EXPECT_GT(meshes, 0);
}

// What swf_play (built beside the tests) prints for the movie, played for
// the frames given; empty when the tool is not there.
std::string playWithTool(const std::vector<std::uint8_t>& movie, int frames)
{
    char self[4096];
    // readlink adds no terminating zero, so a byte is kept free for the one written below.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return std::string();
    self[n] = 0;
    std::string tool(self);
    tool = tool.substr(0, tool.rfind('/')) + "/swf_play";
    if (access(tool.c_str(), X_OK) != 0)
        return std::string();
    // Must outlive the child process, which reads the movie from this directory.
    testsupport::TempDir dir;
    const std::string path = dir.write("movie.swf", movie);
    FILE* pipe = popen(("'" + tool + "' '" + path + "' " + std::to_string(frames)).c_str(), "r");
    if (!pipe)
        return std::string();
    std::string out;
    char buffer[4096];
    std::size_t got;
    // Reads to the end of the output before pclose waits for the tool, so that a long output
    // cannot block it on a full pipe.
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, got);
    // A failing tool fails the calling test from here, even if what it printed was right.
    EXPECT_EQ(0, WEXITSTATUS(pclose(pipe)));
    return out;
}

TEST_F(Loading, TheMoviePlayerToolPrintsTracesAndSnapshots)
{
    const std::string out = playWithTool(nestedMovie(), 2);
    if (out.empty())
        GTEST_SKIP() << "swf_play is not built beside the tests";
    // The first snapshot is the movie as loaded. "t:hello" comes before "after frame 1" because
    // the script runs in that advance, and the inner clip reaches its frame 2 with the second.
    EXPECT_EQ("loaded: 1 frames at 24 fps\n"
              "0 #-1 '' [1 0 0 1 0 0] frame 1/1 playing\n"
              "  1 #2 'inner' [1 0 0 1 1000 2000] frame 1/2 playing\n"
              "    1 #1 'sq' [1 0 0 1 100 0]\n"
              "t:hello\n"
              "after frame 1\n"
              "0 #-1 '' [1 0 0 1 0 0] frame 1/1 playing\n"
              "  1 #2 'inner' [1 0 0 1 1000 2000] frame 1/2 playing\n"
              "    1 #1 'sq' [1 0 0 1 100 0]\n"
              "after frame 2\n"
              "0 #-1 '' [1 0 0 1 0 0] frame 1/1 playing\n"
              "  1 #2 'inner' [1 0 0 1 1000 2000] frame 2/2 playing\n"
              "    1 #1 'sq' [1 0 0 1 300 0]\n",
              out);
}

TEST_F(Loading, TheMoviePlayerToolRunsScriptsThatDriveClipsAndPrintsFscommands)
{
    // inner.gotoAndStop(2); fscommand("quit", "1")
    testsupport::ActionAssembler code;
    // CallMethod takes the method name, the object, the argument count and then the arguments, so
    // they are pushed in reverse: 2, the count 1, the clip, the name. GetVariable turns "inner"
    // into the clip before the name goes on top.
    code.push({2, 1, "inner"}).op(testsupport::act::GetVariable).push({"gotoAndStop"});
    code.op(testsupport::act::CallMethod).op(testsupport::act::Pop);
    code.getUrl("FSCommand:quit", "1").end();
    TimelineBuilder t;
    t.square(1, 200);
    t.sprite(2, {Frame().place(1, 1, "sq", 100, 0), Frame().move(1, 300, 0)});
    const std::string out =
        playWithTool(t.movie({Frame().place(1, 2, "inner", 1000, 2000).action(code.bytes())}), 1);
    if (out.empty())
        GTEST_SKIP() << "swf_play is not built beside the tests";
    // The frame script runs with the first frame played.
    EXPECT_EQ("loaded: 1 frames at 24 fps\n"
              "0 #-1 '' [1 0 0 1 0 0] frame 1/1 playing\n"
              "  1 #2 'inner' [1 0 0 1 1000 2000] frame 1/2 playing\n"
              "    1 #1 'sq' [1 0 0 1 100 0]\n"
              "fscommand: quit 1\n"
              "after frame 1\n"
              "0 #-1 '' [1 0 0 1 0 0] frame 1/1 playing\n"
              "  1 #2 'inner' [1 0 0 1 1000 2000] frame 2/2 stopped\n"
              "    1 #1 'sq' [1 0 0 1 300 0]\n",
              out);
}

} // namespace
