/*
 * Walks the display tree depth first, each parent before its children, with one output string
 * passed down the recursion, so lines follow display list order.
 */
#include "display/timeline_snapshot.h"

#include "display/character.h"
#include "display/sprite_instance.h"

#include <cstdio>

namespace swf
{

namespace
{

void append_line(character* ch, int indent, ev_string* out)
{
    // Holds one piece at a time: text past 255 characters is cut, so a very long name can push out
    // the matrix, but the newline is appended separately.
    char line[256];
    for (int i = 0; i < indent; ++i)
        *out += "  ";
    const matrix& m = ch->m_matrix;
    std::snprintf(line, sizeof(line), "%d #%d '%s' [%g %g %g %g %g %g]", ch->get_depth(), ch->get_id(),
                  ch->get_name().c_str(), static_cast<double>(m.m_[0][0]), static_cast<double>(m.m_[0][1]),
                  static_cast<double>(m.m_[1][0]), static_cast<double>(m.m_[1][1]), static_cast<double>(m.m_[0][2]),
                  static_cast<double>(m.m_[1][2]));
    *out += line;
    if (ch->is(2))
    {
        // The stored frame counts from 0: index 0 of 10 prints "frame 1/10".
        std::snprintf(line, sizeof(line), " frame %d/%d %s", ch->get_current_frame() + 1, ch->get_frame_count(),
                      ch->get_play_state() == character::PLAY ? "playing" : "stopped");
        *out += line;
        if (!ch->get_visible())
            *out += " hidden";
    }
    *out += "\n";
    if (!ch->is(2))
        return;
    // The cast relies on the is(2) check above.
    display_list& children = static_cast<sprite_instance*>(ch)->get_display_list();
    for (int i = 0; i < children.size(); ++i)
    {
        if (character* child = children.get_character(i))
            append_line(child, indent + 1, out);
    }
}

} // namespace

ev_string timeline_snapshot(character* ch)
{
    ev_string out;
    // A null character gives an empty string.
    if (ch)
        append_line(ch, 0, &out);
    return out;
}

} // namespace swf
