// Text fields: the DefineEditText definition a movie shares among its
// placements, and the live field each placement makes, with its own text,
// colours, margins, flags, font, cursor and laid-out glyph records. The
// menu layer changes texts through set_text_value; scripts through the
// "text" and "htmlText" members. The layout (format_text, append_text,
// append_image, align_line) turns the text into glyph records, which
// display_glyph_records draws.
#pragma once

#include "base/container.h"
#include "base/ev_string.h"
#include "base/geometry.h"
#include "base/smart_ptr.h"
#include "display/character.h"
#include "movie/character_def.h"
#include "movie/styles.h"
#include "text/text.h"

#include <cstdint>

namespace swf
{

class as_textformat;
class movie_definition_sub;
class root;
class stream;
struct fn_call;

class edit_text_character_def : public character_def
{
public:
    edit_text_character_def(player* p, movie_definition_sub* root_def);
    // A field of width x height pixels with no root definition, drawn in a
    // font of its own ("Times New Roman") that it keeps.
    edit_text_character_def(player* p, int width, int height);
    ~edit_text_character_def() override;

    // The DefineEditText (37) body after the character id.
    void read(stream* in, int tag_type, movie_definition_sub* m);
    void get_bound(rect* r) override { *r = m_rect; }
    // Resolves the font by id when it has none, then makes a field.
    character* create_character_instance(character* parent, int id) override;
    void csm_textsetting(stream* in, int tag_type) override;

    enum alignment
    {
        ALIGN_LEFT = 0,
        ALIGN_RIGHT = 1,
        ALIGN_CENTER = 2,
        ALIGN_JUSTIFY = 3
    };

    movie_definition_sub* m_root_def;
    rect m_rect;
    ev_string m_default_name;
    // The flags a field starts with; each field keeps its own copies of
    // word wrap, multiline, read-only and border.
    bool m_word_wrap;
    bool m_multiline;
    bool m_password;
    bool m_readonly;
    bool m_auto_size;
    bool m_no_select;
    bool m_border;
    bool m_html;
    bool m_use_outlines;
    int m_font_id;
    // The movie's font dictionary owns it, unless m_own_font holds it.
    font* m_font;
    smart_ptr<font> m_own_font;
    float m_text_height;
    rgba m_color;
    // 0: unlimited; else the most bytes the text keeps (whole characters).
    int m_max_length;
    int m_alignment;
    float m_left_margin;
    float m_right_margin;
    float m_indent;
    float m_leading;
    ev_string m_default_text;
    bool m_use_flashtype;
    int m_grid_fit;
    std::uint32_t m_thickness;
    std::uint32_t m_sharpness;
};

class edit_text_character : public character
{
public:
    // The attributes of one run of the layout.
    struct text_attributes
    {
        text_attributes() : m_size(240), m_color(0, 0, 0, 255), m_underline(false) {}
        smart_ptr<font> m_font;
        // Twips.
        int m_size;
        rgba m_color;
        bool m_underline;
    };

    edit_text_character(player* p, character* parent, edit_text_character_def* def, int id);
    ~edit_text_character() override;

    bool is(int class_id) const override { return class_id == 30 || character::is(class_id); }
    // The text, first refreshed from the bound variable.
    const char* to_string() override;
    // Members 22-31 answer from the field itself and are never stored.
    bool set_member(const ev_stringi& name, const as_value& v) override;
    bool get_member(const ev_stringi& name, as_value* out) override;
    // Focus and keys; a read-only field ignores every event.
    bool on_event(const event_id& id) override;
    // Lets the bound variable's value reach the field once a frame.
    void advance(float delta_seconds) override;
    character* get_topmost_mouse_entity(float x, float y) override;
    void display() override;
    character_def* get_character_def() override { return m_def.get_ptr(); }
    bool can_handle_mouse_event() override { return !m_readonly; }

    // Sets the text, lays it out, and writes it to the bound variable.
    void set_text_value(const ev_string& text, bool html);
    // Sets the text and lays it out; nothing when neither the text nor its
    // form (plain or HTML) changed.
    void set_text(const ev_string& text, bool html);

