// ZevezeRO's input half: cursors and direction presses of up to four
// controllers become focus, button labels and events for the listener and
// the clips' script handlers.
#include "fx/ZevezeRO.h"

#include "display/root.h"
#include "display/sprite_instance.h"
#include "movie/movie_def_impl.h"
#include "render/render_handler.h"

#include <cstdint>
#include <cstring>
#include <limits>

using namespace swf;

namespace
{

// Matches "btn" anywhere in the instance name and minds the case: "btn_ok" and "mybtn2" count as
// buttons, "Btn_ok" does not.
bool nameHasBtn(character* ch)
{
    return std::strstr(ch->get_name().c_str(), "btn") != nullptr;
}

// The script method each event type calls; null for none.
const char* scriptMethod(int type)
{
    // Indexed by the EventType value, so the order must follow that enum. The two null slots are
    // key input (3) and drag (5), which reach the listener but call no script method.
    static const char* const kMethods[] = {"on_focus_in", "on_focus_out", "on_clicked",  nullptr,
                                           "onPress",     nullptr,        "onRelease",   "onReleaseOutside",
                                           "onRollOver",  "onRollOut"};
    return type >= 0 && type < 10 ? kMethods[type] : nullptr;
}

} // namespace

// The player asks the menu layer whether a clip without mouse handlers of
// its own takes the mouse.
namespace swf
{
bool sprite_can_handle_mouse_event_callback(character* ch)
{
    return ZevezeRO::CanHandleMouseEvent(ch);
}
} // namespace swf

// For a clip named as a button the name decides before any handler: a sprite answers with its
// enabled flag, even when it has a mouse handler of its own, and a non-sprite answers true. Other
// clips depend on their handler flag alone.
bool ZevezeRO::CanHandleMouseEvent(character* ch)
{
    if (!ch)
        return false;
    if (nameHasBtn(ch))
        return !ch->is(2) || static_cast<sprite_instance*>(ch)->m_enabled;
    return ch->m_has_mouse_handler;
}

void ZevezeRO::SetControllerEnabled(int index, bool enabled)
{
    if (ValidController(index))
        m_controllers[index].enabled = enabled;
}

void ZevezeRO::SetCursor(const char* path, int index)
{
    if (ValidController(index))
        m_controllers[index].cursor = Find(path);
}

character* ZevezeRO::GetFocus(int index) const
{
    return ValidController(index) ? m_controllers[index].focus.get_ptr() : nullptr;
}

bool ZevezeRO::HasPendingClick() const
{
    for (const Controller& c : m_controllers)
    {
        if (c.pendingClick)
            return true;
    }
    return false;
}

point ZevezeRO::GetLocalPosition(character* ch, float x, float y)
{
    // Movie pixels become twips, 20 to the pixel, so x = 10 gives 200. With a null character the
    // stage position in twips is returned as it is.
    point local(x * 20.0f, y * 20.0f);
    if (ch)
        ch->get_world_matrix().transform_by_inverse(&local, point(x * 20.0f, y * 20.0f));
    return local;
}

// The listener goes first and can stop the script method by setting handled. With no listener set,
// the script method is not called either.
void ZevezeRO::SendEvent(Event& event)
{
    if (!m_listener)
        return;
    // The listener or the script may take the character off the stage.
    const smart_ptr<character> hold(event.character);
    m_listener->OnEvent(event);
    if (event.handled || !event.character)
        return;
    if (const char* method = scriptMethod(event.type))
        InvokeASCallback(event.character, method);
}

void ZevezeRO::SendCursorEvent(character* ch, int type, float x, float y, int state, int index)
{
    Event e;
    e.character = ch;
    // The event borrows the character's own name string, so the character has to stay alive while
    // the event is in use; callers pass a clip they hold.
    e.name = ch->get_name().c_str();
    e.type = type;
    const point local = GetLocalPosition(ch, x, y);
    e.x = local.x;
    e.y = local.y;
    e.cursorState = state;
    e.controller = index;
    SendEvent(e);
}

