#include "as/swf_avm2.h"

#include "as/action_buffer.h"
#include "as/as_environment.h"
#include "display/player.h"
#include "movie/disasm.h"
#include "movie/log.h"

namespace swf
{

namespace
{

// AVM2 methods open at once: a method that calls itself through a member
// stops at the script limits' depth instead of at the end of the stack.
int s_avm2_depth = 0;
// Instructions the outermost method and everything it calls may still
// carry out: methods calling each other more than once each would
// otherwise run an exponential tree of calls within the depth limit.
long long s_avm2_steps_left = 0;
bool s_avm2_steps_logged = false;

struct avm2_depth_guard
{
    avm2_depth_guard() { ++s_avm2_depth; }
    ~avm2_depth_guard() { --s_avm2_depth; }
};

// Registers a method may ask for; a larger local count is a lie of the file.
const int k_max_local_count = 0xFFFF;

// One run of a method's code, with the checks every instruction needs.
class avm2_run
{
public:
    avm2_run(const abc_def* abc, const membuf& code, array<as_value>& stack, player* p)
        : m_abc(abc), m_code(code.data()), m_length(code.size()), m_pc(0), m_opcode(0), m_stack(stack),
          m_player(p)
    {
    }

    bool at_end() const { return m_pc >= m_length; }
    int next_opcode()
    {
        m_opcode = m_code[m_pc++];
        return m_opcode;
    }

    // The operands; false, after a log line, when they run past the code.
    bool byte_operand(int* out)
    {
        if (m_pc >= m_length)
            return past_end();
        *out = m_code[m_pc++];
        return true;
    }
    bool u30_operand(int* out)
    {
        const int n = read_vu30(*out, m_code + m_pc, m_code + m_length);
        if (n == 0 || (n < 5 && (m_code[m_pc + n - 1] & 0x80)))
            return past_end();
        m_pc += n;
        return true;
    }

    // The stack; false, after a log line, when it holds fewer values.
    bool need(int count)
    {
        if (count >= 0 && m_stack.size() >= count)
            return true;
        log_error("AVM2: opcode 0x%02X needs %d values, the stack holds %d -- method ended\n", m_opcode, count,
                  m_stack.size());
        return false;
    }
    as_value& top() { return m_stack.back(); }
    void pop(int count) { m_stack.resize(m_stack.size() - count); }

    // The name of a multiname; null, after a log line, when the index or its
    // name's index is outside its pool.
    const char* multiname_operand()
    {
        int index = 0;
        if (!u30_operand(&index))
            return nullptr;
        const char* name = m_abc->get_multiname_name(index);
        if (!name)
            bad_index("multiname", index);
        return name;
    }
    bool pool_operand(const char* pool, int size, int* index)
    {
        if (!u30_operand(index))
            return false;
        if (*index >= 0 && *index < size)
            return true;
        bad_index(pool, *index);
        return false;
    }

    player* get_player() const { return m_player; }
    const abc_def* abc() const { return m_abc; }

private:
    bool past_end()
    {
        log_error("AVM2: the operand of opcode 0x%02X runs past the end of the code -- method ended\n", m_opcode);
        return false;
    }
    void bad_index(const char* pool, int index)
    {
        log_error("AVM2: %s index %d is outside its pool -- method ended\n", pool, index);
    }

