#include "as/as_key.h"

#include "as/event_id.h"

#include <cstring>

namespace swf
{

namespace
{
const unsigned int k_highest_key_code = 222;
}

as_key::as_key(player* p) : as_object(p), m_last_key_pressed(0)
{
    std::memset(m_keymap, 0, sizeof(m_keymap));
}

void as_key::set_key_state(int code, bool down)
{
    if (static_cast<unsigned int>(code) > k_highest_key_code)
        return;
    m_last_key_pressed = code;
    const unsigned char bit = static_cast<unsigned char>(1u << (code & 7));
    if (down)
        m_keymap[code >> 3] |= bit;
    else
        m_keymap[code >> 3] &= static_cast<unsigned char>(~bit);
    m_listeners.notify(event_id(down ? event_id::KEY_DOWN : event_id::KEY_UP));
}

void as_key::set_key_down(int code)
{
    set_key_state(code, true);
}

void as_key::set_key_up(int code)
{
    set_key_state(code, false);
}

bool as_key::is_key_down(int code) const
{
    if (static_cast<unsigned int>(code) > k_highest_key_code)
        return false;
    return (m_keymap[code >> 3] & (1u << (code & 7))) != 0;
}

} // namespace swf
