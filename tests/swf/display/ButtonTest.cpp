// SWF buttons: DefineButton, DefineButton2 and DefineButtonSound read into
// definitions; instances showing their state's records, the mouse state
// machine with its actions and sounds, key actions through the root's key
// listeners, hit tests through the hit-test records, bounds, and records
// that would nest a button inside itself.
#include "MovieTestFixture.h"

#include "as/action_buffer.h"
#include "display/button_character_def.h"
#include "display/button_character_instance.h"
#include "movie/sound.h"
#include "movie/sound_sample.h"
#include "support/RecordingSoundHandler.h"

#include <algorithm>
#include <cfloat>

namespace
{

using displaytest::traceCode;
using swf::button_character_definition;
using swf::button_character_instance;
using swf::event_id;
using testsupport::SwfWriter;
using testsupport::TimelineBuilder;
typedef TimelineBuilder::Frame Frame;

// Flag bits 0x01, 0x02, 0x04 and 0x08 put the record in the up, over, down and hit-test states, so
// 0x0F means all four. x and y are twips.
SwfWriter::ButtonRecord buttonRecord(std::uint8_t flags, std::uint16_t id, std::int32_t x = 0, std::int32_t y = 0)
{
    SwfWriter::ButtonRecord r;
    r.flags = flags;
    r.characterId = id;
    r.matrix = SwfWriter::Matrix::translation(x, y);
    return r;
}

// The action traces its text, so a test sees which actions ran, and in what order, from
// takeTraces. conditions is a bit mask for mouse events (0x0004 press, 0x0008 release) or a key
// code shifted left by 9.
SwfWriter::ButtonAction buttonAction(std::uint16_t conditions, const std::string& text)
{
    SwfWriter::ButtonAction a;
    a.conditions = conditions;
    a.actions = traceCode(text);
    return a;
}

class Buttons : public displaytest::MovieTest
{
protected:
    // The sound handler is global while a test's handler lives on its stack. Clearing it here also
    // covers a test that an ASSERT ended early, and comes before the base class takes the movie
    // down.
    void TearDown() override
    {
        swf::set_sound_handler(nullptr);
        displaytest::MovieTest::TearDown();
    }

    // A movie of a 400-twip square (1) and the button records, the button
    // (id 2) placed at depth 1 as "b".
    void loadButton(const std::vector<std::uint8_t>& buttonRecords, const std::vector<std::uint8_t>& more = {})
    {
        // The square is written first because the records name it as character 1; `more` goes in
        // as raw tags after the button. The frame places id 2, so buttonRecords has to define that
        // id.
        TimelineBuilder t;
        t.square(1, 400).raw(buttonRecords).raw(more);
        load(t.movie({Frame().place(1, 2, "b")}));
    }
    void loadButton2(const SwfWriter::Button2& b) { loadButton(SwfWriter().defineButton2(b).bytes()); }

