/*
 * Holds one counted reference to a texture and one to its driver. Names passed to setString are
 * looked up by the driver, and the result goes through setTexture, which does the reference
 * counting for every change of Value.
 */
#include "io/CTextureAttribute.h"

#include "io/AttributeConversions.h"
#include "video/ITexture.h"
#include "video/IVideoDriver.h"

namespace duz
{
namespace io
{

CTextureAttribute::CTextureAttribute(const c8* name, video::ITexture* value, video::IVideoDriver* driver, bool flag)
    : IAttribute(name, flag), Value(nullptr), Driver(driver)
{
    if (Driver)
        Driver->grab();
    // Value must already be null here, because setTexture compares with it and drops it.
    CTextureAttribute::setTexture(value);
}

CTextureAttribute::~CTextureAttribute()
{
    if (Value)
        Value->drop();
    if (Driver)
        Driver->drop();
}

core::stringc CTextureAttribute::getString()
{
    return Value ? Value->getName() : core::stringc();
}

core::stringw CTextureAttribute::getStringW()
{
    return Value ? core::stringw(Value->getName()) : core::stringw();
}

void CTextureAttribute::getString(c8* buffer, s32 bufferSize)
{
    copyTextToBuffer(Value ? Value->getName().c_str() : "", buffer, bufferSize);
}

void CTextureAttribute::setTexture(video::ITexture* texture)
{
    if (texture == Value)
        return;
    // Grabbing comes before dropping, in case the old texture was all that kept the new one alive.
    if (texture)
        texture->grab();
    if (Value)
        Value->drop();
    Value = texture;
}

void CTextureAttribute::setString(const c8* text)
{
    if (!Driver)
        return;
    if (!text || !*text)
        setTexture(nullptr);
    else
        setTexture(Driver->getTexture(text));
}

} // namespace io
} // namespace duz
