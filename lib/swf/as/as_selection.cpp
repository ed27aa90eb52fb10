/*
 * Lets a script send the focus event to a character it names, and reports whether one was reached.
 */
#include "as/as_selection.h"

#include "as/as_environment.h"
#include "as/as_native.h"
#include "as/event_id.h"

namespace swf
{

as_selection::as_selection(player* p) : as_object(p)
{
    builtin_member("setFocus", as_value(as_selection_setfocus));
}

as_selection::~as_selection() {}

as_selection* selection_init(player* p)
{
    return new as_selection(p);
}

void as_selection_setfocus(const fn_call& fn)
{
    bool focused = false;
    if (fn.this_ptr && fn.this_ptr->is(22) && fn.nargs >= 1 && fn.env)
    {
        // Held: its handler may remove it.
        const smart_ptr<as_object> target = fn.env->find_target(native_arg(fn, 0));
        if (target && target->is(1))
        {
            target->on_event(event_id(event_id::SETFOCUS));
            // True means that a character was found and sent the event, not that a handler ran for
            // it.
            focused = true;
        }
    }
    if (fn.result)
        fn.result->set_bool(focused);
}

} // namespace swf
