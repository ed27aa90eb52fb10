/*
 * Blits one atlas region to the screen as a single unscaled quad, giving up before any drawing
 * when the atlas, the driver or the texture is null.
 */
#include "support/GlyphQuadPainter.h"

#include "render/bitmap_info.h"
#include "video/ITexture.h"
#include "video/IVideoDriver.h"

namespace testsupport
{

bool GlyphQuadPainter::draw(swf::bitmap_info* atlas, const swf::rect& region, int x, int y, duz::video::SColor color)
{
    if (!atlas || !m_driver)
        return false;
    atlas->layout();
    duz::video::ITexture* texture = atlas->get_texture();
    if (!texture)
        return false;
    // The quad takes the region's own size: a region from (8, 4) to (20, 16) drawn at (100, 50)
    // fills (100, 50) to (112, 62).
    const int w = static_cast<int>(region.x_max - region.x_min);
    const int h = static_cast<int>(region.y_max - region.y_min);
    const duz::core::rect<duz::s32> source(static_cast<duz::s32>(region.x_min), static_cast<duz::s32>(region.y_min),
                                           static_cast<duz::s32>(region.x_max), static_cast<duz::s32>(region.y_max));
    const duz::core::rect<duz::s32> dest(x, y, x + w, y + h);
    // The same colour at all four corners keeps the tint flat.
    const duz::video::SColor colors[4] = {color, color, color, color};
    m_driver->draw2DImage(texture, dest, source, nullptr, colors, true);
    return true;
}

} // namespace testsupport
