// A counted handle on one bitmap of the renderer. Render handlers derive
// their textured bitmaps from it; the sizes are those of the source image.
// The base has no pixels: it locks to null and lays out nothing.
#pragma once

#include "base/ref_counted.h"

namespace duz
{
namespace video
{
class ITexture;
}
} // namespace duz

namespace swf
{

class bitmap_info : public ref_counted
{
public:
    bitmap_info() : m_width(0), m_height(0), m_texture(nullptr) {}
    bitmap_info(int width, int height) : m_width(width), m_height(height), m_texture(nullptr) {}

    // Makes the bitmap ready to draw (a handler makes its texture here on
    // first use).
    virtual void layout() {}
    virtual void activate() {}
    virtual void set_writable() {}
    // Writable pixels, or null; unlock hands what was written to the
    // texture and must come before the bitmap is drawn.
    virtual unsigned char* lock() { return nullptr; }
    virtual void unlock() {}

    // In pixels.
    virtual int get_width() const { return m_width; }
    virtual int get_height() const { return m_height; }

    // Puts an engine texture under the bitmap (the menu layer's textures for
    // exported bitmaps); render handlers draw with it from then on.
    virtual void set_texture(duz::video::ITexture* texture) { m_texture = texture; }
    duz::video::ITexture* get_texture() const { return m_texture; }

protected:
    int m_width;
    int m_height;
    duz::video::ITexture* m_texture;
};

} // namespace swf
