/*
 * Checks the PSD loader against documents built from a PsdDesc, both raw and run-length coded.
 * desc() fills each channel with a ramp and v() gives the same values again, so a test can tell
 * which channel ended up in which part of a pixel. The failure tests alter a field of the
 * description or the finished bytes, then look for a null image and the matching log message. A
 * short raw channel is the exception: it logs an error and still gives an image.
 */
#include "ImageTestUtil.h"
#include "support/CapturingLogger.h"
#include "video/CImageLoaderPSD.h"

using namespace imgtest;
using namespace duz::video;
using imgfix::PsdDesc;

namespace
{

class PsdLoader : public ::testing::Test
{
protected:
    PsdLoader() : Loader(createImageLoaderPSD()) {}
    Owned<IImageLoader> Loader;
    testsupport::CapturingLogger Log;

    // A 3 × 2 document whose channels hold distinct ramps.
    PsdDesc desc(int channels, int compression)
    {
        PsdDesc s;
        s.width = 3;
        s.height = 2;
        s.channels = channels;
        s.compression = compression;
        // Channels are 60 apart, so at any one pixel no two of them agree, even where the byte
        // wraps: channel 4 at pixel 5 is 276, stored as 20.
        for (int c = 0; c < channels; ++c)
        {
            Bytes plane;
            for (int i = 0; i < 6; ++i)
                plane.push_back(static_cast<std::uint8_t>(c * 60 + i * 7 + 1));
            s.planes.push_back(plane);
        }
        return s;
    }
    // Must stay in step with the formula in desc(). v(2, 5) is 120 + 35 + 1 = 156.
    static std::uint8_t v(int c, int i) { return static_cast<std::uint8_t>(c * 60 + i * 7 + 1); }
};

TEST_F(PsdLoader, ThreeRawChannelsFillRedGreenBlueAndStayOpaque)
{
    Owned<IImage> image(loadBytes(*Loader.get(), imgfix::buildPSD(desc(3, 0))));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getColorFormat(), ECF_A8R8G8B8);
    const std::vector<Pixel> got = pixelsOf(image.get());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(got[static_cast<size_t>(i)], (Pixel{v(0, i), v(1, i), v(2, i), 255})) << i;
}

TEST_F(PsdLoader, ChannelsGoToTheirPlacesByCount)
{
    struct Case
    {
        int channels;
        int compression;
        int alphaChannel; // -1: opaque
    };
    // Raw data reads red, green and blue only; run-length data gives alpha
    // from the fourth channel of a four-channel file, else from the fifth.
    const Case cases[] = {{4, 0, -1}, {4, 1, 3}, {5, 1, 4}, {6, 1, 4}, {3, 1, -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.channels) + " channels, compression " + std::to_string(c.compression));
        Owned<IImage> image(loadBytes(*Loader.get(), imgfix::buildPSD(desc(c.channels, c.compression))));
        ASSERT_TRUE(image);
        const std::vector<Pixel> got = pixelsOf(image.get());
        for (int i = 0; i < 6; ++i)
        {
            // With five run-length channels the first pixel's alpha is v(4, 0) = 241; with four
            // raw ones the fourth plane is ignored and alpha is 255.
            const std::uint8_t alpha = c.alphaChannel < 0 ? 255 : v(c.alphaChannel, i);
            EXPECT_EQ(got[static_cast<size_t>(i)], (Pixel{v(0, i), v(1, i), v(2, i), alpha})) << i;
        }
    }
}

TEST_F(PsdLoader, RefusesWhatItCannotRead)
{
    struct Case
    {
        const char* what;
        PsdDesc desc;
        const char* message;
    };
    // Each description departs from a loadable one in a single field, so the message can be tied
    // to that field.
    PsdDesc version = desc(3, 0);
    version.version = 2;
    PsdDesc grey = desc(3, 0);
    grey.mode = 1;
    PsdDesc deep = desc(3, 0);
    deep.depth = 16;
    PsdDesc zip = desc(3, 0);
    zip.compression = 2;
    const Case cases[] = {
        {"version", version, "Unsupported PSD file version"},
        {"grey", grey, "Unsupported PSD color mode or depth.\n"},
        {"16 bits", deep, "Unsupported PSD color mode or depth.\n"},
        {"zip", zip, "Unsupported psd compression mode.\n"},
    };
    for (const Case& c : cases)
    {
        Log.clear();
        EXPECT_EQ(loadBytes(*Loader.get(), imgfix::buildPSD(c.desc)), nullptr) << c.what;
        EXPECT_TRUE(Log.contains(c.message, duz::ELL_ERROR)) << c.what;
    }

    Bytes wrong = imgfix::buildPSD(desc(3, 0));
    wrong[0] = '9';
    Log.clear();
    EXPECT_EQ(loadBytes(*Loader.get(), wrong), nullptr);
    // A wrong signature is refused without a log line, unlike the cases above, which is why the
    // log is cleared just before.
    EXPECT_TRUE(Log.lines().empty());
    EXPECT_FALSE(formatTest(*Loader.get(), wrong));
    EXPECT_TRUE(formatTest(*Loader.get(), imgfix::buildPSD(desc(3, 0))));
}

