/*
 * Draws animated 2D sprites from three lists that refer to one another by index. A sprite index
 * and two times pick a frame, and the frame names a texture and a source rectangle. The indices
 * are checked at draw time rather than when the lists are filled, so the lists can be filled in
 * any order and a bad index simply draws nothing. The bank holds one reference on each texture it
 * stores and one on the driver.
 */
#include "gui/CGUISpriteBank.h"

#include "gui/IGUIEnvironment.h"
#include "video/ITexture.h"
#include "video/IVideoDriver.h"

namespace duz
{
namespace gui
{

CGUISpriteBank::CGUISpriteBank(IGUIEnvironment* environment) : Environment(environment), Driver(nullptr)
{
    if (Environment)
    {
        Driver = Environment->getVideoDriver();
        if (Driver)
            Driver->grab();
    }
}

CGUISpriteBank::~CGUISpriteBank()
{
    for (u32 i = 0; i < Textures.size(); ++i)
        if (Textures[i])
            Textures[i]->drop();
    if (Driver)
        Driver->drop();
}

video::ITexture* CGUISpriteBank::getTexture(u32 index) const
{
    return index < Textures.size() ? Textures[index] : nullptr;
}

void CGUISpriteBank::addTexture(video::ITexture* texture)
{
    if (texture)
        texture->grab();
    Textures.push_back(texture);
}

void CGUISpriteBank::setTexture(u32 index, video::ITexture* texture)
{
    // Missing slots are padded with null: setting index 3 of an empty bank leaves 0 to 2 null,
    // which draw2DSprite skips.
    while (Textures.size() <= index)
        Textures.push_back(nullptr);
    // Grab before drop, so setting the same texture again is harmless.
    if (texture)
        texture->grab();
    if (Textures[index])
        Textures[index]->drop();
    Textures[index] = texture;
}

u32 CGUISpriteBank::frameAt(const SGUISprite& sprite, u32 startTime, u32 now, bool loop)
{
    // A still sprite; returning here also keeps the division below from dividing by zero.
    if (sprite.frameTime == 0)
        return 0;
    const u32 count = sprite.Frames.size();
    // Unsigned on purpose: a now before the start wraps to a late frame.
    const u32 n = (now - startTime) / sprite.frameTime;
    // With 4 frames of frameTime 100 and 950 elapsed, n is 9: looping shows frame 1, otherwise the
    // last frame, 3, stays.
    if (loop)
        return n % count;
    return n >= count ? count - 1 : n;
}

void CGUISpriteBank::draw2DSprite(u32 index, const core::position2d<s32>& pos, const core::rect<s32>* clip,
                                  const video::SColor& color, u32 startTime, u32 currentTime, bool loop,
                                  bool center)
{
    if (index >= Sprites.size() || Sprites[index].Frames.size() == 0)
        return;
    const SGUISprite& sprite = Sprites[index];
    const SGUIFrameRef& frame = sprite.Frames[frameAt(sprite, startTime, currentTime, loop)];
    if (frame.textureNumber >= Textures.size() || !Textures[frame.textureNumber])
        return;
    if (frame.rectNumber >= Rectangles.size())
        return;
    if (!Driver)
        return;
    const core::rect<s32>& source = Rectangles[frame.rectNumber];
    core::position2d<s32> destination = pos;
    if (center)
    {
        destination.X -= source.getWidth() / 2;
        destination.Y -= source.getHeight() / 2;
    }
    Driver->draw2DImage(Textures[frame.textureNumber], destination, source, clip, color, true);
}

} // namespace gui
} // namespace duz
