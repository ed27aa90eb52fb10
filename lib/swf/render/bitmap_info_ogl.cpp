/*
 * Carries a bitmap from its source to an engine texture. The source is a pending engine image, an
 * encoded file in memory, or a texture that exists from the start; layout() turns either of the
 * first two into a texture and then gives the source up. Locking goes through layout() first, so
 * callers write to the texture and not to the pending image. How the texture is let go depends on
 * m_owned_by_driver: the driver removes those in its own list, while a texture passed in from
 * outside is held by a counted reference and dropped.
 */
#include "render/bitmap_info_ogl.h"

#include "base/image.h"
#include "base/membuf.h"
#include "io/IReadFile.h"
#include "video/IImage.h"
#include "video/ITexture.h"
#include "video/IVideoDriver.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace swf
{

namespace
{

// Null without a driver or for an empty size, which callers must check. Otherwise the caller holds
// the image and has to drop it.
duz::video::IImage* new_engine_image(duz::video::IVideoDriver* driver, duz::video::ECOLOR_FORMAT format, int width,
                                     int height)
{
    if (!driver || width <= 0 || height <= 0)
        return nullptr;
    return driver->createImage(format, duz::core::dimension2d<duz::s32>(width, height));
}

// An RGB or RGBA picture into a new engine image of A8R8G8B8 words (bytes
// B, G, R, A in memory); a picture without alpha is opaque.
template <typename Image>
duz::video::IImage* engine_image_from(duz::video::IVideoDriver* driver, const Image* image, int channels)
{
    duz::video::IImage* out = new_engine_image(driver, duz::video::ECF_A8R8G8B8, image->width, image->height);
    if (!out)
        return nullptr;
    unsigned char* pixels = static_cast<unsigned char*>(out->lock());
    if (pixels)
    {
        // A row of the engine image may be longer than width * 4 bytes, so each row start is
        // computed from the pitch.
        const int pitch = static_cast<int>(out->getPitch());
        for (int y = 0; y < image->height; ++y)
        {
            const unsigned char* src = scanline(image, y);
            unsigned char* dst = pixels + static_cast<long>(y) * pitch;
            for (int x = 0; x < image->width; ++x, src += channels, dst += 4)
            {
                // The source is R, G, B in memory and the target B, G, R, so the first and third
                // bytes change places: 10, 20, 30 is stored as 30, 20, 10, 255 when there is no
                // alpha.
                dst[0] = src[2];
                dst[1] = src[1];
                dst[2] = src[0];
                dst[3] = channels == 4 ? src[3] : 255;
            }
        }
    }
    out->unlock();
    return out;
}

// Names of decoded image files: the driver finds textures of files by name,
// so two bitmaps alive at once must never share one.
unsigned int s_native_names = 0;

} // namespace

bitmap_info_ogl::bitmap_info_ogl(duz::video::IVideoDriver* driver)
    : m_owned_by_driver(false), m_image(nullptr), m_encoded(nullptr), m_driver(driver)
{
}

// The given size is what the bitmap goes on reporting; decoding the file later does not change it.
bitmap_info_ogl* bitmap_info_ogl::create_native(duz::video::IVideoDriver* driver, int width, int height,
                                                const membuf* encoded)
{
    bitmap_info_ogl* bitmap = new bitmap_info_ogl(driver);
    bitmap->m_width = width;
    bitmap->m_height = height;
    bitmap->m_encoded = encoded;
    return bitmap;
}

// A bitmap comes back even when no texture could be made. Its texture is then null, and layout()
// cannot supply one because there is neither an image nor a file to make it from.
bitmap_info_ogl* bitmap_info_ogl::create_target(duz::video::IVideoDriver* driver, int width, int height)
{
    bitmap_info_ogl* bitmap = new bitmap_info_ogl(driver);
    bitmap->m_width = width;
    bitmap->m_height = height;
    if (driver && width > 0 && height > 0)
    {
        bitmap->m_texture =
            driver->createRenderTargetTexture(duz::core::dimension2d<duz::s32>(width, height), "swf_target");
        if (bitmap->m_texture)
        {
            // The driver's list keeps the texture; the reference the driver
            // handed over as well would outlive its removal.
            bitmap->m_texture->drop();
            // Makes release() remove the texture through the driver; a second drop there would
            // give up a reference this bitmap no longer has.
            bitmap->m_owned_by_driver = true;
        }
    }
    return bitmap;
}

// One byte per pixel. The source rows are packed at exactly width bytes while the image's rows
// follow its pitch, hence the copy row by row. Without data the image is still kept as pending and
// becomes a texture at layout.
bitmap_info_ogl::bitmap_info_ogl(duz::video::IVideoDriver* driver, int width, int height, const unsigned char* data)
    : bitmap_info(width, height), m_owned_by_driver(false), m_image(nullptr), m_encoded(nullptr), m_driver(driver)
{
    m_image = new_engine_image(driver, duz::video::ECF_A8, width, height);
    if (!m_image || !data)
        return;
    unsigned char* pixels = static_cast<unsigned char*>(m_image->lock());
    if (pixels)
    {
        const int pitch = static_cast<int>(m_image->getPitch());
        for (int y = 0; y < height; ++y)
            std::memcpy(pixels + static_cast<long>(y) * pitch, data + static_cast<long>(y) * width,
                        static_cast<size_t>(width));
    }
    m_image->unlock();
}

bitmap_info_ogl::bitmap_info_ogl(duz::video::IVideoDriver* driver, const image_rgba* image)
    : m_owned_by_driver(false), m_image(nullptr), m_encoded(nullptr), m_driver(driver)
{
    if (!image)
        return;
    m_width = image->width;
    m_height = image->height;
    m_image = engine_image_from(driver, image, 4);
}

bitmap_info_ogl::bitmap_info_ogl(duz::video::IVideoDriver* driver, const image_rgb* image)
    : m_owned_by_driver(false), m_image(nullptr), m_encoded(nullptr), m_driver(driver)
{
    if (!image)
        return;
    m_width = image->width;
    m_height = image->height;
    m_image = engine_image_from(driver, image, 3);
}

bitmap_info_ogl::bitmap_info_ogl(duz::video::IVideoDriver* driver, duz::video::ITexture* texture)
    : m_owned_by_driver(false), m_image(nullptr), m_encoded(nullptr), m_driver(driver)
{
    if (!texture)
        return;
    // Matched by the drop in release(), which applies because m_owned_by_driver stays false here.
    texture->grab();
    m_texture = texture;
    m_width = texture->getSize().Width;
    m_height = texture->getSize().Height;
}

bitmap_info_ogl::~bitmap_info_ogl()
{
    release();
}

// Gives up texture, image and file buffer and nulls each pointer, so it may run more than once:
// set_texture() calls it and the destructor calls it again. The reported size is left alone.
void bitmap_info_ogl::release()
{
    if (m_texture)
    {
        if (m_owned_by_driver && m_driver)
            m_driver->removeTexture(m_texture);
        else if (!m_owned_by_driver)
            m_texture->drop();
        m_texture = nullptr;
    }
    // Cleared only after the texture is gone, since the flag decides how that happens. A texture
    // set afterwards is then treated as a counted reference.
    m_owned_by_driver = false;
    if (m_image)
    {
        m_image->drop();
        m_image = nullptr;
    }
    delete m_encoded;
    m_encoded = nullptr;
}

// Cheap to call before every draw: once a texture exists it returns at once. Without a driver the
// source stays pending.
void bitmap_info_ogl::layout()
{
    if (m_texture || !m_driver)
        return;
    if (!m_image)
    {
        layout_encoded();
        return;
    }
    // Every bitmap gets a texture of its own in the driver's list, whatever
    // the name says.
    m_texture = m_driver->addTexture("image", m_image);
    if (m_texture)
    {
        m_owned_by_driver = true;
        // Bitmaps are drawn texel for texel.
        m_texture->setMinFilter(duz::video::ETF_NEAREST);
        m_texture->setMagFilter(duz::video::ETF_NEAREST);
    }
    // The image goes whether or not a texture came of it, so the conversion is tried once.
    m_image->drop();
    m_image = nullptr;
}

void bitmap_info_ogl::layout_encoded()
{
    if (!m_encoded)
        return;
    char name[48];
    // The counter goes up before use, so the first name ends in 1. The prefix has 16 characters
    // and a 32-bit number at most 10 digits, which with the terminator is 27 of the 48 bytes.
    std::snprintf(name, sizeof(name), "bitmap_info_ogl_%u", ++s_native_names);
    // The last argument, false, leaves the memory with the bitmap, so the buffer must live until
    // the file has been read and dropped; it is deleted below.
    duz::io::IReadFile* file = duz::io::createMemoryReadFile(const_cast<unsigned char*>(m_encoded->data()),
                                                            m_encoded->size(), name, false);
    if (file)
    {
        m_texture = m_driver->getTexture(file, false);
        if (m_texture)
            m_owned_by_driver = true;
        file->drop();
    }
    delete m_encoded;
    m_encoded = nullptr;
}

// Null when layout yields no texture, so callers must test the result before writing.
unsigned char* bitmap_info_ogl::lock()
{
    layout();
    return m_texture ? static_cast<unsigned char*>(m_texture->lock()) : nullptr;
}

void bitmap_info_ogl::unlock()
{
    if (m_texture)
        m_texture->unlock();
}

void bitmap_info_ogl::set_texture(duz::video::ITexture* texture)
{
    // Taken before release(), because the argument may be the texture already shown; releasing
    // first could destroy it. A null texture leaves the bitmap empty at 0 x 0.
    if (texture)
        texture->grab();
    release();
    m_texture = texture;
    m_width = texture ? texture->getSize().Width : 0;
    m_height = texture ? texture->getSize().Height : 0;
}

int bitmap_info_ogl::p2(int n)
{
    if (n <= 0)
        return 0;
    int p = 1;
    // The bound stops p at 2^30, since one more doubling would overflow a 32-bit int.
    while (p < n && p < (1 << 30))
        p <<= 1;
    // The result can therefore be smaller than n. For 5, p is 8 and 5 / 8 = 0.625 keeps it; for 9,
    // p is 16 and 9 / 16 = 0.5625 halves it to 8.
    if (static_cast<float>(n) / static_cast<float>(p) < 0.6f)
        p >>= 1;
    return p;
}

void cross(const float* a, const float* b, float* out)
{
    // All three results are held in locals before the first write, so out may be the same array as
    // a or b.
    const float x = a[1] * b[2] - a[2] * b[1];
    const float y = a[2] * b[0] - a[0] * b[2];
    const float z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

void normalize(float* v)
{
    // For (3, 0, 4) the length is 5 and the result (0.6, 0, 0.8). The zero test below avoids a
    // division that would fill the vector with NaN.
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length == 0.0f)
        return;
    v[0] /= length;
    v[1] /= length;
    v[2] /= length;
}

} // namespace swf
