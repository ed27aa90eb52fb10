/*
 * Keeps a block of packed pixels and does the work on it: making, adopting, converting, drawing,
 * copying and scaling. The constructors set Size and Format, and Data for an adopted buffer, and
 * then run initData, whose pitch, byte counts and buffer the other methods rely on. Rectangles and
 * unscaled copies are handed to Blit, while scaling, filling and line drawing work on the pixels
 * here. An empty or refused image has a null Data, so the methods that use the buffer directly
 * test it first.
 */
#include "video/CImage.h"

#include "core/DuzAlloc.h"
#include "os/os.h"
#include "video/CBlit.h"
#include "video/CColorConverter.h"
#include "video/PixelAccess.h"

#include <cmath>
#include <cstdio>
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

} // namespace

CImage::CImage(ECOLOR_FORMAT format, const core::dimension2d<s32>& size) : Size(size), Format(format)
{
    initData();
}

CImage::CImage(ECOLOR_FORMAT format, const core::dimension2d<s32>& size, void* data,
               bool ownForeignMemory, bool deleteMemory)
    : Size(size), Format(format), DeleteMemory(deleteMemory)
{
    // Data is set before initData runs, so initData finds a buffer, allocates none and leaves
    // DeleteMemory as the caller gave it. An adopted buffer must hold rows without padding,
    // because the pitch is worked out from the width alone.
    if (ownForeignMemory)
    {
        Data = static_cast<u8*>(data);
        initData();
        return;
    }
    // On the copying path initData allocates the buffer and sets DeleteMemory to true, whatever
    // deleteMemory said. The caller keeps its own data, which must hold at least Pitch * Height
    // bytes.
    initData();
    if (Data && data)
        std::memcpy(Data, data, static_cast<size_t>(Pitch) * static_cast<size_t>(Size.Height));
}

CImage::CImage(ECOLOR_FORMAT format, IImage* source) : Format(format)
{
    if (!source)
    {
        initData();
        return;
    }
    // The size has to be known before initData, which works out the pitch and the allocation from
    // it. If that size is refused or empty, Data stays null and the conversion is skipped.
    Size = source->getDimension();
    initData();
    if (Data)
        convertImage(source, this);
}

CImage::CImage(IImage* source, const core::position2d<s32>& pos, const core::dimension2d<s32>& size)
    : Format(source ? source->getColorFormat() : ECF_UNKNOWN)
{
    if (!source)
    {
        initData();
        return;
    }
    Size = size;
    initData();
    if (!Data)
        return;
    // The rectangle may reach beyond the source. initData has already cleared the buffer, so
    // pixels the blit does not write stay 0.
    const core::rect<s32> sourceRect(pos.X, pos.Y, pos.X + size.Width, pos.Y + size.Height);
    Blit(BLITTER_TEXTURE, this, nullptr, nullptr, source, &sourceRect, 0);
}

CImage::~CImage()
{
    // The buffer is released with delete[], so one adopted with deleteMemory set must have come
    // from a matching array new.
    if (DeleteMemory && Data)
        delete[] Data;
}

u32 CImage::getBitsPerPixelFromFormat(ECOLOR_FORMAT format)
{
    switch (format)
    {
    case ECF_A1R5G5B5:
    case ECF_R5G6B5:
        return 16;
    case ECF_R8G8B8:
        return 24;
    case ECF_A8R8G8B8:
        return 32;
    case ECF_A8:
        return 8;
    default:
        // A result of 0 makes the pitch and the data size 0 too, so an image of another format
        // passes the size check but gets no buffer.
        return 0;
    }
}

bool CImage::checkDataSize(ECOLOR_FORMAT format, const core::dimension2d<s32>& size)
{
    // Negative sides count as 0 here just to keep the product meaningful; the test below refuses
    // them. Four bytes times two sides below 2^31 still fits in 64 bits. As an example, 8192 x
    // 8192 pixels of A8R8G8B8 make exactly 268435456 bytes, the largest amount accepted, and one
    // more column is refused.
    const u64 bytes = static_cast<u64>(getBitsPerPixelFromFormat(format) / 8) *
                      static_cast<u64>(size.Width < 0 ? 0 : size.Width) *
                      static_cast<u64>(size.Height < 0 ? 0 : size.Height);
    if (size.Width >= 0 && size.Height >= 0 && bytes <= MaxDataSizeInBytes)
        return true;
    c8 text[128];
    std::snprintf(text, sizeof(text), "Image of %d x %d pixels refused: size out of range",
                  static_cast<int>(size.Width), static_cast<int>(size.Height));
    os::Printer::log(text, ELL_ERROR);
    return false;
}

