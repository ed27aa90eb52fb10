// The bitmaps of the render handler over the engine: each one's pixels live
// in an engine texture. A bitmap made from pixels keeps them in an engine
// image until it is first drawn or locked (layout), then only the texture.
#pragma once

#include "render/bitmap_info.h"

namespace duz
{
namespace video
{
class IImage;
class IVideoDriver;
} // namespace video
} // namespace duz

namespace swf
{

class image_rgb;
class image_rgba;
class membuf;

class bitmap_info_ogl : public bitmap_info
{
public:
    // Nothing pending, 0 x 0.
    explicit bitmap_info_ogl(duz::video::IVideoDriver* driver);
    // An 8-bit alpha image; width x height bytes copied from data when given.
    bitmap_info_ogl(duz::video::IVideoDriver* driver, int width, int height, const unsigned char* data);
    // Copies of RGB and RGBA images, as the engine's A8R8G8B8 words (bytes
    // blue, green, red, alpha); RGB pixels get alpha 255.
    bitmap_info_ogl(duz::video::IVideoDriver* driver, const image_rgba* image);
    bitmap_info_ogl(duz::video::IVideoDriver* driver, const image_rgb* image);
    // Shows the texture, holding a reference; sized as the texture.
    bitmap_info_ogl(duz::video::IVideoDriver* driver, duz::video::ITexture* texture);
    // An image file (any format the engine's loaders read), decoded at the
    // first layout; the bitmap owns the buffer. Reports width x height.
    static bitmap_info_ogl* create_native(duz::video::IVideoDriver* driver, int width, int height,
                                          const membuf* encoded);
    // A texture that can be drawn into, width x height.
    static bitmap_info_ogl* create_target(duz::video::IVideoDriver* driver, int width, int height);
    ~bitmap_info_ogl() override;

    void layout() override;
    unsigned char* lock() override;
    void unlock() override;
    // Releases what the bitmap holds and shows the texture instead.
    void set_texture(duz::video::ITexture* texture) override;

    bool is_owned_by_driver() const { return m_owned_by_driver; }
    // The image waiting to become the texture (null once laid out).
    duz::video::IImage* get_pending_image() const { return m_image; }

    // The smallest power of two p >= n (1 for n of 1), halved when n / p is
    // below 0.6; 0 for n <= 0.
    static int p2(int n);

private:
    void release();
    void layout_encoded();

    bool m_owned_by_driver;
    duz::video::IImage* m_image;
    const membuf* m_encoded;
    duz::video::IVideoDriver* m_driver;
};

// out = a x b, three elements each.
void cross(const float* a, const float* b, float* out);
// Scales the three elements to length 1; a vector of length 0 is kept.
void normalize(float* v);

} // namespace swf
