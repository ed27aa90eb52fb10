// A movie clip on stage: the root movie and every DefineSprite a frame or a
// script places. Once per advance it steps its timeline, runs the new
// frame's control tags against itself, runs the queued frame actions in its
// own script environment, fires its clip events and then advances its
// children. Jumps rebuild the target frame's display state without running
// the skipped frames' actions; backward jumps undo frames through the
// placement tags' reverse operations.
#pragma once

#include "as/as_environment.h"
#include "base/container.h"
#include "base/smart_ptr.h"
#include "display/character.h"
#include "display/display_list.h"

namespace swf
{

class action_buffer;
class as_function;
class canvas;
class edit_text_character;
class movie_definition_sub;
class root;

// The menu layer's answer for a clip without a mouse handler of its own:
// an enabled clip whose name contains "btn" is a button (defined with the
// menu layer, fx/ZevezeRO_input.cpp).
bool sprite_can_handle_mouse_event_callback(character* ch);

class sprite_instance : public character
{
public:
    sprite_instance(player* p, movie_definition_sub* def, root* r, character* parent, int id);
    ~sprite_instance() override;

    // Script object, character and movie clip.
    bool is(int class_id) const override { return class_id == 2 || character::is(class_id); }
    const char* _typeof() override { return "movieclip"; }
    // The handler member of the event, called in this clip's environment.
    bool on_event(const event_id& id) override;
    as_environment* get_environment() override { return &m_as_environment; }
    // Marks the clip and its whole subtree for the collector.
    bool alive() override;
    // Watches handler members: "onEnterFrame" turns the enter-frame event on.
    void notify_set_member(const ev_stringi& name, const as_value& v) override;
    // The MovieClip methods, then _currentframe, _totalframes,
    // _framesloaded and enabled, then children by name in any case, then
    // the character's members.
    bool get_member(const ev_stringi& name, as_value* out) override;
    bool set_member(const ev_stringi& name, const as_value& v) override;
    // The members, then the names of the named children.
    using as_object::enumerate;
    bool enumerate(as_environment* env, int most) override;

    // Picking: x, y in twips of the parent's space.
    character* get_topmost_mouse_entity(float x, float y) override;
    bool can_handle_mouse_event() override;
    // False when this clip or an ancestor is disabled.
    bool is_enabled() const override;
    bool has_keypress_event() override;
    // The children's bounds in the parent's space; empty without any.
    void get_bound(rect* bound) override;
    void set_variable(const char* path, const char* value) override;
    void set_variable(const char* path, const wchar_t* value) override;
    // The text stays valid until the next call on any clip.
    const char* get_variable(const char* path) const override;
    void attach_display_callback(const char* path, display_callback callback, void* data) override;
    void dump(ev_string& indent) override;
    using as_object::dump;

    // Script operations.
    // An exported clip placed at depth with this clip's own placement
    // values and advanced once; null when the name exports no clip.
    sprite_instance* attach_movie(const ev_string& export_name, const ev_string& new_name, int depth);
    // A copy of this clip beside it (its members and canvas copied);
    // null for a clip without a movie-clip parent.
    character* clone_display_object(const ev_string& new_name, int depth) override;
    sprite_instance* add_empty_movieclip(const char* name, int depth);
    // A text field of width x height pixels at (x, y) pixels.
    edit_text_character* create_text_field(const char* name, int depth, int x, int y, int width, int height);
    // Made on first use, shown at the highest depth.
    canvas* get_canvas();
    // Drops the canvas and its instance; the next drawing call makes a new one.
    void clear_canvas();
    // Whether this clip's box and the target's overlap, edges included.
    bool hit_test(character* target);
    int get_highest_depth() const { return m_display_list.get_highest_depth(); }
    int get_id_at_depth(int depth) const;
    // A number ("3" is index 2) or a label.
    void goto_frame(const ev_string& frame);
    using character::goto_frame;
    int get_loaded_bytes() const;
    int get_file_bytes() const;
    // Another character in this clip's place with its placement values.
    character* replace_me(character_def* def) override;
    character* replace_me(movie_definition* def) override;

    void advance(float delta_seconds) override;
    void display() override;
    void update_world_matrix() override;
    void update_world_cxform() override;

    // Forwarded to the root.
    void get_mouse_state(int* x, int* y, int* buttons) override;
    float get_pixel_scale() const override;
    void get_drag_state(drag_state* st) override;
    void set_drag_state(const drag_state& st) override;
    void stop_drag() override;
    void set_background_color(const rgba& color) override;
    float get_background_alpha() const override;
    character* get_root_movie() override;
    void set_fps(float fps);