void CImage::initData()
{
    // Format and Size must be set by now, and Data must be either null or a buffer to adopt. The
    // order matters: the size is checked before the pitch is worked out and before memory is asked
    // for.
    BitsPerPixel = getBitsPerPixelFromFormat(Format);
    BytesPerPixel = BitsPerPixel / 8;
    switch (Format)
    {
    case ECF_A1R5G5B5:
        RedMask = 0x1F << 10;
        GreenMask = 0x1F << 5;
        BlueMask = 0x1F;
        AlphaMask = 0x8000;
        break;
    case ECF_R5G6B5:
        RedMask = 0x1F << 11;
        GreenMask = 0x3F << 5;
        BlueMask = 0x1F;
        AlphaMask = 0;
        break;
    case ECF_R8G8B8:
        // These masks describe the value 0x00RRGGBB. In memory, getPixel and setPixel keep red in
        // the first of the three bytes.
        RedMask = 0x00FF0000;
        GreenMask = 0x0000FF00;
        BlueMask = 0x000000FF;
        AlphaMask = 0;
        break;
    case ECF_A8R8G8B8:
        RedMask = 0x00FF0000;
        GreenMask = 0x0000FF00;
        BlueMask = 0x000000FF;
        AlphaMask = 0xFF000000;
        break;
    case ECF_A8:
        RedMask = GreenMask = BlueMask = 0;
        AlphaMask = 0xFF;
        break;
    default:
        break;
    }

    if (!checkDataSize(Format, Size))
    {
        // An adopted buffer was handed over with the image; it goes too.
        if (DeleteMemory && Data)
            delete[] Data;
        // With no buffer and a size of 0 x 0, the bounds tests elsewhere turn away every
        // coordinate, so a refused image can still be called without harm to memory.
        Data = nullptr;
        Size = core::dimension2d<s32>(0, 0);
        Pitch = 0;
        return;
    }

    Pitch = BytesPerPixel * static_cast<u32>(Size.Width);
    if (!Data)
    {
        const size_t bytes = static_cast<size_t>(Pitch) * static_cast<size_t>(Size.Height);
        // An image with a side of 0 keeps a null Data, which the other methods treat as nothing to
        // do.
        if (bytes > 0)
        {
            Data = DUZ_NEW u8[bytes];
            if (Data)
                std::memset(Data, 0, bytes);
        }
        // A buffer the image made is always its own to free.
        DeleteMemory = true;
    }
}

void CImage::convertImage(IImage* source, IImage* target)
{
    // The blitter is tried first; a true result means the pixels are done. A false one leads to
    // the row-by-row conversion below.
    if (Blit(BLITTER_TEXTURE, target, nullptr, nullptr, source, nullptr, 0))
        return;
    const core::dimension2d<s32>& size = source->getDimension();
    // The loop below writes as many pixels and rows as the source has, so a smaller target would
    // be overrun.
    if (target->getDimension() != size)
        return;
    const u8* src = static_cast<const u8*>(source->lock());
    u8* dst = static_cast<u8*>(target->lock());
    if (src && dst)
    {
        // Row starts come from each image's own pitch, so source and target may differ in bytes
        // per pixel or in row padding.
        for (s32 y = 0; y < size.Height; ++y)
            CColorConverter::convert_viaFormat(src + static_cast<size_t>(y) * source->getPitch(),
                                               source->getColorFormat(), size.Width,
                                               dst + static_cast<size_t>(y) * target->getPitch(),
                                               target->getColorFormat());
    }
    target->unlock();
    source->unlock();
}

