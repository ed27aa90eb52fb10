/*
 * Runs text fields: the definition reads a field's box, flags and defaults from the movie, and the
 * field keeps the live text, takes keys and draws itself. New text goes through set_text, which
 * cuts it to the length limit and lays it out with format_text; set_text_value also writes it to
 * the bound variable, and to_string, called on each advance, pulls that variable back. Lengths and
 * the cursor are byte offsets into UTF-8 text. set_text_value, set_member, on_event and display
 * hold a reference to the field, since script they run may release it.
 */
#include "text/edit_text.h"

#include "as/as_environment.h"
#include "as/as_function.h"
#include "as/event_id.h"
#include "display/player.h"
#include "display/root.h"
#include "display/sprite_instance.h"
#include "movie/log.h"
#include "movie/movie_definition.h"
#include "movie/stream.h"
#include "render/render_handler.h"

#include <cmath>
#include <cstring>
#include <string>

namespace swf
{

namespace
{

bool is_utf8_continuation(char c)
{
    // Bytes of the form 10xxxxxx continue a character; others start one.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The start of the character before index (0 stays 0).
int utf8_step_back(const char* text, int index)
{
    if (index <= 0)
        return 0;
    --index;
    // From the end of a two-byte character C3 A9 at index 2, byte 1 is a continuation, so the
    // answer is 0.
    while (index > 0 && is_utf8_continuation(text[index]))
        --index;
    return index;
}

// The start of the character after the one at index, at most length.
int utf8_step_forward(const char* text, int length, int index)
{
    if (index >= length)
        return length;
    ++index;
    while (index < length && is_utf8_continuation(text[index]))
        ++index;
    return index;
}

// Whole characters only: the largest character boundary not past bytes.
int utf8_cut_length(const char* text, int length, int bytes)
{
    if (bytes >= length)
        return length;
    int cut = bytes < 0 ? 0 : bytes;
    // text[cut] is the first byte dropped; if it continues a character, the cut would split that
    // one. For "a" followed by C3 A9 and a limit of 2, byte 2 is A9, so the cut moves back to 1
    // and "a" remains.
    while (cut > 0 && is_utf8_continuation(text[cut]))
        --cut;
    return cut;
}

// The end is exclusive, and an empty or reversed range gives an empty string. The result is a
// fresh copy, so it may be assigned to the string that text points into.
ev_string byte_range(const char* text, int from, int to)
{
    ev_string out;
    if (to > from)
    {
        out.resize(to - from);
        std::memcpy(&out[0], text + from, static_cast<size_t>(to - from));
    }
    return out;
}

// The alpha is dropped: 255, 128, 0 gives 16744448.
int rgb_word(const rgba& c)
{
    return c.r * 65536 + c.g * 256 + c.b;
}

// The reverse of rgb_word. Bits above the low 24 are ignored and the colour is always opaque.
rgba rgb_from_number(const as_value& v)
{
    const int word = v.to_int();
    return rgba(static_cast<unsigned char>((word >> 16) & 0xFF), static_cast<unsigned char>((word >> 8) & 0xFF),
                static_cast<unsigned char>(word & 0xFF), 255);
}

// A filter amount in pixels as the atlas keys it: truncated, 0 to 255.
std::uint8_t filter_pixels(float v)
{
    // Written as a negation so that NaN gives 0 as well; converting it, or a value out of range,
    // to a byte would be undefined.
    if (!(v > 0))
        return 0;
    if (v >= 255.0f)
        return 255;
    return static_cast<std::uint8_t>(v);
}

// Calls the member handler (when there is one) with the field as `this` and
// one undefined argument.
void call_focus_handler(edit_text_character* field, const char* name)
{
    as_value method;
    if (!field->get_member(name, &method) || !method.is_function())
        return;
    as_environment env(field->get_player());
    // The argument must be pushed before get_top_index is read, since that index tells the call
    // where it lies.
    env.push(as_value());
    const as_value this_value(static_cast<as_object*>(field));
    call_method(method, &env, this_value, 1, env.get_top_index());
}

} // namespace

// Definition.

edit_text_character_def::edit_text_character_def(player* p, movie_definition_sub* root_def)
    : character_def(p), m_root_def(root_def), m_word_wrap(false), m_multiline(false), m_password(false),
      m_readonly(false), m_auto_size(false), m_no_select(false), m_border(false), m_html(false),
      m_use_outlines(false), m_font_id(-1), m_font(nullptr), m_text_height(240.0f), m_color(0, 0, 0, 255),
      m_max_length(0), m_alignment(ALIGN_LEFT), m_left_margin(0), m_right_margin(0), m_indent(0), m_leading(0),
      m_use_flashtype(false), m_grid_fit(0), m_thickness(0), m_sharpness(0)
{
}

edit_text_character_def::edit_text_character_def(player* p, int width, int height)
    : edit_text_character_def(p, nullptr)
{
    // The size comes in pixels and is kept in twips, 20 to a pixel.
    m_rect = rect(0, static_cast<float>(width) * 20.0f, 0, static_cast<float>(height) * 20.0f);
    m_own_font = new font(p);
    // With m_font set, create_character_instance skips the lookup by id, which could find nothing
    // without a root definition.
    m_font = m_own_font.get_ptr();
}

edit_text_character_def::~edit_text_character_def() {}

void edit_text_character_def::read(stream* in, int, movie_definition_sub*)
{
    m_rect.read(in);
    in->align();
    // Sixteen one-bit flags, two bytes in all, come before the fields they announce. Each bit must
    // be read in this order, used or not, or what follows is read from the wrong place.
    const bool has_text = in->read_bool();
    m_word_wrap = in->read_bool();
    m_multiline = in->read_bool();
    m_password = in->read_bool();
    m_readonly = in->read_bool();
    const bool has_color = in->read_bool();
    const bool has_max_length = in->read_bool();
    const bool has_font = in->read_bool();
    in->read_bool(); // font class: no class name follows
    m_auto_size = in->read_bool();
    const bool has_layout = in->read_bool();
    m_no_select = in->read_bool();
    m_border = in->read_bool();
    in->read_bool(); // was static
    m_html = in->read_bool();
    m_use_outlines = in->read_bool();
    // Each optional group is read when its flag is set; otherwise the constructor's defaults
    // stand, such as a height of 240 twips, 12 pixels, and opaque black.
    if (has_font)
    {
        m_font_id = in->read_u16();
        m_text_height = static_cast<float>(in->read_u16());
    }
    if (has_color)
        m_color.read_rgba(in);
    if (has_max_length)
        m_max_length = in->read_u16();
    if (has_layout)
    {
        m_alignment = in->read_u8();
        m_left_margin = static_cast<float>(in->read_u16());
        m_right_margin = static_cast<float>(in->read_u16());
        // Indent and leading are signed and may be negative; the margins are not.
        m_indent = static_cast<float>(in->read_s16());
        m_leading = static_cast<float>(in->read_s16());
    }
    in->read_string(&m_default_name);
    if (has_text)
    {
        in->read_string(&m_default_text);
        // Runs whatever m_html says, so the default text starts out without its tags.
        removeHTML(m_default_text);
    }
}

void edit_text_character_def::csm_textsetting(stream* in, int)
{
    m_use_flashtype = in->read_uint(2) != 0;
    m_grid_fit = in->read_uint(3);
    // Read to keep the position: 2 + 3 + 3 bits make up the first byte.
    in->read_uint(3);
    m_thickness = static_cast<std::uint32_t>(in->read_u32());
    m_sharpness = static_cast<std::uint32_t>(in->read_u32());
    in->read_u8();
}

character* edit_text_character_def::create_character_instance(character* parent, int id)
{
    // Looked up when the first instance is made rather than while reading. A missing font is
    // logged and the field made all the same; the lookup is repeated for the next instance.
    if (!m_font && m_root_def)
    {
        m_font = m_root_def->get_font(m_font_id);
        if (!m_font)
            log_error("error: text style with undefined font; font_id = %d\n", m_font_id);
    }
    return new edit_text_character(get_player(), parent, this, id);
}

// Keeps the text before the first closing tag, back to the nearest '>': "<p><b>Hi</b></p>" becomes
// "Hi". What follows that closing tag is dropped too, so "<b>Hi</b> there" also gives "Hi". Text
// without a closing tag, or without a '>' before it, is left as it was.
void removeHTML(ev_string& text)
{
    const char* s = text.c_str();
    const char* closing = std::strstr(s, "</");
    if (!closing)
        return;
    const char* open_end = closing;
    while (open_end > s && *(open_end - 1) != '>')
        --open_end;
    if (open_end == s)
        return;
    // The text between the tags, however long (no working buffer).
    text = byte_range(s, static_cast<int>(open_end - s), static_cast<int>(closing - s));
}

void define_edit_text_loader(stream* in, int tag_type, movie_definition_sub* m)
{
    // The id comes first in the tag, so it must be taken before the definition reads the rest.
    const int id = in->read_u16();
    smart_ptr<edit_text_character_def> def = new edit_text_character_def(m->get_player(), m);
    def->read(in, tag_type, m);
    m->add_character(id, def.get_ptr());
}

// Field.

edit_text_character::edit_text_character(player* p, character* parent, edit_text_character_def* def, int id)
    : character(p, parent, id), m_def(def), m_text_is_html(false), m_has_focus(false), m_cursor(0), m_xcursor(0),
      m_ycursor(0), m_line_advance(0), m_line_offset(0), m_line_start_record(0), m_last_space_record(0),
      m_last_space_glyph(-1), m_color(def->m_color), m_text_height(def->m_text_height), m_font(def->m_font),
      m_alignment(def->m_alignment), m_left_margin(def->m_left_margin), m_right_margin(def->m_right_margin),
      m_indent(def->m_indent), m_leading(def->m_leading), m_background_color(255, 255, 255, 255),
      m_word_wrap(def->m_word_wrap), m_multiline(def->m_multiline), m_readonly(def->m_readonly),
      m_border(def->m_border), m_cursor_chars(0), m_layout_count(0)
{
    // Held while built (the steps below hold and let go of the field); the
    // caller takes the first reference of its own.
    add_ref();
    builtin_member("setTextFormat", as_value(set_textformat));
    builtin_member("getTextFormat", as_value(get_textformat));
    // The default text goes in first, without touching the bound variable, so that a value the
    // variable already has can take its place in the next step.
    set_text(m_def->m_default_text, false);
    // A copy, because to_string answers a pointer into m_text. It is then written back, which
    // gives the variable the default text if it had no value.
    const ev_string current(to_string());
    set_text_value(current, false);
    m_dummy_style.resize(1);
    // Gives back the reference taken above without destroying the field, although the count may
    // return to its starting value.
    drop_ref_without_delete();
}

edit_text_character::~edit_text_character()
{
    m_font = nullptr;
    m_text_glyph_records.clear();
}

// A parent answering is(2) is treated as a sprite and asked through that class; for others the
// as_object version is called by name. A field without a parent has no root.
root* edit_text_character::get_root()
{
    character* parent = get_parent();
    if (!parent)
        return nullptr;
    if (parent->is(2))
        return static_cast<sprite_instance*>(parent)->get_root();
    return parent->as_object::get_root();
}

as_object* edit_text_character::find_variable_target(ev_string* variable)
{
    character* parent = get_parent();
    ev_string path;
    // When the name holds no path, the whole of it is the variable and the parent is the target.
    // Otherwise the path is resolved from the parent. The answer may be null, and both callers
    // test for it.
    if (!as_environment::parse_path(m_def->m_default_name, &path, variable))
    {
        *variable = m_def->m_default_name;
        return parent;
    }
    if (!parent)
        return nullptr;
    return parent->find_target(as_value(path.c_str()));
}

void edit_text_character::set_text(const ev_string& text, bool html)
{
    int length = text.length();
    // The limit counts bytes, not characters, and 0 means none. The cut falls on a character
    // boundary, so the kept text may be shorter than the limit.
    const int max_length = m_def->m_max_length;
    if (max_length > 0 && length > max_length)
        length = utf8_cut_length(text.c_str(), length, max_length);
    const ev_string kept = length == text.length() ? text : byte_range(text.c_str(), 0, length);
    // The same text in another form (plain or HTML) lays out differently.
    if (kept == m_text && html == m_text_is_html)
        return;
    // Stored before the layout. The cursor is not adjusted here; the next key press brings it back
    // into range.
    m_text = kept;
    m_text_is_html = html;
    format_text(html);
}

void edit_text_character::set_text_value(const ev_string& text, bool html)
{
    const smart_ptr<edit_text_character> hold(this);
    set_text(text, html);
    if (m_def->m_default_name.length() == 0)
        return;
    ev_string variable;
    // Held while set_member runs, which may call script that removes the target.
    const smart_ptr<as_object> target = find_variable_target(&variable);
    if (target)
        target->set_member(ev_stringi(variable), as_value(text.c_str()));
}

const char* edit_text_character::to_string()
{
    if (m_def->m_default_name.length() > 0)
    {
        ev_string variable;
        const smart_ptr<as_object> target = find_variable_target(&variable);
        as_value v;
        // A variable holding the field itself is passed over, as its string form would otherwise
        // replace the text. A missing target or variable leaves m_text alone.
        if (target && target->get_member(ev_stringi(variable), &v) &&
            !(v.is_object() && v.to_object() == static_cast<as_object*>(this)))
        {
            const ev_string value(v.to_ev_string());
            if (!(value == m_text))
                set_text(value, false);
        }
    }
    // Valid until m_text next changes; callers that go on to set text copy it first.
    return m_text.c_str();
}

void edit_text_character::advance(float)
{
    // Called for its effect, not its answer: a script that changed the variable since the last
    // frame sees the field follow.
    to_string();
}

bool edit_text_character::get_member(const ev_stringi& name, as_value* out)
{
    // A caller may pass null to ask whether the member exists; the value then goes to the scratch.
    as_value scratch;
    as_value& v = out ? *out : scratch;
    switch (get_standard_member(name))
    {
    case M_TEXT:
    case M_HTMLTEXT:
        v.set_ev_string(m_text);
        return true;
    case M_TEXTWIDTH:
        // From twips to pixels: bounds 2400 wide read as 120.
        v.set_double(static_cast<double>(m_text_bounds.x_max - m_text_bounds.x_min) / 20.0);
        return true;
    case M_TEXTHEIGHT:
        v.set_double(static_cast<double>(m_text_bounds.y_max - m_text_bounds.y_min) / 20.0);
        return true;
    case M_TEXTCOLOR:
        v.set_double(rgb_word(m_color));
        return true;
    case M_BORDER:
        v.set_bool(m_border);
        return true;
    case M_MULTILINE:
        v.set_bool(m_multiline);
        return true;
    case M_WORDWRAP:
        v.set_bool(m_word_wrap);
        return true;
    case M_TYPE:
        v.set_string(m_readonly ? "dynamic" : "input");
        return true;
    case M_BACKGROUNDCOLOR:
        v.set_double(rgb_word(m_background_color));
        return true;
    default:
        return character::get_member(name, out);
    }
}

bool edit_text_character::set_member(const ev_stringi& name, const as_value& v)
{
    const smart_ptr<edit_text_character> hold(this);
    switch (get_standard_member(name))
    {
    case M_TEXT:
        set_text_value(v.to_ev_string(), false);
        return true;
    case M_HTMLTEXT:
        set_text_value(v.to_ev_string(), true);
        return true;
    case M_TEXTWIDTH:
    // Read-only: the value is ignored, and answering true keeps it from reaching
    // character::set_member.
    case M_TEXTHEIGHT:
        return true;
    case M_TEXTCOLOR:
        m_color = rgb_from_number(v);
        // The text itself is unchanged, so set_text would return early; the layout is run
        // directly. The same holds for the settings below.
        format_text(m_text_is_html);
        return true;
    case M_BORDER:
        m_border = v.to_bool();
        format_text(m_text_is_html);
        return true;
    case M_MULTILINE:
        m_multiline = v.to_bool();
        format_text(m_text_is_html);
        return true;
    case M_WORDWRAP:
        m_word_wrap = v.to_bool();
        format_text(m_text_is_html);
        return true;
    case M_TYPE:
    {
        // A value other than these two changes nothing, yet still counts as handled.
        const char* type = v.to_string();
        if (ev_string::stricmp(type, "input") == 0)
            m_readonly = false;
        else if (ev_string::stricmp(type, "dynamic") == 0)
            m_readonly = true;
        return true;
    }
    case M_BACKGROUNDCOLOR:
        m_background_color = rgb_from_number(v);
        format_text(m_text_is_html);
        return true;
    default:
        return character::set_member(name, v);
    }
}

bool edit_text_character::on_event(const event_id& id)
{
    if (m_readonly)
        return false;
    const smart_ptr<edit_text_character> hold(this);
    switch (id.m_id)
    {
    case event_id::SETFOCUS:
    {
        // Without a root there is nobody to send keys to the field.
        root* r = get_root();
        if (!r)
            return false;
        const smart_ptr<root> hold_root(r);
        // Done before the focus test, so a field that already has the focus becomes the active
        // entity again without a second onSetFocus.
        r->set_active_entity(this);
        if (m_has_focus)
            return true;
        // The handler runs before m_has_focus is set and before the cursor moves.
        call_focus_handler(this, "onSetFocus");
        r->get_key_listeners().add(this);
        m_has_focus = true;
        // Typing starts at the end of the text, counted in bytes.
        m_cursor = m_text.length();
        format_text(m_text_is_html);
        return true;
    }
    case event_id::KILLFOCUS:
    {
        if (m_has_focus)
        {
            // Called while the field still counts as focused.
            call_focus_handler(this, "onKillFocus");
            m_has_focus = false;
            // Looked up after the handler, which may have taken the field out of its parent;
            // without a root there is no listener list to leave.
            if (root* r = get_root())
                r->get_key_listeners().remove(this);
            format_text(m_text_is_html);
        }
        return true;
    }
    case event_id::KEY_PRESS:
    {
        // Points into m_text, so the cases below build their new string before set_text_value
        // replaces it.
        const char* text = m_text.c_str();
        const int length = m_text.length();
        // The text may have become shorter since the last key, by script or through the bound
        // variable.
        if (m_cursor > length)
            m_cursor = length;
        if (m_cursor < 0)
            m_cursor = 0;
        // Always at a character's start, whatever set it.
        while (m_cursor > 0 && m_cursor < length && is_utf8_continuation(text[m_cursor]))
            --m_cursor;
        const int code = id.m_key_code;
        switch (code)
        {
        case 8:
            if (m_cursor >= 1)
            {
                // Removes the whole character before the cursor: in "a", C3 A9, "b" with the
                // cursor at 3, it steps back to 1 and "ab" remains.
                const int from = utf8_step_back(text, m_cursor);
                ev_string copy = byte_range(text, 0, from);
                copy += text + m_cursor;
                // Moved before the text is set, so that the layout set_text_value starts works
                // with the new position.
                m_cursor = from;
                set_text_value(copy, false);
            }
            break;
        case 33:
        case 35:
        case 40:
            // These codes go to the end of the text and the next three to its start, across all
            // lines. The text stays the same, so format_text is called directly to place the
            // cursor.
            m_cursor = length;
            format_text(m_text_is_html);
            break;
        case 34:
        case 36:
        case 38:
            m_cursor = 0;
            format_text(m_text_is_html);
            break;
        case 37:
            m_cursor = utf8_step_back(text, m_cursor);
            format_text(m_text_is_html);
            break;
        case 39:
            m_cursor = utf8_step_forward(text, length, m_cursor);
            format_text(m_text_is_html);
            break;
        case 46:
            // Removes the character after the cursor, which therefore keeps its offset.
            if (m_cursor < length)
            {
                ev_string copy = byte_range(text, 0, m_cursor);
                copy += text + utf8_step_forward(text, length, m_cursor);
                set_text_value(copy, false);
            }
            break;
        default:
            // Shift, escape and the other control keys type nothing.
            if (code >= 32)
            {
                // The code is encoded as UTF-8 and ended with a zero so that it can be appended as
                // a string.
                char encoded[8] = {0};
                int n = 0;
                encode_unicode_character(encoded, &n, static_cast<std::uint32_t>(code));
                encoded[n] = 0;
                ev_string copy = byte_range(text, 0, m_cursor);
                copy += encoded;
                copy += text + m_cursor;
                // Moves by bytes, 2 for a character such as C3 A9. If the length limit then cuts
                // the text, the clamp at the next key corrects the cursor.
                m_cursor += n;
                set_text_value(copy, false);
            }
            break;
        }
        // Answers false for keys that were acted on too.
        return false;
    }
    default:
        return false;
    }
}

character* edit_text_character::get_topmost_mouse_entity(float x, float y)
{
    if (!get_visible())
        return nullptr;
    point local;
    // The point is brought into the field's own space and tested against the definition's box,
    // even for an auto-sized field whose border is drawn elsewhere.
    m_matrix.transform_by_inverse(&local, point(x, y));
    return m_def->m_rect.point_test(local.x, local.y) ? this : nullptr;
}

void edit_text_character::show_cursor()
{
    render::set_matrix(get_world_matrix());
    // The cursor is a vertical red line, as tall as the text and 40 twips (2 pixels) wide, from
    // the position the layout left in m_xcursor and m_ycursor.
    const float x = std::trunc(m_xcursor);
    const float y = std::trunc(m_ycursor);
    const std::int16_t line[4] = {to_vertex_coordinate(x), to_vertex_coordinate(y), to_vertex_coordinate(x),
                                  to_vertex_coordinate(y + std::trunc(m_text_height))};
    render::line_style_color(rgba(255, 0, 0, 255));
    render::line_style_width(40.0f);
    render::draw_line_strip(line, 2);
}

bool edit_text_character::get_border_box(rect* box) const
{
    // A fixed field uses its definition's box; an auto-sized one gets the union of its records'
    // boxes, in twips. When no record has any width the answer is false and the box is left
    // untouched.
    if (!m_def->m_auto_size)
    {
        *box = m_def->m_rect;
        return true;
    }
    bool any = false;
    for (int i = 0; i < m_text_glyph_records.size(); ++i)
    {
        const text_glyph_record& r = m_text_glyph_records[i];
        float advance = 0;
        for (int g = 0; g < r.m_glyphs.size(); ++g)
            advance += r.m_glyphs[g].m_glyph_advance;
        // Records without glyphs, or whose advances sum to nothing, would stretch the box to a
        // place where nothing is drawn.
        if (r.m_glyphs.size() == 0 || !(advance > 0))
            continue;
        const float x0 = r.m_x_offset, x1 = r.m_x_offset + advance;
        // From the text height above the baseline to a quarter of it below: a baseline at 240 with
        // height 240 covers 0 to 300.
        const float y0 = r.m_y_offset - r.m_text_height, y1 = r.m_y_offset + 0.25f * r.m_text_height;
        // The first corner replaces whatever the box held; expanding at once would take in its old
        // contents.
        if (!any)
            box->set_to_point(x0, y0);
        else
            box->expand_to_point(x0, y0);
        box->expand_to_point(x1, y1);
        any = true;
    }
    if (!any)
        return false;
    // Flash's gutter round an auto-sized field's text, in twips.
    const float gutter = 40.0f;
    box->x_min -= gutter + m_left_margin;
    box->x_max += gutter + m_right_margin;
    box->y_min -= gutter;
    box->y_max += gutter;
    return true;
}

// Paints back to front: background and outline, then filter passes, then the plain text, the
// cursor, and last the callback.
void edit_text_character::display()
{
    if (!get_visible() || !is_visible())
        return;
    const smart_ptr<edit_text_character> hold(this);
    movie_definition_sub* root_def = m_def->m_root_def;

    rect b;
    // The background belongs to the border: without the border neither is drawn.
    if (m_border && get_border_box(&b))
    {
        render::set_matrix(get_world_matrix());
        const std::int16_t x0 = to_vertex_coordinate(b.x_min);
        const std::int16_t x1 = to_vertex_coordinate(b.x_max);
        const std::int16_t y0 = to_vertex_coordinate(b.y_min);
        const std::int16_t y1 = to_vertex_coordinate(b.y_max);
        // Corners 0, 1, 3, 2 as a strip; then the outline 0, 1, 2, 3, 0.
        const std::int16_t strip[8] = {x0, y0, x1, y0, x0, y1, x1, y1};
        render::fill_style_color(0, m_background_color);
        render::draw_mesh_strip(strip, 4);
        const std::int16_t outline[10] = {x0, y0, x1, y0, x1, y1, x0, y1, x0, y0};
        render::line_style_color(rgba(0, 0, 0, 255));
        render::line_style_width(0);
        render::draw_line_strip(outline, 5);
    }

    // The filters: the field's own, else the nearest ancestor's.
    const array<filter>* filters = m_effect.m_filters.size() > 0 ? &m_effect.m_filters : nullptr;
    // Stops at the first ancestor that has filters; lists of several levels are not combined.
    for (character* c = get_parent(); !filters && c; c = c->get_parent())
    {
        if (c->m_effect.m_filters.size() > 0)
            filters = &c->m_effect.m_filters;
    }
    bool plain = true;
    if (filters)
    {
        // A copy: a display callback may change the list being walked.
        const array<filter> list = *filters;
        // Walked from last to first, so the first filter in the list is painted on top of the
        // others.
        for (int i = list.size() - 1; i >= 0; --i)
        {
            const filter& f = list[i];
            const int bx = static_cast<int>(f.m_blur_x);
            const int by = static_cast<int>(f.m_blur_y);
            // The filter's colour bytes are in the order blue, green, red, alpha, hence the
            // swapped indices.
            const rgba color(f.m_color[2], f.m_color[1], f.m_color[0], f.m_color[3]);
            matrix m;
            if (f.m_kind == filter::GLOW)
            {
                // Strength scales the alpha in tenths: alpha 200 at strength 5 gives 100, and at
                // 20 gives 400, held to 255. At 0 or below, or NaN, the glow is skipped.
                double alpha = std::trunc(static_cast<double>(color.a) * (static_cast<double>(f.m_strength) / 10.0));
                if (alpha > 254)
                    alpha = 255;
                if (!(alpha > 0))
                    continue;
                rgba glow = color;
                glow.a = static_cast<unsigned char>(alpha);
                // Shifts the copy left and up by the blur: 4 pixels give -80 twips.
                m.concatenate_translation(static_cast<float>(-bx * 20), static_cast<float>(-by * 20));
                // A glow takes a single size, so the larger of the two blurs is used.
                const std::uint8_t size = filter_pixels(std::trunc(f.m_blur_x > f.m_blur_y ? f.m_blur_x : f.m_blur_y));
                display_glyph_records(m, this, m_text_glyph_records, root_def, &glow, size, 0, 0);
            }
            else if (f.m_kind == filter::DROP_SHADOW)
            {
                // The angle is in radians. With blur 2 both ways, distance 4 and angle 0, dx is
                // (-2 + 4) x 20 = 40 and dy is -40 twips.
                const float dx = (static_cast<float>(-bx) + f.m_distance * std::cos(f.m_angle)) * 20.0f;
                const float dy = (static_cast<float>(-by) + f.m_distance * std::sin(f.m_angle)) * 20.0f;
                m.concatenate_translation(dx, dy);
                display_glyph_records(m, this, m_text_glyph_records, root_def, &color, 0, filter_pixels(bx),
                                      filter_pixels(by));
            }
            else if (f.m_kind == filter::BLUR)
            {
                const std::uint8_t ex = filter_pixels(bx);
                const std::uint8_t ey = filter_pixels(by);
                // A blur of under one pixel both ways draws nothing and leaves plain set, so the
                // sharp text still appears.
                if (ex == 0 && ey == 0)
                    continue;
                m.concatenate_translation(static_cast<float>(-bx * 20), static_cast<float>(-by * 20));
                display_glyph_records(m, this, m_text_glyph_records, root_def, nullptr, 0, ex, ey);
                // Blurred text takes the place of the sharp text, while a glow or shadow is drawn
                // beneath it.
                plain = false;
            }
        }
    }
    if (plain)
        display_glyph_records(matrix::identity, this, m_text_glyph_records, root_def, nullptr, 0, 0, 0);

    if (m_has_focus)
        show_cursor();
    // Comes last because the callback may change the records and filters used above; the hold
    // keeps the field alive until it returns.
    do_display_callback();
}

void as_global_textfield_ctor(const fn_call& fn)
{
    player* p = fn.get_player();
    // A field made by script starts with an empty box, no parent and its definition's own font.
    // Both smart pointers keep the objects alive until the result has taken the field; without a
    // result they are released on return.
    smart_ptr<edit_text_character_def> def = new edit_text_character_def(p, 0, 0);
    smart_ptr<edit_text_character> field = new edit_text_character(p, nullptr, def.get_ptr(), 0);
    if (fn.result)
        fn.result->set_as_object(field.get_ptr());
}

} // namespace swf
