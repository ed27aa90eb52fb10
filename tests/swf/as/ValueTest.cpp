// Script values: conversions of every kind, number texts under a comma
// locale, equality, assignment and properties, address texts.
#include "ScriptTestSupport.h"

#include "as/as_string.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

using swf::as_value;

class ScriptValues : public astest::ScriptTest
{
};

// One value with the result expected from each conversion, so that a row shows how the conversions
// of the same value differ.
struct ConversionRow
{
    const char* label;
    as_value value;
    double number; // NaN: expects NaN
    // Numbers print rounded: 0.1 + 0.2 is stored slightly above 0.3 but gives 0.3. Large ones turn
    // to exponent form, 1e15 as 1e+15, while 123456789012 keeps all its digits.
    const char* text;
    // NaN and the text 0 count as true here; among the strings only the empty one is false.
    bool boolean;
    // Fractions are cut toward zero, so -2.7 gives -2. Values beyond the range stop at its ends,
    // so 3e9 gives INT_MAX, and NaN gives 0.
    int integer;
    const char* type;
};

TEST_F(ScriptValues, ConversionsOfEveryKind)
{
    const double inf = HUGE_VAL;
    // Held for the whole test, because the object row refers to it.
    swf::smart_ptr<swf::as_object> obj = newObject();
    const ConversionRow rows[] = {
        {"undefined", as_value(), NAN, "undefined", false, 0, "undefined"},
        {"null", as_value(static_cast<swf::as_object*>(nullptr)), 0, "null", false, 0, "null"},
        {"true", as_value(true), 1, "true", true, 1, "boolean"},
        {"false", as_value(false), 0, "false", false, 0, "boolean"},
        {"0.1 + 0.2", as_value(0.1 + 0.2), 0.1 + 0.2, "0.3", true, 0, "number"},
        {"twelve digits", as_value(123456789012.0), 123456789012.0, "123456789012", true, INT_MAX, "number"},
        {"1e15", as_value(1e15), 1e15, "1e+15", true, INT_MAX, "number"},
        {"1e21", as_value(1e21), 1e21, "1e+21", true, INT_MAX, "number"},
        {"1/0", as_value(inf), inf, "inf", true, INT_MAX, "number"},
        {"-1/0", as_value(-inf), -inf, "-inf", true, INT_MIN, "number"},
        {"-0", as_value(-0.0), -0.0, "-0", false, 0, "number"},
        {"NaN", as_value(NAN), NAN, "NaN", true, 0, "number"},
        {"3e9", as_value(3e9), 3e9, "3000000000", true, INT_MAX, "number"},
        {"-3e9", as_value(-3e9), -3e9, "-3000000000", true, INT_MIN, "number"},
        {"-2.7", as_value(-2.7), -2.7, "-2.7", true, -2, "number"},
        {"empty text", as_value(""), 0, "", false, 0, "string"},
        {"blanks before 7", as_value("  7"), 7, "  7", true, 7, "string"},
        {"blank after 7", as_value("7 "), 0, "7 ", true, 0, "string"},
        {"1e3", as_value("1e3"), 1000, "1e3", true, 1000, "string"},
        {"0x1A", as_value("0x1A"), 26, "0x1A", true, 26, "string"},
        {"abc", as_value("abc"), 0, "abc", true, 0, "string"},
        {"text 0", as_value("0"), 0, "0", true, 0, "string"},
        {"wide text", as_value(L"\u00e9t\u00e9"), 0, "\xc3\xa9t\xc3\xa9", true, 0, "string"},
        {"object", as_value(obj.get_ptr()), 0, "[object Object]", true, 0, "object"},
    };
    for (const ConversionRow& row : rows)
    {
        SCOPED_TRACE(row.label);
        // NaN is unequal to itself, so it needs its own check. EXPECT_EQ also takes 0 and -0 as
        // equal, which is why the sign is tested separately after the loop.
        if (std::isnan(row.number))
            EXPECT_TRUE(std::isnan(row.value.to_number()));
        else
            EXPECT_EQ(row.value.to_number(), row.number);
        EXPECT_STREQ(row.value.to_string(), row.text);
        EXPECT_EQ(row.value.to_bool(), row.boolean);
        EXPECT_EQ(row.value.to_int(), row.integer);
        EXPECT_STREQ(row.value._typeof(), row.type);
    }
    // Negative zero keeps its sign in the number too.
    EXPECT_TRUE(std::signbit(as_value(-0.0).to_number()));
}

