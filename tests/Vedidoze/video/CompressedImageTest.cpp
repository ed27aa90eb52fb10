/*
 * Checks that CCompressedImage treats its data as opaque blocks: sizes come from the format's
 * bytes per block and the given byte count, and pixel calls change nothing. The flags passed at
 * construction decide whether the image keeps the caller's buffer or copies it. Impossible
 * dimensions or data sizes must leave an image without data and a logged refusal.
 */
#include "video/CCompressedImage.h"

#include "core/DuzAlloc.h"
#include "support/CapturingLogger.h"

#include <gtest/gtest.h>

using namespace duz;
using namespace duz::video;
using core::dimension2d;

TEST(CCompressedImage, PitchIsBytesPerBlockRowOfWholeBlocks)
{
    struct Case
    {
        ECOLOR_FORMAT format;
        s32 width;
        u32 block, pitch;
    };
    // Pitch is width / 4, rounded down, times the block size: width 7 holds one whole block, so
    // ECF_BLOCK16B gives 1 * 16 = 16. Formats without blocks give 0.
    const Case cases[] = {{ECF_BLOCK8, 10, 8, 16},   // two whole blocks of 8 bytes
                          {ECF_BLOCK_NONE, 10, 0, 0}, {ECF_BLOCK16A, 16, 16, 64},
                          {ECF_BLOCK16B, 7, 16, 16},  {ECF_A8R8G8B8, 8, 0, 0}};
    u8 bytes[40] = {};
    for (const Case& c : cases)
    {
        CCompressedImage img(c.format, dimension2d<s32>(c.width, 8), bytes, sizeof(bytes), 3, false, true);
        SCOPED_TRACE(c.format);
        EXPECT_EQ(img.getBytesPerBlock(), c.block);
        EXPECT_EQ(CCompressedImage::getBytesPerBlockFromFormat(c.format), c.block);
        EXPECT_EQ(img.getPitch(), c.pitch);
        EXPECT_EQ(img.getImageDataSizeInBytes(), 40u);
        EXPECT_EQ(img.getImageDataSizeInPixels(), static_cast<u32>(c.width * 8));
        EXPECT_EQ(img.getBitsPerPixel(), 0u);
        EXPECT_EQ(img.getColorFormat(), c.format);
    }
}

TEST(CCompressedImage, DataIsAdoptedOrCopiedAndPixelsAreOpaque)
{
    // With both flags true the image takes over this heap buffer, so the test does not delete it.
    u8* data = DUZ_NEW u8[8]{1, 2, 3, 4, 5, 6, 7, 8};
    CCompressedImage adopted(ECF_BLOCK8, dimension2d<s32>(4, 4), data, 8, 7, true, true);
    EXPECT_EQ(adopted.lock(), data);

    CCompressedImage copy(&adopted);
    EXPECT_NE(copy.lock(), data);
    EXPECT_EQ(static_cast<u8*>(copy.lock())[7], 8);
    EXPECT_EQ(copy.getExtraCount(), 7u);
    EXPECT_EQ(copy.getDimension(), dimension2d<s32>(4, 4));
    EXPECT_EQ(copy.getPitch(), 8u);

    // Pixel operations do nothing.
    copy.setPixel(0, 0, SColor(0xFFFFFFFF));
    copy.fill(SColor(0xFFFFFFFF));
    EXPECT_EQ(copy.getPixel(0, 0), SColor(0));
    EXPECT_EQ(static_cast<u8*>(copy.lock())[0], 1);

    // A null source must give an empty image, not a crash.
    CCompressedImage empty(static_cast<CCompressedImage*>(nullptr));
    EXPECT_EQ(empty.lock(), nullptr);
    EXPECT_EQ(empty.getDimension(), dimension2d<s32>(0, 0));
    EXPECT_EQ(empty.getImageDataSizeInBytes(), 0u);
}

TEST(CCompressedImage, AbsurdSizesAreRefused)
{
    // Must exist before the images, because the refusals are logged while they are constructed.
    testsupport::CapturingLogger log;
    u8 bytes[4] = {};
    CCompressedImage negative(ECF_BLOCK8, dimension2d<s32>(-4, 4), bytes, 4, 0, false, true);
    EXPECT_EQ(negative.lock(), nullptr);
    EXPECT_EQ(negative.getPitch(), 0u);
    // A data size far beyond any picture is not allocated, nor read from.
    CCompressedImage huge(ECF_BLOCK16A, dimension2d<s32>(4, 4), bytes, 0xFFFFFFF0u, 0, false, true);
    EXPECT_EQ(huge.lock(), nullptr);
    EXPECT_EQ(huge.getImageDataSizeInBytes(), 0u);
    EXPECT_EQ(log.count("refused"), 2u);
}
