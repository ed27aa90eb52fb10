// The script Key object: which keys are down, the last key pressed, the key
// code constants, and the objects told of presses and releases. The
// player's key notification feeds it; nothing in the program feeds keys to
// the player, so in the game it stays empty.
#pragma once

#include "as/as_listener.h"
#include "as/as_object.h"

namespace swf
{

class player;
struct fn_call;

namespace key
{
// The player's key codes, the values of the Key object's constants.
enum code
{
    INVALID = 0,
    BACKSPACE = 8,
    TAB = 9,
    ENTER = 13,
    SHIFT = 16,
    CONTROL = 17,
    CAPSLOCK = 20,
    ESCAPE = 27,
    SPACE = 32,
    PGDN = 33,
    PGUP = 34,
    END = 35,
    HOME = 36,
    LEFT = 37,
    UP = 38,
    RIGHT = 39,
    DOWN = 40,
    INSERT = 45,
    DELETEKEY = 46
};
} // namespace key

class as_key : public as_object
{
public:
    explicit as_key(player* p);

    bool is(int class_id) const override { return class_id == 14 || as_object::is(class_id); }

    // Codes above 222 (negative ones too) are ignored. Otherwise the code
    // becomes the last key pressed, its state is set or cleared, and the
    // listeners hear onKeyDown or onKeyUp.
    void set_key_down(int code);
    void set_key_up(int code);
    bool is_key_down(int code) const;
    int get_last_key_pressed() const { return m_last_key_pressed; }
    listener& get_listeners() { return m_listeners; }

private:
    void set_key_state(int code, bool down);

    // One bit a key code, 0 to 222.
    unsigned char m_keymap[28];
    int m_last_key_pressed;
    listener m_listeners;
};

// The player's Key object: the constants BACKSPACE ... UP and the methods
// below, every member built-in.
as_key* key_init(player* p);

// Each does nothing (the result stays undefined) on another receiver.
// isDown(code): whether the key is down; no argument is logged.
void key_is_down(const fn_call& fn);
// isToggled(): always false.
void key_is_toggled(const fn_call& fn);
// getCode(): the last key pressed.
void key_get_code(const fn_call& fn);
// getAscii(): the last key's code as a one-byte text (no translation);
// undefined before any key.
void key_get_ascii(const fn_call& fn);
// addListener(object), removeListener(object): a missing argument, and
// adding a non-object, are logged.
void key_add_listener(const fn_call& fn);
void key_remove_listener(const fn_call& fn);

} // namespace swf