    // Takes the members present on the format (pixels) into the field
    // (twips) and lays the text out again. A change of font or style gives
    // the field a font of its own: an exported font is copied, never
    // restyled for the other fields that use it.
    void reset_format(as_textformat* format);

    // The layout.
    void format_text(bool html);
    void append_text(const ev_string& text, const text_attributes& attributes, bool html);
    void append_image(const ev_string& source, int width, int height);
    void align_line(int alignment, int first_record, float line_width);

    void show_cursor();
    void reset_bounding_box(float x, float y) { m_text_bounds.set_to_point(x, y); }
    // The root of the parent (null without a live parent).
    root* get_root();
    const ev_string& get_var_name() const { return m_def->m_default_name; }

    const ev_string& get_text() const { return m_text; }
    edit_text_character_def* get_def() const { return m_def.get_ptr(); }
    const array<text_glyph_record>& get_records() const { return m_text_glyph_records; }
    const rect& get_text_bounds() const { return m_text_bounds; }
    // Where the border and background are drawn: the field's box, or with
    // auto-size the laid-out text's box (each line from its first pen to
    // the end of its last advance, from the em's top to a quarter em under
    // the baseline) widened by the 2-pixel gutter and the margins; false
    // for an auto-sized field with no text, which draws no box.
    bool get_border_box(rect* box) const;
    float get_cursor_x() const { return m_xcursor; }
    float get_cursor_y() const { return m_ycursor; }
    int get_cursor_index() const { return m_cursor; }
    void set_cursor_index(int index) { m_cursor = index; }
    bool is_cursor_shown() const { return m_has_focus; }
    // Layouts made since the field was built (tests tell a repeated layout
    // from a skipped one).
    int get_layout_count() const { return m_layout_count; }

    smart_ptr<edit_text_character_def> m_def;
    array<text_glyph_record> m_text_glyph_records;
    array<fill_style> m_dummy_style;
    array<line_style> m_dummy_line_style;
    rect m_text_bounds;
    ev_string m_text;
    // The form the text was set in.
    bool m_text_is_html;
    bool m_has_focus;
    // Bytes into the text, always at a character's start.
    int m_cursor;
    float m_xcursor;
    float m_ycursor;
    float m_line_advance;
    float m_line_offset;
    int m_line_start_record;
    int m_last_space_record;
    int m_last_space_glyph;
    rgba m_color;
    float m_text_height;
    smart_ptr<font> m_font;
    int m_alignment;
    float m_left_margin;
    float m_right_margin;
    float m_indent;
    float m_leading;
    rgba m_background_color;
    // This field's own flags (scripts change them for this field only).
    bool m_word_wrap;
    bool m_multiline;
    bool m_readonly;
    bool m_border;

private:
    // The object the bound variable lives on, and the variable's name.
    as_object* find_variable_target(ev_string* variable);
    // The plain-text run: the text, or one asterisk a character.
    ev_string plain_run() const;

    // The cursor as a count of characters, for the layout's counter.
    int m_cursor_chars;
    int m_layout_count;
};

// Reduces a string to the text inside its first closing tag.
void removeHTML(ev_string& text);

// DefineEditText (37).
void define_edit_text_loader(stream* in, int tag_type, movie_definition_sub* m);

// The script TextField constructor: a field of no size, no parent, id 0.
void as_global_textfield_ctor(const fn_call& fn);

// The text field's "getTextFormat": a new TextFormat describing the whole
// field (margins, indent, leading and size in pixels, the colour as
// 0xRRGGBB, the alignment's name, the font's name and style); arguments are
// ignored.
void get_textformat(const fn_call& fn);
// The text field's "setTextFormat": with exactly one argument that is a
// TextFormat, reset_format with it; nothing otherwise.
void set_textformat(const fn_call& fn);

// The missing-glyph message is logged at most 10 times a program run; the
// tests start the count again.
void reset_missing_glyph_log_count();

} // namespace swf
