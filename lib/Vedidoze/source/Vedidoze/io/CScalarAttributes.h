// The three scalar attributes: bool, int and float. Each converts between its
// value and the numbers, the bool and the texts; every other conversion is the
// base's.
#pragma once

#include "core/fast_atof.h"
#include "io/AttributeConversions.h"
#include "io/IAttribute.h"

namespace duz
{
namespace io
{

// Holds a single bool, so a number written to it keeps only whether it was zero: after setInt(7),
// getInt returns 1.
class CBoolAttribute : public IAttribute
{
public:
    CBoolAttribute(const c8* name, bool value, bool flag) : IAttribute(name, flag), BoolValue(value) {}

    s32 getInt() override { return BoolValue ? 1 : 0; }
    f32 getFloat() override { return BoolValue ? 1.0f : 0.0f; }
    bool getBool() override { return BoolValue; }
    core::stringw getStringW() override { return core::stringw(BoolValue ? L"true" : L"false"); }

    void setInt(s32 intValue) override { BoolValue = intValue != 0; }
    // Compares the float itself instead of going through an int, so 0.25 counts as true. Negative
    // zero is false, and NaN is true because it differs from zero.
    void setFloat(f32 floatValue) override { BoolValue = floatValue != 0.0f; }
    void setBool(bool boolValue) override { BoolValue = boolValue; }
    // Only the exact text "true" is true: the XML form never writes another.
    void setString(const c8* text) override { BoolValue = core::stringc("true") == text; }
    using IAttribute::setString;

    E_ATTRIBUTE_KIND getType() const override { return EAT_BOOL; }
    const wchar_t* getTypeString() const override { return L"bool"; }

private:
    bool BoolValue;
};

// Holds an s32 exactly; precision is at risk only when the value passes through a float.
class CIntAttribute : public IAttribute
{
public:
    CIntAttribute(const c8* name, s32 value, bool flag) : IAttribute(name, flag), Value(value) {}

    s32 getInt() override { return Value; }
    // A float has 24 significant bits, so larger values may be rounded: 16777217 comes back as
    // 16777216.
    f32 getFloat() override { return static_cast<f32>(Value); }
    bool getBool() override { return Value != 0; }
    core::stringw getStringW() override { return core::stringw(static_cast<int>(Value)); }

    void setInt(s32 intValue) override { Value = intValue; }
    // Uses the same helper as CFloatAttribute::getInt, so a float turns into an int alike
    // whichever attribute holds it.
    void setFloat(f32 floatValue) override { Value = truncateToInt(floatValue); }
    void setString(const c8* text) override { Value = parseDecimalInt(text); }
    using IAttribute::setString;

    E_ATTRIBUTE_KIND getType() const override { return EAT_INT; }
    const wchar_t* getTypeString() const override { return L"int"; }

private:
    s32 Value;
};

// Holds an f32, so an int stored here and read back can differ once it needs more than 24 bits.
class CFloatAttribute : public IAttribute
{
public:
    CFloatAttribute(const c8* name, f32 value, bool flag) : IAttribute(name, flag), Value(value) {}

    s32 getInt() override { return truncateToInt(Value); }
    f32 getFloat() override { return Value; }
    // Tests the float and not getInt's result, so a fraction such as 0.25 is true.
    bool getBool() override { return Value != 0.0f; }
    core::stringw getStringW() override { return core::stringw(floatText(Value)); }

    void setInt(s32 intValue) override { Value = static_cast<f32>(intValue); }
    void setFloat(f32 floatValue) override { Value = floatValue; }
    // A null text is caught here and stores 0, so the parser is never called with a null pointer.
    void setString(const c8* text) override { Value = text ? core::fast_atof(text) : 0.0f; }
    using IAttribute::setString;

    E_ATTRIBUTE_KIND getType() const override { return EAT_FLOAT; }
    const wchar_t* getTypeString() const override { return L"float"; }

private:
    f32 Value;
};

} // namespace io
} // namespace duz
