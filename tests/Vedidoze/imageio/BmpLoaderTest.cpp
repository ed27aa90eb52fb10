/*
 * Bitmap files are described in a BmpDesc, turned into bytes by buildBMP and passed to the loader
 * through loadBytes, and the resulting pixels are compared with values worked out by hand. The
 * run-length unpackers are also called directly on small buffers, where each written or skipped
 * byte can be seen. Damaged or unsupported files must give a null image and a matching line in the
 * log that the fixture holds beside the loader. Expected pixels are listed top row first, while
 * the file and the unpacked buffers normally hold the bottom row first.
 */
#include "ImageTestUtil.h"
#include "support/CapturingLogger.h"
#include "video/CImageLoaderBMP.h"

using namespace imgtest;
using namespace duz::video;
using imgfix::BmpDesc;

namespace
{

// Entries are 0x00RRGGBB; the last is 200, 100, 50, which needs more than five bits a channel and
// so shows the rounding of a 16-bit image.
const std::vector<std::uint32_t> Palette = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00C86432};

// Paletted images decode to A1R5G5B5, so the expected colour takes the same loss through via555;
// the raw palette value would not compare equal. The index is not checked and must be below 4.
Pixel paletteColour(std::uint32_t i)
{
    const std::uint32_t c = Palette[i];
    return via555(Pixel{static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                        static_cast<std::uint8_t>(c), 255});
}

class BmpLoader : public ::testing::Test
{
protected:
    BmpLoader() : Loader(createImageLoaderBMP()) {}
    Owned<IImageLoader> Loader;
    testsupport::CapturingLogger Log;

    // A 3 × 2 bitmap of the given depth from rows given top first.
    BmpDesc desc(int bpp, const std::vector<std::uint32_t>& top, const std::vector<std::uint32_t>& bottom,
                 bool topDown = false)
    {
        BmpDesc s;
        s.width = 3;
        // A negative height marks a bitmap whose rows are stored top first, so the sign must
        // change together with the row order given to bmpRows below.
        s.height = topDown ? -2 : 2;
        s.bpp = bpp;
        // Only depths up to 8 bits hold indices; the deeper ones carry their colours in the pixels
        // and get no palette.
        if (bpp <= 8)
            s.palette = Palette;
        s.pixelData = imgfix::bmpRows(3, bpp, topDown ? std::vector<std::vector<std::uint32_t>>{top, bottom}
                                                       : std::vector<std::vector<std::uint32_t>>{bottom, top});
        return s;
    }
};

TEST_F(BmpLoader, EveryDepthDecodesToItsPixels)
{
    const Pixel W{255, 255, 255, 255};
    const Pixel K{0, 0, 0, 255};
    struct Case
    {
        int bpp;
        std::vector<std::uint32_t> top, bottom;
        ECOLOR_FORMAT format;
        std::vector<Pixel> expected; // top row first
    };
    // The 1-bit case expects white and black although desc gives it the red and green palette
    // entries: that depth ignores the palette. At 16 bits the top bit is alpha, so 0x03E0 is green
    // with alpha 0, and 0x8421 has 1 of 31 in each channel, which widens to 8. At 32 bits alpha is
    // kept, 0x80 giving 128, while 24 bits always reads as opaque.
    const std::vector<Case> cases = {
        {1, {1, 0, 1}, {0, 0, 1}, ECF_A1R5G5B5, {W, K, W, K, K, W}},
        {4, {0, 1, 2}, {3, 2, 1}, ECF_A1R5G5B5,
         {paletteColour(0), paletteColour(1), paletteColour(2), paletteColour(3), paletteColour(2), paletteColour(1)}},
        {8, {3, 0, 1}, {2, 2, 0}, ECF_A1R5G5B5,
         {paletteColour(3), paletteColour(0), paletteColour(1), paletteColour(2), paletteColour(2), paletteColour(0)}},
        {16, {0xFC00, 0x03E0, 0x801F}, {0xFFFF, 0x0000, 0x8421}, ECF_A1R5G5B5,
         {{255, 0, 0, 255}, {0, 255, 0, 0}, {0, 0, 255, 255}, {255, 255, 255, 255}, {0, 0, 0, 0}, {8, 8, 8, 255}}},
        {24, {0xFF0000, 0x00FF00, 0x0000FF}, {0x102030, 0xFFFFFF, 0}, ECF_R8G8B8,
         {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {16, 32, 48, 255}, W, K}},
        {32, {0xFFFF0000, 0x8000FF00, 0x000000FF}, {0x40102030, 0xFFFFFFFF, 0}, ECF_A8R8G8B8,
         {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 0}, {16, 32, 48, 64}, W, {0, 0, 0, 0}}},
    };
    for (const Case& c : cases)
    {
        // Both storage orders must give the same picture, so one expected list serves them both.
        for (bool topDown : {false, true})
        {
            SCOPED_TRACE(std::to_string(c.bpp) + " bits" + (topDown ? " top-down" : ""));
            Owned<IImage> image(loadBytes(*Loader.get(), imgfix::buildBMP(desc(c.bpp, c.top, c.bottom, topDown))));
            ASSERT_TRUE(image);
            EXPECT_EQ(image->getColorFormat(), c.format);
            EXPECT_EQ(image->getDimension().Width, 3);
            EXPECT_EQ(image->getDimension().Height, 2);
            const std::vector<Pixel> got = pixelsOf(image.get());
            for (size_t i = 0; i < got.size(); ++i)
                EXPECT_EQ(got[i], c.expected[i]) << "pixel " << i << " " << show(got[i]);
        }
    }
}

