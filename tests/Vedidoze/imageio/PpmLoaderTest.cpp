/*
 * Checks the loader for the six PPM, PGM and PBM forms, P1 to P6, with files written out by hand
 * as a text header plus data. The load() helper checks format and size and hands back the pixels,
 * so most tests are one comparison. Several tests pin down how the header is split into numbers,
 * as comments and blanks there decide where binary data begins.
 */
#include "ImageTestUtil.h"
#include "support/CapturingLogger.h"
#include "video/CImageLoaderPPM.h"

using namespace imgtest;
using namespace duz::video;

namespace
{

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The data follows the header with nothing between, so the header must bring its own final
// separator.
Bytes withData(const std::string& header, const Bytes& data)
{
    Bytes b = text(header);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

const Pixel PpmBlack{0, 0, 0, 255};
const Pixel PpmWhite{255, 255, 255, 255};

class PpmLoader : public ::testing::Test
{
protected:
    PpmLoader() : Loader(createImageLoaderPPM()) {}
    Owned<IImageLoader> Loader;
    testsupport::CapturingLogger Log;

    std::vector<Pixel> load(const Bytes& b, int w, int h, ECOLOR_FORMAT format)
    {
        Owned<IImage> image(loadBytes(*Loader.get(), b));
        if (!image)
        {
            // The fatal assertions return without a value and cannot be used in a function that
            // returns one, hence the recorded failure and the empty result.
            ADD_FAILURE() << "not loaded";
            return {};
        }
        EXPECT_EQ(image->getColorFormat(), format);
        EXPECT_EQ(image->getDimension().Width, w);
        EXPECT_EQ(image->getDimension().Height, h);
        return pixelsOf(image.get());
    }
};

TEST_F(PpmLoader, BinaryGreyMapGivesOpaqueGreys)
{
    EXPECT_EQ(load(withData("P5\n2 2\n255\n", {0, 64, 128, 255}), 2, 2, ECF_A8R8G8B8),
              (std::vector<Pixel>{{0, 0, 0, 255}, {64, 64, 64, 255}, {128, 128, 128, 255}, {255, 255, 255, 255}}));
}

TEST_F(PpmLoader, ColourFormsKeepRedRed)
{
    const std::vector<Pixel> expected = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {1, 2, 3, 255}};
    EXPECT_EQ(load(withData("P6 2 2 255 ", {255, 0, 0, 0, 255, 0, 0, 0, 255, 1, 2, 3}), 2, 2, ECF_A8R8G8B8),
              expected);
    // The same picture in ASCII form, with comments and uneven spacing, must match the binary one.
    EXPECT_EQ(load(text("P3\n# a comment line\n2 2 # trailing comment\n255\n255 0 0  0 255 0\n0 0 255 1 2 3\n"),
                   2, 2, ECF_A8R8G8B8),
              expected);
    // ASCII samples keep their low 8 bits; the maximum value does not rescale.
    EXPECT_EQ(load(text("P2 2 1 15\n 15 257 \n"), 2, 1, ECF_A8R8G8B8),
              (std::vector<Pixel>{{15, 15, 15, 255}, {1, 1, 1, 255}}));
}

TEST_F(PpmLoader, BitmapsShowOneAsBlack)
{
    // 10 pixels wide: two bytes a row, most significant bit first.
    const std::vector<Pixel> row = {PpmBlack, PpmWhite, PpmBlack, PpmWhite, PpmWhite, PpmWhite, PpmWhite, PpmWhite, PpmWhite, PpmBlack};
    // 0xA0 is 1010 0000, the first eight pixels. 0x40 starts with 01, the last two, and its other
    // six bits are padding.
    EXPECT_EQ(load(withData("P4 # bits\n10 1\n", {0xA0, 0x40}), 10, 1, ECF_A1R5G5B5), row);
    EXPECT_EQ(load(text("P1 10 1\n1 0 1 0 0 0 0 0 0 1\n"), 10, 1, ECF_A1R5G5B5), row);
}

TEST_F(PpmLoader, CommentInsideANumberContinuesIt)
{
    // 12, a comment, a line break and 34 read as 1234.
    const Bytes file = withData("P5 12#x\n34 1 255\n", Bytes(1234, 7));
    // Were the number to end at the comment, the header would read 12 × 34 with a maximum of 1.
    EXPECT_EQ(load(file, 1234, 1, ECF_A8R8G8B8).size(), 1234u);
}

TEST_F(PpmLoader, DataBytesLookingLikeSeparatorsAreSkipped)
{
    // After the header, blank-valued bytes and a "#" comment are taken for
    // separators before the first data byte.
    EXPECT_EQ(load(withData("P5 2 1 255\n", {'\n', ' ', '\t', 5, 6}), 2, 1, ECF_A8R8G8B8),
              (std::vector<Pixel>{{5, 5, 5, 255}, {6, 6, 6, 255}}));
    // The "#", 1, 2 and the line feed go as a comment, which leaves exactly the two bytes the
    // image needs.
    EXPECT_EQ(load(withData("P5 2 1 255 ", {'#', 1, 2, '\n', 8, 9}), 2, 1, ECF_A8R8G8B8),
              (std::vector<Pixel>{{8, 8, 8, 255}, {9, 9, 9, 255}}));
}

TEST_F(PpmLoader, RefusesWhatItCannotRead)
{
    struct Case
    {
        const char* what;
        Bytes file;
    };
    // The short cases miss narrowly: the first file has 11 bytes, P6 at 2 × 2 needs 12 data bytes
    // and gets 11, and P4 at 9 pixels needs two bytes a row, four in all, and gets three.
    const Case cases[] = {
        {"under 12 bytes", text("P5 1 1 255\n")},
        {"wrong magic", withData("P7 1 1 255\n", {1, 2})},
        {"not P", withData("Q5 1 1 255\n", {1, 2})},
        {"16-bit maximum", withData("P5 1 1 65535\n", {1, 2})},
        {"binary data short", withData("P6 2 2 255\n", Bytes(11, 1))},
        {"ASCII data short", text("P3 2 2 255\n1 2 3 4 5 6 ")},
        {"bitmap rows short", withData("P4 9 2 # c\n", {1, 2, 3})},
        {"no width", withData("P5 x 1 255\n", {1, 2, 3, 4})},
        {"huge", withData("P5 99999999 99999999 255\n", {1, 2, 3, 4})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(loadBytes(*Loader.get(), c.file), nullptr) << c.what;
    // The log gathers over all the cases, so these show that each message was given at least once,
    // not by which file.
    EXPECT_TRUE(Log.contains("PPM pixel data is truncated"));
    EXPECT_TRUE(Log.contains("PPM: image size out of range"));
}

TEST_F(PpmLoader, RecognisesTheMagicAndTheNames)
{
    EXPECT_TRUE(formatTest(*Loader.get(), text("P1")));
    EXPECT_TRUE(formatTest(*Loader.get(), text("P6 1 1 255")));
    EXPECT_FALSE(formatTest(*Loader.get(), text("P0")));
    // Two characters are needed, a P and a digit from 1 to 6.
    EXPECT_FALSE(formatTest(*Loader.get(), text("P")));
    for (const char* name : {"a.ppm", "a.pgm", "a.pbm", "a.ppm.old"})
        EXPECT_TRUE(Loader->isALoadableFileExtension(name)) << name;
    EXPECT_FALSE(Loader->isALoadableFileExtension("a.PPM"));
}

} // namespace
