// An element showing a texture, unscaled or stretched over its rectangle.
#pragma once

#include "gui/IGUIElement.h"
#include "video/SColor.h"

namespace duz
{
namespace video
{
class ITexture;
}

namespace gui
{

class IGUIImage : public IGUIElement
{
public:
    IGUIImage(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::rect<s32>& rectangle)
        : IGUIElement(EGUIET_IMAGE, environment, parent, id, rectangle)
    {
    }
    ~IGUIImage() override = default;

    virtual void setImage(video::ITexture* image) = 0;
    // The tint the texture is drawn with.
    virtual void setColor(video::SColor color) = 0;
    virtual void setScaleImage(bool scale) = 0;
    virtual void setUseAlphaChannel(bool use) = 0;
    virtual bool isImageScaled() const = 0;
    virtual bool isAlphaChannelUsed() const = 0;
};

} // namespace gui
} // namespace duz
