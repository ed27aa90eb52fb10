// An event delivered to script objects (button and clip events, key and
// mouse events, clip-loader events) and the handler member each one calls.
#pragma once

#include "as/as_value.h"
#include "base/container.h"
#include "base/ev_string.h"

#include <cstdint>

namespace swf
{

struct event_id
{
    enum id_code
    {
        INVALID = 0,
        PRESS,
        RELEASE,
        RELEASE_OUTSIDE,
        ROLL_OVER,
        ROLL_OUT,
        DRAG_OVER,
        DRAG_OUT,
        KEY_PRESS,
        INITIALIZE,
        LOAD,
        UNLOAD,
        ENTER_FRAME,
        MOUSE_DOWN,
        MOUSE_UP,
        MOUSE_MOVE,
        KEY_DOWN,
        KEY_UP,
        DATA,
        CONSTRUCT,
        SETFOCUS,
        KILLFOCUS,
        ON_LOAD_COMPLETE,
        ON_LOAD_ERROR,
        ON_LOAD_INIT,
        ON_LOAD_PROGRESS,
        ON_LOAD_START,
        EVENT_COUNT
    };

    event_id() : m_id(INVALID), m_key_code(0), m_unused(0), m_args(nullptr) {}
    event_id(id_code id, array<as_value>* args = nullptr)
        : m_id(static_cast<std::uint8_t>(id)), m_key_code(0), m_unused(0), m_args(args)
    {
    }

    // The handler member's name ("onRelease_Outside" for RELEASE_OUTSIDE);
    // empty for a code outside the table.
    const ev_stringi& get_function_name() const;

    std::uint8_t m_id;
    // The key of a key press, else 0.
    std::uint8_t m_key_code;
    std::uint16_t m_unused;
    // The handler's arguments, or null.
    array<as_value>* m_args;
};

// Frees the cached handler names; the next get_function_name builds them again.
void clear_standard_fnames();

} // namespace swf
