/*
 * Clips a rectangle operation between two images and runs the pixel routine that fits it. Blit
 * asks getBlitter for a routine by operation and colour formats, cuts the source and destination
 * rectangles to their images, fills an SBlitJob with pixel pointers, sizes and pitches, and hands
 * that job to the routine between lock and unlock. The routines check no bounds and rely on the
 * clipping done before them. Most of them pass a small per-pixel operation to forEachPixel; the
 * others walk the rows themselves to move whole rows or two 16-bit pixels at a time.
 */
#include "video/CBlit.h"

#include "video/PixelAccess.h"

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

// Shared signature that lets getBlitter return any of the routines below. A routine may assume a
// clipped job with positive Width and Height.
typedef void (*tExecuteBlit)(const SBlitJob* job);

// Applies op to each pixel pair of the job: op(const u8* src, u8* dst).
template <unsigned SrcSize, unsigned DstSize, class Op>
void forEachPixel(const SBlitJob* job, Op op)
{
    // Each row starts one pitch, in bytes, after the previous row's start rather than after its
    // last pixel, so padding at the end of a row is stepped over. With SrcSize 0 the source
    // pointer stands still within a row, which suits operations that ignore it.
    const u8* src = job->Src;
    u8* dst = job->Dst;
    for (s32 y = 0; y < job->Height; ++y)
    {
        const u8* s = src;
        u8* d = dst;
        for (s32 x = 0; x < job->Width; ++x, s += SrcSize, d += DstSize)
            op(s, d);
        src += job->SrcPitch;
        dst += job->DstPitch;
    }
}

// Used only for equal formats, so the destination's pixel size also holds for the source and rows
// can be moved as plain bytes.
void executeBlit_TextureCopy_x_to_x(const SBlitJob* job)
{
    const size_t rowBytes = static_cast<size_t>(job->Width) * job->DstPixelSize;
    const u8* src = job->Src;
    u8* dst = job->Dst;
    for (s32 y = 0; y < job->Height; ++y)
    {
        // An image copied onto itself may overlap.
        std::memmove(dst, src, rowBytes);
        src += job->SrcPitch;
        dst += job->DstPitch;
    }
}

// Traced for 0x80FFFFFF: the weight is 129, each channel becomes 255 * 129 >> 8 = 128, and the
// packed result is 0xC210, alpha bit set with 16 in each channel.
void executeBlit_TextureCopy_32_to_16(const SBlitJob* job)
{
    forEachPixel<4, 2>(job, [](const u8* s, u8* d) {
        const u32 c = load32(s);
        const u32 a = blend::alphaWeight(c);
        // Premultiplied by the alpha, so the colour of a translucent pixel
        // darkens; the alpha bit is set from a premultiplied alpha of 128.
        const u32 p = (((255 * a) >> 8) << 24) | (((((c >> 16) & 0xFF) * a) >> 8) << 16) |
                      (((((c >> 8) & 0xFF) * a) >> 8) << 8) | (((c & 0xFF) * a) >> 8);
        store16(d, blend::toA1R5G5B5(p));
    });
}

// Source bytes come in the order red, green, blue. Each loses its low three bits, and the alpha
// bit is set because the source has no alpha.
void executeBlit_TextureCopy_24_to_16(const SBlitJob* job)
{
    forEachPixel<3, 2>(job, [](const u8* s, u8* d) {
        store16(d, 0x8000 | ((s[0] >> 3) << 10) | ((s[1] >> 3) << 5) | (s[2] >> 3));
    });
}

// Five-bit channels are widened by repeating their top three bits below them, so 31 becomes 255
// and 16 becomes 132; a plain shift would stop at 248. The alpha bit turns into 0 or 255.
void executeBlit_TextureCopy_16_to_32(const SBlitJob* job)
{
    forEachPixel<2, 4>(job, [](const u8* s, u8* d) {
        const u32 c = load16(s);
        store32(d, ((c & 0x8000) ? 0xFF000000u : 0u) | ((c & 0x7C00) << 9) | ((c & 0x7000) << 4) |
                       ((c & 0x03E0) << 6) | ((c & 0x0380) << 1) | ((c & 0x1F) << 3) |
                       ((c & 0x1C) >> 2));
    });
}

void executeBlit_TextureCopy_24_to_32(const SBlitJob* job)
{
    forEachPixel<3, 4>(job, [](const u8* s, u8* d) {
        store32(d, 0xFF000000u | (u32(s[0]) << 16) | (u32(s[1]) << 8) | s[2]);
    });
}

