// The AVM2 executor: each instruction of its subset, the scope stack, the
// call entry, and methods that break the limits of their code (popping
// below the stack, reading registers, pool entries or operands they do not
// have), which end with a log line.
#include "ScriptTestSupport.h"

#include "as/abc_def.h"
#include "as/swf_avm2.h"
#include "support/AbcBuilder.h"

#include <gtest/gtest.h>

namespace
{

using namespace astest;
using testsupport::AbcBuilder;

typedef std::vector<std::uint8_t> Code;

class Avm2Test : public ScriptTest
{
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        m_self = newObject();
    }

    void TearDown() override
    {
        m_self = nullptr;
        m_abc = nullptr;
        ScriptTest::TearDown();
    }

    // The multiname index of a name in the empty namespace.
    std::uint8_t name(const char* text) { return static_cast<std::uint8_t>(m_builder.qname("", text)); }

    // Reads the builder's block with one more method holding `code`.
    swf::as_3_function* load(const Code& code, std::uint32_t localCount = 1)
    {
        const std::uint32_t index = m_builder.method("test", code, localCount);
        const std::vector<std::uint8_t> bytes = m_builder.bytes();
        m_abc = new swf::abc_def(m_player.get_ptr());
        EXPECT_TRUE(m_abc->read(bytes.data(), static_cast<int>(bytes.size()), m_player.get_ptr()));
        return m_abc->get_method(static_cast<int>(index));
    }

    // Runs the code with m_self as this and the arguments given; the
    // result starts as `preset`.
    swf::as_value run(const Code& code, const std::vector<swf::as_value>& args = {},
                      const swf::as_value& preset = swf::as_value(), std::uint32_t localCount = 1)
    {
        swf::as_3_function* f = load(code, localCount);
        EXPECT_TRUE(f);
        swf::as_value result = preset;
        if (!f)
            return result;
        swf::as_environment env(m_player.get_ptr());
        for (auto it = args.rbegin(); it != args.rend(); ++it)
            env.push(*it);
        const swf::as_value self(m_self.get_ptr());
        (*f)(swf::fn_call(&result, m_self.get_ptr(), &self, &env, static_cast<int>(args.size()),
                          env.get_top_index()));
        return result;
    }

    bool has(const char* member) { return m_self->get_own_member(member, nullptr); }
    swf::as_value own(const char* member)
    {
        swf::as_value v;
        m_self->get_own_member(member, &v);
        return v;
    }

    AbcBuilder m_builder;
    swf::smart_ptr<swf::abc_def> m_abc;
    swf::smart_ptr<swf::as_object> m_self;
};

TEST_F(Avm2Test, PushesLandInProperties)
{
    const std::uint8_t v = name("v");
    const std::uint8_t w = name("w");
    const std::uint8_t x = name("x");
    const std::uint8_t y = name("y");
    const std::uint8_t text = static_cast<std::uint8_t>(m_builder.string("hello"));
    const std::uint8_t negative = static_cast<std::uint8_t>(m_builder.integer(-70000));
    const std::uint8_t half = static_cast<std::uint8_t>(m_builder.real(0.5));
    // pushbyte 0xFF is -1 and takes one operand byte: the next instruction
    // follows at once.
    run({0xD0, 0x24, 0xFF, 0x68, v, 0xD0, 0x2C, text, 0x68, w, 0xD0, 0x2D, negative, 0x68, x, 0xD0, 0x2F, half,
         0x68, y, 0x47});
    EXPECT_EQ(-1.0, own("v").to_number());
    EXPECT_STREQ("hello", own("w").to_string());
    EXPECT_TRUE(own("x").is_number());
    EXPECT_EQ(-70000.0, own("x").to_number());
    EXPECT_EQ(0.5, own("y").to_number());
    EXPECT_EQ(0, countScriptLog("AVM2"));
}

TEST_F(Avm2Test, ReturnvoidEndsTheMethodAndClearsTheResult)
{
    const std::uint8_t v = name("v");
    const swf::as_value result = run({0x47, 0xD0, 0x24, 0x01, 0x68, v}, {}, swf::as_value(5));
    EXPECT_TRUE(result.is_undefined());
    EXPECT_FALSE(has("v"));
    // Without returnvoid the result stays as the caller set it.
    EXPECT_EQ(5.0, run({0xD0, 0x24, 0x02, 0x68, v}, {}, swf::as_value(5)).to_number());
    EXPECT_EQ(2.0, own("v").to_number());
    // Empty code ends at once.
    EXPECT_EQ(5.0, run({}, {}, swf::as_value(5)).to_number());
}

