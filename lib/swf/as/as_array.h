// The script Array: a plain script object whose elements are ordinary
// members named by their index in decimal ("0", "1", ...). Its length is
// the number of its enumerable members, whatever their names, and its text
// form joins their values in the order of their names compared as text.
#pragma once

#include "as/as_object.h"
#include "base/ev_string.h"

#include <cstdint>

namespace swf
{

class player;
struct fn_call;

class as_array : public as_object
{
public:
    // Built-in members toString, push, pop and the property length; the
    // constructor value is the Array function.
    explicit as_array(player* p);
    ~as_array() override;

    bool is(int class_id) const override { return class_id == 15 || as_object::is(class_id); }
    // The text form, kept until the next call.
    const char* to_string() override;
    // As an object's; the size follows without counting again.
    bool set_member(const ev_stringi& name, const as_value& v) override;

    // Enumerable members.
    int size();
    // Sets the member named by the current size.
    void push(const as_value& v);
    // The member named by size - 1, taken out; out stays undefined when it
    // is missing.
    void pop(as_value* out);
    void erase(const ev_stringi& name);

private:
    // The last text form.
    ev_string m_string_value;
    // The size as counted at the member-table version given; changes of one
    // member at a time keep it up to date.
    int m_size;
    std::uint32_t m_size_version;
    bool m_size_known;
    // True while this array's text form is being made: an array that holds
    // itself prints empty where it recurs.
    bool m_in_to_string;

    bool size_is_current() const { return m_size_known && m_size_version == get_members_version(); }
    static bool counts(const as_value& v) { return (v.get_flags() & AS_DONT_ENUM) == 0; }
    // After one member changed from counted_before to what it holds now.
    void follow_size(const ev_stringi& name, bool was_current, bool counted_before, std::uint32_t version_before);
};

// The decimal name of an element.
ev_stringi array_index_name(int index);

// Natives of arrays; each does nothing unless called on an Array.
void as_array_tostring(const fn_call& fn);
void as_array_push(const fn_call& fn);
void as_array_pop(const fn_call& fn);
void as_array_length(const fn_call& fn);
// The global Array. With the argument count and first-argument index both
// -1 (the array-literal action), it takes a count and that many elements
// off the stack itself; with one argument, that many undefined elements;
// otherwise one element per argument.
void as_global_array_ctor(const fn_call& fn);

} // namespace swf
