// The interval timer that setInterval makes: the function, its interval and
// its extra arguments, on the root's advance list until clearInterval takes
// it off. It is advanced with every frame and calls nothing: movies get a
// timer object back, and no interval ever fires.
#pragma once

#include "as/as_object.h"
#include "as/as_value.h"
#include "base/container.h"

namespace swf
{

class player;
struct fn_call;

class as_timer : public as_object
{
public:
    // interval_ms in milliseconds; the call's arguments from index 3 on are
    // kept. Joins the advance list of the call's root, when there is one.
    as_timer(const as_value& func, double interval_ms, const fn_call& fn);
    ~as_timer() override;

    bool is(int class_id) const override { return class_id == 35 || as_object::is(class_id); }
    void advance(float /*delta*/) override {}

    // Leaves the root's advance list; harmless when not on it.
    void clear();

    float get_interval() const { return m_interval; }
    const as_value& get_function() const { return m_function; }
    const array<as_value>& get_arguments() const { return m_args; }

protected:
    // The function and the arguments are held outside the member table.
    void this_alive_step(array<as_object*>* pending) override;
    void clear_refs_step(const ref_cut& cut, array<as_object*>* pending) override;

private:
    float m_interval;
    as_value m_function;
    array<as_value> m_args;
};

} // namespace swf