TEST_F(Avm2Test, CallpropvoidPassesArgumentsInSourceOrder)
{
    std::vector<std::string> args;
    swf::as_object* receiver = nullptr;
    int calls = 0;
    m_self->set_member("f", swf::as_value(newFunction([&](const swf::fn_call& fn) {
                                 ++calls;
                                 args = argTexts(fn);
                                 receiver = fn.this_ptr;
                                 if (fn.result)
                                     fn.result->set_double(99);
                             }).get_ptr()));
    const std::uint8_t f = name("f");
    const std::uint8_t a = static_cast<std::uint8_t>(m_builder.string("first"));
    const std::uint8_t b = static_cast<std::uint8_t>(m_builder.string("second"));
    const std::uint8_t v = name("v");
    // The object under the call stays for the initproperty after it.
    run({0xD0, 0xD0, 0x2C, a, 0x2C, b, 0x4F, f, 0x02, 0x24, 0x07, 0x68, v});
    EXPECT_EQ(1, calls);
    EXPECT_EQ((std::vector<std::string>{"first", "second"}), args);
    EXPECT_EQ(m_self.get_ptr(), receiver);
    EXPECT_EQ(7.0, own("v").to_number());
}

TEST_F(Avm2Test, CallpropvoidOnAReceiverWithoutTheMemberPopsAndDoesNothing)
{
    const std::uint8_t missing = name("missing");
    const std::uint8_t v = name("v");
    run({0xD0, 0xD0, 0x24, 0x01, 0x4F, missing, 0x01, 0x24, 0x07, 0x68, v});
    EXPECT_EQ(7.0, own("v").to_number());
    // A number as receiver: no object, no call.
    run({0xD0, 0x24, 0x03, 0x4F, name("toString"), 0x00, 0x24, 0x08, 0x68, v});
    EXPECT_EQ(8.0, own("v").to_number());
}

TEST_F(Avm2Test, ScopeSearches)
{
    const std::uint8_t v = name("v");
    const std::uint8_t w = name("w");
    const std::uint8_t trace = name("trace");
    const std::uint8_t nothing = name("nothingKnowsThis");
    // Misses: getlex pushes undefined, findpropstrict and findproperty a
    // null object.
    run({0xD0, 0x60, nothing, 0x68, v, 0xD0, 0x5D, nothing, 0x68, w, 0xD0, 0x5E, nothing, 0x68, name("x")});
    EXPECT_TRUE(has("v"));
    EXPECT_TRUE(own("v").is_undefined());
    EXPECT_TRUE(own("w").is_null());
    EXPECT_TRUE(own("x").is_null());
    // Hits in the global object: the scope entry and the value.
    run({0xD0, 0x5D, trace, 0x68, w, 0xD0, 0x60, trace, 0x68, v});
    EXPECT_EQ(m_player->get_global(), own("w").to_object());
    EXPECT_TRUE(own("v").is_function());
    // pushscope puts an object on top of the scope stack, searched first.
    swf::smart_ptr<swf::as_object> inner = newObject();
    inner->set_member("trace", swf::as_value("shadowed"));
    m_self->set_member("inner", swf::as_value(inner.get_ptr()));
    run({0xD0, 0x66, name("inner"), 0x30, 0xD0, 0x60, trace, 0x68, v, 0xD0, 0x5D, trace, 0x68, w});
    EXPECT_STREQ("shadowed", own("v").to_string());
    EXPECT_EQ(inner.get_ptr(), own("w").to_object());
}

