/*
 * Keeps the state of the keyboard for scripts and offers it through native methods. Key changes
 * enter by set_key_down and set_key_up, which share set_key_state: it records the last code,
 * updates a bitmap and then notifies the listeners. The script functions at the end find their
 * as_key through this_key and leave the result alone when the receiver is something else. key_init
 * puts the constants and these functions on a new object.
 */
#include "as/as_key.h"

#include "as/as_native.h"
#include "as/event_id.h"
#include "movie/log.h"

#include <cstring>

namespace swf
{

namespace
{
// Bounds the index into m_keymap: 222 >> 3 is 27, the last of its 28 bytes. A limit above 223
// would need a larger map.
const unsigned int k_highest_key_code = 222;
}

as_key::as_key(player* p) : as_object(p), m_last_key_pressed(0)
{
    std::memset(m_keymap, 0, sizeof(m_keymap));
}

void as_key::set_key_state(int code, bool down)
{
    // The unsigned cast turns a negative code into a huge one, so one comparison rejects both ends
    // of the range.
    if (static_cast<unsigned int>(code) > k_highest_key_code)
        return;
    // A release sets this as well: after pressing 65 and 66 and then releasing 65, the last key is
    // 65.
    m_last_key_pressed = code;
    // The upper bits of the code choose the byte and the low three the bit. Code 65 lands in byte
    // 65 >> 3 = 8 with bit 1 << 1 = 2.
    const unsigned char bit = static_cast<unsigned char>(1u << (code & 7));
    if (down)
        m_keymap[code >> 3] |= bit;
    else
        m_keymap[code >> 3] &= static_cast<unsigned char>(~bit);
    // Comes last, so that a listener asking for the key's state or the last code gets the new
    // values.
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

namespace
{

as_key* this_key(const fn_call& fn)
{
    // Scripts can call these functions with any object as `this`, so the class id is checked
    // before the cast.
    return fn.this_ptr && fn.this_ptr->is(14) ? static_cast<as_key*>(fn.this_ptr) : nullptr;
}

} // namespace

as_key* key_init(player* p)
{
    as_key* k = new as_key(p);
    const struct
    {
        const char* name;
        int code;
    } constants[] = {
        {"BACKSPACE", key::BACKSPACE}, {"CAPSLOCK", key::CAPSLOCK}, {"CONTROL", key::CONTROL},
        {"DELETEKEY", key::DELETEKEY}, {"DOWN", key::DOWN},         {"END", key::END},
        {"ENTER", key::ENTER},         {"ESCAPE", key::ESCAPE},     {"HOME", key::HOME},
        {"INSERT", key::INSERT},       {"LEFT", key::LEFT},         {"PGDN", key::PGDN},
        {"PGUP", key::PGUP},           {"RIGHT", key::RIGHT},       {"SHIFT", key::SHIFT},
        {"SPACE", key::SPACE},         {"TAB", key::TAB},           {"UP", key::UP},
    };
    for (const auto& c : constants)
        k->builtin_member(c.name, as_value(c.code));
    k->builtin_member("addListener", as_value(key_add_listener));
    k->builtin_member("getAscii", as_value(key_get_ascii));
    k->builtin_member("getCode", as_value(key_get_code));
    k->builtin_member("isDown", as_value(key_is_down));
    k->builtin_member("isToggled", as_value(key_is_toggled));
    k->builtin_member("removeListener", as_value(key_remove_listener));
    return k;
}

void key_is_down(const fn_call& fn)
{
    as_key* k = this_key(fn);
    if (!k)
        return;
    if (fn.nargs < 1)
    {
        log_error("key_is_down needs one argument (the key code)\n");
        return;
    }
    if (fn.result)
        fn.result->set_bool(k->is_key_down(native_int_arg(fn, 0)));
}

void key_is_toggled(const fn_call& fn)
{
    if (this_key(fn) && fn.result)
        fn.result->set_bool(false);
}

void key_get_code(const fn_call& fn)
{
    as_key* k = this_key(fn);
    if (k && fn.result)
        fn.result->set_double(k->get_last_key_pressed());
}

void key_get_ascii(const fn_call& fn)
{
    as_key* k = this_key(fn);
    // Code 0 stands for no key yet. Otherwise the code itself becomes the character, so 65 gives
    // "A".
    if (!k || k->get_last_key_pressed() <= 0)
        return;
    const char text[2] = {static_cast<char>(k->get_last_key_pressed() & 0xFF), 0};
    if (fn.result)
        fn.result->set_string(text);
}

void key_add_listener(const fn_call& fn)
{
    as_key* k = this_key(fn);
    if (!k)
        return;
    if (fn.nargs < 1)
    {
        log_error("key_add_listener needs one argument (the listener object)\n");
        return;
    }
    as_object* obj = native_arg(fn, 0).to_object();
    if (!obj)
    {
        log_error("key_add_listener passed a NULL object; ignored\n");
        return;
    }
    // The list holds the object weakly, so the script must keep its listener alive itself.
    k->get_listeners().add(obj);
}

void key_remove_listener(const fn_call& fn)
{
    as_key* k = this_key(fn);
    if (!k)
        return;
    if (fn.nargs < 1)
    {
        log_error("key_remove_listener needs one argument (the listener object)\n");
        return;
    }
    // A non-object arrives as null, which matches no live listener; the call then only clears dead
    // entries.
    k->get_listeners().remove(native_arg(fn, 0).to_object());
}

} // namespace swf
