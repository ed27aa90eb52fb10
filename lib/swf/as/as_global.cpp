/*
 * Implements the script globals as functions taking a call record, and builds the package objects
 * under "flash". Arguments come through native_arg and native_int_arg, and a result is written
 * only when the caller wants one. setInterval and clearInterval form a pair: the first hands the
 * script a timer object, the second acts only on such an object. The package builders nest,
 * flash_init calling the other two.
 */
#include "as/as_global.h"

#include "as/as_color_transform.h"
#include "as/as_event.h"
#include "as/as_function.h"
#include "as/as_matrix.h"
#include "as/as_native.h"
#include "as/as_point.h"
#include "as/as_timer.h"
#include "as/as_transform.h"
#include "display/player.h"
#include "display/root.h"
#include "movie/log.h"

namespace swf
{

void as_global_get_version(const fn_call& fn)
{
    if (fn.result)
        fn.result->set_string(get_swf_version());
}

void as_global_trace(const fn_call& fn)
{
    log_msg("%s\n", native_arg(fn, 0).to_string());
}

void as_global_assetpropflags(const fn_call& fn)
{
    root* r = fn.get_root();
    const int version = r ? r->get_movie_version() : 0;
    as_object* obj = native_arg(fn, 0).to_object();
    if (!obj)
    {
        log_error("error: assetpropflags for NULL object\n");
        return;
    }
    std::uint32_t set_flags = static_cast<std::uint32_t>(native_int_arg(fn, 2)) & 7;
    std::uint32_t clear_flags = 0;
    // Clear flags of 7 make the call replace the old flags instead of adding to them. For a member
    // with flags 5 and set flags 2, three arguments give (5 & ~7) | 2 = 2 in an SWF 5 movie and 5
    // | 2 = 7 in others.
    if (fn.nargs == 3)
        clear_flags = version == 5 ? 7 : 0;
    else
        clear_flags = static_cast<std::uint32_t>(native_int_arg(fn, 3)) & 7;

    const as_object* names = native_arg(fn, 1).to_object();
    // With nothing to set or clear, a names object is dropped too, so the call covers all own
    // members.
    if (set_flags == 0 && clear_flags == 0)
    {
        set_flags = 1;
        names = nullptr;
    }
    array<ev_stringi> members;
    if (names)
    {
        array<ev_stringi> listed;
        names->get_own_member_names(&listed);
        // The wanted names are the values held by the object, not its keys, as in an array of
        // strings. Values that are not strings are skipped.
        for (int i = 0; i < listed.size(); ++i)
        {
            as_value name;
            if (names->get_own_member(listed[i], &name) && name.is_string())
                members.push_back(name.to_ev_stringi());
        }
    }
    else
    {
        obj->get_own_member_names(&members);
    }
    for (int i = 0; i < members.size(); ++i)
        obj->change_member_flags(members[i], set_flags, clear_flags);
}

void as_global_setinterval(const fn_call& fn)
{
    // Set before the checks, so that the early returns below leave null as the result.
    if (fn.result)
        fn.result->set_as_object(nullptr);
    if (fn.nargs <= 2)
        return;
    as_value func = native_arg(fn, 0);
    // A function is an object too: only another object names its method.
    as_object* obj = func.to_object();
    if (obj && !func.is_function())
    {
        const ev_stringi name = native_arg(fn, 1).to_ev_stringi();
        // Emptied first: if the lookup finds nothing, func must not still hold the object but fail
        // the function test below.
        func.set_undefined();
        obj->get_member(name, &func);
    }
    if (!func.is_function())
        return;
    // Argument 2 in both forms, as the player has always read it.
    const smart_ptr<as_timer> timer = new as_timer(func, native_arg(fn, 2).to_number(), fn);
    if (fn.result)
        fn.result->set_as_object(timer.get_ptr());
}

void as_global_clearinterval(const fn_call& fn)
{
    if (fn.nargs != 1)
        return;
    as_object* obj = native_arg(fn, 0).to_object();
    // The class id check is what makes the cast valid, since a script can pass an object of
    // another class.
    if (obj && obj->is(35))
        static_cast<as_timer*>(obj)->clear();
}

as_object* geom_init(player* p)
{
    as_object* geom = new as_object(p);
    geom->builtin_member("Point", as_value(as_global_point_ctor));
    geom->builtin_member("Matrix", as_value(as_global_matrix_ctor));
    geom->builtin_member("Transform", as_value(as_global_transform_ctor));
    geom->builtin_member("ColorTransform", as_value(as_global_color_transform_ctor));
    return geom;
}

as_object* event_init(player* p)
{
    as_object* events = new as_event(p);
    events->builtin_member("MouseEvent", as_value(mouse_event_init(p)));
    return events;
}

as_object* flash_init(player* p)
{
    as_object* flash = new as_object(p);
    flash->builtin_member("geom", as_value(geom_init(p)));
    flash->builtin_member("Events", as_value(event_init(p)));
    return flash;
}

} // namespace swf
