// Everything a script can call: the call record every callee receives, the
// function base and native functions wrapping a plain function of the
// program. Script functions come with the interpreter.
#pragma once

#include "as/as_object.h"
#include "as/as_value.h"

namespace swf
{

class as_environment;
class player;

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

// Calls func (when it is a function) with this_value as `this` and nargs
// arguments read downward from first_arg_bottom_index of env's stack; the
// call's result, undefined when func is no function.
as_value call_method(const as_value& func, as_environment* env, const as_value& this_value, int nargs,
                     int first_arg_bottom_index);

} // namespace swf