TEST_F(BmpLoader, Rle8EscapesPlacePixels)
{
    // 4 × 3 image; rows of 4 bytes. Bottom row: run of 3 × 1, end of line.
    // Middle row: absolute 3 bytes (2, 3, 1) with its pad byte, end of line.
    // Top row: delta right 2, a run of 2 × 3 (written at columns 2-3), end of bitmap.
    const Bytes data = {3, 1, 0, 0, 0, 3, 2, 3, 1, 0xAA, 0, 0, 0, 2, 2, 0, 2, 3, 0, 1};
    // The 0xEE filling shows that skipped places are cleared: the ends of the lower two rows and
    // the two columns the delta jumps over must come out as 0.
    std::vector<std::uint8_t> out(12, 0xEE);
    CImageLoaderBMP::decompress8BitRLE(data.data(), data.size(), out.data(), 4, 3);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{1, 1, 1, 0, 2, 3, 1, 0, 0, 0, 3, 3}));

    BmpDesc s;
    s.width = 4;
    s.height = 3;
    s.bpp = 8;
    s.compression = 1;
    s.palette = Palette;
    s.pixelData = data;
    Owned<IImage> image(loadBytes(*Loader.get(), imgfix::buildBMP(s)));
    ASSERT_TRUE(image);
    // The unpacked rows are bottom first, so the first run is found at y = 2. Pixel (1, 0) was
    // skipped by the delta and takes index 0, which is the first palette colour and not black.
    EXPECT_EQ(pixelAt(image.get(), 0, 2), paletteColour(1));
    EXPECT_EQ(pixelAt(image.get(), 1, 1), paletteColour(3));
    EXPECT_EQ(pixelAt(image.get(), 1, 0), paletteColour(0));
    EXPECT_EQ(pixelAt(image.get(), 3, 0), paletteColour(3));
}

TEST_F(BmpLoader, Rle4AbsoluteRunsTakeAnEvenNumberOfBytes)
{
    // Rows of 4 bytes (8 pixels). Absolute run of 3 pixels: two data bytes and
    // no pad byte.
    const Bytes three = {0, 3, 0x12, 0x30, 2, 0x45, 0, 1};
    std::vector<std::uint8_t> out(4, 0xEE);
    CImageLoaderBMP::decompress4BitRLE(three.data(), three.size(), out.data(), 4, 1);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{0x12, 0x34, 0x50, 0}));

    // Five pixels: three data bytes, then the pad byte.
    const Bytes five = {0, 5, 0x12, 0x34, 0x50, 0xFF, 3, 0x67, 0, 1};
    CImageLoaderBMP::decompress4BitRLE(five.data(), five.size(), out.data(), 4, 1);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{0x12, 0x34, 0x56, 0x76}));

    // Delta of an odd x continues at the low nibble; end of line goes on at
    // the next row's high nibble; a run never writes past the buffer.
    const Bytes delta = {0, 2, 3, 0, 2, 0xAB, 0, 0, 200, 0xCD};
    std::vector<std::uint8_t> rows(8, 0xEE);
    CImageLoaderBMP::decompress4BitRLE(delta.data(), delta.size(), rows.data(), 4, 2);
    EXPECT_EQ(rows, (std::vector<std::uint8_t>{0, 0x0A, 0xB0, 0, 0xCD, 0xCD, 0xCD, 0xCD}));

    BmpDesc s;
    s.width = 3;
    s.height = 1;
    s.bpp = 4;
    s.compression = 2;
    s.palette = Palette;
    s.pixelData = {0, 3, 0x12, 0x30, 0, 1};
    Owned<IImage> image(loadBytes(*Loader.get(), imgfix::buildBMP(s)));
    ASSERT_TRUE(image);
    EXPECT_EQ(pixelsOf(image.get()), (std::vector<Pixel>{paletteColour(1), paletteColour(2), paletteColour(3)}));
}

