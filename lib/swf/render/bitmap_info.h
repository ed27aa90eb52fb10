// A counted handle on one bitmap of the renderer. Render handlers derive
// their textured bitmaps from it; the sizes are those of the source image.
#pragma once

#include "base/ref_counted.h"

namespace swf
{

class bitmap_info : public ref_counted
{
public:
    bitmap_info() : m_width(0), m_height(0) {}
    bitmap_info(int width, int height) : m_width(width), m_height(height) {}

    // In pixels.
    virtual int get_width() const { return m_width; }
    virtual int get_height() const { return m_height; }

protected:
    int m_width;
    int m_height;
};

} // namespace swf
