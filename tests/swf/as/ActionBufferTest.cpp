// Action buffers as native code uses them: copies sharing bytes, calling
// script functions by name with arguments given or described by a format,
// plug-in lookups, enumeration and running several buffers.
#include "ActionTestSupport.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

namespace
{

using swf::as_value;
using testsupport::ActionAssembler;
namespace act = testsupport::act;

// Tests that call a script function first run defineShow, whose function reports what it received
// as trace lines, so a lost, reordered or wrongly typed argument shows up as a changed line. The
// value stack is checked beside it, since a call must leave it as deep as it was.
class ScriptBuffers : public astest::ActionTest
{
protected:
    // Defines `show`, which traces its argument count, each argument with
    // its type and `this.name`, and answers "done".
    void defineShow()
    {
        ActionAssembler body;
        // Register 1 holds `this`, register 2 the arguments.
        body.push({ActionAssembler::reg(2), "length"}).op(act::GetMember).op(act::Trace);
        for (int i = 0; i < 3; ++i)
        {
            // The value is duplicated so that one copy becomes its type name and StringAdd joins
            // the two: 1 gives "1number". The loop reads three arguments whatever was passed, so a
            // call with two traces "undefinedundefined" for the third.
            body.push({ActionAssembler::reg(2), i}).op(act::GetMember).op(act::PushDuplicate).op(act::TypeOf);
            body.op(act::StringAdd).op(act::Trace);
        }
        body.push({ActionAssembler::reg(1), "name"}).op(act::GetMember).op(act::Trace);
        body.push({"done"}).op(act::Return);
        // This run only creates the function. 0x001 preloads `this` and 0x004 `arguments`, filling
        // the registers from 1 in that order.
        run(ActionAssembler().defineFunction2("show", 2, 0x004 | 0x001, {}, body));
        m_self = newObject();
        m_self->set_member("name", as_value("self"));
        astest::scriptLog().clear();
    }

    // Turns the variable arguments into the va_list that call_method_parsed takes. Each argument
    // must have the type its specifier reads, such as int for %d and double for %f.
    const char* parsed(const char* name, const char* format, ...)
    {
        va_list args;
        va_start(args, format);
        const char* result = swf::call_method_parsed(m_env.get(), m_self.get_ptr(), name, format, args);
        va_end(args);
        return result;
    }

    swf::smart_ptr<swf::as_object> m_self;
};

TEST_F(ScriptBuffers, CopiesShareBytesAndCarryThePool)
{
    ActionAssembler a;
    // The constant pool is the first action, so it is processed at offset 0 and the push can name
    // "p" as entry 0.
    a.constantPool({"p"}).push({ActionAssembler::pool8(0)});
    swf::action_buffer& original = run(a);
    EXPECT_EQ(original.get_bytes_ref_count(), 1);
    {
        swf::action_buffer copy(original);
        EXPECT_TRUE(copy.shares_bytes_with(original));
        EXPECT_EQ(original.get_bytes_ref_count(), 2);
        ASSERT_EQ(copy.get_dictionary().size(), 1);
        EXPECT_EQ(copy.get_dictionary()[0], "p");
        EXPECT_EQ(copy.get_decl_dict_processed_at(), 0);

        swf::action_buffer other;
        EXPECT_FALSE(other.shares_bytes_with(original));
        other = copy;
        EXPECT_TRUE(other.shares_bytes_with(original));
        EXPECT_EQ(original.get_bytes_ref_count(), 3);
        // Self-assignment must neither release the shared bytes nor count them twice.
        other = other;
        EXPECT_EQ(original.get_bytes_ref_count(), 3);
    }
    EXPECT_EQ(original.get_bytes_ref_count(), 1);
}

TEST_F(ScriptBuffers, CallMethodByNameWithArguments)
{
    defineShow();
    const as_value args[] = {as_value(1), as_value("two")};
    // Neither call below may leave arguments or a result behind, whether or not the name resolves.
    const int before = m_env->get_stack_size();
    EXPECT_EQ(swf::call_method(m_env.get(), m_self.get_ptr(), "show", args, 2), "done");
    EXPECT_EQ(traces(), (std::vector<std::string>{"2", "1number", "twostring", "undefinedundefined", "self"}));
    EXPECT_EQ(m_env->get_stack_size(), before);

    // A name that holds no function: the text of undefined, stack as it was.
    EXPECT_EQ(swf::call_method(m_env.get(), m_self.get_ptr(), "absent", args, 2), "undefined");
    EXPECT_EQ(m_env->get_stack_size(), before);
}

TEST_F(ScriptBuffers, CallMethodParsedReadsItsFormat)
{
    defineShow();
    EXPECT_STREQ(parsed("show", "%d, %s", 7, "seven"), "done");
    EXPECT_EQ(traces(), (std::vector<std::string>{"2", "7number", "sevenstring", "undefinedundefined", "self"}));

    astest::scriptLog().clear();
    // A tab and a bare comma also separate specifiers. The wide é arrives as its UTF-8 bytes C3
    // A9, and three arguments fill all of show's slots, so no undefined line appears.
    parsed("show", "%f\t%ls,%s", 2.5, L"\u00e9t\u00e9", "x");
    EXPECT_EQ(traces(), (std::vector<std::string>{"3", "2.5number", "\xC3\xA9t\xC3\xA9string", "xstring", "self"}));
    EXPECT_EQ(m_env->get_stack_size(), 0);
}

TEST_F(ScriptBuffers, CallMethodParsedFormatErrorsAreLoggedAndStopAtTheEnd)
{
    defineShow();
    // A bad specifier or character is logged and adds no argument, and reading goes on after it:
    // "%d %lq %d" still passes 2.
    const struct
    {
        const char* format;
        const char* logged;
        int arguments;
    } rows[] = {
        {"%d %x", "invalid fmt '%x'", 1},
        {"%d %lq %d", "invalid fmt '%lq'", 2},
        {"%d ;", "invalid char ';'", 1},
        // A lone "%" or "%l" at the end: the format ends there.
        {"%d %", "invalid fmt '%", 1},
        {"%d %l", "invalid fmt '%l", 1},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.format);
        astest::scriptLog().clear();
        // Two ints cover each row, since no format holds more than two %d.
        EXPECT_STREQ(parsed("show", row.format, 4, 5), "done");
        EXPECT_EQ(astest::countScriptLog(row.logged), 1);
        ASSERT_FALSE(traces().empty());
        EXPECT_EQ(traces()[0], std::to_string(row.arguments));
        EXPECT_EQ(m_env->get_stack_size(), 0);
    }
}

