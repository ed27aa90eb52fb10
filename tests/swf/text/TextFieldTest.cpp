// Text fields: the definition read from DefineEditText, the tag text's
// reduction, set_text and max length, the members (answered live), each
// field's own flags, the bound variable, focus and keys over UTF-8 text,
// the border, filter passes, the hit test, the script constructor and the
// root's buffered texts.
#include "TextFieldSupport.h"

#include "as/as_environment.h"
#include "as/as_function.h"
#include "as/event_id.h"
#include "display/display_list.h"

#include <cstring>

namespace
{

using swf::as_value;
using swf::edit_text_character;
using swf::event_id;
using testsupport::RenderCall;
using testsupport::SwfWriter;
using texttest::FieldTest;
using texttest::PlacedField;
using texttest::fieldMovie;
using texttest::fixedField;

// Collects the recorded calls whose op matches, in the order they were made. The entries are
// copies of the same name, so the result's size or emptiness is what tells a caller something;
// coordinates and colours have to be read from r.calls directly.
std::vector<std::string> ops(const testsupport::RecordingRenderHandler& r, const std::string& op)
{
    std::vector<std::string> out;
    for (const RenderCall& c : r.calls)
        if (c.op == op)
            out.push_back(c.op);
    return out;
}

// Builds a tag with a different value in nearly each slot, so that two members read in the wrong
// order, or from the wrong offset, show up as a mismatch rather than as an accidental match.
TEST_F(FieldTest, DefinitionReadsEveryFlagAndField)
{
    SwfWriter::EditText e;
    e.id = 2;
    // The four bounds run x min, x max, y min, y max: index 0 comes back as m_rect.x_min and index
    // 3 as m_rect.y_max.
    e.bounds[0] = -40;
    e.bounds[1] = 3000;
    e.bounds[2] = 20;
    e.bounds[3] = 600;
    // multiline and readOnly are deliberately missing from the flags set here. The check for false
    // further down would catch a reader that took a neighbouring bit for one of them.
    e.wordWrap = e.password = e.autoSize = e.noSelect = e.border = e.html = e.useOutlines = true;
    e.fontClass = e.wasStatic = true;
    // The height is in twips and reaches m_text_height unscaled, as 360.
    e.font = std::make_pair(texttest::kFixedFontId, static_cast<std::uint16_t>(360));
    e.color = std::array<std::uint8_t, 4>{1, 2, 3, 4};
    e.maxLength = 9;
    // Alignment, left margin, right margin, indent, leading. The last two are negative because
    // they must be read as signed 16-bit numbers; read as unsigned, -13 would come back as 65523.
    e.layout = SwfWriter::EditText::Layout{2, 11, 12, -13, -14};
    e.variable = "_root.v";
    // With the html flag set the definition keeps the reduced text, so these tags must be gone
    // from m_default_text and just "Hello" left.
    e.text = "<p><font face='x'>Hello</font></p>";
    SwfWriter w;
    // The settings record names its field by id, here the first 2, so it has to follow the
    // DefineEditText it changes. The next values are the ones read back below as flashtype on,
    // grid fit 1 and thickness 5.
    w.defineFont2(texttest::fixedFont()).defineEditText(e).csmTextSettings(2, 2, 1, 5, 6);
    swf::movie_def_impl* m = loadFontMovie(w.bytes(), m_player.get_ptr());
    swf::character_def* base = m->get_character_def(2);
    ASSERT_NE(nullptr, base);
    // The cast is unchecked. It holds because id 2 was given to the edit text above and the font
    // has another id.
    const swf::edit_text_character_def* d = static_cast<swf::edit_text_character_def*>(base);
    EXPECT_FLOAT_EQ(-40.0f, d->m_rect.x_min);
    EXPECT_FLOAT_EQ(600.0f, d->m_rect.y_max);
    EXPECT_TRUE(d->m_word_wrap && d->m_password && d->m_auto_size && d->m_no_select && d->m_border && d->m_html &&
                d->m_use_outlines);
    EXPECT_FALSE(d->m_multiline || d->m_readonly);
    EXPECT_EQ(1, d->m_font_id);
    EXPECT_FLOAT_EQ(360.0f, d->m_text_height);
    EXPECT_EQ(swf::rgba(1, 2, 3, 4), d->m_color);
    EXPECT_EQ(9, d->m_max_length);
    EXPECT_EQ(2, d->m_alignment);
    EXPECT_FLOAT_EQ(11.0f, d->m_left_margin);
    EXPECT_FLOAT_EQ(12.0f, d->m_right_margin);
    EXPECT_FLOAT_EQ(-13.0f, d->m_indent);
    EXPECT_FLOAT_EQ(-14.0f, d->m_leading);
    EXPECT_STREQ("_root.v", d->m_default_name.c_str());
    EXPECT_STREQ("Hello", d->m_default_text.c_str());
    EXPECT_TRUE(d->m_use_flashtype);
    EXPECT_EQ(1, d->m_grid_fit);
    EXPECT_EQ(5u, d->m_thickness);
    // No field made yet: the font waits for the first instance.
    EXPECT_EQ(nullptr, d->m_font);
    // The movie definition is held by a raw pointer, so its reference is given up by hand, and not
    // before the last read through d, which belongs to it.
    m->drop_ref();
}

// The rows pin down a narrow reduction: the text kept is what stands between the first closing tag
// and the tag in front of it. In the first row that is "Hi", and " there" is lost. With no closing
// tag, or none opened before it, the string comes back unchanged.
TEST_F(FieldTest, RemoveHtmlKeepsTheTextOfTheFirstClosingTag)
{
    // Far longer than the other inputs, so that a reduction working through a short fixed buffer
    // would cut it and fail the last row.
    const std::string longWord(2000, 'w');
    const struct
    {
        std::string in;
        std::string out;
    } rows[] = {
        {"<p><b>Hi</b> there</p>", "Hi"},
        {"no tags at all", "no tags at all"},
        {"<p></p>", ""},
        {"a</b> closing without an opening", "a</b> closing without an opening"},
        {"<br>line", "<br>line"},
        {"<p>" + longWord + "</p>", longWord},
    };
    for (const auto& row : rows)
    {
        swf::ev_string s(row.in.c_str());
        // The string is rewritten in place, which is why each row works on its own copy.
        swf::removeHTML(s);
        EXPECT_EQ(row.out, s.c_str()) << row.in;
    }
}

// The layout count serves as the probe here: a call that changes neither the text nor the HTML
// flag must leave it alone, and a change of either one adds exactly one.
TEST_F(FieldTest, SetTextLaysOutOnlyChangesAndKeepsWholeCharacters)
{
    PlacedField limited;
    limited.field = fixedField(2, 4000);
    // The limit is measured in bytes of UTF-8, not in characters, as the last cases below show.
    limited.field.maxLength = 4;
    load(fieldMovie({{fixedField(3, 4000, "start")}, limited}));
    edit_text_character* f = field("f1");
    const int layouts = f->get_layout_count();
    f->set_text("start", false);
    EXPECT_EQ(layouts, f->get_layout_count());
    // The same text as HTML is another layout (and back again).
    f->set_text("start", true);
    EXPECT_EQ(layouts + 1, f->get_layout_count());
    f->set_text("start", false);
    EXPECT_EQ(layouts + 2, f->get_layout_count());
    // Three layouts have run by now, yet there is one record: a new layout replaces the earlier
    // records instead of adding to them.
    EXPECT_EQ(1, f->get_records().size());

    edit_text_character* g = field("f2");
    g->set_text("abcdef", false);
    EXPECT_STREQ("abcd", g->get_text().c_str());
    // "abcé" is five bytes: the é is left out whole.
    g->set_text("abc\xc3\xa9", false);
    EXPECT_STREQ("abc", g->get_text().c_str());
    // Three characters but four bytes (1 + 2 + 1), which just fits the limit of 4. The literal is
    // split because a hex escape takes in as many hex digits as follow, and 'b' is one of them.
    g->set_text("a\xc3\xa9" "b", false);
    EXPECT_STREQ("a\xc3\xa9" "b", g->get_text().c_str());
}

// Checks that the built-in names are computed from the field's state at each read. A stored copy
// would go stale as soon as the game changed the text behind the script's back.
TEST_F(FieldTest, MembersAnswerLiveAndAreNeverStored)
{
    PlacedField readOnly;
    readOnly.field = fixedField(3, 4000, "fixed");
    readOnly.field.readOnly = true;
    load(fieldMovie({{fixedField(2, 4000, "hello")}, readOnly}));
    edit_text_character* f = field("f1");

    // A number is turned into its string on the way in, and htmlText reads the same text back.
    f->set_member("text", as_value(5));
    EXPECT_STREQ("5", member(f, "text").to_string());
    EXPECT_STREQ("5", member(f, "htmlText").to_string());
    // The menu layer's SetText after a script's write: scripts read it.
    f->set_text_value("from the game", false);
    // Asked for in capitals on purpose: the member name is matched without regard to case.
    EXPECT_STREQ("from the game", member(f, "TEXT").to_string());
    as_value stored;
    // The field must not have kept an ordinary member of this name, although a script has just
    // written one.
    EXPECT_FALSE(f->get_own_member("text", &stored));

    // 16711680 is 0xFF0000. A script's colour has no alpha, so the field fills in 255, and reading
    // the member back gives the bare 24-bit number again.
    f->set_member("textColor", as_value(16711680));
    EXPECT_EQ(swf::rgba(255, 0, 0, 255), f->m_color);
    EXPECT_EQ(16711680.0, member(f, "textColor").to_number());
    // The records laid out earlier carry their own colour, so the change has to reach them too or
    // the old colour would still be drawn.
    EXPECT_EQ(swf::rgba(255, 0, 0, 255), f->get_records()[0].m_color);
    f->set_member("backgroundColor", as_value(0x123456));
    EXPECT_EQ(swf::rgba(0x12, 0x34, 0x56, 255), f->m_background_color);
    EXPECT_EQ(static_cast<double>(0x123456), member(f, "backgroundColor").to_number());
    EXPECT_FALSE(f->get_own_member("textColor", &stored));

    // The write is ignored, since the width comes from the layout: 11 * 120 + 2 * 60 = 1440 twips,
    // and at 20 twips a pixel that is 72.
    f->set_member("textWidth", as_value(1));
    EXPECT_EQ(72.0, member(f, "textWidth").to_number()) << "11 letters of 120 twips, 2 spaces of 60";

    edit_text_character* r = field("f2");
    EXPECT_STREQ("dynamic", member(r, "type").to_string());
    EXPECT_STREQ("input", member(f, "type").to_string());
    const int layouts = r->get_layout_count();
    // The type is the read-only flag under another name. "INPUT" is accepted in capitals, an
    // unknown word such as "editable" leaves the flag as it was, and none of these writes costs a
    // layout.
    r->set_member("type", as_value("INPUT"));
    EXPECT_STREQ("input", member(r, "type").to_string());
    r->set_member("type", as_value("editable"));
    EXPECT_STREQ("input", member(r, "type").to_string());
    r->set_member("type", as_value("dynamic"));
    EXPECT_STREQ("dynamic", member(r, "type").to_string());
    EXPECT_EQ(layouts, r->get_layout_count());

    // Other names are ordinary members.
    f->set_member("mine", as_value(3));
    EXPECT_EQ(3.0, member(f, "mine").to_number());
}

TEST_F(FieldTest, EachFieldKeepsItsOwnFlags)
{
    // Places character 2 a second time, at depth 2 under the name f2, so that two instances share
    // one definition.
    load(fieldMovie({{fixedField(2, 4000, "x")}}, {}, {},
                    [] {
                        SwfWriter::Placement p;
                        p.depth = 2;
                        p.characterId = 2;
                        p.name = "f2";
                        return SwfWriter().placeObject(p).bytes();
                    }()));
    edit_text_character* a = field("f1");
    edit_text_character* b = field("f2");
    ASSERT_TRUE(a && b);
    // Without a shared definition the rest of the test would prove nothing, so this is asserted
    // first.
    ASSERT_EQ(a->get_def(), b->get_def());
    for (const char* flag : {"border", "multiline", "wordWrap"})
    {
        SCOPED_TRACE(flag);
        // Starts from whatever b has and gives a the opposite, so the check does not depend on a
        // flag's default.
        const bool before = member(b, flag).to_bool();
        a->set_member(flag, as_value(!before));
        EXPECT_EQ(!before, member(a, flag).to_bool());
        EXPECT_EQ(before, member(b, flag).to_bool());
    }
    a->set_member("type", as_value("dynamic"));
    EXPECT_STREQ("input", member(b, "type").to_string());
    // A script's write must stay in the instance. Written through to the definition, it would
    // change b as well as any field placed later.
    EXPECT_FALSE(a->get_def()->m_border);
    EXPECT_FALSE(a->get_def()->m_readonly);
}

// Four ways to name a variable: a plain name looked up in the field's clip, a dotted path, a slash
// path with a colon, and a path that leads nowhere.
TEST_F(FieldTest, BoundVariablesReachTheFieldEachFrame)
{
    PlacedField plain;
    plain.field = fixedField(2, 4000, "initial");
    plain.field.variable = "score";
    PlacedField pathed;
    pathed.field = fixedField(3, 4000, "other");
    pathed.field.variable = "_root.lives";
    PlacedField slashed;
    slashed.field = fixedField(4, 4000);
    slashed.field.variable = "/:coins";
    PlacedField lost;
    lost.field = fixedField(5, 4000, "mine");
    lost.field.variable = "nowhere.x";
    load(fieldMovie({plain, pathed, slashed, lost}));
    swf::sprite_instance* c = clip();

    // The variable is made with the initial text.
    EXPECT_STREQ("initial", member(c, "score").to_string());
    EXPECT_STREQ("other", member(c, "lives").to_string());

    c->set_member("score", as_value(5));
    c->set_member("lives", as_value(5));
    c->set_member("coins", as_value(5));
    // The game sets another text; the next frame brings the variable back.
    field("f1")->set_text("from the game", false);
    field("f3")->set_text("from the game", false);
    advance();
    EXPECT_STREQ("5", field("f1")->get_text().c_str());
    EXPECT_STREQ("5", field("f2")->get_text().c_str());
    EXPECT_STREQ("5", field("f3")->get_text().c_str());

    // set_text_value writes the text itself, a string.
    field("f1")->set_text_value("<b>7</b>", false);
    // The tags are stored as they are, and the value is a string even where the text looks like a
    // number.
    EXPECT_STREQ("<b>7</b>", member(c, "score").to_string());
    EXPECT_TRUE(member(c, "score").is_string());

    // A path to nothing: the text stays the field's own.
    EXPECT_GE(texttest::countTextLog("nowhere"), 1);
    field("f4")->set_text_value("still mine", false);
    advance();
    EXPECT_STREQ("still mine", field("f4")->get_text().c_str());
}

std::vector<std::string>& handlerCalls()
{
    // The handlers are plain functions and cannot capture a test's locals, so they share this
    // list. It outlives a single test, which is why a user has to clear it first.
    static std::vector<std::string> calls;
    return calls;
}

void onSetFocus(const swf::fn_call& fn)
{
    // Notes the argument count and whether "this" is a text field (type 30), so a correct call
    // reads "set 1 field".
    handlerCalls().push_back(std::string("set ") + std::to_string(fn.nargs) +
                             (fn.this_ptr && fn.this_ptr->is(30) ? " field" : " other"));
}

void onKillFocus(const swf::fn_call& fn)
{
    handlerCalls().push_back(std::string("kill ") + std::to_string(fn.nargs));
}

TEST_F(FieldTest, FocusShowsTheCursorAndListensToKeys)
{
    PlacedField readOnly;
    readOnly.field = fixedField(3, 4000, "ro");
    readOnly.field.readOnly = true;
    load(fieldMovie({{fixedField(2, 4000, "abc")}, readOnly}));
    edit_text_character* f = field("f1");
    handlerCalls().clear();
    f->set_member("onSetFocus", as_value(onSetFocus));
    f->set_member("onKillFocus", as_value(onKillFocus));

    // Taking focus makes the field the root's active entity, shows the cursor at the end of the
    // text and registers the field for keys. For "abc" that is index 3 and x = 3 * 120 = 360
    // twips.
    EXPECT_TRUE(f->on_event(event_id(event_id::SETFOCUS)));
    EXPECT_EQ(f, m_root->get_active_entity());
    EXPECT_TRUE(f->is_cursor_shown());
    EXPECT_EQ(3, f->get_cursor_index());
    EXPECT_FLOAT_EQ(360.0f, f->get_cursor_x());
    EXPECT_EQ(1, m_root->get_key_listeners().size());
    // A second SETFOCUS is still answered with true but must not run the script's handler again,
    // so the list keeps a single entry.
    EXPECT_TRUE(f->on_event(event_id(event_id::SETFOCUS)));
    EXPECT_EQ((std::vector<std::string>{"set 1 field"}), handlerCalls());

    // Drawn with the cursor: a red line of the text height, 2 pixels wide.
    m_renderer.calls.clear();
    m_root->display();
    // Keeps the last line strip of the frame, which relies on the cursor being drawn after the
    // text. The pointer goes into the recorder's list and is good until that list changes.
    const RenderCall* cursor = nullptr;
    for (const RenderCall& c : m_renderer.calls)
        if (c.op == "draw_line_strip")
            cursor = &c;
    ASSERT_NE(nullptr, cursor);
    // Two points, (360, 0) and (360, 240): a vertical line at the cursor's x, as tall as the
    // text's 240 twips.
    EXPECT_EQ((std::vector<std::int16_t>{360, 0, 360, 240}), cursor->coords);
    bool red = false;
    for (const RenderCall& c : m_renderer.calls)
        red = red || (c.op == "line_style_color" && c.color == swf::rgba(255, 0, 0, 255));
    EXPECT_TRUE(red);

    // Losing focus undoes each part: the cursor is hidden and the key listener removed. The
    // repeated event is again answered with true and calls no handler.
    EXPECT_TRUE(f->on_event(event_id(event_id::KILLFOCUS)));
    EXPECT_FALSE(f->is_cursor_shown());
    EXPECT_EQ(0, m_root->get_key_listeners().size());
    EXPECT_TRUE(f->on_event(event_id(event_id::KILLFOCUS)));
    EXPECT_EQ((std::vector<std::string>{"set 1 field", "kill 1"}), handlerCalls());

    // A read-only field takes no focus and no keys.
    edit_text_character* r = field("f2");
    EXPECT_FALSE(r->on_event(event_id(event_id::SETFOCUS)));
    EXPECT_FALSE(r->is_cursor_shown());
    EXPECT_FALSE(r->can_handle_mouse_event());
    EXPECT_TRUE(f->can_handle_mouse_event());

    // The root's mouse button events give the focus to the field pressed.
    m_root->set_active_entity(nullptr);
    swf::mouse_button_state ms;
    ms.m_topmost_entity = f;
    ms.m_mouse_button_state_current = true;
    m_root->generate_mouse_button_events(&ms);
    EXPECT_TRUE(f->is_cursor_shown());
    EXPECT_EQ(f, m_root->get_active_entity());
}

// Each row sets the text and cursor afresh, sends one key through the root and compares both
// results. The rule behind the table is that no key may leave half of a two-byte character in the
// text or stop the cursor inside one.
TEST_F(FieldTest, KeysEditUtf8TextByWholeCharacters)
{
    load(fieldMovie({{fixedField(2, 4000)}}));
    edit_text_character* f = field();
    // Focus has to come first: it registers the field as a key listener, and the root's key events
    // reach it by that way.
    ASSERT_TRUE(f->on_event(event_id(event_id::SETFOCUS)));
    const std::string text = "a\xc3\xa9" "b"; // a é b: bytes 0, 1-2, 3
    const struct
    {
        const char* name;
        // A byte offset, not a character count. In "aéb" the character boundaries are 0, 1, 3 and
        // 4, so 2 lies inside the é and is moved back to 1 before the key acts; 9 is brought down
        // to 4.
        int cursor;
        int key;
        std::string want;
        // Also in bytes. Backspace at 3 removes bytes 1 and 2 and lands on 1; inserting 0xE9 at 0
        // adds two bytes and lands on 2.
        int wantCursor;
    } rows[] = {
        {"backspace at 0 does nothing", 0, 8, text, 0},
        {"backspace after the é takes it whole", 3, 8, "ab", 1},
        {"delete at the é takes it whole", 1, 46, "ab", 1},
        {"delete at the end does nothing", 4, 46, text, 4},
        {"39 at the end stays there", 4, 39, text, 4},
        {"39 steps over the é", 1, 39, text, 3},
        {"37 steps back over the é", 3, 37, text, 1},
        {"37 at 0 stays", 0, 37, text, 0},
        {"36 goes home", 3, 36, text, 0},
        {"38 goes home", 3, 38, text, 0},
        {"35 goes to the end", 0, 35, text, 4},
        {"40 goes to the end", 1, 40, text, 4},
        {"a character is inserted", 3, 'x', "a\xc3\xa9xb", 4},
        {"a code above 127 is inserted as UTF-8", 0, 0xE9, "\xc3\xa9" + text, 2},
        {"shift types nothing", 1, 16, text, 1},
        {"escape types nothing", 1, 27, text, 1},
        {"a cursor inside a character starts from that character", 2, 39, text, 3},
        {"a cursor past the end is brought back", 9, 8, "a\xc3\xa9", 3},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The text goes in before the cursor, because a cursor position has a meaning just for the
        // text it points into.
        f->set_text_value(text.c_str(), false);
        f->set_cursor_index(row.cursor);
        m_root->notify_key_event(m_player.get_ptr(), row.key, true);
        EXPECT_EQ(row.want, f->get_text().c_str());
        EXPECT_EQ(row.wantCursor, f->get_cursor_index());
    }
    // A key press answers false; a release reaches no field.
    event_id press(event_id::KEY_PRESS);
    // This event goes straight to the field to see its answer, which is false even though the 'q'
    // is inserted.
    press.m_key_code = 'q';
    f->set_text_value(text.c_str(), false);
    f->set_cursor_index(0);
    EXPECT_FALSE(f->on_event(press));
    // The final text holds the 'q' from the press and no 'z', which shows the release typed
    // nothing.
    m_root->notify_key_event(m_player.get_ptr(), 'z', false);
    EXPECT_STREQ(("q" + text).c_str(), f->get_text().c_str());
}

// The field has no text, so what is recorded between the frame's own calls is the border alone and
// its exact order can be compared.
TEST_F(FieldTest, BorderDrawsTheBackgroundAndOutline)
{
    PlacedField bordered;
    bordered.field = fixedField(2, 2000);
    bordered.field.bounds[0] = -20;
    bordered.field.bounds[2] = 40;
    bordered.field.bounds[3] = 400;
    bordered.field.border = true;
    bordered.x = 100;
    bordered.y = 60;
    load(fieldMovie({bordered}));
    field()->set_member("backgroundColor", as_value(0x00FF00));
    m_renderer.calls.clear();
    m_root->display();
    std::vector<std::string> seen;
    for (const RenderCall& c : m_renderer.calls)
    {
        if (c.op == "set_matrix")
        {
            // The placement travels in the matrix, while the coordinates checked below stay in the
            // field's own space. Adding the position to both would move the box twice.
            EXPECT_FLOAT_EQ(100.0f, c.matrix.m_[0][2]);
            EXPECT_FLOAT_EQ(60.0f, c.matrix.m_[1][2]);
        }
        if (c.op == "fill_style_color")
        {
            EXPECT_EQ(0, c.index);
            EXPECT_EQ(swf::rgba(0, 255, 0, 255), c.color);
        }
        if (c.op == "draw_mesh_strip")
        {
            // A strip of two triangles needs its corners in zigzag order: top left, top right,
            // bottom left, bottom right.
            EXPECT_EQ((std::vector<std::int16_t>{-20, 40, 2000, 40, -20, 400, 2000, 400}), c.coords);
        }
        if (c.op == "draw_line_strip")
        {
            // The outline goes round the corners in turn and repeats the first as a fifth point,
            // since a line strip does not close itself.
            EXPECT_EQ((std::vector<std::int16_t>{-20, 40, 2000, 40, 2000, 400, -20, 400, -20, 40}), c.coords);
        }
        if (c.op == "line_style_color")
        {
            EXPECT_EQ(swf::rgba(0, 0, 0, 255), c.color);
        }
        if (c.op == "line_style_width")
        {
            EXPECT_EQ(0.0f, c.width);
        }
        // Leaves out the calls that belong to the frame or the blend state, so that the order
        // compared is that of the border's drawing.
        if (c.op != "set_blend_mode" && c.op != "begin_display" && c.op != "end_display" && c.op != "set_context")
            seen.push_back(c.op);
    }
    EXPECT_EQ((std::vector<std::string>{"set_matrix", "fill_style_color", "draw_mesh_strip", "line_style_color",
                                        "line_style_width", "draw_line_strip"}),
              seen);
    // The script switches it off for this field.
    field()->set_member("border", as_value(false));
    m_renderer.calls.clear();
    m_root->display();
    EXPECT_TRUE(ops(m_renderer, "draw_mesh_strip").empty());
}

// An auto-sized field draws its border round its text, not round its box:
// a centred line's background is centred on the field, holds the line and
// its gutter and margins, and a field with no text draws none.
TEST_F(FieldTest, AnAutoSizedBorderFitsItsCentredText)
{
    PlacedField banner;
    banner.field = fixedField(2, 4000, "ab");
    banner.field.border = true;
    banner.field.autoSize = true;
    banner.field.multiline = false;
    // Alignment 2 centres the line, and the equal margins of 100 keep its middle near the field's.
    banner.field.layout = SwfWriter::EditText::Layout{2, 100, 100, 0, 0};
    load(fieldMovie({banner}));
    edit_text_character* f = field();
    ASSERT_EQ(1, f->get_records().size());
    const swf::text_glyph_record& line = f->get_records()[0];
    // The line's width is the sum of its glyph advances: two letters of 120 make 240 twips, so the
    // box comes to about 240 + 2 * 140 = 520 wide, far less than the field's 4000.
    float advance = 0;
    for (int g = 0; g < line.m_glyphs.size(); ++g)
        advance += line.m_glyphs[g].m_glyph_advance;
    ASSERT_GT(advance, 0);
    m_renderer.calls.clear();
    m_root->display();
    std::vector<std::vector<std::int16_t>> strips;
    for (const RenderCall& c : m_renderer.calls)
        if (c.op == "draw_mesh_strip")
            strips.push_back(c.coords);
    // The background first, then the glyphs.
    ASSERT_GE(strips.size(), 1u);
    // Corners as in the strip above: indices 0 and 2 are the left and right x, 1 the top y and 5
    // the bottom y.
    const std::vector<std::int16_t>& box = strips[0];
    ASSERT_EQ(8u, box.size());
    // The gutter (40) and the margin (100) each side of the line; from the
    // em's top to a quarter em (240 twips) under the baseline.
    EXPECT_NEAR(line.m_x_offset - 140, box[0], 1);
    EXPECT_NEAR(line.m_x_offset + advance + 140, box[2], 1);
    EXPECT_NEAR(line.m_y_offset - 240 - 40, box[1], 1);
    EXPECT_NEAR(line.m_y_offset + 60 + 40, box[5], 1);
    // Centred within the 2-pixel gutter the layout keeps at the right.
    EXPECT_NEAR(2000, (box[0] + box[2]) / 2.0, 40) << "centred on the field";
    EXPECT_LT(box[2] - box[0], 4000);

    // No text: no box.
    f->set_text_value("", false);
    m_renderer.calls.clear();
    m_root->display();
    EXPECT_TRUE(ops(m_renderer, "draw_mesh_strip").empty());
}

// A FILTERLIST of one filter: glow (colour, blur, strength), blur, or drop
// shadow (colour, blur, angle, distance).
std::vector<std::uint8_t> glowFilter(std::array<std::uint8_t, 4> rgba, double blur, double strength)
{
    SwfWriter w;
    // The leading 1 is the number of filters and the 2 selects glow. The blur is written twice,
    // for x and y, and the strength takes 8.8 fixed point where the blurs take 16.16.
    w.u8(1).u8(2).rgba(rgba[0], rgba[1], rgba[2], rgba[3]).fixed16_16(blur).fixed16_16(blur).fixed8_8(strength).u8(0x81);
    return w.bytes();
}

std::vector<std::uint8_t> blurFilter(double x, double y)
{
    SwfWriter w;
    w.u8(1).u8(1).fixed16_16(x).fixed16_16(y).u8(0x08);
    return w.bytes();
}

std::vector<std::uint8_t> shadowFilter(std::array<std::uint8_t, 4> rgba, double blur, double angle, double distance)
{
    SwfWriter w;
    // Filter id 0 is the drop shadow. Its angle and distance follow the two blurs, and the
    // strength is fixed at 1.
    w.u8(1).u8(0).rgba(rgba[0], rgba[1], rgba[2], rgba[3]).fixed16_16(blur).fixed16_16(blur).fixed16_16(angle);
    w.fixed16_16(distance).fixed8_8(1).u8(0x01);
    return w.bytes();
}

// The passes a field's drawing made: each missing glyph's empty box shows
// the pass's colour and offset ("x,y r,g,b,a").
std::vector<std::string> passes(const testsupport::RecordingRenderHandler& r)
{
    std::vector<std::string> out;
    // Matrix and colour are set by calls of their own before a shape is drawn, so the latest of
    // each is remembered and joined to the next line strip. A strip seen before any matrix is
    // skipped.
    const swf::matrix* last = nullptr;
    swf::rgba color;
    for (const RenderCall& c : r.calls)
    {
        if (c.op == "set_matrix")
            last = &c.matrix;
        if (c.op == "line_style_color")
            color = c.color;
        if (c.op == "draw_line_strip" && last)
        {
            char line[96];
            std::snprintf(line, sizeof line, "%g,%g %d,%d,%d,%d", static_cast<double>(last->m_[0][2]),
                          static_cast<double>(last->m_[1][2]), color.r, color.g, color.b, color.a);
            out.push_back(line);
        }
    }
    return out;
}

TEST_F(FieldTest, FilterPassesDrawTheGlyphsBeforeThePlainText)
{
    const struct
    {
        const char* name;
        std::vector<std::uint8_t> filters;
        // Offsets are the plain text's 0,240 less the blur at 20 twips a pixel: a glow of blur 4
        // gives -80,160. The shadow adds its distance along the angle first: 5 * 20 - 2 * 20 = 60.
        // Alpha is scaled by a tenth of the strength and capped: 255 / 10 gives 25, while 200 * 2
        // stops at 255. A blur replaces the plain pass instead of preceding it.
        std::vector<std::string> want;
    } rows[] = {
        // Strength 1 keeps a tenth of the alpha; the glow is drawn first.
        {"glow then plain", glowFilter({255, 0, 0, 255}, 4, 1), {"-80,160 255,0,0,25", "0,240 0,0,0,255"}},
        {"a strong glow is opaque", glowFilter({255, 0, 0, 200}, 2, 20), {"-40,200 255,0,0,255", "0,240 0,0,0,255"}},
        {"a glow of no alpha draws nothing", glowFilter({255, 0, 0, 255}, 2, 0), {"0,240 0,0,0,255"}},
        {"blur alone", blurFilter(4, 2), {"-80,200 0,0,0,255"}},
        {"a blur of nothing is skipped", blurFilter(0.5, 0.5), {"0,240 0,0,0,255"}},
        {"shadow offsets", shadowFilter({0, 0, 255, 128}, 2, 0, 5), {"60,200 0,0,255,128", "0,240 0,0,0,255"}},
    };
    std::vector<PlacedField> fields;
    std::uint16_t id = 2;
    for (const auto& row : rows)
    {
        PlacedField f;
        // Ids count up from 2 so that each row has its own definition. "#" has no glyph in the
        // font and is drawn as the empty box that passes() looks for.
        f.field = fixedField(id++, 4000, "#");
        f.filterList = row.filters;
        fields.push_back(f);
    }
    load(fieldMovie(fields));
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i)
    {
        SCOPED_TRACE(rows[i].name);
        m_renderer.calls.clear();
        // One field is drawn directly, not the whole root, so the other rows' passes stay out of
        // the recording.
        field(("f" + std::to_string(i + 1)).c_str())->display();
        EXPECT_EQ(rows[i].want, passes(m_renderer));
    }
}

