// The text format of a text field: one format for the whole field, read
// into a TextFormat object and taken back from one. Members hold pixels,
// the field twips.
#include "as/as_function.h"
#include "as/as_textformat.h"
#include "as/as_value.h"
#include "text/edit_text.h"
#include "text/font.h"

#include <cmath>

namespace swf
{

namespace
{

// A member's value when the format has one; undefined and null count as
// absent, as a TextFormat made without that argument has it.
bool text_format_member(as_object* format, const char* name, as_value* out)
{
    if (!format->get_member(ev_stringi(name), out))
        return false;
    return !out->is_undefined() && !out->is_null();
}

// A member as a finite number; other values leave the field alone.
bool text_format_number(as_object* format, const char* name, double* out)
{
    as_value v;
    if (!text_format_member(format, name, &v))
        return false;
    const double n = v.to_number();
    if (!std::isfinite(n))
        return false;
    *out = n;
    return true;
}

// The number cut to an integer and wrapped to 32 bits, as scripts' own
// integer conversions do: no value is out of range.
std::int32_t text_format_int32(double n)
{
    const double wrapped = std::fmod(std::trunc(n), 4294967296.0);
    const double positive = wrapped < 0 ? wrapped + 4294967296.0 : wrapped;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(positive));
}

} // namespace

void get_textformat(const fn_call& fn)
{
    if (!fn.this_ptr || !fn.this_ptr->is(30))
        return;
    edit_text_character* field = static_cast<edit_text_character*>(fn.this_ptr);
    // The constructor sees no arguments: the caller's are not the format's.
    as_value made;
    as_global_textformat_ctor(fn_call(&made, fn.this_ptr, fn.this_value, fn.env, 0, fn.first_arg_bottom_index));
    as_object* format = made.to_object();
    if (!format)
        return;
    format->set_member("leftMargin", as_value(field->m_left_margin / 20.0));
    format->set_member("indent", as_value(field->m_indent / 20.0));
    format->set_member("rightMargin", as_value(field->m_right_margin / 20.0));
    format->set_member("leading", as_value(field->m_leading / 20.0));
    // TextFormat colours are 0xRRGGBB: the field's alpha stays out.
    const rgba& c = field->m_color;
    format->set_member("color", as_value(static_cast<double>((c.r << 16) | (c.g << 8) | c.b)));
    format->set_member("size", as_value(field->m_text_height / 20.0));
    const char* align = nullptr;
    switch (field->m_alignment)
    {
    case edit_text_character_def::ALIGN_LEFT:
        align = "left";
        break;
    case edit_text_character_def::ALIGN_CENTER:
        align = "center";
        break;
    case edit_text_character_def::ALIGN_RIGHT:
        align = "right";
        break;
    case edit_text_character_def::ALIGN_JUSTIFY:
        align = "justify";
        break;
    default:
        break;
    }
    if (align)
        format->set_member("align", as_value(align));
    if (const font* f = field->m_font.get_ptr())
    {
        format->set_member("font", as_value(f->get_name().c_str()));
        as_value bold;
        bold.set_bool(f->is_bold());
        format->set_member("bold", bold);
        as_value italic;
        italic.set_bool(f->is_italic());
        format->set_member("italic", italic);
    }
    if (fn.result)
        *fn.result = made;
}

void set_textformat(const fn_call& fn)
{
    if (!fn.this_ptr || !fn.this_ptr->is(30) || fn.nargs != 1)
        return;
    as_object* format = fn.arg(0).to_object();
    if (!format || !format->is(33))
        return;
    static_cast<edit_text_character*>(fn.this_ptr)->reset_format(static_cast<as_textformat*>(format));
}

void edit_text_character::reset_format(as_textformat* format)
{
    if (!format)
        return;
    const smart_ptr<edit_text_character> hold(this);
    double n = 0;
    if (text_format_number(format, "leftMargin", &n))
        m_left_margin = static_cast<float>(n * 20.0);
    if (text_format_number(format, "indent", &n))
        m_indent = static_cast<float>(n * 20.0);
    if (text_format_number(format, "rightMargin", &n))
        m_right_margin = static_cast<float>(n * 20.0);
    if (text_format_number(format, "leading", &n))
        m_leading = static_cast<float>(n * 20.0);
    if (text_format_number(format, "color", &n))
    {
        const std::int32_t color = text_format_int32(n);
        m_color.r = static_cast<std::uint8_t>((color >> 16) & 0xFF);
        m_color.g = static_cast<std::uint8_t>((color >> 8) & 0xFF);
        m_color.b = static_cast<std::uint8_t>(color & 0xFF);
        m_color.a = 255;
    }
    if (text_format_number(format, "size", &n))
        m_text_height = static_cast<float>(n * 20.0);
    as_value v;
    if (text_format_member(format, "align", &v) && v.is_string())
    {
        const ev_string align(v.to_string());
        if (align == "left")
            m_alignment = edit_text_character_def::ALIGN_LEFT;
        else if (align == "center")
            m_alignment = edit_text_character_def::ALIGN_CENTER;
        else if (align == "right")
            m_alignment = edit_text_character_def::ALIGN_RIGHT;
        else if (align == "justify")
            m_alignment = edit_text_character_def::ALIGN_JUSTIFY;
    }

    font* current = m_font.get_ptr();
    ev_string name = current ? current->get_name() : ev_string();
    bool bold = current ? current->is_bold() : false;
    bool italic = current ? current->is_italic() : false;
    if (text_format_member(format, "font", &v))
        name = v.to_string();
    if (text_format_member(format, "bold", &v))
        bold = v.to_bool();
    if (text_format_member(format, "italic", &v))
        italic = v.to_bool();
    if (!current || bold != current->is_bold() || italic != current->is_italic() || !(name == current->get_name()))
    {
        character_def* exported = find_exported_resource(name);
        font* chosen = nullptr;
        if (exported && exported->is(18))
        {
            font* shared = static_cast<font*>(exported);
            if (shared->is_bold() == bold && shared->is_italic() == italic && shared->get_name() == name)
            {
                chosen = shared;
            }
            else
            {
                // Restyled in place, the exported font would change every
                // field that uses it: this field takes a styled copy.
                chosen = new font(get_player());
                chosen->copy_from(shared);
            }
        }
        else
        {
            chosen = new font(get_player());
        }
        chosen->set_bold(bold);
        chosen->set_italic(italic);
        chosen->set_name(name);
        m_font = chosen;
    }
    format_text(false);
}

} // namespace swf
