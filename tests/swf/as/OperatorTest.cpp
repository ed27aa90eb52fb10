// The interpreter's stack, arithmetic, bit, comparison and string actions,
// one table of (stack, action, result), and what actions do on a stack
// that holds fewer operands than they take.
#include "ActionTestSupport.h"

#include "base/ev_timer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

using testsupport::ActionAssembler;
namespace act = testsupport::act;
using swf::as_value;

// Adds nothing to its base fixture. The tests share the base's environment m_env, whose stack
// outlives a run, so a test that runs more than one case empties the stack before each.
class ScriptOperators : public astest::ActionTest
{
};

// One case: the operands, the action to run on them and the single value it must leave. The items
// are listed bottom first, so the last one is the top of the stack; for Subtract, {7, 10} means 7
// - 10 and gives -3.
struct OperatorRow
{
    // Goes into the failure trace, since every row fails at the same source lines.
    const char* label;
    std::vector<ActionAssembler::Item> pushed;
    std::uint8_t code;
    const char* type;
    const char* text;
};

// Runs each row on an emptied stack, then checks the depth, the kind and the text of what is left.
TEST_F(ScriptOperators, OneTableOfStacksActionsAndResults)
{
    const double nan = std::nan("");
    // Several rows pin conversion rules. Shift counts keep their low 8 bits: 288 becomes 32, which
    // shifts everything out, and 257 becomes 1. Signed conversion saturates: 3e9 becomes
    // 2147483647, whose low 16 bits are 65535, where wrapping would give 24064. Unsigned
    // conversion clamps too: -1 becomes 0, and 2^32 becomes 4294967295, which reads back as -1.
    // Less2 and Greater follow the kind of the lower operand: "10" precedes "9" as text, but 10 is
    // not below 9. StringExtract positions start at 1, and a lower start means 1.
    const OperatorRow rows[] = {
        {"Add2 text and number", {"1", 2}, act::Add2, "string", "12"},
        {"Add2 number and text", {1, "2"}, act::Add2, "string", "12"},
        {"Add2 numbers", {1, 2}, act::Add2, "number", "3"},
        {"Add2 boolean counts as number", {true, 2}, act::Add2, "number", "3"},
        {"Add of texts is arithmetic", {"1", "2"}, act::Add, "number", "3"},
        {"Subtract", {7, 10}, act::Subtract, "number", "-3"},
        {"Multiply", {1.5, 4}, act::Multiply, "number", "6"},
        {"Divide", {7, 2}, act::Divide, "number", "3.5"},
        {"Modulo by zero", {7, 0}, act::Modulo, "undefined", "undefined"},
        {"Modulo of a negative", {-7, 2}, act::Modulo, "number", "-1"},
        {"Modulo of a fraction", {7.5, 2}, act::Modulo, "number", "1.5"},
        {"Increment a text", {"41"}, act::Increment, "number", "42"},
        {"Decrement", {0}, act::Decrement, "number", "-1"},
        {"shift left by 32", {1, 32}, act::BitLShift, "number", "0"},
        {"shift left by 288 uses the low 8 bits", {1, 288}, act::BitLShift, "number", "0"},
        {"shift left by 257", {1, 257}, act::BitLShift, "number", "2"},
        {"shift right with sign by 40", {-8, 40}, act::BitRShift, "number", "-1"},
        {"shift right with sign by 1", {-8, 1}, act::BitRShift, "number", "-4"},
        {"unsigned shift of -1 by 0", {-1, 0}, act::BitURShift, "number", "0"},
        {"unsigned shift of 3e9", {3e9, 1}, act::BitURShift, "number", "1500000000"},
        {"unsigned shift of 2^32", {4294967296.0, 0}, act::BitURShift, "number", "-1"},
        {"unsigned shift by 32", {3e9, 32}, act::BitURShift, "number", "0"},
        {"3e9 as an integer saturates", {3e9, 0xFFFF}, act::BitAnd, "number", "65535"},
        {"-3e9 as an integer saturates", {-3e9, 0}, act::BitOr, "number", "-2147483648"},
        {"NaN as an integer is 0", {nan, 5}, act::BitXor, "number", "5"},
        {"BitAnd", {12, 10}, act::BitAnd, "number", "8"},
        {"Equals of text and number: kinds differ", {"1", 1}, act::Equals2, "boolean", "false"},
        {"Equals of numbers", {2, 2.0}, act::Equals, "boolean", "true"},
        {"Equals of kinds that differ", {1, true}, act::Equals2, "boolean", "false"},
        {"StrictEquals", {"a", "a"}, act::StrictEquals, "boolean", "true"},
        {"Less", {1, 2}, act::Less, "boolean", "true"},
        {"Less2 by text when the lower is a string", {"10", 9}, act::Less2, "boolean", "true"},
        {"Less2 by number when the lower is a number", {10, "9"}, act::Less2, "boolean", "false"},
        {"Greater by text", {"9", 10}, act::Greater, "boolean", "true"},
        {"Greater by number", {9, "10"}, act::Greater, "boolean", "false"},
        {"NaN is not less", {nan, 1}, act::Less2, "boolean", "false"},
        {"NaN is not greater", {1, nan}, act::Greater, "boolean", "false"},
        {"undefined is not less", {ActionAssembler::undefined(), 1}, act::Less, "boolean", "false"},
        {"And", {1, 0}, act::And, "boolean", "false"},
        {"Or", {0, "x"}, act::Or, "boolean", "true"},
        {"Not", {""}, act::Not, "boolean", "true"},
        {"StringEquals", {"ab", "ab"}, act::StringEquals, "boolean", "true"},
        {"StringLess", {"a", "b"}, act::StringLess, "boolean", "true"},
        {"StringGreater", {"a", "b"}, act::StringGreater, "boolean", "false"},
        {"StringAdd of numbers", {1, 2}, act::StringAdd, "string", "12"},
        {"StringLength counts characters", {"\xC3\xA9t\xC3\xA9"}, act::StringLength, "number", "3"},
        {"StringExtract from 2 for 3", {"hello", 2, 3}, act::StringExtract, "string", "ell"},
        {"StringExtract from 0 for 2", {"hello", 0, 2}, act::StringExtract, "string", "he"},
        {"StringExtract from 4 for 10", {"hello", 4, 10}, act::StringExtract, "string", "lo"},
        {"StringExtract for -1", {"hello", 1, -1}, act::StringExtract, "string", ""},
        {"StringExtract past the end", {"hello", 9, 2}, act::StringExtract, "string", ""},
        {"StringExtract counts bytes", {"\xC3\xA9t\xC3\xA9", 1, 2}, act::StringExtract, "string", "\xC3\xA9"},
        {"StringExtract from the lowest integer", {"hello", -2147483647.0 - 1, 2}, act::StringExtract, "string",
         "he"},
        {"CharToAscii of 0xC3", {"\xC3\xA9"}, act::CharToAscii, "number", "-61"},
        {"CharToAscii of nothing", {""}, act::CharToAscii, "number", "0"},
        {"AsciiToChar", {65}, act::AsciiToChar, "string", "A"},
        {"AsciiToChar of 256 is empty", {256}, act::AsciiToChar, "string", ""},
        {"ToInteger of -2.5", {-2.5}, act::ToInteger, "number", "-3"},
        {"ToInteger of NaN", {nan}, act::ToInteger, "number", "0"},
        {"ToNumber", {"2.5"}, act::ToNumber, "number", "2.5"},
        {"ToString", {true}, act::ToString, "string", "true"},
        {"TypeOf null", {ActionAssembler::null()}, act::TypeOf, "string", "null"},
        {"TypeOf a number", {1}, act::TypeOf, "string", "number"},
        {"RandomNumber of -5", {-5}, act::RandomNumber, "number", "0"},
        {"RandomNumber of 0", {0}, act::RandomNumber, "number", "0"},
        {"RandomNumber of 1", {1}, act::RandomNumber, "number", "0"},
        {"float items", {ActionAssembler::f32(0.25f), 1}, act::Add2, "number", "1.25"},
    };
    for (const OperatorRow& row : rows)
    {
        SCOPED_TRACE(row.label);
        // A result left by the row before would break the depth check below.
        m_env->set_stack_size(0);
        ActionAssembler a;
        for (const ActionAssembler::Item& item : row.pushed)
            a.push({item});
        a.op(row.code);
        run(a);
        // Exactly one value shows that the operands were consumed as well as the result pushed. A
        // wrong depth ends the whole test here, before top(0) is read.
        ASSERT_EQ(m_env->get_stack_size(), 1);
        // The kind is checked apart from the text because the number 3 and the string "3" print
        // alike.
        EXPECT_STREQ(m_env->top(0)._typeof(), row.type);
        EXPECT_EQ(std::string(m_env->top(0).to_string()), row.text);
    }
    // Checked once after the loop, so it covers the whole table, including modulo by zero and the
    // out-of-range extracts.
    EXPECT_EQ(errorCount(), 0);
}

