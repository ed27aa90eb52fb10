// An untyped pointer that the container keeps for its user: never owned,
// never followed. It is set only through setUserPointer; its text form is
// for display and is never read back, so no text can make it point anywhere.
#pragma once

#include "io/IAttribute.h"

namespace duz
{
namespace io
{

class CUserPointerAttribute : public IAttribute
{
public:
    CUserPointerAttribute(const c8* name, void* value, bool flag) : IAttribute(name, flag), Value(value) {}

    void* getUserPointer() override { return Value; }
    void setUserPointer(void* v) override { Value = v; }

    // The low 32 bits of the address.
    s32 getInt() override;
    bool getBool() override { return Value != nullptr; }
    // Texts are ignored: an address is never taken from text.
    void setString(const c8* /*text*/) override {}
    using IAttribute::setString;

    // The address in hexadecimal ("0x" and the digits, all of them on this
    // 64-bit host), cut to bufferSize characters with the terminator.
    virtual void getString(c8* buffer, s32 bufferSize);
    using IAttribute::getString;

    E_ATTRIBUTE_KIND getType() const override { return EAT_USER_POINTER; }
    const wchar_t* getTypeString() const override { return L"userPointer"; }

private:
    void* Value;
};

} // namespace io
} // namespace duz
