/*
 * Creates, halves and saves pixel blocks whose rows lie pitch bytes apart. The create functions
 * test a size before building an image, and the constructors test it again, so a refused size
 * reaches no allocation. Code that touches pixels finds its row through scanline, which relies on
 * the data and pitch set at construction and changed later by the mipmap step. The JPEG functions
 * give null, except the one that drives a reader handed to it by the caller.
 */
#include "base/image.h"

#include "base/ev_file.h"
#include "base/ev_types.h"

#include <cstring>

namespace swf
{

// The block for pitch × height bytes, or null when the size is out of
// bounds (then the image has no pixels and no size).
static std::uint8_t* imageAllocate(int pitch, int height)
{
    if (pitch <= 0 || height <= 0)
        return nullptr;
    // The product is taken in 64 bits because two int factors can pass the range of int before the
    // limit is tested.
    const std::int64_t bytes = static_cast<std::int64_t>(pitch) * height;
    if (bytes > IMAGE_MAX_BYTES)
        return nullptr;
    return new (MEM_HINT_DEFAULT) std::uint8_t[static_cast<size_t>(bytes)];
}

static bool imageSizeAcceptable(int width, int height, int bytes_per_pixel)
{
    if (width < 0 || height < 0)
        return false;
    // Rows are counted rounded up to 4 bytes, as image_rgb::pitch_for does: width 5 at 3 bytes
    // gives 15, plus 3 is 18, masked to 16. Alpha rows are stored without that padding, so for
    // them the test counts slightly more than is allocated.
    const std::int64_t pitch = (static_cast<std::int64_t>(width) * bytes_per_pixel + 3) & ~std::int64_t(3);
    return pitch * height <= IMAGE_MAX_BYTES;
}

image_base::image_base(std::uint8_t* pixels, int w, int h, int p, id_image t)
    : type(t), data(pixels), width(w), height(h), pitch(p)
{
}

image_base::~image_base()
{
    // An image without pixels holds null here, which delete[] accepts.
    delete[] data;
}

image_rgb::image_rgb(int w, int h) : image_base(nullptr, w, h, 0, RGB)
{
    if (!imageSizeAcceptable(w, h, 3))
    {
        // With both sides zero, loops over rows and columns do not run, so nothing reaches the
        // null data.
        width = height = 0;
        return;
    }
    pitch = pitch_for(w);
    // A side of 0 passes the size test but gets no block: a 0 × 5 image keeps its sizes with null
    // data.
    data = imageAllocate(pitch, h);
}

image_rgba::image_rgba(int w, int h) : image_base(nullptr, w, h, 0, RGBA)
{
    if (!imageSizeAcceptable(w, h, 4))
    {
        width = height = 0;
        return;
    }
    pitch = pitch_for(w);
    data = imageAllocate(pitch, h);
}

// The position is not checked: x must lie in 0 to width - 1 and y in 0 to height - 1.
void image_rgba::set_pixel(int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
{
    std::uint8_t* p = scanline(this, y) + 4 * x;
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = a;
}

image_alpha::image_alpha(int w, int h) : image_base(nullptr, w, h, 0, ALPHA)
{
    if (!imageSizeAcceptable(w, h, 1))
    {
        width = height = 0;
        return;
    }
    // Alpha rows are packed with no padding, unlike RGB rows.
    pitch = w;
    data = imageAllocate(pitch, h);
}

void image_alpha::set_pixel(int x, int y, std::uint8_t a)
{
    scanline(this, y)[x] = a;
}

// Each step multiplies by 33 and mixes in one byte, wrapping modulo 2^32. The width goes first,
// then the height, then the rows from top to bottom with each row read right to left. Images that
// compare equal hash equally; changing the order changes every stored hash.
std::uint32_t image_alpha::compute_hash() const
{
    std::uint32_t h = 5381;
    unsigned char bytes[4];
    // The bytes are taken as they lie in memory, so the hash depends on the machine's byte order.
    std::memcpy(bytes, &width, 4);
    for (int i = 3; i >= 0; --i)
        h = (h * 33u) ^ bytes[i];
    std::memcpy(bytes, &height, 4);
    for (int i = 3; i >= 0; --i)
        h = (h * 33u) ^ bytes[i];
    for (int y = 0; y < height; ++y)
    {
        const std::uint8_t* row = scanline(this, y);
        for (int x = width - 1; x >= 0; --x)
            h = (h * 33u) ^ row[x];
    }
    return h;
}

bool image_alpha::operator==(const image_alpha& other) const
{
    if (width != other.width || height != other.height)
        return false;
    // Rows are compared one at a time so that padding stays out of it. The width test keeps memcmp
    // from being given the null rows of an image without pixels.
    for (int y = 0; y < height; ++y)
        if (width > 0 && std::memcmp(scanline(this, y), scanline(&other, y), static_cast<size_t>(width)) != 0)
            return false;
    return true;
}

image_rgb* create_rgb(int width, int height)
{
    if (!imageSizeAcceptable(width, height, 3))
        return nullptr;
    return SWF_NEW image_rgb(width, height);
}

image_rgba* create_rgba(int width, int height)
{
    if (!imageSizeAcceptable(width, height, 4))
        return nullptr;
    return SWF_NEW image_rgba(width, height);
}

image_alpha* create_alpha(int width, int height)
{
    if (!imageSizeAcceptable(width, height, 1))
        return nullptr;
    return SWF_NEW image_alpha(width, height);
}

// Row 0 starts at data, and y is not checked against the height. The offset is computed in 64
// bits.
std::uint8_t* scanline(image_base* image, int y)
{
    return image->data + static_cast<std::int64_t>(y) * image->pitch;
}

const std::uint8_t* scanline(const image_base* image, int y)
{
    return image->data + static_cast<std::int64_t>(y) * image->pitch;
}

// The block is kept and only its front part stays in use. A 6 × 4 RGB image with pitch 20 becomes
// 3 × 2 with pitch 12; a 5 × 4 image becomes 2 × 2 without averaging.
static void imageHalve(image_base* image, int bytes_per_pixel, int new_pitch_for_width(int))
{
    const int old_w = image->width;
    const int old_h = image->height;
    const int new_w = old_w / 2 > 1 ? old_w / 2 : 1;
    const int new_h = old_h / 2 > 1 ? old_h / 2 : 1;
    const int new_pitch = new_pitch_for_width(new_w);
    if (old_w % 2 == 0 && old_h % 2 == 0 && image->data)
    {
        // Each new row is written before any later old row is read: the new
        // row y lies at or before old row 2y.
        for (int y = 0; y < new_h; ++y)
        {
            const std::uint8_t* top = image->data + static_cast<std::int64_t>(2 * y) * image->pitch;
            const std::uint8_t* bottom = top + image->pitch;
            std::uint8_t* out = image->data + static_cast<std::int64_t>(y) * new_pitch;
            // Row 0 is written over its own source, so x must rise: new pixel x never lies beyond
            // old pixel 2x, which has been read by then.
            for (int x = 0; x < new_w; ++x)
                for (int c = 0; c < bytes_per_pixel; ++c)
                {
                    const int a = top[(2 * x) * bytes_per_pixel + c];
                    const int b = top[(2 * x + 1) * bytes_per_pixel + c];
                    const int d = bottom[(2 * x) * bytes_per_pixel + c];
                    const int e = bottom[(2 * x + 1) * bytes_per_pixel + c];
                    // The sum is an int, up to 1020, and the division drops the fraction: 10, 11,
                    // 11 and 11 give 10.
                    out[x * bytes_per_pixel + c] = static_cast<std::uint8_t>((a + b + d + e) / 4);
                }
        }
    }
    // The fields change last because the loop above still steps by the old pitch.
    image->width = new_w;
    image->height = new_h;
    image->pitch = new_pitch;
}

void make_next_miplevel(image_rgb* image)
{
    imageHalve(image, 3, image_rgb::pitch_for);
}

void make_next_miplevel(image_rgba* image)
{
    imageHalve(image, 4, image_rgba::pitch_for);
}

bool write_tga(ev_file* out, image_rgba* image)
{
    if (image->width < 0 || image->width > 0xFFFF || image->height < 0 || image->height > 0xFFFF)
        return false;
    out->write_byte(0); // ID length
    out->write_byte(0); // colour-map type
    out->write_byte(2); // uncompressed true colour
    out->write_le16(0); // colour-map first index
    out->write_le16(0); // colour-map length
    out->write_byte(0); // colour-map entry size
    out->write_le16(0); // x origin
    out->write_le16(0); // y origin
    out->write_le16(static_cast<std::uint16_t>(image->width));
    out->write_le16(static_cast<std::uint16_t>(image->height));
    out->write_byte(32);
    out->write_byte(0); // bottom-left origin
    // Descriptor 0 puts the first stored row at the bottom, and the format
    // keeps blue first.
    const int row_bytes = image->width * 4;
    // One buffer serves all rows, so the image itself is not altered by the reordering.
    std::uint8_t* row = row_bytes > 0 ? new (MEM_HINT_DEFAULT) std::uint8_t[static_cast<size_t>(row_bytes)] : nullptr;
    for (int y = image->height - 1; y >= 0; --y)
    {
        const std::uint8_t* in = scanline(image, y);
        for (int x = 0; x < image->width; ++x)
        {
            // Red and blue trade places: the bytes 1, 2, 3, 4 go out as 3, 2, 1, 4.
            row[4 * x + 0] = in[4 * x + 2];
            row[4 * x + 1] = in[4 * x + 1];
            row[4 * x + 2] = in[4 * x + 0];
            row[4 * x + 3] = in[4 * x + 3];
        }
        out->write_bytes(row, row_bytes);
    }
    delete[] row;
    return true;
}

jpeg::input* jpeg::input::create(ev_file*)
{
    return nullptr;
}

jpeg::input* jpeg::input::create_swf_jpeg2_header_only(ev_file*)
{
    return nullptr;
}

jpeg::output* jpeg::output::create(ev_file*, int, int, int)
{
    return nullptr;
}

image_rgb* read_jpeg(ev_file*)
{
    return nullptr;
}

image_rgb* read_jpeg(const char* path)
{
    // The file is opened and closed again without a byte being read.
    ev_file in(path, "rb");
    in.close();
    return nullptr;
}

image_rgb* read_swf_jpeg2(ev_file*)
{
    return nullptr;
}

image_rgba* read_swf_jpeg3(ev_file*)
{
    return nullptr;
}

// The reader remains the caller's. Its size is asked for only after start_image, and finish_image
// follows on both paths, also when the size is refused.
image_rgb* read_swf_jpeg2_with_tables(jpeg::input* in)
{
    if (!in)
        return nullptr;
    in->start_image();
    image_rgb* image = create_rgb(in->get_width(), in->get_height());
    if (!image)
    {
        in->finish_image();
        return nullptr;
    }
    for (int y = 0; y < image->height; ++y)
        in->read_scanline(scanline(image, y));
    in->finish_image();
    return image;
}

} // namespace swf

void* png_memset(void* dst, int value, unsigned long count)
{
    return std::memset(dst, value, count);
}

// As with memcpy, the two ranges must not overlap.
void* png_memcpy(void* dst, const void* src, unsigned long count)
{
    return std::memcpy(dst, src, count);
}

int png_memcmp(const void* a, const void* b, unsigned long count)
{
    return std::memcmp(a, b, count);
}

unsigned long png_strlen(const char* text)
{
    return std::strlen(text);
}
