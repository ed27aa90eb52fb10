// The node of the display tree: every instance a movie places on the stage
// (movie clip, shape, text field, button) is a character, and every
// character is a script object whose standard members ("_x", "_alpha",
// "_target" ...) read and write its placement. Its world matrix and world
// colour transform are cached and recomputed lazily, only from the
// outermost node whose own transform changed.
#pragma once

#include "as/as_object.h"
#include "base/ev_string.h"
#include "base/geometry.h"
#include "base/smart_ptr.h"
#include "display/effect.h"

#include <cstdarg>
#include <cstdint>

namespace swf
{

class action_buffer;
class character;
class character_def;
class execute_tag;
class movie_definition;
struct swf_event;

// What a display callback is told about the character being drawn.
struct render_state
{
    render_state() : m_character(nullptr) {}

    character* m_character;
    // Its world matrix and world colour transform.
    matrix m_matrix;
    cxform m_cxform;
};

class character : public as_object
{
public:
    enum play_state
    {
        PLAY = 0,
        STOP = 1
    };

    // The drag in progress; the root holds the one instance, clips copy it
    // in and out.
    struct drag_state
    {
        drag_state()
            : m_character(nullptr), m_lock_center(false), m_bound(false), m_bound_x0(0), m_bound_y0(0),
              m_bound_x1(1.0f), m_bound_y1(1.0f)
        {
        }

        // Follows the mouse; null when nothing is dragged. Not owned.
        character* m_character;
        // Its origin is put under the mouse.
        bool m_lock_center;
        // The mouse position is clamped to the bounds first (twips).
        bool m_bound;
        float m_bound_x0, m_bound_y0, m_bound_x1, m_bound_y1;
    };

    typedef void (*display_callback)(render_state& state, void* data);

    // Joins the player's heap (when there is a player). The parent link is
    // weak: the parent's display list is what holds this character.
    character(player* p, character* parent, int id);
    ~character() override;

    // Script object (0) and character (1).
    bool is(int class_id) const override { return class_id == 1 || as_object::is(class_id); }

    // The standard members answer from the placement; every other name is
    // an ordinary member.
    bool set_member(const ev_stringi& name, const as_value& v) override;
    bool get_member(const ev_stringi& name, as_value* out) override;
    void advance(float /*delta_seconds*/) override {}
    // A character reached by the collector keeps what its members hold.
    bool alive() override;

