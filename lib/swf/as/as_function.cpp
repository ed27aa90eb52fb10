/*
 * Runs functions called from scripts, native or scripted. call_method wraps the arguments, which
 * lie on an environment's value stack, in an fn_call and invokes the function; a native one passes
 * it to its C++ callback. A script function picks the environment for its body, opens a frame of
 * locals and perhaps registers, binds parameters and implicit values, executes its actions and
 * then restores the old sizes. The collector hooks cover the with chain a script function keeps.
 */
#include "as/as_function.h"

#include "display/root.h"

#include "as/as_array.h"
#include "as/as_environment.h"
#include "display/character.h"
#include "display/player.h"

#include <cstdio>
#include <memory>

namespace swf
{

// Arguments lie downwards from the first: with first_arg_bottom_index 5, argument 0 is entry 5 and
// argument 1 is entry 4. The index is not compared with nargs, so callers check that themselves.
const as_value& fn_call::arg(int i) const
{
    static const as_value s_undefined;
    return env ? env->bottom(first_arg_bottom_index - i) : s_undefined;
}

player* fn_call::get_player() const
{
    return env ? env->get_player() : nullptr;
}

root* fn_call::get_root() const
{
    player* p = get_player();
    return p ? p->get_root() : nullptr;
}

const char* as_function::to_string()
{
    // One buffer serves all functions, so the text lasts only until the next call; snprintf cuts
    // it at 49 characters.
    static char buffer[50];
    std::snprintf(buffer, sizeof buffer, "<function %s>", address_text(this).c_str());
    return buffer;
}

as_c_function::as_c_function(player* p, as_c_function_ptr func) : as_function(p), m_func(func)
{
    builtin_member("prototype", as_value(new as_object(p)));
}

void as_c_function::operator()(const fn_call& fn)
{
    if (m_func)
        m_func(fn);
}

as_s_function::as_s_function(player* p, const action_buffer* ab, int start,
                             const array<with_stack_entry>& with_stack)
    : as_function(p), m_with_stack(with_stack), m_start_pc(start), m_length(0), m_is_function2(false),
      m_local_register_count(0), m_function2_flags(0)
{
    if (ab)
        m_action_buffer = *ab;
    // The function is its own this-reference; as_s_function_call relies on this to find the
    // function to run.
    set_this_ptr(this);
    builtin_member("prototype", as_value(new as_object(p)));
    builtin_member("call", as_value(new as_c_function(p, as_s_function_call)));
}

as_s_function::~as_s_function() {}

void as_s_function::set_target(character* target)
{
    m_target = target;
}

character* as_s_function::get_target()
{
    return m_target.get_ptr();
}

// In a DefineFunction2 call, register 0 means the parameter becomes a local variable of that name.
// A null name is stored as empty.
void as_s_function::add_arg(int reg, const char* name)
{
    parameter arg;
    arg.m_register = reg;
    arg.m_name = name ? name : "";
    m_args.push_back(arg);
}

void as_s_function::operator()(const fn_call& fn)
{
    // The clip the function was defined in stays for the call.
    const smart_ptr<character> target = m_target.get_ptr();

    // A method of a clip runs in the clip's environment; a function defined
    // in a clip placed on the stage runs in that clip's.
    as_environment* env = fn.env;
    if (fn.this_ptr)
    {
        if (as_environment* own = fn.this_ptr->get_environment())
            env = own;
    }
    // Tested last, so the defining clip's environment wins over the receiver's, which wins over
    // the caller's.
    if (target && target->get_depth() > 0)
    {
        if (as_environment* own = target->get_environment())
            env = own;
    }
    if (!env)
        return;
    // Called where there is no player (a getter read on an object made
    // without one): the body runs in an environment of the function's own
    // player, so that what it makes joins that player's heap.
    std::unique_ptr<as_environment> own_env;
    if (!env->get_player() && get_player())
    {
        own_env.reset(new as_environment(get_player()));
        own_env->set_target(env->get_target_object());
        env = own_env.get();
    }

    as_value this_value;
    if (fn.this_ptr)
    {
        as_object* instance = fn.this_ptr->get_this_ptr();
        this_value.set_as_object(instance ? instance : fn.this_ptr);
    }
    else
    {
        this_value.set_as_object(env->get_target_object());
    }

    // Taken before the marker is added, so that drop_locals removes the marker along with the
    // call's locals.
    const int local_count = env->get_local_count();
    env->add_local("", as_value());
    const int nargs = fn.nargs > 0 ? fn.nargs : 0;
    // With 3 arguments and 2 parameters only 2 are bound, and the third is reachable through
    // "arguments" alone; parameters without an argument get no local.
    const int bound = nargs < m_args.size() ? nargs : m_args.size();
    // One more than the declared count, because register 0 takes a place too: a count of 4 pushes
    // 5, numbered 0 to 4.
    const int register_count = m_local_register_count + 1;

    if (m_is_function2)
    {
        env->push_local_registers(register_count);
        for (int i = 0; i < bound; ++i)
        {
            // fn.arg reads from the caller's environment, even when the body runs in another one.
            if (m_args[i].m_register)
                env->set_register(m_args[i].m_register, fn.arg(i));
            else
                env->add_local(m_args[i].m_name, fn.arg(i));
        }

        // Each preloaded value takes the next register from 1 on.
        const int flags = m_function2_flags;
        // The order below is fixed: with only this and super preloaded, they land in registers 1
        // and 2. Parameters were stored earlier, so a preload into the same register replaces one.
        int next_register = 1;
        if (flags & PRELOAD_THIS)
            env->set_register(next_register++, this_value);
        // Preloading and suppressing are tested apart, so a value can be in a register, a local,
        // both or neither.
        if (!(flags & SUPPRESS_THIS))
            env->add_local("this", this_value);

        as_value arguments(static_cast<as_object*>(nullptr));
        // The list is left out only when neither a register nor a local would receive it. It holds
        // all passed arguments, not just the bound ones.
        if (!((flags & SUPPRESS_ARGUMENTS) && !(flags & PRELOAD_ARGUMENTS)))
        {
            const smart_ptr<as_array> list = new as_array(env->get_player());
            for (int i = 0; i < nargs; ++i)
                list->set_member(array_index_name(i), fn.arg(i));
            arguments.set_as_object(list.get_ptr());
        }
        if (flags & PRELOAD_ARGUMENTS)
            env->set_register(next_register++, arguments);
        if (!(flags & SUPPRESS_ARGUMENTS))
            env->add_local("arguments", arguments);

        const as_value super_value(fn.this_ptr ? fn.this_ptr->get_proto() : nullptr);
        if (flags & PRELOAD_SUPER)
            env->set_register(next_register++, super_value);
        if (!(flags & SUPPRESS_SUPER))
            env->add_local("super", super_value);

        if (flags & PRELOAD_ROOT)
        {
            player* p = env->get_player();
            root* r = p ? p->get_root() : nullptr;
            env->set_register(next_register++, as_value(r ? static_cast<as_object*>(r->get_root_movie()) : nullptr));
        }
        if (flags & PRELOAD_PARENT)
        {
            const array<with_stack_entry> empty_with_stack;
            env->set_register(next_register++, env->get_variable("_parent", empty_with_stack));
        }
        if (flags & PRELOAD_GLOBAL)
        {
            player* p = get_player();
            env->set_register(next_register++, as_value(p ? p->get_global() : nullptr));
        }
    }
    else
    {
        for (int i = 0; i < bound; ++i)
            env->add_local(m_args[i].m_name, fn.arg(i));
        // Assigned, not added, so a parameter named "this" is overwritten instead of leaving two
        // slots.
        env->set_local("this", this_value);
        if (fn.this_ptr)
            env->add_local("super", as_value(fn.this_ptr->get_proto()));
    }

    // Taken after binding and restored after the body; values the body popped from below come back
    // as undefined entries.
    const int stack_size = env->get_stack_size();
    m_action_buffer.execute(env, m_start_pc, m_length, fn.result, m_with_stack, m_is_function2);
    // What the body left, or took from below, does not reach the caller.
    env->set_stack_size(stack_size);
    env->drop_locals(local_count);
    if (m_is_function2)
        env->pop_local_registers(register_count);
}

void as_s_function::this_alive_step(array<as_object*>* pending)
{
    as_function::this_alive_step(pending);
    for (int i = 0; i < m_with_stack.size(); ++i)
    {
        if (as_object* obj = m_with_stack[i].m_object.get_ptr())
            pending->push_back(obj);
    }
}

// A cut entry loses its object but keeps its place and end offset; variable lookups skip it.
void as_s_function::clear_refs_step(const ref_cut& cut, array<as_object*>* pending)
{
    as_function::clear_refs_step(cut, pending);
    for (int i = 0; i < m_with_stack.size(); ++i)
    {
        as_object* obj = m_with_stack[i].m_object.get_ptr();
        if (cut(obj))
            m_with_stack[i].m_object = nullptr;
        else if (obj)
            pending->push_back(obj);
    }
}

void as_s_function_call(const fn_call& fn)
{
    if (fn.nargs < 1 || !fn.this_ptr)
        return;
    // The function is the receiver's this-reference: for a script function,
    // itself.
    const smart_ptr<as_object> function = fn.this_ptr->get_this_ptr();
    if (!function)
        return;
    // The call gets a value stack of its own, so a pushed argument is entry 0 and get_top_index
    // gives the index call_method needs.
    as_environment env(fn.get_player());
    const as_value this_value(fn.arg(0).to_object());
    int nargs = 0;
    if (fn.nargs >= 2)
    {
        env.push(fn.arg(1));
        nargs = 1;
    }
    const as_value result = call_method(as_value(function.get_ptr()), &env, this_value, nargs, env.get_top_index());
    if (fn.result)
        *fn.result = result;
}

// A value that is no function gives undefined without an error. The arguments are not popped here;
// clearing them is left to the owner of env.
as_value call_method(const as_value& func, as_environment* env, const as_value& this_value, int nargs,
                     int first_arg_bottom_index)
{
    as_value result;
    if (as_function* f = func.to_function())
    {
        // The function may drop its last other holder while it runs.
        const smart_ptr<as_function> hold = f;
        (*f)(fn_call(&result, this_value.to_object(), &this_value, env, nargs, first_arg_bottom_index));
    }
    return result;
}

} // namespace swf
