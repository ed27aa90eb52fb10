// One loaded movie on stage: the movie definition, the root movie clip made
// from it, the screen rectangle its frame is mapped onto, the frame clock
// that turns the elapsed seconds the menu layer reports into frames, the
// collector's two-second timer, and what belongs to the stage as a whole
// rather than to one clip: mouse, drag, focus, key and advance listeners,
// background colour and the buffered texts.
#pragma once

#include "as/as_listener.h"
#include "base/ev_string.h"
#include "base/geometry.h"
#include "base/ref_counted.h"
#include "base/smart_ptr.h"
#include "display/character.h"

#include <cstdarg>

namespace swf
{

class as_value;
class display_list;
class movie_def_impl;
class movie_definition;
class player;

// The button-event state kept between two generate_mouse_button_events calls.
struct mouse_button_state
{
    mouse_button_state() : m_mouse_button_state_last(false), m_mouse_button_state_current(false), m_mouse_inside(false)
    {
    }

    smart_ptr<character> m_active_entity;
    smart_ptr<character> m_topmost_entity;
    bool m_mouse_button_state_last;
    bool m_mouse_button_state_current;
    bool m_mouse_inside;
};

class root : public ref_counted
{
public:
    // Registers itself as the player's root.
    root(player* p, movie_def_impl* def);
    ~root() override;

    // Frame timing: at most one frame per call unless catch_up.
    void advance(float delta_seconds, bool catch_up);
    // Draws one frame; a hidden root movie clip draws nothing at all.
    void display();
    void begin_display();
    void end_display();
    void set_display_viewport(int x, int y, int width, int height);
    void set_display_bounds(int x, int y, int width, int height);
    void notify_mouse_state(int x, int y, int buttons);
    character* get_root_movie() const { return m_movie.get_ptr(); }

    virtual void get_mouse_state(int* x, int* y, int* buttons);
    virtual float get_pixel_scale() const { return m_pixel_scale; }
    virtual bool has_looped() const;
    virtual bool goto_labeled_frame(const char* label);
    virtual void set_play_state(character::play_state state);
    virtual character::play_state get_play_state() const;
    virtual void set_variable(const char* path, const char* value);
    virtual void set_variable(const char* path, const wchar_t* value);
    virtual const char* get_variable(const char* path) const;
    virtual const char* call_method(const char* name, const char* format, ...);
    virtual const char* call_method_args(const char* name, const char* format, va_list args);
    virtual ev_string call_method(const char* name, as_value* args, int count);
    virtual void set_visible(bool visible);
    virtual bool get_visible() const;
    virtual void* get_userdata() { return m_userdata; }
    virtual void set_userdata(void* data) { m_userdata = data; }
    virtual void attach_display_callback(const char* path, character::display_callback callback, void* data);
    virtual int get_movie_version();
    virtual int get_movie_width();
    virtual int get_movie_height();
    virtual float get_movie_fps();

    void start_drag(character* ch);
    void stop_drag();
    void get_drag_state(character::drag_state* st) const { *st = m_drag_state; }
    void set_drag_state(const character::drag_state& st) { m_drag_state = st; }
    // Focus entity; sends no event.
    void set_active_entity(character* ch);
    character* get_active_entity() const { return m_focus.get_ptr(); }
    void set_root_movie(character* ch);
    // Only 1 to 120 frames a second; anything else changes nothing.
    void set_frame_rate(float fps);
    float get_frame_rate() const;
    void set_background_color(const rgba& color) { m_background_color = color; }
    const rgba& get_background_color() const { return m_background_color; }
    // Alpha 0 to 1, rounded to a byte and clamped; not a number is 0.
    void set_background_alpha(float alpha);
    float get_background_alpha() const;
    // The Key object, then, on a press only, the key listeners.
    void notify_key_event(player* p, int code, bool down);
    // "name=value" pairs separated by commas, as members of the root movie clip.
    void set_flash_vars(const ev_string& vars);
    void generate_mouse_button_events(mouse_button_state* ms);
    void flush_buffered_text();

    movie_definition* get_movie_definition();
    int get_current_frame() const;
    void goto_frame(int frame);
    character* get_character(int id);

    // Switch of the menu layer: text fields drawn after the whole movie.
    void set_text_buffering(bool on) { m_text_buffering = on; }
    bool get_text_buffering() const { return m_text_buffering; }
    display_list* get_buffered_texts() { return m_buffered_texts; }
    listener& get_key_listeners() { return m_key_listeners; }
    listener& get_advance_listeners() { return m_advance_listeners; }
    player* get_player() { return m_player.get_ptr(); }
    movie_def_impl* get_movie_def() const { return m_def.get_ptr(); }

    // Read by tests and tools.
    int m_viewport_x0, m_viewport_y0, m_viewport_width, m_viewport_height;
    int m_display_x0, m_display_y0, m_display_width, m_display_height;
    float get_time_remainder() const { return m_time_remainder; }
    void set_time_remainder(float seconds) { m_time_remainder = seconds; }
    float get_frame_period() const { return m_frame_period; }
    bool get_load_event_sent() const { return m_on_event_load_called; }

private:
    root(const root&) = delete;
    root& operator=(const root&) = delete;

    void update_pixel_scale();

    smart_ptr<movie_def_impl> m_def;
    smart_ptr<character> m_movie;
    float m_pixel_scale;
    rgba m_background_color;
    int m_mouse_x, m_mouse_y, m_mouse_buttons;
    void* m_userdata;
    character::drag_state m_drag_state;
    mouse_button_state m_mouse_button_state;
    bool m_on_event_load_called;
    bool m_text_buffering;
    smart_ptr<character> m_focus;
    float m_time_remainder;
    float m_frame_period;
    float m_collection_timer;
    display_list* m_buffered_texts;
    listener m_key_listeners;
    listener m_advance_listeners;
    weak_ptr<player> m_player;
};

} // namespace swf
