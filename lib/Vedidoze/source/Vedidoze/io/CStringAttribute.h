// Text attributes: a narrow or wide string, and the binary attribute that
// keeps bytes as lower-case hexadecimal text in the same narrow string.
#pragma once

#include "io/IAttribute.h"

namespace duz
{
namespace io
{

class CStringAttribute : public IAttribute
{
public:
    // A narrow string; a null text is the empty text.
    CStringAttribute(const c8* name, const c8* value, bool flag);
    // A wide string; a null text is the empty text.
    CStringAttribute(const c8* name, const wchar_t* value, bool flag);

    // The narrow value, or the wide value cut to 8 bits per character.
    core::stringc getString() override;
    // The wide value, or the narrow value widened.
    core::stringw getStringW() override;
    void setString(const c8* text) override;
    void setString(const wchar_t* text) override;

    s32 getInt() override;
    f32 getFloat() override;
    // True for "true" in any letter case.
    bool getBool() override;
    void setInt(s32 intValue) override;
    void setFloat(f32 floatValue) override;

    // The bytes become hexadecimal text in the narrow value, whichever kind
    // of string this is; decoding reads the narrow value back.
    void setBinary(const void* data, s32 size) override;
    void getBinary(void* outData, s32 maxLength) override;

    E_ATTRIBUTE_KIND getType() const override { return EAT_STRING; }
    const wchar_t* getTypeString() const override { return L"string"; }

    bool isWide() const { return IsStringW; }

protected:
    bool IsStringW;
    core::stringc Value;
    core::stringw ValueW;
};

// Bytes as hexadecimal text: two lower-case digits per byte, high half first.
class CBinaryAttribute : public CStringAttribute
{
public:
    CBinaryAttribute(const c8* name, const void* data, s32 size, bool flag);

    E_ATTRIBUTE_KIND getType() const override { return EAT_BINARY; }
    const wchar_t* getTypeString() const override { return L"binary"; }
};

} // namespace io
} // namespace duz
