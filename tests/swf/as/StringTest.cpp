// The String methods as scripts call them on string values, the global
// String conversion, and the integer parser parseInt relies on.
#include "BuiltinTestSupport.h"

#include "as/as_string.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

// é: two bytes, one character.
#define STRING_TEST_E_ACUTE "\xC3\xA9"
// É differs from é in its second byte alone. The toLowerCase row uses it to show that bytes
// outside A-Z pass through unchanged.
#define STRING_TEST_CAPITAL_E_ACUTE "\xC3\x89"

namespace
{

using testsupport::ActionAssembler;
namespace act = testsupport::act;

// m_player and m_env, which the tests below use, are inherited; the class exists to give this
// suite its own name.
class StringMethods : public astest::BuiltinTest
{
};

// Each row is one call, compared as the text describe makes of its result. Strings stand in
// quotes, so an empty text and undefined differ. The pieces of an array stand unquoted between
// bars, so [a||b] holds an empty piece in the middle.
TEST_F(StringMethods, TableOfCalls)
{
    // As an argument NaN counts as 0: charAt gives the first character, and fromCharCode gives the
    // empty text just as it does for 0.
    const double nan = std::nan("");
    // In aébé the bytes are a at 0, é at 1 and 2, b at 3, é at 4 and 5. indexOf for é from byte 2
    // thus finds byte 4 but answers 3, because results count characters while starts count bytes.
    const struct
    {
        const char* receiver;
        const char* method;
        // An empty list calls the method with no arguments, and the defaults differ: charAt takes
        // position 0, substring and slice take the whole text, substr gives undefined.
        std::vector<ActionAssembler::Item> args;
        // The range methods treat the same numbers differently. On abcde, substring(3, 1) swaps
        // its ends and gives bc, while slice(3, 1) keeps their order and gives the empty text;
        // slice(1, -1) ends at 5 - 1 = 4 and gives bcd.
        const char* expected;
    } rows[] = {
        // A two-byte character is one character to charAt and charCodeAt.
        {"a" STRING_TEST_E_ACUTE "b", "charAt", {1}, "\"" STRING_TEST_E_ACUTE "\""},
        {"a" STRING_TEST_E_ACUTE "b", "charAt", {2}, "\"b\""},
        {"a" STRING_TEST_E_ACUTE "b", "charCodeAt", {1}, "233"},
        {"abc", "charAt", {5}, "undefined"},
        {"abc", "charAt", {-1}, "undefined"},
        {"abc", "charAt", {}, "\"a\""},
        {"abc", "charAt", {nan}, "\"a\""},
        {"abc", "charAt", {"1"}, "\"b\""},
        {"abc", "charCodeAt", {5}, "NaN"},
        {"abc", "charCodeAt", {-1}, "NaN"},
        {"abc", "charCodeAt", {}, "97"},
        {"", "charAt", {0}, "undefined"},
        // indexOf's start counts bytes: byte 3 is the b behind é.
        {"a" STRING_TEST_E_ACUTE "b" STRING_TEST_E_ACUTE, "indexOf", {"b", 3}, "2"},
        {"a" STRING_TEST_E_ACUTE "b" STRING_TEST_E_ACUTE, "indexOf", {"b", 4}, "-1"},
        {"a" STRING_TEST_E_ACUTE "b" STRING_TEST_E_ACUTE, "indexOf", {STRING_TEST_E_ACUTE, 2}, "3"},
        {"abcabc", "indexOf", {"c"}, "2"},
        {"abcabc", "indexOf", {"x"}, "-1"},
        {"abcabc", "indexOf", {}, "-1"},
        {"abcabc", "indexOf", {"", 2}, "2"},
        // Starts outside the text are brought to its ends.
        {"abcabc", "indexOf", {"a", -5}, "0"},
        {"abcabc", "indexOf", {"a", 99}, "-1"},
        {"abcabc", "indexOf", {"", 99}, "6"},
        {"abcabc", "indexOf", {"a", INT_MIN}, "0"},
        // lastIndexOf: the last occurrence at or after its start.
        {"abcabc", "lastIndexOf", {"b"}, "4"},
        {"abcabc", "lastIndexOf", {"b", 2}, "4"},
        {"abcabc", "lastIndexOf", {"b", 5}, "-1"},
        {"abcabc", "lastIndexOf", {"abc", -3}, "3"},
        {"abcabc", "lastIndexOf", {"b", 1000}, "-1"},
        {"aaaa", "lastIndexOf", {"aa"}, "2"},
        {"abcabc", "lastIndexOf", {}, "-1"},
        {"abcabc", "lastIndexOf", {""}, "6"},
        {"a" STRING_TEST_E_ACUTE "b" STRING_TEST_E_ACUTE, "lastIndexOf", {""}, "4"},
        {"a" STRING_TEST_E_ACUTE "b" STRING_TEST_E_ACUTE, "lastIndexOf", {STRING_TEST_E_ACUTE}, "3"},
        {"", "lastIndexOf", {"x"}, "-1"},
        {"", "lastIndexOf", {""}, "0"},
        // substring orders its ends and clamps them.
        {"abcde", "substring", {3, 1}, "\"bc\""},
        {"abcde", "substring", {1, 3}, "\"bc\""},
        {"abcde", "substring", {}, "\"abcde\""},
        {"abcde", "substring", {2}, "\"cde\""},
        {"abcde", "substring", {-2, 99}, "\"abcde\""},
        {"a" STRING_TEST_E_ACUTE "b", "substring", {1, 2}, "\"" STRING_TEST_E_ACUTE "\""},
        // slice counts negative positions from the end.
        {"abcde", "slice", {-2}, "\"de\""},
        {"abcde", "slice", {1, -1}, "\"bcd\""},
        {"abcde", "slice", {3, 1}, "\"\""},
        {"abcde", "slice", {}, "\"abcde\""},
        {"abcde", "slice", {-99, 2}, "\"ab\""},
        {"abcde", "slice", {INT_MIN, INT_MIN}, "\"\""},
        // substr: a negative start is 0; an empty range gives nothing.
        {"abc", "substr", {-2}, "\"abc\""},
        {"abc", "substr", {3}, "undefined"},
        {"abc", "substr", {1, 1}, "\"b\""},
        {"abc", "substr", {1, 0}, "undefined"},
        {"abc", "substr", {1, 99}, "\"bc\""},
        {"abc", "substr", {INT_MAX, INT_MAX}, "undefined"},
        {"abc", "substr", {}, "undefined"},
        // split.
        {"a,b,", "split", {","}, "[a|b]"},
        {"a,b,c", "split", {",", 2}, "[a|b]"},
        {"a,b,c", "split", {",", 0}, "[]"},
        {"a,b,c", "split", {",", -1}, "[]"},
        {"a,b,c", "split", {","}, "[a|b|c]"},
        {"a,,b", "split", {","}, "[a||b]"},
        {",a", "split", {","}, "[|a]"},
        {"a::b::c", "split", {"::"}, "[a|b|c]"},
        {"abc", "split", {"x"}, "[abc]"},
        {"abc", "split", {}, "[a|b|c]"},
        {"a" STRING_TEST_E_ACUTE "b", "split", {""}, "[a|" STRING_TEST_E_ACUTE "|b]"},
        {"abc", "split", {"", 2}, "[a|b]"},
        {"", "split", {","}, "[]"},
        {"", "split", {}, "[]"},
        // fromCharCode ignores its receiver.
        {"zzz", "fromCharCode", {72, 105}, "\"Hi\""},
        {"", "fromCharCode", {0}, "\"\""},
        {"", "fromCharCode", {-1}, "\"\""},
        {"", "fromCharCode", {nan}, "\"\""},
        {"", "fromCharCode", {233, 66.9}, "\"" STRING_TEST_E_ACUTE "B\""},
        {"", "fromCharCode", {}, "\"\""},
        // Case mapping changes A-Z and a-z only.
        {"a" STRING_TEST_E_ACUTE "z", "toUpperCase", {}, "\"A" STRING_TEST_E_ACUTE "Z\""},
        {"A" STRING_TEST_CAPITAL_E_ACUTE "Z", "toLowerCase", {}, "\"a" STRING_TEST_CAPITAL_E_ACUTE "z\""},
        // Method names are found in any case.
        {"ABC", "TOLOWERCASE", {}, "\"abc\""},
        {"abc", "IndexOF", {"c"}, "2"},
        {"a", "concat", {1, true, "b"}, "\"a1trueb\""},
        {"a", "concat", {}, "\"a\""},
        {"xyz", "toString", {}, "\"xyz\""},
        {"abc", "noSuchMethod", {}, "undefined"},
    };
    // The rows with INT_MIN and INT_MAX guard the arithmetic on positions. For substr(INT_MAX,
    // INT_MAX) the sum of start and length does not fit in an int, and the answer must still be
    // undefined.
    for (const auto& row : rows)
    {
        // The trace names receiver and method but not the arguments, so a failure among rows that
        // share both has to be placed by the expected text it prints.
        SCOPED_TRACE(std::string(row.receiver) + "." + row.method);
        // split drops the empty piece behind a final separator but keeps empty pieces at the start
        // and in the middle. A limit of 2 keeps the first two pieces; 0 and -1 give an empty
        // array.
        EXPECT_EQ(describe(callOn(row.receiver, row.method, row.args)), row.expected);
    }
}

TEST_F(StringMethods, LengthCountsBytesAndCannotBeWritten)
{
    // One byte each for a and b and two for é make 4, although charAt sees three characters here.
    EXPECT_EQ(describe(memberOf("a" STRING_TEST_E_ACUTE "b", "length")), "4");
    EXPECT_EQ(describe(memberOf("", "length")), "0");
    EXPECT_EQ(describe(memberOf("abc", "LENGTH")), "3");

    ActionAssembler a;
    // The text is kept in a variable so that the write and the later read start from the same
    // value. SetMember on a string must leave no trace, so the read still gives 3 and not 7.
    a.push({"s", "abc"}).op(act::SetVariable);
    a.push({"s"}).op(act::GetVariable).push({"length", 7}).op(act::SetMember);
    a.push({"s"}).op(act::GetVariable).push({"length"}).op(act::GetMember);
    EXPECT_EQ(describe(runForTop(a)), "3");
}

TEST_F(StringMethods, SplitMakesAnArrayOfThePlayer)
{
    const swf::as_value pieces = callOn("a,b", "split", {","});
    swf::as_object* obj = pieces.to_object();
    // An assertion, because the lines below dereference obj.
    ASSERT_TRUE(obj && obj->is(15));
    EXPECT_EQ(member(obj, "length").to_number(), 2);
    // The array's own text joins its elements with commas, which happens to rebuild the receiver.
    EXPECT_STREQ(obj->to_string(), "a,b");
    // An array made inside a native method must belong to the same player as the calling script.
    EXPECT_EQ(obj->get_player(), m_player.get_ptr());
}

TEST_F(StringMethods, GlobalStringConvertsOneArgument)
{
    // With no argument and with two the result is the empty text; a single argument is converted.
    EXPECT_EQ(describe(callGlobal("String", {})), "\"\"");
    EXPECT_EQ(describe(callGlobal("String", {1, 2})), "\"\"");
    EXPECT_EQ(describe(callGlobal("String", {12})), "\"12\"");
    EXPECT_EQ(describe(callGlobal("string", {true})), "\"true\"");
    // An undefined argument that is really passed gives the word undefined, unlike a missing one.
    EXPECT_EQ(describe(callGlobal("String", {ActionAssembler::undefined()})), "\"undefined\"");
    // A primitive is an instance of its own kind's conversion function.
    ActionAssembler a;
    // GetVariable replaces the name on top with the function it names. InstanceOf then takes that
    // function and the value below it and leaves a boolean, so the four answers pile up on the
    // stack.
    a.push({"s", "String"}).op(act::GetVariable).op(act::InstanceOf);
    a.push({"s", "Number"}).op(act::GetVariable).op(act::InstanceOf);
    a.push({3, "Number"}).op(act::GetVariable).op(act::InstanceOf);
    a.push({false, "Boolean"}).op(act::GetVariable).op(act::InstanceOf);
    run(a);
    // stack() lists the bottom first, so the answers appear in the order they were made; false
    // belongs to the string tested against Number.
    EXPECT_EQ(stack(), (std::vector<std::string>{"true", "false", "true", "true"}));
}

TEST_F(StringMethods, TextsMadeStopAtTheScriptTextLimit)
{
    swf::script_limits limits;
    // The first argument would make 12 characters, so the text is cut after gh. The second finds
    // no room left, yet the whole call reports a single error.
    limits.max_text_length = 8;
    swf::set_script_limits(limits);
    // Emptied before the call so that older messages do not mix with those this call logs.
    astest::scriptLog().clear();
    EXPECT_EQ(describe(callOn("abcdef", "concat", {"ghijkl", "mnop"})), "\"abcdefgh\"");
    EXPECT_EQ(errorCount(), 1);
}

TEST_F(StringMethods, WalksOverLongTextsCountAgainstTheActionAllowance)
{
    // Near matches at every byte: each costs a comparison of the whole
    // needle, so one call does the work of many actions.
    const std::string text(32 * 1024, 'a');
    // The needle has 501 characters and differs from the text in its last one. That leaves 32768 -
    // 501 + 1 = 32268 possible starts with up to 501 comparisons each, some 16 million steps
    // against an allowance of 1000 actions.
    const std::string needle = std::string(500, 'a') + "b";
    swf::script_limits limits;
    limits.max_actions = 1000;
    swf::set_script_limits(limits);
    for (const char* method : {"lastIndexOf", "split"})
    {
        SCOPED_TRACE(method);
        ActionAssembler a;
        // CallMethod expects the arguments lowest, then their count, the receiver and the method
        // name on top. Pop discards the result.
        a.push({needle, 1, text, method}).op(act::CallMethod).op(act::Pop);
        // Runs only if the script outlives the call, so a missing trace shows that the script was
        // stopped.
        a.push({"after"}).op(act::Trace);
        // A stopped script can leave values behind; the next method starts with an empty stack.
        m_env->set_stack_size(0);
        astest::scriptLog().clear();
        run(a);
        EXPECT_TRUE(traces().empty());
    }
    // Within the allowance the same calls answer.
    swf::set_script_limits(swf::script_limits());
    EXPECT_EQ(describe(callOn(text, "lastIndexOf", {needle})), "-1");
    // The text is now 32769 characters long and the needle matches at its very end, at 32769 - 501
    // = 32268.
    EXPECT_EQ(describe(callOn(text + "b", "lastIndexOf", {needle})), "32268");
    // A separator longer than the text cannot occur in it, so the whole text is the one piece.
    EXPECT_EQ(describe(callOn("xaab", "split", {needle})), "[xaab]");
}

// The parser has to use up the whole text: blanks may lead but not follow, and hexadecimal,
// fractions and exponents are refused rather than read up to the first odd character.
TEST(StringParsing, IntegersAsAWholeDecimalText)
{
    const struct
    {
        const char* text;
        bool parsed;
        // Read only where parsed is true; the zeros in the failing rows are fillers.
        int value;
    } rows[] = {
        {"12", true, 12},
        {" 12", true, 12},
        {"-7", true, -7},
        {"+7", true, 7},
        {"12px", false, 0},
        {"0x1A", false, 0},
        {"3.5", false, 0},
        {"1e3", false, 0},
        {"", false, 0},
        {"12 ", false, 0},
        // Beyond 32 bits the value stops at the nearest limit, also beyond
        // what strtol itself holds.
        {"3000000000", true, INT_MAX},
        {"-3000000000", true, INT_MIN},
        {"99999999999999999999999", true, INT_MAX},
        {"2147483647", true, INT_MAX},
        {"-2147483648", true, INT_MIN},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.text);
        // No row expects -99, so it shows whether the parser wrote to its output.
        int v = -99;
        EXPECT_EQ(swf::string_to_number(&v, row.text), row.parsed);
        // A refused text must leave the output as it was, which lets callers set a default
        // beforehand.
        EXPECT_EQ(v, row.parsed ? row.value : -99);
    }
}

} // namespace