    // What the subclasses override; the bodies here are the defaults they
    // inherit.
    virtual character* get_topmost_mouse_entity(float /*x*/, float /*y*/) { return nullptr; }
    // Pixels. Asks the parent; without one the outputs stay as they are.
    virtual void get_mouse_state(int* x, int* y, int* buttons);
    virtual bool get_track_as_menu() const { return false; }
    // Screen pixels per movie pixel.
    virtual float get_pixel_scale() const { return 1.0f; }
    virtual character* get_character(int /*id*/) { return nullptr; }
    // The parent's; null without one.
    virtual movie_definition* get_movie_definition();
    virtual character_def* find_exported_resource(const ev_string& symbol);
    // Hands its variable arguments to call_method_args.
    virtual const char* call_method(const char* name, const char* format, ...);
    virtual const char* call_method_args(const char* /*name*/, const char* /*format*/, va_list /*args*/)
    {
        return nullptr;
    }
    virtual ev_string call_method(const char* /*name*/, as_value* /*args*/, int /*count*/) { return ev_string(); }
    virtual void set_play_state(play_state /*state*/) {}
    virtual play_state get_play_state() const { return STOP; }
    virtual bool goto_labeled_frame(const char* /*label*/) { return false; }
    virtual execute_tag* find_previous_replace_or_add_tag(int /*frame*/, int /*depth*/, int /*id*/)
    {
        return nullptr;
    }
    virtual void clear_display_objects() {}
    virtual void remove_display_object(character* /*ch*/) {}
    virtual character* replace_me(character_def* /*def*/) { return nullptr; }
    virtual character* replace_me(movie_definition* /*def*/) { return nullptr; }
    virtual character* add_display_object(std::uint16_t /*id*/, const ev_string& /*name*/,
                                          const array<swf_event*>& /*handlers*/, int /*depth*/, bool /*replace*/,
                                          const cxform& /*cx*/, const matrix& /*mat*/, const effect& /*eff*/,
                                          float /*ratio*/, std::uint16_t /*clip_depth*/)
    {
        return nullptr;
    }
    virtual void move_display_object(int /*depth*/, bool /*use_cxform*/, const cxform& /*cx*/, bool /*use_matrix*/,
                                     const matrix& /*mat*/, bool /*use_effect*/, const effect& /*eff*/,
                                     float /*ratio*/, std::uint16_t /*clip_depth*/)
    {
    }
    virtual void replace_display_object(std::uint16_t /*id*/, const char* /*name*/, int /*depth*/,
                                        bool /*use_cxform*/, const cxform& /*cx*/, bool /*use_matrix*/,
                                        const matrix& /*mat*/, bool /*use_effect*/, const effect& /*eff*/,
                                        float /*ratio*/, std::uint16_t /*clip_depth*/)
    {
    }
    virtual void replace_display_object(character* /*ch*/, const char* /*name*/, int /*depth*/, bool /*use_cxform*/,
                                        const cxform& /*cx*/, bool /*use_matrix*/, const matrix& /*mat*/,
                                        bool /*use_effect*/, const effect& /*eff*/, float /*ratio*/,
                                        std::uint16_t /*clip_depth*/)
    {
    }
    virtual void remove_display_object(int /*depth*/, int /*id*/) {}
    virtual void execute_frame_tags(int /*frame*/, bool /*state_only*/) {}
    virtual void add_action_buffer(action_buffer* /*a*/) {}
    virtual void do_actions(const array<action_buffer*>& /*actions*/) {}
    virtual character* clone_display_object(const ev_string& /*name*/, int /*depth*/) { return nullptr; }
    virtual void remove_display_object(const ev_string& /*name*/) {}
    // Asks the parent.
    virtual void get_drag_state(drag_state* st);
    virtual void set_drag_state(const drag_state& /*st*/) {}
    virtual void stop_drag() {}
    virtual void call_frame_actions(const as_value& /*frame*/) {}
    virtual void set_background_color(const rgba& /*color*/) {}
    virtual void set_background_alpha(float /*alpha*/) {}
    virtual float get_background_alpha() const { return 1.0f; }
    virtual void set_display_viewport(int /*x0*/, int /*y0*/, int /*width*/, int /*height*/) {}
    virtual void set_display_bounds(int /*x0*/, int /*y0*/, int /*width*/, int /*height*/) {}
    virtual void* get_userdata() { return nullptr; }
    virtual void set_userdata(void* /*data*/) {}
    virtual void set_variable(const char* /*path*/, const char* /*value*/) {}
    virtual void set_variable(const char* /*path*/, const wchar_t* /*value*/) {}
    virtual const char* get_variable(const char* /*path*/) const { return ""; }
    virtual void attach_display_callback(const char* /*path*/, display_callback /*callback*/, void* /*data*/) {}
    // Recompute this node's world matrix or colour transform from its
    // parent's (brought up to date first) and its own; a clip also repairs
    // its descendants.
    virtual void update_world_matrix();
    virtual void update_world_cxform();
    virtual void display() {}
    // Twips; 0 for an extent below the smallest normal float or not a number.
    virtual float get_height();
    virtual float get_width();
    // The definition's bound mapped by the local matrix: twips in the
    // parent's space. Unchanged without a definition.
    virtual void get_bound(rect* bound);
    virtual character_def* get_character_def() { return nullptr; }
    // The parent's; null without one.
    virtual character* get_root_movie();
    virtual int get_current_frame() const { return -1; }
    virtual int get_frame_count() const { return -1; }
    virtual int get_loading_frame() const { return -1; }
    virtual bool has_looped() const { return false; }
    virtual void goto_frame(int /*frame*/) {}
    // False while scripts rather than the timeline place the character.
    virtual bool get_accept_anim_moves() const { return true; }
    virtual void set_visible(bool visible) { m_visible = visible; }
    virtual bool get_visible() const { return m_visible; }
    virtual void set_display_callback(display_callback callback, void* data);
    // Runs the hook, when there is one, between the render handler's
    // display-callback brackets, with this character's world values.
    virtual void do_display_callback();
    virtual bool has_keypress_event() { return false; }
    virtual bool can_handle_mouse_event() { return false; }
    virtual bool is_visible() { return true; }
    virtual int get_movie_version() { return 0; }
    virtual int get_movie_width() { return 0; }
    virtual int get_movie_height() { return 0; }
    virtual float get_movie_fps() { return 0; }
    virtual bool is_enabled() const { return true; }

    // The live parent; a link whose parent has died is cleared.
    character* get_parent() const { return m_parent.get_ptr(); }
    // The filter engine detaches a character while it renders it alone.
    void set_parent(character* parent) { m_parent = parent; }
    // Moves the character under the mouse when it is the one dragged with
    // its origin locked to the mouse (movie clips and buttons call it as
    // they advance).
    void do_mouse_drag();
    // Brought up to date when needed.
    const matrix& get_world_matrix();
    const cxform& get_world_cxform();
    // The outermost node, from this one up, whose own matrix or colour
    // transform changed since its world value was computed; null when none.
    character* get_world_matrix_root_change();
    character* get_world_cxform_root_change();
    // The blend mode of the outermost node on the way up that has one (not
    // 0): an ancestor's mode overrides its descendants'.
    int get_blend_mode() const;
    const ev_string& get_name() const { return m_name; }
    void set_name(const ev_string& name);
    int get_id() const { return m_id; }
    int get_depth() const { return m_depth; }
    // The path text of "_target": "/" at the top, else the parent's path,
    // a slash and the name ("noname" when it has none).
    ev_string get_target_path();

    // The placement. Whoever writes m_matrix sets m_world_matrix_dirty, and
    // whoever writes m_cxform sets m_world_cxform_dirty: the display list,
    // the standard members, drags, scripts and the menu layer.
    int m_id;
    ev_string m_name;
    int m_depth;
    cxform m_cxform;
    bool m_world_cxform_dirty;
    cxform m_world_cxform;
    matrix m_matrix;
    bool m_world_matrix_dirty;
    matrix m_world_matrix;
    effect m_effect;
    float m_ratio;
    // Not 0: a mask for the characters above it up to this depth.
    std::uint16_t m_clip_depth;
    bool m_visible;
    bool m_has_mouse_handler;
    display_callback m_display_callback;
    void* m_display_callback_data;

private:
    mutable weak_ptr<character> m_parent;
};

} // namespace swf
