// Everything a script can call: the call record every callee receives, the
// function base, native functions wrapping a plain function of the program,
// and script functions: a range of the action buffer they were defined in,
// run in the caller's environment with a frame of their own.
#pragma once

#include "as/action_buffer.h"
#include "as/as_environment.h"
#include "as/as_object.h"
#include "as/as_value.h"
#include "base/container.h"
#include "base/ev_string.h"
#include "base/smart_ptr.h"

#include <cstdint>

namespace swf
{

class as_environment;
class character;
class player;
class root;

// One call. The caller pushes the arguments last first on the environment's
// value stack, so argument i sits at first_arg_bottom_index - i.
struct fn_call
{
    fn_call(as_value* result, as_object* this_ptr, const as_value* this_value, as_environment* env, int nargs,
            int first_arg_bottom_index)
        : result(result), this_ptr(this_ptr), this_value(this_value), env(env), nargs(nargs),
          first_arg_bottom_index(first_arg_bottom_index)
    {
    }

    // An argument outside the stack reads undefined (logged).
    const as_value& arg(int i) const;
    // Null once the player is gone.
    player* get_player() const;
    // The player's root; null when it or the player is gone.
    root* get_root() const;

    // Receives the return value; null when the caller discards it.
    as_value* result;
    as_object* this_ptr;
    // `this` as the caller has it (a primitive, for a method of one).
    const as_value* this_value;
    as_environment* env;
    int nargs;
    int first_arg_bottom_index;
};

class as_function : public as_object
{
public:
    explicit as_function(player* p) : as_object(p) {}

    bool is(int class_id) const override { return class_id == 3 || as_object::is(class_id); }
    // "<function 0x...>" of the address, in a buffer shared by all functions.
    const char* to_string() override;
    const char* _typeof() override { return "function"; }

    virtual void operator()(const fn_call& fn) = 0;
};

class as_c_function : public as_function
{
public:
    // Its prototype member is a new plain object of the player.
    as_c_function(player* p, as_c_function_ptr func);

    bool is(int class_id) const override { return class_id == 4 || as_function::is(class_id); }
    // Nothing for a null function pointer.
    void operator()(const fn_call& fn) override;

    as_c_function_ptr m_func;
};

class as_s_function : public as_function
{
public:
    // Preloads and suppressions of a DefineFunction2 function.
    enum function2_flag
    {
        PRELOAD_THIS = 0x001,
        SUPPRESS_THIS = 0x002,
        PRELOAD_ARGUMENTS = 0x004,
        SUPPRESS_ARGUMENTS = 0x008,
        PRELOAD_SUPER = 0x010,
        SUPPRESS_SUPER = 0x020,
        PRELOAD_ROOT = 0x040,
        PRELOAD_PARENT = 0x080,
        PRELOAD_GLOBAL = 0x100
    };

    struct parameter
    {
        parameter() : m_register(0) {}
        // 0: the argument is a local variable named m_name.
        int m_register;
        ev_string m_name;
    };

    // Copies the buffer (sharing its bytes) and the with chain; its
    // this-reference points at itself; members `prototype` (a new plain
    // object) and `call`.
    as_s_function(player* p, const action_buffer* ab, int start, const array<with_stack_entry>& with_stack);
    ~as_s_function() override;

    bool is(int class_id) const override { return class_id == 5 || as_function::is(class_id); }
    void operator()(const fn_call& fn) override;

    // What the definition gives.
    void set_target(character* target);
    void set_is_function2() { m_is_function2 = true; }
    void set_local_register_count(std::uint8_t count) { m_local_register_count = count; }
    void set_function2_flags(std::uint16_t flags) { m_function2_flags = flags; }
    void add_arg(int reg, const char* name);
    void set_length(int length) { m_length = length; }

    const action_buffer& get_action_buffer() const { return m_action_buffer; }
    int get_start_pc() const { return m_start_pc; }
    int get_length() const { return m_length; }
    bool is_function2() const { return m_is_function2; }
    std::uint8_t get_local_register_count() const { return m_local_register_count; }
    std::uint16_t get_function2_flags() const { return m_function2_flags; }
    const array<parameter>& get_args() const { return m_args; }
    const array<with_stack_entry>& get_with_stack() const { return m_with_stack; }
    // The clip it was defined in; null once that is gone.
    character* get_target();

protected:
    // The with chain's objects are held too.
    void this_alive_step(array<as_object*>* pending) override;
    void clear_refs_step(const ref_cut& cut, array<as_object*>* pending) override;

private:
    action_buffer m_action_buffer;
    array<with_stack_entry> m_with_stack;
    int m_start_pc;
    int m_length;
    array<parameter> m_args;
    bool m_is_function2;
    std::uint8_t m_local_register_count;
    std::uint16_t m_function2_flags;
    weak_ptr<character> m_target;
};

// `f.call(o, a)`: f with o as `this` and a as its one argument.
void as_s_function_call(const fn_call& fn);

// Calls func (when it is a function) with this_value as `this` and nargs
// arguments read downward from first_arg_bottom_index of env's stack; the
// call's result, undefined when func is no function.
as_value call_method(const as_value& func, as_environment* env, const as_value& this_value, int nargs,
                     int first_arg_bottom_index);

} // namespace swf
