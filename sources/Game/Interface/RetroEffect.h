// A full-screen overlay of the HUD: while shown, "./effect.tga" is drawn at
// its own size from the screen's top-left corner with additive blending,
// shaken by up to two pixels each frame, and the menu movie's
// "widgetRetroEffect" clip shows with it. It takes no touches and has
// nothing to update; the clip follows the element's visibility at the next
// drawing, so the element stays in the draw list while hidden.
#pragma once

#include "Interface/HudElement.h"

#include "video/SMaterial.h"

namespace duz
{
namespace video
{
class ITexture;
}
} // namespace duz

class RetroEffect : public HudElement
{
public:
    enum
    {
        //! The menu manager's widget slot of "widgetRetroEffect".
        CLIP_WIDGET = 30
    };

    //! The texture from the driver's cache (none, and a line in the log,
    //! when it does not load) and the additive 2D material.
    RetroEffect();
    ~RetroEffect() override;

    void draw2d() const override;

    duz::video::ITexture* getTexture() const { return texture; }
    const duz::video::SMaterial& getMaterial() const { return material; }
    //! The offset of the last drawing, each axis within -2..1.
    int getLastJitterX() const { return m_jitterX; }
    int getLastJitterY() const { return m_jitterY; }

private:
    duz::video::ITexture* texture = nullptr;
    mutable duz::video::SMaterial material;
    mutable int m_jitterX = 0;
    mutable int m_jitterY = 0;
};
