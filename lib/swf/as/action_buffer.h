// ActionScript 1/2 byte code: the buffer of one DoAction or DoInitAction
// record, button action or clip event (script functions keep copies that
// share its bytes), with the constant pool kept beside the bytes; the tag
// that hands a DoAction's buffer to its clip and the two record loaders;
// the ways native code calls script functions; and the bounds that end
// scripts which would never end by themselves.
#pragma once

#include "as/as_environment.h"
#include "as/as_value.h"
#include "base/container.h"
#include "base/ev_string.h"
#include "base/membuf.h"
#include "movie/execute_tag.h"

#include <cstdarg>
#include <climits>

namespace swf
{

class as_object;
class character;
class movie_definition_sub;
class player;
class stream;

// Bytes shared by the action buffers copied from one another. Its count
// starts at 1 for the buffer that makes it; the last drop deletes it.
class counted_buffer
{
public:
    counted_buffer() : m_ref_count(1) {}

    void add_ref() { ++m_ref_count; }
    void drop_ref()
    {
        if (--m_ref_count == 0)
            delete this;
    }
    int get_ref_count() const { return m_ref_count; }

    membuf m_buffer;

private:
    ~counted_buffer() {}
    counted_buffer(const counted_buffer&) = delete;
    counted_buffer& operator=(const counted_buffer&) = delete;

    int m_ref_count;
};

// How far scripts may go before they are stopped, process-wide. A run
// started outside any other run (a frame script, an event handler, a call
// from native code) may carry out max_actions actions, those of the
// functions it calls included, where an action that handles many values
// (a push of many items, a call with many arguments, a long text joined)
// counts as that many; at most max_call_depth runs are open at once
// (calls, getters, setters and watches nest runs); an Array holds at most
// max_array_length elements made at once; texts that scripts join, and an
// Array's text form, stop growing at max_text_length bytes; a value stack
// that grows beyond max_stack_depth values ends every open run, as a spent
// allowance does (a script pushing in a loop would otherwise fill memory
// before the allowance runs out).
struct script_limits
{
    script_limits()
        : max_actions(10000000), max_call_depth(256), max_array_length(1 << 20), max_text_length(1 << 20),
          max_stack_depth(1 << 16)
    {
    }

    int max_actions;
    int max_call_depth;
    int max_array_length;
    int max_text_length;
    int max_stack_depth;
};

const script_limits& get_script_limits();
// The fuzz target and tests lower them; the defaults come back with
// set_script_limits(script_limits()).
void set_script_limits(const script_limits& limits);
// Counts work done for the running scripts against their allowance of
// actions (natives that make many values at once); the run stops at its
// next action once the allowance is spent.
void charge_script_work(long long units);
// Text work (bytes copied, compared, searched or converted) counts one
// action per this many bytes: at this rate the most a script can copy or
// walk within its allowance takes no longer than a plain loop of as many
// actions (bench/swf_script_limits.cpp measures both).
const int k_script_text_bytes_per_action = 32;
// Counts text work for the running scripts; bytes below one action's worth
// add up over calls. Copies into long texts (ev_string's count) are charged
// by the interpreter after every action; natives and conversions charge
// the walks they make.
void charge_script_text(long long bytes);
// Joined texts are cut here (logged): true when text was cut.
bool limit_script_text(ev_string* text);

class action_buffer
{
public:
    // Empty bytes of its own, an empty constant pool, no pool read yet.
    action_buffer();
    // Shares the other's bytes and copies its constant pool.
    action_buffer(const action_buffer& other);
    ~action_buffer();
    action_buffer& operator=(const action_buffer& other);

    // Appends the action records of the record being read, up to and
    // including the end action 0x00; a record that ends first gets the 0x00
    // added. The bytes are then held in a block of exactly their size.
    void read(stream* in);

    // Runs the whole buffer with the environment's four global registers.
    void execute(as_environment* env) const;
    // Runs [start_pc, start_pc + exec_bytes) of the buffer (cut at its end).
    // Return writes retval (may be null); with_stack is the chain the run
    // starts with; is_function2 makes register numbers refer to the local
    // registers of the running DefineFunction2 call.
    void execute(as_environment* env, int start_pc, int exec_bytes, as_value* retval,
                 const array<with_stack_entry>& with_stack, bool is_function2) const;

    // Fills the constant pool from the ConstantPool record at start_pc; the
    // record after it starts at stop_pc. A pool already read at another
    // offset stays, with a log line.
    void process_decl_dict(int start_pc, int stop_pc) const;

    // Pushes a null object value as end marker, then the names of the
    // object's enumerable members (none for a null object), at most `most`
    // of them: false when there were more.
    static bool enumerate(as_environment* env, as_object* object, int most);
    static void enumerate(as_environment* env, as_object* object) { enumerate(env, object, INT_MAX); }
    // The object a plug-in library makes for the class name, or null; none
    // loads here, so always null (each name's handle is kept in the
    // process-wide plug-in table).
    static as_object* load_as_plugin(player* p, const ev_string& class_name, const array<as_value>& args);

    int get_length() const { return m_buffer->m_buffer.size(); }
    const unsigned char* data() const { return m_buffer->m_buffer.data(); }
    unsigned char operator[](int pc) const { return m_buffer->m_buffer[pc]; }
    // True when both hold the same bytes (one is a copy of the other).
    bool shares_bytes_with(const action_buffer& other) const { return m_buffer == other.m_buffer; }
    int get_bytes_ref_count() const { return m_buffer->get_ref_count(); }

    // The constant pool as read so far, and the offset of the record it was
    // read from (-1: none yet).
    const array<ev_string>& get_dictionary() const { return m_dictionary; }
    int get_decl_dict_processed_at() const { return m_decl_dict_processed_at; }

private:
    counted_buffer* m_buffer;
    // Filled the first time a run meets the ConstantPool record.
    mutable array<ev_string> m_dictionary;
    mutable int m_decl_dict_processed_at;
};

// DoAction: the buffer goes to the clip, which queues it and runs it with
// its own environment when it does its actions.
class do_action : public execute_tag
{
public:
    void read(stream* in) { m_buf.read(in); }
    void execute(character* m) override;
    bool is_action_tag() const override { return true; }

    action_buffer m_buf;
};

// DoAction (12): a do_action tag on the frame being loaded. DoInitAction
// (59): the 16-bit sprite id, then the tag goes to the movie's init actions.
void do_action_loader(stream* in, int tag_type, movie_definition_sub* m);
void do_init_action_loader(stream* in, int tag_type, movie_definition_sub* m);

// Runs each buffer in order in the environment (a clip's queued actions).
void execute_actions(as_environment* env, const array<action_buffer*>& actions);

// Calls the function found by name (a variable path from the environment's
// target, not a member of the object) with the object as `this` and the
// arguments, the first one args[0]; the result as text ("undefined" when
// the name holds no function). The stack is left as it was.
ev_string call_method(as_environment* env, as_object* this_ptr, const char* method_name, const as_value* args,
                      int nargs);
// The same with the arguments described by a format of "%d" (int), "%f"
// (double), "%s" (UTF-8 text) and "%ls" (wide text), separated by blanks,
// tabs or commas. The text returned stays valid until the next call.
const char* call_method_parsed(as_environment* env, as_object* this_ptr, const char* method_name,
                               const char* method_arg_fmt, va_list args);

} // namespace swf