void executeBlit_TextureBlend_16_to_16(const SBlitJob* job)
{
    // Two pixels per word with the masks worked out per half; an odd last
    // pixel of a row alone.
    const s32 pairs = job->Width / 2;
    const u8* src = job->Src;
    u8* dst = job->Dst;
    for (s32 y = 0; y < job->Height; ++y)
    {
        for (s32 i = 0; i < pairs; ++i)
        {
            const u32 s = load32(src + 4 * i);
            const u32 d = load32(dst + 4 * i);
            // Each half gets the mask that blendAlphaBit16 would choose: 0x8000 under an opaque
            // source pixel, 0x7FFF under a transparent one. With s = 0x0000FFFF and d = 0x12341234
            // the low half becomes 0xFFFF and the high half stays 0x1234.
            const u32 mask = ((s & 0x00008000) ? 0x00008000u : 0x00007FFFu) |
                             ((s & 0x80000000) ? 0x80000000u : 0x7FFF0000u);
            store32(dst + 4 * i, (d & mask) | s);
        }
        if (job->Width & 1)
        {
            // The pairs cover 4 bytes each, so this is the offset of the one pixel left over: for
            // a width of 5, two pairs end at byte 8, where pixel 4 begins.
            const u8* s = src + 4 * pairs;
            u8* d = dst + 4 * pairs;
            store16(d, blend::blendAlphaBit16(load16(d), load16(s)));
        }
        src += job->SrcPitch;
        dst += job->DstPitch;
    }
}

void executeBlit_TextureBlend_32_to_32(const SBlitJob* job)
{
    forEachPixel<4, 4>(job, [](const u8* s, u8* d) { store32(d, blend::blendAlpha32(load32(d), load32(s))); });
}

// The tint is reduced to five bits per channel once, before the loop. A product is shifted down by
// 5, so 31 times 31 gives 30, and the result counts as opaque only if both the source pixel and
// the tint have their alpha bit set.
void executeBlit_TextureBlendColor_16_to_16(const SBlitJob* job)
{
    const u32 k = blend::toA1R5G5B5(job->Argb);
    const u32 kr = (k >> 10) & 0x1F, kg = (k >> 5) & 0x1F, kb = k & 0x1F;
    forEachPixel<2, 2>(job, [=](const u8* sp, u8* d) {
        const u32 s = load16(sp);
        const u32 m = (((((s >> 10) & 0x1F) * kr) >> 5) << 10) | (((((s >> 5) & 0x1F) * kg) >> 5) << 5) |
                      (((s & 0x1F) * kb) >> 5) | (s & k & 0x8000);
        store16(d, blend::blendAlphaBit16(load16(d), m));
    });
}

// Multiplies alpha along with the colours, so the tint's alpha fades the whole image. As 255 * 255
// >> 8 is 254, the product never reaches 255 and blendAlpha32 either keeps the destination (alpha
// 0) or mixes.
void executeBlit_TextureBlendColor_32_to_32(const SBlitJob* job)
{
    const u32 c = job->Argb;
    forEachPixel<4, 4>(job, [=](const u8* sp, u8* d) {
        const u32 s = load32(sp);
        u32 m = 0;
        for (u32 shift = 0; shift < 32; shift += 8)
            m |= ((((s >> shift) & 0xFF) * ((c >> shift) & 0xFF)) >> 8) << shift;
        store32(d, blend::blendAlpha32(load32(d), m));
    });
}

// The colour is converted once and doubled into a 32-bit word, so one store fills two pixels.
void executeBlit_Color_16_to_16(const SBlitJob* job)
{
    const u32 k = blend::toA1R5G5B5(job->Argb);
    const u32 pair = k | (k << 16);
    // Whole words of two pixels, then the odd last pixel of a row.
    const s32 words = job->Width / 2;
    u8* dst = job->Dst;
    for (s32 y = 0; y < job->Height; ++y)
    {
        for (s32 i = 0; i < words; ++i)
            store32(dst + 4 * i, pair);
        if (job->Width & 1)
            store16(dst + 2 * (job->Width - 1), k);
        dst += job->DstPitch;
    }
}

void executeBlit_Color_32_to_32(const SBlitJob* job)
{
    u8* dst = job->Dst;
    for (s32 y = 0; y < job->Height; ++y)
    {
        for (s32 i = 0; i < job->Width; ++i)
            store32(dst + 4 * i, job->Argb);
        dst += job->DstPitch;
    }
}

// The 0-256 weight is scaled to the 0-32 that blend16 expects: alpha 128 gives 129 >> 3 = 16, an
// even mix. The written pixels have alpha bit 0.
void executeBlit_ColorAlpha_16_to_16(const SBlitJob* job)
{
    const u32 k = blend::toA1R5G5B5(job->Argb);
    const u32 w = blend::alphaWeight(job->Argb) >> 3;
    forEachPixel<0, 2>(job, [=](const u8*, u8* d) { store16(d, blend::blend16(load16(d), k, w)); });
}

