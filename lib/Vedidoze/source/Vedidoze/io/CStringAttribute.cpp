/*
 * Keeps a text in either a narrow or a wide string, as the constructor chose, and converts when
 * the other kind is asked for or given. Numbers are parsed from the narrow form that getString
 * returns, and written to whichever string is in use. Binary data ignores that choice and uses the
 * narrow string alone, so on a wide attribute the encoded bytes do not show up in getString.
 */
#include "io/CStringAttribute.h"

#include "core/fast_atof.h"
#include "io/AttributeConversions.h"

namespace duz
{
namespace io
{

namespace
{

// A hexadecimal digit's value; anything but 0-9 and a-f (upper-case letters
// included) counts as 0.
u8 hexDigitValue(c8 c)
{
    if (c >= '0' && c <= '9')
        return static_cast<u8>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<u8>(c - 'a' + 10);
    return 0;
}

} // namespace

CStringAttribute::CStringAttribute(const c8* name, const c8* value, bool flag)
    : IAttribute(name, flag), IsStringW(false), Value(value)
{
}

CStringAttribute::CStringAttribute(const c8* name, const wchar_t* value, bool flag)
    : IAttribute(name, flag), IsStringW(true), ValueW(value)
{
}

core::stringc CStringAttribute::getString()
{
    return IsStringW ? core::stringc(ValueW) : Value;
}

core::stringw CStringAttribute::getStringW()
{
    return IsStringW ? ValueW : core::stringw(Value);
}

void CStringAttribute::setString(const c8* text)
{
    if (IsStringW)
        ValueW = text;
    else
        Value = text;
}

void CStringAttribute::setString(const wchar_t* text)
{
    if (IsStringW)
        ValueW = text;
    else
        Value = text;
}

s32 CStringAttribute::getInt()
{
    // The temporary string lives until the end of the full expression, so its pointer stays valid
    // while the parser reads it.
    return parseDecimalInt(getString().c_str());
}

f32 CStringAttribute::getFloat()
{
    return core::fast_atof(getString().c_str());
}

bool CStringAttribute::getBool()
{
    // The wide text itself, so that no character beyond 8 bits can narrow
    // into a letter of "true".
    if (IsStringW)
        return equalsIgnoringAsciiCase(ValueW.c_str(), L"true");
    return equalsIgnoringAsciiCase(Value.c_str(), "true");
}

void CStringAttribute::setInt(s32 intValue)
{
    if (IsStringW)
        ValueW = core::stringw(static_cast<int>(intValue));
    else
        Value = core::stringc(static_cast<int>(intValue));
}

void CStringAttribute::setFloat(f32 floatValue)
{
    if (IsStringW)
        ValueW = floatText(floatValue);
    else
        Value = floatText(floatValue);
}

void CStringAttribute::setBinary(const void* data, s32 size)
{
    static const c8 digits[] = "0123456789abcdef";
    // Cleared before the checks, so null data or a size of 0 or less leaves an empty text, not the
    // old bytes.
    Value = "";
    if (!data || size <= 0)
        return;
    const u8* bytes = static_cast<const u8*>(data);
    // Room for two digits per byte and a terminator: 3 bytes reserve 7. Even the largest s32 size
    // fits, as 2147483647 * 2 + 1 is exactly the u32 maximum.
    Value.reallocate(static_cast<u32>(size) * 2u + 1u);
    for (s32 i = 0; i < size; ++i)
    {
        // The high half goes first, so 0xA5 becomes "a5"; getBinary depends on this order and on
        // the lower-case digits.
        Value.append(digits[bytes[i] >> 4]);
        Value.append(digits[bytes[i] & 0x0F]);
    }
}

void CStringAttribute::getBinary(void* outData, s32 maxLength)
{
    if (!outData || maxLength <= 0)
        return;
    u8* out = static_cast<u8*>(outData);
    // The whole buffer is zeroed, so bytes beyond the end of the text read as 0.
    for (s32 i = 0; i < maxLength; ++i)
        out[i] = 0;

    const c8* text = Value.c_str();
    const u32 length = Value.size();
    // Stops at the buffer's end or the text's, whichever comes first: "0a1" read into 4 bytes
    // gives 0x0a, 0x10, 0, 0.
    for (u32 p = 0; p < static_cast<u32>(maxLength) && 2u * p < length; ++p)
    {
        const u8 high = hexDigitValue(text[2u * p]);
        // A lone last digit is the high half of its byte.
        const u8 low = 2u * p + 1u < length ? hexDigitValue(text[2u * p + 1u]) : 0;
        out[p] = static_cast<u8>(high * 16 + low);
    }
}

// The cast on the null pointer selects the narrow constructor; a bare nullptr would fit both
// overloads and not compile.
CBinaryAttribute::CBinaryAttribute(const c8* name, const void* data, s32 size, bool flag)
    : CStringAttribute(name, static_cast<const c8*>(nullptr), flag)
{
    CStringAttribute::setBinary(data, size);
}

} // namespace io
} // namespace duz
