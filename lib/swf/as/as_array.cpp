/*
 * Keeps a script array as a plain member table and derives its length from it, so push, pop and
 * the literal work by making decimal names and storing or erasing members under them. Both
 * set_member and erase note the state of the count before the change and pass it to follow_size,
 * which corrects the cached size without a recount. The natives recover the array from the call's
 * receiver and forward to these methods. Text forms share file-wide counters, so arrays nested in
 * one another draw on one byte budget and one depth limit.
 */
#include "as/as_array.h"

#include "as/action_buffer.h"
#include "as/as_environment.h"
#include "as/as_function.h"
#include "display/player.h"
#include "movie/log.h"

#include <algorithm>
#include <string>
#include <vector>

namespace swf
{

namespace
{

// Text forms being made now (arrays holding arrays), and the bytes the
// outermost one may still add.
int s_text_depth = 0;
// Refilled when an outermost text form starts, then lowered by each element's length plus one for
// its comma. The text of a nested array is charged again by the array around it, which copies it.
long long s_text_left = 0;
// Limits the log to one message per outermost text form: once a nested array has reported the cut,
// the arrays around it stop silently.
bool s_text_cut = false;

// The Array function of the player's global object when it is the native
// one, else a new native function of it.
as_value array_constructor(player* p)
{
    as_value ctor;
    if (as_object* global = p ? p->get_global() : nullptr)
    {
        if (global->get_own_member("Array", &ctor))
        {
            // A script can store anything under Array, so the value must prove to be a native
            // function before the cast, and that function must be this file's constructor.
            const as_object* f = ctor.to_object();
            if (f && f->is(4) && static_cast<const as_c_function*>(f)->m_func == as_global_array_ctor)
                return ctor;
        }
    }
    return as_value(as_global_array_ctor);
}

// Null for a missing receiver or one that is no array; the natives that use it test for that
// first.
as_array* this_array(const fn_call& fn)
{
    return fn.this_ptr && fn.this_ptr->is(15) ? static_cast<as_array*>(fn.this_ptr) : nullptr;
}

} // namespace

ev_stringi array_index_name(int index)
{
    char digits[16];
    int n = 0;
    // Negating in unsigned arithmetic keeps the lowest int defined: -2147483648 becomes
    // 2147483648, which a plain -index could not hold.
    unsigned int v = index < 0 ? 0u - static_cast<unsigned int>(index) : static_cast<unsigned int>(index);
    // Digits come out lowest first, so 120 is gathered as 0, 2, 1 and turned round below. Testing
    // at the end of the loop lets 0 still give one digit.
    do
    {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    char text[16];
    int at = 0;
    if (index < 0)
        text[at++] = '-';
    while (n > 0)
        text[at++] = digits[--n];
    text[at] = 0;
    return ev_stringi(text);
}

as_array::as_array(player* p)
    : as_object(p), m_size(0), m_size_version(0), m_size_known(false), m_in_to_string(false)
{
    // The methods are the array's player's from the start (they would join
    // its heap when stored anyway).
    builtin_member("toString", as_value(new as_c_function(p, as_array_tostring)));
    builtin_member("push", as_value(new as_c_function(p, as_array_push)));
    builtin_member("pop", as_value(new as_c_function(p, as_array_pop)));
    builtin_member("length", as_value(as_value(new as_c_function(p, as_array_length)), as_value()));
    set_ctor(array_constructor(p));
}

as_array::~as_array() {}

int as_array::size()
{
    // A change of the table that follow_size did not account for leaves the versions different,
    // and only then are the members counted again.
    if (!size_is_current())
    {
        m_size = count_enumerable_members();
        m_size_version = get_members_version();
        m_size_known = true;
    }
    return m_size;
}

void as_array::follow_size(const ev_stringi& name, bool was_current, bool counted_before,
                           std::uint32_t version_before)
{
    // Exactly one change of the table: the member's own. Anything more (a
    // watch that wrote other members) leaves the size to be counted again.
    if (!was_current || get_members_version() != version_before + 1)
        return;
    // The table is asked again, not the value passed in, because the store may have ended with
    // another value or other flags.
    as_value now;
    const bool counted_now = get_own_member(name, &now) && counts(now);
    // A new element adds 1 - 0, an overwritten one 1 - 1 and an erased one 0 - 1. Taking over the
    // new version afterwards is what keeps the size current.
    m_size += (counted_now ? 1 : 0) - (counted_before ? 1 : 0);
    m_size_version = get_members_version();
}

bool as_array::set_member(const ev_stringi& name, const as_value& v)
{
    // All of this must be read before the base call, which replaces the old member and may move
    // the version.
    const bool was_current = size_is_current();
    as_value before;
    const bool counted_before = get_own_member(name, &before) && counts(before);
    const std::uint32_t version = get_members_version();
    as_object::set_member(name, v);
    follow_size(name, was_current, counted_before, version);
    return true;
}

void as_array::push(const as_value& v)
{
    // Members of any name count: when an empty array is given only an enumerable x, its size is 1
    // and the next push writes "1", not "0".
    set_member(array_index_name(size()), v);
}

void as_array::pop(as_value* out)
{
    const int n = size();
    if (n == 0)
        return;
    // The name comes from the count, not from the highest index. An array holding only "5" has
    // size 1, so "0" is looked for and nothing is removed.
    const ev_stringi name = array_index_name(n - 1);
    as_value found;
    if (!get_own_member(name, &found))
        return;
    if (out)
    {
        *out = found;
        // The flags described the member, not the value, so they must not travel with it to
        // wherever the script stores it.
        out->set_flags(0);
    }
    erase(name);
}

void as_array::erase(const ev_stringi& name)
{
    const bool was_current = size_is_current();
    as_value before;
    const bool counted_before = get_own_member(name, &before) && counts(before);
    const std::uint32_t version = get_members_version();
    erase_member(name);
    follow_size(name, was_current, counted_before, version);
}

const char* as_array::to_string()
{
    const script_limits& limits = get_script_limits();
    // An array met again inside its own text form, or text forms nested
    // past the script call limit, print empty.
    if (m_in_to_string || s_text_depth >= limits.max_call_depth)
        return "";
    if (s_text_depth == 0)
    {
        s_text_left = limits.max_text_length;
        s_text_cut = false;
    }
    m_in_to_string = true;
    ++s_text_depth;

    array<ev_stringi> names;
    get_enumerable_member_names(&names);
    charge_script_work(names.size());
    // Pointers are sorted so that the names themselves stay in place. Compared as text, "10" falls
    // between "1" and "2", and the values print in that order.
    std::vector<const ev_stringi*> order(static_cast<size_t>(names.size()));
    for (int i = 0; i < names.size(); ++i)
        order[static_cast<size_t>(i)] = &names[i];
    // Names are unique whatever their case, so any sort gives the one order.
    std::sort(order.begin(), order.end(), [](const ev_stringi* a, const ev_stringi* b) {
        return ev_string::stricmp(a->c_str(), b->c_str()) < 0;
    });

    std::string text;
    for (size_t i = 0; i < order.size(); ++i)
    {
        // Checked between elements, so a single one may overrun: with 5 bytes left, a 20-byte
        // string is still added whole, leaves -16, and the next element ends the loop.
        if (s_text_left <= 0)
        {
            if (!s_text_cut)
                log_error("error: array text cut at %d bytes\n", limits.max_text_length);
            s_text_cut = true;
            break;
        }
        as_value v;
        get_own_member(*order[i], &v);
        // A property yields its value through a getter, which needs to know the object it is read
        // from.
        if (v.is_property())
            v.set_property_target(this);
        const ev_string& element = v.to_ev_string();
        if (i > 0)
            text += ',';
        text.append(element.c_str(), static_cast<size_t>(element.length()));
        s_text_left -= element.length() + 1;
    }

    // Both marks must be undone here: left set, this array would print empty from then on and the
    // next outermost call would not refill the byte budget.
    --s_text_depth;
    m_in_to_string = false;
    m_string_value = text.c_str();
    return m_string_value.c_str();
}

void as_array_tostring(const fn_call& fn)
{
    if (as_array* a = this_array(fn))
    {
        if (fn.result)
            fn.result->set_string(a->to_string());
    }
}

void as_array_push(const fn_call& fn)
{
    as_array* a = this_array(fn);
    if (!a)
        return;
    // The store can set off a watch, and script run there might drop the last other reference;
    // this one keeps the array alive until its size is read.
    const smart_ptr<as_object> hold = a;
    if (fn.nargs > 0)
    {
        const as_value v = fn.arg(0);
        a->push(v);
    }
    if (fn.result)
        fn.result->set_double(a->size());
}

void as_array_pop(const fn_call& fn)
{
    as_array* a = this_array(fn);
    if (!a)
        return;
    const smart_ptr<as_object> hold = a;
    // Stays undefined when the array is empty or the last index is missing, and that is then the
    // answer.
    as_value v;
    a->pop(&v);
    if (fn.result)
        *fn.result = v;
}

void as_array_length(const fn_call& fn)
{
    if (as_array* a = this_array(fn))
    {
        if (fn.result)
            fn.result->set_double(a->size());
    }
}

void as_global_array_ctor(const fn_call& fn)
{
    const smart_ptr<as_array> a = new as_array(fn.get_player());
    const int most = get_script_limits().max_array_length;
    if (fn.nargs == -1 && fn.first_arg_bottom_index == -1)
    {
        // The array literal: a count, then the elements, the first on top.
        as_environment* env = fn.env;
        int count = env ? env->pop().to_int() : 0;
        // Read after the count itself was popped, so it covers only possible elements: a count of
        // 5 over 3 values is cut to 3.
        const int present = env ? env->get_stack_size() : 0;
        if (count > present)
        {
            log_error("error: array literal of %d elements over a stack of %d\n", count, present);
            count = present;
        }
        charge_script_work(count);
        for (int i = 0; i < count; ++i)
        {
            const as_value v = env->pop();
            a->set_member(array_index_name(i), v);
        }
    }
    else if (fn.nargs == 1)
    {
        // A single argument is a length, not an element: Array(3) makes "0", "1" and "2", all
        // undefined. The limit bounds how many members one small number can create.
        int count = fn.arg(0).to_int();
        if (count > most)
        {
            log_error("error: Array(%d) makes only %d elements\n", count, most);
            count = most;
        }
        charge_script_work(count);
        // Reserves half as many again plus 8, so 100 elements ask for room for 158 and the table
        // need not grow step by step during the loop.
        if (count > 16)
            a->set_member_capacity(count + count / 2 + 8);
        for (int i = 0; i < count; ++i)
            a->set_member(array_index_name(i), as_value());
    }
    else if (fn.nargs > 1)
    {
        for (int i = 0; i < fn.nargs; ++i)
        {
            const as_value v = fn.arg(i);
            a->set_member(array_index_name(i), v);
        }
    }
    if (fn.result)
        fn.result->set_as_object(a.get_ptr());
}

} // namespace swf
