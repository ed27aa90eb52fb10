/*
 * Gives scripts points whose coordinates live in a native float pair instead of the member table.
 * Script reads and writes of x and y go straight to that pair, so the natives work on what a
 * script has just set. Adding and subtracting leave both operands alone and hand back a fresh
 * point, while normalizing changes its receiver in place and returns nothing.
 */
#include "as/as_point.h"

#include "as/as_native.h"

#include <cmath>

namespace swf
{

namespace
{

as_point* this_point(const fn_call& fn)
{
    // The downcast is valid only after the class id check: the receiver may be another kind of
    // object or none, and the natives then do nothing.
    return fn.this_ptr && fn.this_ptr->is(23) ? static_cast<as_point*>(fn.this_ptr) : nullptr;
}

// The first argument when it is a Point.
const as_point* point_arg(const fn_call& fn)
{
    const as_object* obj = native_arg(fn, 0).to_object();
    return obj && obj->is(23) ? static_cast<const as_point*>(obj) : nullptr;
}

void point_result(const fn_call& fn, float x, float y)
{
    // Holds a reference across the handover; when the caller wants no result, the new point is
    // freed on return.
    const smart_ptr<as_point> made = new as_point(fn.get_player(), x, y);
    if (fn.result)
        fn.result->set_as_object(made.get_ptr());
}

} // namespace

as_point::as_point(player* p, float x, float y) : as_object(p), m_point(x, y)
{
    builtin_member("add", as_value(as_point_add));
    builtin_member("subtract", as_value(as_point_subtract));
    builtin_member("normalize", as_value(as_point_normalize));
}

as_point::~as_point() {}

bool as_point::set_member(const ev_stringi& name, const as_value& v)
{
    if (ev_string::stricmp(name.c_str(), "x") == 0)
    {
        m_point.x = static_cast<float>(v.to_number());
        return true;
    }
    if (ev_string::stricmp(name.c_str(), "y") == 0)
    {
        m_point.y = static_cast<float>(v.to_number());
        return true;
    }
    return as_object::set_member(name, v);
}

bool as_point::get_member(const ev_stringi& name, as_value* out)
{
    if (ev_string::stricmp(name.c_str(), "x") == 0)
    {
        // A null out is allowed: the return value alone tells that the member exists.
        if (out)
            out->set_double(m_point.x);
        return true;
    }
    if (ev_string::stricmp(name.c_str(), "y") == 0)
    {
        if (out)
            out->set_double(m_point.y);
        return true;
    }
    if (ev_string::stricmp(name.c_str(), "length") == 0)
    {
        if (out)
            out->set_double(m_point.get_length());
        return true;
    }
    return as_object::get_member(name, out);
}

void as_global_point_ctor(const fn_call& fn)
{
    if (fn.nargs == 2)
        point_result(fn, static_cast<float>(native_arg(fn, 0).to_number()),
                     static_cast<float>(native_arg(fn, 1).to_number()));
    else
        point_result(fn, 0, 0);
}

void as_point_add(const fn_call& fn)
{
    const as_point* self = this_point(fn);
    const as_point* other = point_arg(fn);
    if (self && other)
        point_result(fn, self->m_point.x + other->m_point.x, self->m_point.y + other->m_point.y);
}

void as_point_subtract(const fn_call& fn)
{
    const as_point* self = this_point(fn);
    const as_point* other = point_arg(fn);
    if (self && other)
        point_result(fn, self->m_point.x - other->m_point.x, self->m_point.y - other->m_point.y);
}

void as_point_normalize(const fn_call& fn)
{
    as_point* self = this_point(fn);
    if (!self || fn.nargs < 1)
        return;
    const float wanted = static_cast<float>(native_arg(fn, 0).to_number());
    if (wanted == 0)
        return;
    point& pt = self->m_point;
    // For (3, 4) and a wanted length of 10 the root is 5 and the factor 2, giving (6, 8). A
    // negative length also reverses the direction.
    const float factor = wanted / std::sqrt(pt.x * pt.x + pt.y * pt.y);
    pt.x *= factor;
    pt.y *= factor;
}

} // namespace swf
