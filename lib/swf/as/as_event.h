// Event constants objects: as_event, the plain base (it is also the
// "Events" package object), and MouseEvent, whose one member CLICK is the
// text "click".
#pragma once

#include "as/as_object.h"

namespace swf
{

class player;

class as_event : public as_object
{
public:
    explicit as_event(player* p);
    ~as_event() override;

    bool is(int class_id) const override { return class_id == 37 || as_object::is(class_id); }
};

class as_mouse_event : public as_event
{
public:
    // The built-in (not enumerable) member CLICK.
    explicit as_mouse_event(player* p);
    ~as_mouse_event() override;

    // Its own id, not its base's.
    bool is(int class_id) const override { return class_id == 38 || as_object::is(class_id); }
};

// The player's MouseEvent object.
as_mouse_event* mouse_event_init(player* p);

} // namespace swf
