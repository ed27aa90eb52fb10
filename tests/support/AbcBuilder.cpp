/*
 * Assembles ActionScript bytecode (ABC) images for tests. The adding methods fill the constant
 * pools and the method, body, instance and class tables, and return the index by which later
 * records refer to the new entry. Pool indexes count from one, because entry zero is implied by
 * the format, while method and class indexes count from zero. Finally bytes() writes the tables
 * out in the fixed order a reader expects, without changing them, so names and constants have to
 * be added before it is called.
 */
#include "support/AbcBuilder.h"

#include <cstring>

namespace testsupport
{

namespace
{

void putU8(std::vector<std::uint8_t>& out, std::uint8_t v)
{
    out.push_back(v);
}

// Writes the low byte first whatever the host's byte order: 0x1234 becomes 34 12.
void putU16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Goes through the bit pattern and shifts, so the low byte comes first on any host: 1.0 ends in
// the bytes F0 3F after six zeros.
void putD64(std::vector<std::uint8_t>& out, double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

// Writes a counted trait list; instances, classes, scripts and method bodies share this form.
void putTraits(std::vector<std::uint8_t>& out, const std::vector<AbcBuilder::Trait>& traits)
{
    AbcBuilder::u30(out, static_cast<std::uint32_t>(traits.size()));
    for (const AbcBuilder::Trait& t : traits)
    {
        AbcBuilder::u30(out, t.name);
        // The kind fills the low four bits and the attributes the high four: kind 1 with
        // attributes 4 gives 0x41.
        putU8(out, static_cast<std::uint8_t>((t.kind & 0x0F) | (t.attributes << 4)));
        switch (t.kind)
        {
        case 0:
        // Slots and constants. The value kind byte exists only when there is a value index;
        // writing it after a zero index would shift everything that follows.
        case 6:
            AbcBuilder::u30(out, t.id);
            AbcBuilder::u30(out, t.index);
            AbcBuilder::u30(out, t.valueIndex);
            if (t.valueIndex != 0)
                putU8(out, t.valueKind);
            break;
        case 1:
        case 2:
        case 3:
        case 4:
        // Methods, getters, setters, classes and functions share one layout of two numbers, an id
        // and an index.
        case 5:
            AbcBuilder::u30(out, t.id);
            AbcBuilder::u30(out, t.index);
            break;
        default:
            break;
        }
        // The attribute bit decides, not the list: metadata filled in without the bit is not
        // written, and the bit with an empty list writes a count of zero.
        if (t.attributes & 0x4)
        {
            AbcBuilder::u30(out, static_cast<std::uint32_t>(t.metadata.size()));
            for (std::uint32_t m : t.metadata)
                AbcBuilder::u30(out, m);
        }
    }
}

} // namespace

// Variable-length number, seven bits to a byte, low group first, with the top bit marking that
// more follow: 300 becomes AC 02. Values are not cut to 30 bits, so a full 32-bit one takes five
// bytes.
void AbcBuilder::u30(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    // The test comes last so that zero still yields one byte.
    do
    {
        std::uint8_t byte = v & 0x7F;
        v >>= 7;
        if (v)
            byte |= 0x80;
        out.push_back(byte);
    } while (v);
}

// Returns the encoding by itself, which suits putting together the code bytes passed to method().
std::vector<std::uint8_t> AbcBuilder::u30(std::uint32_t v)
{
    std::vector<std::uint8_t> out;
    u30(out, v);
    return out;
}

// Equal strings share one entry, so index equality means string equality; qname() and
// packageNamespace() rely on that. The first string added gets index 1, and adding it again
// returns 1.
std::uint32_t AbcBuilder::string(const std::string& s)
{
    for (std::size_t i = 0; i < strings.size(); ++i)
    {
        if (strings[i] == s)
            return static_cast<std::uint32_t>(i + 1);
    }
    strings.push_back(s);
    return static_cast<std::uint32_t>(strings.size());
}

std::uint32_t AbcBuilder::packageNamespace(const std::string& name)
{
    const std::uint32_t s = string(name);
    for (std::size_t i = 0; i < namespaces.size(); ++i)
    {
        // 0x16 marks a package namespace. The kind is compared too, so a namespace of another kind
        // with the same name is not reused.
        if (namespaces[i].first == 0x16 && namespaces[i].second == s)
            return static_cast<std::uint32_t>(i + 1);
    }
    namespaces.push_back({0x16, s});
    return static_cast<std::uint32_t>(namespaces.size());
}

// Interns both parts first, after which comparing indexes is enough to find an equal name. 0x07 is
// the kind of a name qualified by one namespace.
std::uint32_t AbcBuilder::qname(const std::string& ns, const std::string& name)
{
    Multiname m;
    m.kind = 0x07;
    m.ns = packageNamespace(ns);
    m.name = string(name);
    for (std::size_t i = 0; i < multinames.size(); ++i)
    {
        const Multiname& o = multinames[i];
        if (o.kind == m.kind && o.ns == m.ns && o.name == m.name)
            return static_cast<std::uint32_t>(i + 1);
    }
    multinames.push_back(m);
    return static_cast<std::uint32_t>(multinames.size());
}

// Numbers are not shared, unlike strings: adding the same value twice gives two entries with
// different indexes. The same holds for real().
std::uint32_t AbcBuilder::integer(std::int32_t v)
{
    ints.push_back(v);
    return static_cast<std::uint32_t>(ints.size());
}

std::uint32_t AbcBuilder::real(double v)
{
    doubles.push_back(v);
    return static_cast<std::uint32_t>(doubles.size());
}

// Adds a method and its body together. The returned index counts from zero and is what the body,
// class initialisers and method traits use to refer to it.
std::uint32_t AbcBuilder::method(const std::string& name, const std::vector<std::uint8_t>& code,
                                 std::uint32_t localCount)
{
    Method m;
    m.name = string(name);
    methods.push_back(m);
    const std::uint32_t index = static_cast<std::uint32_t>(methods.size() - 1);
    Body b;
    b.method = index;
    b.localCount = localCount;
    b.code = code;
    bodies.push_back(b);
    return index;
}

std::uint32_t AbcBuilder::addClass(const std::string& ns, const std::string& name, std::uint32_t iinit,
                                   const std::vector<Trait>& traits)
{
    Instance i;
    i.name = qname(ns, name);
    i.iinit = iinit;
    i.traits = traits;
    instances.push_back(i);
    Class c;
    // The one method given serves as both the instance and the class initialiser.
    c.cinit = iinit;
    // Keeps the class at the same position as its instance, padding with default classes or
    // dropping surplus ones. With three instances and one class so far, the classes grow to two
    // before the third is added.
    classes.resize(instances.size() - 1);
    classes.push_back(c);
    return static_cast<std::uint32_t>(instances.size() - 1);
}

// Interns the name under the empty package name, so it changes the pools; the trait itself still
// has to be placed in a list to be written.
AbcBuilder::Trait AbcBuilder::slotTrait(const std::string& name, std::uint8_t kind)
{
    Trait t;
    t.name = qname("", name);
    t.kind = kind;
    return t;
}

AbcBuilder::Trait AbcBuilder::methodTrait(const std::string& name, std::uint32_t methodIndex, std::uint8_t kind)
{
    Trait t;
    t.name = qname("", name);
    t.kind = kind;
    t.index = methodIndex;
    return t;
}

std::vector<std::uint8_t> AbcBuilder::bytes() const
{
    std::vector<std::uint8_t> out;
    putU16(out, minorVersion);
    putU16(out, majorVersion);
    const auto poolCount = [&](std::size_t size) {
        // A filled pool is counted one higher than its size because of the implied entry zero: two
        // strings give 3. An empty pool may be written as 0 or 1, and the flag lets a test choose
        // either form.
        u30(out, size ? static_cast<std::uint32_t>(size + 1) : (emptyPoolsCountOne ? 1u : 0u));
    };

    poolCount(ints.size());
    // A negative number is encoded from its 32-bit pattern, so -1 takes five bytes, FF FF FF FF
    // 0F.
    for (std::int32_t v : ints)
        u30(out, static_cast<std::uint32_t>(v));
    poolCount(uints.size());
    for (std::uint32_t v : uints)
        u30(out, v);
    poolCount(doubles.size());
    for (double v : doubles)
        putD64(out, v);
    poolCount(strings.size());
    for (const std::string& s : strings)
    {
        u30(out, static_cast<std::uint32_t>(s.size()));
        out.insert(out.end(), s.begin(), s.end());
    }
    poolCount(namespaces.size());
    for (const auto& ns : namespaces)
    {
        putU8(out, ns.first);
        u30(out, ns.second);
    }
    poolCount(nsSets.size());
    for (const auto& set : nsSets)
    {
        u30(out, static_cast<std::uint32_t>(set.size()));
        for (std::uint32_t ns : set)
            u30(out, ns);
    }
    poolCount(multinames.size());
    for (const Multiname& m : multinames)
    {
        putU8(out, m.kind);
        // The kind decides which operands follow and in what order: a qualified name puts the
        // namespace before the name, while the kinds with a namespace set put the name first.
        // Kinds not listed get no operands.
        switch (m.kind)
        {
        case 0x07:
        case 0x0D:
            u30(out, m.ns);
            u30(out, m.name);
            break;
        case 0x0F:
        case 0x10:
            u30(out, m.name);
            break;
        case 0x09:
        case 0x0E:
            u30(out, m.name);
            u30(out, m.nsSet);
            break;
        case 0x1B:
        case 0x1C:
            u30(out, m.nsSet);
            break;
        default:
            break;
        }
    }

    u30(out, static_cast<std::uint32_t>(methods.size()));
    for (const Method& m : methods)
    {
        u30(out, static_cast<std::uint32_t>(m.paramTypes.size()));
        u30(out, m.returnType);
        for (std::uint32_t t : m.paramTypes)
            u30(out, t);
        u30(out, m.name);
        putU8(out, m.flags);
        // Default values are written only under this flag, each as a pool index followed by a byte
        // for its kind.
        if (m.flags & 0x08)
        {
            u30(out, static_cast<std::uint32_t>(m.options.size()));
            for (const auto& o : m.options)
            {
                u30(out, o.first);
                putU8(out, o.second);
            }
        }
        // No count is written for the names; a reader takes it from the parameter count, so
        // paramNames must be as long as paramTypes.
        if (m.flags & 0x80)
        {
            for (std::uint32_t n : m.paramNames)
                u30(out, n);
        }
    }

    u30(out, static_cast<std::uint32_t>(metadata.size()));
    for (const Metadata& m : metadata)
    {
        u30(out, m.name);
        u30(out, static_cast<std::uint32_t>(m.items.size()));
        for (const auto& item : m.items)
        {
            u30(out, item.first);
            u30(out, item.second);
        }
    }

    u30(out, static_cast<std::uint32_t>(instances.size()));
    for (const Instance& i : instances)
    {
        u30(out, i.name);
        u30(out, i.superName);
        putU8(out, i.flags);
        // The protected namespace is present only when its flag is set.
        if (i.flags & 0x08)
            u30(out, i.protectedNs);
        u30(out, static_cast<std::uint32_t>(i.interfaces.size()));
        for (std::uint32_t n : i.interfaces)
            u30(out, n);
        u30(out, i.iinit);
        putTraits(out, i.traits);
    }
    // Class records carry no count of their own and are read by the instance count. The loop
    // therefore runs over the instances and fills in a default where no class was added.
    for (std::size_t i = 0; i < instances.size(); ++i)
    {
        const Class c = i < classes.size() ? classes[i] : Class();
        u30(out, c.cinit);
        putTraits(out, c.traits);
    }

    u30(out, static_cast<std::uint32_t>(scripts.size()));
    for (const Script& s : scripts)
    {
        u30(out, s.init);
        putTraits(out, s.traits);
    }

    u30(out, static_cast<std::uint32_t>(bodies.size()));
    for (const Body& b : bodies)
    {
        u30(out, b.method);
        u30(out, b.maxStack);
        u30(out, b.localCount);
        u30(out, b.initScopeDepth);
        u30(out, b.maxScopeDepth);
        // The length of the code in bytes comes first, since a reader cannot find its end
        // otherwise.
        u30(out, static_cast<std::uint32_t>(b.code.size()));
        out.insert(out.end(), b.code.begin(), b.code.end());
        u30(out, static_cast<std::uint32_t>(b.exceptions.size()));
        for (const Exception& e : b.exceptions)
        {
            u30(out, e.from);
            u30(out, e.to);
            u30(out, e.target);
            u30(out, e.type);
            u30(out, e.name);
        }
        putTraits(out, b.traits);
    }
    return out;
}

} // namespace testsupport