// Mixes by the colour's own alpha. The result has alpha 0 even where the colour is opaque, since
// blend32 returns only red, green and blue.
void executeBlit_ColorAlpha_32_to_32(const SBlitJob* job)
{
    const u32 c = job->Argb;
    const u32 a = blend::alphaWeight(c);
    forEachPixel<0, 4>(job, [=](const u8*, u8* d) { store32(d, blend::blend32(load32(d), c, a)); });
}

// A missing image gets format -1, which matches no colour format. A routine is therefore returned
// only when dest exists, and for the image operations only when source does too; Blit relies on
// this when it uses dest without a check.
tExecuteBlit getBlitter(eBlitter operation, const IImage* dest, const IImage* source)
{
    const int destFormat = dest ? static_cast<int>(dest->getColorFormat()) : -1;
    const int sourceFormat = source ? static_cast<int>(source->getColorFormat()) : -1;
    switch (operation)
    {
    case BLITTER_COLOR:
        if (destFormat == ECF_A1R5G5B5)
            return executeBlit_Color_16_to_16;
        if (destFormat == ECF_A8R8G8B8)
            return executeBlit_Color_32_to_32;
        break;
    case BLITTER_COLOR_ALPHA:
        if (destFormat == ECF_A1R5G5B5)
            return executeBlit_ColorAlpha_16_to_16;
        if (destFormat == ECF_A8R8G8B8)
            return executeBlit_ColorAlpha_32_to_32;
        break;
    case BLITTER_TEXTURE:
        // Needed before the equality test below: two missing images would both have format -1 and
        // pass as equal.
        if (!source || !dest)
            break;
        if (destFormat == sourceFormat)
            return executeBlit_TextureCopy_x_to_x;
        if (destFormat == ECF_A1R5G5B5 && sourceFormat == ECF_A8R8G8B8)
            return executeBlit_TextureCopy_32_to_16;
        if (destFormat == ECF_A1R5G5B5 && sourceFormat == ECF_R8G8B8)
            return executeBlit_TextureCopy_24_to_16;
        if (destFormat == ECF_A8R8G8B8 && sourceFormat == ECF_A1R5G5B5)
            return executeBlit_TextureCopy_16_to_32;
        if (destFormat == ECF_A8R8G8B8 && sourceFormat == ECF_R8G8B8)
            return executeBlit_TextureCopy_24_to_32;
        break;
    case BLITTER_TEXTURE_BLEND:
        if (destFormat == ECF_A1R5G5B5 && sourceFormat == ECF_A1R5G5B5)
            return executeBlit_TextureBlend_16_to_16;
        if (destFormat == ECF_A8R8G8B8 && sourceFormat == ECF_A8R8G8B8)
            return executeBlit_TextureBlend_32_to_32;
        break;
    case BLITTER_TEXTURE_BLEND_COLOR:
        if (destFormat == ECF_A1R5G5B5 && sourceFormat == ECF_A1R5G5B5)
            return executeBlit_TextureBlendColor_16_to_16;
        if (destFormat == ECF_A8R8G8B8 && sourceFormat == ECF_A8R8G8B8)
            return executeBlit_TextureBlendColor_32_to_32;
        break;
    default:
        break;
    }
    return nullptr;
}

AbsRectangle boundsOf(const IImage* image)
{
    AbsRectangle r;
    if (image)
    {
        r.x1 = image->getDimension().Width;
        r.y1 = image->getDimension().Height;
    }
    return r;
}

AbsRectangle fromRect(const core::rect<s32>& r)
{
    AbsRectangle a;
    a.x0 = r.UpperLeftCorner.X;
    a.y0 = r.UpperLeftCorner.Y;
    a.x1 = r.LowerRightCorner.X;
    a.y1 = r.LowerRightCorner.Y;
    return a;
}

// Rectangles that don't meet give corners in the wrong order, for example 0-4 and 6-9 give x0 = 6,
// x1 = 4. isEmpty therefore tests with >= instead of comparing for equality.
AbsRectangle intersect(const AbsRectangle& a, const AbsRectangle& b)
{
    AbsRectangle r;
    r.x0 = a.x0 > b.x0 ? a.x0 : b.x0;
    r.y0 = a.y0 > b.y0 ? a.y0 : b.y0;
    r.x1 = a.x1 < b.x1 ? a.x1 : b.x1;
    r.y1 = a.y1 < b.y1 ? a.y1 : b.y1;
    return r;
}

bool isEmpty(const AbsRectangle& r) { return r.x0 >= r.x1 || r.y0 >= r.y1; }

} // namespace

