/*
 * Implements member lookup, storage, inheritance, watches and the collector's walks for script
 * objects. A write first runs the same lookup as a read, so that a setter found anywhere on the
 * chain takes the value; otherwise it goes through the watch and the notification before it
 * reaches the table. Marking, cutting and stray collection share one pattern: a local work list,
 * and a virtual step that queues what one object holds. The two steps must therefore cover the
 * same references. Stores, removals and flag changes in the own table raise a version number, so a
 * count kept elsewhere can be checked. The natives at the end unpack call arguments and mostly
 * forward to these methods.
 */
#include "as/as_object.h"

#include "display/root.h"

#include "as/as_environment.h"
#include "as/as_function.h"
#include "as/event_id.h"
#include "as/reference_cycles.h"
#include "display/character.h"
#include "display/player.h"
#include "movie/character_def.h"
#include "movie/log.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace swf
{

namespace
{
// How many prototypes a member lookup climbs before it gives up.
const int MAX_PROTOTYPE_DEPTH = 1024;
} // namespace

// Made by the first call of watch and owned by the object, so an object that was never watched
// carries just a null pointer.
struct as_object::watch_table
{
    struct entry
    {
        // A strong reference: the watch keeps its function alive, so the marking step has to queue
        // it and the cutting step may null it.
        smart_ptr<as_function> m_func;
        as_value m_user_data;
    };

    stringi_hash<entry> m_entries;
    // Names whose watch is running now: a write to one of them from inside
    // its own watch is stored directly, or a watch that writes its member
    // would call itself without end.
    array<ev_stringi> m_running;

    // The list holds one name for each watch of this object that is on the call stack now, so a
    // linear scan is enough.
    bool is_running(const ev_stringi& name) const
    {
        for (int i = 0; i < m_running.size(); ++i)
        {
            if (m_running[i] == name)
                return true;
        }
        return false;
    }
};

ev_string address_text(const void* address)
{
    return string_printf("0x%" PRIxPTR, reinterpret_cast<std::uintptr_t>(address));
}

// The player is held weakly, so objects do not keep it alive; get_player answers null once it has
// gone, and the code below tests for that. Only the base part exists while this runs, so a virtual
// call on the object from here would not reach a derived override.
as_object::as_object(player* p) : m_watches(nullptr), m_player(p), m_mark(0), m_members_version(0)
{
    if (p)
        p->register_object(this);
}

as_object::~as_object()
{
    delete m_watches;
}

const char* as_object::to_string()
{
    return "[object Object]";
}

// Goes through the virtual to_string, so a derived class that gives other text changes its number
// as well. A null text counts as 0.
double as_object::to_number()
{
    const char* text = to_string();
    return text ? ev_strtod(text, nullptr) : 0.0;
}

bool as_object::to_bool()
{
    return true;
}

const char* as_object::_typeof()
{
    return "object";
}

player* as_object::get_player()
{
    return m_player.get_ptr();
}

root* as_object::get_root()
{
    player* p = get_player();
    return p ? p->get_root() : nullptr;
}

character* as_object::get_root_movie_of_player()
{
    root* r = get_root();
    return r ? r->get_root_movie() : nullptr;
}

as_object* as_object::get_global()
{
    player* p = get_player();
    return p ? p->get_global() : nullptr;
}

// The order decides which value wins: standard method, prototype slot, own member, inherited
// member. A caller that only wants to know whether the name exists passes a null out.
bool as_object::get_member(const ev_stringi& name, as_value* out)
{
    // The methods every object has come first: members cannot shadow them.
    if (get_builtin(BUILTIN_OBJECT_METHOD, name, out))
        return true;
    // An undefined slot falls through, so a member of that name further along the chain can still
    // be found.
    if (name == "prototype" && !m_prototype.is_undefined())
    {
        if (out)
            *out = m_prototype;
        return true;
    }

    // The property test at the end reads the value found, so a lookup with a null out still needs
    // somewhere to put it.
    as_value scratch;
    as_value* found = out ? out : &scratch;
    if (!m_members.get(name, found))
    {
        as_object* proto = m_proto.get_ptr();
        if (!proto)
            return false;
        // Each prototype looks in its own (it may be a clip or an array), so
        // the walk nests; a script can link chains far deeper than the stack
        // holds, and no real class tree comes near this depth.
        static int s_depth = 0;
        if (s_depth >= MAX_PROTOTYPE_DEPTH)
        {
            log_error("get_member: prototype chain deeper than %d looking for '%s'; not found\n",
                      MAX_PROTOTYPE_DEPTH, name.c_str());
            return false;
        }
        // The counter is shared by all objects and has to come down again on both outcomes, so the
        // answer is kept in a variable before it is tested. Counting starts at 0, so 1024 nested
        // climbs are allowed and the next one is refused.
        ++s_depth;
        const bool inherited = proto->get_member(name, found);
        --s_depth;
        if (!inherited)
            return false;
    }
    // An inherited property runs with the object the lookup started on.
    if (found->is_property())
        found->set_property_target(this);
    return true;
}

bool as_object::set_member(const ev_stringi& name, const as_value& v)
{
    // A full lookup rather than a look into the own table, so that an inherited setter is found.
    // When nothing is found, old keeps its default value, and a watch receives that as the old
    // value.
    as_value old;
    const bool found = get_member(name, &old);
    // A property ends the write here: no watch runs, no notification is sent and the table is left
    // alone.
    if (found && old.is_property())
    {
        old.set_property(v);
        return true;
    }

    const as_value* to_store = &v;
    as_value watch_result;
    if (m_watches && !m_watches->is_running(name))
    {
        const int index = m_watches->m_entries.find_index(name);
        // A watch whose function the collector cut watches nothing.
        if (index >= 0 && m_watches->m_entries.entry_at(index).value.m_func)
        {
            const watch_table::entry& watch = m_watches->m_entries.entry_at(index).value;
            // Its own reference keeps the function alive through the call, even if the script
            // replaces or removes this very watch and so drops the entry that watch refers to.
            smart_ptr<as_function> func = watch.m_func;
            // The call gets a stack of its own. Its four values are pushed last argument first, so
            // the name ends up at the top index that is handed to the call.
            as_environment env(get_player());
            // Read as (name, old value, new value, user data).
            env.push(watch.m_user_data);
            env.push(v);
            env.push(old);
            env.push(as_value(name.c_str()));
            as_value this_value(this);
            m_watches->m_running.push_back(name);
            (*func)(fn_call(&watch_result, this, &this_value, &env, 4, env.get_top_index()));
            // A name that is running starts no second watch, so at most one entry matches. The
            // scan begins at the end, where the latest calls are.
            for (int i = m_watches->m_running.size() - 1; i >= 0; --i)
            {
                if (m_watches->m_running[i] == name)
                {
                    m_watches->m_running.remove(i);
                    break;
                }
            }
            // The member takes what the function returns, not what was written: a watch that wants
            // to let the write through has to return the new value.
            to_store = &watch_result;
        }
    }

    notify_set_member(name, v);

    // An object made without a player, stored in one of this player's,
    // joins its heap: a cycle through it is then found by the collector
    // whatever else lets go of it later.
    if (player* p = get_player())
    {
        // Looks at the value that will really be stored, so an object supplied by the watch is
        // adopted in place of the one written.
        if (as_object* stored = to_store->to_object())
        {
            p->adopt(stored);
        }
        else if (as_property* prop = to_store->to_property())
        {
            p->adopt(prop->get_getter());
            p->adopt(prop->get_setter());
        }
    }

    // Searched only now, because the watch may have added or removed members, which would leave an
    // earlier iterator stale.
    const stringi_hash<as_value>::const_iterator it = m_members.find(name);
    if (it != m_members.end())
    {
        // The version stays as it is when a read-only member refuses the value, since the table
        // has not changed.
        if ((it->value.get_flags() & AS_READ_ONLY) == 0)
        {
            m_members.set(name, *to_store);
            ++m_members_version;
        }
        return true;
    }
    // Reached only when the own table has no entry of this name. The slot lies outside the table,
    // so writing it leaves the version alone and enumeration does not list it.
    if (name == "prototype")
    {
        m_prototype = *to_store;
        return true;
    }
    // Adding may grow the table: neither the name nor the value may point
    // into it while it moves.
    const ev_stringi key(name);
    const as_value value(*to_store);
    m_members.add(key, value);
    ++m_members_version;
    return true;
}

bool as_object::erase_member(const ev_stringi& name)
{
    if (!m_members.remove(name))
        return false;
    ++m_members_version;
    return true;
}

// Stores through the virtual set_member, so a derived override, an existing setter or a watch
// still takes part.
void as_object::builtin_member(const ev_stringi& name, const as_value& v)
{
    as_value value(v);
    value.set_flags(AS_DONT_ENUM);
    set_member(name, value);
}

bool as_object::get_ctor(as_value* out) const
{
    if (!m_ctor.is_function())
        return false;
    if (out)
        *out = m_ctor;
    return true;
}

bool as_object::on_event(const event_id& id)
{
    const ev_stringi& name = id.get_function_name();
    if (name.length() == 0)
        return false;
    as_value method;
    if (!get_member(name, &method))
        return false;
    as_environment env(get_player());
    const int nargs = id.m_args ? id.m_args->size() : 0;
    // Pushed from last to first, so that the first argument lies on top: for a, b, c the pushes
    // are c, b, a.
    for (int i = nargs - 1; i >= 0; --i)
        env.push((*id.m_args)[i]);
    as_value this_value(this);
    // The handler's return value is dropped; the answer below only tells that a member of that
    // name was found.
    call_method(method, &env, this_value, nargs, env.get_top_index());
    return true;
}

bool as_object::enumerate(as_environment* env, int most)
{
    int room = most;
    for (stringi_hash<as_value>::const_iterator it = m_members.begin(); it != m_members.end(); ++it)
    {
        if ((it->value.get_flags() & AS_DONT_ENUM) == 0)
        {
            // Tested when a further enumerable member turns up, so a table that fits exactly still
            // gives true. With most at 2 and three names, two are pushed; the third finds room at
            // 0 and the answer is false.
            if (room-- <= 0)
                return false;
            env->push(as_value(it->key.c_str()));
        }
    }
    return true;
}

int as_object::count_enumerable_members() const
{
    int count = 0;
    for (stringi_hash<as_value>::const_iterator it = m_members.begin(); it != m_members.end(); ++it)
    {
        if ((it->value.get_flags() & AS_DONT_ENUM) == 0)
            ++count;
    }
    return count;
}

void as_object::get_enumerable_member_names(array<ev_stringi>* names) const
{
    for (stringi_hash<as_value>::const_iterator it = m_members.begin(); it != m_members.end(); ++it)
    {
        if ((it->value.get_flags() & AS_DONT_ENUM) == 0)
            names->push_back(it->key);
    }
}

void as_object::get_own_member_names(array<ev_stringi>* names) const
{
    for (stringi_hash<as_value>::const_iterator it = m_members.begin(); it != m_members.end(); ++it)
        names->push_back(it->key);
}

bool as_object::change_member_flags(const ev_stringi& name, std::uint32_t set_flags, std::uint32_t clear_flags)
{
    const int index = m_members.find_index(name);
    if (index < 0)
        return false;
    // In place: storing a changed copy would lose the flags of an undefined
    // value, whose assignment clears them.
    as_value& v = const_cast<as_value&>(m_members.entry_at(index).value);
    // Clears before it sets, so a flag named in both masks ends up set.
    v.set_flags((v.get_flags() & ~clear_flags) | set_flags);
    // Flags decide what is enumerable, so a count kept against the old version has to be taken
    // again.
    ++m_members_version;
    return true;
}

bool as_object::watch(const ev_string& name, as_function* fn, const as_value& user_data)
{
    if (!fn)
        return false;
    if (!m_watches)
        m_watches = new watch_table();
    watch_table::entry e;
    e.m_func = fn;
    e.m_user_data = user_data;
    // Setting replaces an earlier watch of the same name, so a name has one watch at a time. The
    // member itself need not exist yet.
    m_watches->m_entries.set(ev_stringi(name), e);
    return true;
}

bool as_object::unwatch(const ev_string& name)
{
    if (!m_watches || m_watches->m_entries.find_index(ev_stringi(name)) < 0)
        return false;
    // The table has no removal: keep every other entry in a new one.
    stringi_hash<watch_table::entry> kept;
    for (stringi_hash<watch_table::entry>::const_iterator it = m_watches->m_entries.begin();
         it != m_watches->m_entries.end(); ++it)
    {
        if (it->key != ev_stringi(name))
            kept.add(it->key, it->value);
    }
    // Only the entries are replaced. The watch table itself stays, even when it is now empty: a
    // watch may be removing itself while set_member is in the middle of calling it, and set_member
    // reads m_running again afterwards.
    m_watches->m_entries = kept;
    return true;
}

void as_object::this_alive()
{
    // The pass is this object's player's; an object that outlived its
    // player marks nothing.
    player* walker = get_player();
    if (!walker)
        return;
    array<as_object*> pending;
    pending.push_back(this);
    while (pending.size() > 0)
    {
        as_object* obj = pending.back();
        pending.resize(pending.size() - 1);
        // An object is stepped only when this pass had not marked it before, which is what ends
        // the walk on a cycle: with a and b holding each other, each is stepped once.
        if (walker->mark_reached(obj))
            obj->this_alive_step(&pending);
    }
}

// A derived class that holds further references has to queue them in its own override, or the
// marking pass would miss what only they reach.
void as_object::this_alive_step(array<as_object*>* pending)
{
    // Everything this object holds: its members (a property's getter,
    // setter and bound object too), its constructor and prototype slots,
    // the object it inherits from and its watches. The collector cuts
    // references on all of these (clear_refs), so all of them keep what
    // they reach alive.
    for (stringi_hash<as_value>::const_iterator it = m_members.begin(); it != m_members.end(); ++it)
    {
        if (as_object* obj = it->value.to_object())
        {
            pending->push_back(obj);
        }
        else if (as_property* prop = it->value.to_property())
        {
            if (prop->get_getter())
                pending->push_back(prop->get_getter());
            if (prop->get_setter())
                pending->push_back(prop->get_setter());
            if (as_object* bound = it->value.get_property_target())
                pending->push_back(bound);
        }
    }
    if (as_object* obj = m_ctor.to_object())
        pending->push_back(obj);
    if (as_object* obj = m_prototype.to_object())
        pending->push_back(obj);
    // The links to the player and to the object behind get_this_ptr are weak. They keep nothing
    // alive, so they are not queued.
    if (m_proto)
        pending->push_back(m_proto.get_ptr());
    if (m_watches)
    {
        for (stringi_hash<watch_table::entry>::const_iterator it = m_watches->m_entries.begin();
             it != m_watches->m_entries.end(); ++it)
        {
            if (it->value.m_func)
                pending->push_back(it->value.m_func.get_ptr());
            if (as_object* obj = it->value.m_user_data.to_object())
                pending->push_back(obj);
        }
    }
}

void as_object::clear_refs(as_object_set* visited, as_object* target)
{
    array<as_object*> pending;
    pending.push_back(this);
    while (pending.size() > 0)
    {
        as_object* obj = pending.back();
        pending.resize(pending.size() - 1);
        // Tested when an object is taken off the list, not when it is queued: it may be queued
        // several times, but its references are stepped once.
        if (visited->find_index(obj) >= 0)
            continue;
        visited->add(obj, true);
        obj->clear_refs_step(ref_cut(target), &pending);
    }
}

// Defined out of line because the header only declares reference_cycles. The call operator gets
// here after its tests for null and for the single target.
bool ref_cut::cuts_in_cycle(const as_object* obj) const
{
    return m_cycles->cuts(obj, m_group);
}

// An object whose player has gone also counts as having none, so it can join another. The pointer
// is set before registering, as in the constructor, so get_player already answers p during that
// call.
void as_object::join_player(player* p)
{
    if (!p || get_player())
        return;
    m_player = p;
    p->register_object(this);
}

void as_object::collect_strays(as_object_set* seen, array<smart_ptr<as_object>>* out)
{
    array<as_object*> pending;
    // A default ref_cut cuts nothing, so the step merely lists what is held. This object is
    // stepped without the player test below, and it enters out only if it is a stray itself and a
    // path leads back to it.
    clear_refs_step(ref_cut(), &pending);
    while (pending.size() > 0)
    {
        as_object* obj = pending.back();
        pending.resize(pending.size() - 1);
        // If this object holds stray a, a holds stray b, and b holds c, which has a player, then a
        // and b are collected and the path ends at c.
        if (obj->get_player() || seen->find_index(obj) >= 0)
            continue;
        seen->add(obj, true);
        out->push_back(obj);
        obj->clear_refs_step(ref_cut(), &pending);
    }
}

namespace
{

// One value of a collector walk: a reference the walk cuts is cut, any other
// object is queued.
void clear_value_ref(as_value& v, const ref_cut& cut, array<as_object*>* pending)
{
    if (as_object* obj = v.to_object())
    {
        if (cut(obj))
            v.set_undefined();
        else
            pending->push_back(obj);
    }
}

} // namespace

void as_object::clear_refs_step(const ref_cut& cut, array<as_object*>* pending)
{
    for (stringi_hash<as_value>::const_iterator it = m_members.begin(); it != m_members.end(); ++it)
    {
        // The table hands out its slots read-only; this walk changes values
        // in place and never adds or removes an entry.
        as_value& v = const_cast<as_value&>(it->value);
        // The property itself stays in the member; its bound object, getter and setter are three
        // separate references, each cut or queued by itself.
        if (as_property* prop = v.to_property())
        {
            if (as_object* bound = v.get_property_target())
            {
                if (cut(bound))
                    v.set_property_target(nullptr);
                else
                    pending->push_back(bound);
            }
            // Both functions are dropped before either is queued, and the getter and setter are
            // read again below, so only those still held go on the list.
            if (cut(prop->get_getter()))
                prop->drop_function(prop->get_getter());
            if (cut(prop->get_setter()))
                prop->drop_function(prop->get_setter());
            if (prop->get_getter())
                pending->push_back(prop->get_getter());
            if (prop->get_setter())
                pending->push_back(prop->get_setter());
        }
        else
        {
            clear_value_ref(v, cut, pending);
        }
    }
    // The slots beside the members form cycles as members do (a function's
    // prototype naming the function, an instance its class).
    clear_value_ref(m_ctor, cut, pending);
    clear_value_ref(m_prototype, cut, pending);
    // A null link is not cut, since ref_cut answers false for null; that is why the second branch
    // tests it before queueing.
    if (cut(m_proto.get_ptr()))
        m_proto = nullptr;
    else if (m_proto)
        pending->push_back(m_proto.get_ptr());
    if (m_watches)
    {
        for (stringi_hash<watch_table::entry>::const_iterator it = m_watches->m_entries.begin();
             it != m_watches->m_entries.end(); ++it)
        {
            // A watch that loses its function keeps its entry, because removing entries would
            // upset this iteration. set_member passes over such an entry.
            watch_table::entry& e = const_cast<watch_table::entry&>(it->value);
            if (cut(e.m_func.get_ptr()))
                e.m_func = nullptr;
            else if (e.m_func)
                pending->push_back(e.m_func.get_ptr());
            clear_value_ref(e.m_user_data, cut, pending);
        }
    }
}

// Copies own members only: the constructor and prototype slots, the inheritance link and the
// watches stay behind. Each value goes through dst's virtual set_member, so its setters, watches
// and read-only members apply.
void as_object::copy_to(as_object* dst)
{
    if (!dst)
        return;
    // A setter or watch of dst may change this table: store from a copy.
    array<ev_stringi> names;
    array<as_value> values;
    for (stringi_hash<as_value>::const_iterator it = m_members.begin(); it != m_members.end(); ++it)
    {
        names.push_back(it->key);
        values.push_back(it->value);
    }
    for (int i = 0; i < names.size(); ++i)
        dst->set_member(names[i], values[i]);
}

as_object* as_object::create_proto(const as_value& ctor)
{
    as_object* proto = new as_object(get_player());
    // From here on m_proto holds the new object, in place of whatever this object inherited from
    // before. The raw pointer returned at the end gives the caller no reference of its own.
    m_proto = proto;
    // Passed on so that a constructor reached through the new link works on the same object as one
    // reached from here.
    proto->m_this_ptr = m_this_ptr;
    if (as_object* ctor_obj = ctor.to_object())
    {
        as_value prototype;
        if (ctor_obj->get_member("prototype", &prototype))
        {
            if (as_object* p = prototype.to_object())
            {
                // The class's members land on this object itself, not on the new one. The new one
                // receives only the constructor recorded on the class's prototype, so it stands
                // for the next level up.
                p->copy_to(this);
                as_value p_ctor;
                if (p->get_ctor(&p_ctor))
                    proto->m_ctor = p_ctor;
            }
        }
    }
    m_ctor = ctor;
    return proto;
}

as_object* as_object::find_target(const as_value& target)
{
    if (!target.is_string())
        return target.to_object();

    const ev_string path(target.to_ev_string());
    // Holds each object along the path while the next member is read.
    smart_ptr<as_object> obj = this;
    const char* rest = path.c_str();
    if (*rest == '/')
    {
        // An absolute path starts at the root movie.
        obj = get_root_movie_of_player();
        if (!obj)
        {
            log_error("can't find target %s\n", path.c_str());
            return nullptr;
        }
        ++rest;
    }
    for (;;)
    {
        // The path may end in a separator: "/" answers the root movie, and "a/" the same object as
        // "a".
        if (*rest == 0)
            return obj.get_ptr();
        // A slash anywhere ahead takes precedence over a dot, so "a.b/c" first looks up one member
        // named "a.b" and then c. Dots separate names only once no slash is left.
        const char* separator = std::strchr(rest, '/');
        if (!separator)
        {
            separator = std::strchr(rest, '.');
            // "a..b" is one name.
            if (separator && separator[1] == '.')
                separator = nullptr;
        }
        ev_stringi name;
        if (separator)
        {
            // The name is a slice in the middle of the path with no terminator of its own, so it
            // is sized first and filled by length.
            name.resize(static_cast<int>(separator - rest));
            std::memcpy(&name[0], rest, static_cast<size_t>(separator - rest));
        }
        else
        {
            name = rest;
        }
        as_value member;
        if (!obj->get_member(name, &member) || !member.to_object())
        {
            // Logs the part still unresolved: when "a.b.c" fails at b, the message shows "b.c".
            log_error("can't find target %s\n", rest);
            return nullptr;
        }
        obj = member.to_object();
        if (!separator)
            return obj.get_ptr();
        rest = separator + 1;
    }
}

// Compares constructors, starting with the object's own and then climbing through get_proto. A
// function of class 5 matches by identity. One of class 4 matches by the C function it wraps, so
// two function objects around the same native count as one class.
bool as_object::is_instance_of(const as_function* fn)
{
    if (!fn)
        return false;
    for (as_object* obj = this; obj; obj = obj->get_proto())
    {
        const as_function* ctor = obj->m_ctor.to_function();
        if (fn->is(5) && ctor && ctor->is(5) && ctor == fn)
            return true;
        if (fn->is(4))
        {
            // An object without a constructor function counts as made by Object.
            const bool native_ctor = !ctor || ctor->is(4);
            const as_c_function_ptr made_by =
                ctor ? (native_ctor ? static_cast<const as_c_function*>(ctor)->m_func : nullptr) : as_global_object_ctor;
            // A constructor of another kind leaves made_by null; without the native_ctor test, a
            // function whose m_func is null would match it.
            if (native_ctor && static_cast<const as_c_function*>(fn)->m_func == made_by)
                return true;
        }
    }
    return false;
}

void as_object::dump(ev_string& indent)
{
    // The caller's string is shared by all levels: each adds two spaces here and takes them off at
    // the end, so the inherited object prints one step deeper and the caller gets its indent back
    // unchanged.
    indent += "  ";
    std::printf("%s*** object %s ***\n", indent.c_str(), address_text(this).c_str());
    for (stringi_hash<as_value>::const_iterator it = m_members.begin(); it != m_members.end(); ++it)
    {
        const as_value& v = it->value;
        const char* kind = nullptr;
        const void* address = nullptr;
        if (as_object* obj = v.to_object())
        {
            address = obj;
            if (obj->is(5))
                kind = "as_s_function";
            else if (obj->is(6))
                kind = "as_3_function";
            else if (obj->is(3))
                kind = "as_c_function";
            else
                kind = "as_object";
        }
        else if (v.is_property())
        {
            kind = "as_property";
            address = v.to_property();
        }
        // Objects held by members are printed as kind and address and are not entered, so a member
        // that refers back to its holder does not make the dump repeat.
        if (kind)
            std::printf("%s%s: <%s %s>\n", indent.c_str(), it->key.c_str(), kind, address_text(address).c_str());
        else
            std::printf("%s%s: %s\n", indent.c_str(), it->key.c_str(), v.to_string());
    }
    if (as_object* proto = get_proto())
        proto->dump(indent);
    indent.resize(indent.length() - 2);
}

void as_object::dump()
{
    ev_string indent;
    dump(indent);
}

// Natives of Object.

void as_object_addproperty(const fn_call& fn)
{
    bool ok = false;
    if (fn.nargs == 3 && fn.this_ptr)
    {
        as_value property(fn.arg(1), fn.arg(2));
        property.set_flags(AS_DONT_ENUM);
        fn.this_ptr->set_member(ev_stringi(fn.arg(0).to_ev_string()), property);
        // Tells only that the call had three arguments and a receiver; the answer of set_member is
        // not read.
        ok = true;
    }
    if (fn.result)
        fn.result->set_bool(ok);
}

void as_object_hasownproperty(const fn_call& fn)
{
    bool has = false;
    if (fn.nargs == 1 && fn.this_ptr)
        has = fn.this_ptr->get_own_member(ev_stringi(fn.arg(0).to_ev_string()), nullptr);
    if (fn.result)
        fn.result->set_bool(has);
}

void as_object_watch(const fn_call& fn)
{
    bool ok = false;
    if (fn.nargs >= 2 && fn.this_ptr)
    {
        const as_value user_data = fn.nargs > 2 ? fn.arg(2) : as_value();
        // A second argument that is not a function arrives as null, which watch refuses, so the
        // script gets false.
        ok = fn.this_ptr->watch(fn.arg(0).to_ev_string(), fn.arg(1).to_function(), user_data);
    }
    if (fn.result)
        fn.result->set_bool(ok);
}

void as_object_unwatch(const fn_call& fn)
{
    bool ok = false;
    if (fn.nargs == 1 && fn.this_ptr)
        ok = fn.this_ptr->unwatch(fn.arg(0).to_ev_string());
    if (fn.result)
        fn.result->set_bool(ok);
}

void as_object_add_event_listener(const fn_call& fn)
{
    if (fn.nargs < 2)
        return;
    // Mouse events are not delivered to listeners: the lookups find what
    // a registration would use, and nothing is registered.
    player* p = fn.get_player();
    as_object* global = p ? p->get_global() : nullptr;
    if (!global)
        return;
    as_value flash;
    as_value mouse_event;
    global->get_member("flash", &flash);
    global->get_member("MouseEvent", &mouse_event);
}

void as_object_registerclass(const fn_call& fn)
{
    // Set first, so that each early return below already has its answer in place.
    if (fn.result)
        fn.result->set_bool(false);
    if (fn.nargs < 2 || !fn.env)
        return;
    character* target = fn.env->get_target();
    const ev_string name = fn.arg(0).to_ev_string();
    character_def* def = target ? target->find_exported_resource(name) : nullptr;
    if (!def)
    {
        log_error("can't find exported resource '%s'\n", name.c_str());
        return;
    }
    if (!fn.arg(1).is_function())
        return;
    // The class is attached to the exported definition, not to the target through which it was
    // found.
    def->set_registered_class_constructor(fn.arg(1));
    if (fn.result)
        fn.result->set_bool(true);
}

void as_object_dump(const fn_call& fn)
{
    if (fn.this_ptr)
        fn.this_ptr->dump();
}

void as_global_object_ctor(const fn_call& fn)
{
    smart_ptr<as_object> obj = new as_object(fn.get_player());
    if (fn.result)
        fn.result->set_as_object(obj.get_ptr());
}

} // namespace swf