TEST_F(ScriptBuffers, PluginsLoadNothingAndEachNameIsTriedOnce)
{
    // Both lookups run under one capture, so the single message shows that the second did not try
    // the library again.
    testing::internal::CaptureStdout();
    const swf::array<as_value> args;
    EXPECT_EQ(swf::action_buffer::load_as_plugin(m_player.get_ptr(), "Widget", args), nullptr);
    EXPECT_EQ(swf::action_buffer::load_as_plugin(m_player.get_ptr(), "Widget", args), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "can't load shared library 'libWidget.so'\n");
    EXPECT_EQ(swf::get_shared_libs()->size(), 1);
    // The failed name stays in the table as an entry, so it is cleared here to keep it from later
    // tests.
    swf::clear_shared_libs();
}

TEST_F(ScriptBuffers, EnumeratePushesTheMarkerFirst)
{
    // Without an object just the null marker is pushed. With one, the marker lies below the names,
    // so code popping names knows it is done when it reaches null.
    swf::action_buffer::enumerate(m_env.get(), nullptr);
    swf::smart_ptr<swf::as_object> o = newObject();
    o->set_member("only", as_value(1));
    swf::action_buffer::enumerate(m_env.get(), o.get_ptr());
    EXPECT_EQ(stack(), (std::vector<std::string>{"null", "null", "only"}));
}

TEST_F(ScriptBuffers, ExecuteActionsRunsEachInOrder)
{
    // These bytes are passed without the End that run() adds. The list below holds raw pointers,
    // so both owners must outlive execute_actions.
    std::unique_ptr<swf::action_buffer> first = astest::readActions(ActionAssembler().push({"one"}).op(act::Trace).bytes());
    std::unique_ptr<swf::action_buffer> second = astest::readActions(ActionAssembler().push({"two"}).op(act::Trace).bytes());
    swf::array<swf::action_buffer*> list;
    list.push_back(first.get());
    list.push_back(second.get());
    list.push_back(first.get());
    swf::execute_actions(m_env.get(), list);
    EXPECT_EQ(traces(), (std::vector<std::string>{"one", "two", "one"}));
}

// A range of a buffer runs within the buffer whatever length it is given.
TEST_F(ScriptBuffers, RangesAreCutAtTheBuffersEnd)
{
    std::unique_ptr<swf::action_buffer> b = astest::readActions(ActionAssembler().push({"a"}).op(act::Trace).bytes());
    const swf::array<swf::with_stack_entry> noScopes;
    // The length reaches far past the end, so the range is cut and the whole buffer runs: this is
    // the one "a" traced.
    b->execute(m_env.get(), 0, 1 << 30, nullptr, noScopes, false);
    b->execute(m_env.get(), b->get_length(), 10, nullptr, noScopes, false);
    // A negative start traces nothing. Were it moved up to 0 with the length kept, a second "a"
    // would appear.
    b->execute(m_env.get(), -5, 10, nullptr, noScopes, false);
    b->execute(m_env.get(), 0, 0, nullptr, noScopes, false);
    EXPECT_EQ(traces(), (std::vector<std::string>{"a"}));
    EXPECT_EQ(errorCount(), 0);
}

} // namespace