TEST_F(BmpLoader, RunLengthDataNeverWritesPastItsRows)
{
    // Every kind of oversized instruction on a 2 × 2 image.
    const Bytes data = {255, 0x77, 0, 2, 255, 255, 0, 200, 1, 2, 3};
    std::vector<std::uint8_t> out(8, 0xEE);
    CImageLoaderBMP::decompress8BitRLE(data.data(), data.size(), out.data(), 4, 2);
    // A run does not stop at the end of its row: the 255 pixels go on from the first 4 bytes into
    // the next 4 and end with the buffer.
    EXPECT_EQ(out, std::vector<std::uint8_t>(8, 0x77));
    CImageLoaderBMP::decompress4BitRLE(data.data(), data.size(), out.data(), 4, 2);
    EXPECT_EQ(out, std::vector<std::uint8_t>(8, 0x77));
    // A delta far past the rows ends the unpacking.
    const Bytes far = {1, 5, 0, 2, 255, 255, 1, 9};
    CImageLoaderBMP::decompress8BitRLE(far.data(), far.size(), out.data(), 4, 2);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{5, 0, 0, 0, 0, 0, 0, 0}));
    CImageLoaderBMP::decompress4BitRLE(far.data(), far.size(), out.data(), 4, 2);
    // With 4 bits a run of one pixel takes just the high nibble of 0x05, which is 0. The 5 left in
    // the buffer by the call before must be cleared as well.
    EXPECT_EQ(out, (std::vector<std::uint8_t>{0x00, 0, 0, 0, 0, 0, 0, 0}));
    // Absolute data that ends with the input.
    const Bytes cut = {0, 9, 1, 2};
    CImageLoaderBMP::decompress8BitRLE(cut.data(), cut.size(), out.data(), 4, 2);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{1, 2, 0, 0, 0, 0, 0, 0}));
}

TEST_F(BmpLoader, ShortPaletteIndicesTakeTheLastColour)
{
    BmpDesc s = desc(8, {0, 1, 200}, {255, 1, 0});
    // Only indices 0 and 1 have a colour now, so 200 and 255 must both fall back to blue, the last
    // entry, instead of reading past the palette.
    s.palette = {0x00FF0000, 0x000000FF};
    Owned<IImage> image(loadBytes(*Loader.get(), imgfix::buildBMP(s)));
    ASSERT_TRUE(image);
    const Pixel red = via555({255, 0, 0, 255});
    const Pixel blue = via555({0, 0, 255, 255});
    EXPECT_EQ(pixelsOf(image.get()), (std::vector<Pixel>{red, blue, blue, blue, blue, red}));
}

TEST_F(BmpLoader, PaletteFollowsALongerInfoHeader)
{
    BmpDesc s = desc(8, {0, 1, 2}, {3, 3, 3});
    // The palette must be looked for after the size the header states; at the place that follows a
    // 40-byte header it would be read 84 bytes too early.
    s.headerSize = 124;
    Owned<IImage> image(loadBytes(*Loader.get(), imgfix::buildBMP(s)));
    ASSERT_TRUE(image);
    EXPECT_EQ(pixelAt(image.get(), 0, 0), paletteColour(0));
    EXPECT_EQ(pixelAt(image.get(), 2, 1), paletteColour(3));
}

TEST_F(BmpLoader, DataSizeZeroMeansTheRestOfTheFile)
{
    BmpDesc s = desc(24, {0xFF0000, 0, 0}, {0, 0, 0x0000FF});
    s.dataSizeField = 0;
    Owned<IImage> image(loadBytes(*Loader.get(), imgfix::buildBMP(s)));
    ASSERT_TRUE(image);
    // The top row is stored last, so this pixel shows that the data was read up to the file's end.
    EXPECT_EQ(pixelAt(image.get(), 0, 0), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(image.get(), 2, 1), (Pixel{0, 0, 255, 255}));
}

