// In-memory images of the player: 24-bit RGB, 32-bit RGBA and 8-bit alpha,
// with mipmap halving and a TGA writer. The player carries no JPEG codec:
// its JPEG entry points give null.
#pragma once

#include <cstdint>

namespace swf
{

class ev_file;

// The largest pixel block an image may hold; sizes read from files beyond
// it are refused rather than allocated or wrapped.
const std::int64_t IMAGE_MAX_BYTES = std::int64_t(1) << 28;

class image_base
{
public:
    enum id_image
    {
        RGB = 1,
        RGBA = 2,
        ALPHA = 3
    };

    // The image owns data from then on (freed with delete[]).
    image_base(std::uint8_t* data, int width, int height, int pitch, id_image type);
    virtual ~image_base();

    id_image type;
    std::uint8_t* data;
    int width;
    int height;
    int pitch;

private:
    image_base(const image_base&) = delete;
    image_base& operator=(const image_base&) = delete;
};

// The pitch is 3 × width rounded up to a multiple of 4.
class image_rgb : public image_base
{
public:
    image_rgb(int width, int height);
    static int pitch_for(int width) { return (width * 3 + 3) & ~3; }
};

class image_rgba : public image_base
{
public:
    image_rgba(int width, int height);
    void set_pixel(int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
    static int pitch_for(int width) { return width * 4; }
};

class image_alpha : public image_base
{
public:
    image_alpha(int width, int height);
    void set_pixel(int x, int y, std::uint8_t a);
    // Over the sizes and the first width bytes of each row: the bytes past
    // the width play no part, in the hash as in the comparison.
    std::uint32_t compute_hash() const;
    bool operator==(const image_alpha& other) const;
};

// New images, owned by the caller; null for sizes that are negative or
// whose pixels would pass IMAGE_MAX_BYTES.
image_rgb* create_rgb(int width, int height);
image_rgba* create_rgba(int width, int height);
image_alpha* create_alpha(int width, int height);

std::uint8_t* scanline(image_base* image, int y);
const std::uint8_t* scanline(const image_base* image, int y);

// Halves the image in place (each side at least 1). Only images with even
// sides are averaged; the others keep their bytes under the new sizes.
void make_next_miplevel(image_rgb* image);
void make_next_miplevel(image_rgba* image);

// An uncompressed 32-bit TGA: the pixels as the format stores them, blue,
// green, red, alpha, from the bottom row up. False when a side does not fit
// the format's 16-bit fields (nothing is written then).
bool write_tga(ev_file* out, image_rgba* image);

namespace jpeg
{
// A JPEG reader; this system has none, so nothing ever yields one.
class input
{
public:
    virtual ~input() {}
    virtual void start_image() = 0;
    virtual void finish_image() = 0;
    virtual int get_width() const = 0;
    virtual int get_height() const = 0;
    virtual void read_scanline(std::uint8_t* row) = 0;

    static input* create(ev_file* in);
    static input* create_swf_jpeg2_header_only(ev_file* in);
};

class output
{
public:
    virtual ~output() {}
    static output* create(ev_file* out, int width, int height, int quality);
};
} // namespace jpeg

image_rgb* read_jpeg(ev_file* in);
image_rgb* read_jpeg(const char* path);
image_rgb* read_swf_jpeg2(ev_file* in);
image_rgba* read_swf_jpeg3(ev_file* in);
image_rgb* read_swf_jpeg2_with_tables(jpeg::input* in);

} // namespace swf

// Plain forwards to the C library under the names the player's PNG code uses.
void* png_memset(void* dst, int value, unsigned long count);
void* png_memcpy(void* dst, const void* src, unsigned long count);
int png_memcmp(const void* a, const void* b, unsigned long count);
unsigned long png_strlen(const char* text);