// Moves one controller's focus: the old clip plays its way out and is reported, the slot changes,
// then the listener may refuse the new clip. A null character only takes the focus away.
void ZevezeRO::SetFocus(character* ch, int index)
{
    if (!m_listener || !ValidController(index))
        return;
    Controller& c = m_controllers[index];
    // UpdateCursor may call this on each sample; an unchanged focus must not restart the animation
    // or repeat the events.
    if (c.focus == ch)
        return;
    // Both clips are held because the slot gives up its reference to the old one below, and the
    // listener may remove either during the events.
    const smart_ptr<character> old = c.focus;
    const smart_ptr<character> hold(ch);
    // A disabled sprite loses the focus silently; playing "focus_out" would take it off the
    // "disabled" label that SetEnabled put it on.
    if (old && old->is(2) && static_cast<sprite_instance*>(old.get_ptr())->m_enabled)
    {
        GotoFrame(old.get_ptr(), "focus_out", true);
        Event out;
        out.character = old.get_ptr();
        out.name = old->get_name().c_str();
        out.type = EVENT_FOCUS_OUT;
        out.controller = index;
        SendEvent(out);
    }
    c.focus = ch;
    if (!ch)
        return;
    Event in;
    in.character = ch;
    in.name = ch->get_name().c_str();
    in.type = EVENT_FOCUS_IN;
    in.controller = index;
    // The old focus is already gone here, so a refusal leaves the controller with no focus instead
    // of restoring the former clip.
    if (!m_listener->CanHandleEvent(in))
    {
        c.focus = nullptr;
        return;
    }
    GotoFrame(ch, "focus_in", true);
    SendEvent(in);
}

void ZevezeRO::SetFocus(const char* path, int index)
{
    SetFocus(Find(path), index);
}

void ZevezeRO::SetEnabled(character* ch, bool enabled)
{
    if (!ch || !ch->is(2))
        return;
    sprite_instance* sprite = static_cast<sprite_instance*>(ch);
    // Labels play only when the state really changes, so repeated calls do not restart the
    // animation. A sprite without an "activated" label falls back to "focus_out", its unfocused
    // look.
    if (sprite->m_enabled != enabled)
    {
        if (!enabled)
            GotoFrame(sprite, "disabled", true);
        else if (!GotoFrame(sprite, "activated", true))
            GotoFrame(sprite, "focus_out", true);
    }
    sprite->m_enabled = enabled;
}

void ZevezeRO::SetEnabled(const char* path, bool enabled)
{
    SetEnabled(Find(path), enabled);
}

