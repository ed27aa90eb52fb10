/*
 * Keeps a timer object reachable and collectable. Construction stores the function and its extra
 * arguments and joins the root's advance list; clear() leaves that list. The two collector steps
 * report or cut what the timer holds, since the member table knows nothing of it.
 */
#include "as/as_timer.h"

#include "as/as_function.h"
#include "display/player.h"
#include "display/root.h"

namespace swf
{

namespace
{

void push_held(const as_value& v, array<as_object*>* pending)
{
    if (as_object* obj = v.to_object())
        pending->push_back(obj);
}

void cut_held(as_value& v, const ref_cut& cut, array<as_object*>* pending)
{
    as_object* obj = v.to_object();
    if (!obj)
        return;
    // A cut argument becomes undefined in place instead of being removed, so later arguments keep
    // their index. An object that is not cut goes on pending for the collector to follow.
    if (cut(obj))
        v.set_undefined();
    else
        pending->push_back(obj);
}

} // namespace

// The interval is stored in seconds: 1500 ms becomes 1.5.
as_timer::as_timer(const as_value& func, double interval_ms, const fn_call& fn)
    : as_object(fn.get_player()), m_interval(static_cast<float>(interval_ms / 1000.0)), m_function(func)
{
    for (int i = 3; i < fn.nargs; ++i)
        m_args.push_back(fn.arg(i));
    if (root* r = fn.get_root())
        r->get_advance_listeners().add(this);
}

as_timer::~as_timer() {}

void as_timer::clear()
{
    if (root* r = get_root())
        r->get_advance_listeners().remove(this);
}

void as_timer::this_alive_step(array<as_object*>* pending)
{
    as_object::this_alive_step(pending);
    push_held(m_function, pending);
    for (int i = 0; i < m_args.size(); ++i)
        push_held(m_args[i], pending);
}

void as_timer::clear_refs_step(const ref_cut& cut, array<as_object*>* pending)
{
    as_object::clear_refs_step(cut, pending);
    cut_held(m_function, cut, pending);
    for (int i = 0; i < m_args.size(); ++i)
        cut_held(m_args[i], cut, pending);
}

} // namespace swf
