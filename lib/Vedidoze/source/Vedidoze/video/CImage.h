// The engine's in-memory image: pixels of one of the five uncompressed
// colour formats (A1R5G5B5, R5G6B5, R8G8B8, A8R8G8B8, A8), row after row with
// no padding between rows. Layouts of the formats: video/README.md.
#pragma once

#include "video/IImage.h"

namespace duz
{
namespace video
{

class CImage : public IImage
{
public:
    // Larger pixel buffers are refused: an image of that size is a corrupt
    // or hostile size field, not a picture this program shows.
    static const u64 MaxDataSizeInBytes = 256u * 1024u * 1024u;

    // A new image whose buffer is allocated here (cleared to 0).
    CImage(ECOLOR_FORMAT format, const core::dimension2d<s32>& size);
    // An image over caller data: with ownForeignMemory the buffer is adopted
    // as it is, otherwise copied. deleteMemory: the image frees the buffer.
    CImage(ECOLOR_FORMAT format, const core::dimension2d<s32>& size, void* data,
           bool ownForeignMemory = true, bool deleteMemory = true);
    // A converted copy of source in the given format (empty for null).
    CImage(ECOLOR_FORMAT format, IImage* source);
    // A copy of the part of source at pos of the given size, in the source's
    // format (empty for null); what lies outside the source stays 0.
    CImage(IImage* source, const core::position2d<s32>& pos, const core::dimension2d<s32>& size);
    ~CImage() override;

    CImage(const CImage&) = delete;
    CImage& operator=(const CImage&) = delete;

    // Bits per pixel of a format; 0 for formats other than the five.
    static u32 getBitsPerPixelFromFormat(ECOLOR_FORMAT format);
    // Whether an image of this format and size may be made: sides not
    // negative, pixel data within MaxDataSizeInBytes (sizes worked out in
    // 64 bits). Logs the refusal.
    static bool checkDataSize(ECOLOR_FORMAT format, const core::dimension2d<s32>& size);

    void* lock() override { return Data; }
    void unlock() override {}
    const core::dimension2d<s32>& getDimension() const override { return Size; }
    u32 getBitsPerPixel() const override { return BitsPerPixel; }
    u32 getBytesPerPixel() const override { return BytesPerPixel; }
    u32 getImageDataSizeInBytes() const override { return Pitch * static_cast<u32>(Size.Height); }
    u32 getImageDataSizeInPixels() const override
    {
        return static_cast<u32>(Size.Width) * static_cast<u32>(Size.Height);
    }
    SColor getPixel(u32 x, u32 y) const override;
    void setPixel(u32 x, u32 y, const SColor& color) override;
    ECOLOR_FORMAT getColorFormat() const override { return Format; }
    u32 getRedMask() const override { return RedMask; }
    u32 getGreenMask() const override { return GreenMask; }
    u32 getBlueMask() const override { return BlueMask; }
    u32 getAlphaMask() const override { return AlphaMask; }
    u32 getPitch() const override { return Pitch; }
    void copyToScaling(void* target, s32 width, s32 height, ECOLOR_FORMAT format = ECF_A8R8G8B8,
                       u32 pitch = 0) override;
    void copyToScaling(IImage* target) override;
    void copyTo(IImage* target, const core::position2d<s32>& pos = core::position2d<s32>(0, 0)) override;
    void copyTo(IImage* target, const core::position2d<s32>& pos, const core::rect<s32>& sourceRect,
                const core::rect<s32>* clipRect = nullptr) override;
    void copyToWithAlpha(IImage* target, const core::position2d<s32>& pos,
                         const core::rect<s32>& sourceRect, const SColor& color,
                         const core::rect<s32>* clipRect = nullptr) override;
    // Stores the colour's pixel form over the whole buffer as 32-bit words;
    // R8G8B8 and A8 images are left as they are.
    void fill(const SColor& color) override;

    // Fills (opaque colour) or blends (translucent colour) a rectangle, cut
    // to the image; A1R5G5B5 and A8R8G8B8 images only.
    void drawRectangle(const core::rect<s32>& rect, const SColor& color);
    // Averages boxes of source pixels into target, adding bias to each
    // channel.
    void copyToScalingBoxFilter(IImage* target, s32 bias = 0);
    // Draws a line from `from` up to, not including, `to`, cut to the image;
    // A1R5G5B5 and A8R8G8B8 images only.
    void drawLine(const core::position2d<s32>& from, const core::position2d<s32>& to,
                  const SColor& color);

private:
    // Masks, bits and bytes per pixel and pitch from the format; a cleared
    // buffer when there is none yet. A refused size leaves an empty image.
    void initData();
    // Copies all of source into a target of the same size; pairs of formats
    // the blitter has no routine for go through the colour converter.
    static void convertImage(IImage* source, IImage* target);

    u8* Data = nullptr;
    core::dimension2d<s32> Size;
    u32 BitsPerPixel = 0;
    u32 BytesPerPixel = 0;
    u32 Pitch = 0;
    ECOLOR_FORMAT Format;
    bool DeleteMemory = true;
    u32 RedMask = 0;
    u32 GreenMask = 0;
    u32 BlueMask = 0;
    u32 AlphaMask = 0;
};

} // namespace video
} // namespace duz
