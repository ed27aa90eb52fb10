// The one value type of the player's scripts: stack slots, registers,
// variables, members, arguments and results. A small tagged value copied by
// value, counting references on the objects it holds. Null is an object
// value whose object is null; a property value is a getter/setter pair made
// by addProperty, read through its getter whenever it is copied after a
// member lookup has bound it to an object.
#pragma once

#include "base/ev_string.h"
#include "base/ref_counted.h"

#include <cstdint>

namespace swf
{

class as_environment;
class as_function;
class as_object;
class as_property;
struct fn_call;

typedef void (*as_c_function_ptr)(const fn_call& fn);

// Flags of the member that holds a value.
enum as_value_flag
{
    AS_DONT_ENUM = 1,
    AS_DONT_DELETE = 2,
    AS_READ_ONLY = 4
};

// Truncation toward zero to 32 bits; NaN gives 0, beyond the range the
// nearest limit.
int to_int32(double v);

class as_value
{
public:
    enum type
    {
        UNDEFINED = 0,
        BOOLEAN = 1,
        NUMBER = 2,
        STRING = 3,
        OBJECT = 4,
        PROPERTY = 5
    };

    as_value() : m_type(UNDEFINED), m_flags(0) { m_object = nullptr; }
    as_value(bool v) : m_type(BOOLEAN), m_flags(0) { m_bool = v; }
    as_value(double v) : m_type(NUMBER), m_flags(0) { m_number = v; }
    as_value(float v) : m_type(NUMBER), m_flags(0) { m_number = v; }
    as_value(int v) : m_type(NUMBER), m_flags(0) { m_number = v; }
    as_value(const char* text);
    // UTF-8 of the wide text.
    as_value(const wchar_t* text);
    as_value(as_object* obj);
    // A new native function object made for no player.
    as_value(as_c_function_ptr fn);
    // A property without a target.
    as_value(const as_value& getter, const as_value& setter);
    as_value(const as_value& other);
    ~as_value() { drop_refs(); }

    // The flags are copied; a property bound to a target is read through its
    // getter instead of copied.
    as_value& operator=(const as_value& other);

    type get_type() const { return static_cast<type>(m_type); }
    bool is_undefined() const { return m_type == UNDEFINED; }
    bool is_bool() const { return m_type == BOOLEAN; }
    bool is_number() const { return m_type == NUMBER; }
    bool is_string() const { return m_type == STRING; }
    bool is_object() const { return m_type == OBJECT; }
    bool is_property() const { return m_type == PROPERTY; }
    bool is_null() const { return m_type == OBJECT && m_object == nullptr; }

    std::uint32_t get_flags() const { return m_flags; }
    void set_flags(std::uint32_t flags) { m_flags = flags; }

    void set_undefined();
    void set_ev_string(const ev_string& text);
    void set_string(const char* text);
    void set_bool(bool v);
    void set_double(double v);
    void set_as_object(as_object* obj);
    void set_as_c_function(as_c_function_ptr fn);

    as_object* to_object() const { return m_type == OBJECT ? m_object : nullptr; }
    as_function* to_function() const;
    bool is_function() const { return to_function() != nullptr; }
    as_property* to_property() const { return m_type == PROPERTY ? m_property.prop : nullptr; }
    as_object* get_property_target() const { return m_type == PROPERTY ? m_property.target : nullptr; }
    void set_property_target(as_object* target);
    // Releases the payload's references and clears its pointers; the kind
    // stays as it was.
    void drop_refs();

    void get_property(as_value* out) const;
    void set_property(const as_value& v);
    // Read with the given value as `this` (a property found on a primitive).
    void get_property(const as_value& this_value, as_value* out) const;

    // Text conversions leave their result in the value's own buffer, which
    // stays valid until the value changes or is converted again.
    const ev_string& to_ev_string() const;
    const ev_stringi& to_ev_stringi() const;
    const char* to_string() const { return to_ev_string().c_str(); }
    // An object's address ("0x" and hex digits) in a buffer shared by all
    // values; otherwise to_string().
    const char* to_xstring() const;
    double to_number() const;
    // Truncated toward zero; NaN gives 0, beyond the 32-bit range saturates.
    int to_int() const;
    bool to_bool() const;
    const char* _typeof() const;

    // Same kind only (no conversion across kinds); a property is read first.
    bool operator==(const as_value& other) const;
    bool operator!=(const as_value& other) const { return !(*this == other); }

    bool is_instance_of(const as_function* fn) const;
    // Members of primitives come from the standard method tables.
    bool get_member(const ev_string& name, as_value* out) const;

private:
    void set_type(type t) { m_type = t; }

    std::uint32_t m_type;
    // A string value's text; for other kinds the scratch buffer that text
    // conversion writes into.
    mutable ev_stringi m_string;
    union
    {
        bool m_bool;
        double m_number;
        as_object* m_object;
        struct
        {
            as_object* target;
            as_property* prop;
        } m_property;
    };
    std::uint32_t m_flags;
};

// The getter and setter of a property value; anything but a function is
// kept as null.
class as_property : public ref_counted
{
public:
    as_property(const as_value& getter, const as_value& setter);
    ~as_property() override;

    // Without a getter nothing happens and out keeps what it held.
    void get(as_object* target, as_value* out) const;
    void get(const as_value& this_value, as_value* out) const;
    // Without a setter the write is dropped.
    void set(as_object* target, const as_value& v);

    as_function* get_getter() const { return m_getter; }
    as_function* get_setter() const { return m_setter; }
    // Lets go of fn where it is the getter or the setter (the collector
    // cutting a cycle).
    void drop_function(const as_object* fn);

private:
    as_function* m_getter;
    as_function* m_setter;
};

} // namespace swf
