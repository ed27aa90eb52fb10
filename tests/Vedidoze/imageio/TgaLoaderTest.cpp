/*
 * Feeds TGA files built in memory to the loader and compares the pixels, the colour format or the
 * log text that come out. The fixture's desc() describes a 2 × 2 picture, a test changes the
 * fields it cares about, imgfix::buildTGA turns the result into bytes, and loadBytes hands them to
 * the loader. Where a test fills rawData, those bytes stand in for the stored pixel data, so
 * packets can be written by hand. A refused file must give null, and its reason is looked for in
 * the capturing log.
 */
#include "ImageTestUtil.h"
#include "support/CapturingLogger.h"
#include "video/CImageLoaderTGA.h"

using namespace imgtest;
using namespace duz::video;
using imgfix::TgaDesc;

namespace
{

// The alphas 255, 128 and 0 matter: at 16 bits one bit is left, and 128 is the lowest value
// expected to come back as 255. The colours use only 0 and 255, which survive five bits unchanged.
const Pixel TgaRed{255, 0, 0, 255};
const Pixel TgaGreen{0, 255, 0, 128};
const Pixel TgaBlue{0, 0, 255, 0};
const Pixel TgaWhite{255, 255, 255, 255};

class TgaLoader : public ::testing::Test
{
protected:
    TgaLoader() : Loader(createImageLoaderTGA()) {}
    Owned<IImageLoader> Loader;
    testsupport::CapturingLogger Log;