TEST_F(ScriptValues, FunctionsAndAddressesPrintZeroXOnce)
{
    // The body is never run; the test needs just a function with an address.
    swf::smart_ptr<swf::as_function> fn = newFunction([](const swf::fn_call&) {});
    char address[32];
    // Written without a prefix, so that the expected texts below add 0x themselves and a doubled
    // one would fail the comparison.
    std::snprintf(address, sizeof address, "%lx", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(fn.get_ptr())));

    const as_value f(fn.get_ptr());
    EXPECT_EQ(std::string(f.to_string()), std::string("<function 0x") + address + ">");
    EXPECT_STREQ(f._typeof(), "function");
    EXPECT_EQ(f.to_number(), 0);
    // A 64-bit address with "0x" once fits the shared buffer.
    EXPECT_EQ(std::string(f.to_xstring()), std::string("0x") + address);
    // For a number to_xstring gives the ordinary text, not an address.
    EXPECT_STREQ(as_value(2.5).to_xstring(), "2.5");
}

// A locale whose decimal point is a comma, made with the C library's own
// locale compiler (no locale data package needed) and set for numbers only.
class CommaLocale
{
public:
    // Compiles a small locale into the temporary directory and switches number formatting to it.
    // If a step fails, m_active stays false and the test skips itself.
    CommaLocale()
    {
        if (m_dir.path().empty())
            return;
        const std::string source = m_dir.write("comma.src", "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\n"
                                                            "grouping 3;3\nEND LC_NUMERIC\n");
        // The option -c makes localedef write its output in spite of warnings, and the redirection
        // keeps those out of the test's own output.
        const std::string command =
            "localedef -c -i '" + source + "' '" + m_dir.file("comma_TEST") + "' >/dev/null 2>&1";
        // Warnings about the categories left out make the exit status 1.
        (void)std::system(command.c_str());
        // The C library looks in LOCPATH for locales by name, so it has to be set before setlocale
        // is called.
        setenv("LOCPATH", m_dir.path().c_str(), 1);
        // The exit status above tells nothing, so whether the locale can really be loaded decides.
        m_active = std::setlocale(LC_NUMERIC, "comma_TEST") != nullptr;
    }
    // Runs when the test skips or fails an assertion as well, so later tests in the process print
    // numbers with a point again.
    ~CommaLocale()
    {
        std::setlocale(LC_NUMERIC, "C");
        unsetenv("LOCPATH");
    }
    bool active() const { return m_active; }

private:
    // As a member the directory object outlives the destructor's body, so the locale is given up
    // first.
    testsupport::TempDir m_dir;
    bool m_active = false;
};

TEST_F(ScriptValues, NumberTextsIgnoreTheProcessLocale)
{
    // Has to live to the end of the test, since its destructor takes the comma away.
    CommaLocale locale;
    if (!locale.active())
        GTEST_SKIP() << "no comma locale could be made (localedef missing)";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    // Proves that the C library itself now writes a comma. Without this the checks below could
    // pass in an ordinary locale and show nothing.
    ASSERT_STREQ(probe, "0,5");

    EXPECT_STREQ(as_value(0.5).to_string(), "0.5");
    EXPECT_STREQ(as_value(-1234.25).to_string(), "-1234.25");
    EXPECT_EQ(as_value("1.5").to_number(), 1.5);
    // The comma ends the number early, and a text not used up as a whole counts as 0 rather than
    // 1.
    EXPECT_EQ(as_value("1,5").to_number(), 0);
    double parsed = 0;
    // The double version of the parser accepts exponents, which the one for integers refuses.
    EXPECT_TRUE(swf::string_to_number(&parsed, "2.25e1"));
    EXPECT_EQ(parsed, 22.5);
}

