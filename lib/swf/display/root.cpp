/*
 * Drives one loaded movie: it turns elapsed time into frame ticks, mouse and key state into
 * events, and the viewport into the coordinates the renderer gets. The host stores the mouse
 * state, calls advance with the seconds gone by, then display. An advance with a frame due sets
 * the flash variables and sends the load event once, and runs the player's garbage collection
 * about every two seconds. Most remaining methods forward to the root movie clip and give a
 * neutral answer while there is none.
 */
#include "display/root.h"

#include "as/as_value.h"
#include "as/event_id.h"
#include "base/ev_timer.h"
#include "display/display_list.h"
#include "display/player.h"
#include "movie/movie_def_impl.h"
#include "render/render_handler.h"

#include <cmath>
#include <cstring>

namespace swf
{

// The time remainder starts at one second, so the first advance finds a frame due at any rate of 1
// fps or more, even with a delta of zero. The collection timer starts at zero, so that same
// advance also collects.
root::root(player* p, movie_def_impl* def)
    : m_viewport_x0(0), m_viewport_y0(0), m_viewport_width(0), m_viewport_height(0), m_display_x0(0),
      m_display_y0(0), m_display_width(0), m_display_height(0), m_def(def), m_pixel_scale(1.0f),
      m_background_color(0, 0, 0, 255), m_mouse_x(0), m_mouse_y(0), m_mouse_buttons(0), m_userdata(nullptr),
      m_on_event_load_called(false), m_text_buffering(false), m_time_remainder(1.0f), m_frame_period(1.0f),
      m_collection_timer(0.0f), m_buffered_texts(nullptr), m_player(p)
{
    // Viewport and display both start as the frame in whole pixels. A 550 by 400 movie therefore
    // begins at pixel scale 1 until the host sets other sizes.
    const int w = def ? static_cast<int>(def->get_width_pixels()) : 0;
    const int h = def ? static_cast<int>(def->get_height_pixels()) : 0;
    m_viewport_width = w;
    m_viewport_height = h;
    m_display_width = w;
    m_display_height = h;
    update_pixel_scale();
    m_frame_period = def ? 1.0f / def->get_frame_rate() : 1.0f;
    if (p)
        p->set_root(this);
    m_buffered_texts = new display_list();
}

root::~root()
{
    // Clearing these by hand fixes the order: the movie clip goes before the definition, whatever
    // order the members are declared in. The text list is a plain owned pointer and needs its
    // delete.
    m_movie = nullptr;
    m_def = nullptr;
    delete m_buffered_texts;
    m_buffered_texts = nullptr;
}

void root::update_pixel_scale()
{
    if (!m_def)
        return;
    const rect& frame = m_def->get_frame_size();
    // Frame sizes are in twips, 20 to a pixel. The larger ratio wins: a frame of 11000 by 8000
    // twips is 550 by 400 pixels, so a display of 1100 by 400 gives ratios 2 and 1 and a scale of
    // 2.
    const float fw = (frame.x_max - frame.x_min) / 20.0f;
    const float fh = (frame.y_max - frame.y_min) / 20.0f;
    const float sx = static_cast<float>(m_display_width) / fw;
    const float sy = static_cast<float>(m_display_height) / fh;
    const double scale = std::max(static_cast<double>(sx), static_cast<double>(sy));
    // A frame without width or height asks for an infinite (or undefined)
    // scale, which would reach the integer conversions of text and
    // glyph sizes: such a movie draws at scale 1.
    m_pixel_scale = std::isfinite(scale) ? static_cast<float>(scale) : 1.0f;
}

// Resets the display rectangle to the whole viewport, so a call to set_display_bounds has to come
// after this one to last.
void root::set_display_viewport(int x, int y, int width, int height)
{
    m_viewport_x0 = x;
    m_viewport_y0 = y;
    m_viewport_width = width;
    m_viewport_height = height;
    m_display_x0 = x;
    m_display_y0 = y;
    m_display_width = width;
    m_display_height = height;
    update_pixel_scale();
}

void root::set_display_bounds(int x, int y, int width, int height)
{
    m_display_x0 = x;
    m_display_y0 = y;
    m_display_width = width;
    m_display_height = height;
    update_pixel_scale();
}

void root::notify_mouse_state(int x, int y, int buttons)
{
    m_mouse_x = x;
    m_mouse_y = y;
    m_mouse_buttons = buttons;
}

void root::get_mouse_state(int* x, int* y, int* buttons)
{
    if (x)
        *x = m_mouse_x;
    if (y)
        *y = m_mouse_y;
    if (buttons)
        *buttons = m_mouse_buttons;
}

void root::begin_display()
{
    const rect frame = m_def ? m_def->get_frame_size() : rect();
    const float sx = static_cast<float>(m_viewport_width) / static_cast<float>(m_display_width);
    const float sy = static_cast<float>(m_viewport_height) / static_cast<float>(m_display_height);
    player* p = get_player();
    render::set_context(p ? p->get_context() : nullptr);
    // Twip edges handed to the renderer for the whole viewport. With the display at 0,0 and as
    // large as the viewport, each correction is zero and the frame's own edges go through
    // unchanged.
    const float x0 = frame.x_min - 20.0f * static_cast<float>(m_display_x0) * sx;
    const float x1 = frame.x_max + 20.0f * static_cast<float>(m_viewport_width - m_display_width - m_display_x0) * sx;
    const float y0 = frame.y_min - 20.0f * static_cast<float>(m_display_y0) * sy;
    const float y1 = frame.y_max + 20.0f * static_cast<float>(m_viewport_height - m_display_height - m_display_y0) * sy;
    render::begin_display(m_background_color, m_viewport_x0, m_viewport_y0, m_viewport_width, m_viewport_height, x0,
                          x1, y0, y1);
}

void root::end_display()
{
    // The context set by begin_display must stay until the renderer has finished, so it is cleared
    // last.
    render::end_display();
    render::set_context(nullptr);
}

void root::display()
{
    if (!m_movie || !m_movie->get_visible())
        return;
    // Drawing can run host callbacks. This reference keeps the clip alive to the end of the pass
    // even if one of them replaces the root movie.
    const smart_ptr<character> movie = m_movie;
    begin_display();
    movie->display();
    // Buffered text is drawn after the movie, hence over it, and must come before end_display to
    // belong to the same pass.
    flush_buffered_text();
    end_display();
}

void root::flush_buffered_text()
{
    if (!m_buffered_texts || m_buffered_texts->size() == 0)
        return;
    m_buffered_texts->display();
    // Emptied once drawn, or the next display would draw the same texts again.
    m_buffered_texts->release_all();
}

// With catch_up, every whole period owed gets its own tick; without it, a due call makes a single
// tick of delta_seconds. At a period of 0.1 and a remainder of 0.35, the first way ticks three
// times and the second once, and both end with about 0.05 left.
void root::advance(float delta_seconds, bool catch_up)
{
    // Listeners and scripts run below may drop the last outside reference to this root; the hold
    // keeps its members valid until the return.
    const smart_ptr<root> hold(this);
    // Listeners get the full delta on each call, even when no frame is due and the method returns
    // just below.
    m_advance_listeners.advance(delta_seconds);
    m_time_remainder += delta_seconds;
    m_collection_timer -= delta_seconds;
    if (!(m_time_remainder >= m_frame_period))
        return;

    ev_random::next_random();
    if (!m_on_event_load_called)
    {
        // Set before the first tick, so scripts run by that tick can already read the variables.
        // The load flag set later in this call keeps them from being written again over values the
        // scripts have changed.
        if (player* p = get_player())
            set_flash_vars(p->get_flash_vars());
    }

    // The clip is fixed for the whole call: if a script replaces the root movie, the new one gets
    // its first tick in a later advance.
    const smart_ptr<character> movie = m_movie;
    // Other clips send themselves the load event in their first advance;
    // the root movie clip leaves it to the root, so it hears it once.
    const auto send_load_once = [this, &movie]() {
        if (m_on_event_load_called)
            return;
        // Set before the event goes out, so a load handler that leads back into advance cannot
        // send it twice. It is set without a movie too.
        m_on_event_load_called = true;
        if (movie)
            movie->on_event(event_id(event_id::LOAD));
    };
    if (catch_up)
    {
        // The period is read again on each pass, so a script that changes the frame rate affects
        // the ticks still owed.
        while (m_frame_period <= m_time_remainder)
        {
            if (movie)
                movie->advance(m_frame_period);
            send_load_once();
            m_time_remainder -= m_frame_period;
        }
    }
    else
    {
        if (movie)
            movie->advance(delta_seconds);
        send_load_once();
        m_time_remainder -= m_frame_period;
    }

    if (m_collection_timer <= 0.0f)
    {
        if (player* p = get_player())
        {
            // The order matters: start a new mark, mark what the clip reaches, then sweep. Without
            // the marking by alive, objects held by the clip but not reached from the global
            // object would count as garbage.
            p->set_as_garbage();
            if (movie)
                movie->alive();
            p->clear_garbage();
        }
        m_collection_timer = 2.0f;
    }
    // Drops whole periods still owed and keeps the fraction, so a slow call without catch_up
    // leaves no backlog while the frame rhythm is preserved.
    m_time_remainder =
        static_cast<float>(std::fmod(static_cast<double>(m_time_remainder), static_cast<double>(m_frame_period)));
}

// "a=1,b=2" sets a to "1" and b to "2". A value runs to the next comma and may itself contain an
// equals sign. Nothing is unescaped or trimmed, and text after the last pair that has no equals
// sign is ignored.
void root::set_flash_vars(const ev_string& vars)
{
    if (!m_movie)
        return;
    const char* p = vars.c_str();
    while (*p)
    {
        const char* e = std::strchr(p, '=');
        if (!e)
            break;
        const char* c = std::strchr(e + 1, ',');
        ev_string name;
        name.resize(static_cast<int>(e - p));
        // An empty name or value skips the copy, since there is no first character to write to.
        if (e > p)
            std::memcpy(&name[0], p, static_cast<size_t>(e - p));
        const char* value_end = c ? c : e + std::strlen(e);
        ev_string value;
        value.resize(static_cast<int>(value_end - (e + 1)));
        if (value_end > e + 1)
            std::memcpy(&value[0], e + 1, static_cast<size_t>(value_end - (e + 1)));
        m_movie->set_member(ev_stringi(name), as_value(value.c_str()));
        if (!c)
            break;
        p = c + 1;
    }
}

void root::start_drag(character* ch)
{
    m_drag_state.m_character = ch;
    m_drag_state.m_lock_center = true;
}

void root::stop_drag()
{
    // Clears the character alone; the lock flag keeps its value until start_drag sets it again.
    m_drag_state.m_character = nullptr;
}

void root::set_active_entity(character* ch)
{
    m_focus = ch;
}

void root::set_root_movie(character* ch)
{
    m_movie = ch;
}

void root::set_frame_rate(float fps)
{
    // Rates outside 1 to 120 are ignored, and so is not-a-number, which fails both comparisons.
    if (!(fps >= 1.0f && fps <= 120.0f))
        return;
    m_frame_period = 1.0f / fps;
    // The definition is told as well, because get_frame_rate and the constructor read the rate
    // from there.
    if (m_def)
        m_def->set_frame_rate(fps);
}

float root::get_frame_rate() const
{
    return m_def ? m_def->get_frame_rate() : 0.0f;
}

void root::set_background_alpha(float alpha)
{
    // Not a number is transparent rather than an undefined conversion.
    if (!(alpha == alpha))
    {
        m_background_color.a = 0;
        return;
    }
    // Rounds to the nearest step: 0.5 becomes 128, which reads back as about 0.502. Clamping comes
    // before the integer conversion, which is undefined for values too large for an int.
    const double scaled = static_cast<double>(alpha) * 255.0 + 0.5;
    const double clamped = scaled < 0.0 ? 0.0 : (scaled > 255.0 ? 255.0 : scaled);
    m_background_color.a = static_cast<std::uint8_t>(static_cast<int>(clamped));
}

float root::get_background_alpha() const
{
    return static_cast<float>(m_background_color.a) / 255.0f;
}

void root::notify_key_event(player* p, int code, bool down)
{
    // The Key object is updated first, for presses and releases alike, so a listener that asks it
    // during the event sees the new state. Listeners hear presses only.
    if (p)
        p->notify_key_object(code, down);
    if (!down)
        return;
    event_id ev(event_id::KEY_PRESS);
    // The event carries just the low eight bits of the code.
    ev.m_key_code = static_cast<std::uint8_t>(code);
    m_key_listeners.notify(ev);
}

// The active entity is the one that owns the mouse; the topmost is the one under the pointer now.
// While the button is held the active one keeps the mouse. Press on A, then release over B in the
// next call, neither tracked as a menu: A gets DRAG_OUT, RELEASE_OUTSIDE and ROLL_OUT, then B gets
// ROLL_OVER.
void root::generate_mouse_button_events(mouse_button_state* ms)
{
    // Counted references, because an event handler may remove either character while later events
    // are still to be sent to it.
    smart_ptr<character> active = ms->m_active_entity;
    const smart_ptr<character> topmost = ms->m_topmost_entity;
    const auto send = [](character* ch, event_id::id_code code) -> bool {
        return ch ? ch->on_event(event_id(code)) : false;
    };

    render::set_cursor(active && active->can_handle_mouse_event() ? 1 : 0);

    if (ms->m_mouse_button_state_last)
    {
        // Menu tracking lets a held button slide from one item to another: the item under the
        // pointer takes over as active, so a release there counts as its own.
        if ((!active || active->get_track_as_menu()) && topmost && topmost != active &&
            topmost->get_track_as_menu())
        {
            active = topmost;
            send(active.get_ptr(), event_id::DRAG_OVER);
            ms->m_mouse_inside = true;
        }
        if (ms->m_mouse_inside)
        {
            if (topmost != active)
            {
                send(active.get_ptr(), event_id::DRAG_OUT);
                ms->m_mouse_inside = false;
            }
        }
        else if (topmost == active)
        {
            send(active.get_ptr(), event_id::DRAG_OVER);
            ms->m_mouse_inside = true;
        }
        if (!ms->m_mouse_button_state_current)
        {
            ms->m_mouse_button_state_last = false;
            if (active)
            {
                if (ms->m_mouse_inside)
                    send(active.get_ptr(), event_id::RELEASE);
                else if (!active->get_track_as_menu())
                    send(active.get_ptr(), event_id::RELEASE_OUTSIDE);
            }
        }
    }

    // Tested afresh rather than as an else: a release handled above clears the flag, and the
    // roll-over to whatever lies under the pointer then happens in the same call.
    if (!ms->m_mouse_button_state_last)
    {
        if (topmost != active)
        {
            send(active.get_ptr(), event_id::ROLL_OUT);
            active = topmost;
            send(active.get_ptr(), event_id::ROLL_OVER);
            ms->m_mouse_inside = true;
        }
        if (ms->m_mouse_button_state_current)
        {
            const smart_ptr<character> focus = m_focus;
            // The old focus is dropped before the new character is asked, and the new one gets it
            // only if its SETFOCUS handler returns true. A press on empty space has no active
            // character, so nothing holds the focus afterwards.
            if (focus != active)
            {
                send(focus.get_ptr(), event_id::KILLFOCUS);
                m_focus = nullptr;
                if (active && active->on_event(event_id(event_id::SETFOCUS)))
                    m_focus = active;
            }
            send(active.get_ptr(), event_id::PRESS);
            ms->m_mouse_button_state_last = true;
            ms->m_mouse_inside = true;
        }
    }

    // The next call compares against these, so they are stored after the last event, once the
    // active entity is final.
    ms->m_active_entity = active;
    ms->m_topmost_entity = topmost;
}

// Forwarders.

movie_definition* root::get_movie_definition()
{
    return m_movie ? m_movie->get_movie_definition() : nullptr;
}

int root::get_current_frame() const
{
    return m_movie ? m_movie->get_current_frame() : -1;
}

void root::goto_frame(int frame)
{
    if (m_movie)
        m_movie->goto_frame(frame);
}

bool root::has_looped() const
{
    return m_movie ? m_movie->has_looped() : false;
}

bool root::goto_labeled_frame(const char* label)
{
    int frame = -1;
    // The label is looked up in the definition, so the result is true for a known label even while
    // there is no movie clip to move.
    if (!m_def || !label || !m_def->get_labeled_frame(label, &frame))
        return false;
    if (m_movie)
        m_movie->goto_frame(frame);
    return true;
}

void root::set_play_state(character::play_state state)
{
    if (m_movie)
        m_movie->set_play_state(state);
}

character::play_state root::get_play_state() const
{
    return m_movie ? m_movie->get_play_state() : character::STOP;
}

void root::set_variable(const char* path, const char* value)
{
    if (m_movie)
        m_movie->set_variable(path, value);
}

void root::set_variable(const char* path, const wchar_t* value)
{
    if (m_movie)
        m_movie->set_variable(path, value);
}

const char* root::get_variable(const char* path) const
{
    return m_movie ? m_movie->get_variable(path) : "";
}

const char* root::call_method(const char* name, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const char* result = call_method_args(name, format, args);
    va_end(args);
    return result;
}

const char* root::call_method_args(const char* name, const char* format, va_list args)
{
    // Null without a movie, unlike get_variable and the overload taking as_value arguments, which
    // give an empty string; callers have to check for it.
    return m_movie ? m_movie->call_method_args(name, format, args) : nullptr;
}

ev_string root::call_method(const char* name, as_value* args, int count)
{
    return m_movie ? m_movie->call_method(name, args, count) : ev_string();
}

void root::set_visible(bool visible)
{
    if (m_movie)
        m_movie->set_visible(visible);
}

bool root::get_visible() const
{
    return m_movie ? m_movie->get_visible() : false;
}

void root::attach_display_callback(const char* path, character::display_callback callback, void* data)
{
    if (m_movie)
        m_movie->attach_display_callback(path, callback, data);
}

character* root::get_character(int id)
{
    return m_movie ? m_movie->get_character(id) : nullptr;
}

int root::get_movie_version()
{
    return m_def ? m_def->get_version() : 0;
}

int root::get_movie_width()
{
    // The frame's own size, not the display's, with any fraction of a pixel cut off.
    return m_def ? static_cast<int>(m_def->get_width_pixels()) : 0;
}

int root::get_movie_height()
{
    return m_def ? static_cast<int>(m_def->get_height_pixels()) : 0;
}

float root::get_movie_fps()
{
    return m_def ? m_def->get_frame_rate() : 0.0f;
}

} // namespace swf
