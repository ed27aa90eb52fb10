/*
 * Manages lists of weakly held objects and delivers events, method calls and time steps to them.
 * An entry whose object has died counts as free: the lookups skip it and add can fill it again, so
 * a position seen by scripts is a rank among live entries and not an array index. The delivering
 * methods walk a copy of the list, which lets handlers change the original. as_listener wraps such
 * a list for scripts, and the broadcaster functions reach it through the "_listeners" member of
 * their receiver.
 */
#include "as/as_listener.h"

#include "as/as_environment.h"
#include "as/as_function.h"
#include "as/event_id.h"

#include <cstdlib>

namespace swf
{

void listener::add(as_object* obj)
{
    if (!obj)
        return;
    // The free entry is only remembered until the scan ends, because the object may be listed
    // further on. With A, a dead entry and B, adding B changes nothing, while adding C fills the
    // middle entry.
    int free_entry = -1;
    for (int i = 0; i < m_listeners.size(); ++i)
    {
        as_object* listed = m_listeners[i].get_ptr();
        if (listed == obj)
            return;
        if (!listed)
        {
            m_listeners[i] = nullptr;
            free_entry = i;
        }
    }
    if (free_entry >= 0)
        m_listeners[free_entry] = obj;
    else
        m_listeners.push_back(weak_ptr<as_object>(obj));
}

void listener::remove(as_object* obj)
{
    // The array keeps its length, but the live entries after a removed one move down by one
    // position for operator[] and enumerate.
    for (int i = 0; i < m_listeners.size(); ++i)
    {
        as_object* listed = m_listeners[i].get_ptr();
        if (!listed || listed == obj)
            m_listeners[i] = nullptr;
    }
}

int listener::size()
{
    int live = 0;
    for (int i = 0; i < m_listeners.size(); ++i)
    {
        if (m_listeners[i].get_ptr())
            ++live;
        else
            m_listeners[i] = nullptr;
    }
    return live;
}

as_object* listener::operator[](int index)
{
    // The bound is the raw entry count, a quick test only. With a dead entry followed by A and B,
    // index 0 gives A, 1 gives B, and 2 passes this test but ends in null.
    if (index < 0 || index >= m_listeners.size())
        return nullptr;
    int live = 0;
    for (int i = 0; i < m_listeners.size(); ++i)
    {
        as_object* listed = m_listeners[i].get_ptr();
        if (!listed)
        {
            m_listeners[i] = nullptr;
            continue;
        }
        if (live == index)
            return listed;
        ++live;
    }
    return nullptr;
}

as_object* listener::operator[](const ev_stringi& name)
{
    // Text that is no number reads as 0 and so finds the first live listener; "2x" reads as 2. The
    // range is checked on the long, before the narrowing cast.
    const long index = std::strtol(name.c_str(), nullptr, 10);
    if (index < 0 || index >= m_listeners.size())
        return nullptr;
    return (*this)[static_cast<int>(index)];
}

void listener::notify(const event_id& id)
{
    // Who is called is settled when the notification starts: handlers may
    // add and remove listeners meanwhile.
    const array<weak_ptr<as_object>> listeners(m_listeners);
    for (int i = 0; i < listeners.size(); ++i)
    {
        weak_ptr<as_object> entry(listeners[i]);
        // The strong reference keeps the object alive while its handler runs, even if the handler
        // drops the last other one. An object removed by an earlier handler is still called, as it
        // is in the copy.
        const smart_ptr<as_object> obj = entry.get_ptr();
        if (obj)
            obj->on_event(id);
    }
}

void listener::notify(const ev_string& method, const fn_call& call)
{
    // The arguments are read from the environment's stack, so there is nothing to call with when
    // it is null.
    if (!call.get_root() || !call.env)
        return;
    const array<weak_ptr<as_object>> listeners(m_listeners);
    const ev_stringi name(method.c_str());
    for (int i = 0; i < listeners.size(); ++i)
    {
        weak_ptr<as_object> entry(listeners[i]);
        const smart_ptr<as_object> obj = entry.get_ptr();
        as_value handler;
        // The arguments must lie on top of the stack. The top index is read again for each
        // listener, so a call has to leave the stack as it found it.
        if (obj && obj->get_member(name, &handler))
            call_method(handler, call.env, as_value(obj.get_ptr()), call.nargs, call.env->get_top_index());
    }
}

void listener::advance(float delta)
{
    // The copy lets an object take itself off the list from within its own advance.
    const array<weak_ptr<as_object>> listeners(m_listeners);
    for (int i = 0; i < listeners.size(); ++i)
    {
        weak_ptr<as_object> entry(listeners[i]);
        const smart_ptr<as_object> obj = entry.get_ptr();
        if (obj)
            obj->advance(delta);
    }
}

bool listener::enumerate(as_environment* env, int most)
{
    int live = 0;
    for (int i = 0; i < m_listeners.size(); ++i)
    {
        if (m_listeners[i].get_ptr())
        {
            // Fails only on meeting a live entry beyond the limit. With most = 2, three live
            // entries push 0 and 1 and return false, while exactly two return true.
            if (live >= most)
                return false;
            env->push(as_value(live++));
        }
        else
            m_listeners[i] = nullptr;
    }
    return true;
}

as_listener::as_listener(player* p) : as_object(p) {}

bool as_listener::get_member(const ev_stringi& name, as_value* out)
{
    // A null out only asks whether the member exists, and here any name does.
    if (!out)
        return true;
    if (name == "length")
        out->set_double(m_listeners.size());
    else
        out->set_as_object(m_listeners[name]);
    return true;
}

bool as_listener::enumerate(as_environment* env, int most)
{
    return m_listeners.enumerate(env, most);
}

void as_listener::broadcast(const fn_call& /*fn*/) {}

namespace
{

as_listener* listeners_of(const fn_call& fn)
{
    if (!fn.this_ptr)
        return nullptr;
    // Stays undefined when the receiver lacks the member. Since a script can store anything under
    // that name, the class id is checked as well.
    as_value v;
    fn.this_ptr->get_member("_listeners", &v);
    as_object* obj = v.to_object();
    return obj && obj->is(28) ? static_cast<as_listener*>(obj) : nullptr;
}

} // namespace

// Sets a new, empty list, so initializing an object again does not carry over the listeners it
// had.
void as_broadcaster_initialize(const fn_call& fn)
{
    if (fn.nargs != 1)
        return;
    as_object* obj = fn.arg(0).to_object();
    if (!obj)
        return;
    // Ordinary enumerable members of the object.
    obj->set_member("_listeners", as_value(new as_listener(fn.get_player())));
    obj->set_member("addListener", as_value(as_broadcaster_addlistener));
    obj->set_member("removeListener", as_value(as_broadcaster_removelistener));
    obj->set_member("broadcastMessage", as_value(as_broadcaster_broadcastmessage));
}

void as_broadcaster_addlistener(const fn_call& fn)
{
    as_listener* list = listeners_of(fn);
    if (list && fn.nargs >= 1)
    {
        if (as_object* obj = fn.arg(0).to_object())
            list->add(obj);
    }
}

void as_broadcaster_removelistener(const fn_call& fn)
{
    as_listener* list = listeners_of(fn);
    if (list && fn.nargs >= 1)
        list->remove(fn.arg(0).to_object());
}

void as_broadcaster_broadcastmessage(const fn_call& fn)
{
    // The messages of AsBroadcaster reach no listener in this player.
    if (as_listener* list = listeners_of(fn))
        list->broadcast(fn);
}

as_object* broadcaster_init(player* p)
{
    as_object* broadcaster = new as_object(p);
    broadcaster->builtin_member("initialize", as_value(as_broadcaster_initialize));
    return broadcaster;
}

} // namespace swf
