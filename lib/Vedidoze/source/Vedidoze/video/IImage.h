// An image in memory. Pixel formats and their word layouts are described in
// video/README.md; colours given to and read from an image are SColor values,
// which the image turns into and out of its pixel layout.
#pragma once

#include "core/IReferenceCounted.h"
#include "core/dimension2d.h"
#include "core/position2d.h"
#include "core/rect.h"
#include "video/EColorFormat.h"
#include "video/SColor.h"

namespace duz
{
namespace video
{

class IImage : public virtual IReferenceCounted
{
public:
    // The pixels, row after row.
    virtual void* lock() = 0;
    virtual void unlock() = 0;
    virtual const core::dimension2d<s32>& getDimension() const = 0;
    virtual u32 getBitsPerPixel() const = 0;
    virtual u32 getBytesPerPixel() const = 0;
    virtual u32 getImageDataSizeInBytes() const = 0;
    virtual u32 getImageDataSizeInPixels() const = 0;
    // All channels 0 outside the image.
    virtual SColor getPixel(u32 x, u32 y) const = 0;
    // Ignored outside the image.
    virtual void setPixel(u32 x, u32 y, const SColor& color) = 0;
    virtual ECOLOR_FORMAT getColorFormat() const = 0;
    virtual u32 getRedMask() const = 0;
    virtual u32 getGreenMask() const = 0;
    virtual u32 getBlueMask() const = 0;
    virtual u32 getAlphaMask() const = 0;
    // Bytes per row.
    virtual u32 getPitch() const = 0;
    // Scales the image into caller memory of the given size, format and row
    // pitch (0: width x bytes per pixel).
    virtual void copyToScaling(void* target, s32 width, s32 height,
                               ECOLOR_FORMAT format = ECF_A8R8G8B8, u32 pitch = 0) = 0;
    // Scales the image into another image.
    virtual void copyToScaling(IImage* target) = 0;
    virtual void copyTo(IImage* target, const core::position2d<s32>& pos = core::position2d<s32>(0, 0)) = 0;
    virtual void copyTo(IImage* target, const core::position2d<s32>& pos,
                        const core::rect<s32>& sourceRect, const core::rect<s32>* clipRect = nullptr) = 0;
    // Blends the image onto the target by its alpha, tinted by `color` unless
    // the colour is opaque white.
    virtual void copyToWithAlpha(IImage* target, const core::position2d<s32>& pos,
                                 const core::rect<s32>& sourceRect, const SColor& color,
                                 const core::rect<s32>* clipRect = nullptr) = 0;
    virtual void fill(const SColor& color) = 0;
    virtual ~IImage() {}
};

} // namespace video
} // namespace duz
