/*
 * Plays the timeline of one movie clip: it steps the play head, runs each frame's tags against a
 * display list of children, and queues and runs the script actions those tags bring. advance
 * drives this: it runs actions left by jumps, steps the frame, calls the enter-frame handler, runs
 * the queued actions and then advances the children. goto_frame changes the display list at once
 * but leaves its actions in m_goto_action_list for the next advance. The rest places and removes
 * children, resolves members and variables for scripts, answers mouse hits and bounds, and makes
 * clips at run time. Stage-wide matters such as drag and background colour go to the root, when
 * there is one. Many methods that run scripts or tags hold a reference to the clip first, because
 * what they run may drop the last one.
 */
#include "display/sprite_instance.h"

#include "as/swf_as_sprite.h"

#include "as/action_buffer.h"
#include "as/as_function.h"
#include "as/event_id.h"
#include "as/as_string.h"
#include "display/canvas.h"
#include "display/player.h"
#include "display/root.h"
#include "movie/movie_def_impl.h"
#include "movie/sprite_definition.h"
#include "text/edit_text.h"
#include "movie/execute_tag.h"
#include "movie/log.h"
#include "movie/movie_definition.h"
#include "movie/place_object.h"
#include "render/filter_engine.h"
#include "render/render_handler.h"

#include <cmath>
#include <cfloat>
#include <cstdio>
#include <cstring>