TEST_F(FieldTest, AFieldTakesTheNearestAncestorsFilters)
{
    // Sprite 20 holds the field at depth 1; the movie places it with a glow.
    SwfWriter sprite;
    SwfWriter::Placement inner;
    inner.characterId = 2;
    inner.name = "inner";
    sprite.placeObject(inner).showFrame().end();
    SwfWriter defs;
    // The field is defined ahead of the sprite, whose frame places it by id.
    defs.defineEditText(fixedField(2, 4000, "#")).defineSprite(20, 1, sprite.bytes());
    SwfWriter::Placement outer;
    // Tag 70 is PlaceObject3, the form of placement that can carry a filter list.
    outer.tagType = 70;
    outer.depth = 5;
    outer.characterId = 20;
    outer.name = "holder";
    // Blur 1 moves the pass by 20 twips, to -20,220, and strength 10 leaves the alpha whole at
    // 255.
    outer.filterList = glowFilter({0, 255, 0, 255}, 1, 10);
    load(fieldMovie({}, {}, defs.bytes(), SwfWriter().placeObject(outer).bytes()));
    swf::character* holder = clip()->get_display_list().get_character_by_name("holder");
    ASSERT_NE(nullptr, holder);
    swf::character* f = static_cast<swf::sprite_instance*>(holder)->get_display_list().get_character_by_name("inner");
    ASSERT_NE(nullptr, f);
    m_renderer.calls.clear();
    // The field is drawn without going through its parent, so the glow must be found by the field
    // looking up its ancestors and not handed down while the sprite is drawn.
    f->display();
    EXPECT_EQ((std::vector<std::string>{"-20,220 0,255,0,255", "0,240 0,0,0,255"}), passes(m_renderer));
}

