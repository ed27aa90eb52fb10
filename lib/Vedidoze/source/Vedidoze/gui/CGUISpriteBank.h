// The sprite bank: plain lists its users fill, drawn through the
// environment's video driver.
#pragma once

#include "gui/IGUISpriteBank.h"

namespace duz
{
namespace video
{
class IVideoDriver;
}

namespace gui
{

class IGUIEnvironment;

class CGUISpriteBank : public IGUISpriteBank
{
public:
    // Takes (and grabs) the environment's driver; without an environment
    // the bank draws nothing.
    explicit CGUISpriteBank(IGUIEnvironment* environment);
    ~CGUISpriteBank() override;

    core::array<core::rect<s32>>& getPositions() override { return Rectangles; }
    core::array<SGUISprite>& getSprites() override { return Sprites; }
    u32 getTextureCount() const override { return Textures.size(); }
    video::ITexture* getTexture(u32 index) const override;
    void addTexture(video::ITexture* texture) override;
    void setTexture(u32 index, video::ITexture* texture) override;
    void draw2DSprite(u32 index, const core::position2d<s32>& pos, const core::rect<s32>* clip,
                      const video::SColor& color, u32 startTime = 0, u32 currentTime = 0, bool loop = true,
                      bool center = false) override;

    // The frame of the sprite shown at now for a start time; the sprite
    // must have frames.
    static u32 frameAt(const SGUISprite& sprite, u32 startTime, u32 now, bool loop);

private:
    core::array<SGUISprite> Sprites;
    core::array<core::rect<s32>> Rectangles;
    core::array<video::ITexture*> Textures;
    IGUIEnvironment* Environment;
    video::IVideoDriver* Driver;
};

} // namespace gui
} // namespace duz
