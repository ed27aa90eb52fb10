/*
 * Shows one texture inside the element's rectangle, tinted by a colour, either at its own size
 * from the upper left corner or stretched to the rectangle. What the setters store takes effect at
 * the next drawing. The element holds one reference to its texture, taken in setImage and given
 * back when the texture is replaced or the element is destroyed.
 */
#include "gui/CGUIImage.h"

#include "gui/IGUIEnvironment.h"
#include "gui/IGUISkin.h"
#include "io/IAttributes.h"
#include "video/ITexture.h"
#include "video/IVideoDriver.h"

namespace duz
{
namespace gui
{

CGUIImage::CGUIImage(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::rect<s32>& rectangle)
    : IGUIImage(environment, parent, id, rectangle), Color(video::SColor::fromA8R8G8B8(0xFFFFFFFF)),
      Texture(nullptr), UseAlphaChannel(false), ScaleImage(false)
{
}

CGUIImage::~CGUIImage()
{
    if (Texture)
        Texture->drop();
}

// Setting the current texture again returns early, so its one reference is not dropped before
// being taken back. Null clears the image, and draw then fills the rectangle with a skin colour
// instead.
void CGUIImage::setImage(video::ITexture* image)
{
    if (image == Texture)
        return;
    if (Texture)
        Texture->drop();
    Texture = image;
    if (Texture)
        Texture->grab();
}

void CGUIImage::draw()
{
    if (!IsVisible)
        return;

    video::IVideoDriver* driver = Environment ? Environment->getVideoDriver() : nullptr;
    if (Texture)
    {
        if (driver)
        {
            const core::dimension2d<s32>& size = Texture->getOriginalSize();
            const core::rect<s32> source(0, 0, size.Width, size.Height);
            if (ScaleImage)
            {
                // The scaled overload takes one colour per corner; four equal ones give an even
                // tint.
                const video::SColor colors[4] = {Color, Color, Color, Color};
                driver->draw2DImage(Texture, AbsoluteRect, source, &AbsoluteClippingRect, colors, UseAlphaChannel);
            }
            else
                driver->draw2DImage(Texture, AbsoluteRect.UpperLeftCorner, source, &AbsoluteClippingRect, Color,
                                    UseAlphaChannel);
        }
    }
    else if (IGUISkin* skin = Environment ? Environment->getSkin() : nullptr)
        skin->draw2DRectangle(this, skin->getColor(EGDC_3D_DARK_SHADOW), AbsoluteRect, &AbsoluteClippingRect);

    IGUIElement::draw();
}

void CGUIImage::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    IGUIElement::serializeAttributes(out, options);
    out->addTexture("Texture", Texture);
    out->addBool("UseAlphaChannel", UseAlphaChannel);
    out->addColor("Color", Color);
    out->addBool("ScaleImage", ScaleImage);
}

void CGUIImage::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    IGUIElement::deserializeAttributes(in, options);
    // Going through setImage keeps the reference count right when a texture was already set.
    setImage(in->getAttributeAsTexture("Texture"));
    setUseAlphaChannel(in->getAttributeAsBool("UseAlphaChannel"));
    setColor(in->getAttributeAsColor("Color"));
    setScaleImage(in->getAttributeAsBool("ScaleImage"));
}

} // namespace gui
} // namespace duz