    // Looked up again on each call, so it follows a newly loaded movie. A child that is no button
    // gives null, which tests catch with ASSERT_NE before using it.
    button_character_instance* button(const char* name = "b")
    {
        return dynamic_cast<button_character_instance*>(child(name));
    }
    button_character_definition* definition(const char* name = "b")
    {
        button_character_instance* b = button(name);
        return b ? static_cast<button_character_definition*>(b->get_character_def()) : nullptr;
    }
};

// DefineButton stores no conditions, so its single action has to be given the release bit, 8, by
// the reader. The action exists even when the tag holds no action bytes.
TEST_F(Buttons, DefineButtonHasOneActionThatRunsOnRelease)
{
    for (bool empty : {false, true})
    {
        const std::vector<std::uint8_t> actions = empty ? std::vector<std::uint8_t>() : traceCode("released");
        loadButton(SwfWriter().defineButton(2, {buttonRecord(0x0F, 1)}, actions).bytes());
        button_character_definition* def = definition();
        ASSERT_NE(nullptr, def);
        ASSERT_EQ(1, def->m_actions.size());
        EXPECT_EQ(8, def->m_actions[0].m_conditions);
        ASSERT_EQ(1, def->m_actions[0].m_buffers.size());
        if (empty)
        {
            // Just the end action.
            EXPECT_EQ(1, def->m_actions[0].m_buffers[0]->get_length());
            // The empty action has nothing to trace, so only the second round goes on to fire
            // events.
            continue;
        }
        ASSERT_EQ(1, def->m_records.size());
        EXPECT_FALSE(def->m_track_as_menu);
        // Drops whatever loading traced, so the final comparison sees only the events below.
        takeTraces();
        // Walks the event codes by their numeric order from PRESS to KEY_PRESS. Only RELEASE may
        // answer true, and the one trace afterwards shows that no other event ran the action.
        for (int code = event_id::PRESS; code <= event_id::KEY_PRESS; ++code)
        {
            EXPECT_EQ(code == event_id::RELEASE, button()->on_event(event_id(static_cast<event_id::id_code>(code))))
                << code;
        }
        EXPECT_EQ(std::vector<std::string>{"released"}, takeTraces());
    }
}

TEST_F(Buttons, DefineButton2ActionLists)
{
    // Each case gives the written action list and how many actions must be read from it.
    struct Case
    {
        const char* what;
        std::int32_t offset; // -1: the true one
        std::vector<SwfWriter::ButtonAction> actions;
        int expected;
    };
    SwfWriter::ButtonAction first = buttonAction(0x0004, "a");
    // A size of 0 marks the last record, so the action for 0x0008 written after this one is not
    // read: two are written, one is expected.
    first.size = 0;
    const std::vector<Case> cases = {
        {"offset 0", 0, {buttonAction(0x0004, "a"), buttonAction(0x0008, "b")}, 0},
        {"first size 0", -1, {first, buttonAction(0x0008, "b")}, 1},
        {"three chained", -1, {buttonAction(1, "a"), buttonAction(2, "b"), buttonAction(4, "c")}, 3},
    };
    for (const Case& c : cases)
    {
        SwfWriter::Button2 b;
        b.id = 2;
        b.records = {buttonRecord(0x01, 1)};
        b.actions = c.actions;
        b.actionOffset = c.offset;
        loadButton2(b);
        button_character_definition* def = definition();
        ASSERT_NE(nullptr, def) << c.what;
        ASSERT_EQ(c.expected, def->m_actions.size()) << c.what;
        for (int i = 0; i < c.expected; ++i)
        {
            // The actions must also keep the order of the tag, so conditions are compared index by
            // index.
            EXPECT_EQ(c.actions[static_cast<std::size_t>(i)].conditions, def->m_actions[i].m_conditions) << c.what;
        }
    }
}

// Sizes that point back at the record being read (1 and 2) would read it
// for ever; the list ends there.
TEST_F(Buttons, ActionSizesPointingBackEndTheList)
{
    for (std::int32_t size : {1, 2})
    {
        SwfWriter::Button2 b;
        b.id = 2;
        b.records = {buttonRecord(0x01, 1)};
        SwfWriter::ButtonAction a = buttonAction(0x0008, "a");
        // The size is the step from this record's start to the next one. The size and the
        // conditions take two bytes each, so a step of 1 or 2 would land inside this same record.
        a.size = size;
        b.actions = {a, buttonAction(0x0004, "b")};
        loadButton2(b);
        ASSERT_NE(nullptr, definition());
        // The record with the bad size is itself kept; what is lost is the second action, which
        // can no longer be found.
        EXPECT_EQ(1, definition()->m_actions.size());
        EXPECT_EQ(1, countLog("button action record of size"));
        // Emptied so that the next size is again expected to log exactly one message.
        displaytest::displayLog().clear();
    }
}

// An action offset past the record, and sounds for an id that is no
// button: nothing is read from outside the record, nothing is changed.
TEST_F(Buttons, RecordsPointingElsewhere)
{
    SwfWriter::Button2 b;
    b.id = 2;
    b.records = {buttonRecord(0x01, 1)};
    b.actions = {buttonAction(0x0008, "a")};
    // The tag is far shorter than 4000 bytes, so the offset leads past its end and no action is
    // read.
    b.actionOffset = 4000;
    SwfWriter w;
    // Id 1 is the square. The tag must neither fail on it nor hand its sounds to button 2.
    w.defineButton2(b).defineButtonSound(1, {{{0, {}}, {0, {}}, {0, {}}, {0, {}}}});
    loadButton(w.bytes());
    ASSERT_NE(nullptr, definition());
    EXPECT_EQ(0, definition()->m_actions.size());
    EXPECT_EQ(nullptr, definition()->m_sounds);
    // Records come before the actions in the tag, so a bad action offset does not cost them.
    EXPECT_EQ(1, definition()->m_records.size());
}

TEST_F(Buttons, RecordFields)
{
    SwfWriter::Button2 b;
    b.id = 2;
    // A flags byte of 2, its lowest bit clear, still sets m_track_as_menu; the hand-written tag
    // further down has 0 there and leaves it false.
    b.flags = 2;
    SwfWriter::ButtonRecord filtered = buttonRecord(0x08, 1, 100, 200);
    // One blur filter: kind 1, blur x and y 16.16, passes byte.
    filtered.filterList = std::vector<std::uint8_t>{1, 1, 0, 0, 4, 0, 0, 0, 2, 0, 0x08};
    filtered.blendMode = 3;
    filtered.cxform.hasMult = true;
    // Colour multipliers are 8.8 fixed point: 128 / 256 gives the 0.5 checked below.
    filtered.cxform.mult[0] = 128;
    filtered.depth = 7;
    b.records = {filtered, buttonRecord(0xC0, 1)};
    loadButton2(b);
    button_character_definition* def = definition();
    ASSERT_NE(nullptr, def);
    EXPECT_TRUE(def->m_track_as_menu);
    ASSERT_EQ(2, def->m_records.size());
    const swf::button_record& r = def->m_records[0];
    // buttonRecord was given 0x08 only; the filter and blend marks come from setting filterList
    // and blendMode.
    EXPECT_TRUE(r.m_hit_test && r.m_has_filters && r.m_has_blend_mode);
    EXPECT_FALSE(r.m_up || r.m_over || r.m_down);
    EXPECT_EQ(1, r.m_filters.m_filters.size());
    EXPECT_EQ(3, r.m_blend_mode);
    EXPECT_EQ(7, r.m_depth);
    // The translation stays in twips, unscaled.
    EXPECT_FLOAT_EQ(100.0f, r.m_matrix.m_[0][2]);
    EXPECT_FLOAT_EQ(0.5f, r.m_cxform.m_[0][0]);
    // Bits 6 and 7 alone: a record never shown and never hit.
    const swf::button_record& odd = def->m_records[1];
    EXPECT_FALSE(odd.m_up || odd.m_over || odd.m_down || odd.m_hit_test || odd.m_has_filters || odd.m_has_blend_mode);

    // A flags byte of 0 ends the list though records follow.
    SwfWriter body;
    // Written by hand in DefineButton2's layout: id 2, tracking flags 0, action offset 0, then the
    // record flags byte of 0. The up record for character 1 behind it is well formed, so only that
    // 0 can be the reason it is not read.
    body.u16(2).u8(0).u16(0).u8(0).u8(0x01).u16(1).u16(1).matrix(SwfWriter::Matrix()).u8(0);
    SwfWriter w;
    w.record(34, body.bytes());
    loadButton(w.bytes());
    ASSERT_NE(nullptr, definition());
    EXPECT_EQ(0, definition()->m_records.size());
    EXPECT_FALSE(definition()->m_track_as_menu);
}

TEST_F(Buttons, SoundsAreReadAndReplaced)
{
    testsupport::RecordingSoundHandler sounds;
    // Installed before the movie loads: the handler id kept in the sample is compared with this
    // handler's recorded calls below.
    swf::set_sound_handler(&sounds);
    // DefineSound 5: one 8-bit sample.
    SwfWriter defineSound;
    defineSound.u16(5).u8(0x02).u32(1).u8(0x80);
    SwfWriter::SoundInfo loops;
    loops.loops = 3;
    SwfWriter::SoundInfo stop;
    stop.stop = true;
    // One envelope point: position 0, then the levels of the two channels. The second, 2000, is
    // read back as m_level1.
    stop.envelope = {{{0, 1000, 2000}}};
    SwfWriter w;
    w.record(14, defineSound.bytes()).defineButton(2, {buttonRecord(0x0F, 1)}, traceCode("r"));
    // The four entries belong, in order, to roll out, roll over, press and release. Id 9 names no
    // sound of the movie, yet its info has to be read in full, or the entry after it would start
    // at the wrong byte.
    w.defineButtonSound(2, {{{5, loops}, {0, {}}, {9, stop}, {5, SwfWriter::SoundInfo()}}});
    loadButton(w.bytes());
    button_character_definition* def = definition();
    ASSERT_NE(nullptr, def);
    ASSERT_NE(nullptr, def->m_sounds);
    EXPECT_EQ(5, def->m_sounds[0].m_sound_id);
    EXPECT_NE(nullptr, def->m_sounds[0].m_sample);
    EXPECT_EQ(3, def->m_sounds[0].m_info.m_loop_count);
    // An id of 0 read nothing more: the next entry's id came at once.
    EXPECT_EQ(0, def->m_sounds[1].m_sound_id);
    EXPECT_EQ(9, def->m_sounds[2].m_sound_id);
    EXPECT_EQ(nullptr, def->m_sounds[2].m_sample);
    EXPECT_TRUE(def->m_sounds[2].m_info.m_stop_playback);
    ASSERT_EQ(1, def->m_sounds[2].m_info.m_envelopes.size());
    EXPECT_EQ(2000, def->m_sounds[2].m_info.m_envelopes[0].m_level1);
    EXPECT_EQ(5, def->m_sounds[3].m_sound_id);

    // Roll over plays sound 1's entry (none), press entry 2 (no sample),
    // release entry 3, roll out entry 0 with its loops.
    sounds.calls.clear();
    for (event_id::id_code code : {event_id::ROLL_OVER, event_id::PRESS, event_id::RELEASE, event_id::ROLL_OUT})
    {
        // Roll over and press add no call, so the two plays expected below are release with 0
        // loops and then roll out with 3.
        button()->on_event(event_id(code));
    }
    // Entries 0 and 3 both name sound 5, so one handle serves for both expected calls.
    const int handle = def->m_sounds[0].m_sample->m_sound_handler_id;
    EXPECT_EQ((std::vector<std::string>{"play " + std::to_string(handle) + " 0",
                                        "play " + std::to_string(handle) + " 3"}),
              sounds.calls);

    // A second DefineButtonSound replaces the whole block: entry 0 now stops.
    SwfWriter again;
    // This is a new movie, so the sound and the button have to be defined again before the sound
    // tags can refer to them.
    again.record(14, defineSound.bytes()).defineButton(2, {buttonRecord(0x0F, 1)}, traceCode("r"));
    SwfWriter::SoundInfo stopOnly;
    stopOnly.stop = true;
    again.defineButtonSound(2, {{{5, SwfWriter::SoundInfo()}, {0, {}}, {0, {}}, {0, {}}}});
    again.defineButtonSound(2, {{{5, stopOnly}, {0, {}}, {0, {}}, {0, {}}}});
    loadButton(again.bytes());
    sounds.calls.clear();
    button()->on_event(event_id(event_id::ROLL_OUT));
    const int second = definition()->m_sounds[0].m_sample->m_sound_handler_id;
    // Had the first block survived, its entry 0 would have started the sound instead of stopping
    // it.
    EXPECT_EQ(std::vector<std::string>{"stop " + std::to_string(second)}, sounds.calls);

    // Without a handler the button behaves as one without sounds.
    swf::set_sound_handler(nullptr);
    takeTraces();
    EXPECT_TRUE(button()->on_event(event_id(event_id::RELEASE)));
    EXPECT_EQ(std::vector<std::string>{"r"}, takeTraces());
}

// The state value is 0 for up, 1 for down and 2 for over. Each action traces the name of its own
// bit, so a trace shows exactly which condition an event was matched to.
TEST_F(Buttons, StatesAndActionsPerEvent)
{
    SwfWriter::Button2 b;
    b.id = 2;
    b.records = {buttonRecord(0x0F, 1)};
    const char* names[9] = {"rollOver", "rollOut", "press", "release", "dragOut", "dragOver", "releaseOutside",
                            "idleToDown", "downToIdle"};
    // Bit 2 gives 0x0004, the press condition, and bit 3 gives 0x0008, release. Bits 7 and 8 get
    // actions too, but no step below may run them.
    for (int bit = 0; bit < 9; ++bit)
        b.actions.push_back(buttonAction(static_cast<std::uint16_t>(1 << bit), names[bit]));
    // A second action of the press bit runs after the first.
    b.actions.push_back(buttonAction(0x0004, "press2"));
    loadButton2(b);
    ASSERT_NE(nullptr, button());
    EXPECT_EQ(0, button()->get_mouse_state_value());
    struct Step
    {
        event_id::id_code code;
        int state;
        std::vector<std::string> traces;
    };
    // The steps run on one button, each starting in the state the last one left. The event alone
    // decides the new state: PRESS goes from up straight to down, and DRAG_OUT ends in over, not
    // up.
    const std::vector<Step> steps = {
        {event_id::PRESS, 1, {"press", "press2"}},
        {event_id::RELEASE, 2, {"release"}},
        {event_id::RELEASE_OUTSIDE, 0, {"releaseOutside"}},
        {event_id::ROLL_OVER, 2, {"rollOver"}},
        {event_id::ROLL_OUT, 0, {"rollOut"}},
        {event_id::DRAG_OVER, 1, {"dragOver"}},
        {event_id::DRAG_OUT, 2, {"dragOut"}},
    };
    takeTraces();
    for (const Step& s : steps)
    {
        EXPECT_TRUE(button()->on_event(event_id(s.code))) << int(s.code);
        EXPECT_EQ(s.state, button()->get_mouse_state_value()) << int(s.code);
        // takeTraces also empties the list, so each step is compared with its own traces only.
        EXPECT_EQ(s.traces, takeTraces()) << int(s.code);
    }
    // Codes outside the mouse events change nothing.
    for (event_id::id_code code : {event_id::INVALID, event_id::LOAD, event_id::SETFOCUS})
    {
        EXPECT_FALSE(button()->on_event(event_id(code)));
    }
    // Still 2, as DRAG_OUT left it.
    EXPECT_EQ(2, button()->get_mouse_state_value());
    EXPECT_TRUE(takeTraces().empty());
    // Press then release: 0x4 then 0x8, ending over.
    button()->on_event(event_id(event_id::PRESS));
    button()->on_event(event_id(event_id::RELEASE));
    EXPECT_EQ((std::vector<std::string>{"press", "press2", "release"}), takeTraces());
    EXPECT_EQ(2, button()->get_mouse_state_value());
}

// A key action keeps its code above the nine mouse bits: 13 << 9 is 0x1A00 and 65 << 9 is 0x8200,
// both within the 16-bit conditions.
TEST_F(Buttons, KeyActionsThroughTheRootListeners)
{
    SwfWriter::Button2 b;
    b.id = 2;
    b.records = {buttonRecord(0x01, 1)};
    b.actions = {buttonAction(13 << 9, "enter"), buttonAction(65 << 9, "A"), buttonAction(7 << 9, "seven"),
                 buttonAction(0x0008, "release")};
    loadButton2(b);
    ASSERT_NE(nullptr, button());
    EXPECT_TRUE(button()->has_keypress_event());
    takeTraces();
    for (int code : {13, 65, 7, 37})
    {
        // Sent to the root rather than to the button, so this also proves that the button is
        // registered as a key listener. Code 7 has an action and still runs nothing; 37 has none.
        m_root->notify_key_event(m_player.get_ptr(), code, true);
    }
    EXPECT_EQ((std::vector<std::string>{"enter", "A"}), takeTraces());
    // Key actions leave the mouse state alone.
    EXPECT_EQ(0, button()->get_mouse_state_value());
    // A key event with arguments is not the one a button expects.
    swf::array<swf::as_value> args;
    event_id withArgs(event_id::KEY_PRESS, &args);
    // Key 13 ran "enter" above, so the arguments are the only reason for the refusal.
    withArgs.m_key_code = 13;
    EXPECT_FALSE(button()->on_event(withArgs));
}

TEST_F(Buttons, HitsThroughHitTestRecordsOnly)
{
    SwfWriter::Button2 b;
    b.id = 2;
    // Over-state art at the origin; the hit area 1000 twips to the right.
    b.records = {buttonRecord(0x02, 1), buttonRecord(0x08, 1, 1000, 0)};
    loadButton2(b);
    button_character_instance* btn = button();
    ASSERT_NE(nullptr, btn);
    // The placement is replaced by a plain shift of 500 twips down, which makes the points easy to
    // follow. (200,700) becomes (200,200) in the button, on the over art but off the hit area.
    // (1200,700) becomes (1200,200), and with the hit record's shift of 1000 it is (200,200) in
    // the square.
    btn->m_matrix = swf::matrix();
    btn->m_matrix.m_[1][2] = 500;
    EXPECT_EQ(nullptr, btn->get_topmost_mouse_entity(200, 700));
    EXPECT_EQ(btn, btn->get_topmost_mouse_entity(1200, 700));
    btn->on_event(event_id(event_id::ROLL_OVER));
    // The over art is now on show at this point and still must not count as a hit.
    EXPECT_EQ(nullptr, btn->get_topmost_mouse_entity(200, 700));
    // An invisible button takes no mouse hits, even inside its hit area.
    btn->set_visible(false);
    EXPECT_EQ(nullptr, btn->get_topmost_mouse_entity(1200, 700));
}

TEST_F(Buttons, StateRecordsDrawAndBound)
{
    SwfWriter::Button2 b;
    b.id = 2;
    b.records = {buttonRecord(0x02, 1, 100, 0), buttonRecord(0x08, 1)};
    loadButton2(b);
    button_character_instance* btn = button();
    ASSERT_NE(nullptr, btn);
    // Filled with values so that the test can tell a rectangle that was written from one left
    // alone.
    swf::rect bound(1, 2, 3, 4);
    btn->get_bound(&bound);
    // The up state shows no record, so the result is the empty, inverted rectangle, with its
    // minimum above its maximum. Callers must be ready for that.
    EXPECT_GT(bound.x_min, bound.x_max);
    EXPECT_FLOAT_EQ(FLT_MAX, bound.x_min);
    m_renderer.calls.clear();
    btn->display();
    const std::vector<std::string> upOps = m_renderer.ops();
    // The hit-test record has art of its own, but it is never drawn.
    EXPECT_EQ(0, std::count(upOps.begin(), upOps.end(), "draw_mesh_strip"));

    btn->on_event(event_id(event_id::ROLL_OVER));
    btn->m_matrix.m_[0][2] = 20;
    btn->get_bound(&bound);
    // The record's shift of 100 and the button's 20 add up to 120, and the 400-twip square ends at
    // 520. The hit-test record would have pulled the minimum down to 20, so it is not counted.
    EXPECT_FLOAT_EQ(120.0f, bound.x_min);
    EXPECT_FLOAT_EQ(520.0f, bound.x_max);
    m_renderer.calls.clear();
    btn->display();
    const std::vector<std::string> ops = m_renderer.ops();
    EXPECT_GT(std::count(ops.begin(), ops.end(), "draw_mesh_strip"), 0);

    // A definition without records leaves the rectangle alone.
    swf::smart_ptr<button_character_definition> empty = new button_character_definition(m_player.get_ptr());
    swf::smart_ptr<swf::character> none = empty->create_character_instance(clip(), 9);
    swf::rect untouched(1, 2, 3, 4);
    // Unlike a button whose records are merely hidden, this one does not even write the inverted
    // rectangle.
    none->get_bound(&untouched);
    EXPECT_FLOAT_EQ(1.0f, untouched.x_min);
    EXPECT_FLOAT_EQ(2.0f, untouched.x_max);
}

TEST_F(Buttons, HiddenRecordsAreKeptButNotAdvanced)
{
    // Record sprite 3 plays two frames, shown only while down.
    TimelineBuilder t;
    t.square(1, 400).sprite(3, {Frame().action(traceCode("f1")), Frame().action(traceCode("f2"))});
    SwfWriter::Button2 b;
    b.id = 2;
    b.records = {buttonRecord(0x04, 3), buttonRecord(0x01, 1)};
    t.raw(SwfWriter().defineButton2(b).bytes());
    load(t.movie({Frame().place(1, 2, "b")}));
    button_character_instance* btn = button();
    ASSERT_NE(nullptr, btn);
    // The instance is there although the button is up and the record belongs to the down state:
    // instances are made for the records of all states, not when a state is entered.
    swf::character* sprite = btn->get_record_instances()[0].get_ptr();
    ASSERT_NE(nullptr, sprite);
    EXPECT_EQ(btn, sprite->get_parent());
    // The record's instance carries the button's id, 2, not the 3 of the sprite it shows.
    EXPECT_EQ(2, sprite->get_id());
    takeTraces();
    advance(3);
    // Three advances of the movie have not moved the hidden clip.
    EXPECT_EQ(0, sprite->get_current_frame());
    btn->on_event(event_id(event_id::PRESS));
    // Its first advance loads it, the second moves it on.
    advance(2);
    EXPECT_EQ(1, sprite->get_current_frame());
}

TEST_F(Buttons, InstancesShareResolvedRecords)
{
    TimelineBuilder t;
    SwfWriter::Button2 b;
    b.id = 2;
    // Character 77 is not defined by the movie.
    b.records = {buttonRecord(0x01, 1), buttonRecord(0x01, 77)};
    t.square(1, 400).raw(SwfWriter().defineButton2(b).bytes());
    load(t.movie({Frame().place(1, 2, "b").place(2, 2, "c")}));
    ASSERT_TRUE(button("b") && button("c"));
    button_character_definition* def = definition("b");
    EXPECT_EQ(def, definition("c"));
    ASSERT_NE(nullptr, def->m_records[0].m_character_def);
    // Both placements use one definition and one resolved character, but each builds its own
    // instance, so a clip in one button can run without moving the other's.
    EXPECT_EQ(def->m_records[0].m_character_def, button("c")->get_record_instances()[0]->get_character_def());
    EXPECT_NE(button("b")->get_record_instances()[0], button("c")->get_record_instances()[0]);
    // An id the movie does not define: no instance, skipped by everything.
    EXPECT_EQ(nullptr, def->m_records[1].m_character_def);
    EXPECT_FALSE(button("c")->get_record_instances()[1]);
    // Nothing is compared here: advancing and drawing just have to get past the record that has no
    // instance.
    advance(2);
    button("c")->display();
}

// A record showing the button itself, or a clip that holds the button,
// would build instances inside instances without end: it gets none.
TEST_F(Buttons, RecordsThatWouldNestTheButtonGetNoInstance)
{
    SwfWriter::Button2 self;
    self.id = 2;
    self.records = {buttonRecord(0x01, 2), buttonRecord(0x01, 1)};
    loadButton2(self);
    ASSERT_NE(nullptr, button());
    // Only the record that names the button is dropped. The square in the same list keeps its
    // instance, and the refusal is logged once.
    EXPECT_FALSE(button()->get_record_instances()[0]);
    EXPECT_TRUE(button()->get_record_instances()[1]);
    EXPECT_EQ(1, countLog("which holds the button"));

    // Sprite 3 places button 4, whose record shows sprite 3.
    TimelineBuilder t;
    SwfWriter::Button2 b;
    b.id = 4;
    b.records = {buttonRecord(0x01, 3)};
    t.square(1, 400).raw(SwfWriter().defineButton2(b).bytes()).sprite(3, {Frame().place(1, 4, "inner")});
    load(t.movie({Frame().place(1, 4, "b")}));
    // Gives the clip inside the record time to place its own button, "inner".
    advance(2);
    button_character_instance* outer = button();
    ASSERT_NE(nullptr, outer);
    // The chain is allowed one level: the placed button gets its clip, and the clip gets its
    // button. It is stopped at that inner button, whose record would show clip 3 again inside clip
    // 3.
    swf::sprite_instance* s = dynamic_cast<swf::sprite_instance*>(outer->get_record_instances()[0].get_ptr());
    ASSERT_NE(nullptr, s);
    button_character_instance* inner =
        dynamic_cast<button_character_instance*>(s->get_display_list().get_character_by_name("inner"));
    ASSERT_NE(nullptr, inner);
    EXPECT_FALSE(inner->get_record_instances()[0]);
}

} // namespace

