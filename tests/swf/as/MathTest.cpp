// The Math object: its name and members in any case, each function
// bit-equal to the C library's on a table of arguments, rounding and
// comparison rules, missing arguments, random numbers, and what enumerating
// it shows.
#include "BuiltinTestSupport.h"

#include "as/as_math.h"
#include "base/ev_timer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using testsupport::ActionAssembler;
namespace act = testsupport::act;

// Doubles are compared by their bits because == can't do it: it calls 0.0 and -0.0 equal, and a
// NaN unequal to itself. As integers, the two zeros differ in the top bit and identical NaNs
// match.
std::uint64_t mathTestBits(double v)
{
    std::uint64_t bits;
    // Copying the bytes is the well-defined way to read a double as an integer; a pointer cast
    // would break the aliasing rules.
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// Hidden from the compiler, so the expected values come from the C library
// at run time rather than from folding at build time.
double mathTestOpaque(double v)
{
    volatile double hidden = v;
    return hidden;
}

// math() assembles a small script that calls a function of the Math object, runs it and returns
// the value left on top. Most tests here compare that value with one computed in C++, so the path
// through the action interpreter is checked along with the arithmetic.
class MathObject : public astest::BuiltinTest
{
protected:
    swf::as_value math(const char* function, const std::vector<ActionAssembler::Item>& args)
    {
        ActionAssembler a;
        // CallMethod expects the arguments below their count, the object and the method name, with
        // the first argument uppermost. For max(1, 5) the pushes are 5, 1, 2 and "Math", which
        // GetVariable turns into the object, and then "max".
        for (auto it = args.rbegin(); it != args.rend(); ++it)
            a.push({*it});
        a.push({static_cast<int>(args.size()), "Math"}).op(act::GetVariable).push({function}).op(act::CallMethod);
        return runForTop(a);
    }
};

TEST_F(MathObject, ReachedInAnyCase)
{
    for (const char* path : {"math", "Math", "MATH"})
    {
        for (const char* name : {"pi", "PI", "Pi"})
        {
            ActionAssembler a;
            a.push({path}).op(act::GetVariable).push({name}).op(act::GetMember);
            const swf::as_value v = runForTop(a);
            // Checked first, because to_number could also make a number out of a value of another
            // kind.
            ASSERT_TRUE(v.is_number());
            EXPECT_EQ(mathTestBits(v.to_number()), mathTestBits(3.141592653589793));
        }
    }
    const struct
    {
        const char* name;
        double value;
    } constants[] = {
        {"E", M_E},         {"LN2", M_LN2},     {"LOG2E", M_LOG2E},       {"LN10", M_LN10},
        {"LOG10E", M_LOG10E}, {"PI", M_PI},     {"SQRT1_2", M_SQRT1_2},   {"SQRT2", M_SQRT2},
    };
    for (const auto& constant : constants)
    {
        SCOPED_TRACE(constant.name);
        ActionAssembler a;
        a.push({"Math"}).op(act::GetVariable).push({constant.name}).op(act::GetMember);
        EXPECT_EQ(mathTestBits(runForTop(a).to_number()), mathTestBits(constant.value));
    }
}

TEST_F(MathObject, FunctionsAreBitEqualToTheCLibrary)
{
    const double inf = HUGE_VAL;
    const double nan = std::nan("");
    // The table reaches the edges of the functions: signed zeros, subnormal numbers, values
    // outside the domain of acos and log, and the limits of exp, which overflows to infinity at
    // 710 and reaches zero at -745.5.
    const std::vector<double> arguments = {0.0, -0.0, 1.0, -1.0, 0.5, -0.5, 2.0, 1e-310, -1e-310, 1e308, 710.0,
                                           -745.5, M_PI / 2, 1e22, -2.5, 3.7, inf, -inf, nan};
    // The lambdas choose the double overload of each library function. round is the exception to
    // the plain library call: it is floor(x + 0.5), so -2.5 gives -2, where std::round would give
    // -3.
    const struct
    {
        const char* name;
        double (*c)(double);
    } unary[] = {
        {"abs", [](double x) { return std::fabs(x); }},   {"acos", [](double x) { return std::acos(x); }},
        {"asin", [](double x) { return std::asin(x); }},  {"atan", [](double x) { return std::atan(x); }},
        {"ceil", [](double x) { return std::ceil(x); }},  {"cos", [](double x) { return std::cos(x); }},
        {"exp", [](double x) { return std::exp(x); }},    {"floor", [](double x) { return std::floor(x); }},
        {"log", [](double x) { return std::log(x); }},    {"round", [](double x) { return std::floor(x + 0.5); }},
        {"sin", [](double x) { return std::sin(x); }},    {"sqrt", [](double x) { return std::sqrt(x); }},
        {"tan", [](double x) { return std::tan(x); }},
    };
    for (const auto& f : unary)
    {
        for (double x : arguments)
        {
            SCOPED_TRACE(std::string(f.name) + "(" + std::to_string(x) + ")");
            const swf::as_value v = math(f.name, {x});
            ASSERT_TRUE(v.is_number());
            // NaN results are compared by their bits as well, so even the sign of a NaN has to
            // match.
            EXPECT_EQ(mathTestBits(v.to_number()), mathTestBits(f.c(mathTestOpaque(x))));
        }
    }
    // max and min are written as plain comparisons and not as fmax and fmin, because the order of
    // the arguments matters. When the comparison is false the second argument is returned:
    // max(NaN, 1) is 1, max(1, NaN) is NaN, and max(0.0, -0.0) is -0.0.
    const struct
    {
        const char* name;
        double (*c)(double, double);
    } binary[] = {
        {"atan2", [](double y, double x) { return std::atan2(y, x); }},
        {"pow", [](double x, double y) { return std::pow(x, y); }},
        {"max", [](double a, double b) { return a > b ? a : b; }},
        {"min", [](double a, double b) { return a < b ? a : b; }},
    };
    // Each value is paired with each other one and with itself, 121 pairs for a function, so both
    // orders of a pair are covered.
    const std::vector<double> pairs = {0.0, -0.0, 1.0, -1.0, 0.5, -2.5, 3.0, 1e308, inf, -inf, nan};
    for (const auto& f : binary)
    {
        for (double a : pairs)
        {
            for (double b : pairs)
            {
                SCOPED_TRACE(std::string(f.name) + "(" + std::to_string(a) + ", " + std::to_string(b) + ")");
                const swf::as_value v = math(f.name, {a, b});
                ASSERT_TRUE(v.is_number());
                EXPECT_EQ(mathTestBits(v.to_number()), mathTestBits(f.c(mathTestOpaque(a), mathTestOpaque(b))));
            }
        }
    }
}

TEST_F(MathObject, RoundingComparisonAndMissingArguments)
{
    // Arguments after the second are ignored, so max(1, 5, 9) is 5. Texts are converted, which
    // makes "7" larger than 3. round(-0.5) is floor(0.0) and prints as 0.
    const struct
    {
        const char* function;
        std::vector<ActionAssembler::Item> args;
        const char* expected;
    } rows[] = {
        {"round", {-0.5}, "0"},
        {"round", {1.5}, "2"},
        {"round", {-2.5}, "-2"},
        {"round", {2.5}, "3"},
        {"max", {1, std::nan("")}, "NaN"},
        {"max", {std::nan(""), 1}, "1"},
        {"max", {1, 5, 9}, "5"},
        {"min", {9, 5, 1}, "5"},
        {"min", {std::nan(""), 1}, "1"},
        {"max", {"7", 3}, "7"},
        // A missing argument is undefined, whose number is NaN.
        {"sin", {}, "NaN"},
        {"max", {1}, "NaN"},
        {"min", {}, "NaN"},
        {"pow", {2}, "NaN"},
        {"atan2", {1}, "NaN"},
        {"abs", {}, "NaN"},
        {"sqrt", {-1}, "NaN"},
        {"log", {0}, "-inf"},
        {"noSuchFunction", {1}, "undefined"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::string(row.function) + " " + row.expected);
        // Cleared for each row, so that the error count below belongs to this call alone.
        astest::scriptLog().clear();
        EXPECT_EQ(describe(math(row.function, row.args)), row.expected);
        // Nothing is read from stack slots that are not there.
        if (std::string(row.function) != "noSuchFunction")
        {
            EXPECT_EQ(errorCount(), 0);
        }
    }
    // abs clears the sign bit.
    EXPECT_EQ(mathTestBits(math("abs", {-0.0}).to_number()), mathTestBits(0.0));
    // A NaN can't be compared with ==, so the sign bit is read directly.
    EXPECT_FALSE(std::signbit(math("abs", {-std::nan("")}).to_number()));
}

TEST_F(MathObject, CalledOnTheirOwnWithoutTheStackOfAScript)
{
    // A native called with no environment at all reads its arguments as
    // missing.
    swf::as_value result;
    // The call claims two arguments at index 7 but has no environment to read them from. Both
    // count as NaN, the comparison is false, and the NaN in second place is returned.
    swf::math_max(swf::fn_call(&result, nullptr, nullptr, nullptr, 2, 7));
    EXPECT_TRUE(std::isnan(result.to_number()));
}

TEST_F(MathObject, RandomStaysInTheUnitRangeAndRepeatsAfterAReset)
{
    // The reset puts the shared generator into the state of a newly made one. It has to come
    // first, since earlier draws would leave the two sequences out of step.
    swf::ev_random::reset_random();
    swf::ev_random::generator fresh;
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        const swf::as_value v = math("random", {});
        ASSERT_TRUE(v.is_number());
        // The divisor is 2^32 - 1 and not 2^32, so a draw of 4294967295 gives exactly 1. This is
        // why the range check below includes 1.0.
        EXPECT_EQ(mathTestBits(v.to_number()), mathTestBits(fresh.next_random() / 4294967295.0));
    }
    for (int i = 0; i < 500; ++i)
    {
        const double v = math("random", {}).to_number();
        ASSERT_GE(v, 0.0);
        ASSERT_LE(v, 1.0);
    }
}

TEST_F(MathObject, NothingIsEnumerated)
{
    swf::as_value math_value;
    ASSERT_TRUE(m_player->get_global()->get_member("Math", &math_value));
    swf::as_object* obj = math_value.to_object();
    ASSERT_TRUE(obj);
    EXPECT_EQ(obj->count_enumerable_members(), 0);
    // The enumeration action pushes nothing above its end marker.
    ActionAssembler a;
    a.push({"Math"}).op(act::Enumerate);
    run(a);
    // The one entry is the end marker itself.
    EXPECT_EQ(stack().size(), 1u);
    // A script's own member shows.
    obj->set_member("mine", swf::as_value(1));
    // A member set without flags is enumerable, so the zero above comes from how the built-in
    // members are marked and not from an object that can't be enumerated.
    EXPECT_EQ(obj->count_enumerable_members(), 1);
}

} // namespace
