// A SWF button on stage. It owns an instance of every record's character,
// shows those of its current mouse state (0 up, 1 down, 2 over), answers
// hit tests through its hit-test records, changes state on the mouse events
// the root sends it, runs the matching conditional actions in its parent
// clip, starts or stops the transition sounds, and runs the actions bound
// to key presses (a button with such actions joins the root's key
// listeners when placed).
#pragma once

#include "base/container.h"
#include "base/smart_ptr.h"
#include "display/character.h"

namespace swf
{

class button_character_definition;

class button_character_instance : public character
{
public:
    enum mouse_state
    {
        UP = 0,
        DOWN = 1,
        OVER = 2
    };

    // One empty slot per record; the definition fills them.
    button_character_instance(player* p, button_character_definition* def, character* parent, int id);
    ~button_character_instance() override;

    // The state machine: mouse events (codes 1-7) set the state, sound and
    // run the actions of their transition; a key press runs the actions of
    // its key. True when an action ran.
    bool on_event(const event_id& id) override;
    // Active records' instances advance; hidden ones are only kept alive.
    void advance(float delta_seconds) override;
    // The button itself when a hit-test record's definition holds the
    // point (in the parent's coordinates); null when invisible.
    character* get_topmost_mouse_entity(float x, float y) override;
    void execute_frame_tags(int frame, bool state_only) override;
    void display() override;
    // The union of the active records' bounds in the parent's space: empty
    // (x min above x max) when none is active, unchanged without records.
    void get_bound(rect* bound) override;
    character_def* get_character_def() override;
    bool has_keypress_event() override;
    bool can_handle_mouse_event() override { return true; }
    // Marks the records' instances too: they live in no display list.
    bool alive() override;

    // Whether the record shows in the current state.
    bool is_active(int record) const;
    int get_mouse_state_value() const { return m_mouse_state; }
    // The definition fills them; null for a record without a character.
    array<smart_ptr<character>>& get_record_instances() { return m_record_instances; }

protected:
    // The collector's walks pass on to the records' instances besides the
    // members: a ring through a record's instance back to the button (its
    // _parent) is cut like any other.
    void this_alive_step(array<as_object*>* pending) override;
    void clear_refs_step(const ref_cut& cut, array<as_object*>* pending) override;

private:
    smart_ptr<button_character_definition> m_def;
    array<smart_ptr<character>> m_record_instances;
    int m_mouse_state;
};

} // namespace swf