    // The pixels are listed from the top row down whatever the origin, so one expected list serves
    // both settings of top.
    TgaDesc desc(int depth, bool top, bool rle = false)
    {
        TgaDesc s;
        s.width = 2;
        s.height = 2;
        s.depth = depth;
        s.topOrigin = top;
        s.rle = rle;
        s.pixels = {TgaRed, TgaGreen, TgaBlue, TgaWhite};
        return s;
    }
};

TEST_F(TgaLoader, DecodesEveryDepthAndOriginToTheSamePixels)
{
    struct Case
    {
        int depth;
        bool top;
        bool rle;
        ECOLOR_FORMAT format;
    };
    const Case cases[] = {
        {32, true, false, ECF_A8R8G8B8}, {32, false, false, ECF_A8R8G8B8}, {32, false, true, ECF_A8R8G8B8},
        {24, true, false, ECF_R8G8B8},   {24, false, true, ECF_R8G8B8},    {16, true, false, ECF_A1R5G5B5},
        {16, false, true, ECF_A1R5G5B5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("depth " + std::to_string(c.depth) + (c.top ? " top" : " bottom") + (c.rle ? " rle" : ""));
        Owned<IImage> image(loadBytes(*Loader.get(), imgfix::buildTGA(desc(c.depth, c.top, c.rle))));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->getColorFormat(), c.format);
        EXPECT_EQ(image->getDimension().Width, 2);
        EXPECT_EQ(image->getDimension().Height, 2);
        std::vector<Pixel> expected = {TgaRed, TgaGreen, TgaBlue, TgaWhite};
        // Lowers the expectation to what the depth can hold. At 24 bits there is no alpha, so
        // blue's 0 becomes 255; at 16 bits green's 128 becomes 255 and blue's 0 stays 0.
        for (Pixel& p : expected)
        {
            if (c.depth == 24)
                p.a = 255;
            if (c.depth == 16)
                p = Pixel{p.r, p.g, p.b, static_cast<std::uint8_t>(p.a >= 128 ? 255 : 0)};
        }
        const std::vector<Pixel> got = pixelsOf(image.get());
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(got[i], expected[i]) << "pixel " << i << " " << show(got[i]);
    }
}

TEST_F(TgaLoader, BottomOriginPutsTheFirstStoredRowAtTheBottom)
{
    TgaDesc s = desc(24, false);
    // Raw file rows: first stored row blue, blue; second red, red (blue first bytes).
    s.rawData = {255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255};
    Owned<IImage> image(loadBytes(*Loader.get(), imgfix::buildTGA(s)));
    ASSERT_TRUE(image);
    // The row at y 1 is the lower one, so the blue row stored first must be found there and the
    // red one above it.
    EXPECT_EQ(pixelAt(image.get(), 0, 1), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(pixelAt(image.get(), 1, 0), (Pixel{255, 0, 0, 255}));
}

TEST_F(TgaLoader, RunPacketReachingPastTheImageIsCut)
{
    TgaDesc s = desc(32, true, true);
    // One run packet of 100 pixels for a 2 × 2 image.
    s.rawData = {128 + 99, 0x10, 0x20, 0x30, 0x40};
    // The header byte 227 has its high bit set for a run, and its low seven bits hold the count
    // less one: 99 + 1 = 100. The four bytes after it are blue, green, red, alpha, hence red 0x30
    // and blue 0x10.
    Owned<IImage> image(loadBytes(*Loader.get(), imgfix::buildTGA(s)));
    ASSERT_TRUE(image);
    for (const Pixel& p : pixelsOf(image.get()))
        EXPECT_EQ(p, (Pixel{0x30, 0x20, 0x10, 0x40}));

    // A raw packet cut the same way: 3 pixels given where 1 is left.
    s.rawData = {2, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 2, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6};
    // Header byte 2 means three raw pixels. The first packet fills three of the four places, so of
    // the second only 4, 4, 4, 4 fits.
    Owned<IImage> raw(loadBytes(*Loader.get(), imgfix::buildTGA(s)));
    ASSERT_TRUE(raw);
    EXPECT_EQ(pixelAt(raw.get(), 1, 1), (Pixel{4, 4, 4, 4}));
}

TEST_F(TgaLoader, RunLengthDataEndingEarlyFailsWithALogLine)
{
    TgaDesc s = desc(32, true, true);
    // Without this the footer bytes would follow the packets and could be read as the pixels that
    // should be absent.
    s.footer = false;
    s.rawData = {128 + 1, 1, 2, 3, 4, 5}; // two pixels, then a packet byte without its pixel
    EXPECT_EQ(loadBytes(*Loader.get(), imgfix::buildTGA(s)), nullptr);
    EXPECT_TRUE(Log.contains("TGA run-length data is truncated", duz::ELL_ERROR));
}

TEST_F(TgaLoader, TruncatedFilesGiveNullAndALogLine)
{
    TgaDesc s = desc(32, true);
    s.footer = false;
    const Bytes full = imgfix::buildTGA(s);
    struct Case
    {
        size_t keep;
        const char* message;
    };
    // The header has 18 bytes, so 10 cut it short. The pixels need 2 × 2 × 4 = 16 bytes, so 15
    // leave the last one incomplete.
    const Case cases[] = {{10, "TGA header is truncated"}, {18 + 15, "TGA pixel data is truncated"}};
    for (const Case& c : cases)
    {
        Log.clear();
        EXPECT_EQ(loadBytes(*Loader.get(), Bytes(full.begin(), full.begin() + c.keep)), nullptr);
        EXPECT_TRUE(Log.contains(c.message)) << c.message;
    }
    s.id = "hello";
    Bytes withId = imgfix::buildTGA(s);
    // Keeps the 18 header bytes and two of the five ID bytes.
    withId.resize(20);
    Log.clear();
    EXPECT_EQ(loadBytes(*Loader.get(), withId), nullptr);
    EXPECT_TRUE(Log.contains("TGA image ID is truncated"));
}

TEST_F(TgaLoader, SkipsTheIdAndTheColourMap)
{
    TgaDesc s = desc(24, true);
    s.id = "made by a test";
    s.colourMapLength = 3;
    s.colourMapEntryBits = 15; // two bytes an entry
    // The pixels start 14 ID bytes and 3 × 2 map bytes after the header; a loader that skipped too
    // few would read red from the wrong place.
    Owned<IImage> image(loadBytes(*Loader.get(), imgfix::buildTGA(s)));
    ASSERT_TRUE(image);
    EXPECT_EQ(pixelAt(image.get(), 0, 0), TgaRed);
    EXPECT_EQ(pixelAt(image.get(), 1, 1), TgaWhite);
}

TEST_F(TgaLoader, UnsupportedTypesAndDepthsAreRefused)
{
    TgaDesc s = desc(32, true);
    s.imageType = 1;
    EXPECT_EQ(loadBytes(*Loader.get(), imgfix::buildTGA(s)), nullptr);
    EXPECT_TRUE(Log.contains("Unsupported TGA file type", duz::ELL_ERROR));
    EXPECT_TRUE(Log.contains("fixture"));

    // Starting from a fresh description brings back the supported type, so the depth alone causes
    // this refusal.
    s = desc(32, true);
    s.depth = 8;
    s.rawData = Bytes(4, 0);
    EXPECT_EQ(loadBytes(*Loader.get(), imgfix::buildTGA(s)), nullptr);
    EXPECT_TRUE(Log.contains("Unsupported TGA format", duz::ELL_ERROR));
}

TEST_F(TgaLoader, RecognisesTheFooterAndTheNames)
{
    TgaDesc s = desc(32, true);
    EXPECT_TRUE(formatTest(*Loader.get(), imgfix::buildTGA(s)));
    s.footer = false;
    const Bytes plain = imgfix::buildTGA(s);
    EXPECT_FALSE(formatTest(*Loader.get(), plain));
    // Twenty bytes are fewer than the 26 of a TGA footer, so the test must cope with a file too
    // short to hold one.
    EXPECT_FALSE(formatTest(*Loader.get(), Bytes(plain.begin(), plain.begin() + 20)));
    // Without the footer the name still lets the file in, and it loads.
    EXPECT_TRUE(Loader->isALoadableFileExtension("plain.tga"));
    Owned<IImage> image(loadBytes(*Loader.get(), plain));
    EXPECT_TRUE(image);

    EXPECT_TRUE(Loader->isALoadableFileExtension("A.TGA"));
    // The extension may stand inside the name, not just at its end; all lower or all upper case
    // passes, mixed case does not.
    EXPECT_TRUE(Loader->isALoadableFileExtension("a.tga.bak"));
    EXPECT_FALSE(Loader->isALoadableFileExtension("a.Tga"));
    EXPECT_FALSE(Loader->isALoadableFileExtension("a.bmp"));
}

} // namespace
