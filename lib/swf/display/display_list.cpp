/*
 * Keeps characters in an array sorted by depth and finds them by binary search on depth or by a
 * linear scan on pointer or name. Placing goes through add_display_object, which may call remove
 * first and then insert; the removal methods and clear find an index and hand it to remove, the
 * one place here that sends unload events. Events, frame tags and display calls can re-enter the
 * list, so an index is worth nothing after such a call and is looked up again. Advancing works on
 * a copy held in a member, drawing on the live array with a stack of mask depths.
 */
#include "display/display_list.h"

#include "as/event_id.h"
#include "display/character.h"
#include "display/effect.h"
#include "display/player.h"
#include "display/root.h"
#include "movie/log.h"
#include "render/render_handler.h"

#include <cstdio>

namespace swf
{

namespace
{

// The root of the character's player, while both live.
root* root_of(character* ch)
{
    player* p = ch ? ch->get_player() : nullptr;
    return p ? p->get_root() : nullptr;
}

} // namespace

// Both entries must hold a character, as neither pointer is tested. The depths are compared and
// not subtracted, so values far apart cannot overflow into the wrong sign.
int display_object_info::compare(const void* a, const void* b)
{
    const int da = static_cast<const display_object_info*>(a)->m_character->m_depth;
    const int db = static_cast<const display_object_info*>(b)->m_character->m_depth;
    return da < db ? -1 : (da > db ? 1 : 0);
}

display_list::~display_list()
{
    m_advance_snapshot.clear();
    m_display_object_array.clear();
}

character* display_list::get_character(int index) const
{
    if (index < 0 || index >= m_display_object_array.size())
        return nullptr;
    return m_display_object_array[index].m_character.get_ptr();
}

// A lower-bound search, right only while the array is sorted by depth. With depths 1, 3, 3, 7,
// asking for 3 narrows 0..4 to 0..2, 0..1 and 1..1 and gives 1; asking for 4 gives 3, the place
// where a 4 would go; asking for 9 gives 4, which is no entry, so callers test the result against
// the size.
int display_list::find_display_index(int depth) const
{
    int low = 0;
    int high = m_display_object_array.size();
    while (low < high)
    {
        const int middle = low + (high - low) / 2;
        if (m_display_object_array[middle].m_character->m_depth < depth)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

int display_list::get_display_index(int depth) const
{
    const int index = find_display_index(depth);
    if (index < m_display_object_array.size() && m_display_object_array[index].m_character->m_depth == depth)
        return index;
    return -1;
}

character* display_list::get_character_at_depth(int depth) const
{
    // A depth nobody has arrives at get_character as -1, which its range check turns into null.
    return get_character(get_display_index(depth));
}

// Scans instead of searching by depth, because an entry's depth can be out of step with its place,
// as when remove has set it to 0. The pointer is only compared, never followed.
int display_list::get_character_by_ptr(const character* ch) const
{
    for (int i = 0; i < m_display_object_array.size(); ++i)
    {
        if (m_display_object_array[i].m_character.get_ptr() == ch)
            return i;
    }
    return -1;
}

character* display_list::get_character_by_name(const ev_string& name) const
{
    for (int i = 0; i < m_display_object_array.size(); ++i)
    {
        character* ch = m_display_object_array[i].m_character.get_ptr();
        if (ch->m_name == name)
            return ch;
    }
    return nullptr;
}

character* display_list::get_character_by_name_i(const ev_stringi& name) const
{
    for (int i = 0; i < m_display_object_array.size(); ++i)
    {
        character* ch = m_display_object_array[i].m_character.get_ptr();
        if (name == ch->m_name.c_str())
            return ch;
    }
    return nullptr;
}

int display_list::get_highest_depth() const
{
    const int count = m_display_object_array.size();
    if (count == 0)
        return k_script_depth_base;
    // Sorting makes the last entry the highest. A highest depth of 5 is below the base, so 16383
    // wins and the answer is 16384; a highest depth of 16390 gives 16391.
    const int highest = m_display_object_array[count - 1].m_character->m_depth;
    return (highest > k_script_depth_base - 1 ? highest : k_script_depth_base - 1) + 1;
}

// The caller chooses an index from 0 to the count that keeps the depths in order. The tail moves
// up from the end, so no entry is overwritten before it has been copied: with three entries and
// index 1, entry 2 goes to 3, entry 1 goes to 2, and ch takes 1.
void display_list::insert(int index, character* ch)
{
    const int count = m_display_object_array.size();
    m_display_object_array.resize(count + 1);
    for (int i = count; i > index; --i)
        m_display_object_array[i].m_character = m_display_object_array[i - 1].m_character;
    m_display_object_array[index].m_character = ch;
}

void display_list::add_display_object(character* ch, int depth, bool replace, const cxform& cx, const matrix& mat,
                                      const effect& eff, float ratio, std::uint16_t clip_depth)
{
    if (!ch)
        return;
    // Held while the old character's handlers run.
    const smart_ptr<character> placed(ch);
    int index = find_display_index(depth);
    if (replace && index < m_display_object_array.size() &&
        m_display_object_array[index].m_character->m_depth == depth)
    {
        remove(index);
        // The old character's handlers may have changed the list.
        index = find_display_index(depth);
    }

    ch->m_depth = depth;
    ch->m_cxform = cx;
    ch->m_matrix = mat;
    ch->m_ratio = ratio;
    ch->m_clip_depth = clip_depth;
    ch->m_effect.m_blend_mode = eff.m_blend_mode;
    ch->m_effect.m_filters = eff.m_filters;
    ch->m_world_cxform_dirty = true;
    ch->m_world_matrix_dirty = true;

    insert(index, ch);
    // The character is already in the list when its first frame runs, so scripts there can find it
    // by depth or name. They may also move or remove it, so index is not used after this point.
    ch->execute_frame_tags(0, false);
    if (ch->has_keypress_event())
    {
        if (root* r = root_of(ch))
            r->get_key_listeners().add(ch);
    }
}

void display_list::move_display_object(int depth, bool use_cxform, const cxform& cx, bool use_matrix,
                                       const matrix& mat, bool use_effect, const effect& eff, float ratio,
                                       std::uint16_t /*clip_depth*/)
{
    if (m_display_object_array.size() == 0)
    {
        log_error("error: move_display_object() -- no objects on display list\n");
        return;
    }
    character* ch = get_character_at_depth(depth);
    if (!ch)
    {
        log_error("error: move_display_object() -- no object at depth %d\n", depth);
        return;
    }
    if (!ch->get_accept_anim_moves())
        return;
    if (use_cxform)
    {
        ch->m_cxform = cx;
        ch->m_world_cxform_dirty = true;
    }
    if (use_matrix)
    {
        ch->m_matrix = mat;
        ch->m_world_matrix_dirty = true;
    }
    if (use_effect)
    {
        ch->m_effect.m_blend_mode = eff.m_blend_mode;
        ch->m_effect.m_filters = eff.m_filters;
    }
    // The ratio has no use flag and is written on every accepted move. The clip depth passed in is
    // ignored: a placed character keeps the one add_display_object gave it.
    ch->m_ratio = ratio;
}

void display_list::replace_display_object(character* ch, int depth, bool use_cxform, const cxform& cx,
                                          bool use_matrix, const matrix& mat, bool use_effect, const effect& eff,
                                          float ratio, std::uint16_t clip_depth)
{
    const smart_ptr<character> old = get_character_at_depth(depth);
    if (!old)
    {
        add_display_object(ch, depth, true, cx, mat, eff, ratio, clip_depth);
        return;
    }
    // These are copies taken before the add, because removing the old character there runs
    // handlers that could still change its values.
    const cxform placed_cxform = use_cxform ? cx : old->m_cxform;
    const matrix placed_matrix = use_matrix ? mat : old->m_matrix;
    effect placed_effect;
    const effect& source = use_effect ? eff : old->m_effect;
    placed_effect.m_blend_mode = source.m_blend_mode;
    placed_effect.m_filters = source.m_filters;
    add_display_object(ch, depth, true, placed_cxform, placed_matrix, placed_effect, ratio, clip_depth);
}

void display_list::remove_display_object(int depth, int id)
{
    int index = get_display_index(depth);
    if (index < 0)
        return;
    if (id != -1)
    {
        const int count = m_display_object_array.size();
        // Characters sharing a depth stand side by side, so the scan ends where the depth changes.
        // With entries (depth 2, id 5), (2, 9) and (3, 9), asking for depth 2 and id 9 stops at
        // index 1; asking for id 7 runs on to index 2, whose depth is 3, and is logged.
        while (index < count && m_display_object_array[index].m_character->m_depth == depth &&
               m_display_object_array[index].m_character->m_id != id)
            ++index;
        if (index >= count || m_display_object_array[index].m_character->m_depth != depth)
        {
            log_error("remove_display_object: no character at depth %d with id %d\n", depth, id);
            return;
        }
    }
    remove(index);
}

void display_list::remove_display_object(character* ch)
{
    const int index = get_character_by_ptr(ch);
    if (index >= 0)
        remove(index);
}

void display_list::remove(int index)
{
    if (index < 0 || index >= m_display_object_array.size())
        return;
    // Held, and found again afterwards: the handlers below may add or
    // remove siblings, so the index no longer names this entry.
    const smart_ptr<character> ch = m_display_object_array[index].m_character;
    // Without this test an unload handler that removes its own character would enter this method
    // again and again.
    for (int i = 0; i < m_removing.size(); ++i)
    {
        if (m_removing[i] == ch.get_ptr())
            return;
    }
    m_removing.push_back(ch.get_ptr());

    ch->clear_display_objects();
    ch->on_event(event_id(event_id::KILLFOCUS));
    ch->on_event(event_id(event_id::UNLOAD));
    // From here until the entry goes, a 0 may stand among higher depths, so the entry is looked up
    // by pointer below and not by depth.
    ch->m_depth = 0;
    if (root* r = root_of(ch.get_ptr()))
        r->get_key_listeners().remove(ch.get_ptr());

    // Searched from the end, because removals nested in the handlers push and pop their own
    // entries above this one.
    for (int i = m_removing.size() - 1; i >= 0; --i)
    {
        if (m_removing[i] == ch.get_ptr())
        {
            m_removing.remove(i);
            break;
        }
    }
    const int at = get_character_by_ptr(ch.get_ptr());
    if (at >= 0)
        m_display_object_array.remove(at);
}

void display_list::clear()
{
    // Through a copy: handlers that add characters cannot keep it going.
    const array<display_object_info> snapshot(m_display_object_array);
    for (int i = 0; i < snapshot.size(); ++i)
    {
        const character* ch = snapshot[i].m_character.get_ptr();
        // Entries go lowest first, so the next one usually stands at index 0 and the full scan is
        // spared. A character that an earlier handler has already removed gives -1 and is skipped.
        const int index = (m_display_object_array.size() > 0 && m_display_object_array[0].m_character.get_ptr() == ch)
                              ? 0
                              : get_character_by_ptr(ch);
        if (index >= 0)
            remove(index);
    }
}

void display_list::clear_unaffected(array<int>& depths)
{
    const array<display_object_info> snapshot(m_display_object_array);
    for (int i = 0; i < snapshot.size(); ++i)
    {
        character* ch = snapshot[i].m_character.get_ptr();
        const int index = get_character_by_ptr(ch);
        if (index < 0)
            continue;
        // The depth is read now, since handlers of earlier removals may have changed it. With
        // depths 1, 2 and 4 in the list and 1 and 4 passed in, only the character at 2 is removed.
        bool kept = false;
        for (int d = 0; d < depths.size() && !kept; ++d)
            kept = depths[d] == ch->m_depth;
        if (!kept)
            remove(index);
    }
}

void display_list::swap_characters(character* a, character* b)
{
    const int ia = get_character_by_ptr(a);
    const int ib = get_character_by_ptr(b);
    if (ia < 0 || ib < 0)
        return;
    const smart_ptr<character> held = m_display_object_array[ia].m_character;
    m_display_object_array[ia].m_character = m_display_object_array[ib].m_character;
    m_display_object_array[ib].m_character = held;
}

void display_list::change_character_depth(character* ch, int depth)
{
    const int index = get_character_by_ptr(ch);
    if (index < 0)
        return;
    const smart_ptr<character> held(ch);
    // Taken out first, so that the search does not meet the entry at its old place with the new
    // depth. With depths 1, 4, 6 and the 1 changed to 5, the search runs over 4, 6 and gives index
    // 1, which makes 4, 5, 6.
    m_display_object_array.remove(index);
    ch->m_depth = depth;
    insert(find_display_index(depth), ch);
}

void display_list::advance(float delta_seconds)
{
    const int count = m_display_object_array.size();
    // An empty list returns before the snapshot is touched, so an earlier snapshot keeps its
    // references until an advance finds entries again.
    if (count == 0)
        return;
    m_advance_snapshot.resize(count);
    for (int i = 0; i < count; ++i)
        m_advance_snapshot[i].m_character = m_display_object_array[i].m_character;
    // The size is read again each step: an advance that reaches this list
    // again replaces the snapshot.
    for (int i = 0; i < m_advance_snapshot.size(); ++i)
    {
        // A counted copy, as a nested advance may overwrite this very snapshot entry while the
        // character is still running.
        const smart_ptr<character> ch = m_advance_snapshot[i].m_character;
        if (ch)
            ch->advance(delta_seconds);
    }
}

void display_list::push_back(character* ch)
{
    if (ch)
        insert(m_display_object_array.size(), ch);
}

void display_list::release_all()
{
    m_display_object_array.clear();
}

void display_list::display()
{
    // Text fields wait for the root's buffered-text list when the root
    // buffers them; that list itself draws them.
    // Depths of the masks in force, innermost last: each begun mask is
    // ended exactly once, innermost first, before the first visible
    // character above its clip depth or at the end of the list.
    array<int> masks;
    for (int i = 0; i < m_display_object_array.size(); ++i)
    {
        // Held for its call: a display callback may change the list.
        const smart_ptr<character> ch = m_display_object_array[i].m_character;
        if (!ch || !ch->get_visible())
            continue;
        // A mask with clip depth 5 still covers a character at depth 5; one at depth 6 ends it,
        // and the loop goes on to the next mask outward.
        while (masks.size() > 0 && ch->m_depth > masks.back())
        {
            render::disable_mask();
            masks.resize(masks.size() - 1);
        }
        // Both are read before the display call, which may change them: the mask begun here has to
        // be ended under the same condition, and the old depth is needed to find the way on.
        const int clip_depth = ch->m_clip_depth;
        const int depth = ch->m_depth;
        if (clip_depth != 0)
            render::begin_submit_mask();
        bool buffered = false;
        if (ch->is(30))
        {
            root* r = root_of(ch.get_ptr());
            // The buffered list is drawn through this same method; without the comparison with
            // this it would append to itself instead of drawing.
            if (r && r->get_text_buffering() && r->get_buffered_texts() != this)
            {
                r->get_buffered_texts()->push_back(ch.get_ptr());
                buffered = true;
            }
        }
        if (!buffered)
            ch->display();
        if (clip_depth != 0)
        {
            render::end_submit_mask();
            masks.push_back(clip_depth);
        }
        // Its call may have moved entries: go on after where it stands now,
        // or, when it has left, with the first entry at its old depth.
        if (i >= m_display_object_array.size() || m_display_object_array[i].m_character != ch)
        {
            const int at = get_character_by_ptr(ch.get_ptr());
            // The loop's own increment follows. A character now found at 4 leads on to 5; when it
            // has left and the first entry at its old depth or above is at 3, i becomes 2 and the
            // next step looks at 3.
            i = at >= 0 ? at : find_display_index(depth) - 1;
        }
    }
    for (int i = 0; i < masks.size(); ++i)
        render::disable_mask();
}

void display_list::clear_refs(as_object_set* visited, as_object* target)
{
    for (int i = 0; i < m_display_object_array.size(); ++i)
    {
        // Held because cutting references may release this character during its own call.
        const smart_ptr<character> ch = m_display_object_array[i].m_character;
        if (ch)
            ch->clear_refs(visited, target);
    }
}

void display_list::dump(ev_string& indent)
{
    indent += "  ";
    std::printf("%s*** displaylist ***\n", indent.c_str());
    for (int i = 0; i < m_display_object_array.size(); ++i)
    {
        const character* ch = m_display_object_array[i].m_character.get_ptr();
        if (ch->m_name.length() > 0)
            std::printf("%s%s\n", indent.c_str(), ch->m_name.c_str());
        else
            std::printf("%s<noname>\n", indent.c_str());
    }
    // Takes off just the two spaces added above, so the caller gets its indent back unchanged.
    indent.resize(indent.length() - 2);
}

} // namespace swf