TEST_F(Avm2Test, TheEventPackageIsTheSecondScope)
{
    swf::as_value flash;
    swf::as_value events;
    ASSERT_TRUE(m_player->get_global()->get_member("flash", &flash));
    ASSERT_TRUE(flash.get_member("Events", &events));
    ASSERT_TRUE(events.to_object() && events.to_object()->is(37));
    const std::uint8_t v = name("v");
    const std::uint8_t w = name("w");
    run({0xD0, 0x60, name("MouseEvent"), 0x68, v, 0xD0, 0x5D, name("MouseEvent"), 0x68, w});
    ASSERT_TRUE(own("v").to_object());
    EXPECT_TRUE(own("v").to_object()->is(38));
    EXPECT_EQ(events.to_object(), own("w").to_object());
    // The search starts at the top: the package answers before the global
    // object when both know a name.
    events.to_object()->set_member("trace", swf::as_value("shadowed"));
    run({0xD0, 0x5D, name("trace"), 0x68, w});
    EXPECT_EQ(events.to_object(), own("w").to_object());
}

TEST_F(Avm2Test, GetpropertyReadsObjectsOnly)
{
    swf::smart_ptr<swf::as_object> inner = newObject();
    inner->set_member("size", swf::as_value(12));
    m_self->set_member("inner", swf::as_value(inner.get_ptr()));
    const std::uint8_t v = name("v");
    const std::uint8_t w = name("w");
    const std::uint8_t x = name("x");
    const std::uint8_t size = name("size");
    run({0xD0, 0xD0, 0x66, name("inner"), 0x66, size, 0x68, v, 0xD0, 0x24, 0x03, 0x66, name("toString"), 0x68, w,
         0xD0, 0xD0, 0x66, name("absent"), 0x68, x});
    EXPECT_EQ(12.0, own("v").to_number());
    // A number is no object, whatever methods its kind has.
    EXPECT_TRUE(has("w"));
    EXPECT_TRUE(own("w").is_undefined());
    EXPECT_TRUE(has("x"));
    EXPECT_TRUE(own("x").is_undefined());
}

TEST_F(Avm2Test, ConstructsuperPopsItsArgumentsAndTheObject)
{
    const std::uint8_t v = name("v");
    run({0xD0, 0xD0, 0x24, 0x01, 0x24, 0x02, 0x49, 0x02, 0x24, 0x05, 0x68, v});
    EXPECT_EQ(5.0, own("v").to_number());
}

TEST_F(Avm2Test, UnknownOpcodesEndTheMethod)
{
    const std::uint8_t v = name("v");
    run({0x48, 0xD0, 0x24, 0x01, 0x68, v});
    EXPECT_EQ(1, countScriptLog("M:TODO opcode 0x48\n"));
    EXPECT_FALSE(has("v"));
    run({0xD0, 0x24, 0x01, 0x68, v, 0xA0, 0xD0, 0x24, 0x02, 0x68, v});
    EXPECT_EQ(1, countScriptLog("M:TODO opcode 0xA0\n"));
    EXPECT_EQ(1.0, own("v").to_number());
}

TEST_F(Avm2Test, ArgumentsStayOutOfTheRegisters)
{
    const std::uint8_t v = name("v");
    const std::uint8_t w = name("w");
    run({0xD0, 0xD1, 0x68, v, 0xD0, 0xD2, 0x68, w}, {swf::as_value(1), swf::as_value(2)}, swf::as_value(), 3);
    EXPECT_TRUE(has("v"));
    EXPECT_TRUE(own("v").is_undefined());
    EXPECT_TRUE(own("w").is_undefined());
    // Register 0 is this.
    run({0xD0, 0xD0, 0x68, v});
    EXPECT_EQ(m_self.get_ptr(), own("v").to_object());
}