TEST_F(FieldTest, HitTestOnTheDefinitionsBounds)
{
    PlacedField placed;
    placed.field = fixedField(2, 2000);
    placed.field.bounds[3] = 400;
    placed.x = 100;
    placed.y = 200;
    load(fieldMovie({placed}));
    edit_text_character* f = field();
    // Points are in the parent's space, so the placement is taken off first: 2100,600 becomes
    // 2000,400, the far corner, and still hits, while 2101 is one twip outside.
    EXPECT_EQ(f, f->get_topmost_mouse_entity(100, 200));
    EXPECT_EQ(f, f->get_topmost_mouse_entity(2100, 600)) << "edges included";
    EXPECT_EQ(nullptr, f->get_topmost_mouse_entity(2101, 300));
    EXPECT_EQ(nullptr, f->get_topmost_mouse_entity(99, 300));
    f->set_visible(false);
    EXPECT_EQ(nullptr, f->get_topmost_mouse_entity(500, 300));
}

TEST_F(FieldTest, TheTextFieldConstructor)
{
    as_value ctor;
    // The global is found under an all lower case name.
    ASSERT_TRUE(m_player->get_global()->get_member("textfield", &ctor));
    ASSERT_TRUE(ctor.is_function());
    swf::as_environment env(m_player.get_ptr());
    const as_value made = swf::call_method(ctor, &env, as_value(), 0, env.get_top_index());
    swf::as_object* obj = made.to_object();
    ASSERT_NE(nullptr, obj);
    // The type is checked before the cast below, which does no check of its own.
    ASSERT_TRUE(obj->is(30));
    edit_text_character* f = static_cast<edit_text_character*>(obj);
    EXPECT_EQ(nullptr, f->get_parent());
    EXPECT_EQ(0, f->get_id());
    // A field made by a script comes from no movie, so its definition has no root definition and
    // its bounds are empty, yet it must still have a font.
    EXPECT_EQ(nullptr, f->get_def()->m_root_def);
    EXPECT_FLOAT_EQ(0.0f, f->get_def()->m_rect.x_max);
    ASSERT_NE(nullptr, f->m_font.get_ptr());
    // A font of its own, under the name a font has before a movie names it.
    const swf::smart_ptr<swf::font> unnamed = new swf::font(nullptr);
    EXPECT_EQ(unnamed->get_name(), f->m_font->get_name());
    EXPECT_STREQ("input", member(f, "type").to_string());
    // No root: focus changes nothing.
    EXPECT_FALSE(f->on_event(event_id(event_id::SETFOCUS)));
}

