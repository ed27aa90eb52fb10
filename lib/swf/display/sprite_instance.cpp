#include "display/sprite_instance.h"

#include "as/action_buffer.h"
#include "as/as_function.h"
#include "as/event_id.h"
#include "display/player.h"
#include "display/root.h"
#include "movie/execute_tag.h"
#include "movie/log.h"
#include "movie/movie_definition.h"
#include "movie/place_object.h"
#include "render/filter.h"
#include "render/render_handler.h"

#include <cstring>

namespace swf
{

namespace
{
// Passes of jump actions one advance runs before leaving the rest for the
// next one.
const int k_max_goto_passes = 12;
} // namespace

sprite_instance::sprite_instance(player* p, movie_definition_sub* def, root* r, character* parent, int id)
    : character(p, parent, id), m_enabled(true), m_def(def), m_root(r), m_play_state(PLAY), m_current_frame(0),
      m_has_on_enter_frame(false), m_as_environment(p), m_on_load_called(false), m_frame_scripts(nullptr)
{
    m_as_environment.set_target(this);
    // The init-action flags are not sized by the frame count the header
    // announces: they grow for the frames that have init actions.
    if (p)
        p->set_alive(this);
}

sprite_instance::~sprite_instance()
{
    delete m_frame_scripts;
    m_frame_scripts = nullptr;
    m_pending_frame_script = nullptr;
}

int sprite_instance::get_frame_count() const
{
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
    if (get_root())
        get_root()->get_mouse_state(x, y, buttons);
}

float sprite_instance::get_pixel_scale() const
{
    return get_root() ? get_root()->get_pixel_scale() : 1.0f;
}

void sprite_instance::get_drag_state(drag_state* st)
{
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
    const smart_ptr<sprite_instance> hold(this);
    const ev_stringi& name = id.get_function_name();
    if (name.length() == 0)
        return false;
    as_value method;
    if (!as_object::get_member(name, &method))
        return false;
    const int nargs = id.m_args ? id.m_args->size() : 0;
    for (int i = nargs - 1; i >= 0; --i)
        m_as_environment.push((*id.m_args)[i]);
    const as_value this_value(static_cast<as_object*>(this));
    swf::call_method(method, &m_as_environment, this_value, nargs, m_as_environment.get_top_index());
    m_as_environment.drop(nargs);
    return true;
}

void sprite_instance::notify_set_member(const ev_stringi& name, const as_value& /*v*/)
{
    const char* text = name.c_str();
    if (std::strcmp(text, "onEnterFrame") == 0)
    {
        m_has_on_enter_frame = true;
        return;
    }
    if (text[0] != 'o' || text[1] != 'n')
        return;
    static const char* const mouse_handlers[] = {"onKeyPress", "onRelease",        "onDragOver", "onDragOut",
                                                 "onPress",    "onReleaseOutside", "onRollout",  "onRollover"};
    for (const char* handler : mouse_handlers)
    {
        if (ev_string::stricmp(text, handler) == 0)
        {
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
    for (int i = 0; i < m_display_list.size(); ++i)
    {
        if (character* ch = m_display_list.get_character(i))
            ch->alive();
    }
    return true;
}

void sprite_instance::clear_refs_step(as_object* target, array<as_object*>* pending)
{
    as_object::clear_refs_step(target, pending);
    for (int i = 0; i < m_display_list.size(); ++i)
    {
        if (character* ch = m_display_list.get_character(i))
            pending->push_back(ch);
    }
    as_object_set visited;
    m_as_environment.clear_refs(&visited, target);
}

// Advance and drawing.

void sprite_instance::advance(float delta_seconds)
{
    const smart_ptr<sprite_instance> hold(this);
    // The registered class is bound here on the first advance once classes
    // can be registered; until then only the load event runs. The root
    // movie clip hears it from its root, after this first advance, so that
    // it hears it once and its frame 0 actions can set the handler.
    if (!m_on_load_called && !(get_root() && get_root()->get_root_movie() == this))
        on_event(event_id(event_id::LOAD));

    // A clip hidden after its first advance freezes with its subtree.
    if (!m_visible && m_on_load_called)
        return;

    do_mouse_drag();

    for (int pass = 0; m_goto_action_list.size() > 0; ++pass)
    {
        if (pass >= k_max_goto_passes)
        {
            log_msg("stop recursive loop gotoAndPlay/gotoAndStop (more than 10)");
            break;
        }
        m_running_goto_actions.resize(0);
        for (int i = 0; i < m_goto_action_list.size(); ++i)
            m_running_goto_actions.push_back(m_goto_action_list[i]);
        m_goto_action_list.resize(0);
        execute_actions(&m_as_environment, m_running_goto_actions);
        m_running_goto_actions.resize(0);
    }

    if (m_play_state == PLAY && m_on_load_called)
    {
        const int frame_count = get_frame_count();
        const int previous = m_current_frame;
        ++m_current_frame;
        if (m_current_frame >= frame_count)
            m_current_frame = 0;
        if (m_current_frame != previous)
        {
            if (m_current_frame == 0 && frame_count > 1)
            {
                array<int> depths;
                if (const execute_tag_list* playlist = m_def->get_playlist(0))
                {
                    for (int i = 0; i < playlist->size(); ++i)
                    {
                        const unsigned int depth_id =
                            static_cast<unsigned int>((*playlist)[i]->get_depth_id_of_replace_or_add_tag());
                        depths.push_back(static_cast<int>(depth_id >> 16));
                    }
                }
                if (depths.size() == 0)
                    m_display_list.clear();
                else
                    m_display_list.clear_unaffected(depths);
            }
            execute_frame_tags(m_current_frame, false);
        }
    }

    if (m_on_load_called && m_has_on_enter_frame)
        on_event(event_id(event_id::ENTER_FRAME));

    do_actions();
    m_display_list.advance(delta_seconds);
    m_on_load_called = true;
}

void sprite_instance::display()
{
    if (!get_visible() || !is_visible())
        return;
    const smart_ptr<sprite_instance> hold(this);
    if (!m_on_load_called)
        advance(1.0f);
    if (get_world_cxform().m_[3][0] == 0.0f)
        return;
    if (render_handler* handler = get_render_handler())
        handler->set_blend_mode(get_blend_mode());
    // The filter engine is never made in this program, so a filtered clip
    // draws its children like any other.
    m_display_list.display();
    do_display_callback();
}

void sprite_instance::update_world_matrix()
{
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
    const smart_ptr<sprite_instance> hold(this);
    if (!m_def || frame < 0)
        return;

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
    const unsigned int depth_bits = static_cast<unsigned int>(depth) << 16;
    const int wanted = static_cast<int>(depth_bits | (static_cast<unsigned int>(id) & 0xFFFF));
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

void sprite_instance::goto_frame(int target_frame)
{
    if (target_frame < 0 || target_frame >= get_frame_count() || target_frame == m_current_frame)
    {
        m_play_state = STOP;
        return;
    }
    const smart_ptr<sprite_instance> hold(this);

    m_goto_action_list.resize(0);
    for (int i = 0; i < m_action_list.size(); ++i)
        m_goto_action_list.push_back(m_action_list[i]);
    m_action_list.resize(0);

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

    m_action_list.resize(0);
    execute_frame_tags(target_frame, false);
    m_current_frame = target_frame;
    m_play_state = STOP;

    for (int i = 0; i < m_action_list.size(); ++i)
        m_goto_action_list.push_back(m_action_list[i]);
    m_action_list.resize(0);
}

bool sprite_instance::goto_labeled_frame(const char* label)
{
    int frame = -1;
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
    m_running_actions.resize(0);
    for (int i = 0; i < m_action_list.size(); ++i)
        m_running_actions.push_back(m_action_list[i]);
    m_action_list.resize(0);
    execute_actions(&m_as_environment, m_running_actions);
    m_running_actions.resize(0);

    if (m_pending_frame_script)
    {
        const smart_ptr<as_function> script = m_pending_frame_script;
        m_pending_frame_script = nullptr;
        const as_value this_value(static_cast<as_object*>(this));
        swf::call_method(as_value(script.get_ptr()), &m_as_environment, this_value, 0,
                         m_as_environment.get_top_index());
    }
}

void sprite_instance::do_actions(const array<action_buffer*>& actions)
{
    for (int i = 0; i < actions.size(); ++i)
        actions[i]->execute(&m_as_environment);
}

void sprite_instance::call_frame_actions(const as_value& frame_value)
{
    const smart_ptr<sprite_instance> hold(this);
    int frame = -1;
    bool labelled = false;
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
        action_buffer* a = m_action_list[queued];
        m_action_list.remove(queued);
        a->execute(&m_as_environment);
    }
}

void sprite_instance::add_script(int frame, as_function* fn)
{
    if (frame < 0 || frame >= get_frame_count())
        return;
    if (!m_frame_scripts)
        m_frame_scripts = new hash<int, smart_ptr<as_function>>();
    m_frame_scripts->set(frame, smart_ptr<as_function>(fn));
    if (frame == m_current_frame)
        set_frame_script(frame);
}

void sprite_instance::set_frame_script(int frame)
{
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
    character* ch = m_display_list.get_character_by_name(name);
    if (ch)
        remove_display_object(ch->m_depth, ch->m_id);
}

} // namespace swf