// Turns one sample into focus, roll and press events. Down and release are found by comparing it
// with the last stored sample, which is replaced only at the very end: samples dropped by an early
// return leave the older one in place for the next comparison.
void ZevezeRO::UpdateCursor(Cursor& cursor, int index)
{
    if (!m_listener || !m_root || !ValidController(index))
        return;
    Controller& c = m_controllers[index];

    // 1. Screen pixels to movie pixels. A quarter-turned screen shows the
    // frame on its side.
    movie_def_impl* def = m_root->get_movie_def();
    if (!def)
        return;
    const rect& frame = def->get_frame_size();
    float w = frame.width();
    float h = frame.height();
    render_handler* handler = get_render_handler();
    const int orientation = handler ? handler->get_orientation() : 0;
    if (orientation != 0 && orientation != 2)
    {
        const float t = w;
        w = h;
        h = t;
    }
    const float vw = static_cast<float>(m_root->m_viewport_width);
    const float vh = static_cast<float>(m_root->m_viewport_height);
    // An empty viewport or frame maps nothing: the sample means nothing.
    if (!(w > 0) || !(h > 0) || !(vw > 0) || !(vh > 0))
        return;
    // The frame is in twips, hence the division by 20. A frame 12800 wide is 640 pixels; in a
    // viewport 1280 wide starting at 0 the scale is 2, so a cursor at 300 becomes 150.
    const float x = (cursor.x - static_cast<float>(m_root->m_viewport_x0)) / (vw / (w / 20.0f));
    const float y = (cursor.y - static_cast<float>(m_root->m_viewport_y0)) / (vh / (h / 20.0f));

    // 2. The cursor sprite follows.
    if (c.cursor)
    {
        // The matrix is built afresh with scale 1, replacing whatever the clip had. This comes
        // before the enabled test, so the cursor clip of a disabled controller still follows.
        matrix m;
        m.set_scale_rotation(1.0f, 1.0f, cursor.rotation);
        m.m_[0][2] = x * 20.0f;
        m.m_[1][2] = y * 20.0f;
        c.cursor->m_matrix = m;
        c.cursor->m_world_matrix_dirty = true;
    }

    // 3.
    if (!c.enabled || !m_context)
        return;
    // Under this flag input stays blocked until CompletePendingClicks empties the slot.
    if ((m_inputBehavior & BEHAVIOR_IGNORE_WHILE_CLICK_PENDS) && c.pendingClick)
        return;

    // 4.
    m_root->notify_mouse_state(static_cast<int>(x), static_cast<int>(y), 0);

    // 5.
    const bool touching = cursor.state != 0;
    // Down and released are true for a single sample at each change of state. Moved needs a touch,
    // so hovering does not count as a drag.
    const bool down = touching && c.last.state == 0;
    const bool moved = touching && (cursor.x != c.last.x || cursor.y != c.last.y);
    const bool released = !touching && c.last.state != 0;

    // 6. The hit test runs in the parent's space of the clip it starts from.
    character* from = (m_inputBehavior & BEHAVIOR_HIT_FROM_ROOT) ? GetFlashRoot() : m_context;
    smart_ptr<character> hit;
    if (from)
    {
        point p(x * 20.0f, y * 20.0f);
        if (character* parent = from->get_parent())
            parent->get_world_matrix().transform_by_inverse(&p, point(x * 20.0f, y * 20.0f));
        hit = from->get_topmost_mouse_entity(p.x, p.y);
    }

    // 7.
    if (!c.pressed)
    {
        // While a drag is on, the focus stays with the dragged clip even when the cursor leaves
        // it, which makes a release outside possible. Otherwise it follows the hit on each sample,
        // or only on a down with BEHAVIOR_FOCUS_ON_DOWN.
        if (down || !(m_inputBehavior & BEHAVIOR_FOCUS_ON_DOWN))
            SetFocus(hit.get_ptr(), index);
    }
    // Pressing or releasing with the focus elsewhere cancels a click still waiting for its
    // animation; its clicked event is then not sent.
    if ((down || released) && c.focus != c.pendingClick)
        c.pendingClick = nullptr;

    // 8.
    if (c.pressed && !CanHandleMouseEvent(c.pressed.get_ptr()))
        c.pressed = nullptr;

    // 9.
    if (hit != c.rollOver)
    {
        // Held because the roll-out handler may remove the clip. Roll-out comes before roll-over,
        // and the slot changes only after both.
        const smart_ptr<character> old = c.rollOver;
        if (old && CanHandleMouseEvent(old.get_ptr()))
            SendCursorEvent(old.get_ptr(), EVENT_ROLL_OUT, x, y, cursor.state, index);
        if (hit && CanHandleMouseEvent(hit.get_ptr()))
            SendCursorEvent(hit.get_ptr(), EVENT_ROLL_OVER, x, y, cursor.state, index);
        c.rollOver = hit;
    }

    // 10.
    const smart_ptr<character> focus = c.focus;
    if (focus && CanHandleMouseEvent(focus.get_ptr()))
    {
        if (down)
        {
            // Without keyboard focus, a press with nothing under the cursor takes the focus away
            // instead of pressing the focused clip.
            if ((m_inputBehavior & BEHAVIOR_KEYBOARD_FOCUS) || hit)
            {
                GotoFrame(focus.get_ptr(), "pressed", true);
                SendCursorEvent(focus.get_ptr(), EVENT_PRESS, x, y, cursor.state, index);
            }
            else
                ResetFocus(index);
        }
        else if (moved)
        {
            SendCursorEvent(focus.get_ptr(), EVENT_DRAG, x, y, cursor.state, index);
            // It is the first drag sample, not the down itself, that locks the focus in step 7.
            c.pressed = focus;
        }
        else if (released)
        {
            if (!(m_inputBehavior & BEHAVIOR_KEYBOARD_FOCUS) && focus != hit)
            {
                SendCursorEvent(focus.get_ptr(), EVENT_RELEASE_OUTSIDE, x, y, cursor.state, index);
                ResetFocus(index);
            }
            else
            {
                Event release;
                release.character = focus.get_ptr();
                release.name = focus->get_name().c_str();
                release.type = EVENT_RELEASE;
                const point local = GetLocalPosition(focus.get_ptr(), x, y);
                release.x = local.x;
                release.y = local.y;
                release.cursorState = cursor.state;
                release.controller = index;
                // A refusal drops the animation, the release event and the click together; the
                // pressed clip is still cleared below.
                if (m_listener->CanHandleEvent(release))
                {
                    // "clicked" is tried only when "released" cannot be played. If either plays,
                    // the clicked event waits for CompletePendingClicks; if neither does, it
                    // follows the release at once.
                    const bool animated = GotoFrame(focus.get_ptr(), "released", true) ||
                                          GotoFrame(focus.get_ptr(), "clicked", true);
                    SendEvent(release);
                    if (!animated)
                    {
                        Event clicked;
                        clicked.character = focus.get_ptr();
                        clicked.name = focus->get_name().c_str();
                        clicked.type = EVENT_CLICKED;
                        clicked.controller = index;
                        SendEvent(clicked);
                    }
                    else
                        c.pendingClick = focus;
                }
            }
            c.pressed = nullptr;
        }
        else if (!(m_inputBehavior & BEHAVIOR_KEYBOARD_FOCUS) && !hit && !c.pressed)
            ResetFocus(index);
    }

    // 11.
    c.last = cursor;
}

