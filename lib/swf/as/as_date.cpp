/*
 * Reads the clock once, when a Date is made, and answers calendar fields from that stored time.
 * Each getter native hands its ev_timer function to date_field, which checks the receiver, applies
 * the function and stores a number. As the time does not change afterwards, getters called one
 * after another describe the same moment, however long the script keeps the Date.
 */
#include "as/as_date.h"

#include "as/as_function.h"
#include "base/ev_timer.h"
#include "movie/log.h"

namespace swf
{

namespace
{

const as_date* this_date(const fn_call& fn)
{
    return fn.this_ptr && fn.this_ptr->is(29) ? static_cast<const as_date*>(fn.this_ptr) : nullptr;
}

// A getter's answer: the field of the receiver's time, when it is a Date.
template <class Field>
void date_field(const fn_call& fn, Field field)
{
    // The field function is a template parameter, so functions with different integer results can
    // share this body; the cast brings them all to the script's number type.
    const as_date* date = this_date(fn);
    if (date && fn.result)
        fn.result->set_double(static_cast<double>(field(date->get_time())));
}

} // namespace

as_date::as_date(const fn_call& fn) : as_object(fn.get_player()), m_time(ev_timer::get_systime())
{
    if (fn.nargs >= 1)
        log_error("Additional parameters are not supported yet\n");
    // Pairs each script name with its native; a getter missing from this table could not be found
    // on a Date by name.
    const struct
    {
        const char* name;
        as_c_function_ptr func;
    } getters[] = {
        {"getDate", as_date_getdate},         {"getDay", as_date_getday},       {"getFullYear", as_date_getfullyear},
        {"getHours", as_date_gethours},       {"getMilliseconds", as_date_getmilli},
        {"getMinutes", as_date_getminutes},   {"getMonth", as_date_getmonth},   {"getSeconds", as_date_getseconds},
        {"getTime", as_date_gettime},         {"getYear", as_date_getyear},
    };
    for (const auto& getter : getters)
        builtin_member(getter.name, as_value(getter.func));
}

as_date::~as_date() {}

void as_global_date_ctor(const fn_call& fn)
{
    // Holds the new Date until the result takes it over; when the caller wants no result, the Date
    // is released on return.
    const smart_ptr<as_date> date = new as_date(fn);
    if (fn.result)
        fn.result->set_as_object(date.get_ptr());
}

void as_date_getdate(const fn_call& fn)
{
    date_field(fn, ev_timer::get_date);
}

void as_date_getday(const fn_call& fn)
{
    date_field(fn, ev_timer::get_day);
}

void as_date_getfullyear(const fn_call& fn)
{
    date_field(fn, ev_timer::get_fullyear);
}

void as_date_gethours(const fn_call& fn)
{
    date_field(fn, ev_timer::get_hours);
}

void as_date_getmilli(const fn_call& fn)
{
    date_field(fn, ev_timer::get_milli);
}

void as_date_getminutes(const fn_call& fn)
{
    date_field(fn, ev_timer::get_minutes);
}

void as_date_getmonth(const fn_call& fn)
{
    date_field(fn, ev_timer::get_month);
}

void as_date_getseconds(const fn_call& fn)
{
    date_field(fn, ev_timer::get_seconds);
}

void as_date_gettime(const fn_call& fn)
{
    date_field(fn, ev_timer::get_time);
}

void as_date_getyear(const fn_call& fn)
{
    date_field(fn, ev_timer::get_year);
}

} // namespace swf
