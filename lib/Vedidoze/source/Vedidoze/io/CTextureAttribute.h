// A reference to a driver texture, named by the texture's name. Given a
// name, it asks its driver for the texture (which loads it on first use).
// It holds one reference to its texture and one to its driver.
#pragma once

#include "io/IAttribute.h"

namespace duz
{
namespace video
{
class IVideoDriver;
} // namespace video

namespace io
{

class CTextureAttribute : public IAttribute
{
public:
    // The driver may be null: the attribute then ignores names.
    CTextureAttribute(const c8* name, video::ITexture* value, video::IVideoDriver* driver, bool flag);
    ~CTextureAttribute() override;

    video::ITexture* getTexture() override { return Value; }
    bool getBool() override { return Value != nullptr; }
    // The texture's name, the empty text without a texture.
    core::stringc getString() override;
    core::stringw getStringW() override;
    // The same name, cut to bufferSize characters with the terminator.
    virtual void getString(c8* buffer, s32 bufferSize);

    // Holding the texture it already holds changes nothing.
    void setTexture(video::ITexture* texture) override;
    // The driver's texture of that name (null when it has none); the empty
    // text clears the texture. Without a driver, nothing changes.
    void setString(const c8* text) override;
    using IAttribute::setString;

    E_ATTRIBUTE_KIND getType() const override { return EAT_TEXTURE; }
    const wchar_t* getTypeString() const override { return L"texture"; }

private:
    video::ITexture* Value;
    video::IVideoDriver* Driver;
};

} // namespace io
} // namespace duz
