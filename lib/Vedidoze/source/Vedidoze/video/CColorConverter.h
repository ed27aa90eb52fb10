// Conversion of pixel rows between layouts.
//
// Row converters unpack rows of file pixels (1-, 4- and 8-bit palette
// indices, 16-, 24- and 32-bit pixels, top-down or bottom-up) into image
// buffers. Run converters turn runs of pixels from one layout into another;
// convert_viaFormat picks the run converter for a pair of image formats.
//
// Layout names: A1R5G5B5, R5G6B5 and A8R8G8B8 are words in the machine's
// byte order with the bit fields of ECOLOR_FORMAT; R8G8B8 is three bytes red,
// green, blue; B8G8R8 three bytes blue, green, red; R3G3B2 one byte with red
// in bits 5-7, green in 2-4 and blue in 0-1. Every converter keeps each
// channel in its channel (see video/README.md).
#pragma once

#include "video/EColorFormat.h"

namespace duz
{
namespace video
{

class CColorConverter
{
public:
    // Row converters. height rows of width pixels are read from `in`; with
    // `flip` the output rows are written from the last row upwards. After each
    // row the input skips `linepad` padding bytes (words for the 32-bit
    // converter). Palettes are 32-bit A8R8G8B8 entries, of which only red,
    // green and blue are used; the caller provides an entry for every index
    // its pixels can hold (16 for 4-bit pixels, 256 for 8-bit pixels).
    // A null input, output or palette converts nothing.

    // One bit per pixel, most significant first: 0xFFFF when set, 0x8000 when
    // clear.
    static void convert1BitTo16Bit(const unsigned char* in, short* out, int width, int height,
                                   int linepad = 0, bool flip = false);
    // One nibble per pixel, high nibble first, through the palette into
    // A1R5G5B5 (alpha set).
    static void convert4BitTo16Bit(const unsigned char* in, short* out, int width, int height,
                                   const int* palette, int linepad = 0, bool flip = false);
    // One byte per pixel through the palette into A1R5G5B5 (alpha set).
    static void convert8BitTo16Bit(const unsigned char* in, short* out, int width, int height,
                                   const int* palette, int linepad = 0, bool flip = false);
    // 16-bit pixels copied; the padding is rounded down to whole pixels.
    static void convert16BitTo16Bit(const short* in, short* out, int width, int height,
                                    int linepad = 0, bool flip = false);
    // Three-byte pixels copied; with `bgr` the first and third byte of each
    // pixel trade places, which turns blue-first file rows into R8G8B8 and
    // back.
    static void convert24BitTo24Bit(const unsigned char* in, unsigned char* out, int width,
                                    int height, int linepad = 0, bool flip = false, bool bgr = false);
    // 32-bit pixels copied. File rows of 32-bit pixels (blue, green, red,
    // alpha in memory) already are A8R8G8B8 words on this little-endian
    // machine, so the bytes keep their order.
    static void convert32BitTo32Bit(const int* in, int* out, int width, int height, int linepad = 0,
                                    bool flip = false);

    // Resizes newWidth x newHeight A8R8G8B8 pixels out of currentWidth x
    // currentHeight A1R5G5B5 pixels by nearest sampling; the alpha bit becomes
    // the top alpha bit and the channels keep their low bits 0.
    static void convert16bitToA8R8G8B8andResize(const short* in, int* out, int newWidth,
                                                int newHeight, int currentWidth, int currentHeight);

    // Run converters: `count` pixels from src to dst (none for count <= 0).
    static void convert_A1R5G5B5toR8G8B8(const void* src, int count, void* dst);
    static void convert_A1R5G5B5toB8G8R8(const void* src, int count, void* dst);
    static void convert_A1R5G5B5toA8R8G8B8(const void* src, int count, void* dst);
    static void convert_A1R5G5B5toR5G6B5(const void* src, int count, void* dst);
    static void convert_A1R5G5B5toA1R5G5B5(const void* src, int count, void* dst);

    static void convert_A8R8G8B8toR8G8B8(const void* src, int count, void* dst);
    static void convert_A8R8G8B8toB8G8R8(const void* src, int count, void* dst);
    static void convert_A8R8G8B8toA1R5G5B5(const void* src, int count, void* dst);
    static void convert_A8R8G8B8toR5G6B5(const void* src, int count, void* dst);
    static void convert_A8R8G8B8toR3G3B2(const void* src, int count, void* dst);
    static void convert_A8R8G8B8toA8R8G8B8(const void* src, int count, void* dst);

    static void convert_R8G8B8toA8R8G8B8(const void* src, int count, void* dst);
    static void convert_R8G8B8toA1R5G5B5(const void* src, int count, void* dst);
    static void convert_R8G8B8toR5G6B5(const void* src, int count, void* dst);
    static void convert_R8G8B8toR8G8B8(const void* src, int count, void* dst);

    static void convert_R5G6B5toR8G8B8(const void* src, int count, void* dst);
    static void convert_R5G6B5toB8G8R8(const void* src, int count, void* dst);
    static void convert_R5G6B5toA8R8G8B8(const void* src, int count, void* dst);
    static void convert_R5G6B5toA1R5G5B5(const void* src, int count, void* dst);
    static void convert_R5G6B5toR5G6B5(const void* src, int count, void* dst);

    // Converts `count` pixels between two of A1R5G5B5, R5G6B5, R8G8B8 and
    // A8R8G8B8; any pair involving another format converts nothing.
    static void convert_viaFormat(const void* src, ECOLOR_FORMAT srcFormat, int count, void* dst,
                                  ECOLOR_FORMAT dstFormat);
};

} // namespace video
} // namespace duz
