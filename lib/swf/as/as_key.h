// The state behind the script Key object: which keys are down, the last key
// pressed, and the objects told of presses and releases. The player's key
// notification feeds it.
#pragma once

#include "as/as_listener.h"
#include "as/as_object.h"

namespace swf
{

class player;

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

private:
    void set_key_state(int code, bool down);

    // One bit a key code, 0 to 222.
    unsigned char m_keymap[28];
    int m_last_key_pressed;
    listener m_listeners;
};

} // namespace swf
