// Lists of objects that want to hear about something, held weakly so that
// listening keeps nothing alive; the script-visible list object kept in
// "_listeners"; and AsBroadcaster, whose initialize gives any object the
// broadcaster members.
#pragma once

#include "as/as_object.h"
#include "base/container.h"
#include "base/smart_ptr.h"

namespace swf
{

class as_environment;
class player;
struct event_id;
struct fn_call;

class listener
{
public:
    // Nothing for null or an object already listed; a free entry (cleared,
    // or whose object died) is reused before the list grows.
    void add(as_object* obj);
    // Clears the object's entries; they stay as free entries.
    void remove(as_object* obj);
    // Live entries.
    int size();
    // The i-th live entry's object; null outside.
    as_object* operator[](int i);
    // The same with i read from the name as a decimal number (0 otherwise).
    as_object* operator[](const ev_stringi& name);
    // on_event on every object listed when the call starts and still alive.
    void notify(const event_id& id);
    // Calls the member named method of every object listed when the call
    // starts and still alive, with the call's arguments from its
    // environment's stack top; nothing while the player has no root.
    void notify(const ev_string& method, const fn_call& call);
    void advance(float delta);
    // Pushes the positions 0, 1, ... of the live entries, at most `most`;
    // false when there were more.
    bool enumerate(as_environment* env, int most);
    void enumerate(as_environment* env) { enumerate(env, INT_MAX); }

    // Entries, live or free (for tests).
    int entry_count() const { return m_listeners.size(); }

private:
    array<weak_ptr<as_object>> m_listeners;
};

class as_listener : public as_object
{
public:
    explicit as_listener(player* p);

    bool is(int class_id) const override { return class_id == 28 || as_object::is(class_id); }
    // "length" is the live count; any other name is a position. Always true.
    bool get_member(const ev_stringi& name, as_value* out) override;
    using as_object::enumerate;
    bool enumerate(as_environment* env, int most) override;

    void add(as_object* obj) { m_listeners.add(obj); }
    void remove(as_object* obj) { m_listeners.remove(obj); }
    int size() { return m_listeners.size(); }
    // Delivers nothing.
    void broadcast(const fn_call& fn);

private:
    listener m_listeners;
};

// The AsBroadcaster object: a plain object whose one member is initialize.
as_object* broadcaster_init(player* p);
void as_broadcaster_initialize(const fn_call& fn);
void as_broadcaster_addlistener(const fn_call& fn);
void as_broadcaster_removelistener(const fn_call& fn);
void as_broadcaster_broadcastmessage(const fn_call& fn);

} // namespace swf
