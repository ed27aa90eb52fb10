// Movie-clip operations and members: attaching exports, duplicating,
// empty clips, text fields, the canvas, replacing, removal by name, frames
// by text; the clip members, handler watch, enumeration, variables by path,
// display callbacks, dump; picking, bounds and hit tests.
#include "MovieTestFixture.h"

#include "as/as_environment.h"
#include "display/canvas.h"
#include "movie/movie_def_impl.h"
#include "text/edit_text.h"

#include <gtest/gtest.h>

namespace
{

using displaytest::MovieTest;
using swf::as_value;
using testsupport::SwfWriter;
using testsupport::TimelineBuilder;
using Frame = testsupport::TimelineBuilder::Frame;

// ExportAssets: (id, name) pairs.
std::vector<std::uint8_t> exportRecord(const std::vector<std::pair<std::uint16_t, std::string>>& names)
{
    SwfWriter body;
    body.u16(static_cast<std::uint16_t>(names.size()));
    for (const auto& n : names)
        body.u16(n.first).stringz(n.second);
    // 56 is the record code of ExportAssets in the SWF format. The body starts with the number of
    // names, which tells the reader where the list ends.
    return SwfWriter().record(56, body.bytes()).bytes();
}

// A PlaceObject2 of id at depth, named, scaled (16.16) and translated.
std::vector<std::uint8_t> placeScaled(std::uint16_t depth, std::uint16_t id, const std::string& name, double sx,
                                      double sy, std::int32_t x = 0, std::int32_t y = 0)
{
    SwfWriter::Placement p;
    p.depth = depth;
    p.characterId = id;
    if (!name.empty())
        p.name = name;
    SwfWriter::Matrix m = SwfWriter::Matrix::translation(x, y);
    m.hasScale = true;
    // Scales are 16.16 fixed point: 5 becomes 327680 and 0.5 becomes 32768. The cast drops what is
    // finer than 1/65536, and scales of 32768 or more do not fit the 32 bits.
    m.scaleX = static_cast<std::int32_t>(sx * 65536);
    m.scaleY = static_cast<std::int32_t>(sy * 65536);
    p.matrix = m;
    return SwfWriter().placeObject(p).bytes();
}

class ClipOperations : public MovieTest
{
protected:
    // Square 1 (200 twips), sprite 2 of three frames placing it (frame 3
    // labelled "intro"), exported as "clipA" and the square as "shapeA";
    // the root places sprite 2 as "a" at depth 1, (100, 50).
    void loadBasic()
    {
        TimelineBuilder t;
        t.square(1, 200).sprite(2, {Frame().place(1, 1, "sq"), Frame(), Frame().label("intro")});
        t.raw(exportRecord({{2, "clipA"}, {1, "shapeA"}}));
        load(t.movie({Frame().place(1, 2, "a", 100, 50)}));
    }