struct EqualityRow
{
    const char* label;
    as_value a;
    as_value b;
    bool equal;
};

TEST_F(ScriptValues, EqualityComparesOnlyValuesOfOneKind)
{
    // Two objects with the same content, to show that objects are compared by identity.
    swf::smart_ptr<swf::as_object> first = newObject();
    swf::smart_ptr<swf::as_object> second = newObject();
    // Null is an object value whose pointer is null; it equals another null but not undefined.
    const as_value null_value(static_cast<swf::as_object*>(nullptr));
    const EqualityRow rows[] = {
        {"undefined, undefined", as_value(), as_value(), true},
        {"null, undefined", null_value, as_value(), false},
        {"null, null", null_value, null_value, true},
        {"1, \"1\"", as_value(1), as_value("1"), false},
        {"1, true", as_value(1), as_value(true), false},
        {"0, false", as_value(0), as_value(false), false},
        {"\"abc\", \"abc\"", as_value("abc"), as_value("abc"), true},
        {"\"abc\", \"ABC\"", as_value("abc"), as_value("ABC"), false},
        {"NaN, NaN", as_value(NAN), as_value(NAN), false},
        {"0, -0", as_value(0.0), as_value(-0.0), true},
        {"true, true", as_value(true), as_value(true), true},
        {"true, false", as_value(true), as_value(false), false},
        {"object, itself", as_value(first.get_ptr()), as_value(first.get_ptr()), true},
        {"object, another", as_value(first.get_ptr()), as_value(second.get_ptr()), false},
        {"object, null", as_value(first.get_ptr()), null_value, false},
        {"object, its text", as_value(first.get_ptr()), as_value("[object Object]"), false},
    };
    for (const EqualityRow& row : rows)
    {
        SCOPED_TRACE(row.label);
        // Both orders are tried because the left operand's kind picks the comparison, and != must
        // be the exact opposite.
        EXPECT_EQ(row.a == row.b, row.equal);
        EXPECT_EQ(row.b == row.a, row.equal);
        EXPECT_EQ(row.a != row.b, !row.equal);
    }
}

TEST_F(ScriptValues, PropertyOnEitherSideIsReadOnce)
{
    int calls = 0;
    swf::smart_ptr<swf::as_object> holder = newObject();
    // A property is made from a getter and a setter, here with no setter. Each run of the getter
    // raises calls, so the counter shows how often a comparison read it.
    as_value property(as_value(constantFunction(as_value(5), &calls).get_ptr()), as_value());
    // The getter needs an object to run on; a property without a target is not read, as the
    // assignment test shows.
    property.set_property_target(holder.get_ptr());

    EXPECT_TRUE(property == as_value(5));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(as_value(5) == property);
    EXPECT_EQ(calls, 2);
    // The value read is converted to the kind on the left: the getter's 5 becomes the text 5 and
    // matches, although a plain 5 and the text 5 are unequal.
    EXPECT_TRUE(as_value("5") == property);
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(as_value(true) == property);
    EXPECT_EQ(calls, 4);
    // Undefined and objects do not read a property on the right.
    EXPECT_FALSE(as_value() == property);
    EXPECT_TRUE(as_value(static_cast<swf::as_object*>(nullptr)) == property);
    EXPECT_FALSE(as_value(holder.get_ptr()) == property);
    EXPECT_EQ(calls, 4);
}