TEST_F(PsdLoader, SectionLengthsPastTheEndAreSeekErrors)
{
    const char* messages[3] = {"Error seeking file pos to image resources.\n",
                               "Error seeking file pos to layer and mask.\n",
                               "Error seeking file pos to image data section.\n"};
    for (int section = 0; section < 3; ++section)
    {
        Bytes file = imgfix::buildPSD(desc(3, 0));
        // The length fields follow the 26-byte header, each after an empty section.
        const size_t at = 26 + 4 * static_cast<size_t>(section);
        // The length is big-endian, so this makes it 0x7F000000, about two thousand million bytes:
        // far past the end, yet still positive as a signed 32-bit number. The three fields lie at
        // 26, 30 and 34.
        file[at] = 0x7F;
        Log.clear();
        EXPECT_EQ(loadBytes(*Loader.get(), file), nullptr);
        EXPECT_TRUE(Log.contains(messages[section])) << section;
    }
}

TEST_F(PsdLoader, ShortRawChannelKeepsThePlanesRead)
{
    Bytes file = imgfix::buildPSD(desc(3, 0));
    file.resize(file.size() - 3); // the blue plane is cut
    Owned<IImage> image(loadBytes(*Loader.get(), file));
    ASSERT_TRUE(image);
    EXPECT_TRUE(Log.contains("Error reading color channel\n"));
    // Pixel (2, 1) is index 5 of its plane. Red 36 and green 96 were read before the cut, the
    // missing blue stays 0, and alpha is still opaque.
    EXPECT_EQ(pixelAt(image.get(), 2, 1), (Pixel{v(0, 5), v(1, 5), 0, 255}));
}

TEST_F(PsdLoader, RunLengthCountsOrRowsMissingGiveNull)
{
    const Bytes file = imgfix::buildPSD(desc(3, 1));
    // Header 26, three empty sections 12, compression 2: counts start at 40.
    for (size_t keep : {size_t(41), size_t(40 + 12), file.size() - 1})
    {
        // 41 bytes cut the first count in half. 40 + 12 keep all the counts, two rows of three
        // channels at two bytes each, but no row data. The last length lacks one byte of the final
        // row.
        Log.clear();
        EXPECT_EQ(loadBytes(*Loader.get(), Bytes(file.begin(), file.begin() + keep)), nullptr) << keep;
        EXPECT_TRUE(Log.contains("Error reading rle rows\n")) << keep;
    }
}

TEST_F(PsdLoader, RowsUnpackOnlyFromTheirOwnBytes)
{
    PsdDesc s = desc(3, 1);
    s.height = 1;
    s.width = 3;
    // Per channel one row: red a run that claims 100 bytes, green a literal
    // that claims 5 bytes but is given 2, blue a -128 filler then a run.
    Bytes counts, rows;
    // A negative count n repeats the next byte 1 - n times: -99 asks for 100 nines, of which the
    // row takes three. A count of 4 announces five literals, but green has only 20 and 21, so its
    // third pixel stays 0. For blue, -2 gives three sevens after the filler.
    const Bytes red = {static_cast<std::uint8_t>(-99), 9};
    const Bytes green = {4, 20, 21};
    const Bytes blue = {0x80, static_cast<std::uint8_t>(-2), 7};
    for (const Bytes* r : {&red, &green, &blue})
    {
        // All the counts come before the first row, in channel order. Green's count of 3 is what
        // keeps its literal from running on into blue's bytes, which would put 0x80 in the third
        // pixel.
        imgfix::putBE16(counts, static_cast<unsigned>(r->size()));
        rows.insert(rows.end(), r->begin(), r->end());
    }
    s.rawData = counts;
    s.rawData.insert(s.rawData.end(), rows.begin(), rows.end());
    Owned<IImage> image(loadBytes(*Loader.get(), imgfix::buildPSD(s)));
    ASSERT_TRUE(image);
    EXPECT_EQ(pixelsOf(image.get()), (std::vector<Pixel>{{9, 20, 7, 255}, {9, 21, 7, 255}, {9, 0, 7, 255}}));
}

TEST_F(PsdLoader, Names)
{
    EXPECT_TRUE(Loader->isALoadableFileExtension("x.psd"));
    EXPECT_TRUE(Loader->isALoadableFileExtension("X.PSD"));
    EXPECT_FALSE(Loader->isALoadableFileExtension("x.png"));
}

} // namespace
