// An enumeration attribute: a text and the list of literals it may take. The
// text need not be one of the literals; the number of the value is the
// position of the first literal equal to it, letter case aside.
#pragma once

#include "io/IAttribute.h"

namespace duz
{
namespace io
{

class CEnumAttribute : public IAttribute
{
public:
    // literals is a null-terminated list of texts, or null for none.
    CEnumAttribute(const c8* name, const c8* value, const c8* const* literals, bool flag);

    // A non-null list replaces the literals; then the value becomes the text.
    void setEnum(const c8* enumValue, const c8* const* enumerationLiterals) override;
    // The value's characters, valid until the value changes.
    const c8* getEnum() override { return Value.c_str(); }

    core::stringc getString() override { return Value; }
    core::stringw getStringW() override { return core::stringw(Value); }
    // Any text, a literal or not; null is the empty text.
    void setString(const c8* text) override { Value = text; }
    using IAttribute::setString;

    // The position of the first literal equal to the value (A-Z and a-z
    // compared without case), -1 when none is.
    s32 getInt() override;
    f32 getFloat() override { return static_cast<f32>(getInt()); }
    // Not 0, so a value that matches no literal (-1) is true.
    bool getBool() override { return getInt() != 0; }
    // Literal number intValue, or the empty text when there is none.
    void setInt(s32 intValue) override;
    void setFloat(f32 floatValue) override;

    E_ATTRIBUTE_KIND getType() const override { return EAT_ENUM; }
    const wchar_t* getTypeString() const override { return L"enum"; }

    const core::array<core::stringc>& getLiterals() const { return EnumLiterals; }

private:
    core::stringc Value;
    core::array<core::stringc> EnumLiterals;
};

} // namespace io
} // namespace duz
