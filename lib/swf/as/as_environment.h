// Where scripts run: the value stack that actions and calls pass values on,
// four global registers, the local registers of the running DefineFunction2
// calls, frames of local variables, the current target and the player.
// Every movie clip owns one; getters, setters, watches and events make
// short-lived ones.
#pragma once

#include "as/as_object.h"
#include "as/as_value.h"
#include "base/container.h"
#include "base/ev_string.h"
#include "base/smart_ptr.h"

namespace swf
{

class character;
class player;

// One entry of a with-scope chain: the object and the byte offset where
// its block ends.
struct with_stack_entry
{
    with_stack_entry() : m_end_pc(0) {}
    with_stack_entry(as_object* obj, int end) : m_object(obj), m_end_pc(end) {}

    smart_ptr<as_object> m_object;
    int m_end_pc;
};

class as_environment
{
public:
    // A local variable; an empty name marks where a call's frame begins.
    struct frame_slot
    {
        frame_slot() {}
        frame_slot(const ev_string& name, const as_value& value) : m_name(name), m_value(value) {}

        ev_string m_name;
        as_value m_value;
    };

    explicit as_environment(player* p);
    ~as_environment();

    // The value stack; index 0 is the bottom. Reads outside it give
    // undefined and writes through such a read go nowhere (both logged).
    void push(const as_value& v) { m_stack.push_back(v); }
    as_value pop();
    // The entry dist places below the top (0: the top).
    as_value& top(int dist);
    as_value& bottom(int index);
    // The same without the range test, for callers that made sure of the
    // depth first (the interpreter).
    as_value& top_unchecked(int dist) { return m_stack[m_stack.size() - 1 - dist]; }
    as_value& bottom_unchecked(int index) { return m_stack[index]; }
    void drop(int count);
    void drop_unchecked(int count)
    {
        for (int i = 0; i < count; ++i)
            m_stack.pop_back();
    }
    int get_top_index() const { return m_stack.size() - 1; }
    int get_stack_size() const { return m_stack.size(); }
    // Shrinks or grows (with undefined entries) to the size.
    void set_stack_size(int size);

    // Local register n of the running call: the entry n places below the
    // top of the local-register stack. Outside the running call's registers
    // (those of a calling function included): undefined, and a write
    // changes nothing (both logged).
    as_value get_register(int n);
    void set_register(int n, const as_value& v);
    as_value* local_register_ptr(int n);
    // A DefineFunction2 call pushes count undefined registers and pops them
    // on return; each push opens a frame that hides the caller's registers.
    void push_local_registers(int count);
    void pop_local_registers(int count);
    // Registers of the running call; 0 outside DefineFunction2 calls.
    int get_local_register_count() const;
    // Registers 0-3 of code outside DefineFunction2 calls; null outside.
    as_value* global_register(int n);

    // The target: normally the movie clip whose variables plain names are.
    // Nothing when it is already the target.
    void set_target(as_object* target);
    void set_target(character* target);
    // The SetTarget actions: a string resolves from the current target (the
    // empty string gives entry_target back), an object resolves through it;
    // only a character becomes the target, anything else leaves it as it is.
    void set_target(const as_value& target_path, as_object* entry_target);
    // The target when it is a character, else null.
    character* get_target();
    // The target whatever it is.
    as_object* get_target_object() const { return m_target.get_ptr(); }

    // Loads the movie at url (beside the player's movie) into the clip
    // target_value names from the current target, replacing its content;
    // the empty URL unloads the clip. Images and 3D files are logged, URLs
    // that leave the movie's folder refused with a log line.
    void load_file(const char* url, const as_value& target_value);

    // The target's members; without a target, false and nothing.
    bool get_member(const ev_stringi& name, as_value* out);
    void set_member(const ev_stringi& name, const as_value& v);
    as_object* find_target(const as_value& target);

    // Reads and writes by name or path ("a.b.x", "a/b:x"), the with chain
    // first.
    as_value get_variable(const ev_string& path, const array<with_stack_entry>& with_chain);
    as_value get_variable_raw(const ev_string& name, const array<with_stack_entry>& with_chain);
    void set_variable(const ev_string& path, const as_value& v, const array<with_stack_entry>& with_chain);
    void set_variable_raw(const ev_string& name, const as_value& v, const array<with_stack_entry>& with_chain);

    // Local variables. Names compare case-sensitively. find_local answers
    // the index of the topmost slot of that name, in the innermost frame
    // only unless all_frames; -1 when there is none.
    int find_local(const ev_string& name, bool all_frames) const;
    void add_local(const ev_string& name, const as_value& v);
    // Assigns the innermost frame's slot of that name, else adds one.
    void set_local(const ev_string& name, const as_value& v);
    // Adds an undefined slot unless the innermost frame has that name.
    void declare_local(const ev_string& name);
    // Assigns the slot at an index find_local answered (nothing outside).
    void set_local_at(int index, const as_value& v);
    // A slot with an empty name (add_local("", undefined)) opens a call's
    // frame; on return the call drops back to the count it had.
    void drop_locals(int count);
    int get_local_count() const { return m_local_frames.size(); }

    // Splits a path into the target path and the variable name ('/a/b/:x'
    // gives '/a/b' and x, 'a.b.c' gives 'a.b' and c); false for a plain name.
    static bool parse_path(const ev_string& path, ev_string* target_path, ev_string* name);

    // Null once the player is gone.
    player* get_player();

    // Collector hook: every reference to obj held here is released; every
    // other object held here has its references to obj cut.
    void clear_refs(as_object_set* visited, as_object* obj);
    // The same as one step of a collector walk: the references cut names
    // are released and every other object held here is queued on pending.
    void clear_refs_step(const ref_cut& cut, array<as_object*>* pending);

private:
    as_environment(const as_environment&) = delete;
    as_environment& operator=(const as_environment&) = delete;

    // The stand-in handed out for a slot outside the stacks: undefined each
    // time, and whatever is written into it is lost.
    as_value& outside_slot();

    array<as_value> m_stack;
    as_value m_global_register[4];
    array<as_value> m_local_register;
    // Where each running DefineFunction2 call's registers begin, innermost
    // last.
    array<int> m_local_register_bases;
    smart_ptr<as_object> m_target;
    array<frame_slot> m_local_frames;
    weak_ptr<player> m_player;
    as_value m_outside;
};

// url alone when it is absolute ("/..." or "c:..."), else base followed by url.
ev_string get_full_url(const ev_string& base, const char* url);
// By the last 4 characters of a URL of at least 5: 1 ".swf", 2 ".jpg",
// 3 ".3ds" in any case; else 0.
int get_file_type(const char* url);
// The next "/" or "." that does not begin "..", or null at the end.
const char* next_slash_or_dot(const char* text);

} // namespace swf
