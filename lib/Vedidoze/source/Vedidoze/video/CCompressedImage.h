// An image of block-compressed pixels (formats ECF_BLOCK8 to ECF_BLOCK16B),
// held as an opaque byte buffer. It knows its size and block layout and hands
// its bytes out through lock, but cannot read, write, copy or scale pixels.
#pragma once

#include "video/IImage.h"

namespace duz
{
namespace video
{

class CCompressedImage : public IImage
{
public:
    // With ownForeignMemory the buffer is adopted as it is, otherwise its
    // dataSize bytes are copied. deleteMemory: the image frees the buffer.
    // extraCount is kept and copied with the image; nothing reads it.
    CCompressedImage(ECOLOR_FORMAT format, const core::dimension2d<s32>& size, void* data, u32 dataSize,
                     u32 extraCount, bool ownForeignMemory = true, bool deleteMemory = true);
    // A copy of other (empty for null).
    explicit CCompressedImage(CCompressedImage* other);
    ~CCompressedImage() override;

    CCompressedImage(const CCompressedImage&) = delete;
    CCompressedImage& operator=(const CCompressedImage&) = delete;

    // Bytes per 4x4 block: 8 for ECF_BLOCK8, 16 for ECF_BLOCK16A and
    // ECF_BLOCK16B, 0 otherwise.
    static u32 getBytesPerBlockFromFormat(ECOLOR_FORMAT format);

    void* lock() override { return Data; }
    void unlock() override {}
    const core::dimension2d<s32>& getDimension() const override { return Size; }
    u32 getBitsPerPixel() const override { return 0; }
    u32 getBytesPerPixel() const override { return 0; }
    u32 getImageDataSizeInBytes() const override { return DataSize; }
    u32 getImageDataSizeInPixels() const override
    {
        return static_cast<u32>(Size.Width) * static_cast<u32>(Size.Height);
    }
    SColor getPixel(u32, u32) const override { return SColor(0); }
    void setPixel(u32, u32, const SColor&) override {}
    ECOLOR_FORMAT getColorFormat() const override { return Format; }
    u32 getRedMask() const override { return 0; }
    u32 getGreenMask() const override { return 0; }
    u32 getBlueMask() const override { return 0; }
    u32 getAlphaMask() const override { return 0; }
    // Bytes per row of blocks.
    u32 getPitch() const override { return Pitch; }
    void copyToScaling(void*, s32, s32, ECOLOR_FORMAT = ECF_A8R8G8B8, u32 = 0) override {}
    void copyToScaling(IImage*) override {}
    void copyTo(IImage*, const core::position2d<s32>& = core::position2d<s32>(0, 0)) override {}
    void copyTo(IImage*, const core::position2d<s32>&, const core::rect<s32>&,
                const core::rect<s32>* = nullptr) override {}
    void copyToWithAlpha(IImage*, const core::position2d<s32>&, const core::rect<s32>&, const SColor&,
                         const core::rect<s32>* = nullptr) override {}
    void fill(const SColor&) override {}

    virtual u32 getBytesPerBlock() const { return BytesPerBlock; }
    u32 getExtraCount() const { return ExtraCount; }

private:
    // Block size and pitch from the format and size; a cleared buffer of
    // DataSize bytes when there is none yet.
    void initData();

    u8* Data = nullptr;
    core::dimension2d<s32> Size;
    u32 Pitch = 0;
    u32 BytesPerBlock = 0;
    u32 ExtraCount = 0;
    u32 DataSize = 0;
    ECOLOR_FORMAT Format;
    bool DeleteMemory = true;
};

} // namespace video
} // namespace duz