SColor CImage::getPixel(u32 x, u32 y) const
{
    // A coordinate outside the image reads as 0 in all channels. Negative values passed in turn
    // into very large unsigned ones and fail the same test.
    if (!Data || x >= static_cast<u32>(Size.Width) || y >= static_cast<u32>(Size.Height))
        return SColor(0);
    const u8* p = Data + static_cast<size_t>(y) * Pitch + static_cast<size_t>(x) * BytesPerPixel;
    switch (Format)
    {
    case ECF_A1R5G5B5:
    {
        // Five-bit channels widen by repeating their top bits.
        const u32 c = load16(p);
        // Repeating the top bits makes the range reach both ends: 31 becomes 248 | 7 = 255, and 16
        // becomes 128 | 4 = 132.
        const u32 r = (c >> 10) & 0x1F, g = (c >> 5) & 0x1F, b = c & 0x1F;
        return SColor((c & 0x8000) ? 255 : 0, (r << 3) | (r >> 2), (g << 3) | (g >> 2), (b << 3) | (b >> 2));
    }
    case ECF_R5G6B5:
    {
        const u32 c = load16(p);
        // The channels are moved up with their low bits left at 0, so a white pixel reads as 248,
        // 252, 248. The format holds no alpha and reads as opaque.
        return SColor(255, (c & 0xF800) >> 8, (c & 0x07E0) >> 3, (c & 0x1F) << 3);
    }
    case ECF_R8G8B8:
        return SColor(255, p[0], p[1], p[2]);
    case ECF_A8R8G8B8:
        return SColor::fromA8R8G8B8(load32(p));
    case ECF_A8:
        // Only alpha is stored, so the colour channels read as 0.
        return SColor(p[0], 0, 0, 0);
    default:
        return SColor(0);
    }
}

void CImage::setPixel(u32 x, u32 y, const SColor& color)
{
    // Writes outside the image are dropped without a message, so callers need not clip first.
    if (!Data || x >= static_cast<u32>(Size.Width) || y >= static_cast<u32>(Size.Height))
        return;
    u8* p = Data + static_cast<size_t>(y) * Pitch + static_cast<size_t>(x) * BytesPerPixel;
    switch (Format)
    {
    case ECF_A1R5G5B5:
        store16(p, color.toA1R5G5B5());
        break;
    case ECF_R5G6B5:
        store16(p, color.toR5G6B5());
        break;
    // Alpha has no place in this format and is lost; the pixel reads back as opaque.
    case ECF_R8G8B8:
        p[0] = static_cast<u8>(color.getRed());
        p[1] = static_cast<u8>(color.getGreen());
        p[2] = static_cast<u8>(color.getBlue());
        break;
    case ECF_A8R8G8B8:
        store32(p, color.toA8R8G8B8());
        break;
    case ECF_A8:
        p[0] = static_cast<u8>(color.getAlpha());
        break;
    default:
        break;
    }
}

void CImage::fill(const SColor& color)
{
    u32 pattern;
    switch (Format)
    {
    case ECF_A1R5G5B5:
        pattern = color.toA1R5G5B5();
        // The 16-bit pixel is doubled so that one 32-bit store writes two neighbours: 0x7C00
        // becomes 0x7C007C00.
        pattern |= pattern << 16;
        break;
    case ECF_R5G6B5:
        pattern = color.toR5G6B5();
        pattern |= pattern << 16;
        break;
    case ECF_A8R8G8B8:
        pattern = color.toA8R8G8B8();
        break;
    default:
        return;
    }
    if (!Data)
        return;
    // Whole words only: the last 1-3 bytes of a buffer whose size is not a
    // multiple of 4 keep their contents.
    const u32 words = getImageDataSizeInBytes() / 4;
    u8* p = Data;
    for (u32 i = 0; i < words; ++i, p += 4)
        store32(p, pattern);
}

void CImage::drawRectangle(const core::rect<s32>& rect, const SColor& color)
{
    // There is no source image, so the rectangle serves twice: its corner as the target position
    // and the whole of it as the source rectangle. Full alpha picks the plain fill, which has no
    // need to read the target.
    Blit(color.getAlpha() == 255 ? BLITTER_COLOR : BLITTER_COLOR_ALPHA, this, nullptr,
         &rect.UpperLeftCorner, nullptr, &rect, color.toA8R8G8B8());
}

