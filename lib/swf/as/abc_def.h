// An ActionScript 3 block (DoABC record). For now it holds the constant
// pools and the method names, which the AVM2 disassembler prints; the ABC
// reader fills them from the record, tests fill them by hand. Entry 0 of
// every pool is the default entry the file does not store.
#pragma once

#include "base/container.h"
#include "base/ev_string.h"
#include "base/ref_counted.h"

namespace swf
{

class player;

struct namespac
{
    namespac() : m_kind(0), m_name(0) {}
    int m_kind;
    // String-pool index.
    int m_name;
};

struct multiname
{
    multiname() : m_kind(0), m_ns(0), m_ns_set(0), m_name(0) {}
    int m_kind;
    int m_ns;
    int m_ns_set;
    // String-pool index.
    int m_name;
};

class abc_def : public ref_counted
{
public:
    explicit abc_def(player* /*p*/) {}

    // Null for an index outside the pools (each check says which pool).
    const char* get_string(int index) const;
    const char* get_multiname_name(int index) const;
    const char* get_namespace_name(int index) const;
    const char* get_method_name(int index) const;

    array<int> m_integer;
    array<unsigned int> m_uinteger;
    array<double> m_double;
    array<ev_string> m_string;
    array<namespac> m_namespace;
    array<multiname> m_multiname;
    // String-pool index of each method's name, by method index.
    array<int> m_method_name;
};

} // namespace swf