// Methods that break their code's limits end where they do, with a line.
TEST_F(Avm2Test, BrokenMethodsEndWithALogLine)
{
    const std::uint8_t v = name("v");
    struct Case
    {
        Code code;
        std::uint32_t localCount;
        const char* line;
    };
    // What follows a fault never runs: the tail would set v.
    const Code t = {0xD0, 0x24, 0x09, 0x68, v};
    const auto withTail = [&t](Code code) {
        code.insert(code.end(), t.begin(), t.end());
        return code;
    };
    const Case cases[] = {
        {withTail({0x30}), 1, "needs 1 values, the stack holds 0"},
        {withTail({0xD0, 0x68, v}), 1, "needs 2 values, the stack holds 1"},
        {withTail({0x4F, v, 0x01}), 1, "needs 2 values"},
        {withTail({0xD0, 0x49, 0x03}), 1, "needs 4 values"},
        {withTail({0xD2}), 1, "register 2 is outside the method's 2"},
        {withTail({0xD3}), 0, "register 3 is outside the method's 1"},
        {withTail({0x2C, 0x7F}), 1, "string index 127 is outside its pool"},
        {withTail({0x2D, 0x7F}), 1, "integer index 127"},
        {withTail({0x2F, 0x7F}), 1, "double index 127"},
        {withTail({0x60, 0x7F}), 1, "multiname index 127"},
        {{0x24}, 1, "runs past the end of the code"},
        {{0x2C, 0x81}, 1, "runs past the end of the code"},
        {{0x4F, v}, 1, "runs past the end of the code"},
        {{0xD0, 0x24, 0x01, 0x68}, 1, "runs past the end of the code"},
    };
    for (const Case& c : cases)
    {
        scriptLog().clear();
        m_self = newObject();
        run(c.code, {}, swf::as_value(), c.localCount);
        EXPECT_EQ(1, countScriptLog(c.line)) << c.line;
        EXPECT_FALSE(has("v")) << c.line;
    }
}

TEST_F(Avm2Test, AMethodCallingItselfStopsAtTheDepthLimit)
{
    swf::as_3_function* f = load({0xD0, 0x4F, name("again"), 0x00, 0x47});
    m_self->set_member("again", swf::as_value(f));
    swf::as_value self(m_self.get_ptr());
    swf::as_value result;
    swf::as_environment env(m_player.get_ptr());
    (*f)(swf::fn_call(&result, m_self.get_ptr(), &self, &env, 0, 0));
    EXPECT_EQ(1, countScriptLog("methods nested 256 deep"));
    m_self->set_member("again", swf::as_value());
}

// A method calling itself twice makes a tree of calls that the depth limit
// alone would let grow beyond any time: the run stops at the limit of
// instructions, counted over every method it calls.
TEST_F(Avm2Test, CallTreesStopAtTheInstructionLimit)
{
    swf::script_limits limits;
    limits.max_actions = 1000;
    swf::set_script_limits(limits);
    const std::uint8_t again = name("again");
    swf::as_3_function* f = load({0xD0, 0x4F, again, 0x00, 0xD0, 0x4F, again, 0x00});
    m_self->set_member("again", swf::as_value(f));
    for (int run = 0; run < 2; ++run)
    {
        scriptLog().clear();
        swf::as_value self(m_self.get_ptr());
        swf::as_environment env(m_player.get_ptr());
        (*f)(swf::fn_call(nullptr, m_self.get_ptr(), &self, &env, 0, 0));
        // Each outermost run gets the whole allowance again.
        EXPECT_EQ(1, countScriptLog("AVM2: methods ran 1000 instructions without ending -- stopped")) << run;
    }
    m_self->set_member("again", swf::as_value());
    swf::set_script_limits(swf::script_limits());
}

// A block owns its methods, a method does not own its block: dropping the
// block frees both, and a method kept alive on its own does nothing.
TEST_F(Avm2Test, AMethodOutlivingItsBlockDoesNothing)
{
    const std::uint8_t v = name("v");
    swf::smart_ptr<swf::as_3_function> f = load({0xD0, 0x24, 0x01, 0x68, v});
    swf::weak_ptr<swf::abc_def> block = m_abc.get_ptr();
    m_abc = nullptr;
    EXPECT_EQ(nullptr, block.get_ptr());
    EXPECT_EQ(nullptr, f->get_abc());
    swf::as_value self(m_self.get_ptr());
    swf::as_environment env(m_player.get_ptr());
    (*f)(swf::fn_call(nullptr, m_self.get_ptr(), &self, &env, 0, 0));
    EXPECT_FALSE(has("v"));
}

TEST_F(Avm2Test, WithoutAThisObjectTheTargetIsThis)
{
    const std::uint8_t v = name("v");
    swf::as_3_function* f = load({0xD0, 0xD0, 0x68, v});
    swf::as_environment env(m_player.get_ptr());
    env.set_target(m_self.get_ptr());
    swf::as_value none;
    (*f)(swf::fn_call(nullptr, nullptr, &none, &env, 0, 0));
    EXPECT_EQ(m_self.get_ptr(), own("v").to_object());
}

} // namespace
