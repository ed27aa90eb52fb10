/*
 * Loads PCX files built in memory from a PcxDesc and compares the pixels, the colour format and
 * the log lines that come back. The fixture gives each test its own loader and its own capturing
 * logger. Tests describe an image, often by altering a copy of paletted(), then pass it through
 * buildPCX and loadBytes. A refused file shows as a null image.
 */
#include "ImageTestUtil.h"
#include "support/CapturingLogger.h"
#include "video/CImageLoaderPCX.h"

using namespace imgtest;
using namespace duz::video;
using imgfix::PcxDesc;

namespace
{

class PcxLoader : public ::testing::Test
{
protected:
    PcxLoader() : Loader(createImageLoaderPCX()) {}
    Owned<IImageLoader> Loader;
    testsupport::CapturingLogger Log;

    // 3 × 2 palette image, 4 bytes a line (one byte of padding).
    PcxDesc paletted()
    {
        PcxDesc s;
        s.width = 3;
        s.height = 2;
        s.xMin = 10;
        s.yMin = 20;
        s.bytesPerLine = 4;
        // The 0xEE at the end of each line is the padding; taken for a pixel it would show up as
        // palette entry 238, which no test colour uses.
        s.lines = {{0, 1, 2, 0xEE}, {3, 3, 255, 0xEE}};
        s.palette.resize(256);
        s.palette[0] = {255, 0, 0, 255};
        s.palette[1] = {0, 255, 0, 255};
        s.palette[2] = {0, 0, 255, 255};
        s.palette[3] = {200, 100, 50, 255};
        // Index 255 is the last entry, so the last pixel comes out right just when the palette is
        // read to its end.
        s.palette[255] = {8, 16, 24, 255};
        return s;
    }
};

TEST_F(PcxLoader, PaletteImageComesOutThroughThePalette)
{
    Owned<IImage> image(loadBytes(*Loader.get(), imgfix::buildPCX(paletted())));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getColorFormat(), ECF_A1R5G5B5);
    EXPECT_EQ(image->getDimension().Width, 3);
    EXPECT_EQ(image->getDimension().Height, 2);
    // The image keeps five bits a channel, so the 8-bit palette colours go through the same
    // reduction before they are compared.
    const std::vector<Pixel> expected = {via555({255, 0, 0, 255}),   via555({0, 255, 0, 255}),
                                         via555({0, 0, 255, 255}),   via555({200, 100, 50, 255}),
                                         via555({200, 100, 50, 255}), via555({8, 16, 24, 255})};
    EXPECT_EQ(pixelsOf(image.get()), expected);
}

TEST_F(PcxLoader, TrueColourImageKeepsItsBytes)
{
    PcxDesc s;
    s.bitsPerPixel = 24;
    s.width = 2;
    s.height = 2;
    s.bytesPerLine = 8; // 6 bytes of pixels and 2 of padding
    // 0xC5 has both top bits set, which marks a run count in PCX data, so such a pixel byte
    // survives only when stored as the value of a run.
    s.lines = {{255, 0, 0, 1, 2, 3, 0, 0}, {0xC5, 0xC5, 0xC5, 9, 8, 7, 0, 0}};
    Owned<IImage> image(loadBytes(*Loader.get(), imgfix::buildPCX(s)));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getColorFormat(), ECF_R8G8B8);
    EXPECT_EQ(pixelsOf(image.get()),
              (std::vector<Pixel>{{255, 0, 0, 255}, {1, 2, 3, 255}, {0xC5, 0xC5, 0xC5, 255}, {9, 8, 7, 255}}));
}

TEST_F(PcxLoader, RunsAreCutAtTheEndOfTheData)
{
    // Two lines of 4 bytes need 8 decoded bytes, so 55 of the run's 63 are surplus. Index 0 is
    // red, hence the uniform result.
    PcxDesc s = paletted();
    // One run of 63 zero bytes covers both lines and more.
    s.rawData = {0xC0 | 63, 0};
    Owned<IImage> image(loadBytes(*Loader.get(), imgfix::buildPCX(s)));
    ASSERT_TRUE(image);
    for (const Pixel& p : pixelsOf(image.get()))
        EXPECT_EQ(p, via555({255, 0, 0, 255}));
}

TEST_F(PcxLoader, RefusesWhatItCannotRead)
{
    // The log is not cleared between these cases; the messages checked differ, so an earlier case
    // cannot satisfy a later check.
    PcxDesc encoding = paletted();
    encoding.encoding = 0;
    EXPECT_EQ(loadBytes(*Loader.get(), imgfix::buildPCX(encoding)), nullptr);

    PcxDesc depth = paletted();
    depth.bitsPerPixel = 4;
    EXPECT_EQ(loadBytes(*Loader.get(), imgfix::buildPCX(depth)), nullptr);
    EXPECT_TRUE(Log.contains("Unsupported bits per pixel in PCX file.", duz::ELL_WARNING));

    // Bytes per line shorter than the row: the padding must not walk the
    // conversion past the decoded data.
    PcxDesc shortLine = paletted();
    shortLine.bytesPerLine = 1;
    shortLine.lines = {{0}, {1}};
    EXPECT_EQ(loadBytes(*Loader.get(), imgfix::buildPCX(shortLine)), nullptr);
    EXPECT_TRUE(Log.contains("PCX bytes per line are too few for the image width"));

    PcxDesc truncated;
    truncated.bitsPerPixel = 24;
    truncated.width = 2;
    truncated.height = 2;
    truncated.bytesPerLine = 6;
    // Two lines of 6 need 12 bytes. Nine literals are followed by 0xC3, a run of three whose value
    // byte is absent, so decoding stops at nine.
    truncated.rawData = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xC3};
    EXPECT_EQ(loadBytes(*Loader.get(), imgfix::buildPCX(truncated)), nullptr);
    EXPECT_TRUE(Log.contains("PCX pixel data is truncated"));

    PcxDesc noPalette = paletted();
    noPalette.palette.clear();
    EXPECT_EQ(loadBytes(*Loader.get(), imgfix::buildPCX(noPalette)), nullptr);
    EXPECT_TRUE(Log.contains("PCX palette is missing"));
}

TEST_F(PcxLoader, RecognisesTheManufacturerAndTheNames)
{
    EXPECT_TRUE(formatTest(*Loader.get(), {10}));
    EXPECT_FALSE(formatTest(*Loader.get(), {11}));
    EXPECT_TRUE(Loader->isALoadableFileExtension("a.pcx"));
    EXPECT_TRUE(Loader->isALoadableFileExtension("A.PCX"));
    // All lower and all upper case are accepted, a mixture is not.
    EXPECT_FALSE(Loader->isALoadableFileExtension("a.Pcx"));
}

} // namespace
