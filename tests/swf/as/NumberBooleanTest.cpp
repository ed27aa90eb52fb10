// Methods of number and boolean values, the conversions Number and Boolean,
// and the global functions isNaN, parseInt and parseFloat.
#include "BuiltinTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

using testsupport::ActionAssembler;
namespace act = testsupport::act;

// Each test runs small scripts through callOn, for a method on a value, or callGlobal, for a
// global function, and compares the printed result. Texts are expected in quotes, so a string
// "255" can't pass for the number 255. The method tables behind the values are also read directly
// with get_builtin.
class NumberAndBoolean : public astest::BuiltinTest
{
};

TEST_F(NumberAndBoolean, MethodTablesOfTheValueKinds)
{
    // Names are found in any case, and each kind of value has a table of its own: valueOf exists
    // for numbers and booleans but not for strings.
    const struct
    {
        swf::builtin_object kind;
        const char* name;
        bool present;
    } rows[] = {
        {swf::BUILTIN_NUMBER_METHOD, "toString", true},      {swf::BUILTIN_NUMBER_METHOD, "VALUEOF", true},
        {swf::BUILTIN_NUMBER_METHOD, "charAt", false},       {swf::BUILTIN_BOOLEAN_METHOD, "toString", true},
        {swf::BUILTIN_BOOLEAN_METHOD, "valueOf", true},      {swf::BUILTIN_BOOLEAN_METHOD, "length", false},
        {swf::BUILTIN_STRING_METHOD, "fromCharCode", true},  {swf::BUILTIN_STRING_METHOD, "LASTINDEXOF", true},
        {swf::BUILTIN_STRING_METHOD, "length", true},        {swf::BUILTIN_STRING_METHOD, "valueOf", false},
        {swf::BUILTIN_OBJECT_METHOD, "toString", false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        swf::as_value v;
        EXPECT_EQ(swf::get_builtin(row.kind, row.name, &v), row.present);
        // length is left out because it is a property and not a function; it is checked separately
        // below.
        if (row.present && std::string(row.name) != "length")
        {
            EXPECT_TRUE(v.is_function());
        }
    }
    // A string's length is a getter without a setter.
    swf::as_value length;
    ASSERT_TRUE(swf::get_builtin(swf::BUILTIN_STRING_METHOD, "length", &length));
    ASSERT_TRUE(length.is_property());
    EXPECT_TRUE(length.to_property()->get_getter() != nullptr);
    EXPECT_TRUE(length.to_property()->get_setter() == nullptr);
    // Building the tables again adds nothing and replaces nothing.
    swf::as_value before;
    // The function object is remembered before the tables are built a second time. The same
    // pointer afterwards shows that the entry was kept and not replaced by an equal one.
    swf::get_builtin(swf::BUILTIN_STRING_METHOD, "split", &before);
    swf::standard_method_map_init();
    swf::as_value after;
    swf::get_builtin(swf::BUILTIN_STRING_METHOD, "split", &after);
    EXPECT_EQ(before.to_object(), after.to_object());
}

TEST_F(NumberAndBoolean, NumberToStringWithAndWithoutRadix)
{
    const double nan = std::nan("");
    const double inf = HUGE_VAL;
    // A radix must lie between 2 and 36 after its fraction is dropped; 1, 37 and -16 give an empty
    // text, and so does undefined when it is passed. The receiver is cut to a 32-bit integer
    // first: 7.9 prints as 7, and 1e20 stops at 2147483647. -1e20 stops at -2147483648, whose
    // magnitude no longer fits a signed 32-bit integer, yet it has to print as -ZIK0ZK. Without a
    // radix the number keeps its fraction, with 14 digits for one third.
    const struct
    {
        ActionAssembler::Item receiver;
        std::vector<ActionAssembler::Item> args;
        const char* expected;
    } rows[] = {
        {255, {16}, "\"FF\""},
        {35, {36}, "\"Z\""},
        {7.9, {2}, "\"111\""},
        {0, {2}, "\"0\""},
        {10, {1}, "\"\""},
        {10, {37}, "\"\""},
        {10, {-16}, "\"\""},
        {10, {ActionAssembler::undefined()}, "\"\""},
        {255, {"16"}, "\"FF\""},
        {255, {16.9}, "\"FF\""},
        {nan, {}, "\"NaN\""},
        {nan, {16}, "\"0\""},
        // A negative receiver prints a minus sign and its magnitude.
        {-255, {16}, "\"-FF\""},
        {-7.9, {2}, "\"-111\""},
        {-2147483648.0, {16}, "\"-80000000\""},
        {-2147483648.0, {2}, "\"-10000000000000000000000000000000\""},
        {1e20, {10}, "\"2147483647\""},
        {-1e20, {36}, "\"-ZIK0ZK\""},
        {255, {}, "\"255\""},
        {0.1, {}, "\"0.1\""},
        {1.0 / 3.0, {}, "\"0.33333333333333\""},
        {1e21, {}, "\"1e+21\""},
        {inf, {}, "\"inf\""},
        {-inf, {}, "\"-inf\""},
        {255, {16, 2}, "\"FF\""},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.expected);
        EXPECT_EQ(describe(callOn(row.receiver, "toString", row.args)), row.expected);
    }
}

