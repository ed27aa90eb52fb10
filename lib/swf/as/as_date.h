// The script Date: a snapshot of the clock, in whole seconds, taken when it
// is made, whose ten getters answer its calendar fields in local time.
// There are no setters, no parsing and no arithmetic; arguments given to
// the constructor are logged and otherwise ignored.
#pragma once

#include "as/as_object.h"

#include <cstdint>

namespace swf
{

class player;
struct fn_call;

class as_date : public as_object
{
public:
    // The clock's current second; a call with arguments is logged once.
    // Built-in members: the ten getters.
    explicit as_date(const fn_call& fn);
    ~as_date() override;

    bool is(int class_id) const override { return class_id == 29 || as_object::is(class_id); }

    // Seconds since 1970-01-01 00:00 UTC.
    std::int64_t get_time() const { return m_time; }

private:
    std::int64_t m_time;
};

// Date(...) and new Date(...): a new Date.
void as_global_date_ctor(const fn_call& fn);

// Getters; each gives no result when `this` is not a Date.
void as_date_getdate(const fn_call& fn);
void as_date_getday(const fn_call& fn);
void as_date_getfullyear(const fn_call& fn);
void as_date_gethours(const fn_call& fn);
// Always 0.
void as_date_getmilli(const fn_call& fn);
void as_date_getminutes(const fn_call& fn);
void as_date_getmonth(const fn_call& fn);
void as_date_getseconds(const fn_call& fn);
// Milliseconds since 1970: the seconds times 1000.
void as_date_gettime(const fn_call& fn);
// Years since 1900.
void as_date_getyear(const fn_call& fn);

} // namespace swf
