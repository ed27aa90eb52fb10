// Draws regions of a glyph atlas through the engine driver's 2D drawing,
// texel for texel: what a glyph atlas holds can then be read back from the
// screen. The atlas must be an engine bitmap (its texture is laid out on
// the first draw).
#pragma once

#include "base/geometry.h"
#include "video/SColor.h"

namespace duz
{
namespace video
{
class IVideoDriver;
}
} // namespace duz

namespace swf
{
class bitmap_info;
}

namespace testsupport
{

class GlyphQuadPainter
{
public:
    explicit GlyphQuadPainter(duz::video::IVideoDriver* driver) : m_driver(driver) {}

    //! The region (atlas pixels) with its top-left corner at (x, y) on the
    //! screen, the texels' alpha over the colour. False when the atlas has
    //! no texture.
    bool draw(swf::bitmap_info* atlas, const swf::rect& region, int x, int y,
              duz::video::SColor color = duz::video::SColor(255, 255, 255, 255));

private:
    duz::video::IVideoDriver* m_driver;
};

} // namespace testsupport