void CImage::copyTo(IImage* target, const core::position2d<s32>& pos)
{
    Blit(BLITTER_TEXTURE, target, nullptr, &pos, this, nullptr, 0);
}

void CImage::copyTo(IImage* target, const core::position2d<s32>& pos, const core::rect<s32>& sourceRect,
                    const core::rect<s32>* clipRect)
{
    Blit(BLITTER_TEXTURE, target, clipRect, &pos, this, &sourceRect, 0);
}

void CImage::copyToWithAlpha(IImage* target, const core::position2d<s32>& pos,
                             const core::rect<s32>& sourceRect, const SColor& color,
                             const core::rect<s32>* clipRect)
{
    // Opaque white would leave the source colours as they are, so that case takes the blend
    // routine without a colour.
    Blit(color.color == 0xFFFFFFFF ? BLITTER_TEXTURE_BLEND : BLITTER_TEXTURE_BLEND_COLOR, target, clipRect,
         &pos, this, &sourceRect, color.toA8R8G8B8());
}

// Scales by picking the nearest source pixel at or before each sample position, with no averaging.
// The target must have room for height rows of pitch bytes; the method has no way to check this.
void CImage::copyToScaling(void* target, s32 width, s32 height, ECOLOR_FORMAT format, u32 pitch)
{
    if (!target || width <= 0 || height <= 0 || !Data || Size.Width <= 0 || Size.Height <= 0)
        return;
    const u32 bpp = getBitsPerPixelFromFormat(format) / 8;
    const size_t rowBytes = static_cast<size_t>(width) * bpp;
    // A pitch of 0 stands for rows without padding.
    if (pitch == 0)
        pitch = static_cast<u32>(rowBytes);
    // Rows closer than a row's pixels would overlap each other.
    if (pitch < rowBytes)
        return;
    u8* dst = static_cast<u8*>(target);

    // With the same format and size no pixel needs converting, so rows are copied as bytes, and as
    // one block when the pitches match too.
    if (format == Format && width == Size.Width && height == Size.Height)
    {
        if (pitch == Pitch)
        {
            std::memcpy(dst, Data, static_cast<size_t>(height) * pitch);
            return;
        }
        // The padding at the end of every target row is cleared.
        for (s32 y = 0; y < height; ++y, dst += pitch)
        {
            std::memcpy(dst, Data + static_cast<size_t>(y) * Pitch, rowBytes);
            std::memset(dst + rowBytes, 0, pitch - rowBytes);
        }
        return;
    }

    // The steps say how far to move in the source for one target pixel. From 4 columns to 8 the
    // step is 0.5 and the columns read are 0, 0, 1, 1, 2, 2, 3, 3; from 4 to 2 it is 2 and they
    // are 0 and 2.
    const f32 xStep = static_cast<f32>(Size.Width) / static_cast<f32>(width);
    const f32 yStep = static_cast<f32>(Size.Height) / static_cast<f32>(height);
    f32 sy = 0.0f;
    for (s32 y = 0; y < height; ++y, dst += pitch)
    {
        // Float steps may round up to the edge: never past the last row.
        s32 row = static_cast<s32>(sy);
        if (row >= Size.Height)
            row = Size.Height - 1;
        const u8* srcRow = Data + static_cast<size_t>(row) * Pitch;
        f32 sx = 0.0f;
        for (s32 x = 0; x < width; ++x)
        {
            s32 column = static_cast<s32>(sx);
            if (column >= Size.Width)
                column = Size.Width - 1;
            // The converter is called for one pixel at a time, since neighbours in the target need
            // not be neighbours in the source.
            CColorConverter::convert_viaFormat(srcRow + static_cast<size_t>(column) * BytesPerPixel, Format,
                                               1, dst + static_cast<size_t>(x) * bpp, format);
            sx += xStep;
        }
        sy += yStep;
    }
}

void CImage::copyToScaling(IImage* target)
{
    if (!target)
        return;
    const core::dimension2d<s32>& targetSize = target->getDimension();
    // Equal sizes need no sampling, so the copy goes through convertImage, where the blitter can
    // do it in one call.
    if (targetSize == Size)
    {
        convertImage(this, target);
        return;
    }
    // A null result from lock needs no test here, because the overload called next returns on a
    // null target.
    void* pixels = target->lock();
    copyToScaling(pixels, targetSize.Width, targetSize.Height, target->getColorFormat(), target->getPitch());
    target->unlock();
}