TEST_F(BmpLoader, LyingOrShortFilesGiveNullAndALogLine)
{
    struct Case
    {
        const char* what;
        Bytes file;
        const char* message;
    };
    BmpDesc big = desc(24, {1, 2, 3}, {4, 5, 6});
    // A row now needs 9000 bytes, and the stated data size is as false as the width, so the check
    // has to go by the bytes really there.
    big.width = 3000; // rows claimed far beyond the data present
    big.dataSizeField = 0x10000000;
    BmpDesc cut = desc(32, {1, 2, 3}, {4, 5, 6});
    // Three 32-bit pixels in two rows need 24 bytes, so the last pixel is missing.
    cut.pixelData.resize(20);
    Bytes offset = imgfix::buildBMP(desc(8, {1, 2, 3}, {4, 5, 6}));
    offset[12] = 0x01; // pixel data offset 65536 + 70
    BmpDesc rleDepth = desc(24, {1, 2, 3}, {4, 5, 6});
    rleDepth.compression = 1;
    BmpDesc huge = desc(24, {1, 2, 3}, {4, 5, 6});
    // At 3 bytes a pixel this row size does not fit in 32 bits, so the width has to be refused
    // before it is used to work out sizes.
    huge.width = 0x7FFFFFFF;
    BmpDesc zero = desc(24, {1, 2, 3}, {4, 5, 6});
    zero.width = 0;
    Bytes header = imgfix::buildBMP(desc(8, {1, 2, 3}, {4, 5, 6}));
    // The copy must be taken before header is cut. 40 bytes end inside the 54 bytes of headers; 60
    // bytes end inside the palette, before the pixel offset of 70, hence the message about the
    // offset.
    Bytes palette = header;
    header.resize(40);
    palette.resize(60);
    const Case cases[] = {
        {"rows beyond the data", imgfix::buildBMP(big), "BMP pixel data is shorter than the image"},
        {"cut file", imgfix::buildBMP(cut), "BMP pixel data is shorter than the image"},
        {"offset past the end", offset, "BMP pixel data offset lies past the end of the file"},
        {"RLE8 of 24 bits", imgfix::buildBMP(rleDepth), "BMP run-length compression does not match"},
        {"huge width", imgfix::buildBMP(huge), "BMP: image size out of range"},
        {"zero width", imgfix::buildBMP(zero), "BMP: image size out of range"},
        {"cut header", header, "BMP header is truncated"},
        {"cut palette", palette, "BMP pixel data offset lies past the end of the file"},
    };
    for (const Case& c : cases)
    {
        // Without clearing, a message from an earlier case could satisfy the check for this one.
        Log.clear();
        EXPECT_EQ(loadBytes(*Loader.get(), c.file), nullptr) << c.what;
        EXPECT_TRUE(Log.contains(c.message)) << c.what;
    }
}

TEST_F(BmpLoader, BitFieldsAreNotSupported)
{
    BmpDesc s = desc(32, {1, 2, 3}, {4, 5, 6});
    s.compression = 3;
    EXPECT_EQ(loadBytes(*Loader.get(), imgfix::buildBMP(s)), nullptr);
    EXPECT_TRUE(Log.contains("Compression mode not supported.", duz::ELL_ERROR));
    EXPECT_FALSE(Log.contains("fixture"));
}

TEST_F(BmpLoader, RecognisesTheIdentifierAndTheNames)
{
    EXPECT_TRUE(formatTest(*Loader.get(), {'B', 'M'}));
    EXPECT_FALSE(formatTest(*Loader.get(), {'M', 'B'}));
    EXPECT_FALSE(formatTest(*Loader.get(), {'B'}));
    EXPECT_TRUE(Loader->isALoadableFileExtension("a.bmp"));
    EXPECT_TRUE(Loader->isALoadableFileExtension("a.BMP"));
    // Only the all-lower and all-upper spellings are accepted here; a mixed one is refused, so the
    // match does not simply ignore case.
    EXPECT_FALSE(Loader->isALoadableFileExtension("a.Bmp"));
}

} // namespace