    movie_definition* get_movie_definition() override;
    // The nearest clip up the tree that plays a whole movie answers from
    // its exports.
    character_def* find_exported_resource(const ev_string& symbol) override;
    character_def* get_character_def() override;
    character* get_character(int /*id*/) override { return nullptr; }

    // Frames.
    int get_current_frame() const override { return m_current_frame; }
    int get_frame_count() const override;
    int get_loading_frame() const override;
    void set_play_state(play_state state) override { m_play_state = state; }
    play_state get_play_state() const override { return m_play_state; }
    void goto_frame(int target_frame) override;
    bool goto_labeled_frame(const char* label) override;
    // The label's frame, or -1.
    int get_frameid_from_label(const char* label);
    void execute_frame_tags(int frame, bool state_only) override;
    void execute_frame_tags_reverse(int frame);
    // Runs the removal tags of a frame only.
    void execute_remove_tags(int frame);
    execute_tag* find_previous_replace_or_add_tag(int frame, int depth, int id) override;

    // Actions.
    void add_action_buffer(action_buffer* a) override { m_action_list.push_back(a); }
    void do_actions();
    void do_actions(const array<action_buffer*>& actions) override;
    void call_frame_actions(const as_value& frame) override;
    void add_script(int frame, as_function* fn);
    void set_frame_script(int frame);
    const char* call_method_args(const char* name, const char* format, va_list args) override;
    ev_string call_method(const char* name, as_value* args, int count) override;
    using character::call_method;

    // Placement by dictionary id (the frame tags) and by character.
    character* add_display_object(std::uint16_t id, const ev_string& name, const array<swf_event*>& handlers,
                                  int depth, bool replace, const cxform& cx, const matrix& mat, const effect& eff,
                                  float ratio, std::uint16_t clip_depth) override;
    void move_display_object(int depth, bool use_cxform, const cxform& cx, bool use_matrix, const matrix& mat,
                             bool use_effect, const effect& eff, float ratio, std::uint16_t clip_depth) override;
    void replace_display_object(std::uint16_t id, const char* name, int depth, bool use_cxform, const cxform& cx,
                                bool use_matrix, const matrix& mat, bool use_effect, const effect& eff, float ratio,
                                std::uint16_t clip_depth) override;
    void replace_display_object(character* ch, const char* name, int depth, bool use_cxform, const cxform& cx,
                                bool use_matrix, const matrix& mat, bool use_effect, const effect& eff, float ratio,
                                std::uint16_t clip_depth) override;
    void remove_display_object(int depth, int id) override;
    void remove_display_object(character* ch) override;
    void remove_display_object(const ev_string& name) override;
    void clear_display_objects() override { m_display_list.clear(); }

    // The root while it lives: a script may keep a clip after its root is
    // gone, and the clip then answers as one without a root.
    root* get_root() const { return m_root.get_ptr(); }
    display_list& get_display_list() { return m_display_list; }
    bool get_on_load_called() const { return m_on_load_called; }
    bool get_has_on_enter_frame() const { return m_has_on_enter_frame; }
    // The per-frame init-action flags held now (they grow only for frames
    // that have init actions).
    int get_init_action_flag_count() const { return m_init_actions_done.size(); }

    bool m_enabled;

protected:
    // The collector's walks pass on to the display list's characters and
    // the frame scripts besides the members.
    void this_alive_step(array<as_object*>* pending) override;
    void clear_refs_step(const ref_cut& cut, array<as_object*>* pending) override;

private:
    //! Both walks' children, frame scripts and pending frame script pushed
    //! to pending; a reference to target (when given) cut instead.
    void walk_owned(const ref_cut& cut, array<as_object*>* pending);
    // Whether def is this clip's definition or an ancestor's: a definition
    // that places itself, directly or through others, would nest without end.
    bool plays_definition(const character_def* def);
    // Runs, in order, the queued actions from that index on, taking each off
    // the queue first.
    void run_queued_from(int queued);

    smart_ptr<movie_definition_sub> m_def;
    mutable weak_ptr<root> m_root;
    display_list m_display_list;
    array<action_buffer*> m_action_list;
    array<action_buffer*> m_running_actions;
    array<action_buffer*> m_goto_action_list;
    array<action_buffer*> m_running_goto_actions;
    play_state m_play_state;
    int m_current_frame;
    bool m_has_on_enter_frame;
    array<bool> m_init_actions_done;
    as_environment m_as_environment;
    bool m_on_load_called;
    hash<int, smart_ptr<as_function>>* m_frame_scripts;
    smart_ptr<as_function> m_pending_frame_script;
    // The drawing canvas's instance in the display list.
    smart_ptr<character> m_canvas;
};

} // namespace swf
