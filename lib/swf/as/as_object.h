// The base of every script object: a case-insensitive member table, the
// constructor and prototype slots, the object it inherits from, optional
// watches, and the hooks the player's collector walks. Display objects,
// functions and the built-in classes derive from it.
#pragma once

#include "as/as_object_interface.h"
#include "as/as_value.h"
#include "base/container.h"
#include "base/ev_string.h"
#include "base/smart_ptr.h"

#include <climits>
#include <cstdint>

namespace swf
{

class as_environment;
class as_function;
class character;
class player;
class root;
struct event_id;
struct fn_call;

class reference_cycles;

// Objects already visited by a clear_refs walk.
typedef hash<as_object*, bool> as_object_set;

// What one step of a collector walk cuts. By default nothing: the step only
// lists what the object holds. With a target, every reference to it. For
// the collector's own passes, every reference that lies on a cycle of
// condemned objects (reference_cycles).
class ref_cut
{
public:
    ref_cut() : m_target(nullptr), m_cycles(nullptr), m_group(0) {}
    explicit ref_cut(const as_object* target) : m_target(target), m_cycles(nullptr), m_group(0) {}
    ref_cut(const reference_cycles* cycles, int group) : m_target(nullptr), m_cycles(cycles), m_group(group) {}

    // True when the reference to obj is to be cut.
    bool operator()(const as_object* obj) const
    {
        if (!obj)
            return false;
        return obj == m_target || (m_cycles && cuts_in_cycle(obj));
    }

private:
    bool cuts_in_cycle(const as_object* obj) const;

    const as_object* m_target;
    const reference_cycles* m_cycles;
    int m_group;
};

class as_object : public as_object_interface
{
public:
    // Joins the player's object heap when the player is not null.
    explicit as_object(player* p);
    ~as_object() override;

    // 0 for every script object.
    bool is(int class_id) const override { return class_id == 0; }

    virtual const char* to_string();
    virtual double to_number();
    virtual bool to_bool();
    virtual const char* _typeof();

    // Always true; a read-only member keeps its value.
    virtual bool set_member(const ev_stringi& name, const as_value& v);
    virtual bool get_member(const ev_stringi& name, as_value* out);
    // Calls the member named after the event's handler; false when there is
    // none.
    virtual bool on_event(const event_id& id);
    // Pushes the names of the enumerable own members, at most `most` of
    // them: false when there were more (the caller's stack has room for no
    // more; an object can hold millions).
    virtual bool enumerate(as_environment* env, int most);
    void enumerate(as_environment* env) { enumerate(env, INT_MAX); }
    virtual as_object* get_proto() { return m_proto.get_ptr(); }
    // The object this one inherits from (Extends makes such links).
    void set_proto(as_object* proto) { m_proto = proto; }
    virtual bool watch(const ev_string& name, as_function* fn, const as_value& user_data);
    virtual bool unwatch(const ev_string& name);
    virtual bool alive() { return true; }
    virtual void copy_to(as_object* dst);
    // Prints the members and the inherited ones to the standard output.
    virtual void dump(ev_string& indent);
    virtual void dump();
    // Display objects answer their own environment.
    virtual as_environment* get_environment() { return nullptr; }
    virtual void advance(float /*delta*/) {}
    virtual void notify_set_member(const ev_stringi& /*name*/, const as_value& /*v*/) {}

    // Collector walks over the member references, with a work list of their
    // own, so long member chains cost no stack depth. this_alive marks this
    // object and everything its members reach that is not marked in the
    // current pass of this object's player; an object without a player on
    // the way (a native function a value made, what a native called without
    // a player made) joins that player's heap and is marked. clear_refs cuts
    // every member reference to target held by an object reachable from
    // this one (this one included), once per object of the visited set.
    void this_alive();
    void clear_refs(as_object_set* visited, as_object* target);
    // The objects without a player (strays) that this object reaches
    // through strays alone (an object with a player ends a path), each added
    // to out once: those already in seen are passed over with what lies
    // beyond them.
    void collect_strays(as_object_set* seen, array<smart_ptr<as_object>>* out);
    // An object made without a player (a stray) becomes p's and joins its
    // heap; nothing for an object that has a player or a null p.
    void join_player(player* p);

