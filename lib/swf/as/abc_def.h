// An ActionScript 3 block (DoABC record): the tables of an ABC file as the
// file orders them, indexed by the file's own indices. Entry 0 of every
// constant-pool table is the default entry the file does not store.
// Nothing is resolved while reading; whoever follows an index checks it
// against its table first (the accessors below do).
#pragma once

#include "base/container.h"
#include "base/ev_string.h"
#include "base/membuf.h"
#include "base/ref_counted.h"
#include "base/smart_ptr.h"

#include <cstdint>

namespace swf
{

class abc_def;
class as_3_function;
class movie_definition_sub;
class player;
class stream;

struct namespac
{
    namespac() : m_kind(0), m_name(0) {}
    int m_kind;
    // String-pool index.
    int m_name;
};

// Only the fields the kind carries mean anything; consumers read the name.
struct multiname
{
    multiname() : m_kind(0), m_ns(0), m_ns_set(0), m_name(0) {}
    int m_kind;
    // Namespace-pool index (QName kinds).
    int m_ns;
    // Namespace-set-pool index (Multiname kinds).
    int m_ns_set;
    // String-pool index.
    int m_name;
};

struct option_detail
{
    option_detail() : m_value(0), m_kind(0) {}
    int m_value;
    std::uint8_t m_kind;
};

// The bytes of one block with a read position. Every read past the end
// marks the reader short and gives 0; nothing is read at or past the end.
class abc_reader
{
public:
    abc_reader(const unsigned char* data, int size) : m_p(data), m_end(data + size), m_short(false) {}

    int u8();
    int u16();
    // A variable-length integer of 1 to 5 bytes (also the format's s32 and u32).
    int u30();
    double d64();
    // A length and that many UTF-8 bytes, zero bytes dropped.
    void string(ev_string* out);
    // Fails the reader unless `count` entries of at least `min_bytes` each
    // can still follow; true when they can.
    bool can_hold(int count, int min_bytes);

    int remaining() const { return static_cast<int>(m_end - m_p); }
    bool is_short() const { return m_short; }

private:
    const unsigned char* m_p;
    const unsigned char* m_end;
    bool m_short;
};

class traits_info : public ref_counted
{
public:
    enum kind
    {
        SLOT = 0,
        METHOD = 1,
        GETTER = 2,
        SETTER = 3,
        CLASS = 4,
        FUNCTION = 5,
        CONST = 6
    };
    enum attribute
    {
        ATTR_FINAL = 0x1,
        ATTR_OVERRIDE = 0x2,
        ATTR_METADATA = 0x4
    };

    traits_info() : m_name(0), m_kind(0), m_attr(0), m_id(0), m_index(0), m_value_index(0), m_value_kind(0) {}
    void read(abc_reader& in, abc_def* abc);

    // Multiname index.
    int m_name;
    int m_kind;
    int m_attr;
    // Slot id for slots, constants, classes and functions; dispatch id for
    // methods, getters and setters.
    int m_id;
    // Type name (multiname) for slots and constants; the method index for
    // kinds 1-3 and 5; the class index for kind 4.
    int m_index;
    // Slots and constants: the value's pool index and, when that is not 0,
    // its kind.
    int m_value_index;
    std::uint8_t m_value_kind;
    array<int> m_metadata;
};

class metadata_info : public ref_counted
{
public:
    // The entry is stepped over; nothing of it is kept.
    void read(abc_reader& in, abc_def* abc);
};

class except_info : public ref_counted
{
public:
    except_info() : m_from(0), m_to(0), m_target(0), m_exc_type(0), m_var_name(0) {}
    void read(abc_reader& in, abc_def* abc);

    int m_from;
    int m_to;
    int m_target;
    int m_exc_type;
    int m_var_name;
};

class instance_info : public ref_counted
{
public:
    enum flag
    {
        SEALED = 0x01,
        FINAL = 0x02,
        INTERFACE = 0x04,
        PROTECTED_NS = 0x08
    };

