#include "io/CEnumAttribute.h"

#include "io/AttributeConversions.h"

namespace duz
{
namespace io
{

CEnumAttribute::CEnumAttribute(const c8* name, const c8* value, const c8* const* literals, bool flag)
    : IAttribute(name, flag)
{
    CEnumAttribute::setEnum(value, literals);
}

void CEnumAttribute::setEnum(const c8* enumValue, const c8* const* enumerationLiterals)
{
    // The text may be one of the literals about to be replaced.
    const core::stringc value(enumValue);
    if (enumerationLiterals)
    {
        // The new list replaces the old one whole: numbers always count
        // within the list that was given last.
        u32 count = 0;
        while (enumerationLiterals[count])
            ++count;
        EnumLiterals.clear();
        EnumLiterals.reallocate(count);
        for (u32 i = 0; i < count; ++i)
            EnumLiterals.push_back(core::stringc(enumerationLiterals[i]));
    }
    setString(enumValue ? value.c_str() : nullptr);
}

s32 CEnumAttribute::getInt()
{
    for (u32 i = 0; i < EnumLiterals.size(); ++i)
        if (equalsIgnoringAsciiCase(EnumLiterals[i].c_str(), Value.c_str()))
            return static_cast<s32>(i);
    return -1;
}

void CEnumAttribute::setInt(s32 intValue)
{
    if (intValue >= 0 && static_cast<u32>(intValue) < EnumLiterals.size())
        Value = EnumLiterals[static_cast<u32>(intValue)];
    else
        Value = "";
}

void CEnumAttribute::setFloat(f32 floatValue)
{
    setInt(truncateToInt(floatValue));
}

} // namespace io
} // namespace duz
