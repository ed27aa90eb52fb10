/*
 * Builds stub connection objects: the constructor native makes an object that carries its own
 * connect member, and that member merely reports whether it was called with a lone null.
 */
#include "as/as_netconnection.h"

#include "as/as_native.h"
#include "movie/log.h"

namespace swf
{

as_netconnection::as_netconnection(player* p) : as_object(p)
{
    set_member("connect", as_value(as_netconnection_connect));
}

as_netconnection::~as_netconnection() {}

void as_global_netconnection_ctor(const fn_call& fn)
{
    // Keeps the new object alive while the result takes it.
    const smart_ptr<as_netconnection> made = new as_netconnection(fn.get_player());
    if (fn.result)
        fn.result->set_as_object(made.get_ptr());
}

void as_netconnection_connect(const fn_call& fn)
{
    if (fn.result)
        fn.result->set_bool(fn.nargs == 1 && native_arg(fn, 0).is_null());
}

void as_global_netstream_ctor(const fn_call&)
{
    log_error("video requires FFMPEG library\n");
}

} // namespace swf
