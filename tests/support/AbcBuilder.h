// Builds ActionScript 3 (ABC) blocks for tests: every constant pool and
// multiname kind, method records with optional parameters (flag 0x08) and
// parameter names (flag 0x80), metadata, every trait kind, classes,
// scripts and method bodies. Fields are public and written as given, lies
// included; helpers add the common entries and answer their indices.
//
//     testsupport::AbcBuilder abc;
//     const uint32_t ctor = abc.method("Hero", {0xD0, 0x30, 0x47});
//     abc.addClass("game", "Hero", ctor, {abc.slotTrait("speed")});
//     SwfWriter w;
//     w.doABC("main", abc.bytes()).symbolClass({{0, "game.Hero"}});
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testsupport
{

class AbcBuilder
{
public:
    struct Multiname
    {
        std::uint8_t kind = 0x07; // QName
        std::uint32_t ns = 0;     // QName kinds
        std::uint32_t name = 0;   // QName, RTQName and Multiname kinds
        std::uint32_t nsSet = 0;  // Multiname kinds
    };

    struct Trait
    {
        std::uint32_t name = 0; // multiname index
        std::uint8_t kind = 0;  // low 4 bits
        std::uint8_t attributes = 0; // high 4 bits; 0x4 writes the metadata list
        std::uint32_t id = 0;   // slot or dispatch id
        std::uint32_t index = 0; // type name (slots), method or class index
        std::uint32_t valueIndex = 0; // slots and constants; the kind byte follows when not 0
        std::uint8_t valueKind = 0;
        std::vector<std::uint32_t> metadata;
    };

    struct Method
    {
        std::vector<std::uint32_t> paramTypes;
        std::uint32_t returnType = 0;
        std::uint32_t name = 0; // string index
        std::uint8_t flags = 0;
        std::vector<std::pair<std::uint32_t, std::uint8_t>> options; // written when flags has 0x08
        std::vector<std::uint32_t> paramNames; // written when flags has 0x80
    };

    struct Metadata
    {
        std::uint32_t name = 0;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> items;
    };

    struct Instance
    {
        std::uint32_t name = 0;
        std::uint32_t superName = 0;
        std::uint8_t flags = 0;
        std::uint32_t protectedNs = 0; // written when flags has 0x08
        std::vector<std::uint32_t> interfaces;
        std::uint32_t iinit = 0;
        std::vector<Trait> traits;
    };

    struct Class
    {
        std::uint32_t cinit = 0;
        std::vector<Trait> traits;
    };

    struct Script
    {
        std::uint32_t init = 0;
        std::vector<Trait> traits;
    };

    struct Exception
    {
        std::uint32_t from = 0, to = 0, target = 0, type = 0, name = 0;
    };

    struct Body
    {
        std::uint32_t method = 0;
        std::uint32_t maxStack = 4, localCount = 1, initScopeDepth = 0, maxScopeDepth = 2;
        std::vector<std::uint8_t> code;
        std::vector<Exception> exceptions;
        std::vector<Trait> traits;
    };

    // The pools hold entries 1 on; each count is written as size + 1, or 0
    // for an empty pool (1 when emptyPoolsCountOne).
    std::vector<std::int32_t> ints;
    std::vector<std::uint32_t> uints;
    std::vector<double> doubles;
    std::vector<std::string> strings;
    std::vector<std::pair<std::uint8_t, std::uint32_t>> namespaces; // kind, name
    std::vector<std::vector<std::uint32_t>> nsSets;
    std::vector<Multiname> multinames;
    bool emptyPoolsCountOne = false;

    std::vector<Method> methods;
    std::vector<Metadata> metadata;
    // The class table is written with as many entries as instances (the
    // format has one count for both): missing classes are written empty.
    std::vector<Instance> instances;
    std::vector<Class> classes;
    std::vector<Script> scripts;
    std::vector<Body> bodies;

    std::uint16_t minorVersion = 16, majorVersion = 46;

    // Pool helpers: the index of the entry (found, or added).
    std::uint32_t string(const std::string& s);
    std::uint32_t packageNamespace(const std::string& name);
    std::uint32_t qname(const std::string& ns, const std::string& name);
    std::uint32_t integer(std::int32_t v);
    std::uint32_t real(double v);

    // A method named `name` with a body of that code; its index.
    std::uint32_t method(const std::string& name, const std::vector<std::uint8_t>& code, std::uint32_t localCount = 1);
    // An instance and its class, the instance named ns.name (a QName in a
    // package namespace); the class's index.
    std::uint32_t addClass(const std::string& ns, const std::string& name, std::uint32_t iinit,
                           const std::vector<Trait>& traits = {});

    // Traits named by a QName in the empty namespace.
    Trait slotTrait(const std::string& name, std::uint8_t kind = 0);
    Trait methodTrait(const std::string& name, std::uint32_t methodIndex, std::uint8_t kind = 1);

    std::vector<std::uint8_t> bytes() const;

    // The format's variable-length integer.
    static void u30(std::vector<std::uint8_t>& out, std::uint32_t v);
    static std::vector<std::uint8_t> u30(std::uint32_t v);
};

} // namespace testsupport
