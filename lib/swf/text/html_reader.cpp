/*
 * Turns a field's HTML source into laid-out runs in one forward pass. The parse loop alternates
 * between tags and plain text: a tag changes a stack of text attributes, and the text up to the
 * next tag is appended to the field under the entry on top. The bottom entry is built from the
 * field's own font, size and colour and outlives every closing tag. Attribute values go through
 * small converters that yield clamped sizes in twips and opaque colours. A tag left open at the
 * end of the text ends the pass.
 */
#include "text/html_reader.h"

#include "text/font.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace swf
{

namespace
{

// HTML sizes stay within what a field's own text height can be (16 bits of
// twips), and never below 0.
const long long k_max_html_size = 65535;

// Takes a long long so that callers can add and subtract before narrowing: 70000 becomes 65535,
// -40 becomes 0.
int clamp_size(long long size)
{
    if (size < 0)
        return 0;
    if (size > k_max_html_size)
        return static_cast<int>(k_max_html_size);
    return static_cast<int>(size);
}

// A pixel count in twips, truncated; the count is already clamped.
long long pixels_to_twips(long value)
{
    const double twips = std::trunc(static_cast<double>(value) * 20.0);
    // A quarter of the range leaves parse_size room to add or subtract the size in force without
    // signed overflow, and keeps the cast from double defined.
    if (twips > static_cast<double>(LLONG_MAX / 4))
        return LLONG_MAX / 4;
    if (twips < static_cast<double>(LLONG_MIN / 4))
        return LLONG_MIN / 4;
    return static_cast<long long>(twips);
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Any other character counts as a zero digit, so a malformed colour still yields a value.
    return 0;
}

// A leading # means hexadecimal, anything else decimal. Both give a word with red in bits 16-23,
// green in 8-15 and blue in 0-7: "#FF8000" gives 255, 128, 0, and decimal "255" is pure blue. The
// top byte is ignored, as alpha is fixed at 255.
rgba parse_color(const char* value)
{
    std::uint32_t word = 0;
    if (value[0] == '#')
    {
        // From the last digit back, each 4 bits above the one after it;
        // digits beyond the eighth from the end fall off the word.
        const int length = static_cast<int>(std::strlen(value));
        int shift = 0;
        for (int i = length - 1; i >= 1 && shift < 32; --i, shift += 4)
            word |= static_cast<std::uint32_t>(hex_digit(value[i])) << shift;
    }
    else
    {
        word = static_cast<std::uint32_t>(std::strtol(value, nullptr, 10));
    }
    return rgba(static_cast<unsigned char>((word >> 16) & 0xFF), static_cast<unsigned char>((word >> 8) & 0xFF),
                static_cast<unsigned char>(word & 0xFF), 255);
}

// The size a font tag's value gives over the size in force.
int parse_size(const ev_string& value, int top)
{
    const char* text = value.c_str();
    // Tested before the signs, so "-50%" is a percentage and clamps to 0. With 240 in force,
    // "150%" gives 360.
    if (std::strchr(text, '%'))
    {
        ev_string number(text);
        number.resize(number.length() - 1);
        const long percent = std::strtol(number.c_str(), nullptr, 10);
        const double scaled = static_cast<double>(top) * static_cast<double>(percent) / 100.0;
        // The product is bounded while still a double, since casting one outside the range of long
        // long is undefined.
        return clamp_size(scaled > 1e12 ? static_cast<long long>(1e12)
                                        : (scaled < -1e12 ? static_cast<long long>(-1e12) : static_cast<long long>(scaled)));
    }
    // The number after a sign is its magnitude: "-2" is two pixels smaller.
    if (text[0] == '+')
        return clamp_size(top + pixels_to_twips(std::strtol(text + 1, nullptr, 10)));
    if (text[0] == '-')
        return clamp_size(top - pixels_to_twips(std::strtol(text + 1, nullptr, 10)));
    // An absolute size: "12" is 240 twips. Zero, or text that is no number, keeps the size in
    // force.
    const long number = std::strtol(text, nullptr, 10);
    if (number > 0)
        return clamp_size(pixels_to_twips(number));
    return top;
}

// A font copied from another (name, flags, metrics; no glyphs), for the
// field's player.
font* copy_font(edit_text_character* field, const font* from)
{
    // Returned as a bare pointer: parse stores it in an attribute entry's m_font, which then holds
    // it.
    font* f = new font(field->get_player());
    if (from)
        f->copy_from(from);
    return f;
}

} // namespace

html_reader::~html_reader()
{
    m_stack.clear();
}

bool html_reader::parse_tag(stringi_hash<ev_string>& attributes, const char* tag)
{
    if (tag[0] == '/')
        return false;
    // The name runs to the first space, or without one to a slash, so "br/" yields "br".
    const char* name_end = std::strchr(tag, ' ');
    if (!name_end)
        name_end = std::strchr(tag, '/');
    if (!name_end)
        name_end = tag + std::strlen(tag);
    ev_string name;
    name.resize(static_cast<int>(name_end - tag));
    if (name_end > tag)
        std::memcpy(&name[0], tag, static_cast<size_t>(name_end - tag));
    attributes.set(ev_stringi("name"), name);

    const char* equals = std::strchr(tag, '=');
    while (equals)
    {
        // Walks back from the equals sign to the preceding space: in font size="12" the first pass
        // finds "size".
        const char* name_start = equals;
        while (name_start > tag && *(name_start - 1) != ' ')
            --name_start;
        ev_string attribute;
        attribute.resize(static_cast<int>(equals - name_start));
        if (equals > name_start)
            std::memcpy(&attribute[0], name_start, static_cast<size_t>(equals - name_start));

        const char* double_quote = std::strchr(equals + 1, '"');
        const char* single_quote = std::strchr(equals + 1, '\'');
        // Whichever quote comes first opens the value and only the same character closes it, so a
        // double-quoted value may contain an apostrophe.
        const char* open = double_quote;
        if (!open || (single_quote && single_quote < open))
            open = single_quote;
        if (!open)
            return false;
        const char* close = std::strchr(open + 1, *open);
        if (!close)
            return false;
        ev_string value;
        value.resize(static_cast<int>(close - open - 1));
        if (close > open + 1)
            std::memcpy(&value[0], open + 1, static_cast<size_t>(close - open - 1));
        attributes.set(ev_stringi(attribute), value);
        // The search resumes after the closing quote, so an equals sign inside a value, as in a
        // URL, never starts an attribute.
        equals = std::strchr(close + 1, '=');
    }
    return true;
}

void html_reader::parse(edit_text_character* field)
{
    // The text is read from a copy: laying out may run a callback.
    const ev_string text = field->m_text;
    const int length = text.length();
    if (length == 0)
        return;
    edit_text_character::text_attributes base;
    base.m_font = field->m_font;
    base.m_size = static_cast<int>(std::trunc(field->m_text_height));
    base.m_color = field->m_color;
    base.m_underline = false;
    m_stack.push_back(base);
    int paragraphs = 0;

    const char* s = text.c_str();
    int at = 0;
    while (at < length)
    {
        if (s[at] == '<')
        {
            // Without a closing bracket the rest of the text is dropped, not shown as plain text.
            const char* close = std::strchr(s + at + 1, '>');
            if (!close || at + 1 >= length)
                break;
            const int after = static_cast<int>(close - s) + 1;
            if (s[at + 1] == '/')
            {
                // The base entry is never popped, so a surplus closing tag cannot leave the stack
                // empty for the reads of its last entry below.
                if (m_stack.size() > 1)
                    m_stack.resize(m_stack.size() - 1);
                at = after;
                continue;
            }
            // The tag text, however long (no working buffer).
            ev_string tag;
            tag.resize(static_cast<int>(close - (s + at + 1)));
            if (close > s + at + 1)
                std::memcpy(&tag[0], s + at + 1, static_cast<size_t>(close - (s + at + 1)));
            stringi_hash<ev_string> attributes;
            // The result is not checked: the attributes read before a malformed one still take
            // effect.
            parse_tag(attributes, tag.c_str());
            // A copy, not a reference, since the push_back calls below may move the array's
            // storage.
            const edit_text_character::text_attributes top = m_stack[m_stack.size() - 1];
            edit_text_character::text_attributes next = top;
            ev_string name;
            ev_string value;
            if (attributes.get(ev_stringi("name"), &name))
            {
                if (name == "p")
                {
                    // The first paragraph starts where the text starts; each later one is preceded
                    // by a line break.
                    if (paragraphs > 0)
                        field->append_text("\n", top, true);
                    ++paragraphs;
                }
                else if (name == "font")
                {
                    if (attributes.get(ev_stringi("face"), &value))
                    {
                        // The name is set on a copy because the font in force is shared with the
                        // entries below and must stay as it is for them.
                        font* face = copy_font(field, next.m_font.get_ptr());
                        face->set_name(value);
                        next.m_font = face;
                    }
                    if (attributes.get(ev_stringi("color"), &value) && value.length() > 0)
                        next.m_color = parse_color(value.c_str());
                    if (attributes.get(ev_stringi("size"), &value))
                        next.m_size = parse_size(value, top.m_size);
                    // Pushed even if no attribute was recognised, so that the closing tag has an
                    // entry of its own to pop.
                    m_stack.push_back(next);
                }
                else if (name == "b" || name == "i")
                {
                    // Copying from the font in force lets nested tags add up: an i inside a b
                    // gives a font that is both bold and italic.
                    font* styled = copy_font(field, next.m_font.get_ptr());
                    if (name == "b")
                        styled->set_bold(true);
                    else
                        styled->set_italic(true);
                    next.m_font = styled;
                    m_stack.push_back(next);
                }
                else if (name == "u")
                {
                    next.m_underline = true;
                    m_stack.push_back(next);
                }
                else if (name == "img")
                {
                    ev_string source;
                    ev_string width;
                    ev_string height;
                    attributes.get(ev_stringi("src"), &source);
                    attributes.get(ev_stringi("width"), &width);
                    attributes.get(ev_stringi("height"), &height);
                    // strtol stops at the first character that is no digit, so a width of "32px"
                    // is 32.
                    field->append_image(source, static_cast<int>(std::strtol(width.c_str(), nullptr, 10)),
                                        static_cast<int>(std::strtol(height.c_str(), nullptr, 10)));
                }
            }
            at = after;
            continue;
        }
        const char* next_tag = std::strchr(s + at, '<');
        const int end = next_tag ? static_cast<int>(next_tag - s) : length;
        ev_string run;
        // The current character is not an opening bracket, so the run holds at least one character
        // and run[0] exists.
        run.resize(end - at);
        std::memcpy(&run[0], s + at, static_cast<size_t>(end - at));
        field->append_text(run, m_stack[m_stack.size() - 1], true);
        if (!next_tag)
            break;
        at = end;
    }
    // Drops the references to the fonts and leaves the stack empty for another parse, which
    // expects its base entry at the bottom.
    m_stack.clear();
}

} // namespace swf
