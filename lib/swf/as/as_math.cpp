/*
 * Builds the script's Math object from two local tables and implements its functions as natives. A
 * native reads its arguments with math_number, computes in double and hands the value to
 * math_result, so argument defaults and the optional result slot are dealt with in one place. The
 * natives keep no state of their own; math_random alone advances the shared generator.
 */
#include "as/as_math.h"

#include "as/as_native.h"
#include "as/as_object.h"
#include "base/ev_timer.h"

#include <cmath>

namespace swf
{

namespace
{

// No native here checks its argument count: native_arg gives undefined for a missing one, and the
// number of that flows through the arithmetic.
double math_number(const fn_call& fn, int i)
{
    return native_arg(fn, i).to_number();
}

// The result slot can be null, and the value is then dropped. It has been computed by that time,
// so a random() whose result is ignored still uses up one generator value.
void math_result(const fn_call& fn, double v)
{
    if (fn.result)
        fn.result->set_double(v);
}

} // namespace

as_object* math_init(player* p)
{
    as_object* math = new as_object(p);
    const struct
    {
        const char* name;
        double value;
    } constants[] = {
        {"e", 2.718281828459045},       {"ln2", 0.6931471805599453},  {"log2e", 1.4426950408889634},
        {"ln10", 2.302585092994046},    {"log10e", 0.4342944819032518}, {"pi", 3.141592653589793},
        {"sqrt1_2", 0.7071067811865476}, {"sqrt2", 1.4142135623730951},
    };
    const struct
    {
        const char* name;
        as_c_function_ptr func;
    } functions[] = {
        {"abs", math_fabs},     {"acos", math_acos},   {"asin", math_asin}, {"atan", math_atan},
        {"ceil", math_ceil},    {"cos", math_cos},     {"exp", math_exp},   {"floor", math_floor},
        {"log", math_log},      {"random", math_random}, {"round", math_round}, {"sin", math_sin},
        {"sqrt", math_sqrt},    {"tan", math_tan},     {"atan2", math_atan2}, {"max", math_max},
        {"min", math_min},      {"pow", math_pow},
    };
    // Every member goes in without the table growing on the way.
    math->set_member_capacity(40);
    // The 8 constants and 18 functions make 26 entries, below the 40 reserved above; tables that
    // outgrow it need a larger reserve.
    for (const auto& constant : constants)
        math->builtin_member(constant.name, as_value(constant.value));
    for (const auto& function : functions)
        math->builtin_member(function.name, as_value(function.func));
    return math;
}

void math_fabs(const fn_call& fn)
{
    math_result(fn, std::fabs(math_number(fn, 0)));
}

void math_acos(const fn_call& fn)
{
    math_result(fn, std::acos(math_number(fn, 0)));
}

void math_asin(const fn_call& fn)
{
    math_result(fn, std::asin(math_number(fn, 0)));
}

void math_atan(const fn_call& fn)
{
    math_result(fn, std::atan(math_number(fn, 0)));
}

void math_ceil(const fn_call& fn)
{
    math_result(fn, std::ceil(math_number(fn, 0)));
}

void math_cos(const fn_call& fn)
{
    math_result(fn, std::cos(math_number(fn, 0)));
}

void math_exp(const fn_call& fn)
{
    math_result(fn, std::exp(math_number(fn, 0)));
}

void math_floor(const fn_call& fn)
{
    math_result(fn, std::floor(math_number(fn, 0)));
}

void math_log(const fn_call& fn)
{
    math_result(fn, std::log(math_number(fn, 0)));
}

void math_random(const fn_call& fn)
{
    // The divisor is a double to keep the division out of integers, where every value below the
    // divisor would give 0.
    math_result(fn, ev_random::next_random() / 4294967295.0);
}

void math_round(const fn_call& fn)
{
    // 2.5 gives floor(3.0) = 3 and -2.5 gives floor(-2.0) = -2; std::round would give -3 for the
    // second.
    math_result(fn, std::floor(math_number(fn, 0) + 0.5));
}

void math_sin(const fn_call& fn)
{
    math_result(fn, std::sin(math_number(fn, 0)));
}

void math_sqrt(const fn_call& fn)
{
    math_result(fn, std::sqrt(math_number(fn, 0)));
}

void math_tan(const fn_call& fn)
{
    math_result(fn, std::tan(math_number(fn, 0)));
}

void math_atan2(const fn_call& fn)
{
    // Both signs are needed to pick the quadrant: atan2(1, -1) is 3/4 pi, where atan(1 / -1) is
    // -1/4 pi.
    math_result(fn, std::atan2(math_number(fn, 0), math_number(fn, 1)));
}

void math_max(const fn_call& fn)
{
    const double a = math_number(fn, 0);
    const double b = math_number(fn, 1);
    // max(NaN, 1) is 1 but max(1, NaN) is NaN, and so is max(1) with its second argument missing.
    // std::fmax would give 1 in all three cases.
    math_result(fn, a > b ? a : b);
}

void math_min(const fn_call& fn)
{
    const double a = math_number(fn, 0);
    const double b = math_number(fn, 1);
    math_result(fn, a < b ? a : b);
}

void math_pow(const fn_call& fn)
{
    math_result(fn, std::pow(math_number(fn, 0), math_number(fn, 1)));
}

} // namespace swf