namespace
{

TEST_F(Buttons, ARingThroughARecordsInstanceIsFreedWithThePlayer)
{
    // The record's clip keeps an array holding its parent, the button:
    //     x = [_parent];
    // a ring through the button's records, which live in no display list.
    testsupport::ActionAssembler a;
    // GetVariable turns "_parent" into the button, and InitArray takes the count 1 and that value
    // to make the array. "x" was pushed first, so it is still below as the name SetVariable needs.
    a.push({"x", "_parent"}).op(testsupport::act::GetVariable).push({1}).op(testsupport::act::InitArray);
    a.op(testsupport::act::SetVariable);
    TimelineBuilder t;
    t.square(1, 400).sprite(3, {Frame().action(a.bytes())});
    SwfWriter::Button2 b;
    b.id = 2;
    b.records = {buttonRecord(0x01, 3)};
    t.raw(SwfWriter().defineButton2(b).bytes());
    load(t.movie({Frame().place(1, 2, "b")}));
    // The clip's frame action has to run before x exists.
    advance(2);
    ASSERT_NE(nullptr, button());
    ASSERT_EQ(1, button()->get_record_instances().size());
    // A plain pointer that keeps nothing alive; it must not be used once the player is gone.
    swf::character* record = button()->get_record_instances()[0].get_ptr();
    ASSERT_NE(nullptr, record);
    swf::as_value x;
    record->get_member("x", &x);
    ASSERT_NE(nullptr, x.to_object());
    swf::as_value first;
    x.to_object()->get_member("0", &first);
    // Proves the ring is closed (button, record, clip, array, button), without which the final
    // checks would prove little.
    EXPECT_EQ(button(), first.to_object());

    // Weak pointers see the objects without holding them, so they turn null when the objects are
    // freed.
    swf::weak_ptr<swf::character> button_watch = button();
    swf::weak_ptr<swf::as_object> array_watch = x.to_object();
    // x and first hold strong references to the array and the button, and would keep the ring
    // alive past the player.
    x.set_undefined();
    first.set_undefined();
    m_root = nullptr;
    m_player = nullptr;
    // Reference counts alone never free a ring, so these checks need the player to break it as it
    // goes.
    EXPECT_EQ(nullptr, button_watch.get_ptr());
    EXPECT_EQ(nullptr, array_watch.get_ptr());
}

} // namespace
