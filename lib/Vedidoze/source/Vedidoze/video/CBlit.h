// The rectangle engine behind CImage: fills a rectangle with a colour, blends
// a colour over it, copies one image into another with conversion, and blends
// an image by its alpha, optionally tinted. Internal to the image code.
//
// Colours enter in A8R8G8B8 form (alpha << 24 | red << 16 | green << 8 |
// blue). Routines exist for A1R5G5B5 and A8R8G8B8 destinations (and copies
// between equal formats); any other combination does nothing.
#pragma once

#include "core/dimension2d.h"
#include "core/position2d.h"
#include "core/rect.h"
#include "video/IImage.h"

namespace duz
{
namespace video
{

enum eBlitter
{
    BLITTER_INVALID = 0,
    // Fill with a colour.
    BLITTER_COLOR = 1,
    // Blend a colour by its alpha.
    BLITTER_COLOR_ALPHA = 2,
    // Copy an image, converting.
    BLITTER_TEXTURE = 3,
    // Blend an image by its alpha.
    BLITTER_TEXTURE_BLEND = 4,
    // Blend an image multiplied by a colour.
    BLITTER_TEXTURE_BLEND_COLOR = 5
};

// A rectangle by its corners; x1 and y1 are exclusive.
struct AbsRectangle
{
    s32 x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// One blit after clipping.
struct SBlitJob
{
    // Destination rectangle and the matching source one.
    AbsRectangle Dest;
    AbsRectangle Source;
    u32 Argb = 0;
    // First source pixel (null without a source) and first destination pixel.
    const u8* Src = nullptr;
    u8* Dst = nullptr;
    s32 Width = 0;
    s32 Height = 0;
    // Without a source: Width x the destination's bytes per pixel.
    u32 SrcPitch = 0;
    u32 DstPitch = 0;
    u32 SrcPixelSize = 0;
    u32 DstPixelSize = 0;
};

// Runs one blit; 1 when a routine ran, 0 otherwise (no routine for the
// formats, or nothing left after clipping). Null arguments stand for: no
// destination clipping (the destination's bounds), position (0, 0), no
// source, the whole source. Every rectangle is cut to the bounds of its image
// first, so no caller rectangle reaches outside an image.
s32 Blit(eBlitter operation, IImage* dest, const core::rect<s32>* destClipping,
         const core::position2d<s32>* destPos, IImage* source,
         const core::rect<s32>* sourceClipping, u32 argb);

// Colour arithmetic shared with CImage::drawLine.
namespace blend
{
// Weight 0-256 of an A8R8G8B8 colour's alpha.
inline u32 alphaWeight(u32 c) { return (c >> 24) + (c >> 31); }

// d moved towards c by a/256 in red, green and blue; alpha 0.
inline u32 blend32(u32 d, u32 c, u32 a)
{
    const u32 rb = (((((c & 0xFF00FF) - (d & 0xFF00FF)) * a) >> 8) + (d & 0xFF00FF)) & 0xFF00FF;
    const u32 g = (((((c & 0xFF00) - (d & 0xFF00)) * a) >> 8) + (d & 0xFF00)) & 0xFF00;
    return rb | g;
}

// s over d by s's alpha: d for alpha 0, s for alpha 255.
inline u32 blendAlpha32(u32 d, u32 s)
{
    const u32 alpha = s >> 24;
    if (alpha == 0)
        return d;
    if (alpha == 255)
        return s;
    return blend32(d, s, alphaWeight(s));
}

// The A1R5G5B5 form of an A8R8G8B8 colour.
inline u32 toA1R5G5B5(u32 c)
{
    return ((c & 0x80000000) >> 16) | ((c & 0xF80000) >> 9) | ((c & 0xF800) >> 6) | ((c & 0xF8) >> 3);
}

// d moved towards the A1R5G5B5 colour k by w/32 (w 0-32); alpha bit 0.
inline u32 blend16(u32 d, u32 k, u32 w)
{
    return (((d & 0x7C1F) + ((w * ((k & 0x7C1F) - (d & 0x7C1F))) >> 5)) & 0x7C1F) |
           (((d & 0x03E0) + ((w * ((k & 0x03E0) - (d & 0x03E0))) >> 5)) & 0x03E0);
}

// An opaque s replaces d; a transparent s keeps d's colour bits (ORed with
// its own) and clears d's alpha bit.
inline u32 blendAlphaBit16(u32 d, u32 s) { return (d & ((s & 0x8000) ? 0x8000u : 0x7FFFu)) | s; }
} // namespace blend

} // namespace video
} // namespace duz
