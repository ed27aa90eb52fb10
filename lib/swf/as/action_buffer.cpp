#include "as/action_buffer.h"

#include "as/as_function.h"
#include "as/as_object.h"
#include "base/ev_timer.h"
#include "display/character.h"
#include "display/player.h"
#include "movie/log.h"
#include "movie/movie_definition.h"
#include "movie/stream.h"

#include <climits>
#include <cstring>

namespace swf
{

namespace
{

script_limits s_script_limits;

// The text call_method_parsed answers; made on first use, freed at exit.
struct parsed_result_holder
{
    ~parsed_result_holder() { delete text; }
    ev_string* text = nullptr;
} s_parsed_result;

} // namespace

const script_limits& get_script_limits()
{
    return s_script_limits;
}

void set_script_limits(const script_limits& limits)
{
    s_script_limits = limits;
}

action_buffer::action_buffer() : m_buffer(new counted_buffer()), m_decl_dict_processed_at(-1) {}

action_buffer::action_buffer(const action_buffer& other) : m_buffer(other.m_buffer), m_decl_dict_processed_at(-1)
{
    m_buffer->add_ref();
    m_dictionary = other.m_dictionary;
    m_decl_dict_processed_at = other.m_decl_dict_processed_at;
}

action_buffer::~action_buffer()
{
    m_buffer->drop_ref();
}

action_buffer& action_buffer::operator=(const action_buffer& other)
{
    if (this == &other)
        return *this;
    other.m_buffer->add_ref();
    m_buffer->drop_ref();
    m_buffer = other.m_buffer;
    m_dictionary = other.m_dictionary;
    m_decl_dict_processed_at = other.m_decl_dict_processed_at;
    return *this;
}

void action_buffer::read(stream* in)
{
    // The record being read bounds the actions: a buffer never takes bytes
    // of the records after it, and one that lacks its end action gets it.
    const int end = in->get_tag_depth() > 0 ? in->get_tag_end_position() : INT_MAX;
    membuf& bytes = m_buffer->m_buffer;
    for (;;)
    {
        if (in->get_position() >= end)
        {
            bytes.append(static_cast<unsigned char>(0));
            break;
        }
        const int code = in->read_u8();
        bytes.append(static_cast<unsigned char>(code));
        if (code == 0)
            break;
        if ((code & 0x80) == 0)
            continue;
        // The length, low byte first, then as many operand bytes as it
        // says and the record holds.
        int length = 0;
        for (int i = 0; i < 2 && in->get_position() < end; ++i)
        {
            const int b = in->read_u8();
            bytes.append(static_cast<unsigned char>(b));
            length |= b << (8 * i);
        }
        // The data's end stops the operand too (a read there gives nothing
        // and does not move on): a length of 65,535 at the end of the data
        // would otherwise append that many zeros, a byte at a time.
        for (int i = 0; i < length && in->get_position() < end; ++i)
        {
            const int at = in->get_position();
            const int b = in->read_u8();
            if (in->get_position() == at)
                break;
            bytes.append(static_cast<unsigned char>(b));
        }
    }
    bytes.shrink();
}

void action_buffer::execute(as_environment* env) const
{
    const array<with_stack_entry> empty_with_stack;
    execute(env, 0, get_length(), nullptr, empty_with_stack, false);
}

void action_buffer::process_decl_dict(int start_pc, int stop_pc) const
{
    if (m_decl_dict_processed_at == start_pc)
        return;
    if (m_decl_dict_processed_at != -1)
    {
        log_error("error: process_decl_dict(%d, %d): decl_dict was already processed at %d\n", start_pc, stop_pc,
                  m_decl_dict_processed_at);
        return;
    }
    m_decl_dict_processed_at = start_pc;

    const unsigned char* bytes = data();
    // The caller keeps the record inside the buffer; its count lies inside
    // the record unless the record is too short to hold it.
    const int count = stop_pc >= start_pc + 5 ? bytes[start_pc + 3] | (bytes[start_pc + 4] << 8) : 0;
    if (stop_pc < start_pc + 5)
        log_error("error: action buffer dict length exceeded\n");
    m_dictionary.resize(count);
    int at = start_pc + 5;
    for (int i = 0; i < count; ++i)
    {
        const void* terminator =
            at < stop_pc ? std::memchr(bytes + at, 0, static_cast<size_t>(stop_pc - at)) : nullptr;
        if (!terminator)
        {
            log_error("error: action buffer dict length exceeded\n");
            for (; i < count; ++i)
                m_dictionary[i] = "<invalid>";
            return;
        }
        m_dictionary[i] = reinterpret_cast<const char*>(bytes + at);
        at = static_cast<int>(static_cast<const unsigned char*>(terminator) - bytes) + 1;
    }
}

bool action_buffer::enumerate(as_environment* env, as_object* object, int most)
{
    env->push(as_value(static_cast<as_object*>(nullptr)));
    return !object || object->enumerate(env, most);
}

as_object* action_buffer::load_as_plugin(player* p, const ev_string& class_name, const array<as_value>& args)
{
    string_hash<ev_loadlib*>* libs = get_shared_libs();
    ev_loadlib* lib = nullptr;
    if (!libs->get(class_name, &lib))
    {
        // Kept whether or not it loaded: the next request for the name
        // does not try again.
        lib = new ev_loadlib(class_name.c_str());
        libs->add(class_name, lib);
    }
    typedef as_object* (*module_init)(player*, const array<as_value>&);
    void* entry = lib->get_function("swf_module_init");
    if (!entry)
        return nullptr;
    module_init init = reinterpret_cast<module_init>(entry);
    return init(p, args);
}

void do_action::execute(character* m)
{
    if (m)
        m->add_action_buffer(&m_buf);
}

void do_action_loader(stream* in, int /*tag_type*/, movie_definition_sub* m)
{
    do_action* tag = new do_action();
    tag->read(in);
    m->add_execute_tag(tag);
}

void do_init_action_loader(stream* in, int /*tag_type*/, movie_definition_sub* m)
{
    const int sprite_id = in->read_u16();
    do_action* tag = new do_action();
    tag->read(in);
    m->add_init_action(sprite_id, tag);
}

void execute_actions(as_environment* env, const array<action_buffer*>& actions)
{
    for (int i = 0; i < actions.size(); ++i)
        actions[i]->execute(env);
}

namespace
{

// The function of that name called with the arguments that lie on the
// stack from the stack size given up to its top (the first on the top);
// the stack is then dropped back to that size.
as_value call_by_name(as_environment* env, as_object* this_ptr, const char* method_name, int base)
{
    const array<with_stack_entry> empty_with_stack;
    const as_value method = env->get_variable(method_name, empty_with_stack);
    const int nargs = env->get_stack_size() - base;
    const as_value result = call_method(method, env, as_value(this_ptr), nargs, env->get_top_index());
    env->set_stack_size(base);
    return result;
}

} // namespace

ev_string call_method(as_environment* env, as_object* this_ptr, const char* method_name, const as_value* args,
                      int nargs)
{
    const int base = env->get_stack_size();
    for (int i = nargs - 1; i >= 0; --i)
        env->push(args[i]);
    return call_by_name(env, this_ptr, method_name, base).to_ev_string();
}

const char* call_method_parsed(as_environment* env, as_object* this_ptr, const char* method_name,
                               const char* method_arg_fmt, va_list args)
{
    const int base = env->get_stack_size();
    const char* p = method_arg_fmt;
    while (*p)
    {
        if (*p == '%')
        {
            const char kind = p[1];
            if (kind == 'd')
            {
                env->push(as_value(va_arg(args, int)));
                p += 2;
            }
            else if (kind == 'f')
            {
                env->push(as_value(va_arg(args, double)));
                p += 2;
            }
            else if (kind == 's')
            {
                env->push(as_value(va_arg(args, const char*)));
                p += 2;
            }
            else if (kind == 'l')
            {
                if (p[2] == 's')
                {
                    env->push(as_value(va_arg(args, const wchar_t*)));
                }
                else
                {
                    log_error("call_method_parsed('%s','%s') -- invalid fmt '%%l%c'\n", method_name, method_arg_fmt,
                              p[2]);
                    // "%l" at the very end: nothing follows to skip.
                    if (p[2] == 0)
                        break;
                }
                p += 3;
            }
            else
            {
                log_error("call_method_parsed('%s','%s') -- invalid fmt '%%%c'\n", method_name, method_arg_fmt, kind);
                // A lone "%" at the end: its terminator is not stepped over.
                if (kind == 0)
                    break;
                p += 2;
            }
        }
        else
        {
            if (*p != ' ' && *p != '\t' && *p != ',')
                log_error("call_method_parsed('%s','%s') -- invalid char '%c'\n", method_name, method_arg_fmt, *p);
            ++p;
        }
    }

    // The first argument goes on top.
    for (int low = base, high = env->get_top_index(); low < high; ++low, --high)
    {
        const as_value swap = env->bottom_unchecked(low);
        env->bottom_unchecked(low) = env->bottom_unchecked(high);
        env->bottom_unchecked(high) = swap;
    }

    const as_value result = call_by_name(env, this_ptr, method_name, base);
    if (!s_parsed_result.text)
        s_parsed_result.text = new ev_string();
    *s_parsed_result.text = result.to_ev_string();
    return s_parsed_result.text->c_str();
}

} // namespace swf