s32 Blit(eBlitter operation, IImage* dest, const core::rect<s32>* destClipping,
         const core::position2d<s32>* destPos, IImage* source,
         const core::rect<s32>* sourceClipping, u32 argb)
{
    const tExecuteBlit blitter = getBlitter(operation, dest, source);
    if (!blitter)
        return 0;

    // Source clip: the caller's rectangle or the whole source. A caller's
    // rectangle that reaches beyond the source is cut to it, and the
    // placement moves by what was cut on the left and top.
    AbsRectangle sourceClip;
    // Without a source image the caller's rectangle only gives the size of the area to fill: x
    // from 10 to 30 fills 20 pixels from destPos on. With neither image nor rectangle the size is
    // zero and nothing is drawn.
    if (sourceClipping)
        sourceClip = fromRect(*sourceClipping);
    else
        sourceClip = boundsOf(source);
    s64 placeX = destPos ? destPos->X : 0;
    s64 placeY = destPos ? destPos->Y : 0;
    if (source)
    {
        const AbsRectangle cut = intersect(sourceClip, boundsOf(source));
        // For a rectangle starting at x = -3 the cut starts at 0, so the placement moves right by
        // 3 and the remaining pixels land where they would have without the cut.
        placeX += static_cast<s64>(cut.x0) - sourceClip.x0;
        placeY += static_cast<s64>(cut.y0) - sourceClip.y0;
        sourceClip = cut;
        if (isEmpty(sourceClip))
            return 0;
    }

    // Destination clip: the caller's rectangle, never beyond the destination.
    AbsRectangle destClip = boundsOf(dest);
    if (destClipping)
        destClip = intersect(fromRect(*destClipping), destClip);

    // The placed rectangle, cut to the destination clip. Worked out in 64
    // bits: positions and rectangles far out must not wrap into the image.
    const s64 vx0 = placeX, vy0 = placeY;
    const s64 vx1 = vx0 + (static_cast<s64>(sourceClip.x1) - sourceClip.x0);
    const s64 vy1 = vy0 + (static_cast<s64>(sourceClip.y1) - sourceClip.y0);
    const s64 dx0 = vx0 > destClip.x0 ? vx0 : destClip.x0;
    const s64 dy0 = vy0 > destClip.y0 ? vy0 : destClip.y0;
    const s64 dx1 = vx1 < destClip.x1 ? vx1 : destClip.x1;
    const s64 dy1 = vy1 < destClip.y1 ? vy1 : destClip.y1;
    // Also catches an empty or reversed destination clip, so the job below has a width and height
    // of at least 1.
    if (dx0 >= dx1 || dy0 >= dy1)
        return 0;

    SBlitJob job;
    job.Dest.x0 = static_cast<s32>(dx0);
    job.Dest.y0 = static_cast<s32>(dy0);
    job.Dest.x1 = static_cast<s32>(dx1);
    job.Dest.y1 = static_cast<s32>(dy1);
    job.Width = job.Dest.x1 - job.Dest.x0;
    job.Height = job.Dest.y1 - job.Dest.y0;
    // What the destination clip removed on the left and top is skipped in the source as well:
    // placed at x = -4 and clipped at 0, reading starts 4 pixels into the source clip.
    job.Source.x0 = static_cast<s32>(sourceClip.x0 + (dx0 - vx0));
    job.Source.y0 = static_cast<s32>(sourceClip.y0 + (dy0 - vy0));
    job.Source.x1 = job.Source.x0 + job.Width;
    job.Source.y1 = job.Source.y0 + job.Height;
    job.Argb = argb;

    if (source)
    {
        // From here on each way out has to unlock the source, including the one taken when the
        // destination gives no pixels.
        const u8* pixels = static_cast<const u8*>(source->lock());
        if (!pixels)
        {
            source->unlock();
            return 0;
        }
        job.SrcPitch = source->getPitch();
        job.SrcPixelSize = source->getBytesPerPixel();
        job.Src = pixels + static_cast<size_t>(job.Source.y0) * job.SrcPitch +
                  static_cast<size_t>(job.Source.x0) * job.SrcPixelSize;
    }
    else
    {
        job.SrcPitch = static_cast<u32>(job.Width) * dest->getBytesPerPixel();
    }

    u8* pixels = static_cast<u8*>(dest->lock());
    if (!pixels)
    {
        dest->unlock();
        if (source)
            source->unlock();
        return 0;
    }
    job.DstPitch = dest->getPitch();
    job.DstPixelSize = dest->getBytesPerPixel();
    job.Dst = pixels + static_cast<size_t>(job.Dest.y0) * job.DstPitch +
              static_cast<size_t>(job.Dest.x0) * job.DstPixelSize;

    blitter(&job);

    if (source)
        source->unlock();
    dest->unlock();
    return 1;
}

} // namespace video
} // namespace duz
