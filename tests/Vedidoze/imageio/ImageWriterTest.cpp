/*
 * Paints small images, sends them through the image writers into a file held in memory, and checks
 * what arrives there. The checks go from exact bytes, through decoding with a separate tool and
 * loading back with the engine's own loaders, to writes that are cut short or refused. Images are
 * painted through setPixel, so the same colours can be tried in several pixel formats. A shared
 * fixture gives each test its own message log and temporary directory; the log is where the
 * failure tests look for the reported reason.
 */
#include "ImageTestUtil.h"
#include "core/DuzAlloc.h"
#include "support/CapturingLogger.h"
#include "support/TempDir.h"
#include "video/CImage.h"
#include "video/CImageLoaderBMP.h"
#include "video/CImageLoaderTGA.h"
#include "video/CImageWriterBMP.h"
#include "video/CImageWriterJPG.h"
#include "video/CImageWriterPCX.h"
#include "video/CImageWriterPNG.h"
#include "video/CImageWriterPPM.h"
#include "video/CImageWriterPSD.h"
#include "video/CImageWriterTGA.h"

#include <cstdlib>

using namespace imgtest;
using namespace duz::video;

namespace
{

const Pixel Red{255, 0, 0, 255};
const Pixel Green{0, 255, 0, 255};
const Pixel Blue{0, 0, 255, 255};
// The one channel value here that 5 bits can't hold exactly: five() turns 128 into 132, while 0
// and 255 come back unchanged. The tolerance for 16-bit formats has to cover this.
const Pixel Grey{128, 128, 128, 255};
const Pixel White{255, 255, 255, 255};
const Pixel Black{0, 0, 0, 255};

// A width × height image of the format painted through its own pixel access.
IImage* makeImage(ECOLOR_FORMAT format, int width, int height, const std::vector<Pixel>& pixels)
{
    // The caller takes over the new image's reference and has to drop it; the tests do so through
    // Owned.
    IImage* image = DUZ_NEW CImage(format, duz::core::dimension2d<duz::s32>(width, height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // The list runs row by row from the top and must hold width × height entries, as
            // nothing checks it. With width 3, x 1 and y 1 read entry 4.
            const Pixel& p = pixels[static_cast<size_t>(y * width + x)];
            // SColor takes alpha first, while Pixel keeps it last.
            image->setPixel(static_cast<duz::u32>(x), static_cast<duz::u32>(y), SColor(p.a, p.r, p.g, p.b));
        }
    return image;
}

// Six pixels on 3 × 2 whose colours every format holds closely.
const std::vector<Pixel> Six = {Red, Green, Blue, White, Black, Grey};

class ImageWriters : public ::testing::Test
{
protected:
    testsupport::CapturingLogger Log;
    testsupport::TempDir Tmp;
    // Has to stay below Tmp: members are initialised in the order of their declaration, and this
    // one reads Tmp.
    std::string Dir = Tmp.path();
};

TEST_F(ImageWriters, TgaOfThreeByTwoArgbIs68BytesTopFirst)
{
    Owned<IImageWriter> writer(createImageWriterTGA());
    Owned<IImage> image(makeImage(ECF_A8R8G8B8, 3, 2, Six));
    VectorWriteFile file("shot.tga");
    EXPECT_TRUE(writer->writeImage(&file, image.get(), 0));
    const Bytes& b = file.bytes();
    // 18 header bytes, 3 × 2 × 4 = 24 pixel bytes and a 26-byte footer.
    ASSERT_EQ(b.size(), 68u);
    EXPECT_EQ(b[2], 2);         // uncompressed true colour
    EXPECT_EQ(b[12] | (b[13] << 8), 3);
    EXPECT_EQ(b[14] | (b[15] << 8), 2);
    EXPECT_EQ(b[16], 32);
    EXPECT_EQ(b[17], 0x28);     // top row first, 8 alpha bits
    // First pixel red, stored blue first.
    EXPECT_EQ((Bytes{b[18], b[19], b[20], b[21]}), (Bytes{0, 0, 255, 255}));
    // The footer's signature is 17 characters and a closing zero. The range stops before that
    // zero, which the next check covers.
    EXPECT_EQ(std::string(b.end() - 18, b.end() - 1), "TRUEVISION-XFILE.");
    EXPECT_EQ(b.back(), 0);
}

TEST_F(ImageWriters, BmpOfThreeByTwoRgbIs78BytesBottomFirst)
{
    Owned<IImageWriter> writer(createImageWriterBMP());
    Owned<IImage> image(makeImage(ECF_R8G8B8, 3, 2, Six));
    VectorWriteFile file("shot.bmp");
    EXPECT_TRUE(writer->writeImage(&file, image.get(), 0));
    const Bytes& b = file.bytes();
    // 14 bytes of file header, 40 of info header and two rows of 12.
    ASSERT_EQ(b.size(), 78u);
    // The bytes are widened to int before shifting, so the result is a signed int and compares
    // with plain numbers.
    auto le32 = [&](size_t at) { return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (b[at + 3] << 24); };
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(le32(2), 78);
    EXPECT_EQ(le32(10), 54);
    EXPECT_EQ(le32(14), 40);
    EXPECT_EQ(le32(18), 3);
    // A positive height is what tells a BMP reader that the bottom row comes first.
    EXPECT_EQ(le32(22), 2);
    EXPECT_EQ(b[26], 1);
    EXPECT_EQ(b[28], 24);
    EXPECT_EQ(le32(30), 0);
    // Counts the padding too: 3 pixels take 9 bytes, rounded up to 12, times 2 rows.
    EXPECT_EQ(le32(34), 24);
    // The bottom row (white, black, grey) comes first, blue first, padded to 12.
    EXPECT_EQ(Bytes(b.begin() + 54, b.begin() + 66), (Bytes{255, 255, 255, 0, 0, 0, 128, 128, 128, 0, 0, 0}));
    // The top row, red, green, blue, again with blue stored first. The range ends before the row's
    // three pad bytes.
    EXPECT_EQ(Bytes(b.begin() + 66, b.begin() + 75), (Bytes{0, 0, 255, 0, 255, 0, 255, 0, 0}));
}

TEST_F(ImageWriters, PpmBreaksTheLineAfterEveryFifthPixel)
{
    Owned<IImageWriter> writer(createImageWriterPPM());
    Owned<IImage> image(makeImage(ECF_A8R8G8B8, 3, 2, Six));
    VectorWriteFile file("shot.ppm");
    EXPECT_TRUE(writer->writeImage(&file, image.get(), 0));
    // The count runs on across image rows: the first line ends after the fifth pixel, which is the
    // second one of row 1. The break replaces that pixel's two blanks, and the last pixel keeps
    // its blanks with no newline after it.
    EXPECT_EQ(std::string(file.bytes().begin(), file.bytes().end()),
              "P3\n3 2\n255\n"
              "255 000 000  000 255 000  000 000 255  255 255 255  000 000 000\n"
              "128 128 128  ");
}

TEST_F(ImageWriters, JpegQualityZeroMeansSeventyFive)
{
    Owned<IImageWriter> writer(createImageWriterJPG());
    // A ramp rather than a flat colour, so that the quality has detail to act on. The values stay
    // in range: at i 63 red is 252 and green 66.
    std::vector<Pixel> ramp;
    for (int i = 0; i < 64; ++i)
        ramp.push_back(Pixel{static_cast<std::uint8_t>(i * 4), static_cast<std::uint8_t>(255 - i * 3), 60, 255});
    Owned<IImage> image(makeImage(ECF_R8G8B8, 8, 8, ramp));
    VectorWriteFile zero("a.jpg"), seventyFive("b.jpg"), ten("c.jpg");
    EXPECT_TRUE(writer->writeImage(&zero, image.get(), 0));
    EXPECT_TRUE(writer->writeImage(&seventyFive, image.get(), 75));
    EXPECT_TRUE(writer->writeImage(&ten, image.get(), 10));
    EXPECT_EQ(zero.bytes(), seventyFive.bytes());
    // Without this, a writer that ignored the quality altogether would pass the check above.
    EXPECT_NE(zero.bytes(), ten.bytes());
}

TEST_F(ImageWriters, EveryWrittenFileDecodesToItsColoursWithAnIndependentTool)
{
    // An empty path would put the files below at the root of the file system.
    ASSERT_FALSE(Dir.empty());
    struct Writer
    {
        const char* extension;
        IImageWriter* (*create)();
        int tolerance; // beyond the source format's own precision
    };
    const Writer writers[] = {{"tga", createImageWriterTGA, 0},
                              {"bmp", createImageWriterBMP, 0},
                              {"png", createImageWriterPNG, 0},
                              {"ppm", createImageWriterPPM, 0},
                              {"jpg", createImageWriterJPG, 40}};
    const ECOLOR_FORMAT formats[] = {ECF_A1R5G5B5, ECF_R5G6B5, ECF_R8G8B8, ECF_A8R8G8B8};
    // Big flat blocks, so that JPEG keeps them too.
    const int w = 24;
    // 24 × 16 gives three by two squares of 8 × 8, the block size of JPEG, so no colour edge runs
    // through a block.
    const int h = 16;
    std::vector<Pixel> pixels;
    // Each square takes one entry of Six: x 17 and y 9 give 1 * 3 + 2 = 5, which is Grey.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels.push_back(Six[static_cast<size_t>((y / 8) * 3 + x / 8)]);
    for (const Writer& wr : writers)
    {
        Owned<IImageWriter> writer(wr.create());
        for (ECOLOR_FORMAT format : formats)
        {
            // The format number keeps one writer's four files apart in the shared directory.
            const std::string path = Dir + "/f" + std::to_string(format) + "." + wr.extension;
            SCOPED_TRACE(path);
            Owned<IImage> image(makeImage(format, w, h, pixels));
            VectorWriteFile file(path.c_str());
            ASSERT_TRUE(writer->writeImage(&file, image.get(), 90));
            // The writer only filled memory; the tool takes a path, so the bytes have to go to
            // disk first.
            testsupport::writeFile(path, file.bytes());
            imgfix::Decoded decoded;
            ASSERT_TRUE(imgfix::decodeWithTool(path, decoded));
            ASSERT_EQ(decoded.width, w);
            ASSERT_EQ(decoded.height, h);
            // 16-bit formats keep 5 or 6 bits a channel.
            const int tolerance = wr.tolerance + (format == ECF_R8G8B8 || format == ECF_A8R8G8B8 ? 0 : 8);
            // Only the middle pixel of each square is compared, away from the edges where JPEG may
            // blend neighbours. For bx 2 and by 1 that is x 20, y 12, so index 12 * 24 + 20 = 308.
            // The size checks above make the same index fit the decoded image.
            for (int by = 0; by < 2; ++by)
                for (int bx = 0; bx < 3; ++bx)
                {
                    const size_t i = static_cast<size_t>((by * 8 + 4) * w + bx * 8 + 4);
                    Pixel want = pixels[i];
                    Pixel got = decoded.pixels[i];
                    // Takes alpha out of the comparison, since JPEG and PPM files carry none.
                    got.a = want.a = 255;
                    EXPECT_TRUE(near(got, want, tolerance)) << "block " << bx << "," << by << " " << show(got);
                }
        }
    }
}

TEST_F(ImageWriters, WrittenTgaAndBmpLoadBackExactly)
{
    // Blue stays at 255 under alpha 0, so a writer that multiplied colours by alpha, or cleared
    // transparent pixels, would be caught.
    const std::vector<Pixel> withAlpha = {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 0},
                                          {1, 2, 3, 4},     {250, 251, 252, 253}, {9, 99, 199, 255}};
    Owned<IImage> image(makeImage(ECF_A8R8G8B8, 3, 2, withAlpha));
    VectorWriteFile tga("a.tga");
    Owned<IImageWriter> tgaWriter(createImageWriterTGA());
    ASSERT_TRUE(tgaWriter->writeImage(&tga, image.get(), 0));
    Owned<IImageLoader> tgaLoader(createImageLoaderTGA());
    Owned<IImage> back(loadBytes(*tgaLoader.get(), tga.bytes()));
    ASSERT_TRUE(back);
    EXPECT_EQ(pixelsOf(back.get()), withAlpha);

    VectorWriteFile bmp("a.bmp");
    Owned<IImageWriter> bmpWriter(createImageWriterBMP());
    ASSERT_TRUE(bmpWriter->writeImage(&bmp, image.get(), 0));
    Owned<IImageLoader> bmpLoader(createImageLoaderBMP());
    Owned<IImage> bmpBack(loadBytes(*bmpLoader.get(), bmp.bytes()));
    ASSERT_TRUE(bmpBack);
    // The BMP is expected back with alpha 255 everywhere but its colours untouched, even for the
    // pixel that had alpha 0.
    std::vector<Pixel> opaque = withAlpha;
    for (Pixel& p : opaque)
        p.a = 255;
    EXPECT_EQ(pixelsOf(bmpBack.get()), opaque);
}

TEST_F(ImageWriters, ShortWritesGiveFalse)
{
    Owned<IImage> image(makeImage(ECF_A8R8G8B8, 3, 2, Six));
    struct Case
    {
        IImageWriter* (*create)();
        // Bytes the file takes in all before it writes short; 0 takes none, as only a negative
        // limit means no limit. Each value must stay below the full file size or the write would
        // succeed. In the 68-byte TGA, 10 ends in the header, 40 in the rows and 60 in the footer.
        long limit;
    };
    // Cut in the header, in the rows, in the footer or trailing data.
    const Case cases[] = {{createImageWriterTGA, 10}, {createImageWriterTGA, 40}, {createImageWriterTGA, 60},
                          {createImageWriterBMP, 20}, {createImageWriterBMP, 60}, {createImageWriterPPM, 5},
                          {createImageWriterPPM, 30}, {createImageWriterPNG, 0},  {createImageWriterPNG, 40},
                          {createImageWriterJPG, 0},  {createImageWriterJPG, 300}};
    for (const Case& c : cases)
    {
        Owned<IImageWriter> writer(c.create());
        VectorWriteFile file("full", c.limit);
        EXPECT_FALSE(writer->writeImage(&file, image.get(), 0)) << c.limit;
    }
}

TEST_F(ImageWriters, LibraryErrorsAreReportedNotFatal)
{
    Owned<IImage> image(makeImage(ECF_R8G8B8, 3, 2, Six));
    Owned<IImageWriter> jpeg(createImageWriterJPG());
    VectorWriteFile file("full.jpg", 100);
    // That the call returns at all is part of the test: an error that ended the process would stop
    // the whole run here.
    EXPECT_FALSE(jpeg->writeImage(&file, image.get(), 0));
    EXPECT_TRUE(Log.contains("JPEG FATAL ERROR", duz::ELL_ERROR));

    // Keeps messages of the JPEG part from satisfying the PNG checks below.
    Log.clear();
    Owned<IImageWriter> pngWriter(createImageWriterPNG());
    // A PNG's signature and IHDR chunk take 8 + 25 = 33 bytes, so the write fails in a later
    // chunk, after a good start.
    VectorWriteFile pngFile("full.png", 50);
    EXPECT_FALSE(pngWriter->writeImage(&pngFile, image.get(), 0));
    EXPECT_TRUE(Log.contains("PNG FATAL ERROR", duz::ELL_ERROR));
    EXPECT_TRUE(Log.contains("Write Error"));
}

TEST_F(ImageWriters, FormatsWithoutAWriterSaySo)
{
    Owned<IImage> image(makeImage(ECF_R8G8B8, 3, 2, Six));
    Owned<IImageWriter> psd(createImageWriterPSD());
    Owned<IImageWriter> pcx(createImageWriterPCX());
    // Shared by both writers, so the one check for an empty file afterwards covers them both.
    VectorWriteFile file("x");
    EXPECT_FALSE(psd->writeImage(&file, image.get(), 0));
    EXPECT_TRUE(Log.contains("PSD writer not yet implemented. Image not written.", duz::ELL_WARNING));
    EXPECT_FALSE(pcx->writeImage(&file, image.get(), 0));
    EXPECT_TRUE(Log.contains("PCX writer not yet implemented. Image not written.", duz::ELL_WARNING));
    EXPECT_TRUE(file.bytes().empty());

    // An alpha-only image has no place in any of the encoded formats.
    Owned<IImage> alpha(DUZ_NEW CImage(ECF_A8, duz::core::dimension2d<duz::s32>(2, 2)));
    for (IImageWriter* (*create)() : {createImageWriterTGA, createImageWriterBMP, createImageWriterPNG,
                                      createImageWriterJPG})
    {
        Owned<IImageWriter> writer(create());
        VectorWriteFile out("x");
        EXPECT_FALSE(writer->writeImage(&out, alpha.get(), 0));
        // A refusal has to come before the header goes out, or a useless stub of a file would be
        // left.
        EXPECT_TRUE(out.bytes().empty());
    }
}

TEST_F(ImageWriters, NameTests)
{
    struct Case
    {
        IImageWriter* (*create)();
        const char* name;
        bool accepted;
    };
    // The rules differ by writer. JPG wants its extension at the end, so shot.jpg.tmp is refused,
    // while PNG and TGA also accept theirs followed by more. Case matters too: JPG takes .jpeg and
    // .JPEG but not .Jpg, and PCX refuses .PCX. One common rule for all writers would break some
    // of these rows.
    const Case cases[] = {
        {createImageWriterJPG, "shot.jpeg", true},    {createImageWriterJPG, "shot.JPEG", true},
        {createImageWriterJPG, "shot.jpg", true},     {createImageWriterJPG, "shot.jpg.tmp", false},
        {createImageWriterJPG, "shot.Jpg", false},    {createImageWriterPNG, "shot.png.tmp", true},
        {createImageWriterPNG, "shot.PNG", true},     {createImageWriterBMP, "a.BMP", true},
        {createImageWriterTGA, "a.tga.x", true},      {createImageWriterPSD, "a.PSD", true},
        {createImageWriterPCX, "a.pcx", true},        {createImageWriterPCX, "a.PCX", false},
        {createImageWriterPPM, "a.ppm", true},        {createImageWriterPPM, "a.pgm", false},
    };
    for (const Case& c : cases)
    {
        Owned<IImageWriter> writer(c.create());
        EXPECT_EQ(writer->isAWriteableFileExtension(c.name), c.accepted) << c.name;
    }
}

} // namespace
