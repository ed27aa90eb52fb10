/*
 * Converts pixels between colour formats in two ways. The first group works on whole images: it
 * reads rows that may end in padding, writes rows without padding, and can turn the image upside
 * down through RowCursor; one more function there also resizes by picking the nearest earlier
 * source pixel. The second group converts a run of count pixels with no notion of rows, and
 * convert_viaFormat picks one of these from a table by source and target format. The image
 * functions return without writing on null pointers or sizes below 1, while the run functions
 * check no pointers.
 */
#include "video/CColorConverter.h"

#include "video/PixelAccess.h"

#include "core/duzTypes.h"

#include <cstring>

namespace duz
{
namespace video
{

namespace
{

using pixel::load16;
using pixel::load32;
using pixel::store16;
using pixel::store32;

// A palette entry (A8R8G8B8) in A1R5G5B5 form with the alpha bit set.
inline u16 paletteTo16(u32 p)
{
    // The entry's own alpha is ignored, and each channel keeps its top five bits. 0x00FF8040 gives
    // 31, 16 and 8, packed as 0xFE08.
    return static_cast<u16>(0x8000 | (((p >> 19) & 0x1F) << 10) | (((p >> 11) & 0x1F) << 5) |
                            ((p >> 3) & 0x1F));
}

// Walks the output rows of a row converter: from the first row down, or with
// `flip` from the last row up.
class RowCursor
{
public:
    RowCursor(u8* out, int width, int height, unsigned bytesPerPixel, bool flip)
        : RowBytes(static_cast<long>(width) * bytesPerPixel), Flip(flip)
    {
        // With flip, Next starts one row past the end, because nextRow steps back before it
        // returns. For 4 x 3 pixels of 2 bytes it starts at byte 24 and hands out rows at 16, 8
        // and 0. Ask for at most height rows; nothing here stops a further call.
        Next = flip ? out + RowBytes * height : out;
    }
    u8* nextRow()
    {
        if (Flip)
        {
            Next -= RowBytes;
            return Next;
        }
        u8* row = Next;
        Next += RowBytes;
        return row;
    }

private:
    long RowBytes;
    bool Flip;
    u8* Next;
};

} // namespace

// One bit per pixel, highest bit first, becomes opaque white or opaque black. A source row takes
// whole bytes, so 10 pixels use 2 bytes, followed by linepad more bytes.
void CColorConverter::convert1BitTo16Bit(const unsigned char* in, short* out, int width, int height,
                                         int linepad, bool flip)
{
    if (!in || !out || width <= 0 || height <= 0)
        return;
    RowCursor rows(reinterpret_cast<u8*>(out), width, height, 2, flip);
    for (int y = 0; y < height; ++y)
    {
        u8* row = rows.nextRow();
        for (int x = 0; x < width; ++x)
        {
            const bool set = (in[x >> 3] >> (7 - (x & 7))) & 1;
            store16(row + 2 * x, set ? 0xFFFF : 0x8000);
        }
        in += (width + 7) / 8 + linepad;
    }
}

// Two pixels share a byte, the left one in the high half: 0x2F gives palette entries 2 and 15. An
// odd width still uses a full last byte, so 5 pixels take 3 bytes. The palette needs entries up to
// the highest index in the image, at most 16.
void CColorConverter::convert4BitTo16Bit(const unsigned char* in, short* out, int width, int height,
                                         const int* palette, int linepad, bool flip)
{
    if (!in || !out || !palette || width <= 0 || height <= 0)
        return;
    RowCursor rows(reinterpret_cast<u8*>(out), width, height, 2, flip);
    for (int y = 0; y < height; ++y)
    {
        u8* row = rows.nextRow();
        for (int x = 0; x < width; ++x)
        {
            const u8 byte = in[x >> 1];
            const u32 index = (x & 1) ? (byte & 0x0F) : (byte >> 4);
            store16(row + 2 * x, paletteTo16(static_cast<u32>(palette[index])));
        }
        in += (width + 1) / 2 + linepad;
    }
}

// Each source byte is a palette index and isn't checked against the palette's size, so a palette
// of fewer than 256 entries works only if the image names no entry beyond it.
void CColorConverter::convert8BitTo16Bit(const unsigned char* in, short* out, int width, int height,
                                         const int* palette, int linepad, bool flip)
{
    if (!in || !out || !palette || width <= 0 || height <= 0)
        return;
    RowCursor rows(reinterpret_cast<u8*>(out), width, height, 2, flip);
    for (int y = 0; y < height; ++y)
    {
        u8* row = rows.nextRow();
        for (int x = 0; x < width; ++x)
            store16(row + 2 * x, paletteTo16(static_cast<u32>(palette[in[x]])));
        in += width + linepad;
    }
}

// Copies rows unchanged apart from order and padding. With linepad 3 only 2 bytes are skipped, as
// 3 / 2 * 2 is 2.
void CColorConverter::convert16BitTo16Bit(const short* in, short* out, int width, int height,
                                          int linepad, bool flip)
{
    if (!in || !out || width <= 0 || height < 1)
        return;
    RowCursor rows(reinterpret_cast<u8*>(out), width, height, 2, flip);
    const u8* src = reinterpret_cast<const u8*>(in);
    for (int y = 0; y < height; ++y)
    {
        std::memcpy(rows.nextRow(), src, static_cast<size_t>(width) * 2);
        // The padding is counted in bytes but skipped in whole pixels.
        src += static_cast<long>(width) * 2 + (linepad / 2) * 2;
    }
}

// With bgr the first and third byte of each pixel trade places, otherwise rows are copied as they
// are. The input and output must not overlap: the swap writes row[x] before it reads in[x], and
// memcpy forbids overlap too.
void CColorConverter::convert24BitTo24Bit(const unsigned char* in, unsigned char* out, int width,
                                          int height, int linepad, bool flip, bool bgr)
{
    if (!in || !out || width <= 0 || height <= 0)
        return;
    RowCursor rows(out, width, height, 3, flip);
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    for (int y = 0; y < height; ++y)
    {
        u8* row = rows.nextRow();
        if (bgr)
        {
            for (size_t x = 0; x < rowBytes; x += 3)
            {
                row[x] = in[x + 2];
                row[x + 1] = in[x + 1];
                row[x + 2] = in[x];
            }
        }
        else
        {
            std::memcpy(row, in, rowBytes);
        }
        in += rowBytes + linepad;
    }
}

// The input pointer moves in ints, so linepad counts four-byte pixels here, not bytes as in the
// functions above.
void CColorConverter::convert32BitTo32Bit(const int* in, int* out, int width, int height,
                                          int linepad, bool flip)
{
    if (!in || !out || width <= 0 || height <= 0)
        return;
    RowCursor rows(reinterpret_cast<u8*>(out), width, height, 4, flip);
    for (int y = 0; y < height; ++y)
    {
        std::memcpy(rows.nextRow(), in, static_cast<size_t>(width) * 4);
        in += width + linepad;
    }
}

// Samples without filtering. From 4 x 4 to 2 x 2 both steps are 2, so target pixel (1, 1) reads
// index 4 * 2 + 1 * 2 = 10, which is column 2 of row 2. The target is filled column by column,
// with sy restarting at 0 for each.
void CColorConverter::convert16bitToA8R8G8B8andResize(const short* in, int* out, int newWidth,
                                                      int newHeight, int currentWidth,
                                                      int currentHeight)
{
    if (!in || !out || newWidth <= 0 || newHeight <= 0 || currentWidth <= 0 || currentHeight <= 0)
        return;
    const f32 sourceXStep = static_cast<f32>(currentWidth) / static_cast<f32>(newWidth);
    const f32 sourceYStep = static_cast<f32>(currentHeight) / static_cast<f32>(newHeight);
    const s64 last = static_cast<s64>(currentWidth) * currentHeight - 1;
    const u8* src = reinterpret_cast<const u8*>(in);
    u8* dst = reinterpret_cast<u8*>(out);
    for (int x = 0; x < newWidth; ++x)
    {
        f32 sy = 0.0f;
        for (int y = 0; y < newHeight; ++y)
        {
            // The row is truncated to a whole number before it is multiplied by the width; a
            // fraction left in it would shift the sample sideways along the row. The column's
            // fraction is dropped by the outer cast.
            s64 index = static_cast<s64>(static_cast<f32>(currentWidth) * static_cast<int>(sy) +
                                         static_cast<f32>(x) * sourceXStep);
            // Float steps may round up to the edge; never read past the source.
            if (index > last)
                index = last;
            const u32 t = load16(src + 2 * index);
            // Bits are only moved into place, without filling the low ones: a set alpha bit
            // becomes alpha 128 and a channel of 31 becomes 248. convert_A1R5G5B5toA8R8G8B8 gives
            // 255 for both.
            const u32 argb = ((t & 0x8000) << 16) | (((t >> 10) & 0x1F) << 19) |
                             (((t >> 5) & 0x1F) << 11) | ((t & 0x1F) << 3);
            store32(dst + 4 * (static_cast<s64>(y) * newWidth + x), argb);
            sy += sourceYStep;
        }
    }
}

// ---- run converters ----

void CColorConverter::convert_A1R5G5B5toR8G8B8(const void* src, int count, void* dst)
{
    // Writes red first, then green and blue, and drops the alpha bit. The low three bits of each
    // byte stay 0, so 31 becomes 248.
    const u8* s = static_cast<const u8*>(src);
    u8* d = static_cast<u8*>(dst);
    for (int i = 0; i < count; ++i, s += 2, d += 3)
    {
        const u32 c = load16(s);
        d[0] = static_cast<u8>(((c >> 10) & 0x1F) << 3);
        d[1] = static_cast<u8>(((c >> 5) & 0x1F) << 3);
        d[2] = static_cast<u8>((c & 0x1F) << 3);
    }
}

void CColorConverter::convert_A1R5G5B5toB8G8R8(const void* src, int count, void* dst)
{
    // Same values as the R8G8B8 version, but with blue in the first byte and red in the last.
    const u8* s = static_cast<const u8*>(src);
    u8* d = static_cast<u8*>(dst);
    for (int i = 0; i < count; ++i, s += 2, d += 3)
    {
        const u32 c = load16(s);
        d[0] = static_cast<u8>((c & 0x1F) << 3);
        d[1] = static_cast<u8>(((c >> 5) & 0x1F) << 3);
        d[2] = static_cast<u8>(((c >> 10) & 0x1F) << 3);
    }
}

void CColorConverter::convert_A1R5G5B5toA8R8G8B8(const void* src, int count, void* dst)
{
    // Source and target must not be the same memory: writing the first 4-byte pixel would
    // overwrite the second 2-byte one before it is read.
    const u8* s = static_cast<const u8*>(src);
    u8* d = static_cast<u8*>(dst);
    for (int i = 0; i < count; ++i, s += 2, d += 4)
    {
        const u32 c = load16(s);
        // Each five-bit channel is widened by repeating its top bits below it.
        const u32 argb = ((c & 0x8000) ? 0xFF000000u : 0u) | ((c & 0x7C00) << 9) |
                         ((c & 0x7000) << 4) | ((c & 0x03E0) << 6) | ((c & 0x0380) << 1) |
                         ((c & 0x1F) << 3) | ((c & 0x1C) >> 2);
        store32(d, argb);
    }
}

void CColorConverter::convert_A1R5G5B5toR5G6B5(const void* src, int count, void* dst)
{
    const u8* s = static_cast<const u8*>(src);
    u8* d = static_cast<u8*>(dst);
    for (int i = 0; i < count; ++i, s += 2, d += 2)
    {
        const u32 c = load16(s);
        // Blue stays in place while red and green move up one bit together, which pushes the alpha
        // bit out. The new lowest green bit is 0, so green 31 becomes 62 of 63.
        store16(d, (c & 0x1F) | ((c & 0x7FE0) << 1));
    }
}

void CColorConverter::convert_A1R5G5B5toA1R5G5B5(const void* src, int count, void* dst)
{
    // The check matters for negative counts: cast to size_t they would become huge lengths. The
    // loops in the other converters end at once for such counts.
    if (count > 0)
        std::memcpy(dst, src, static_cast<size_t>(count) * 2);
}

void CColorConverter::convert_A8R8G8B8toR8G8B8(const void* src, int count, void* dst)
{
    const u8* s = static_cast<const u8*>(src);
    u8* d = static_cast<u8*>(dst);
    for (int i = 0; i < count; ++i, s += 4, d += 3)
    {
        const u32 c = load32(s);
        // The casts to u8 cut off the higher channels, so no masks are needed; alpha is lost.
        d[0] = static_cast<u8>(c >> 16);
        d[1] = static_cast<u8>(c >> 8);
        d[2] = static_cast<u8>(c);
    }
}

void CColorConverter::convert_A8R8G8B8toB8G8R8(const void* src, int count, void* dst)
{
    const u8* s = static_cast<const u8*>(src);
    u8* d = static_cast<u8*>(dst);
    for (int i = 0; i < count; ++i, s += 4, d += 3)
    {
        const u32 c = load32(s);
        d[0] = static_cast<u8>(c);
        d[1] = static_cast<u8>(c >> 8);
        d[2] = static_cast<u8>(c >> 16);
    }
}

void CColorConverter::convert_A8R8G8B8toA1R5G5B5(const void* src, int count, void* dst)
{
    const u8* s = static_cast<const u8*>(src);
    u8* d = static_cast<u8*>(dst);
    for (int i = 0; i < count; ++i, s += 4, d += 2)
    {
        const u32 c = load32(s);
        // The alpha bit is the top bit of the source alpha, so it is set from 128 up. Colours are
        // not scaled by alpha here, unlike in the blitter's copy from 32 to 16 bits.
        store16(d, ((c >> 31) << 15) | (((c >> 19) & 0x1F) << 10) | (((c >> 11) & 0x1F) << 5) |
                       ((c >> 3) & 0x1F));
    }
}

void CColorConverter::convert_A8R8G8B8toR5G6B5(const void* src, int count, void* dst)
{
    const u8* s = static_cast<const u8*>(src);
    u8* d = static_cast<u8*>(dst);
    for (int i = 0; i < count; ++i, s += 4, d += 2)
    {
        const u32 c = load32(s);
        // Green keeps six bits, hence the shift by 10 and the wider mask. 0xFF804020 gives 16, 16
        // and 4, packed as 0x8204.
        store16(d, (((c >> 19) & 0x1F) << 11) | (((c >> 10) & 0x3F) << 5) | ((c >> 3) & 0x1F));
    }
}

void CColorConverter::convert_A8R8G8B8toR3G3B2(const void* src, int count, void* dst)
{
    const u8* s = static_cast<const u8*>(src);
    u8* d = static_cast<u8*>(dst);
    for (int i = 0; i < count; ++i, s += 4, ++d)
    {
        const u32 c = load32(s);
        // Red and green keep three bits and blue two, in one byte: red 0x80, green 0x40 and blue
        // 0xC0 give 0x80 | 0x08 | 0x03 = 0x8B.
        const u32 r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
        *d = static_cast<u8>((r & 0xE0) | ((g >> 5) << 2) | (b >> 6));
    }
}

void CColorConverter::convert_A8R8G8B8toA8R8G8B8(const void* src, int count, void* dst)
{
    if (count > 0)
        std::memcpy(dst, src, static_cast<size_t>(count) * 4);
}

void CColorConverter::convert_R8G8B8toA8R8G8B8(const void* src, int count, void* dst)
{
    // The first byte of a source pixel is red. Lacking alpha, the pixels become fully opaque.
    const u8* s = static_cast<const u8*>(src);
    u8* d = static_cast<u8*>(dst);
    for (int i = 0; i < count; ++i, s += 3, d += 4)
        store32(d, 0xFF000000u | (u32(s[0]) << 16) | (u32(s[1]) << 8) | s[2]);
}

void CColorConverter::convert_R8G8B8toA1R5G5B5(const void* src, int count, void* dst)
{
    const u8* s = static_cast<const u8*>(src);
    u8* d = static_cast<u8*>(dst);
    for (int i = 0; i < count; ++i, s += 3, d += 2)
        store16(d, 0x8000 | ((s[0] >> 3) << 10) | ((s[1] >> 3) << 5) | (s[2] >> 3));
}

void CColorConverter::convert_R8G8B8toR5G6B5(const void* src, int count, void* dst)
{
    // Bytes 255, 128 and 8 become 31, 32 and 1, packed as 0xFC01; green loses two bits where red
    // and blue lose three.
    const u8* s = static_cast<const u8*>(src);
    u8* d = static_cast<u8*>(dst);
    for (int i = 0; i < count; ++i, s += 3, d += 2)
        store16(d, ((s[0] >> 3) << 11) | ((s[1] >> 2) << 5) | (s[2] >> 3));
}

void CColorConverter::convert_R8G8B8toR8G8B8(const void* src, int count, void* dst)
{
    if (count > 0)
        std::memcpy(dst, src, static_cast<size_t>(count) * 3);
}

void CColorConverter::convert_R5G6B5toR8G8B8(const void* src, int count, void* dst)
{
    const u8* s = static_cast<const u8*>(src);
    u8* d = static_cast<u8*>(dst);
    for (int i = 0; i < count; ++i, s += 2, d += 3)
    {
        const u32 c = load16(s);
        // Each mask and shift leaves the channel at the top of its byte with zeros below, so full
        // red or blue comes out as 248 and full green as 252.
        d[0] = static_cast<u8>((c & 0xF800) >> 8);
        d[1] = static_cast<u8>((c & 0x07E0) >> 3);
        d[2] = static_cast<u8>((c & 0x1F) << 3);
    }
}

void CColorConverter::convert_R5G6B5toB8G8R8(const void* src, int count, void* dst)
{
    const u8* s = static_cast<const u8*>(src);
    u8* d = static_cast<u8*>(dst);
    for (int i = 0; i < count; ++i, s += 2, d += 3)
    {
        const u32 c = load16(s);
        d[0] = static_cast<u8>((c & 0x1F) << 3);
        d[1] = static_cast<u8>((c & 0x07E0) >> 3);
        d[2] = static_cast<u8>((c & 0xF800) >> 8);
    }
}

void CColorConverter::convert_R5G6B5toA8R8G8B8(const void* src, int count, void* dst)
{
    const u8* s = static_cast<const u8*>(src);
    u8* d = static_cast<u8*>(dst);
    for (int i = 0; i < count; ++i, s += 2, d += 4)
    {
        const u32 c = load16(s);
        // Channels are moved up without repeating their top bits, so white 0xFFFF becomes
        // 0xFFF8FCF8, not 0xFFFFFFFF. Alpha is set to 255.
        store32(d, 0xFF000000u | ((c & 0xF800) << 8) | ((c & 0x07E0) << 5) | ((c & 0x1F) << 3));
    }
}

void CColorConverter::convert_R5G6B5toA1R5G5B5(const void* src, int count, void* dst)
{
    const u8* s = static_cast<const u8*>(src);
    u8* d = static_cast<u8*>(dst);
    for (int i = 0; i < count; ++i, s += 2, d += 2)
    {
        const u32 c = load16(s);
        // Shifting right by 6 drops blue and the lowest green bit; shifting back by 5 puts red and
        // the top five green bits one place lower than before, which frees the top bit for alpha.
        store16(d, 0x8000 | ((c >> 6) << 5) | (c & 0x1F));
    }
}

void CColorConverter::convert_R5G6B5toR5G6B5(const void* src, int count, void* dst)
{
    if (count > 0)
        std::memcpy(dst, src, static_cast<size_t>(count) * 2);
}

// Handles only the four formats of the table, so the B8G8R8 and R3G3B2 converters are not reached
// from here. For other formats dst stays untouched and the caller gets no sign of it.
void CColorConverter::convert_viaFormat(const void* src, ECOLOR_FORMAT srcFormat, int count,
                                        void* dst, ECOLOR_FORMAT dstFormat)
{
    typedef void (*Converter)(const void*, int, void*);
    // Rows: source format; columns: target format, both in the order
    // A1R5G5B5, R5G6B5, R8G8B8, A8R8G8B8 (the enumeration's values 0-3).
    static const Converter table[4][4] = {
        {convert_A1R5G5B5toA1R5G5B5, convert_A1R5G5B5toR5G6B5, convert_A1R5G5B5toR8G8B8,
         convert_A1R5G5B5toA8R8G8B8},
        {convert_R5G6B5toA1R5G5B5, convert_R5G6B5toR5G6B5, convert_R5G6B5toR8G8B8,
         convert_R5G6B5toA8R8G8B8},
        {convert_R8G8B8toA1R5G5B5, convert_R8G8B8toR5G6B5, convert_R8G8B8toR8G8B8,
         convert_R8G8B8toA8R8G8B8},
        {convert_A8R8G8B8toA1R5G5B5, convert_A8R8G8B8toR5G6B5, convert_A8R8G8B8toR8G8B8,
         convert_A8R8G8B8toA8R8G8B8}};
    // As unsigned values, negative formats turn into large numbers, so the single test against 3
    // keeps both ends of the range out of the table.
    const unsigned s = static_cast<unsigned>(srcFormat);
    const unsigned d = static_cast<unsigned>(dstFormat);
    if (s > 3 || d > 3)
        return;
    table[s][d](src, count, dst);
}

} // namespace video
} // namespace duz
