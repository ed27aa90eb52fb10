/*
 * Builds the event constants objects; the mouse one gets its text while constructed, and each init
 * call allocates another.
 */
#include "as/as_event.h"

namespace swf
{

as_event::as_event(player* p) : as_object(p) {}

as_event::~as_event() {}

as_mouse_event::as_mouse_event(player* p) : as_event(p)
{
    builtin_member("CLICK", as_value("click"));
}

as_mouse_event::~as_mouse_event() {}

as_mouse_event* mouse_event_init(player* p)
{
    return new as_mouse_event(p);
}

} // namespace swf