TEST_F(NumberAndBoolean, BooleanMethodsAndValueOf)
{
    EXPECT_EQ(describe(callOn(true, "toString", {})), "\"true\"");
    EXPECT_EQ(describe(callOn(false, "TOSTRING", {})), "\"false\"");
    // The tables do hold valueOf, but calling it on a number or a boolean returns undefined.
    EXPECT_EQ(describe(callOn(5, "valueOf", {})), "undefined");
    EXPECT_EQ(describe(callOn(true, "valueOf", {})), "undefined");
    // The number table has no string methods.
    EXPECT_EQ(describe(callOn(5, "charAt", {0})), "undefined");
}

TEST_F(NumberAndBoolean, ConversionsByArgumentCount)
{
    // The conversions work with exactly one argument. With none or two each falls back to a fixed
    // answer: 0 for Number, false for Boolean and true for isNaN, even in isNaN(1, 2).
    const struct
    {
        const char* function;
        std::vector<ActionAssembler::Item> args;
        const char* expected;
    } rows[] = {
        {"Number", {}, "0"},
        {"Number", {1, 2}, "0"},
        {"Number", {"12"}, "12"},
        {"Number", {true}, "1"},
        {"Number", {ActionAssembler::undefined()}, "NaN"},
        {"Boolean", {}, "false"},
        {"Boolean", {1}, "true"},
        {"Boolean", {1, 1}, "false"},
        {"Boolean", {0}, "false"},
        {"isNaN", {}, "true"},
        {"isNaN", {1}, "false"},
        {"isNaN", {ActionAssembler::undefined()}, "true"},
        {"isNaN", {std::nan("")}, "true"},
        {"isNaN", {1, 2}, "true"},
        {"ISNAN", {1}, "false"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::string(row.function) + " " + row.expected);
        EXPECT_EQ(describe(callGlobal(row.function, row.args)), row.expected);
    }
}

TEST_F(NumberAndBoolean, ParseIntAndParseFloat)
{
    // The whole text has to be a number: leading spaces are accepted, but "12px" is NaN and not
    // 12. parseInt also refuses fractions, exponents and hexadecimal, which parseFloat reads, so
    // "0x1A" is NaN for one and 26 for the other. A second argument makes parseInt log a warning
    // and carry on in base ten, while parseFloat returns NaN. With three arguments parseInt gives
    // no warning.
    const struct
    {
        const char* function;
        std::vector<ActionAssembler::Item> args;
        const char* expected;
        int radixWarnings;
    } rows[] = {
        {"parseInt", {"12"}, "12", 0},
        {"parseInt", {"12", 16}, "12", 1},
        {"parseInt", {"12px"}, "NaN", 0},
        {"parseInt", {"0x1A"}, "NaN", 0},
        {"parseInt", {""}, "NaN", 0},
        {"parseInt", {" 12"}, "12", 0},
        {"parseInt", {"-12"}, "-12", 0},
        {"parseInt", {"3.5"}, "NaN", 0},
        {"parseInt", {"3.5abc"}, "NaN", 0},
        {"parseInt", {"1e3"}, "NaN", 0},
        {"parseInt", {"inf"}, "NaN", 0},
        {"parseInt", {}, "NaN", 0},
        {"parseInt", {"7", 10, 1}, "7", 0},
        {"parseInt", {42}, "42", 0},
        // Saturated at the 32-bit limits instead of wrapping.
        {"parseInt", {"3000000000"}, "2147483647", 0},
        {"parseInt", {"-3000000000"}, "-2147483648", 0},
        {"parseFloat", {"12"}, "12", 0},
        {"parseFloat", {"3.5"}, "3.5", 0},
        {"parseFloat", {"3.5abc"}, "NaN", 0},
        {"parseFloat", {"1e3"}, "1000", 0},
        {"parseFloat", {"inf"}, "inf", 0},
        {"parseFloat", {"-Infinity"}, "-inf", 0},
        {"parseFloat", {"0x1A"}, "26", 0},
        {"parseFloat", {""}, "NaN", 0},
        {"parseFloat", {" 12"}, "12", 0},
        {"parseFloat", {"3.5", 2}, "NaN", 0},
        {"parseFloat", {}, "NaN", 0},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::string(row.function) + " " + row.expected);
        astest::scriptLog().clear();
        EXPECT_EQ(describe(callGlobal(row.function, row.args)), row.expected);
        EXPECT_EQ(astest::countScriptLog("E:parseInt: radix is not yet supported\n"), row.radixWarnings);
        // The total must equal the number of radix warnings, so an error of another kind also
        // fails the row.
        EXPECT_EQ(errorCount(), row.radixWarnings);
    }
}

} // namespace