    // Sets the flags of a copy of v to "not enumerable" and stores it.
    void builtin_member(const ev_stringi& name, const as_value& v);
    void set_ctor(const as_value& ctor) { m_ctor = ctor; }
    // True and the constructor when it is a function.
    bool get_ctor(as_value* out) const;
    // A new object this one inherits from, filled from ctor's prototype.
    as_object* create_proto(const as_value& ctor);
    // The object a path names, read from this one ("a.b", "a/b"); null and
    // a log line when it does not resolve.
    as_object* find_target(const as_value& target);
    bool is_instance_of(const as_function* fn);

    // Null once the player is gone.
    player* get_player();
    as_object* get_global();
    // The player's root and its root movie clip; null once either is gone.
    root* get_root();
    character* get_root_movie_of_player();

    // The collector's mark (the player's pass number when last reached).
    std::uint32_t get_mark() const { return m_mark; }
    void set_mark(std::uint32_t mark) { m_mark = mark; }

    // The object that a constructor reached through super works on.
    as_object* get_this_ptr() { return m_this_ptr.get_ptr(); }
    void set_this_ptr(as_object* obj) { m_this_ptr = obj; }

    // Gives the member table room for that many slots at once, so that
    // filling it does not grow it step by step.
    void set_member_capacity(int slots) { m_members.set_raw_capacity(slots); }

    // The own member table, without the standard methods, the prototype
    // slot or the inherited members.
    bool get_own_member(const ev_stringi& name, as_value* out) const { return m_members.get(name, out); }
    // Changes with every member added, replaced or removed (and with every
    // change of a member's flags), so that a count kept beside the table
    // can tell it is still right.
    std::uint32_t get_members_version() const { return m_members_version; }
    // Own members whose flags lack "not enumerable": their count, and their
    // names in table order.
    int count_enumerable_members() const;
    void get_enumerable_member_names(array<ev_stringi>* names) const;
    // Every own member's name, in table order.
    void get_own_member_names(array<ev_stringi>* names) const;
    // The flags of the own member of that name become (flags & ~clear_flags)
    // | set_flags, whatever its value (an undefined one too); false when
    // there is no such own member. Inherited members are never touched.
    bool change_member_flags(const ev_stringi& name, std::uint32_t set_flags, std::uint32_t clear_flags);

protected:
    // Takes an own member out of the table; false when there is none.
    bool erase_member(const ev_stringi& name);

    // One object of a marking walk, marked already: queue what it holds.
    virtual void this_alive_step(array<as_object*>* pending);
    // One object of a collector walk: cut the references cut names and
    // queue the objects it holds (those cut excepted).
    virtual void clear_refs_step(const ref_cut& cut, array<as_object*>* pending);
    // Its two walks step objects directly.
    friend class reference_cycles;

private:
    struct watch_table;

    stringi_hash<as_value> m_members;
    as_value m_ctor;
    // What scripts read and write as the member "prototype".
    as_value m_prototype;
    watch_table* m_watches;
    weak_ptr<as_object> m_this_ptr;
    smart_ptr<as_object> m_proto;
    weak_ptr<player> m_player;
    std::uint32_t m_mark;
    std::uint32_t m_members_version;
    // The node this object is in the last cycle walk that reached it
    // (reference_cycles), while m_cycle_walk is that walk's number: the
    // walk finds an object's node in the object, not in a table.
    int m_cycle_node = 0;
    std::uint32_t m_cycle_walk = 0;
};

// Natives of Object, found by every object through the standard method table.
void as_object_addproperty(const fn_call& fn);
void as_object_hasownproperty(const fn_call& fn);
void as_object_watch(const fn_call& fn);
void as_object_unwatch(const fn_call& fn);
void as_object_add_event_listener(const fn_call& fn);
// registerClass(name, class): the definition exported under the name (from
// the current target) takes the class; true when it did.
void as_object_registerclass(const fn_call& fn);
// Dumps the call's this object (registered nowhere; for debugging).
void as_object_dump(const fn_call& fn);
// The global Object constructor: a new plain object, arguments ignored.
void as_global_object_ctor(const fn_call& fn);

// The text of an address, "0x" once and the hex digits.
ev_string address_text(const void* address);

} // namespace swf
