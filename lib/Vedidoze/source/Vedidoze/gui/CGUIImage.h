// The image element.
#pragma once

#include "gui/IGUIImage.h"

namespace duz
{
namespace gui
{

// Keeps the texture, tint and drawing flags of one image; drawing and reference handling are in
// the source file. The inline setters only assign, so a change shows when draw next runs.
class CGUIImage : public IGUIImage
{
public:
    CGUIImage(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::rect<s32>& rectangle);
    ~CGUIImage() override;

    void setImage(video::ITexture* image) override;
    void setColor(video::SColor color) override { Color = color; }
    void setScaleImage(bool scale) override { ScaleImage = scale; }
    void setUseAlphaChannel(bool use) override { UseAlphaChannel = use; }
    bool isImageScaled() const override { return ScaleImage; }
    bool isAlphaChannelUsed() const override { return UseAlphaChannel; }

    void draw() override;

    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options = nullptr) override;

private:
    video::SColor Color;
    // Null, or a texture on which this element holds one reference; assign it through setImage
    // only.
    video::ITexture* Texture;
    bool UseAlphaChannel;
    bool ScaleImage;
};

} // namespace gui
} // namespace duz