TEST_F(ScriptOperators, StackShufflesAndPop)
{
    ActionAssembler a;
    // Bottom first, the stack goes 1 2, then 2 1 after the swap, 2 1 1 after the duplicate, 2 1 1
    // 3 after the push, and the pop takes the 3 off again.
    a.push({1, 2}).op(act::StackSwap).op(act::PushDuplicate).push({3}).op(act::Pop);
    run(a);
    EXPECT_EQ(stack(), (std::vector<std::string>{"2", "1", "1"}));

    m_env->set_stack_size(0);
    astest::scriptLog().clear();
    run(ActionAssembler().op(act::Pop));
    // Popping an empty stack is reported once, and the depth stays at 0 instead of going negative.
    EXPECT_EQ(astest::countScriptLog("error: empty stack"), 1);
    EXPECT_EQ(m_env->get_stack_size(), 0);
}

TEST_F(ScriptOperators, RandomNumbersStayBelowTheirBound)
{
    // The values are random, so this samples the range: each of the 50 draws must be a whole
    // number from 0 to 6.
    for (int i = 0; i < 50; ++i)
    {
        m_env->set_stack_size(0);
        run(ActionAssembler().push({7}).op(act::RandomNumber));
        const double v = m_env->top(0).to_number();
        EXPECT_GE(v, 0);
        EXPECT_LT(v, 7);
        EXPECT_EQ(v, std::floor(v));
    }
}

