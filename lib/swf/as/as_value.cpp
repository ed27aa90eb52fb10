/*
 * Implements the tagged script value and the getter/setter pair behind property values. The type
 * tag says which union member is live, so each setter first releases the old payload and then
 * writes the tag and the new one. Releasing a reference or calling a getter can run code that
 * reaches this same value, which is why new references are taken before old ones go and locals
 * hold objects during calls. Conversions switch on the tag; for a property they read the getter
 * into a temporary and convert that.
 */
#include "as/as_value.h"

#include "as/action_buffer.h"
#include "as/as_boolean.h"
#include "as/as_environment.h"
#include "as/as_function.h"
#include "as/as_number.h"
#include "as/as_object.h"
#include "as/as_string.h"
#include "display/player.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace swf
{

namespace
{

// Fourteen significant digits hide binary rounding: 0.1 + 0.2 gives "0.3" and 3.0 gives "3". From
// 1e14 on the exponent form appears, as in "1e+15". NaN is handled apart because printf's spelling
// of it differs between platforms.
ev_string number_text(double v)
{
    if (std::isnan(v))
        return ev_string("NaN");
    return string_printf("%.14g", v);
}

} // namespace

// A null pointer makes an empty string value, not a null or undefined one.
as_value::as_value(const char* text) : m_type(STRING), m_string(text ? text : ""), m_flags(0)
{
    m_object = nullptr;
}

as_value::as_value(const wchar_t* text) : m_type(STRING), m_flags(0)
{
    // The cast below reads wchar_t units as 32-bit ones, so a platform with 16-bit wchar_t must
    // fail to compile here.
    static_assert(sizeof(wchar_t) == sizeof(std::uint32_t), "wide characters are UTF-32 here");
    m_object = nullptr;
    if (text)
        ev_string::encode_utf8_from_wchar(&m_string, reinterpret_cast<const std::uint32_t*>(text));
}

as_value::as_value(as_object* obj) : m_type(OBJECT), m_flags(0)
{
    m_object = obj;
    if (obj)
        obj->add_ref();
}

// Starts as undefined so that the drop_refs reached through set_as_c_function finds nothing to
// release.
as_value::as_value(as_c_function_ptr fn) : m_type(UNDEFINED), m_flags(0)
{
    m_object = nullptr;
    set_as_c_function(fn);
}

// The pair stays unbound until set_property_target gives it an object; while unbound, copies share
// the same as_property.
as_value::as_value(const as_value& getter, const as_value& setter) : m_type(PROPERTY), m_flags(0)
{
    m_property.target = nullptr;
    m_property.prop = new as_property(getter, setter);
    m_property.prop->add_ref();
}

as_value::as_value(const as_value& other) : m_type(UNDEFINED), m_flags(0)
{
    // The assignment below releases the old payload first, so this value must already be in a
    // valid, empty state.
    m_object = nullptr;
    *this = other;
}

void as_value::drop_refs()
{
    if (m_type == OBJECT)
    {
        // The pointer is cleared before the reference is dropped: dropping the last one can
        // destroy the object, and code run by that must not find or release the pointer a second
        // time.
        as_object* obj = m_object;
        m_object = nullptr;
        if (obj)
            obj->drop_ref();
    }
    else if (m_type == PROPERTY)
    {
        as_object* target = m_property.target;
        as_property* prop = m_property.prop;
        m_property.target = nullptr;
        m_property.prop = nullptr;
        if (target)
            target->drop_ref();
        if (prop)
            prop->drop_ref();
    }
}

void as_value::set_undefined()
{
    drop_refs();
    m_type = UNDEFINED;
}

void as_value::set_ev_string(const ev_string& text)
{
    // The text may live in an object this value is about to release.
    if (&text != &m_string)
        m_string = text;
    drop_refs();
    m_type = STRING;
}

void as_value::set_string(const char* text)
{
    // Text that is already this value's own buffer, as after to_string(), needs no copy. Other
    // text is copied before drop_refs, for the same reason as in set_ev_string.
    if (text != m_string.c_str())
        m_string = text ? text : "";
    drop_refs();
    m_type = STRING;
}

void as_value::set_bool(bool v)
{
    drop_refs();
    m_type = BOOLEAN;
    m_bool = v;
}

void as_value::set_double(double v)
{
    drop_refs();
    m_type = NUMBER;
    m_number = v;
}

void as_value::set_as_object(as_object* obj)
{
    // Setting the same object again changes no counts.
    if (m_type == OBJECT && m_object == obj)
        return;
    // The new reference is taken before the old one is dropped, because the old object may hold
    // the last other reference to the new one.
    if (obj)
        obj->add_ref();
    drop_refs();
    m_type = OBJECT;
    m_object = obj;
}

void as_value::set_as_c_function(as_c_function_ptr fn)
{
    set_as_object(new as_c_function(nullptr, fn));
}

as_value& as_value::operator=(const as_value& other)
{
    // The setters below do not touch the flags, so they are copied up front. Undefined is the
    // exception: a read-only number passes on its flag, but a read-only undefined value arrives
    // with flags 0.
    m_flags = other.m_flags;
    switch (other.m_type)
    {
    case UNDEFINED:
        set_undefined();
        m_flags = 0;
        break;
    case BOOLEAN:
        set_bool(other.m_bool);
        break;
    case NUMBER:
        set_double(other.m_number);
        break;
    case STRING:
        if (this != &other)
            set_ev_string(other.m_string);
        break;
    case OBJECT:
        set_as_object(other.m_object);
        break;
    case PROPERTY:
        if (other.m_property.target)
        {
            // A bound property is read: the copy is its current value. The
            // getter may replace the source (it may be this value).
            const smart_ptr<as_object> target = other.m_property.target;
            const smart_ptr<as_property> prop = other.m_property.prop;
            prop->get(target.get_ptr(), this);
        }
        else if (this != &other)
        {
            as_property* prop = other.m_property.prop;
            // This value may already hold the same pair, so its count goes up before drop_refs can
            // bring it to zero.
            prop->add_ref();
            drop_refs();
            m_type = PROPERTY;
            m_property.target = nullptr;
            m_property.prop = prop;
        }
        break;
    }
    return *this;
}

as_function* as_value::to_function() const
{
    // Class id 3 marks functions; the check must precede the cast. Null and non-function objects
    // give null.
    if (m_type == OBJECT && m_object && m_object->is(3))
        return static_cast<as_function*>(m_object);
    return nullptr;
}

void as_value::set_property_target(as_object* target)
{
    if (m_type != PROPERTY)
        return;
    // Counting up first also covers binding to the current target again, whose only reference may
    // be the one dropped below.
    if (target)
        target->add_ref();
    as_object* old = m_property.target;
    m_property.target = target;
    if (old)
        old->drop_ref();
}

void as_value::get_property(as_value* out) const
{
    if (m_type != PROPERTY)
        return;
    // The getter can overwrite or destroy this value, so locals keep the target and the pair alive
    // until the call returns.
    const smart_ptr<as_object> target = m_property.target;
    const smart_ptr<as_property> prop = m_property.prop;
    prop->get(target.get_ptr(), out);
}

void as_value::set_property(const as_value& v)
{
    if (m_type != PROPERTY)
        return;
    const smart_ptr<as_object> target = m_property.target;
    const smart_ptr<as_property> prop = m_property.prop;
    prop->set(target.get_ptr(), v);
}

void as_value::get_property(const as_value& this_value, as_value* out) const
{
    if (m_type != PROPERTY)
        return;
    // There is no bound target to hold here: the caller's value serves as `this`, so a getter
    // found on a primitive sees the primitive itself.
    const smart_ptr<as_property> prop = m_property.prop;
    prop->get(this_value, out);
}

// The text goes into the mutable m_string even for a const value, while the type tag stays as it
// was; a number that has been converted is still a number.
const ev_string& as_value::to_ev_string() const
{
    switch (m_type)
    {
    case UNDEFINED:
        m_string = "undefined";
        break;
    case BOOLEAN:
        m_string = m_bool ? "true" : "false";
        break;
    case NUMBER:
        m_string = number_text(m_number);
        break;
    case STRING:
        break;
    case OBJECT:
        if (!m_object)
        {
            m_string = "null";
        }
        else if (const char* text = m_object->to_string())
        {
            m_string = text;
        }
        break;
    case PROPERTY:
    {
        // The temporary starts undefined, so a property without a getter reads as "undefined". Its
        // text is copied because v dies at the end of this block.
        as_value v;
        get_property(&v);
        m_string = v.to_ev_string();
        break;
    }
    }
    return m_string;
}

const ev_stringi& as_value::to_ev_stringi() const
{
    // to_ev_string leaves its result in m_string, so the same buffer can be returned here as the
    // ev_stringi it is.
    to_ev_string();
    return m_string;
}

const char* as_value::to_xstring() const
{
    if (m_type != OBJECT)
        return to_string();
    // "0x" and up to 16 hex digits.
    static char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%s", address_text(m_object).c_str());
    return buffer;
}

// Undefined gives NaN, while null and text that does not read as a number give 0.
double as_value::to_number() const
{
    switch (m_type)
    {
    case UNDEFINED:
        return NAN;
    case BOOLEAN:
        return m_bool ? 1.0 : 0.0;
    case NUMBER:
        return m_number;
    case STRING:
    {
        // Scripts pay for reading a long text as a number.
        charge_script_text(m_string.length());
        double v = 0.0;
        return string_to_number(&v, m_string.c_str()) ? v : 0.0;
    }
    case OBJECT:
        return m_object ? m_object->to_number() : 0.0;
    case PROPERTY:
    {
        as_value v;
        get_property(&v);
        return v.to_number();
    }
    }
    return 0.0;
}

int to_int32(double v)
{
    if (std::isnan(v))
        return 0;
    // The limits are tested before the cast because converting an out-of-range double to int is
    // undefined behaviour in C++. So 3e9 gives 2147483647, and -1.9 is cast to -1.
    if (v >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (v <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(v);
}

int as_value::to_int() const
{
    return to_int32(to_number());
}

bool as_value::to_bool() const
{
    switch (m_type)
    {
    case UNDEFINED:
        return false;
    case BOOLEAN:
        return m_bool;
    case NUMBER:
        // NaN is unordered with 0, so it reads as true.
        return m_number != 0.0;
    case STRING:
        // Only the length counts, so the strings "0" and "false" are both true.
        return m_string.length() > 0;
    case OBJECT:
        return m_object ? m_object->to_bool() : false;
    case PROPERTY:
    {
        as_value v;
        get_property(&v);
        return v.to_bool();
    }
    }
    return false;
}

const char* as_value::_typeof() const
{
    switch (m_type)
    {
    case UNDEFINED:
        return "undefined";
    case BOOLEAN:
        return "boolean";
    case NUMBER:
        return "number";
    case STRING:
        return "string";
    case OBJECT:
        return m_object ? m_object->_typeof() : "null";
    case PROPERTY:
    {
        as_value v;
        get_property(&v);
        return v._typeof();
    }
    }
    return "undefined";
}

bool as_value::operator==(const as_value& other) const
{
    if (m_type == PROPERTY)
    {
        as_value v;
        get_property(&v);
        return v == other;
    }
    // Number 1 and string "1" therefore differ, and so do null and undefined.
    if (other.m_type != PROPERTY && other.m_type != m_type)
        return false;
    switch (m_type)
    {
    case UNDEFINED:
        return other.m_type == UNDEFINED;
    case BOOLEAN:
        return m_bool == other.to_bool();
    case NUMBER:
        // By floating-point rules NaN is unequal to everything, itself included.
        return m_number == other.to_number();
    case STRING:
        charge_script_text(m_string.length());
        // m_string is an ev_stringi, but strcmp compares the bytes, so "a" and "A" are different
        // values.
        return std::strcmp(m_string.c_str(), other.to_ev_string().c_str()) == 0;
    case OBJECT:
        if (other.m_type == OBJECT)
            return m_object == other.m_object;
        return m_object == nullptr;
    }
    return false;
}

bool as_value::is_instance_of(const as_function* fn) const
{
    switch (m_type)
    {
    case BOOLEAN:
    case NUMBER:
    case STRING:
    {
        // A primitive is an instance of Object and of its own kind's
        // conversion function.
        if (!fn || !fn->is(4))
            return false;
        // m_func exists only on native functions, which the check for class id 4 has just
        // established. The kind is then recognised by comparing function addresses.
        const as_c_function_ptr f = static_cast<const as_c_function*>(fn)->m_func;
        if (f == as_global_object_ctor)
            return true;
        if (m_type == BOOLEAN)
            return f == as_global_boolean_ctor;
        if (m_type == NUMBER)
            return f == as_global_number_ctor;
        return f == as_global_string_ctor;
    }
    case OBJECT:
        return m_object ? m_object->is_instance_of(fn) : false;
    default:
        return false;
    }
}

// Undefined and property values have no members: the result is false and out is not written. Null
// behaves the same way.
bool as_value::get_member(const ev_string& name, as_value* out) const
{
    switch (m_type)
    {
    case BOOLEAN:
        return get_builtin(BUILTIN_BOOLEAN_METHOD, ev_stringi(name), out);
    case NUMBER:
        return get_builtin(BUILTIN_NUMBER_METHOD, ev_stringi(name), out);
    case STRING:
        return get_builtin(BUILTIN_STRING_METHOD, ev_stringi(name), out);
    case OBJECT:
        return m_object ? m_object->get_member(ev_stringi(name), out) : false;
    default:
        return false;
    }
}

// The pair counts its own reference on each function, released in the destructor or in
// drop_function.
as_property::as_property(const as_value& getter, const as_value& setter)
    : m_getter(getter.to_function()), m_setter(setter.to_function())
{
    if (m_getter)
        m_getter->add_ref();
    if (m_setter)
        m_setter->add_ref();
}

as_property::~as_property()
{
    if (m_getter)
        m_getter->drop_ref();
    if (m_setter)
        m_setter->drop_ref();
}

void as_property::drop_function(const as_object* fn)
{
    if (!fn)
        return;
    if (m_getter && static_cast<const as_object*>(m_getter) == fn)
    {
        as_function* getter = m_getter;
        m_getter = nullptr;
        getter->drop_ref();
    }
    // Tested separately from the getter, since one function may fill both roles and then holds two
    // references to release.
    if (m_setter && static_cast<const as_object*>(m_setter) == fn)
    {
        as_function* setter = m_setter;
        m_setter = nullptr;
        setter->drop_ref();
    }
}

void as_property::get(as_object* target, as_value* out) const
{
    if (!m_getter)
        return;
    // The call may release this pair's hold on the getter, for example through drop_function, so a
    // local reference keeps the function alive until it returns.
    const smart_ptr<as_function> getter = m_getter;
    as_environment env(target ? target->get_player() : nullptr);
    // Holds the target for the call.
    const as_value this_value(target);
    (*getter)(fn_call(out, target, &this_value, &env, 0, 0));
}

void as_property::get(const as_value& this_value, as_value* out) const
{
    if (!m_getter)
        return;
    const smart_ptr<as_function> getter = m_getter;
    // A bare value brings no player, so the environment has none. The object argument is null for
    // a primitive; the getter can still reach it through this_value.
    as_environment env(nullptr);
    (*getter)(fn_call(out, this_value.to_object(), &this_value, &env, 0, 0));
}

void as_property::set(as_object* target, const as_value& v)
{
    if (!m_setter)
        return;
    const smart_ptr<as_function> setter = m_setter;
    as_environment env(target ? target->get_player() : nullptr);
    // The new value is the setter's single argument: it is pushed first, and the top index then
    // tells the call where its arguments start. The null result pointer discards whatever the
    // setter returns.
    env.push(v);
    const as_value this_value(target);
    (*setter)(fn_call(nullptr, target, &this_value, &env, 1, env.get_top_index()));
}

} // namespace swf
