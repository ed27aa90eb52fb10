// An array of wide strings. It has no text or number of its own; the
// container writes and reads it as an element with one XML attribute per
// string.
#pragma once

#include "io/IAttribute.h"

namespace duz
{
namespace io
{

class CStringWArrayAttribute : public IAttribute
{
public:
    CStringWArrayAttribute(const c8* name, const core::array<core::stringw>& value, bool flag)
        : IAttribute(name, flag), Value(value)
    {
    }

    core::array<core::stringw> getArray() override { return Value; }
    void setArray(const core::array<core::stringw>& arr) override { Value = arr; }

    E_ATTRIBUTE_KIND getType() const override { return EAT_STRINGWARRAY; }
    const wchar_t* getTypeString() const override { return L"stringwarray"; }

private:
    core::array<core::stringw> Value;
};

} // namespace io
} // namespace duz