TEST_F(FieldTest, BufferedTextsAreDrawnAfterTheMovie)
{
    // A red square at depth 2 over the field at depth 1.
    SwfWriter body;
    body.styleArrays({SwfWriter::FillStyle::solid(255, 0, 0)}, {}, 2).shapeBitWidths(1, 0);
    SwfWriter::StyleChange start;
    start.moveTo = std::make_pair(0, 0);
    // Fill styles are numbered from 1, with 0 meaning no fill, so this picks the red one.
    start.fill1 = 1u;
    body.shapeStyleChange(start, 1, 0)
        .shapeStraightEdge(200, 0)
        .shapeStraightEdge(0, 200)
        .shapeStraightEdge(-200, 0)
        .shapeStraightEdge(0, -200)
        .shapeEnd();
    const std::int32_t bounds[4] = {0, 200, 0, 200};
    SwfWriter defs;
    defs.defineShape(2, 30, bounds, body.bytes());
    SwfWriter::Placement square;
    square.depth = 2;
    square.characterId = 30;
    load(fieldMovie({{fixedField(2, 4000, "#")}}, {}, defs.bytes(), SwfWriter().placeObject(square).bytes()));

    // Draws a frame and reduces it to the order of its shapes. The "#" shows as a line strip, the
    // square as a filled mesh or triangle list, so the two cannot be confused.
    const auto order = [this] {
        m_renderer.calls.clear();
        m_root->display();
        std::string out;
        for (const RenderCall& c : m_renderer.calls)
        {
            if (c.op == "draw_line_strip")
                out += "text ";
            if (c.op == "draw_mesh_strip" || c.op == "draw_triangle_list")
                out += "square ";
        }
        return out;
    };
    // Without buffering, depth decides: the field at 1 comes before the square at 2.
    EXPECT_EQ("text square ", order());
    m_root->set_text_buffering(true);
    EXPECT_EQ("square text ", order());
    // The list is emptied once its texts are drawn; left filled, they would be drawn again in the
    // next frame.
    EXPECT_EQ(0, m_root->get_buffered_texts()->size());
}

} // namespace