// Offers the press to the listener first, then moves the focus to a neighbouring button, and
// activates only if no move was made. It needs an existing focus to start from and does nothing
// while a click is pending.
void ZevezeRO::UpdateInput(int flags, int index)
{
    if (!m_listener || !ValidController(index))
        return;
    Controller& c = m_controllers[index];
    if (!c.focus || flags == 0 || c.pendingClick)
        return;
    const smart_ptr<character> focus = c.focus;

    Event key;
    key.character = focus.get_ptr();
    key.name = focus->get_name().c_str();
    key.type = EVENT_KEY_INPUT;
    key.inputFlags = flags;
    key.controller = index;
    SendEvent(key);
    if (key.handled)
        return;

    // The nearest visible, enabled button each way; a cross offset weighs
    // ten times. Distances of a whole stage overflow 32 bits.
    enum
    {
        UP,
        DOWN,
        LEFT,
        RIGHT
    };
    character* winner[4] = {nullptr, nullptr, nullptr, nullptr};
    std::int64_t best[4];
    for (std::int64_t& b : best)
        b = std::numeric_limits<std::int64_t>::max();
    // For INPUT_RIGHT wx is 1 and wy is 10. A button 2000 right and level scores 4,000,000; one
    // 1000 right and 300 down scores 1,000,000 + 9,000,000, so the farther but aligned one wins.
    const std::int64_t wx = (flags & (INPUT_LEFT | INPUT_RIGHT)) ? 1 : 10;
    const std::int64_t wy = (flags & (INPUT_UP | INPUT_DOWN)) ? 1 : 10;
    const matrix& fm = focus->get_world_matrix();
    const float fx = fm.m_[0][2];
    const float fy = fm.m_[1][2];
    CharacterIterator& candidates = FindCharacters(m_context, "btn", SEARCH_VISIBLE | SEARCH_ENABLED);
    for (int i = 0; i < candidates.size(); ++i)
    {
        character* ch = candidates[i];
        const matrix& m = ch->get_world_matrix();
        // Offsets run between the clips' origins, not their centres. The cast below truncates, so
        // an unweighted offset under one twip counts as zero.
        const double rawDx = static_cast<double>(m.m_[0][2] - fx) * static_cast<double>(wx);
        const double rawDy = static_cast<double>(m.m_[1][2] - fy) * static_cast<double>(wy);
        const std::int64_t dx = static_cast<std::int64_t>(rawDx);
        const std::int64_t dy = static_cast<std::int64_t>(rawDy);
        const std::int64_t distance = dx * dx + dy * dy;
        // A candidate may compete in two directions, such as up and left. The focused clip itself
        // has both offsets zero and so cannot win, and on a tie the earlier candidate stays.
        if (dy < 0 && distance < best[UP])
        {
            best[UP] = distance;
            winner[UP] = ch;
        }
        if (dy > 0 && distance < best[DOWN])
        {
            best[DOWN] = distance;
            winner[DOWN] = ch;
        }
        if (dx < 0 && distance < best[LEFT])
        {
            best[LEFT] = distance;
            winner[LEFT] = ch;
        }
        if (dx > 0 && distance < best[RIGHT])
        {
            best[RIGHT] = distance;
            winner[RIGHT] = ch;
        }
    }
    const int asked[4] = {INPUT_UP, INPUT_DOWN, INPUT_LEFT, INPUT_RIGHT};
    // With several direction bits set, the first in the order up, down, left, right that has a
    // winner takes the focus, even if another winner is nearer. The order of asked must match the
    // winner indices.
    for (int d = 0; d < 4; ++d)
    {
        if ((flags & asked[d]) && winner[d])
        {
            SetFocus(winner[d], index);
            return;
        }
    }
    if (flags & INPUT_ACTIVATE)
    {
        GotoFrame(focus.get_ptr(), "clicked", true);
        // No clicked event is sent here; CompletePendingClicks sends it once the clip has stopped.
        c.pendingClick = focus;
    }
}

void ZevezeRO::CompletePendingClicks()
{
    if (!m_listener)
        return;
    for (int i = 0; i < kControllerCount; ++i)
    {
        Controller& c = m_controllers[i];
        if (!c.pendingClick || c.pendingClick->get_play_state() != character::STOP)
            continue;
        const smart_ptr<character> clip = c.pendingClick;
        // Emptied before the event goes out, so the click is reported once and a new pending click
        // set by the listener is not wiped. The local reference keeps the clip alive meanwhile.
        c.pendingClick = nullptr;
        Event clicked;
        clicked.character = clip.get_ptr();
        clicked.name = clip->get_name().c_str();
        clicked.type = EVENT_CLICKED;
        clicked.controller = i;
        SendEvent(clicked);
    }
}
