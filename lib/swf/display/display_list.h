// The characters a movie clip shows, sorted by depth: the lowest is drawn
// first. The list places, moves, replaces, removes and re-orders them,
// sends the unload events when it lets one go, advances them once a frame
// and draws them, with mask layers (clip depths) through the render
// handler. Script handlers that run during those steps may change the list:
// every walk holds the character it works on and finds it again by
// pointer afterwards.
#pragma once

#include "as/as_object.h"
#include "base/container.h"
#include "base/geometry.h"
#include "base/smart_ptr.h"
#include "display/character.h"

#include <cstdint>

namespace swf
{

// One entry: a counted reference to a character.
struct display_object_info
{
    display_object_info() {}
    explicit display_object_info(character* ch) : m_character(ch) {}

    // -1, 0 or 1 by the characters' depths.
    static int compare(const void* a, const void* b);

    smart_ptr<character> m_character;
};

class display_list
{
public:
    // Script depth 0 is list depth 16384.
    static const int k_script_depth_base = 16384;

    display_list() {}
    // Lets the snapshot go, then the live list, without any events.
    ~display_list();

    int size() const { return m_display_object_array.size(); }
    // The character at an index; null outside the list.
    character* get_character(int index) const;

    // The lowest index whose depth is at least depth (the count when every
    // depth is smaller).
    int find_display_index(int depth) const;
    // The lowest index whose depth is depth, or -1.
    int get_display_index(int depth) const;
    character* get_character_at_depth(int depth) const;
    int get_character_by_ptr(const character* ch) const;
    // The first character in list order with that name: exactly, or
    // ignoring letter case.
    character* get_character_by_name(const ev_string& name) const;
    character* get_character_by_name_i(const ev_stringi& name) const;
    // 16384 when empty, else the larger of 16383 and the highest depth, plus 1.
    int get_highest_depth() const;

    // Places a character at a depth with the given placement. With replace,
    // a character already there is removed first (its events run);
    // without, the new one goes before it. A clip runs its first frame.
    void add_display_object(character* ch, int depth, bool replace, const cxform& cx, const matrix& mat,
                            const effect& eff, float ratio, std::uint16_t clip_depth);
    // Changes the placement of the first character at a depth (the parts
    // whose use flag is set, and the ratio); logged when there is none.
    // A character under script control keeps its placement.
    void move_display_object(int depth, bool use_cxform, const cxform& cx, bool use_matrix, const matrix& mat,
                             bool use_effect, const effect& eff, float ratio, std::uint16_t clip_depth);
    // Puts a character in the place of the one at a depth, keeping the old
    // one's colour transform, matrix and effect where the use flags are
    // off; at an empty depth it is placed with the given values.
    void replace_display_object(character* ch, int depth, bool use_cxform, const cxform& cx, bool use_matrix,
                                const matrix& mat, bool use_effect, const effect& eff, float ratio,
                                std::uint16_t clip_depth);
    // The first character at the depth, or with id not -1 the first there
    // with that id (logged when none has it).
    void remove_display_object(int depth, int id);
    void remove_display_object(character* ch);
    // Removes the entry at an index: the character's own children first,
    // then its kill-focus and unload events, then its depth becomes 0 and
    // it leaves the list, wherever its handlers have moved it meanwhile.
    void remove(int index);
    // Removes every character the list holds when the call starts, lowest
    // depth first; what their handlers add stays.
    void clear();
    // Removes, in the same way, every character whose depth is not listed.
    void clear_unaffected(array<int>& depths);
    // Exchanges the places of two characters whose depths the caller has
    // exchanged; nothing unless both are in the list.
    void swap_characters(character* a, character* b);
    // A new depth, and the character moved to its place (before any other
    // character at that depth), without events.
    void change_character_depth(character* ch, int depth);

    // Appends without placing anything and without events (the root's
    // buffered texts), and lets every entry go the same way.
    void push_back(character* ch);
    void release_all();

    // Advances every character of the list as it is when the call starts:
    // one removed meanwhile still advances, one added waits for the next
    // frame.
    void advance(float delta_seconds);
    // Draws every visible character, masks by clip depth.
    void display();

    // The collector's cut of references to target, passed to every entry.
    void clear_refs(as_object_set* visited, as_object* target);
    // The list on the standard output, indented two spaces more than indent.
    void dump(ev_string& indent);

private:
    display_list(const display_list&) = delete;
    display_list& operator=(const display_list&) = delete;

    // Inserts at an index, taking a reference.
    void insert(int index, character* ch);

    array<display_object_info> m_display_object_array;
    // The list as the last advance found it, kept until the next one.
    array<display_object_info> m_advance_snapshot;
    // Characters whose removal is running its events now: a handler that
    // removes the same character again leaves it to that removal.
    array<character*> m_removing;
};

} // namespace swf