void CImage::copyToScalingBoxFilter(IImage* target, s32 bias)
{
    if (!target)
        return;
    const core::dimension2d<s32> targetSize = target->getDimension();
    if (targetSize.Width <= 0 || targetSize.Height <= 0)
        return;
    const f32 xStep = static_cast<f32>(Size.Width) / static_cast<f32>(targetSize.Width);
    const f32 yStep = static_cast<f32>(Size.Height) / static_cast<f32>(targetSize.Height);
    // The box is the step rounded up to whole pixels, so a step of 2.5 gives a box 3 wide and
    // neighbouring boxes may share pixels. When enlarging, the step is below 1 and the box is a
    // single pixel.
    const s32 fx = static_cast<s32>(std::ceil(xStep));
    const s32 fy = static_cast<s32>(std::ceil(yStep));
    const s32 boxArea = fx * fy;
    // The sum is divided by a shift. Halving both sides gives a 2 x 2 box with an area of 4 and a
    // shift of 2, so the sum is divided by 4. An empty source gives an area of 0, which must not
    // reach log2.
    const s32 shift = boxArea >= 1 ? static_cast<s32>(std::floor(std::log2(static_cast<f64>(boxArea)))) : 0;

    target->lock();
    f32 sy = 0.0f;
    for (s32 y = 0; y < targetSize.Height; ++y)
    {
        f32 sx = 0.0f;
        for (s32 x = 0; x < targetSize.Width; ++x)
        {
            const u32 left = static_cast<u32>(std::floor(sx));
            const u32 top = static_cast<u32>(std::floor(sy));
            u32 sum[4] = {0, 0, 0, 0};
            for (s32 dy = 0; dy < fy; ++dy)
                for (s32 dx = 0; dx < fx; ++dx)
                {
                    const SColor c = getPixel(left + dx, top + dy);
                    sum[0] += c.getAlpha();
                    sum[1] += c.getRed();
                    sum[2] += c.getGreen();
                    sum[3] += c.getBlue();
                }
            s32 channel[4];
            for (int i = 0; i < 4; ++i)
            {
                // The bias is added after the division, so it counts in final channel steps. It
                // may be negative, which is why the result is held to 0-255 at both ends.
                s32 v = bias + static_cast<s32>(sum[i] >> shift);
                channel[i] = v < 0 ? 0 : (v > 255 ? 255 : v);
            }
            target->setPixel(x, y, SColor(channel[0], channel[1], channel[2], channel[3]));
            sx += xStep;
        }
        sy += yStep;
    }
    target->unlock();
}

namespace
{

// Region code of a point against the inclusive box (0, 0)-(maxX, maxY).
enum
{
    // Each side has its own bit, so a point beyond a corner carries two, for example CLIP_LEFT |
    // CLIP_TOP = 5.
    CLIP_LEFT = 1,
    CLIP_RIGHT = 2,
    CLIP_TOP = 4,
    CLIP_BOTTOM = 8
};

u32 regionCode(s64 x, s64 y, s64 maxX, s64 maxY)
{
    u32 code = 0;
    if (x < 0)
        code |= CLIP_LEFT;
    else if (x > maxX)
        code |= CLIP_RIGHT;
    if (y < 0)
        code |= CLIP_TOP;
    else if (y > maxY)
        code |= CLIP_BOTTOM;
    return code;
}

// Cuts the segment to the box; false when nothing of it lies inside.
bool clipLine(s64& x0, s64& y0, s64& x1, s64& y1, s64 maxX, s64 maxY)
{
    // Coordinates are 64-bit because the products below multiply two differences of 32-bit values,
    // which can come close to 2^63.
    u32 code0 = regionCode(x0, y0, maxX, maxY);
    u32 code1 = regionCode(x1, y1, maxX, maxY);
    for (;;)
    {
        if ((code0 | code1) == 0)
            return true;
        // A shared bit means both ends lie beyond the same border, so the line cannot touch the
        // box. Past this test the ends differ along the axis being cut, so the divisions below do
        // not divide by 0.
        if (code0 & code1)
            return false;
        // Move an outside end along the line to the border it crosses.
        const u32 code = code0 ? code0 : code1;
        s64 x, y;
        if (code & CLIP_TOP)
        {
            x = x0 + (x1 - x0) * (0 - y0) / (y1 - y0);
            y = 0;
        }
        else if (code & CLIP_BOTTOM)
        {
            x = x0 + (x1 - x0) * (maxY - y0) / (y1 - y0);
            y = maxY;
        }
        else if (code & CLIP_RIGHT)
        {
            y = y0 + (y1 - y0) * (maxX - x0) / (x1 - x0);
            x = maxX;
        }
        else
        {
            // With maxX = 9, a line from (-4, 2) to (4, 6) is cut at the left border: y = 2 + 4 *
            // 4 / 8 = 4, so the first end moves to (0, 4).
            y = y0 + (y1 - y0) * (0 - x0) / (x1 - x0);
            x = 0;
        }
        // code is not 0 here, so it equals code0 only when the first end was the one chosen. The
        // moved end gets a new code, since it may still lie beyond another border.
        if (code == code0)
        {
            x0 = x;
            y0 = y;
            code0 = regionCode(x0, y0, maxX, maxY);
        }
        else
        {
            x1 = x;
            y1 = y;
            code1 = regionCode(x1, y1, maxX, maxY);
        }
    }
}

} // namespace