TEST_F(ScriptValues, AssignmentCopiesFlagsAndReadsBoundProperties)
{
    as_value target(7);
    target.set_flags(swf::AS_DONT_ENUM);
    as_value flagged_bool(true);
    flagged_bool.set_flags(swf::AS_READ_ONLY);
    // The flags of the source replace those of the target: AS_DONT_ENUM is gone afterwards, not
    // merged with AS_READ_ONLY.
    target = flagged_bool;
    EXPECT_EQ(target.get_flags(), static_cast<std::uint32_t>(swf::AS_READ_ONLY));

    as_value undefined_with_flags;
    undefined_with_flags.set_flags(swf::AS_DONT_ENUM);
    // Assigning undefined is the exception: the target ends with no flags, even though the source
    // carries one.
    target = undefined_with_flags;
    EXPECT_TRUE(target.is_undefined());
    EXPECT_EQ(target.get_flags(), 0u);

    // A property without a target stays one, sharing its getter and setter.
    int calls = 0;
    const as_value unbound(as_value(constantFunction(as_value("got"), &calls).get_ptr()), as_value());
    as_value copy(unbound);
    EXPECT_TRUE(copy.is_property());
    // The same pointer on both sides shows that getter and setter are shared and not duplicated.
    EXPECT_EQ(copy.to_property(), unbound.to_property());
    EXPECT_EQ(calls, 0);

    // Bound to an object, it is read by the copy.
    swf::smart_ptr<swf::as_object> holder = newObject();
    copy.set_property_target(holder.get_ptr());
    // Copying now runs the getter, so read holds its plain result and is no property any more.
    as_value read(copy);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(read.is_string());
    EXPECT_STREQ(read.to_string(), "got");

    // Setters keep the flags; a text set from the value's own buffer stays.
    as_value number(12.5);
    number.set_flags(swf::AS_DONT_DELETE);
    // The argument refers to text kept inside number itself, so the setter must not destroy it
    // before it has taken the new value.
    number.set_ev_string(number.to_ev_string());
    EXPECT_TRUE(number.is_string());
    EXPECT_STREQ(number.to_string(), "12.5");
    EXPECT_EQ(number.get_flags(), static_cast<std::uint32_t>(swf::AS_DONT_DELETE));
}

TEST_F(ScriptValues, PropertyGetterAndSetterRunWithTheirTarget)
{
    swf::smart_ptr<swf::as_object> holder = newObject();
    swf::as_object* getter_this = nullptr;
    std::vector<std::string> setter_args;
    swf::as_object* setter_this = nullptr;
    // The functions record into locals captured by reference, so they may run only while this test
    // is active.
    swf::smart_ptr<swf::as_function> getter = newFunction([&](const swf::fn_call& fn) {
        getter_this = fn.this_ptr;
        *fn.result = as_value(3);
    });
    swf::smart_ptr<swf::as_function> setter = newFunction([&](const swf::fn_call& fn) {
        setter_this = fn.this_ptr;
        setter_args = astest::argTexts(fn);
        // A setter gets no place for a result, so native setters must not write through fn.result.
        EXPECT_EQ(fn.result, nullptr);
    });
    as_value property(as_value(getter.get_ptr()), as_value(setter.get_ptr()));
    property.set_property_target(holder.get_ptr());

    EXPECT_EQ(property.to_number(), 3);
    EXPECT_EQ(getter_this, holder.get_ptr());
    property.set_property(as_value("new"));
    EXPECT_EQ(setter_this, holder.get_ptr());
    EXPECT_EQ(setter_args, std::vector<std::string>({"new"}));

    // Read with a primitive as this: no this object.
    as_value out;
    property.get_property(as_value("prim"), &out);
    // The getter last saw holder as its object, so the null here also proves that it ran again.
    EXPECT_EQ(getter_this, nullptr);
    EXPECT_EQ(out.to_number(), 3);

    // Anything but a function is kept as no getter: nothing is read.
    as_value no_getter(as_value(5), as_value());
    // Filled with 9 beforehand, so that a read that does nothing can be told from one that writes
    // undefined.
    as_value kept(9);
    no_getter.get_property(&kept);
    EXPECT_EQ(kept.to_number(), 9);
}

} // namespace
