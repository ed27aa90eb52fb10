/*
 * Checks that the WAL loader turns stored palette indices into A1R5G5B5 pixels and refuses files
 * whose header or pixel data is incomplete. Files come from imgfix::buildWAL, some damaged
 * afterwards, and go through loadBytes. The expected colours are worked out by q2() from the
 * loader's own palette table.
 */
#include "ImageTestUtil.h"
#include "support/CapturingLogger.h"
#include "video/CImageLoaderWAL.h"

using namespace imgtest;
using namespace duz::video;

namespace
{

// Splits a 0xRRGGBB palette entry into bytes, then sends it through via555 because the loaded
// image keeps five bits a channel. The index must lie within the palette.
Pixel q2(int index)
{
    const std::uint32_t c = static_cast<std::uint32_t>(CImageLoaderWAL::DefaultPaletteQ2[index]);
    return via555(Pixel{static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                        static_cast<std::uint8_t>(c), 255});
}

TEST(WalLoader, IndicesGoThroughTheBuiltInPalette)
{
    Owned<IImageLoader> loader(createImageLoaderWAL());
    EXPECT_EQ(CImageLoaderWAL::DefaultPaletteQ2[0], 0x000000);
    EXPECT_EQ(CImageLoaderWAL::DefaultPaletteQ2[1], 0x0F0F0F);
    EXPECT_EQ(CImageLoaderWAL::DefaultPaletteQ2[2], 0x1F1F1F);

    // The mipmap data may start anywhere after the header.
    for (std::uint32_t offset : {100u, 140u})
    {
        // Offset 100 puts the pixels right behind the header, 140 leaves a gap of 40 bytes. Index
        // 255 needs an unsigned byte; read as signed it would be -1.
        Owned<IImage> image(loadBytes(*loader.get(), imgfix::buildWAL(2, 2, {0, 1, 2, 255}, offset)));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->getColorFormat(), ECF_A1R5G5B5);
        EXPECT_EQ(pixelsOf(image.get()), (std::vector<Pixel>{q2(0), q2(1), q2(2), q2(255)}));
    }
}

TEST(WalLoader, ShortFilesGiveNull)
{
    Owned<IImageLoader> loader(createImageLoaderWAL());
    testsupport::CapturingLogger log;
    const Bytes file = imgfix::buildWAL(2, 2, {0, 1, 2, 3});
    // One byte less than the 100 of the header.
    EXPECT_EQ(loadBytes(*loader.get(), Bytes(file.begin(), file.begin() + 99)), nullptr);
    EXPECT_TRUE(log.contains("WAL header is truncated"));
    EXPECT_EQ(loadBytes(*loader.get(), Bytes(file.begin(), file.end() - 1)), nullptr);
    Bytes farOffset = file;
    farOffset[40] = 0xF0;
    farOffset[41] = farOffset[42] = 0xFF;
    farOffset[43] = 0x7F;
    // The four bytes at 40 form the little-endian offset 0x7FFFFFF0, far beyond the end of this
    // small file.
    EXPECT_EQ(loadBytes(*loader.get(), farOffset), nullptr);
    // 65536 × 65536 is 2^32, which wraps to 0 in 32 bits; a size computed that way would let a
    // file without pixels pass.
    EXPECT_EQ(loadBytes(*loader.get(), imgfix::buildWAL(65536, 65536, {})), nullptr);
    EXPECT_TRUE(log.contains("WAL pixel data lies past the end of the file"));
}

TEST(WalLoader, KnownOnlyByItsLowerCaseName)
{
    Owned<IImageLoader> loader(createImageLoaderWAL());
    EXPECT_TRUE(loader->isALoadableFileExtension("textures/brick.wal"));
    EXPECT_FALSE(loader->isALoadableFileExtension("BRICK.WAL"));
    // Even a well-formed file is not recognised by its content, so the name has to select this
    // loader.
    EXPECT_FALSE(formatTest(*loader.get(), imgfix::buildWAL(2, 2, {0, 1, 2, 3})));
}

} // namespace