namespace swf
{

namespace
{
// Passes of jump actions one advance runs before leaving the rest for the
// next one.
const int k_max_goto_passes = 12;
} // namespace

// The clip starts playing at frame 0, but no frame tags run here. Until the first advance has
// finished, m_on_load_called stays false, which keeps the play head on its frame and the
// enter-frame event unsent.
sprite_instance::sprite_instance(player* p, movie_definition_sub* def, root* r, character* parent, int id)
    : character(p, parent, id), m_enabled(true), m_def(def), m_root(r), m_play_state(PLAY), m_current_frame(0),
      m_has_on_enter_frame(false), m_as_environment(p), m_on_load_called(false), m_frame_scripts(nullptr)
{
    // The clip is the target of its own environment, the one its queued actions, event handlers
    // and frame scripts run in.
    m_as_environment.set_target(this);
    // The init-action flags are not sized by the frame count the header
    // announces: they grow for the frames that have init actions.
    if (p)
        p->set_alive(this);
    // Clips are made by MovieClip: the player's function when it has one,
    // so that every clip shares it.
    as_value ctor;
    // Without a player, or when the global MovieClip is missing or no longer a function, the
    // native constructor stands in, so the clip is given a constructor in either case.
    as_object* global = p ? p->get_global() : nullptr;
    if (!global || !global->get_member("MovieClip", &ctor) || !ctor.is_function())
        ctor = as_value(as_global_movieclip_ctor);
    set_ctor(ctor);
}

sprite_instance::~sprite_instance()
{
    // The map belongs to this clip alone and exists only once add_script has been used; deleting
    // null does nothing.
    delete m_frame_scripts;
    m_frame_scripts = nullptr;
    m_pending_frame_script = nullptr;
}

int sprite_instance::get_frame_count() const
{
    // Zero without a definition. The range checks in goto_frame, add_script and call_frame_actions
    // then refuse every frame, which is what lets call_frame_actions use m_def without asking
    // again.
    return m_def ? m_def->get_frame_count() : 0;
}

int sprite_instance::get_loading_frame() const
{
    return m_def ? m_def->get_loading_frame() : 0;
}

movie_definition* sprite_instance::get_movie_definition()
{
    return m_def.get_ptr();
}

character_def* sprite_instance::get_character_def()
{
    return m_def.get_ptr();
}

// Root forwarders.

void sprite_instance::get_mouse_state(int* x, int* y, int* buttons)
{
    // Without a root the three outputs are left as they were, so the caller must give them values
    // first.
    if (get_root())
        get_root()->get_mouse_state(x, y, buttons);
}

float sprite_instance::get_pixel_scale() const
{
    return get_root() ? get_root()->get_pixel_scale() : 1.0f;
}

void sprite_instance::get_drag_state(drag_state* st)
{
    // As with the mouse state, *st is not written when there is no root.
    if (get_root() && st)
        get_root()->get_drag_state(st);
}

void sprite_instance::set_drag_state(const drag_state& st)
{
    if (get_root())
        get_root()->set_drag_state(st);
}

void sprite_instance::stop_drag()
{
    if (get_root())
        get_root()->stop_drag();
}

void sprite_instance::set_background_color(const rgba& color)
{
    if (get_root())
        get_root()->set_background_color(color);
}

float sprite_instance::get_background_alpha() const
{
    return get_root() ? get_root()->get_background_alpha() : 1.0f;
}

character* sprite_instance::get_root_movie()
{
    return get_root() ? get_root()->get_root_movie() : nullptr;
}

character_def* sprite_instance::find_exported_resource(const ev_string& symbol)
{
    // Only a definition passing is(7), a whole movie, is asked for exports. Any other clip passes
    // the question to its parent, so the nearest enclosing movie that knows the symbol wins, and
    // null comes back once the top is passed.
    if (m_def && m_def->is(7))
    {
        if (character_def* def = m_def->get_exported_resource(symbol))
            return def;
    }
    character* parent = get_parent();
    return parent ? parent->find_exported_resource(symbol) : nullptr;
}

void sprite_instance::set_fps(float fps)
{
    if (get_root())
        get_root()->set_frame_rate(fps);
}

// Events and handlers.

bool sprite_instance::on_event(const event_id& id)
{
    // The handler may remove this clip from its parent; the reference keeps the clip and its
    // environment alive until the stack has been tidied below.
    const smart_ptr<sprite_instance> hold(this);
    const ev_stringi& name = id.get_function_name();
    if (name.length() == 0)
        return false;
    as_value method;
    // The lookup goes to as_object directly rather than to this class's get_member, so a child
    // that happens to bear the event's name is not taken for a handler.
    if (!as_object::get_member(name, &method))
        return false;
    const int nargs = id.m_args ? id.m_args->size() : 0;
    // Arguments go on the stack last first, so that the first one ends on top, where get_top_index
    // points. With arguments a and b, b is pushed and then a. The drop after the call takes the
    // same number off again and must match it, or the stack would grow with each event.
    for (int i = nargs - 1; i >= 0; --i)
        m_as_environment.push((*id.m_args)[i]);
    const as_value this_value(static_cast<as_object*>(this));
    swf::call_method(method, &m_as_environment, this_value, nargs, m_as_environment.get_top_index());
    m_as_environment.drop(nargs);
    // True means that a member of that name was found; what the call returned is discarded.
    return true;
}

void sprite_instance::notify_set_member(const ev_stringi& name, const as_value& /*v*/)
{
    const char* text = name.c_str();
    if (std::strcmp(text, "onEnterFrame") == 0)
    {
        // The flag spares advance a member lookup on every frame for clips that never had such a
        // handler. Assigning another value later does not lower it here; on_event then looks the
        // member up afresh.
        m_has_on_enter_frame = true;
        return;
    }
    // A quick way out for ordinary variables. The second character is read only when the first is
    // 'o', so an empty name is not read past its end.
    if (text[0] != 'o' || text[1] != 'n')
        return;
    // Names are compared without regard to case below, so the capitals in this table do not
    // matter.
    static const char* const mouse_handlers[] = {"onKeyPress", "onRelease",        "onDragOver", "onDragOut",
                                                 "onPress",    "onReleaseOutside", "onRollout",  "onRollover"};
    for (const char* handler : mouse_handlers)
    {
        if (ev_string::stricmp(text, handler) == 0)
        {
            // can_handle_mouse_event reads this flag and then accepts the mouse without asking the
            // callback.
            m_has_mouse_handler = true;
            return;
        }
    }
}

bool sprite_instance::alive()
{
    this_alive();
    if (player* p = get_player())
        p->set_alive(this);
    // Each child's alive is called in turn, so a nested clip carries the call on to its own
    // children and the whole subtree is marked.
    for (int i = 0; i < m_display_list.size(); ++i)
    {
        if (character* ch = m_display_list.get_character(i))
            ch->alive();
    }
    return true;
}

void sprite_instance::this_alive_step(array<as_object*>* pending)
{
    character::this_alive_step(pending);
    // Both collector steps share walk_owned and differ in the cut they hand it: a default one
    // here, the caller's own in clear_refs_step.
    walk_owned(ref_cut(), pending);
}

void sprite_instance::clear_refs_step(const ref_cut& cut, array<as_object*>* pending)
{
    character::clear_refs_step(cut, pending);
    walk_owned(cut, pending);
    m_as_environment.clear_refs_step(cut, pending);
}

void sprite_instance::walk_owned(const ref_cut& cut, array<as_object*>* pending)
{
    // Owned objects are put on the pending list instead of being walked from here, so deep nesting
    // of clips does not deepen the call stack. Children are only reported, whatever the cut says;
    // the frame scripts below are the references this walk can release.
    for (int i = 0; i < m_display_list.size(); ++i)
    {
        if (character* ch = m_display_list.get_character(i))
            pending->push_back(ch);
    }
    if (m_frame_scripts)
    {
        for (hash<int, smart_ptr<as_function>>::const_iterator it = m_frame_scripts->begin();
             it != m_frame_scripts->end(); ++it)
        {
            // The walk changes the slots in place and never adds or removes
            // an entry.
            smart_ptr<as_function>& script = const_cast<smart_ptr<as_function>&>(it->value);
            // A released script leaves its key behind with a null function. set_frame_script copes
            // with that: it finds the entry and ends up with no pending script.
            if (cut(script.get_ptr()))
                script = nullptr;
            else if (script)
                pending->push_back(script.get_ptr());
        }
    }
    if (cut(m_pending_frame_script.get_ptr()))
        m_pending_frame_script = nullptr;
    else if (m_pending_frame_script)
        pending->push_back(m_pending_frame_script.get_ptr());
}

// Advance and drawing.

void sprite_instance::advance(float delta_seconds)
{
    // The order of the steps matters. Actions left by jumps run before the play head moves, the
    // enter-frame handler runs before the new frame's actions, and the children come last, so they
    // advance with whatever this clip's scripts have just done to them.
    const smart_ptr<sprite_instance> hold(this);
    // The first advance binds the registered class, then sends the load
    // event. The root movie clip hears it from its root, after this first
    // advance, so that it hears it once and its frame 0 actions can set the
    // handler.
    if (!m_on_load_called && m_def)
        m_def->instanciate_registered_class(this);
    // The root movie clip is skipped because its root sends it the load event; sending it here as
    // well would run the handler twice.
    if (!m_on_load_called && !(get_root() && get_root()->get_root_movie() == this))
        on_event(event_id(event_id::LOAD));

    // A clip hidden after its first advance freezes with its subtree.
    if (!m_visible && m_on_load_called)
        return;

    do_mouse_drag();

    // Each pass copies the queue, empties it and runs the copy, so a jump made by a running action
    // fills an empty queue and causes another pass. Two frames that keep jumping to each other
    // would never finish: after passes 0 to 11 the loop logs and stops, and what is still queued
    // waits for the next advance.
    for (int pass = 0; m_goto_action_list.size() > 0; ++pass)
    {
        if (pass >= k_max_goto_passes)
        {
            log_msg("stop recursive loop gotoAndPlay/gotoAndStop (more than 10)\n");
            break;
        }
        m_running_goto_actions.resize(0);
        for (int i = 0; i < m_goto_action_list.size(); ++i)
            m_running_goto_actions.push_back(m_goto_action_list[i]);
        m_goto_action_list.resize(0);
        execute_actions(&m_as_environment, m_running_goto_actions);
        m_running_goto_actions.resize(0);
    }

    // The first advance does not step, so the starting frame lasts until the second one. A stopped
    // clip skips only this block: its handler, its queued actions and its children still run.
    if (m_play_state == PLAY && m_on_load_called)
    {
        const int frame_count = get_frame_count();
        const int previous = m_current_frame;
        ++m_current_frame;
        // After the last frame the clip loops: with 10 frames, 9 becomes 10 and then 0. With a
        // single frame, 0 becomes 1 and then 0 again, which equals the previous frame, so its tags
        // are not run a second time.
        if (m_current_frame >= frame_count)
            m_current_frame = 0;
        if (m_current_frame != previous)
        {
            // Looping back must not simply replay frame 0 over the old children. The depths frame
            // 0 fills are collected, so that children there can stay and be moved by
            // add_display_object, keeping their own play heads and variables, while the rest are
            // cleared.
            if (m_current_frame == 0 && frame_count > 1)
            {
                array<int> depths;
                if (const execute_tag_list* playlist = m_def->get_playlist(0))
                {
                    for (int i = 0; i < playlist->size(); ++i)
                    {
                        // The value packs the depth into the high 16 bits and the character id
                        // into the low 16. Character 7 at depth 3 is 0x00030007, and shifting
                        // right by 16 gives 3. The unsigned type makes the shift bring in zeros
                        // instead of copies of the sign bit.
                        const unsigned int depth_id =
                            static_cast<unsigned int>((*playlist)[i]->get_depth_id_of_replace_or_add_tag());
                        depths.push_back(static_cast<int>(depth_id >> 16));
                    }
                }
                // One entry is pushed for each tag, so the list is empty only when frame 0 has no
                // tags, and then nothing on the display list is to be kept.
                if (depths.size() == 0)
                    m_display_list.clear();
                else
                    m_display_list.clear_unaffected(depths);
            }
            execute_frame_tags(m_current_frame, false);
        }
    }

    // Not sent during the first advance, which has the load event instead.
    if (m_on_load_called && m_has_on_enter_frame)
        on_event(event_id(event_id::ENTER_FRAME));

    // This also runs actions queued before the first advance, which is how the starting frame's
    // scripts get their turn without a frame step.
    do_actions();
    m_display_list.advance(delta_seconds);
    // Raised last, so that everything above sees the whole first advance as the first one.
    m_on_load_called = true;
}

void sprite_instance::display()
{
    if (!get_visible() || !is_visible())
        return;
    const smart_ptr<sprite_instance> hold(this);
    // A clip that is drawn before it was ever advanced gets its first advance here, so its load
    // handler and first actions have run before it is seen. The one second does not move this
    // clip's play head; it is only passed on to the children.
    if (!m_on_load_called)
        advance(1.0f);
    // Leaving here also skips the display callback, as it does for a hidden clip.
    if (get_world_cxform().m_[3][0] == 0.0f)
        return;
    if (render_handler* handler = get_render_handler())
        handler->set_blend_mode(get_blend_mode());
    // A filtered clip comes from the filter engine's atlas when an engine
    // exists and holds its picture; nothing in the program makes one.
    if (filter_engine* engine = filter_engine::s_instance)
    {
        // The callback belongs to the clip and not to its children, so it has to run on this path
        // too.
        if (m_effect.m_filters.size() > 0 && engine->display_cached(this))
        {
            do_display_callback();
            return;
        }
    }
    m_display_list.display();
    do_display_callback();
}

void sprite_instance::update_world_matrix()
{
    // The clip's own matrix is brought up to date first, because the children's world matrices
    // build on it. The colour transform below follows the same order.
    character::update_world_matrix();
    for (int i = 0; i < m_display_list.size(); ++i)
    {
        if (character* ch = m_display_list.get_character(i))
            ch->update_world_matrix();
    }
}

void sprite_instance::update_world_cxform()
{
    character::update_world_cxform();
    for (int i = 0; i < m_display_list.size(); ++i)
    {
        if (character* ch = m_display_list.get_character(i))
            ch->update_world_cxform();
    }
}

// Frames.

void sprite_instance::execute_frame_tags(int frame, bool state_only)
{
    // Runs one frame's tags in one of two ways. In full, the tags change the display list and
    // queue their actions; with state_only, used for frames a jump passes over, they only change
    // the display list. Init actions are the exception: they run in both cases, once for each
    // frame in the life of the clip.
    const smart_ptr<sprite_instance> hold(this);
    if (!m_def || frame < 0)
        return;

    // A frame beyond the end of the array counts as not done. If only frame 4 has init actions,
    // the array grows to 5 entries when that frame is reached, with 0 to 3 set to false and 4 to
    // true.
    if (frame >= m_init_actions_done.size() || !m_init_actions_done[frame])
    {
        const execute_tag_list* init_actions = m_def->get_init_actions(frame);
        if (init_actions && init_actions->size() > 0)
        {
            if (frame >= m_init_actions_done.size())
            {
                const int old_size = m_init_actions_done.size();
                m_init_actions_done.resize(frame + 1);
                for (int i = old_size; i <= frame; ++i)
                    m_init_actions_done[i] = false;
            }
            // Flagged before they run: init actions that jump away and back
            // would otherwise run themselves again without end.
            m_init_actions_done[frame] = true;
            // The old length marks where the init actions begin. With two actions already waiting,
            // new ones go in from index 2, and run_queued_from(2) runs those and leaves the first
            // two. In a full run they stay in the queue, ahead of the frame's own actions, which
            // are queued after them.
            const int queued = m_action_list.size();
            for (int i = 0; i < init_actions->size(); ++i)
                (*init_actions)[i]->execute(this);
            // A jump passing over the frame drops what it queues, yet the
            // frame's init actions must run: they run now.
            if (state_only)
                run_queued_from(queued);
        }
    }

    if (const execute_tag_list* playlist = m_def->get_playlist(frame))
    {
        for (int i = 0; i < playlist->size(); ++i)
        {
            if (state_only)
                (*playlist)[i]->execute_state(this);
            else
                (*playlist)[i]->execute(this);
        }
    }
    // No sound handler is ever installed in this program, so the stream
    // sound's start frame has nothing to restart.
    set_frame_script(frame);
}

void sprite_instance::execute_frame_tags_reverse(int frame)
{
    const smart_ptr<sprite_instance> hold(this);
    const execute_tag_list* playlist = m_def ? m_def->get_playlist(frame) : nullptr;
    if (!playlist)
        return;
    // Tags are undone in the opposite order to that in which they were applied, so a tag that
    // builds on an earlier one of the same frame is taken back first.
    for (int i = playlist->size() - 1; i >= 0; --i)
        (*playlist)[i]->execute_state_reverse(this, frame);
}

void sprite_instance::execute_remove_tags(int frame)
{
    const execute_tag_list* playlist = m_def ? m_def->get_playlist(frame) : nullptr;
    if (!playlist)
        return;
    for (int i = 0; i < playlist->size(); ++i)
    {
        if ((*playlist)[i]->is_remove_tag())
            (*playlist)[i]->execute_state(this);
    }
}

execute_tag* sprite_instance::find_previous_replace_or_add_tag(int frame, int depth, int id)
{
    // The key has the form the tags report: depth 3 and id 7 give 0x00030007. The id is cut to 16
    // bits because a negative one, such as -1, would otherwise set all the depth bits as well.
    const unsigned int depth_bits = static_cast<unsigned int>(depth) << 16;
    const int wanted = static_cast<int>(depth_bits | (static_cast<unsigned int>(id) & 0xFFFF));
    // The search runs from the frame before the given one back to frame 0, and through each frame
    // from its last tag, so it finds the most recent tag that put this character at this depth.
    // Null means that no earlier frame did.
    for (int f = frame - 1; f >= 0; --f)
    {
        const execute_tag_list* playlist = m_def ? m_def->get_playlist(f) : nullptr;
        if (!playlist)
            continue;
        for (int i = playlist->size() - 1; i >= 0; --i)
        {
            if ((*playlist)[i]->get_depth_id_of_replace_or_add_tag() == wanted)
                return (*playlist)[i];
        }
    }
    return nullptr;
}

// Frames count from 0 here. Every call leaves the clip stopped, even one that names the current
// frame or one out of range, so a caller that wants it to play on must set the play state
// afterwards.
void sprite_instance::goto_frame(int target_frame)
{
    if (target_frame < 0 || target_frame >= get_frame_count() || target_frame == m_current_frame)
    {
        m_play_state = STOP;
        return;
    }
    const smart_ptr<sprite_instance> hold(this);

    // Actions still waiting from the frame being left are saved before anything else touches the
    // queue. What an earlier jump had put in the goto list and no advance has run yet is dropped,
    // so of several jumps in a row the last one counts.
    m_goto_action_list.resize(0);
    for (int i = 0; i < m_action_list.size(); ++i)
        m_goto_action_list.push_back(m_action_list[i]);
    m_action_list.resize(0);

    // The display list is brought to the target one frame at a time. Going from 7 back to 4 undoes
    // 7, 6 and 5; going from 2 on to 6 applies the state of 3, 4 and 5. The target itself is run
    // in full below in both directions.
    if (target_frame < m_current_frame)
    {
        for (int f = m_current_frame; f > target_frame; --f)
            execute_frame_tags_reverse(f);
    }
    else
    {
        for (int f = m_current_frame + 1; f < target_frame; ++f)
            execute_frame_tags(f, true);
    }

    // Whatever the frames on the way have queued is thrown away here; only the target frame's
    // actions are to run.
    m_action_list.resize(0);
    execute_frame_tags(target_frame, false);
    m_current_frame = target_frame;
    m_play_state = STOP;

    // The goto list now holds the actions of the frame that was left, followed by those of the
    // target. They run at the start of a later pass or advance, not inside this call, so the
    // script that jumped finishes first.
    for (int i = 0; i < m_action_list.size(); ++i)
        m_goto_action_list.push_back(m_action_list[i]);
    m_action_list.resize(0);
}

bool sprite_instance::goto_labeled_frame(const char* label)
{
    int frame = -1;
    // An unknown label leaves both the frame and the play state alone, unlike a frame number that
    // is out of range, which stops the clip.
    if (!label || !m_def || !m_def->get_labeled_frame(label, &frame))
        return false;
    goto_frame(frame);
    return true;
}

int sprite_instance::get_frameid_from_label(const char* label)
{
    int frame = -1;
    if (!label || !m_def || !m_def->get_labeled_frame(label, &frame))
        return -1;
    return frame;
}

// Actions.

void sprite_instance::do_actions()
{
    const smart_ptr<sprite_instance> hold(this);
    // The queue is copied and emptied before anything runs, because a running action may jump or
    // queue more and so change m_action_list. Newly queued actions wait for the next call. A jump
    // also replaces the pending frame script, so the target frame's script is the one called
    // below.
    m_running_actions.resize(0);
    for (int i = 0; i < m_action_list.size(); ++i)
        m_running_actions.push_back(m_action_list[i]);
    m_action_list.resize(0);
    execute_actions(&m_as_environment, m_running_actions);
    m_running_actions.resize(0);

    if (m_pending_frame_script)
    {
        // The script is taken out of its slot before the call, so that it cannot run twice if the
        // call leads back here and a new script set by a jump is not wiped out. The local
        // reference keeps the function alive meanwhile.
        const smart_ptr<as_function> script = m_pending_frame_script;
        m_pending_frame_script = nullptr;
        const as_value this_value(static_cast<as_object*>(this));
        swf::call_method(as_value(script.get_ptr()), &m_as_environment, this_value, 0,
                         m_as_environment.get_top_index());
    }
}

void sprite_instance::do_actions(const array<action_buffer*>& actions)
{
    // The buffers run at once and in order, without going through the queue; the entries must not
    // be null.
    for (int i = 0; i < actions.size(); ++i)
        actions[i]->execute(&m_as_environment);
}

void sprite_instance::call_frame_actions(const as_value& frame_value)
{
    // Runs the actions of another frame without moving the play head or changing the display list.
    const smart_ptr<sprite_instance> hold(this);
    int frame = -1;
    bool labelled = false;
    // A string is tried as a label first, so a label spelled "5" wins over the fifth frame. If
    // there is no such label, the value is read as a frame number counted from 1: 3.7 gives index
    // 2, and 0.5 gives -1, which is refused.
    if (frame_value.is_string() && m_def)
        labelled = m_def->get_labeled_frame(frame_value.to_string(), &frame);
    if (!labelled)
    {
        const double number = frame_value.to_number();
        // Not a number and numbers beyond the int range name no frame.
        frame = number >= 1.0 && number < 2147483648.0 ? static_cast<int>(number) - 1 : -1;
    }
    if (frame < 0 || frame >= get_frame_count())
    {
        log_error("error: call_frame('%s') -- unknown frame\n", frame_value.to_string());
        return;
    }

    // Only what is queued from this point on runs now; actions that were already waiting keep
    // their turn.
    const int queued = m_action_list.size();
    if (const execute_tag_list* playlist = m_def->get_playlist(frame))
    {
        for (int i = 0; i < playlist->size(); ++i)
        {
            if ((*playlist)[i]->is_action_tag())
                (*playlist)[i]->execute(this);
        }
    }
    run_queued_from(queued);
}

void sprite_instance::run_queued_from(int queued)
{
    // Each buffer leaves the queue before it runs, so a buffer that queues
    // more cannot run an entry twice; what was queued before stays.
    while (m_action_list.size() > queued)
    {
        // A jump made by a buffer empties the queue into the goto list. The loop asks for the
        // length each time round, so it then ends instead of reading past the end.
        action_buffer* a = m_action_list[queued];
        m_action_list.remove(queued);
        a->execute(&m_as_environment);
    }
}

void sprite_instance::add_script(int frame, as_function* fn)
{
    // Frames count from 0. One that the clip does not have is ignored, and a second script for the
    // same frame replaces the first.
    if (frame < 0 || frame >= get_frame_count())
        return;
    if (!m_frame_scripts)
        m_frame_scripts = new hash<int, smart_ptr<as_function>>();
    m_frame_scripts->set(frame, smart_ptr<as_function>(fn));
    // The current frame's tags have already run, so its script is made pending here; scripts for
    // other frames are picked up when the play head enters them.
    if (frame == m_current_frame)
        set_frame_script(frame);
}

void sprite_instance::set_frame_script(int frame)
{
    // Clearing first means that a script whose frame is left before do_actions ran is dropped. A
    // jump from frame 2 to 6 therefore ends with only frame 6's script pending, though it passes
    // through 3, 4 and 5.
    m_pending_frame_script = nullptr;
    if (!m_frame_scripts)
        return;
    smart_ptr<as_function> script;
    if (m_frame_scripts->get(frame, &script))
        m_pending_frame_script = script;
}

const char* sprite_instance::call_method_args(const char* name, const char* format, va_list args)
{
    const smart_ptr<sprite_instance> hold(this);
    return call_method_parsed(&m_as_environment, this, name, format, args);
}

ev_string sprite_instance::call_method(const char* name, as_value* args, int count)
{
    const smart_ptr<sprite_instance> hold(this);
    return swf::call_method(&m_as_environment, this, name, args, count);
}

// Placement.

bool sprite_instance::plays_definition(const character_def* def)
{
    // The climb starts with this clip itself and goes on to the top, so both direct nesting and a
    // loop through several clips are caught.
    for (character* c = this; c; c = c->get_parent())
    {
        if (c->get_character_def() == def && c->is(2))
            return true;
    }
    return false;
}

character* sprite_instance::add_display_object(std::uint16_t id, const ev_string& name,
                                               const array<swf_event*>& handlers, int depth, bool replace,
                                               const cxform& cx, const matrix& mat, const effect& eff, float ratio,
                                               std::uint16_t clip_depth)
{
    character_def* def = m_def ? m_def->get_character_def(id) : nullptr;
    if (!def)
    {
        log_error("sprite::add_display_object(): unknown cid = %d\n", id);
        return nullptr;
    }
    character* existing = m_display_list.get_character_at_depth(depth);
    // The same character under the same name at the same depth is moved instead of made anew,
    // which preserves its frame and variables when a looping timeline places it again. Null is
    // returned in this case too, so to the caller it means that no new character was made, not
    // that something failed.
    if (existing && existing->m_id == id && existing->m_name == name)
    {
        move_display_object(depth, true, cx, true, mat, true, eff, ratio, clip_depth);
        return nullptr;
    }
    if (plays_definition(def))
    {
        // Placing it would start the same timeline inside itself, whose
        // first frame places it again.
        static bool logged = false;
        if (!logged)
        {
            log_error("sprite::add_display_object(): character %d would nest inside itself; not placed\n", id);
            logged = true;
        }
        return nullptr;
    }

    const smart_ptr<character> ch = def->create_character_instance(this, id);
    if (!ch)
        return nullptr;
    ch->m_name = name;
    // Handlers are set before the character is placed and before the construct event, so that one
    // among them for that event is already there when it is sent.
    for (int i = 0; i < handlers.size(); ++i)
    {
        const swf_event* ev = handlers[i];
        if (ev)
            ch->set_member(ev->m_event.get_function_name(), ev->m_method);
    }
    m_display_list.add_display_object(ch.get_ptr(), depth, replace, cx, mat, eff, ratio, clip_depth);
    ch->on_event(event_id(event_id::CONSTRUCT));
    return ch.get_ptr();
}

void sprite_instance::move_display_object(int depth, bool use_cxform, const cxform& cx, bool use_matrix,
                                          const matrix& mat, bool use_effect, const effect& eff, float ratio,
                                          std::uint16_t clip_depth)
{
    m_display_list.move_display_object(depth, use_cxform, cx, use_matrix, mat, use_effect, eff, ratio, clip_depth);
}

void sprite_instance::replace_display_object(std::uint16_t id, const char* name, int depth, bool use_cxform,
                                             const cxform& cx, bool use_matrix, const matrix& mat, bool use_effect,
                                             const effect& eff, float ratio, std::uint16_t clip_depth)
{
    character_def* def = m_def ? m_def->get_character_def(id) : nullptr;
    if (!def)
    {
        log_error("sprite::replace_display_object(): unknown cid = %d\n", id);
        return;
    }
    if (plays_definition(def))
    {
        static bool logged = false;
        if (!logged)
        {
            log_error("sprite::replace_display_object(): character %d would nest inside itself; not placed\n", id);
            logged = true;
        }
        return;
    }
    const smart_ptr<character> ch = def->create_character_instance(this, id);
    if (!ch)
        return;
    // A null or empty name leaves the new character with the name it was created with. Unlike
    // add_display_object, this path sets no handlers and sends no construct event itself.
    if (name && name[0])
        ch->m_name = name;
    m_display_list.replace_display_object(ch.get_ptr(), depth, use_cxform, cx, use_matrix, mat, use_effect, eff,
                                          ratio, clip_depth);
}

void sprite_instance::replace_display_object(character* ch, const char* name, int depth, bool use_cxform,
                                             const cxform& cx, bool use_matrix, const matrix& mat, bool use_effect,
                                             const effect& eff, float ratio, std::uint16_t clip_depth)
{
    if (!ch)
        return;
    if (name && name[0])
        ch->m_name = name;
    m_display_list.replace_display_object(ch, depth, use_cxform, cx, use_matrix, mat, use_effect, eff, ratio,
                                          clip_depth);
}

void sprite_instance::remove_display_object(int depth, int id)
{
    m_display_list.remove_display_object(depth, id);
}

void sprite_instance::remove_display_object(character* ch)
{
    m_display_list.remove_display_object(ch);
}

void sprite_instance::remove_display_object(const ev_string& name)
{
    // The name is turned into a depth and an id, which is how the display list removes a child; a
    // name that matches nothing is ignored.
    character* ch = m_display_list.get_character_by_name(name);
    if (ch)
        remove_display_object(ch->m_depth, ch->m_id);
}

// Clip operations.

bool sprite_instance::get_member(const ev_stringi& name, as_value* out)
{
    // The order of the lookups decides who wins: built-in methods, then standard properties, then
    // children by name, then ordinary members. A child thus hides a variable of the same name but
    // cannot hide a built-in. The scratch value lets a caller pass null just to learn whether the
    // name exists.
    as_value scratch;
    as_value& v = out ? *out : scratch;
    if (get_builtin(BUILTIN_SPRITE_METHOD, name, &v))
        return true;
    switch (get_standard_member(name))
    {
    case M_CURRENTFRAME:
        if (m_current_frame < 0)
            v.set_undefined();
        else
            v.set_double(m_current_frame + 1);
        return true;
    case M_TOTALFRAMES:
    {
        const int count = get_frame_count();
        if (count < 0)
            v.set_undefined();
        else
            v.set_double(count);
        return true;
    }
    case M_FRAMESLOADED:
    {
        const int loaded = get_loading_frame();
        if (loaded < 0)
            v.set_undefined();
        else
            v.set_double(loaded);
        return true;
    }
    case M_ENABLED:
        v.set_bool(m_enabled);
        return true;
    default:
        break;
    }
    if (character* child = m_display_list.get_character_by_name_i(name))
    {
        v.set_as_object(child);
        return true;
    }
    return character::get_member(name, out);
}

bool sprite_instance::set_member(const ev_stringi& name, const as_value& v)
{
    // Kept in a field of its own, because is_enabled reads it directly, for this clip and for the
    // clips below it.
    if (get_standard_member(name) == M_ENABLED)
    {
        m_enabled = v.to_bool();
        return true;
    }
    return character::set_member(name, v);
}

bool sprite_instance::enumerate(as_environment* env, int most)
{
    // The limit covers members and children together. The growth of the stack shows how many names
    // the base class has pushed: with a limit of 10 and 8 names pushed, two children still fit and
    // a third makes the call return false. Children without a name take up no room.
    const int before = env->get_stack_size();
    if (!character::enumerate(env, most))
        return false;
    int room = most - (env->get_stack_size() - before);
    for (int i = 0; i < m_display_list.size(); ++i)
    {
        character* ch = m_display_list.get_character(i);
        if (ch && ch->get_name().length() > 0)
        {
            if (room-- <= 0)
                return false;
            env->push(as_value(ch->get_name().c_str()));
        }
    }
    return true;
}

character* sprite_instance::get_topmost_mouse_entity(float x, float y)
{
    if (!get_visible())
        return nullptr;
    const smart_ptr<sprite_instance> hold(this);
    point local;
    // The point comes in the parent's coordinates and is turned into this clip's own, which is
    // what the children expect in their turn.
    m_matrix.transform_by_inverse(&local, point(x, y));
    character* candidate = nullptr;
    // The first child hit from the top is what lies under the pointer; a
    // lower child asked later must not replace it by missing.
    character* topmost = nullptr;
    // Later entries are drawn on top, so the search runs from the end. It goes on past hits that
    // do not take the mouse: with a plain label lying over a button, the label becomes topmost,
    // the button becomes the candidate, and the button is returned.
    for (int i = m_display_list.size() - 1; i >= 0; --i)
    {
        character* child = m_display_list.get_character(i);
        if (!child || !child->get_visible())
            continue;
        character* hit = child->get_topmost_mouse_entity(local.x, local.y);
        if (hit)
        {
            if (!topmost)
                topmost = hit;
            if (hit->can_handle_mouse_event())
            {
                candidate = hit;
                break;
            }
        }
        // A child with this name ends the search whether or not it was hit; the children below it
        // are not asked.
        if (child->get_name() == "hitzone")
            break;
    }
    // A clip has no surface of its own: when no child is hit, it is not hit either, whatever
    // handlers it has.
    if (!topmost)
        return nullptr;
    // A clip that takes the mouse answers for its whole content, even when a child that could take
    // it was hit.
    if (can_handle_mouse_event())
        return this;
    return candidate ? candidate : topmost;
}

bool sprite_instance::can_handle_mouse_event()
{
    if (!is_enabled())
        return false;
    if (m_has_mouse_handler)
        return true;
    return sprite_can_handle_mouse_event_callback(this);
}

bool sprite_instance::is_enabled() const
{
    if (!m_enabled)
        return false;
    // Disabling a clip disables everything inside it, since each clip also asks its parent up to
    // the top.
    character* parent = get_parent();
    return parent ? parent->is_enabled() : true;
}

bool sprite_instance::has_keypress_event()
{
    as_value handler;
    return get_member("onKeyPress", &handler);
}

void sprite_instance::get_bound(rect* bound)
{
    if (!bound)
        return;
    // The box starts inside out, with minimum above maximum, so that the first child sets all four
    // sides. A clip without any child of some width and height returns it in that form, and the
    // test below then makes the enclosing clip skip it.
    rect result(FLT_MAX, -FLT_MAX, FLT_MAX, -FLT_MAX);
    for (int i = 0; i < m_display_list.size(); ++i)
    {
        character* child = m_display_list.get_character(i);
        if (!child)
            continue;
        rect r(FLT_MAX, -FLT_MAX, FLT_MAX, -FLT_MAX);
        child->get_bound(&r);
        if (r.x_max - r.x_min > 0 && r.y_max - r.y_min > 0)
        {
            // Children answer in this clip's coordinates; the matrix turns each box into the
            // parent's, the space in which the result is given.
            m_matrix.transform(&r);
            result.expand_to_rect(r);
        }
    }
    *bound = result;
}

void sprite_instance::set_variable(const char* path, const char* value)
{
    if (!path)
    {
        log_error("error: NULL path_to_var passed to set_variable()\n");
        return;
    }
    if (!value)
    {
        log_error("error: NULL passed to set_variable('%s', NULL)\n", path);
        return;
    }
    // A call from outside a script has no open "with" blocks, so the path is resolved with an
    // empty list of them.
    const array<with_stack_entry> empty;
    m_as_environment.set_variable(ev_string(path), as_value(value), empty);
}

void sprite_instance::set_variable(const char* path, const wchar_t* value)
{
    if (!path)
    {
        log_error("error: NULL path_to_var passed to set_variable()\n");
        return;
    }
    if (!value)
    {
        log_error("error: NULL passed to set_variable('%s', NULL)\n", path);
        return;
    }
    const array<with_stack_entry> empty;
    m_as_environment.set_variable(ev_string(path), as_value(value), empty);
}

const char* sprite_instance::get_variable(const char* path) const
{
    // One value for every clip and call: the text lives until the next call.
    static as_value s_shared;
    const array<with_stack_entry> empty;
    s_shared = const_cast<as_environment&>(m_as_environment).get_variable(ev_string(path ? path : ""), empty);
    return s_shared.to_string();
}

void sprite_instance::attach_display_callback(const char* path, display_callback callback, void* data)
{
    const array<with_stack_entry> empty;
    const as_value v = m_as_environment.get_variable(ev_string(path ? path : ""), empty);
    as_object* obj = v.to_object();
    // Only an object that passes is(1) is a character and may be cast; a path that leads to
    // anything else is ignored without a message.
    if (obj && obj->is(1))
        static_cast<character*>(obj)->set_display_callback(callback, data);
}

void sprite_instance::dump(ev_string& indent)
{
    indent += "  ";
    std::printf("%s*** movieclip 0x%p ***\n", indent.c_str(), static_cast<void*>(this));
    as_object::dump(indent);
    m_display_list.dump(indent);
    // The indent is shared by reference, so the two spaces added above come off again to keep what
    // the caller prints next in line.
    indent.resize(indent.length() >= 2 ? indent.length() - 2 : 0);
}

sprite_instance* sprite_instance::attach_movie(const ev_string& export_name, const ev_string& new_name, int depth)
{
    character_def* def = find_exported_resource(export_name);
    // The cast below is valid only for a definition of this kind; an exported symbol of another
    // kind gives null, as an unknown one does.
    if (!def || !def->is(10))
        return nullptr;
    // The id -1 marks an attached clip, and clone_display_object relies on it.
    const smart_ptr<sprite_instance> clip =
        new sprite_instance(get_player(), static_cast<movie_definition_sub*>(def), get_root(), this, -1);
    clip->set_name(new_name);
    m_display_list.add_display_object(clip.get_ptr(), depth, true, m_cxform, m_matrix, m_effect, 0.0f, 0);
    // The first advance happens here, so the registered class is bound and the load event sent
    // before the caller gets the clip.
    clip->advance(1.0f);
    return clip.get_ptr();
}

character* sprite_instance::clone_display_object(const ev_string& new_name, int depth)
{
    character* parent = get_parent();
    // The copy becomes a sibling placed in the parent's display list, so a clip without a parent
    // clip cannot be copied.
    if (!parent || !parent->is(2))
    {
        log_error("can't clone _root\n");
        return nullptr;
    }
    sprite_instance* parent_clip = static_cast<sprite_instance*>(parent);
    // A clip made by attach_movie (id -1 over a sprite definition) plays
    // the same definition in its copy.
    const bool attached = m_id == -1;
    smart_ptr<sprite_instance> copy =
        new sprite_instance(get_player(), m_def.get_ptr(), get_root(), parent, attached ? -1 : 0);
    if (!attached)
    {
        if (m_canvas && m_canvas->get_character_def() && m_canvas->get_character_def()->is(19))
        {
            // Lines and fills drawn by script are kept in the canvas and not in the timeline, so
            // the shared definition does not bring them along. Asking the copy for its canvas
            // creates one to receive them.
            const canvas* mine = static_cast<const canvas*>(m_canvas->get_character_def());
            if (canvas* theirs = copy->get_canvas())
                theirs->copy_drawing_state(*mine);
        }
    }
    copy->set_name(new_name);
    parent_clip->m_display_list.add_display_object(copy.get_ptr(), depth, true, m_cxform, m_matrix, m_effect, m_ratio,
                                                   m_clip_depth);
    copy_to(copy.get_ptr());
    return copy.get_ptr();
}

sprite_instance* sprite_instance::add_empty_movieclip(const char* name, int depth)
{
    // The clip gets a new definition of its own with no movie behind it. Unlike attach_movie, no
    // advance is made here, so the load event comes with a later advance or the first drawing.
    const smart_ptr<sprite_definition> def = new sprite_definition(get_player(), nullptr);
    const smart_ptr<sprite_instance> clip = new sprite_instance(get_player(), def.get_ptr(), get_root(), this, 0);
    clip->set_name(name ? name : "");
    m_display_list.add_display_object(clip.get_ptr(), depth, true, cxform(), matrix(), effect(), 0.0f, 0);
    return clip.get_ptr();
}

edit_text_character* sprite_instance::create_text_field(const char* name, int depth, int x, int y, int width,
                                                        int height)
{
    const smart_ptr<edit_text_character_def> def = new edit_text_character_def(get_player(), width, height);
    const smart_ptr<character> ch = def->create_character_instance(this, 0);
    if (!ch)
        return nullptr;
    ch->set_name(name ? name : "");
    matrix m;
    // Positions come in pixels and are stored in twentieths of a pixel: x = 10 becomes 200.
    m.concatenate_translation(static_cast<float>(x) * 20.0f, static_cast<float>(y) * 20.0f);
    m_display_list.add_display_object(ch.get_ptr(), depth, true, cxform(), m, effect(), 0.0f, 0);
    return static_cast<edit_text_character*>(ch.get_ptr());
}

canvas* sprite_instance::get_canvas()
{
    // The canvas is made on first use and kept, so later calls go on drawing on the same one.
    // Callers get the definition, which holds the drawing, and not the character placed in the
    // display list.
    if (!m_canvas)
    {
        const smart_ptr<canvas> def = new canvas(get_player());
        m_canvas = def->create_character_instance(this, -1);
        if (m_canvas)
            m_display_list.add_display_object(m_canvas.get_ptr(), m_display_list.get_highest_depth(), true, m_cxform,
                                              m_matrix, m_effect, 0.0f, 0);
    }
    character_def* def = m_canvas ? m_canvas->get_character_def() : nullptr;
    return def && def->is(19) ? static_cast<canvas*>(def) : nullptr;
}

void sprite_instance::clear_canvas()
{
    if (!m_canvas)
        return;
    // The member is cleared before the removal, with a local reference keeping the character alive
    // until it is done. The next get_canvas then starts with an empty canvas.
    const smart_ptr<character> ch = m_canvas;
    m_canvas = nullptr;
    m_display_list.remove_display_object(ch.get_ptr());
}

bool sprite_instance::hit_test(character* target)
{
    if (!target)
        return false;
    // Each box starts at the world position of its clip and extends by its width and height. Boxes
    // spanning 0 to 10 and 10 to 20 on one axis touch at 10 and count as overlapping there.
    const matrix& mine = get_world_matrix();
    const float x0 = mine.m_[0][2];
    const float y0 = mine.m_[1][2];
    const rect box(x0, x0 + get_width(), y0, y0 + get_height());
    const matrix& theirs = target->get_world_matrix();
    const float tx = theirs.m_[0][2];
    const float ty = theirs.m_[1][2];
    const rect other(tx, tx + target->get_width(), ty, ty + target->get_height());
    // The boxes overlap, edges included: boxes crossing like a plus sign
    // hit, though neither has a corner inside the other.
    return box.x_min <= other.x_max && other.x_min <= box.x_max && box.y_min <= other.y_max &&
           other.y_min <= box.y_max;
}

int sprite_instance::get_id_at_depth(int depth) const
{
    const int index = m_display_list.get_display_index(depth);
    character* ch = index >= 0 ? m_display_list.get_character(index) : nullptr;
    // An empty depth gives -1, but so does a clip made by attach_movie, whose id is -1.
    return ch ? ch->m_id : -1;
}

void sprite_instance::goto_frame(const ev_string& frame)
{
    double number = 0;
    if (string_to_number(&number, frame.c_str()))
    {
        // Numbers count frames from 1 and lose their fraction: "3.9" leads to index 2. "0" becomes
        // -1, which is out of range and so only stops the clip.
        goto_frame(to_int32(std::trunc(number)) - 1);
        return;
    }
    goto_labeled_frame(frame.c_str());
}

int sprite_instance::get_loaded_bytes() const
{
    // Byte counts exist only for whole movies, and is(7) also makes the cast valid; other clips
    // report 0.
    return m_def && m_def->is(7) ? static_cast<const movie_def_impl*>(m_def.get_ptr())->get_loaded_bytes() : 0;
}

int sprite_instance::get_file_bytes() const
{
    return m_def && m_def->is(7) ? static_cast<const movie_def_impl*>(m_def.get_ptr())->get_file_bytes() : 0;
}

character* sprite_instance::replace_me(character_def* def)
{
    character* parent = get_parent();
    if (!parent)
    {
        log_error("character can't replace _root\n");
        return nullptr;
    }
    if (!def)
        return nullptr;
    // The replacement takes this clip off the parent's display list, which may hold the last
    // reference, while the call still uses the name, matrix and other fields passed to it by
    // reference.
    const smart_ptr<character> hold(this);
    const smart_ptr<character> ch = def->create_character_instance(parent, 0);
    if (!ch)
        return nullptr;
    parent->replace_display_object(ch.get_ptr(), m_name.c_str(), m_depth, false, m_cxform, false, m_matrix, false,
                                   m_effect, m_ratio, m_clip_depth);
    return ch.get_ptr();
}

character* sprite_instance::replace_me(movie_definition* def)
{
    if (!def)
        return nullptr;
    character* parent = get_parent();
    // Inside a parent, the new movie becomes a clip at this clip's name and depth. Without one,
    // this clip is the top of the stage, and a whole new root takes over instead.
    if (parent)
    {
        // A clip needs a definition to play: only whole movies take a
        // clip's place.
        if (!def->is(7))
        {
            log_error("replace_me: not a whole movie; nothing replaced\n");
            return nullptr;
        }
        const smart_ptr<character> hold(this);
        const smart_ptr<sprite_instance> clip =
            new sprite_instance(get_player(), static_cast<movie_definition_sub*>(def), get_root(), parent, -1);
        parent->replace_display_object(clip.get_ptr(), m_name.c_str(), m_depth, false, m_cxform, false, m_matrix,
                                       false, m_effect, m_ratio, m_clip_depth);
        return clip.get_ptr();
    }
    if (!def->is(7))
    {
        log_error("replace_me: not a whole movie; nothing replaced\n");
        return nullptr;
    }
    player* p = get_player();
    root* r = static_cast<movie_def_impl*>(def)->create_instance();
    if (!r)
        return nullptr;
    if (!p)
    {
        // Without a player nobody takes the new root over, so the reference from create_instance
        // is given back here.
        r->drop_ref();
        return nullptr;
    }
    // Fetched before the root is handed over. The hand-over may end the old root and this clip
    // with it, so nothing after it touches a member.
    character* clip = r->get_root_movie();
    p->adopt_root(r);
    return clip;
}

} // namespace swf