    const abc_def* m_abc;
    const unsigned char* m_code;
    int m_length;
    int m_pc;
    int m_opcode;
    array<as_value>& m_stack;
    player* m_player;
};

// The scope stack from its top: the first entry that knows the name.
int find_scope(array<as_value>& scope, const char* name, as_value* found)
{
    const ev_string key(name);
    for (int i = scope.size() - 1; i >= 0; --i)
    {
        if (scope[i].get_member(key, found))
            return i;
    }
    return -1;
}

} // namespace

as_3_function::as_3_function(abc_def* abc, int method, player* p) : as_function(p), m_abc(abc), m_method(method)
{
    set_this_ptr(this);
    builtin_member("prototype", as_value(new as_object(p)));
}

as_3_function::~as_3_function() {}

void as_3_function::operator()(const fn_call& fn)
{
    // A method whose block is gone has nothing to run on.
    if (!m_abc.get_ptr())
        return;
    if (m_body.m_local_count < 0 || m_body.m_local_count > k_max_local_count)
    {
        log_error("AVM2: method %d asks for %d registers -- not run\n", m_method, m_body.m_local_count);
        return;
    }
    as_environment* env = fn.env;
    if (fn.this_ptr && fn.this_ptr->get_environment())
        env = fn.this_ptr->get_environment();

    as_value this_value;
    if (fn.this_ptr)
    {
        as_object* self = fn.this_ptr->get_this_ptr();
        this_value = as_value(self ? self : fn.this_ptr);
    }
    else if (env)
    {
        this_value = as_value(env->get_target_object());
    }

    array<as_value> registers;
    registers.resize(m_body.m_local_count + 1);
    registers[0] = this_value;
    array<as_value> stack;
    array<as_value> scope;
    if (as_object* global = get_global())
    {
        scope.push_back(as_value(global));
        // The event package, when the global object has one.
        as_value flash;
        as_value events;
        if (global->get_member("flash", &flash) && flash.get_member("Events", &events))
            scope.push_back(events);
    }
    execute(registers, stack, scope, fn.result);
}

void as_3_function::execute(array<as_value>& registers, array<as_value>& stack, array<as_value>& scope,
                            as_value* result)
{
    // The block and the code stay for the whole run, whatever the code's
    // calls do to their owners.
    const smart_ptr<abc_def> abc = m_abc.get_ptr();
    if (!abc)
        return;
    if (s_avm2_depth >= get_script_limits().max_call_depth)
    {
        log_error("AVM2: methods nested %d deep -- the next one is not run\n", s_avm2_depth);
        return;
    }
    if (s_avm2_depth == 0)
    {
        s_avm2_steps_left = get_script_limits().max_actions;
        s_avm2_steps_logged = false;
    }
    const avm2_depth_guard depth;
    const membuf code = m_body.m_code;
    avm2_run run(abc.get_ptr(), code, stack, get_player());

    while (!run.at_end())
    {
        if (--s_avm2_steps_left < 0)
        {
            if (!s_avm2_steps_logged)
                log_error("AVM2: methods ran %d instructions without ending -- stopped\n",
                          get_script_limits().max_actions);
            s_avm2_steps_logged = true;
            return;
        }
        const int opcode = run.next_opcode();
        switch (opcode)
        {
        case 0x24: // pushbyte
        {
            int byte = 0;
            if (!run.byte_operand(&byte))
                return;
            stack.push_back(as_value(static_cast<double>(static_cast<signed char>(byte))));
            break;
        }
        case 0x2C: // pushstring
        {
            int index = 0;
            if (!run.pool_operand("string", abc->m_string.size(), &index))
                return;
            stack.push_back(as_value(abc->m_string[index].c_str()));
            break;
        }
        case 0x2D: // pushint
        {
            int index = 0;
            if (!run.pool_operand("integer", abc->m_integer.size(), &index))
                return;
            stack.push_back(as_value(static_cast<double>(abc->m_integer[index])));
            break;
        }
        case 0x2F: // pushdouble
        {
            int index = 0;
            if (!run.pool_operand("double", abc->m_double.size(), &index))
                return;
            stack.push_back(as_value(abc->m_double[index]));
            break;
        }
        case 0x30: // pushscope
            if (!run.need(1))
                return;
            scope.push_back(run.top());
            run.pop(1);
            break;
        case 0x47: // returnvoid
            if (result)
                result->set_undefined();
            return;
        case 0x49: // constructsuper: no super constructor runs
        {
            int count = 0;
            if (!run.u30_operand(&count))
                return;
            if (count < 0 || !run.need(count + 1))
                return;
            run.pop(count + 1);
            break;
        }
        case 0x4F: // callpropvoid
        {
            const char* name = run.multiname_operand();
            int count = 0;
            if (!name || !run.u30_operand(&count))
                return;
            if (count < 0 || !run.need(count + 1))
                return;
            as_environment env(get_player());
            for (int i = 0; i < count; ++i)
                env.push(stack[stack.size() - 1 - i]);
            run.pop(count);
            const smart_ptr<as_object> receiver = run.top().to_object();
            run.pop(1);
            as_value method;
            if (receiver && receiver->get_member(ev_stringi(name), &method))
                call_method(method, &env, as_value(receiver.get_ptr()), count, env.get_top_index());
            break;
        }
        case 0x5D: // findpropstrict
        case 0x5E: // findproperty
        {
            const char* name = run.multiname_operand();
            if (!name)
                return;
            as_value found;
            const int at = find_scope(scope, name, &found);
            as_value holder;
            holder.set_as_object(at >= 0 ? scope[at].to_object() : nullptr);
            stack.push_back(holder);
            break;
        }
        case 0x60: // getlex
        {
            const char* name = run.multiname_operand();
            if (!name)
                return;
            as_value found;
            if (find_scope(scope, name, &found) < 0)
                found.set_undefined();
            stack.push_back(found);
            break;
        }
        case 0x66: // getproperty
        {
            const char* name = run.multiname_operand();
            if (!name || !run.need(1))
                return;
            as_value member;
            if (as_object* obj = run.top().to_object())
            {
                const smart_ptr<as_object> hold = obj;
                if (!obj->get_member(ev_stringi(name), &member))
                    member.set_undefined();
            }
            run.top() = member;
            break;
        }
        case 0x68: // initproperty
        {
            const char* name = run.multiname_operand();
            if (!name || !run.need(2))
                return;
            const as_value value = run.top();
            const smart_ptr<as_object> obj = stack[stack.size() - 2].to_object();
            if (obj)
                obj->set_member(ev_stringi(name), value);
            run.pop(2);
            break;
        }
        case 0xD0: // getlocal_0 to getlocal_3
        case 0xD1:
        case 0xD2:
        case 0xD3:
        {
            const int reg = opcode - 0xD0;
            if (reg >= registers.size())
            {
                log_error("AVM2: register %d is outside the method's %d -- method ended\n", reg, registers.size());
                return;
            }
            stack.push_back(registers[reg]);
            break;
        }
        default:
            log_msg("TODO opcode 0x%02X\n", opcode);
            return;
        }
    }
}

} // namespace swf
