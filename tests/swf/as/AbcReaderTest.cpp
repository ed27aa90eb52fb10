// The ABC reader: pools, multiname kinds, methods, metadata, traits,
// classes, scripts and bodies read from blocks AbcBuilder writes, and
// hostile blocks refused whole.
#include "ScriptTestSupport.h"

#include "as/abc_def.h"
#include "as/swf_avm2.h"
#include "support/AbcBuilder.h"

#include <gtest/gtest.h>

namespace
{

using namespace astest;
using testsupport::AbcBuilder;

// Gives the tests one way to load a block: a fresh abc_def for each read, tied to the fixture's
// player.
class AbcReaderTest : public ScriptTest
{
protected:
    // Checks the result of the read against expectOk without stopping the test, and returns the
    // abc_def even when the block was refused. Callers that index into a table should therefore
    // assert its size first.
    swf::smart_ptr<swf::abc_def> read(const std::vector<std::uint8_t>& bytes, bool expectOk = true)
    {
        swf::smart_ptr<swf::abc_def> abc = new swf::abc_def(m_player.get_ptr());
        const bool ok = abc->read(bytes.data(), static_cast<int>(bytes.size()), m_player.get_ptr());
        EXPECT_EQ(expectOk, ok);
        return abc;
    }
};

// The same empty builder is written twice, with pool counts of 0 and then of 1. A pool's count
// includes the implicit entry at index 0, so both forms mean that the file stores no entries.
TEST_F(AbcReaderTest, PoolCountsZeroAndOne)
{
    AbcBuilder b;
    swf::smart_ptr<swf::abc_def> none = read(b.bytes());
    EXPECT_EQ(0, none->m_integer.size());
    EXPECT_EQ(0, none->m_uinteger.size());
    EXPECT_EQ(0, none->m_double.size());
    EXPECT_EQ(0, none->m_string.size());
    EXPECT_EQ(0, none->m_namespace.size());
    EXPECT_EQ(0, none->m_ns_set.size());
    EXPECT_EQ(0, none->m_multiname.size());

    // A count of 1 is followed by no entry bytes, yet the reader must hold the default entry: 0,
    // an empty string, an empty set or a namespace of kind 0.
    b.emptyPoolsCountOne = true;
    swf::smart_ptr<swf::abc_def> one = read(b.bytes());
    ASSERT_EQ(1, one->m_integer.size());
    EXPECT_EQ(0, one->m_integer[0]);
    ASSERT_EQ(1, one->m_uinteger.size());
    EXPECT_EQ(0u, one->m_uinteger[0]);
    ASSERT_EQ(1, one->m_double.size());
    EXPECT_EQ(0.0, one->m_double[0]);
    ASSERT_EQ(1, one->m_string.size());
    EXPECT_STREQ("", one->m_string[0].c_str());
    ASSERT_EQ(1, one->m_namespace.size());
    EXPECT_EQ(0, one->m_namespace[0].m_kind);
    ASSERT_EQ(1, one->m_ns_set.size());
    EXPECT_EQ(0, one->m_ns_set[0].size());
    ASSERT_EQ(1, one->m_multiname.size());
    EXPECT_EQ(0, one->m_multiname[0].m_name);
}

// Values listed in the builder start at index 1, behind the implicit entry. The two integers
// therefore give a pool of size 3, with 7 at index 1 and -70000 at index 2.
TEST_F(AbcReaderTest, PoolsKeepTheFileOrderAndValues)
{
    AbcBuilder b;
    b.ints = {7, -70000};
    // Larger than a signed 32-bit integer can hold, so a reader that went through int would not
    // return it as a positive value.
    b.uints = {4000000000u};
    b.doubles = {2.5, -0.125};
    // The explicit length 5 keeps the characters after the zero byte; built from the bare literal,
    // the string would end at "be".
    b.strings = {"alpha", std::string("be\0ta", 5)};
    b.namespaces = {{0x16, 1}, {0x08, 2}};
    b.nsSets = {{1, 2}, {}};
    swf::smart_ptr<swf::abc_def> abc = read(b.bytes());
    ASSERT_EQ(3, abc->m_integer.size());
    EXPECT_EQ(7, abc->m_integer[1]);
    // Negative integers arrive as five-byte values.
    EXPECT_EQ(-70000, abc->m_integer[2]);
    EXPECT_EQ(4000000000u, abc->m_uinteger[1]);
    EXPECT_EQ(-0.125, abc->m_double[2]);
    // A zero byte inside a string is dropped.
    EXPECT_STREQ("beta", abc->m_string[2].c_str());
    EXPECT_EQ(0x08, abc->m_namespace[2].m_kind);
    // Namespace 2 names string 2, so this follows the index from one pool into the other.
    EXPECT_STREQ("beta", abc->get_namespace_name(2));
    ASSERT_EQ(3, abc->m_ns_set.size());
    ASSERT_EQ(2, abc->m_ns_set[1].size());
    EXPECT_EQ(2, abc->m_ns_set[1][1]);
    // The empty set still takes up an index.
    EXPECT_EQ(0, abc->m_ns_set[2].size());
}

// Each builder entry is kind, namespace, name and namespace set, and each kind writes just the
// fields it has. One field too many or too few would shift the entries behind it, so the checks
// run through to the last one.
TEST_F(AbcReaderTest, MultinameKindsReadTheirOwnFields)
{
    AbcBuilder b;
    b.strings = {"pkg", "width", "height", "depth"};
    b.namespaces = {{0x16, 1}};
    b.nsSets = {{1}};
    // RTQName takes one value and RTQNameL none: the entries after them are
    // read at the right place.
    b.multinames = {{0x07, 1, 2, 0}, {0x09, 0, 3, 1}, {0x0F, 0, 4, 0}, {0x11, 0, 0, 0},
                    {0x1B, 0, 0, 1}, {0x0D, 1, 3, 0}, {0x0E, 0, 2, 1}, {0x10, 0, 2, 0},
                    {0x12, 0, 0, 0}, {0x1C, 0, 0, 1}, {0x07, 1, 4, 0}};
    swf::smart_ptr<swf::abc_def> abc = read(b.bytes());
    // Eleven entries and the implicit one. Strings count from 1 as well, so name 2 is "width", 3
    // is "height" and 4 is "depth".
    ASSERT_EQ(12, abc->m_multiname.size());
    EXPECT_EQ(1, abc->m_multiname[1].m_ns);
    EXPECT_STREQ("width", abc->get_multiname_name(1));
    // Multiname: name first, then the namespace set.
    EXPECT_EQ(1, abc->m_multiname[2].m_ns_set);
    EXPECT_STREQ("height", abc->get_multiname_name(2));
    EXPECT_STREQ("depth", abc->get_multiname_name(3));
    EXPECT_EQ(0x11, abc->m_multiname[4].m_kind);
    EXPECT_EQ(1, abc->m_multiname[5].m_ns_set);
    EXPECT_STREQ("height", abc->get_multiname_name(6));
    EXPECT_STREQ("width", abc->get_multiname_name(7));
    EXPECT_STREQ("width", abc->get_multiname_name(8));
    EXPECT_EQ(0x12, abc->m_multiname[9].m_kind);
    EXPECT_EQ(0x1C, abc->m_multiname[10].m_kind);
    // An ordinary name comes last on purpose: it reads correctly only if the ten entries before it
    // took up exactly their own bytes.
    EXPECT_STREQ("depth", abc->get_multiname_name(11));
    EXPECT_EQ("pkg.depth", std::string(abc->get_qualified_name(11).c_str()));
    // Index 12 is one past the end, which must give null and not a read outside the pool.
    EXPECT_EQ(nullptr, abc->get_multiname_name(12));
}

TEST_F(AbcReaderTest, MethodsWithOptionsAndParameterNames)
{
    AbcBuilder b;
    AbcBuilder::Method first;
    first.paramTypes = {0, 0};
    first.returnType = 0;
    first.name = b.string("first");
    // 0x88 is 0x80, the parameter names, together with 0x08, the optional values. The flags decide
    // which lists follow, so they must match the two fields set below.
    first.flags = 0x88;
    // One default for two parameters: the option count is separate from the parameter count. The
    // pair is the value index and then its kind.
    first.options = {{3, 0x06}};
    first.paramNames = {1, 1};
    AbcBuilder::Method second;
    second.name = b.string("second");
    second.flags = 0x80; // parameter names for no parameter: none follow
    b.methods = {first, second};
    swf::smart_ptr<swf::abc_def> abc = read(b.bytes());
    ASSERT_EQ(2, abc->m_method.size());
    const swf::as_3_function* f = abc->get_method(0);
    EXPECT_EQ(2, f->m_info.m_param_type.size());
    EXPECT_EQ(0x88, f->m_info.m_flags);
    ASSERT_EQ(1, f->m_info.m_options.size());
    EXPECT_EQ(3, f->m_info.m_options[0].m_value);
    EXPECT_EQ(0x06, f->m_info.m_options[0].m_kind);
    EXPECT_STREQ("first", abc->get_method_name(0));
    // The second method is found at its place only if both optional lists of the first were read
    // in full.
    EXPECT_STREQ("second", abc->get_method_name(1));
    EXPECT_EQ(0, abc->get_method(1)->m_info.m_param_type.size());
    EXPECT_TRUE(f->is(6));
    EXPECT_TRUE(f->is(3));
    EXPECT_TRUE(f->is(0));
    EXPECT_FALSE(f->is(5));
}

// Puts one trait of each kind family on a class, followed by a second instance and a script. These
// have no lengths of their own, so an error in one trait would show up in whatever is read after
// it.
TEST_F(AbcReaderTest, MetadataInstancesClassesScriptsAndTraits)
{
    AbcBuilder b;
    const std::uint32_t ctor = b.method("ctor", {0x47});
    AbcBuilder::Metadata md;
    md.name = b.string("Event");
    // Items are key and value string indexes; key 0 refers to the implicit string, for a value
    // without a key.
    md.items = {{b.string("name"), b.string("change")}, {0, b.string("x")}};
    b.metadata = {md, AbcBuilder::Metadata()};

    AbcBuilder::Trait slot = b.slotTrait("speed"); // value index 0: no kind byte
    AbcBuilder::Trait constant = b.slotTrait("limit", 6);
    // A nonzero value index is followed by a kind byte, unlike the slot above.
    constant.valueIndex = b.integer(5);
    constant.valueKind = 0x03;
    // Attribute 0x4 announces the metadata list. Kind and attributes share one byte in the file,
    // here 0x46, and the reader has to split it into 6 and 4.
    constant.attributes = 0x4;
    constant.metadata = {0, 1};
    AbcBuilder::Trait method = b.methodTrait("run", ctor);
    AbcBuilder::Trait getter = b.methodTrait("size", ctor, 2);
    AbcBuilder::Trait klass = b.methodTrait("Inner", 0, 4);
    AbcBuilder::Trait function = b.methodTrait("helper", ctor, 5);
    AbcBuilder::Trait odd = b.slotTrait("odd", 9); // kinds 7 to 15 carry nothing
    b.addClass("game", "Hero", ctor, {slot, constant, method, getter, klass, function, odd});
    AbcBuilder::Instance second;
    second.name = b.qname("game", "Villain");
    // Flag 0x08 says that a protected namespace index follows; without it protectedNs would not
    // belong in the record.
    second.flags = 0x08;
    second.protectedNs = 1;
    second.interfaces = {1, 2};
    second.iinit = ctor;
    b.instances.push_back(second);
    AbcBuilder::Script script;
    script.init = ctor;
    script.traits = {b.methodTrait("Hero", 0, 4)};
    b.scripts = {script};

    swf::smart_ptr<swf::abc_def> abc = read(b.bytes());
    EXPECT_EQ(2, abc->m_metadata.size());
    ASSERT_EQ(2, abc->m_instance.size());
    // One class per instance, though the file counts them once.
    ASSERT_EQ(2, abc->m_class.size());
    ASSERT_EQ(1, abc->m_script.size());
    const swf::instance_info* hero = abc->m_instance[0].get_ptr();
    ASSERT_EQ(7, hero->m_trait.size());
    EXPECT_EQ(0, hero->m_trait[0]->m_kind);
    EXPECT_EQ(0, hero->m_trait[0]->m_value_index);
    EXPECT_STREQ("limit", abc->get_multiname_name(hero->m_trait[1]->m_name));
    EXPECT_EQ(6, hero->m_trait[1]->m_kind);
    EXPECT_EQ(0x4, hero->m_trait[1]->m_attr);
    EXPECT_EQ(0x03, hero->m_trait[1]->m_value_kind);
    ASSERT_EQ(2, hero->m_trait[1]->m_metadata.size());
    EXPECT_EQ(static_cast<int>(ctor), hero->m_trait[2]->m_index);
    EXPECT_EQ(2, hero->m_trait[3]->m_kind);
    EXPECT_EQ(4, hero->m_trait[4]->m_kind);
    EXPECT_EQ(5, hero->m_trait[5]->m_kind);
    // A kind that carries nothing is still kept as a trait, so the positions in the list match the
    // file.
    EXPECT_EQ(9, hero->m_trait[6]->m_kind);
    const swf::instance_info* villain = abc->m_instance[1].get_ptr();
    // Villain is stored right behind Hero's seven traits, so its fields also prove that those were
    // read to their exact end.
    EXPECT_EQ(1, villain->m_protected_ns);
    EXPECT_EQ(2, villain->m_interfaces.size());
    EXPECT_EQ(static_cast<int>(ctor), abc->m_script[0]->m_init);
    EXPECT_EQ(4, abc->m_script[0]->m_trait[0]->m_kind);
}

TEST_F(AbcReaderTest, BodiesFillTheirMethods)
{
    AbcBuilder b;
    // Three default methods: 0 stays without a body, 1 gets the detailed one, and 2 gets the one
    // placed after the stray.
    b.methods.resize(3);
    AbcBuilder::Body body;
    body.method = 1;
    body.maxStack = 3;
    body.localCount = 4;
    body.initScopeDepth = 1;
    body.maxScopeDepth = 5;
    body.code = {0xD0, 0x30, 0x47};
    // The five numbers are all different, so checking the last as the variable name shows that the
    // fields were not mixed up.
    body.exceptions = {{1, 2, 3, 4, 5}};
    body.traits = {b.slotTrait("local")};
    AbcBuilder::Body later;
    later.method = 1;
    later.code = {0x47};
    // A body for a method the block lacks is read past.
    AbcBuilder::Body stray;
    // Valid indexes here are 0 to 2.
    stray.method = 40;
    stray.code = {0x24, 0x01};
    AbcBuilder::Body last;
    last.method = 2;
    last.code = {0x24, 0x02, 0x47};
    b.bodies = {body, stray, last};
    swf::smart_ptr<swf::abc_def> abc = read(b.bytes());
    // No body: empty code and zero counts.
    EXPECT_EQ(0, abc->get_method(0)->m_body.m_code.size());
    EXPECT_EQ(0, abc->get_method(0)->m_body.m_local_count);
    const swf::method_body& first = abc->get_method(1)->m_body;
    EXPECT_EQ(3, first.m_max_stack);
    EXPECT_EQ(4, first.m_local_count);
    EXPECT_EQ(1, first.m_init_scope_depth);
    EXPECT_EQ(5, first.m_max_scope_depth);
    EXPECT_EQ(3, first.m_code.size());
    ASSERT_EQ(1, first.m_exception.size());
    EXPECT_EQ(5, first.m_exception[0]->m_var_name);
    EXPECT_EQ(1, first.m_trait.size());
    // This body follows the stray one, so its three code bytes show that the reader went on at the
    // right place.
    EXPECT_EQ(3, abc->get_method(2)->m_body.m_code.size());

    // A second body for the same method replaces the first.
    b.bodies = {body, later};
    // Assigning abc lets go of the earlier abc_def, which the reference first points into, so
    // first must not be used from here on.
    abc = read(b.bytes());
    const swf::method_body& replaced = abc->get_method(1)->m_body;
    EXPECT_EQ(1, replaced.m_code.size());
    EXPECT_EQ(0, replaced.m_exception.size());
    EXPECT_EQ(0, replaced.m_trait.size());
    // The later body leaves localCount at the builder's default; a 4 here would be left over from
    // the replaced body.
    EXPECT_EQ(1, replaced.m_local_count);
}

TEST_F(AbcReaderTest, ClassesAreFoundByTheirQualifiedName)
{
    AbcBuilder b;
    // With no classes at all, both lookups must return null.
    EXPECT_EQ(nullptr, read(b.bytes())->get_class_constructor("Hero"));
    EXPECT_EQ(nullptr, read(b.bytes())->find_instance("Hero"));

    const std::uint32_t heroCtor = b.method("Hero", {0x47});
    const std::uint32_t villainCtor = b.method("Villain", {0x47});
    b.addClass("game", "Hero", heroCtor);
    b.addClass("", "Villain", villainCtor);
    // A class whose constructor index lies outside the method table.
    b.addClass("", "Broken", 77);
    swf::smart_ptr<swf::abc_def> abc = read(b.bytes());
    // A class in a package is found under package, dot and name; one in the empty package under
    // its bare name, with no leading dot.
    EXPECT_EQ(abc->get_method(heroCtor), abc->get_class_constructor("game.Hero"));
    EXPECT_EQ(abc->get_method(villainCtor), abc->get_class_constructor("Villain"));
    EXPECT_EQ(abc->m_instance[1].get_ptr(), abc->find_instance("Villain"));
    // The package is part of the key: leaving it out, or adding one the class does not have, finds
    // nothing.
    EXPECT_EQ(nullptr, abc->get_class_constructor("Hero"));
    EXPECT_EQ(nullptr, abc->get_class_constructor("game.Villain"));
    // The two lookups differ here: the instance exists, but index 77 has no method behind it, so
    // the constructor is null.
    EXPECT_NE(nullptr, abc->find_instance("Broken"));
    EXPECT_EQ(nullptr, abc->get_class_constructor("Broken"));
}

// A block cut anywhere, or with counts its bytes cannot hold, is refused
// with a log line; nothing is read beyond its end.
TEST_F(AbcReaderTest, HostileBlocksAreRefused)
{
    // Puts something in many of the tables, so that the cuts below fall inside pools, methods,
    // metadata, classes, scripts and bodies.
    AbcBuilder b;
    b.ints = {1, -2};
    b.doubles = {1.5};
    b.strings = {"pkg", "Hero"};
    b.nsSets = {{1}};
    const std::uint32_t ctor = b.method("Hero", {0xD0, 0x30, 0x47});
    b.addClass("pkg", "Hero", ctor, {b.slotTrait("speed")});
    AbcBuilder::Metadata md;
    md.items = {{1, 2}};
    b.metadata = {md};
    b.scripts = {AbcBuilder::Script()};
    const std::vector<std::uint8_t> whole = b.bytes();
    // The uncut block must be accepted first; otherwise the refusals below would prove nothing
    // about the cuts.
    read(whole);
    // Runs from an empty block up to one that lacks just its last byte.
    for (std::size_t cut = 0; cut < whole.size(); ++cut)
    {
        std::vector<std::uint8_t> part(whole.begin(), whole.begin() + static_cast<long>(cut));
        // Cleared for each cut, so the count of 1 below means one line from this read, neither
        // silence nor a series of follow-up messages.
        scriptLog().clear();
        read(part, false);
        EXPECT_EQ(1, countScriptLog("abc: the block runs short")) << cut;
    }

    // Counts far beyond the bytes: a pool, the methods, the instances.
    const std::vector<std::vector<std::uint8_t>> lies = {
        {0x10, 0x00, 0x2E, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x07},
        {0x10, 0x00, 0x2E, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x03},
        {0x10, 0x00, 0x2E, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x80, 0x04}};
    // Each block ends right after its huge count, with no entries behind it. Only the refusal is
    // checked here, not the log text.
    for (const std::vector<std::uint8_t>& lie : lies)
        read(lie, false);
}

} // namespace