    // The cast checks nothing, so this is valid only while the child named a is a clip; once the
    // square has replaced it, the test goes through child instead.
    swf::sprite_instance* a() { return static_cast<swf::sprite_instance*>(child("a")); }
};

TEST_F(ClipOperations, AttachingAnExportTakesTheAttachersPlacement)
{
    loadBasic();
    swf::sprite_instance* root = clip();
    // A moved and half transparent root gives the comparisons of matrix and colour transform below
    // their worth: with defaults on both sides they would also hold for a clip that took over
    // nothing.
    root->m_matrix.concatenate_translation(40, 60);
    root->m_cxform.m_[3][0] = 0.5f;
    // Export names are matched in any case. The new clip goes into the attacher's own display
    // list, under the given name and depth, and carries the id -1.
    swf::sprite_instance* attached = root->attach_movie("CLIPA", "att", 10);
    ASSERT_NE(nullptr, attached);
    EXPECT_EQ(attached, child("att"));
    EXPECT_EQ(10, attached->get_depth());
    EXPECT_EQ(-1, attached->get_id());
    EXPECT_EQ(root->m_matrix, attached->m_matrix);
    EXPECT_EQ(root->m_cxform, attached->m_cxform);
    EXPECT_TRUE(attached->get_on_load_called()) << "advanced once at once";
    // Nested clips find exports through the nearest whole movie.
    EXPECT_EQ(root->find_exported_resource("clipA"), a()->find_exported_resource("clipA"));
    swf::sprite_instance* inner = a()->attach_movie("clipA", "inner", 3);
    ASSERT_NE(nullptr, inner);
    EXPECT_EQ(inner, a()->get_display_list().get_character_by_name("inner"));
    // Being exported is not enough: the square is known as shapeA but is no clip, so it gets the
    // same null answer as a name that was not exported.
    EXPECT_EQ(nullptr, root->attach_movie("shapeA", "s", 11));
    EXPECT_EQ(nullptr, root->attach_movie("nothing", "n", 12));

    // Its copy plays the same definition.
    swf::character* copy = attached->clone_display_object("attCopy", 13);
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(attached->get_character_def(), copy->get_character_def());
    EXPECT_EQ(3, copy->get_frame_count());
}

// A duplicate takes over the matrix, the script members and the drawing, but not the play state:
// it plays from frame 0 although its source was stopped.
TEST_F(ClipOperations, DuplicatingCopiesMembersAndCanvas)
{
    loadBasic();
    advance(2);
    swf::sprite_instance* original = a();
    original->set_member("score", as_value(7));
    swf::canvas* drawing = original->get_canvas();
    ASSERT_NE(nullptr, drawing);
    drawing->begin_fill(swf::rgba(1, 2, 3, 255));
    drawing->line_to(100, 0);
    original->set_play_state(swf::character::STOP);

    swf::character* copy = original->clone_display_object("b", 5);
    ASSERT_NE(nullptr, copy);
    ASSERT_TRUE(copy->is(2));
    swf::sprite_instance* b = static_cast<swf::sprite_instance*>(copy);
    EXPECT_EQ(b, child("b"));
    EXPECT_EQ(0, b->get_id());
    EXPECT_EQ(original->m_matrix, b->m_matrix);
    EXPECT_EQ(7.0, member(b, "score").to_number());
    EXPECT_EQ(0, b->get_current_frame());
    EXPECT_EQ(swf::character::PLAY, b->get_play_state());
    swf::canvas* copied = b->get_canvas();
    ASSERT_NE(nullptr, copied);
    // The copy has a canvas object of its own, with the same number of paths, the fill style and
    // the pen: line_to(100, 0) left the pen at x = 100, so drawing can go on from there.
    ASSERT_NE(drawing, copied);
    EXPECT_EQ(drawing->get_paths().size(), copied->get_paths().size());
    EXPECT_EQ(1, copied->get_fill_styles().size());
    EXPECT_EQ(drawing->m_current_path, copied->m_current_path);
    EXPECT_EQ(100.0f, copied->m_pen_x);

    EXPECT_EQ(nullptr, clip()->clone_display_object("rootCopy", 9));
    EXPECT_EQ(1, countLog("can't clone _root"));
}

TEST_F(ClipOperations, EmptyClipsTextFieldsAndTheCanvas)
{
    loadBasic();
    swf::sprite_instance* root = clip();
    swf::sprite_instance* empty = root->add_empty_movieclip("e", 5);
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(empty, child("e"));
    EXPECT_FALSE(empty->get_on_load_called()) << "not advanced at once";
    EXPECT_EQ(swf::matrix(), empty->m_matrix);

    swf::edit_text_character* field = root->create_text_field("t", 6, 10, 20, 100, 30);
    ASSERT_NE(nullptr, field);
    EXPECT_EQ(field, child("t"));
    // Arguments are in pixels, stored values in twips: 10 and 20 become the offsets 200 and 400.
    // The size 100 x 30 goes not into a scale but into the rectangle of the field's definition, as
    // 2000 x 600.
    EXPECT_FLOAT_EQ(200.0f, field->m_matrix.m_[0][2]);
    EXPECT_FLOAT_EQ(400.0f, field->m_matrix.m_[1][2]);
    EXPECT_FLOAT_EQ(2000.0f, field->get_def()->m_rect.x_max);
    EXPECT_FLOAT_EQ(600.0f, field->get_def()->m_rect.y_max);
    EXPECT_EQ(0, field->get_id());

    // The depth has to be read before the first get_canvas, because that call puts the canvas at
    // exactly this depth.
    const int highest = root->get_highest_depth();
    swf::canvas* c = root->get_canvas();
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(c, root->get_canvas());
    swf::character* shown = root->get_display_list().get_character_at_depth(highest);
    ASSERT_NE(nullptr, shown);
    EXPECT_EQ(c, shown->get_character_def());
    EXPECT_EQ(-1, shown->get_id());
    EXPECT_EQ(2, root->get_id_at_depth(1));
    // An empty depth answers -1, the same as the id of the canvas's character, so -1 alone does
    // not prove that a depth is free.
    EXPECT_EQ(-1, root->get_id_at_depth(4));
    root->clear_canvas();
    EXPECT_EQ(nullptr, root->get_display_list().get_character_at_depth(highest));
    EXPECT_NE(c, root->get_canvas()) << "a fresh canvas";
}

TEST_F(ClipOperations, ReplacingRemovingAndFramesByText)
{
    loadBasic();
    swf::sprite_instance* original = a();
    swf::character_def* square = clip()->get_movie_definition() ? static_cast<swf::movie_def_impl*>(
                                                                      clip()->get_movie_definition())
                                                                      ->get_character_def(1)
                                                                : nullptr;
    ASSERT_NE(nullptr, square);
    // Copied before the replacement, since the new character has to take over the old one's matrix
    // along with its name and depth.
    const swf::matrix placed = original->m_matrix;
    swf::character* replaced = original->replace_me(square);
    ASSERT_NE(nullptr, replaced);
    EXPECT_EQ(replaced, child("a"));
    EXPECT_EQ(1, replaced->get_depth());
    EXPECT_EQ(placed, replaced->m_matrix);
    EXPECT_EQ(nullptr, clip()->replace_me(square));
    EXPECT_EQ(1, countLog("character can't replace _root"));

    // A sprite definition is no whole movie: refused.
    TimelineBuilder t;
    t.square(1, 200).sprite(2, {Frame().place(1, 1)});
    load(t.movie({Frame().place(1, 2, "a"), Frame(), Frame().label("intro")}));
    swf::movie_def_impl* whole = m_root->get_movie_def();
    swf::movie_definition* sprite = static_cast<swf::movie_definition*>(whole->get_character_def(2));
    EXPECT_EQ(nullptr, a()->replace_me(sprite));
    swf::character* movieClip = a()->replace_me(static_cast<swf::movie_definition*>(whole));
    ASSERT_NE(nullptr, movieClip);
    EXPECT_EQ(movieClip, child("a"));
    EXPECT_EQ(-1, movieClip->get_id());

    // Removal by exact name.
    clip()->remove_display_object(swf::ev_string("A"));
    // Removal compares the name exactly, although attach_movie finds exports in any case, so A
    // must leave a in place.
    EXPECT_NE(nullptr, child("a"));
    clip()->remove_display_object(swf::ev_string("a"));
    EXPECT_EQ(nullptr, child("a"));

    clip()->goto_frame(swf::ev_string("3"));
    // Text that is a number counts frames from 1, get_current_frame from 0, so 3 leads to 2.
    EXPECT_EQ(2, clip()->get_current_frame());
    // Going back to the first frame matters: the label intro stands on the same third frame, and
    // without this step the last check would pass even if the label were ignored.
    clip()->goto_frame(swf::ev_string("1"));
    clip()->goto_frame(swf::ev_string("intro"));
    EXPECT_EQ(2, clip()->get_current_frame());

    // The root movie clip replaced by a whole movie: a new root.
    swf::root* before = m_player->get_root();
    swf::character* newMovie = clip()->replace_me(static_cast<swf::movie_definition*>(whole));
    ASSERT_NE(nullptr, newMovie);
    // Replacing the root clip gives the player a new root rather than a new child in a list, so a
    // pointer to the old root no longer names the one being played.
    EXPECT_NE(before, m_player->get_root());
    EXPECT_EQ(newMovie, m_player->get_root()->get_root_movie());
}

TEST_F(ClipOperations, MembersOfClips)
{
    TimelineBuilder t;
    t.square(1, 200).sprite(2, {Frame().place(1, 1, "_x"), Frame(), Frame()});
    load(t.movie({Frame().place(1, 2, "Kid", 100, 0)}));
    swf::sprite_instance* root = clip();
    EXPECT_EQ(1.0, member(root, "_currentframe").to_number());
    swf::sprite_instance* kid = static_cast<swf::sprite_instance*>(child("Kid"));
    EXPECT_EQ(3.0, member(kid, "_totalframes").to_number());
    EXPECT_EQ(3.0, member(kid, "_framesloaded").to_number());
    EXPECT_TRUE(member(kid, "enabled").to_bool());
    // Children by name in any case.
    EXPECT_EQ(kid, member(root, "kID").to_object());
    // A child named "_x" hides the member for reads; writes still move.
    EXPECT_TRUE(member(kid, "_x").is_object());
    kid->set_member("_x", as_value(20));
    // 20 pixels are 400 twips. The write replaces the 100 twips of the placement and passes by the
    // child named _x, which only reads see.
    EXPECT_FLOAT_EQ(400.0f, kid->m_matrix.m_[0][2]);

    // enabled through ancestors.
    root->set_member("ENABLED", as_value(false));
    EXPECT_TRUE(member(kid, "enabled").to_bool());
    EXPECT_FALSE(kid->is_enabled());
    root->set_member("enabled", as_value(true));
    EXPECT_TRUE(kid->is_enabled());

    // The handler watch: mouse handlers in any case, onEnterFrame exactly.
    EXPECT_FALSE(kid->can_handle_mouse_event());
    kid->set_member("onenterframe", as_value(1));
    EXPECT_FALSE(kid->get_has_on_enter_frame());
    // The "on" itself is compared exactly.
    kid->set_member("ONROLLOVER", as_value(1));
    EXPECT_FALSE(kid->can_handle_mouse_event());
    // Only the part after "on" may differ in case. The value 1 shows that the watch goes by the
    // name and does not ask for a function.
    kid->set_member("onROLLover", as_value(1));
    EXPECT_TRUE(kid->can_handle_mouse_event());
    root->set_member("enabled", as_value(false));
    EXPECT_FALSE(kid->can_handle_mouse_event());
    root->set_member("enabled", as_value(true));
    kid->set_member("onROLLover", as_value());
    EXPECT_TRUE(kid->can_handle_mouse_event()) << "the flag stays";
    kid->set_member("onEnterFrame", as_value(1));
    EXPECT_TRUE(kid->get_has_on_enter_frame());
    EXPECT_FALSE(kid->has_keypress_event());
    kid->set_member("onKeyPress", as_value(1));
    EXPECT_TRUE(kid->has_keypress_event());

    // Enumeration: the members, then the named children.
    swf::sprite_instance* fresh = root->add_empty_movieclip("fresh", 30);
    fresh->set_member("m", as_value(1));
    fresh->add_empty_movieclip("", 1);
    fresh->add_empty_movieclip("named", 2);
    swf::as_environment env(m_player.get_ptr());
    fresh->enumerate(&env);
    ASSERT_EQ(2, env.get_stack_size());
    EXPECT_STREQ("m", env.bottom(0).to_string());
    EXPECT_STREQ("named", env.bottom(1).to_string());
}

// The count lives outside the test because the callback is a plain function. Its address also
// serves as the data passed along, which countCallback compares to see that it arrives unchanged.
int s_callbackCalls = 0;

void countCallback(swf::render_state& state, void* data)
{
    if (state.m_character && data == &s_callbackCalls)
        ++s_callbackCalls;
}

TEST_F(ClipOperations, VariablesCallbacksAndDump)
{
    loadBasic();
    swf::sprite_instance* root = clip();
    root->set_variable("first", "one");
    root->set_variable("second", L"two");
    // get_variable hands out a pointer to text that the next call overwrites, even a call on
    // another clip: this pointer reads "one" at first and "two" after the second call. A caller
    // that needs the text longer must copy it.
    const char* one = root->get_variable("first");
    EXPECT_STREQ("one", one);
    const char* two = a()->get_variable("/:second");
    EXPECT_STREQ("two", two);
    EXPECT_STREQ("two", one) << "one shared value";
    root->set_variable(nullptr, "x");
    // The cast picks the narrow overload; a bare nullptr would fit the wide one equally well and
    // not compile.
    root->set_variable("x", static_cast<const char*>(nullptr));
    EXPECT_EQ(1, countLog("error: NULL path_to_var passed to set_variable()"));
    EXPECT_EQ(1, countLog("error: NULL passed to set_variable('x', NULL)"));

    s_callbackCalls = 0;
    root->attach_display_callback("a", countCallback, &s_callbackCalls);
    root->attach_display_callback("nothing", countCallback, &s_callbackCalls);
    m_root->display();
    EXPECT_EQ(1, s_callbackCalls);

    testing::internal::CaptureStdout();
    swf::ev_string indent;
    root->dump(indent);
    const std::string out = testing::internal::GetCapturedStdout();
    // The clip's line is printed with two leading spaces, yet the caller's indent is empty
    // afterwards, so one dump can follow another without drifting to the right.
    EXPECT_EQ(0, indent.length());
    EXPECT_NE(std::string::npos, out.find("  *** movieclip 0x"));
    EXPECT_NE(std::string::npos, out.find("displaylist"));
}

TEST_F(ClipOperations, PickingWalksChildrenFromTheTop)
{
    // Sprite 3: two overlapping squares; sprite 4: a square under a
    // "hitzone" square and another on top.
    TimelineBuilder t;
    t.square(1, 200).square(5, 1000);
    // low covers 0 to 200 and high 100 to 300 on both axes: 150 lies in both, 50 only in low, 250
    // only in high.
    t.sprite(3, {Frame().place(1, 1, "low").place(2, 1, "high", 100, 100)});
    t.sprite(4, {Frame().place(1, 5, "under").place(2, 1, "hitzone").place(3, 1, "top", 5000, 5000)});
    load(t.movie({Frame().place(1, 3, "pair").place(2, 4, "zoned", 0, 4000)}));
    swf::sprite_instance* pair = static_cast<swf::sprite_instance*>(child("pair"));
    swf::character* low = pair->get_display_list().get_character_by_name("low");
    swf::character* high = pair->get_display_list().get_character_by_name("high");

    // Without handlers no shape takes the mouse: the answer is the highest
    // child hit, and a lower one that misses, asked after it, loses nothing.
    EXPECT_EQ(high, pair->get_topmost_mouse_entity(150, 150));
    EXPECT_EQ(low, pair->get_topmost_mouse_entity(50, 50));
    EXPECT_EQ(high, pair->get_topmost_mouse_entity(250, 250));
    EXPECT_EQ(nullptr, pair->get_topmost_mouse_entity(1000, 1000));
    // With a handler the clip takes everything inside it.
    pair->set_member("onPress", as_value(1));
    // The children still decide whether the point is inside, but the clip with the handler is the
    // answer instead of the child that was hit.
    EXPECT_EQ(pair, pair->get_topmost_mouse_entity(150, 150));
    EXPECT_EQ(nullptr, pair->get_topmost_mouse_entity(1000, 1000)) << "a clip has no area of its own";
    pair->set_visible(false);
    EXPECT_EQ(nullptr, pair->get_topmost_mouse_entity(150, 150));

    // Below "hitzone" nothing is asked: the large square under it is missed.
    swf::sprite_instance* zoned = static_cast<swf::sprite_instance*>(child("zoned"));
    // The clip stands at y 4000, so (500, 4500) is (500, 500) inside it: within the 1000 square
    // but outside the 200 of hitzone, where the walk from the top ends. (100, 4100) falls in
    // hitzone itself.
    EXPECT_EQ(nullptr, zoned->get_topmost_mouse_entity(500, 4500));
    EXPECT_NE(nullptr, zoned->get_topmost_mouse_entity(100, 4100));
}

TEST_F(ClipOperations, BoundsAndHitTests)
{
    // Sprite 2: the square scaled 5 wide (1000 x 200); sprite 3: 5 high.
    TimelineBuilder t;
    t.square(1, 200);
    t.sprite(2, {Frame().raw(placeScaled(1, 1, "", 5, 1))});
    t.sprite(3, {Frame().raw(placeScaled(1, 1, "", 1, 5))});
    t.sprite(4, {Frame().raw(placeScaled(1, 2, "inner", 2, 2, 100, 0))});
    t.sprite(6, {Frame()});
    TimelineBuilder::Frame top;
    top.raw(placeScaled(1, 2, "wide", 1, 1, 0, 400));
    top.raw(placeScaled(2, 3, "tall", 1, 1, 400, 0));
    top.raw(placeScaled(3, 3, "far", 1, 1, 5000, 5000));
    top.raw(placeScaled(4, 4, "nested", 0.5, 0.5));
    top.raw(placeScaled(5, 6, "empty", 1, 1));
    load(t.movie({top}));

    auto clipNamed = [this](const char* name) { return static_cast<swf::sprite_instance*>(child(name)); };
    // Crossing like a plus sign: no corner inside the other box, yet a hit.
    EXPECT_TRUE(clipNamed("wide")->hit_test(clipNamed("tall")));
    // wide spans 0 to 1000 by 400 to 600, tall 400 to 600 by 0 to 1000, so they share the square
    // in the middle. The answer must not depend on which of the two is asked.
    EXPECT_TRUE(clipNamed("tall")->hit_test(clipNamed("wide")));
    EXPECT_FALSE(clipNamed("wide")->hit_test(clipNamed("far")));
    EXPECT_FALSE(clipNamed("wide")->hit_test(nullptr));

    // Nested and scaled: inner is 2000 x 400 from (100, 0); the nested clip
    // halves it into its parent's space.
    swf::rect b;
    clipNamed("nested")->get_bound(&b);
    // inner reaches from 100 to 2100 in x and to 400 in y; the factor 0.5 makes that 50 to 1050
    // and 200. The offset is scaled along with the size.
    EXPECT_FLOAT_EQ(50.0f, b.x_min);
    EXPECT_FLOAT_EQ(1050.0f, b.x_max);
    EXPECT_FLOAT_EQ(200.0f, b.y_max);
    EXPECT_EQ(50.0, member(clipNamed("nested"), "_width").to_number());
    // Without children (or with empty ones): the empty rectangle, width 0.
    clipNamed("empty")->add_empty_movieclip("nothing", 1);
    clipNamed("empty")->get_bound(&b);
    // An empty rectangle has its minimum above its maximum, so a plain subtraction would give a
    // negative width; the member reads 0 instead.
    EXPECT_GT(b.x_min, b.x_max);
    EXPECT_EQ(0.0, member(clipNamed("empty"), "_width").to_number());
}

} // namespace
