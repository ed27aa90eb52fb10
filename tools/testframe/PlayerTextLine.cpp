#include "PlayerTextLine.h"

#include "base/geometry.h"
#include "base/membuf.h"
#include "display/player.h"
#include "render/render_handler.h"
#include "render/render_handler_vedidoze.h"
#include "render/texture_cache.h"
#include "text/glyph_provider.h"
#include "text/glyph_texture_cache.h"
#include "video/ITexture.h"
#include "video/IVideoDriver.h"

#include <memory>
#include <vector>

namespace
{

struct PlacedGlyph
{
    duz::core::rect<duz::s32> source;
    duz::core::position2d<duz::s32> at;
};

} // namespace

struct PlayerTextLine::Impl
{
    // The player's atlases ask the installed render handler for their
    // bitmaps; the line draws the atlas regions itself.
    explicit Impl(duz::video::IVideoDriver* d) : driver(d), handler(swf::create_render_handler_vedidoze(d)) {}

    duz::video::IVideoDriver* driver;
    std::unique_ptr<swf::render_handler> handler;
    swf::smart_ptr<swf::player_context> context;
    std::vector<PlacedGlyph> glyphs;
    duz::video::ITexture* texture = nullptr;
};

PlayerTextLine::PlayerTextLine(duz::video::IVideoDriver* driver, const char* fontName, int pixelSize,
                               const char* text, int x, int y)
    : m_impl(new Impl(driver))
{
    swf::set_render_handler(m_impl->handler.get());
    m_impl->context = new swf::player_context();
    m_impl->context->m_glyph_provider = new swf::glyph_provider(512, 512, true);
    swf::glyph_provider* provider = m_impl->context->m_glyph_provider;
    swf::glyph_texture_cache* atlas = provider->get_texture_cache();
    swf::face_entity* face = provider->get_face_entity(fontName, false, false);
    if (!face || !atlas || !atlas->get_bitmap())
        return;
    float pen = static_cast<float>(x);
    for (const char* c = text; *c; ++c)
    {
        const std::uint16_t code = static_cast<unsigned char>(*c);
        swf::rect bounds;
        float advance = 0;
        if (!provider->get_char_image(code, fontName, false, false, pixelSize, &bounds, &advance))
            continue;
        swf::rect region;
        atlas->get_glyph_region(code, face, pixelSize, swf::glyph_texture_cache::filter_info(), region);
        const float w = region.x_max - region.x_min;
        const float h = region.y_max - region.y_min;
        // The bounds are shares of the region: the origin sits -x_min of its
        // width right of the region's left edge and y_min of its height
        // below its top; the advance is in a 1024-unit em.
        if (bounds.x_max > 0 && bounds.y_max > 0 && w > 0 && h > 0)
        {
            PlacedGlyph g;
            g.source = duz::core::rect<duz::s32>(
                static_cast<duz::s32>(region.x_min), static_cast<duz::s32>(region.y_min),
                static_cast<duz::s32>(region.x_min + bounds.x_max * w + 0.5f),
                static_cast<duz::s32>(region.y_min + bounds.y_max * h + 0.5f));
            g.at = duz::core::position2d<duz::s32>(static_cast<duz::s32>(pen - bounds.x_min * w + 0.5f),
                                                   static_cast<duz::s32>(y - bounds.y_min * h + 0.5f));
            m_impl->glyphs.push_back(g);
        }
        pen += advance * static_cast<float>(pixelSize) / 1024.0f;
    }
    // What the render handler's flush does before it draws: the written
    // atlas pixels go to the texture.
    swf::texture_cache::unlock_all(m_impl->context.get_ptr());
    m_impl->texture = atlas->get_bitmap()->get_texture();
}

PlayerTextLine::~PlayerTextLine()
{
    // The atlas's texture goes back to the driver before the driver goes.
    m_impl->context = nullptr;
    if (swf::get_render_handler() == m_impl->handler.get())
        swf::set_render_handler(nullptr);
}

bool PlayerTextLine::ready() const
{
    return m_impl->texture && !m_impl->glyphs.empty();
}

void PlayerTextLine::draw(duz::video::SColor color) const
{
    if (!ready())
        return;
    const duz::video::SColor colors[4] = {color, color, color, color};
    for (const PlacedGlyph& g : m_impl->glyphs)
    {
        const duz::core::rect<duz::s32> dest(g.at, g.source.getSize());
        m_impl->driver->draw2DImage(m_impl->texture, dest, g.source, nullptr, colors, true);
    }
}