void CImage::drawLine(const core::position2d<s32>& from, const core::position2d<s32>& to, const SColor& color)
{
    if (!Data || Size.Width <= 0 || Size.Height <= 0)
        return;
    if (Format != ECF_A8R8G8B8 && Format != ECF_A1R5G5B5)
        return;
    s64 x0 = from.X, y0 = from.Y, x1 = to.X, y1 = to.Y;
    // The box includes its borders, hence the - 1. After this cut the loop below needs no bounds
    // test for its pixels.
    if (!clipLine(x0, y0, x1, y1, Size.Width - 1, Size.Height - 1))
        return;
    // The end point is left out, but an end moved onto the border by the
    // cut is not the line's end: the line goes on beyond it.
    const bool endCut = x1 != to.X || y1 != to.Y;

    const u32 argb = color.toA8R8G8B8();
    const u32 alpha = blend::alphaWeight(argb);
    const u32 pixel16 = blend::toA1R5G5B5(argb);

    s64 dx = x1 - x0, dy = y1 - y0;
    const s64 stepX = dx < 0 ? -1 : 1;
    const s64 stepY = dy < 0 ? -1 : 1;
    dx = dx < 0 ? -dx : dx;
    dy = dy < 0 ? -dy : dy;
    // The line takes one step per pixel along its longer axis, which leaves no gaps; a tie goes to
    // x.
    const bool xMajor = dx >= dy;
    const s64 major = xMajor ? dx : dy;
    const s64 minor = xMajor ? dy : dx;

    s64 x = x0, y = y0, error = 0;
    // A line from (0, 0) to (20, 0) on an image 10 wide is cut at x = 9 and draws 10 pixels, 0 to
    // 9. A line whose ends are equal draws nothing.
    const s64 count = endCut ? major + 1 : major;
    for (s64 i = 0; i < count; ++i)
    {
        u8* p = Data + static_cast<size_t>(y) * Pitch + static_cast<size_t>(x) * BytesPerPixel;
        if (Format == ECF_A8R8G8B8)
            store32(p, alpha == 256 ? argb : blend::blend32(load32(p), argb, alpha));
        else
            store16(p, alpha == 256 ? pixel16 : blend::blend16(load16(p), pixel16, alpha >> 3));
        if (xMajor)
            x += stepX;
        else
            y += stepY;
        // The error holds twice the distance owed on the shorter axis. From (0, 0) to (4, 2) it
        // reaches 4, then 8, which exceeds 4, so y moves and the error returns to 0. The pixels
        // are (0, 0), (1, 0), (2, 1) and (3, 1).
        error += 2 * minor;
        if (error > major)
        {
            if (xMajor)
                y += stepY;
            else
                x += stepX;
            error -= 2 * major;
        }
    }
}

} // namespace video
} // namespace duz
