// The ABC reader: one pass over the block's bytes, tables kept in file
// order. The bytes come from a file: every count is weighed against the
// bytes left before a table is sized, and a block that runs short is
// refused as a whole.
#include "as/abc_def.h"

#include "as/swf_avm2.h"
#include "base/ev_file.h"
#include "movie/disasm.h"
#include "movie/log.h"
#include "movie/movie_definition.h"
#include "movie/stream.h"

#include <cstdint>
#include <cstring>

namespace swf
{

namespace
{

// The fewest bytes each kind of entry takes, for weighing counts.
const int k_min_int_bytes = 1;
const int k_min_double_bytes = 8;
const int k_min_string_bytes = 1;
const int k_min_namespace_bytes = 2;
const int k_min_ns_set_bytes = 1;
const int k_min_multiname_bytes = 1;
// Each least size counts one byte for every number or flag byte that is present whatever the
// content. For a method that is the parameter count, the return type, the name and the flags, so
// 4. A field added to a reader below must be added here only if it is unconditional, or good
// blocks would be refused.
const int k_min_method_bytes = 4;
const int k_min_metadata_bytes = 2;
const int k_min_instance_bytes = 6;
const int k_min_class_bytes = 2;
const int k_min_script_bytes = 2;
// The method index, four limits, the code length, the exception count and the trait count: eight
// numbers of at least one byte each.
const int k_min_body_bytes = 8;
const int k_min_trait_bytes = 2;
const int k_min_exception_bytes = 5;
const int k_min_option_bytes = 2;

// A constant pool's count includes the default entry 0: 0 leaves the pool
// empty, 1 gives entry 0 alone, n > 1 entries 1 to n - 1 from the file.
// The table's size, or -1 when the block cannot hold that many entries.
int pool_size(abc_reader& in, int min_bytes)
{
    const int count = in.u30();
    // Without this return the next test would weigh a count of -1, which can_hold refuses. A
    // failed u30 also gives 0 and ends here, but the reader stays short, so read_cpool still
    // returns false.
    if (count == 0)
        return 0;
    // Entry 0 takes no bytes in the file: a pool of doubles with count 5 needs 4 * 8 = 32 bytes.
    if (!in.can_hold(count - 1, min_bytes))
        return -1;
    return count;
}

// Shared by instances, classes, scripts and method bodies, whose records all end with a trait
// list. It returns nothing: a count too large, or a trait cut off, shows only in the reader's
// short mark, which read_tables tests.
void read_traits(abc_reader& in, abc_def* abc, array<smart_ptr<traits_info>>* traits)
{
    const int count = in.u30();
    if (!in.can_hold(count, k_min_trait_bytes))
        return;
    traits->resize(count);
    for (int i = 0; i < count && !in.is_short(); ++i)
    {
        (*traits)[i] = new traits_info();
        (*traits)[i]->read(in, abc);
    }
}

} // namespace

// The reader of bytes.

int abc_reader::u8()
{
    // The 0 given past the end looks like a real byte, so callers have to ask is_short() before
    // they trust a record.
    if (m_p >= m_end)
    {
        m_short = true;
        return 0;
    }
    return *m_p++;
}

int abc_reader::u16()
{
    // The low byte comes first: 10 00 reads as 16. It is read in a statement of its own because
    // C++ does not fix the order in which the two operands of | are evaluated.
    const int lo = u8();
    return lo | (u8() << 8);
}

// A variable-length number, where the top bit of a byte announces another one. A fifth byte ends
// the number whatever its top bit says, hence the test for n < 5. On failure the reader jumps to
// the end, so that later reads fail too instead of resuming in the middle of a number.
int abc_reader::u30()
{
    int value = 0;
    const int n = read_vu30(value, m_p, m_end);
    // A group announcing another byte that the block does not have.
    if (n == 0 || (n < 5 && (m_p[n - 1] & 0x80)))
    {
        m_p = m_end;
        m_short = true;
        return 0;
    }
    m_p += n;
    return value;
}

double abc_reader::d64()
{
    if (m_end - m_p < 8)
    {
        m_p = m_end;
        m_short = true;
        return 0.0;
    }
    std::uint64_t bits = 0;
    // From the last byte down, as the file holds the lowest byte first: 00 00 00 00 00 00 F0 3F
    // gives the bits 3FF0000000000000, which is 1.0. The copy through memcpy turns the bits into a
    // double without breaking the aliasing rules.
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | m_p[i];
    m_p += 8;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

void abc_reader::string(ev_string* out)
{
    *out = "";
    // The length is weighed before the loop, which then indexes m_p directly with no test of its
    // own. A refused length leaves the string empty.
    const int length = u30();
    if (!can_hold(length, 1))
        return;
    for (int i = 0; i < length; ++i)
    {
        // Zero bytes are dropped, as get_string hands these strings out as C strings, which a zero
        // would end early. The bytes 61 00 62 give "ab", yet the reader still moves on by 3.
        if (m_p[i] != 0)
            *out += static_cast<char>(m_p[i]);
    }
    m_p += length;
}

// The gate before every table is sized. The product is taken in 64 bits because a count of
// 0x10000000 times 8 already exceeds an int. A refusal empties the reader and is permanent: once
// short, even a count of 0 is refused. A count that needs exactly the bytes left passes.
bool abc_reader::can_hold(int count, int min_bytes)
{
    if (m_short)
        return false;
    if (count < 0 || static_cast<std::int64_t>(count) * min_bytes > remaining())
    {
        m_p = m_end;
        m_short = true;
        return false;
    }
    return true;
}

// Records.

void traits_info::read(abc_reader& in, abc_def*)
{
    m_name = in.u30();
    // One byte holds two fields: 0x41 gives kind 1 and attributes 4.
    const int kind_byte = in.u8();
    m_kind = kind_byte & 0x0F;
    m_attr = kind_byte >> 4;
    switch (m_kind)
    {
    case SLOT:
    case CONST:
        m_id = in.u30();
        m_index = in.u30();
        m_value_index = in.u30();
        // A slot without a value has no kind byte.
        if (m_value_index != 0)
            m_value_kind = static_cast<std::uint8_t>(in.u8());
        break;
    case METHOD:
    case GETTER:
    case SETTER:
    case CLASS:
    case FUNCTION:
        m_id = in.u30();
        m_index = in.u30();
        break;
    default:
        break;
    }
    // The metadata list follows the fields of the kind, so it can be found only after the switch
    // has read exactly those. It is present only when its attribute bit is set.
    if (m_attr & ATTR_METADATA)
    {
        const int count = in.u30();
        if (!in.can_hold(count, 1))
            return;
        m_metadata.resize(count);
        for (int i = 0; i < count; ++i)
            m_metadata[i] = in.u30();
    }
}

// Nothing is kept; the record is read only to bring the reader to the next one. Each item is two
// numbers, hence the weight of 2.
void metadata_info::read(abc_reader& in, abc_def*)
{
    in.u30(); // name
    const int items = in.u30();
    if (!in.can_hold(items, 2))
        return;
    for (int i = 0; i < items && !in.is_short(); ++i)
    {
        in.u30(); // key
        in.u30(); // value
    }
}

void except_info::read(abc_reader& in, abc_def*)
{
    m_from = in.u30();
    m_to = in.u30();
    m_target = in.u30();
    m_exc_type = in.u30();
    m_var_name = in.u30();
}

void instance_info::read(abc_reader& in, abc_def* abc)
{
    m_name = in.u30();
    m_super_name = in.u30();
    m_flags = static_cast<std::uint8_t>(in.u8());
    // The namespace is in the file only when the flag is set. Reading it regardless would take the
    // interface count for a namespace and shift everything after it.
    if (m_flags & PROTECTED_NS)
        m_protected_ns = in.u30();
    const int interfaces = in.u30();
    // Returning here leaves the constructor index and the traits unread, which does no harm
    // because the short mark makes read_tables refuse the block.
    if (!in.can_hold(interfaces, 1))
        return;
    m_interfaces.resize(interfaces);
    for (int i = 0; i < interfaces; ++i)
        m_interfaces[i] = in.u30();
    // An index into the method table, which get_class_constructor looks up later.
    m_iinit = in.u30();
    read_traits(in, abc, &m_trait);
}

void class_info::read(abc_reader& in, abc_def* abc)
{
    m_cinit = in.u30();
    read_traits(in, abc, &m_trait);
}

void script_info::read(abc_reader& in, abc_def* abc)
{
    m_init = in.u30();
    read_traits(in, abc, &m_trait);
}

void as_3_function::read(abc_reader& in)
{
    const int params = in.u30();
    m_info.m_return_type = in.u30();
    // The parameter count stands before the return type but the types stand after it, so the count
    // is weighed only once the return type has been read.
    if (!in.can_hold(params, 1))
        return;
    m_info.m_param_type.resize(params);
    for (int i = 0; i < params; ++i)
        m_info.m_param_type[i] = in.u30();
    m_info.m_name = in.u30();
    m_info.m_flags = static_cast<std::uint8_t>(in.u8());
    if (m_info.m_flags & method_info::HAS_OPTIONAL)
    {
        const int options = in.u30();
        if (!in.can_hold(options, k_min_option_bytes))
            return;
        m_info.m_options.resize(options);
        for (int i = 0; i < options; ++i)
        {
            m_info.m_options[i].m_value = in.u30();
            m_info.m_options[i].m_kind = static_cast<std::uint8_t>(in.u8());
        }
    }
    // Parameter names are stepped over.
    if (m_info.m_flags & method_info::HAS_PARAM_NAMES)
    {
        for (int i = 0; i < params && !in.is_short(); ++i)
            in.u30();
    }
}

namespace
{

// Reads a body from just after its method index, which read_tables has already taken. Both
// read_body and skip_body come through here, so a kept body and a skipped one use up the same
// bytes.
void read_body_into(abc_reader& in, abc_def* abc, method_body* body)
{
    body->m_max_stack = in.u30();
    body->m_local_count = in.u30();
    body->m_init_scope_depth = in.u30();
    body->m_max_scope_depth = in.u30();
    const int code_length = in.u30();
    if (!in.can_hold(code_length, 1))
        return;
    body->m_code.resize(code_length);
    for (int i = 0; i < code_length; ++i)
        body->m_code[i] = static_cast<unsigned char>(in.u8());
    const int exceptions = in.u30();
    if (!in.can_hold(exceptions, k_min_exception_bytes))
        return;
    body->m_exception.resize(exceptions);
    for (int i = 0; i < exceptions; ++i)
    {
        body->m_exception[i] = new except_info();
        body->m_exception[i]->read(in, abc);
    }
    read_traits(in, abc, &body->m_trait);
}

} // namespace

void as_3_function::read_body(abc_reader& in)
{
    // A later body replaces every field of an earlier one.
    method_body body;
    read_body_into(in, m_abc.get_ptr(), &body);
    // Assigned even when the body was cut off: the short mark then has the whole block refused.
    m_body = body;
}

void as_3_function::skip_body(abc_reader& in, abc_def* abc)
{
    // A body does not state its total size, so the only way to find its end is to parse it, here
    // into an object that is thrown away.
    method_body body;
    read_body_into(in, abc, &body);
}

// The block.

abc_def::abc_def(player*) {}

abc_def::~abc_def() {}

bool abc_def::read(stream* in, movie_definition_sub* m)
{
    in->align();
    const int length = in->get_tag_end_position() - in->get_position();
    // Read in chunks, the buffer growing only with the bytes that arrive: a
    // record header can claim far more than the file holds.
    membuf bytes;
    const int chunk = 1 << 16;
    // A length of 150000 is read as 65536, 65536 and 18928 bytes. A length of 0 or less skips the
    // loop, and the empty block is then refused by the parse.
    while (bytes.size() < length)
    {
        const int at = bytes.size();
        const int want = length - at < chunk ? length - at : chunk;
        bytes.resize(at + want);
        int got = in->get_input()->read_bytes(bytes.data() + at, want);
        if (got < 0)
            got = 0;
        // Trims the buffer to what really arrived, so that its size never counts bytes that were
        // not read. After a short read the parse decides whether the tables are complete.
        bytes.resize(at + got);
        if (got < want)
            break;
    }
    return read(bytes.data(), bytes.size(), m ? m->get_player() : nullptr);
}

bool abc_def::read(const unsigned char* data, int size, player* p)
{
    // Null data is treated as an empty block, whatever size says. Bytes left over after the last
    // table are not an error.
    abc_reader in(data, data ? size : 0);
    if (!read_tables(in, p) || in.is_short())
    {
        log_error("abc: the block runs short of its tables (%d bytes)\n", size);
        return false;
    }
    return true;
}

// Reads the seven pools in their file order, which cannot change since nothing in the block marks
// where a pool begins. The loops start at 1 because entry 0 is not in the file and keeps what
// resize gave it.
bool abc_def::read_cpool(abc_reader& in)
{
    int count = pool_size(in, k_min_int_bytes);
    if (count < 0)
        return false;
    m_integer.resize(count);
    for (int i = 1; i < count; ++i)
        m_integer[i] = in.u30();

    count = pool_size(in, k_min_int_bytes);
    if (count < 0)
        return false;
    m_uinteger.resize(count);
    for (int i = 1; i < count; ++i)
        m_uinteger[i] = static_cast<unsigned int>(in.u30());

    count = pool_size(in, k_min_double_bytes);
    if (count < 0)
        return false;
    m_double.resize(count);
    // No short test is needed here: a double takes exactly the 8 bytes that pool_size weighed for
    // it.
    for (int i = 1; i < count; ++i)
        m_double[i] = in.d64();

    count = pool_size(in, k_min_string_bytes);
    if (count < 0)
        return false;
    m_string.resize(count);
    for (int i = 1; i < count && !in.is_short(); ++i)
        in.string(&m_string[i]);

    count = pool_size(in, k_min_namespace_bytes);
    if (count < 0)
        return false;
    m_namespace.resize(count);
    for (int i = 1; i < count; ++i)
    {
        m_namespace[i].m_kind = in.u8();
        m_namespace[i].m_name = in.u30();
    }

    count = pool_size(in, k_min_ns_set_bytes);
    if (count < 0)
        return false;
    m_ns_set.resize(count);
    for (int i = 1; i < count && !in.is_short(); ++i)
    {
        const int members = in.u30();
        // pool_size allowed only one byte per set, enough for its member count, so each set's
        // members are weighed again.
        if (!in.can_hold(members, 1))
            return false;
        m_ns_set[i].resize(members);
        for (int j = 0; j < members; ++j)
            m_ns_set[i][j] = in.u30();
    }

    count = pool_size(in, k_min_multiname_bytes);
    if (count < 0)
        return false;
    m_multiname.resize(count);
    for (int i = 1; i < count && !in.is_short(); ++i)
    {
        multiname& mn = m_multiname[i];
        mn.m_kind = in.u8();
        // The kind decides which indices follow and in what order. A wrong case would misread not
        // just this entry but everything after it.
        switch (mn.m_kind)
        {
        case 0x07: // QName
        case 0x0D: // QNameA
            mn.m_ns = in.u30();
            mn.m_name = in.u30();
            break;
        case 0x0F: // RTQName
        case 0x10: // RTQNameA
            mn.m_name = in.u30();
            break;
        case 0x09: // Multiname: the name comes first
        case 0x0E: // MultinameA
            mn.m_name = in.u30();
            mn.m_ns_set = in.u30();
            break;
        case 0x1B: // MultinameL
        case 0x1C: // MultinameLA
            mn.m_ns_set = in.u30();
            break;
        default: // RTQNameL, RTQNameLA and unknown kinds carry nothing
            break;
        }
    }
    return !in.is_short();
}

// Reads the tables in file order. Methods come before bodies, and a body finds its method by
// index, so the method table must be filled by the time the last loop runs.
bool abc_def::read_tables(abc_reader& in, player* p)
{
    in.u16(); // minor version
    in.u16(); // major version
    if (!read_cpool(in))
        return false;

    int count = in.u30();
    if (!in.can_hold(count, k_min_method_bytes))
        return false;
    m_method.resize(count);
    for (int i = 0; i < count && !in.is_short(); ++i)
    {
        m_method[i] = new as_3_function(this, i, p);
        m_method[i]->read(in);
    }

    count = in.u30();
    if (!in.can_hold(count, k_min_metadata_bytes))
        return false;
    m_metadata.resize(count);
    for (int i = 0; i < count && !in.is_short(); ++i)
    {
        m_metadata[i] = new metadata_info();
        m_metadata[i]->read(in, this);
    }

    // The class table has as many entries as the instance table.
    count = in.u30();
    // With 3 classes at least 3 * (6 + 2) = 24 bytes must remain, as both tables are still to
    // come.
    if (!in.can_hold(count, k_min_instance_bytes + k_min_class_bytes))
        return false;
    m_instance.resize(count);
    for (int i = 0; i < count && !in.is_short(); ++i)
    {
        m_instance[i] = new instance_info();
        m_instance[i]->read(in, this);
    }
    // Weighed again because the instances may have taken more than their least size and left too
    // little for the classes.
    if (!in.can_hold(count, k_min_class_bytes))
        return false;
    m_class.resize(count);
    for (int i = 0; i < count && !in.is_short(); ++i)
    {
        m_class[i] = new class_info();
        m_class[i]->read(in, this);
    }

    count = in.u30();
    if (!in.can_hold(count, k_min_script_bytes))
        return false;
    m_script.resize(count);
    for (int i = 0; i < count && !in.is_short(); ++i)
    {
        m_script[i] = new script_info();
        m_script[i]->read(in, this);
    }

    count = in.u30();
    if (!in.can_hold(count, k_min_body_bytes))
        return false;
    for (int i = 0; i < count && !in.is_short(); ++i)
    {
        const int method = in.u30();
        // A body for a method the block does not have is read past.
        if (as_3_function* f = get_method(method))
            f->read_body(in);
        else
            as_3_function::skip_body(in, this);
    }
    return !in.is_short();
}

// Lookups.

ev_string abc_def::get_qualified_name(int multiname_index) const
{
    if (multiname_index < 0 || multiname_index >= m_multiname.size())
        return ev_string();
    const multiname& mn = m_multiname[multiname_index];
    const char* name = get_string(mn.m_name);
    if (!name)
        return ev_string();
    // Only these two kinds name a single namespace; for the others the plain name is returned.
    // Namespace "a.b" with name "C" gives "a.b.C", and an empty namespace gives "C" with no
    // leading dot.
    const bool has_ns = mn.m_kind == 0x07 || mn.m_kind == 0x0D;
    const char* ns = has_ns ? get_namespace_name(mn.m_ns) : nullptr;
    if (!ns || !*ns)
        return ev_string(name);
    ev_string qualified(ns);
    qualified += ".";
    qualified += name;
    return qualified;
}

// Compares the dotted form that get_qualified_name builds, so a class in a namespace is not found
// by its bare name. The search is linear, builds a string for each instance, and returns the first
// match.
instance_info* abc_def::find_instance(const ev_string& name) const
{
    for (int i = 0; i < m_instance.size(); ++i)
    {
        instance_info* ii = m_instance[i].get_ptr();
        if (ii && get_qualified_name(ii->m_name) == name)
            return ii;
    }
    return nullptr;
}

as_3_function* abc_def::get_class_constructor(const ev_string& name) const
{
    const instance_info* ii = find_instance(name);
    return ii ? get_method(ii->m_iinit) : nullptr;
}

const char* abc_def::get_string(int index) const
{
    if (index < 0 || index >= m_string.size())
        return nullptr;
    // The pointer belongs to the pool's string and is good only as long as that string is
    // unchanged.
    return m_string[index].c_str();
}

const char* abc_def::get_multiname_name(int index) const
{
    if (index < 0 || index >= m_multiname.size())
        return nullptr;
    return get_string(m_multiname[index].m_name);
}

const char* abc_def::get_namespace_name(int index) const
{
    if (index < 0 || index >= m_namespace.size())
        return nullptr;
    return get_string(m_namespace[index].m_name);
}

const char* abc_def::get_method_name(int index) const
{
    const as_3_function* f = get_method(index);
    // A method's name is a direct index into the string pool, not a multiname index.
    return f ? get_string(f->m_info.m_name) : nullptr;
}

// The range test lets callers pass indices straight from the file: read_tables relies on the null
// to recognise a body without a method.
as_3_function* abc_def::get_method(int index) const
{
    if (index < 0 || index >= m_method.size())
        return nullptr;
    return m_method[index].get_ptr();
}

} // namespace swf
