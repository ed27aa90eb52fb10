// Textures, source rectangles on them and animated sprites made of frames:
// the GUI's way of drawing small pictures (skin icons, font glyphs, button
// and list icons).
#pragma once

#include "core/IReferenceCounted.h"
#include "core/array.h"
#include "core/rect.h"
#include "video/SColor.h"

namespace duz
{
namespace video
{
class ITexture;
}

namespace gui
{

// One frame: a texture of the bank and a rectangle of the bank.
struct SGUIFrameRef
{
    u32 textureNumber = 0;
    u32 rectNumber = 0;
};

// A sequence of frames; a frame time of 0 always shows the first.
struct SGUISprite
{
    core::array<SGUIFrameRef> Frames;
    u32 frameTime = 0;
};

class IGUISpriteBank : public virtual IReferenceCounted
{
public:
    // Users append and edit the rectangles in place.
    virtual core::array<core::rect<s32>>& getPositions() = 0;
    // Users append and edit the sprites in place.
    virtual core::array<SGUISprite>& getSprites() = 0;
    // Null entries count.
    virtual u32 getTextureCount() const = 0;
    // Null past the end; no reference is added.
    virtual video::ITexture* getTexture(u32 index) const = 0;
    // Appends the texture (null allowed), grabbing it.
    virtual void addTexture(video::ITexture* texture) = 0;
    // Grows the list with null entries up to the index when needed.
    virtual void setTexture(u32 index, video::ITexture* texture) = 0;
    // Draws the sprite's frame for the time now - startTime; with center the
    // position is the frame's middle.
    virtual void draw2DSprite(u32 index, const core::position2d<s32>& pos, const core::rect<s32>* clip,
                              const video::SColor& color, u32 startTime = 0, u32 currentTime = 0, bool loop = true,
                              bool center = false) = 0;
    ~IGUISpriteBank() override = default;
};

} // namespace gui
} // namespace duz
