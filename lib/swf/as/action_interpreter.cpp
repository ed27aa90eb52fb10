// The ActionScript 1/2 interpreter: one run decodes the records of a range
// of an action buffer and carries out each on the environment's value
// stack, its variables and registers, and the objects they reach.
//
// Files are hostile, so every read is bounded: a record, a push item or a
// definition that would run past the record or the run ends the run with a
// log line, as a branch out of the run does; operands missing below the
// bottom of the stack read as undefined; counts taken from the stack never
// exceed the values present. Scripts that would not end by themselves are
// stopped by the process-wide script limits.
//
// Calls can run scripts on this same stack (a method of a clip runs in the
// clip's environment): actions that call take their operands off the stack
// into locals first and never keep a reference into the stack across a call.
#include "as/action_buffer.h"

#include "as/action_record.h"
#include "as/as_array.h"
#include "as/as_function.h"
#include "as/as_global.h"
#include "as/as_object.h"
#include "as/as_string.h"
#include "base/ev_timer.h"
#include "display/character.h"
#include "display/player.h"
#include "movie/log.h"
#include "movie/sound.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace swf
{

namespace
{

// Runs open now, the actions the outermost one may still carry out, and
// whether a limit ended the runs (then every open run ends at once; the
// reason is logged once).
int s_run_depth = 0;
// Set afresh by action_buffer::execute when an outermost run starts, and shared by the runs nested
// in it. A charge may take it below zero in the middle of an action; run() notices that before its
// next action.
long long s_actions_left = 0;
bool s_runs_stopped = false;
// Text work counted but less than an action's worth yet, and the copies
// into long texts charged so far (ev_string's running total).
long long s_text_bytes_owed = 0;
long long s_copies_charged = 0;

// The copies made since the last charge, charged.
void charge_text_copies()
{
    // heap_bytes_copied is a running total, so the difference from the last charge is what the
    // action just carried out has copied. With 1,000 now and 360 charged before, 640 bytes are
    // charged, which is 20 actions.
    const long long copied = ev_string::heap_bytes_copied();
    if (copied != s_copies_charged)
    {
        charge_script_text(copied - s_copies_charged);
        s_copies_charged = copied;
    }
}

// Counts an open run for as long as the guard's scope lasts, so the depth goes down again on
// whichever way the scope is left. The depth decides whether a run is the outermost one, which
// resets the limits.
struct run_depth_guard
{
    run_depth_guard() { ++s_run_depth; }
    ~run_depth_guard() { --s_run_depth; }
};

// The operands of one record, read with their end in view: a read past it
// reads 0 (or the empty text) and clears ok.
struct operand_reader
{
    // The start of the whole buffer, not of the record: at and end are offsets into the same
    // bytes, end being the first offset past the operands.
    const unsigned char* bytes;
    int at;
    int end;
    // Stays false once a read has failed, so a caller may read several fields in a row and test it
    // once after the last.
    bool ok;

    int u8()
    {
        if (end - at < 1)
            return fail();
        return bytes[at++];
    }
    int u16()
    {
        if (end - at < 2)
            return fail();
        const int v = bytes[at] | (bytes[at + 1] << 8);
        at += 2;
        return v;
    }
    // The 16 bits are taken as signed: FE FF in the record reads as 0xFFFE and gives -2. A failed
    // read gives 0.
    int s16() { return static_cast<std::int16_t>(static_cast<std::uint16_t>(u16())); }
    std::uint32_t u32()
    {
        if (end - at < 4)
            return static_cast<std::uint32_t>(fail());
        // The top byte is widened to unsigned before its shift, because a byte of 0x80 or more
        // shifted by 24 would not fit a signed int.
        const std::uint32_t v = bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
                                (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
        at += 4;
        return v;
    }
    // A zero-terminated text inside the record.
    const char* text()
    {
        // An empty text is a lone zero byte and leaves ok true; a text without its zero before end
        // fails, even when bytes are left. The pointer returned points into the buffer's bytes, so
        // it is good for as long as those are held.
        const void* zero = at < end ? std::memchr(bytes + at, 0, static_cast<size_t>(end - at)) : nullptr;
        if (!zero)
        {
            fail();
            return "";
        }
        const char* s = reinterpret_cast<const char*>(bytes + at);
        at = static_cast<int>(static_cast<const unsigned char*>(zero) - bytes) + 1;
        return s;
    }
    int fail()
    {
        // Moving to the end makes the reads that follow fail too and stops loops that go on while
        // at is below end, so a broken record cannot be read from its middle.
        ok = false;
        at = end;
        return 0;
    }
};

// One run of a range of a buffer.
class action_run
{
public:
    // The with chain is copied, since the run drops entries from it as their blocks end. The
    // target and the stack size are noted before the first action, so that run() can put the
    // target back, and can cut the stack when it has grown past its bound.
    action_run(const action_buffer& buffer, as_environment* env, int start, int stop, as_value* retval,
               const array<with_stack_entry>& with_stack, bool is_function2)
        : m_buffer(buffer), m_bytes(buffer.data()), m_env(env), m_start(start), m_stop(stop), m_pc(start),
          m_next_pc(start), m_retval(retval), m_with_stack(with_stack), m_entry_target(env->get_target_object()),
          m_is_function2(is_function2), m_ended(false), m_stack_full(false), m_stack_base(env->get_stack_size())
    {
    }

    void run();

private:
    // The stack holds at least n values afterwards: missing ones are made
    // undefined below the bottom, where the operands would have been.
    void need(int n)
    {
        if (m_env->get_stack_size() < n)
            pad_stack(n);
    }
    void pad_stack(int n);
    as_value& top(int dist) { return m_env->top_unchecked(dist); }
    void drop(int n) { m_env->drop_unchecked(n); }
    // A count read from the stack, between 0 and the values below the
    // `above` slots it was read from.
    int bounded_count(double v, int above) const;
    // Ends the run with a log line unless dest lies within it; dest at the
    // run's end ends it quietly.
    void branch(int dest);
    void end_run() { m_ended = true; }

    void step(const action_record& r);
    void do_push(const action_record& r);
    // GetURL and GetURL2: "FSCommand:" URLs go to the fscommand handler,
    // any other loads into the clip the target names.
    void get_url(const ev_string& url, const ev_string& target_text, const as_value& target);
    void do_define_function(const action_record& r, bool function2);
    void do_store_register(int n);
    void do_trace();
    void do_get_time();
    void do_random();
    void do_string_extract();
    void do_get_variable();
    void do_set_variable();
    void do_define_local(bool with_value);
    void do_delete();
    void do_delete2();
    void do_get_member();
    void do_set_member();
    void do_call_function();
    void do_call_method();
    void do_new_object();
    void do_new_method();
    void do_init_array();
    void do_init_object();
    void do_extends();
    void do_enumerate(bool by_name);
    // The object that `new` makes with the function (native or script) and
    // the n arguments on the stack's top; null for anything else.
    as_object* construct(const as_value& func, int nargs);

    const action_buffer& m_buffer;
    const unsigned char* m_bytes;
    as_environment* m_env;
    int m_start;
    int m_stop;
    // The offset of the action being carried out. It does not move until the action is done, so
    // log lines and pad_stack can name the action by it.
    int m_pc;
    // Where the run goes on after the current action: the following record, unless branch() puts
    // another offset here during the step.
    int m_next_pc;
    as_value* m_retval;
    array<with_stack_entry> m_with_stack;
    // Held for the run, and the target again when it ends.
    smart_ptr<as_object> m_entry_target;
    bool m_is_function2;
    bool m_ended;
    // An action had more values to push than the stack's bound left room
    // for (it pushed none beyond the bound).
    bool m_stack_full;
    // The stack's size when the run began.
    int m_stack_base;
};

// Makes room at the bottom, so operands that are present keep their distance from the top. With
// one value 7 on the stack and n = 3, the size becomes 3, the 7 moves from index 0 to index 2, and
// indexes 0 and 1 become undefined: top(0) is still 7.
void action_run::pad_stack(int n)
{
    const int have = m_env->get_stack_size();
    log_error("error: action 0x%02X at %d takes %d values; the stack holds %d\n", m_bytes[m_pc], m_pc, n, have);
    const int missing = n - have;
    m_env->set_stack_size(n);
    // Goes from the highest value down, because the values move up within the same stack: going up
    // from 0 would overwrite values not moved yet.
    for (int i = have - 1; i >= 0; --i)
        m_env->bottom_unchecked(i + missing) = m_env->bottom_unchecked(i);
    // The lowest slots may still hold what was moved out of them, so they are cleared explicitly.
    for (int i = 0; i < missing; ++i)
        m_env->bottom_unchecked(i).set_undefined();
}

int action_run::bounded_count(double v, int above) const
{
    // With 5 values on the stack and 2 of them above the arguments, a count of 10 becomes 3, a
    // count of 2 stays 2, and a count of -1 becomes 0. Callers subtract the result from the stack
    // size, which therefore cannot fall below zero.
    const int count = to_int32(v);
    const int present = m_env->get_stack_size() - above;
    if (count <= 0 || present <= 0)
        return 0;
    return count < present ? count : present;
}

void action_run::branch(int dest)
{
    // Both ends are allowed: in a run from 10 to 50, offsets 10 and 50 are accepted, while 9 and
    // 51 end the run. At 50 the loop in run() finds nothing left to do.
    if (dest > m_stop)
    {
        log_error("branch to offset %d -- this section only runs to %d\n", dest, m_stop);
        end_run();
    }
    else if (dest < m_start)
    {
        log_error("branch to offset %d -- this section only starts at %d\n", dest, m_start);
        end_run();
    }
    else
    {
        m_next_pc = dest;
    }
}

// Carries out one action per turn until the range is used up, an action ends the run, or a limit
// stops it. Before an action come the with scopes, the decoding and the allowance; after it come
// the charge for copied text and the stack's bound, and then the step to the next offset.
void action_run::run()
{
    while (m_pc < m_stop)
    {
        // A with block covers the offsets below its end: with m_end_pc 40, an action at 40 already
        // runs outside it. Several nested blocks can end at one offset, or be left by one jump,
        // hence the loop.
        while (m_with_stack.size() > 0 && m_with_stack.back().m_end_pc <= m_pc)
            m_with_stack.resize(m_with_stack.size() - 1);

        action_record record;
        // Decoded before the allowance is touched, so a record that does not fit the range ends
        // the run without costing an action.
        if (!decode_action_record(m_bytes, m_pc, m_stop, &record))
        {
            log_error("action record at %d runs to %d -- this section only runs to %d\n", m_pc, record.next, m_stop);
            break;
        }
        // A run nested in the last action may have hit a limit. Its caller's action is finished
        // first, and the caller then ends here instead of going on to its next action.
        if (s_runs_stopped)
            break;
        // With an allowance of 3 the count goes to 2, 1 and 0 for three actions, and the fourth
        // takes it to -1 and stops. Work charged during earlier actions has lowered the same
        // count, so a costly action can end the run here as well.
        if (--s_actions_left < 0)
        {
            // Logged once: every run still open ends here too.
            log_error("error: script ran %d actions without ending -- stopped\n", get_script_limits().max_actions);
            s_runs_stopped = true;
            break;
        }
        // Set before the step, because a branch within the step replaces it.
        m_next_pc = record.next;
        step(record);
        charge_text_copies();
        // Tested after the action, so one action may pass the bound for a moment. do_enumerate
        // instead holds back what does not fit and sets m_stack_full, as the size alone would not
        // show that names were left out.
        if (m_stack_full || m_env->get_stack_size() > get_script_limits().max_stack_depth)
        {
            log_error("error: script stack grew past %d values -- stopped\n", get_script_limits().max_stack_depth);
            s_runs_stopped = true;
            // What this run pushed goes: the environment outlives the run.
            m_env->set_stack_size(m_stack_base < get_script_limits().max_stack_depth ? m_stack_base : 0);
            break;
        }
        if (m_ended)
            break;
        m_pc = m_next_pc;
    }
    // A target set by the run lasts to its end at most.
    m_env->set_target(m_entry_target.get_ptr());
}

// Carries out one decoded action. Actions of two operands find the right one at top(0) and the
// left one at top(1), write the result over the left and drop the right: 7 pushed, then 2, then
// Subtract leaves 5. need() comes first, since top() and drop() use the unchecked stack calls.
void action_run::step(const action_record& r)
{
    switch (r.code)
    {
    case 0x00: // End
        end_run();
        break;

    // Stack and conversions.
    case 0x17: // Pop
        // No need(1) here: it would make an undefined value just to have it dropped again.
        if (m_env->get_stack_size() == 0)
            log_error("error: empty stack\n");
        else
            drop(1);
        break;
    case 0x4C: // PushDuplicate
        need(1);
        m_env->push(top(0));
        break;
    case 0x4D: // StackSwap
    {
        need(2);
        // A copy, not a reference: the next line overwrites the slot before its old value is
        // written to the other one.
        const as_value upper = top(0);
        top(0) = top(1);
        top(1) = upper;
        break;
    }
    case 0x4A: // ToNumber
        need(1);
        top(0).set_double(top(0).to_number());
        break;
    case 0x4B: // ToString
        need(1);
        top(0).set_ev_string(top(0).to_ev_string());
        break;
    case 0x18: // ToInteger
        need(1);
        top(0).set_double(to_int32(std::floor(top(0).to_number())));
        break;
    case 0x44: // TypeOf
        need(1);
        top(0).set_string(top(0)._typeof());
        break;

    // Arithmetic and bits.
    case 0x0A: // Add
    case 0x0B: // Subtract
    case 0x0C: // Multiply
    case 0x0D: // Divide
    {
        need(2);
        // The right operand is converted before the left. Both numbers are in locals before the
        // left slot is overwritten, and a division by zero follows floating-point rules: 6 / 0
        // gives infinity.
        const double b = top(0).to_number();
        as_value& a = top(1);
        const double x = a.to_number();
        a.set_double(r.code == 0x0A ? x + b : r.code == 0x0B ? x - b : r.code == 0x0C ? x * b : x / b);
        drop(1);
        break;
    }
    case 0x3F: // Modulo
    {
        need(2);
        const double b = top(0).to_number();
        as_value& a = top(1);
        // Zero is handled apart and gives undefined where fmod would give NaN. Otherwise the
        // result takes the sign of the left operand: -7 modulo 3 is -1.
        if (b == 0)
            a.set_undefined();
        else
            a.set_double(std::fmod(a.to_number(), b));
        drop(1);
        break;
    }
    case 0x47: // Add2
    {
        need(2);
        as_value& a = top(1);
        const as_value& b = top(0);
        // One text operand is enough to join: 1 and "2" give "12", while two values that are not
        // texts are added as numbers. The text is built and cut to its limit in a local, so the
        // stack never holds the overlong one.
        if (a.is_string() || b.is_string())
        {
            ev_string text = a.to_ev_string();
            text += b.to_ev_string();
            limit_script_text(&text);
            a.set_ev_string(text);
        }
        else
        {
            a.set_double(a.to_number() + b.to_number());
        }
        drop(1);
        break;
    }
    case 0x50: // Increment
        need(1);
        top(0).set_double(top(0).to_number() + 1);
        break;
    case 0x51: // Decrement
        need(1);
        top(0).set_double(top(0).to_number() - 1);
        break;
    case 0x30: // RandomNumber
        do_random();
        break;
    case 0x60: // BitAnd
    case 0x61: // BitOr
    case 0x62: // BitXor
    case 0x63: // BitLShift
    case 0x64: // BitRShift
    {
        need(2);
        const int b = top(0).to_int();
        as_value& a = top(1);
        const int x = a.to_int();
        // The shift count is the low byte of the right operand: 257 shifts by 1, and -1 counts as
        // 255. C++ does not define shifts of 32 bits or more on a 32-bit value, so those are
        // handled apart: a left shift gives 0, and a right shift uses 31, which leaves 0 or -1.
        const int count = b & 0xFF;
        int result = 0;
        if (r.code == 0x60)
            result = x & b;
        else if (r.code == 0x61)
            result = x | b;
        else if (r.code == 0x62)
            result = x ^ b;
        else if (r.code == 0x63)
            result = count >= 32 ? 0 : static_cast<int>(static_cast<std::uint32_t>(x) << count);
        else
            result = x >> (count >= 32 ? 31 : count);
        a.set_double(result);
        drop(1);
        break;
    }
    case 0x65: // BitURShift
    {
        need(2);
        const int count = top(0).to_int() & 0xFF;
        as_value& a = top(1);
        const double x = a.to_number();
        // Converting a double outside the range of a 32-bit unsigned number is undefined in C++,
        // so the ends are dealt with before the cast. NaN fails both comparisons and leaves 0.
        std::uint32_t u = 0;
        if (x >= 4294967295.0)
            u = 0xFFFFFFFFu;
        else if (x > 0)
            u = static_cast<std::uint32_t>(x);
        u = count >= 32 ? 0 : u >> count;
        a.set_double(static_cast<std::int32_t>(u));
        drop(1);
        break;
    }

    // Comparisons and logic.
    case 0x0E: // Equals
    case 0x49: // Equals2
    case 0x66: // StrictEquals
    {
        need(2);
        const bool equal = top(1) == top(0);
        top(1).set_bool(equal);
        drop(1);
        break;
    }
    case 0x0F: // Less
    {
        need(2);
        const bool less = top(1).to_number() < top(0).to_number();
        top(1).set_bool(less);
        drop(1);
        break;
    }
    case 0x48: // Less2
    case 0x67: // Greater
    {
        need(2);
        as_value& a = top(1);
        const as_value& b = top(0);
        bool result;
        // The left operand alone chooses the kind of comparison. A text there compares byte by
        // byte, so "10" is less than "9" because '1' comes before '9'; any other value there
        // compares both sides as numbers, and NaN on either side gives false.
        if (a.is_string())
        {
            charge_script_text(a.to_ev_string().length());
            const int order = std::strcmp(a.to_ev_string().c_str(), b.to_ev_string().c_str());
            result = r.code == 0x48 ? order < 0 : order > 0;
        }
        else
        {
            result = r.code == 0x48 ? a.to_number() < b.to_number() : a.to_number() > b.to_number();
        }
        a.set_bool(result);
        drop(1);
        break;
    }
    case 0x10: // And
    case 0x11: // Or
    {
        need(2);
        // Both operands are on the stack already, so nothing is short-circuited at this point;
        // both are just turned into truth values.
        const bool a = top(1).to_bool();
        const bool b = top(0).to_bool();
        top(1).set_bool(r.code == 0x10 ? a && b : a || b);
        drop(1);
        break;
    }
    case 0x12: // Not
        need(1);
        top(0).set_bool(!top(0).to_bool());
        break;
    case 0x54: // InstanceOf
    {
        need(2);
        const bool result = top(1).is_instance_of(top(0).to_function());
        top(1).set_bool(result);
        drop(1);
        break;
    }
    case 0x2B: // CastOp
    {
        need(2);
        // The operands lie the other way round than for InstanceOf: the object is on top and the
        // class below it. The object's own slot is dropped last, after the result has been written
        // to the class's slot.
        as_object* obj = top(0).to_object();
        const bool cast = obj && top(0).is_instance_of(top(1).to_function());
        top(1).set_as_object(cast ? obj : nullptr);
        drop(1);
        break;
    }

    // Strings.
    case 0x13: // StringEquals
    case 0x29: // StringLess
    case 0x68: // StringGreater
    {
        need(2);
        // strcmp stops at the latest at the end of the left text, so the left length bounds the
        // walk and is what is charged.
        charge_script_text(top(1).to_ev_string().length());
        const int order = std::strcmp(top(1).to_ev_string().c_str(), top(0).to_ev_string().c_str());
        top(1).set_bool(r.code == 0x13 ? order == 0 : r.code == 0x29 ? order < 0 : order > 0);
        drop(1);
        break;
    }
    case 0x21: // StringAdd
    {
        need(2);
        // Joins the text forms whatever the operand types are: two numbers 1 and 2 give "12",
        // where Add2 gives 3.
        ev_string text = top(1).to_ev_string();
        text += top(0).to_ev_string();
        limit_script_text(&text);
        top(1).set_ev_string(text);
        drop(1);
        break;
    }
    case 0x14: // StringLength
    {
        need(1);
        // A reference into the value on the stack: the length and the character count are worked
        // out from it before set_double replaces that value. Characters are counted, not bytes, so
        // one "é" of two UTF-8 bytes counts as 1.
        const ev_string& text = top(0).to_ev_string();
        charge_script_text(text.length());
        top(0).set_double(ev_string::utf8_char_count(text.c_str(), text.length()));
        break;
    }
    case 0x15: // StringExtract
        do_string_extract();
        break;
    case 0x32: // CharToAscii
    {
        need(1);
        const ev_string& text = top(0).to_ev_string();
        // The sign of plain char differs between platforms, so the cast fixes it: "A" gives 65 and
        // a first byte of 0xC3 gives -61. An empty text gives 0.
        const int code = text.length() > 0 ? static_cast<signed char>(text[0]) : 0;
        top(0).set_double(code);
        break;
    }
    case 0x33: // AsciiToChar
    {
        need(1);
        // The low byte becomes a text of one byte: 65 gives "A", and so does 321, which is 0x141.
        // A low byte of 0 is the terminator itself and gives the empty text.
        const char text[2] = {static_cast<char>(top(0).to_int() & 0xFF), 0};
        top(0).set_string(text);
        break;
    }

    // Variables.
    case 0x1C: // GetVariable
        do_get_variable();
        break;
    case 0x1D: // SetVariable
        do_set_variable();
        break;
    case 0x3C: // DefineLocal
        do_define_local(true);
        break;
    case 0x41: // DefineLocal2
        do_define_local(false);
        break;
    case 0x3A: // Delete
        do_delete();
        break;
    case 0x3B: // Delete2
        do_delete2();
        break;

    // Members, calls and construction.
    case 0x4E: // GetMember
        do_get_member();
        break;
    case 0x4F: // SetMember
        do_set_member();
        break;
    case 0x46: // Enumerate
        do_enumerate(true);
        break;
    case 0x55: // Enumerate2
        do_enumerate(false);
        break;
    case 0x3D: // CallFunction
        do_call_function();
        break;
    case 0x52: // CallMethod
        do_call_method();
        break;
    case 0x40: // NewObject
        do_new_object();
        break;
    case 0x53: // NewMethod
        do_new_method();
        break;
    case 0x42: // InitArray
        do_init_array();
        break;
    case 0x43: // InitObject
        do_init_object();
        break;
    case 0x69: // Extends
        do_extends();
        break;

    // Control flow, registers, definitions and scopes.
    case 0x3E: // Return
        // A return with nothing on the stack hands back undefined. The value is copied out before
        // it is dropped, and it is dropped even when no one asked for it.
        need(1);
        if (m_retval)
            *m_retval = top(0);
        drop(1);
        end_run();
        break;
    case 0x99: // Jump
    case 0x9D: // If
    {
        operand_reader operands = {m_bytes, r.operands, r.next, true};
        // The offset counts from the record after this one. A five-byte jump at 20 has its next
        // record at 25, so an offset of -5 leads back to 20 and an offset of 0 just goes on.
        const int offset = operands.s16();
        if (!operands.ok)
        {
            log_error("error: branch at %d has no offset in its record\n", m_pc);
            end_run();
            break;
        }
        bool taken = true;
        if (r.code == 0x9D)
        {
            need(1);
            taken = top(0).to_bool();
            drop(1);
        }
        if (taken)
            branch(r.next + offset);
        break;
    }
    case 0x88: // ConstantPool
        // Fills the pool of the buffer this run reads from, where do_push looks up its items, so
        // the record has to be run before the pushes that use it. Running it again, in a loop for
        // example, returns at once because the offset is the one already read.
        m_buffer.process_decl_dict(m_pc, r.next);
        break;
    case 0x96: // Push
        do_push(r);
        break;
    case 0x87: // StoreRegister
    {
        operand_reader operands = {m_bytes, r.operands, r.next, true};
        const int n = operands.u8();
        if (!operands.ok)
        {
            log_error("error: store_register at %d has no register number\n", m_pc);
            end_run();
            break;
        }
        do_store_register(n);
        break;
    }
    case 0x94: // With
    {
        operand_reader operands = {m_bytes, r.operands, r.next, true};
        // The block's size counts from the record after this one: with the next record at 30 and a
        // size of 12, the scope ends at 42. The block's actions are carried out by the loop in
        // run() like any others.
        const int block = operands.u16();
        if (!operands.ok)
        {
            log_error("error: with at %d has no block size\n", m_pc);
            end_run();
            break;
        }
        need(1);
        // At most eight scopes are kept. A With beyond that still takes its object off the stack,
        // and its block runs with the scopes already there.
        if (m_with_stack.size() < 8)
            m_with_stack.push_back(with_stack_entry(top(0).to_object(), r.next + block));
        drop(1);
        break;
    }
    case 0x9B: // DefineFunction
        do_define_function(r, false);
        break;
    case 0x8E: // DefineFunction2
        do_define_function(r, true);
        break;

    case 0x26: // Trace
        do_trace();
        break;
    case 0x34: // GetTime
        do_get_time();
        break;
    case 0x8D: // WaitForFrame2: every frame counts as loaded
        need(1);
        drop(1);
        break;

    // The timeline actions act on the current target's frames.
    case 0x81: // GotoFrame
    {
        operand_reader operands = {m_bytes, r.operands, r.next, true};
        const int frame = operands.u16();
        character* target = m_env->get_target();
        if (operands.ok && target)
            target->goto_frame(frame);
        break;
    }
    case 0x04: // NextFrame
    case 0x05: // PrevFrame
        if (character* target = m_env->get_target())
            target->goto_frame(target->get_current_frame() + (r.code == 0x04 ? 1 : -1));
        break;
    case 0x06: // Play
    case 0x07: // Stop
        if (character* target = m_env->get_target())
            target->set_play_state(r.code == 0x06 ? character::PLAY : character::STOP);
        break;
    case 0x8C: // GotoLabel
    {
        operand_reader operands = {m_bytes, r.operands, r.next, true};
        const char* label = operands.text();
        character* target = m_env->get_target();
        if (operands.ok && target)
            target->goto_labeled_frame(label);
        break;
    }
    case 0x9F: // GotoFrame2
    {
        operand_reader operands = {m_bytes, r.operands, r.next, true};
        const int flags = operands.u8();
        need(1);
        const character::play_state state = flags == 0 ? character::STOP : character::PLAY;
        const as_value f = top(0);
        drop(1);
        character* target = m_env->get_target();
        if (!target)
            break;
        // The target is used again after the goto, so a reference is kept across it.
        const smart_ptr<character> held(target);
        double number = 0.0;
        if (f.is_string())
        {
            // A label is tried before a number: "5" goes to a frame labelled "5" if the clip finds
            // one, and otherwise to frame number 5. A text that is neither, or whose number does
            // not fit an int, changes neither frame nor play state.
            if (target->goto_labeled_frame(f.to_string()))
                target->set_play_state(state);
            else if (string_to_number(&number, f.to_string()) && number == number &&
                     std::fabs(number) < 2147483648.0)
            {
                target->goto_frame(static_cast<int>(number));
                target->set_play_state(state);
            }
        }
        else if (f.is_number() && f.to_number() == f.to_number())
        {
            number = f.to_number();
            // The cast to int is undefined for numbers outside its range, so those go on as -1.
            // NaN has been ruled out by the comparison of the number with itself.
            target->goto_frame(std::fabs(number) < 2147483648.0 ? static_cast<int>(number) : -1);
            target->set_play_state(state);
        }
        break;
    }

    case 0x8B: // SetTarget
    {
        operand_reader operands = {m_bytes, r.operands, r.next, true};
        // The path points into the record's bytes. The entry target is passed along with it, not
        // the target that an earlier SetTarget has left.
        const char* path = operands.text();
        if (operands.ok)
            m_env->set_target(as_value(path), m_entry_target.get_ptr());
        break;
    }
    case 0x20: // SetTarget2
        need(1);
        m_env->set_target(top(0), m_entry_target.get_ptr());
        drop(1);
        break;
    case 0x9E: // Call
    {
        need(1);
        // Copied and dropped before the call, because the actions of that frame may run on this
        // same stack.
        const as_value frame = top(0);
        drop(1);
        if (character* target = m_env->get_target())
        {
            const smart_ptr<character> held(target);
            target->call_frame_actions(frame);
        }
        break;
    }
    case 0x22: // GetProperty
    {
        need(2);
        // The target lies at top(1) and the property number at top(0). The object is held because
        // the result is written over top(1), which may have been the last value to refer to it.
        as_object* found = m_env->find_target(top(1));
        const smart_ptr<as_object> held(found);
        const int number = top(0).to_int();
        if (found && found->is(1))
            top(1) = get_property(found, number);
        else
            top(1).set_undefined();
        drop(1);
        break;
    }
    case 0x23: // SetProperty
    {
        need(3);
        // Lowest to highest, the operands are the target, the property number and the new value. A
        // target that is not found still has its three operands dropped.
        as_object* found = m_env->find_target(top(2));
        const smart_ptr<as_object> held(found);
        if (found && found->is(1))
            set_property(found, top(1).to_int(), top(0));
        drop(3);
        break;
    }
    case 0x24: // CloneSprite
    {
        need(3);
        // The lowest operand is either the clip itself or a name. A name is looked up as a
        // variable through the open with scopes; if that gives no clip either, nothing is cloned
        // and the operands are dropped all the same.
        as_object* source = top(2).to_object();
        if (!source || !source->is(1))
        {
            const as_value named = m_env->get_variable(top(2).to_ev_string(), m_with_stack);
            source = named.to_object();
        }
        if (source && source->is(1))
        {
            const smart_ptr<as_object> held(source);
            static_cast<character*>(source)->clone_display_object(top(1).to_ev_string(), top(0).to_int());
        }
        drop(3);
        break;
    }
    case 0x25: // RemoveSprite
    {
        need(1);
        // Held before the stack lets go of its value, which may have been
        // the clip's last reference.
        const smart_ptr<as_object> target(m_env->find_target(top(0)));
        drop(1);
        as_object* found = target.get_ptr();
        if (found && found->is(1))
        {
            // The clip may be the one whose script runs: it outlives the
            // removal, and the run keeps its entry target.
            const smart_ptr<character> held(static_cast<character*>(found));
            // Removal is the parent's work, so a clip without a parent stays where it is.
            character* parent = held->get_parent();
            if (parent && parent->is(2))
                parent->remove_display_object(held.get_ptr());
        }
        break;
    }
    case 0x27: // StartDrag
    {
        need(3);
        // From the top down: target, lock flag, bounds flag, then y1, x1, y0 and x0 if the bounds
        // flag is set. The flag has to be read before it is known whether 3 or 7 values are
        // needed; values missing at the second need() are added at the bottom, so the first three
        // keep their places.
        const bool bounded = top(2).to_bool();
        const int operands = bounded ? 7 : 3;
        need(operands);
        // Held until the drag is set: the stack's value may be the clip's
        // last reference.
        const smart_ptr<as_object> held(m_env->find_target(top(0)));
        as_object* found = held.get_ptr();
        character::drag_state st;
        if (found && found->is(1))
            st.m_character = static_cast<character*>(found);
        else
            log_error("error: start_drag of invalid target '%s'.\n", top(0).to_string());
        st.m_lock_center = top(1).to_bool();
        st.m_bound = bounded;
        if (bounded)
        {
            st.m_bound_x0 = static_cast<float>(top(6).to_number());
            st.m_bound_y0 = static_cast<float>(top(5).to_number());
            st.m_bound_x1 = static_cast<float>(top(4).to_number());
            st.m_bound_y1 = static_cast<float>(top(3).to_number());
        }
        else
        {
            st.m_bound_x0 = 0.0f;
            st.m_bound_y0 = 0.0f;
            st.m_bound_x1 = 1.0f;
            st.m_bound_y1 = 1.0f;
        }
        drop(operands);
        // Tested after the drop, so an invalid target costs a log line and its operands but leaves
        // a drag already going on alone.
        if (st.m_character)
        {
            if (character* movie = st.m_character->get_root_movie())
                movie->set_drag_state(st);
        }
        break;
    }
    case 0x28: // EndDrag
        if (character* target = m_env->get_target())
        {
            if (character* movie = target->get_root_movie())
                movie->stop_drag();
        }
        break;

    case 0x09: // StopSounds
        if (sound_handler* sounds = get_sound_handler())
            sounds->stop_all_sounds();
        break;
    case 0x83: // GetURL
    {
        operand_reader operands = {m_bytes, r.operands, r.next, true};
        const ev_string url = operands.text();
        const ev_string target = operands.text();
        if (operands.ok)
            get_url(url, target, as_value(target.c_str()));
        break;
    }
    case 0x9A: // GetURL2
    {
        need(2);
        // Both operands are copied to locals and dropped before the URL is acted on, since the
        // handler or the load may reach this environment's stack.
        const ev_string url = top(1).to_ev_string();
        const as_value target = top(0);
        drop(2);
        get_url(url, target.to_ev_string(), target);
        break;
    }

    case 0x08:
    case 0x2A:
    case 0x2C:
    case 0x31:
    case 0x35:
    case 0x37:
    case 0x45:
        log_error("todo opcode: %02X\n", r.code);
        break;

    default:
        // Other codes are skipped, long ones by their length.
        break;
    }
}

void action_run::get_url(const ev_string& url, const ev_string& target_text, const as_value& target)
{
    // The prefix must match in case, and its 10 characters are cut off: "FSCommand:quit" hands
    // "quit" to the handler. Without a handler such a URL is dropped rather than loaded.
    if (std::strncmp(url.c_str(), "FSCommand:", 10) == 0)
    {
        fscommand_callback handler = get_fscommand_callback();
        character* current = m_env->get_target();
        if (handler)
            handler(current ? current->get_root_movie() : nullptr, url.c_str() + 10, target_text.c_str());
        return;
    }
    m_env->load_file(url.c_str(), target);
}

// Reads items until the record's bytes are used up, a type byte and then its value, and pushes
// them in that order. The bytes 07 2A 00 00 00 05 01 push 42 and then true. An item is read in
// full before it is pushed, so a cut-off item adds nothing, while the items before it stay.
void action_run::do_push(const action_record& r)
{
    operand_reader operands = {m_bytes, r.operands, r.next, true};
    for (int items = 0; operands.at < operands.end; ++items)
    {
        // Each item past the first counts as an action.
        if (items > 0)
            charge_script_work(1);
        // Noted before the type byte is read: after a failed read the reader stands at the
        // record's end, and the log line could no longer say where the item began.
        const int item_at = operands.at;
        const int type = operands.u8();
        switch (type)
        {
        case 0:
        {
            const char* text = operands.text();
            if (operands.ok)
                m_env->push(as_value(text));
            break;
        }
        case 1:
        {
            const std::uint32_t bits = operands.u32();
            float f;
            // The four bytes are the float's bit pattern, so they are copied and not converted;
            // memcpy does this without breaking the language's aliasing rules.
            std::memcpy(&f, &bits, sizeof f);
            if (operands.ok)
                m_env->push(as_value(f));
            break;
        }
        case 2:
            m_env->push(as_value(static_cast<as_object*>(nullptr)));
            break;
        case 3:
            m_env->push(as_value());
            break;
        case 4:
        {
            const int n = operands.u8();
            if (!operands.ok)
                break;
            // The function kind decides what a register number means: DefineFunction2 runs have
            // registers of their own, other runs share the environment's four.
            if (m_is_function2)
            {
                m_env->push(*m_env->local_register_ptr(n));
            }
            else if (n < 4)
            {
                m_env->push(*m_env->global_register(n));
            }
            else
            {
                log_error("push register[%d] -- register out of bounds!\n", n);
                // A value is pushed even for a bad register, so that the actions after it find as
                // many operands as they expect. The failed pool lookup below does the same with 0.
                m_env->push(as_value());
            }
            break;
        }
        case 5:
        {
            const int b = operands.u8();
            if (operands.ok)
                m_env->push(as_value(b != 0));
            break;
        }
        case 6:
        {
            // The high word first, each word little-endian.
            const std::uint64_t high = operands.u32();
            // A statement of its own, because the order of two reads within one expression is not
            // fixed, and the high word has to be read first.
            const std::uint64_t low = operands.u32();
            // The bytes 00 00 F0 3F 00 00 00 00 give the high word 0x3FF00000 and the low word 0,
            // together the bit pattern of 1.0.
            const std::uint64_t bits = (high << 32) | low;
            double d;
            std::memcpy(&d, &bits, sizeof d);
            if (operands.ok)
                m_env->push(as_value(d));
            break;
        }
        case 7:
        {
            const std::uint32_t v = operands.u32();
            if (operands.ok)
                m_env->push(as_value(static_cast<int>(static_cast<std::int32_t>(v))));
            break;
        }
        case 8:
        case 9:
        {
            // The two types differ just in the width of the index: one byte reaches the first 256
            // entries of the pool, two bytes reach 65,536.
            const int index = type == 8 ? operands.u8() : operands.u16();
            if (!operands.ok)
                break;
            const array<ev_string>& dictionary = m_buffer.get_dictionary();
            if (index < dictionary.size())
            {
                m_env->push(as_value());
                top(0).set_ev_string(dictionary[index]);
            }
            else
            {
                log_error("error: dict_lookup(%d) is out of bounds!\n", index);
                m_env->push(as_value(0));
            }
            break;
        }
        default:
            // Only the type byte is taken.
            break;
        }
        // Checked after each item, so a record that breaks off ends the run before the next action
        // can work with too few values.
        if (!operands.ok)
        {
            log_error("error: push item at %d runs past its record, which ends at %d\n", item_at, r.next);
            end_run();
            return;
        }
    }
}

// Copies the top value into the register and leaves it on the stack; a script that does not need
// it there pops it itself. A number outside the four shared registers stores nothing.
void action_run::do_store_register(int n)
{
    need(1);
    if (m_is_function2)
    {
        m_env->set_register(n, top(0));
    }
    else if (n < 4)
    {
        *m_env->global_register(n) = top(0);
    }
    else
    {
        log_error("store_register[%d] -- register out of bounds!", n);
    }
}

// Reads a function's header from the record: name, parameter count, for DefineFunction2 the
// register count and flags, then the parameters and the body's size. The body itself lies behind
// the record. The function is made, or found already in place, and the run then branches past the
// body.
void action_run::do_define_function(const action_record& r, bool function2)
{
    struct parameter
    {
        int reg;
        const char* name;
    };
    operand_reader operands = {m_bytes, r.operands, r.next, true};
    const char* name = operands.text();
    const int nparams = operands.u16();
    int register_count = 0;
    int flags = 0;
    if (function2)
    {
        register_count = operands.u8();
        flags = operands.u16();
    }
    array<parameter> params;
    // Ends at the first failed read, so a count of 65,535 in a short record does not make as many
    // empty parameters.
    for (int i = 0; i < nparams && operands.ok; ++i)
    {
        parameter p;
        // Register 0 stands for a parameter without a register here; DefineFunction records carry
        // no register byte.
        p.reg = function2 ? operands.u8() : 0;
        p.name = operands.text();
        if (operands.ok)
            params.push_back(p);
    }
    const int body_size = operands.u16();
    if (!operands.ok)
    {
        log_error("error: function definition at %d runs past its record\n", m_pc);
        end_run();
        return;
    }
    charge_script_work(params.size());
    // With the body starting at 60 and a size of 25, the run goes on at 85. If that lies beyond
    // the run, the function is still defined and the branch then ends the run.
    const int body_start = r.next;

    // A script run again finds its function in place and keeps it (with
    // whatever was set on it since).
    bool in_place = false;
    if (name[0])
    {
        as_value existing;
        if (m_env->get_member(name, &existing))
        {
            as_object* obj = existing.to_object();
            if (obj && obj->is(5))
            {
                const as_s_function* f = static_cast<const as_s_function*>(obj);
                // Same bytes and same start offset mean that the existing function came from this
                // very record. Another function under the same name, or one from another buffer,
                // is replaced.
                in_place = f->get_action_buffer().shares_bytes_with(m_buffer) && f->get_start_pc() == body_start;
            }
        }
    }
    if (!in_place)
    {
        // The function gets the with chain and the target in force at its definition, not those of
        // a later call.
        smart_ptr<as_s_function> f = new as_s_function(m_env->get_player(), &m_buffer, body_start, m_with_stack);
        f->set_target(m_env->get_target());
        if (function2)
        {
            f->set_is_function2();
            f->set_local_register_count(static_cast<std::uint8_t>(register_count));
            f->set_function2_flags(static_cast<std::uint16_t>(flags));
        }
        for (int i = 0; i < params.size(); ++i)
            f->add_arg(params[i].reg, params[i].name);
        f->set_length(body_size);
        const as_value value(f.get_ptr());
        // A named function becomes a member of the environment and leaves the stack alone; a
        // function without a name is pushed for the next action to use. in_place can be true just
        // for a named one, so the push is never skipped.
        if (name[0])
            m_env->set_member(name, value);
        else
            m_env->push(value);
    }
    // The body is not run here.
    branch(body_start + body_size);
}

void action_run::do_trace()
{
    need(1);
    charge_script_text(top(0).to_ev_string().length());
    const as_value no_this;
    as_global_trace(fn_call(nullptr, nullptr, &no_this, m_env, 1, m_env->get_top_index()));
    drop(1);
}

void action_run::do_get_time()
{
    player* p = m_env->get_player();
    const std::uint64_t start = p ? p->get_start_time() : 0;
    m_env->push(as_value(static_cast<double>(ev_timer::get_ticks() - start)));
}

void action_run::do_random()
{
    need(1);
    const int n = top(0).to_int();
    // Limits of 1 and below, negative ones included, become a range of 1. That avoids a division
    // by zero and makes the result 0. A limit of 5 gives 0 to 4.
    const std::uint32_t range = n > 1 ? static_cast<std::uint32_t>(n) : 1u;
    top(0).set_double(ev_random::next_random() % range);
}

// Positions count from 1. For "hello" with start 2 and count 3, start becomes 1 and the result is
// "ell"; with start 4 and count 10, the count is cut to 2 and the result is "lo". A count of 0 or
// less gives the empty text.
void action_run::do_string_extract()
{
    need(3);
    const ev_string text = top(2).to_ev_string();
    const long long length = text.length();
    // Worked out in 64 bits, because subtracting 1 from the lowest int would overflow.
    long long start = static_cast<long long>(top(1).to_int()) - 1;
    if (start < 0)
        start = 0;
    if (start > length)
        start = length;
    long long count = top(0).to_int();
    if (count > length - start)
        count = length - start;
    ev_string result;
    if (count > 0)
    {
        result.resize(static_cast<int>(count));
        std::memcpy(&result[0], text.c_str() + start, static_cast<size_t>(count));
    }
    top(2).set_ev_string(result);
    drop(2);
}

void action_run::do_get_variable()
{
    need(1);
    const ev_string name = top(0).to_ev_string();
    // Reading a variable may run a script on this stack, so the name and the result are locals and
    // the slot is looked up again for the write.
    const as_value v = m_env->get_variable(name, m_with_stack);
    m_env->top(0) = v;
}

void action_run::do_set_variable()
{
    need(2);
    const ev_string name = top(1).to_ev_string();
    const as_value v = top(0);
    drop(2);
    m_env->set_variable(name, v, m_with_stack);
}

void action_run::do_define_local(bool with_value)
{
    const int operands = with_value ? 2 : 1;
    need(operands);
    // The name lies under the value if there is one and is on top otherwise.
    const ev_string name = top(operands - 1).to_ev_string();
    const as_value v = with_value ? top(0) : as_value();
    drop(operands);
    if (with_value)
        m_env->set_local(name, v);
    else
        m_env->declare_local(name);
}

void action_run::do_delete()
{
    need(2);
    // A counted reference, since the drop below may let go of the last value that refers to the
    // object.
    const smart_ptr<as_object> obj = top(1).to_object();
    const ev_stringi name = top(0).to_ev_stringi();
    drop(2);
    bool deleted = false;
    if (obj && obj->get_member(name, nullptr))
    {
        // The member stays, undefined.
        obj->set_member(name, as_value());
        deleted = true;
    }
    m_env->push(as_value(deleted));
}

void action_run::do_delete2()
{
    need(1);
    const ev_string name = top(0).to_ev_string();
    drop(1);
    bool deleted = false;
    // A name that is not known or already undefined answers false, so a second delete of the same
    // name does too. Otherwise a local is cleared before a member of that name is tried, so one
    // delete clears one of them.
    if (!m_env->get_variable_raw(name, m_with_stack).is_undefined())
    {
        const int local = m_env->find_local(name, true);
        if (local >= 0)
        {
            m_env->set_local_at(local, as_value());
            deleted = true;
        }
        else if (m_env->get_member(name, nullptr))
        {
            m_env->set_member(name, as_value());
            deleted = true;
        }
    }
    m_env->push(as_value(deleted));
}

void action_run::do_get_member()
{
    need(2);
    // This copy keeps the object alive while a getter or __resolve runs. The two operands stay on
    // the stack until then, and at the end the result replaces the object's slot and the name is
    // dropped.
    const as_value object_value = top(1);
    const ev_stringi name = top(0).to_ev_stringi();
    as_value result;
    if (as_object* obj = object_value.to_object())
    {
        if (obj->get_member(name, &result))
        {
            if (result.is_property())
            {
                // The member holds a getter, not a value: the getter's answer goes to a separate
                // value first, because result is still the property being read.
                as_value read;
                result.get_property(&read);
                result = read;
            }
        }
        else
        {
            as_value resolve;
            if (obj->get_member("__resolve", &resolve) && resolve.is_function())
            {
                // One argument, the name, still on the stack's top.
                result = call_method(resolve, m_env, object_value, 1, m_env->get_top_index());
            }
        }
    }
    else
    {
        // Values that are not objects may have members too. A getter found this way is given the
        // value itself, as there is no object to run it on.
        object_value.get_member(name, &result);
        if (result.is_property())
        {
            as_value read;
            result.get_property(object_value, &read);
            result = read;
        }
    }
    m_env->top(1) = result;
    m_env->drop(1);
}

void action_run::do_set_member()
{
    need(3);
    const smart_ptr<as_object> obj = top(2).to_object();
    const ev_stringi name = top(1).to_ev_stringi();
    const as_value v = top(0);
    drop(3);
    // Without an object the assignment does nothing, but its three operands are gone all the same.
    if (obj)
        obj->set_member(name, v);
}

void action_run::do_call_function()
{
    need(2);
    const as_value name = top(0);
    const int nargs = bounded_count(top(1).to_number(), 2);
    charge_script_work(nargs);
    // The stack size once the name, the count and the arguments are gone. With 7 values and 2
    // arguments it is 3; the first argument then lies at index 4, just under the count, and the
    // second at index 3.
    const int base = m_env->get_stack_size() - 2 - nargs;
    as_value func;
    if (name.is_string())
    {
        func = m_env->get_variable(name.to_ev_string(), m_with_stack);
        as_value ctor;
        // A name may lead to an object that has a constructor of its own; the call then goes to
        // that constructor.
        if (as_object* obj = func.to_object())
        {
            if (obj->get_ctor(&ctor))
                func = ctor;
        }
        if (!func.is_function())
            log_error("error in call_function: '%s' is not a function\n", name.to_string());
    }
    else
    {
        func = name;
    }
    const as_value result = call_method(func, m_env, as_value(false), nargs, m_env->get_top_index() - 2);
    // Cuts back to the size worked out before the call, whatever the call has left on the stack,
    // so exactly one value, the result, replaces the operands.
    m_env->set_stack_size(base);
    m_env->push(result);
}

void action_run::do_call_method()
{
    need(3);
    const ev_string name = top(0).to_ev_string();
    const as_value object_value = top(1);
    const int nargs = bounded_count(top(2).to_number(), 3);
    charge_script_work(nargs);
    // From the top down: method name, object, count, arguments. With 9 values and 2 arguments the
    // base is 4, and the arguments lie at index 5, the first one, and index 4. Both indexes are
    // worked out before a getter or the method can touch the stack.
    const int base = m_env->get_stack_size() - 3 - nargs;
    const int first_arg = m_env->get_top_index() - 3;

    as_value method;
    as_value result;
    if (object_value.get_member(name, &method))
    {
        // The method itself may come from a getter, which is run first; what it answers is what
        // gets called.
        if (method.is_property())
        {
            as_value read;
            method.get_property(object_value, &read);
            method = read;
        }
        result = call_method(method, m_env, object_value, nargs, first_arg);
    }
    else if (name.length() > 0 && name != "undefined")
    {
        log_error("error: can't find method %s\n", name.c_str());
    }
    else
    {
        // A call of the super constructor: the prototype object `super`
        // names works on its live instance.
        const smart_ptr<as_object> obj = object_value.to_object();
        // Reached for an empty name or "undefined". An object without a live instance behind it
        // cannot be constructed on, so it is logged and the result stays undefined.
        if (obj && obj->get_this_ptr())
        {
            as_value ctor;
            if (obj->get_ctor(&ctor))
            {
                obj->create_proto(ctor);
                result = call_method(ctor, m_env, object_value, nargs, first_arg);
            }
        }
        else
        {
            log_error("error: call_method can't call constructor 0x%p.%s\n", static_cast<void*>(obj.get_ptr()),
                      name.c_str());
        }
    }
    m_env->set_stack_size(base);
    m_env->push(result);
}

// Gives the caller a counted reference that it has to drop. The arguments are left on the stack,
// with the first one on top, and the caller cuts them off.
as_object* action_run::construct(const as_value& func, int nargs)
{
    as_object* f = func.to_object();
    if (f && f->is(4))
    {
        // A native constructor makes the object itself and returns it, so its answer decides what
        // `new` gives; an answer that is not an object gives null.
        const as_value made = call_method(func, m_env, as_value(false), nargs, m_env->get_top_index());
        as_object* obj = made.to_object();
        // The caller takes its own reference; this one goes with `made`.
        if (obj)
            obj->add_ref();
        return obj;
    }
    if (f && f->is(5))
    {
        as_object* obj = new as_object(m_env->get_player());
        // Taken before the constructor runs: the `this` value made for the call holds the object
        // just for that call, and without this reference its release would delete the new object.
        obj->add_ref();
        // The prototype is linked, and pointed back at the live instance, before the constructor
        // runs, so that a super call inside it finds both. What the constructor returns is
        // ignored.
        as_object* proto = obj->create_proto(func);
        proto->set_this_ptr(obj);
        call_method(func, m_env, as_value(obj), nargs, m_env->get_top_index());
        return obj;
    }
    return nullptr;
}

void action_run::do_new_object()
{
    need(2);
    const ev_string name = top(0).to_ev_string();
    const int nargs = bounded_count(top(1).to_number(), 2);
    charge_script_work(nargs);
    // Leaves the first argument on top, where construct and the native call look for it.
    drop(2);
    const int base = m_env->get_stack_size() - nargs;

    const as_value cls = m_env->get_variable(name, m_with_stack);
    as_value result;
    as_object* f = cls.to_object();
    if (f && f->is(4))
    {
        result = call_method(cls, m_env, as_value(false), nargs, m_env->get_top_index());
    }
    else if (f && f->is(5))
    {
        // As construct, and the new object's constructor is the class.
        as_object* obj = construct(cls, nargs);
        // construct gives an object for every script function, so there is no null to test for
        // here.
        obj->set_ctor(cls);
        result.set_as_object(obj);
        // Drops the reference construct gave; result holds its own by now, so the order of these
        // two lines matters.
        obj->drop_ref();
    }
    else
    {
        array<as_value> args;
        // From the top down, so args[0] is the first argument.
        for (int i = 0; i < nargs; ++i)
            args.push_back(m_env->top(i));
        const smart_ptr<as_object> made = action_buffer::load_as_plugin(m_env->get_player(), name, args);
        if (made)
            result.set_as_object(made.get_ptr());
        else
            log_error("can't create object with unknown class '%s'\n", name.c_str());
    }
    as_object* obj = result.to_object();
    player* p = m_env->get_player();
    if (obj && p)
        p->set_alive(obj);
    m_env->set_stack_size(base);
    m_env->push(result);
}

void action_run::do_new_method()
{
    need(3);
    const as_value method = top(0);
    const as_value object_value = top(1);
    const int nargs = bounded_count(top(2).to_number(), 3);
    charge_script_work(nargs);
    drop(3);
    const int base = m_env->get_stack_size() - nargs;

    as_object* made = nullptr;
    as_object* method_object = method.to_object();
    // The top value may be the constructor itself. If it is not a function, it is taken as the
    // name of a member of the object, and that member is constructed.
    if (method_object && (method_object->is(4) || method_object->is(5)))
    {
        made = construct(method, nargs);
    }
    else if (as_object* obj = object_value.to_object())
    {
        const smart_ptr<as_object> hold = obj;
        as_value member;
        obj->get_member(method.to_ev_stringi(), &member);
        made = construct(member, nargs);
    }
    const as_value result(made);
    if (made)
    {
        // result took its reference above, so made stays good for the lines that follow. If
        // nothing could be made, result is a null object value and is pushed as such.
        made->drop_ref();
        if (player* p = m_env->get_player())
            p->set_alive(made);
    }
    m_env->set_stack_size(base);
    m_env->push(result);
}

void action_run::do_init_array()
{
    // The Array constructor takes the count and the elements off the stack
    // itself.
    as_value result;
    const as_value no_this(false);
    as_global_array_ctor(fn_call(&result, nullptr, &no_this, m_env, -1, -1));
    m_env->push(result);
}

void action_run::do_init_object()
{
    need(1);
    int pairs = top(0).to_int();
    drop(1);
    const int present = m_env->get_stack_size() / 2;
    // A pair takes two values, so 7 values allow 3 pairs even if the count says 5. A negative
    // count passes through and makes an empty object, since neither the charge nor the loop acts
    // on it.
    if (pairs > present)
        pairs = present;
    charge_script_work(pairs);
    const smart_ptr<as_object> obj = new as_object(m_env->get_player());
    for (int i = 0; i < pairs; ++i)
    {
        // The name lies under its value, and pairs come off the top, so the pair pushed last is
        // set first.
        const ev_stringi name = top(1).to_ev_stringi();
        const as_value v = top(0);
        drop(2);
        obj->builtin_member(name, v);
    }
    m_env->push(as_value(obj.get_ptr()));
}

// Puts a new link object between the two classes: it becomes the subclass's prototype, its own
// prototype is that of the superclass, and its constructor is the superclass. Members set on the
// subclass's prototype later therefore do not land on the superclass's. If either operand is not
// an object, nothing changes.
void action_run::do_extends()
{
    need(2);
    const smart_ptr<as_object> sub = top(1).to_object();
    const as_value super_value = top(0);
    drop(2);
    as_object* super_object = super_value.to_object();
    if (!sub || !super_object)
        return;
    as_value prototype;
    super_object->get_member("prototype", &prototype);
    const smart_ptr<as_object> link = new as_object(m_env->get_player());
    link->set_proto(prototype.to_object());
    link->set_ctor(super_value);
    sub->set_member("prototype", as_value(link.get_ptr()));
}

void action_run::do_enumerate(bool by_name)
{
    need(1);
    as_value v;
    if (by_name)
        v = m_env->get_variable(top(0).to_ev_string(), m_with_stack);
    else
        v = top(0);
    m_env->drop(1);
    const smart_ptr<as_object> obj = v.to_object();
    // Measured after the operand is gone, so the growth from here on is the end marker and the
    // names, and that is what is charged below.
    const int before = m_env->get_stack_size();
    // The names go onto the stack within its bound: an object can hold
    // millions of members, and the bound is there so that a script cannot
    // fill memory before it is checked. Names that do not fit end the runs
    // as a stack grown past its bound does.
    const int room = get_script_limits().max_stack_depth - before - 1;
    if (!action_buffer::enumerate(m_env, obj.get_ptr(), room > 0 ? room : 0))
        m_stack_full = true;
    charge_script_work(m_env->get_stack_size() - before);
}

} // namespace

void charge_script_work(long long units)
{
    // May run far below zero within one action, as nothing is stopped here; amounts of zero or
    // less are ignored, so no caller can give allowance back.
    if (units > 0)
        s_actions_left -= units;
}

void charge_script_text(long long bytes)
{
    if (bytes <= 0)
        return;
    // With 20 bytes owed and 50 more counted, 70 bytes cost 2 actions and 6 stay owed. Without the
    // remainder, many short texts would cost nothing.
    s_text_bytes_owed += bytes;
    s_actions_left -= s_text_bytes_owed / k_script_text_bytes_per_action;
    s_text_bytes_owed %= k_script_text_bytes_per_action;
}

bool limit_script_text(ev_string* text)
{
    const int most = get_script_limits().max_text_length;
    if (text->length() <= most)
        return false;
    log_error("error: a text of %d bytes is cut to %d\n", text->length(), most);
    // A negative limit is taken as 0, because a text cannot have a negative size.
    text->resize(most < 0 ? 0 : most);
    return true;
}

void action_buffer::execute(as_environment* env, int start_pc, int exec_bytes, as_value* retval,
                            const array<with_stack_entry>& with_stack, bool is_function2) const
{
    if (!env)
        return;
    const script_limits& limits = get_script_limits();
    // Tested before anything is changed: a refused run leaves the caller's return value and the
    // allowance as they were.
    if (s_run_depth >= limits.max_call_depth)
    {
        log_error("error: scripts nested %d deep -- the next one is not run\n", s_run_depth);
        return;
    }
    // Just the outermost run gets a fresh allowance. If nested runs did too, a script could go on
    // for ever by calling functions.
    if (s_run_depth == 0)
    {
        s_actions_left = limits.max_actions;
        s_runs_stopped = false;
        s_text_bytes_owed = 0;
        // Starts from the present total, so copies made between runs by native code are not
        // charged to this script.
        s_copies_charged = ev_string::heap_bytes_copied();
    }

    const int length = get_length();
    if (start_pc < 0 || start_pc >= length || exec_bytes <= 0)
        return;
    // Compared by subtraction, because start_pc + exec_bytes could overflow for a huge size. In a
    // buffer of 100 bytes, a start of 40 with 20 bytes stops at 60, and with 500 bytes at 100.
    const int stop = exec_bytes < length - start_pc ? start_pc + exec_bytes : length;

    // The bytes live as long as the run, whatever happens to this buffer's
    // owner meanwhile.
    counted_buffer* bytes = m_buffer;
    bytes->add_ref();
    {
        // The inner scope ends the run and lowers the depth before the bytes are let go, since the
        // run reads them through a plain pointer.
        const run_depth_guard depth;
        action_run run(*this, env, start_pc, stop, retval, with_stack, is_function2);
        run.run();
    }
    bytes->drop_ref();
}

} // namespace swf
