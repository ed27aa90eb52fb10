/*
 * Runs a placed button as a small state machine. on_event sets m_mouse_state to UP, OVER or DOWN,
 * then plays the transition's sound and runs the matching actions in the parent. is_active
 * compares that state with a record's flags, and display, get_bound and advance use it to choose
 * among the child instances. Slot i of m_record_instances belongs to record i of the definition,
 * which fills the slots after construction; a slot may be null. Mouse hits are tested against the
 * definition's hit-test records instead, whatever the state.
 */
#include "display/button_character_instance.h"

#include "as/event_id.h"
#include "display/button_character_def.h"
#include "movie/sound.h"
#include "movie/sound_sample.h"

#include <cfloat>

namespace swf
{

namespace
{

// The key code a button's 7-bit key code k stands for, for k below 32;
// 0 stands for no key.
int button_key_code(int k)
{
    // Codes from 32 up pass through unchanged. A condition word of 0x0200 holds code 1 and gives
    // 37; 0x8200 holds 65 and gives 65. An entry of 0 is never matched by on_event.
    static const int table[32] = {0, 37, 39, 36, 35, 45, 46, 0, 8, 0, 0, 0, 0, 13, 38, 40,
                                  34, 33, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    return k >= 0 && k < 32 ? table[k] : k;
}

} // namespace

button_character_instance::button_character_instance(player* p, button_character_definition* def,
                                                     character* parent, int id)
    : character(p, parent, id), m_def(def), m_mouse_state(UP)
{
    // The slots start null, one for each record, or none without a definition;
    // create_character_instance assigns them by index and does not grow the array.
    m_record_instances.resize(def ? def->m_records.size() : 0);
}

button_character_instance::~button_character_instance()
{
    m_record_instances.clear();
    m_def = nullptr;
}

bool button_character_instance::is_active(int record) const
{
    if (!m_def || record < 0 || record >= m_def->m_records.size())
        return false;
    const button_record& r = m_def->m_records[record];
    // A record may be shown in several states. One with only the hit-test flag is active in none
    // of them, so it is never drawn yet still catches the mouse.
    return (m_mouse_state == UP && r.m_up) || (m_mouse_state == DOWN && r.m_down) ||
           (m_mouse_state == OVER && r.m_over);
}

void button_character_instance::display()
{
    if (!get_visible() || !is_visible())
        return;
    // Going up by index draws later records over earlier ones.
    for (int i = 0; i < m_record_instances.size(); ++i)
    {
        if (m_record_instances[i] && is_active(i))
            m_record_instances[i]->display();
    }
    do_display_callback();
}

void button_character_instance::get_bound(rect* bound)
{
    // Without records the caller's rectangle is left untouched. With records but none active, it
    // comes back as the inverted starting value set below, which any real rectangle replaces when
    // expanded.
    if (!m_def || m_def->m_records.size() == 0)
        return;
    *bound = rect(FLT_MAX, -FLT_MAX, FLT_MAX, -FLT_MAX);
    for (int i = 0; i < m_record_instances.size(); ++i)
    {
        character* ch = m_record_instances[i].get_ptr();
        if (!ch || !is_active(i))
            continue;
        rect r;
        ch->get_bound(&r);
        // The child's bound is in the button's space; this takes it to the parent's, the space
        // this method answers in.
        m_matrix.transform(&r);
        bound->expand_to_rect(r);
    }
}

character* button_character_instance::get_topmost_mouse_entity(float x, float y)
{
    if (!get_visible() || !m_def)
        return nullptr;
    point local;
    // The point arrives in the parent's space and is undone first through the button's matrix,
    // then through the record's. With the button moved by (100, 50) and the record by (10, 0), the
    // point (115, 60) becomes (15, 10) and then (5, 10).
    m_matrix.transform_by_inverse(&local, point(x, y));
    for (int i = 0; i < m_def->m_records.size(); ++i)
    {
        const button_record& r = m_def->m_records[i];
        if (!r.m_hit_test || !r.m_character_def)
            continue;
        point sub;
        r.m_matrix.transform_by_inverse(&sub, local);
        // The test asks the shared definition, so the hit area needs no instance. The button
        // itself is returned, so its children are not offered as mouse targets here.
        if (r.m_character_def->point_test_local(sub.x, sub.y))
            return this;
    }
    return nullptr;
}

void button_character_instance::advance(float delta_seconds)
{
    do_mouse_drag();
    for (int i = 0; i < m_record_instances.size(); ++i)
    {
        character* ch = m_record_instances[i].get_ptr();
        if (!ch)
            continue;
        // A child not shown in the current state does not advance, but must still be marked as
        // reached.
        if (is_active(i))
            ch->advance(delta_seconds);
        else
            ch->alive();
    }
}

bool button_character_instance::alive()
{
    // The records' instances live in no display list: the button keeps
    // them reached in every collection, shown or not.
    character::alive();
    for (int i = 0; i < m_record_instances.size(); ++i)
    {
        if (character* ch = m_record_instances[i].get_ptr())
            ch->alive();
    }
    return true;
}

void button_character_instance::this_alive_step(array<as_object*>* pending)
{
    character::this_alive_step(pending);
    for (int i = 0; i < m_record_instances.size(); ++i)
    {
        // Children are queued for the caller to visit rather than visited here, which avoids
        // recursion through deep nesting.
        if (character* ch = m_record_instances[i].get_ptr())
            pending->push_back(ch);
    }
}

void button_character_instance::clear_refs_step(const ref_cut& cut, array<as_object*>* pending)
{
    character::clear_refs_step(cut, pending);
    for (int i = 0; i < m_record_instances.size(); ++i)
    {
        character* ch = m_record_instances[i].get_ptr();
        // A cut slot is emptied, not erased, to keep the indices in step with the records. ch is
        // not used after that, since the slot may have held its last reference.
        if (cut(ch))
            m_record_instances[i] = nullptr;
        else if (ch)
            pending->push_back(ch);
    }
}

void button_character_instance::execute_frame_tags(int frame, bool state_only)
{
    // Frame tags can run code that removes the button; this reference keeps the array valid until
    // the loop ends.
    const smart_ptr<button_character_instance> hold(this);
    for (int i = 0; i < m_record_instances.size(); ++i)
    {
        if (character* ch = m_record_instances[i].get_ptr())
            ch->execute_frame_tags(frame, state_only);
    }
}

character_def* button_character_instance::get_character_def()
{
    return m_def.get_ptr();
}

bool button_character_instance::has_keypress_event()
{
    if (!m_def)
        return false;
    for (int i = 0; i < m_def->m_actions.size(); ++i)
    {
        if (m_def->m_actions[i].m_conditions & button_action::KEY_MASK)
            return true;
    }
    return false;
}

bool button_character_instance::on_event(const event_id& id)
{
    // The scripts run below may remove the button or its parent, so all three objects are held
    // until the return. The result tells only whether an action ran: state and sound can change
    // even when it is false.
    const smart_ptr<button_character_instance> hold(this);
    const smart_ptr<character> parent = get_parent();
    const smart_ptr<button_character_definition> def = m_def;
    if (!parent || !def)
        return false;

    bool ran = false;
    if (id.m_id == event_id::KEY_PRESS)
    {
        // Every matching action runs, not just the first, and a key press leaves the mouse state
        // and sounds alone.
        for (int i = 0; i < def->m_actions.size(); ++i)
        {
            const button_action& a = def->m_actions[i];
            const int expected = button_key_code(a.key_code());
            // The expected event carries no arguments.
            if (expected != 0 && expected == id.m_key_code && id.m_args == nullptr)
            {
                parent->do_actions(a.m_buffers);
                ran = true;
            }
        }
        return ran;
    }

    int state = 0;
    // Stays -1 for RELEASE_OUTSIDE, DRAG_OVER and DRAG_OUT, which have no entry among the four
    // sounds.
    int sound = -1;
    int condition = 0;
    switch (id.m_id)
    {
    case event_id::PRESS:
        state = DOWN;
        sound = 2;
        condition = button_action::OVER_UP_TO_OVER_DOWN;
        break;
    case event_id::RELEASE:
        state = OVER;
        sound = 3;
        condition = button_action::OVER_DOWN_TO_OVER_UP;
        break;
    case event_id::RELEASE_OUTSIDE:
        state = UP;
        condition = button_action::OUT_DOWN_TO_IDLE;
        break;
    case event_id::ROLL_OVER:
        state = OVER;
        sound = 1;
        condition = button_action::IDLE_TO_OVER_UP;
        break;
    case event_id::ROLL_OUT:
        state = UP;
        sound = 0;
        condition = button_action::OVER_UP_TO_IDLE;
        break;
    case event_id::DRAG_OVER:
        state = DOWN;
        condition = button_action::OUT_DOWN_TO_OVER_DOWN;
        break;
    case event_id::DRAG_OUT:
        // With the mouse held down outside, the button shows its over state until DRAG_OVER or
        // RELEASE_OUTSIDE arrives.
        state = OVER;
        condition = button_action::OVER_DOWN_TO_OUT_DOWN;
        break;
    default:
        return false;
    }
    // Set before the scripts run, so they already see the button in its new state.
    m_mouse_state = state;

    sound_handler* handler = get_sound_handler();
    if (def->m_sounds && handler && sound >= 0)
    {
        const button_character_definition::button_sound_info& bs = def->m_sounds[sound];
        if (bs.m_sound_id != 0 && bs.m_sample)
        {
            if (bs.m_info.m_stop_playback)
                handler->stop_sound(bs.m_sample->m_sound_handler_id);
            else
                handler->play_sound(bs.m_sample->m_sound_handler_id, bs.m_info.m_loop_count);
        }
    }

    for (int i = 0; i < def->m_actions.size(); ++i)
    {
        const button_action& a = def->m_actions[i];
        // Conditions are bits, so one action can serve several transitions: 0x0009 runs on both
        // ROLL_OVER (1) and RELEASE (8). The key code sits above these bits and cannot match.
        if (a.m_conditions & condition)
        {
            parent->do_actions(a.m_buffers);
            ran = true;
        }
    }
    return ran;
}

} // namespace swf