    instance_info() : m_name(0), m_super_name(0), m_flags(0), m_protected_ns(0), m_iinit(0) {}
    void read(abc_reader& in, abc_def* abc);

    // Multiname indices.
    int m_name;
    int m_super_name;
    std::uint8_t m_flags;
    // Namespace index; 0 without the flag.
    int m_protected_ns;
    array<int> m_interfaces;
    // Method index of the instance initialiser (the constructor).
    int m_iinit;
    array<smart_ptr<traits_info>> m_trait;
};

class class_info : public ref_counted
{
public:
    class_info() : m_cinit(0) {}
    void read(abc_reader& in, abc_def* abc);

    // Method index of the static initialiser.
    int m_cinit;
    array<smart_ptr<traits_info>> m_trait;
};

class script_info : public ref_counted
{
public:
    script_info() : m_init(0) {}
    void read(abc_reader& in, abc_def* abc);

    int m_init;
    array<smart_ptr<traits_info>> m_trait;
};

// What a method_info record gives a method.
struct method_info
{
    method_info() : m_return_type(0), m_name(0), m_flags(0) {}

    enum flag
    {
        NEED_ARGUMENTS = 0x01,
        NEED_ACTIVATION = 0x02,
        NEED_REST = 0x04,
        HAS_OPTIONAL = 0x08,
        SET_DXNS = 0x40,
        HAS_PARAM_NAMES = 0x80
    };

    // Multiname indices; the parameter count is the size of m_param_type.
    int m_return_type;
    array<int> m_param_type;
    // String-pool index.
    int m_name;
    std::uint8_t m_flags;
    array<option_detail> m_options;
};

// What a method_body_info record gives a method; all zero and empty until
// a body names the method.
struct method_body
{
    method_body() : m_max_stack(0), m_local_count(0), m_init_scope_depth(0), m_max_scope_depth(0) {}

    int m_max_stack;
    int m_local_count;
    int m_init_scope_depth;
    int m_max_scope_depth;
    membuf m_code;
    array<smart_ptr<except_info>> m_exception;
    array<smart_ptr<traits_info>> m_trait;
};

class abc_def : public ref_counted
{
public:
    // The player is not kept: the reader hands it to the methods it makes.
    explicit abc_def(player* p);
    ~abc_def() override;

    // Reads the block from the stream's position to the end of the record
    // being read (the DoABC record, past its flags and name); the methods
    // belong to the movie's player. False, after a log line, for a block
    // that runs short or holds a count its bytes cannot; such a block is
    // not to be kept.
    bool read(stream* in, movie_definition_sub* m);
    // The same over bytes in memory.
    bool read(const unsigned char* data, int size, player* p);
    bool read_cpool(abc_reader& in);

    // The instance initialiser of the class named `name`: "name" for a class
    // in the empty namespace, "package.name" otherwise. Null when no
    // instance has that name, or its initialiser is no method of the block.
    as_3_function* get_class_constructor(const ev_string& name) const;
    // The instance record of the class named `name`, or null.
    instance_info* find_instance(const ev_string& name) const;
    // The qualified name of a multiname as the symbol-class table writes it.
    ev_string get_qualified_name(int multiname_index) const;

    // Null for an index outside the tables (each check says which table).
    const char* get_string(int index) const;
    const char* get_multiname_name(int index) const;
    const char* get_namespace_name(int index) const;
    const char* get_method_name(int index) const;
    as_3_function* get_method(int index) const;

    array<int> m_integer;
    array<unsigned int> m_uinteger;
    array<double> m_double;
    array<ev_string> m_string;
    array<namespac> m_namespace;
    array<array<int>> m_ns_set;
    array<multiname> m_multiname;
    array<smart_ptr<as_3_function>> m_method;
    array<smart_ptr<metadata_info>> m_metadata;
    array<smart_ptr<instance_info>> m_instance;
    array<smart_ptr<class_info>> m_class;
    array<smart_ptr<script_info>> m_script;

private:
    bool read_tables(abc_reader& in, player* p);
};

} // namespace swf