// Operands missing below the bottom read as undefined, where they would
// have been; the action still leaves its one result.
TEST_F(ScriptOperators, ShortStacksReadUndefinedBelowTheBottom)
{
    // There is no type column here; only the text of the top value is compared. In the
    // StringExtract row, 1 is the length, "ab" is the start and counts as 0, and the missing text
    // reads as "undefined", whose first character is "u".
    const struct
    {
        const char* label;
        std::vector<ActionAssembler::Item> pushed;
        std::uint8_t code;
        const char* text;
    } rows[] = {
        {"Add2 on an empty stack", {}, act::Add2, "NaN"},
        {"Add2 on one value: the value is the top", {"x"}, act::Add2, "undefinedx"},
        {"StringExtract on two values: the text is undefined", {"ab", 1}, act::StringExtract, "u"},
        {"Less2 on one value", {1}, act::Less2, "false"},
        {"StackSwap on one value", {"x"}, act::StackSwap, "undefined"},
        {"TypeOf on nothing", {}, act::TypeOf, "undefined"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.label);
        m_env->set_stack_size(0);
        // Cleared for each row so that the count below sees only this row's message.
        astest::scriptLog().clear();
        ActionAssembler a;
        for (const ActionAssembler::Item& item : row.pushed)
            a.push({item});
        a.op(row.code);
        run(a);
        // At least one, not exactly one: StackSwap on a single value leaves two, with the
        // undefined on top.
        ASSERT_GE(m_env->get_stack_size(), 1);
        EXPECT_EQ(std::string(m_env->top(0).to_string()), row.text);
        // One message per action, however many operands are missing: Add2 on an empty stack lacks
        // two and still logs once.
        EXPECT_EQ(astest::countScriptLog("the stack holds"), 1);
    }
}

// Counts read from the stack never take more values than are there.
TEST_F(ScriptOperators, CountsFromTheStackAreBoundedByItsDepth)
{
    int calls = 0;
    // Starts at -1 so that a call with no arguments could be told from no call at all.
    int seen = -1;
    // The lambda captures the two locals by reference, so the function may be called only while
    // this test body runs.
    m_player->get_global()->set_member("f", as_value(newFunction([&](const swf::fn_call& fn) {
                                                 ++calls;
                                                 seen = fn.nargs;
                                             }).get_ptr()));
    // The name is on top, the argument count below it and the arguments below that. With 1000
    // claimed and only "a" left, the function gets one argument.
    run(ActionAssembler().push({"a", 1000, "f"}).op(act::CallFunction));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, 1);
    ASSERT_EQ(m_env->get_stack_size(), 1);

    m_env->set_stack_size(0);
    // 50 elements are claimed but only "x" and 1 lie below the count, so the array's length is 2.
    run(ActionAssembler().push({"x", 1, 50}).op(act::InitArray).push({"length"}).op(act::GetMember));
    EXPECT_EQ(stack(), (std::vector<std::string>{"2"}));

    m_env->set_stack_size(0);
    // Nine pairs are claimed and one is there: the name "k" with its value 5 above it.
    run(ActionAssembler().push({"k", 5, 9}).op(act::InitObject).push({"k"}).op(act::GetMember));
    EXPECT_EQ(stack(), (std::vector<std::string>{"5"}));
}

// Kept outside the test because scriptClock takes no arguments and the test has to move the time
// between two runs.
std::uint64_t s_scriptClock = 0;
std::uint64_t scriptClock()
{
    return s_scriptClock;
}

TEST_F(ScriptOperators, GetTimeCountsFromThePlayersStartOnTheTickClock)
{
    // A start other than 0 shows that GetTime subtracts it: 5000 - 5000 gives 0, then 5250 - 5000
    // gives 250.
    s_scriptClock = 5000;
    swf::ev_timer::set_ticks_source(scriptClock);
    // The fixture's player existed before the clock was replaced, so a new one is made under it,
    // with an environment of its own.
    m_player = new swf::player(nullptr);
    m_env.reset(new swf::as_environment(m_player.get_ptr()));
    run(ActionAssembler().op(act::GetTime));
    s_scriptClock += 250;
    run(ActionAssembler().op(act::GetTime));
    // The tick source is not tied to this fixture's player, so it is unset here to keep later
    // tests off the stopped clock.
    swf::ev_timer::set_ticks_source(nullptr);
    EXPECT_EQ(stack(), (std::vector<std::string>{"0", "250"}));
}

} // namespace
